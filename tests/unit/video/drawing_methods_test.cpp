#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "core/console.h"
#include "core/machine_rules.h"
#include "core/memory_map.h"
#include "support/fresh_console.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/renderer.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

// The scenes, set up through the console's own I/O decoder under either rules.
void SetRegister(Console& con, uint8_t reg, uint16_t value) {
    WriteMemory(con, 0x0000, reg);
    WriteMemory(con, 0x0002, static_cast<uint8_t>(value));
    WriteMemory(con, 0x0003, static_cast<uint8_t>(value >> 8));
}

struct Scene {
    bool hardware;
    uint8_t dotClock;
    uint16_t hsr, hdr;  // registers 10 and 11
    uint16_t scrollX, scrollY;
    uint16_t screenSize;  // register 9
    int width;            // of the picture the frame shows
};

std::ostream& operator<<(std::ostream& out, const Scene& s) {
    return out << (s.hardware ? "-hw" : "described") << " width " << s.width << " hdr " << s.hdr << " scroll "
               << s.scrollX << "," << s.scrollY << " screen " << s.screenSize;
}

// Noise everywhere: colours, BAT entries of every palette and tile, patterns,
// and 64 sprites of every size, flip, palette and priority, some of them
// past the line's end.
void SetUpScene(Console& con, const Scene& s) {
    uint32_t seed = 7;
    const auto random16 = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    for (int e = 0; e < VceColours; ++e) {
        WriteMemory(con, 0x0402, static_cast<uint8_t>(e));
        WriteMemory(con, 0x0403, static_cast<uint8_t>(e >> 8));
        const uint16_t colour = random16();
        WriteMemory(con, 0x0404, static_cast<uint8_t>(colour));
        WriteMemory(con, 0x0405, static_cast<uint8_t>(colour >> 8));
    }
    SetRegister(con, VdcRegWriteAddress, 0x0000);
    WriteMemory(con, 0x0000, VdcRegData);
    for (int a = 0; a < VramWords; ++a) {
        // Some pattern rows blank, so that the background's colour 0 shows.
        const uint16_t w = a >= 0x2000 && (a & 0x30) == 0x30 ? 0 : random16();
        WriteMemory(con, 0x0002, static_cast<uint8_t>(w));
        WriteMemory(con, 0x0003, static_cast<uint8_t>(w >> 8));
    }
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
    SetRegister(con, VdcRegScreenSize, s.screenSize);
    SetRegister(con, VdcRegScrollX, s.scrollX);
    SetRegister(con, VdcRegScrollY, s.scrollY);
    SetRegister(con, VdcRegDisplayWidth, s.hdr);
    if (s.hardware) {
        WriteMemory(con, 0x0400, s.dotClock);
        SetRegister(con, VdcRegDmaControl, VdcDmaSatbRepeat);
        SetRegister(con, VdcRegHorizontalSync, s.hsr);
        SetRegister(con, VdcRegVerticalSync, 0x0F02);
        SetRegister(con, VdcRegVerticalDisplay, 239);
    }
    SetRegister(con, VdcRegControl, VdcControlBackground | VdcControlSprites);
    if (s.hardware)
        vdc_frame_start_hardware(con);  // the frame takes its width and dot clock at its start
}

void RenderFrame(Console& con, bool hardware) {
    if (hardware) {
        while (!render_line_hardware(con))
            vdc_line_events_hardware(con);
        vdc_frame_start_hardware(con);
    } else {
        while (!render_line(con)) {
        }
        frame_start(con);
    }
}

// Every line drawn tile by tile, by the method compared, none copied from
// lines kept by the other.
class DrawingMethods : public testing::TestWithParam<Scene> {
protected:
    void SetUp() override { backgroundLinesKept = false; }
    void TearDown() override {
        backgroundShuffles = BackgroundShufflesAvailable();
        spriteShuffles = SpriteShufflesAvailable();
        backgroundLinesKept = true;
    }
};

// Frames drawn with shuffles and then the portable way hold the same bytes,
// the unshown ones included.
TEST_P(DrawingMethods, ShufflesAndWordsDrawTheSameFrame) {
    if (!BackgroundShufflesAvailable() || !SpriteShufflesAvailable())
        FAIL() << "this CPU has no SSSE3: the shuffle drawing cannot be compared with the portable one here";
    const Scene& s = GetParam();
    orbek_test::FreshConsole fresh;
    Console& con = fresh.con;
    SelectMachineRules(con, s.hardware ? Rules::Chip : Rules::Described);
    con.renderEnabled = true;
    SetUpScene(con, s);
    RenderFrame(con, s.hardware);  // copies the sprite table
    ASSERT_EQ(LastFrame(con).width, s.width);

    const auto shuffled = std::make_unique<FrameBuffer>();
    const auto fill = [&](uint8_t value) { std::memset(&con.frameBuffer, value, sizeof con.frameBuffer); };
    backgroundShuffles = spriteShuffles = true;
    fill(0xEE);
    RenderFrame(con, s.hardware);
    *shuffled = con.frameBuffer;
    backgroundShuffles = spriteShuffles = false;
    fill(0xEE);
    RenderFrame(con, s.hardware);

    const auto* a = reinterpret_cast<const uint8_t*>(shuffled.get());
    const auto* b = reinterpret_cast<const uint8_t*>(&con.frameBuffer);
    size_t differ = 0;
    while (differ < sizeof(FrameBuffer) && a[differ] == b[differ])
        ++differ;
    EXPECT_EQ(differ, sizeof(FrameBuffer)) << "first difference at byte " << differ;
    // The scene shows both methods something to draw.
    const FramePicture picture = LastFrame(con);
    int distinct = 0;
    bool seen[256] = {};
    for (int x = 0; x < picture.width; ++x) {
        bool& known = seen[picture.pixels[100 * picture.pitch + x]];
        distinct += known ? 0 : 1;
        known = true;
    }
    EXPECT_GT(distinct, 8);
}

// Every tile asked for runs past the line's end: at fine scroll f the last
// tile is cut after f bytes. Each method starts on a line filled differently,
// so a byte either leaves unwritten shows as a difference.
TEST_F(DrawingMethods, TheTileCutAtTheLinesEndHoldsTheSameBytes) {
    if (!BackgroundShufflesAvailable())
        FAIL() << "this CPU has no SSSE3: the shuffle drawing cannot be compared with the portable one here";
    orbek_test::FreshConsole fresh;
    Console& con = fresh.con;
    SelectMachineRules(con, Rules::Described);
    for (uint16_t fine = 0; fine < 8; ++fine) {
        SetUpScene(con, Scene{false, 0, 0, 0xFF, static_cast<uint16_t>(0x3F8 + fine), 5, 0x10, 320});
        SetRegister(con, VdcRegControl, VdcControlBackground);
        uint8_t* const line = con.frameBuffer.lines[100];
        const int start = FramePictureLeft - fine;
        backgroundShuffles = true;
        std::memset(line, 0xEE, FrameLineBytes);
        draw_line(con, 100);
        std::vector<uint8_t> shuffled(line + start, line + FrameLineBytes);
        backgroundShuffles = false;
        std::memset(line, 0x11, FrameLineBytes);
        draw_line(con, 100);
        EXPECT_EQ(shuffled, std::vector<uint8_t>(line + start, line + FrameLineBytes)) << "fine scroll " << fine;
    }
}

void WriteVram(Console& con, uint16_t address, uint16_t word) {
    SetRegister(con, VdcRegWriteAddress, address);
    SetRegister(con, VdcRegData, word);
}

void WriteColour(Console& con, uint16_t entry, uint16_t colour) {
    WriteMemory(con, 0x0402, static_cast<uint8_t>(entry));
    WriteMemory(con, 0x0403, static_cast<uint8_t>(entry >> 8));
    WriteMemory(con, 0x0404, static_cast<uint8_t>(colour));
    WriteMemory(con, 0x0405, static_cast<uint8_t>(colour >> 8));
}

// Line 100 of the scenes below shows BAT row 12 at fine row 4 (no vertical
// scroll, 64 tiles a row); column 5 of it is shown.
constexpr uint16_t ShownEntry = 12 * 64 + 5;

struct LineChange {
    const char* what;
    bool hardware;
    void (*change)(Console&);
};

std::ostream& operator<<(std::ostream& out, const LineChange& c) { return out << c.what; }

const LineChange LineChanges[] = {
    {"a BAT word", false, [](Console& con) { WriteVram(con, ShownEntry, con.vdc.vram[ShownEntry] ^ 0x3155); }},
    {"a BAT word's palette alone", false,
     [](Console& con) { WriteVram(con, ShownEntry, con.vdc.vram[ShownEntry] ^ 0x5000); }},
    {"a row of a shown tile", false,
     [](Console& con) {
         const uint16_t row = static_cast<uint16_t>((con.vdc.vram[ShownEntry] & 0x7FF) * 16 + 4);
         WriteVram(con, row, static_cast<uint16_t>(~con.vdc.vram[row]));
     }},
    {"a shown palette", false,
     [](Console& con) {
         const int palette = con.vdc.vram[ShownEntry] >> 12;
         for (int k = 0; k < 16; ++k)
             WriteColour(con, static_cast<uint16_t>(palette * 16 + k), static_cast<uint16_t>(0x1FF - k));
     }},
    {"the backdrop under the chip's rules", true, [](Console& con) { WriteColour(con, 0, 0x0155); }},
    {"the BAT's size", false, [](Console& con) { SetRegister(con, VdcRegScreenSize, 0x00); }},
    // Written while another size is set and nothing drawn: the word is still
    // the shown entry of the size the lines were drawn for.
    {"a BAT word between two size changes", false,
     [](Console& con) {
         SetRegister(con, VdcRegScreenSize, 0x00);
         WriteVram(con, ShownEntry, con.vdc.vram[ShownEntry] ^ 0x3155);
         SetRegister(con, VdcRegScreenSize, 0x10);
     }},
    {"a BAT word between two size changes with a frame drawn", false,
     [](Console& con) {
         SetRegister(con, VdcRegScreenSize, 0x00);
         RenderFrame(con, false);
         WriteVram(con, ShownEntry, con.vdc.vram[ShownEntry] ^ 0x3155);
         SetRegister(con, VdcRegScreenSize, 0x10);
     }},
    {"all of VRAM put back", false,
     [](Console& con) {
         for (uint16_t& w : con.vdc.vram)
             w = static_cast<uint16_t>(w * 5 + 1);
         pattern_cache_rebuild(con);
     }},
};

class KeptLines : public testing::TestWithParam<LineChange> {
protected:
    void TearDown() override { backgroundLinesKept = true; }
};

std::vector<uint8_t> PictureLine(const Console& con, int line) {
    const FramePicture picture = LastFrame(con);
    const uint8_t* const pixels = picture.pixels + line * picture.pitch;
    return {pixels, pixels + picture.width};
}

// Lines kept over frames with nothing changed, then one thing they show
// changed: the next frame from kept lines is the frame drawn tile by tile,
// and it shows the change.
TEST_P(KeptLines, AChangeShowsInTheNextFrame) {
    const LineChange& c = GetParam();
    orbek_test::FreshConsole fresh;
    Console& con = fresh.con;
    SelectMachineRules(con, c.hardware ? Rules::Chip : Rules::Described);
    con.renderEnabled = true;
    const Scene s = c.hardware ? Scene{true, 0, 0x0202, 0x1F, 0, 0, 0x10, 256} : Scene{false, 0, 0, 39, 0, 0, 0x10, 320};
    SetUpScene(con, s);
    for (int frame = 0; frame < 3; ++frame)
        RenderFrame(con, s.hardware);
    const std::vector<uint8_t> before = PictureLine(con, 100);
    c.change(con);
    RenderFrame(con, s.hardware);
    const auto kept = std::make_unique<FrameBuffer>(con.frameBuffer);
    backgroundLinesKept = false;
    RenderFrame(con, s.hardware);
    EXPECT_EQ(std::memcmp(kept.get(), &con.frameBuffer, sizeof(FrameBuffer)), 0);
    EXPECT_NE(PictureLine(con, 100), before);
}

INSTANTIATE_TEST_SUITE_P(Table, KeptLines, testing::ValuesIn(LineChanges));

// All 257 tiles asked for, from the last column of each BAT width at every
// fine scroll, clipped at the line's end: a copy from a kept line ends where
// the line drawn tile by tile does, with the same bytes.
TEST(KeptLinesCut, TheLinesEndHoldsTheSameBytes) {
    orbek_test::FreshConsole fresh;
    Console& con = fresh.con;
    SelectMachineRules(con, Rules::Described);
    for (const uint16_t screenSize : {0x00, 0x10, 0x20}) {
        for (uint16_t fine = 0; fine < 8; ++fine) {
            SetUpScene(con, Scene{false, 0, 0, 0xFF, static_cast<uint16_t>(0x3F8 + fine), 5, screenSize, 320});
            SetRegister(con, VdcRegControl, VdcControlBackground);
            uint8_t* const line = con.frameBuffer.lines[100];
            backgroundLinesKept = true;
            for (int use = 0; use < 3; ++use) {  // asked for, drawn whole, copied
                std::memset(line, 0xEE, FrameLineBytes);
                draw_line(con, 100);
            }
            const std::vector<uint8_t> kept(line, line + FrameLineBytes);
            backgroundLinesKept = false;
            std::memset(line, 0xEE, FrameLineBytes);
            draw_line(con, 100);
            EXPECT_EQ(kept, std::vector<uint8_t>(line, line + FrameLineBytes))
                << "screen " << screenSize << ", fine scroll " << fine;
        }
    }
    backgroundLinesKept = true;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawingMethods,
    testing::Values(Scene{false, 0, 0, 39, 0, 0, 0x10, 320},        // the widest described picture
                    Scene{false, 0, 0, 39, 5, 3, 0x00, 320},        // fine scroll, a 32-tile screen
                    Scene{false, 0, 0, 31, 0x3FF, 0x1F8, 0x70, 256},  // wrapping at 128 x 64
                    Scene{false, 0, 0, 0xFF, 3, 0, 0x20, 320},      // more tiles asked for than shown
                    Scene{false, 0, 0, 2, 6, 0, 0x10, 24},          // a narrow picture
                    Scene{true, 0, 0x0202, 0x1F, 0, 0, 0x10, 256},  // each dot clock's usual window
                    Scene{true, 1, 0x0402, 0x29, 3, 7, 0x10, 336},
                    Scene{true, 2, 0x0C02, 0x3F, 7, 0x20, 0x50, 512},
                    Scene{true, 0, 0x0202, 0x1B, 1, 0, 0x00, 256},  // a window narrower than the picture
                    Scene{true, 2, 0x0000, 0x3F, 2, 0, 0x70, 512},  // a window left of the picture
                    Scene{true, 0, 0x0A02, 0x1F, 4, 0, 0x10, 256},  // a window running past its right edge
                    Scene{true, 1, 0x0402, 0x7F, 5, 0, 0x30, 448}));  // wider than the colour encoder's line

}  // namespace
