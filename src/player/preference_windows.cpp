// The windows are drawn by the player into the SDL platform's ImGui frame
// (its per-presentation hook). While Keyboard and Pad is open the emulation
// waits and the game sees no keys, so keys pressed to assign them reach no
// one else.
#include "player/preference_windows.h"

#include <SDL.h>
#include <imgui.h>

#include <atomic>
#include <string>

#include "platform/sdl/sdl_platform.h"
#include "player/input_capture.h"
#include "player/preferences.h"

namespace player {

namespace {

enum class Waiting : uint8_t { Nothing, Key, Button };

bool settingsOpen;
bool keyboardOpen;
Waiting waiting = Waiting::Nothing;
PadInput waitingFor;

// Taken from the events as they arrive: a key pressed and let go between two
// presentations never shows in the keyboard state.
std::atomic<int> pressedKey{SDL_SCANCODE_UNKNOWN};
std::atomic<int> pressedButton{SDL_CONTROLLER_BUTTON_INVALID};

int SDLCALL WatchPresses(void*, SDL_Event* event) {
    int none = SDL_SCANCODE_UNKNOWN;
    if (event->type == SDL_KEYDOWN && !event->key.repeat)
        pressedKey.compare_exchange_strong(none, event->key.keysym.scancode);
    none = SDL_CONTROLLER_BUTTON_INVALID;
    if (event->type == SDL_CONTROLLERBUTTONDOWN)
        pressedButton.compare_exchange_strong(none, event->cbutton.button);
    return 1;
}

void StopWaiting() {
    if (waiting != Waiting::Nothing)
        SDL_DelEventWatch(WatchPresses, nullptr);
    waiting = Waiting::Nothing;
}

void StartWaiting(Waiting what, PadInput input) {
    StopWaiting();
    pressedKey = SDL_SCANCODE_UNKNOWN;
    pressedButton = SDL_CONTROLLER_BUTTON_INVALID;
    waiting = what;
    waitingFor = input;
    SDL_AddEventWatch(WatchPresses, nullptr);
}

// Escape cancels; any other key (or, for a button, a pad button) is assigned.
void TakePressed() {
    const int key = pressedKey.exchange(SDL_SCANCODE_UNKNOWN);
    const int button = pressedButton.exchange(SDL_CONTROLLER_BUTTON_INVALID);
    if (key == SDL_SCANCODE_ESCAPE) {
        StopWaiting();
        return;
    }
    Settings s = CurrentSettings();
    if (waiting == Waiting::Key && key != SDL_SCANCODE_UNKNOWN) {
        AssignKey(s.bindings, waitingFor, SDL_GetScancodeName(static_cast<SDL_Scancode>(key)));
    } else if (waiting == Waiting::Button && button != SDL_CONTROLLER_BUTTON_INVALID) {
        AssignButton(s.bindings, waitingFor,
                     SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
    } else {
        return;
    }
    StopWaiting();
    ChangeSettings(s);
}

std::string KeysLabel(const InputBinding& b) {
    if (b.keys[0].empty())
        return "(none)";
    return b.keys[1].empty() ? b.keys[0] : b.keys[0] + " / " + b.keys[1];
}

// Near the top left, below the menu bar; no larger than the window (a small
// window scrolls the rest).
void PlaceWindow() {
    constexpr float Left = 8, Top = 28;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(Left, Top), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(display.x - 2 * Left, display.y - Top - Left));
}

void DrawSettings() {
    PlaceWindow();
    if (!ImGui::Begin("Settings", &settingsOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    Settings s = CurrentSettings();
    bool changed = false;
    ImGui::TextUnformatted("Picture in a resized window");
    int scaling = static_cast<int>(s.scaling);
    changed |= ImGui::RadioButton("Integer scaling", &scaling, static_cast<int>(ScalingMode::Integer));
    changed |= ImGui::RadioButton("Stretch to fit", &scaling, static_cast<int>(ScalingMode::Stretch));
    changed |= ImGui::RadioButton("4:3 aspect", &scaling, static_cast<int>(ScalingMode::Aspect4x3));
    s.scaling = static_cast<ScalingMode>(scaling);
    ImGui::Separator();
    ImGui::TextUnformatted("Turbo I and II, presses a second");
    ImGui::SetNextItemWidth(200);
    changed |= ImGui::SliderInt("##turbo", &s.turbo_rate, TurboRateMin, TurboRateMax);
    ImGui::Separator();
    if (ImGui::Button("Close"))
        settingsOpen = false;
    ImGui::End();
    if (changed)
        ChangeSettings(s);
}

void DrawKeyboardAndPad() {
    PlaceWindow();
    if (!ImGui::Begin("Keyboard and Pad", &keyboardOpen,
                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    const Settings& s = CurrentSettings();
    ImGui::TextUnformatted(waiting == Waiting::Nothing ? "Click, then press the new key or button."
                           : waiting == Waiting::Key   ? "Press a key (Escape cancels)."
                                                       : "Press a pad button (Escape cancels).");
    if (ImGui::BeginTable("bindings", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Pad");
        ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthFixed, 140);
        ImGui::TableSetupColumn("Button", ImGuiTableColumnFlags_WidthFixed, 70);
        ImGui::TableHeadersRow();
        for (int i = 0; i < PadInputCount; ++i) {
            const auto input = static_cast<PadInput>(i);
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(PadInputNames[i]);
            ImGui::TableNextColumn();
            const bool keyWaits = waiting == Waiting::Key && waitingFor == input;
            if (ImGui::Button(keyWaits ? "..." : KeysLabel(s.bindings[i]).c_str(), ImVec2(-1, 0)))
                StartWaiting(Waiting::Key, input);
            ImGui::TableNextColumn();
            const bool buttonWaits = waiting == Waiting::Button && waitingFor == input;
            const std::string& button = s.bindings[i].button;
            if (ImGui::Button(buttonWaits ? "..." : button.empty() ? "(none)" : button.c_str(), ImVec2(-1, 0)))
                StartWaiting(Waiting::Button, input);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Defaults")) {
        Settings changed = s;
        changed.bindings = DefaultBindings();
        StopWaiting();
        ChangeSettings(changed);
    }
    ImGui::SameLine();
    if (ImGui::Button("Close"))
        keyboardOpen = false;
    ImGui::End();
}

}  // namespace

void OpenSettingsWindow() { settingsOpen = true; }

void OpenKeyboardAndPadWindow() {
    keyboardOpen = true;
    StopWaiting();
}

bool ClosePreferenceWindow() {
    if (keyboardOpen && waiting != Waiting::Nothing)
        return true;  // the press cancels the assignment (TakePressed)
    if (keyboardOpen) {
        keyboardOpen = false;
        return true;
    }
    if (settingsOpen) {
        settingsOpen = false;
        return true;
    }
    return false;
}

bool DrawPreferenceWindows() {
    if (keyboardOpen && waiting != Waiting::Nothing)
        TakePressed();
    if (settingsOpen)
        DrawSettings();
    if (keyboardOpen)
        DrawKeyboardAndPad();
    if (!keyboardOpen)
        StopWaiting();
    // Only the Keyboard and Pad window takes keys; the game plays on under
    // the Settings window, showing each choice at once.
    return keyboardOpen;
}

}  // namespace player
