// Files by fixed names: only regular files are opened, nothing blocks, and a
// replacement takes the place of the old file in one step.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/safe_file.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::ScopedCwd;
using orbek_test::TempDir;
using orbek_test::WriteFile;

// Windows has no FIFOs, and its symbolic links need privileges a user rarely
// has: there only the plain entries are tried.
enum class Entry {
    Missing,
    Regular,
    Directory,
#ifndef _WIN32
    Fifo,
    ReadFifo,
    DeviceLink,
    FileLink,
#endif
};

struct OpenCase {
    Entry entry;
    const char* mode;
    int error;  // 0: opens
};

class OpenRegularFileTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegularFileTest, OpensRegularFilesOnlyAndNeverBlocks) {
    const OpenCase& c = GetParam();
    TempDir dir;
    ScopedCwd cwd(dir.path());
#ifndef _WIN32
    int reader = -1;  // the far end of a FIFO somebody reads
#endif
    switch (c.entry) {
    case Entry::Missing: break;
    case Entry::Regular: WriteFile("name", {1, 2, 3}); break;
    case Entry::Directory: std::filesystem::create_directory("name"); break;
#ifndef _WIN32
    case Entry::Fifo: ASSERT_EQ(mkfifo("name", 0644), 0); break;
    case Entry::ReadFifo:
        ASSERT_EQ(mkfifo("name", 0644), 0);
        reader = open("name", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        break;
    case Entry::DeviceLink: std::filesystem::create_symlink("/dev/null", "name"); break;
    case Entry::FileLink:
        WriteFile("target", {1, 2, 3});
        std::filesystem::create_symlink("target", "name");
        break;
#endif
    }

    int error = 0;
    FILE* file = OpenRegularFile("name", c.mode, &error);
    if (c.error != 0) {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(error, c.error);
    } else {
        ASSERT_NE(file, nullptr) << FileErrorText(error);
        const bool writing = c.mode[0] == 'w';
        if (writing)
            EXPECT_EQ(std::fputc('x', file), 'x');
        else
            EXPECT_EQ(std::fgetc(file), 1);
        EXPECT_EQ(std::fclose(file), 0);
        if (writing) {  // created, or emptied before the write
            EXPECT_EQ(ReadFile("name"), std::vector<uint8_t>{'x'});
        }
    }
#ifndef _WIN32
    if (reader >= 0) {
        char byte;
        EXPECT_LE(read(reader, &byte, 1), 0);  // nothing went into the FIFO
        close(reader);
    }
    if (c.entry == Entry::Fifo || c.entry == Entry::ReadFifo) {
        EXPECT_TRUE(std::filesystem::is_fifo("name"));
    }
#endif
}

const OpenCase OpenCases[] = {
    {Entry::Missing, "rb", ENOENT},
    {Entry::Missing, "wb", 0},
    {Entry::Regular, "rb", 0},
    {Entry::Regular, "wb", 0},
    {Entry::Regular, "w", 0},
    {Entry::Directory, "rb", EISDIR},
    {Entry::Directory, "wb", EISDIR},
    {Entry::Directory, "w", EISDIR},
#ifndef _WIN32
    {Entry::Fifo, "rb", FileNotRegular},
    {Entry::Fifo, "wb", FileNotRegular},
    {Entry::ReadFifo, "wb", FileNotRegular},
    {Entry::DeviceLink, "rb", FileNotRegular},
    {Entry::DeviceLink, "wb", FileNotRegular},
    {Entry::FileLink, "rb", 0},
    {Entry::FileLink, "wb", 0},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, OpenRegularFileTest, testing::ValuesIn(OpenCases));

#ifdef _WIN32
// A device name opens in every directory, and reading "CON" would wait.
TEST(OpenRegularFile, RefusesADeviceName) {
    for (const char* mode : {"rb", "wb"}) {
        int error = 0;
        EXPECT_EQ(OpenRegularFile("NUL", mode, &error), nullptr) << mode;
        EXPECT_EQ(error, FileNotRegular) << mode;
    }
}
#endif

TEST(ReplaceFileDurably, TakesThePlaceOfTheOldFile) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("old", {1});
    WriteFile("new", {2, 2});
    EXPECT_EQ(ReplaceFileDurably("new", "old"), 0);
    EXPECT_EQ(ReadFile("old"), (std::vector<uint8_t>{2, 2}));
    EXPECT_FALSE(std::filesystem::exists("new"));
}

TEST(ReplaceFileDurably, AMissingSourceLeavesTheTargetAlone) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("old", {1});
    EXPECT_EQ(ReplaceFileDurably("absent", "old"), ENOENT);
    EXPECT_EQ(ReadFile("old"), std::vector<uint8_t>{1});
}

}  // namespace
