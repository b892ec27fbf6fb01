// A run that fails, told in a dialog: what it says, its Hardware Mode button
// (remembered for the cartridge), and the game that comes back when a Game
// menu action led to the stop.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/stop_report.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"
#include "player_harness.h"

using namespace player;
using player_harness::PlayerRun;
using player_harness::Rom;
using player_harness::Running;
using player_harness::store;
namespace hl = platform::headless;

namespace {

// This works on the text of the path and resolves no links. The recent list holds paths in this
// form, while options.cartridgePath keeps the path as it was given, so the tests compare each with
// its own form.
std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

// Plain messages are left out, so a count of these is the number of times Hardware Mode was
// offered. The boxes pile up until ClearMessageBoxes is called.
std::vector<hl::ShownMessageBox> Questions() {
    std::vector<hl::ShownMessageBox> questions;
    for (const hl::ShownMessageBox& box : hl::MessageBoxes())
        if (box.question)
            questions.push_back(box);
    return questions;
}

}  // namespace

// The recent list holds one entry, which RecentCommand(1) picks while colour_cycle runs. That
// cartridge stops, the question is not answered with yes, and the earlier game returns, so the
// program ends with status 0 and nothing is remembered.
TEST(StopDialog, ARecentCartridgeThatStopsAtOnceAsksAndTheGameBeforeComesBack) {
    PlayerRun run;
    const std::string stopping = Absolute(Rom("hw_cpu_undefined"));
    store.recent_cartridges = {stopping};
    std::string pathLater;
    bool hardwareLater = true;
    uint8_t countLater = 0;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 3)
            hl::PostCommand(RecentCommand(1));
        if (n == 40) {
            pathLater = options.cartridgePath;
            hardwareLater = options.hardwareMode;
            countLater = Running().ramBlock[0];
        }
    }, 40);
    const std::vector<hl::ShownMessageBox> questions = Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].owned);
    EXPECT_EQ(questions[0].caption, "Orbek/Win32");
    EXPECT_NE(questions[0].text.find("\"hw_cpu_undefined.pce\" stopped: the program ran an instruction"),
              std::string::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("\nIllegal opcode at E007\n"), std::string::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("Restart it in Hardware Mode (-hw)?"), std::string::npos);
    EXPECT_EQ(pathLater, Rom("colour_cycle")) << "the game before did not come back";
    EXPECT_FALSE(hardwareLater);
    // The command goes in at n 3, so a count above 20 at n 40 shows that frames went on after the
    // dialog.
    EXPECT_GT(countLater, 20) << "colour_cycle did not run again";
    EXPECT_TRUE(store.hardware_cartridges.empty());
    EXPECT_EQ(DesktopExitStatus(runOutcome), 0);
}

TEST(StopDialog, TheHardwareModeButtonRestartsTheCartridgeAndItsNextStartRemembers) {
    const std::string rom = Rom("console_joystick");
    {
        // The block ends the first PlayerRun before the next is built, so the second start can
        // know the choice only from what was stored.
        PlayerRun run;
        hl::AnswerQuestionBoxes(true);
        bool hardware = false;
        std::string path;
        run.Run({rom}, [&](uint32_t n) {
            if (n == 5) {
                hardware = options.hardwareMode;
                path = options.cartridgePath;
            }
        }, 5);
        EXPECT_EQ(Questions().size(), 1u);
        EXPECT_TRUE(hardware) << "not restarted under -hw";
        EXPECT_EQ(path, rom);
        ASSERT_EQ(store.hardware_cartridges.size(), 1u);
        // The choice is kept under the cartridge's CRC-32, not its path.
        EXPECT_EQ(store.hardware_cartridges[0], runOutcome.cartridgeCrc32);
        EXPECT_FALSE(store.hardware_mode) << "the choice is the cartridge's, not every cartridge's";
    }
    // The first run's question would otherwise still be counted. With the answer now set to no,
    // Hardware Mode can come only from the stored choice, not from the button.
    hl::ClearMessageBoxes();
    hl::AnswerQuestionBoxes(false);
    PlayerRun again;
    bool hardware = false;
    again.Run({rom}, [&](uint32_t n) {
        if (n == 2)
            hardware = options.hardwareMode;
    }, 2);
    EXPECT_TRUE(hardware);
    EXPECT_TRUE(Questions().empty());
    // Another cartridge keeps the described rules.
    PlayerRun other;
    // The flag is still true from the run before, so this callback has to set it to false for the
    // check to pass.
    other.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 2)
            hardware = options.hardwareMode;
    }, 2);
    EXPECT_FALSE(hardware);
}

// The run starts in Hardware Mode, and the command at n 5 turns it off. The program then stops on
// an I/O error. As a menu action led there, the mode before it is restored, in the running options
// and in the stored setting.
TEST(StopDialog, HardwareModeTurnedOffUnderAProgramThatNeedsItComesBackOn) {
    PlayerRun run;
    store.hardware_mode = true;
    bool hardwareLater = false;
    run.Run({Rom("console_joystick")}, [&](uint32_t n) {
        if (n == 5)
            hl::PostCommand(ID_GAME_HARDWARE_MODE);
        if (n == 30)
            hardwareLater = options.hardwareMode;
    }, 30);
    const std::vector<hl::ShownMessageBox> questions = Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find("\nIOR-error at 0200 at "), std::string::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("read an I/O address that no device answers"), std::string::npos);
    EXPECT_TRUE(hardwareLater);
    EXPECT_TRUE(store.hardware_mode) << "the setting stays as it was before the switch";
}

// No menu action comes before this stop, so there is no earlier game to return to and the run ends
// with the error's status. The 30 only bounds the run.
TEST(StopDialog, AStopOnAnErrorAtTheStartEndsTheProgramWithStatus5) {
    PlayerRun run;
    run.Run({Rom("hw_io_mirrors")}, [](uint32_t) {}, 30);
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(DesktopExitStatus(runOutcome), 5);
}

TEST(StopDialog, ACartridgeThatDoesNotLoadAtTheStartSaysWhyAndEndsWithStatus3) {
    PlayerRun run;
    run.Run({"missing.pce"}, [](uint32_t) {}, 30);
    // All boxes are counted here, since a load failure shows a plain message that Questions()
    // would leave out.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    const hl::ShownMessageBox& box = hl::MessageBoxes()[0];
    EXPECT_FALSE(box.question) << "no Hardware Mode for a file that does not load";
    EXPECT_EQ(box.text, "The cartridge \"missing.pce\" could not be loaded: not found.\n\nmissing.pce");
    EXPECT_EQ(DesktopExitStatus(runOutcome), 3);
}

TEST(FileOpen, TheChosenCartridgeRunsInPlaceOfTheOther) {
    PlayerRun run;
    const std::string chosen = Rom("red_screen");
    // The answer is set before the run because the dialog takes it when the command at n 3 opens
    // it.
    hl::AnswerOpenFileDialog(chosen);
    std::string pathLater;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 3)
            hl::PostCommand(ID_FILE_OPEN);
        if (n == 10)
            pathLater = options.cartridgePath;
    }, 10);
    EXPECT_EQ(hl::OpenFileDialogs().size(), 1u);
    EXPECT_EQ(pathLater, chosen);
    // The newest cartridge stands first in the recent list, and in absolute form.
    EXPECT_EQ(store.recent_cartridges.front(), Absolute(chosen));
}

// A pad key before H has woken the pad says how to wake it, once a run; under the
// chip's rules, or with the scanning off, the pad needs no H.
TEST(PadHint, AKeyBeforeHSaysHowToConnectThePadOnce) {
    struct Case {
        std::vector<std::string> extra;
        bool told;
    };
    for (const Case& c : {Case{{}, true}, Case{{"-hw"}, false}, Case{{"-noanalog"}, false}}) {
        SCOPED_TRACE(c.extra.empty() ? "described rules" : c.extra[0]);
        // The message on screen is not tied to a PlayerRun, so it is cleared here to keep one
        // case's text out of the next.
        ResetScreenMessages();
        PlayerRun run;
        std::vector<std::string> words{Rom("pad_reader")};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        std::string first, second;
        run.Run(words, [&](uint32_t n) {
            // Both keys are set on every call, so each is down for a single n and released at the
            // next. The messages are read two steps after each press.
            hl::SetKey(VK_LEFT, n == 3);
            hl::SetKey(VK_RIGHT, n == 300);  // the first message has gone by now
            if (n == 5)
                first = CurrentMessage();
            if (n == 302)
                second = CurrentMessage();
        }, 302);
        EXPECT_EQ(first, c.told ? "Hold H to connect the pad" : "");
        EXPECT_EQ(second, "") << "told more than once";
    }
}
