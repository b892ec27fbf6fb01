#include "platform/sdl/screen.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <chrono>

#include "platform/sdl/menu_bar.h"
#include "platform/sdl/records.h"
#include "platform/sdl/sdl_platform.h"

namespace platform::sdl {

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
int32_t textureWidth, textureHeight;
bool pictureShown;
// Meaningful only while pictureShown is true.
SDL_Rect shownSource, shownDestination;

Window* menuWindow;
Menu* menuBar;
int32_t menuBarHeight;
bool minimumSizeSet;
bool fullScreen;
bool menuOverPicture;
int64_t presentedAt;
bool pointerInside;
ImVec2 pointer;
std::optional<ImGuiWindowsHook>& windowsHook = *new std::optional<ImGuiWindowsHook>;  // never destroyed: see records.h
bool windowsOpen;
int windowWidth, windowHeight;  // before the desktop full screen
ImFont* overlayFont;
int overlayScale = 1;
int overlayScaleWanted = 1;

constexpr const char* OverlayFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr float OverlayFontSize = 15;

// The menu's font first (the default one), then the overlay's at its scale.
void BuildFonts(int scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    io.Fonts->AddFontDefault();
    ImFontConfig config;
    config.OversampleH = config.OversampleV = 1;  // whole pixels: crisp, not blurred
    config.PixelSnapH = true;
    overlayFont = nullptr;
    if (SDL_RWops* file = SDL_RWFromFile(OverlayFontFile, "rb")) {
        SDL_RWclose(file);
        overlayFont = io.Fonts->AddFontFromFileTTF(OverlayFontFile, OverlayFontSize * static_cast<float>(scale),
                                                   &config);
    }
    if (!overlayFont) {
        config.SizePixels = 13.0f * static_cast<float>(scale);
        overlayFont = io.Fonts->AddFontDefault(&config);
    }
    io.Fonts->Build();
    overlayScale = scale;
}

// Reuses the texture while the picture size stays the same. After a failure the texture is null
// and the size 0x0, so the next call tries again.
bool EnsureTexture(int32_t width, int32_t height) {
    if (texture && textureWidth == width && textureHeight == height)
        return true;
    if (texture)
        SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth = texture ? width : 0;
    textureHeight = texture ? height : 0;
    return texture != nullptr;
}

}  // namespace

// A steady clock does not follow changes of the wall clock, so differences between two readings
// hold; a single reading means nothing as a date.
int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OpenScreen(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) {
    window = SDL_CreateWindow(title, x, y, std::max(width, 1), std::max(height, 1),
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window)
        return false;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the menu's state is worth a file in the working directory
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the cursor is the window procedure's
    ImGui::StyleColorsLight();
    // Menus and windows opaque: the picture behind them must not show through.
    for (const ImGuiCol item : {ImGuiCol_PopupBg, ImGuiCol_WindowBg, ImGuiCol_MenuBarBg})
        ImGui::GetStyle().Colors[item].w = 1.0f;
    BuildFonts(1);  // the fonts have their sizes from here on
    menuBarHeight =
        static_cast<int32_t>(io.Fonts->Fonts[0]->FontSize + 2 * ImGui::GetStyle().FramePadding.y + 0.5f);
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    return true;
}

void CloseScreen() {
    if (!window)
        return;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
    textureWidth = textureHeight = 0;
    pictureShown = false;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    menuWindow = nullptr;
    menuBar = nullptr;
    minimumSizeSet = false;
    fullScreen = false;
    menuOverPicture = false;
    pointerInside = false;
    windowsOpen = false;
    overlayFont = nullptr;
    overlayScale = overlayScaleWanted = 1;
    windowWidth = windowHeight = 0;
}

SDL_Window* ScreenWindow() { return window; }

void SetScreenMenu(Window* owner, Menu* bar) {
    menuWindow = owner;
    menuBar = bar;
}

int32_t MenuBarHeight() { return menuBarHeight; }

void ShowPicture(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, const Rect& source,
                 const ColourTable& colours, const SDL_Rect& destination) {
    if (!window)
        return;
    // Clamping right from left upwards turns an inverted or outside rectangle into an empty one;
    // 300 to 400 in a width of 320 becomes 300 to 320.
    const int32_t left = std::clamp(source.left, 0, width), right = std::clamp(source.right, left, width);
    const int32_t top = std::clamp(source.top, 0, height), bottom = std::clamp(source.bottom, top, height);
    // Cleared first, so an empty rectangle or a failed texture or lock presents black instead of a
    // stale picture.
    pictureShown = false;
    if (right > left && bottom > top && EnsureTexture(width, height)) {
        const SDL_Rect area{left, top, right - left, bottom - top};
        void* out = nullptr;
        int outPitch = 0;
        // The locked memory starts at the area's own corner, so the source pointer must skip top
        // rows and left bytes: top 2, left 8 at pitch 320 is 648.
        if (SDL_LockTexture(texture, &area, &out, &outPitch) == 0) {
            ConvertPicture(pixels + static_cast<ptrdiff_t>(top) * pitch + left, pitch, area.w, area.h, colours,
                           static_cast<uint8_t*>(out), outPitch);
            SDL_UnlockTexture(texture);
            shownSource = area;
            shownDestination = destination;
            pictureShown = true;
        }
    }
    PresentScreen();
}

void PresentScreen() {
    if (!window)
        return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (pictureShown)
        SDL_RenderCopy(renderer, texture, &shownSource, &shownDestination);

    if (overlayScaleWanted != overlayScale) {
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        BuildFonts(overlayScaleWanted);
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The back end reads X11's global pointer position, which SDL caches
    // between raw input events and which can stay stale; the window's own
    // mouse events are exact.
    ImGui::GetIO().MousePos = pointerInside ? pointer : ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    // Over a full-screen picture the bar shows only when asked for, and for as
    // long as a pop-up is open.
    if (menuBar && (!fullScreen || menuOverPicture || MenuLoopOpen())) {
        DrawMenuBar(menuWindow, menuBar);
        // The window stays large enough for every menu: measured once, at the
        // first frame with the bar, the tree being whole by then (the recent
        // list's texts come and go; a longer one is cut at the window's edge).
        if (!minimumSizeSet) {
            int32_t width = 0, height = 0;
            MenuTreeSize(menuBar, width, height);
            SDL_SetWindowMinimumSize(window, std::max(width, 1), menuBarHeight + height);
            minimumSizeSet = true;
        }
    }
    const ImGuiWindowsHook hook = Live(windowsHook);
    windowsOpen = hook && hook();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer);
    presentedAt = MonotonicNanoseconds();
}

ImFont* OverlayFont(int scale) {
    overlayScaleWanted = std::clamp(scale, 1, OverlayScaleMax);
    return overlayFont;
}

SDL_Rect PictureArea() {
    if (pictureShown)
        return shownDestination;
    int width = 0, height = 0;
    if (window)
        SDL_GetWindowSize(window, &width, &height);
    return {0, menuBarHeight, width, std::max(height - menuBarHeight, 0)};
}

// Sets only how the bar is drawn, not the SDL window's mode; a bar asked for earlier is forgotten
// in both directions.
void SetFullScreenPicture(bool value) {
    fullScreen = value;
    menuOverPicture = false;
}

bool FullScreenPicture() { return fullScreen; }

void ShowMenuOverPicture(bool shown) { menuOverPicture = shown; }

void PointerAt(int32_t x, int32_t y) {
    pointerInside = true;
    pointer = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

// The old position stays stored, but PresentScreen then puts the pointer out of reach, so no menu
// item stays highlighted by it.
void PointerLeft() { pointerInside = false; }

int64_t ScreenPresentedAt() { return presentedAt; }

void SetImGuiWindowsHook(ImGuiWindowsHook hook) { Live(windowsHook) = hook; }

void StartScreenHooks() { windowsHook.emplace(nullptr); }
void EndScreenHooks() { windowsHook.reset(); }

bool ImGuiWindowsOpen() { return windowsOpen; }

void ToggleDesktopFullScreen() {
    if (!window || fullScreen)
        return;
    // Without a window manager nothing gives the window its size back.
    if (DesktopFullScreen()) {
        SDL_SetWindowFullscreen(window, 0);
        if (windowWidth > 0 && windowHeight > 0)
            SDL_SetWindowSize(window, windowWidth, windowHeight);
    } else {
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    FitX11Window(window);
}

bool DesktopFullScreen() {
    // The desktop flag includes the bit of plain SDL full screen, so the whole mask is compared; a
    // non-zero test would accept both.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

}  // namespace platform::sdl
