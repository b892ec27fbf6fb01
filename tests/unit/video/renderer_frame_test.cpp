#include <gtest/gtest.h>

#include <cstring>

#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/sprites.h"

namespace {

using namespace video_test;
using orbek_test::FreshConsole;

// Whether the frame is drawn or not (a fresh console draws none until asked).
TEST(RenderFrame, Takes241CallsCopiesSpritesAt240AndReloadsTheRowCounter) {
    FreshConsole fresh;
    Console& con = fresh.con;
    SetRegister(con, VdcRegSpriteTable, 0x0800);
    WriteVram(con, 0x0800, {0x0041, 0x0020, 0x0000, 0x0000});  // table entry 0
    SetRegister(con, VdcRegScrollY, 0x0123);
    con.vdc.bg_row_counter = 0x0050;

    for (uint32_t l = 0; l < 239; ++l)
        ASSERT_FALSE(render_line(con)) << "line " << l;
    EXPECT_EQ(con.vdc.line_counter, 239u);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0050 + 239);
    EXPECT_EQ(con.spriteTable.sprite_y[63], 0);  // not yet: the control bits do not matter

    EXPECT_FALSE(render_line(con));
    EXPECT_EQ(con.vdc.line_counter, 240u);
    EXPECT_EQ(con.spriteTable.sprite_y[63], 0x0041);
    EXPECT_EQ(con.spriteTable.sprite_x[63], 0x0020);

    // The frame-end call draws nothing; the next frame starts once it is handed over.
    static FrameBuffer before;
    std::memcpy(&before, &con.frameBuffer, sizeof before);
    SetRegister(con, VdcRegControl, VdcControlBackground | VdcControlSprites);
    WriteVram(con, 0x0800, {0x0099});
    EXPECT_TRUE(render_line(con));
    EXPECT_EQ(std::memcmp(&before, &con.frameBuffer, sizeof before), 0);
    frame_start(con);
    EXPECT_EQ(con.vdc.line_counter, 0u);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0123);
    EXPECT_EQ(con.spriteTable.sprite_y[63], 0x0041);  // one copy per frame

    EXPECT_FALSE(render_line(con));
    EXPECT_EQ(con.vdc.line_counter, 1u);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0124);
}

TEST(RenderFrame, SpriteTableChangesShowInTheFrameAfterTheNextCopy) {
    FreshConsole fresh;
    Console& con = fresh.con;
    for (uint16_t c = 0; c < 16; ++c)
        SetColour(con, static_cast<uint16_t>(256 + c), static_cast<uint16_t>((0x80 | c) << 1));
    WriteVram(con, 0x4000, {0x8000});  // pattern 0x200, row 0: pixel 0 colour 1
    SetRegister(con, VdcRegSpriteTable, 0x0800);
    WriteVram(con, 0x0800, {0x0041, 0x0030, 0x0200, 0x0000});  // entry 0 at line 0, byte 48
    SetRegister(con, VdcRegControl, VdcControlSprites);

    con.vdc.line_counter = 239;
    render_line(con);  // copies the table
    ASSERT_TRUE(render_line(con));  // frame end
    frame_start(con);
    WriteVram(con, 0x0801, {0x0040});  // moved during the frame
    Line expected = Filled(0);
    expected[48] = 0x81;
    EXPECT_EQ(DrawLine(con, 0), expected);

    for (uint32_t l = 0; l < 240; ++l)
        render_line(con);
    ASSERT_TRUE(render_line(con));
    frame_start(con);
    expected = Filled(0);
    expected[64] = 0x81;
    EXPECT_EQ(DrawLine(con, 0), expected);
}

// Frames the presenter skips keep the picture they find; the counters run on.
TEST(RenderFrame, DrawsALineOnlyWhenThePresenterWantsTheFrame) {
    FreshConsole fresh;
    Console& con = fresh.con;
    for (const bool enabled : {false, true}) {
        con.renderEnabled = enabled;
        FillRow(con, 5, 0xEE);
        con.vdc.line_counter = 5;
        render_line(con);  // background off: a drawn line is black
        EXPECT_EQ(Row(con, 5), Filled(enabled ? 0x00 : 0xEE)) << "renderEnabled " << enabled;
        EXPECT_EQ(con.vdc.line_counter, 6u);
    }
}

}  // namespace
