// orbek-headless [options] [--] [words...]
// Runs the front end on the headless platform: the words are the command line
// the desktop program would receive, and WinMain runs exactly as there. Time
// is virtual (1000/60 ms per presented frame), so identical runs give
// identical files.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "frontend/app_entry.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/headless/capture_files.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/headless/wave_control.h"

namespace {

std::unique_ptr<platform::headless::FrameScript> script;

void BeforeEachFrame() { script->BeforeFrame(); }

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Orbek, the PC Engine emulator, without a display"};
    app.footer(
        "Words: the command line of the desktop program (cartridge path, -run, -jp, ...). "
        "Without words the open-file dialog is offered, and cancelled.");
    uint32_t frames = 0;
    std::string screenshot, wav, keys, menu;
    bool stats = false;
    app.add_option("--frames", frames, "Close the window after N presented frames (0: run until the emulation stops)");
    app.add_option("--screenshot", screenshot, "Write the last shown window picture (320x240) as PNG");
    app.add_option("--wav", wav, "Switch the sound on at start and write what was played (11025 Hz, 8-bit, mono)");
    app.add_option("--keys", keys, "Key script: FRAME:KEY+ / FRAME:KEY- pairs, comma-separated (H, UP, RETURN, 0x41...)");
    app.add_option("--menu", menu, "Menu script: FRAME:COMMAND pairs, comma-separated command numbers");
    app.add_flag("--stats", stats, "Print frames and wall-clock frames per second to standard error at exit");
    // Everything from the first word on belongs to the emulator, even words starting with '-'.
    app.prefix_command();
    CLI11_PARSE(app, argc, argv);

    std::vector<std::string> words = app.remaining();
    if (!words.empty() && words.front() == "--")
        words.erase(words.begin());

    std::vector<platform::headless::KeyEvent> keyEvents;
    std::vector<platform::headless::MenuEvent> menuEvents;
    std::string error;
    if (!platform::headless::ParseKeyScript(keys, keyEvents, error) ||
        !platform::headless::ParseMenuScript(menu, menuEvents, error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        return 2;
    }
    if (!wav.empty())  // the Sound command, before anything else of the first frame
        menuEvents.insert(menuEvents.begin(), {1, ID_ENABLE_SOUND});

    words.insert(words.begin(), argv[0]);
    platform::headless::SetCommandLine(words);
    script = std::make_unique<platform::headless::FrameScript>(std::move(keyEvents), std::move(menuEvents), frames);
    framePresenterHook = BeforeEachFrame;

    const auto start = std::chrono::steady_clock::now();
    WinMain(platform::SW_SHOWDEFAULT);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    int status = 0;
    if (!screenshot.empty() &&
        !platform::headless::WritePicturePng(screenshot, platform::headless::LastWindowPicture(), error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        status = 1;
    }
    if (!wav.empty() && !platform::headless::WriteWave(wav, platform::headless::PlayedWave(), error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        status = 1;
    }
    if (stats) {
        const double seconds = elapsed.count();
        std::fprintf(stderr, "%u frames in %.3f s: %.1f frames per second\n", script->frames(), seconds,
                     seconds > 0 ? script->frames() / seconds : 0.0);
    }
    return status;
}
