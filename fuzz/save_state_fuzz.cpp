// A save state loaded into a running machine, as the player's F7 does: the
// state of the demo cartridge taken in a run, changed byte by byte as the
// input says, its CRC32 mended so that the changes reach the fields. A state
// refused leaves the machine as it was; one accepted saves again as the same
// bytes, and the machine runs on from it under the sanitizers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "core/cartridge.h"
#include "core/emulator_run.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/save_state.h"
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

constexpr int LoadAtFrame = 3;
constexpr int FramesAfterLoad = 3;

std::vector<uint8_t> taken[2];  // a state of each set of rules, from a run
std::vector<uint8_t> state;     // the one this input loads
int frame;
bool taking;
std::vector<uint8_t> before, after;

void Frame() {
    if (++frame == LoadAtFrame) {
        if (taking) {
            SaveMachineState(state);
            machine.RunFlags |= RunFlagStop;
            return;
        }
        SaveMachineState(before);
        std::string error;
        if (LoadMachineState(state, error)) {
            SaveMachineState(after);
            Check(after == state, "a state saved right after its load differs from it");
        } else {
            SaveMachineState(after);
            Check(after == before, "a state refused changed the machine");
            Check(!error.empty(), "a state refused without a reason");
        }
    }
    if (frame >= LoadAtFrame + FramesAfterLoad)
        machine.RunFlags |= RunFlagStop;  // as the window's close box does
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

void Run(bool chipRules) {
    for (int i = 0; i < savedCount; ++i)
        std::memcpy(saved[i].live, saved[i].start, saved[i].size);
    std::remove("bram.bin");
    frame = 0;
    framePresenterHook = Frame;
    const char* argv[] = {"orbek", "cart.pce", "-run", "-hw"};
    Check(RunEmulator(chipRules ? 4 : 3, argv) == 0, "RunEmulator failed");
    Check(runOutcome.cartridgeLoaded, "the demo cartridge did not load");
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    std::filesystem::copy_file(ORBEK_FUZZ_CARTRIDGE, "cart.pce");
    Keep(machine);
    Keep(bankTables);
    Keep(ramBlock);
    Keep(bramPage);
    Keep(scratchPage);
    Keep(cartridge);
    Keep(options);
    Keep(runOutcome);
    Keep(errorText);
    Keep(vdc);
    Keep(vce);
    Keep(patternCache);
    Keep(frameBuffer);
    Keep(spriteTable);
    Keep(pad);
    Keep(presentState);
    Keep(frameRate);
    Keep(ioOpenBus);
    Keep(ioDecoder);
    Keep(timerClocksLeft);
    Keep(scanlineLoop);
    taking = true;
    for (const bool chip : {false, true}) {
        Run(chip);
        taken[chip] = state;
    }
    taking = false;
    return 0;
}

// The input: a byte choosing the rules, then changes of four bytes each, a
// 24-bit offset into the state and a value XORed there; three bytes left at
// the end cut the state at that offset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool chip = size > 0 && (data[0] & 1);
    state = taken[chip];
    size_t i = 1;
    for (; i + 4 <= size; i += 4) {
        const size_t at = (data[i] | data[i + 1] << 8 | static_cast<size_t>(data[i + 2]) << 16) % state.size();
        state[at] ^= data[i + 3];
    }
    if (i + 3 == size)
        state.resize((data[i] | data[i + 1] << 8 | static_cast<size_t>(data[i + 2]) << 16) % state.size());
    if (state.size() >= 4)
        Put32(state.data() + state.size() - 4, Crc32({state.data(), state.size() - 4}));
    Run(chip);
    Check(frame >= LoadAtFrame, "the run ended before the state was loaded");
    return 0;
}
