/*
 * Checks how the settings are loaded from and saved to a TOML file, how the list of recent
 * cartridges is kept, and where the file is looked for. The SettingsFile cases work on a path in a
 * temporary folder that is emptied before and removed after each one. They write text and load it,
 * or save settings and load them back, and compare the result with a default Settings.
 */
#include "player/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Cases of one process
        // share the name, so the folder is cleared first; the settings file itself is not created.
        folder = fs::temp_directory_path() / ("orbek-settings-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "orbek.toml").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
    std::string path;
};

TEST_F(SettingsFile, MissingFileGivesTheConsolesDefaults) {
    player::Settings s;
    s.zoom = 2;  // overwritten by the defaults
    // A missing file is no error: the load succeeds and must leave this text as it is.
    std::string error = "unchanged";
    ASSERT_TRUE(player::LoadSettings(path, s, &error));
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
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFile, FileThatDoesNotParseNamesItsLineAndGivesDefaults) {
    const std::string broken = "[window]\nwidth = 640\n\n[view\nzoom = 2\n";
    Write(broken);
    player::Settings s;
    std::string error;
    EXPECT_FALSE(player::LoadSettings(path, s, &error));
    EXPECT_EQ(error.rfind(path + ":4: ", 0), 0u) << error;
    EXPECT_EQ(s, player::Settings{});  // not even the width read before the error
    EXPECT_EQ(Read(), broken);
}

TEST_F(SettingsFile, RoundTripKeepsEveryValue) {
    // A setting left at its default would compare equal even if it were never written, so the
    // values are changed before saving. The quotes in one path must survive the file's own
    // quoting.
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
    ASSERT_EQ(player::SaveSettings(path, s), 0);
    // The new text is written under this name first, and it must be gone after a successful save.
    EXPECT_FALSE(fs::exists(path + ".new"));

    player::Settings back;
    std::string error;
    ASSERT_TRUE(player::LoadSettings(path, back, &error)) << error;
    EXPECT_EQ(back, s);
}

TEST_F(SettingsFile, SaveCreatesTheFolder) {
    const std::string nested = (folder / "a" / "orbek" / "orbek.toml").string();
    ASSERT_EQ(player::SaveSettings(nested, player::Settings{}), 0);
    player::Settings back;
    EXPECT_TRUE(player::LoadSettings(nested, back, nullptr));
    EXPECT_EQ(back, player::Settings{});
}

// The file is replaced whole or not at all: when the new one cannot be
// written, the old one stays as it was.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldFile) {
    Write("[view]\nzoom = 2\n");
    // A folder cannot be opened as a file, whatever rights the test runs with, so the save fails
    // before the old file is touched.
    fs::create_directory(path + ".new");  // the temporary file's name taken
    player::Settings s;
    s.zoom = 1;
    EXPECT_NE(player::SaveSettings(path, s), 0);
    EXPECT_EQ(Read(), "[view]\nzoom = 2\n");
}

// Values out of their range (or of the wrong type) keep their defaults; the rest of the file is read.
TEST_F(SettingsFile, ValuesOutOfRangeTakeTheirDefaults) {
    // Good and bad values share tables on purpose: height 500 is read although the width of 0 is
    // refused, and button "y" although its three keys are. In the recent list the repeated path
    // and the number 5 are dropped, which leaves two.
    Write("[window]\nwidth = 0\nheight = 500\n"
          "[view]\nframe_skip = 3\nzoom = 3\nscaling = \"huge\"\nvsync = 1\n"
          "[input]\nturbo_rate = 31\n"
          "[input.i]\nkeys = [\"A\", \"B\", \"C\"]\nbutton = \"y\"\n"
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
    EXPECT_EQ(s.state_slot, d.state_slot);
    EXPECT_EQ(s.recent_cartridges, (std::vector<std::string>{"/a.pce", "/b.pce"}));
}

TEST(RecentCartridges, NewestFirstWithoutRepeatsAtMostTen) {
    player::Settings s;
    // Twelve additions leave c11 down to c2. Adding c5 again moves it to the front instead of
    // pushing another one out, so c2 is still the tenth.
    for (int i = 0; i < 12; ++i)
        player::AddRecentCartridge(s, "/c" + std::to_string(i) + ".pce");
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
    // A relative XDG_CONFIG_HOME is passed over as if it were unset, and with neither variable the
    // path is empty.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/orbek/orbek.toml"},
        {nullptr, "/home/u", "/home/u/.config/orbek/orbek.toml"},
        {"relative", "/home/u", "/home/u/.config/orbek/orbek.toml"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // This changes the whole process's environment; PlayerStartListener puts the variables
        // back before the next case.
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(player::SettingsPath(), c.expected) << (c.config ? c.config : "(unset)");
    }
}

}  // namespace
