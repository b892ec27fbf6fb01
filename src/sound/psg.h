// The programmable sound generator's registers and channel records.
//
//   psg_reset   silences every channel
//   psg_write   the I/O page's entry (the PSG cannot be read)
#pragma once

#include <cstdint>

void psg_reset();
void psg_write(uint16_t address, uint8_t value);
