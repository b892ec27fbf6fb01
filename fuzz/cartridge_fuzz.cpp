// A cartridge image of any content through the real loader and a few frames
// of the whole machine on the headless platform, under either set of rules,
// up to the files written at exit. Each input makes its own platform, front
// end and console, as a program does at start-up.
#include <cstdio>

#include "frontend/front_end.h"
#include "fuzz_support.h"
#include "platform/headless/headless.h"

namespace {

// A block move costs the same whatever its length, so a frame can take long
// on the host: the work is bounded by frames.
constexpr int FramesPerInput = 4;
int framesLeft;

void CountFrame() {
    if (--framesLeft <= 0)
        RequestStop();  // as the window's close box does
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::headless::Platform platform;
    FrontEnd frontEnd;
    std::remove("bram.bin");  // each run starts without saved games
    if (FILE* f = std::fopen("cart.pce", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    framesLeft = FramesPerInput;
    frontEnd.framePresenterHook = CountFrame;
    // Both sets of rules: the chip's for images of odd length.
    const char* argv[] = {"orbek", "cart.pce", "-run", "-hw"};
    Check(RunEmulator(size % 2 ? 4 : 3, argv) == 0, "RunEmulator failed");
    Check(frontEnd.runOutcome.finished && frontEnd.runOutcome.backupRamSaved, "the saved games were not saved");
    Check(frontEnd.runningConsole == nullptr, "the finished run left its console running");
    return 0;
}
