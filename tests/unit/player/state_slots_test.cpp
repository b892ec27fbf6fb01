// Save-state slots, their thumbnails and screenshots as the user's files: the
// folders the XDG variables name, a slot saved and loaded in a run, the
// messages for what goes wrong, screenshots that never replace one another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_map.h"
#include "core/save_state.h"
#include "frontend/frame_picture.h"
#include "platform/png_file.h"
#include "player/game_menu.h"
#include "player/state_slots.h"
#include "player_harness.h"

namespace fs = std::filesystem;
using player_harness::PlayerRun;
using player_harness::Rom;
using player_harness::Running;

namespace {

// Sets or (nullptr) removes a variable for the test's life.
void SetVariable(const char* name, const char* value) {
    // The last argument of setenv makes it replace a value that is already there. Nothing here
    // puts the old value back, so a variable keeps its new value until the next call.
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// The error_code form of the iterator makes a missing folder an empty list instead of an
// exception. Directory order is unspecified, so the names are sorted, and callers may index them
// or compare whole lists.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// These are plain path calculations with no game running. An absolute XDG_DATA_HOME is used as it
// is; an unset or relative one gives way to .local/share under HOME.
TEST(StateSlotFolders, FollowTheXdgVariables) {
    struct Case {
        const char* dataHome;
        const char* statesFolder;
    };
    const Case cases[] = {
        {"/data", "/data/orbek/states"},
        {nullptr, "/home/u/.local/share/orbek/states"},
        {"relative/data", "/home/u/.local/share/orbek/states"},  // only absolute paths count
    };
    SetVariable("HOME", "/home/u");
    for (const Case& c : cases) {
        SetVariable("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(StatesFolder(), c.statesFolder) << (c.dataHome ? c.dataHome : "unset");
    }
    SetVariable("XDG_DATA_HOME", "/data");
    // The CRC becomes eight lower-case hex digits with leading zeros, so 0xbeef gives "0000beef",
    // then a hyphen and the slot number. A state and its thumbnail differ only in the extension.
    EXPECT_EQ(StatePath(0x1a2b3c4d, 3), "/data/orbek/states/1a2b3c4d-3.state");
    EXPECT_EQ(ThumbnailPath(0x0000beef, 9), "/data/orbek/states/0000beef-9.png");
}

TEST(StateSlotFolders, ScreenshotsGoToThePicturesFolder) {
    struct Case {
        const char* picturesVariable;
        const char* userDirsLine;  // nullptr: no user-dirs.dirs
        const char* folder;
    };
    // The order of precedence is the variable, then the user-dirs line with $HOME expanded, then
    // Pictures under HOME. The first row sets both of the first two to show that the variable
    // wins.
    const Case cases[] = {
        {"/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/pics/orbek"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/u/Bilder/orbek"},
        {nullptr, "XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots/orbek"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/\"", "/home/u/Pictures/orbek"},  // the folder turned off
        {nullptr, "XDG_MUSIC_DIR=\"$HOME/Music\"", "/home/u/Pictures/orbek"},
        {nullptr, nullptr, "/home/u/Pictures/orbek"},
    };
    // A temporary config folder keeps the user-dirs.dirs of whoever runs the test out of the
    // results.
    orbek_test::TempDir config;
    SetVariable("HOME", "/home/u");
    SetVariable("XDG_CONFIG_HOME", config.path().c_str());
    for (const Case& c : cases) {
        SetVariable("XDG_PICTURES_DIR", c.picturesVariable);
        // Without this the last case, which writes no file, would still find the line of the case
        // before it. Removing a file that is not there is no error.
        fs::remove(config / "user-dirs.dirs");
        if (c.userDirsLine) {
            const std::string text = std::string("# written by xdg-user-dirs-update\n") + c.userDirsLine + "\n";
            orbek_test::WriteFile(config / "user-dirs.dirs", std::vector<uint8_t>(text.begin(), text.end()));
        }
        EXPECT_EQ(ScreenshotsFolder(), c.folder) << (c.userDirsLine ? c.userDirsLine : "no file");
    }
}

// The state is saved at n 10 and loaded at n 30. In between the program changes its counter in
// ramBlock[0], which shows whether the load really took the machine back. Results are gathered in
// the callback and compared after the run.
TEST(StateSlots, ASlotKeepsTheStateAndItsPictureAndGivesThemBack) {
    PlayerRun run;
    std::string saved, emptySlot, loaded;
    uint8_t countAtSave = 0, countBeforeLoad = 0, countAfterLoad = 0;
    // Each flag starts as the opposite of what is expected, so a callback that never reached its
    // step fails the test.
    bool slot3Before = true, slot3After = false, slot4After = true;
    Picture atSave, thumbnail;
    std::vector<uint8_t> stateAtSave, stateAfterLoad;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        Console& con = Running();
        if (n == 10) {
            slot3Before = SlotHasState(3);
            EXPECT_TRUE(SaveStateToSlot(3, saved));
            countAtSave = con.ramBlock[0];
            // Picture and state are taken in the same callback as the save, with no frame between
            // them, so both can be compared byte for byte with what the slot gives back.
            CapturePicture(con, atSave);
            SaveMachineState(con, stateAtSave);
            slot3After = SlotHasState(3);
            slot4After = SlotHasState(4);
            EXPECT_TRUE(LoadSlotThumbnail(3, thumbnail));
        }
        if (n == 30) {
            // The empty slot is tried first and the counter read after it, so the good load that
            // follows is what brings the old count back.
            EXPECT_FALSE(LoadStateFromSlot(4, emptySlot));
            countBeforeLoad = con.ramBlock[0];
            EXPECT_TRUE(LoadStateFromSlot(3, loaded));
            countAfterLoad = con.ramBlock[0];
            SaveMachineState(con, stateAfterLoad);
        }
    }, 31);
    EXPECT_EQ(saved, "State 3 saved");
    EXPECT_EQ(emptySlot, "Slot 4 is empty");
    EXPECT_EQ(loaded, "State 3 loaded");
    EXPECT_FALSE(slot3Before);
    EXPECT_TRUE(slot3After);
    EXPECT_FALSE(slot4After);
    // This guards the next check: if the counter had not moved since the save, a load that did
    // nothing would pass too.
    EXPECT_NE(countBeforeLoad, countAtSave);
    EXPECT_EQ(countAfterLoad, countAtSave);
    EXPECT_TRUE(stateAfterLoad == stateAtSave);
    // The thumbnail is the picture at the save, at its native size.
    EXPECT_EQ(thumbnail.width, 320);
    EXPECT_EQ(thumbnail.height, 240);
    EXPECT_TRUE(thumbnail.rgb == atSave.rgb);
    // Nothing half-written is left beside them.
    const std::vector<std::string> files = FilesIn(run.directory() / "orbek" / "states");
    // The two names share the CRC and slot, so sorting puts ".png" before ".state". A leftover
    // temporary file would make the count three. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".png");
    EXPECT_EQ(fs::path(files[1]).extension(), ".state");
}

// No PlayerRun is made here, so there is no console and no CRC to build a file name from. Each
// call has to notice that first and still name the slot in its message.
TEST(StateSlots, NeedARunningCartridge) {
    std::string saved, loaded;
    EXPECT_FALSE(SaveStateToSlot(1, saved));
    EXPECT_FALSE(LoadStateFromSlot(1, loaded));
    EXPECT_EQ(saved, "State 1 not saved: no cartridge is running");
    EXPECT_EQ(loaded, "State 1 not loaded: no cartridge is running");
    EXPECT_FALSE(SlotHasState(1));
}

// colour_cycle shows one colour a frame: the window's centre tells the frame.
std::vector<uint8_t> ShownColour() {
    // The pixels are palette indices in rows of 320, so row 120, column 160 is element 120 * 320 +
    // 160 = 38560, and the palette turns it into red, green and blue.
    const platform::headless::WindowPicture p = platform::headless::LastWindowPicture();
    const platform::PaletteEntry& c = p.palette[p.pixels[120 * 320 + 160]];
    return {c.red, c.green, c.blue};
}

// Here the menu commands are posted instead of calling the slot functions, so the load takes the
// player's own route while paused. The callback keeps being called during the pause, which is why
// n still reaches 33 and 35.
TEST(StateSlots, APausedGameShowsTheLoadedFrame) {
    PlayerRun run;
    std::vector<uint8_t> beforeLoad, saved;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 10)
            platform::headless::PostCommand(player::ID_GAME_SAVE_STATE);
        if (n == 30)
            platform::headless::PostCommand(player::ID_GAME_PAUSE);
        if (n == 33) {
            beforeLoad = ShownColour();
            platform::headless::PostCommand(player::ID_GAME_LOAD_STATE);
        }
        if (n == 35) {
            Picture thumbnail;
            // A failed ASSERT inside the lambda leaves only the lambda, not the test. The vector
            // then stays empty, and the size check after the run catches it.
            ASSERT_TRUE(LoadSlotThumbnail(player::StateSlot(), thumbnail));
            // The thumbnail holds three bytes a pixel, so the same centre pixel starts at byte
            // 38560 * 3 = 115680.
            const size_t centre = (120 * 320 + 160) * 3;
            saved.assign(thumbnail.rgb.begin() + centre, thumbnail.rgb.begin() + centre + 3);
        }
    }, 40);
    ASSERT_EQ(saved.size(), 3u);
    // The colour before the load must differ from the saved one, or the last check would pass even
    // if the window had never been redrawn.
    EXPECT_NE(beforeLoad, saved);
    EXPECT_EQ(ShownColour(), saved);  // still paused, on the state's picture
}

// Every failure is provoked in one callback and its message appended, so the order of the steps
// has to match the order of the expected list.
TEST(StateSlots, SaysWhatWentWrong) {
    PlayerRun run;
    std::vector<std::string> messages;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n != 5)
            return;
        Console& con = Running();
        std::string m;
        // A slot file that is no state.
        const uint32_t crc = CartridgeCrc32(con);
        // No save has happened yet in this run, so the folder has to be made before files can be
        // planted at the names the load will look for.
        fs::create_directories(StatesFolder());
        orbek_test::WriteFile(StatePath(crc, 5), {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'});
        LoadStateFromSlot(5, m), messages.push_back(m);
        // One cut short.
        std::vector<uint8_t> state;
        // Half of a genuine state begins as a state should, so it gets past the check that turns
        // the text file away and fails on its length instead.
        SaveMachineState(con, state);
        state.resize(state.size() / 2);
        orbek_test::WriteFile(StatePath(crc, 6), state);
        LoadStateFromSlot(6, m), messages.push_back(m);
        // No file is planted for slot 10; it is refused for its number.
        LoadStateFromSlot(10, m), messages.push_back(m);
        // A states folder that cannot be made: its parent is a file.
        orbek_test::WriteFile(run.directory() / "file", {1});
        // This comes last because the steps above need the working states folder. Making a folder
        // below a regular file fails with the system's "Not a directory", which the message passes
        // on.
        setenv("XDG_DATA_HOME", (run.directory() / "file").c_str(), 1);
        EXPECT_FALSE(SaveStateToSlot(2, m));
        messages.push_back(m);
    }, 6);
    const std::vector<std::string> expected = {
        "Not an Orbek state file",
        "State file is truncated",
        "There is no slot 10",
        "State 2 not saved: Not a directory",
    };
    EXPECT_EQ(messages, expected);
}

// Whatever sits at a slot's names, the slot menu and the load answer at
// once (a watchdog ends a program that waits) and say why.
TEST(StateSlots, NamesThatAreNoFilesAreRefusedAtOnce) {
    struct Case {
        const char* what;
        const char* loaded;  // the load's message
    };
    const Case cases[] = {{"fifo", "State 2 not loaded: not a regular file"},
                          {"zero", "State 2 not loaded: not a regular file"},
                          {"folder", "State 2 not loaded: is a directory"},
                          {"huge", "Not an Orbek state file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRun run;
        std::string loaded, saved;
        bool thumbnailRead = true, savedOk = true;
        // If a call blocks or reads without end, SIGALRM ends the whole process after 30 seconds.
        // The alarm(0) after the run cancels it, so time is counted afresh for each case.
        alarm(30);
        run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
            if (n != 3)
                return;
            const std::string what = c.what;
            const uint32_t crc = CartridgeCrc32(*runningConsole);
            fs::create_directories(StatesFolder());
            orbek_test::WriteFile(StatePath(crc, 3), {1});  // slot 3 is taken: its thumbnail is read
            for (const std::string& name : {StatePath(crc, 2), ThumbnailPath(crc, 3)}) {
                if (what == "fifo") {
                    // Opening a FIFO for reading normally waits until something opens it for
                    // writing, and nothing here does.
                    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
                } else if (what == "zero") {
                    // A read from /dev/zero never reaches an end, so a reader that loads until end
                    // of file would not return.
                    fs::create_symlink("/dev/zero", name);
                } else if (what == "folder") {
                    fs::create_directory(name);
                } else {
                    orbek_test::WriteFile(name, {});
                    // The size is 8 << 30 bytes, or 8 GiB, computed in uintmax_t because an int
                    // would overflow. The hole reads as zeros, so the load must refuse the file by
                    // its beginning.
                    fs::resize_file(name, std::uintmax_t{8} << 30);  // sparse
                }
            }
            Picture thumbnail;
            thumbnailRead = LoadSlotThumbnail(3, thumbnail);
            LoadStateFromSlot(2, loaded);
            // The save comes after the load because in the "huge" case it succeeds and replaces
            // the planted file the load has to see.
            savedOk = SaveStateToSlot(2, saved);
        }, 4);
        alarm(0);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_FALSE(thumbnailRead);
        const bool replaced = std::string(c.what) == "huge";  // a regular file: a state takes its place
        EXPECT_EQ(savedOk, replaced) << saved;
        if (!replaced) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // "starts with" test. The reason after the prefix is left open.
            EXPECT_EQ(saved.rfind("State 2 not saved: ", 0), 0u) << saved;
        }
    }
}

// A state or thumbnail that is a link is written through, as "bram.bin" is.
TEST(StateSlots, ALinkedSlotIsWrittenThrough) {
    PlayerRun run;
    orbek_test::TempDir elsewhere;
    std::string saved;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n != 3)
            return;
        const uint32_t crc = CartridgeCrc32(*runningConsole);
        fs::create_directories(StatesFolder());
        fs::create_symlink(elsewhere / "kept.state", StatePath(crc, 4));
        fs::create_symlink(elsewhere / "kept.png", ThumbnailPath(crc, 4));
        EXPECT_TRUE(SaveStateToSlot(4, saved));
        EXPECT_TRUE(fs::is_symlink(StatePath(crc, 4)));
        EXPECT_TRUE(fs::is_symlink(ThumbnailPath(crc, 4)));
    }, 4);
    EXPECT_EQ(saved, "State 4 saved");
    // The exact list shows that both targets were made and that no temporary file stayed in the
    // folder the links lead to.
    EXPECT_EQ(FilesIn(elsewhere.path()), (std::vector<std::string>{"kept.png", "kept.state"}));
    EXPECT_GT(fs::file_size(elsewhere / "kept.state"), 1000u);
}

// Both screenshots are taken in one callback, so a name built only from the cartridge and the time
// in seconds could come out the same twice. The second must get a name of its own.
TEST(Screenshots, EachIsANewFileOfTheNativePicture) {
    PlayerRun run;
    orbek_test::TempDir pictures;
    setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
    std::string first, second;
    Picture shown;
    run.Run({Rom("colour_cycle")}, [&](uint32_t n) {
        if (n == 8) {
            EXPECT_TRUE(SaveScreenshot(first));
            EXPECT_TRUE(SaveScreenshot(second));
            // No frame runs between the screenshots and this capture, so one picture serves to
            // check both files.
            CapturePicture(Running(), shown);
        }
    }, 9);
    const std::vector<std::string> files = FilesIn(pictures / "orbek");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    for (const std::string& name : files) {
        EXPECT_EQ(name.rfind("colour_cycle-", 0), 0u) << name;
        Picture read;
        std::string error;
        ASSERT_TRUE(ReadPng((pictures / "orbek" / name).string(), read, error)) << error;
        EXPECT_EQ(read.width, 320);
        EXPECT_EQ(read.height, 240);
        EXPECT_TRUE(read.rgb == shown.rgb) << name;
    }
    EXPECT_EQ(first.rfind("Screenshot saved: colour_cycle-", 0), 0u) << first;
    EXPECT_NE(first, second);
}

// Three pixels make a row of 9 bytes, which is no multiple of four, so a writer or reader that
// padded its rows would shift the second one.
TEST(PngFile, WritesAndReadsBackEveryPixel) {
    orbek_test::TempDir dir;
    Picture p;
    p.width = 3;
    p.height = 2;
    p.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::string error;
    const std::string path = (dir / "p.png").string();
    ASSERT_TRUE(WritePng(path, p, error)) << error;
    Picture read;
    ASSERT_TRUE(ReadPng(path, read, error)) << error;
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.rgb, p.rgb);

    orbek_test::WriteFile(dir / "text.png", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(ReadPng((dir / "text.png").string(), read, error));
    EXPECT_EQ(read.width, 3);  // a failed read leaves the picture alone
    // The folder does not exist, and WritePng fails instead of making it.
    EXPECT_FALSE(WritePng((dir / "missing" / "p.png").string(), p, error));
}

// A picture whose compressed data spans many bytes: noise.
Picture Noise(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    // A fixed seed gives the same bytes on each call, so a test can call again for the expected
    // picture instead of keeping it. The arithmetic wraps at 32 bits, and bits 16 to 23 are taken
    // because the low bits of such a generator repeat quickly.
    uint32_t x = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        x = x * 1103515245 + 12345;
        p.rgb.push_back(static_cast<uint8_t>(x >> 16));
    }
    return p;
}

// The IHDR chunk's CRC made right again after its fields were changed.
void MendHeaderCrc(std::vector<uint8_t>& png) {
    // The 8-byte signature and the 4-byte chunk length put the type at byte 12. Its 4 bytes and
    // the 13 of fields end at 28, so the CRC lies at 29 to 32, highest byte first.
    const uint32_t crc = Crc32({png.data() + 12, 17});  // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// Every way a picture can be damaged fails cleanly: the reader frees what it
// took (the leak checker of the sanitizer build sees it) and leaves the
// picture alone.
TEST(PngFile, DamagedPicturesAreRefusedAndLeakNothing) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodePng(Noise(64, 48), good));
    std::vector<std::vector<uint8_t>> damaged;
    // These are files cut short, starting with an empty one. The loop stops before the full size,
    // so the intact file is never among them.
    for (size_t size = 0; size < good.size(); size += 37)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    // The header chunk ends at byte 32, so these flips hit what comes after it. XOR with a
    // non-zero mask is certain to change the byte.
    for (size_t at = 40; at < good.size(); at += 101) {
        damaged.push_back(good);
        damaged.back()[at] ^= 0x5A;
    }
    // The width is stored at bytes 16 to 19. Zero is not allowed, and the other two claim far more
    // than the 64 pixels a row the data holds. With the CRC mended, the reader cannot refuse them
    // for a bad checksum.
    for (const uint32_t width : {0u, 5000u, 0x7FFFFFFFu}) {
        damaged.push_back(good);
        for (int i = 0; i < 4; ++i)
            damaged.back()[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        MendHeaderCrc(damaged.back());
    }
    damaged.push_back(good);
    damaged.back()[25] = 7;  // no such colour type
    MendHeaderCrc(damaged.back());
    for (const std::vector<uint8_t>& bytes : damaged) {
        Picture picture;
        // The width of 1 is a marker: it shows after the failed decode that the caller's picture
        // was not touched.
        picture.width = 1;
        EXPECT_FALSE(DecodePng(bytes.data(), bytes.size(), picture)) << bytes.size();
        EXPECT_EQ(picture.width, 1);
        EXPECT_TRUE(picture.rgb.empty());
    }
    // The undamaged bytes must still decode, which shows that the refusals above come from the
    // damage.
    Picture whole;
    ASSERT_TRUE(DecodePng(good.data(), good.size(), whole));
    EXPECT_TRUE(whole.rgb == Noise(64, 48).rgb);
}

// Names that would block an open or never end: refused at once, both ways.
TEST(PngFile, OnlyRegularFilesAreReadOrReplaced) {
    orbek_test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.png");
    fs::create_directory(dir / "folder.png");
    const std::pair<const char*, const char*> cases[] = {
        {"fifo.png", "not a regular file"}, {"zero.png", "not a regular file"}, {"folder.png", "is a directory"}};
    const Picture p = Noise(2, 2);
    for (const auto& [name, reason] : cases) {
        const std::string path = (dir / name).string();
        Picture read;
        std::string error;
        EXPECT_FALSE(ReadPng(path, read, error)) << name;
        // Reading and writing give the same reason for the same object and differ only in "open"
        // and "write".
        EXPECT_EQ(error, "cannot open " + path + ": " + reason);
        EXPECT_FALSE(WritePng(path, p, error)) << name;
        EXPECT_EQ(error, "cannot write " + path + ": " + reason);
    }
    // The refused writes must not have replaced anything: the FIFO and the link are still what
    // they were, and the listing shows no temporary file beside them.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero.png"));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"fifo.png", "folder.png", "zero.png"}));
}


TEST(PngFile, ScalesByTheMeanAndFitsTheBox) {
    Picture p;
    p.width = 4;
    p.height = 2;
    // Columns 0-1 and 2-3 of each row average to 10 and 30, 50 and 70.
    p.rgb = {0, 0, 0, 20, 20, 20, 20, 20, 20, 40, 40, 40, 40, 40, 40, 60, 60, 60, 60, 60, 60, 80, 80, 80};
    // Each result pixel is the mean of a 2 by 2 block: (0 + 20 + 40 + 60) / 4 = 30 on the left and
    // (20 + 40 + 60 + 80) / 4 = 50 on the right.
    const Picture half = ScalePicture(p, 2, 1);
    EXPECT_EQ(half.rgb, (std::vector<uint8_t>{30, 30, 30, 50, 50, 50}));

    struct Fit {
        int width, height, maxWidth, maxHeight, expectWidth, expectHeight;
    };
    // The tighter side sets the scale and the shape is kept: 320x240 in 256x64 is limited by its
    // height, and 320 * 64 / 240 = 85.3 becomes 85. A picture smaller than the box is not
    // enlarged, as the last row shows.
    const Fit fits[] = {
        {320, 240, 256, 256, 256, 192}, {320, 240, 128, 128, 128, 96}, {320, 240, 256, 64, 85, 64},
        {256, 240, 256, 256, 256, 240}, {320, 240, 1024, 1024, 320, 240},
    };
    for (const Fit& f : fits) {
        Picture big;
        big.width = f.width;
        big.height = f.height;
        // With every byte the same, any mean is that value again, so a second colour in the result
        // would mean that pixels from outside the picture were mixed in.
        big.rgb.assign(static_cast<size_t>(f.width * f.height * 3), 7);
        const Picture fitted = ScaleToFit(big, f.maxWidth, f.maxHeight);
        EXPECT_EQ(fitted.width, f.expectWidth) << f.width << "x" << f.height << " in " << f.maxWidth;
        EXPECT_EQ(fitted.height, f.expectHeight) << f.width << "x" << f.height << " in " << f.maxWidth;
        EXPECT_TRUE(IsOneColour(fitted));
    }
    EXPECT_FALSE(IsOneColour(p));
}

}  // namespace
