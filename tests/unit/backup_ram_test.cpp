/*
 * Checks that the backup RAM page is loaded from bram.bin and saved back to it, and that the first
 * RAM page is dumped to ram.bin. Each test enters a temporary directory of its own, puts a file, a
 * directory or nothing at the names used, calls LoadBackupRam or SaveMemoryDumps, and compares
 * memory with the disk. The file names are relative, so the directory must be entered before
 * either call. bramPage and ramBlock are shared by the tests, which set the bytes their
 * comparisons depend on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/backup_ram.h"
#include "core/memory_map.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::ScopedCwd;
using orbek_test::TempDir;
using orbek_test::WriteFile;

const std::vector<uint8_t> Header = {'H', 'U', 'B', 'M', 0x00, 0xA0, 0x10, 0x80};

// Byte i is (7i + 3) mod 256, so 256 bytes in a row all differ and a shifted copy shows. Byte 0 is
// 3, not 'H', which leaves the data unformatted until a test overwrites the first four bytes.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(BackupRam, MissingFileGivesAFormattedPage) {
    TempDir dir;
    // Declared after dir and therefore destroyed before it, ahead of the directory's removal.
    ScopedCwd cwd(dir.path());
    InitMemoryMap();
    LoadBackupRam();
    std::vector<uint8_t> expected(PageSize, 0);
    std::copy(Header.begin(), Header.end(), expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(bramPage, bramPage + PageSize), expected);
}

TEST(BackupRam, FormattedFileIsTakenUnchanged) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> file = Pattern(PageSize);
    file[0] = 'H', file[1] = 'U', file[2] = 'B', file[3] = 'M';
    WriteFile("bram.bin", file);
    LoadBackupRam();
    EXPECT_EQ(std::vector<uint8_t>(bramPage, bramPage + PageSize), file);
}

// Bytes 0 to 7 come from Header, 8 and 9 stay 59 and 66 as in the file, 10 and 11 turn from 73 and
// 80 into 0, 12 to 99 stay, and the rest of the page is 0.
TEST(BackupRam, ShortUnformattedFileKeepsItsBytesAroundTheHeader) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::vector<uint8_t> file = Pattern(100);
    WriteFile("bram.bin", file);
    LoadBackupRam();
    for (size_t i = 0; i < PageSize; ++i) {
        uint8_t expected = i < 100 ? file[i] : 0;
        if (i < 8)
            expected = Header[i];
        if (i == 10 || i == 11)
            expected = 0;
        ASSERT_EQ(bramPage[i], expected) << "byte " << i;
    }
}

TEST(BackupRam, LongFileFillsOnlyThePage) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> file = Pattern(PageSize + 500);
    file[0] = 'H', file[1] = 'U', file[2] = 'B', file[3] = 'M';
    WriteFile("bram.bin", file);
    ramBlock[PageSize] = 0x42;  // the page after; must stay
    LoadBackupRam();
    EXPECT_EQ(std::vector<uint8_t>(bramPage, bramPage + PageSize),
              std::vector<uint8_t>(file.begin(), file.begin() + PageSize));
    EXPECT_EQ(ramBlock[PageSize], 0x42);
}

TEST(BackupRam, UnreadableFileIsFormattedInMemory) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("bram.bin");  // opens for nothing, even as root
    LoadBackupRam();
    EXPECT_EQ(std::vector<uint8_t>(bramPage, bramPage + 8), Header);
}

TEST(BackupRam, SaveWritesBothPagesAndLeavesNoTemporaryFile) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::vector<uint8_t> bram = Pattern(PageSize);
    std::copy(bram.begin(), bram.end(), bramPage);
    for (size_t i = 0; i < PageSize; ++i)
        ramBlock[i] = static_cast<uint8_t>(i);
    ramBlock[PageSize] = 0xEE;  // page 1 is not dumped
    SaveMemoryDumps();
    EXPECT_EQ(ReadFile("bram.bin"), bram);
    const std::vector<uint8_t> ram = ReadFile("ram.bin");
    ASSERT_EQ(ram.size(), PageSize);
    EXPECT_EQ(ram, std::vector<uint8_t>(ramBlock, ramBlock + PageSize));
    // The two entries are bram.bin and ram.bin; a leftover bram.bin.new would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
}

TEST(BackupRam, FailedSaveLeavesTheOldSavedGamesInPlace) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::vector<uint8_t> old = Pattern(PageSize);
    WriteFile("bram.bin", old);
    std::filesystem::create_directory("bram.bin.new");  // the new file cannot be created
    std::filesystem::create_directory("ram.bin");
    // Memory now starts with 4 and the file with 3, so a save that went through would fail the
    // comparison below.
    bramPage[0] = static_cast<uint8_t>(old[0] + 1);
    SaveMemoryDumps();
    EXPECT_EQ(ReadFile("bram.bin"), old);
    EXPECT_TRUE(std::filesystem::is_directory("ram.bin"));
}

TEST(BackupRam, SaveOverADirectoryIsSkippedSilently) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("bram.bin");
    testing::internal::CaptureStdout();
    SaveMemoryDumps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::filesystem::is_directory("bram.bin"));
    EXPECT_FALSE(std::filesystem::exists("bram.bin.new"));
    // The two dumps are independent: a blocked bram.bin does not stop ram.bin.
    EXPECT_EQ(ReadFile("ram.bin").size(), PageSize);
}

}  // namespace
