// The CPU component's Execute on a CPU-bound 6502 loop, with the whole 64 KB
// mapped direct and with a handler range in the middle that the loop reads
// and writes, and on the public 6502 functional test (a broad instruction mix)
// when its image is beside the project. Reports emulated cycles and
// instructions per second.
//
// Host instructions per emulated instruction (callgrind): run the fixed-size
// variants alone and divide the instructions collected inside TimedExecute by
// the emulated instructions the benchmark reports:
//   valgrind --tool=callgrind --toggle-collect='*TimedExecute*'
//            orbek-bench --benchmark_filter='BM_Exec6280/fixed/workload:0'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "exec6280/exec6280.h"

namespace {

// Copies a page through pointers, mixing it with a second page into a running
// sum, then calls a subroutine once per page: 10 instructions and 35 cycles
// per inner iteration.
const uint8_t kProgram[] = {
    0xA0, 0x00,        // $0200 LDY #0
    0xB1, 0x20,        // $0202 LDA ($20),Y    source page
    0x59, 0x00, 0x00,  //       EOR $xx00,Y    mixing page (patched)
    0x91, 0x22,        //       STA ($22),Y    destination page
    0x18,              //       CLC
    0x65, 0x10,        //       ADC $10
    0x85, 0x10,        //       STA $10
    0x0A,              //       ASL A
    0x66, 0x11,        //       ROR $11
    0xC8,              //       INY
    0xD0, 0xEE,        //       BNE $0202
    0x20, 0x00, 0x03,  //       JSR $0300
    0x4C, 0x00, 0x02,  //       JMP $0200
};
const uint8_t kSubroutine[] = {
    0xE6, 0x12,  // $0300 INC $12
    0x60,        //       RTS
};

uint8_t device[0x1000];  // what the handler range stands for
uint8_t ReadDevice(uint16_t address) { return device[address & 0x0FFF]; }
void WriteDevice(uint16_t address, uint8_t value) { device[address & 0x0FFF] = value; }

void LoadProgram(uint8_t* m, bool handled) {
    std::copy(std::begin(kProgram), std::end(kProgram), m + 0x0200);
    std::copy(std::begin(kSubroutine), std::end(kSubroutine), m + 0x0300);
    m[0x0206] = handled ? 0x81 : 0x21;  // EOR page
    m[0x20] = 0x00, m[0x21] = 0x20;     // source $2000
    m[0x22] = 0x00, m[0x23] = handled ? 0x80 : 0x22;
    for (int i = 0; i < 0x100; ++i)
        m[0x2000 + i] = static_cast<uint8_t>(i * 7);
    m[0xFFFC] = 0x00, m[0xFFFD] = 0x02;
}

// The functional test's image, loaded at $000A and started at $0400; empty
// when the data is not there.
std::vector<uint8_t> FunctionalTestImage() {
    std::ifstream in(ORBEK_SHARED_DIR "/conformance/6502/6502_functional_test_adapted.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The test passes its success loop after some 96 million cycles and then
// spins there; the benchmark starts it afresh every this many cycles.
constexpr int64_t kFunctionalTestSpan = 20'000'000;

enum Workload { Direct, Handled, FunctionalTest };

struct Setup {
    std::unique_ptr<uint8_t[]> memory{new uint8_t[0x10000]()};
    IEcl6280* cpu = nullptr;

    // Direct: all 64 KB to memory, pages $20-$22. Handled: $8000-$8FFF through
    // the handlers, and the loop's mixing and destination pages lie there.
    Setup(Workload workload, const std::vector<uint8_t>& image) {
        uint8_t* m = memory.get();
        const bool handled = workload == Handled;
        if (workload != FunctionalTest)
            LoadProgram(m, handled);

        const EclMemRange direct[] = {{0x0000, 0xFFFF, 0, nullptr, nullptr}, EclEndOfTable()};
        const EclMemRange split[] = {{0x0000, 0xFFFF, 0, nullptr, nullptr},
                                     {0x8000, 0x8FFF, EclRangeMark, ReadDevice, WriteDevice}, EclEndOfTable()};
        EclDesc6280 desc{};
        desc.memory = m;
        desc.ranges = handled ? split : direct;
        EclCreate6280(&desc, &cpu);
        if (workload == FunctionalTest)
            Restart(image);
    }
    void Restart(const std::vector<uint8_t>& image) {
        std::copy(image.begin(), image.end(), memory.get() + 0x000A);
        cpu->Reset();
        EclRegs6280 regs;
        cpu->GetRegisters(&regs);
        regs.pc = 0x0400;
        cpu->SetRegisters(&regs);
    }
    ~Setup() { cpu->Release(); }
};

// Emulated cycles per instruction of the workload, counted one instruction at
// a time on a second CPU.
double CyclesPerInstruction(Workload workload, const std::vector<uint8_t>& image) {
    Setup s(workload, image);
    const int64_t span = workload == FunctionalTest ? kFunctionalTestSpan : 1'000'000;
    int64_t cycles = 0, instructions = 0;
    while (cycles < span) {
        cycles += s.cpu->Execute(1);
        ++instructions;
    }
    return static_cast<double>(cycles) / static_cast<double>(instructions);
}

constexpr int32_t kSlice = 100'000;

__attribute__((noinline)) int64_t TimedExecute(IEcl6280* cpu) { return cpu->Execute(kSlice); }

void BM_Exec6280(benchmark::State& state) {
    const auto workload = static_cast<Workload>(state.range(0));
    const std::vector<uint8_t> image = workload == FunctionalTest ? FunctionalTestImage() : std::vector<uint8_t>{};
    if (workload == FunctionalTest && image.empty()) {
        state.SkipWithError("6502 functional test image not found beside the project");
        return;
    }
    const double cyclesPerInstruction = CyclesPerInstruction(workload, image);
    Setup s(workload, image);
    int64_t cycles = 0, sinceStart = 0;
    for (auto _ : state) {
        const int64_t spent = TimedExecute(s.cpu);
        cycles += spent;
        sinceStart += spent;
        if (workload == FunctionalTest && sinceStart >= kFunctionalTestSpan) {
            state.PauseTiming();
            s.Restart(image);
            sinceStart = 0;
            state.ResumeTiming();
        }
    }
    const double instructions = static_cast<double>(cycles) / cyclesPerInstruction;
    state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["insns/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    state.counters["insns"] = instructions;
}
// Workloads: 0 the loop on direct memory, 1 the loop through the handler
// range, 2 the functional test on direct memory.
BENCHMARK(BM_Exec6280)->ArgName("workload")->Arg(Direct)->Arg(Handled)->Arg(FunctionalTest);
// One run of a known size, for callgrind.
BENCHMARK(BM_Exec6280)->Name("BM_Exec6280/fixed")->ArgName("workload")->Arg(Direct)->Arg(Handled)->Arg(FunctionalTest)
    ->Iterations(200);

}  // namespace
