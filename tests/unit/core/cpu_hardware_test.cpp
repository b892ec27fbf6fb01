// The chip's rules where no cartridge and no single-step case can see them:
// what a block move costs, how a request is entered, a zero page that
// cannot be written, a timer read from a stepped instruction, and the
// device accesses inside a block move, each at its byte's cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/interrupts.h"
#include "core/machine_rules.h"
#include "sound/chip_psg.h"
#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

int StepChip(Console& con) {
    con.machine.cycleBudget = 1;
    con.machine.RunFlags = 0;
    ExecuteLineHardware(con);
    return 1 - con.machine.cycleBudget;
}

struct MoveCase {
    uint8_t opcode;
    uint16_t length;
    int cycles;
};

// 17 cycles and 6 a byte; a length of 0 is 65536 bytes (TIN: it reads the
// whole space, MPR0 on RAM, and writes one byte).
TEST(ChipBlockMoves, CostSeventeenAndSixAByte) {
    const MoveCase cases[] = {
        {0x73, 1, 23},  {0x73, 16, 113}, {0xC3, 3, 35},           {0xD3, 2, 29},
        {0xE3, 5, 47},  {0xF3, 4, 41},   {0xD3, 0, 17 + 6 * 65536},
    };
    for (const MoveCase& c : cases) {
        CpuTestMachine m;
        Console& con = m.con;
        con.machine.mpr[0] = BankRam0 + 2;
        m.Code(CodeStart, {c.opcode, 0x00, 0x24, 0x00, 0x30, static_cast<uint8_t>(c.length),
                           static_cast<uint8_t>(c.length >> 8)});
        EXPECT_EQ(StepChip(con), c.cycles) << "opcode " << int{c.opcode} << " length " << c.length;
        EXPECT_EQ(con.machine.PC, CodeStart + 7);
    }
}

// PC itself and P on the stack in the page MPR1 selects; D and T cleared,
// I set; the vector through MPR7; 8 cycles.
TEST(ChipInterruptEntry, StacksPcAndPThroughMpr1AndReadsTheVectorThroughMpr7) {
    CpuTestMachine m;
    Console& con = m.con;
    m.Vector(VectorTimer, 0xE000);  // the cartridge's first page is not where the chip looks
    con.machine.mpr[7] = BankRam0 + 3;
    con.ramBlock[3 * PageSize + VectorTimer] = 0x56;
    con.ramBlock[3 * PageSize + VectorTimer + 1] = 0xE4;
    con.machine.mpr[1] = BankRam0 + 1;
    con.machine.PC = 0xE123;
    con.machine.P = FlagT | FlagD | FlagC;
    con.machine.S = 0xF0;
    con.machine.cycleBudget = 100;
    EnterInterruptChip(con, VectorTimer);
    const uint8_t* stack = con.ramBlock + PageSize + 0x100;
    EXPECT_EQ(stack[0xF0], 0xE1);
    EXPECT_EQ(stack[0xEF], 0x23);
    EXPECT_EQ(stack[0xEE], FlagT | FlagD | FlagC);
    EXPECT_EQ(con.machine.S, 0xED);
    EXPECT_EQ(con.machine.P, FlagI | FlagC);
    EXPECT_EQ(con.machine.PC, 0xE456);
    EXPECT_EQ(con.machine.cycleBudget, 92);
    EXPECT_EQ(con.ramBlock[0x1F0], 0) << "RAM page 0 untouched";

    // RTI there returns to the stacked PC with T restored.
    m.Code(0xE456, {0x40});  // RTI, in RAM page 3
    con.machine.PC = 0xE456;
    StepChip(con);
    EXPECT_EQ(con.machine.PC, 0xE123);
    EXPECT_EQ(con.machine.P, FlagT | FlagD | FlagC);
}

// MPR1 on the cartridge page: zero page and stack read its bytes and lose
// every store, whichever way the instructions are fetched.
TEST(ChipZeroPage, BehindAReadOnlyPageStoresAreLostAndLoadsReadThePage) {
    CpuTestMachine m;
    Console& con = m.con;
    con.machine.mpr[1] = 0;
    uint8_t* rom = m.rom();
    rom[0x40] = 0x5A;
    rom[0x1F0] = 0xC3;
    // LDA #$11; STA $40; INC $40; PHA; LDA $40; PLA
    m.Code(CodeStart, {0xA9, 0x11, 0x85, 0x40, 0xE6, 0x40, 0x48, 0xA5, 0x40, 0x68});
    con.machine.S = 0xF0;
    for (int i = 0; i < 5; ++i)
        StepChip(con);
    EXPECT_EQ(con.machine.A, 0x5A);
    EXPECT_EQ(rom[0x40], 0x5A);
    EXPECT_EQ(rom[0x1F0], 0xC3);
    StepChip(con);
    EXPECT_EQ(con.machine.A, 0xC3) << "PLA reads the page";
    EXPECT_EQ(con.machine.S, 0xF0);
}

// The timer read sees the cycles run before it whether its instruction
// runs in the line loop or is stepped, as in a page's last six bytes.
TEST(ChipTimerRead, SeesTheCyclesRunBeforeItWhereverTheInstructionIs) {
    for (const uint16_t at : {0x5000, 0x5FFA}) {
        CpuTestMachine m;
        Console& con = m.con;
        con.rules = &ChipRules;
        con.machine.mpr[2] = BankRam0 + 1;
        uint8_t* page = con.ramBlock + PageSize;
        std::memset(page, 0xEA, PageSize);  // NOPs, 2 cycles each
        const uint32_t offset = at & 0x1FFF;
        const uint8_t code[] = {0xAD, 0x00, 0x0C, 0x80, 0xFE};  // LDA $0C00; BRA *
        std::memcpy(page + offset, code, sizeof code);
        con.machine.PC = static_cast<uint16_t>(at - 100);  // 50 NOPs first: 100 cycles
        con.machine.timerControl = 1;
        con.machine.timerCounter = 0x10;
        con.timerClocksLeft = 60;
        con.machine.cycleBudget = 2000;
        con.timerMark = 2000;
        con.machine.RunFlags = 0;
        ExecuteLineHardware(con);
        EXPECT_EQ(con.machine.A & 0x7F, 0x0F) << "LDA at " << std::hex << at;
    }
}

// A block move's bytes come 6 cycles apart after its 17 set-up cycles, and
// a device sees each byte's access at the end of its cycles, as it sees an
// ordinary load at its instruction's end. The machine runs at the low speed,
// 4 clocks a cycle.
int32_t MoveByteClock(uint32_t i) {
    return (17 + 6 * (static_cast<int32_t>(i) + 1)) << LowSpeedShift;
}

// A chip-rules machine about to run one block move at CodeStart, with the
// I/O page at MPR0 and RAM at MPR1.
void SetUpMove(CpuTestMachine& m, std::initializer_list<uint8_t> move) {
    Console& con = m.con;
    SelectMachineRules(con, Rules::Chip);
    con.machine.mpr[0] = BankIo;
    con.machine.mpr[1] = BankRam0;
    m.Code(CodeStart, move);
    con.machine.PC = CodeStart;
    con.machine.cycleBudget = 1;  // the move alone
    con.timerMark = 1;
    con.soundClocks = 0;
    con.machine.RunFlags = 0;
}

// TII from the timer's counter into RAM: each byte holds the count at its
// own cycle, two decrements falling inside the move.
TEST(ChipBlockMoveDevices, TimerReadsCountAtEachBytesCycle) {
    CpuTestMachine m;
    Console& con = m.con;
    constexpr uint16_t Length = 64;
    SetUpMove(m, {0x73, 0x00, 0x0C, 0x00, 0x21, Length, 0x00});  // TII $0C00, $2100, 64
    con.machine.timerControl = 1;
    con.machine.timerCounter = 0x10;
    const int32_t firstDecrement = 80 << LowSpeedShift;
    con.timerClocksLeft = firstDecrement;
    ExecuteLineHardware(con);
    EXPECT_EQ(1 - con.machine.cycleBudget, 17 + 6 * Length);
    EXPECT_EQ(con.machine.PC, CodeStart + 7);
    // The decrements at 80 and 336 cycles fall between bytes (23 + 6i).
    for (uint32_t i = 0; i < Length; ++i) {
        int32_t expected = 0x10;
        for (int32_t at = firstDecrement; at <= MoveByteClock(i); at += TimerPrescale)
            --expected;
        EXPECT_EQ(con.ramBlock[0x100 + i] & 0x7F, expected) << "byte " << i;
    }
}

// TIA into the DDA level and the noise register: the chip PSG sounds what
// the same writes made one by one at the bytes' clocks sound.
TEST(ChipBlockMoveDevices, PsgWritesAreStampedAtEachBytesCycle) {
    CpuTestMachine m;
    Console& con = m.con;
    constexpr uint16_t Length = 600;
    SetUpMove(m, {0xE3, 0x00, 0x21, 0x06, 0x08, Length & 0xFF, Length >> 8});  // TIA $2100, $0806, 600
    for (uint32_t i = 0; i < Length; ++i)
        con.ramBlock[0x100 + i] = static_cast<uint8_t>(i & 1 ? 0 : (i * 7) & 0x1F);
    auto reference = std::make_unique<ChipPsg>();
    ASSERT_TRUE(chip_psg_reset(*reference));
    // Channel 0 on, in DDA mode, at full volume, both sides.
    const uint8_t setUp[][2] = {{0, 0}, {1, 0xFF}, {5, 0xFF}, {4, ChipPsgOn | ChipPsgDda | ChipPsgVolume}};
    for (const auto& w : setUp) {
        chip_psg_write(con.chipPsg, 0, w[0], w[1]);
        chip_psg_write(*reference, 0, w[0], w[1]);
    }
    ExecuteLineHardware(con);
    EXPECT_EQ(1 - con.machine.cycleBudget, 17 + 6 * Length);
    for (uint32_t i = 0; i < Length; ++i)
        chip_psg_write(*reference, static_cast<uint32_t>(MoveByteClock(i)), 6 + (i & 1), con.ramBlock[0x100 + i]);
    constexpr uint32_t FrameClocks = 40000;
    std::vector<int16_t> played(2 * ChipPsgMaxFrameSamples), expected(2 * ChipPsgMaxFrameSamples);
    const size_t frames = chip_psg_end_frame(con.chipPsg, FrameClocks, played.data(), ChipPsgMaxFrameSamples);
    ASSERT_EQ(chip_psg_end_frame(*reference, FrameClocks, expected.data(), ChipPsgMaxFrameSamples), frames);
    ASSERT_GT(frames, 0u);
    for (size_t k = 0; k < 2 * frames; ++k)
        ASSERT_EQ(played[k], expected[k]) << "sample value " << k;
}

}  // namespace
