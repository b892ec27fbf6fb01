#include "platform/sdl/menu_bar.h"

#include <imgui.h>

#include <array>

#include "platform/sdl/screen.h"

namespace platform::sdl {

namespace {

constexpr size_t MaxOpenDepth = 8;
constexpr size_t TextSize = 128;

// The pop-ups open in the previous frame and in this one, as a chain from the
// menu bar down.
std::array<Menu*, MaxOpenDepth> openBefore{};
std::array<Menu*, MaxOpenDepth> openNow{};
bool inMenuLoop;
uint32_t chosen;  // the command of the item clicked in this frame, 0 for none
bool closeWanted;

MenuItemPictureSource pictureSource;
// The texture of the last picture shown, made again when another is asked for.
SDL_Texture* pictureTexture;
uint32_t pictureCommand;
uint32_t pictureSerial;

void ForgetPicture() {
    if (pictureTexture)
        SDL_DestroyTexture(pictureTexture);
    pictureTexture = nullptr;
    pictureCommand = 0;
}

// At half the picture's size, as a thumbnail.
void ShowItemPicture(uint32_t command) {
    MenuItemPicture picture{};
    if (!pictureSource(command, picture) || picture.width <= 0 || picture.height <= 0 || !picture.rgb)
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

void Opened(Window* window, Menu* menu, size_t depth) {
    if (!inMenuLoop) {
        inMenuLoop = true;
        SendMessage(window, WM_ENTERMENULOOP, 0, 0);
    }
    if (!WasOpen(menu))
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(menu), 0);
    if (depth < MaxOpenDepth)
        openNow[depth] = menu;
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
            if (ImGui::BeginMenu(label, enabled)) {
                Opened(window, sub, depth + 1);
                DrawItems(window, sub, depth + 1);
                ImGui::EndMenu();
            }
        } else {
            if (ImGui::MenuItem(label, shortcut[0] ? shortcut : nullptr, MenuItemChecked(menu, position), enabled))
                chosen = command;
            if (pictureSource && ImGui::IsItemHovered())
                ShowItemPicture(command);
        }
        ImGui::PopID();
    }
}

}  // namespace

void DrawMenuBar(Window* window, Menu* bar) {
    openNow.fill(nullptr);
    chosen = 0;
    if (ImGui::BeginMainMenuBar()) {
        char label[TextSize], shortcut[TextSize];
        const int count = MenuItemCount(bar);
        for (int position = 0; position < count; ++position) {
            Menu* popup = SubMenu(bar, position);
            if (!popup)
                continue;
            MenuLabel(MenuItemText(bar, position), label, sizeof label, shortcut, sizeof shortcut);
            ImGui::PushID(position);
            if (ImGui::BeginMenu(label, MenuItemEnabled(bar, position))) {
                if (closeWanted) {
                    ImGui::CloseCurrentPopup();  // and the sub-menus open from it
                } else {
                    Opened(window, popup, 0);
                    DrawItems(window, popup, 0);
                }
                ImGui::EndMenu();
            }
            ImGui::PopID();
        }
        ImGui::EndMainMenuBar();
    }
    closeWanted = false;
    // A chosen item closes the menu at once; its command follows the loop's end.
    openBefore = chosen ? decltype(openNow){} : openNow;
    if (inMenuLoop && (chosen || !openNow[0])) {
        inMenuLoop = false;
        SendMessage(window, WM_EXITMENULOOP, 0, 0);
    }
    if (chosen)
        PostMessage(window, WM_COMMAND, chosen, 0);
}

bool MenuLoopOpen() { return inMenuLoop; }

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
    pictureSource = source;
    ForgetPicture();
}

void MenuLabel(const char* text, char* label, size_t labelSize, char* shortcut, size_t shortcutSize) {
    size_t l = 0, s = 0;
    const char* p = text ? text : "";
    for (; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            ++p;
        }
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
