// The windows are drawn by the player into the SDL platform's ImGui frame
// (its per-presentation hook); while one is open the emulation waits and the
// game sees no keys, so keys pressed to assign them reach no one else.
#include "player/preference_windows.h"

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstdio>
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
std::array<uint8_t, SDL_NUM_SCANCODES> keysBefore;
std::array<uint8_t, SDL_CONTROLLER_BUTTON_MAX> buttonsBefore;

void KeyboardState(std::array<uint8_t, SDL_NUM_SCANCODES>& out) {
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    out.fill(0);
    for (int i = 0; i < count && i < SDL_NUM_SCANCODES; ++i)
        out[static_cast<size_t>(i)] = state[i];
}

void ButtonState(std::array<uint8_t, SDL_CONTROLLER_BUTTON_MAX>& out) {
    for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i)
        out[static_cast<size_t>(i)] = platform::sdl::PadButtonDown(static_cast<SDL_GameControllerButton>(i));
}

void StartWaiting(Waiting what, PadInput input) {
    waiting = what;
    waitingFor = input;
    KeyboardState(keysBefore);
    ButtonState(buttonsBefore);
}

// Escape cancels; any other key (or, for a button, a pad button) is assigned.
void TakePressed() {
    std::array<uint8_t, SDL_NUM_SCANCODES> keys;
    std::array<uint8_t, SDL_CONTROLLER_BUTTON_MAX> buttons;
    KeyboardState(keys);
    ButtonState(buttons);
    const int key = NewlyDown(keysBefore.data(), keys.data(), SDL_NUM_SCANCODES);
    const int button = NewlyDown(buttonsBefore.data(), buttons.data(), SDL_CONTROLLER_BUTTON_MAX);
    keysBefore = keys;
    buttonsBefore = buttons;
    if (key == SDL_SCANCODE_ESCAPE) {
        waiting = Waiting::Nothing;
        return;
    }
    Settings s = CurrentSettings();
    if (waiting == Waiting::Key && key > 0) {
        AssignKey(s.bindings, waitingFor, SDL_GetScancodeName(static_cast<SDL_Scancode>(key)));
    } else if (waiting == Waiting::Button && button >= 0) {
        AssignButton(s.bindings, waitingFor,
                     SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
    } else {
        return;
    }
    waiting = Waiting::Nothing;
    ChangeSettings(s);
}

std::string KeysLabel(const InputBinding& b) {
    if (b.keys[0].empty())
        return "(none)";
    return b.keys[1].empty() ? b.keys[0] : b.keys[0] + " / " + b.keys[1];
}

void DrawSettings() {
    ImGui::SetNextWindowPos(ImVec2(24, 40), ImGuiCond_Appearing);
    if (!ImGui::Begin("Settings", &settingsOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    Settings s = CurrentSettings();
    bool changed = false;
    ImGui::TextUnformatted("Picture in a resized window");
    int scaling = static_cast<int>(s.scaling);
    changed |= ImGui::RadioButton("Whole multiples (sharp)", &scaling, static_cast<int>(ScalingMode::Integer));
    changed |= ImGui::RadioButton("Stretch to fit", &scaling, static_cast<int>(ScalingMode::Stretch));
    changed |= ImGui::RadioButton("4:3 aspect", &scaling, static_cast<int>(ScalingMode::Aspect4x3));
    s.scaling = static_cast<ScalingMode>(scaling);
    ImGui::Separator();
    ImGui::SetNextItemWidth(160);
    changed |= ImGui::SliderInt("Turbo presses per second", &s.turbo_rate, TurboRateMin, TurboRateMax);
    ImGui::Separator();
    if (ImGui::Button("Close"))
        settingsOpen = false;
    ImGui::End();
    if (changed)
        ChangeSettings(s);
}

void DrawKeyboardAndPad() {
    ImGui::SetNextWindowPos(ImVec2(24, 40), ImGuiCond_Appearing);
    if (!ImGui::Begin("Keyboard and Pad", &keyboardOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    const Settings& s = CurrentSettings();
    ImGui::TextUnformatted(waiting == Waiting::Nothing ? "Click a key or button, then press the new one."
                           : waiting == Waiting::Key   ? "Press a key (Escape cancels)."
                                                       : "Press a pad button (Escape cancels).");
    if (ImGui::BeginTable("bindings", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Pad");
        ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthFixed, 190);
        ImGui::TableSetupColumn("Pad button", ImGuiTableColumnFlags_WidthFixed, 110);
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
        waiting = Waiting::Nothing;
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
    waiting = Waiting::Nothing;
}

bool DrawPreferenceWindows() {
    if (keyboardOpen && waiting != Waiting::Nothing)
        TakePressed();
    if (settingsOpen)
        DrawSettings();
    if (keyboardOpen)
        DrawKeyboardAndPad();
    if (!keyboardOpen)
        waiting = Waiting::Nothing;
    return settingsOpen || keyboardOpen;
}

}  // namespace player
