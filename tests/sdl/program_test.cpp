// The program's start: the command line kept word for word, and the start
// from the desktop entry, which works in $XDG_DATA_HOME/orbek.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using orbek_test::TempDir;

// The words are copied into strings so that the tests compare their text and not their addresses.
std::vector<std::string> Words() {
    std::vector<std::string> words;
    for (const char* w : platform::CommandLineWords())
        words.emplace_back(w);
    return words;
}

void Start(std::vector<std::string> words) {
    static std::vector<std::string> kept;  // argv outlives the start, as main's does
    // The strings must be in place before the pointers are taken, since argv points into them
    // until the next start replaces them.
    kept = std::move(words);
    static std::vector<char*> argv;
    // The pointers of an earlier start refer to strings that have just been replaced.
    argv.clear();
    for (std::string& w : kept)
        argv.push_back(w.data());
    platform::sdl::StartProgram(static_cast<int>(argv.size()), argv.data());
}

// Each case puts the folder and the variables it changes back.
class ProgramStart : public testing::Test {
    // Declared before the platform, so the variables are saved before it is built and put back
    // after it is gone.
    const orbek_test::KeptEnvironment kept{"HOME", "XDG_DATA_HOME"};
    platform::sdl::Platform platform;
};

TEST_F(ProgramStart, FromATerminalTheWordsStayAsGivenAndSoDoesTheFolder) {
    TempDir home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const fs::path before = fs::current_path();
    // The mark comes last here and stays an ordinary word; the other cases give it right after the
    // program's name, where it is taken out.
    Start({"/usr/bin/orbek", "my game.pce", "-jp", "--desktop-entry"});
    EXPECT_EQ(Words(), (std::vector<std::string>{"/usr/bin/orbek", "my game.pce", "-jp", "--desktop-entry"}));
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(home / "data"));
}

TEST_F(ProgramStart, FromTheDesktopEntryTheMarkIsDroppedAndTheDataFolderMadeAndEntered) {
    TempDir home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    Start({"orbek", "--desktop-entry", "/media/x/game.pce"});
    EXPECT_EQ(Words(), (std::vector<std::string>{"orbek", "/media/x/game.pce"}));
    // canonical resolves links, as the current path does, in case the temporary folder is reached
    // through one. It also throws if the folder does not exist, so this checks that it was made.
    EXPECT_EQ(fs::current_path(), fs::canonical(home / "data" / "orbek"));
}

TEST_F(ProgramStart, WithoutXdgDataHomeOrWithARelativeOneTheFolderIsUnderHome) {
    // The cast gives the list one element type, const char*; a bare nullptr beside a string would
    // not compile.
    for (const char* data : {static_cast<const char*>(nullptr), "relative/data"}) {
        SCOPED_TRACE(data ? data : "(unset)");
        TempDir home;
        // HOME is a temporary folder in both passes, so the fallback never touches the user's own
        // data.
        setenv("HOME", home.path().c_str(), 1);
        if (data)
            setenv("XDG_DATA_HOME", data, 1);
        else
            unsetenv("XDG_DATA_HOME");
        Start({"orbek", "--desktop-entry"});
        EXPECT_EQ(Words(), std::vector<std::string>{"orbek"});
        EXPECT_EQ(fs::current_path(), fs::canonical(home / ".local" / "share" / "orbek"));
        fs::current_path(fs::temp_directory_path());  // out of the folder before it is removed
    }
}

}  // namespace
