/*
 * Checks how LoadBackupRam fills the console's backup RAM page from bram.bin and how
 * SaveMemoryDumps writes that page back, together with ram.bin. Each test puts a console beside a
 * temporary directory, makes that directory current, arranges the files there, and compares the
 * page or the directory after the call. The file names are relative, so ScopedCwd has to be in
 * place before the first file is made. The load tests cover absent, foreign, short, long and
 * unreadable files. The save tests cover what replaces the old file, what is left behind, and what
 * the user is told when a save fails.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory_map.h"
#include "frontend/memory_dumps.h"
#include "platform/headless/headless.h"
#include "support/fresh_console.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

using orbek_test::FreshConsole;
using orbek_test::ReadFile;
using orbek_test::ScopedCwd;
using orbek_test::TempDir;
using orbek_test::WriteFile;

// The start of a formatted page: the letters HUBM and four more bytes. A page that was just
// formatted holds zeros after these eight.
const std::vector<uint8_t> Header = {'H', 'U', 'B', 'M', 0x00, 0xA0, 0x10, 0x80};

// Bytes that differ from their neighbours and repeat after 256, so a shifted or cut copy shows up.
// The first is 3, not 'H', so a pattern counts as unformatted until a test writes the four letters
// over it.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// With no bram.bin the page is made from nothing: the header, then zeros up to PageSize.
TEST(BackupRam, MissingFileGivesAFormattedPage) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    InitMemoryMap(con);
    LoadBackupRam(con);
    std::vector<uint8_t> expected(PageSize, 0);
    std::copy(Header.begin(), Header.end(), expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(con.bramPage, con.bramPage + PageSize), expected);
}

TEST(BackupRam, FormattedFileIsTakenUnchanged) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> file = Pattern(PageSize);
    // The four letters alone mark the file as formatted. Bytes 4 to 7 keep the pattern (31, 38,
    // 45, 52) instead of the values in Header, and the load must not correct them.
    file[0] = 'H', file[1] = 'U', file[2] = 'B', file[3] = 'M';
    WriteFile("bram.bin", file);
    LoadBackupRam(con);
    EXPECT_EQ(std::vector<uint8_t>(con.bramPage, con.bramPage + PageSize), file);
}

// Formatting overwrites bytes 0 to 7 and clears 10 and 11; the other file bytes stay, and what
// lies past the end of the file reads as 0.
TEST(BackupRam, ShortUnformattedFileKeepsItsBytesAroundTheHeader) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::vector<uint8_t> file = Pattern(100);
    WriteFile("bram.bin", file);
    LoadBackupRam(con);
    for (size_t i = 0; i < PageSize; ++i) {
        uint8_t expected = i < 100 ? file[i] : 0;
        if (i < 8)
            expected = Header[i];
        // The pattern has 73 and 80 here, so zeros prove that the load cleared these two bytes.
        // Bytes 8 and 9 keep their 59 and 66.
        if (i == 10 || i == 11)
            expected = 0;
        ASSERT_EQ(con.bramPage[i], expected) << "byte " << i;
    }
}

TEST(BackupRam, LongFileFillsOnlyThePage) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> file = Pattern(PageSize + 500);
    file[0] = 'H', file[1] = 'U', file[2] = 'B', file[3] = 'M';
    WriteFile("bram.bin", file);
    con.ramBlock[PageSize] = 0x42;  // the page after; must stay
    LoadBackupRam(con);
    EXPECT_EQ(std::vector<uint8_t>(con.bramPage, con.bramPage + PageSize),
              std::vector<uint8_t>(file.begin(), file.begin() + PageSize));
    // The 500 surplus bytes of the file would have overwritten this one.
    EXPECT_EQ(con.ramBlock[PageSize], 0x42);
}

TEST(BackupRam, UnreadableFileIsFormattedInMemory) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("bram.bin");  // opens for nothing, even as root
    LoadBackupRam(con);
    EXPECT_EQ(std::vector<uint8_t>(con.bramPage, con.bramPage + 8), Header);
}

// The page is saved as it stands: this pattern has no HUBM at its start, and the file must not
// gain one.
TEST(BackupRam, SaveWritesBothPagesAndLeavesNoTemporaryFile) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::vector<uint8_t> bram = Pattern(PageSize);
    std::copy(bram.begin(), bram.end(), con.bramPage);
    for (size_t i = 0; i < PageSize; ++i)
        con.ramBlock[i] = static_cast<uint8_t>(i);
    con.ramBlock[PageSize] = 0xEE;  // page 1 is not dumped
    SaveMemoryDumps(con);
    EXPECT_EQ(ReadFile("bram.bin"), bram);
    const std::vector<uint8_t> ram = ReadFile("ram.bin");
    ASSERT_EQ(ram.size(), PageSize);
    EXPECT_EQ(ram, std::vector<uint8_t>(con.ramBlock, con.ramBlock + PageSize));
    // Counts the entries of the directory: bram.bin and ram.bin. A temporary file left behind
    // would make it 3.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
}

// Whatever is at the old temporary name stays as it is: each save makes a
// file of its own beside "bram.bin".
TEST(BackupRam, AnEntryAtTheOldTemporaryNameIsNoObstacle) {
    const char* entries[] = {"directory",
#ifndef _WIN32
                             "FIFO", "link",
#endif
    };
    // Copying each entry into a std::string makes the comparisons below compare text, not
    // pointers.
    for (const std::string entry : entries) {
        FreshConsole fresh;
        Console& con = fresh.con;
        TempDir dir;
        ScopedCwd cwd(dir.path());
        WriteFile("bram.bin", Pattern(PageSize));
        if (entry == "directory")
            std::filesystem::create_directory("bram.bin.new");
#ifndef _WIN32
        else if (entry == "FIFO")
            ASSERT_EQ(mkfifo("bram.bin.new", 0644), 0);
        else
            std::filesystem::create_symlink("elsewhere", "bram.bin.new");
#endif
        // One value throughout, unlike the pattern already in the file, so the file read back
        // shows that the save replaced it.
        std::fill(con.bramPage, con.bramPage + PageSize, 0x3C);
        EXPECT_TRUE(SaveMemoryDumps(con)) << entry;
        EXPECT_EQ(ReadFile("bram.bin"), std::vector<uint8_t>(PageSize, 0x3C)) << entry;
        // symlink_status looks at the link itself. Following it would report "not found", since
        // its target does not exist.
        EXPECT_EQ(std::filesystem::symlink_status("bram.bin.new").type(),
                  entry == "directory" ? std::filesystem::file_type::directory
                  : entry == "FIFO"    ? std::filesystem::file_type::fifo
                                       : std::filesystem::file_type::symlink)
            << entry;
        // Writing through the link would have created its target.
        EXPECT_FALSE(std::filesystem::exists("elsewhere")) << entry;
    }
}

TEST(BackupRam, SaveOverADirectoryKeepsItAndSaysSoOnStandardErrorOnly) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("bram.bin");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A file cannot take the place of a directory, so the backup RAM part fails and with it the
    // result of the whole call.
    EXPECT_FALSE(SaveMemoryDumps(con));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_directory("bram.bin"));
    // The directory bram.bin and the file ram.bin; the failed save leaves no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
    // The failure does not stop the other dump.
    EXPECT_EQ(ReadFile("ram.bin").size(), PageSize);
}

// Windows has no FIFOs, and its symbolic links need privileges a user rarely
// has: those cases are tried elsewhere only.
#ifndef _WIN32
TEST(BackupRam, AFifoIsNeitherReadNorWaitedFor) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    ASSERT_EQ(mkfifo("bram.bin", 0644), 0);
    testing::internal::CaptureStderr();
    LoadBackupRam(con);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bram.bin is not a regular file; left alone\n");
    EXPECT_EQ(std::vector<uint8_t>(con.bramPage, con.bramPage + 8), Header);
}
#endif

// Each way the saved games can fail to reach the disk: the old file stays,
// and the user is told on standard error and in a message box.
struct SaveFailure {
    // Names the case; the test compares this text to decide which files to prepare and check, so a
    // changed name must be changed there too.
    const char* setup;
    // The part of the message between "bram.bin: " and the semicolon.
    const char* reason;
    // Selects the end of the message. It is true for the FIFO as well, which is kept although no
    // file contents are written for it.
    bool previousFile;
};

class BackupRamSaveFailure : public testing::TestWithParam<SaveFailure> {};

TEST_P(BackupRamSaveFailure, KeepsTheOldFileAndSaysWhy) {
    const SaveFailure& c = GetParam();
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string setup = c.setup;
    // Three pages make the file oversized, which brings the .bak file into play. At least one page
    // is needed in each case, as the page is copied from here below.
    std::vector<uint8_t> old = Pattern(setup == "oversized, .bak exists" ? 3 * PageSize : PageSize);
    // A name that leaves no room for the temporary file's suffix.
    const std::string longName(250, 'g');
    // The FIFO case must start without bram.bin, or mkfifo would fail because the name is taken.
    if (c.previousFile && setup != "bram.bin is a FIFO")
        WriteFile(setup == "bram.bin links to a long name" ? longName : "bram.bin", old);
    if (setup == "oversized, .bak exists")
        WriteFile("bram.bin.bak", {1});
#ifndef _WIN32
    else if (setup == "bram.bin links to a long name")
        std::filesystem::create_symlink(longName, "bram.bin");
    else if (setup == "bram.bin links into a missing folder")
        std::filesystem::create_symlink("elsewhere/game.sav", "bram.bin");
    else if (setup == "bram.bin is a FIFO") {
        ASSERT_EQ(mkfifo("bram.bin", 0644), 0);
    }
#endif
    std::copy(old.begin(), old.begin() + PageSize, con.bramPage);
    // Makes the page differ from the old file (byte 100 goes from 191 to 192), so a save that went
    // through after all would be noticed.
    ++con.bramPage[100];  // progress made during the run
    // Boxes recorded earlier would spoil the count of one below.
    platform::headless::ClearMessageBoxes();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveMemoryDumps(con));
    const std::string message = std::string("cannot save the backup RAM to bram.bin: ") + c.reason + "; " +
                                (c.previousFile ? "the previous file is kept" : "no file was written");
    // Standard error gets the message with a line end, the box the same text without it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message + "\n");
    ASSERT_EQ(platform::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].text, message);
    EXPECT_EQ(platform::headless::MessageBoxes()[0].flags, platform::MB_ICONERROR);

    // The FIFO is checked by type, since reading it could block. The link into the missing folder
    // is checked as a link, since exists() would follow it and find nothing.
    if (setup == "bram.bin is a FIFO")
        EXPECT_TRUE(std::filesystem::is_fifo("bram.bin"));
    else if (setup == "bram.bin links into a missing folder")
        EXPECT_TRUE(std::filesystem::is_symlink("bram.bin"));
    else if (c.previousFile)
        EXPECT_EQ(ReadFile("bram.bin"), old);
    else
        EXPECT_FALSE(std::filesystem::exists("bram.bin"));
    // The save must not create the missing folder to make the link work.
    EXPECT_FALSE(std::filesystem::exists("elsewhere"));
    EXPECT_EQ(ReadFile("ram.bin").size(), PageSize);  // the dump is still written
}

const SaveFailure SaveFailures[] = {
#ifndef _WIN32
    {"bram.bin links to a long name", "name too long", true},
    {"bram.bin links into a missing folder", "not found", false},
    {"bram.bin is a FIFO", "bram.bin is not a regular file", true},
#endif
    {"oversized, .bak exists", "bram.bin is larger than 8 KB and bram.bin.bak already exists", true},
};

INSTANTIATE_TEST_SUITE_P(Table, BackupRamSaveFailure, testing::ValuesIn(SaveFailures));

#ifndef _WIN32
// A save goes to the file behind the link, whether that file exists yet or not, as long as its
// folder does.
TEST(BackupRam, SavesThroughASymbolicLinkIntoItsTarget) {
    FreshConsole fresh;
    Console& con = fresh.con;
    for (const bool targetExists : {true, false}) {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        std::filesystem::create_directory("saves");
        if (targetExists)
            WriteFile("saves/game.sav", Pattern(PageSize));
        std::filesystem::create_symlink("saves/game.sav", "bram.bin");
        std::fill(con.bramPage, con.bramPage + PageSize, 0x5C);
        EXPECT_TRUE(SaveMemoryDumps(con));
        // Renaming a new file over bram.bin would have replaced the link with a plain file.
        EXPECT_TRUE(std::filesystem::is_symlink("bram.bin"));
        EXPECT_EQ(ReadFile("saves/game.sav"), std::vector<uint8_t>(PageSize, 0x5C)) << targetExists;
        // Only game.sav: no temporary file stays beside the target. The count below is saves,
        // bram.bin and ram.bin.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("saves"), std::filesystem::directory_iterator()),
                  1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 3);
    }
}
#endif

TEST(BackupRam, AnOversizedFileIsKeptOnceAsBak) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // 100000 bytes against a page of 8192, so the surplus would be lost if the file were simply
    // replaced.
    const std::vector<uint8_t> big = Pattern(100000);
    WriteFile("bram.bin", big);
    std::fill(con.bramPage, con.bramPage + PageSize, 0x11);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveMemoryDumps(con));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bram.bin is larger than 8 KB; kept as bram.bin.bak\n");
    EXPECT_EQ(ReadFile("bram.bin.bak"), big);
    EXPECT_EQ(ReadFile("bram.bin"), std::vector<uint8_t>(PageSize, 0x11));

    // Now one page long: saved again without a word, the copy untouched.
    std::fill(con.bramPage, con.bramPage + PageSize, 0x22);
    testing::internal::CaptureStderr();
    // Succeeds although the .bak file exists, unlike the oversized case in the table: bram.bin is
    // now 8192 bytes, so there is nothing to set aside.
    EXPECT_TRUE(SaveMemoryDumps(con));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadFile("bram.bin.bak"), big);
    EXPECT_EQ(ReadFile("bram.bin"), std::vector<uint8_t>(PageSize, 0x22));
}

}  // namespace
