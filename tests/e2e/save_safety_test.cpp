// What orbek-headless does with hostile entries under its file names and with
// a full disk: it never waits on them, names what it refuses, saves the
// backup RAM before any dump and makes that save durable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::RunHeadless;
using orbek_test::TempDir;
using orbek_test::WriteFile;

// Sets up an awkward entry, a nearly full disk or a kill, runs the program in that directory and
// checks the exit status, the messages and the saved bytes. Unformatted gives the old contents and
// Formatted the same bytes after a successful save, so finding one or the other tells whether the
// old file or the new one is in place. SmallDisk mounts its own file system and needs root; Traced
// puts strace in front of the program to list or interrupt its system calls. Tests that lack root
// or strace skip themselves.
std::vector<uint8_t> Unformatted() {
    std::vector<uint8_t> bytes(8192);
    // Begins 3, 10, 17, 24, which is not the mark "HUBM" that a formatted file starts with.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The temporary files left in a folder ("<name>.<eight hex digits>.new").
std::vector<std::string> Temporaries(const std::filesystem::path& dir) {
    static const std::regex temporary(R"(.*\.[0-9a-f]{8}\.new)");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (std::regex_match(entry.path().filename().string(), temporary))
            names.push_back(entry.path().filename().string());
    return names;
}

// The same bytes as LoadBackupRam leaves them: the header written over the start.
std::vector<uint8_t> Formatted(std::vector<uint8_t> bytes) {
    const uint8_t header[] = {'H', 'U', 'B', 'M', 0x00, 0xA0, 0x10, 0x80};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    bytes[10] = bytes[11] = 0;
    return bytes;
}

struct FifoCase {
    const char* name;
    int status;
    const char* errors;
};

class FifoUnderAFileName : public testing::TestWithParam<FifoCase> {};

TEST_P(FifoUnderAFileName, IsNamedAndLeftAloneAndTheRunEnds) {
    const FifoCase& c = GetParam();
    TempDir dir;
    // Opening a FIFO normally waits for the other end, and nobody opens it here.
    ASSERT_EQ(mkfifo((dir / c.name).c_str(), 0644), 0);
    // More than 15 words: the surplus is noted in "debug.txt".
    std::vector<std::string> args{"--frames", "2", "--", RomPath("idle").string()};
    args.insert(args.end(), 15, "-us");
    const auto r = RunHeadless(dir.path(), args);  // a program that waits on the FIFO is stopped after a while
    EXPECT_EQ(r.exitStatus, c.status) << r.errors;
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / c.name));
    // The dumps not under test must still appear. The name is made a std::string so that the text
    // is compared, not two pointers.
    for (const char* dump : {"ram.bin", "vram.bin", "vregs.bin"})
        if (dump != std::string(c.name)) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / dump)) << dump;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FifoUnderAFileName,
    testing::Values(
        FifoCase{"bram.bin", 4,
                 "bram.bin is not a regular file; left alone\n"
                 "cannot save the backup RAM to bram.bin: bram.bin is not a regular file; the previous file is kept\n"},
        // The temporary file has a name of its own: this one is no obstacle.
        FifoCase{"bram.bin.new", 0, ""},
        FifoCase{"ram.bin", 0, "ram.bin is not a regular file; left alone\n"},
        FifoCase{"vram.bin", 0, "vram.bin is not a regular file; left alone\n"},
        FifoCase{"vregs.bin", 0, "vregs.bin is not a regular file; left alone\n"},
        FifoCase{"debug.txt", 0, "debug.txt is not a regular file; left alone\n"}));

// What can sit at a name the program opens, on each of its roads: the run
// never waits (it is stopped after 20 s), names the file and the reason, and
// ends with its status for that.
struct OddEntryCase {
    const char* entry;  // fifo, zero (a link to /dev/zero), folder, huge (8 GB, sparse)
    const char* road;   // cartridge, thumbnail, screenshot
    int status;
    const char* said;  // on standard output for the cartridge, standard error for the pictures
};

class OddEntryOnARoad : public testing::TestWithParam<OddEntryCase> {};

TEST_P(OddEntryOnARoad, IsRefusedAtOnceWithItsReason) {
    const OddEntryCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path name = dir / "odd";
    const std::string entry = c.entry;
    if (entry == "fifo") {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    } else if (entry == "zero") {
        std::filesystem::create_symlink("/dev/zero", name);
    } else if (entry == "folder") {
        std::filesystem::create_directory(name);
    } else {
        WriteFile(name, {});
        std::filesystem::resize_file(name, std::uintmax_t{8} << 30);
    }
    const std::string road = c.road;
    std::vector<std::string> args{"--frames", "10"};
    if (road != "cartridge")
        args.insert(args.end(), {"--" + road, name.string()});
    args.insert(args.end(), {"--", road == "cartridge" ? name.string() : RomPath("video_background").string()});
    orbek_test::RunOptions watchdog;
    watchdog.stopAfterSeconds = 20;
    const auto r = RunHeadless(dir.path(), args, watchdog);
    EXPECT_EQ(r.exitStatus, c.status) << r.output << r.errors;
    const std::string said = std::string(c.said).replace(std::string(c.said).find("NAME"), 4, name.string());
    EXPECT_NE((road == "cartridge" ? r.output : r.errors).find(said), std::string::npos) << r.output << r.errors;
    if (entry == "fifo" || entry == "zero") {
        EXPECT_EQ(std::filesystem::symlink_status(name).type(),
                  entry == "fifo" ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddEntryOnARoad,
    testing::Values(OddEntryCase{"fifo", "cartridge", 3, "error: NAME: not a regular file\n"},
                    OddEntryCase{"zero", "cartridge", 3, "error: NAME: not a regular file\n"},
                    OddEntryCase{"folder", "cartridge", 3, "error: NAME: is a directory\n"},
                    OddEntryCase{"huge", "cartridge", 3, "error: NAME has 1048576 pages, more than the 247 that fit\n"},
                    OddEntryCase{"fifo", "thumbnail", 1, "orbek-headless: cannot write NAME: not a regular file\n"},
                    OddEntryCase{"zero", "thumbnail", 1, "orbek-headless: cannot write NAME: not a regular file\n"},
                    OddEntryCase{"folder", "thumbnail", 1, "orbek-headless: cannot write NAME: is a directory\n"},
                    OddEntryCase{"fifo", "screenshot", 1, "orbek-headless: cannot write NAME: not a regular file\n"},
                    OddEntryCase{"zero", "screenshot", 1, "orbek-headless: cannot write NAME: not a regular file\n"}));

// A 64 KB file system mounted for the test; root only.
class SmallDisk : public testing::Test {
protected:
    void SetUp() override {
        disk_ = dir_ / "disk";
        std::filesystem::create_directory(disk_);
        // The user is checked first, so mount is only called as root, and it may still be refused.
        // Skipping here leaves out the test body, but TearDown runs all the same.
        if (geteuid() != 0 || mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "a full disk needs a small file system, and mounting one needs root";
        mounted_ = true;
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree even while it is in use. This must happen
        // before dir_ is destroyed, as the mount point lies inside it.
        if (mounted_)
            umount2(disk_.c_str(), MNT_DETACH);
    }
    // Fills the disk until `free` bytes are left.
    void LeaveFree(uint64_t free) {
        struct statvfs s;
        ASSERT_EQ(statvfs(disk_.c_str(), &s), 0);
        const uint64_t available = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
        // Without this the unsigned subtraction below would wrap to a huge size.
        ASSERT_GE(available, free);
        WriteFile(disk_ / "filler", std::vector<uint8_t>(available - free, 0xEE));
    }
    TempDir dir_;
    std::filesystem::path disk_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, TheBackupRamGetsTheRoomBeforeTheDumps) {
    WriteFile(disk_ / "bram.bin", Unformatted());
    LeaveFree(12 * 1024);
    const auto r = RunHeadless(disk_, {"--frames", "2", "--", RomPath("idle").string()});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.errors, "");  // the dumps that did not fit are skipped silently
    EXPECT_EQ(ReadFile(disk_ / "bram.bin"), Formatted(Unformatted()));
    EXPECT_EQ(Temporaries(disk_), std::vector<std::string>{});
}

TEST_F(SmallDisk, ASaveThatDoesNotFitIsToldAndKeepsTheOldFile) {
    WriteFile(disk_ / "bram.bin", Unformatted());
    LeaveFree(4 * 1024);
    const auto r = RunHeadless(disk_, {"--frames", "2", "--", RomPath("idle").string()});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.errors, "cannot save the backup RAM to bram.bin: the disk is full; the previous file is kept\n");
    EXPECT_EQ(ReadFile(disk_ / "bram.bin"), Unformatted());
    EXPECT_EQ(Temporaries(disk_), std::vector<std::string>{});
}

bool HaveStrace() { return std::system("strace -V > /dev/null 2>&1") == 0; }

// orbek-headless under strace with these options.
orbek_test::RunOptions Traced(std::vector<std::string> straceOptions) {
    orbek_test::RunOptions traced;
    traced.wrapper = {"strace"};
#ifdef __SANITIZE_ADDRESS__
    // The leak checker cannot work under a tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // -E sets the variable for the traced program. The user's settings stay in front, and an unset
    // variable counts as empty.
    traced.wrapper.insert(traced.wrapper.end(),
                          {"-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
#endif
    traced.wrapper.insert(traced.wrapper.end(), straceOptions.begin(), straceOptions.end());
    return traced;
}

// The system calls of a run, as strace lists them.
TEST(DurableSave, TheNewFileIsSyncedBeforeTheRenameAndTheDirectoryAfter) {
    if (!HaveStrace())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
    TempDir dir;
    WriteFile(dir / "bram.bin", Unformatted());
    const auto r = RunHeadless(dir.path(), {"--frames", "2", "--", RomPath("idle").string()},
                               Traced({"-o", (dir / "trace.txt").string(), "-e",
                                       "trace=openat,fsync,fdatasync,rename,renameat,renameat2"}));
    ASSERT_EQ(r.exitStatus, 0) << r.errors;

    std::ifstream trace(dir / "trace.txt");
    const std::regex opened(R"re(^openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]*).*\) += (\d+))re");
    const std::regex synced(R"re(^f(data)?sync\((\d+)\) += 0)re");
    const std::regex renamed(R"re(^rename(at2?)?\(.*"bram\.bin\.[0-9a-f]{8}\.new".*"bram\.bin".*\) += 0)re");
    const std::regex temporary(R"(bram\.bin\.[0-9a-f]{8}\.new)");
    std::string line, tempFd, directoryFd;
    bool renameSeen = false;
    // In order: "open NAME", "sync temp", "rename", "open directory", "sync directory".
    std::vector<std::string> events;
    for (std::smatch m; std::getline(trace, line);) {
        if (std::regex_search(line, m, opened)) {
            const bool isTemporary = std::regex_match(m[1].str(), temporary);
            events.push_back(isTemporary ? "open temp" : "open " + m[1].str());
            if (isTemporary) {
                EXPECT_NE(m[2].str().find("O_EXCL"), std::string::npos) << line;
                tempFd = m[3];
            }
            if (renameSeen && m[1] == "." && m[2].str().find("O_DIRECTORY") != std::string::npos) {
                directoryFd = m[3];
                events.push_back("open directory");
            }
        } else if (std::regex_search(line, m, synced)) {
            if (m[2] == tempFd)
                events.push_back("sync temp");
            else if (m[2] == directoryFd)
                events.push_back("sync directory");
        } else if (std::regex_search(line, m, renamed)) {
            events.push_back("rename");
            renameSeen = true;
            tempFd.clear();  // descriptors are reused from here on
        }
    }
    auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(events.size());
    ASSERT_LT(at("open temp"), end);
    EXPECT_LT(at("open temp"), at("sync temp"));
    EXPECT_LT(at("sync temp"), at("rename"));
    EXPECT_LT(at("rename"), at("open directory"));
    EXPECT_LT(at("open directory"), at("sync directory"));
    EXPECT_LT(at("sync directory"), end);
    EXPECT_LT(at("rename"), at("open vram.bin"));  // the saved games before the dumps
    EXPECT_LT(at("open vram.bin"), end);
}

// Killed at any moment, the program leaves the previous saved games whole,
// and the next run saves normally.
TEST(KilledRun, DuringTheRunOrTheSaveTheOldFileStaysWhole) {
    if (!HaveStrace())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
    const std::string rom = RomPath("idle").string();
    // strace stops the program with SIGKILL at the first call of each.
    for (const char* at : {"", "fsync", "rename"}) {
        TempDir dir;
        WriteFile(dir / "bram.bin", Unformatted());
        orbek_test::RunResult killed;
        if (*at == '\0') {
            orbek_test::RunOptions unbounded;
            unbounded.stopAfterSeconds = 1;  // running, no end in sight
            killed = RunHeadless(dir.path(), {"--", rom}, unbounded);
        } else {
            killed = RunHeadless(dir.path(), {"--frames", "2", "--", rom},
                                 Traced({"-o", "/dev/null", "-e", std::string("inject=") + at + ":signal=SIGKILL"}));
        }
        EXPECT_NE(killed.exitStatus, 0) << at;
        EXPECT_EQ(ReadFile(dir / "bram.bin"), Unformatted()) << at;

        const auto next = RunHeadless(dir.path(), {"--frames", "2", "--", rom});
        EXPECT_EQ(next.exitStatus, 0) << at << next.errors;
        EXPECT_EQ(ReadFile(dir / "bram.bin"), Formatted(Unformatted())) << at;
        // The killed save's temporary file may be left; the next one left none.
        EXPECT_LE(Temporaries(dir.path()).size(), *at != '\0' ? 1u : 0u) << at;
    }
}

// Two runs of orbek-headless in one folder, as two windows started from the
// menu entry share theirs, round after round, some killed at a random
// moment: "bram.bin" is always a whole page, the old one or one that a run
// saved, and a run that ends says so when its save failed.
TEST(TwoRunsInOneFolder, EachSaveLandsWholeOrIsReported) {
    const std::string rom = RomPath("bram_counter").string();
    // The count each run length leaves (the machine is deterministic).
    const auto countAfter = [&](int frames) {
        TempDir alone;
        const auto r = RunHeadless(alone.path(), {"--frames", std::to_string(frames), "--", rom});
        EXPECT_EQ(r.exitStatus, 0) << r.errors;
        const std::vector<uint8_t> page = ReadFile(alone / "bram.bin");
        return page.size() == 8192 ? std::vector<uint8_t>(page.begin() + 16, page.begin() + 18) : page;
    };
    const std::vector<uint8_t> counts[2] = {countAfter(3), countAfter(7)};
    ASSERT_NE(counts[0], counts[1]);
    const std::vector<uint8_t> old = Formatted(Unformatted());

    TempDir dir;
    WriteFile(dir / "bram.bin", old);
    std::mt19937 random(2027);
    int failures = 0, kills = 0;
    constexpr int Rounds = 300;
    for (int round = 0; round < Rounds; ++round) {
        pid_t runs[2];
        for (int i = 0; i < 2; ++i) {
            const std::string errors = (dir / ("errors" + std::to_string(i))).string();
            runs[i] = fork();
            ASSERT_GE(runs[i], 0);
            if (runs[i] == 0) {
                const int out = open("/dev/null", O_WRONLY);
                const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.path().c_str()) != 0)
                    _exit(127);
                const std::string frames = i == 0 ? "3" : "7";
                execl(ORBEK_HEADLESS, ORBEK_HEADLESS, "--frames", frames.c_str(), "--", rom.c_str(), nullptr);
                _exit(127);
            }
        }
        const int victim = static_cast<int>(random() % 4);  // 0 or 1: that run; 2 or 3: none
        if (victim < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
            kill(runs[victim], SIGKILL);
        }
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            ASSERT_EQ(waitpid(runs[i], &status, 0), runs[i]);
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(i, victim) << "round " << round;
                ++kills;
                continue;
            }
            ASSERT_TRUE(WIFEXITED(status));
            const std::string said = orbek_test::ReadTextFile(dir / ("errors" + std::to_string(i)));
            if (WEXITSTATUS(status) == 4) {
                ++failures;
                EXPECT_NE(said.find("cannot save the backup RAM to bram.bin: "), std::string::npos) << said;
            } else {
                EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": " << said;
            }
        }
        const std::vector<uint8_t> page = ReadFile(dir / "bram.bin");
        ASSERT_EQ(page.size(), 8192u) << "round " << round;
        std::vector<uint8_t> base = page;
        base[16] = old[16];
        base[17] = old[17];
        ASSERT_EQ(base, old) << "round " << round << ": a mixed page";
        const std::vector<uint8_t> count(page.begin() + 16, page.begin() + 18);
        ASSERT_TRUE(count == counts[0] || count == counts[1] || count == std::vector<uint8_t>(old.begin() + 16, old.begin() + 18))
            << "round " << round;
    }
    EXPECT_EQ(failures, 0) << "saves that failed with no obstacle";
    EXPECT_GT(kills, 0);
    // Only a killed run may have left its temporary file.
    EXPECT_LE(Temporaries(dir.path()).size(), static_cast<size_t>(kills));
}

TEST_F(SmallDisk, AReadOnlyDirectoryKeepsTheOldFileAndSaysWhy) {
    WriteFile(disk_ / "bram.bin", Unformatted());
    ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const auto r = RunHeadless(disk_, {"--frames", "2", "--", RomPath("idle").string()});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.errors,
              "cannot save the backup RAM to bram.bin: read-only file system; the previous file is kept\n");
    EXPECT_EQ(ReadFile(disk_ / "bram.bin"), Unformatted());
}

TEST(LinkedSave, ALinkedBramBinIsWrittenThroughAndAnOversizedOneKept) {
    TempDir dir;
    std::filesystem::create_directory(dir / "saves");
    std::vector<uint8_t> big(100 * 1024, 0x42);
    WriteFile(dir / "saves" / "game.sav", big);
    // The target is relative to the directory of the link, and the message below names it in that
    // form.
    std::filesystem::create_symlink("saves/game.sav", dir / "bram.bin");
    const auto r = RunHeadless(dir.path(), {"--frames", "2", "--", RomPath("idle").string()});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.errors, "saves/game.sav is larger than 8 KB; kept as saves/game.sav.bak\n");
    // A rename onto bram.bin itself would have replaced the link by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "bram.bin"));
    EXPECT_EQ(ReadFile(dir / "saves" / "game.sav.bak"), big);
    big.resize(8192);
    EXPECT_EQ(ReadFile(dir / "saves" / "game.sav"), Formatted(big));  // through the link, one page
}

}  // namespace
