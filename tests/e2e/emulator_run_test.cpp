// orbek-headless runs, each in a fresh directory: what it prints and the dump
// files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::RunHeadless;
using orbek_test::TempDir;
using orbek_test::WriteFile;

// Starts the program in a temporary directory and judges it from outside: by exit status, by
// printed lines and by the files left behind. RunHeadless finishes before anything is checked, so
// the helpers look at a completed run. ExpectLinesInOrder searches its output, and ExpectDumpFiles
// its directory. Many of the runs end with status 3 because no cartridge could be loaded, and the
// dumps are still expected of them.
void ExpectDumpFiles(const TempDir& dir) {
    // vregs.bin is text, 20 lines of nine characters: a number two columns wide, a space, four
    // digits, CR and LF.
    const struct {
        const char* name;
        size_t size;
    } files[] = {{"vram.bin", 65536}, {"vregs.bin", 20 * 9}, {"bram.bin", 8192}, {"ram.bin", 8192}};
    for (const auto& f : files) {
        // ASSERT leaves this helper only, not the test that called it; it keeps file_size from
        // throwing on a file that is not there.
        ASSERT_TRUE(std::filesystem::is_regular_file(dir / f.name)) << f.name;
        EXPECT_EQ(std::filesystem::file_size(dir / f.name), f.size) << f.name;
    }
    const std::vector<uint8_t> vregs = ReadFile(dir / "vregs.bin");
    const std::string text(vregs.begin(), vregs.end());
    // Two whole lines and the start of the third make up 9 + 9 + 2 = 20 characters. The zeros hold
    // because the callers' runs load no cartridge.
    EXPECT_EQ(text.substr(0, 20), " 0 0000\r\n 1 0000\r\n 2");
    EXPECT_EQ(text.substr(text.size() - 9), "19 0000\r\n");
}

// The lines of output in order, each once, possibly among others.
void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        // The newline makes the match end where the printed line ends, while text may still
        // precede it. An entry may itself hold a newline, as the folder.pce case does, and then
        // asks for two adjacent lines.
        const size_t found = output.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << line << "\" in:\n" << output;
        at = found + line.size() + 1;
    }
}

TEST(HeadlessRun, NoWordsOpensTheDefaultCartridgeAndWritesTheDumps) {
    TempDir dir;
    const auto r = RunHeadless(dir.path(), {});
    EXPECT_EQ(r.exitStatus, 3);  // no cartridge loaded
    ExpectLinesInOrder(r.output, {"opening cart.pce...", "error loading file !", "error: cart.pce: not found"});
    ExpectDumpFiles(dir);
}

TEST(HeadlessRun, MissingCartridgeIsReportedInOrderWithoutAStopLine) {
    TempDir dir;
    const auto r = RunHeadless(dir.path(), {"--", "nothing.pce", "-run"});
    EXPECT_EQ(r.exitStatus, 3);
    ExpectLinesInOrder(r.output, {"opening nothing.pce...", "error loading file !", "error: nothing.pce: not found"});
    EXPECT_EQ(r.output.find("Illegal opcode"), std::string::npos);
    ExpectDumpFiles(dir);
}

TEST(HeadlessRun, TheSecondOfTwoPathsIsOpened) {
    TempDir dir;
    const auto r = RunHeadless(dir.path(), {"--frames", "1", "first.pce", RomPath("idle").string()});
    EXPECT_EQ(r.exitStatus, 0);
    ExpectLinesInOrder(r.output, {"opening " + RomPath("idle").string() + "...", "reading 1 pages ..."});
    EXPECT_EQ(r.output.find("first.pce"), std::string::npos);
}

TEST(HeadlessRun, UnknownOptionsAreNamedAndIgnored) {
    TempDir dir;
    // -JP is accepted without a message. -run2 shows that a known option followed by more
    // characters is not taken for that option.
    const auto r = RunHeadless(dir.path(), {"-Fast", "-JP", "-run2", "missing.pce"});
    EXPECT_EQ(r.exitStatus, 3);
    ExpectLinesInOrder(r.output, {"unknown option: -Fast", "unknown option: -run2", "opening missing.pce..."});
    EXPECT_EQ(r.output.find("unknown option: -JP"), std::string::npos);
    ExpectDumpFiles(dir);
}

struct BadCartridge {
    const char* name;
    size_t size;  // SIZE_MAX: a directory
    // Fills the whole file, not only its first byte.
    uint8_t first;
    const char* line;  // what the loader says after "opening ..."
};

class HeadlessBadCartridge : public testing::TestWithParam<BadCartridge> {};

TEST_P(HeadlessBadCartridge, SaysWhatIsWrongAndStillWritesTheDumps) {
    const BadCartridge& c = GetParam();
    TempDir dir;
    // Tested first because a vector of SIZE_MAX bytes cannot be built.
    if (c.size == SIZE_MAX)
        std::filesystem::create_directory(dir / c.name);
    else
        WriteFile(dir / c.name, std::vector<uint8_t>(c.size, c.first));
    const auto r = RunHeadless(dir.path(), {c.name, "-run"});
    EXPECT_EQ(r.exitStatus, 3);
    ExpectLinesInOrder(r.output, {std::string("opening ") + c.name + "...", c.line});
    EXPECT_EQ(r.output.find("reading"), std::string::npos);
    ExpectDumpFiles(dir);
}

// The sizes lie on both sides of what loads: 0, 1 and 512 bytes are less than one page of 8192,
// and 248 pages are one more than the 247 allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessBadCartridge,
    testing::Values(BadCartridge{"folder.pce", SIZE_MAX, 0, "error loading file !\nerror: folder.pce: is a directory"},
                    BadCartridge{"empty.pce", 0, 0, "error: empty.pce holds no 8 KB page"},
                    BadCartridge{"one.pce", 1, 0x20, "error: one.pce holds no 8 KB page"},
                    BadCartridge{"header.pce", 512, 0x00, "error: header.pce holds no 8 KB page"},
                    BadCartridge{"big.pce", 248 * 8192, 0x00,
                                 "error: big.pce has 248 pages, more than the 247 that fit"}));

TEST(HeadlessRun, OpensAPathWithSpacesAndNonAsciiCharacters) {
    TempDir dir;
    const std::string name = "Süper Gäme ★.pce";
    std::filesystem::copy_file(RomPath("idle"), dir / name);
    const auto r = RunHeadless(dir.path(), {"--frames", "1", name});
    EXPECT_EQ(r.exitStatus, 0);
    ExpectLinesInOrder(r.output, {"opening " + name + "...", "reading 1 pages ..."});
}

TEST(HeadlessRun, UnreadableAndOversizedBackupRam) {
    {
        TempDir dir;
        std::filesystem::create_directory(dir / "bram.bin");  // unreadable, and cannot be replaced
        const auto r = RunHeadless(dir.path(), {"missing.pce", "-run"});
        // The cartridge is missing too, which alone gives 3; the failed save takes precedence.
        EXPECT_EQ(r.exitStatus, 4);
        EXPECT_EQ(r.errors,
                  "cannot save the backup RAM to bram.bin: bram.bin: is a directory; the previous file is kept\n");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "bram.bin"));
        EXPECT_EQ(std::filesystem::file_size(dir / "ram.bin"), 8192u);
    }
    {
        TempDir dir;
        std::vector<uint8_t> big(9000, 0x33);
        // With this mark at the start the data counts as formatted, so the saved page can be
        // compared with the input unchanged.
        big[0] = 'H', big[1] = 'U', big[2] = 'B', big[3] = 'M';
        WriteFile(dir / "bram.bin", big);
        const auto r = RunHeadless(dir.path(), {"missing.pce", "-run"});
        // The cut to 8192 bytes is no failure of the save, so only the missing cartridge shows in
        // the status.
        EXPECT_EQ(r.exitStatus, 3);
        EXPECT_EQ(r.errors, "bram.bin is larger than 8 KB; kept as bram.bin.bak\n");
        EXPECT_EQ(ReadFile(dir / "bram.bin"), std::vector<uint8_t>(big.begin(), big.begin() + 8192));
        EXPECT_EQ(ReadFile(dir / "bram.bin.bak"), big);
    }
}

TEST(HeadlessRun, DumpFilesThatCannotBeCreatedAreSkippedSilently) {
    TempDir dir;
    std::vector<uint8_t> saved(8192, 0x77);
    std::copy_n("HUBM", 4, saved.begin());  // formatted: saved as it was read
    WriteFile(dir / "bram.bin", saved);
    for (const char* name : {"ram.bin", "vram.bin", "vregs.bin"})
        std::filesystem::create_directory(dir / name);
    const auto r = RunHeadless(dir.path(), {"missing.pce", "-run"});
    EXPECT_EQ(r.exitStatus, 3);
    // Unlike a failed save of bram.bin, a failed dump gives neither a message nor a status of its
    // own.
    EXPECT_EQ(r.errors, "");
    ExpectLinesInOrder(r.output, {"opening missing.pce...", "error loading file !"});
    EXPECT_EQ(ReadFile(dir / "bram.bin"), saved);
}

}  // namespace
