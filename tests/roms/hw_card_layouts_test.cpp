// HuCard images as people have them, under the chip's rules (-hw): images
// built at test time around hw_card_banks (which reads every bank $00-$7F
// and switches a large card's banks), checked by what that program saw at
// the addresses the console maps; and bit-reversed copies of test
// cartridges, which must run exactly as the originals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/save_state.h"
#include "support/fresh_console.h"
#include "support/test_support.h"

namespace {

using orbek_test::FreshConsole;

constexpr size_t Page = 0x2000;
constexpr size_t SeenLow = 0x200, SeenHigh = 0x280, Switched = 0x300;

// hw_card_banks as page 0, then pages 1 to count - 1 carrying their numbers.
std::vector<uint8_t> CardImage(int pages) {
    std::vector<uint8_t> image = orbek_test::ReadFile(orbek_test::RomPath("hw_card_banks"));
    image.resize(Page * static_cast<size_t>(pages), 0xEA);
    for (int k = 1; k < pages; ++k) {
        image[Page * k] = static_cast<uint8_t>(k);
        image[Page * k + 1] = static_cast<uint8_t>(k >> 8);
    }
    return image;
}

std::vector<uint8_t> RunCard(Console& con, const std::vector<uint8_t>& image, int frames) {
    EXPECT_EQ(LoadCartridge(con, image), CartridgeProblem::None);
    ResetConsole(con);
    con.renderEnabled = true;
    for (int f = 0; f < frames; ++f)
        RunFrame(con);
    EXPECT_FALSE(Stopped(con));
    const std::span<uint8_t> ram = SystemRam(con);
    return {ram.begin(), ram.end()};
}

// Two bytes the program saw at the start of a bank, as a page number; page
// 0 shows its own first two bytes.
int PageNumber(uint8_t low, uint8_t high, const std::vector<uint8_t>& image) {
    const int seen = low | high << 8;
    return seen == (image[0] | image[1] << 8) ? 0 : seen;
}

struct LayoutCase {
    const char* name;
    int pages;
    int (*pageAtBank)(int bank);  // what banks $00-$7F show before any switch
    int switchedPart[4][2];       // banks $40 and $7F after writing $1FF0 + k
};

const LayoutCase Layouts[] = {
    // 256 KB + 128 KB: the first part mirrored in banks $00-$1F and $40-$5F,
    // the second in $20-$2F, $30-$3F, $60-$6F and $70-$7F. No switching.
    {"3-megabit",
     48,
     [](int bank) {
         const int b = bank & 0x3F;
         return b < 32 ? b : 32 + (b & 15);
     },
     {{0, 47}, {0, 47}, {0, 47}, {0, 47}}},
    // 2.5 MB: banks $00-$3F the first 512 KB, $40-$7F the part after it
    // (then, after a write to $1FF0 + k, the part k + 1).
    {"2.5 MB, switched",
     320,
     [](int bank) { return bank; },
     {{64, 127}, {128, 191}, {192, 255}, {256, 319}}},
};

class CardLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CardLayout, ProgramSeesTheBanksAsTheCardWiresThem) {
    const LayoutCase& c = GetParam();
    FreshConsole fresh({.rules = Rules::Chip});
    const std::vector<uint8_t> image = CardImage(c.pages);
    const std::vector<uint8_t> ram = RunCard(fresh.con, image, 3);
    for (int bank = 0; bank < 0x80; ++bank)
        EXPECT_EQ(PageNumber(ram[SeenLow + bank], ram[SeenHigh + bank], image), c.pageAtBank(bank)) << "bank " << bank;
    for (int k = 0; k < 4; ++k) {
        const size_t at = Switched + 4 * k;
        EXPECT_EQ(PageNumber(ram[at], ram[at + 1], image), c.switchedPart[k][0]) << "bank $40 after writing $1FF" << k;
        EXPECT_EQ(PageNumber(ram[at + 2], ram[at + 3], image), c.switchedPart[k][1])
            << "bank $7F after writing $1FF" << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CardLayout, testing::ValuesIn(Layouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::to_string(info.index); });

// The bank a large card shows travels with a save state.
TEST(SwitchedCard, SaveStateKeepsTheSwitchedPart) {
    FreshConsole saved({.rules = Rules::Chip}), restored({.rules = Rules::Chip});
    const std::vector<uint8_t> image = CardImage(320);
    RunCard(saved.con, image, 3);  // ends with part 3 switched in
    std::vector<uint8_t> state;
    SaveMachineState(saved.con, state);
    RunCard(restored.con, image, 0);
    SelectSwitchedPart(restored.con, 0);
    std::string error;
    ASSERT_TRUE(LoadMachineState(restored.con, state, error)) << error;
    EXPECT_EQ(restored.con.cartridge.switchedIn, 3);
    EXPECT_EQ(restored.con.bankTables.readBank[0x40], restored.con.cartridge.pages + 256 * Page);
}

// The described rules keep their loader: 48 pages in bank order, mirrored
// from page 24 at bank $40, and more than 247 pages refused.
TEST(DescribedLoader, TakesImagesAsItAlwaysHas) {
    FreshConsole fresh;
    const std::vector<uint8_t> image = CardImage(48);
    ASSERT_EQ(LoadCartridge(fresh.con, image), CartridgeProblem::None);
    EXPECT_EQ(fresh.con.bankTables.readBank[0x20], fresh.con.cartridge.pages + 32 * Page);
    EXPECT_EQ(fresh.con.bankTables.readBank[0x40], fresh.con.cartridge.pages + 24 * Page);
    EXPECT_EQ(fresh.con.bankTables.readBank[0x60], fresh.con.scratchPage);
    EXPECT_EQ(LoadCartridge(fresh.con, CardImage(320)), CartridgeProblem::TooManyPages);
}

TEST(SwitchedCard, LargerThanTheSwitchingReachesIsRefused) {
    FreshConsole fresh({.rules = Rules::Chip});
    EXPECT_EQ(LoadCartridge(fresh.con, CardImage(MaxSwitchedPages + 1)), CartridgeProblem::TooManyPages);
    EXPECT_EQ(LoadCartridge(fresh.con, CardImage(250)), CartridgeProblem::TooManyPages);
}

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int k = 0; k < 8; ++k)
        r = static_cast<uint8_t>(r | ((b >> k) & 1) << (7 - k));
    return r;
}

// A US card's dump with every data byte's bits in reverse order runs as the
// original does: the same RAM and the same picture.
class ReversedDump : public testing::TestWithParam<const char*> {};

TEST_P(ReversedDump, RunsExactlyAsTheOriginal) {
    const std::vector<uint8_t> original = orbek_test::ReadFile(orbek_test::RomPath(GetParam()));
    std::vector<uint8_t> reversed(original.size());
    for (size_t k = 0; k < original.size(); ++k)
        reversed[k] = Reversed(original[k]);
    FreshConsole a({.rules = Rules::Chip}), b({.rules = Rules::Chip});
    EXPECT_EQ(RunCard(a.con, original, 5), RunCard(b.con, reversed, 5));
    EXPECT_FALSE(a.con.cartridge.bitsReversed);
    EXPECT_TRUE(b.con.cartridge.bitsReversed);
    const FramePicture pa = LastFrame(a.con), pb = LastFrame(b.con);
    ASSERT_EQ(pa.width, pb.width);
    for (int l = 0; l < pa.lines; ++l)
        EXPECT_EQ(std::vector<uint8_t>(pa.pixels + l * pa.pitch, pa.pixels + l * pa.pitch + pa.width),
                  std::vector<uint8_t>(pb.pixels + l * pb.pitch, pb.pixels + l * pb.pitch + pb.width))
            << "line " << l;
}

INSTANTIATE_TEST_SUITE_P(Cartridges, ReversedDump, testing::Values("hw_video_widths", "hw_card_banks"));

// What the loader recognised is told on standard output, one line each.
TEST(CardLayoutLines, TheRunTellsWhatWasRecognised) {
    orbek_test::TempDir dir;
    struct {
        std::vector<uint8_t> image;
        const char* line;
    } cases[] = {
        {CardImage(48), "HuCard image: a 3-megabit card (384 KB): its 256 KB and 128 KB parts mirrored as the "
                        "console sees them\n"},
        {CardImage(320), "HuCard image: 2560 KB, larger than 2 MB: banks $40-$7F switched by writes to $1FF0-$1FF3\n"},
    };
    for (const auto& c : cases) {
        orbek_test::WriteFile(dir / "card.pce", c.image);
        const auto run = orbek_test::RunHeadless(dir.path(), {"--frames", "2", "--", (dir / "card.pce").string(), "-run", "-hw"});
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    }
    std::vector<uint8_t> headered(512, 0);
    headered[0] = 1;
    const std::vector<uint8_t> card = orbek_test::ReadFile(orbek_test::RomPath("hw_card_banks"));
    for (uint8_t b : card)
        headered.push_back(Reversed(b));
    orbek_test::WriteFile(dir / "card.pce", headered);
    const auto run = orbek_test::RunHeadless(dir.path(), {"--frames", "2", "--", (dir / "card.pce").string(), "-run", "-hw"});
    EXPECT_NE(run.output.find("reading 1 pages ...\nHuCard image: a 512-byte copier header, skipped\n"
                              "HuCard image: a US card dumped with its data bits reversed, turned back\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
