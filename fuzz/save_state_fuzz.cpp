// A save state loaded into a running machine, as the player's F7 does: the
// state of the demo cartridge taken in a run, changed byte by byte as the
// input says, its CRC32 mended so that the changes reach the fields. A state
// refused leaves the machine as it was; one accepted saves again as the same
// bytes, and the machine runs on from it under the sanitizers.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/save_state.h"
#include "fuzz_support.h"

namespace {

constexpr int LoadAtFrame = 3;
constexpr int FramesAfterLoad = 3;

std::vector<uint8_t> cartridgeImage;
std::vector<uint8_t> taken[2];  // a state of each set of rules, from a run

// The demo cartridge, switched on under the rules and run up to the frame of the load.
std::unique_ptr<Console> Started(bool chipRules) {
    auto con = std::make_unique<Console>(ConsoleOptions{.rules = chipRules ? Rules::Chip : Rules::Described});
    Check(LoadCartridge(*con, cartridgeImage) == CartridgeProblem::None, "the demo cartridge did not load");
    ResetConsole(*con);
    con->renderEnabled = true;
    for (int frame = 0; frame < LoadAtFrame && !Stopped(*con); ++frame)
        RunFrame(*con);
    Check(!Stopped(*con), "the demo cartridge stopped");
    return con;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream file(ORBEK_FUZZ_CARTRIDGE, std::ios::binary);
    cartridgeImage.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    for (const bool chip : {false, true})
        SaveMachineState(*Started(chip), taken[chip]);
    return 0;
}

// The input: a byte choosing the rules, then changes of four bytes each, a
// 24-bit offset into the state and a value XORed there; three bytes left at
// the end cut the state at that offset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool chip = size > 0 && (data[0] & 1);
    std::vector<uint8_t> state = taken[chip];
    size_t i = 1;
    for (; i + 4 <= size; i += 4) {
        const size_t at = (data[i] | data[i + 1] << 8 | static_cast<size_t>(data[i + 2]) << 16) % state.size();
        state[at] ^= data[i + 3];
    }
    if (i + 3 == size)
        state.resize((data[i] | data[i + 1] << 8 | static_cast<size_t>(data[i + 2]) << 16) % state.size());
    if (state.size() >= 4)
        Put32(state.data() + state.size() - 4, Crc32({state.data(), state.size() - 4}));

    const std::unique_ptr<Console> con = Started(chip);
    std::vector<uint8_t> before, after;
    SaveMachineState(*con, before);
    std::string error;
    if (LoadMachineState(*con, state, error)) {
        SaveMachineState(*con, after);
        Check(after == state, "a state saved right after its load differs from it");
    } else {
        SaveMachineState(*con, after);
        Check(after == before, "a state refused changed the machine");
        Check(!error.empty(), "a state refused without a reason");
    }
    for (int frame = 0; frame < FramesAfterLoad && !Stopped(*con); ++frame)
        RunFrame(*con);
    return 0;
}
