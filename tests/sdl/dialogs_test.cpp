// Dialogs and shell of the desktop platform where no display is needed: the
// file chooser's patterns, the default extension, what is said when nothing
// can be shown, and the browser started with the address as one word.
#include "platform/sdl/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Each letter becomes a pair, lower case first however it was written, while digits, dots and
// wildcards stay. "*.*" turns into "*" because a glob would otherwise demand a dot in the name,
// and the empty pieces after "a1?.x;;" are dropped.
TEST(ChooserPatterns, EitherCaseAndEveryFile) {
    struct Case {
        const char* patterns;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.pce;*.rom", {"*.[pP][cC][eE]", "*.[rR][oO][mM]"}},
        {"*.*", {"*"}},
        {"*.PCE", {"*.[pP][cC][eE]"}},
        {"a1?.x;;", {"[aA]1?.[xX]"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::sdl::ChooserPatterns(c.patterns), c.expected) << c.patterns;
}

// The extension is added only when the last part of the path has none, the path names nothing that
// exists and there is an extension to add. README is created here to give the second condition a
// case; none of the other paths exist.
TEST(WithDefaultExtension, OnlyForANameWithoutOneThatDoesNotExist) {
    orbek_test::TempDir dir;
    orbek_test::WriteFile(dir / "README", {1});
    const std::string d = dir.path().string();
    struct Case {
        std::string path, extension, expected;
    };
    const Case cases[] = {
        {d + "/game", "pce", d + "/game.pce"},
        {d + "/game.rom", "pce", d + "/game.rom"},
        {d + "/README", "pce", d + "/README"},  // exists as it is
        {d + "/game", "", d + "/game"},
        {d + "/some.dir/game", "pce", d + "/some.dir/game.pce"},  // a dot in a folder is no extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::sdl::WithDefaultExtension(c.path, c.extension), c.expected);
}

// "Bonk.PCE" counts for "*.pce", so case does not matter. A name that starts with a dot does not
// count even when its pattern fits, and a missing folder holds nothing rather than being an error.
TEST(FolderHolds, AFileOfTheSelectedKind) {
    orbek_test::TempDir empty, games, hidden;
    orbek_test::WriteFile(games / "notes.txt", {1});
    orbek_test::WriteFile(games / "Bonk.PCE", {1});
    orbek_test::WriteFile(hidden / ".secret.pce", {1});
    EXPECT_TRUE(platform::sdl::FolderHolds(games.path().c_str(), "*.pce;*.rom"));
    EXPECT_FALSE(platform::sdl::FolderHolds(games.path().c_str(), "*.rom"));
    EXPECT_FALSE(platform::sdl::FolderHolds(empty.path().c_str(), "*.*"));
    EXPECT_FALSE(platform::sdl::FolderHolds(hidden.path().c_str(), "*.pce"));
    EXPECT_FALSE(platform::sdl::FolderHolds((empty / "missing").c_str(), "*.*"));
}

TEST(SdlDialogs, WithoutDisplayTheyReportOnStandardError) {
    // Both variables have to go, since either one alone could still lead to a display.
    const orbek_test::KeptEnvironment kept{"DISPLAY", "WAYLAND_DISPLAY"};
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    // 1 is Win32's IDOK, so a caller goes on as if the message had been read and dismissed.
    EXPECT_EQ(platform::MessageBox(nullptr, "Unable to create bitmap", "Orbek", platform::MB_ICONERROR), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orbek: Unable to create bitmap\n");

    static constexpr platform::FileFilter filters[] = {{"Turbo Grafx 16 Files (*.pce, *.rom)", "*.pce;*.rom"}};
    const platform::OpenFileRequest request{nullptr, filters, 1, 1, "pce", true, false};
    char path[260] = "untouched";
    // Reading the captured text ended the first capture, so a new one starts for the file chooser.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::OpenFileDialog(request, path, sizeof path));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no file chooser could be shown"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Polls until the file exists and gives up after 20 seconds. Existence is enough only because the
// script below moves its finished record into place.
bool WaitForFile(const std::filesystem::path& file) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A stand-in xdg-open first on the PATH writes down its words and where it ran.
TEST(SdlOpenWebAddress, OneWordInTheGivenDirectory) {
    const orbek_test::KeptEnvironment kept{"PATH"};
    orbek_test::TempDir bin, work;
    const auto record = bin / "record";
    {
        std::ofstream script(bin / "xdg-open");
        // The script prints its argument count, each argument on its own line and its directory
        // into "part", then renames that to "record". Both are in one folder, so the rename is
        // atomic and the waiting test cannot read a half-written record.
        script << "#!/bin/sh\n"
               << "{ echo \"$#\"; for w in \"$@\"; do echo \"$w\"; done; pwd; } > '" << (bin / "part").string()
               << "'\nmv '" << (bin / "part").string() << "' '" << record.string() << "'\n";
    }
    chmod((bin / "xdg-open").c_str(), 0755);
    setenv("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str(), 1);

    // If a shell ever parsed this address, the space would split it, "&" and ";" would end the
    // command and the substitution would create "pwned" in the working directory.
    const char* address = "https://example.org/a b?x=1&y=$(touch pwned);`id`";
    ASSERT_EQ(platform::OpenWebAddress(nullptr, address, work.path().c_str()), platform::S_OK);
    ASSERT_TRUE(WaitForFile(record));
    const std::vector<uint8_t> bytes = orbek_test::ReadFile(record);
    // The leading 1 is the argument count: the address arrived whole in spite of its space.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "1\n" + std::string(address) + "\n" + work.path().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(work / "pwned"));
    // Once it has finished it is reaped, not left behind as a zombie.
    const std::string children = "/proc/self/task/" + std::to_string(gettid()) + "/children";
    // Linux lists a thread's child processes in that file, and an ended child stays there until it
    // is waited for. The record can appear before the script has exited, hence the polling.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!orbek_test::ReadFile(children).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(orbek_test::ReadFile(children).empty());

    EXPECT_EQ(platform::OpenWebAddress(nullptr, "https://example.org", (work / "missing").c_str()), platform::E_FAIL);
    EXPECT_EQ(platform::OpenWebAddress(nullptr, "--help", work.path().c_str()), platform::E_INVALIDARG);
    setenv("PATH", work.path().c_str(), 1);  // no xdg-open at all
    EXPECT_EQ(platform::OpenWebAddress(nullptr, "https://example.org", work.path().c_str()), platform::E_FAIL);
}

TEST(SdlResources, TheFontBitmapLoads) {
    platform::BitmapImage font;
    ASSERT_EQ(platform::LoadBitmapResource(104, font), platform::S_OK);
    EXPECT_EQ(font.bitsPerPixel, 8);
    EXPECT_GT(font.width, 0);
    // The size follows the row stride, not the width, as bitmap rows may be padded.
    EXPECT_EQ(font.memory.size(), static_cast<size_t>(font.bytesPerRow) * font.height);
    platform::BitmapImage none;
    EXPECT_LT(platform::LoadBitmapResource(9999, none), 0);
}

}  // namespace
