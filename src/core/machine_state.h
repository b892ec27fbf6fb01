// The CPU's register file and the small hardware bytes the core keeps beside
// it, and the CPU side's other plain records (each a member of the Console).
//
//   MachineState   registers, the line's cycle budget, RunFlags, the MPRs,
//                  the interrupt controller and the timer bytes
//   MachineAtProgramStart   its value when the console is switched on
//   RunFlag*       the bits of RunFlags
//   LineCycles     CPU cycles in one scanline
//   LineClocks     clocks of the 7.16 MHz clock in one scanline, under the chip's rules
//   Rules          the two sets of rules a console can follow
//   PageSize, RamPages, BankTables   the memory map's pages and its tables (memory_map.h)
//   ZeroPage       the page MPR1 selects, for zero page and stack under the chip's rules
#pragma once

#include <cstddef>
#include <cstdint>

// P flag bits.
enum : uint8_t {
    FlagC = 0x01,
    FlagZ = 0x02,
    FlagI = 0x04,
    FlagD = 0x08,
    FlagB = 0x10,
    FlagT = 0x20,
    FlagV = 0x40,
    FlagN = 0x80,
};

// RunFlags bits. Stop bits (illegal, trap, stop) are never cleared once set.
enum : uint16_t {
    RunFlagIllegal = 0x02,
    RunFlagTrap = 0x04,
    RunFlagLineDone = 0x08,
    // Under the chip's rules only: the pass ends early so the scheduler sees
    // a request let through or a new CPU speed; it clears the bit.
    RunFlagPassEnd = 0x10,
    RunFlagStop = 0x80,
};

inline constexpr int32_t LineCycles = 300;
inline constexpr int32_t LineClocks = 455;

struct MachineState {
    uint8_t A, X, Y, S, P;
    uint16_t PC;
    int32_t cycleBudget;
    uint16_t RunFlags;
    uint8_t mpr[8];

    // Interrupt controller (0x1402, 0x1403): bit 0 IRQ2, bit 1 IRQ1 (VDC), bit 2 timer.
    uint8_t irqDisable;
    uint8_t irqPending;

    // Timer (0x0C00, 0x0C01): stored and read back, never counted.
    uint8_t timerReload;
    uint8_t timerCounter;
    uint8_t timerControl;
};

// Program-start values: everything zero except the controller's mask, which
// holds every request off until the CPU reset, and the timer's idle 0x7F.
inline constexpr MachineState MachineAtProgramStart = {
    .A = 0, .X = 0, .Y = 0, .S = 0, .P = 0, .PC = 0,
    .cycleBudget = 0, .RunFlags = 0, .mpr = {},
    .irqDisable = 0xFF, .irqPending = 0,
    .timerReload = 0x7F, .timerCounter = 0x7F, .timerControl = 0,
};

// The two sets of rules a console can follow: the console as this program
// has always described it, or the real chips' ("-hw").
enum class Rules : uint8_t { Described, Chip };

inline constexpr size_t PageSize = 0x2000;
inline constexpr int RamPages = 4;

// Read and write page pointers per physical bank (memory_map.h). A write to
// a bank marked in writeTrap goes to a device instead: the I/O page's
// decoder, or a switching card's bank register.
struct BankTables {
    uint8_t* readBank[256];
    uint8_t* writeBank[256];
    bool writeTrap[256];
};

// Under the chip's rules zero page and stack are the page MPR1 selects: its
// read and write pages, refreshed where a line starts and where TAM runs.
// A segment mapped to the I/O page gives the scratch page here.
struct ZeroPage {
    uint8_t* read;
    uint8_t* write;
};
