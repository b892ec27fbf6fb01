// render_line over whole frames: background on at 320 pixels, 64 sprites of
// mixed sizes spread over the picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "video/frame_buffer.h"
#include "video/renderer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

uint32_t seed = 12345;
uint16_t Random16() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint16_t>(seed >> 16);
}

void SetRegister(Console& con, uint8_t reg, uint16_t value) {
    vdc_select(con, reg);
    vdc_write_low(con, static_cast<uint8_t>(value));
    vdc_write_high(con, static_cast<uint8_t>(value >> 8));
}

void WriteWords(Console& con, uint16_t address, int count, uint16_t (*word)(int)) {
    SetRegister(con, VdcRegWriteAddress, address);
    vdc_select(con, VdcRegData);
    for (int i = 0; i < count; ++i) {
        const uint16_t w = word(i);
        vdc_write_low(con, static_cast<uint8_t>(w));
        vdc_write_high(con, static_cast<uint8_t>(w >> 8));
    }
}

void SetUpScene(Console& con, bool sprites) {
    for (int e = 0; e < VceColours; ++e) {
        dac_write(con, 0x0402, static_cast<uint8_t>(e));
        dac_write(con, 0x0403, static_cast<uint8_t>(e >> 8));
        const uint16_t colour = Random16() & 0x1FF;
        dac_write(con, 0x0404, static_cast<uint8_t>(colour));
        dac_write(con, 0x0405, static_cast<uint8_t>(colour >> 8));
    }
    SetRegister(con, VdcRegScreenSize, 0x10);  // 64 x 32 tiles
    // BAT: tiles 0x100-0x1FF in all palettes; the tiles and sprite cells are noise.
    WriteWords(con, 0x0000, 64 * 32,
               [](int i) { return static_cast<uint16_t>((i & 15) << 12 | (0x100 + (i * 7 & 0xFF))); });
    WriteWords(con, 0x1000, 0x1000, [](int) { return Random16(); });
    WriteWords(con, 0x4000, 0x2000, [](int) { return Random16(); });

    // 64 sprites: 16x16, 32x32, 16x64 and 32x64 in turn, over the whole picture.
    static constexpr uint16_t Sizes[4] = {0x0000, 0x1100, 0x3000, 0x3100};
    for (int k = 0; k < SpriteCount; ++k) {
        const uint16_t y = static_cast<uint16_t>(64 + (k * 37) % 230);
        const uint16_t x = static_cast<uint16_t>(32 + (k * 53) % 300);
        const uint16_t pattern = static_cast<uint16_t>(0x200 + (k % 32) * 8);
        const uint16_t flips = static_cast<uint16_t>((k & 4 ? 0x0800 : 0) | (k & 8 ? 0x8000 : 0));
        const uint16_t attr = static_cast<uint16_t>(Sizes[k & 3] | flips | (k & 15));
        SetRegister(con, VdcRegWriteAddress, static_cast<uint16_t>(0x7F00 + 4 * k));
        vdc_select(con, VdcRegData);
        for (uint16_t w : {y, x, pattern, attr}) {
            vdc_write_low(con, static_cast<uint8_t>(w));
            vdc_write_high(con, static_cast<uint8_t>(w >> 8));
        }
    }
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
    SetRegister(con, VdcRegControl, VdcControlBackground | (sprites ? VdcControlSprites : 0));
    SetRegister(con, VdcRegDisplayWidth, 39);  // 320 pixels: 41 tiles a line
    SetRegister(con, VdcRegScrollX, 3);
}

// render_line up to the end of the frame, and the start of the next, as the
// scheduler calls them.
void RenderFrame(Console& con) {
    while (!render_line(con)) {
    }
    frame_start(con);
}

// Whether a frame of render_line calls writes the frame buffer at all.
bool FrameIsDrawn(Console& con) {
    uint8_t* line = con.frameBuffer.lines[FrameLines / 2];
    std::memset(line, 0xEE, FrameLineBytes);
    RenderFrame(con);
    for (int b = 0; b < FrameLineBytes; ++b)
        if (line[b] != 0xEE)
            return true;
    return false;
}

// Argument 0: the background alone; 1: with the sprites; 2: with the sprites
// drawn the portable way even where SSSE3 is there.
void BM_RenderFrame(benchmark::State& state) {
    const auto console = std::make_unique<Console>();
    Console& con = *console;
    con.renderEnabled = true;  // every frame drawn, as with no frame skipping
    SetUpScene(con, state.range(0) != 0);
    spriteShuffles = state.range(0) == 1 && SpriteShufflesAvailable();
    RenderFrame(con);  // a first frame copies the sprite table
    if (!FrameIsDrawn(con)) {
        state.SkipWithError("the renderer draws nothing");
        return;
    }
    for (auto _ : state) {
        RenderFrame(con);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["ns_per_line"] = benchmark::Counter(static_cast<double>(state.iterations() * FrameLines),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderFrame)->ArgName("sprites")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
