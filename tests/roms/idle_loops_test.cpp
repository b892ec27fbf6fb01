// The idle-loop cartridges (idle_*.s), each run in two consoles side by side,
// one charging idle loops at once and one running every iteration: after
// every frame the registers, the cycle budget, the timer, RAM (with the log
// of each interrupt's moment and registers) and the picture are the same, and
// VRAM at the end. The idle ones are skipped; the look-alikes never are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "support/fresh_console.h"
#include "support/test_support.h"

namespace {

struct Case {
    const char* cartridge;
    bool idle;  // whether its wait is an idle loop
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.cartridge; }

constexpr Case Cases[] = {
    {"idle_bra_self", true},        {"idle_cmp_zp", true},         {"idle_cmp_abs", true},
    {"idle_lda_beq", true},         {"idle_lda_bpl", true},        {"idle_bit_bpl", true},
    {"idle_and_abs", true},         {"idle_bbr", true},            {"idle_tst", true},
    {"idle_not_timer_poll", false}, {"idle_not_writes", false},    {"idle_not_reentered", false},
    {"idle_not_vdc_status", false},
};

constexpr int Frames = 2000;

auto Registers(const Console& con) {
    const MachineState& m = con.machine;
    return std::tuple{m.A, m.X, m.Y, m.S, m.P, m.PC, m.cycleBudget, m.RunFlags, m.irqPending,
                      m.timerCounter, con.timerClocksLeft, con.lineClocksLeft};
}

bool SamePicture(const Console& a, const Console& b) {
    const FramePicture pa = LastFrame(a), pb = LastFrame(b);
    if (pa.width != pb.width || pa.lines != pb.lines)
        return false;
    for (int line = 0; line < pa.lines; ++line)
        if (std::memcmp(pa.pixels + line * pa.pitch, pb.pixels + line * pb.pitch, pa.width) != 0)
            return false;
    return true;
}

class IdleLoops : public testing::TestWithParam<std::tuple<Case, Rules>> {};

TEST_P(IdleLoops, SkippingChangesNothingButTheWork) {
    const auto [c, rules] = GetParam();
    orbek_test::FreshConsole skipping(ConsoleOptions{.rules = rules});
    orbek_test::FreshConsole running(ConsoleOptions{.rules = rules, .skipIdleLoops = false});
    const auto image = orbek_test::ReadFile(orbek_test::RomPath(c.cartridge));
    for (Console* con : {&skipping.con, &running.con}) {
        ASSERT_EQ(LoadCartridge(*con, image), CartridgeProblem::None);
        ResetConsole(*con);
    }
    for (int frame = 0; frame < Frames; ++frame) {
        RunFrame(skipping.con);
        RunFrame(running.con);
        ASSERT_FALSE(Stopped(running.con)) << "frame " << frame;
        ASSERT_EQ(Registers(skipping.con), Registers(running.con)) << "frame " << frame;
        const std::span<uint8_t> ram = SystemRam(skipping.con), reference = SystemRam(running.con);
        ASSERT_TRUE(std::equal(ram.begin(), ram.end(), reference.begin(), reference.end())) << "frame " << frame;
        ASSERT_TRUE(SamePicture(skipping.con, running.con)) << "frame " << frame;
    }
    EXPECT_EQ(std::memcmp(skipping.con.vdc.vram, running.con.vdc.vram, sizeof running.con.vdc.vram), 0);
    // The frames went by: the vertical blank counted them and the main loop ran.
    EXPECT_NE(running.con.ramBlock[0], 0);
    EXPECT_EQ(running.con.loopMark.skipped, 0u);
    if (c.idle)
        EXPECT_GT(skipping.con.loopMark.skipped, uint64_t{Frames} * 100);
    else
        EXPECT_EQ(skipping.con.loopMark.skipped, 0u);
}

INSTANTIATE_TEST_SUITE_P(, IdleLoops, testing::Combine(testing::ValuesIn(Cases),
                                                      testing::Values(Rules::Described, Rules::Chip)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).cartridge) +
                                    (std::get<1>(info.param) == Rules::Chip ? "_hw" : "_described");
                         });

// A BRA at the last byte of a bank, its offset the first byte of the bank
// after: the loop is not looked at past its own bank, and runs as before.
TEST(IdleLoopsAtABanksEnd, ABranchWhoseOffsetIsInTheNextBankRunsAsItWould) {
    std::vector<uint8_t> image(2 * PageSize, 0xEA);
    const uint8_t start[] = {0xFE,  // $E000: BRA $DFFF's offset
                             0x78, 0xA9, 0x01, 0x53, 0x40, 0x4C, 0xFF, 0xDF};  // SEI; LDA #1; TAM #$40; JMP $DFFF
    std::copy(std::begin(start), std::end(start), image.begin());
    image[PageSize - 2] = 0x01;  // reset vector $E001
    image[PageSize - 1] = 0xE0;
    image[2 * PageSize - 1] = 0x80;  // bank 1's last byte, at $DFFF: BRA
    for (Rules rules : {Rules::Described, Rules::Chip}) {
        orbek_test::FreshConsole skipping(ConsoleOptions{.rules = rules});
        orbek_test::FreshConsole running(ConsoleOptions{.rules = rules, .skipIdleLoops = false});
        for (Console* con : {&skipping.con, &running.con}) {
            ASSERT_EQ(LoadCartridge(*con, image), CartridgeProblem::None);
            ResetConsole(*con);
        }
        for (int frame = 0; frame < 20; ++frame) {
            RunFrame(skipping.con);
            RunFrame(running.con);
            ASSERT_EQ(Registers(skipping.con), Registers(running.con)) << "frame " << frame;
        }
        EXPECT_EQ(running.con.machine.PC, 0xDFFF) << "the loop did not run";
        EXPECT_FALSE(Stopped(running.con));
    }
}

}  // namespace
