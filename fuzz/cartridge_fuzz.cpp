// A cartridge image of any content through the real loader and a few frames
// of the whole machine on the headless platform, under either set of rules,
// up to the files written at exit. Every process-wide record the run touches goes back to its
// program-start value before each input.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/cartridge.h"
#include "frontend/emulator_run.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/scheduler.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "fuzz_support.h"
#include "input/joypad.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

// A block move costs the same whatever its length, so a frame can take long
// on the host: the work is bounded by frames.
constexpr int FramesPerInput = 4;
int framesLeft;

void CountFrame(Console& con) {
    if (--framesLeft <= 0)
        con.machine.RunFlags |= RunFlagStop;  // as the window's close box does
}

// A copy of a record as it was at program start, put back before each input.
struct Saved {
    void* live;
    std::size_t size;
    unsigned char* start;
};
Saved saved[32];
int savedCount;

template <class T>
void Keep(T& record) {
    static_assert(std::is_trivially_copyable_v<T>, "restored with memcpy");
    unsigned char* copy = new unsigned char[sizeof record];
    std::memcpy(copy, &record, sizeof record);
    saved[savedCount++] = {&record, sizeof record, copy};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(Console& con, int*, char***) {
    EnterScratchDirectory();
    Keep(con.machine);
    Keep(con.bankTables);
    Keep(con.ramBlock);
    Keep(con.bramPage);
    Keep(con.scratchPage);
    Keep(con.cartridge);
    Keep(options);
    Keep(runOutcome);
    Keep(con.errorText);
    Keep(con.vdc);
    Keep(con.vce);
    Keep(con.patternCache);
    Keep(con.frameBuffer);
    Keep(con.spriteTable);
    Keep(con.pad);
    Keep(presentState);
    Keep(frameRate);
    Keep(con.ioOpenBus);
    Keep(ioDecoder);
    Keep(con.timerClocksLeft);
    Keep(scanlineLoop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(Console& con, const uint8_t* data, size_t size) {
    for (int i = 0; i < savedCount; ++i)
        std::memcpy(saved[i].live, saved[i].start, saved[i].size);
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
    Check(con.cartridge.pages == nullptr, "the cartridge was not freed");
    return 0;
}
