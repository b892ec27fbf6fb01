// The bundled demo cartridge through orbek-headless, under the described
// rules and the chips' (-hw): its title picture, its tune, and the fish the
// pad moves.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frontend/present.h"
#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

// Pixel bytes (green, red, blue in 3, 3, 2 bits) of the demo's colours.
constexpr uint8_t Sky = 0x01;     // colour word RGB(0, 0, 2)
constexpr uint8_t Block = 0x7C;   // the big letters' face, RGB(7, 3, 0)
constexpr uint8_t White = 0xFF;   // RGB(7, 7, 7)
constexpr uint8_t Yellow = 0xDC;  // the prompt, RGB(7, 6, 0)

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;  // back in the 3-3-2 form
};

Picture ReadPicture(const std::filesystem::path& file) {
    const std::vector<uint8_t> data = ReadFile(file);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return picture;
    platform::PaletteEntry palette[256];
    BuildPalette332(palette);
    picture.width = image.width;
    picture.height = image.height;
    for (size_t p = 0; p < rgb.size(); p += 3) {
        int found = -1;
        for (int i = 0; i < 256 && found < 0; ++i)
            if (palette[i].red == rgb[p] && palette[i].green == rgb[p + 1] && palette[i].blue == rgb[p + 2])
                found = i;
        picture.bytes.push_back(static_cast<uint8_t>(found));
    }
    return picture;
}

std::vector<std::string> DemoWords(bool hardware) {
    std::vector<std::string> words{ORBEK_DEMO_CARTRIDGE};
    if (hardware)
        words.push_back("-hw");
    return words;
}

orbek_test::RunResult RunDemo(const TempDir& dir, std::vector<std::string> options, bool hardware) {
    options.push_back("--");
    for (const std::string& w : DemoWords(hardware))
        options.push_back(w);
    return RunHeadless(dir.path(), options);
}

// "ORBEK" as it must stand from tile column 3, row 2: one 8 x 8 tile a pixel.
const char* const TitleTiles[] = {
    ".###...####...####...#####..#...#",
    "#...#..#...#..#...#..#......#..#.",
    "#...#..#...#..#...#..#......#.#..",
    "#...#..####...####...####...##...",
    "#...#..#.#....#...#..#......#.#..",
    "#...#..#..#...#...#..#......#..#.",
    ".###...#...#..####...#####..#...#",
};

struct Spot {
    uint32_t x, y;
    uint8_t colour;
};
// The first row of two glyphs: the T of "THE BUNDLED..." at tile (7, 11) and
// the P of "PRESS H..." at tile (7, 13), each with the column left of it.
const Spot TextSpots[] = {
    {56, 88, Sky},    {57, 88, White},  {61, 88, White},  {62, 88, Sky},
    {56, 104, Sky},   {57, 104, Yellow}, {60, 104, Yellow}, {61, 104, Sky},
};

TEST(Demo, TitlePictureIsTheSameUnderBothRules) {
    Picture pictures[2];
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "-hw" : "described rules");
        TempDir dir;
        const auto run = RunDemo(dir, {"--frames", "40", "--screenshot", "title.png"}, hardware);
        ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
        Picture& picture = pictures[hardware];
        picture = ReadPicture(dir / "title.png");
        ASSERT_EQ(picture.width, 320u);
        ASSERT_EQ(picture.height, 240u);
        const auto at = [&](uint32_t x, uint32_t y) { return picture.bytes[y * picture.width + x]; };
        for (uint32_t row = 0; row < std::size(TitleTiles); ++row)
            for (uint32_t column = 0; TitleTiles[row][column] != '\0'; ++column) {
                const uint32_t x = (3 + column) * 8 + 4, y = (2 + row) * 8 + 4;
                EXPECT_EQ(at(x, y), TitleTiles[row][column] == '#' ? Block : Sky) << "tile " << column << "," << row;
            }
        for (const Spot& s : TextSpots)
            EXPECT_EQ(at(s.x, s.y), s.colour) << s.x << "," << s.y;
    }
    // Below the frame-rate text and above the sprites' band, line for line.
    const size_t from = 16 * 320, to = 128 * 320;
    EXPECT_TRUE(std::equal(pictures[0].bytes.begin() + from, pictures[0].bytes.begin() + to,
                           pictures[1].bytes.begin() + from));
}

class DemoRules : public testing::TestWithParam<bool> {};

// Ten seconds of the tune: sound nearly throughout, at times louder than one
// channel can be (31 x 31 / 96 above the silence), and the three voices on
// three different periods, as the demo keeps them in RAM from $2200.
TEST_P(DemoRules, TuneSoundsOnSeveralChannels) {
    TempDir dir;
    const auto run = RunDemo(dir, {"--frames", "600", "--wav", "tune.wav"}, GetParam());
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::vector<uint8_t> wav = ReadFile(dir / "tune.wav");
    ASSERT_GT(wav.size(), 44u + 100000);
    const std::vector<uint8_t> samples(wav.begin() + 44, wav.end());
    const auto sounding = std::count_if(samples.begin(), samples.end(), [](uint8_t s) { return s != 128; });
    EXPECT_GT(sounding, static_cast<long>(samples.size() * 8 / 10));
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 128 + 31 * 31 / 96);

    const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
    ASSERT_EQ(ram.size(), 8192u);
    std::set<int> periods;
    for (int voice = 0; voice < 3; ++voice) {
        const int period = ram[0x200 + 2 * voice] | ram[0x201 + 2 * voice] << 8;
        EXPECT_GT(period, 0) << "voice " << voice;
        EXPECT_LT(period, 4096) << "voice " << voice;
        periods.insert(period);
    }
    EXPECT_EQ(periods.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Both, DemoRules, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Hardware" : "Described"; });

struct PadCase {
    const char* what;
    bool hardware;
    const char* keys;
    bool shown;
    int dx, dy;  // from the start at X 184, Y 240 (sprite coordinates)
    bool mirrored;
};

class DemoPad : public testing::TestWithParam<PadCase> {};

// The player's fish is sprite entry 0 of the table at VRAM word $7F00; it
// moves two pixels a frame while an arrow is held (60 and 20 frames here).
TEST_P(DemoPad, ArrowsMoveTheFish) {
    const PadCase& c = GetParam();
    TempDir dir;
    const auto run = RunDemo(dir, {"--frames", "120", "--keys", c.keys}, c.hardware);
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::vector<uint8_t> vram = ReadFile(dir / "vram.bin");
    ASSERT_EQ(vram.size(), 65536u);
    const auto word = [&](int w) { return vram[2 * (0x7F00 + w)] | vram[2 * (0x7F00 + w) + 1] << 8; };
    if (!c.shown) {
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(word(w), 0) << "word " << w;
        return;
    }
    const int dx = word(1) - 184, dy = word(0) - 240;
    // Held for n frames: n or n - 1 of them seen, by where the blank falls.
    EXPECT_TRUE(dx == c.dx || dx == c.dx - (c.dx > 0 ? 2 : -2)) << dx;
    EXPECT_TRUE(dy == c.dy || dy == c.dy - (c.dy > 0 ? 2 : -2)) << dy;
    EXPECT_EQ(word(2), 0x4040 / 32);                 // the fish's pattern
    EXPECT_EQ(word(3), c.mirrored ? 0x0880 : 0x0080);  // in front, flipped when facing left
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoPad,
    testing::Values(
        PadCase{"H connects the pad", false, "10:H+,15:H-,20:RETURN+,22:RETURN-,30:RIGHT+,90:RIGHT-,30:DOWN+,50:DOWN-",
                true, 120, 40, false},
        PadCase{"H on the chip", true, "10:H+,15:H-,20:RETURN+,22:RETURN-,30:RIGHT+,90:RIGHT-,30:DOWN+,50:DOWN-",
                true, 120, 40, false},
        PadCase{"the chip's pad is live without H", true, "20:RETURN+,22:RETURN-,30:LEFT+,90:LEFT-,30:UP+,50:UP-",
                true, -120, -40, true},
        PadCase{"without H Run is not seen", false, "20:RETURN+,22:RETURN-,30:RIGHT+,90:RIGHT-", false, 0, 0,
                false}),
    [](const testing::TestParamInfo<PadCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
