// Physical bank 0xFF: the dispatch of I/O accesses to the devices by address
// bits 8-12, and the error convention every device shares.
//
//   errorText       the last hardware error message (128 bytes)
//   ReadIo, WriteIo the dispatch (VDC, VCE, PSG, timer, joypad, interrupt controller)
//   ReportIoError   formats a message with the I/O address and stops the run
#pragma once

#include <cstdint>

inline constexpr int ErrorTextSize = 128;
inline char errorText[ErrorTextSize];

uint8_t ReadIo(uint16_t address);
void WriteIo(uint16_t address, uint8_t value);

// format holds one "%4.4X"-style placeholder for the address.
void ReportIoError(const char* format, uint16_t address);
