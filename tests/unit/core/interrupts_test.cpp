// Reset, interrupt entry, request masking and priority.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/interrupts.h"
#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

// Each field starts with a value that reset would have to change to reach the expected result, so
// a field that reset skips cannot pass by chance. The mapping registers, timer and run flags are
// the reverse: they must come out as they went in.
TEST(Reset, SetsRegistersControllerAndBudgetButNotMprsTimerOrRunFlags) {
    CpuTestMachine m;
    Console& con = m.con;
    // The vector has to be in place before ResetCpu, which takes the new PC from it.
    m.Vector(VectorReset, 0xE123);
    con.machine = MachineState{.A = 1, .X = 2, .Y = 3, .S = 4, .P = 0xFF, .PC = 0x1234, .cycleBudget = -5,
                           .RunFlags = RunFlagTrap, .mpr = {1, 2, 3, 4, 5, 6, 7, 0},
                           .irqDisable = 0x07, .irqPending = 0x05,
                           .timerReload = 0x11, .timerCounter = 0x7F, .timerControl = 1};
    ResetCpu(con);
    EXPECT_EQ(con.machine.A, 0);
    EXPECT_EQ(con.machine.X, 0);
    EXPECT_EQ(con.machine.Y, 0);
    EXPECT_EQ(con.machine.S, 0xFF);
    // P is compared as a whole, so the interrupt disable flag must be clear too; with irqDisable
    // at 0, a request can be taken right after reset.
    EXPECT_EQ(con.machine.P, FlagZ);
    EXPECT_EQ(con.machine.PC, 0xE123);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles);
    EXPECT_EQ(con.machine.irqDisable, 0);
    EXPECT_EQ(con.machine.irqPending, 0);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    const uint8_t mprs[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(con.machine.mpr[k], mprs[k]);
    EXPECT_EQ(con.machine.timerReload, 0x11);
    EXPECT_EQ(con.machine.timerControl, 1);
}

TEST(EnterInterrupt, StacksPcMinusOneAndPlainPThenJumps) {
    for (const uint16_t vector : {VectorIrq2, VectorIrq1, VectorTimer}) {
        CpuTestMachine m;
        Console& con = m.con;
        // The vector's low digit goes into the handler address, so a jump through another vector
        // shows up in PC.
        m.Vector(vector, static_cast<uint16_t>(0xE800 + (vector & 0x0F)));
        con.machine.PC = 0xE000;
        con.machine.P = FlagD | FlagC;
        con.machine.S = 0xFF;
        con.machine.cycleBudget = 100;
        EnterInterrupt(con, vector);
        EXPECT_EQ(con.machine.PC, 0xE800 + (vector & 0x0F));
        EXPECT_EQ(con.machine.S, 0xFC);
        // 0xE000 minus one is 0xDFFF, so the borrow must reach the high byte. The high byte goes
        // to 0x1FF, the low byte to 0x1FE and P to 0x1FD, which leaves S at 0xFC.
        EXPECT_EQ(con.ramBlock[0x1FF], 0xDF);
        EXPECT_EQ(con.ramBlock[0x1FE], 0xFF);
        EXPECT_EQ(con.ramBlock[0x1FD], FlagD | FlagC);  // B not set
        EXPECT_EQ(con.machine.P, FlagI | FlagC);
        // Entry itself takes nothing from the cycle budget.
        EXPECT_EQ(con.machine.cycleBudget, 100);
    }
}

TEST(EnterInterrupt, RtiResumesAtTheInterruptedPcWithBit5Cleared) {
    CpuTestMachine m;
    Console& con = m.con;
    m.Vector(VectorIrq1, 0xE800);
    m.Code(0xE800, {0x40});  // RTI
    con.machine.PC = 0xE456;
    con.machine.P = FlagT | FlagN | FlagC;
    EnterInterrupt(con, VectorIrq1);
    // One step runs the RTI, which pulls the three stacked bytes and adds back the one that entry
    // took from PC: 0xE455 on the stack becomes 0xE456.
    m.Step();
    EXPECT_EQ(con.machine.PC, 0xE456);
    EXPECT_EQ(con.machine.P, FlagN | FlagC);
    EXPECT_EQ(con.machine.S, 0xFF);
}

TEST(Requests, AMaskedRequestIsLostNotDeferred) {
    CpuTestMachine m;
    Console& con = m.con;
    con.machine.irqDisable = IrqVdc;
    // The mask is applied when the request is made, so clearing irqDisable afterwards brings
    // nothing back.
    RequestInterrupt(con, IrqVdc);
    EXPECT_EQ(con.machine.irqPending, 0);
    con.machine.irqDisable = 0;
    EXPECT_EQ(con.machine.irqPending, 0);
    RequestInterrupt(con, IrqVdc);
    EXPECT_EQ(con.machine.irqPending, IrqVdc);
    con.machine.irqDisable = IrqIrq2;
    // Masking works bit by bit: IRQ2 is dropped, while the VDC request already pending stays.
    RequestInterrupt(con, IrqVdc | IrqIrq2);
    EXPECT_EQ(con.machine.irqPending, IrqVdc);
}

TEST(Requests, PriorityIsVdcThenIrq2ThenTimerOnePerCheck) {
    struct Row {
        uint8_t pending, p;
        uint16_t entered;  // 0: none
        uint8_t pendingAfter;
    };
    // One check takes one request and clears only its bit. From 0x07 the VDC (bit 1) goes first
    // and leaves 0x05, then IRQ2 (bit 0) leaves 0x04, then the timer (bit 2) leaves 0.
    const Row rows[] = {
        {0x03, 0x00, 0xE8F8, 0x01},
        {0x01, 0x00, 0xE8F6, 0x00},
        {0x04, 0x00, 0xE8FA, 0x00},
        {0x05, 0x00, 0xE8F6, 0x04},
        {0x07, 0x00, 0xE8F8, 0x05},
        {0x82, 0x00, 0xE8F8, 0x80},
        {0x80, 0x00, 0, 0x80},  // bits 3-7 are never taken or cleared
        {0x02, FlagI, 0, 0x02},  // waits while I is set
        {0x00, 0x00, 0, 0x00},
    };
    for (const Row& r : rows) {
        CpuTestMachine m;
        Console& con = m.con;
        m.Vector(VectorIrq2, 0xE8F6);
        // VDC requests enter through VectorIrq1, so 0xE8F8 in the table means the VDC was served.
        m.Vector(VectorIrq1, 0xE8F8);
        m.Vector(VectorTimer, 0xE8FA);
        con.machine.PC = 0xE000;
        con.machine.P = r.p;
        con.machine.irqPending = r.pending;
        TakePendingInterrupt(con);
        // When nothing is entered, PC must still hold its start value. The int conversion makes
        // the message show a number, since a uint8_t would print as a character.
        EXPECT_EQ(con.machine.PC, r.entered ? r.entered : 0xE000) << "pending " << int{r.pending};
        EXPECT_EQ(con.machine.irqPending, r.pendingAfter) << "pending " << int{r.pending};
    }
}

}  // namespace
