// ReadMemory/WriteMemory over a mix of RAM, ROM and unmapped banks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/console.h"
#include "core/memory_map.h"

namespace {

// A console from power-on, no cartridge, the segments spread over the kinds of bank.
std::unique_ptr<Console> MixedBanks() {
    auto console = std::make_unique<Console>();
    Console& con = *console;
    con.machine.mpr[0] = 0xF8;  // RAM
    con.machine.mpr[1] = 0xF9;
    con.machine.mpr[2] = 0x00;  // ROM bank (scratch page without a cartridge)
    con.machine.mpr[3] = 0x80;  // unmapped
    con.machine.mpr[4] = 0xF7;  // backup RAM
    con.machine.mpr[5] = 0xFA;
    con.machine.mpr[6] = 0x01;
    con.machine.mpr[7] = 0xFB;
    return console;
}

void BM_ReadMemory(benchmark::State& state) {
    const auto console = MixedBanks();
    Console& con = *console;
    uint16_t address = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            sum += ReadMemory(con, address);
            address += 0x2003;  // walks all eight segments
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ReadMemory);

void BM_WriteMemory(benchmark::State& state) {
    const auto console = MixedBanks();
    Console& con = *console;
    uint16_t address = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            WriteMemory(con, address, static_cast<uint8_t>(i));
            address += 0x2003;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_WriteMemory);

}  // namespace
