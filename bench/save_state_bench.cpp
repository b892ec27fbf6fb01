// Saving the whole machine as a state and loading one back (checks, commit
// and the caches worked out again), on a machine whose RAM, VRAM and colours
// are filled, under both sets of rules. Each must stay well under a
// millisecond: the player does both between two frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine_rules.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/save_state.h"
#include "sound/psg.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

void SetUpMachine(Console& con, bool hardware) {
    InitMemoryMap(con);
    video_reset(con);
    psg_reset(con);
    SelectMachineRules(con, hardware);
    uint32_t x = 12345;
    const auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<uint8_t>(x >> 16); };
    for (uint8_t& b : con.ramBlock)
        b = next();
    for (uint16_t& w : con.vdc.vram)
        w = static_cast<uint16_t>(next() | next() << 8);
    for (uint16_t& c : con.vce.colours)
        c = next() & 0x1FF;
    con.machine.RunFlags = RunFlagLineDone;
    con.cartridge.crc32 = 0x1A2B3C4D;
}

void SaveState(Console& con, benchmark::State& state) {
    SetUpMachine(con, state.range(0) != 0);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        SaveMachineState(con, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(SaveState)->ArgName("hw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LoadState(Console& con, benchmark::State& state) {
    SetUpMachine(con, state.range(0) != 0);
    std::vector<uint8_t> bytes;
    SaveMachineState(con, bytes);
    std::string error;
    for (auto _ : state) {
        if (!LoadMachineState(con, bytes, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(LoadState)->ArgName("hw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
