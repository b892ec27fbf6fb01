#include "core/interrupts.h"

#include "core/console.h"

#include <cstdint>

#include "core/cpu_core.h"
#include "core/machine_state.h"

void ResetCpu(Console& con) {
    con.machine.A = 0;
    con.machine.X = 0;
    con.machine.Y = 0;
    con.machine.P = FlagZ;
    con.machine.S = 0xFF;
    con.machine.PC = VectorWord(con, VectorReset);
    con.machine.irqPending = 0;
    con.machine.irqDisable = 0;
    con.machine.cycleBudget = LineCycles;
}

// Stacks PC - 1 because RTI adds 1; B is not set in the stacked P. The entry
// costs no cycles.
void EnterInterrupt(Console& con, uint16_t vectorOffset) {
    auto push = [&con](uint8_t v) { con.ramBlock[0x100 + con.machine.S--] = v; };
    const uint16_t stacked = static_cast<uint16_t>(con.machine.PC - 1);
    push(static_cast<uint8_t>(stacked >> 8));
    push(static_cast<uint8_t>(stacked));
    push(con.machine.P);
    con.machine.P = static_cast<uint8_t>((con.machine.P & ~FlagD) | FlagI);
    con.machine.PC = VectorWord(con, vectorOffset);
}

void RequestInterrupt(Console& con, uint8_t requests) {
    // With mask 0x02, requests 0x06 add only 0x04; clearing the mask later does not bring 0x02
    // back.
    con.machine.irqPending |= requests & static_cast<uint8_t>(~con.machine.irqDisable);
}

void TakePendingInterrupt(Console& con) {
    if ((con.machine.P & FlagI) || con.machine.irqPending == 0)
        return;
    struct Source {
        uint8_t bit;
        uint16_t vector;
    };
    static constexpr Source byPriority[] = {
        {IrqVdc, VectorIrq1},
        {IrqIrq2, VectorIrq2},
        {IrqTimer, VectorTimer},
    };
    for (const Source& source : byPriority) {
        if (con.machine.irqPending & source.bit) {
            EnterInterrupt(con, source.vector);
            con.machine.irqPending &= static_cast<uint8_t>(~source.bit);
            return;
        }
    }
}

void SetTimerControl(Console& con, uint8_t value) {
    const uint8_t start = value & 0x01;
    // Writing 1 to a running timer changes nothing; only a stopped one reloads its counter and
    // starts a full prescale period.
    if (start && !(con.machine.timerControl & 0x01)) {
        con.machine.timerCounter = con.machine.timerReload;
        con.timerClocksLeft = TimerPrescale;
    }
    con.machine.timerControl = start;
}

void StepTimer(Console& con) {
    // Adding the prescale instead of resetting to it keeps the overshoot: -1500 takes two steps
    // and leaves 548.
    for (; con.timerClocksLeft <= 0; con.timerClocksLeft += TimerPrescale) {
        if (con.machine.timerCounter == 0) {
            // The request comes on the step after 0, so a reload of 2 gives one every 3 steps.
            con.machine.timerCounter = con.machine.timerReload;
            LatchInterrupt(con, IrqTimer);
        } else {
            --con.machine.timerCounter;
        }
    }
}

void AcknowledgeTimer(Console& con) { con.machine.irqPending &= static_cast<uint8_t>(~IrqTimer); }

void LatchInterrupt(Console& con, uint8_t requests) { con.machine.irqPending |= requests; }

void WithdrawInterrupt(Console& con, uint8_t requests) { con.machine.irqPending &= static_cast<uint8_t>(~requests); }

inline constexpr int32_t InterruptEntryCycles = 8;

void EnterInterruptChip(Console& con, uint16_t vectorOffset) {
    // The stack page is found through MPR1 as mapped at entry, not in ramBlock as EnterInterrupt
    // does.
    uint8_t* stack = con.bankTables.writeBank[con.machine.mpr[1]] + 0x100;
    auto push = [&con, stack](uint8_t v) { stack[con.machine.S--] = v; };
    push(static_cast<uint8_t>(con.machine.PC >> 8));
    push(static_cast<uint8_t>(con.machine.PC));
    push(con.machine.P & static_cast<uint8_t>(~FlagB));
    con.machine.P = static_cast<uint8_t>((con.machine.P & ~(FlagD | FlagT)) | FlagI);
    const uint16_t vector = 0xE000 | vectorOffset;
    con.machine.PC = static_cast<uint16_t>(ReadMemory(con, vector) | ReadMemory(con, vector + 1) << 8);
    con.machine.cycleBudget -= InterruptEntryCycles;
}

void EnterUnmaskedInterrupt(Console& con, uint8_t ready) {
    if (ready & IrqTimer) {
        EnterInterruptChip(con, VectorTimer);
    } else if (ready & IrqVdc) {
        EnterInterruptChip(con, VectorIrq1);
    } else if (ready & IrqIrq2) {
        EnterInterruptChip(con, VectorIrq2);
        // Only IRQ2 is cleared here; the timer and VDC bits stay set, so a handler that returns
        // without acknowledging them is entered again while they are unmasked.
        con.machine.irqPending &= static_cast<uint8_t>(~IrqIrq2);
    }
}
