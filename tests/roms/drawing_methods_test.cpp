// Whole cartridge runs drawn with the shuffle methods and the portable ones,
// and with background lines kept and copied and drawn anew every time, side
// by side, frame by frame, under both rules: the same pictures.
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
        backgroundLinesKept = true;
    }
};

// The cartridge run twice side by side, `one` and `other` choosing each one's
// drawing before its frames.
void ExpectTheSamePictures(const RunCase& c, void (*one)(), void (*other)()) {
    const ConsoleOptions options{.rules = c.hardware ? Rules::Chip : Rules::Described};
    FreshConsole first(options), second(options);
    const std::vector<uint8_t> image = orbek_test::ReadFile(orbek_test::RomPath(c.cartridge));
    for (Console* con : {&first.con, &second.con}) {
        ASSERT_EQ(LoadCartridge(*con, image), CartridgeProblem::None);
        ResetConsole(*con);
    }
    // Test cartridges stop once they have shown what they draw.
    int differing = 0, compared = 0;
    for (int frame = 0; frame < c.frames && differing == 0 && !Stopped(first.con); ++frame, ++compared) {
        one();
        first.con.renderEnabled = true;
        RunFrame(first.con);
        other();
        second.con.renderEnabled = true;
        RunFrame(second.con);
        const FramePicture a = LastFrame(first.con), b = LastFrame(second.con);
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

TEST_P(CartridgeDrawingMethods, ShufflesAndWordsShowTheSamePictures) {
    if (!BackgroundShufflesAvailable() || !SpriteShufflesAvailable())
        FAIL() << "this CPU has no SSSE3: the shuffle drawing cannot be compared with the portable one here";
    // Every line drawn tile by tile by the method compared.
    backgroundLinesKept = false;
    ExpectTheSamePictures(GetParam(), [] { backgroundShuffles = spriteShuffles = true; },
                          [] { backgroundShuffles = spriteShuffles = false; });
}

// By either method.
TEST_P(CartridgeDrawingMethods, KeptAndNewLinesShowTheSamePictures) {
    for (const bool shuffles : {true, false}) {
        SCOPED_TRACE(shuffles ? "shuffles" : "words");
        backgroundShuffles = spriteShuffles = shuffles && BackgroundShufflesAvailable() && SpriteShufflesAvailable();
        ExpectTheSamePictures(GetParam(), [] { backgroundLinesKept = true; }, [] { backgroundLinesKept = false; });
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CartridgeDrawingMethods,
                         testing::Values(RunCase{"busy", false, 300}, RunCase{"busy", true, 300},
                                         RunCase{"video_background", false, 10}, RunCase{"video_sprites", false, 10},
                                         RunCase{"hw_video_picture", true, 30}, RunCase{"hw_video_widths", true, 10},
                                         RunCase{"colour_cycle", true, 60}, RunCase{"console_joystick", true, 60}));

}  // namespace
