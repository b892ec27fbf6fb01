/*
 * Checks how the player's settings travel to a TOML file and back. Loading must always leave
 * usable settings: defaults for a missing or unusable file, and for each single value that is out
 * of range. Saving must replace the file whole or leave the old one, even when the program is
 * killed midway. The cases on files share a fixture that gives each an empty folder; the last two
 * check the list of recent cartridges and the choice of the settings path without it.
 */
#include "player/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <toml++/toml.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each case an empty folder and the path of a settings file in it that does not exist yet.
class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders.
        // What an earlier process with the same id left behind is removed first.
        folder = fs::temp_directory_path() / ("orbek-settings-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "orbek.toml").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stream closes at the end of the statement, so the text is on file when the call returns.
    // Binary mode here and in Read keeps the bytes as they are.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Sorted because a directory is listed in no fixed order. Cases use it to see that a save
    // leaves no helper file beside the settings.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::string path;
};

TEST_F(SettingsFile, MissingFileGivesTheConsolesDefaults) {
    player::Settings s;
    s.zoom = 2;  // overwritten by the defaults
    std::string error = "unchanged";
    ASSERT_TRUE(player::LoadSettings(path, s, &error));
    // A missing file is the normal first start and no error, so the text given in stays untouched.
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(s, player::Settings{});
    EXPECT_EQ(s.window_width, 320);
    EXPECT_EQ(s.window_height, 240);
    EXPECT_EQ(s.zoom, 1);
    EXPECT_EQ(s.frame_skip, 1);
    EXPECT_FALSE(s.sound);
    EXPECT_EQ(s.scaling, player::ScalingMode::Integer);
    EXPECT_EQ(s.bindings[player::PadI].keys[0], "Left Shift");
    EXPECT_EQ(s.bindings[player::PadII].keys[0], "Left Ctrl");
    EXPECT_EQ(s.bindings[player::PadRun].keys[1], "Keypad Enter");
    // Loading only reads: the defaults are not written out.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFile, FileThatDoesNotParseNamesItsLineAndGivesDefaults) {
    const std::string broken = "[window]\nwidth = 640\n\n[view\nzoom = 2\n";
    Write(broken);
    player::Settings s;
    std::string error;
    EXPECT_FALSE(player::LoadSettings(path, s, &error));
    // "[view" lacks its bracket on the fourth line, counting the empty third one. The message has
    // to start with path and line; the parser's own words after that are left open.
    EXPECT_EQ(error.rfind(path + ":4: ", 0), 0u) << error;
    EXPECT_EQ(s, player::Settings{});  // not even the width read before the error
    EXPECT_EQ(Read(), broken);
}

TEST_F(SettingsFile, RoundTripKeepsEveryValue) {
    // Values away from the defaults, such as a 1000 by 777 window instead of 320 by 240, so that
    // one left out of the file would show after loading.
    player::Settings s;
    s.window_width = 1000;
    s.window_height = 777;
    s.frame_skip = 4;
    s.vsync = true;
    s.zoom = 2;
    s.sound = true;
    s.joystick = false;
    s.scaling = player::ScalingMode::Aspect4x3;
    s.bindings[player::PadI] = {{"Z", ""}, "x"};
    s.bindings[player::PadTurboII] = {{"A", "Keypad 5"}, ""};
    s.turbo_rate = 27;
    s.recent_cartridges = {"/games/b \"quoted\".pce", "/games/a.pce"};
    s.last_folder = "/games";
    s.hardware_mode = true;
    s.state_slot = 9;
    std::string error;
    ASSERT_TRUE(player::SaveSettings(path, s, &error)) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{"orbek.toml"});

    player::Settings back;
    ASSERT_TRUE(player::LoadSettings(path, back, &error)) << error;
    EXPECT_EQ(back, s);
}

TEST_F(SettingsFile, SaveCreatesTheFolder) {
    // Two folder levels are missing here, and both must be made. The null shows that a caller may
    // do without the error text.
    const std::string nested = (folder / "a" / "orbek" / "orbek.toml").string();
    ASSERT_TRUE(player::SaveSettings(nested, player::Settings{}, nullptr));
    player::Settings back;
    EXPECT_TRUE(player::LoadSettings(nested, back, nullptr));
    EXPECT_EQ(back, player::Settings{});
}

// The file is replaced whole or not at all: when the new one cannot be
// written as meant, the old one stays as it was and the reason is given.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    Write("[view]\nzoom = 2\n");
    player::Settings s;
    // Outside the accepted range, so a load would turn it into the default. The save has to notice
    // that and refuse before it touches the old file.
    s.turbo_rate = 99;  // would read back as the default
    std::string error;
    EXPECT_FALSE(player::SaveSettings(path, s, &error));
    EXPECT_EQ(error, "the settings would not read back as they are");
    EXPECT_EQ(Read(), "[view]\nzoom = 2\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"orbek.toml"});
}

TEST_F(SettingsFile, AFolderThatCannotBeCreatedIsNamed) {
    // A plain file sits where a folder is needed, so the folders below it cannot be made.
    std::ofstream(folder / "taken") << "a file";
    const std::string nested = (folder / "taken" / "orbek" / "orbek.toml").string();
    std::string error;
    EXPECT_FALSE(player::SaveSettings(nested, player::Settings{}, &error));
    EXPECT_EQ(error.rfind("cannot create the folder " + (folder / "taken" / "orbek").string() + ": ", 0), 0u)
        << error;
    // The reason has to be the failed creation, not a later complaint that something is missing.
    EXPECT_EQ(error.find("not found"), std::string::npos) << error;
}

// Paths with anything a file name can hold: saved, started again and saved
// again, every byte of every setting survives.
TEST_F(SettingsFile, OddPathsReadBackByteForByte) {
    // Quotes, line breaks, control characters and bytes that are no UTF-8 each strain the writing
    // of a TOML string in their own way. The "%41" must come back as these three characters and
    // not as "A".
    const std::string paths[] = {
        "/games/it's\n'''quoted'''.pce",
        "\n/starts with a newline.pce",
        "/games/\"double\" and \\back\\slashes\\.pce",
        "/games/tab\tand\x1b escape\x7f.pce",
        "/games/caf\xe9.pce",                  // Latin-1
        "/games/caf\xc3\xa9.pce",              // the same name in UTF-8: a different file
        "/games/\xff\xfe%41 %%.pce",           // no UTF-8 at all, and percent signs
        "/games/\xed\xa0\x80surrogate.pce",    // UTF-8's form of a surrogate, which is none
        "/games/\xf0\x9f\x8e\xae.pce",         // a real four-byte character
        "/games/" + std::string(4000, 'x') + ".pce",
    };
    for (const std::string& odd : paths) {
        player::Settings s;
        // Ordinary values go along, so that an odd path which spoils its neighbours in the file is
        // noticed too.
        s.turbo_rate = 27;
        s.zoom = 2;
        s.scaling = player::ScalingMode::Stretch;
        s.bindings[player::PadRun] = {{"Z", ""}, "x"};
        // The odd path is stored both as a list entry and as a single value.
        s.recent_cartridges = {odd, "/games/plain.pce"};
        s.last_folder = odd;
        std::string error;
        ASSERT_TRUE(player::SaveSettings(path, s, &error)) << error;
        const std::string first = Read();
        // Parsed by the library directly, because a file that only LoadSettings understood would
        // not be valid TOML.
        EXPECT_NO_THROW(toml::parse(first)) << first;

        player::Settings started;
        ASSERT_TRUE(player::LoadSettings(path, started, &error)) << error << "\n" << first;
        EXPECT_EQ(started, s) << first;
        ASSERT_TRUE(player::SaveSettings(path, started, &error)) << error;
        // Saving what was loaded gives the same bytes, so repeated starts do not change the file
        // little by little.
        EXPECT_EQ(Read(), first);
    }
}

TEST_F(SettingsFile, PathsThatAreNoUtf8AreKeptEscaped) {
    player::Settings s;
    s.recent_cartridges = {"/games/caf\xe9 100%.pce"};
    ASSERT_TRUE(player::SaveSettings(path, s, nullptr));
    // Byte E9 becomes %E9, the space %20 and the percent sign itself %25, which is what lets the
    // text be turned back without doubt.
    EXPECT_NE(Read().find("escaped = \"/games/caf%E9%20100%25.pce\"\n"), std::string::npos) << Read();
}

// What an escaped entry that is damaged reads as: nothing, the rest stays.
TEST_F(SettingsFile, DamagedEscapedPathsAreLeftOut) {
    // "%4" is cut short, "%zz" has no hex digits and 5 is no string, so these three go. "%41" is
    // sound and reads as "A", giving "/cA". The load as a whole still succeeds.
    Write("[files]\nrecent_cartridges = [{ escaped = \"/a%4\" }, { escaped = \"/b%zz\" }, { escaped = 5 }, "
          "{ escaped = \"/c%41\" }]\nlast_folder = { escaped = \"%\" }\n");
    player::Settings s;
    ASSERT_TRUE(player::LoadSettings(path, s, nullptr));
    EXPECT_EQ(s.recent_cartridges, std::vector<std::string>{"/cA"});
    EXPECT_EQ(s.last_folder, "");
}

// A file the start could not use goes aside before anything replaces it.
TEST_F(SettingsFile, ABrokenFileIsKeptAsBad) {
    const std::string broken = "[view\nzoom = 2\n";
    Write(broken);
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_TRUE(player::KeepBrokenSettings(path, &error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orbek: " + path + " could not be used; kept as " + path + ".bad\n");
    std::ifstream bad(path + ".bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), broken);
    // The file was moved, not copied: its old name is free for the next save.
    EXPECT_EQ(Names(), std::vector<std::string>{"orbek.toml.bad"});

    testing::internal::CaptureStderr();  // nothing left to keep: not a word
    EXPECT_TRUE(player::KeepBrokenSettings(path, &error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Whatever holds the name, the start goes on at once with the defaults.
TEST_F(SettingsFile, WhatIsNoSettingsFileIsRefusedAtOnce) {
    struct Case {
        const char* what;
        const char* reason;
    };
    const Case cases[] = {{"fifo", "not a regular file"},
                          {"device", "not a regular file"},
                          {"folder", "is a directory"},
                          {"huge", "larger than 1 MB"}};
    for (const Case& c : cases) {
        // Clears what the round before put there, whatever its kind; of a symbolic link it removes
        // the link and not its target.
        fs::remove_all(path);
        const std::string what = c.what;
        if (what == "fifo") {
            // Opening a pipe for reading waits until someone writes, and here nobody does, so a
            // load that simply opened it would hang.
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else if (what == "device") {
            // Reading this device never reaches an end. The name is a link, so it is the kind of
            // the target that must be looked at.
            fs::create_symlink("/dev/zero", path);
        } else if (what == "folder") {
            fs::create_directory(path);
        } else {
            std::ofstream{path};
            // 8 shifted by 30 is 8 GiB, too much for a 32-bit int, hence the wide type. Sparse
            // means that the size is there without the disk space.
            fs::resize_file(path, std::uintmax_t{8} << 30);  // sparse
        }
        player::Settings s;
        s.zoom = 2;
        std::string error;
        EXPECT_FALSE(player::LoadSettings(path, s, &error)) << what;
        EXPECT_EQ(error, path + ": " + c.reason) << what;
        EXPECT_EQ(s, player::Settings{}) << what;
    }
}

// Two programs saving their settings into one file, over and over, killed
// and started again at random moments: a reader always finds a whole file,
// one writer's or the other's, and no save fails.
TEST_F(SettingsFile, TwoWritersKilledAtRandomLeaveAWholeFile) {
    // The two differ in values and, by the 3000 letters, in file length, so a mixture of both or a
    // file cut short would equal neither.
    player::Settings mine[2];
    mine[0].zoom = 2;
    mine[0].recent_cartridges = {"/games/a.pce"};
    mine[1].turbo_rate = 29;
    mine[1].recent_cartridges = {"/games/b.pce", std::string(3000, 'b')};
    // The file has to exist before the first read; a missing one would load as the defaults and
    // count as torn.
    ASSERT_TRUE(player::SaveSettings(path, mine[0], nullptr));
    // The child saves without end and leaves by itself only when a save fails. It uses _exit so
    // that none of the test program's own clean-up runs in the child.
    const auto start = [&](int which) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                if (!player::SaveSettings(path, mine[which], nullptr))
                    _exit(1);
        }
        return pid;
    };
    pid_t writers[2] = {start(0), start(1)};
    ASSERT_GT(writers[0], 0);
    ASSERT_GT(writers[1], 0);
    // The fixed seed repeats the same choices in each run; the moments at which the kills fall
    // still vary with the timing.
    std::mt19937 random(7);
    int reads = 0, torn = 0, kills = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        player::Settings read;
        // Torn is a read that fails as well as one that gives anything but one writer's complete
        // settings.
        if (!player::LoadSettings(path, read, nullptr) || !(read == mine[0] || read == mine[1]))
            ++torn;
        ++reads;
        // True for about one read in fifty, which gives the writers time to work between kills.
        if (random() % 50 == 0) {
            const int which = static_cast<int>(random() % 2);
            kill(writers[which], SIGKILL);
            int status = 0;
            waitpid(writers[which], &status, 0);
            // A writer that had already left with status 1 is reported by waitpid as exited, not
            // as signalled; this is how a failed save inside a child reaches the test.
            EXPECT_TRUE(WIFSIGNALED(status)) << "a save failed";
            ++kills;
            writers[which] = start(which);
        }
    }
    // The writers never stop by themselves, and they must be gone before TearDown removes the
    // folder they write into.
    for (const pid_t writer : writers) {
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "a save failed";
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads, " << kills << " kills";
    // Too few kills would prove little, so the run must have had more than ten.
    EXPECT_GT(kills, 10);
}

// Values out of their range (or of the wrong type) keep their defaults; the rest of the file is read.
TEST_F(SettingsFile, ValuesOutOfRangeTakeTheirDefaults) {
    // Good and bad values stand side by side in one section: width 0 is refused while height 500
    // next to it is kept. The 1 for vsync is a number and no boolean, so it counts as a wrong
    // type.
    Write("[window]\nwidth = 0\nheight = 500\n"
          "[view]\nframe_skip = 3\nzoom = 3\nscaling = \"huge\"\nvsync = 1\n"
          "[input]\nturbo_rate = 31\n"
          "[input.i]\nkeys = [\"A\", \"B\", \"C\"]\nbutton = \"y\"\n"
          "[input.ii]\nkeys = [\"\", \"X\"]\n"
          "[files]\nstate_slot = 0\nrecent_cartridges = [\"/a.pce\", \"/a.pce\", 5, \"/b.pce\"]\n");
    player::Settings s;
    ASSERT_TRUE(player::LoadSettings(path, s, nullptr));
    const player::Settings d;
    EXPECT_EQ(s.window_width, d.window_width);
    EXPECT_EQ(s.window_height, 500);
    EXPECT_EQ(s.frame_skip, d.frame_skip);
    EXPECT_EQ(s.zoom, d.zoom);
    EXPECT_EQ(s.scaling, d.scaling);
    EXPECT_EQ(s.vsync, d.vsync);
    EXPECT_EQ(s.turbo_rate, d.turbo_rate);
    EXPECT_EQ(s.bindings[player::PadI].keys, d.bindings[player::PadI].keys);  // three keys: not a binding
    EXPECT_EQ(s.bindings[player::PadI].button, "y");
    // An empty name is no key: the file reads as it would be written.
    EXPECT_EQ(s.bindings[player::PadII].keys, (std::array<std::string, 2>{"X", ""}));
    EXPECT_EQ(s.state_slot, d.state_slot);
    // The repeated path and the number are dropped one by one; the entries around them keep their
    // order.
    EXPECT_EQ(s.recent_cartridges, (std::vector<std::string>{"/a.pce", "/b.pce"}));
}

TEST(RecentCartridges, NewestFirstWithoutRepeatsAtMostTen) {
    player::Settings s;
    for (int i = 0; i < 12; ++i)
        player::AddRecentCartridge(s, "/c" + std::to_string(i) + ".pce");
    // After twelve additions the list runs from c11 down to c2. Adding c5 again moves it to the
    // front without pushing anything out: c5, c11, c10 and so on, with c2 still last.
    player::AddRecentCartridge(s, "/c5.pce");
    ASSERT_EQ(s.recent_cartridges.size(), player::RecentCartridgesMax);
    EXPECT_EQ(s.recent_cartridges[0], "/c5.pce");
    EXPECT_EQ(s.recent_cartridges[1], "/c11.pce");
    EXPECT_EQ(s.recent_cartridges[9], "/c2.pce");  // c0 and c1 fell off
}

TEST(SettingsPath, FollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* config;
        const char* home;
        const char* expected;
    };
    // A relative XDG_CONFIG_HOME is passed over as if it were unset. With neither variable there
    // is no place for the file, and the path is empty.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/orbek/orbek.toml"},
        {nullptr, "/home/u", "/home/u/.config/orbek/orbek.toml"},
        {"relative", "/home/u", "/home/u/.config/orbek/orbek.toml"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Null stands for an unset variable, which is not the same as an empty one. The listener
        // in player_start.cpp puts both back before the next case.
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(player::SettingsPath(), c.expected) << (c.config ? c.config : "(unset)");
    }
}

}  // namespace
