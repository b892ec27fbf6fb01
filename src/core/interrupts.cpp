/*
 * Resets the CPU and takes interrupt requests from raising to entry, under two sets of rules that
 * share machine.irqPending and machine.irqDisable. In one, RequestInterrupt filters by the mask
 * and TakePendingInterrupt enters a request and clears it. In the other, LatchInterrupt stores
 * requests unfiltered and the mask counts only at entry; timer and VDC requests then stay pending
 * until AcknowledgeTimer or WithdrawInterrupt removes them.
 */
#include "core/interrupts.h"

#include <cstdint>

#include "core/cpu_core.h"
#include "core/machine_state.h"

void ResetCpu() {
    machine.A = 0;
    machine.X = 0;
    machine.Y = 0;
    machine.P = FlagZ;
    machine.S = 0xFF;
    machine.PC = VectorWord(VectorReset);
    machine.irqPending = 0;
    machine.irqDisable = 0;
    machine.cycleBudget = LineCycles;
}

// Stacks PC - 1 because RTI adds 1; B is not set in the stacked P. The entry
// costs no cycles.
void EnterInterrupt(uint16_t vectorOffset) {
    auto push = [](uint8_t v) { ramBlock[0x100 + machine.S--] = v; };
    const uint16_t stacked = static_cast<uint16_t>(machine.PC - 1);
    // High byte first: with S at 0xFF and PC at 0xE123, 0xE1 goes to 0x1FF, 0x22 to 0x1FE and P to
    // 0x1FD.
    push(static_cast<uint8_t>(stacked >> 8));
    push(static_cast<uint8_t>(stacked));
    push(machine.P);
    machine.P = static_cast<uint8_t>((machine.P & ~FlagD) | FlagI);
    machine.PC = VectorWord(vectorOffset);
}

void RequestInterrupt(uint8_t requests) {
    machine.irqPending |= requests & static_cast<uint8_t>(~machine.irqDisable);
}

void TakePendingInterrupt() {
    if ((machine.P & FlagI) || machine.irqPending == 0)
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
        if (machine.irqPending & source.bit) {
            EnterInterrupt(source.vector);
            machine.irqPending &= static_cast<uint8_t>(~source.bit);
            return;
        }
    }
}

void SetTimerControl(uint8_t value) {
    const uint8_t start = value & 0x01;
    // Only a change from stopped to running reloads; writing 1 again leaves the count undisturbed.
    if (start && !(machine.timerControl & 0x01)) {
        machine.timerCounter = machine.timerReload;
        timerClocksLeft = TimerPrescale;
    }
    machine.timerControl = start;
}

void StepTimer() {
    // Adding the prescale keeps the overshoot: -100 gives one step and leaves 924. A reload value
    // of 3 requests on every fourth step, since 0 takes a step of its own.
    for (; timerClocksLeft <= 0; timerClocksLeft += TimerPrescale) {
        if (machine.timerCounter == 0) {
            machine.timerCounter = machine.timerReload;
            LatchInterrupt(IrqTimer);
        } else {
            --machine.timerCounter;
        }
    }
}

void AcknowledgeTimer() { machine.irqPending &= static_cast<uint8_t>(~IrqTimer); }

void LatchInterrupt(uint8_t requests) { machine.irqPending |= requests; }

void WithdrawInterrupt(uint8_t requests) { machine.irqPending &= static_cast<uint8_t>(~requests); }

inline constexpr int32_t InterruptEntryCycles = 8;

void EnterInterruptChip(uint16_t vectorOffset) {
    uint8_t* stack = bankTables.writeBank[machine.mpr[1]] + 0x100;
    auto push = [stack](uint8_t v) { stack[machine.S--] = v; };
    push(static_cast<uint8_t>(machine.PC >> 8));
    push(static_cast<uint8_t>(machine.PC));
    push(machine.P & static_cast<uint8_t>(~FlagB));
    machine.P = static_cast<uint8_t>((machine.P & ~(FlagD | FlagT)) | FlagI);
    const uint16_t vector = 0xE000 | vectorOffset;
    // Low byte first, through the current mapping: VectorTimer reads 0xFFFA and 0xFFFB.
    machine.PC = static_cast<uint16_t>(ReadMemory(vector) | ReadMemory(vector + 1) << 8);
    machine.cycleBudget -= InterruptEntryCycles;
}

void EnterUnmaskedInterrupt(uint8_t ready) {
    if (ready & IrqTimer) {
        EnterInterruptChip(VectorTimer);
    } else if (ready & IrqVdc) {
        EnterInterruptChip(VectorIrq1);
    } else if (ready & IrqIrq2) {
        EnterInterruptChip(VectorIrq2);
        machine.irqPending &= static_cast<uint8_t>(~IrqIrq2);
    }
}
