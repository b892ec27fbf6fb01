// The console as a value: several in one process, each its own machine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "support/test_support.h"

namespace {

// Runs cartridges on heap-allocated consoles and records every frame's pixels, so that whole runs
// can be compared. Start loads and resets a console, then Step feeds it one pad state, runs one
// frame and appends the picture. The parameterized test alternates two consoles, repeats each run
// alone and expects equal pictures, RAM and PC. The last test follows a single console through
// normal frames and a stop.
struct ConsoleRun {
    std::unique_ptr<Console> con;
    std::vector<std::vector<uint8_t>> frames;  // every frame's shown pixels
};

ConsoleRun Start(const std::string& rom, Rules rules) {
    ConsoleRun run{std::make_unique<Console>(ConsoleOptions{.rules = rules}), {}};
    const std::vector<uint8_t> image = orbek_test::ReadFile(orbek_test::RomPath(rom));
    EXPECT_EQ(LoadCartridge(*run.con, image), CartridgeProblem::None) << rom;
    ResetConsole(*run.con);
    run.con->renderEnabled = true;
    return run;
}

void Step(ConsoleRun& run, uint8_t pad) {
    SetInput(*run.con, {.pad = pad, .wake = true, .stop = false});
    RunFrame(*run.con);
    const FramePicture picture = LastFrame(*run.con);
    std::vector<uint8_t> pixels;
    // Rows start pitch apart but only width of each is copied, so whatever lies between rows
    // cannot affect a comparison.
    for (int y = 0; y < picture.lines; ++y)
        pixels.insert(pixels.end(), picture.pixels + y * picture.pitch, picture.pixels + y * picture.pitch + picture.width);
    run.frames.push_back(std::move(pixels));
}

struct Pair {
    const char* first;
    Rules firstRules;
    const char* second;
    Rules secondRules;
};

class TwoConsoles : public testing::TestWithParam<Pair> {};

// Interleaved frame by frame, each console gives what it gives alone: no
// record is shared between them.
TEST_P(TwoConsoles, RunSideBySideAsEachRunsAlone) {
    constexpr int Frames = 90;
    const Pair p = GetParam();
    ConsoleRun a = Start(p.first, p.firstRules);
    ConsoleRun b = Start(p.second, p.secondRules);
    for (int f = 0; f < Frames; ++f) {
        // The pads follow different periods and depend only on f: at f = 25, a has PadRun held (25
        // % 20 = 5) while b has nothing (25 % 30 = 25). The solo loops must repeat these
        // expressions exactly.
        Step(a, f % 20 < 10 ? PadRun : 0);
        Step(b, f % 30 < 15 ? PadI | PadRight : 0);
    }
    ConsoleRun aloneA = Start(p.first, p.firstRules);
    for (int f = 0; f < Frames; ++f)
        Step(aloneA, f % 20 < 10 ? PadRun : 0);
    ConsoleRun aloneB = Start(p.second, p.secondRules);
    for (int f = 0; f < Frames; ++f)
        Step(aloneB, f % 30 < 15 ? PadI | PadRight : 0);

    EXPECT_EQ(a.frames, aloneA.frames);
    EXPECT_EQ(b.frames, aloneB.frames);
    // Guards against an empty result: if both cartridges drew the same pictures, mixed-up consoles
    // could still pass the checks above.
    EXPECT_NE(a.frames, b.frames);
    EXPECT_EQ(0, std::memcmp(a.con->ramBlock, aloneA.con->ramBlock, sizeof a.con->ramBlock));
    EXPECT_EQ(0, std::memcmp(b.con->ramBlock, aloneB.con->ramBlock, sizeof b.con->ramBlock));
    EXPECT_EQ(a.con->machine.PC, aloneA.con->machine.PC);
    EXPECT_EQ(b.con->machine.PC, aloneB.con->machine.PC);
}

// The middle pair runs both rule sets at once, so a rule choice shared between consoles could show
// up here.
INSTANTIATE_TEST_SUITE_P(Cartridges, TwoConsoles,
                         testing::Values(Pair{"colour_cycle", Rules::Described, "video_sprites", Rules::Described},
                                         Pair{"colour_cycle", Rules::Chip, "press_colour", Rules::Described},
                                         Pair{"hw_video_picture", Rules::Chip, "video_background", Rules::Chip}));

// A frame ends where its picture is complete; a stop ends the frame early
// and no further frame runs.
TEST(ConsoleFrames, EachCallRunsOneFrameUntilTheStop) {
    ConsoleRun run = Start("colour_cycle", Rules::Described);
    Step(run, 0);
    EXPECT_TRUE(run.con->frameHandedOver);
    EXPECT_FALSE(Stopped(*run.con));
    const uint8_t framesBefore = run.con->ramBlock[0];
    Step(run, 0);
    // The cast keeps the sum in a byte: after 0xFF the expected value is 0, not 256.
    EXPECT_EQ(run.con->ramBlock[0], static_cast<uint8_t>(framesBefore + 1));

    SetInput(*run.con, {.pad = 0, .wake = false, .stop = true});
    RunFrame(*run.con);
    EXPECT_TRUE(Stopped(*run.con));
    EXPECT_FALSE(run.con->frameHandedOver);
    const uint16_t pc = run.con->machine.PC;
    // A call after the stop must leave PC where it was.
    RunFrame(*run.con);
    EXPECT_EQ(run.con->machine.PC, pc);
    EXPECT_EQ(StopMessage(*run.con), std::string(" at ") + [&] {
        char text[8];
        // Four hex digits, zero-padded: a PC of 0x0E01 gives "0E01".
        std::snprintf(text, sizeof text, "%4.4X", pc);
        return std::string(text);
    }() + "\n");
}

}  // namespace
