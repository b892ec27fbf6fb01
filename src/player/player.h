// The player as one value: the Game commands' records (the services, the
// pause, the actions waiting for the next frame, the restart asked for), the
// Game menu's pop-ups and slot thumbnails, and the on-screen texts. The
// desktop program makes one after its front end and before StartPlayer;
// making it is the program-start state. One lives at a time, beside the one
// front end, and the player's functions reach it through pl().
//
//   Player   the records
//   pl       the live player; without one the program stops and says so
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/emulator_run.h"
#include "frontend/present.h"
#include "platform/platform.h"
#include "platform/png_file.h"
#include "player/game_commands.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"
#include "video/frame_buffer.h"

namespace player {

inline constexpr size_t PendingCapacity = 16;  // commands that touch the machine or the picture

struct Player {
    struct Restart {
        bool wanted;
        std::string path;
        bool hardware;
    };
    // The hardware settings before the Game menu's Hardware Mode changed
    // them, for a run in the new mode that stops at once.
    struct HardwareChoice {
        bool changed;
        bool mode;
        std::vector<uint32_t> cartridges;
    };

    // Game commands
    PlayerServices services{};
    FramePresenterHook chainedHook = nullptr;
    uint32_t pending[PendingCapacity]{};  // waiting for the next frame, in order
    size_t pendingCount = 0;
    bool paused = false;
    bool holding = false;       // the run presents the paused picture instead of running frames
    bool runAnnounced = false;  // the run's cartridge is in the recent list
    bool soundHeld = false;     // the stream was closed for the pause
    FrameBuffer pausedPicture{};
    Restart restart{};
    bool resetInRun = false;  // the Game menu's Reset ran in this console
    HardwareChoice hardwareBefore{};
    bool hardwareChangedInRun = false;  // this console's rules are the Game menu's switch
    // The options of the last console whose cartridge loaded, and of the one
    // the Game menu replaced, while it can come back.
    std::optional<EmulatorOptions> lastLoaded;
    std::optional<EmulatorOptions> before;
    bool fellBack = false;  // this console is the one before a cartridge that did not load

    // Game menu
    platform::Menu* gamePopup = nullptr;
    platform::Menu* slotPopup = nullptr;
    platform::Menu* recentPopup = nullptr;
    Picture thumbnails[GameSlotCount]{};  // width 0: none
    uint32_t thumbnailSerial = 0;

    // On-screen texts; the message is cut into lines when set, so that
    // drawing allocates nothing.
    std::string message;
    std::vector<std::string> messageLines;
    uint32_t messageShownAt = 0;
    uint32_t messageDuration = MessageDuration;
    bool keyHelpShown = false;
    std::vector<std::string> keyHelpLines;

    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
};

namespace player_detail {
inline Player* live = nullptr;
[[noreturn]] void NoPlayer();
}  // namespace player_detail

inline Player& pl() {
    if (!player_detail::live) [[unlikely]]
        player_detail::NoPlayer();
    return *player_detail::live;
}

}  // namespace player
