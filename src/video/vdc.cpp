#include "video/vdc.h"

#include <cstdio>
#include <cstring>

void video_reset() {
    std::memset(vdc.vram, 0, sizeof vdc.vram);
    std::memset(vdc.registers, 0, sizeof vdc.registers);
    vdc.line_counter = 0;
    vdc.increment = 1;
}

// Not emulated yet: the ports arrive with the video controller.
void vdc_select(uint8_t) {}
void vdc_write_low(uint8_t) {}
void vdc_write_high(uint8_t) {}
void video_write(uint16_t, uint8_t) {}
uint8_t video_read(uint16_t) { return 0; }
void vdc_line_events() {}

void video_dump() {
    if (FILE* f = std::fopen("vram.bin", "wb")) {
        // Words are stored as the host holds them; write them little-endian whatever the host.
        for (uint16_t word : vdc.vram) {
            std::fputc(word & 0xFF, f);
            std::fputc(word >> 8, f);
        }
        std::fclose(f);
    }
    // Text-mode lines of the original platform: CR-LF on every system.
    if (FILE* f = std::fopen("vregs.bin", "wb")) {
        for (int r = 0; r < VdcDumpedRegisters; ++r)
            std::fprintf(f, "%2i %4.4X\r\n", r, static_cast<unsigned>(vdc.registers[r]));
        std::fclose(f);
    }
}
