// The presenter under the chip's rules (-hw): the picture at its own width
// goes into a window bitmap of that width, stretched onto the 320x240 shape
// of the window's layout, and in full screen onto 320 columns of the mode.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/console.h"
#include "frontend/frame_picture.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "support/running_console.h"
#include "video/frame_buffer.h"

using frontend_harness::InsideRun;
namespace hl = platform::headless;

namespace {

uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(0x40 + (x * 3 + y) % 160); }

// A chip console whose last drawn frame is `width` pixels of the pattern.
void ChipPicture(Console& con, int width) {
    ResetConsole(con);
    con.hwShape.shown = static_cast<int16_t>(width);
    for (int y = 0; y < FrameLines; ++y)
        for (int x = 0; x < width; ++x)
            PictureRow(con, y)[x] = Pattern(x, y);
}

// Inside the recorded run, a chip console takes the place of its console.
TEST(PresentChipPicture, TheWindowBitmapTakesThePictureAtItsWidthOnTheFourByThreeShape) {
    InsideRun([&] {
        orbek_test::RunningConsole running({.rules = Rules::Chip});
        for (const int width : {512, 336, 256}) {
            SCOPED_TRACE(width);
            ChipPicture(running.con, width);
            PresentFrame();
            const hl::WindowPicture picture = hl::LastWindowPicture();
            EXPECT_EQ(picture.source, (platform::Rect{0, 0, width, 240}));
            EXPECT_EQ(picture.destination, (platform::Rect{0, 0, 320, 240}));
            ASSERT_EQ(dib.description().width, width);
            // Line 0 carries the frame-rate text; look below it.
            for (int y : {8, 100, 239})
                for (int x : {0, width / 2, width - 1})
                    EXPECT_EQ(dib.pixels()[y * dib.description().bytesPerRow + x], Pattern(x, y)) << x << "," << y;
        }
    });
}

TEST(PresentChipPicture, FullScreenDrawsItOver320Columns) {
    hl::SetDisplayModes({{640, 480, 8, 0}});
    InsideRun([&] {
        orbek_test::RunningConsole running({.rules = Rules::Chip});
        ASSERT_TRUE(HandleCommand(hl::MainWindow(), 32700));
        ChipPicture(running.con, 512);
        PresentFrame();
        const hl::SurfaceState s = hl::PrimarySurfaceState();
        ASSERT_TRUE(s.exists);
        const auto at = [&](int x, int y) { return s.pixels[static_cast<size_t>(y * s.pitch + x)]; };
        // Column x shows the picture's column nearest to x * 512 / 320.
        for (int y : {8, 239}) {
            EXPECT_EQ(at(0, y), Pattern(0, y));
            EXPECT_EQ(at(160, y), Pattern(256, y));
            EXPECT_EQ(at(319, y), Pattern(511, y));
            EXPECT_EQ(at(320, y), 255) << "the mode's white fill beside the picture";
        }
    });
}

// Screenshots, thumbnails and the pictures of save states take the frame at
// its own width.
TEST(PresentChipPicture, CapturedPicturesKeepTheirWidth) {
    orbek_test::RunningConsole running({.rules = Rules::Chip});
    platform::PaletteEntry palette[256];
    BuildPalette332(palette);
    for (const int width : {512, 336}) {
        ChipPicture(running.con, width);
        Picture picture;
        CapturePicture(running.con, picture);
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, 240);
        const size_t last = (static_cast<size_t>(239) * width + width - 1) * 3;
        EXPECT_EQ(picture.rgb[last], palette[Pattern(width - 1, 239)].red);
        EXPECT_EQ(picture.rgb[last + 1], palette[Pattern(width - 1, 239)].green);
        EXPECT_EQ(picture.rgb[last + 2], palette[Pattern(width - 1, 239)].blue);
    }
}

}  // namespace
