// The interpreter on a cartridge-like loop: ROM reads and RAM writes through
// the MPRs, zero page, the stack, ALU work, a subroutine and branches, under
// the described rules (ExecuteLine) and the chip's (ExecuteLineHardware, at
// the high speed). Reports emulated cycles and instructions per second. For
// host instructions per emulated instruction run a fixed-length variant
// under callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect="*RunBenchLines*"
//            orbek-bench --benchmark_filter='ExecuteLine/iterations'
// (or 'ExecuteLineHardware/iterations') and divide the collected instruction
// count by the "instructions" counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "core/memory_map.h"

namespace {

// clang-format off
constexpr uint8_t Program[] = {
    // reset: E000
    0xA2, 0x00,        // LDX #$00
    0x64, 0x10,        // STZ $10
    // loop: E004
    0xBD, 0x00, 0xE1,  // LDA $E100,X   ROM through MPR7
    0x9D, 0x00, 0x22,  // STA $2200,X   RAM through MPR1
    0x18,              // CLC
    0x65, 0x10,        // ADC $10
    0x85, 0x10,        // STA $10
    0x48,              // PHA
    0x49, 0x5A,        // EOR #$5A
    0xA8,              // TAY
    0x68,              // PLA
    0xB1, 0x12,        // LDA ($12),Y
    0xE6, 0x11,        // INC $11
    0x20, 0x20, 0xE0,  // JSR sub
    0xE8,              // INX
    0xD0, 0xE6,        // BNE loop
    0x80, 0xE0,        // BRA reset
    // sub: E020
    0x29, 0x7F,        // AND #$7F
    0xC9, 0x40,        // CMP #$40
    0x60,              // RTS
};
// clang-format on
constexpr uint16_t ResetAddress = 0xE000;
constexpr uint16_t SubroutineAddress = 0xE020;
static_assert(sizeof Program == SubroutineAddress - ResetAddress + 5);

// The program as an 8 KB cartridge, reset; false when it cannot be loaded.
bool SetUpMachine(Console& con) {
    std::vector<uint8_t> rom(PageSize, 0);
    std::memcpy(rom.data(), Program, sizeof Program);
    for (int i = 0; i < 256; ++i)
        rom[0x100 + i] = static_cast<uint8_t>(i * 7);
    rom[0x1FFE] = ResetAddress & 0xFF;
    rom[0x1FFF] = ResetAddress >> 8;
    InitMemoryMap(con);
    if (LoadCartridge(con, rom) != CartridgeProblem::None)
        return false;
    con.ramBlock[0x12] = 0x00;  // ($12) points at $2300
    con.ramBlock[0x13] = 0x23;
    ResetCpu(con);
    con.machine.RunFlags = 0;
    return true;
}

// Each set of rules: its interpreter, the cycles of a line, and what the
// interpreter adds to the budget when it ends one (the scheduler does that
// for the chip's).
struct Described {
    static void Execute(Console& con) { ExecuteLine(con); }
    static constexpr int32_t Line = LineCycles;
    static constexpr int32_t AddedAtLineEnd = LineCycles;
    static constexpr int Lines = 241;  // one frame
};
struct Chip {
    static void Execute(Console& con) { ExecuteLineHardware(con); }
    static constexpr int32_t Line = LineClocks;
    static constexpr int32_t AddedAtLineEnd = 0;
    static constexpr int Lines = 262;
};

// Average cycles per instruction of the program, by single steps: a budget
// of 1 ends every call after one instruction.
template <typename R>
double CyclesPerInstruction(Console& con) {
    constexpr int Steps = 200000;
    int64_t cycles = 0;
    for (int i = 0; i < Steps; ++i) {
        con.machine.cycleBudget = 1;
        con.machine.RunFlags = 0;
        R::Execute(con);
        cycles += 1 - (con.machine.cycleBudget - R::AddedAtLineEnd);
    }
    return static_cast<double>(cycles) / Steps;
}

template <typename R>
[[gnu::noinline]] void RunBenchLines(Console& con, int lines) {
    for (int i = 0; i < lines; ++i) {
        R::Execute(con);
        con.machine.RunFlags = 0;
        con.machine.cycleBudget += R::Line - R::AddedAtLineEnd;
    }
}

template <typename R>
void RunBenchmark(benchmark::State& state) {
    const auto console = std::make_unique<Console>();
    Console& con = *console;
    con.cpuClockShift = con.cpuClockShiftNext = 0;  // the chip's high speed
    const bool loaded = SetUpMachine(con);
    const double cyclesPerInstruction = loaded ? CyclesPerInstruction<R>(con) : 0;
    if (!loaded || !SetUpMachine(con)) {
        state.SkipWithError("the program cannot be loaded");
        return;
    }
    int64_t lines = 0;
    for (auto _ : state) {
        RunBenchLines<R>(con, R::Lines);
        lines += R::Lines;
    }
    if (con.machine.RunFlags != 0 || con.machine.PC < ResetAddress || con.machine.PC > SubroutineAddress + 4)
        state.SkipWithError("the program left its loop");
    const double cycles = static_cast<double>(lines) * R::Line;
    state.counters["cycles/s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
    state.counters["instructions/s"] =
        benchmark::Counter(cycles / cyclesPerInstruction, benchmark::Counter::kIsRate);
    state.counters["instructions"] = benchmark::Counter(cycles / cyclesPerInstruction);
    state.counters["cycles/instruction"] = cyclesPerInstruction;
}
void BM_ExecuteLine(benchmark::State& state) { RunBenchmark<Described>(state); }
void BM_ExecuteLineHardware(benchmark::State& state) { RunBenchmark<Chip>(state); }
BENCHMARK(BM_ExecuteLine);
BENCHMARK(BM_ExecuteLine)->Iterations(50);
BENCHMARK(BM_ExecuteLineHardware);
BENCHMARK(BM_ExecuteLineHardware)->Iterations(50);

}  // namespace
