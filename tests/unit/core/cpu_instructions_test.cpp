// The instructions' results, one row per case: registers and RAM before,
// the bytes at 0xE000, the number of instructions run, registers and RAM after.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

struct Regs {
    uint8_t a, x, y, p, s;
    uint16_t pc;
};

using Bytes = std::vector<std::pair<uint16_t, uint8_t>>;  // logical address, value

struct InstructionCase {
    std::string name;
    std::vector<uint8_t> code;
    Regs in;
    Bytes memoryIn;
    Regs out;
    Bytes memoryOut;
    int steps = 1;
};

void PrintTo(const InstructionCase& c, std::ostream* os) { *os << c.name; }

constexpr uint16_t E(uint16_t offset) { return static_cast<uint16_t>(CodeStart + offset); }

// Zero page and stack are at logical 0x2000 and 0x2100 with the reset MPR1.
constexpr uint16_t Zp(uint16_t offset) { return static_cast<uint16_t>(0x2000 + offset); }

const InstructionCase cases[] = {
    // Arithmetic, binary and decimal.
    {"ADC binary overflow", {0x69, 0x01}, {0x7F, 0, 0, 0x00, 0xFF, 0}, {}, {0x80, 0, 0, FlagN | FlagV, 0xFF, E(2)}, {}},
    {"ADC binary carry out and zero", {0x69, 0x01}, {0xFF, 0, 0, 0x00, 0xFF, 0}, {}, {0x00, 0, 0, FlagZ | FlagC, 0xFF, E(2)}, {}},
    {"SBC binary borrow", {0xE9, 0x01}, {0x00, 0, 0, FlagC, 0xFF, 0}, {}, {0xFF, 0, 0, FlagN, 0xFF, E(2)}, {}},
    {"SBC binary overflow", {0xE9, 0x01}, {0x80, 0, 0, FlagC, 0xFF, 0}, {}, {0x7F, 0, 0, FlagV | FlagC, 0xFF, E(2)}, {}},
    {"ADC decimal", {0x69, 0x27}, {0x15, 0, 0, FlagD, 0xFF, 0}, {}, {0x42, 0, 0, FlagD, 0xFF, E(2)}, {}},
    {"ADC decimal carry keeps N V Z", {0x69, 0x01}, {0x99, 0, 0, FlagD | FlagN | FlagV, 0xFF, 0}, {},
     {0x00, 0, 0, FlagD | FlagN | FlagV | FlagC, 0xFF, E(2)}, {}},
    {"SBC decimal", {0xE9, 0x15}, {0x42, 0, 0, FlagD | FlagC, 0xFF, 0}, {}, {0x27, 0, 0, FlagD | FlagC, 0xFF, E(2)}, {}},
    {"SBC decimal borrow keeps Z", {0xE9, 0x01}, {0x00, 0, 0, FlagD | FlagC | FlagZ, 0xFF, 0}, {},
     {0x99, 0, 0, FlagD | FlagZ, 0xFF, E(2)}, {}},
    {"CMP equal leaves V", {0xC9, 0x40}, {0x40, 0, 0, FlagV, 0xFF, 0}, {}, {0x40, 0, 0, FlagV | FlagZ | FlagC, 0xFF, E(2)}, {}},
    {"CPX below", {0xE0, 0x41}, {0, 0x40, 0, 0x00, 0xFF, 0}, {}, {0, 0x40, 0, FlagN, 0xFF, E(2)}, {}},

    // Bit tests and bit changes.
    {"BIT # takes N and V from the operand", {0x89, 0xC0}, {0x00, 0, 0, 0x00, 0xFF, 0}, {}, {0x00, 0, 0, FlagN | FlagV | FlagZ, 0xFF, E(2)}, {}},
    {"TRB zp", {0x14, 0x10}, {0x0F, 0, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0xFF}}, {0x0F, 0, 0, FlagN | FlagV, 0xFF, E(2)}, {{Zp(0x10), 0xF0}}},
    {"TSB abs, Z from the byte read", {0x0C, 0x00, 0x23}, {0x41, 0, 0, 0x00, 0xFF, 0}, {{0x2300, 0x80}},
     {0x41, 0, 0, FlagN | FlagV | FlagZ, 0xFF, E(3)}, {{0x2300, 0xC1}}},
    {"TST #,zp", {0x83, 0x01, 0x10}, {0, 0, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0xC0}}, {0, 0, 0, FlagN | FlagV | FlagZ, 0xFF, E(3)}, {}},
    {"TST #,abs,X", {0xB3, 0x40, 0x00, 0x23}, {0, 0x02, 0, FlagZ, 0xFF, 0}, {{0x2302, 0x40}}, {0, 0x02, 0, FlagV, 0xFF, E(4)}, {}},
    {"RMB5", {0x57, 0x10}, {0, 0, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0xFF}}, {0, 0, 0, 0x00, 0xFF, E(2)}, {{Zp(0x10), 0xDF}}},
    {"SMB6", {0xE7, 0x10}, {0, 0, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0x00}}, {0, 0, 0, 0x00, 0xFF, E(2)}, {{Zp(0x10), 0x40}}},

    // Shifts and read-modify-write.
    {"ROR A through carry", {0x6A}, {0x01, 0, 0, FlagC, 0xFF, 0}, {}, {0x80, 0, 0, FlagN | FlagC, 0xFF, E(1)}, {}},
    {"ASL abs,X", {0x1E, 0x00, 0x23}, {0, 0x01, 0, 0x00, 0xFF, 0}, {{0x2301, 0x80}}, {0, 0x01, 0, FlagZ | FlagC, 0xFF, E(3)}, {{0x2301, 0x00}}},
    {"DEC zp wraps", {0xC6, 0x10}, {0, 0, 0, FlagC, 0xFF, 0}, {{Zp(0x10), 0x00}}, {0, 0, 0, FlagN | FlagC, 0xFF, E(2)}, {{Zp(0x10), 0xFF}}},

    // Zero-page addressing is not wrapped to 8 bits.
    {"LDA zp,X reaches the stack page", {0xB5, 0xFF}, {0, 0x02, 0, 0x00, 0xFF, 0}, {{Zp(0x101), 0x5A}, {Zp(0x01), 0x11}},
     {0x5A, 0x02, 0, 0x00, 0xFF, E(2)}, {}},
    {"LDA (zp) high byte from 0x100", {0xB2, 0xFF}, {0, 0, 0, 0x00, 0xFF, 0},
     {{Zp(0xFF), 0x00}, {Zp(0x100), 0x23}, {Zp(0x00), 0x24}, {0x2300, 0x77}}, {0x77, 0, 0, 0x00, 0xFF, E(2)}, {}},
    {"STA (zp),Y carries into the next page", {0x91, 0x10}, {0x33, 0, 0x01, 0x00, 0xFF, 0},
     {{Zp(0x10), 0xFF}, {Zp(0x11), 0x22}}, {0x33, 0, 0x01, 0x00, 0xFF, E(2)}, {{0x2300, 0x33}}},

    // Jumps, subroutines and the stack.
    {"JMP (abs) pointer high byte in the next page", {0x6C, 0xFF, 0x22}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x22FF, 0x34}, {0x2300, 0x12}, {0x2200, 0x56}}, {0, 0, 0, 0x00, 0xFF, 0x1234}, {}},
    {"JMP (abs,X)", {0x7C, 0x00, 0x23}, {0, 0x04, 0, 0x00, 0xFF, 0}, {{0x2304, 0x78}, {0x2305, 0x56}}, {0, 0x04, 0, 0x00, 0xFF, 0x5678}, {}},
    {"JSR stacks its last byte", {0x20, 0x00, 0xE1}, {0, 0, 0, 0x00, 0xFF, 0}, {}, {0, 0, 0, 0x00, 0xFD, 0xE100},
     {{Zp(0x1FF), 0xE0}, {Zp(0x1FE), 0x02}}},
    {"JSR then RTS returns after JSR", {0x20, 0x10, 0xE0}, {0, 0, 0, 0x00, 0xFF, 0}, {{0xE010, 0x60}}, {0, 0, 0, 0x00, 0xFF, E(3)}, {}, 2},
    {"BSR stacks its offset byte", {0x44, 0x10}, {0, 0, 0, 0x00, 0xFF, 0}, {}, {0, 0, 0, 0x00, 0xFD, E(0x12)},
     {{Zp(0x1FF), 0xE0}, {Zp(0x1FE), 0x01}}},
    {"BSR then RTS returns after the offset", {0x44, 0x10}, {0, 0, 0, 0x00, 0xFF, 0}, {{E(0x12), 0x60}}, {0, 0, 0, 0x00, 0xFF, E(2)}, {}, 2},
    {"BRK stacks opcode + 1 and P with B", {0x00}, {0, 0, 0, FlagD | FlagC, 0xFF, 0}, {},
     {0, 0, 0, FlagI | FlagC, 0xFC, 0xE800}, {{Zp(0x1FF), 0xE0}, {Zp(0x1FE), 0x01}, {Zp(0x1FD), FlagB | FlagD | FlagC}}},
    {"BRK then RTI resumes two bytes on, bit 5 cleared", {0x00}, {0, 0, 0, FlagT | FlagC, 0xFF, 0}, {{0xE800, 0x40}},
     {0, 0, 0, FlagB | FlagC, 0xFF, E(2)}, {}, 2},
    {"PHP pushes P unchanged", {0x08, 0x68}, {0, 0, 0, 0x21, 0xFF, 0}, {}, {0x21, 0, 0, 0x21, 0xFF, E(2)}, {}, 2},
    {"PLP loads all eight bits", {0x28}, {0, 0, 0, 0x00, 0xFE, 0}, {{Zp(0x1FF), 0xFF}}, {0, 0, 0, 0xFF, 0xFF, E(1)}, {}},
    {"PHA wraps the stack pointer", {0x48}, {0x99, 0, 0, 0x00, 0x00, 0}, {}, {0x99, 0, 0, 0x00, 0xFF, E(1)}, {{Zp(0x100), 0x99}}},
    {"PLX from 0x100 after wrap", {0xFA}, {0, 0, 0, 0x00, 0xFF, 0}, {{Zp(0x100), 0x80}}, {0, 0x80, 0, FlagN, 0x00, E(1)}, {}},

    // HuC6280 swaps and clears change no flag.
    {"SXY", {0x02}, {1, 2, 3, 0x00, 0xFF, 0}, {}, {1, 3, 2, 0x00, 0xFF, E(1)}, {}},
    {"SAX", {0x22}, {1, 2, 3, 0x00, 0xFF, 0}, {}, {2, 1, 3, 0x00, 0xFF, E(1)}, {}},
    {"SAY", {0x42}, {1, 2, 3, 0x00, 0xFF, 0}, {}, {3, 2, 1, 0x00, 0xFF, E(1)}, {}},
    {"CLA CLX CLY keep N", {0x62, 0x82, 0xC2}, {1, 2, 3, FlagN, 0xFF, 0}, {}, {0, 0, 0, FlagN, 0xFF, E(3)}, {}, 3},
    {"CSL and CSH do nothing", {0x54, 0xD4}, {1, 2, 3, 0x00, 0xFF, 0}, {}, {1, 2, 3, 0x00, 0xFF, E(2)}, {}, 2},

    // SET: the zero-page byte at X in place of A.
    {"SET ADC #", {0xF4, 0x69, 0x01}, {0x11, 0x10, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0x7F}},
     {0x11, 0x10, 0, FlagN | FlagV, 0xFF, E(3)}, {{Zp(0x10), 0x80}}},
    {"SET ADC decimal", {0xF4, 0x65, 0x20}, {0x11, 0x10, 0, FlagD, 0xFF, 0}, {{Zp(0x10), 0x15}, {Zp(0x20), 0x27}},
     {0x11, 0x10, 0, FlagD, 0xFF, E(3)}, {{Zp(0x10), 0x42}}},
    {"SET ORA zp", {0xF4, 0x05, 0x20}, {0x00, 0x10, 0, 0x00, 0xFF, 0}, {{Zp(0x10), 0x01}, {Zp(0x20), 0x80}},
     {0x00, 0x10, 0, FlagN, 0xFF, E(3)}, {{Zp(0x10), 0x81}}},
    {"SET AND (zp,X)", {0xF4, 0x21, 0x10}, {0xFF, 0x02, 0, 0x00, 0xFF, 0},
     {{Zp(0x02), 0x0F}, {Zp(0x12), 0x00}, {Zp(0x13), 0x23}, {0x2300, 0xF0}}, {0xFF, 0x02, 0, FlagZ, 0xFF, E(3)}, {{Zp(0x02), 0x00}}},
    {"SET EOR (zp),Y", {0xF4, 0x51, 0x20}, {0x00, 0x05, 0x01, 0x00, 0xFF, 0},
     {{Zp(0x05), 0xFF}, {Zp(0x20), 0x00}, {Zp(0x21), 0x23}, {0x2301, 0x0F}}, {0x00, 0x05, 0x01, FlagN, 0xFF, E(3)}, {{Zp(0x05), 0xF0}}},

    // Mapping registers.
    {"TMA #0x06 loads the higher MPR", {0x43, 0x06}, {0x55, 0, 0, 0x00, 0xFF, 0}, {}, {0x00, 0, 0, 0x00, 0xFF, E(2)}, {}},
    {"TMA #0x01", {0x43, 0x01}, {0x55, 0, 0, 0x00, 0xFF, 0}, {}, {0xFF, 0, 0, 0x00, 0xFF, E(2)}, {}},
    {"TMA #0x00 loads 0", {0x43, 0x00}, {0x55, 0, 0, 0x00, 0xFF, 0}, {}, {0x00, 0, 0, 0x00, 0xFF, E(2)}, {}},
    {"TMA #0x03", {0x43, 0x03}, {0x55, 0, 0, 0x00, 0xFF, 0}, {}, {0xF8, 0, 0, 0x00, 0xFF, E(2)}, {}},

    // Block moves.
    {"TII", {0x73, 0x00, 0x23, 0x10, 0x23, 0x03, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}, {0x2301, 2}, {0x2302, 3}}, {0, 0, 0, 0x00, 0xFF, E(7)}, {{0x2310, 1}, {0x2311, 2}, {0x2312, 3}, {0x2313, 0}}},
    {"TDD", {0xC3, 0x02, 0x23, 0x12, 0x23, 0x03, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}, {0x2301, 2}, {0x2302, 3}}, {0, 0, 0, 0x00, 0xFF, E(7)}, {{0x230F, 0}, {0x2310, 1}, {0x2311, 2}, {0x2312, 3}}},
    {"TIN", {0xD3, 0x00, 0x23, 0x10, 0x23, 0x03, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}, {0x2301, 2}, {0x2302, 3}}, {0, 0, 0, 0x00, 0xFF, E(7)}, {{0x2310, 3}, {0x2311, 0}}},
    {"TIA from an odd destination", {0xE3, 0x00, 0x23, 0x11, 0x23, 0x04, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}, {0x2301, 2}, {0x2302, 3}, {0x2303, 4}}, {0, 0, 0, 0x00, 0xFF, E(7)}, {{0x2310, 4}, {0x2311, 3}, {0x2312, 0}}},
    {"TAI", {0xF3, 0x00, 0x23, 0x10, 0x23, 0x04, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}, {0x2301, 2}, {0x2302, 3}}, {0, 0, 0, 0x00, 0xFF, E(7)},
     {{0x2310, 1}, {0x2311, 2}, {0x2312, 1}, {0x2313, 2}, {0x2314, 0}}},
    {"TII of length 0 moves nothing", {0x73, 0x00, 0x23, 0x10, 0x23, 0x00, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 1}}, {0, 0, 0, 0x00, 0xFF, E(7)}, {{0x2310, 0}}},
    {"TII keeps registers, flags and stack", {0x73, 0x00, 0x23, 0x10, 0x23, 0x01, 0x00}, {1, 2, 3, 0xC3, 0x80, 0},
     {{0x2300, 9}}, {1, 2, 3, 0xC3, 0x80, E(7)}, {{0x2310, 9}}},
    // The interrupt controller shows where an alternating I/O destination wrote.
    {"TIA into 0x1402/0x1403", {0x78, 0xE3, 0x00, 0x23, 0x02, 0x14, 0x04, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 0x11}, {0x2301, 0x22}, {0x2302, 0x33}, {0x2303, 0x44}}, {0, 0, 0, FlagI, 0xFF, E(8)},
     {{0x1402, 0x33}, {0x1403, 0x44}}, 2},
    {"TIA into 0x1403/0x1402", {0x78, 0xE3, 0x00, 0x23, 0x03, 0x14, 0x04, 0x00}, {0, 0, 0, 0x00, 0xFF, 0},
     {{0x2300, 0x11}, {0x2301, 0x22}, {0x2302, 0x33}, {0x2303, 0x44}}, {0, 0, 0, FlagI, 0xFF, E(8)},
     {{0x1403, 0x33}, {0x1402, 0x44}}, 2},
};

class Instruction : public testing::TestWithParam<InstructionCase> {};

TEST_P(Instruction, LeavesTheExpectedRegistersAndMemory) {
    const InstructionCase& c = GetParam();
    CpuTestMachine m;
    Console& con = m.con;
    m.Vector(VectorIrq2, 0xE800);
    for (size_t i = 0; i < c.code.size(); ++i)
        m.Code(static_cast<uint16_t>(CodeStart + i), {c.code[i]});
    for (const auto& [address, value] : c.memoryIn)
        if (address >= CodeStart)
            m.Code(address, {value});
        else
            WriteMemory(con, address, value);
    con.machine.A = c.in.a;
    con.machine.X = c.in.x;
    con.machine.Y = c.in.y;
    con.machine.P = c.in.p;
    con.machine.S = c.in.s;
    for (int i = 0; i < c.steps; ++i)
        m.Step();
    EXPECT_EQ(con.machine.RunFlags, RunFlagLineDone);
    EXPECT_EQ(con.machine.A, c.out.a);
    EXPECT_EQ(con.machine.X, c.out.x);
    EXPECT_EQ(con.machine.Y, c.out.y);
    EXPECT_EQ(con.machine.P, c.out.p);
    EXPECT_EQ(con.machine.S, c.out.s);
    EXPECT_EQ(con.machine.PC, c.out.pc);
    for (const auto& [address, value] : c.memoryOut)
        EXPECT_EQ(ReadMemory(con, address), value) << "at " << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(Table, Instruction, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<InstructionCase>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(InstructionMapping, TamSetsEverySelectedMpr) {
    struct Row {
        uint8_t mask;
        uint8_t expected[8];
    };
    const Row rows[] = {
        {0x03, {0x40, 0x40, 0xF9, 0, 0, 0, 0, 0}},
        {0x00, {0xFF, 0xF8, 0xF9, 0, 0, 0, 0, 0}},
        {0x84, {0xFF, 0xF8, 0x40, 0, 0, 0, 0, 0x40}},
        {0xFF, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}},
    };
    for (const Row& r : rows) {
        CpuTestMachine m;
        Console& con = m.con;
        // Run from RAM page 1 at 0x4000 so that remapping 0xE000 cannot pull the code away.
        con.machine.mpr[2] = 0xF9;
        m.Code(0x4000, {0x53, r.mask});
        con.machine.PC = 0x4000;
        con.machine.A = 0x40;
        m.Step();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(con.machine.mpr[k], r.expected[k]) << "mask " << int{r.mask} << " MPR" << k;
    }
}

TEST(InstructionMapping, NewMappingAppliesFromTheNextAccess) {
    CpuTestMachine m;
    Console& con = m.con;
    // TAM #0x08 maps RAM page 2 at 0x6000, then LDA $6000 reads it.
    m.Code(CodeStart, {0xA9, 0xFA, 0x53, 0x08, 0xAD, 0x00, 0x60});
    con.ramBlock[2 * PageSize] = 0x66;
    m.Step();
    m.Step();
    m.Step();
    EXPECT_EQ(con.machine.A, 0x66);
}

TEST(InstructionStops, SetBeforeAnUnsupportedOpcodeStopsOnTheSet) {
    CpuTestMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xEA, 0xF4, 0xA9, 0x01});  // NOP, SET, LDA #1
    con.machine.cycleBudget = LineCycles;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagIllegal);
    EXPECT_EQ(con.machine.PC, CodeStart + 1);
    EXPECT_EQ(con.machine.A, 0);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles - 2 - 3 - 2);
}

TEST(InstructionStops, IoErrorEndsTheLineAfterTheInstruction) {
    CpuTestMachine m;
    Console& con = m.con;
    // STA $0100 (no device), then NOPs that must not run.
    m.Code(CodeStart, {0x8D, 0x00, 0x01, 0xEA});
    con.machine.cycleBudget = LineCycles;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    EXPECT_EQ(con.machine.PC, CodeStart + 3);
    EXPECT_STREQ(con.errorText, "IOW-error at 0100");
}

TEST(InstructionStops, ALineEnteredWithAStopBitRunsOneInstruction) {
    CpuTestMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0x4C, 0x00, 0xE0});  // JMP $E000, forever
    con.machine.RunFlags = RunFlagStop;
    con.machine.cycleBudget = LineCycles;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles - 4);
}

TEST(InstructionStops, AnErrorInAJumpsOperandsStopsAfterTheJump) {
    CpuTestMachine m;
    Console& con = m.con;
    // The I/O page in segment 7, RAM page 1 in segment 0. JSR at $F402 reads
    // its target from $F403 (the pending requests, 0x10) and $F404 (no such
    // register: an error, read as 0), so it jumps to $0010, where a JMP loops.
    con.machine.mpr[7] = BankIo;
    con.machine.mpr[0] = 0xF9;
    con.scratchPage[0x1402] = 0x20;
    con.machine.irqPending = 0x10;
    m.Code(0x0010, {0x4C, 0x10, 0x00});
    con.machine.PC = 0xF402;
    con.machine.cycleBudget = LineCycles;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    EXPECT_STREQ(con.errorText, "IRQ-read-error at F404");
    EXPECT_EQ(con.machine.PC, 0x0010);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles - 7);
}

TEST(InstructionFetch, OpcodesFromAnIoSegmentComeFromTheScratchPage) {
    CpuTestMachine m;
    Console& con = m.con;
    // Segment 0 is the I/O page: the opcode and its immediate come from the
    // scratch page, without an I/O read (an I/O read of 0x0800 would stop the run).
    con.scratchPage[0x0800] = 0xA9;  // LDA #
    con.scratchPage[0x0801] = 0x42;
    con.machine.PC = 0x0800;
    m.Step();
    EXPECT_EQ(con.machine.RunFlags, RunFlagLineDone);
    EXPECT_EQ(con.machine.A, 0x42);
    EXPECT_EQ(con.machine.PC, 0x0802);
}

TEST(InstructionFetch, AbsoluteOperandsFromAnIoSegmentGoThroughTheIoPage) {
    CpuTestMachine m;
    Console& con = m.con;
    // LDA abs at 0x07FF: its address bytes are read at 0x0800 and 0x0801, the
    // PSG, which is not readable; the last error is the one kept.
    con.scratchPage[0x07FF] = 0xAD;
    con.machine.PC = 0x07FF;
    m.Step();
    EXPECT_EQ(con.machine.RunFlags & RunFlagStop, RunFlagStop);
    EXPECT_STREQ(con.errorText, "IOR-error at 0801");
}

}  // namespace

namespace {

// Code in RAM pages 0 and 1, seen at 0x2000 and 0x4000.
struct RamCode : CpuTestMachine {
    RamCode() { con.machine.mpr[2] = 0xF9; }
    void RunLine(uint16_t pc) {
        con.machine.PC = pc;
        con.machine.cycleBudget = LineCycles;
        ExecuteLine(con);
    }
};

TEST(InstructionFetch, InstructionsRunAcrossASegmentBoundary) {
    RamCode m;
    Console& con = m.con;
    // NOPs, LDA # with its operand in the next segment, a block move, the
    // trap; segment 2 is not the page that follows in host memory.
    con.machine.mpr[2] = 0xFA;
    m.Code(0x3FF8, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xA9});  // ..., LDA #
    m.Code(0x4000, {0x42,                                              // the operand
                    0x73, 0x00, 0x23, 0x10, 0x23, 0x01, 0x00,          // TII $2300 -> $2310, 1
                    0x0B});
    con.ramBlock[0x300] = 0x77;
    m.RunLine(0x3FF8);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x4008);
    EXPECT_EQ(con.machine.A, 0x42);
    EXPECT_EQ(con.ramBlock[0x310], 0x77);
}

TEST(InstructionFetch, AJumpWhoseAddressStraddlesTheSegmentsUsesBoth) {
    RamCode m;
    Console& con = m.con;
    // A different bank at 0x4000 than what follows 0x3FFF in host memory.
    con.machine.mpr[2] = 0xFA;
    m.Code(0x3FFE, {0x4C, 0x20});  // JMP $4020: low byte in page 0,
    m.Code(0x4000, {0x40});        // high byte from RAM page 2
    m.Code(0x4020, {0x0B});
    m.RunLine(0x3FFE);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x4020);
}

TEST(InstructionFetch, CodeSeesItsOwnStoresAtOnce) {
    RamCode m;
    Console& con = m.con;
    m.Code(0x4000, {0xA9, 0x99,        // LDA #$99
                    0x8D, 0x06, 0x40,  // STA $4006: the operand of the next LDA
                    0xA9, 0x00,        // LDA #$00, becomes LDA #$99
                    0x0B});
    m.RunLine(0x4000);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.A, 0x99);
}

TEST(InstructionFetch, TamOnTheCodeSegmentContinuesInTheNewBank) {
    RamCode m;
    Console& con = m.con;
    m.Code(0x4000, {0xA9, 0xFA, 0x53, 0x04});  // LDA #$FA, TAM #$04 (segment 2)
    con.ramBlock[2 * PageSize + 4] = 0x0B;         // the trap, in RAM page 2 at 0x4004
    con.ramBlock[1 * PageSize + 4] = 0xEA;
    m.RunLine(0x4000);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x4004);
    EXPECT_EQ(con.machine.mpr[2], 0xFA);
}

TEST(InstructionFetch, BranchesAndReturnsLeaveAndReenterTheSegment) {
    RamCode m;
    Console& con = m.con;
    m.Code(0x4000, {0x20, 0x00, 0x30,  // JSR $3000 (segment 1)
                    0x80, 0x02,        // BRA +2
                    0x0B, 0x0B,
                    0xE8, 0x0B});      // INX, trap at 0x4008
    m.Code(0x3000, {0xC8, 0x60});      // INY, RTS
    m.RunLine(0x4000);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x4008);
    EXPECT_EQ(con.machine.X, 1);
    EXPECT_EQ(con.machine.Y, 1);
}

TEST(InstructionFetch, ReturnAddressWrapsFromTheTopOfMemory) {
    RamCode m;
    Console& con = m.con;
    con.machine.mpr[0] = 0xFB;
    con.ramBlock[3 * PageSize] = 0x0B;  // the trap at 0x0000
    m.Code(0x4000, {0x60});         // RTS to 0xFFFF + 1
    con.machine.S = 0xFD;
    con.ramBlock[0x1FE] = 0xFF;
    con.ramBlock[0x1FF] = 0xFF;
    m.RunLine(0x4000);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x0000);
}

TEST(InstructionFetch, BackwardBranchOutOfTheSegment) {
    RamCode m;
    Console& con = m.con;
    m.Code(0x4000, {0xF0, 0xF0});  // BEQ -16: to 0x3FF2 in segment 1
    m.Code(0x3FF2, {0x0B});
    con.machine.P = FlagZ;
    m.RunLine(0x4000);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, 0x3FF2);
}

}  // namespace

namespace {

// A whole line against single steps over the same code, for every budget up
// to well past the segment end: the line must stop after the same
// instruction, with the same overshoot, wherever it ends relative to the
// segment's last bytes and to the jumps towards them. Budgets go beyond two
// lines' worth, past what the interpreter keeps at hand at once, and the
// jumps land on either side of the point from which it stops doing so.
TEST(InstructionFetch, ALineNearTheSegmentEndStopsWhereSingleStepsDo) {
    struct Row {
        const char* name;
        uint16_t start;
        std::vector<uint8_t> code;  // at start, then the filler
    };
    // NOP costs two cycles a byte; LDA #$A9 one, the least any instruction
    // costs, so it runs furthest on a budget.
    const Row rows[] = {
        {"NOPs", 0x3FC0, {}},
        {"JMP up to the end", 0x3F00, {0x4C, 0xF0, 0x3F}},
        {"BRA up to the end", 0x3F80, {0x80, 0x70}},
        {"BRA past the end", 0x3FE0, {0x80, 0x30}},
        {"JSR up to the end", 0x3F00, {0x20, 0xF8, 0x3F}},
        {"JMP 513 bytes before the window end", 0x3C00, {0x4C, 0xF9, 0x3D}},
        {"JMP 512 bytes before the window end", 0x3C00, {0x4C, 0xFA, 0x3D}},
        {"JMP 511 bytes before the window end", 0x3C00, {0x4C, 0xFB, 0x3D}},
        {"JMP 500 bytes before the window end", 0x3C00, {0x4C, 0x06, 0x3E}},
        {"BRA 512 bytes before the window end", 0x3D80, {0x80, 0x78}},
    };
    for (const uint8_t filler : {0xEA, 0xA9})
    for (const Row& r : rows) {
        for (int32_t budget = 1; budget <= 700; ++budget) {
            RamCode m;
            Console& con = m.con;
            // Filler from 0x3C00 to 0x41FF, with RAM page 2 at 0x4000; page
            // 1, which follows page 0 in host memory, holds traps.
            con.machine.mpr[2] = 0xFA;
            std::memset(con.ramBlock + 0x1C00, filler, 0x400);
            std::memset(con.ramBlock + 2 * PageSize, filler, 0x200);
            std::memset(con.ramBlock + PageSize, 0x0B, 0x200);
            for (size_t i = 0; i < r.code.size(); ++i)
                con.ramBlock[r.start - 0x2000 + i] = r.code[i];
            con.machine.PC = r.start;
            const uint8_t s = con.machine.S;
            int32_t spent = 0;
            while (spent < budget)
                spent += m.Step();
            const uint16_t steppedPc = con.machine.PC;

            con.machine.PC = r.start;
            con.machine.S = s;
            con.machine.RunFlags = 0;
            con.machine.cycleBudget = budget;
            ExecuteLine(con);
            const std::string where = std::string(r.name) + ", filler " +
                                      std::to_string(filler) + ", budget " +
                                      std::to_string(budget);
            ASSERT_EQ(con.machine.RunFlags, RunFlagLineDone) << where;
            ASSERT_EQ(con.machine.PC, steppedPc) << where;
            ASSERT_EQ(con.machine.cycleBudget, budget - spent + LineCycles) << where;
        }
    }
}

}  // namespace
