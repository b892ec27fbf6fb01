// A long run as a player leaves the program running: the demo cartridge for a
// million frames (about four and a half emulated hours) with the sound on,
// every pad key pressed in turn and the View menu's commands cycling. It must
// end normally, leave the dump files, and not grow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu.h"
#include "support/test_support.h"

namespace {

using orbek_test::RunHeadless;
using orbek_test::TempDir;

constexpr long MiB = 1024;  // in the kilobytes the peaks come in

// Every pad key down for 300 frames, one every 1000 frames.
std::string KeyScript(uint32_t frames) {
    const char* keys[] = {"UP", "RIGHT", "DOWN", "LEFT", "SHIFT", "CONTROL", "SPACE", "RETURN"};
    std::string script;
    int k = 0;
    for (uint32_t at = 100; at + 300 < frames; at += 1000, k = (k + 1) % 8) {
        script += (script.empty() ? "" : ",") + std::to_string(at) + ":" + keys[k] + "+,";
        script += std::to_string(at + 300) + ":" + keys[k] + "-";
    }
    return script;
}

// The sound on at the start, then one View command every 2500 frames.
std::string MenuScript(uint32_t frames) {
    const uint32_t view[] = {ID_SHOW_EVERY_OTHER_FRAME, ID_DOUBLE_SIZE,   ID_SHOW_NO_FRAMES, ID_VBLANK_SYNC,
                             ID_FIT_TO_WINDOW,          ID_SHOW_ALL_FRAMES, ID_NORMAL_SIZE,  ID_VBLANK_SYNC};
    std::string script = "1:" + std::to_string(ID_ENABLE_SOUND);
    int c = 0;
    for (uint32_t at = 2500; at < frames; at += 2500, c = (c + 1) % 8)
        script += "," + std::to_string(at) + ":" + std::to_string(view[c]);
    return script;
}

long PeakAfter(uint32_t frames) {
    TempDir dir;
    const auto run = RunHeadless(dir.path(),
                                 {"--frames", std::to_string(frames), "--keys", KeyScript(frames), "--menu",
                                  MenuScript(frames), "--", ORBEK_DEMO_CARTRIDGE},
                                 {.standardOutput = {}, .wrapper = {}, .stopAfterSeconds = 280});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    for (const auto& [name, size] : {std::pair<const char*, uintmax_t>{"bram.bin", 8192}, {"ram.bin", 8192},
                                     {"vram.bin", 65536}, {"vregs.bin", 180}}) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(dir / name, ec), size) << name;
    }
    return run.peakKilobytes;
}

TEST(Soak, AMillionFramesWithSoundKeysAndMenusStaysFlat) {
    const long early = PeakAfter(100000);
    const long late = PeakAfter(1000000);
    std::printf("memory peak: %ld KB after 100,000 frames, %ld KB after 1,000,000\n", early, late);
    RecordProperty("peak_kb_100k", std::to_string(early));
    RecordProperty("peak_kb_1m", std::to_string(late));
    EXPECT_LE(late, 16 * MiB);
    EXPECT_LT(late - early, 1 * MiB);
}

}  // namespace
