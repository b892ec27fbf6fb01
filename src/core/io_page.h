// Physical bank 0xFF: the dispatch of I/O accesses to the devices by address
// bits 8-12, and the errors: a device says whether an address is one of its
// ports, and the I/O page names what it did not answer. Under the chip's
// rules (-hw) a second decoder stands in: each device answers its whole 1 KB
// block, what nothing answers reads as the open bus, and nothing stops.
//
//   ErrorTextSize   the console's errorText: the last hardware error message
//   ReadIo, WriteIo the dispatch (VDC, VCE, PSG, timer, joypad, interrupt controller)
//                   and its error messages, one per device
//   ReportIoError   formats a message with the I/O address and stops the run
//   ReadIoHardware, WriteIoHardware   the chip's decoder
//   IoOpenBus       what a read nothing answers returns, and the addresses already
//                   told to the console's log sink
//   (the console's RuleSet holds the decoder the memory map calls, chosen at reset)
#pragma once

#include <cstdint>

struct Console;

inline constexpr int ErrorTextSize = 128;

uint8_t ReadIo(Console& con, uint16_t address);
void WriteIo(Console& con, uint16_t address, uint8_t value);

uint8_t ReadIoHardware(Console& con, uint16_t address);
void WriteIoHardware(Console& con, uint16_t address, uint8_t value);

// The chip's open bus, kept simple: the last byte written or read through
// the I/O page (ST0, ST1 and ST2 go straight to the VDC and leave it). The
// first touch of each address nothing answers puts one line in the console's
// log sink (the program's debug log), up to IoUnansweredLines lines a run and
// then one saying the list stops.
inline constexpr int IoUnansweredLines = 32;
struct IoOpenBus {
    uint8_t value;
    uint8_t logged[0x2000 / 8];  // one bit per offset in the I/O page
    int lines;
};


// format holds one "%4.4X"-style placeholder for the address.
void ReportIoError(Console& con, const char* format, uint16_t address);
