#include "player/game_commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/save_state.h"
#include "frontend/app_entry.h"
#include "frontend/audio_stream.h"
#include "frontend/emulator_run.h"
#include "frontend/front_end.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend/stop_report.h"
#include "platform/safe_file.h"
#include "player/game_menu.h"
#include "player/player.h"
#include "player/screen_messages.h"
#include "player/state_slots.h"
#include "video/frame_buffer.h"

namespace player {

namespace {

constexpr MenuExtension gameMenuExtension{AttachGameMenu, HandleGameCommand, UpdateGameMenu};

constexpr uint32_t PadHintDuration = 4000;

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

void ForgetRecent(const std::string& path) {
    Settings settings = pl().services.settings();
    if (std::erase(settings.recent_cartridges, path) > 0)
        pl().services.change_settings(settings);
}

void RememberCartridge() {
    Settings settings = pl().services.settings();
    const std::vector<std::string> before = settings.recent_cartridges;
    AddRecentCartridge(settings, AbsolutePath(fe().options.cartridgePath));
    if (settings.recent_cartridges != before)
        pl().services.change_settings(settings);
}

void SelectSlot(int slot) {
    Settings settings = pl().services.settings();
    settings.state_slot = slot;
    pl().services.change_settings(settings);
    ShowMessage("Slot " + std::to_string(slot) + (SlotHasState(slot) ? "" : " (empty)"));
}

void RequestRestart(const std::string& path, bool hardware) {
    pl().restart = {true, path, hardware};
    pl().paused = false;
    RequestStop();
}

void ToggleHardwareMode() {
    Settings settings = pl().services.settings();
    pl().hardwareBefore = {true, settings.hardware_mode, settings.hardware_cartridges};
    settings.hardware_mode = !fe().options.hardwareMode;
    // Off means off for this cartridge too.
    if (!settings.hardware_mode)
        std::erase(settings.hardware_cartridges, fe().runOutcome.cartridgeCrc32);
    pl().services.change_settings(settings);
    RequestRestart(fe().options.cartridgePath, settings.hardware_mode);
}

void Perform(uint32_t command) {
    std::string text;
    switch (command) {
    case ID_GAME_SAVE_STATE: SaveStateToSlot(StateSlot(), text); break;
    case ID_GAME_LOAD_STATE:
        // A paused game shows the frame it was saved at.
        if (LoadStateFromSlot(StateSlot(), text) && pl().paused)
            std::memcpy(&pl().pausedPicture, &fe().runningConsole->frameBuffer, sizeof pl().pausedPicture);
        break;
    case ID_GAME_SCREENSHOT: SaveScreenshot(text); break;
    case ID_GAME_RESET:
        ResetConsole(*fe().runningConsole);
        pl().resetInRun = true;
        text = "Reset";
        break;
    case ID_GAME_HARDWARE_MODE: ToggleHardwareMode(); return;
    default: return;
    }
    ShowMessage(text);
}

// In the order given; a restart drops what follows it.
void RunPending() {
    for (size_t i = 0; i < pl().pendingCount && !pl().restart.wanted; ++i)
        Perform(pl().pending[i]);
    pl().pendingCount = 0;
}

void Queue(uint32_t command) {
    if (pl().pendingCount < PendingCapacity)
        pl().pending[pl().pendingCount++] = command;
}

// The pause: the run presents the picture of the moment the pause began
// instead of running frames (HoldFrames), so the window draws and answers;
// the sound stream is closed meanwhile, as a stream fed by the PSG would go
// on sounding its last notes.
void BeginPause() {
    std::memcpy(&pl().pausedPicture, &fe().runningConsole->frameBuffer, sizeof pl().pausedPicture);
    pl().soundHeld = fe().frontEndFlags.sound_enabled == 1 && sound_switch(fe().presentState.window, false) >= 0;
    pl().holding = true;
}

void EndPause() {
    pl().holding = false;
    std::memcpy(&fe().runningConsole->frameBuffer, &pl().pausedPicture, sizeof pl().pausedPicture);
    if (pl().soundHeld && fe().frontEndFlags.sound_enabled == 1)
        sound_switch(fe().presentState.window, true);
    pl().soundHeld = false;
}

// Asked by the run after each presented frame.
bool HoldFrames() {
    if (!pl().holding)
        return false;
    // The run reads the keys again only after the pause, when Escape may be up.
    if (platform::KeyHeld(VK_ESCAPE))
        RequestStop();
    // A stop asked for meanwhile (Escape, the window closed) ends the pause.
    if (pl().paused && !pl().restart.wanted && !FrameInputNow().stop)
        return true;
    EndPause();
    return false;
}

void Call(void (*function)()) {
    if (function)
        function();
}

}  // namespace

const PlayerServices& Services() { return pl().services; }

void StartPlayer(const PlayerServices& given) {
    pl().services = given;
    fe().menuExtension = &gameMenuExtension;
    pl().chainedHook = fe().framePresenterHook;
    fe().framePresenterHook = PlayerFrame;
    fe().frameHold = HoldFrames;
    fe().emulatorEntry = RunGames;
    fe().cartridgeOpener = [](const char* path) { OpenCartridge(path); };
    fe().padAsleepHook = [] { ShowMessage("Hold H to connect the pad", PadHintDuration); };
}

bool HandleGameCommand(platform::Window*, uint32_t command) {
    if (!IsGameCommand(command))
        return false;
    if (const int slot = CommandSlot(command)) {
        SelectSlot(slot);
        return true;
    }
    if (const int index = CommandRecent(command); index >= 0) {
        const std::vector<std::string>& recent = pl().services.settings().recent_cartridges;
        if (static_cast<size_t>(index) < recent.size())
            OpenCartridge(recent[static_cast<size_t>(index)]);
        return true;
    }
    switch (command) {
    case ID_GAME_PAUSE: pl().paused = !pl().paused; break;
    case ID_GAME_NEXT_SLOT: SelectSlot(StateSlot() % LastSlot + 1); break;
    case ID_GAME_PREVIOUS_SLOT: SelectSlot((StateSlot() + LastSlot - 2) % LastSlot + 1); break;
    case ID_GAME_KEY_HELP: SetKeyHelpShown(!KeyHelpShown(), pl().services.settings()); break;
    case ID_GAME_SETTINGS: Call(pl().services.open_settings); break;
    case ID_GAME_KEYBOARD_AND_PAD: Call(pl().services.open_keyboard_and_pad); break;
    case ID_GAME_FULL_SCREEN: Call(pl().services.toggle_full_screen); break;
    case ID_GAME_SAVE_STATE:
    case ID_GAME_LOAD_STATE:
    case ID_GAME_SCREENSHOT:
    case ID_GAME_RESET:
    case ID_GAME_HARDWARE_MODE: Queue(command); break;
    default: break;
    }
    return true;
}

void PlayerFrame() {
    if (pl().chainedHook)
        pl().chainedHook();
    if (pl().holding) {
        std::memcpy(&fe().runningConsole->frameBuffer, &pl().pausedPicture, sizeof pl().pausedPicture);
        RunPending();
    } else {
        if (!pl().runAnnounced) {
            pl().runAnnounced = true;
            RememberCartridge();
        }
        RunPending();
        if (pl().paused && !pl().restart.wanted)
            BeginPause();
    }
}

namespace {

// The CRC32 of the pages the described loader takes from the file (the run
// whose stop offered Hardware Mode named the cartridge by it); false when it
// cannot be read or is no image.
bool CartridgeFileCrc32(const std::string& path, uint32_t& crc) {
    std::vector<uint8_t> bytes;
    if (ReadRegularFile(path.c_str(), static_cast<size_t>(MaxCartridgeFileSize), bytes) != 0)
        return false;
    const auto con = std::make_unique<Console>();
    if (LoadCartridge(*con, bytes) != CartridgeProblem::None)
        return false;
    crc = CartridgeCrc32(*con);
    return true;
}

// A cartridge the user once restarted in Hardware Mode starts in it.
void AddRememberedHardware() {
    const std::vector<uint32_t>& remembered = pl().services.settings().hardware_cartridges;
    uint32_t crc = 0;
    if (remembered.empty() || fe().options.hardwareMode || fe().options.cartridgePathRejected ||
        !CartridgeFileCrc32(fe().options.cartridgePath, crc) ||
        std::find(remembered.begin(), remembered.end(), crc) == remembered.end())
        return;
    fe().options.hardwareMode = true;
}

void RememberHardware(uint32_t crc) {
    Settings settings = pl().services.settings();
    if (std::find(settings.hardware_cartridges.begin(), settings.hardware_cartridges.end(), crc) !=
        settings.hardware_cartridges.end())
        return;
    settings.hardware_cartridges.push_back(crc);
    pl().services.change_settings(settings);
}

void RestoreHardwareChoice() {
    Settings settings = pl().services.settings();
    settings.hardware_mode = pl().hardwareBefore.mode;
    settings.hardware_cartridges = pl().hardwareBefore.cartridges;
    pl().services.change_settings(settings);
}

}  // namespace

namespace {

// Every console starts with no action waiting and its cartridge not yet in the
// recent list.
void StartConsole() {
    Player& p = pl();
    p.restart = {};
    p.runAnnounced = false;
    p.resetInRun = false;
    p.pendingCount = 0;
    p.hardwareChangedInRun = p.hardwareBefore.changed;
    p.hardwareBefore.changed = false;
}

// The console after the one that ended: the one before when the new cartridge
// did not load, the stop dialog's choice after a failure, the cartridge the
// Game menu or a dropped file asked for; none ends the run.
bool NextGame() {
    Player& p = pl();
    EmulatorOptions& options = fe().options;
    const RunOutcome& outcome = fe().runOutcome;
    if (outcome.cartridgeLoaded) {
        p.lastLoaded = options;
    } else if (p.lastLoaded && !p.fellBack) {
        // A cartridge opened in place of a running one that cannot be
        // used ends nothing: the one before starts again.
        const std::string failed = options.cartridgePath;
        ShowMessage("Cartridge cannot be loaded: " + failed);
        ForgetRecent(failed);
        options = *p.lastLoaded;
        p.fellBack = true;
        StartConsole();
        return true;
    }
    if (RunFailed(outcome)) {
        // A stop after a Game-menu action brings back what ran before it.
        const std::optional<EmulatorOptions> back = p.resetInRun ? std::optional(options) : p.before;
        const bool hardware = AskAfterStop(fe().presentState.window, outcome, options.cartridgePath,
                                           back ? "Back to the game" : "Close");
        if (hardware) {
            RememberHardware(outcome.cartridgeCrc32);
            options.hardwareMode = true;
            options.startMode = 0;
            StartConsole();
            return true;
        }
        if (!back)
            return false;
        if (p.hardwareChangedInRun && !p.resetInRun)
            RestoreHardwareChoice();
        options = *back;
        p.before.reset();
        p.fellBack = false;
        StartConsole();
        return true;
    }
    if (!p.restart.wanted)
        return false;
    p.fellBack = false;
    p.before = options;
    SetCartridgePath(p.restart.path.c_str());
    options.hardwareMode = p.restart.hardware;
    options.startMode = 0;
    AddRememberedHardware();
    StartConsole();
    return true;
}

}  // namespace

int RunGames(int argc, const char* const* argv) {
    ParseOptions(argc, argv);
    if (pl().services.settings().hardware_mode)
        fe().options.hardwareMode = true;
    AddRememberedHardware();
    fe().nextConsole = NextGame;
    StartConsole();
    return RunConsoles();
}

void OpenCartridge(const std::string& path) {
    // The run would refuse it and end the program with it.
    if (path.size() >= static_cast<size_t>(CartridgePathSize)) {
        ShowMessage("Cartridge path too long (at most " + std::to_string(CartridgePathSize - 1) +
                    " characters): " + path);
        return;
    }
    // Opened as the loader opens it: a FIFO or a device is refused at once
    // instead of holding the window.
    int error = 0;
    FILE* file = OpenRegularFile(path.c_str(), "rb", &error);
    if (!file && error == ENOENT) {
        ShowMessage("Cartridge not found: " + path);
        ForgetRecent(path);
        return;
    }
    const bool empty = file && std::fgetc(file) == EOF;
    if (file)
        std::fclose(file);
    if (!file || empty) {
        ShowMessage("Cartridge cannot be read: " + path + ": " + (empty ? "empty" : FileErrorText(error)));
        ForgetRecent(path);
        return;
    }
    RequestRestart(path, fe().options.hardwareMode);
}

void OpenDroppedFile(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!EqualsIgnoringCase(extension, ".pce") && !EqualsIgnoringCase(extension, ".rom")) {
        ShowMessage("Not a HuCard image (.pce, .rom): " + std::filesystem::path(path).filename().string());
        return;
    }
    OpenCartridge(path);
}

bool GamePaused() { return pl().paused; }

int StateSlot() {
    const int slot = pl().services.settings().state_slot;
    return slot >= FirstSlot && slot <= LastSlot ? slot : FirstSlot;
}

}  // namespace player
