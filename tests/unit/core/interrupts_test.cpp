// Reset, interrupt entry, request masking and priority.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/interrupts.h"
#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

// Each register starts with a value that differs from its reset value, so a field ResetCpu forgets
// shows up: the budget goes from -5 to a full line and P from 0xFF to Z alone. RunFlags, the MPRs
// and the timer bytes must come through unchanged.
TEST(Reset, SetsRegistersControllerAndBudgetButNotMprsTimerOrRunFlags) {
    CpuTestMachine m;
    m.Vector(VectorReset, 0xE123);
    machine = MachineState{.A = 1, .X = 2, .Y = 3, .S = 4, .P = 0xFF, .PC = 0x1234, .cycleBudget = -5,
                           .RunFlags = RunFlagTrap, .mpr = {1, 2, 3, 4, 5, 6, 7, 0},
                           .irqDisable = 0x07, .irqPending = 0x05,
                           .timerReload = 0x11, .timerCounter = 0x7F, .timerControl = 1};
    ResetCpu();
    EXPECT_EQ(machine.A, 0);
    EXPECT_EQ(machine.X, 0);
    EXPECT_EQ(machine.Y, 0);
    EXPECT_EQ(machine.S, 0xFF);
    EXPECT_EQ(machine.P, FlagZ);
    EXPECT_EQ(machine.PC, 0xE123);
    EXPECT_EQ(machine.cycleBudget, LineCycles);
    EXPECT_EQ(machine.irqDisable, 0);
    EXPECT_EQ(machine.irqPending, 0);
    EXPECT_EQ(machine.RunFlags, RunFlagTrap);
    const uint8_t mprs[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(machine.mpr[k], mprs[k]);
    EXPECT_EQ(machine.timerReload, 0x11);
    EXPECT_EQ(machine.timerControl, 1);
}

TEST(EnterInterrupt, StacksPcMinusOneAndPlainPThenJumps) {
    for (const uint16_t vector : {VectorIrq2, VectorIrq1, VectorTimer}) {
        CpuTestMachine m;
        // The low digit of the vector's address goes into the handler's, so each of the three
        // vectors leads to a different place and a mix-up fails.
        m.Vector(vector, static_cast<uint16_t>(0xE800 + (vector & 0x0F)));
        machine.PC = 0xE000;
        machine.P = FlagD | FlagC;
        machine.S = 0xFF;
        machine.cycleBudget = 100;
        EnterInterrupt(vector);
        EXPECT_EQ(machine.PC, 0xE800 + (vector & 0x0F));
        EXPECT_EQ(machine.S, 0xFC);
        EXPECT_EQ(ramBlock[0x1FF], 0xDF);
        EXPECT_EQ(ramBlock[0x1FE], 0xFF);
        EXPECT_EQ(ramBlock[0x1FD], FlagD | FlagC);  // B not set
        EXPECT_EQ(machine.P, FlagI | FlagC);
        EXPECT_EQ(machine.cycleBudget, 100);
    }
}

// The entry stacks 0xE455 and RTI adds the one back, so both sides must keep the same convention.
// S returning to 0xFF shows that three bytes went on and three came off.
TEST(EnterInterrupt, RtiResumesAtTheInterruptedPcWithBit5Cleared) {
    CpuTestMachine m;
    m.Vector(VectorIrq1, 0xE800);
    m.Code(0xE800, {0x40});  // RTI
    machine.PC = 0xE456;
    machine.P = FlagT | FlagN | FlagC;
    EnterInterrupt(VectorIrq1);
    m.Step();
    EXPECT_EQ(machine.PC, 0xE456);
    EXPECT_EQ(machine.P, FlagN | FlagC);
    EXPECT_EQ(machine.S, 0xFF);
}

// The mask is applied when the request is made, so clearing it later brings nothing back; only a
// new request counts. In a combined request each bit is judged alone: with IRQ2 masked, just the
// VDC's bit stays.
TEST(Requests, AMaskedRequestIsLostNotDeferred) {
    CpuTestMachine m;
    machine.irqDisable = IrqVdc;
    RequestInterrupt(IrqVdc);
    EXPECT_EQ(machine.irqPending, 0);
    machine.irqDisable = 0;
    EXPECT_EQ(machine.irqPending, 0);
    RequestInterrupt(IrqVdc);
    EXPECT_EQ(machine.irqPending, IrqVdc);
    machine.irqDisable = IrqIrq2;
    RequestInterrupt(IrqVdc | IrqIrq2);
    EXPECT_EQ(machine.irqPending, IrqVdc);
}

TEST(Requests, PriorityIsVdcThenIrq2ThenTimerOnePerCheck) {
    struct Row {
        uint8_t pending, p;
        uint16_t entered;  // 0: none
        uint8_t pendingAfter;
    };
    // Pending 0x07 enters the VDC's handler and leaves 0x05; the next check would take IRQ2 and
    // leave 0x04 for the timer.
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
        m.Vector(VectorIrq2, 0xE8F6);
        m.Vector(VectorIrq1, 0xE8F8);
        m.Vector(VectorTimer, 0xE8FA);
        machine.PC = 0xE000;
        machine.P = r.p;
        machine.irqPending = r.pending;
        TakePendingInterrupt();
        EXPECT_EQ(machine.PC, r.entered ? r.entered : 0xE000) << "pending " << int{r.pending};
        EXPECT_EQ(machine.irqPending, r.pendingAfter) << "pending " << int{r.pending};
    }
}

}  // namespace
