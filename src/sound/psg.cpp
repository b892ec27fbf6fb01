#include "sound/psg.h"

// Not emulated yet: the channels arrive with the sound generator.
void psg_reset() {}
void psg_write(uint16_t, uint8_t) {}
