// orbek-headless [options] [--] [words...]
// Runs the front end on the headless platform: the words are the command line
// the desktop program would receive, and WinMain runs exactly as there. Time
// is virtual (1000/60 ms per presented frame), so identical runs give
// identical files (the sound too: under -hw the file holds every emulated
// frame's sound, sample for sample). Exit statuses: see ExitStatus.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "exec6280/exec6280_log.h"
#include "frontend/app_entry.h"
#include "frontend/audio_stream.h"
#include "frontend/debug_log.h"
#include "frontend/emulator_run.h"
#include "frontend/frame_picture.h"
#include "frontend/front_end.h"
#include "frontend/menu.h"
#include "frontend/present.h"
#include "platform/headless/capture_files.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/headless/wave_control.h"
#include "platform/png_file.h"

namespace {

// When several apply, the highest is the status.
enum ExitStatus {
    Success = 0,
    OutputNotWritten = 1,      // screenshot, sound file or standard output
    BadCommandLine = 2,        // nothing ran
    CartridgeNotLoaded = 3,
    BackupRamNotSaved = 4,
    EmulationStopped = 5,      // the emulated program stopped on an error
};

std::unique_ptr<platform::headless::FrameScript> script;

// The exported CPU component's diagnostics join the program's own.
void ComponentLog(const char* line) { DebugLog("%s", line); }
// The frame just finished, taken before the presenter draws the frame rate
// into it; kept only when a thumbnail is asked for.
bool keepPicture = false;
Picture lastPicture;
// Under the chip's rules, every frame's sound as the console played it; what
// the wave device plays is then not needed.
std::vector<int16_t> chipSound;
bool chipSoundSeen = false;
void RecordFrameSound(std::span<const int16_t> samples) {
    if (!std::exchange(chipSoundSeen, true))
        platform::headless::RecordPlayedWave(false);
    chipSound.insert(chipSound.end(), samples.begin(), samples.end());
}

void BeforeEachFrame() {
    script->BeforeFrame();
    if (keepPicture)
        CapturePicture(*fe().runningConsole, lastPicture);
}

// At most 256 pixels wide, and nothing at all for a picture of one colour
// (or none): a thumbnail of it would tell the user nothing.
bool WriteThumbnail(const std::string& path, int size, std::string& error) {
    if (lastPicture.rgb.empty() || IsOneColour(lastPicture)) {
        error = "the cartridge showed no picture: no thumbnail written";
        return false;
    }
    return WritePng(path, ScaleToFit(lastPicture, std::min(size, 256), size), error);
}

bool WholeNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The emulator's own words start with one dash: a "--" word before the
// separator is a misspelt option (or one placed after the words), and
// passing it on would run unbounded.
bool CheckWords(const CLI::App& app, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--")
            return true;
        if (word.rfind("--", 0) != 0)
            continue;
        const std::string name = word.substr(0, word.find('='));
        if (app.get_option_no_throw(name))
            std::fprintf(stderr, "orbek-headless: %s must come before the emulator's words\n", name.c_str());
        else
            std::fprintf(stderr, "orbek-headless: unknown option %s (the emulator's own words start with one dash)\n",
                         word.c_str());
        return false;
    }
    return true;
}

// Everything the run printed must have reached standard output.
bool StandardOutputWritten() {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return true;
    if (flushed)
        std::fprintf(stderr, "orbek-headless: standard output could not be written in full\n");
    else
        std::fprintf(stderr, "orbek-headless: cannot write standard output: %s\n", std::strerror(error));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    SetExec6280LogSink(ComponentLog);
    CLI::App app{"Orbek, the PC Engine emulator, without a display"};
    app.footer(
        "Words: the command line of the desktop program (cartridge path, -run, -jp, ...). "
        "Without words the open-file dialog is offered, and cancelled.");
    uint32_t frames = 0;
    std::string screenshot, wav, keys, menu, thumbnail;
    int thumbnailSize = 128;
    bool stats = false;
    app.add_option("--frames", frames, "Close the window after N presented frames (0: run until the emulation stops)")
        ->check([](const std::string& text) { return WholeNumber(text) ? std::string() : "a whole number is needed"; });
    app.add_option("--screenshot", screenshot, "Write the last shown window picture (320x240) as PNG");
    app.add_option("--thumbnail", thumbnail,
                   "Write the last frame's picture, without the frame rate, scaled to fit --thumbnail-size, as PNG; "
                   "nothing when it is all one colour");
    app.add_option("--thumbnail-size", thumbnailSize, "The thumbnail's largest side (at most 256 wide; default 128)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--wav", wav,
                   "Switch the sound on at start and write what was played (11025 Hz, 8-bit, mono; "
                   "with -hw what the console played, 48000 Hz, 16-bit, stereo)");
    app.add_option("--keys", keys, "Key script: FRAME:KEY+ / FRAME:KEY- pairs, comma-separated (H, UP, RETURN, 0x41...)");
    app.add_option("--menu", menu, "Menu script: FRAME:COMMAND pairs, comma-separated command numbers");
    app.add_flag("--stats", stats, "Print frames and wall-clock frames per second to standard error at exit");
    // Everything from the first word on belongs to the emulator, even words starting with '-'.
    app.prefix_command();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? Success : BadCommandLine;  // --help is no error
    }

    std::vector<std::string> words = app.remaining();
    if (!CheckWords(app, words))
        return BadCommandLine;
    if (!words.empty() && words.front() == "--")
        words.erase(words.begin());

    std::vector<platform::headless::KeyEvent> keyEvents;
    std::vector<platform::headless::MenuEvent> menuEvents;
    std::string error;
    if (!platform::headless::ParseKeyScript(keys, keyEvents, error) ||
        !platform::headless::ParseMenuScript(menu, menuEvents, error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        return BadCommandLine;
    }
    if (!wav.empty())  // the Sound command, before anything else of the first frame
        menuEvents.insert(menuEvents.begin(), {1, ID_ENABLE_SOUND});

    words.insert(words.begin(), argv[0]);
    const platform::headless::Platform platform;
    platform::headless::SetCommandLine(words);
    script = std::make_unique<platform::headless::FrameScript>(std::move(keyEvents), std::move(menuEvents), frames);
    FrontEnd frontEnd;
    frontEnd.framePresenterHook = BeforeEachFrame;
    // Only a sound file needs what was played; kept otherwise, it would grow with every second of sound.
    platform::headless::RecordPlayedWave(!wav.empty());
    if (!wav.empty())
        frontEnd.frameSoundHook = RecordFrameSound;
    keepPicture = !thumbnail.empty();

    const auto start = std::chrono::steady_clock::now();
    WinMain(platform::SW_SHOWDEFAULT);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    int status = Success;
    if (!screenshot.empty() &&
        !platform::headless::WritePicturePng(screenshot, platform::headless::LastWindowPicture(), error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        status = OutputNotWritten;
    }
    if (!thumbnail.empty() && !WriteThumbnail(thumbnail, thumbnailSize, error)) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        status = OutputNotWritten;
    }
    const bool waveWritten =
        wav.empty() || (frontEnd.runOutcome.hardwareMode
                            ? platform::headless::WriteStereoWave(wav, chipSound, ChipSampleRate, error)
                            : platform::headless::WriteWave(wav, platform::headless::PlayedWave(), error));
    if (!waveWritten) {
        std::fprintf(stderr, "orbek-headless: %s\n", error.c_str());
        status = OutputNotWritten;
    }
    const RunOutcome& outcome = frontEnd.runOutcome;
    if (outcome.finished) {
        if (!outcome.cartridgeLoaded)
            status = std::max<int>(status, CartridgeNotLoaded);
        if (!outcome.backupRamSaved)
            status = std::max<int>(status, BackupRamNotSaved);
        if (outcome.stoppedOnError)
            status = std::max<int>(status, EmulationStopped);
    }
    if (stats) {
        const double seconds = elapsed.count();
        std::fprintf(stderr, "%u frames in %.3f s: %.1f frames per second\n", script->frames(), seconds,
                     seconds > 0 ? script->frames() / seconds : 0.0);
    }
    if (!StandardOutputWritten())
        status = std::max<int>(status, OutputNotWritten);
    return status;
}
