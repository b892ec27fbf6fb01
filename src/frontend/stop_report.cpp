/*
 * Turns the outcome of a run into an exit status, a readable report and a dialog, and keeps
 * running the emulator while the user asks for another start. File > Open works by stopping the
 * current run: the opener stores the path, raises a flag and requests the stop, and the loop acts
 * on both once RunEmulator has returned. The loop looks at a failed run before it looks at that
 * flag.
 */
#include "frontend/stop_report.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "frontend/app_entry.h"
#include "frontend/menu.h"
#include "frontend/present.h"

namespace {

// The devices' messages (core/io_page.cpp) by their first word.
struct ErrorWords {
    std::string_view prefix;
    const char* words;
};
constexpr ErrorWords ErrorTable[] = {
    {"IOR-error", "read an I/O address that no device answers"},
    {"IOW-error", "wrote to an I/O address that no device answers"},
    {"Video-read-error", "read a video chip (VDC) address that the chip does not answer"},
    {"Video-write-error", "wrote to a video chip (VDC) address that the chip does not answer"},
    {"DAC-read-error", "read a colour chip (VCE) address that the chip does not answer"},
    {"DAC-write-error", "wrote to a colour chip (VCE) address that the chip does not answer"},
    {"PSG-error", "wrote to a sound chip (PSG) register that does not exist"},
    {"Timer-read-error", "read a timer address that the timer does not answer"},
    {"Timer-write-error", "wrote to a timer address that the timer does not answer"},
    {"IRQ-read-error", "read an interrupt controller address that it does not answer"},
    {"IRQ-write-error", "wrote to an interrupt controller address that it does not answer"},
};

// The first entry whose prefix begins the text wins; no prefix begins another, so the table's
// order is free. Text that matches none gets the general wording.
const char* WordsFor(const std::string& errorText) {
    for (const ErrorWords& entry : ErrorTable)
        if (std::string_view(errorText).starts_with(entry.prefix))
            return entry.words;
    return "stopped on a device error";
}

// The mask keeps the value to four digits, which fit the buffer with their terminator; 0x1F2 gives
// "01F2".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%4.4X", value & 0xFFFF);
    return text;
}

}  // namespace

bool RunFailed(const RunOutcome& outcome) { return !outcome.cartridgeLoaded || outcome.stoppedOnError; }

int DesktopExitStatus(const RunOutcome& outcome) {
    // Tested first, so a run that did not finish ends normally whatever its other fields say.
    if (!outcome.finished)
        return ExitNormal;
    if (!outcome.cartridgeLoaded)
        return ExitNotLoaded;
    return outcome.stoppedOnError ? ExitEmulationError : ExitNormal;
}

// Under the described rules every opcode stop and every I/O error names
// something the real chips run or answer.
bool HardwareModeWouldRun(const RunOutcome& outcome) {
    // A run already in Hardware Mode is excluded, so the restart is offered only where it would
    // change the rules.
    return outcome.cartridgeLoaded && outcome.stoppedOnError && !outcome.hardwareMode;
}

std::string StopReportText(const RunOutcome& outcome, const std::string& cartridge) {
    const std::string name = std::filesystem::path(cartridge).filename().string();
    if (!outcome.cartridgeLoaded)
        return "The cartridge \"" + name + "\" could not be loaded: " +
               (outcome.loadError.empty() ? std::string("the file cannot be read") : outcome.loadError) + ".\n\n" +
               cartridge;
    std::string text = "The emulation of \"" + name + "\" stopped: the program ";
    // Held back until the sentence is closed, because an illegal opcode and a device error can
    // both be reported: the sentence joins them with ", then " and each adds its own line below,
    // with the same stop address.
    std::vector<std::string> lines;
    if (outcome.illegalOpcode) {
        text += "ran an instruction that the described console does not know";
        lines.push_back("Illegal opcode at " + Hex4(outcome.stopPc));
    }
    if (!outcome.errorText.empty()) {
        text += outcome.illegalOpcode ? ", then " : "";
        text += WordsFor(outcome.errorText);
        lines.push_back(outcome.errorText + " at " + Hex4(outcome.stopPc));
    }
    text += ".\n";
    for (const std::string& line : lines)
        text += "\n" + line;
    if (HardwareModeWouldRun(outcome))
        text += "\n\nThe real console runs such programs. Restart it in Hardware Mode (-hw)?";
    return text;
}

bool AskAfterStop(platform::Window* owner, const RunOutcome& outcome, const std::string& cartridge,
                  const char* afterwards) {
    const std::string text = StopReportText(outcome, cartridge);
    if (!HardwareModeWouldRun(outcome)) {
        platform::MessageBox(owner, text.c_str(), AppTitle, platform::MB_ICONERROR);
        return false;
    }
    return platform::QuestionBox(owner, text.c_str(), AppTitle, platform::MB_ICONERROR, "Restart in Hardware Mode",
                                 afterwards);
}

namespace {

std::string openedPath;
bool openWanted;

// Keeps its own copy of the path, which is needed after the run that called this has ended.
void OpenInPlace(const char* path) {
    openedPath = path;
    openWanted = true;
    RequestStop();
}

// The options as given, then the new path and "-run".
std::vector<std::string> WordsOpening(const std::vector<std::string>& words, const std::string& path) {
    std::vector<std::string> next;
    // Word 0 is the program name; the old path and the old "-run" fall out. With "prog old.bin -hw
    // -run" and new.bin the result is "prog -hw new.bin -run", so Hardware Mode carries over.
    for (size_t i = 0; i < words.size(); ++i)
        if (i == 0 || (words[i].starts_with('-') && words[i] != "-run"))
            next.push_back(words[i]);
    next.push_back(path);
    next.push_back("-run");
    return next;
}

}  // namespace

int RunReportingStops(int argc, const char* const* argv) {
    cartridgeOpener = OpenInPlace;
    std::vector<std::string> words(argv, argv + argc);
    std::vector<std::string> before;  // what ran before File > Open
    for (;;) {
        // Cleared before each run, or an earlier File > Open would make a plain exit start the
        // emulator again.
        openWanted = false;
        // Rebuilt on each pass because words changes between runs; the pointers stay valid as
        // words is left alone while the emulator runs.
        std::vector<const char*> vector;
        for (const std::string& word : words)
            vector.push_back(word.c_str());
        RunEmulator(static_cast<int>(vector.size()), vector.data());
        if (RunFailed(runOutcome)) {
            if (AskAfterStop(presentState.window, runOutcome, options.cartridgePath,
                             before.empty() ? "Close" : "Back to the game")) {
                // Before the last word, "-run", as the front end builds the vector.
                words.insert(words.end() - (words.size() > 1 ? 1 : 0), "-hw");
                continue;
            }
            if (before.empty())
                return 0;
            // The opened cartridge failed, so the earlier command line starts afresh. Emptying
            // before makes a failure there offer "Close" and end the loop.
            words = before;
            before.clear();
            continue;
        }
        if (!openWanted)
            return 0;
        // Remembered for the way back; a restart with "-hw" leaves it in place, so a second
        // failure can still return to the earlier game.
        before = words;
        words = WordsOpening(words, openedPath);
    }
}
