/*
 * Checks how command-line words become the global `options`, and what a whole emulator run prints
 * and leaves on disk. The table cases hand ParseOptions an argument vector while standard output
 * is captured, then compare the options and the pad of a console built from them. RunWith drives
 * RunEmulator in this process instead, and its tests compare the printed text and the dump files.
 * Those tests enter a temporary directory first, because the dumps are read back by relative name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "frontend/emulator_run.h"
#include "support/fresh_console.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::ScopedCwd;
using orbek_test::TempDir;

struct OptionsCase {
    std::vector<const char*> words;
    // Expected cartridge path: the last non-option word, or "cart.pce" when there is none.
    const char* path;
    // 1 by default and after "-debug", 0 after "-run".
    uint8_t startMode;
    uint8_t region;
    // The pad's mode once a console is built: 2 with analog on, 0 after "-noanalog". The test also
    // derives its starting value of options.analog from it.
    uint16_t joypadMode;
    const char* output;
};

class ParseOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, FillsTheOptions) {
    const OptionsCase& c = GetParam();
    // The program name takes slot 0, so the case's words start at index 1 as in a real argument
    // vector.
    std::vector<const char*> argv{"orbek"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    options.region = 0x55;  // neither value: each option must be set
    // Starts analog at the opposite of the expected result: a case expecting mode 0 begins with
    // true, one expecting 2 with false. A parser that left the field alone would fail either way.
    options.analog = c.joypadMode == 0;
    testing::internal::CaptureStdout();
    ParseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_STREQ(options.cartridgePath, c.path);
    EXPECT_FALSE(options.cartridgePathRejected);
    EXPECT_EQ(options.startMode, c.startMode);
    EXPECT_EQ(options.region, c.region);
    // The pad of a console made with them: the region it reads back, and whether it is scanned.
    const orbek_test::FreshConsole fresh(ConsoleOptions{Rules::Described, options.region, options.analog});
    EXPECT_EQ(fresh.con.pad.region, c.region);
    EXPECT_EQ(fresh.con.pad.JoypadMode, c.joypadMode);
}

// Conflicting options and repeated paths resolve to the last one, so "-run" then "-debug" gives
// start mode 1. Options match as whole words in any letter case, which is why "-runx" is reported,
// and a lone "-" counts as an unknown option rather than a path.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsTest,
    testing::Values(OptionsCase{{}, "cart.pce", 1, 0x40, 2, ""},
                    OptionsCase{{"a.pce", "b.pce"}, "b.pce", 1, 0x40, 2, ""},
                    OptionsCase{{"-run"}, "cart.pce", 0, 0x40, 2, ""},
                    OptionsCase{{"-RuN"}, "cart.pce", 0, 0x40, 2, ""},
                    OptionsCase{{"-runx"}, "cart.pce", 1, 0x40, 2, "unknown option: -runx\n"},
                    OptionsCase{{"-run", "-debug"}, "cart.pce", 1, 0x40, 2, ""},
                    OptionsCase{{"-jp"}, "cart.pce", 1, 0x00, 2, ""},
                    OptionsCase{{"-JP", "-us"}, "cart.pce", 1, 0x40, 2, ""},
                    OptionsCase{{"-noanalog"}, "cart.pce", 1, 0x40, 0, ""},
                    OptionsCase{{"-noanalog", "-ANALOG"}, "cart.pce", 1, 0x40, 2, ""},
                    OptionsCase{{"-x", "game.pce", "-"}, "game.pce", 1, 0x40, 2,
                                "unknown option: -x\nunknown option: -\n"},
                    OptionsCase{{"my game.pce", "-run"}, "my game.pce", 0, 0x40, 2, ""}));

TEST(ParseOptions, RefusesAPathTooLongInsteadOfCuttingIt) {
    // 255 is the shortest refused length and 254 the longest accepted, so the two strings sit on
    // either side of the limit.
    const std::string longPath(255, 'a');
    const std::string fits(254, 'b');
    {
        const char* argv[] = {"orbek", longPath.c_str()};
        testing::internal::CaptureStdout();
        ParseOptions(2, argv);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "cartridge path too long (255 characters, at most 254): " + longPath + "\n");
        EXPECT_TRUE(options.cartridgePathRejected);
    }
    {
        const char* argv[] = {"orbek", longPath.c_str(), fits.c_str()};
        testing::internal::CaptureStdout();
        ParseOptions(3, argv);
        // Ends the capture and drops the refusal message, which the block above already compared.
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(options.cartridgePathRejected);  // a later path replaces the refused one
        EXPECT_EQ(options.cartridgePath, fits);
    }
}

// The emulator run in this process, in a fresh directory.
std::string RunWith(const std::vector<const char*>& words) {
    std::vector<const char*> argv{"orbek"};
    argv.insert(argv.end(), words.begin(), words.end());
    testing::internal::CaptureStdout();
    // A non-fatal check, so the capture is still ended and the output returned when the exit code
    // is wrong.
    EXPECT_EQ(RunEmulator(static_cast<int>(argv.size()), argv.data()), 0);
    return testing::internal::GetCapturedStdout();
}

TEST(RunEmulator, NoArgumentsIsADebugStartOfCartPceAndWritesTheDumps) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(RunWith({}), "opening cart.pce...\nerror loading file !\nerror: cart.pce: not found\n");
    EXPECT_EQ(options.startMode, 1);
    EXPECT_EQ(ReadFile("vram.bin"), std::vector<uint8_t>(65536, 0));
    EXPECT_EQ(ReadFile("ram.bin"), std::vector<uint8_t>(8192, 0));
    std::vector<uint8_t> bram(8192, 0);
    const uint8_t header[] = {'H', 'U', 'B', 'M', 0x00, 0xA0, 0x10, 0x80};
    std::copy(std::begin(header), std::end(header), bram.begin());
    // Backup RAM starts with the eight header bytes and is zero from there on, unlike the two
    // all-zero dumps above.
    EXPECT_EQ(ReadFile("bram.bin"), bram);
    std::string vregs;
    for (int r = 0; r < 20; ++r) {
        char line[16];
        // %2i pads to two columns: register 5 gives " 5 0000" and register 12 gives "12 0000",
        // each ended by a carriage return and line feed.
        std::snprintf(line, sizeof line, "%2i 0000\r\n", r);
        vregs += line;
    }
    const std::vector<uint8_t> file = ReadFile("vregs.bin");
    EXPECT_EQ(std::string(file.begin(), file.end()), vregs);
}

TEST(RunEmulator, RefusedPathRunsAsAMissingCartridge) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string longPath(300, 'c');
    // A refused path prints neither the "opening" line nor the final "not found" line seen for
    // cart.pce, yet the run still returns 0.
    EXPECT_EQ(RunWith({longPath.c_str(), "-run"}),
              "cartridge path too long (300 characters, at most 254): " + longPath + "\nerror loading file !\n");
    EXPECT_EQ(ReadFile("ram.bin").size(), 8192u);
}

TEST(RunEmulator, KeepsSavedGamesAcrossRuns) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // The first run creates bram.bin with its header, which the next lines edit.
    RunWith({});
    std::vector<uint8_t> saved = ReadFile("bram.bin");
    // Offset 100 lies past the eight header bytes, so the header stays intact.
    saved[100] = 0x5A;  // as a game would have left it
    orbek_test::WriteFile("bram.bin", saved);
    RunWith({"-run"});
    EXPECT_EQ(ReadFile("bram.bin"), saved);
}

}  // namespace
