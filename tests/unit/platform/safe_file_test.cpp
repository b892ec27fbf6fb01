// Files by fixed names: only regular files are opened, nothing blocks, and a
// replacement takes the place of the old file in one step.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/safe_file.h"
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
    // A FIFO with nobody at the other end: a plain open would wait there for a partner.
    Fifo,
    // A FIFO that already has a reader. Even a non-blocking open for writing would succeed on it,
    // so only a check of the file type can refuse it.
    ReadFifo,
    DeviceLink,
    // A symbolic link to a regular file, which counts as regular because the link is followed.
    FileLink,
#endif
};

// One row of the table: what stands at the name, the mode it is opened with, and the error code
// expected.
struct OpenCase {
    Entry entry;
    const char* mode;
    int error;  // 0: opens
};

class OpenRegularFileTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegularFileTest, OpensRegularFilesOnlyAndNeverBlocks) {
    const OpenCase& c = GetParam();
    // The directory is declared before the change into it, so destruction runs the other way
    // round: the working directory object goes first and the folder after it.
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
        // With O_NONBLOCK an open for reading returns at once even though no writer exists;
        // without it the test itself would hang here.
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
        // The mode's first letter decides whether the returned stream is tried by writing or by
        // reading. The regular file starts with byte 1, which is what the read must give.
        const bool writing = c.mode[0] == 'w';
        if (writing)
            EXPECT_EQ(std::fputc('x', file), 'x');
        else
            EXPECT_EQ(std::fgetc(file), 1);
        // The written byte sits in the stream's buffer until the close, so the close is checked
        // too and the content is compared only afterwards.
        EXPECT_EQ(std::fclose(file), 0);
        if (writing) {  // created, or emptied before the write
            // The regular file held three bytes before, so a lone x also shows that the old
            // content was cut off and not just overwritten at the front.
            EXPECT_EQ(ReadFile("name"), std::vector<uint8_t>{'x'});
        }
    }
#ifndef _WIN32
    if (reader >= 0) {
        char byte;
        // Zero means end of file and -1 means that no data is waiting; a 1 would mean that a byte
        // had been written.
        EXPECT_LE(read(reader, &byte, 1), 0);  // nothing went into the FIFO
        close(reader);
    }
    // A refused open must also leave the entry as it was, not put a regular file in its place.
    if (c.entry == Entry::Fifo || c.entry == Entry::ReadFifo) {
        EXPECT_TRUE(std::filesystem::is_fifo("name"));
    }
#endif
}

// Mode w is listed beside wb so that text mode goes through the same checks. A directory gives
// EISDIR, while other entries that are not regular files give FileNotRegular.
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
    // NUL is used because it exists on each Windows system and, unlike CON, would not make the
    // test wait if it did open.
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
    // The source is moved and not copied: afterwards its name is gone and the target holds its two
    // bytes.
    EXPECT_EQ(ReplaceFileDurably("new", "old"), 0);
    EXPECT_EQ(ReadFile("old"), (std::vector<uint8_t>{2, 2}));
    EXPECT_FALSE(std::filesystem::exists("new"));
}

TEST(ReplaceFileDurably, AMissingSourceLeavesTheTargetAlone) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("old", {1});
    // The error comes back as an errno value, and the old target must survive because there is
    // nothing to put in its place.
    EXPECT_EQ(ReplaceFileDurably("absent", "old"), ENOENT);
    EXPECT_EQ(ReadFile("old"), std::vector<uint8_t>{1});
}

// Lists the direct entries of a folder. The directory iterator gives no fixed order, so the names
// are sorted to make them comparable with a literal list.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What is at "target" before the write, what the call gives, and the names
// the folder holds after it (the temporary file never among them).
struct DurableCase {
    Entry entry;
    int error;
    // Must be in sorted order, since it is compared directly with the result of Names.
    std::vector<std::string> names;
};

class WriteFileDurablyTest : public testing::TestWithParam<DurableCase> {};

// Checks three things for each entry: the returned code, the folder's names afterwards, which
// would show a temporary file left behind, and the content of whichever file should have been
// written.
TEST_P(WriteFileDurablyTest, ReplacesRegularFilesWholeAndNothingElse) {
    const DurableCase& c = GetParam();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    switch (c.entry) {
    case Entry::Missing: break;
    // Four old bytes against three new ones: a write over the old content without cutting it would
    // leave a trailing 9.
    case Entry::Regular: WriteFile("name", {9, 9, 9, 9}); break;
    case Entry::Directory: std::filesystem::create_directory("name"); break;
#ifndef _WIN32
    case Entry::Fifo:
    case Entry::ReadFifo: ASSERT_EQ(mkfifo("name", 0644), 0); break;
    case Entry::DeviceLink: std::filesystem::create_symlink("/dev/null", "name"); break;
    case Entry::FileLink:
        WriteFile("target", {9});
        std::filesystem::create_symlink("target", "name");
        break;
#endif
    }
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(WriteFileDurably("name", bytes, sizeof bytes), c.error);
    EXPECT_EQ(Names("."), c.names);
    // Names the file that should now hold the new bytes, or null where the write is refused and
    // there is no content to compare.
    const char* written = c.entry == Entry::Regular || c.entry == Entry::Missing ? "name" : nullptr;
#ifndef _WIN32
    if (c.entry == Entry::FileLink) {
        // The write goes through the link: the target gets the new bytes, and the link must still
        // be a link and not have been replaced by a file.
        written = "target";
        EXPECT_TRUE(std::filesystem::is_symlink("name"));
    }
#endif
    if (written) {
        EXPECT_EQ(ReadFile(written), (std::vector<uint8_t>{1, 2, 3}));
    }
}

const DurableCase DurableCases[] = {
    {Entry::Missing, 0, {"name"}},
    {Entry::Regular, 0, {"name"}},
    {Entry::Directory, EISDIR, {"name"}},
#ifndef _WIN32
    {Entry::Fifo, FileNotRegular, {"name"}},
    {Entry::DeviceLink, FileNotRegular, {"name"}},
    {Entry::FileLink, 0, {"name", "target"}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, WriteFileDurablyTest, testing::ValuesIn(DurableCases));

// The fixed names of earlier versions' temporary files mean nothing now.
TEST(WriteFileDurably, WritesPastAnythingAtTheOldTemporaryName) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // A directory at that name would make opening it as a file fail, so success shows that the
    // temporary file uses another name.
    std::filesystem::create_directory("name.new");
    const uint8_t byte = 7;
    EXPECT_EQ(WriteFileDurably("name", &byte, 1), 0);
    EXPECT_EQ(ReadFile("name"), std::vector<uint8_t>{7});
    EXPECT_EQ(Names("."), (std::vector<std::string>{"name", "name.new"}));
}

TEST(WriteFileDurably, AFolderThatIsMissingIsAnErrorAndWritesNothing) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const uint8_t byte = 7;
    // The missing parent folder is reported and not created, and the empty listing shows that
    // nothing was left in the current folder either.
    EXPECT_EQ(WriteFileDurably("missing/name", &byte, 1), ENOENT);
    EXPECT_EQ(Names("."), std::vector<std::string>{});
}

#ifndef _WIN32
// Two processes writing one file over and over: a reader never finds it
// empty or mixed, and every write lands.
TEST(WriteFileDurably, TwoWritersAtOnceEachLandWhole) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // Large enough that a write in place could be caught half done by the reading parent.
    constexpr size_t Size = 64 * 1024;
    constexpr int Rounds = 300;
    const std::vector<uint8_t> first(Size, 'a');
    // The file exists before the fork, so even a read that comes before the first write finds a
    // full file of one letter.
    WriteFile("name", first);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // The first child writes only the letter b and the second only c, so two different
            // letters in one read mean mixed contents.
            const std::vector<uint8_t> bytes(Size, static_cast<uint8_t>('b' + w));
            int failures = 0;
            for (int i = 0; i < Rounds; ++i)
                failures += WriteFileDurably("name", bytes.data(), bytes.size()) != 0;
            // Leaves the child without running destructors or the rest of the test program; a
            // normal return would destroy the child's copy of the TempDir while the parent still
            // uses the folder.
            _exit(failures);
        }
    }
    int reads = 0, bad = 0;
    for (bool running = true; running;) {
        std::vector<uint8_t> bytes;
        // A read is bad if it fails, has another size or holds more than one letter. The size is
        // tested before bytes[0] is used, so an empty result is never indexed.
        if (ReadRegularFile("name", Size, bytes) != 0 || bytes.size() != Size ||
            std::count(bytes.begin(), bytes.end(), bytes[0]) != static_cast<std::ptrdiff_t>(Size))
            ++bad;
        ++reads;
        running = false;
        for (pid_t writer : writers)
            running = running || waitpid(writer, nullptr, WNOHANG) == 0;
    }
    for (pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes";
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    // After 600 replacements only the file itself may remain, with no temporary file from either
    // writer.
    EXPECT_EQ(Names("."), std::vector<std::string>{"name"});
}
#endif

// One row of the table: a regular file of the given size is read with the given limit, and the
// label is printed when a check fails.
struct ReadCase {
    const char* what;
    size_t size;   // of the regular file
    size_t limit;
    int error;
};

class ReadRegularFileTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegularFileTest, ReadsUpToTheLimit) {
    const ReadCase& c = GetParam();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::vector<uint8_t> content(c.size);
    // The factor 13 is odd, so the values run through all 256 bytes before repeating, and lost or
    // shifted bytes show up in the comparison.
    for (size_t i = 0; i < c.size; ++i)
        content[i] = static_cast<uint8_t>(i * 13);
    WriteFile("name", content);
    // Starts with a stale byte on purpose: a success must replace it and a failure must clear it,
    // so callers never see old content beside an error.
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(ReadRegularFile("name", c.limit, bytes), c.error) << c.what;
    EXPECT_EQ(bytes, c.error == 0 ? content : std::vector<uint8_t>{}) << c.what;
}

// The limit is inclusive: 100000 bytes pass with a limit of 100000, and 100001 give EFBIG.
const ReadCase ReadCases[] = {
    {"empty", 0, 10, 0},
    {"below the limit", 100000, 100001, 0},
    {"at the limit", 100000, 100000, 0},
    {"one byte over", 100001, 100000, EFBIG},
    {"far over", 100000, 10, EFBIG},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadRegularFileTest, testing::ValuesIn(ReadCases));

#ifndef _WIN32
// Names that would block an open, never end, or take all memory: each
// answered at once.
TEST(ReadRegularFile, RefusesWhatIsNotAFileOfItsSizeWithoutWaiting) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    // This device never reports an end of file, so a reader that went on until the end would not
    // return.
    std::filesystem::create_symlink("/dev/zero", "zero");
    std::filesystem::create_directory("folder");
    {
        const int fd = open("sparse", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Setting the length writes no data, so the file takes hardly any disk space yet reports 8
        // GB. The shift is done in off_t because 8 << 30 does not fit in a 32-bit int.
        ASSERT_EQ(ftruncate(fd, off_t{8} << 30), 0);  // 8 GB of nothing
        close(fd);
    }
    const std::pair<const char*, int> cases[] = {
        {"fifo", FileNotRegular}, {"zero", FileNotRegular}, {"folder", EISDIR}, {"sparse", EFBIG}, {"missing", ENOENT}};
    for (const auto& [name, error] : cases) {
        std::vector<uint8_t> bytes;
        // The limit is 1 MiB, far below the sparse file's size, so that file is refused for its
        // length and its content need not be read.
        EXPECT_EQ(ReadRegularFile(name, 1 << 20, bytes), error) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
}
#endif

}  // namespace
