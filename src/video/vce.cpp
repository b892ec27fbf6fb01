#include "video/vce.h"

// Not emulated yet: the colour table arrives with the video controller.
void dac_write(uint16_t, uint8_t) {}
uint8_t dac_read(uint16_t) { return 0; }
