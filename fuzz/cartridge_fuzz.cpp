// A cartridge image of any content through the real loader and a few frames
// of the whole machine on the headless platform, under either set of rules,
// up to the files written at exit. The run makes its console afresh; every
// process-wide record of the front end that it touches goes back to its
// program-start value before each input.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "frontend/emulator_run.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "fuzz_support.h"

namespace {

// A block move costs the same whatever its length, so a frame can take long
// on the host: the work is bounded by frames.
constexpr int FramesPerInput = 4;
int framesLeft;

void CountFrame() {
    if (--framesLeft <= 0)
        RequestStop();  // as the window's close box does
}

// A copy of a record as it was at program start, put back before each input.
struct Saved {
    void* live;
    std::size_t size;
    unsigned char* start;
};
Saved saved[8];
int savedCount;

template <class T>
void Keep(T& record) {
    static_assert(std::is_trivially_copyable_v<T>, "restored with memcpy");
    unsigned char* copy = new unsigned char[sizeof record];
    std::memcpy(copy, &record, sizeof record);
    saved[savedCount++] = {&record, sizeof record, copy};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    Keep(options);
    Keep(presentState);
    Keep(frameRate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int i = 0; i < savedCount; ++i)
        std::memcpy(saved[i].live, saved[i].start, saved[i].size);
    runOutcome = {};
    std::remove("bram.bin");  // each run starts without saved games
    if (FILE* f = std::fopen("cart.pce", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    framesLeft = FramesPerInput;
    framePresenterHook = CountFrame;
    // Both sets of rules: the chip's for images of odd length.
    const char* argv[] = {"orbek", "cart.pce", "-run", "-hw"};
    Check(RunEmulator(size % 2 ? 4 : 3, argv) == 0, "RunEmulator failed");
    Check(runOutcome.finished && runOutcome.backupRamSaved, "the saved games were not saved");
    Check(runningConsole == nullptr, "the finished run left its console running");
    return 0;
}
