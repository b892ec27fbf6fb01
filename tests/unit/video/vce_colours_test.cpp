/*
 * Drives the VCE's colour ports and checks three views that have to stay in step: the colour word
 * as written, the pixel byte made from it, and the per-palette tables of pixel pairs. A write goes
 * address low, address high, colour low, colour high, and the last of these moves the address on,
 * so a test that reads an entry back sets the address again first. The chip-rule test uses
 * dac_write_hardware and rebuilds the tables beforehand. The last tests come in through the I/O
 * page, where a bad port stops the run and leaves an error text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/io_page.h"
#include "core/machine_state.h"
#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using video_test::SetColour;

// con refers to the console inside fresh, so fresh has to stay declared first: members are
// initialised in that order.
class Vce : public testing::Test {
protected:
    FreshConsole fresh;
    Console& con = fresh.con;
};

struct PixelCase {
    uint16_t colour;
    uint8_t pixel;
};

class VcePixelByte : public testing::TestWithParam<PixelCase> {};

// The pixel byte is bits 1-8 of the word: 0x0092 gives 0x49, and 0xFE00 gives 0 because bits 9-15
// drop out. Bit 0, the lowest blue bit, is lost, so 0x0001 is as black as 0. The word itself must
// still be stored whole.
TEST_P(VcePixelByte, IsTheColourWordShiftedRightByOne) {
    FreshConsole fresh;
    Console& con = fresh.con;
    SetColour(con, 0x123, GetParam().colour);
    EXPECT_EQ(con.vce.colour_index[0x123], GetParam().pixel);
    EXPECT_EQ(con.vce.colours[0x123], GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Table, VcePixelByte,
                         testing::Values(PixelCase{0x01C0, 0xE0},   // green 7
                                         PixelCase{0x0038, 0x1C},   // red 7
                                         PixelCase{0x0007, 0x03},   // blue 7 keeps its two high bits
                                         PixelCase{0x0001, 0x00}, PixelCase{0x01FF, 0xFF},
                                         PixelCase{0x0092, 0x49}, PixelCase{0xFE00, 0x00},
                                         PixelCase{0xFFFF, 0xFF}));

TEST_F(Vce, HighByteWriteMovesTheAddressAndWrapsAfter511) {
    SetColour(con, 511, 0x0155);
    // SetColour ends with the high byte, which has already moved the address from 511 to 0.
    EXPECT_EQ(con.vce.colour_address, 0);
    dac_write(con, 0x0402, 0xFF);
    dac_write(con, 0x0403, 0xFF);  // only bit 0 of the high byte is kept
    EXPECT_EQ(con.vce.colour_address, 511);
    EXPECT_EQ(dac_read(con, 0x0402), 0xFF);
    EXPECT_EQ(dac_read(con, 0x0403), 0x01);
    EXPECT_EQ(dac_read(con, 0x0404), 0x55);
    EXPECT_EQ(con.vce.colour_address, 511);  // the low byte does not move it
    // Reading the high byte moves the address just as writing it does.
    EXPECT_EQ(dac_read(con, 0x0405), 0x01);
    EXPECT_EQ(con.vce.colour_address, 0);
}

TEST_F(Vce, HighByteIsKeptAsWrittenButOnlyItsBit0ReachesThePixel) {
    SetColour(con, 7, 0xFE3F);
    EXPECT_EQ(con.vce.colour_index[7], 0x1F);
    // The address stands at 8 after SetColour, so it has to be put back to 7 before reading.
    dac_write(con, 0x0402, 7);
    dac_write(con, 0x0403, 0);
    EXPECT_EQ(dac_read(con, 0x0404), 0x3F);
    EXPECT_EQ(dac_read(con, 0x0405), 0xFE);
}

// The low byte takes effect at once, without waiting for the high one: 0xC0 >> 1 = 0x60. The
// expected pairs rely on the other colours of a fresh console being 0.
TEST_F(Vce, LowByteAloneUpdatesPixelAndPairsAndLeavesTheAddress) {
    dac_write(con, 0x0402, 0x32);  // palette 3, colour 2
    dac_write(con, 0x0403, 0x00);
    dac_write(con, 0x0404, 0xC0);
    EXPECT_EQ(con.vce.colour_address, 0x32);
    EXPECT_EQ(con.vce.colours[0x32], 0x00C0);
    EXPECT_EQ(con.vce.colour_index[0x32], 0x60);
    EXPECT_EQ(con.vce.palette_pairs[3][0x20], 0x0060);  // left pixel colour 2: low byte
    EXPECT_EQ(con.vce.palette_pairs[3][0x02], 0x6000);
    EXPECT_EQ(con.vce.palette_pairs[3][0x22], 0x6060);
}

// A pair's index is left colour << 4 | right colour. Index 0x5A is left 5 (0xA5) and right 10
// (0xAA), which makes the word 0xAAA5.
TEST_F(Vce, PairsHoldTheLeftPixelInTheLowByte) {
    for (uint16_t c = 0; c < 16; ++c)
        SetColour(con, 0x50 + c, static_cast<uint16_t>((0xA0 + c) << 1));  // pixel bytes 0xA0-0xAF
    EXPECT_EQ(con.vce.palette_pairs[5][0x00], 0xA0A0);
    EXPECT_EQ(con.vce.palette_pairs[5][0x5A], 0xAAA5);
    EXPECT_EQ(con.vce.palette_pairs[5][0xF1], 0xA1AF);
    EXPECT_EQ(con.vce.palette_pairs[5][0x0F], 0xAFA0);
    EXPECT_EQ(con.vce.palette_pairs[4][0x5A], 0x0000);  // neighbours untouched
    EXPECT_EQ(con.vce.palette_pairs[6][0x5A], 0x0000);
}

// Indexes 0x00-0x0F have colour 0 on the left, hence 0xFF in each low byte; only index 0 has it on
// the right as well. With dac_write each palette keeps its own colour 0, unlike the chip-rule test
// below.
TEST_F(Vce, ColourZeroOfAPaletteFillsTheLowBytesOfItsFirstRowOfPairs) {
    SetColour(con, 16 * 9, 0x01FF);
    for (int b = 0; b < 16; ++b) {
        EXPECT_EQ(con.vce.palette_pairs[9][b] & 0xFF, 0xFF) << b;
        EXPECT_EQ(con.vce.palette_pairs[9][b] >> 8, b == 0 ? 0xFF : 0x00) << b;
    }
}

// The tables cover 16 palettes, entries 0-255, so entries 256-511 may change only their pixel
// bytes.
TEST_F(Vce, SpritePalettesLeaveThePairTablesAlone) {
    uint16_t before[16][256];
    std::memcpy(before, con.vce.palette_pairs, sizeof before);
    for (uint16_t e = 256; e < 512; ++e)
        SetColour(con, e, 0x01FF);
    EXPECT_EQ(std::memcmp(before, con.vce.palette_pairs, sizeof before), 0);
    EXPECT_EQ(con.vce.colour_index[256], 0xFF);
    EXPECT_EQ(con.vce.colour_index[511], 0xFF);
}

// Under the chip's rules each write changes only the pairs holding the colour
// written; after writes in any order every table must read as rebuilt whole,
// with entry 0 as every palette's colour 0.
TEST_F(Vce, ChipRulePairTablesMatchTheColoursAfterEachWrite) {
    // The writes below patch single pairs, so the tables must be right as a whole before the first
    // one.
    palette_pairs_rebuild_all(con, true);
    // dac_write_hardware takes the bare port number 2-5, not an address such as 0x0402.
    const auto write = [this](uint16_t entry, uint16_t colour) {
        dac_write_hardware(con, 2, static_cast<uint8_t>(entry));
        dac_write_hardware(con, 3, static_cast<uint8_t>(entry >> 8));
        dac_write_hardware(con, 4, static_cast<uint8_t>(colour));
        dac_write_hardware(con, 5, static_cast<uint8_t>(colour >> 8));
    };
    for (uint16_t i = 0; i < 600; ++i) {
        // Entries 0-299 (background palettes and the first sprite ones)
        // twice each, scrambled; the backdrop also after the palettes are set.
        const uint16_t entry = static_cast<uint16_t>(i * 97 % 300);
        // 97 and 300 share no factor, so each run of 300 steps visits every entry once. Entry 97
        // gets 0x0EE at i = 1 and 0x01A at i = 301, so the second visit really changes it.
        write(entry, static_cast<uint16_t>((entry * 13 + i) & 0x1FF));
        if (i % 50 != 49)
            continue;
        // All 4096 pairs are compared after every 50th write, 12 times in all, to keep the test
        // short.
        for (int p = 0; p < 16; ++p)
            for (int b = 0; b < 256; ++b) {
                // Colour number 0 reads entry 0 whatever the palette; the others read their own
                // palette's entry.
                const auto pixel = [&](int n) { return con.vce.colour_index[n == 0 ? 0 : p * 16 + n]; };
                ASSERT_EQ(con.vce.palette_pairs[p][b], pixel(b & 15) << 8 | pixel(b >> 4)) << i << ' ' << p << ' ' << b;
            }
    }
}

// 0x6402 reaches the same port as 0x0402. The address reads back as 0x11 because the colour's high
// byte moved it on from 0x10. A write to port 0 raises no error, whereas a read from it does, as
// the table of errors below shows.
TEST_F(Vce, IoPageReachesItInAnySegmentAndPort0IsIgnored) {
    WriteIo(con, 0x6402, 0x10);
    WriteIo(con, 0x6403, 0x00);
    WriteIo(con, 0x6404, 0x38);
    WriteIo(con, 0x6405, 0x00);
    WriteIo(con, 0x0400, 0xFF);
    EXPECT_EQ(con.vce.colour_index[0x10], 0x1C);
    EXPECT_EQ(ReadIo(con, 0x0402), 0x11);
    EXPECT_EQ(con.machine.RunFlags, 0);
}

struct ErrorCase {
    bool write;
    uint16_t address;
    const char* message;
};

class VceErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(VceErrors, OtherPortsStopTheRunAndChangeNothing) {
    FreshConsole fresh;
    Console& con = fresh.con;
    // A known address is set first, so that a stray write would show, either as a moved address or
    // as a colour in entry 0x44.
    dac_write(con, 0x0402, 0x44);
    const ErrorCase& c = GetParam();
    if (c.write)
        WriteIo(con, c.address, 0x77);
    else
        EXPECT_EQ(ReadIo(con, c.address), 0);
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    EXPECT_STREQ(con.errorText, c.message);
    EXPECT_EQ(con.vce.colour_address, 0x44);
    EXPECT_EQ(con.vce.colours[0x44], 0);
}

// The message carries the full address as accessed, in four upper-case hex digits, so 0xE4FF keeps
// its segment.
INSTANTIATE_TEST_SUITE_P(Table, VceErrors,
                         testing::Values(ErrorCase{true, 0x0401, "DAC-write-error at 0401"},
                                         ErrorCase{true, 0x0406, "DAC-write-error at 0406"},
                                         ErrorCase{true, 0xE4FF, "DAC-write-error at E4FF"},
                                         ErrorCase{false, 0x0400, "DAC-read-error at 0400"},
                                         ErrorCase{false, 0x0401, "DAC-read-error at 0401"},
                                         ErrorCase{false, 0x0407, "DAC-read-error at 0407"}));

}  // namespace
