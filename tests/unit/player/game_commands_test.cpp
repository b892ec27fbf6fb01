// The Game menu's commands in a real run on the headless platform: pause,
// reset, the slot keys, opening a recent cartridge, the hardware-mode switch,
// and the next run's command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/console.h"
#include "core/memory_map.h"
#include "frontend/audio_stream.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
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

// colour_cycle.pce counts frames in its first RAM byte.
uint8_t FrameCount() { return Running().ramBlock[0]; }

}  // namespace

// The callback gets the frame number, and the last argument is the frame at which the run ends.
// Commands are posted and not called, so values are sampled some frames later, once the window has
// handled them.
TEST(GamePause, TheMachineWaitsWhileTheWindowDrawsAndAnswers) {
    PlayerRun run;
    uint8_t countAtPause = 0, countLater = 0, countAfter = 0;
    uint32_t stretchesAtPause = 0, stretchesLater = 0;
    bool pausedBetween = false;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 10)
            hl::PostCommand(ID_GAME_PAUSE);
        if (n == 12) {
            countAtPause = FrameCount();
            stretchesAtPause = hl::LastWindowPicture().stretches;
        }
        if (n == 40) {
            countLater = FrameCount();
            stretchesLater = hl::LastWindowPicture().stretches;
            pausedBetween = GamePaused();
            // The same command ends the pause, so posting it twice gives one complete pause.
            hl::PostCommand(ID_GAME_PAUSE);
        }
        if (n == 60)
            countAfter = FrameCount();
    }, 60);
    EXPECT_TRUE(pausedBetween);
    EXPECT_GT(countAtPause, 0);
    EXPECT_EQ(countLater, countAtPause) << "the emulation ran on while paused";
    // Frames 12 to 40 are 28 apart, and at least 25 new stretches are asked for, which leaves a
    // little slack for the frames around the commands.
    EXPECT_GE(stretchesLater, stretchesAtPause + 25) << "the paused window stopped drawing";
    // Twenty frames follow the resume, and at least 15 must reach the program's counter. The
    // counter is one byte, but at these frame numbers it stays far from wrapping.
    EXPECT_GE(countAfter, countAtPause + 15) << "the emulation did not go on";
    EXPECT_FALSE(GamePaused());
}

TEST(GamePause, TheSoundStreamClosesForThePauseAndReopensAfter) {
    PlayerRun run;
    // The starting values are the opposite of what is expected, so a callback that never reaches
    // its frame makes the test fail.
    bool openBefore = false, openDuring = true, checkedDuring = false, openAfter = false;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 2)
            hl::PostCommand(ID_ENABLE_SOUND);
        if (n == 5) {
            openBefore = audioStream.device != nullptr;
            hl::PostCommand(ID_GAME_PAUSE);
        }
        if (n == 10) {
            openDuring = audioStream.device != nullptr;
            // The setting is separate from the device: the pause closes the stream but leaves
            // sound enabled, and that is how the stream can come back by itself.
            checkedDuring = frontEndFlags.sound_enabled == 1;
            hl::PostCommand(ID_GAME_PAUSE);
        }
        if (n == 15)
            openAfter = audioStream.device != nullptr;
    }, 15);
    EXPECT_TRUE(openBefore);
    EXPECT_FALSE(openDuring) << "a paused game kept its last notes sounding";
    EXPECT_TRUE(checkedDuring) << "the pause took the sound's check mark";
    EXPECT_TRUE(openAfter);
}

// Each way out of the program still works while paused.
TEST(GamePause, EscapeAndTheCloseBoxEndThePausedRun) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        PlayerRun run;
        uint32_t last = 0;
        run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
            // Remembers the last frame reached. The limit of 600 is far away, so a last frame
            // between 20 and 29 shows that the key or the close ended the run.
            last = n;
            if (n == 5)
                hl::PostCommand(ID_GAME_PAUSE);
            if (n == 20) {
                if (escape)
                    hl::SetKey(VK_ESCAPE, true);
                else
                    hl::CloseWindow();
            }
        }, 600);
        // The callback pressed Escape and did not release it; left held, it could end the next run
        // as well.
        hl::ReleaseAllKeys();
        EXPECT_GE(last, 20u);
        EXPECT_LT(last, 30u);
        EXPECT_TRUE(runOutcome.finished);
        // Backup RAM must be written on the way out even though the machine was paused at the
        // time.
        EXPECT_TRUE(std::filesystem::exists(run.directory() / "bram.bin"));
    }
}

// Samples the machine just before the reset and three frames after it: the program's own counter
// must start over, while the cartridge pages and backup RAM stay the same.
TEST(GameReset, TheProgramStartsAgainWithTheCartridgeAndBackupRamKept) {
    PlayerRun run;
    uint8_t before = 0, after = 0;
    int32_t pagesBefore = 0, pagesAfter = 0;
    std::vector<uint8_t> bramBefore, bramAfter;
    std::string message;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        Console& con = Running();
        if (n == 40) {
            before = FrameCount();
            pagesBefore = con.cartridge.pageCount;
            con.bramPage[100] = 0x5A;  // as a game's save would
            // Copies the page because the pointer leads to live memory, which would otherwise be
            // compared with itself later.
            bramBefore.assign(con.bramPage, con.bramPage + PageSize);
            hl::PostCommand(ID_GAME_RESET);
        }
        if (n == 43) {
            after = FrameCount();
            pagesAfter = con.cartridge.pageCount;
            bramAfter.assign(con.bramPage, con.bramPage + PageSize);
            message = CurrentMessage();
        }
    }, 43);
    // A high count before the reset makes the low one after it meaningful: at least 35 at frame
    // 40, then at most 3 at frame 43.
    EXPECT_GE(before, 35);
    EXPECT_LE(after, 3) << "the program did not start again";
    EXPECT_EQ(pagesAfter, pagesBefore);
    // Without this, equal page counts would also pass if no cartridge had been loaded at either
    // time.
    EXPECT_GT(pagesAfter, 0);
    EXPECT_EQ(bramAfter, bramBefore);
    EXPECT_EQ(message, "Reset");
}

// Runs no emulation: the player is started with the harness's services and the commands are handed
// to it directly, each from a slot set beforehand.
TEST(GameSlots, TheSlotKeysStepAroundTheNineSlotsAndPersist) {
    struct Case {
        int from;
        uint32_t command;
        int to;
    };
    // Slots run from 1 to 9 and wrap at both ends, so next from 9 gives 1 and previous from 1
    // gives 9. A direct choice goes to its slot from anywhere.
    const Case cases[] = {
        {1, ID_GAME_NEXT_SLOT, 2},     {9, ID_GAME_NEXT_SLOT, 1},     {1, ID_GAME_PREVIOUS_SLOT, 9},
        {5, ID_GAME_PREVIOUS_SLOT, 4}, {3, SlotCommand(7), 7},        {8, SlotCommand(1), 1},
    };
    PlayerRun run;
    StartPlayer(player_harness::AllServices());
    for (const Case& c : cases) {
        store.state_slot = c.from;
        const int changes = player_harness::storeChanges;
        EXPECT_TRUE(HandleGameCommand(nullptr, c.command));
        EXPECT_EQ(StateSlot(), c.to) << "from " << c.from << " by " << c.command;
        EXPECT_EQ(store.state_slot, c.to);
        // Each command must store the choice exactly once, so the count is taken just before it
        // and compared after.
        EXPECT_EQ(player_harness::storeChanges, changes + 1);
        EXPECT_EQ(CurrentMessage(), "Slot " + std::to_string(c.to) + " (empty)");
    }
    // The return value tells whether the command was taken; one that belongs to another menu must
    // be left for its own handler.
    EXPECT_FALSE(HandleGameCommand(nullptr, ID_NORMAL_SIZE)) << "a command of menu 101 taken";
}

TEST(GameRecent, ARecentCartridgeRestartsTheRunOnItAndGoesFirst) {
    PlayerRun run;
    // The list holds absolute, normalized paths, so the expected strings are put into the same
    // form before comparing.
    const std::string first = std::filesystem::absolute(Rom("colour_cycle")).lexically_normal().string();
    const std::string second = std::filesystem::absolute(Rom("red_screen")).lexically_normal().string();
    store.recent_cartridges = {second};
    std::string pathLater;
    std::vector<std::string> recentLater;
    uint32_t restartedAt = 0;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 5) {
            EXPECT_EQ(store.recent_cartridges, (std::vector<std::string>{first, second}));
            // Recent entries are counted from 0. Starting the run put its own cartridge at the
            // front, so entry 1 is the second cartridge.
            hl::PostCommand(RecentCommand(1));
        }
        // Latches the first frame that sees the new path. Frame numbers go on across the restart,
        // so the command posted in frame 5 must show in frame 6.
        if (!restartedAt && std::string(options.cartridgePath) == second)
            restartedAt = n;
        if (n == 20) {
            pathLater = options.cartridgePath;
            recentLater = store.recent_cartridges;
        }
    }, 20);
    EXPECT_EQ(restartedAt, 6u) << "the frame after the command is not the new run's first";
    EXPECT_EQ(pathLater, second);
    EXPECT_EQ(recentLater, (std::vector<std::string>{second, first}));
}

TEST(GameRecent, AMissingCartridgeSaysSoLeavesTheListAndTheGameRunsOn) {
    PlayerRun run;
    const std::string missing = (run.directory() / "gone.pce").string();
    store.recent_cartridges = {missing};
    std::string message;
    uint8_t countAtCommand = 0, countLater = 0;
    std::vector<std::string> recentLater;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 5) {
            countAtCommand = FrameCount();
            hl::PostCommand(RecentCommand(1));  // the running cartridge went first
        }
        if (n == 8)
            message = CurrentMessage();
        if (n == 30) {
            countLater = FrameCount();
            recentLater = store.recent_cartridges;
        }
    }, 30);
    EXPECT_EQ(message, "Cartridge not found: " + missing);
    EXPECT_EQ(recentLater.size(), 1u);
    // One entry is left and it is not the missing file, so the failed choice removed only its own
    // entry.
    EXPECT_EQ(std::find(recentLater.begin(), recentLater.end(), missing), recentLater.end());
    // Frames 5 to 30 give 25 frames, of which at least 20 must have been counted; a restart would
    // have set the counter back.
    EXPECT_GE(countLater, countAtCommand + 20) << "the running game was disturbed";
}

// What a recent entry or a dropped file may really be: nothing of it holds
// the window (a watchdog ends a program that waits), the message names the
// file and the reason, the entry leaves the list and the game runs on.
TEST(GameRecent, ANameThatIsNoCartridgeFileIsRefusedAtOnce) {
    // The first field picks what is created under the name, and the second is the reason expected
    // at the end of the message.
    struct Case {
        const char* what;
        const char* reason;
    };
    const Case cases[] = {{"fifo", "not a regular file"},
                          {"zero", "not a regular file"},
                          {"folder", "is a directory"},
                          {"empty", "empty"}};
    for (const Case& c : cases)
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(c.what);
            PlayerRun run;
            const std::filesystem::path file = run.directory() / (std::string(c.what) + ".pce");
            const std::string what = c.what;
            if (what == "fifo") {
                ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
            } else if (what == "zero") {
                std::filesystem::create_symlink("/dev/zero", file);
            } else if (what == "folder") {
                std::filesystem::create_directory(file);
            } else {
                orbek_test::WriteFile(file, {});
            }
            // The file is listed in the dropped case too, so its removal can be checked whichever
            // way it was opened.
            store.recent_cartridges = {file.string()};
            std::string message;
            std::vector<std::string> recentLater;
            uint8_t countAtCommand = 0, countLater = 0;
            // If an open blocks, the callback is not reached again and no check could fail, so
            // after 30 seconds the signal ends the test program. It is cancelled once the run
            // returns.
            alarm(30);
            run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
                if (n == 3) {
                    countAtCommand = FrameCount();
                    if (dropped)
                        OpenDroppedFile(file.string());
                    else
                        hl::PostCommand(RecentCommand(1));  // the running cartridge went first
                }
                if (n == 6)
                    message = CurrentMessage();
                if (n == 20) {
                    countLater = FrameCount();
                    recentLater = store.recent_cartridges;
                }
            }, 20);
            alarm(0);
            EXPECT_EQ(message, "Cartridge cannot be read: " + file.string() + ": " + c.reason) << dropped;
            EXPECT_EQ(std::count(recentLater.begin(), recentLater.end(), file.string()), 0) << dropped;
            EXPECT_GE(countLater, countAtCommand + 10) << dropped;
        }
}

// A dropped file opens as a recent entry does when it is a HuCard image.
TEST(GameDrop, HuCardImagesOpenAndOtherFilesAreRefused) {
    struct Case {
        std::string name;
        bool opens;
    };
    // Upper-case extensions count as well, while a name without an extension is refused.
    const Case cases[] = {{"game.pce", true}, {"GAME.PCE", true}, {"game.rom", true}, {"notes.txt", false},
                          {"game", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRun run;
        const std::filesystem::path file = run.directory() / c.name;
        // Each case holds the same valid image, so only the name can decide whether it opens.
        std::filesystem::copy_file(Rom("red_screen"), file);
        std::string pathLater, message;
        run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
            if (n == 3)
                OpenDroppedFile(file.string());
            if (n == 5) {
                pathLater = options.cartridgePath;
                message = CurrentMessage();
            }
        }, 6);
        EXPECT_EQ(pathLater == file.string(), c.opens) << pathLater;
        // Opening is silent and refusing is not: the message must be empty exactly when the file
        // opens.
        EXPECT_EQ(message.empty(), c.opens) << message;
        if (!c.opens) {
            // This message gives the bare file name, unlike the read errors, which give the full
            // path.
            EXPECT_EQ(message, "Not a HuCard image (.pce, .rom): " + c.name);
        }
    }
}

// A file that opens but holds no cartridge ends nothing: the one before starts again.
TEST(GameRecent, ACartridgeThatDoesNotLoadBringsTheRunningOneBack) {
    PlayerRun run;
    const std::filesystem::path bad = run.directory() / "short.pce";
    // A readable regular file that is not empty gets past the checks on the file itself, so the
    // failure comes only when its 100 bytes are loaded as a cartridge.
    orbek_test::WriteFile(bad, std::vector<uint8_t>(100, 0xEA));
    store.recent_cartridges = {bad.string()};
    std::string message, pathLater;
    bool runningLater = false;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 3)
            hl::PostCommand(RecentCommand(1));
        if (n == 6)
            message = CurrentMessage();
        if (n == 30) {
            pathLater = options.cartridgePath;
            // The earlier cartridge starts again a few frames after frame 3, so by frame 30 its
            // counter must have passed 20. That shows it is really running and not just named in
            // the options.
            runningLater = FrameCount() > 20;
        }
    }, 30);
    EXPECT_EQ(message, "Cartridge cannot be loaded: " + bad.string());
    EXPECT_EQ(pathLater, Rom("colour_cycle"));
    EXPECT_TRUE(runningLater);
    EXPECT_EQ(std::find(store.recent_cartridges.begin(), store.recent_cartridges.end(), bad.string()),
              store.recent_cartridges.end());
}

TEST(GameRecent, APathLongerThanTheRunTakesIsRefusedAndTheGameRunsOn) {
    PlayerRun run;
    // The folder and file names alone come to 200 + 1 + 64 = 265 characters, already over 254.
    // They are split because common file systems allow at most 255 bytes in a single name.
    const std::filesystem::path folder = run.directory() / std::string(200, 'd');
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (std::string(60, 'f') + ".pce");
    std::filesystem::copy_file(Rom("red_screen"), file);
    std::string message, pathLater;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 3)
            OpenCartridge(file.string());
        if (n == 6) {
            message = CurrentMessage();
            pathLater = options.cartridgePath;
        }
    }, 6);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the long path out of the comparison.
    EXPECT_EQ(message.rfind("Cartridge path too long (at most 254 characters): ", 0), 0u) << message;
    EXPECT_EQ(pathLater, Rom("colour_cycle"));
}

TEST(GameHardwareMode, TheItemRestartsInTheOtherRulesAndTheChoicePersists) {
    PlayerRun run;
    // Both start opposite to what is expected, so the test fails if either sample is not taken.
    bool before = true, after = false;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 5) {
            before = options.hardwareMode;
            hl::PostCommand(ID_GAME_HARDWARE_MODE);
        }
        if (n == 20)
            after = options.hardwareMode;
    }, 20);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    // The switch must also reach the stored settings, not just the options of the current run.
    EXPECT_TRUE(store.hardware_mode);
}

TEST(GameHardwareMode, TheKeptChoiceRulesTheFirstRun) {
    PlayerRun run;
    // Set after the harness is built and before the run starts, so the first run has to take it
    // from the store; no command line word asks for it.
    store.hardware_mode = true;
    bool hardware = false;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 3)
            hardware = options.hardwareMode;
    }, 3);
    EXPECT_TRUE(hardware);
}

TEST(GameRestart, TheNextRunsWords) {
    struct Case {
        std::vector<std::string> words;
        std::string path;
        bool hardware;
        std::vector<std::string> next;
    };
    // The old cartridge words go, as do -hw and -run in any case, while other options keep their
    // order. Then come the new path, -hw if it is wanted, and -run at the end. So in the last row
    // -debug moves ahead of the path although it stood behind -Run, both old cartridges go, and
    // the path with a space stays one word.
    const Case cases[] = {
        {{"orbek", "a.pce", "-run"}, "/b.pce", false, {"orbek", "/b.pce", "-run"}},
        {{"orbek", "a.pce", "-HW", "-jp", "-run"}, "/b.pce", false, {"orbek", "-jp", "/b.pce", "-run"}},
        {{"orbek", "-noanalog", "a.pce", "-run"}, "a.pce", true, {"orbek", "-noanalog", "a.pce", "-hw", "-run"}},
        {{"orbek", "x.pce", "y.pce", "-Run", "-debug"}, "/c d.pce", false, {"orbek", "-debug", "/c d.pce", "-run"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestartWords(c.words, c.path, c.hardware), c.next) << c.path;
}
