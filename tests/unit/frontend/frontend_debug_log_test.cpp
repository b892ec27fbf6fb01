// "debug.txt": created on the first message, written in order, flushed at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "frontend/debug_log.h"
#include "support/program.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"

namespace {

// Gives each test an empty working directory for the log. dir_ must stay declared before cwd_,
// which is initialised from its path and is destroyed first.
class DebugLogFile : public ::testing::Test {
protected:
    const orbek_test::Program program;
#ifndef _WIN32
    // Makes the directory writable again even if the read-only test stops early; TearDown runs
    // before dir_ is destroyed.
    void TearDown() override { chmod(dir_.path().c_str(), 0755); }
#endif
    std::string Text() {
        return orbek_test::ReadTextFile(dir_ / "debug.txt");
    }
    orbek_test::TempDir dir_;
    orbek_test::ScopedCwd cwd_{dir_.path()};
};

}  // namespace

TEST_F(DebugLogFile, CreatedOnTheFirstMessageAndWrittenInOrder) {
    // An older log must be emptied by the first message, not appended to.
    orbek_test::WriteFile(dir_ / "debug.txt", {'o', 'l', 'd'});
    DebugLog("Setting display mode (%i,%i,%i)...", 640, 480, 8);
    EXPECT_EQ(Text(), "Setting display mode (640,480,8)...");  // emptied, then flushed at once
    DebugLogResult(0);
    // The top bit is set, so the value is negative as an int32_t and is logged as a failure, in
    // eight hexadecimal digits.
    DebugLogResult(static_cast<int32_t>(0x887601C2));
    DebugLog("%s\n", "last");
    EXPECT_EQ(Text(),
              "Setting display mode (640,480,8)...succeeded (00000000)\n"
              "failed (887601C2)\n"
              "last\n");
}

TEST_F(DebugLogFile, NoFileBeforeTheFirstMessage) {
    // The fixture logs nothing itself, so a file here would come from start-up alone.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "debug.txt"));
}

// Windows has no read-only directories: the attribute does not stop new files.
#ifndef _WIN32
TEST_F(DebugLogFile, ReadOnlyDirectoryCreatesNothingAndTheOpenIsRetried) {
    // Root ignores the permission bits, so the open would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    chmod(dir_.path().c_str(), 0555);
    DebugLog("lost\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "debug.txt"));
    chmod(dir_.path().c_str(), 0755);
    DebugLog("kept\n");
    // The message whose open failed is dropped, not held back for the retry.
    EXPECT_EQ(Text(), "kept\n");
}
#endif

TEST_F(DebugLogFile, UnopenableFileIsRetriedWithTheNextMessage) {
    // A directory by that name cannot be opened as the log.
    std::filesystem::create_directory(dir_ / "debug.txt");
    DebugLog("lost\n");
    std::filesystem::remove(dir_ / "debug.txt");
    DebugLog("kept\n");
    EXPECT_EQ(Text(), "kept\n");
}

#ifndef _WIN32  // no FIFOs on Windows
// Opening a FIFO for writing normally blocks until a reader appears, so a plain open would hang
// this test. Two messages must yield a single notice.
TEST_F(DebugLogFile, AFifoIsNamedOnceAndNeverWaitedFor) {
    ASSERT_EQ(mkfifo((dir_ / "debug.txt").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    DebugLog("first\n");
    DebugLog("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug.txt is not a regular file; left alone\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "debug.txt"));
}
#endif

TEST_F(DebugLogFile, MessagesOf512BytesOrMoreAreCutTo511) {
    const std::string long_text(600, 'x');
    // Of 600 formatted characters 511 reach the file; the other 89 are lost.
    DebugLog("%s", long_text.c_str());
    EXPECT_EQ(Text(), std::string(511, 'x'));
}
