// The chip's rules (-hw): the option word, the I/O decoder, the counting
// timer and the controller's mask and priority.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_rules.h"
#include "core/scheduler.h"
#include "frontend/emulator_run.h"
#include "input/joypad.h"
#include "sound/psg.h"
#include "support/fresh_console.h"
#include "unit/core/cpu_test_machine.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

using orbek_test::CpuTestMachine;

// Each row is a command line with the flag and the console output it must give. A word that is no
// option, like game.pce, passes silently, while -hwx shows that a matching prefix is not enough:
// it is reported and leaves the mode off.
TEST(HardwareModeOption, IsOneWordInAnyCase) {
    struct Case {
        std::vector<const char*> words;
        bool hardware;
        const char* output;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"-hw"}, true, ""},
        {{"-HW", "game.pce"}, true, ""},
        {{"-hwx"}, false, "unknown option: -hwx\n"},
    };
    for (const Case& c : cases) {
        // The program name takes the first slot, so the row with no words still parses an argument
        // count of 1.
        std::vector<const char*> argv{"orbek"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // Start from the opposite of the expected value, so a parse that leaves the flag untouched
        // fails. The rows expecting false therefore prove that ParseOptions clears the flag, even
        // when no word is given.
        options.hardwareMode = !c.hardware;
        testing::internal::CaptureStdout();
        ParseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(options.hardwareMode, c.hardware) << argv.size();
    }
}

TEST(HardwareModeRules, SelectingChoosesTheDecoderAndTheLoop) {
    orbek_test::FreshConsole fresh;
    Console& con = fresh.con;
    SelectMachineRules(con, Rules::Chip);
    EXPECT_EQ(con.rules->rules, Rules::Chip);
    EXPECT_EQ(con.rules->readIo, ReadIoHardware);
    EXPECT_EQ(con.rules->writeIo, WriteIoHardware);
    EXPECT_EQ(con.rules->runScanlines, RunScanlinesHardware);
    // Going back on the same console shows that each of these pointers is replaced, not just set
    // once on a fresh console.
    SelectMachineRules(con, Rules::Described);
    EXPECT_EQ(con.rules->rules, Rules::Described);
    EXPECT_EQ(con.rules->readIo, ReadIo);
    EXPECT_EQ(con.rules->writeIo, WriteIo);
    EXPECT_EQ(con.rules->runScanlines, RunScanlines);
}

// The reset follows the rules the console was made with.
TEST(HardwareModeRules, TheResetSelectsTheConsolesRules) {
    for (const Rules rules : {Rules::Chip, Rules::Described}) {
        orbek_test::FreshConsole fresh(ConsoleOptions{.rules = rules});
        ResetConsole(fresh.con);
        // Compares addresses: the console must point at one of the two shared rule tables.
        EXPECT_EQ(fresh.con.rules, rules == Rules::Chip ? &ChipRules : &DescribedRules);
    }
}

// The base constructor has already reset the CPU when this body runs, so the chip's rules are
// chosen after that reset.
struct IoMachine : CpuTestMachine {
    IoMachine() { SelectMachineRules(con, Rules::Chip); }
};

// A write through a copy of the register, and where it lands.
struct MirrorCase {
    uint16_t address;
    uint8_t value;
    // Looks into the console's state directly, because a register such as the PSG's cannot be read
    // back through its port. The int result leaves room for 0x100.
    std::function<int(const Console&)> landed;
    int expected;
};

TEST(HardwareModeDecoder, EachDeviceAnswersItsWholeBlock) {
    // The low address bits pick the register within a block, and the register keeps only its own
    // bits. 0x0E02 is a copy of 0x0C00, where 0x91 loses bit 7 and leaves 0x11; 0x17FE is a copy
    // of 0x1402, where 0xFD keeps its low three bits, 0x05. 0x04F3 reaches the high part of the
    // colour address, so 0x01 becomes 0x100.
    const MirrorCase cases[] = {
        {0x0200, 0x05, [](const Console& con) { return con.vdc.selected; }, 0x05},
        {0xE3FC, 0x09, [](const Console& con) { return con.vdc.selected; }, 0x09},  // segment bits ignored
        {0x07FA, 0x42, [](const Console& con) { return con.vce.colour_address; }, 0x42},
        {0x04F3, 0x01, [](const Console& con) { return con.vce.colour_address; }, 0x100},
        {0x0BF0, 0x03, [](const Console& con) { return con.psg.psg_selected; }, 0x03},
        {0x0E02, 0x91, [](const Console& con) { return con.machine.timerReload; }, 0x11},
        {0x17FE, 0xFD, [](const Console& con) { return con.machine.irqDisable; }, 0x05},
        {0x13FF, 0x01, [](const Console& con) { return con.pad.pad_mask; }, 0x0F},
    };
    for (const MirrorCase& c : cases) {
        // A new machine for each row keeps the rows independent: 0x42 left in the colour address
        // would turn the next row's 0x100 into 0x142.
        IoMachine m;
        Console& con = m.con;
        con.pad.pad_mask = 0;
        WriteIoHardware(con, c.address, c.value);
        EXPECT_EQ(c.landed(con), c.expected) << std::hex << c.address;
        EXPECT_EQ(con.machine.RunFlags, 0);
    }
}

TEST(HardwareModeDecoder, NoAddressStopsTheRun) {
    IoMachine m;
    Console& con = m.con;
    // Covers the whole 8 KB segment on one machine, so the state left by earlier writes carries
    // over to later ones. The values read are dropped; only the flags and the error text count.
    for (uint32_t a = 0; a < 0x2000; ++a) {
        WriteIoHardware(con, static_cast<uint16_t>(a), 0x00);
        ReadIoHardware(con, static_cast<uint16_t>(a));
    }
    // The timer's control and the mask end the pass, which stops nothing.
    EXPECT_EQ(con.machine.RunFlags & ~RunFlagPassEnd, 0);
    EXPECT_STREQ(con.errorText, "");
}

TEST(HardwareModeDecoder, ReadsFillTheBitsNoRegisterDrivesFromTheBus) {
    struct Case {
        uint16_t busFrom;  // written first, with 0xA8
        uint16_t read;
        uint8_t expected;
    };
    // 0xA8 has bits 3, 5 and 7 set and the low three clear, so bus bits and register bits can be
    // told apart. The mask reads as 0xAB, the pending requests as 0xAC, and the counter as 0xAA,
    // with only bit 7 taken from the bus.
    const Case cases[] = {
        {0x1C00, 0x1800, 0xA8},  // nothing fitted: the bus alone
        {0x1C00, 0x0805, 0xA8},  // the PSG is write-only
        {0x1C00, 0x0401, 0xA8},  // VCE, no port
        {0x1C00, 0x0001, 0xA8},  // VDC, no port
        {0x1C00, 0x1402, 0xA8 | 0x03},   // mask 3 in bits 0-2
        {0x1C00, 0x1403, 0xA8 | 0x04},   // timer request pending
        {0x1C00, 0x0C01, 0x80 | 0x2A},   // the counter, bit 7 from the bus
    };
    for (const Case& c : cases) {
        IoMachine m;
        Console& con = m.con;
        // Set directly rather than through the ports, so the write below is the only access before
        // the read and its value is what the bus still holds.
        con.machine.irqDisable = 0x03;
        con.machine.irqPending = 0x04;
        con.machine.timerCounter = 0x2A;
        WriteIoHardware(con, c.busFrom, 0xA8);
        EXPECT_EQ(ReadIoHardware(con, c.read), c.expected) << std::hex << c.read;
    }
}

// Timer steps: (reload, clocks run after the start) -> counter, request.
TEST(HardwareModeTimer, CountsDownEvery1024ClocksAndReloadsOnUnderflow) {
    struct Case {
        uint8_t reload;
        std::vector<int32_t> runs;
        uint8_t counter;
        bool request;
    };
    // The request comes on the step after zero, not on reaching it: reload 5 stands at 0 after
    // five steps and requests on the sixth. In the last row 128 steps end one period and reload
    // 0x7F, then three more leave 0x7C, all within a single call.
    const Case cases[] = {
        {5, {1023}, 5, false},
        {5, {1024}, 4, false},
        {5, {300, 300, 300, 124}, 4, false},  // line by line, no clock lost
        {5, {5 * 1024}, 0, false},
        {5, {6 * 1024}, 5, true},             // (reload + 1) steps a period
        {0, {1024}, 0, true},
        {0x7F, {128 * 1024 + 3 * 1024}, 0x7C, true},
    };
    for (const Case& c : cases) {
        IoMachine m;
        Console& con = m.con;
        // The control must be off first, so that writing 1 counts as a start. The start loads the
        // counter from the reload value, which is why the reload is written before it.
        con.machine.timerControl = 0;
        con.machine.irqPending = 0;
        WriteIoHardware(con, 0x0C00, c.reload);
        WriteIoHardware(con, 0x0C01, 0x01);
        for (int32_t clocks : c.runs)
            RunTimer(con, clocks);
        EXPECT_EQ(con.machine.timerCounter, c.counter) << int{c.reload} << " " << c.runs[0];
        EXPECT_EQ((con.machine.irqPending & IrqTimer) != 0, c.request) << int{c.reload} << " " << c.runs[0];
    }
}

TEST(HardwareModeTimer, StoppedItHoldsAndARepeatedStartDoesNotReload) {
    IoMachine m;
    Console& con = m.con;
    con.machine.timerControl = 0;
    WriteIoHardware(con, 0x0C00, 9);
    WriteIoHardware(con, 0x0C01, 0x01);
    RunTimer(con, 3 * 1024);
    WriteIoHardware(con, 0x0C01, 0x01);  // already running
    // Three steps from 9 give 6; a reload by the second start would show 9.
    EXPECT_EQ(con.machine.timerCounter, 6);
    WriteIoHardware(con, 0x0C01, 0x00);
    RunTimer(con, 50 * 1024);
    EXPECT_EQ(con.machine.timerCounter, 6);
    // The counter alone cannot prove the hold: with reload 9 a period is 10 steps, so 50 steps
    // would bring it back to 6. A running timer would have left a request here.
    EXPECT_EQ(con.machine.irqPending, 0);
}

TEST(HardwareModeTimer, AWriteTo1403AcknowledgesTheTimerOnly) {
    IoMachine m;
    Console& con = m.con;
    con.machine.irqPending = IrqTimer | IrqVdc | IrqIrq2;
    // The value has every bit set, yet the other two requests stay, so the written bits do not
    // choose what is acknowledged.
    WriteIoHardware(con, 0x1403, 0xFF);
    EXPECT_EQ(con.machine.irqPending, IrqVdc | IrqIrq2);
}

// One check of the chip's controller: pending, mask, I -> vector taken, pending after.
TEST(HardwareModeController, TakesTheFirstUnmaskedRequestTimerThenIrq1ThenIrq2) {
    struct Case {
        uint8_t pending, disable;
        bool interruptsOff;
        uint16_t handler;  // 0: nothing taken
        uint8_t after;
    };
    // Three different handlers, none equal to CodeStart, so the PC alone tells which vector was
    // taken.
    constexpr uint16_t Irq2 = 0xE600, Irq1 = 0xE700, Timer = 0xE800;
    // Taking IRQ2 clears its request at once, unlike the other two, whose sources must be
    // acknowledged. A set bit in the disable column masks that request.
    const Case cases[] = {
        {IrqTimer | IrqVdc | IrqIrq2, 0, false, Timer, IrqTimer | IrqVdc | IrqIrq2},  // kept until acknowledged
        {IrqVdc | IrqIrq2, 0, false, Irq1, IrqVdc | IrqIrq2},  // IRQ1 kept until the status is read
        {IrqIrq2, 0, false, Irq2, 0},
        {IrqTimer | IrqVdc, IrqTimer, false, Irq1, IrqTimer | IrqVdc},  // masked: kept, passed over
        {IrqVdc, IrqVdc, false, 0, IrqVdc},
        {IrqVdc, 0, true, 0, IrqVdc},
    };
    for (const Case& c : cases) {
        IoMachine m;
        Console& con = m.con;
        m.Vector(VectorIrq2, Irq2);
        m.Vector(VectorIrq1, Irq1);
        m.Vector(VectorTimer, Timer);
        con.machine.P = c.interruptsOff ? FlagI : 0;
        con.machine.irqPending = c.pending;
        con.machine.irqDisable = c.disable;
        TakeUnmaskedInterrupt(con);
        // When nothing is taken, the PC stays where the reset put it.
        EXPECT_EQ(con.machine.PC, c.handler ? c.handler : orbek_test::CodeStart) << int{c.pending};
        EXPECT_EQ(con.machine.irqPending, c.after) << int{c.pending};
    }
}

TEST(HardwareModeController, AVdcRequestUnderTheMaskIsLatched) {
    IoMachine m;
    Console& con = m.con;
    // The mask only keeps a request from being taken, not from being recorded, so it is still
    // pending once the mask is lifted.
    con.machine.irqDisable = IrqVdc;
    con.machine.irqPending = 0;
    con.vdcHw.events = VdcStatusVblank;  // the blank has just started
    // The event becomes a request through its enable bit in the control register, so both are set
    // before the call.
    con.vdc.registers[VdcRegControl] = VdcControlVblankIrq;
    vdc_line_events_hardware(con);
    EXPECT_EQ(con.machine.irqPending, IrqVdc);
}

}  // namespace
