#include "core/interrupts.h"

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
