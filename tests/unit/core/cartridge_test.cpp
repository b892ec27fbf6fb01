// HuCard images: the console maps the pages of an image's bytes, or refuses
// them and maps nothing; the emulator run reads the file and says what it
// loaded or why it could not.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/memory_map.h"
#include "frontend/emulator_run.h"
#include "support/fresh_console.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

using orbek_test::FreshConsole;
using orbek_test::TempDir;
using orbek_test::WriteFile;

constexpr size_t Page = 8192;

// A file whose byte i is (i / 8192) + 1 past the first byte, so every page is
// recognisable, with a chosen first byte.
std::vector<uint8_t> ImageBytes(size_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i / Page + 1);
    // An empty image has no first byte to set, and indexing an empty vector is undefined.
    if (size)
        bytes[0] = first;
    return bytes;
}

// What the emulator run prints while it loads the file: a debug start, which
// loads and resets without running, in a directory of its own for the dumps.
std::string LoadingText(const std::filesystem::path& file) {
    TempDir dir;
    orbek_test::ScopedCwd cwd(dir.path());
    const std::string path = orbek_test::NarrowPath(file);
    const char* argv[] = {"orbek", path.c_str()};
    testing::internal::CaptureStdout();
    RunEmulator(2, argv);
    return testing::internal::GetCapturedStdout();
}

std::string Loaded(const std::filesystem::path& file, int32_t pages) {
    return "opening " + orbek_test::NarrowPath(file) + "...\nreading " + std::to_string(pages) + " pages ...\n";
}

void ExpectNothingMapped(const Console& con) {
    for (int bank = 0; bank < 0xF7; ++bank)
        ASSERT_EQ(con.bankTables.readBank[bank], con.scratchPage) << "bank " << bank;
    EXPECT_EQ(con.cartridge.pages, nullptr);
    EXPECT_EQ(con.cartridge.pageCount, 0);
}

struct HeaderCase {
    size_t size;
    uint8_t first;
    // The page count expected after any header has been taken off.
    int32_t pages;
    size_t start;  // file offset of page 0
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, FirstByteAndSizeDecideTheHeader) {
    const HeaderCase& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    const std::vector<uint8_t> bytes = ImageBytes(c.size, c.first);
    ASSERT_EQ(LoadCartridge(con, bytes), CartridgeProblem::None);
    ASSERT_EQ(con.cartridge.pageCount, c.pages);
    for (int32_t k = 0; k < c.pages; ++k) {
        const size_t offset = c.start + k * Page + 100;  // away from the first byte
        const uint8_t expected = offset < bytes.size() ? bytes[offset] : 0;
        ASSERT_EQ(con.bankTables.readBank[k][100], expected) << "page " << k;
    }
    EXPECT_EQ(con.machine.mpr[7], 0);

    TempDir dir;
    WriteFile(dir / "cart.pce", bytes);
    EXPECT_EQ(LoadingText(dir / "cart.pce"), Loaded(dir / "cart.pce", c.pages));
    EXPECT_TRUE(runOutcome.cartridgeLoaded);
}

// The rows fit one rule: a nonzero first byte n means a 512-byte header if 512 + n * 8192 bytes
// fit in the file. For 262144 bytes, 0x1F needs 254464 and fits, leaving 31 pages; 0x20 needs
// 262656 and does not. In the sixth row 3 pages would need 25088 of only 20992 bytes, so the file
// is headerless with 2 whole pages.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderTest,
    testing::Values(HeaderCase{512 + 32 * Page, 0x20, 32, 512},  // headered
                    HeaderCase{32 * Page, 0x1F, 31, 512},        // taken as headered by the size rule
                    HeaderCase{32 * Page, 0x00, 32, 0},          // headerless
                    HeaderCase{32 * Page, 0x20, 32, 0},
                    HeaderCase{Page + 300, 0x07, 1, 0},          // trailing bytes ignored
                    HeaderCase{512 + 2 * Page + 4096, 0x03, 2, 0},  // shorter than its header claims: headerless
                    HeaderCase{MaxCartridgePages * Page, 0x00, MaxCartridgePages, 0}));

struct MirrorCase {
    int32_t pages;
    int bank;
    int page;  // -1: the scratch page
};

class MirrorTest : public testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTest, SmallImagesShowTheirUpperHalfAgainAtBank0x40) {
    const MirrorCase& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    ASSERT_EQ(LoadCartridge(con, ImageBytes(c.pages * Page, 0xFF)), CartridgeProblem::None);
    const uint8_t* expected = c.page < 0 ? con.scratchPage : con.cartridge.pages + c.page * Page;
    EXPECT_EQ(con.bankTables.readBank[c.bank], expected);
    EXPECT_EQ(con.bankTables.writeBank[c.bank], con.scratchPage);
}

INSTANTIATE_TEST_SUITE_P(Table, MirrorTest,
                         testing::Values(MirrorCase{64, 0x3F, 63}, MirrorCase{64, 0x40, 32},
                                         MirrorCase{64, 0x5F, 63}, MirrorCase{64, 0x60, -1},
                                         MirrorCase{32, 0x40, 16}, MirrorCase{32, 0x4F, 31},
                                         MirrorCase{32, 0x50, -1}, MirrorCase{32, 0x20, -1},
                                         MirrorCase{1, 0x40, 0}, MirrorCase{1, 0x41, -1},
                                         MirrorCase{65, 0x40, 64}, MirrorCase{65, 0x41, -1}, MirrorCase{65, 0x5F, -1},
                                         MirrorCase{65, 0x3F, 63}));

// Images whose bytes hold no page, or more than fit.
struct RefusedImageCase {
    const char* name;
    size_t size;
    uint8_t first;
    CartridgeProblem problem;
    const char* message;  // the line after "opening ..."
};

class RefusedImageTest : public testing::TestWithParam<RefusedImageCase> {};

TEST_P(RefusedImageTest, SaysWhyAndMapsNothing) {
    const RefusedImageCase& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    const std::vector<uint8_t> bytes = ImageBytes(c.size, c.first);
    EXPECT_EQ(LoadCartridge(con, bytes), c.problem);
    ExpectNothingMapped(con);

    TempDir dir;
    const auto file = dir / c.name;
    WriteFile(file, bytes);
    std::string message = c.message;
    message.replace(message.find("%s"), 2, file.string());
    EXPECT_EQ(LoadingText(file), "opening " + file.string() + "...\n" + message);
    EXPECT_FALSE(runOutcome.cartridgeLoaded);
}

const RefusedImageCase RefusedImages[] = {
    {"empty.pce", 0, 0, CartridgeProblem::NoPage, "error: %s holds no 8 KB page\n"},
    {"one.pce", 1, 0x20, CartridgeProblem::NoPage, "error: %s holds no 8 KB page\n"},
    {"header.pce", 512, 0x00, CartridgeProblem::NoPage, "error: %s holds no 8 KB page\n"},
    {"big.pce", 248 * Page, 0x00, CartridgeProblem::TooManyPages,
     "error: %s has 248 pages, more than the 247 that fit\n"},
    {"huge.pce", 512 + 255 * Page, 0xFF, CartridgeProblem::TooManyPages,
     "error: %s has 255 pages, more than the 247 that fit\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedImageTest, testing::ValuesIn(RefusedImages));

// Paths the run cannot read an image from.
struct RefusedFileCase {
    const char* name;
    size_t size;          // SIZE_MAX: a directory, Fifo: a FIFO, 0: nothing there
    const char* message;  // the line after "opening ..."
};

// Like SIZE_MAX, a marker and not a length; it must be handled before anything tries to build an
// image of that size.
constexpr size_t Fifo = SIZE_MAX - 1;

class RefusedFileTest : public testing::TestWithParam<RefusedFileCase> {};

TEST_P(RefusedFileTest, SaysWhy) {
    const RefusedFileCase& c = GetParam();
    TempDir dir;
    const auto file = dir / c.name;
    if (c.size == SIZE_MAX) {
        std::filesystem::create_directory(file);
#ifndef _WIN32
    } else if (c.size == Fifo) {
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);  // opening it for reading must not wait for a writer
#endif
    }
    std::string message = c.message;
    message.replace(message.find("%s"), 2, file.string());
    EXPECT_EQ(LoadingText(file), "opening " + file.string() + "...\n" + message);
    EXPECT_FALSE(runOutcome.cartridgeLoaded);
}

const RefusedFileCase RefusedFiles[] = {
    {"missing.pce", 0, "error loading file !\nerror: %s: not found\n"},
    {"folder.pce", SIZE_MAX, "error loading file !\nerror: %s: is a directory\n"},
#ifndef _WIN32  // no FIFOs on Windows
    {"fifo.pce", Fifo, "error loading file !\nerror: %s: not a regular file\n"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedFileTest, testing::ValuesIn(RefusedFiles));

TEST(Cartridge, ARefusedImageLeavesTheLoadedOneInPlace) {
    FreshConsole fresh;
    Console& con = fresh.con;
    ASSERT_EQ(LoadCartridge(con, ImageBytes(2 * Page, 0x00)), CartridgeProblem::None);
    const uint8_t* pages = con.cartridge.pages;
    const uint32_t crc = con.cartridge.crc32;
    EXPECT_EQ(LoadCartridge(con, ImageBytes(248 * Page, 0x00)), CartridgeProblem::TooManyPages);
    EXPECT_EQ(LoadCartridge(con, {}), CartridgeProblem::NoPage);
    EXPECT_EQ(con.cartridge.pages, pages);
    EXPECT_EQ(con.cartridge.pageCount, 2);
    EXPECT_EQ(con.cartridge.crc32, crc);
    EXPECT_EQ(con.bankTables.readBank[1], pages + Page);
}

// Sizes past what a 32-bit long holds, as sparse files.
TEST(Cartridge, FilesOfGigabytesAreCountedInFull) {
    TempDir dir;
    const auto file = dir / "giant.pce";
    WriteFile(file, {0x00});
    for (const uint64_t gigabytes : {3, 5}) {
        EXPECT_EQ(LayoutOf(gigabytes << 30, 0x00).pageCount, gigabytes << 17);
        std::filesystem::resize_file(file, gigabytes << 30);
        EXPECT_EQ(LoadingText(file), "opening " + file.string() + "...\nerror: " + file.string() + " has " +
                                         std::to_string(gigabytes << 17) + " pages, more than the 247 that fit\n");
        EXPECT_FALSE(runOutcome.cartridgeLoaded);
    }
}

TEST(Cartridge, OpensPathsWithSpacesAndNonAsciiCharacters) {
    TempDir dir;
#ifdef _WIN32
    // Paths reach the program in the ANSI code page (the A functions), so only
    // that code page's letters (Western: 1252, as in Wine).
    const std::filesystem::path name = u8"Ünïcødé.pce";
#else
    const std::filesystem::path name = u8"Ünïcødé ゲーム.pce";
#endif
    const auto file = dir.path() / "My Games" / name;
    std::filesystem::create_directory(dir / "My Games");
    WriteFile(file, ImageBytes(2 * Page, 0x00));
    EXPECT_EQ(LoadingText(file), Loaded(file, 2));
    EXPECT_TRUE(runOutcome.cartridgeLoaded);
}

TEST(Cartridge, RomStaysUnchangedByWrites) {
    FreshConsole fresh;
    Console& con = fresh.con;
    ASSERT_EQ(LoadCartridge(con, ImageBytes(2 * Page, 0x00)), CartridgeProblem::None);
    con.machine.mpr[2] = 0x01;
    const uint8_t before = ReadMemory(con, 0x4010);
    WriteMemory(con, 0x4010, static_cast<uint8_t>(before + 1));
    EXPECT_EQ(ReadMemory(con, 0x4010), before);
    EXPECT_EQ(con.scratchPage[0x10], static_cast<uint8_t>(before + 1));
}

}  // namespace
