// The Game pop-up beside menu 101: where it goes, its keys' labels, and the
// states and texts its pop-ups get as they open.
#include <gtest/gtest.h>

#include <fstream>

#include "core/save_state.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"
#include "player/state_slots.h"
#include "player_harness.h"
#include "support/running_console.h"

using namespace player;
using player_harness::PlayerRun;
using player_harness::store;
namespace hl = platform::headless;

namespace {

// Copies what an item shows, so a whole menu can be compared in one EXPECT_EQ and rows read while
// a pop-up is open can still be checked after it has closed.
struct Row {
    uint32_t command;
    std::string text;
    bool enabled, checked;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this by the type's namespace and uses it to print rows when a comparison fails,
// so it has to stay in the same unnamed namespace as Row.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.command << ", \"" << row.text << "\", " << row.enabled << ", " << row.checked << "}";
}

std::vector<Row> Rows(platform::Menu* menu) {
    std::vector<Row> rows;
    for (int i = 0; i < platform::MenuItemCount(menu); ++i)
        rows.push_back({platform::MenuItemCommand(menu, i), platform::MenuItemText(menu, i),
                        platform::MenuItemEnabled(menu, i), platform::MenuItemChecked(menu, i)});
    return rows;
}

// Every item of a tree, depth first, as "depth:command:text"; what
// "Display &Mode" holds (the modes found at start-up) left out.
void Flatten(platform::Menu* menu, int depth, std::vector<std::string>& out) {
    // An item is written before the items below it, so the list keeps the order of the tree and a
    // menu added at the end of the bar only adds lines at the end.
    for (int i = 0; i < platform::MenuItemCount(menu); ++i) {
        out.push_back(std::to_string(depth) + ":" + std::to_string(platform::MenuItemCommand(menu, i)) + ":" +
                      platform::MenuItemText(menu, i));
        // An item that opens no menu gives null here. "Display &Mode" is itself already in the
        // list at this point; just the items below it are skipped.
        platform::Menu* sub = platform::SubMenu(menu, i);
        if (sub && std::string(platform::MenuItemText(menu, i)) != "Display &Mode")
            Flatten(sub, depth + 1, out);
    }
}

// These four look the menus up again from the main window at each call, so they are for use inside
// a running window, not before WinMain has made it.
platform::Menu* Bar() { return platform::WindowMenu(hl::MainWindow()); }
platform::Menu* Game() { return platform::SubMenu(Bar(), GameMenuPosition); }
platform::Menu* Slots() { return platform::SubMenu(Game(), GameSlotMenuPosition); }
platform::Menu* Recent() { return platform::SubMenu(Game(), GameRecentMenuPosition); }

// Looks at the menu's own items and not at those of its submenus; gives the first match, or -1
// when no item has the command.
int PositionOf(platform::Menu* menu, uint32_t command) {
    for (int i = 0; i < platform::MenuItemCount(menu); ++i)
        if (platform::MenuItemCommand(menu, i) == command)
            return i;
    return -1;
}

// The program's window and menus without an emulation: the body runs where
// the emulator would.
void InsideWindow(const player::PlayerServices& services, std::function<void()> body) {
    // Made for its constructor alone, which gives the program a fresh directory as working folder
    // and $XDG_DATA_HOME; its Run is not used here.
    PlayerRun run;
    // Static so that the captureless lambda below can reach it. Each call puts its own body in, so
    // a case may call InsideWindow more than once.
    static std::function<void()> inside;
    inside = std::move(body);
    hl::SetCommandLine({"orbek", "game.pce"});
    StartPlayer(services);
    // Set after StartPlayer, so that the body has the emulator's place whatever StartPlayer did
    // with it. WinMain calls it once the window and its menus are there.
    emulatorEntry = [](int, const char* const*) {
        inside();
        return 0;
    };
    WinMain(platform::SW_SHOWDEFAULT);
}

}  // namespace

// Builds menu 101 a second time from the same entries, without the player, and expects the
// window's bar to begin with exactly that list. An item lost, renamed or moved by adding Game
// would break the match.
TEST(GameMenuTree, GameFollowsHelpAndMenu101KeepsEveryItem) {
    InsideWindow(player_harness::AllServices(), [] {
        platform::Menu* alone = platform::CreateMenuTree(MainMenu, MainMenuEntries);
        std::vector<std::string> expected, shown;
        Flatten(alone, 0, expected);
        platform::DestroyMenuTree(alone);
        Flatten(Bar(), 0, shown);
        // Game's own items make the shown list longer. The check also guards the next line, whose
        // range would run past the end of a shorter list.
        ASSERT_GT(shown.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<long>(expected.size())), expected);
        EXPECT_EQ(platform::MenuItemCount(Bar()), 5);
        EXPECT_STREQ(platform::MenuItemText(Bar(), GameMenuPosition), "&Game");
    });
}

// A key and the label beside its item always agree: each key's command is an
// item of the Game or the File menu showing that key's name.
TEST(GameMenuTree, EveryKeyIsAnItemLabelledWithIt) {
    InsideWindow(player_harness::AllServices(), [] {
        for (const platform::KeyCommand& key : GameKeys) {
            platform::Menu* file = platform::SubMenu(Bar(), 0);
            // Looks in Game first, then in File, the bar's item 0, and takes the slot menu for
            // what is left. A command in none of them gets position -1 and is named by the
            // assertion below.
            platform::Menu* menu = PositionOf(Game(), key.command) >= 0   ? Game()
                                   : PositionOf(file, key.command) >= 0 ? file
                                                                        : Slots();
            const int position = PositionOf(menu, key.command);
            ASSERT_GE(position, 0) << "no item sends command " << key.command;
            const std::string text = platform::MenuItemText(menu, position);
            // The key's name is what follows the tab. Without a tab, find gives npos and adding 1
            // wraps to 0, so the whole text is compared and a missing label fails.
            EXPECT_EQ(text.substr(text.find('\t') + 1), KeyCommandName(key)) << text;
        }
    });
}

// Runs the program twice in one case, first with the window services and then with null in their
// places.
TEST(GameMenuStates, ChecksFollowTheStateAndServicesMissingGreyTheirItems) {
    for (const bool withServices : {true, false}) {
        SCOPED_TRACE(withServices ? "with the windows" : "without them");
        // The harness is reset before a case, not between the two rounds of this loop, so the
        // counts are zeroed by hand.
        player_harness::settingsOpened = player_harness::keyboardOpened = player_harness::fullScreenToggles = 0;
        InsideWindow(withServices ? player_harness::AllServices() : player_harness::SettingsOnly(), [=] {
            platform::Menu* game = Game();
            // The pause outlasts the first window, as the player too is reset only between cases.
            // The command therefore pauses in round one and resumes in round two, which makes
            // GamePaused() equal withServices.
            HandleGameCommand(hl::MainWindow(), ID_GAME_PAUSE);  // paused the first time, going on the second
            options.hardwareMode = withServices;
            // Opening the pop-up is what brings checks and greying up to date, so it comes after
            // the changes above. The states stay readable once it is closed.
            hl::OpenPopup(game);
            hl::ClosePopup();
            EXPECT_EQ(GamePaused(), withServices);
            EXPECT_EQ(platform::MenuItemChecked(game, PositionOf(game, ID_GAME_PAUSE)), GamePaused());
            EXPECT_EQ(platform::MenuItemChecked(game, PositionOf(game, ID_GAME_HARDWARE_MODE)), withServices);
            EXPECT_FALSE(platform::MenuItemEnabled(game, PositionOf(game, ID_GAME_LOAD_STATE))) << "an empty slot";
            for (const uint32_t command : {ID_GAME_SETTINGS, ID_GAME_KEYBOARD_AND_PAD, ID_GAME_FULL_SCREEN})
                EXPECT_EQ(platform::MenuItemEnabled(game, PositionOf(game, command)), withServices) << command;
            // Sent in both rounds, although the items are grey in the second: a command whose
            // service is null must do nothing.
            for (const uint32_t command : {ID_GAME_SETTINGS, ID_GAME_KEYBOARD_AND_PAD, ID_GAME_FULL_SCREEN})
                hl::PostCommand(command);
            platform::Message message{};
            // The body stands where the emulator would, so nothing else takes the posted commands
            // from the queue; they must be handled before the counts are read.
            while (platform::PeekMessage(message))
                platform::DispatchMessage(message);
            const int expected = withServices ? 1 : 0;
            EXPECT_EQ(player_harness::settingsOpened, expected);
            EXPECT_EQ(player_harness::keyboardOpened, expected);
            EXPECT_EQ(player_harness::fullScreenToggles, expected);
        });
    }
}

TEST(GameMenuStates, RecentCartridgesListTheStoredPathsNewestFirst) {
    // Stored before the program starts, newest first. An ampersand in a menu text marks the access
    // key, so the one in the file name has to come out doubled.
    store.recent_cartridges = {"/games/R&D.pce", "/games/b.pce"};
    InsideWindow(player_harness::AllServices(), [] {
        hl::OpenPopup(Recent());
        EXPECT_EQ(Rows(Recent()), (std::vector<Row>{{RecentCommand(0), "&1 R&&D.pce\t/games", true, false},
                                                    {RecentCommand(1), "&2 b.pce\t/games", true, false}}));
        hl::ClosePopup();
        // The list is emptied while the window is up: the next opening must build the items anew,
        // leaving one grey "(none)".
        store.recent_cartridges.clear();
        hl::OpenPopup(Recent());
        EXPECT_EQ(Rows(Recent()), (std::vector<Row>{{ID_GAME_RECENT_NONE, "(none)", false, false}}));
        hl::ClosePopup();
    });
}

TEST(GameMenuStates, TheSlotMenuChecksTheSlotAndDatesTheSlotsWithAState) {
    store.state_slot = 4;
    InsideWindow(player_harness::AllServices(), [] {
        // As during a run: the slots are the running cartridge's.
        orbek_test::RunningConsole running;
        ASSERT_EQ(LoadCartridge(running.con, orbek_test::ReadFile(orbek_test::RomPath("colour_cycle"))),
                  CartridgeProblem::None);
        // The path depends on the cartridge's checksum, so the cartridge has to be loaded before
        // this.
        const std::string path = StatePath(CartridgeCrc32(running.con), 2);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the menu opens. Its content is no real state; the slot still gets its
        // date.
        std::ofstream(path) << "state";
        hl::OpenPopup(Slots());
        const std::vector<Row> rows = Rows(Slots());
        hl::ClosePopup();
        ASSERT_GE(rows.size(), 9u);
        for (int slot = 1; slot <= 9; ++slot) {
            const Row& row = rows[static_cast<size_t>(slot - 1)];
            EXPECT_EQ(row.command, SlotCommand(slot));
            EXPECT_EQ(row.checked, slot == 4) << slot;
            const std::string name = "Slot &" + std::to_string(slot);
            // The date varies with the time of the run, so just the start of the text is compared:
            // rfind from position 0 matches only there.
            if (slot == 2)
                EXPECT_EQ(row.text.rfind(name + "\t", 0), 0u) << row.text;  // "Slot &2\t12-24 18:05"
            else
                EXPECT_EQ(row.text, name);
        }
    });
}

TEST(GameMenuTexts, RecentItemsNumberTheirFilesAndShowTheFolderEnd) {
    struct Case {
        int index;
        std::string path, text;
    };
    // Index 0 is shown as 1, and index 9 as "1&0", so that the 0 key picks the tenth. The last
    // folder has 35 characters and is cut to 28: three dots and its last 25.
    const Case cases[] = {
        {0, "/a/b.pce", "&1 b.pce\t/a"},
        {8, "/r&d/x&y.pce", "&9 x&&y.pce\t/r&&d"},
        {9, "/z.pce", "1&0 z.pce\t/"},
        {1, "/home/someone/games/pc-engine/japan/z.pce", "&2 z.pce\t...one/games/pc-engine/japan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentItemText(c.index, c.path), c.text) << c.path;
}

// F5's thumbnail is what the slot menu shows beside slot 1 once it opens; an
// empty slot has none.
TEST(GameMenuStates, TheSlotMenuReadsTheThumbnailsOfTheSlotsWithAState) {
    PlayerRun run;
    const Picture* saved = nullptr;
    bool emptyHasPicture = true;
    uint32_t firstSerial = 0, secondSerial = 0;
    Picture thumbnail;
    run.Run({player_harness::Rom("colour_cycle")}, [&](uint32_t n) {
        // Saved in frame 3 and looked at in frame 6, which leaves the posted command frames in
        // which to be handled.
        if (n == 3)
            hl::PostCommand(ID_GAME_SAVE_STATE);
        if (n == 6) {
            EXPECT_EQ(SlotThumbnail(SlotCommand(1), firstSerial), nullptr) << "read before the menu opened";
            hl::OpenPopup(Slots());
            hl::ClosePopup();
            saved = SlotThumbnail(SlotCommand(1), firstSerial);
            // Copied at once, because the menu opens again below and reads its pictures anew;
            // after the run the pointer is only compared with null.
            if (saved)
                thumbnail = *saved;
            emptyHasPicture = SlotThumbnail(SlotCommand(2), secondSerial) != nullptr;
            hl::OpenPopup(Slots());
            hl::ClosePopup();
            // Called for the serial alone, which replaces whatever the call for slot 2 left in
            // secondSerial.
            SlotThumbnail(SlotCommand(1), secondSerial);
        }
    }, 6);
    ASSERT_NE(saved, nullptr);
    EXPECT_GT(thumbnail.width, 0);
    EXPECT_EQ(thumbnail.rgb.size(), static_cast<size_t>(thumbnail.width * thumbnail.height * 3));
    EXPECT_FALSE(emptyHasPicture);
    EXPECT_NE(secondSerial, firstSerial) << "reading the pictures again kept their serial";
}
