// The file manager's thumbnailer, as a file manager runs it: a cartridge's
// picture scaled to the size asked for (at most 256 wide), nothing for a
// cartridge that shows no picture, nothing left in the working or temporary
// folder, and a run held to two seconds of CPU time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using orbek_test::TempDir;

namespace {

// The program's exit status (-1 when it did not exit by itself), run in
// `directory` with TMPDIR set to `temporary`.
int RunThumbnailer(const std::vector<std::string>& args, const fs::path& directory, const fs::path& temporary) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        setenv("TMPDIR", temporary.c_str(), 1);
        alarm(120);  // a thumbnailer that never ends fails the test instead of hanging it
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG file's header; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    const std::vector<uint8_t> b = orbek_test::ReadFile(file);
    if (b.size() < 24 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G')
        return {0, 0};
    const auto be32 = [&](size_t i) {
        return static_cast<uint32_t>(b[i]) << 24 | static_cast<uint32_t>(b[i + 1]) << 16 |
               static_cast<uint32_t>(b[i + 2]) << 8 | b[i + 3];
    };
    return {be32(16), be32(20)};
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(Thumbnailer, WritesThePictureAtTheSizeAskedForAndNothingElse) {
    struct Case {
        std::string cartridge;
        const char* size;
        bool written;
        uint32_t width, height;
    };
    TempDir fifoDir;
    const fs::path fifo = fifoDir / "pipe.pce";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {ORBEK_DEMO_CARTRIDGE, "128", true, 128, 96},
        {ORBEK_DEMO_CARTRIDGE, "256", true, 256, 192},
        {ORBEK_DEMO_CARTRIDGE, "1024", true, 256, 192},  // never wider than 256
        {orbek_test::RomPath("idle").string(), "128", false, 0, 0},   // runs forever, all black
        {orbek_test::RomPath("no-such-cartridge").string(), "128", false, 0, 0},
        {fifo.string(), "128", false, 0, 0},  // never opened: nothing would ever write to it
    };
    for (const Case& c : cases) {
        TempDir work, temporary;
        const int status =
            RunThumbnailer({ORBEK_THUMBNAILER, c.cartridge, "thumb.png", c.size}, work.path(), temporary.path());
        const std::string what = fs::path(c.cartridge).filename().string() + " at " + c.size;
        EXPECT_EQ(status == 0, c.written) << what;
        if (c.written) {
            EXPECT_EQ(PngSize(work / "thumb.png"), std::make_pair(c.width, c.height)) << what;
            EXPECT_EQ(Entries(work.path()), std::vector<std::string>{"thumb.png"}) << what;
        } else {
            EXPECT_TRUE(Entries(work.path()).empty()) << what;
        }
        EXPECT_TRUE(Entries(temporary.path()).empty()) << what;
    }
}

// An output name taken by a FIFO or a device holds nothing up and is left as it is.
TEST(Thumbnailer, AnOutputThatIsNoFileIsRefused) {
    TempDir work, temporary;
    ASSERT_EQ(mkfifo((work / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", work / "zero.png");
    for (const char* output : {"fifo.png", "zero.png"}) {
        const int status =
            RunThumbnailer({ORBEK_THUMBNAILER, ORBEK_DEMO_CARTRIDGE, output, "128"}, work.path(), temporary.path());
        EXPECT_EQ(status, 1) << output;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(work / "fifo.png")));
    EXPECT_TRUE(fs::is_symlink(work / "zero.png"));
    EXPECT_TRUE(Entries(temporary.path()).empty());
}

// An emulator that never stops is stopped by the CPU-time limit.
TEST(Thumbnailer, StopsARunThatSpinsForever) {
    TempDir bin, work, temporary;
    fs::copy_file(ORBEK_THUMBNAILER, bin / "orbek-thumbnailer");
    const std::string spin = "#!/bin/sh\nwhile :; do :; done\n";
    orbek_test::WriteFile(bin / "orbek-headless", std::vector<uint8_t>(spin.begin(), spin.end()));
    fs::permissions(bin / "orbek-headless", fs::perms::owner_all);
    const int status = RunThumbnailer({(bin / "orbek-thumbnailer").string(), ORBEK_DEMO_CARTRIDGE, "thumb.png", "128"},
                           work.path(), temporary.path());
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);  // the thumbnailer itself ended, not the test's alarm
    EXPECT_TRUE(Entries(work.path()).empty());
    EXPECT_TRUE(Entries(temporary.path()).empty());
}

}  // namespace
