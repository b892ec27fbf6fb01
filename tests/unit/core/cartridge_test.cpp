#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "core/cartridge.h"
#include "support/fresh_console.h"

using orbek_test::FreshConsole;
#include "core/memory_map.h"
#include "support/test_support.h"

namespace {

using orbek_test::TempDir;
using orbek_test::WriteFile;

constexpr size_t Page = 8192;

// A file whose byte i is (i / 8192) + 1 past the first byte, so every page is
// recognisable, with a chosen first byte.
std::vector<uint8_t> ImageBytes(size_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i / Page + 1);
    if (size)
        bytes[0] = first;
    return bytes;
}

struct Loaded {
    bool ok;
    std::string output;
};

Loaded Load(Console& con, const std::filesystem::path& file) {
    InitMemoryMap(con);
    testing::internal::CaptureStdout();
    const bool ok = LoadCartridge(orbek_test::NarrowPath(file).c_str());
    return {ok, testing::internal::GetCapturedStdout()};
}

struct HeaderCase {
    size_t size;
    uint8_t first;
    int32_t pages;
    size_t start;  // file offset of page 0
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, FirstByteAndSizeDecideTheHeader) {
    const HeaderCase& c = GetParam();
    TempDir dir;
    const std::vector<uint8_t> bytes = ImageBytes(c.size, c.first);
    WriteFile(dir / "cart.pce", bytes);
    const Loaded r = Load(con, dir / "cart.pce");
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(con.cartridge.pageCount, c.pages);
    EXPECT_EQ(r.output, "opening " + (dir / "cart.pce").string() + "...\nreading " + std::to_string(c.pages) +
                            " pages ...\n");
    for (int32_t k = 0; k < c.pages; ++k) {
        const size_t offset = c.start + k * Page + 100;  // away from the first byte
        const uint8_t expected = offset < bytes.size() ? bytes[offset] : 0;
        ASSERT_EQ(con.bankTables.readBank[k][100], expected) << "page " << k;
    }
    EXPECT_EQ(con.machine.mpr[7], 0);
    FreeCartridge(con);
}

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
    TempDir dir;
    WriteFile(dir / "cart.pce", ImageBytes(c.pages * Page, 0xFF));
    ASSERT_TRUE(Load(con, dir / "cart.pce").ok);
    const uint8_t* expected = c.page < 0 ? con.scratchPage : con.cartridge.pages + c.page * Page;
    EXPECT_EQ(con.bankTables.readBank[c.bank], expected);
    EXPECT_EQ(con.bankTables.writeBank[c.bank], con.scratchPage);
    FreeCartridge(con);
}

INSTANTIATE_TEST_SUITE_P(Table, MirrorTest,
                         testing::Values(MirrorCase{64, 0x3F, 63}, MirrorCase{64, 0x40, 32},
                                         MirrorCase{64, 0x5F, 63}, MirrorCase{64, 0x60, -1},
                                         MirrorCase{32, 0x40, 16}, MirrorCase{32, 0x4F, 31},
                                         MirrorCase{32, 0x50, -1}, MirrorCase{32, 0x20, -1},
                                         MirrorCase{1, 0x40, 0}, MirrorCase{1, 0x41, -1},
                                         MirrorCase{65, 0x40, 64}, MirrorCase{65, 0x41, -1}, MirrorCase{65, 0x5F, -1},
                                         MirrorCase{65, 0x3F, 63}));

struct RefusedCase {
    const char* name;
    size_t size;      // bytes written; SIZE_MAX: a directory, Fifo: a FIFO
    uint8_t first;
    const char* message;  // the line after "opening ..."
};

constexpr size_t Fifo = SIZE_MAX - 1;

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, PrintsWhyAndMapsNothing) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    const auto file = dir / c.name;
    if (c.size == SIZE_MAX)
        std::filesystem::create_directory(file);
#ifndef _WIN32
    else if (c.size == Fifo)
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);  // opening it for reading must not wait for a writer
#endif
    else if (c.size != 0 || std::string(c.name) != "missing.pce")
        WriteFile(file, ImageBytes(c.size, c.first));
    const Loaded r = Load(con, file);
    EXPECT_FALSE(r.ok);
    std::string message = c.message;
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, file.string());
    EXPECT_EQ(r.output, "opening " + file.string() + "...\n" + message);
    for (int bank = 0; bank < 0xF7; ++bank)
        ASSERT_EQ(con.bankTables.readBank[bank], con.scratchPage) << "bank " << bank;
    EXPECT_EQ(con.cartridge.pages, nullptr);
}

const RefusedCase RefusedCases[] = {
    {"missing.pce", 0, 0, "error loading file !\nerror: %s: not found\n"},
    {"folder.pce", SIZE_MAX, 0, "error loading file !\nerror: %s: is a directory\n"},
#ifndef _WIN32  // no FIFOs on Windows
    {"fifo.pce", Fifo, 0, "error loading file !\nerror: %s: not a regular file\n"},
#endif
    {"empty.pce", 0, 0, "error: %s holds no 8 KB page\n"},
    {"one.pce", 1, 0x20, "error: %s holds no 8 KB page\n"},
    {"header.pce", 512, 0x00, "error: %s holds no 8 KB page\n"},
    {"big.pce", 248 * Page, 0x00, "error: %s has 248 pages, more than the 247 that fit\n"},
    {"huge.pce", 512 + 255 * Page, 0xFF, "error: %s has 255 pages, more than the 247 that fit\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedTest, testing::ValuesIn(RefusedCases));

// Sizes past what a 32-bit long holds, as sparse files.
TEST(Cartridge, FilesOfGigabytesAreCountedInFull) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    const auto file = dir / "giant.pce";
    WriteFile(file, {0x00});
    for (const uint64_t gigabytes : {3, 5}) {
        std::filesystem::resize_file(file, gigabytes << 30);
        const Loaded r = Load(con, file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.output, "opening " + file.string() + "...\nerror: " + file.string() + " has " +
                                std::to_string(gigabytes << 17) + " pages, more than the 247 that fit\n");
    }
}

TEST(Cartridge, OpensPathsWithSpacesAndNonAsciiCharacters) {
    FreshConsole fresh;
    Console& con = fresh.con;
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
    const Loaded r = Load(con, file);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(con.cartridge.pageCount, 2);
    FreeCartridge(con);
}

TEST(Cartridge, RomStaysUnchangedByWrites) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    WriteFile(dir / "cart.pce", ImageBytes(2 * Page, 0x00));
    ASSERT_TRUE(Load(con, dir / "cart.pce").ok);
    con.machine.mpr[2] = 0x01;
    const uint8_t before = ReadMemory(con, 0x4010);
    WriteMemory(con, 0x4010, static_cast<uint8_t>(before + 1));
    EXPECT_EQ(ReadMemory(con, 0x4010), before);
    EXPECT_EQ(con.scratchPage[0x10], static_cast<uint8_t>(before + 1));
    FreeCartridge(con);
}

}  // namespace
