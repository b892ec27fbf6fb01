// Whole frames of the bundled demo, which waits for each vertical blank in
// an idle loop, under each set of rules (hw:0 described, hw:1 the chip's),
// with idle loops charged at once (BM_DemoFrame) and with every iteration
// run (BM_DemoFrameEveryIteration). Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"

namespace {

void RunDemoFrames(benchmark::State& state, bool skipIdleLoops) {
    const Rules rules = state.range(0) != 0 ? Rules::Chip : Rules::Described;
    const auto console = std::make_unique<Console>(ConsoleOptions{.rules = rules, .skipIdleLoops = skipIdleLoops});
    Console& con = *console;
    std::ifstream file(ORBEK_DEMO_CARTRIDGE, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), {}};
    if (image.empty() || LoadCartridge(con, image) != CartridgeProblem::None) {
        state.SkipWithError("the demo cartridge cannot be loaded (build the project first)");
        return;
    }
    ResetConsole(con);
    for (int frame = 0; frame < 60; ++frame)  // past its start
        RunFrame(con);
    int64_t frames = 0;
    for (auto _ : state) {
        RunFrame(con);
        ++frames;
    }
    if (Stopped(con))
        state.SkipWithError("the demo stopped");
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
void BM_DemoFrame(benchmark::State& state) { RunDemoFrames(state, true); }
void BM_DemoFrameEveryIteration(benchmark::State& state) { RunDemoFrames(state, false); }
BENCHMARK(BM_DemoFrame)->ArgName("hw")->Arg(0)->Arg(1);
BENCHMARK(BM_DemoFrameEveryIteration)->ArgName("hw")->Arg(0)->Arg(1);

}  // namespace
