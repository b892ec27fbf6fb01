// The presenter's cost per frame: key polling, the message pump, the skip
// decision, the frame-rate text and one 240-line copy (window or surface).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "frontend/app_entry.h"
#include "frontend/emulator_run.h"
#include "frontend/front_end_reset.h"
#include "frontend/main_window.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "video/frame_buffer.h"
#include "video/vdc.h"

namespace {

// The main window as WinMain makes it, once per process. At exit the front
// end hands its objects back while the platform still holds them: the window
// bitmap's own destructor would run after the platform's records are gone.
platform::Window* Window() {
    static platform::Window* window = [] {
        std::atexit([] {
            ResetFrontEnd();
            platform::headless::ResetPlatform();
        });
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
        return w;
    }();
    return window;
}

// A console with a 320-pixel picture in every line, the running one while
// this lives, as during a run: the presenter shows its frame buffer.
struct RunningPicture {
    RunningPicture() : console(std::make_unique<Console>()) {
        for (int y = 0; y < FrameLines; ++y)
            std::memset(console->frameBuffer.lines[y], y, FrameLineBytes);
        console->vdc.registers[VdcRegDisplayWidth] = 39;
        runningConsole = console.get();
    }
    ~RunningPicture() { runningConsole = nullptr; }
    RunningPicture(const RunningPicture&) = delete;
    RunningPicture& operator=(const RunningPicture&) = delete;
    std::unique_ptr<Console> console;
};

void BM_PresentFrameWindowed(benchmark::State& state) {
    platform::Window* w = Window();
    const RunningPicture picture;
    HandleCommand(w, ID_WINDOWED);
    for (auto _ : state)
        PresentFrame();
    benchmark::DoNotOptimize(dib.pixels()[1000]);
}
BENCHMARK(BM_PresentFrameWindowed);

void BM_PresentFrameFullScreen(benchmark::State& state) {
    platform::Window* w = Window();
    const RunningPicture picture;
    HandleCommand(w, 32700);
    for (auto _ : state)
        PresentFrame();
    HandleCommand(w, ID_WINDOWED);
}
BENCHMARK(BM_PresentFrameFullScreen);

void BM_DrawFrameRate(benchmark::State& state) {
    Window();
    const RunningPicture picture;
    frameRate.fps_tenths = 59994;
    for (auto _ : state)
        DrawFrameRate();
    benchmark::DoNotOptimize(picture.console->frameBuffer.lines[0][40]);
}
BENCHMARK(BM_DrawFrameRate);

}  // namespace
