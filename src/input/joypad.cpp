#include "input/joypad.h"

// Not emulated yet: the pad arrives with the input port.
void pad_write(uint16_t, uint8_t) {}
uint8_t pad_read(uint16_t) { return 0; }
