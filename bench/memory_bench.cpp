// ReadMemory/WriteMemory over a mix of RAM, ROM and unmapped banks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/memory_map.h"

namespace {

void SetUpMixedBanks() {
    InitMemoryMap();
    machine.mpr[0] = 0xF8;  // RAM
    machine.mpr[1] = 0xF9;
    machine.mpr[2] = 0x00;  // ROM bank (scratch page without a cartridge)
    machine.mpr[3] = 0x80;  // unmapped
    machine.mpr[4] = 0xF7;  // backup RAM
    machine.mpr[5] = 0xFA;
    machine.mpr[6] = 0x01;
    machine.mpr[7] = 0xFB;
}

void BM_ReadMemory(benchmark::State& state) {
    SetUpMixedBanks();
    uint16_t address = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            sum += ReadMemory(address);
            address += 0x2003;  // walks all eight segments
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ReadMemory);

void BM_WriteMemory(benchmark::State& state) {
    SetUpMixedBanks();
    uint16_t address = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            WriteMemory(address, static_cast<uint8_t>(i));
            address += 0x2003;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_WriteMemory);

}  // namespace
