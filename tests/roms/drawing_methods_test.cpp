// Whole cartridge runs drawn with the shuffle methods and the portable ones
// side by side, frame by frame, under both rules: the same pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/console.h"
#include "support/fresh_console.h"
#include "support/test_support.h"
#include "video/renderer.h"
#include "video/sprites.h"

namespace {

using orbek_test::FreshConsole;

struct RunCase {
    const char* cartridge;
    bool hardware;
    int frames;
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) {
    return out << c.cartridge << (c.hardware ? " -hw" : " described");
}

class CartridgeDrawingMethods : public testing::TestWithParam<RunCase> {
protected:
    void TearDown() override {
        backgroundShuffles = BackgroundShufflesAvailable();
        spriteShuffles = SpriteShufflesAvailable();
    }
};

TEST_P(CartridgeDrawingMethods, ShufflesAndWordsShowTheSamePictures) {
    if (!BackgroundShufflesAvailable() || !SpriteShufflesAvailable())
        FAIL() << "this CPU has no SSSE3: the shuffle drawing cannot be compared with the portable one here";
    const RunCase& c = GetParam();
    const ConsoleOptions options{.rules = c.hardware ? Rules::Chip : Rules::Described};
    FreshConsole shuffled(options), words(options);
    const std::vector<uint8_t> image = orbek_test::ReadFile(orbek_test::RomPath(c.cartridge));
    for (Console* con : {&shuffled.con, &words.con}) {
        ASSERT_EQ(LoadCartridge(*con, image), CartridgeProblem::None);
        ResetConsole(*con);
    }
    // Test cartridges stop once they have shown what they draw.
    int differing = 0, compared = 0;
    for (int frame = 0; frame < c.frames && differing == 0 && !Stopped(shuffled.con); ++frame, ++compared) {
        backgroundShuffles = spriteShuffles = true;
        shuffled.con.renderEnabled = true;
        RunFrame(shuffled.con);
        backgroundShuffles = spriteShuffles = false;
        words.con.renderEnabled = true;
        RunFrame(words.con);
        const FramePicture a = LastFrame(shuffled.con), b = LastFrame(words.con);
        ASSERT_EQ(a.width, b.width) << "frame " << frame;
        for (int l = 0; l < a.lines; ++l)
            if (std::memcmp(a.pixels + l * a.pitch, b.pixels + l * b.pitch, static_cast<size_t>(a.width)) != 0) {
                ++differing;
                ADD_FAILURE() << "frame " << frame << ", line " << l;
                break;
            }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GE(compared, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, CartridgeDrawingMethods,
                         testing::Values(RunCase{"busy", false, 300}, RunCase{"busy", true, 300},
                                         RunCase{"video_background", false, 10}, RunCase{"video_sprites", false, 10},
                                         RunCase{"hw_video_picture", true, 30}, RunCase{"hw_video_widths", true, 10},
                                         RunCase{"colour_cycle", true, 60}));

}  // namespace
