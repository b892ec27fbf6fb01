// render_line_hardware over whole frames of the chip's rules (-hw) at each
// dot clock's usual width: 256, 336 and 512 pixels, on the same scene
// (background on a 64-tile screen, 64 sprites of mixed sizes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/console.h"
#include "core/machine_rules.h"
#include "video/frame_buffer.h"
#include "video/renderer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

uint32_t seed = 12345;
// A linear congruential step, modulo 2^32 by unsigned wraparound. The result is the upper half
// because the low bits of such a generator repeat after very short periods.
uint16_t Random16() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint16_t>(seed >> 16);
}

void SetRegister(Console& con, uint8_t reg, uint16_t value) {
    vdc_select_hardware(con, reg);
    vdc_write_low_hardware(con, static_cast<uint8_t>(value));
    vdc_write_high_hardware(con, static_cast<uint8_t>(value >> 8));
}

// The address is set once and the data register stays selected, so the loop relies on the write
// address advancing after each word. Each word goes low byte first, and the high byte completes
// it.
template <typename Word>
void WriteWords(Console& con, uint16_t address, int count, Word word) {
    SetRegister(con, VdcRegWriteAddress, address);
    vdc_select_hardware(con, VdcRegData);
    for (int i = 0; i < count; ++i) {
        const uint16_t w = word(i);
        vdc_write_low_hardware(con, static_cast<uint8_t>(w));
        vdc_write_high_hardware(con, static_cast<uint8_t>(w >> 8));
    }
}

struct Mode {
    uint8_t dotClock;
    uint16_t hsr, hdr;
    int width;
};
// The low byte of hdr is the width in 8-pixel tiles less one: 0x1F gives 32 * 8 = 256, 0x29 gives
// 42 * 8 = 336, 0x3F gives 64 * 8 = 512. Change width together with it, or the check in
// BM_HardwareFrame skips the run.
constexpr Mode Modes[] = {{0, 0x0202, 0x041F, 256}, {1, 0x0402, 0x0429, 336}, {2, 0x0C02, 0x043F, 512}};

void SetUpScene(Console& con, const Mode& mode) {
    SelectMachineRules(con, Rules::Chip);
    for (int e = 0; e < VceColours; ++e) {
        dac_write_hardware(con, 2, static_cast<uint8_t>(e));
        dac_write_hardware(con, 3, static_cast<uint8_t>(e >> 8));
        const uint16_t colour = Random16() & 0x1FF;
        dac_write_hardware(con, 4, static_cast<uint8_t>(colour));
        dac_write_hardware(con, 5, static_cast<uint8_t>(colour >> 8));
    }
    dac_write_hardware(con, 0, mode.dotClock);
    SetRegister(con, VdcRegScreenSize, 0x10);  // 64 x 32 tiles
    // Palette in the top four bits, tile number below: i = 40 gives 0x8000 | 0x118 = 0x8118. Tiles
    // stay within 0x100 to 0x1FF, which at 16 words each is the 0x1000 to 0x1FFF filled next.
    WriteWords(con, 0x0000, 64 * 32, [](int i) { return static_cast<uint16_t>((i & 15) << 12 | (0x100 + (i * 7 & 0xFF))); });
    WriteWords(con, 0x1000, 0x1000, [](int) { return Random16(); });
    WriteWords(con, 0x4000, 0x2000, [](int) { return Random16(); });
    // 64 sprites: 16x16, 32x32, 16x64 and 32x64 in turn, over a 512-pixel line.
    static constexpr uint16_t Sizes[4] = {0x0000, 0x1100, 0x3000, 0x3100};
    // Word i is field i % 4 of sprite i / 4: y, x, pattern, attributes. Sprite 5 gets y 249, x
    // 297, pattern 0x228 and attributes 0x1100 | 0x0800 | 5 = 0x1905. Patterns count in 32-word
    // units, so 0x200 starts at the random data at 0x4000.
    WriteWords(con, 0x7F00, 4 * SpriteCount, [](int i) {
        const int k = i / 4;
        switch (i % 4) {
        case 0: return static_cast<uint16_t>(64 + (k * 37) % 230);
        case 1: return static_cast<uint16_t>(32 + (k * 53) % 480);
        case 2: return static_cast<uint16_t>(0x200 + (k % 32) * 8);
        default: return static_cast<uint16_t>(Sizes[k & 3] | (k & 4 ? 0x0800 : 0) | (k & 8 ? 0x8080 : 0) | (k & 15));
        }
    });
    SetRegister(con, VdcRegDmaControl, VdcDmaSatbRepeat);
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
    SetRegister(con, VdcRegHorizontalSync, mode.hsr);
    SetRegister(con, VdcRegDisplayWidth, mode.hdr);
    SetRegister(con, VdcRegVerticalSync, 0x0F02);
    SetRegister(con, VdcRegVerticalDisplay, 239);
    SetRegister(con, VdcRegControl, VdcControlBackground | VdcControlSprites);
    SetRegister(con, VdcRegScrollX, 3);
    con.renderEnabled = true;
    vdc_frame_start_hardware(con);
}

// Needs a frame already started, by SetUpScene or by the previous call, and leaves the next one
// started. The line that ends the frame skips the line events.
void RunHardwareFrame(Console& con) {
    while (!render_line_hardware(con))
        vdc_line_events_hardware(con);
    vdc_frame_start_hardware(con);
}

// Argument: the dot clock (0: 256 pixels, 1: 336, 2: 512).
void BM_HardwareFrame(benchmark::State& state) {
    const auto console = std::make_unique<Console>(ConsoleOptions{.rules = Rules::Chip});
    Console& con = *console;
    // The benchmark argument indexes Modes directly, so it must be 0 to 2.
    const Mode& mode = Modes[state.range(0)];
    SetUpScene(con, mode);
    RunHardwareFrame(con);  // the first frame copies the sprite table
    RunHardwareFrame(con);
    if (LastFrame(con).width != mode.width) {
        state.SkipWithError("the scene does not have the width it is named for");
        return;
    }
    for (auto _ : state) {
        RunHardwareFrame(con);
        benchmark::ClobberMemory();
    }
    // Must follow the loop, since the iteration count is complete only then.
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["width"] = LastFrame(con).width;
}
BENCHMARK(BM_HardwareFrame)->ArgName("dot_clock")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
