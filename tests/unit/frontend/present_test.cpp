// The presenter: frame skipping, the copy into the window bitmap, the layout
// rectangles, panning, the message pump and the 3-3-2 palette.
#include <gtest/gtest.h>

#include <cstring>

#include "core/console.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "frontend_harness.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

using frontend_harness::InsideRun;
using frontend_harness::Running;
namespace hl = platform::headless;

namespace {

// Rows are stepped by bytesPerRow, which may be larger than the width. Nothing checks x and y, so
// callers must stay inside the bitmap.
uint8_t Pixel(int x, int y) { return dib.pixels()[y * dib.description().bytesPerRow + x]; }

// Fills whole stored lines, including the columns outside the displayed picture.
void FillPicture(Console& con, uint8_t value) {
    for (auto& line : con.frameBuffer.lines)
        std::memset(line, value, sizeof line);
}

}  // namespace

// One row of the table: a skip setting with the calls that must show a picture and the frames that
// must be drawn. The two lists are kept apart because showing and drawing are decided for
// different frames.
struct SkipCase {
    int32_t frameSkip;
    std::vector<int> shownCalls;   // calls 1..12 that put a picture on the screen
    std::vector<int> drawnFrames;  // frames 1..13 the renderer draws
};
// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages.
void PrintTo(const SkipCase& c, std::ostream* os) { *os << "frame_skip " << c.frameSkip; }

class FrameSkipping : public ::testing::TestWithParam<SkipCase> {};

TEST_P(FrameSkipping, ShowsAndDrawsTheFramesOfTheTable) {
    const SkipCase& c = GetParam();
    InsideRun([&] {
        presentState.frame_skip = c.frameSkip;
        std::vector<int> shown, drawn;
        // render_enabled as it stands before a call belongs to the coming frame, so frame 1 is
        // decided before the loop. The twelve calls then decide frames 2 to 13.
        if (presentState.render_enabled)
            drawn.push_back(1);
        for (int call = 1; call <= 12; ++call) {
            // The running count of stretches tells whether this call put up a picture, even when
            // that picture is the same as the last one.
            const uint32_t before = hl::LastWindowPicture().stretches;
            PresentFrame();
            EXPECT_EQ(presentState.frame_counter, call);
            if (hl::LastWindowPicture().stretches != before)
                shown.push_back(call);
            if (presentState.render_enabled)  // what the run gives the next frame
                drawn.push_back(call + 1);
        }
        EXPECT_EQ(shown, c.shownCalls);
        EXPECT_EQ(drawn, c.drawnFrames);
    });
}

// With a skip of 4, calls 4, 8 and 12 show a picture and leave drawing enabled for frames 5, 9 and
// 13. With a skip of 0 each call shows a picture, but no frame is drawn.
INSTANTIATE_TEST_SUITE_P(Table, FrameSkipping,
                         ::testing::Values(SkipCase{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                    {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                                           SkipCase{4, {4, 8, 12}, {5, 9, 13}},
                                           SkipCase{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}}));

// The expected width is (low byte + 1) * 8, capped at 320, and the column is (320 - width) / 2.
// Register value 31 gives 256 pixels from column 32; 0x1F00 gives 8 pixels from column 156, since
// its high byte does not count.
struct WidthCase {
    uint16_t register11;
    int width, column;
};

TEST(PresentCopy, CentresThePictureOfTheDisplayedWidth) {
    const WidthCase cases[] = {{0, 8, 156}, {1, 16, 152}, {31, 256, 32}, {38, 312, 4}, {39, 320, 0}, {40, 320, 0},
                               {0xFF, 320, 0}, {0x1F00, 8, 156}};
    InsideRun([&] {
        Console& con = Running();
        for (const WidthCase& c : cases) {
            SCOPED_TRACE(c.register11);
            // The marker 0x11 lies outside the picture's values, 0x40 to 0x7F, so a margin pixel
            // that still holds it was not written by the copy.
            std::memset(dib.pixels(), 0x11, static_cast<size_t>(dib.description().bytesPerRow) * 240);
            // All 320 columns get the pattern, whatever the displayed width, so that a copy that
            // is too wide would overwrite the marker.
            for (int y = 0; y < FrameLines; ++y)
                for (int x = 0; x < 320; ++x)
                    con.frameBuffer.lines[y][FramePictureLeft + x] = static_cast<uint8_t>(0x40 + (x + y) % 64);
            con.vdc.registers[11] = c.register11;
            PresentFrame();
            // Line 0 carries the frame-rate text; look below it.
            for (int y : {5, 100, 239}) {
                // A picture of full width has no margins, and column - 1 would then read outside
                // its row.
                if (c.column > 0) {
                    EXPECT_EQ(Pixel(c.column - 1, y), 0x11);
                    EXPECT_EQ(Pixel(c.column + c.width, y), 0x11);
                }
                EXPECT_EQ(Pixel(c.column, y), 0x40 + y % 64);
                EXPECT_EQ(Pixel(c.column + c.width - 1, y), 0x40 + (c.width - 1 + y) % 64);
            }
        }
    });
}

TEST(PresentCopy, FrameRateTextIsDrawnIntoThePictureBeforeTheCopy) {
    InsideRun([] {
        Console& con = Running();
        FillPicture(con, 0x00);
        // Register value 39 selects the full 320 pixels, so the picture's first pixel is also the
        // first byte of the bitmap.
        con.vdc.registers[11] = 39;
        frameRate.fps_tenths = 599;
        PresentFrame();
        // '5' at column 0, top row E: ink, ink, ink, background.
        const uint8_t expected[] = {0xE1, 0xE1, 0xE1, 0x81};
        // The text has to be in the frame buffer itself as well as in the bitmap. Both were
        // compared against a picture filled with 0x00, so the background value 0x81 also comes
        // from the text.
        EXPECT_EQ(std::memcmp(&con.frameBuffer.lines[0][FramePictureLeft], expected, 4), 0);
        EXPECT_EQ(std::memcmp(dib.pixels(), expected, 4), 0);
        const hl::WindowPicture picture = hl::LastWindowPicture();
        EXPECT_EQ(picture.destination, (platform::Rect{0, 0, 320, 240}));
        EXPECT_EQ(picture.source, (platform::Rect{0, 0, 320, 240}));
    });
}

// A client size, zoom and pan offset, with the source rectangle in the bitmap and the destination
// in the client area. Rectangles are given as left, top, right, bottom.
struct LayoutCase {
    int32_t cw, ch, zoom, pan;
    platform::Rect src, dst;
};

TEST(ComputeLayout, RectanglesOfTheTable) {
    const LayoutCase cases[] = {
        {320, 240, 1, 0, {0, 0, 320, 240}, {0, 0, 320, 240}},
        {400, 300, 1, 0, {0, 0, 320, 240}, {40, 30, 360, 270}},
        {640, 480, 2, 0, {0, 0, 320, 240}, {0, 0, 640, 480}},
        {700, 500, 2, 0, {0, 0, 320, 240}, {30, 10, 670, 490}},
        {320, 200, 1, 0, {0, 20, 320, 220}, {0, 0, 320, 200}},
        {320, 200, 1, 7, {0, 27, 320, 227}, {0, 0, 320, 200}},
        {320, 200, 1, -20, {0, 0, 320, 200}, {0, 0, 320, 200}},
        {200, 240, 1, 0, {0, 0, 200, 240}, {0, 0, 200, 240}},
        {321, 241, 1, 0, {0, 0, 320, 240}, {0, 0, 320, 240}},
        // Zoom 2 in a client area below 640x480: the source stays inside the bitmap.
        {500, 300, 2, 0, {0, 0, 320, 240}, {0, 0, 320, 240}},
        {320, 100, 2, 0, {0, 140, 320, 240}, {0, 0, 320, 100}},
        {0, 0, 1, 0, {0, 120, 0, 120}, {0, 0, 0, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cw << "x" << c.ch << " zoom " << c.zoom << " pan " << c.pan);
        // ComputeLayout takes zoom and pan from presentState, so both are set for each case;
        // otherwise the previous row's values would carry over.
        presentState.zoom = c.zoom;
        presentState.pan_offset = c.pan;
        ComputeLayout(c.cw, c.ch);
        EXPECT_EQ(presentState.src_rect, c.src);
        EXPECT_EQ(presentState.dst_rect, c.dst);
        EXPECT_GE(presentState.src_rect.top, 0);
        EXPECT_LE(presentState.src_rect.bottom, 240);
        EXPECT_LE(presentState.src_rect.right, 320);
    }
}

TEST(Panning, StopsAtTheBitmapAndIsRememberedByTheLayout) {
    InsideRun([] {
        hl::ResizeClient(320, 200);
        ASSERT_EQ(presentState.src_rect, (platform::Rect{0, 20, 320, 220}));
        hl::SetKey(VK_PRIOR, true);
        // Thirty frames are more than the 20 lines available. The offset must stop at 20 too, or
        // the view would seem stuck when the direction is reversed.
        for (int i = 0; i < 30; ++i)
            PresentFrame();
        EXPECT_EQ(presentState.src_rect, (platform::Rect{0, 40, 320, 240}));  // bottom reached line 240
        EXPECT_EQ(presentState.pan_offset, 20);
        hl::SetKey(VK_PRIOR, false);

        hl::ResizeClient(320, 200);  // a later layout keeps the view
        EXPECT_EQ(presentState.src_rect, (platform::Rect{0, 40, 320, 240}));

        hl::SetKey(VK_NEXT, true);
        PresentFrame();
        EXPECT_EQ(presentState.src_rect, (platform::Rect{0, 39, 320, 239}));
        for (int i = 0; i < 60; ++i)
            PresentFrame();
        EXPECT_EQ(presentState.src_rect.top, 0);  // PageDown stops at line 0
        EXPECT_EQ(presentState.pan_offset, -20);
        // PageUp wins when both are held; one line per frame.
        hl::SetKey(VK_PRIOR, true);
        PresentFrame();
        EXPECT_EQ(presentState.src_rect.top, 1);
    });
}

TEST(Panning, CentredPictureDoesNotMove) {
    InsideRun([] {
        // The whole picture fits in 400x300, so there are no hidden lines to pan to.
        hl::ResizeClient(400, 300);
        for (uint8_t key : {VK_PRIOR, VK_NEXT}) {
            hl::SetKey(key, true);
            PresentFrame();
            hl::SetKey(key, false);
            EXPECT_EQ(presentState.src_rect, (platform::Rect{0, 0, 320, 240}));
            EXPECT_EQ(presentState.pan_offset, 0);
        }
    });
}

TEST(MessagePump, QuitAsksForTheStopAndLaterMessagesAreStillDispatched) {
    InsideRun([] {
        ASSERT_FALSE(FrameInputNow().stop);
        // Zoom starts away from 1 so that the effect of the menu command can be seen.
        presentState.zoom = 2;
        // The quit message is queued ahead of the command. The zoom changes only if the pump keeps
        // going after the quit, within the same PresentFrame.
        platform::PostQuitMessage(0);
        hl::PostCommand(ID_NORMAL_SIZE);
        PresentFrame();
        EXPECT_TRUE(FrameInputNow().stop);
        EXPECT_EQ(presentState.zoom, 1);
    });
}

TEST(Palette332, LevelsOfEveryChannel) {
    platform::PaletteEntry p[256];
    BuildPalette332(p);
    // Three-bit levels are level * 255 / 7 rounded down, so level 4 gives 145. Two-bit levels are
    // multiples of 85.
    const uint8_t three[] = {0, 36, 72, 109, 145, 182, 218, 255};
    const uint8_t two[] = {0, 85, 170, 255};
    for (int level = 0; level < 8; ++level) {
        // Red occupies bits 2 to 4 of the index, green bits 5 to 7 and blue bits 0 and 1.
        EXPECT_EQ(p[level << 2].red, three[level]);
        EXPECT_EQ(p[level << 5].green, three[level]);
    }
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(p[level].blue, two[level]);
    EXPECT_EQ((std::array{p[0].red, p[0].green, p[0].blue}), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ((std::array{p[0xFF].red, p[0xFF].green, p[0xFF].blue}), (std::array<uint8_t, 3>{255, 255, 255}));
    // 0x81 is 100 000 01 in binary: green level 4, red level 0, blue level 1.
    EXPECT_EQ((std::array{p[0x81].red, p[0x81].green, p[0x81].blue}), (std::array<uint8_t, 3>{0, 145, 85}));
}

TEST(WindowPresentation, BitmapAndPaletteOfTheWindow) {
    InsideRun([] {
        const platform::BitmapHeader* h = dib.header();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->width, 320);
        EXPECT_EQ(h->height, -240);  // top-down
        EXPECT_EQ(h->bitsPerPixel, 8);
        EXPECT_EQ(h->coloursUsed, 256u);
        // The colour table is the identity, so a pixel value is directly an index into the
        // window's palette.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(h->colourIndex[i], i);
        EXPECT_EQ(dib.description().width, 320);
        EXPECT_EQ(dib.description().height, 240);
        const hl::WindowPicture picture = hl::LastWindowPicture();
        for (const platform::PaletteEntry& e : picture.palette)
            ASSERT_EQ(e.flags, platform::PC_NOCOLLAPSE);
        // 0x1C has all three red bits set and no others.
        EXPECT_EQ(picture.palette[0x1C].red, 255);
    });
    EXPECT_EQ(dib.bitmap(), nullptr);  // freed with the window
}

TEST(DibSectionCreate, FailureKeepsWhatTheObjectHeld) {
    InsideRun([] {
        platform::Bitmap* held = dib.bitmap();
        // Only the next creation fails; the second Create below succeeds.
        hl::FailNextBitmap(platform::E_FAIL);
        EXPECT_EQ(dib.Create(hl::MainWindow(), 256, 320, 240), platform::E_FAIL);
        // A failed Create must leave the earlier bitmap in place, so the window still has
        // something to present from.
        EXPECT_EQ(dib.bitmap(), held);
        EXPECT_EQ(dib.Create(hl::MainWindow(), 256, 64, 32), platform::S_OK);
        EXPECT_EQ(dib.description().width, 64);
        EXPECT_EQ(dib.Free(), 0);
        EXPECT_EQ(dib.pixels(), nullptr);
        EXPECT_EQ(dib.header(), nullptr);
    });
}
