// The PSG's registers as the CPU writes them through the I/O page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io_page.h"
#include "core/machine_state.h"
#include "sound/psg.h"
#include "support/fresh_console.h"

namespace {

using orbek_test::FreshConsole;

// Sends register writes through WriteIo and checks the PsgState they leave, without mixing any
// sound. Play turns pairs of register and value into addresses from 0x0800, and the fixture gives
// each test its own console. Registers 2 to 7 act on the record last selected through register 0,
// so a list starts with that selection or relies on the one an earlier Play left. Some fields are
// set directly, to reach a starting state or to make a change visible.
constexpr auto relaxed = std::memory_order_relaxed;

struct Write {
    uint8_t reg;
    uint8_t value;
};

void Play(Console& con, const std::vector<Write>& writes) {
    for (const Write& w : writes)
        WriteIo(con, static_cast<uint16_t>(0x0800 | w.reg), w.value);
}

class PsgRegisters : public ::testing::Test {
protected:
    FreshConsole fresh;
    Console& con = fresh.con;
};

TEST_F(PsgRegisters, ResetSelectsRecordZeroEnablesOneToSixAndKeepsSteps) {
    // Values that reset must replace, except for the step, so the checks can tell what it touched.
    con.psg.channels[3].step.store(0x1234, relaxed);
    con.psg.channels[5].period = 77;
    con.psg.channels[5].wave_index = 9;
    con.psg.psg_selected = 4;
    psg_reset(con);
    EXPECT_EQ(con.psg.psg_selected, 0);
    EXPECT_EQ(con.psg.psg_enable_mask, 0x7E);
    for (int n = 0; n < PsgChannels; ++n) {
        EXPECT_EQ(con.psg.channels[n].period, 1) << n;
        EXPECT_EQ(con.psg.channels[n].wave_index, 0) << n;
    }
    // The step survives although the period is back to 1, so the two need not agree until a period
    // byte is written.
    EXPECT_EQ(con.psg.channels[3].step.load(), 0x1234u);
}

TEST_F(PsgRegisters, SelectMainBalanceBalanceAndNoiseAreStored) {
    // Only the low three bits select: 0x0E gives record 6 and 0x08 gives record 0.
    Play(con, {{0, 0x0E}});
    EXPECT_EQ(con.psg.psg_selected, 6);
    Play(con, {{0, 0x08}});
    EXPECT_EQ(con.psg.psg_selected, 0);
    Play(con, {{0, 0x03}, {1, 0xA5}, {5, 0x7C}, {7, 0x9B}, {8, 0x55}, {9, 0x66}});
    // The high nibble is the left side and the low nibble the right.
    EXPECT_EQ(con.psg.main_left, 0x0A);
    EXPECT_EQ(con.psg.main_right, 0x05);
    EXPECT_EQ(con.psg.channels[3].balance_left, 0x07);
    EXPECT_EQ(con.psg.channels[3].balance_right, 0x0C);
    EXPECT_EQ(con.psg.channels[3].noise, 0x9B);
    EXPECT_EQ(con.machine.RunFlags, 0);  // registers 8 and 9 are accepted silently
}

struct PeriodCase {
    uint8_t low, high;
    uint16_t period;
    uint32_t step;
};

// Joins the register fixture with a parameter, so each table row starts on its own console.
class PsgPeriod : public PsgRegisters, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PsgPeriod, BytesGivePeriodAndStep) {
    const PeriodCase& c = GetParam();
    Play(con, {{0, 2}, {2, c.low}, {3, c.high}});
    EXPECT_EQ(con.psg.channels[2].period, c.period);
    EXPECT_EQ(con.psg.channels[2].step.load(), c.step);
}

// The step is 0x80000 / period, cut to 17 bits, except that exactly 0x20000 is kept instead of
// becoming 0. The high byte adds only its low nibble, so 0x34 and 0x12 make 0x234. Test names are
// built from the period, so a new row needs a period that is not in the table yet.
INSTANTIATE_TEST_SUITE_P(Table, PsgPeriod,
                         ::testing::Values(PeriodCase{0x00, 0x00, 0, 0},         // silent divider
                                           PeriodCase{0x01, 0x00, 1, 0},         // 0x80000: a whole number of passes
                                           PeriodCase{0x02, 0x00, 2, 0},         // 0x40000 likewise
                                           PeriodCase{0x03, 0x00, 3, 0xAAAA},    // 0x2AAAA AND 0x1FFFF
                                           PeriodCase{0x04, 0x00, 4, 0x20000},   // one pass per sample, kept
                                           PeriodCase{0x05, 0x00, 5, 0x19999},
                                           PeriodCase{0xFF, 0x0F, 4095, 128},
                                           PeriodCase{0x34, 0x12, 0x234, 0x80000 / 0x234}),
                         [](const auto& info) { return "Period" + std::to_string(info.param.period); });

TEST_F(PsgRegisters, PeriodBytesChangeOnlyTheirHalf) {
    // 0xCD and 0xFA first make 0x0ACD, then 0x11 replaces the low byte alone.
    Play(con, {{0, 1}, {2, 0xCD}, {3, 0xFA}, {2, 0x11}});  // the high byte keeps its low nibble
    EXPECT_EQ(con.psg.channels[1].period, 0x0A11);
    Play(con, {{3, 0x03}});
    EXPECT_EQ(con.psg.channels[1].period, 0x0311);
    EXPECT_EQ(con.psg.channels[1].step.load(), 0x80000u / 0x0311);
}

TEST_F(PsgRegisters, ControlSetsVolumeOnlyWhenSwitchedOnWithAPeriod) {
    struct Case {
        uint16_t period;
        uint8_t control;
        uint8_t expectedVolume;
    } cases[] = {
        {100, 0x9F, 31},  // on: volume taken
        {100, 0xC5, 5},   // on, direct mode
        {0, 0x9F, 12},    // on with period 0: volume kept
        {100, 0x1F, 12},  // off: volume kept
    };
    for (const Case& c : cases) {
        con.psg.channels[4].period = c.period;
        // The cases share one record, so the volume goes back to 12 before each. A volume that is
        // taken comes from the low five bits: 0xC5 gives 5.
        con.psg.channels[4].volume.store(12, relaxed);
        Play(con, {{0, 4}, {4, c.control}});
        // The control byte is stored in each case, even where the volume is kept.
        EXPECT_EQ(con.psg.channels[4].control.load(), c.control) << int(c.control);
        EXPECT_EQ(con.psg.channels[4].volume.load(), c.expectedVolume) << int(c.control);
    }
}

TEST_F(PsgRegisters, EnableMaskRefusesControlForRecordsZeroAndSeven) {
    for (int n = 0; n < PsgChannels; ++n) {
        // A period of 0 would also keep the volume, so a nonzero one leaves the enable mask as the
        // reason for a refusal.
        con.psg.channels[n].period = 100;
        Play(con, {{0, static_cast<uint8_t>(n)}, {4, 0x9F}});
        // Bits 1 to 6 are the ones set in the mask 0x7E. The zeros expected for the other records
        // are their values in a new console.
        const bool accepted = n >= 1 && n <= 6;
        EXPECT_EQ(con.psg.channels[n].control.load(), accepted ? 0x9F : 0) << n;
        EXPECT_EQ(con.psg.channels[n].volume.load(), accepted ? 31 : 0) << n;
    }
}

TEST_F(PsgRegisters, WaveformWritesFillSamplesInTurnAndTheThirtyThirdWraps) {
    Play(con, {{0, 7}});  // records 0 and 7 take waveform writes although never heard
    for (int i = 0; i < 33; ++i)
        Play(con, {{6, static_cast<uint8_t>(0xE0 | i)}});  // high bits are dropped
    const PsgChannel& c = con.psg.channels[7];
    // The 33rd value, 0xE0 | 32, is 0xE0 again, whose low five bits are 0. The index of 1 below
    // shows the wrap.
    EXPECT_EQ(c.wave[0].load(), 32 & 0x1F);
    for (int i = 1; i < PsgWaveSamples; ++i)
        EXPECT_EQ(c.wave[i].load(), i) << i;
    EXPECT_EQ(c.wave_index, 1);
}

TEST_F(PsgRegisters, DirectModeWritesLandInSampleZeroAndRestartPlayback) {
    PsgChannel& c = con.psg.channels[2];
    c.period = 50;
    // Three ordinary writes fill samples 0 to 2, then 0xDF switches the channel on with the direct
    // mode bit 0x40.
    Play(con, {{0, 2}, {6, 1}, {6, 2}, {6, 3}, {4, 0xDF}});
    // A phase other than 0 makes the restart visible.
    c.phase.store(0x12345, relaxed);
    Play(con, {{6, 0x0A}, {6, 0x0B}});
    EXPECT_EQ(c.wave[0].load(), 0x0B);
    EXPECT_EQ(c.wave[1].load(), 2);
    EXPECT_EQ(c.wave[2].load(), 3);
    EXPECT_EQ(c.phase.load(), 0u);
    // The index is 1 after both direct writes, since each lands in sample 0 and neither moves it
    // further.
    EXPECT_EQ(c.wave_index, 1);
    // Leaving direct mode continues after the sample it wrote.
    Play(con, {{4, 0x9F}, {6, 0x1C}});
    EXPECT_EQ(c.wave[1].load(), 0x1C);
}

TEST_F(PsgRegisters, RegisterTenAndAboveStopTheRunAndChangeNothing) {
    for (uint16_t address : {0x080A, 0x080F, 0x08FF, 0x680A /* any segment */}) {
        FreshConsole each;  // nothing left over from the address before
        // Hides the fixture's con, so the lines below work on this pass's console.
        Console& con = each.con;
        Play(con, {{0, 3}});
        con.psg.channels[3].period = 40;
        // PsgState holds atomics and cannot be copied by assignment, so its bytes are copied and
        // later compared as a whole.
        PsgState before;
        std::memcpy(static_cast<void*>(&before), &con.psg, sizeof con.psg);
        WriteIo(con, address, 0x9F);
        char expected[32];
        // The message carries the full address, so 0x680A appears as 680A and not as 080A.
        std::snprintf(expected, sizeof expected, "PSG-error at %04X", address);
        EXPECT_STREQ(con.errorText, expected);
        EXPECT_EQ(con.machine.RunFlags & RunFlagStop, RunFlagStop);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &con.psg, sizeof con.psg), 0) << address;
    }
}

}  // namespace
