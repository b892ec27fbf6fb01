// The windows are drawn by the player into the SDL platform's ImGui frame
// (its per-presentation hook). While Keyboard and Pad is open the emulation
// waits and the game sees no keys, so keys pressed to assign them reach no
// one else.
#include "player/preference_windows.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <string>

#include "platform/sdl/sdl_platform.h"
#include "player/input_capture.h"
#include "player/preferences.h"
#include "player/screen_messages.h"

namespace player {

namespace {

// Anything but Nothing also means that WatchPresses is registered with SDL; StartWaiting and
// StopWaiting keep the two in step.
enum class Waiting : uint8_t { Nothing, Key, Button };

// Both windows may be open at once. ImGui clears the flag itself when the close box in the title
// bar is clicked.
bool settingsOpen;
bool keyboardOpen;
Waiting waiting = Waiting::Nothing;
// Has a meaning only while waiting is not Nothing.
PadInput waitingFor;
// A key pressed for one input that drives another: asked about first.
struct Swap {
    PadInput input = PadInputCount;
    std::string key;
    PadInput owner = PadInputCount;
};
// The question is open while input is not PadInputCount, so assigning {} withdraws it.
Swap swap;

// Taken from the events as they arrive: a key pressed and let go between two
// presentations never shows in the keyboard state.
std::atomic<int> pressedKey{SDL_SCANCODE_UNKNOWN};
std::atomic<int> pressedButton{SDL_CONTROLLER_BUTTON_INVALID};

// SDL may call this on the thread that adds the event, hence the atomics. A press is stored only
// while its slot still holds the none value, so the first of several presses between two
// presentations wins. Repeats are passed over: a key held down since before the wait does not
// count.
int SDLCALL WatchPresses(void*, SDL_Event* event) {
    int none = SDL_SCANCODE_UNKNOWN;
    if (event->type == SDL_KEYDOWN && !event->key.repeat)
        pressedKey.compare_exchange_strong(none, event->key.keysym.scancode);
    none = SDL_CONTROLLER_BUTTON_INVALID;
    if (event->type == SDL_CONTROLLERBUTTONDOWN)
        pressedButton.compare_exchange_strong(none, event->cbutton.button);
    return 1;
}

// With nothing waited for this does nothing, so the callers need not check first.
void StopWaiting() {
    if (waiting != Waiting::Nothing)
        SDL_DelEventWatch(WatchPresses, nullptr);
    waiting = Waiting::Nothing;
}

// StopWaiting comes first because another row can be clicked while one still waits, and a second
// watch would be added beside the first. The slots are emptied before the watch goes in, so that a
// press left from an earlier wait is not taken for this one.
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
    // Both slots are emptied at each call, whichever is waited for: a pad button pressed while a
    // key is awaited is dropped here and the wait goes on.
    const int key = pressedKey.exchange(SDL_SCANCODE_UNKNOWN);
    const int button = pressedButton.exchange(SDL_CONTROLLER_BUTTON_INVALID);
    // Tested before the kind of wait, so Escape also ends a wait for a button and cannot itself be
    // assigned.
    if (key == SDL_SCANCODE_ESCAPE) {
        StopWaiting();
        return;
    }
    Settings s = CurrentSettings();
    if (waiting == Waiting::Key && key != SDL_SCANCODE_UNKNOWN) {
        const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
        // A key that drives another input is not assigned yet: the wait ends and
        // DrawKeyboardAndPad puts the question. KeyOwner skips the input itself, so pressing a key
        // it already has raises no question.
        if (const PadInput owner = KeyOwner(s.bindings, waitingFor, name); owner != PadInputCount) {
            swap = {waitingFor, name, owner};
            StopWaiting();
            return;
        }
        AssignKey(s.bindings, waitingFor, name);
    } else if (waiting == Waiting::Button && button != SDL_CONTROLLER_BUTTON_INVALID) {
        // Unlike a key, a button is taken from its other input without asking.
        AssignButton(s.bindings, waitingFor,
                     SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
    } else {
        return;
    }
    StopWaiting();
    ChangeSettings(s);
}

// A pair reads "X / Z"; an empty first key reads "(none)" whatever the second holds.
std::string KeysLabel(const InputBinding& b) {
    if (b.keys[0].empty())
        return "(none)";
    return b.keys[1].empty() ? b.keys[0] : b.keys[0] + " / " + b.keys[1];
}

// Near the top left, below the menu bar; no larger than the window (a small
// window scrolls the rest).
void PlaceWindow() {
    // Both ImGui calls act on the next Begin, so this must run just before it. A display of 640 by
    // 480 allows a window of 624 by 444. The position is set only when the window appears, so one
    // the user has moved stays where it is.
    constexpr float Left = 8, Top = 28;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(Left, Top), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(display.x - 2 * Left, display.y - Top - Left));
}

void DrawSettings() {
    PlaceWindow();
    if (!ImGui::Begin("Settings", &settingsOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        // ImGui wants an End for each Begin, even one that returned false.
        ImGui::End();
        return;
    }
    Settings s = CurrentSettings();
    bool changed = false;
    ImGui::TextUnformatted("Picture in a resized window");
    int scaling = static_cast<int>(s.scaling);
    // Joined with |= and not ||, which would stop calling, and so drawing, the widgets after the
    // first that changed.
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
    // ChangeSettings may write the file, so it is called only in a frame where a widget changed
    // something.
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
    // A reference to the settings in force, not a copy: after the swap below, the table shows the
    // new bindings in this same frame.
    const Settings& s = CurrentSettings();
    if (swap.input != PadInputCount) {
        ImGui::Text("Key \"%s\" drives pad %s. Swap?", swap.key.c_str(), PadInputNames[swap.owner]);
        ImGui::SameLine();
        if (ImGui::SmallButton("Swap")) {
            Settings changed = s;
            // Looks up the key's owner again in the bindings of this moment; swap.owner serves
            // only the text of the question.
            SwapKey(changed.bindings, swap.input, swap.key);
            swap = {};
            ChangeSettings(changed);
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("Cancel"))
            swap = {};
    } else {
        ImGui::TextUnformatted(waiting == Waiting::Nothing ? "Click, then press the new key or button."
                               : waiting == Waiting::Key   ? "Press a key (Escape cancels)."
                                                           : "Press a pad button (Escape cancels).");
    }
    // The columns as wide as their longest name, so that none is cut.
    const float padding = 2 * ImGui::GetStyle().FramePadding.x;
    // Least widths, which only longer names exceed: a label 150 wide with 8 of padding makes the
    // key column 158.
    float keyWidth = 140, buttonWidth = 70;
    for (const InputBinding& b : s.bindings) {
        keyWidth = std::max(keyWidth, ImGui::CalcTextSize(KeysLabel(b).c_str()).x + padding);
        buttonWidth = std::max(buttonWidth, ImGui::CalcTextSize(b.button.c_str()).x + padding);
    }
    if (ImGui::BeginTable("bindings", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Pad");
        ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthFixed, keyWidth);
        ImGui::TableSetupColumn("Button", ImGuiTableColumnFlags_WidthFixed, buttonWidth);
        ImGui::TableHeadersRow();
        for (int i = 0; i < PadInputCount; ++i) {
            const auto input = static_cast<PadInput>(i);
            // Rows can carry equal labels, such as two inputs without a key; the row number tells
            // their buttons apart for ImGui.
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
        // A press still awaited would otherwise be assigned on top of the defaults.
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

// Closing the window with its button leaves an unanswered question in swap; it is dropped here so
// that the next opening starts with the table alone.
void OpenKeyboardAndPadWindow() {
    keyboardOpen = true;
    swap = {};
    StopWaiting();
}

// Boxes of white words on dark grey over the picture, at the whole scale
// of the picture's height; the help, which a small window cannot hold whole,
// scrolls in a window of its own.
void DrawScreenTexts(const ScreenTexts& texts) {
    const SDL_Rect area = platform::sdl::PictureArea();
    // Whole steps of 240 rows: a picture 720 high gives 3, one of 700 gives 2, and anything below
    // 480 gives 1.
    const int scale = std::clamp(area.h / 240, 1, platform::sdl::OverlayScaleMax);
    ImFont* font = platform::sdl::OverlayFont(scale);
    if (!font || area.w <= 0 || area.h <= 0)
        return;
    const float unit = static_cast<float>(scale);
    const float pad = 3 * unit, line = font->FontSize;
    const ImU32 background = IM_COL32(32, 32, 32, 255), ink = IM_COL32(255, 255, 255, 255);
    // This list is drawn behind ImGui's windows, so an open preference window covers the pause and
    // message boxes.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Takes the top left corner and returns the y of the lower edge, where the next text can
    // follow. At scale 2 with a font 16 high, two lines take 2 * 16 + 2 * 6 = 44.
    const auto box = [&](const std::vector<std::string>& lines, float x, float y) {
        float width = 0;
        for (const std::string& text : lines)
            width = std::max(width, font->CalcTextSizeA(line, FLT_MAX, 0, text.c_str()).x);
        list->AddRectFilled(ImVec2(x, y), ImVec2(x + width + 2 * pad, y + lines.size() * line + 2 * pad), background);
        for (size_t i = 0; i < lines.size(); ++i)
            list->AddText(font, line, ImVec2(x + pad, y + pad + i * line), ink, lines[i].c_str());
        return y + lines.size() * line + 2 * pad;
    };
    const float left = static_cast<float>(area.x) + 4 * unit;
    // Below the frame rate the picture shows in its top rows.
    float y = static_cast<float>(area.y) + 9 * unit;
    if (texts.pause)
        y = box(*texts.pause, left, y) + unit;
    // The box is placed by its top, so its height is subtracted from the picture's lower edge. At
    // scale 2 with a font 16 high and the edge at 480, one line starts at 448 and ends at 476, 2
    // units above the edge.
    if (texts.message)
        box(*texts.message, left, static_cast<float>(area.y + area.h) - texts.message->size() * line - 2 * pad - 2 * unit);
    if (!texts.help)
        return;
    // The help grows from below the pause box down to this edge at most; what is longer scrolls.
    const float bottom = static_cast<float>(area.y + area.h) - 2 * unit;
    ImGui::SetNextWindowPos(ImVec2(left, y));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(static_cast<float>(area.w) - 8 * unit, bottom - y));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::PushStyleColor(ImGuiCol_Text, ink);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, pad));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushFont(font);
    // NoDecoration includes NoScrollbar, which is taken out again so that a long help can be
    // scrolled. The focus, navigation and order flags keep the help from taking the keyboard when
    // it appears and from rising over the other windows.
    constexpr ImGuiWindowFlags flags = (ImGuiWindowFlags_NoDecoration & ~ImGuiWindowFlags_NoScrollbar) |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (ImGui::Begin("##keys", nullptr, flags))
        for (const std::string& text : *texts.help)
            ImGui::TextUnformatted(text.c_str());
    // Due whatever Begin returned, as are the pops after it, whose counts must match the pushes
    // above.
    ImGui::End();
    ImGui::PopFont();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

// Undoes one step a call, the innermost first: a wait, the question, the keyboard window, the
// settings window. With both windows open and nothing pending, closing them takes two calls.
bool ClosePreferenceWindow() {
    if (keyboardOpen && waiting != Waiting::Nothing)
        return true;  // the press cancels the assignment (TakePressed)
    if (keyboardOpen && swap.input != PadInputCount) {
        swap = {};
        return true;
    }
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
    // Before the drawing, so that the new binding or the question shows in this same frame.
    if (keyboardOpen && waiting != Waiting::Nothing)
        TakePressed();
    if (settingsOpen)
        DrawSettings();
    if (keyboardOpen)
        DrawKeyboardAndPad();
    // After the drawing, in which the window may have been closed in the middle of a wait; the
    // watch would otherwise stay registered with nobody taking its presses.
    if (!keyboardOpen)
        StopWaiting();
    // Only the Keyboard and Pad window takes keys; the game plays on under
    // the Settings window, showing each choice at once.
    return keyboardOpen;
}

}  // namespace player
