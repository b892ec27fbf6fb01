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
#include "frontend/menu.h"
#include "frontend/present.h"
#include "frontend/stop_report.h"
#include "platform/safe_file.h"
#include "player/game_menu.h"
#include "player/screen_messages.h"
#include "player/state_slots.h"
#include "video/frame_buffer.h"

namespace player {

namespace {

constexpr MenuExtension gameMenuExtension{AttachGameMenu, HandleGameCommand, UpdateGameMenu};

PlayerServices services;
constexpr uint32_t PadHintDuration = 4000;
// The hook found in place by StartPlayer; PlayerFrame calls it before its own work.
FramePresenterHook chainedHook;

// Commands that touch the machine or the picture, waiting for the next frame.
constexpr size_t PendingCapacity = 16;
uint32_t pending[PendingCapacity];
size_t pendingCount;

bool paused;
bool holding;          // the run presents the paused picture instead of running frames
bool runAnnounced;     // the run's cartridge is in the recent list
bool soundHeld;        // the stream was closed for the pause
// The frame buffer is refilled from this copy before each present of a pause, so changes made to
// it by one present do not pile up in the next.
FrameBuffer pausedPicture;

struct Restart {
    bool wanted;
    std::string path;
    bool hardware;
};
Restart restart;
bool resetInRun;  // the Game menu's Reset ran in this run

// The hardware settings before the Game menu's Hardware Mode changed them,
// for a run in the new mode that stops at once.
struct HardwareChoice {
    bool changed;
    bool mode;
    std::vector<uint32_t> cartridges;
};
HardwareChoice hardwareBefore;

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives one spelling to a file reached in different ways: "roms/../a.pce" and "a.pce" yield the
// same entry. If the system cannot resolve the path, it is returned as given.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

void ForgetRecent(const std::string& path) {
    Settings settings = services.settings();
    if (std::erase(settings.recent_cartridges, path) > 0)
        services.change_settings(settings);
}

void RememberCartridge() {
    Settings settings = services.settings();
    const std::vector<std::string> before = settings.recent_cartridges;
    AddRecentCartridge(settings, AbsolutePath(options.cartridgePath));
    // PlayerFrame calls this once per run; settings are handed on only if the list really changed.
    if (settings.recent_cartridges != before)
        services.change_settings(settings);
}

void SelectSlot(int slot) {
    Settings settings = services.settings();
    settings.state_slot = slot;
    services.change_settings(settings);
    ShowMessage("Slot " + std::to_string(slot) + (SlotHasState(slot) ? "" : " (empty)"));
}

void RequestRestart(const std::string& path, bool hardware) {
    restart = {true, path, hardware};
    paused = false;
    RequestStop();
}

void ToggleHardwareMode() {
    Settings settings = services.settings();
    hardwareBefore = {true, settings.hardware_mode, settings.hardware_cartridges};
    settings.hardware_mode = !options.hardwareMode;
    // Off means off for this cartridge too.
    if (!settings.hardware_mode)
        std::erase(settings.hardware_cartridges, runOutcome.cartridgeCrc32);
    services.change_settings(settings);
    RequestRestart(options.cartridgePath, settings.hardware_mode);
}

void Perform(uint32_t command) {
    std::string text;
    switch (command) {
    case ID_GAME_SAVE_STATE: SaveStateToSlot(StateSlot(), text); break;
    case ID_GAME_LOAD_STATE:
        // A paused game shows the frame it was saved at.
        if (LoadStateFromSlot(StateSlot(), text) && paused)
            std::memcpy(&pausedPicture, &runningConsole->frameBuffer, sizeof pausedPicture);
        break;
    case ID_GAME_SCREENSHOT: SaveScreenshot(text); break;
    case ID_GAME_RESET:
        ResetConsole(*runningConsole);
        resetInRun = true;
        text = "Reset";
        break;
    case ID_GAME_HARDWARE_MODE: ToggleHardwareMode(); return;
    default: return;
    }
    ShowMessage(text);
}

// In the order given; a restart drops what follows it.
void RunPending() {
    for (size_t i = 0; i < pendingCount && !restart.wanted; ++i)
        Perform(pending[i]);
    pendingCount = 0;
}

// Commands beyond the sixteenth in one frame are dropped.
void Queue(uint32_t command) {
    if (pendingCount < PendingCapacity)
        pending[pendingCount++] = command;
}

// The pause: the run presents the picture of the moment the pause began
// instead of running frames (HoldFrames), so the window draws and answers;
// the sound stream is closed meanwhile, as a stream fed by the PSG would go
// on sounding its last notes.
void BeginPause() {
    std::memcpy(&pausedPicture, &runningConsole->frameBuffer, sizeof pausedPicture);
    soundHeld = frontEndFlags.sound_enabled == 1 && sound_switch(presentState.window, false) >= 0;
    holding = true;
}

void EndPause() {
    holding = false;
    std::memcpy(&runningConsole->frameBuffer, &pausedPicture, sizeof pausedPicture);
    if (soundHeld && frontEndFlags.sound_enabled == 1)
        sound_switch(presentState.window, true);
    soundHeld = false;
}

// Asked by the run after each presented frame.
bool HoldFrames() {
    if (!holding)
        return false;
    // The run reads the keys again only after the pause, when Escape may be up.
    if (platform::KeyHeld(VK_ESCAPE))
        RequestStop();
    // A stop asked for meanwhile (Escape, the window closed) ends the pause.
    if (paused && !restart.wanted && !FrameInputNow().stop)
        return true;
    EndPause();
    return false;
}

void Call(void (*function)()) {
    if (function)
        function();
}

}  // namespace

const PlayerServices& Services() { return services; }

void StartPlayer(const PlayerServices& given) {
    services = given;
    menuExtension = &gameMenuExtension;
    chainedHook = framePresenterHook;
    framePresenterHook = PlayerFrame;
    frameHold = HoldFrames;
    emulatorEntry = RunGames;
    cartridgeOpener = [](const char* path) { OpenCartridge(path); };
    padAsleepHook = [] { ShowMessage("Hold H to connect the pad", PadHintDuration); };
}

// False leaves the command to others. True means it belongs to the player, even when nothing came
// of it, such as a recent entry beyond the end of the list.
bool HandleGameCommand(platform::Window*, uint32_t command) {
    if (!IsGameCommand(command))
        return false;
    if (const int slot = CommandSlot(command)) {
        SelectSlot(slot);
        return true;
    }
    // Index 0 is a valid entry, so a negative value stands for "not a recent command", whereas
    // CommandSlot uses 0.
    if (const int index = CommandRecent(command); index >= 0) {
        const std::vector<std::string>& recent = services.settings().recent_cartridges;
        if (static_cast<size_t>(index) < recent.size())
            OpenCartridge(recent[static_cast<size_t>(index)]);
        return true;
    }
    switch (command) {
    case ID_GAME_PAUSE: paused = !paused; break;
    // Both steps wrap within 1 to LastSlot: from LastSlot the next is 0 + 1 = 1, and from 1 the
    // previous is (LastSlot - 1) % LastSlot + 1 = LastSlot. Adding LastSlot before the modulo
    // keeps the operand from going negative.
    case ID_GAME_NEXT_SLOT: SelectSlot(StateSlot() % LastSlot + 1); break;
    case ID_GAME_PREVIOUS_SLOT: SelectSlot((StateSlot() + LastSlot - 2) % LastSlot + 1); break;
    case ID_GAME_KEY_HELP: SetKeyHelpShown(!KeyHelpShown(), services.settings()); break;
    case ID_GAME_SETTINGS: Call(services.open_settings); break;
    case ID_GAME_KEYBOARD_AND_PAD: Call(services.open_keyboard_and_pad); break;
    case ID_GAME_FULL_SCREEN: Call(services.toggle_full_screen); break;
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
    if (chainedHook)
        chainedHook();
    if (holding) {
        std::memcpy(&runningConsole->frameBuffer, &pausedPicture, sizeof pausedPicture);
        RunPending();
    } else {
        if (!runAnnounced) {
            runAnnounced = true;
            RememberCartridge();
        }
        RunPending();
        if (paused && !restart.wanted)
            BeginPause();
    }
}

namespace {

bool HasWord(const std::vector<std::string>& words, const char* word) {
    return std::any_of(words.begin(), words.end(), [word](const std::string& w) { return EqualsIgnoringCase(w, word); });
}

// The last path word, as ParseOptions takes it.
std::string CartridgeWord(const std::vector<std::string>& words) {
    std::string path = "cart.pce";
    for (size_t i = 1; i < words.size(); ++i)
        if (!words[i].empty() && words[i][0] != '-')
            path = words[i];
    return path;
}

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
void AddRememberedHardware(std::vector<std::string>& words) {
    const std::vector<uint32_t>& remembered = services.settings().hardware_cartridges;
    uint32_t crc = 0;
    if (remembered.empty() || HasWord(words, "-hw") || !CartridgeFileCrc32(CartridgeWord(words), crc) ||
        std::find(remembered.begin(), remembered.end(), crc) == remembered.end())
        return;
    words.insert(words.end() - (words.size() > 1 ? 1 : 0), "-hw");
}

void RememberHardware(uint32_t crc) {
    Settings settings = services.settings();
    if (std::find(settings.hardware_cartridges.begin(), settings.hardware_cartridges.end(), crc) !=
        settings.hardware_cartridges.end())
        return;
    settings.hardware_cartridges.push_back(crc);
    services.change_settings(settings);
}

void RestoreHardwareChoice() {
    Settings settings = services.settings();
    settings.hardware_mode = hardwareBefore.mode;
    settings.hardware_cartridges = hardwareBefore.cartridges;
    services.change_settings(settings);
}

}  // namespace

int RunGames(int argc, const char* const* argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (services.settings().hardware_mode && !HasWord(words, "-hw"))
        words.insert(words.end() - (words.size() > 1 ? 1 : 0), "-hw");
    AddRememberedHardware(words);
    std::vector<std::string> lastLoaded;  // the words of the last run whose cartridge loaded
    // The words of the run whose Game menu started this one; empty for the first.
    std::vector<std::string> before;
    bool fellBack = false;
    for (;;) {
        std::vector<const char*> vector;
        for (const std::string& word : words)
            vector.push_back(word.c_str());
        restart = {};
        runAnnounced = false;
        resetInRun = false;
        pendingCount = 0;
        const bool hardwareChanged = hardwareBefore.changed;
        hardwareBefore.changed = false;
        RunEmulator(static_cast<int>(vector.size()), vector.data());
        if (runOutcome.cartridgeLoaded) {
            lastLoaded = words;
        } else if (!lastLoaded.empty() && !fellBack) {
            // A cartridge opened in place of a running one that cannot be
            // used ends nothing: the one before starts again.
            const std::string failed = options.cartridgePath;
            ShowMessage("Cartridge cannot be loaded: " + failed);
            ForgetRecent(failed);
            words = lastLoaded;
            fellBack = true;
            continue;
        }
        if (RunFailed(runOutcome)) {
            // A stop after a Game-menu action brings back what ran before it.
            const std::vector<std::string> back = resetInRun ? words : before;
            const bool hardware =
                AskAfterStop(presentState.window, runOutcome, options.cartridgePath,
                             back.empty() ? "Close" : "Back to the game");
            if (hardware) {
                RememberHardware(runOutcome.cartridgeCrc32);
                words = RestartWords(words, options.cartridgePath, true);
                continue;
            }
            if (back.empty())
                return 0;
            if (hardwareChanged && !resetInRun)
                RestoreHardwareChoice();
            words = back;
            before.clear();
            fellBack = false;
            continue;
        }
        if (!restart.wanted)
            return 0;
        fellBack = false;
        before = words;
        words = RestartWords(words, restart.path, restart.hardware);
        AddRememberedHardware(words);
    }
}

// Keeps the program name and the other options, and replaces cartridge, mode and "-run":
// {"player", "-x", "-hw", "old.pce", "-run"} with "new.pce" and hardware false gives {"player",
// "-x", "new.pce", "-run"}.
std::vector<std::string> RestartWords(const std::vector<std::string>& words, const std::string& path,
                                      bool hardware) {
    std::vector<std::string> next;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i == 0 || (!word.empty() && word[0] == '-' && !EqualsIgnoringCase(word, "-hw") &&
                       !EqualsIgnoringCase(word, "-run")))
            next.push_back(word);
    }
    next.push_back(path);
    if (hardware)
        next.push_back("-hw");
    next.push_back("-run");
    return next;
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
    RequestRestart(path, options.hardwareMode);
}

void OpenDroppedFile(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    // Case does not matter, so ".PCE" passes; a file without an extension is refused.
    if (!EqualsIgnoringCase(extension, ".pce") && !EqualsIgnoringCase(extension, ".rom")) {
        ShowMessage("Not a HuCard image (.pce, .rom): " + std::filesystem::path(path).filename().string());
        return;
    }
    OpenCartridge(path);
}

bool GamePaused() { return paused; }

// A stored slot outside the range counts as FirstSlot, so callers can use the result unchecked.
int StateSlot() {
    const int slot = services.settings().state_slot;
    return slot >= FirstSlot && slot <= LastSlot ? slot : FirstSlot;
}

void ResetGameCommands() {
    services = {};
    chainedHook = nullptr;
    std::memset(pending, 0, sizeof pending);
    pendingCount = 0;
    paused = false;
    holding = false;
    runAnnounced = false;
    soundHeld = false;
    resetInRun = false;
    hardwareBefore = {};
    std::construct_at(&pausedPicture);  // too large for a temporary
    restart = {};
}

}  // namespace player
