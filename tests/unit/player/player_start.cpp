// The player program's part of the program-start state (support/program_start.cpp
// does the front end and the platform): before each case the player's
// records, the harness's and the variables naming the user's folders go back
// to what they were as the program started.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "player/player_reset.h"
#include "player_harness.h"

namespace {

// The folders the settings, states and screenshots go to; cases set them.
constexpr std::array<const char*, 4> FolderVariables{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"};

std::array<std::optional<std::string>, FolderVariables.size()> StartValues() {
    std::array<std::optional<std::string>, FolderVariables.size()> values;
    for (size_t i = 0; i < FolderVariables.size(); ++i)
        if (const char* value = std::getenv(FolderVariables[i]))
            values[i] = value;
    return values;
}

const std::array<std::optional<std::string>, FolderVariables.size()> startValues = StartValues();

void RestoreFolderVariables() {
    for (size_t i = 0; i < FolderVariables.size(); ++i) {
        if (startValues[i])
            setenv(FolderVariables[i], startValues[i]->c_str(), 1);
        else
            unsetenv(FolderVariables[i]);
    }
}

// Touches nothing program_start.cpp's listener does, so their order is free.
class PlayerStartListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        player::ResetPlayer();
        player_harness::ResetHarness();
        RestoreFolderVariables();
    }
};

// Before main: gtest_main's main runs the cases.
const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PlayerStartListener);
    return true;
}();

}  // namespace
