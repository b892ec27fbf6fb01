// The video colour encoder (HuC6260): the colour table and its pixel bytes.
//
//   dac_write, dac_read   the I/O page's entries
#pragma once

#include <cstdint>

void dac_write(uint16_t address, uint8_t value);
uint8_t dac_read(uint16_t address);
