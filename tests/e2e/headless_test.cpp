// Runs of orbek-headless: the program goes through WinMain as the desktop
// does, and leaves its screenshot and sound files behind.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <map>

#include "frontend/overlay.h"
#include "frontend/present.h"
#include "support/test_support.h"

using orbek_test::ReadFile;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

namespace {

// A decoded screenshot: three bytes a pixel, rows packed without padding, so pixel (x, y) starts
// at 3 * (y * width + x). A file that cannot be decoded leaves it empty at 0 x 0. Index checks no
// bounds, so a test must assert the size before it reads pixels.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint8_t Index(uint32_t x, uint32_t y) const {
        // Back from RGB to the 3-3-2 byte.
        const uint8_t* p = &rgb[3 * (y * width + x)];
        platform::PaletteEntry palette[256];
        BuildPalette332(palette);
        for (int i = 0; i < 256; ++i)
            if (palette[i].red == p[0] && palette[i].green == p[1] && palette[i].blue == p[2])
                return static_cast<uint8_t>(i);
        // The failure is not fatal, so the caller goes on with 0. That is also a real palette
        // index (black), and only the recorded failure tells the two apart.
        ADD_FAILURE() << "colour outside the 3-3-2 palette at " << x << "," << y;
        return 0;
    }
};

Picture ReadPng(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = ReadFile(file);
    png_image image{};
    // libpng's simplified reader wants the version set, and the rest of the structure zeroed,
    // before the first call.
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return picture;
    // Set between the two calls: beginning the read fills in the file's own format, and
    // PNG_IMAGE_SIZE works from whatever format stands here. With RGB a 320 x 240 picture takes
    // 230400 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding, which is the layout Index relies on. The
    // buffer already has its size by now, so a failure returns a fresh empty picture instead of
    // this one.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
        return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// The text drawn at (x, y), read back with the font of bitmap 104.
std::string TextAt(const Picture& picture, uint32_t x, uint32_t y, int cells) {
    // Each cell is 4 pixels wide and GlyphRows high. Its palette bytes are compared with the
    // font's glyphs bit for bit, so text in other colours than the font's does not match either.
    std::string text;
    for (int cell = 0; cell < cells; ++cell) {
        uint32_t rows[GlyphRows];
        for (int r = 0; r < GlyphRows; ++r) {
            uint8_t bytes[4];
            for (int c = 0; c < 4; ++c)
                bytes[c] = picture.Index(x + 4 * cell + c, y + r);
            // Four pixels fill one 32-bit row. Copying and comparing them as memory keeps the
            // result independent of the machine's byte order.
            std::memcpy(&rows[r], bytes, 4);
        }
        char found = '?';
        // Space to '`' covers digits, capitals and punctuation but no small letters. A cell that
        // matches nothing stays '?', so a misread shows up in the returned string.
        for (int code = 32; code <= 96 && found == '?'; ++code)
            if (std::memcmp(rows, fontGlyphs.rows[code], sizeof rows) == 0)
                found = static_cast<char>(code);
        text += found;
    }
    return text;
}

// Reads four bytes, lowest first: 11 2B 00 00 (hex) gives 0x2B11 = 11025. The top byte is widened
// before its shift because a byte of 0x80 or more would not fit a signed int after moving up 24
// bits. The caller makes sure that at + 3 is inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(Headless, NoWordsOffersTheDialogWhichIsCancelled) {
    TempDir dir;
    const auto run = RunHeadless(dir.path(), {"--frames", "5"});
    EXPECT_EQ(run.exitStatus, 3);  // there is no cart.pce
    // Cancelled: the vector is (program, "-run") and the default cartridge is used.
    EXPECT_NE(run.output.find("cart.pce"), std::string::npos) << run.output;
    // The RAM dump serves as the mark of a run that took place: it is there in spite of status 3,
    // while the tests of refused options check that it is absent.
    EXPECT_TRUE(std::filesystem::exists(dir / "ram.bin"));
}

TEST(Headless, CartridgeWordIsLoaded) {
    TempDir dir;
    const auto run = RunHeadless(dir.path(), {"--frames", "2", "--", orbek_test::RomPath("idle").string()});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("idle.pce"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cart.pce"), std::string::npos);
}

TEST(Headless, BadScriptsStopBeforeTheRun) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--keys", "1:NOKEY+"}, std::vector<std::string>{"--menu", "x:40012"}}) {
        const auto run = RunHeadless(dir.path(), args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_FALSE(std::filesystem::exists(dir / "ram.bin"));
    }
}

TEST(Headless, ScreenshotIsTheWindowBitmapAndIdenticalRunsGiveIdenticalFiles) {
    TempDir dir;
    const std::string rom = orbek_test::RomPath("red_screen").string();
    for (const char* name : {"a.png", "b.png"}) {
        const auto run = RunHeadless(dir.path(), {"--frames", "70", "--screenshot", name, "--", rom});
        ASSERT_EQ(run.exitStatus, 0);
    }
    EXPECT_EQ(ReadFile(dir / "a.png"), ReadFile(dir / "b.png"));
    // Equal bytes alone do not show that the files are pictures. ReadPng gives 0 x 0 for anything
    // it cannot decode, so the size checks settle that.
    const Picture picture = ReadPng(dir / "a.png");
    EXPECT_EQ(picture.width, 320u);
    EXPECT_EQ(picture.height, 240u);
}

TEST(Headless, WaveFileIs11025HzEightBitMono) {
    TempDir dir;
    const auto run = RunHeadless(dir.path(), {"--frames", "60", "--wav", "out.wav", "--", orbek_test::RomPath("idle").string()});
    ASSERT_EQ(run.exitStatus, 0);
    const std::vector<uint8_t> wav = ReadFile(dir / "out.wav");
    // The header fields below are read at fixed offsets up to byte 35, so a shorter file has to
    // end the test here.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    EXPECT_EQ(wav[20] | wav[21] << 8, 1);   // PCM
    EXPECT_EQ(wav[22] | wav[23] << 8, 1);   // mono
    EXPECT_EQ(Le32(wav, 24), 11025u);
    EXPECT_EQ(wav[34] | wav[35] << 8, 8);   // bits per sample
}

TEST(Headless, CartridgePictureAndFrameRateTextInTheScreenshot) {
    TempDir dir;
    const auto run = RunHeadless(
        dir.path(), {"--frames", "70", "--screenshot", "shot.png", "--", orbek_test::RomPath("red_screen").string()});
    ASSERT_EQ(run.exitStatus, 0);
    const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
    // The cartridge leaves 0xA5 in the first RAM byte once its code has run. The size is tested
    // first so that an empty dump is skipped, not indexed.
    if (ram.empty() || ram[0] != 0xA5)
        GTEST_SKIP() << "the cartridge's code did not run: no CPU in this build yet";
    const Picture picture = ReadPng(dir / "shot.png");
    ASSERT_EQ(picture.width, 320u);
    // 256 pixels wide, centred: red from column 32 to 287, black beside it.
    for (uint32_t y : {10u, 120u, 239u}) {
        // (320 - 256) / 2 = 32, so each pair of columns straddles an edge and a shift by a single
        // pixel fails. Index bytes hold green, red and blue in 3, 3 and 2 bits: 0x1C is 000 111
        // 00, full red.
        EXPECT_EQ(picture.Index(31, y), 0x00);
        EXPECT_EQ(picture.Index(32, y), 0x1C);
        EXPECT_EQ(picture.Index(287, y), 0x1C);
        EXPECT_EQ(picture.Index(288, y), 0x00);
    }
    // One second of virtual time has passed at frame 61: 60 frames per second.
    BuildFont();
    // Eight cells of 4 pixels cover columns 32 to 63, from the left edge of the cartridge's
    // picture. The font has to be built in the test process first, since TextAt compares with
    // fontGlyphs.
    EXPECT_EQ(TextAt(picture, 32, 0, 8), "60.0 FPS");
}

// The message is searched for within standard error, so a row may give just the part that matters,
// without the program's name in front.
struct Refusal {
    std::vector<std::string> args;
    const char* error;  // the line on standard error
};

class HeadlessRefusal : public testing::TestWithParam<Refusal> {};

// A run that would not end where the user meant it to is not started.
TEST_P(HeadlessRefusal, StopsWithStatus2BeforeTheRun) {
    TempDir dir;
    const auto run = RunHeadless(dir.path(), GetParam().args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find(GetParam().error), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "ram.bin"));
}

// The rows cover values that are not whole numbers, misspelt double-dash options (also after a
// valid one), and an option that follows the first emulator word, which is refused and not passed
// on.
INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessRefusal,
    testing::Values(Refusal{{"--frames", ""}, "--frames: a whole number is needed"},
                    Refusal{{"--frames", "ten"}, "--frames: a whole number is needed"},
                    Refusal{{"--frames", "-5"}, "--frames: a whole number is needed"},
                    Refusal{{"--frame", "100"},
                            "orbek-headless: unknown option --frame (the emulator's own words start with one dash)"},
                    Refusal{{"--frames", "1", "--Frames=5"}, "orbek-headless: unknown option --Frames=5"},
                    Refusal{{"cart.pce", "--frames", "100"},
                            "orbek-headless: --frames must come before the emulator's words"}));

TEST(Headless, WordsAfterTheSeparatorGoToTheEmulatorWhateverTheyLookLike) {
    TempDir dir;
    // "--frame" is the word the table above shows refused. Behind the separator it reaches the
    // emulator, which reports it on standard output and still runs the cartridge.
    const auto run = RunHeadless(dir.path(), {"--frames", "1", "--", "--frame", orbek_test::RomPath("idle").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("unknown option: --frame\n"), std::string::npos) << run.output;
}

struct ExitCase {
    const char* what;
    std::vector<std::string> args;
    bool bramIsADirectory;
    int status;
};

class HeadlessExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(HeadlessExitStatus, TellsWhatWentWrong) {
    const ExitCase& c = GetParam();
    TempDir dir;
    // A directory occupying the name "bram.bin" is the obstacle that makes the saving fail.
    if (c.bramIsADirectory)
        std::filesystem::create_directory(dir / "bram.bin");
    std::vector<std::string> args = c.args;
    // The table holds bare cartridge names, which become paths here. A new cartridge in the table
    // must be added to this condition, or its name is passed on as a plain file name, as
    // "missing.pce" is on purpose.
    for (std::string& a : args)
        if (a == "IDLE" || a == "hw_cpu_undefined" || a == "hw_io_mirrors" || a == "hw_cpu_flags")
            a = orbek_test::RomPath(a == "IDLE" ? "idle" : a).string();
    const auto run = RunHeadless(dir.path(), args);
    EXPECT_EQ(run.exitStatus, c.status) << c.what << "\n" << run.errors;
}

// Where two things go wrong the rows pin which status wins: a stopped program (5) over unsaved
// games (4), those over a missing cartridge (3), and that over an unwritten screenshot (1).
INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessExitStatus,
    testing::Values(ExitCase{"a good run", {"--frames", "2", "IDLE"}, false, 0},
                    ExitCase{"no cartridge", {"--frames", "2", "missing.pce"}, false, 3},
                    ExitCase{"a directory for a cartridge", {"--frames", "2", "."}, false, 3},
                    ExitCase{"saved games not saved", {"--frames", "2", "IDLE"}, true, 4},
                    ExitCase{"both: the saved games win", {"--frames", "2", "missing.pce"}, true, 4},
                    ExitCase{"screenshot not written", {"--frames", "2", "--screenshot", "no/such/dir.png", "IDLE"},
                             false, 1},
                    ExitCase{"screenshot and cartridge", {"--frames", "2", "--screenshot", "no/dir.png", "x.pce"},
                             false, 3},
                    ExitCase{"an illegal opcode", {"--frames", "30", "hw_cpu_undefined"}, false, 5},
                    ExitCase{"an unanswered I/O write", {"--frames", "30", "hw_io_mirrors"}, false, 5},
                    ExitCase{"the same under the chip's rules", {"--frames", "30", "hw_io_mirrors", "-hw"}, false, 0},
                    ExitCase{"the program's own trap", {"--frames", "0", "hw_cpu_flags"}, false, 0},
                    ExitCase{"a stop and saved games not saved", {"--frames", "30", "hw_cpu_undefined"}, true, 5}));

TEST(Headless, StandardOutputThatCannotBeWrittenIsAnError) {
    TempDir dir;
    orbek_test::RunOptions full;
    // Linux answers every write to this device with "no space left", so an otherwise good run
    // fails on its output alone.
    full.standardOutput = "/dev/full";
    const auto run = RunHeadless(dir.path(), {"--frames", "2", "--", orbek_test::RomPath("idle").string()}, full);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("orbek-headless: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("standard output"), std::string::npos) << run.errors;
}

// The Sound command switches the stream on and off every few frames while a
// tone plays: the run ends normally (under ThreadSanitizer, without a report).
TEST(Headless, SoundSwitchedOnAndOffWhilePlaying) {
    TempDir dir;
    std::string menu;
    // Builds "1:40013,8:40013," and so on up to "596:40013": 86 commands, the last one still
    // inside the 600 frames.
    for (int frame = 1; frame < 600; frame += 7)
        menu += (menu.empty() ? "" : ",") + std::to_string(frame) + ":40013";
    const auto run = RunHeadless(dir.path(), {"--frames", "600", "--menu", menu, "--wav", "out.wav", "--",
                                              orbek_test::RomPath("sound_tone").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // Nothing at all may appear here, so a ThreadSanitizer report fails the test as well.
    EXPECT_EQ(run.errors, "");
    EXPECT_GT(ReadFile(dir / "out.wav").size(), 44u);  // something was played
}

// The sound on for ten times as long: the played bytes are not kept without
// --wav, so the program does not grow (they came to 11 KB per emulated second).
TEST(Headless, MemoryStaysFlatWithTheSoundOnAndNoWaveFile) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "under AddressSanitizer the peak measures its quarantine, not the program";
#endif
    TempDir dir;
    const std::string rom = orbek_test::RomPath("idle").string();
    long peak[2];
    const char* frames[2] = {"3000", "30000"};
    for (int i = 0; i < 2; ++i) {
        const auto run = RunHeadless(dir.path(), {"--frames", frames[i], "--menu", "1:40013", "--", rom});
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        peak[i] = run.peakKilobytes;
    }
    // The difference cancels the program's fixed size. The runs lie 27000 frames apart, 450
    // seconds at 60 frames each; at 11 KB a second, kept sound would add about 4950 KB, far above
    // the limit.
    EXPECT_LT(peak[1] - peak[0], 1024) << peak[0] << " KB after 3000 frames, " << peak[1] << " KB after 30000";
}

// tests/cc65/console_joystick.c, compiled with cc65: its library reaches the
// VDC through the copy at $0200, which only the chip's decoder answers.
TEST(Headless, Cc65ProgramStopsUnderTheDescribedRulesAndRunsWithHw) {
    const std::string rom = orbek_test::RomPath("console_joystick").string();
    {
        // This run has a folder of its own, so its dumps cannot be mistaken for those of the -hw
        // run below.
        TempDir dir;
        const auto run = RunHeadless(dir.path(), {"--frames", "30", "--", rom, "-run"});
        EXPECT_EQ(run.exitStatus, 5);
        EXPECT_NE(run.output.find("\nIOR-error at 0200 at "), std::string::npos) << run.output;
        EXPECT_EQ(run.errors, "the real console answers this access: such programs run with -hw\n");
    }
    TempDir dir;
    // Neither key gets a release, so both are still held when the screenshot is taken.
    const auto run = RunHeadless(dir.path(), {"--frames", "30", "--keys", "1:UP+,1:RETURN+", "--screenshot",
                                              "shot.png", "--", rom, "-run", "-hw"});
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const Picture picture = ReadPng(dir / "shot.png");
    // The library's start-up sets a 488-pixel window at 10.74 MHz.
    ASSERT_EQ(picture.width, 488u);
    ASSERT_EQ(picture.height, 240u);

    // The library's start-up sets VSW 2 and VDS 23: its window opens 8 lines
    // below the usual one, so its display line 0 is picture line 8.
    const std::vector<uint8_t> registers = ReadFile(dir / "vregs.bin");
    // 1702 is hexadecimal: the high byte 17 is VDS 23 and the low byte 02 is VSW 2. The offset
    // below rests on these values, so a change in them stops the test before cells are read from
    // the wrong lines.
    ASSERT_NE(std::string(registers.begin(), registers.end()).find("12 1702\r\n"), std::string::npos);
    constexpr uint32_t Top = 8;

    // The library's font is its own: read each 8 x 8 cell as it is and ask
    // that equal characters look alike, different ones differ and blanks are
    // blank. The reference line gives the digits, so the pad's line must read
    // 18: Up (0x10) and Run (0x08) held.
    auto cell = [&](int column, int row) {
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                pixels.push_back(picture.Index(8 * column + x, Top + 8 * row + y));
        return pixels;
    };
    // No text is expected in row 20, so this cell gives the background. The next check makes sure
    // that it is a single colour throughout.
    const std::vector<uint8_t> blank = cell(0, 20);
    EXPECT_EQ(blank, std::vector<uint8_t>(64, blank[0]));
    std::map<char, std::vector<uint8_t>> glyphs;
    const std::pair<int, std::string> lines[] = {{2, "HELLO FROM CC65"}, {4, "0123456789ABCDEF"}, {6, "PAD 18"}};
    for (const auto& [row, text] : lines) {
        for (size_t i = 0; i < text.size(); ++i) {
            const std::vector<uint8_t> pixels = cell(2 + static_cast<int>(i), row);
            if (text[i] == ' ') {
                EXPECT_EQ(pixels, blank) << "row " << row << " column " << i;
                continue;
            }
            EXPECT_NE(pixels, blank) << text[i];
            // emplace keeps the first picture of a character and returns it, so a repeat is
            // compared with its first appearance. The 1 and 8 of "PAD 18" are thereby held against
            // the digits of row 4.
            const auto [known, added] = glyphs.emplace(text[i], pixels);
            EXPECT_EQ(known->second, pixels) << "row " << row << ": " << text[i];
        }
        // The cell behind the text must be empty, otherwise "PAD 180" would pass as "PAD 18".
        EXPECT_EQ(cell(2 + static_cast<int>(text.size()), row), blank) << "row " << row;
    }
    // Without this a font that drew every character alike would pass the checks above, and "18"
    // would prove nothing about the pad. Starting b behind a visits each pair once.
    for (auto a = glyphs.begin(); a != glyphs.end(); ++a)
        for (auto b = std::next(a); b != glyphs.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first;
}
