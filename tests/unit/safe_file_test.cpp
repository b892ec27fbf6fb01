// Files by fixed names: only regular files are opened, nothing blocks, and a
// replacement takes the place of the old file in one step.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What stands under "name" before the open. Fifo has nobody at its other end, ReadFifo has a
// reader attached, and the two links show that the file a link leads to decides, not the link
// itself.
enum class Entry { Missing, Regular, Directory, Fifo, ReadFifo, DeviceLink, FileLink };

struct OpenCase {
    Entry entry;
    const char* mode;
    int error;  // 0: opens
};

class OpenRegularFileTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegularFileTest, OpensRegularFilesOnlyAndNeverBlocks) {
    const OpenCase& c = GetParam();
    TempDir dir;
    // The tests use bare names, so the working directory has to be the temporary one before
    // anything is created. Being declared after dir, cwd is also destroyed before it.
    ScopedCwd cwd(dir.path());
    int reader = -1;  // the far end of a FIFO somebody reads
    switch (c.entry) {
    case Entry::Missing: break;
    case Entry::Regular: WriteFile("name", {1, 2, 3}); break;
    case Entry::Directory: std::filesystem::create_directory("name"); break;
    case Entry::Fifo: ASSERT_EQ(mkfifo("name", 0644), 0); break;
    case Entry::ReadFifo:
        ASSERT_EQ(mkfifo("name", 0644), 0);
        // O_NONBLOCK lets the read end open at once although nobody writes; a plain open would
        // wait here forever. With this reader present an open for writing would succeed, so the
        // refusal has to come from the file's type and not from a failed open.
        reader = open("name", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        break;
    case Entry::DeviceLink: std::filesystem::create_symlink("/dev/null", "name"); break;
    case Entry::FileLink:
        WriteFile("target", {1, 2, 3});
        std::filesystem::create_symlink("target", "name");
        break;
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
        // Closing flushes the buffered byte; until then ReadFile could still find the file empty.
        EXPECT_EQ(std::fclose(file), 0);
        if (writing) {  // created, or emptied before the write
            EXPECT_EQ(ReadFile("name"), std::vector<uint8_t>{'x'});
        }
    }
    if (reader >= 0) {
        char byte;
        // Read gives 0 when no writer has the FIFO open and -1 when one does but has sent nothing.
        // Both pass; a byte that got through would give 1.
        EXPECT_LE(read(reader, &byte, 1), 0);  // nothing went into the FIFO
        close(reader);
    }
    // A refused open must also leave the FIFO where it was, not put a regular file in its place.
    if (c.entry == Entry::Fifo || c.entry == Entry::ReadFifo) {
        EXPECT_TRUE(std::filesystem::is_fifo("name"));
    }
}

// A missing file fails only for reading, since writing creates it. Directories have their own
// error, EISDIR, in both modes; FIFOs and devices share FileNotRegular.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenRegularFileTest,
    testing::Values(OpenCase{Entry::Missing, "rb", ENOENT}, OpenCase{Entry::Missing, "wb", 0},
                    OpenCase{Entry::Regular, "rb", 0}, OpenCase{Entry::Regular, "wb", 0},
                    OpenCase{Entry::Regular, "w", 0}, OpenCase{Entry::Directory, "rb", EISDIR},
                    OpenCase{Entry::Directory, "wb", EISDIR}, OpenCase{Entry::Fifo, "rb", FileNotRegular},
                    OpenCase{Entry::Fifo, "wb", FileNotRegular}, OpenCase{Entry::ReadFifo, "wb", FileNotRegular},
                    OpenCase{Entry::DeviceLink, "rb", FileNotRegular},
                    OpenCase{Entry::DeviceLink, "wb", FileNotRegular}, OpenCase{Entry::FileLink, "rb", 0},
                    OpenCase{Entry::FileLink, "wb", 0}));

TEST(ReplaceFileDurably, TakesThePlaceOfTheOldFile) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("old", {1});
    WriteFile("new", {2, 2});
    EXPECT_EQ(ReplaceFileDurably("new", "old"), 0);
    // The two files differ in length, so leftovers of the old content would show as well as a
    // replacement that never happened.
    EXPECT_EQ(ReadFile("old"), (std::vector<uint8_t>{2, 2}));
    EXPECT_FALSE(std::filesystem::exists("new"));
}

TEST(ReplaceFileDurably, AMissingSourceLeavesTheTargetAlone) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("old", {1});
    // The source comes first, and the failure is returned as an errno value, with 0 kept for
    // success.
    EXPECT_EQ(ReplaceFileDurably("absent", "old"), ENOENT);
    EXPECT_EQ(ReadFile("old"), std::vector<uint8_t>{1});
}

}  // namespace
