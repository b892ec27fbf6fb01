// CPU reset, interrupt entry and the interrupt controller's request logic.
// The controller's bytes (irqDisable, irqPending) and the timer bytes live in
// `machine`; programs reach them through the I/O page. The timer is stored
// only: it never counts and never interrupts.
//
//   Vector*                  offsets of the vectors in the cartridge's first page
//   Irq*                     request bits of irqDisable and irqPending
//   ResetCpu                 registers, controller bytes and budget to their reset values
//   EnterInterrupt           stacks PC - 1 and P, sets I, jumps through a vector
//   RequestInterrupt         raises requests, dropping those the mask disables
//   TakePendingInterrupt     enters the highest-priority pending request, if any
#pragma once

#include <cstdint>

inline constexpr uint16_t VectorIrq2 = 0x1FF6;  // also BRK
inline constexpr uint16_t VectorIrq1 = 0x1FF8;  // VDC
inline constexpr uint16_t VectorTimer = 0x1FFA;
inline constexpr uint16_t VectorReset = 0x1FFE;

enum : uint8_t {
    IrqIrq2 = 0x01,
    IrqVdc = 0x02,
    IrqTimer = 0x04,
};

void ResetCpu();
void EnterInterrupt(uint16_t vectorOffset);

// The mask applies when a request is raised: a disabled request is lost.
void RequestInterrupt(uint8_t requests);

// With I clear: IRQ1 (VDC) first, then IRQ2, then the timer; at most one per
// call. Bits 3-7 are never taken and stay as they are.
void TakePendingInterrupt();
