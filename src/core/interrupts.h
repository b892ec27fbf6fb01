// CPU reset, interrupt entry and the interrupt controller's request logic.
// The controller's bytes (irqDisable, irqPending) and the timer bytes live in
// `machine`; programs reach them through the I/O page. The timer is stored
// only: it never counts and never interrupts. Under the chip's rules (-hw) the
// timer counts, the mask holds requests back instead of dropping them, and
// the priority is the chip's.
//
//   Vector*                  offsets of the vectors in the cartridge's first page
//   Irq*                     request bits of irqDisable and irqPending
//   ResetCpu                 registers, controller bytes and budget to their reset values
//   EnterInterrupt           stacks PC - 1 and P, sets I, jumps through a vector
//   RequestInterrupt         raises requests, dropping those the mask disables
//   TakePendingInterrupt     enters the highest-priority pending request, if any
//
// The chip's rules:
//   TimerPrescale            CPU clocks per timer step
//   timerClocksLeft          CPU clocks until the timer's next step
//   SetTimerControl          bit 0 starts (loading the counter) or stops the timer
//   RunTimer, StepTimer      counts the timer on by a number of CPU clocks; the steps themselves
//   TimerCyclesToRequest     CPU cycles until the timer's next request
//   AcknowledgeTimer         what a write to 0x1403 does
//   LatchInterrupt           raises requests whatever the mask
//   WithdrawInterrupt        takes back requests a device holds (the VDC, when its status is read)
//   EnterInterruptChip       as the chip enters a request: through MPR1 and MPR7, 8 cycles
//   TakeUnmaskedInterrupt, EnterUnmaskedInterrupt   enters the first unmasked request: timer, IRQ1, IRQ2
#pragma once

#include <cstdint>

#include "core/console.h"
#include "core/machine_state.h"

inline constexpr uint16_t VectorIrq2 = 0x1FF6;  // also BRK
inline constexpr uint16_t VectorIrq1 = 0x1FF8;  // VDC
inline constexpr uint16_t VectorTimer = 0x1FFA;
inline constexpr uint16_t VectorReset = 0x1FFE;

enum : uint8_t {
    IrqIrq2 = 0x01,
    IrqVdc = 0x02,
    IrqTimer = 0x04,
};

void ResetCpu(Console& con);
void EnterInterrupt(Console& con, uint16_t vectorOffset);

// The mask applies when a request is raised: a disabled request is lost.
void RequestInterrupt(Console& con, uint8_t requests);

// With I clear: IRQ1 (VDC) first, then IRQ2, then the timer; at most one per
// call. Bits 3-7 are never taken and stay as they are.
void TakePendingInterrupt(Console& con);

// One step every 1024 clocks of the 7.16 MHz clock, whatever the CPU's speed.
inline constexpr int32_t TimerPrescale = 1024;

void SetTimerControl(Console& con, uint8_t value);
// On each step the counter goes down by one; stepping from 0 reloads it and
// requests the timer interrupt. The scheduler calls it after every pass, and
// most passes end between two steps, so that test is inline.
void StepTimer(Console& con);
inline void RunTimer(Console& con, int32_t clocks) {
    if (!(con.machine.timerControl & 0x01))
        return;
    con.timerClocksLeft -= clocks;
    if (con.timerClocksLeft <= 0)
        StepTimer(con);
}
// In cycles of 1 << clockShift clocks, rounded up; INT32_MAX while stopped.
inline int32_t TimerCyclesToRequest(Console& con, int clockShift) {
    if (!(con.machine.timerControl & 0x01))
        return INT32_MAX;
    const int32_t clocks = con.timerClocksLeft + con.machine.timerCounter * TimerPrescale;
    return (clocks + (1 << clockShift) - 1) >> clockShift;
}
void AcknowledgeTimer(Console& con);

void LatchInterrupt(Console& con, uint8_t requests);
void WithdrawInterrupt(Console& con, uint8_t requests);
// Stacks PC itself (RTI returns to it) and P with B clear, clears D and T,
// sets I and jumps through the vector at the top of the segment MPR7 maps.
void EnterInterruptChip(Console& con, uint16_t vectorOffset);
// The timer's request stays until a write to 0x1403 acknowledges it, IRQ1's
// until the VDC status is read; IRQ2 is cleared on entry. Asked after every
// pass, and mostly nothing is ready, so that test is inline.
void EnterUnmaskedInterrupt(Console& con, uint8_t ready);
inline void TakeUnmaskedInterrupt(Console& con) {
    const uint8_t ready = con.machine.irqPending & static_cast<uint8_t>(~con.machine.irqDisable);
    if (!(con.machine.P & FlagI) && ready != 0)
        EnterUnmaskedInterrupt(con, ready);
}
