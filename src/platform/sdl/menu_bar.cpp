#include "platform/sdl/menu_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "platform/sdl/screen.h"
#include "platform/sdl/records.h"

namespace platform::sdl {

namespace {

constexpr size_t MaxOpenDepth = 8;
constexpr size_t TextSize = 128;
constexpr int MaxBarMenus = 16;
// The label of the pop-up holding the bar's menus that do not fit beside it.
constexpr const char* OverflowLabel = "\xC2\xBB";  // U+00BB, in the default font's Latin-1 range

// The pop-ups open in the previous frame and in this one, as a chain from the
// menu bar down.
std::array<Menu*, MaxOpenDepth> openBefore{};
std::array<Menu*, MaxOpenDepth> openNow{};
bool inMenuLoop;
bool anyOpen;     // some pop-up is open in this frame, the overflow pop-up included
uint32_t chosen;  // the command of the item clicked in this frame, 0 for none
bool closeWanted;
float barWidth;  // what the bar's labels need, all of them, measured as it was last drawn

std::optional<MenuItemPictureSource>& pictureSource =
    *new std::optional<MenuItemPictureSource>;  // never destroyed: see records.h
// The texture of the last picture shown, made again when another is asked for.
SDL_Texture* pictureTexture;
uint32_t pictureCommand;
uint32_t pictureSerial;

// The null texture is what forces the next picture to be built, so pictureSerial can keep its old
// value.
void ForgetPicture() {
    if (pictureTexture)
        SDL_DestroyTexture(pictureTexture);
    pictureTexture = nullptr;
    pictureCommand = 0;
}

// At half the picture's size, as a thumbnail.
void ShowItemPicture(uint32_t command) {
    MenuItemPicture picture{};
    if (!(*pictureSource)(command, picture) || picture.width <= 0 || picture.height <= 0 || !picture.rgb)
        return;
    if (!pictureTexture || command != pictureCommand || picture.serial != pictureSerial) {
        ForgetPicture();
        SDL_Renderer* renderer = ScreenWindow() ? SDL_GetRenderer(ScreenWindow()) : nullptr;
        if (!renderer)
            return;
        pictureTexture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
        if (!pictureTexture || SDL_UpdateTexture(pictureTexture, nullptr, picture.rgb, picture.width * 3) != 0) {
            ForgetPicture();
            return;
        }
        pictureCommand = command;
        pictureSerial = picture.serial;
    }
    ImGui::BeginTooltip();
    ImGui::Image(reinterpret_cast<ImTextureID>(pictureTexture),
                 ImVec2(static_cast<float>(picture.width) / 2, static_cast<float>(picture.height) / 2));
    ImGui::EndTooltip();
}

bool WasOpen(Menu* menu) {
    for (Menu* m : openBefore)
        if (m == menu)
            return true;
    return false;
}

void EnterMenuLoop(Window* window) {
    anyOpen = true;
    if (!inMenuLoop) {
        inMenuLoop = true;
        SendMessage(window, WM_ENTERMENULOOP, 0, 0);
    }
}

void Opened(Window* window, Menu* menu, size_t depth) {
    EnterMenuLoop(window);
    if (!WasOpen(menu))
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(menu), 0);
    if (depth < MaxOpenDepth)
        openNow[depth] = menu;
}

// Where a sub-menu of the current pop-up goes. ImGui puts it to the right of
// its parent when there is room, else to the left, else over the parent
// wherever it fits, hiding the item it opened from (and the press that opened
// it would let go over one of its own items). Here it lies beside its parent
// without the usual few pixels over it; where the window is too narrow for
// both, it lies in the rows below the chosen item (or above it, where there is
// more room) on the side with more room, so that the item's row stays whole
// and the pointer goes from it straight into the sub-menu; one taller than
// that room scrolls. The sub-menu's size is the last frame's, as ImGui's own
// placing uses (a pop-up is hidden for its first frame while it takes its
// size). ImGui places a sub-menu inside the main viewport's rectangle, less
// the safe-area padding, and lets it overlap its parent by the style's inner
// spacing: those are what is set for the moment it is placed.
bool BeginSubMenu(const char* label, bool enabled) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImVec2 padding = g.Style.DisplaySafeAreaPadding;
    ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 pos = viewport->Pos, size = viewport->Size, workPos = viewport->WorkPos, workSize = viewport->WorkSize;
    float overlap = 0;
    char name[20];
    std::snprintf(name, sizeof name, "##Menu_%02d", g.BeginPopupStack.Size);  // ImGui's name for that depth
    if (const ImGuiWindow* sub = ImGui::FindWindowByName(name)) {
        const float parentLeft = ImGui::GetWindowPos().x, parentRight = parentLeft + ImGui::GetWindowWidth();
        const float roomRight = pos.x + size.x - padding.x - parentRight, roomLeft = parentLeft - (pos.x + padding.x);
        if (sub->Size.x > roomRight && sub->Size.x > roomLeft) {
            overlap = sub->Size.x - std::max(roomRight, roomLeft) + 0.5f;  // the half pixel for ImGui's comparison
            // The item's row as its highlight covers it.
            const float top = ImGui::GetCursorScreenPos().y - std::floor(g.Style.ItemSpacing.y / 2);
            const float bottom = top + g.FontSize + g.Style.ItemSpacing.y;
            const float end = pos.y + size.y;
            const float first = end - bottom >= top - pos.y ? bottom - padding.y : pos.y;
            const float last = end - bottom >= top - pos.y ? end : top + padding.y;
            viewport->Pos.y = viewport->WorkPos.y = first;
            viewport->Size.y = viewport->WorkSize.y = last - first;
            ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, last - first - 2 * padding.y));
        }
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(overlap, g.Style.ItemInnerSpacing.y));
    const bool open = ImGui::BeginMenu(label, enabled);
    ImGui::PopStyleVar();  // the sub-menu's items have the usual spacing
    if (!open)
        g.NextWindowData.ClearFlags();  // the constraint was the sub-menu's
    viewport->Pos = pos;
    viewport->Size = size;
    viewport->WorkPos = workPos;
    viewport->WorkSize = workSize;
    return open;
}

void DrawItems(Window* window, Menu* menu, size_t depth) {
    char label[TextSize], shortcut[TextSize];
    const int count = MenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const uint32_t command = MenuItemCommand(menu, position);
        if (command == 0) {
            ImGui::Separator();
            continue;
        }
        MenuLabel(MenuItemText(menu, position), label, sizeof label, shortcut, sizeof shortcut);
        ImGui::PushID(position);
        const bool enabled = MenuItemEnabled(menu, position);
        if (Menu* sub = SubMenu(menu, position)) {
            if (BeginSubMenu(label, enabled)) {
                Opened(window, sub, depth + 1);
                DrawItems(window, sub, depth + 1);
                ImGui::EndMenu();
            }
        } else {
            if (ImGui::MenuItem(label, shortcut[0] ? shortcut : nullptr, MenuItemChecked(menu, position), enabled))
                chosen = command;
            if (Live(pictureSource) && ImGui::IsItemHovered())
                ShowItemPicture(command);
        }
        ImGui::PopID();
    }
}

// A menu of the bar: the pop-up below its label, or a sub-menu of the
// overflow pop-up.
void DrawBarMenu(Window* window, Menu* bar, int position, bool inOverflow) {
    Menu* popup = SubMenu(bar, position);
    char label[TextSize], shortcut[TextSize];
    MenuLabel(MenuItemText(bar, position), label, sizeof label, shortcut, sizeof shortcut);
    ImGui::PushID(position);
    const bool enabled = MenuItemEnabled(bar, position);
    if (inOverflow ? BeginSubMenu(label, enabled) : ImGui::BeginMenu(label, enabled)) {
        if (closeWanted) {
            ImGui::CloseCurrentPopup();  // and the sub-menus open from it
        } else {
            Opened(window, popup, inOverflow ? 1 : 0);
            DrawItems(window, popup, inOverflow ? 1 : 0);
        }
        ImGui::EndMenu();
    }
    ImGui::PopID();
}

// How many of the bar's menus, from the left, keep their labels on it: all
// when they fit, else those that fit beside the overflow label. A label on the
// bar takes its text and twice the item spacing.
int BarMenusShown(Menu* bar, const int* menus, int count) {
    const float spacing = 2 * ImGui::GetStyle().ItemSpacing.x;
    const float room = ImGui::GetWindowWidth() - 2 * ImGui::GetCursorPosX();  // the bar's margins alike
    char label[TextSize], shortcut[TextSize];
    float ends[MaxBarMenus];  // where each label ends, from the first
    float end = 0;
    for (int i = 0; i < count; ++i) {
        MenuLabel(MenuItemText(bar, menus[i]), label, sizeof label, shortcut, sizeof shortcut);
        end += ImGui::CalcTextSize(label, nullptr, true).x + spacing;
        ends[i] = end;
    }
    barWidth = end + 2 * ImGui::GetCursorPosX();
    if (count == 0 || ends[count - 1] <= room)
        return count;
    const float left = room - (ImGui::CalcTextSize(OverflowLabel).x + spacing);
    int shown = 0;
    while (shown < count && ends[shown] <= left)
        ++shown;
    return shown;
}

}  // namespace

void DrawMenuBar(Window* window, Menu* bar) {
    openNow.fill(nullptr);
    chosen = 0;
    anyOpen = false;
    if (ImGui::BeginMainMenuBar()) {
        int menus[MaxBarMenus];  // the bar's positions that hold pop-ups
        int count = 0;
        for (int position = 0; position < MenuItemCount(bar) && count < MaxBarMenus; ++position)
            if (SubMenu(bar, position))
                menus[count++] = position;
        const int shown = BarMenusShown(bar, menus, count);
        for (int i = 0; i < shown; ++i)
            DrawBarMenu(window, bar, menus[i], false);
        if (shown < count && ImGui::BeginMenu(OverflowLabel)) {
            if (closeWanted) {
                ImGui::CloseCurrentPopup();
            } else {
                EnterMenuLoop(window);
                for (int i = shown; i < count; ++i)
                    DrawBarMenu(window, bar, menus[i], true);
            }
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    closeWanted = false;
    // A chosen item closes the menu at once; its command follows the loop's end.
    openBefore = chosen ? decltype(openNow){} : openNow;
    if (inMenuLoop && (chosen || !anyOpen)) {
        inMenuLoop = false;
        SendMessage(window, WM_EXITMENULOOP, 0, 0);
    }
    if (chosen)
        PostMessage(window, WM_COMMAND, chosen, 0);
}

void MenuTreeSize(Menu* bar, int32_t& width, int32_t& height) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float widest = 0, tallest = 0;
    char label[TextSize], shortcut[TextSize];
    // A pop-up as ImGui lays out its items: columns of the labels and of the
    // shortcuts, the check mark's, the spacing between; the rows' heights.
    const auto measure = [&](auto& self, Menu* menu, bool fromBar) -> void {
        float labels = 0, shortcuts = 0, rows = 0;
        const int count = MenuItemCount(menu);
        for (int position = 0; position < count; ++position) {
            if (position > 0)
                rows += style.ItemSpacing.y;
            if (MenuItemCommand(menu, position) == 0 && !SubMenu(menu, position))
                continue;  // a separator: the spacing only
            MenuLabel(MenuItemText(menu, position), label, sizeof label, shortcut, sizeof shortcut);
            labels = std::max(labels, ImGui::CalcTextSize(label, nullptr, true).x);
            if (shortcut[0])
                shortcuts = std::max(shortcuts, ImGui::CalcTextSize(shortcut).x);
            rows += ImGui::GetFontSize();
            if (Menu* sub = SubMenu(menu, position))
                self(self, sub, false);
        }
        const float mark = std::floor(ImGui::GetFontSize() * 1.2f);
        const float columns =
            labels + (shortcuts > 0 ? style.ItemSpacing.x + shortcuts : 0) + style.ItemSpacing.x + mark;
        widest = std::max(widest, columns + 2 * style.WindowPadding.x);
        if (fromBar)
            tallest = std::max(tallest, rows + 2 * style.WindowPadding.y);
    };
    for (int position = 0; position < MenuItemCount(bar); ++position)
        if (Menu* popup = SubMenu(bar, position))
            measure(measure, popup, true);
    width = static_cast<int32_t>(std::ceil(std::max(widest + 2 * style.DisplaySafeAreaPadding.x, barWidth)));
    height = static_cast<int32_t>(std::ceil(tallest + style.DisplaySafeAreaPadding.y));
}

bool MenuLoopOpen() { return inMenuLoop; }

// Can be called with no loop open: it then drops the remembered state and sends nothing.
void EndMenuLoop(Window* window) {
    openBefore.fill(nullptr);
    ForgetPicture();  // the renderer may go with the window
    if (inMenuLoop) {
        inMenuLoop = false;
        SendMessage(window, WM_EXITMENULOOP, 0, 0);
    }
}

void CloseMenus() { closeWanted = true; }

void SetMenuItemPictureSource(MenuItemPictureSource source) {
    Live(pictureSource) = source;
    ForgetPicture();
}

void StartMenuPictures() { pictureSource.emplace(nullptr); }

void EndMenuPictures() {
    ForgetPicture();
    pictureSource.reset();
}

// "&Save && Exit\tCtrl+S" gives "Save & Exit" and "Ctrl+S"; null text gives two empty strings.
// Both sizes must be at least 1, as the terminators are written regardless.
void MenuLabel(const char* text, char* label, size_t labelSize, char* shortcut, size_t shortcutSize) {
    size_t l = 0, s = 0;
    const char* p = text ? text : "";
    for (; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            ++p;
        }
        // Text that does not fit is dropped but still scanned, so the tab after it is found.
        if (l + 1 < labelSize)
            label[l++] = *p;
    }
    if (*p == '\t')
        for (++p; *p; ++p)
            if (s + 1 < shortcutSize)
                shortcut[s++] = *p;
    label[l] = '\0';
    shortcut[s] = '\0';
}

}  // namespace platform::sdl
