// Setting up a console's video chips for tests the way a program does: through
// the VDC and VCE ports, so VRAM writes also refresh the pattern cache and
// colour writes the pixel bytes and pair tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/console.h"
#include "video/frame_buffer.h"
#include "video/renderer.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace video_test {

using Line = std::array<uint8_t, FrameLineBytes>;

inline void SetRegister(Console& con, uint8_t reg, uint16_t value) {
    vdc_select(con, reg);
    vdc_write_low(con, static_cast<uint8_t>(value));
    vdc_write_high(con, static_cast<uint8_t>(value >> 8));
}

inline void WriteVram(Console& con, uint16_t address, std::initializer_list<uint16_t> words) {
    SetRegister(con, VdcRegWriteAddress, address);
    vdc_select(con, VdcRegData);
    for (uint16_t w : words) {
        vdc_write_low(con, static_cast<uint8_t>(w));
        vdc_write_high(con, static_cast<uint8_t>(w >> 8));
    }
}

inline void FillVram(Console& con, uint16_t address, int count, uint16_t word) {
    SetRegister(con, VdcRegWriteAddress, address);
    vdc_select(con, VdcRegData);
    for (int i = 0; i < count; ++i) {
        vdc_write_low(con, static_cast<uint8_t>(word));
        vdc_write_high(con, static_cast<uint8_t>(word >> 8));
    }
}

inline void SetColour(Console& con, uint16_t entry, uint16_t colour) {
    dac_write(con, 0x0402, static_cast<uint8_t>(entry));
    dac_write(con, 0x0403, static_cast<uint8_t>(entry >> 8));
    dac_write(con, 0x0404, static_cast<uint8_t>(colour));
    dac_write(con, 0x0405, static_cast<uint8_t>(colour >> 8));
}

// Every colour of the table gets the pixel byte (palette << 4 | colour number),
// palettes 0-15 for the background and 16-31 for sprites (whose bytes wrap to
// the same values), so a byte in the frame buffer tells where it came from.
inline void SetTellingColours(Console& con) {
    for (uint16_t e = 0; e < VceColours; ++e)
        SetColour(con, e, static_cast<uint16_t>((e & 0xFF) << 1));
}

inline Line Filled(uint8_t value) {
    Line line;
    line.fill(value);
    return line;
}

inline void Put(Line& line, int at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), line.begin() + at);
}

inline Line Row(const Console& con, uint32_t line) {
    Line out;
    std::copy(std::begin(con.frameBuffer.lines[line]), std::end(con.frameBuffer.lines[line]), out.begin());
    return out;
}

inline void FillRow(Console& con, uint32_t line, uint8_t value) {
    std::fill(std::begin(con.frameBuffer.lines[line]), std::end(con.frameBuffer.lines[line]), value);
}

// Draws the given line from the registers as they are; returns what it left there.
inline Line DrawLine(Console& con, uint32_t line) {
    draw_line(con, line);
    return Row(con, line);
}

}  // namespace video_test
