// Saving the whole machine as a state and loading one back (checks, commit
// and the caches worked out again), on a machine whose RAM, VRAM and colours
// are filled, under both sets of rules. Each must stay well under a
// millisecond: the player does both between two frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/machine_rules.h"
#include "core/machine_state.h"
#include "core/save_state.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

// A console from power-on under the rules chosen, its memories filled with noise.
std::unique_ptr<Console> FilledMachine(bool hardware) {
    auto console = std::make_unique<Console>();
    Console& con = *console;
    SelectMachineRules(con, hardware ? Rules::Chip : Rules::Described);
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
    return console;
}

void SaveState(benchmark::State& state) {
    const auto console = FilledMachine(state.range(0) != 0);
    Console& con = *console;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        SaveMachineState(con, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(SaveState)->ArgName("hw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LoadState(benchmark::State& state) {
    const auto console = FilledMachine(state.range(0) != 0);
    Console& con = *console;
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
