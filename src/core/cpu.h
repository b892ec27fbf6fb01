// The HuC6280 interpreter: a 65C02 with block moves, bank mapping and three
// stores straight into the video controller.
//
// ExecuteLine runs instructions on working copies of the registers in
// `machine` until RunFlags is non-zero: a spent line budget sets
// RunFlagLineDone, the stop opcodes and I/O errors set the stop bits. Every
// opcode is charged its cycleTable cost before it runs; a taken branch costs
// one cycle more, SET adds the cost of the opcode it prefixes. Zero page and
// stack are RAM page 0 whatever MPR1 holds.
//
//   nzFlagTable   N and Z for a result byte
//   cycleTable    base cost of each opcode, in CPU cycles
//   ORBEK_UNDEFINED_OPCODES, IsIllegalOpcode   the 21 opcodes that stop the run
//   TrapOpcode    0x0B, which stops the run without a message (the chip: a no-op)
//   ExecuteLine   runs one scanline's worth of instructions   (cpu.cpp)
//
// The chip's rules (-hw), the same interpreter instantiated a second time:
//   Rules                  which set a handler follows
//   chipCycleTable         the chip's base costs; a taken branch costs two more
//   TModeCost, DecimalCost what T mode and decimal ADC/SBC add
//   BlockMoveByteCost      each byte a block move transfers
//   LowSpeedShift, cpuClockShift, cpuClockShiftNext   CSL/CSH: each cycle
//                          costs 1 << shift clocks of the 7.16 MHz clock
//   tmaLatch               what TMA with no bit set reads: the last byte TAM or TMA moved
//   ExecuteLineHardware    as ExecuteLine; at the end of a line it adds nothing
//                          (the scheduler does); a new speed (CSL, CSH) and a
//                          request let through (CLI, PLP, RTI, the mask) end
//                          the pass early with RunFlagPassEnd
#pragma once

#include <cstdint>

#include "core/machine_state.h"

struct Console;

// clang-format off
// Rows: high nibble of the result; columns: low nibble. Z (0x02) for 0, N (0x80) from bit 7.
inline constexpr uint8_t nzFlagTable[256] = {
//  x0    x1    x2    x3    x4    x5    x6    x7    x8    x9    xA    xB    xC    xD    xE    xF
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 1x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 3x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 4x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 5x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 6x
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 7x
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // 8x
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // 9x
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Ax
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Bx
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Cx
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Dx
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Ex
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // Fx
};

// Rows: high nibble of the opcode; columns: low nibble.
inline constexpr uint8_t cycleTable[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8,  7,  3,  4,  6,  4,  6,  7,  3,  2,  2,  2,  7,  5,  7,  6,  // 0x
     2,  7,  7,  4,  6,  4,  6,  7,  2,  5,  2,  7,  7,  5,  7,  6,  // 1x
     7,  7,  3,  4,  4,  4,  6,  7,  4,  2,  2,  2,  5,  5,  7,  6,  // 2x
     2,  7,  7,  8,  4,  4,  6,  7,  2,  5,  2,  7,  5,  5,  7,  6,  // 3x
     7,  7,  4,  4,  8,  4,  6,  7,  3,  2,  2,  2,  4,  5,  7,  6,  // 4x
     2,  7,  2,  5,  2,  4,  6,  7,  2,  5,  3,  7,  5,  5,  7,  6,  // 5x
     7,  7,  2,  8,  4,  4,  6,  7,  4,  2,  2,  2,  7,  5,  7,  6,  // 6x
     2,  7,  7, 17,  4,  4,  6,  7,  2,  9,  4,  7,  7,  5,  7,  6,  // 7x
     4,  7,  2,  7,  4,  4,  4,  7,  2,  2,  2,  2,  5,  5,  5,  6,  // 8x
     2,  7,  7,  8,  4,  4,  4,  7,  2,  5,  2,  5,  5,  5,  5,  6,  // 9x
     2,  7,  2,  7,  4,  4,  4,  7,  2,  2,  2,  2,  5,  5,  5,  6,  // Ax
     2,  7,  7,  8,  4,  4,  4,  7,  2,  5,  2,  5,  5,  5,  5,  6,  // Bx
     2,  7,  2, 17,  4,  4,  6,  7,  2,  2,  2,  2,  5,  5,  6,  6,  // Cx
     2,  7,  7, 17,  2,  4,  6,  7,  2,  5,  3,  7,  5,  5,  7,  6,  // Dx
     2,  7,  2, 17,  4,  4,  6,  7,  2,  2,  2,  2,  5,  4,  7,  6,  // Ex
     2,  7,  7, 17,  3,  4,  6,  7,  2,  4,  4,  7,  5,  5,  7,  6,  // Fx
};
// clang-format on


// clang-format off
inline constexpr uint8_t chipCycleTable[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8,  7,  3,  4,  6,  4,  6,  7,  3,  2,  2,  2,  7,  5,  7,  6,  // 0x
     2,  7,  7,  4,  6,  4,  6,  7,  2,  5,  2,  2,  7,  5,  7,  6,  // 1x
     7,  7,  3,  4,  4,  4,  6,  7,  4,  2,  2,  2,  5,  5,  7,  6,  // 2x
     2,  7,  7,  2,  4,  4,  6,  7,  2,  5,  2,  2,  5,  5,  7,  6,  // 3x
     7,  7,  3,  4,  6,  4,  6,  7,  3,  2,  2,  2,  4,  5,  7,  6,  // 4x
     2,  7,  7,  5,  3,  4,  6,  7,  2,  5,  3,  2,  2,  5,  7,  6,  // 5x
     7,  7,  2,  2,  4,  4,  6,  7,  4,  2,  2,  2,  7,  5,  7,  6,  // 6x
     2,  7,  7, 17,  4,  4,  6,  7,  2,  5,  4,  2,  7,  5,  7,  6,  // 7x
     2,  7,  2,  7,  4,  4,  4,  7,  2,  2,  2,  2,  5,  5,  5,  6,  // 8x
     2,  7,  7,  8,  4,  4,  4,  7,  2,  5,  2,  2,  5,  5,  5,  6,  // 9x
     2,  7,  2,  7,  4,  4,  4,  7,  2,  2,  2,  2,  5,  5,  5,  6,  // Ax
     2,  7,  7,  8,  4,  4,  4,  7,  2,  5,  2,  2,  5,  5,  5,  6,  // Bx
     2,  7,  2, 17,  4,  4,  6,  7,  2,  2,  2,  2,  5,  5,  7,  6,  // Cx
     2,  7,  7, 17,  3,  4,  6,  7,  2,  5,  3,  2,  2,  5,  7,  6,  // Dx
     2,  7,  2, 17,  4,  4,  6,  7,  2,  2,  2,  2,  5,  5,  7,  6,  // Ex
     2,  7,  7, 17,  2,  4,  6,  7,  2,  5,  4,  2,  2,  5,  7,  6,  // Fx
};
// clang-format on

inline constexpr int32_t TModeCost = 3;
inline constexpr int32_t DecimalCost = 1;
inline constexpr int32_t BlockMoveByteCost = 6;

inline constexpr int LowSpeedShift = 2;

inline constexpr uint8_t TrapOpcode = 0x0B;

// The opcodes with no instruction, as one list: IsIllegalOpcode and the
// interpreter's handlers for them (cpu.cpp) are both made from it. The
// described rules stop on them with PC on the opcode.
#define ORBEK_UNDEFINED_OPCODES(X)                                                               \
    X(0x1B) X(0x2B) X(0x33) X(0x3B) X(0x4B) X(0x5B) X(0x5C) X(0x63) X(0x6B) X(0x7B) X(0x8B) \
    X(0x9B) X(0xAB) X(0xBB) X(0xCB) X(0xDB) X(0xDC) X(0xE2) X(0xEB) X(0xFB) X(0xFC)

inline constexpr bool IsIllegalOpcode(uint8_t opcode) {
#define ORBEK_CASE(n) case n:
    switch (opcode) {
    ORBEK_UNDEFINED_OPCODES(ORBEK_CASE)
        return true;
    default:
        return false;
    }
#undef ORBEK_CASE
}

void ExecuteLine(Console& con);
void ExecuteLineHardware(Console& con);
