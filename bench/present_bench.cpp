// The presenter's cost per frame: key polling, the message pump, the skip
// decision, the frame-rate text and one 240-line copy (window or surface).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/host.h"
#include "frontend/app_entry.h"
#include "frontend/main_window.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

namespace {

// The main window as WinMain makes it, once per process.
platform::Window* Window(Console& con) {
    static platform::Window* window = [] {
        platform::headless::SetDisplayModes({{640, 480, 8, 0}});
        presentState.zoom = 1;
        presentState.frame_skip = 1;
        platform::Display* display = nullptr;
        platform::CreateDisplay(&display);
        presentState.display = display;
        BuildFont();
        platform::RegisterWindowClass({MainWindowClass, MainWindowProc, true, true});
        platform::Window* w = platform::CreateMainWindow(
            {MainWindowClass, AppTitle, 0, 0, 256, 256, platform::CreateMenuTree(MainMenu, MainMenuEntries)});
        for (int y = 0; y < FrameLines; ++y)
            std::memset(con.frameBuffer.lines[y], y, FrameLineBytes);
        con.vdc.registers[11] = 39;
        return w;
    }();
    return window;
}

void BM_PresentFrameWindowed(Console& con, benchmark::State& state) {
    platform::Window* w = Window(con);
    HandleCommand(w, ID_WINDOWED);
    for (auto _ : state)
        PresentFrame();
    benchmark::DoNotOptimize(dib.pixels()[1000]);
}
BENCHMARK(BM_PresentFrameWindowed);

void BM_PresentFrameFullScreen(Console& con, benchmark::State& state) {
    platform::Window* w = Window(con);
    HandleCommand(w, 32700);
    for (auto _ : state)
        PresentFrame();
    HandleCommand(w, ID_WINDOWED);
}
BENCHMARK(BM_PresentFrameFullScreen);

void BM_DrawFrameRate(Console& con, benchmark::State& state) {
    Window(con);
    frameRate.fps_tenths = 59994;
    for (auto _ : state)
        DrawFrameRate();
    benchmark::DoNotOptimize(con.frameBuffer.lines[0][40]);
}
BENCHMARK(BM_DrawFrameRate);

}  // namespace
