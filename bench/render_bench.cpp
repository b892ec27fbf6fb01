// Whole frames of the line renderer on one scene (background on a 64-tile
// screen, 64 sprites of mixed sizes spread over the picture): render_line at
// 320 pixels, and render_line_hardware under the chip's rules (-hw) at each
// dot clock's usual width.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "core/machine_rules.h"
#include "core/memory_map.h"
#include "video/frame_buffer.h"
#include "video/renderer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

uint32_t seed;
uint16_t Random16() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint16_t>(seed >> 16);
}

// Through the console's own I/O decoder, so one scene serves both sets of rules.
void SetRegister(Console& con, uint8_t reg, uint16_t value) {
    WriteMemory(con, 0x0000, reg);
    WriteMemory(con, 0x0002, static_cast<uint8_t>(value));
    WriteMemory(con, 0x0003, static_cast<uint8_t>(value >> 8));
}

template <typename Word>
void WriteWords(Console& con, uint16_t address, int count, Word word) {
    SetRegister(con, VdcRegWriteAddress, address);
    WriteMemory(con, 0x0000, VdcRegData);
    for (int i = 0; i < count; ++i) {
        const uint16_t w = word(i);
        WriteMemory(con, 0x0002, static_cast<uint8_t>(w));
        WriteMemory(con, 0x0003, static_cast<uint8_t>(w >> 8));
    }
}

// Random colours; a background on a 64-tile screen, tiles 0x100-0x1FF in all
// palettes; noise for the tiles and sprite cells; 64 sprites, 16x16, 32x32,
// 16x64 and 32x64 in turn, spread over `spriteSpan` pixels, with `spriteAttr`
// added to their attributes.
void SetUpScene(Console& con, int spriteSpan, uint16_t spriteAttr) {
    seed = 12345;
    for (int e = 0; e < VceColours; ++e) {
        WriteMemory(con, 0x0402, static_cast<uint8_t>(e));
        WriteMemory(con, 0x0403, static_cast<uint8_t>(e >> 8));
        const uint16_t colour = Random16() & 0x1FF;
        WriteMemory(con, 0x0404, static_cast<uint8_t>(colour));
        WriteMemory(con, 0x0405, static_cast<uint8_t>(colour >> 8));
    }
    SetRegister(con, VdcRegScreenSize, 0x10);  // 64 x 32 tiles
    WriteWords(con, 0x0000, 64 * 32, [](int i) { return static_cast<uint16_t>((i & 15) << 12 | (0x100 + (i * 7 & 0xFF))); });
    WriteWords(con, 0x1000, 0x1000, [](int) { return Random16(); });
    WriteWords(con, 0x4000, 0x2000, [](int) { return Random16(); });
    static constexpr uint16_t Sizes[4] = {0x0000, 0x1100, 0x3000, 0x3100};
    WriteWords(con, 0x7F00, 4 * SpriteCount, [=](int i) {
        const int k = i / 4;
        switch (i % 4) {
        case 0: return static_cast<uint16_t>(64 + (k * 37) % 230);
        case 1: return static_cast<uint16_t>(32 + (k * 53) % spriteSpan);
        case 2: return static_cast<uint16_t>(0x200 + (k % 32) * 8);
        default:
            return static_cast<uint16_t>(Sizes[k & 3] | (k & 4 ? 0x0800 : 0) | (k & 8 ? 0x8000 | spriteAttr : 0) |
                                         (k & 15));
        }
    });
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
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

// Argument 0: the background alone; 1: with the sprites; 2: with the sprites,
// both drawn the portable way even where SSSE3 is there; 3: the background
// alone, drawn the portable way; 4: the background alone, copied from kept
// lines (the others draw every line tile by tile).
void BM_RenderFrame(benchmark::State& state) {
    const auto console = std::make_unique<Console>();
    Console& con = *console;
    con.renderEnabled = true;  // every frame drawn, as with no frame skipping
    SetUpScene(con, 300, 0);
    const bool sprites = state.range(0) == 1 || state.range(0) == 2;
    SetRegister(con, VdcRegControl, VdcControlBackground | (sprites ? VdcControlSprites : 0));
    SetRegister(con, VdcRegDisplayWidth, 39);  // 320 pixels: 41 tiles a line
    spriteShuffles = state.range(0) == 1 && SpriteShufflesAvailable();
    backgroundShuffles = (state.range(0) < 2 || state.range(0) == 4) && BackgroundShufflesAvailable();
    backgroundLinesKept = state.range(0) == 4;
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
BENCHMARK(BM_RenderFrame)->ArgName("sprites")->Arg(1)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The chip's rules (-hw) at each dot clock's usual width: 256, 336 and 512
// pixels, on the same scene, its sprites over a 512-pixel line and in front.
struct Mode {
    uint8_t dotClock;
    uint16_t hsr, hdr;
    int width;
};
constexpr Mode Modes[] = {{0, 0x0202, 0x041F, 256}, {1, 0x0402, 0x0429, 336}, {2, 0x0C02, 0x043F, 512}};

void SetUpChipScene(Console& con, const Mode& mode) {
    SelectMachineRules(con, Rules::Chip);
    SetUpScene(con, 480, SpriteAttrFront);
    WriteMemory(con, 0x0400, mode.dotClock);
    SetRegister(con, VdcRegDmaControl, VdcDmaSatbRepeat);
    SetRegister(con, VdcRegHorizontalSync, mode.hsr);
    SetRegister(con, VdcRegDisplayWidth, mode.hdr);
    SetRegister(con, VdcRegVerticalSync, 0x0F02);
    SetRegister(con, VdcRegVerticalDisplay, 239);
    SetRegister(con, VdcRegControl, VdcControlBackground | VdcControlSprites);
    vdc_frame_start_hardware(con);
}

void RunHardwareFrame(Console& con) {
    while (!render_line_hardware(con))
        vdc_line_events_hardware(con);
    vdc_frame_start_hardware(con);
}

// Argument: the dot clock (0: 256 pixels, 1: 336, 2: 512). The portable
// benchmark draws the portable way even where SSSE3 is there; both draw
// every line tile by tile.
void HardwareFrame(benchmark::State& state, bool portable) {
    const auto console = std::make_unique<Console>(ConsoleOptions{.rules = Rules::Chip});
    Console& con = *console;
    spriteShuffles = !portable && SpriteShufflesAvailable();
    backgroundShuffles = !portable && BackgroundShufflesAvailable();
    backgroundLinesKept = false;
    const Mode& mode = Modes[state.range(0)];
    SetUpChipScene(con, mode);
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
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["width"] = LastFrame(con).width;
}
void BM_HardwareFrame(benchmark::State& state) { HardwareFrame(state, false); }
void BM_HardwareFramePortable(benchmark::State& state) { HardwareFrame(state, true); }
BENCHMARK(BM_HardwareFrame)->ArgName("dot_clock")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HardwareFramePortable)->ArgName("dot_clock")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
