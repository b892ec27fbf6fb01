// The libretro core, loaded by the test front end (retro_runner) as RetroArch
// loads it: what it says of itself, the picture, the sound, the pad, save
// states, the rules option and the backup RAM, under both sets of rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "libretro/retro_runner.h"
#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;

const char* const CorePath = ORBEK_LIBRETRO_CORE;
constexpr const char* RulesKey = "orbek_rules";
// 455 clocks of 7.16 MHz a line, 262 lines a frame.
constexpr double ChipFrameRate = 7159090.0 / (455.0 * 262.0);
constexpr uint16_t Bit(unsigned id) { return uint16_t(1u << id); }

std::unique_ptr<RetroRunner> Open(const RetroRunner::Settings& settings = {}) {
    std::string error;
    auto runner = RetroRunner::Open(CorePath, error, settings);
    EXPECT_TRUE(runner) << error;
    return runner;
}

// The core with a cartridge loaded, the rules option as a front end that kept
// it hands it over at load ("" leaves the core's default).
std::unique_ptr<RetroRunner> Start(const std::string& cartridge, const std::string& rules = "") {
    auto runner = Open();
    if (!runner)
        return nullptr;
    if (!rules.empty())
        runner->SetOption(RulesKey, rules);
    EXPECT_TRUE(runner->LoadGame(RomPath(cartridge).string())) << cartridge;
    return runner;
}

bool Logged(const RetroRunner& runner, const std::string& text) {
    const auto& lines = runner.LogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

// Every pixel of the picture is `colour`.
testing::AssertionResult AllPixels(const RetroRunner::Picture& picture, uint32_t colour) {
    if (picture.pixels.empty())
        return testing::AssertionFailure() << "no picture";
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != colour)
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << picture.At(x, y) << ", not " << colour;
    return testing::AssertionSuccess();
}

const std::vector<std::string> BothRules = {"hardware", "described"};

TEST(LibretroCore, DescribesItselfAsRetroArchExpects) {
    auto runner = Start("red_window");
    ASSERT_TRUE(runner);
    const retro_system_info info = runner->SystemInfo();
    EXPECT_STREQ(info.library_name, "Orbek");
    EXPECT_STREQ(info.valid_extensions, "pce|rom");
    EXPECT_FALSE(info.need_fullpath);
    EXPECT_EQ(runner->PixelFormat(), RETRO_PIXEL_FORMAT_XRGB8888);

    const retro_system_av_info av = runner->AvInfo();
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
    EXPECT_EQ(av.geometry.max_width, 512u) << "the chip's widest picture";
    EXPECT_EQ(av.geometry.max_height, 240u);
    EXPECT_NEAR(av.timing.fps, ChipFrameRate, 1e-9) << "the chip's rules are the default";
    EXPECT_EQ(av.timing.sample_rate, 48000.0) << "the chip's PSG";
    EXPECT_EQ(runner->Memory(RETRO_MEMORY_SAVE_RAM).size(), 8192u);
    EXPECT_EQ(runner->Memory(RETRO_MEMORY_SYSTEM_RAM).size(), 8192u);
}

// The rules option, declared however the front end takes options.
class OptionDeclaration : public testing::TestWithParam<unsigned> {};

TEST_P(OptionDeclaration, OffersBothRulesWithTheChipsFirst) {
    RetroRunner::Settings settings;
    settings.coreOptionsVersion = GetParam();
    auto runner = Open(settings);
    ASSERT_TRUE(runner);
    const RetroRunner::CoreOption* option = runner->Option(RulesKey);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->values, (std::vector<std::string>{"hardware", "described"}));
    EXPECT_EQ(option->defaultValue, "hardware");
}

// 2: SET_CORE_OPTIONS_V2; 0: a front end that knows SET_VARIABLES alone.
INSTANTIATE_TEST_SUITE_P(LibretroCore, OptionDeclaration, testing::Values(2u, 0u));

TEST(LibretroCore, LoadsTheImageHoweverTheFrontEndHandsItOver) {
    const std::string path = RomPath("red_window").string();
    const std::vector<uint8_t> bytes = ReadFile(path);
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE(method == 0 ? "bytes and path" : method == 1 ? "path alone" : "bytes alone");
        auto runner = Open();
        ASSERT_TRUE(runner);
        ASSERT_TRUE(method == 0   ? runner->LoadGame(path)
                    : method == 1 ? runner->LoadGamePathOnly(path)
                                  : runner->LoadGameFromMemory(bytes));
        runner->Run(3);
        EXPECT_EQ(runner->LastPicture().width, 256u);
        EXPECT_EQ(runner->LastPicture().height, 240u);
        EXPECT_TRUE(AllPixels(runner->LastPicture(), 0xFF0000));
    }
}

// As a front end does when another game is chosen: the first is unloaded.
TEST(LibretroCore, RunsASecondGameAfterTheFirst) {
    auto runner = Start("hw_io_mirrors", "described");
    ASSERT_TRUE(runner);
    runner->Run(5);
    ASSERT_TRUE(Logged(*runner, "IOW-error"));
    const size_t size = runner->SerializeSize();
    ASSERT_TRUE(runner->LoadGame(RomPath("red_window").string()));
    runner->Run(3);
    EXPECT_TRUE(AllPixels(runner->LastPicture(), 0xFF0000)) << "the second game runs";
    EXPECT_EQ(runner->SerializeSize(), size);
}

TEST(LibretroCore, RefusesAnImageWithNoPageAndSaysWhy) {
    auto runner = Open();
    ASSERT_TRUE(runner);
    EXPECT_FALSE(runner->LoadGameFromMemory(std::vector<uint8_t>(100, 0xEA)));
    EXPECT_TRUE(Logged(*runner, "no ROM page"));
    EXPECT_FALSE(runner->LoadGamePathOnly("/nonexistent/cart.pce"));
}

class Rules : public testing::TestWithParam<std::string> {};

TEST_P(Rules, ShowsTheCartridgesPicture) {
    auto red = Start("red_window", GetParam());
    ASSERT_TRUE(red);
    red->Run(5);
    EXPECT_EQ(red->VideoCalls(), 5);
    EXPECT_EQ(red->DupedFrames(), 0);
    EXPECT_EQ(red->LastPicture().pitch, 256u * 4);
    EXPECT_TRUE(AllPixels(red->LastPicture(), 0xFF0000));
    red.reset();

    // 320 pixels of colour 0 at blue 7, red and green from the frame count.
    auto cycle = Start("colour_cycle_window", GetParam());
    ASSERT_TRUE(cycle);
    cycle->Run(10);
    const RetroRunner::Picture before = cycle->LastPicture();
    EXPECT_EQ(before.width, 320u);
    EXPECT_EQ(before.At(0, 0) & 0xFF, 0xFFu);
    EXPECT_TRUE(AllPixels(before, before.At(0, 0)));
    cycle->Run(1);
    EXPECT_TRUE(AllPixels(cycle->LastPicture(), cycle->LastPicture().At(0, 0)));
    EXPECT_NE(cycle->LastPicture().At(0, 0), before.At(0, 0)) << "the colour changes every frame";
}

// sound_tone.s: one channel, a falling sawtooth 31 to 10, volume 31, period 254.
std::vector<int16_t> ExpectedTone(size_t count) {
    std::vector<int16_t> out;
    const uint32_t step = 0x80000 / 254;
    uint32_t phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t wave = 31 - (phase >> 12) * 21 / 31;
        out.push_back(int16_t(wave * 31 / 96 * 256));
        phase = (phase + step) % 0x20000;
    }
    return out;
}

TEST(LibretroCore, PlaysTheCartridgesSoundAt11025HzUnderTheDescribedRules) {
    auto runner = Start("sound_tone", "described");
    ASSERT_TRUE(runner);
    const int frames = 120;
    runner->Run(frames);
    const std::vector<int16_t>& audio = runner->Audio();
    const double fps = runner->AvInfo().timing.fps;
    EXPECT_NEAR(audio.size() / 2.0, frames * 11025.0 / fps, 1.0);

    std::vector<int16_t> left;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        ASSERT_EQ(audio[i], audio[i + 1]) << "mono on both sides, sample " << i / 2;
        left.push_back(audio[i]);
    }
    // Silence until the cartridge has switched the channel on, then the tone from its start.
    const auto start = std::find_if(left.begin(), left.end(), [](int16_t s) { return s != 0; });
    const std::vector<int16_t> tone(start, left.end());
    ASSERT_GE(tone.size(), 11025u) << "no tone in " << left.size() << " samples";
    EXPECT_EQ(tone, ExpectedTone(tone.size()));
}

// hw_psg_pitch.s plays channel 0 at period 254 (440.4 Hz) from frame 40 to 68.
TEST(LibretroCore, PlaysEachFramesOwnSoundAt48kHzUnderTheChipsRules) {
    auto runner = Start("hw_psg_pitch", "hardware");
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->AvInfo().timing.sample_rate, 48000.0);
    const int frames = 70;
    runner->Run(frames);
    const std::vector<int16_t>& audio = runner->Audio();
    // Every frame's samples; the resampler's last half millisecond comes with the next frame.
    EXPECT_NEAR(audio.size() / 2.0, frames * 48000.0 / runner->AvInfo().timing.fps, 48);
    std::vector<double> left;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        ASSERT_EQ(audio[i], audio[i + 1]) << "both sides at full balance, sample " << i / 2;
        left.push_back(audio[i]);
    }
    const size_t from = 45 * 800, to = 65 * 800;
    ASSERT_GT(left.size(), to);
    std::vector<double> up;
    for (size_t i = from; i < to; ++i)
        if (left[i - 1] < 0 && left[i] >= 0)
            up.push_back(i - 1 + left[i - 1] / (left[i - 1] - left[i]));
    ASSERT_GE(up.size(), 100u);
    EXPECT_NEAR((up.size() - 1) * 48000.0 / (up.back() - up.front()), 3579545.0 / (32 * 254), 440.4 * 0.005);
}

// sound_tone.s stops the run itself after about 1800 frames' worth of cycles
// (the trap opcode, under the described rules), its tone still on.
TEST(LibretroCore, AStoppedConsoleIsSilentAndKeepsItsPicture) {
    auto runner = Start("sound_tone", "described");
    ASSERT_TRUE(runner);
    int frames = 0;
    while (runner->Memory(RETRO_MEMORY_SYSTEM_RAM)[1] != 0x5A && frames < 3000) {
        runner->Run(1);
        ++frames;
    }
    ASSERT_LT(frames, 3000) << "the cartridge did not stop";
    EXPECT_TRUE(Logged(*runner, "the program stopped the console"));
    const std::vector<uint32_t> picture = runner->LastPicture().pixels;
    runner->ClearAudio();
    runner->Run(10);
    EXPECT_EQ(runner->VideoCalls(), frames + 10);
    EXPECT_EQ(runner->LastPicture().pixels, picture);
    EXPECT_NEAR(runner->Audio().size() / 2.0, 10 * 11025.0 / 60, 1.0);
    EXPECT_EQ(std::count(runner->Audio().begin(), runner->Audio().end(), 0), ptrdiff_t(runner->Audio().size()));
}

// pad_reader.s keeps the last direction nibble in RAM byte 0, the buttons in
// byte 1 (0 = pressed).
struct PadCase {
    unsigned button;  // RETRO_DEVICE_ID_JOYPAD_*
    int ramByte;
    uint8_t nibble;
};
const PadCase PadCases[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, 0, 0x0E},    {RETRO_DEVICE_ID_JOYPAD_RIGHT, 0, 0x0D},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, 0, 0x0B},  {RETRO_DEVICE_ID_JOYPAD_LEFT, 0, 0x07},
    {RETRO_DEVICE_ID_JOYPAD_A, 1, 0x0E},     {RETRO_DEVICE_ID_JOYPAD_B, 1, 0x0D},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, 1, 0x0B}, {RETRO_DEVICE_ID_JOYPAD_START, 1, 0x07},
};

TEST_P(Rules, PadOneIsTheConsolesPad) {
    auto runner = Start("pad_reader", GetParam());
    ASSERT_TRUE(runner);
    runner->Run(2);
    std::span<uint8_t> ram = runner->Memory(RETRO_MEMORY_SYSTEM_RAM);
    ASSERT_EQ(ram[4], 0xA5) << "the cartridge's loop does not run";
    EXPECT_EQ(ram[0] & 0x0F, 0x0F);
    EXPECT_EQ(ram[1] & 0x0F, 0x0F);
    for (const PadCase& c : PadCases) {
        SCOPED_TRACE("RetroPad button " + std::to_string(c.button));
        runner->SetButtons(0, Bit(c.button));
        runner->SetButtons(1, 0xFFFF);  // pad 2 reaches nothing
        runner->Run(2);
        EXPECT_EQ(ram[c.ramByte] & 0x0F, c.nibble);
        EXPECT_EQ(ram[1 - c.ramByte] & 0x0F, 0x0F);
        EXPECT_EQ(ram[0] & 0x40, 0x40) << "the US region bit";
        runner->SetButtons(0, 0);
        runner->SetButtons(1, 0);
        runner->Run(2);
        EXPECT_EQ(ram[c.ramByte] & 0x0F, 0x0F) << "released";
    }
    EXPECT_EQ(runner->PolledFrames(), 2 + 4 * int(std::size(PadCases)));
}

// Seven frames, button I pressed in every third: each frame's colour at the
// top left, and the sound. Seven frames of sound are no whole number of samples
// under either rules.
struct Replay {
    std::vector<uint32_t> colours;
    std::vector<int16_t> audio;
    bool operator==(const Replay&) const = default;
};
Replay RunSeven(RetroRunner& runner) {
    Replay replay;
    runner.ClearAudio();
    for (int i = 0; i < 7; ++i) {
        runner.SetButtons(0, i % 3 ? 0 : Bit(RETRO_DEVICE_ID_JOYPAD_A));
        runner.Run(1);
        replay.colours.push_back(runner.LastPicture().At(0, 0));
    }
    replay.audio = runner.Audio();
    return replay;
}

TEST_P(Rules, AStateTakenAndPutBackRunsTheSameFramesAgain) {
    // colour_cycle_window for the picture, which changes every frame; a tone
    // for the sound (the chip's PSG is silent until the main balance is set).
    const char* tone = GetParam() == std::string("hardware") ? "hw_psg_pitch" : "sound_tone";
    for (const char* cartridge : {"colour_cycle_window", tone}) {
        SCOPED_TRACE(cartridge);
        auto runner = Start(cartridge, GetParam());
        ASSERT_TRUE(runner);
        runner->Run(21);
        const size_t size = runner->SerializeSize();
        std::vector<uint8_t> state;
        ASSERT_TRUE(runner->Serialize(state));
        const Replay first = RunSeven(*runner);
        EXPECT_EQ(runner->SerializeSize(), size) << "the size stays as it was";
        ASSERT_TRUE(runner->Unserialize(state));
        const Replay second = RunSeven(*runner);
        EXPECT_EQ(second, first);
        if (cartridge == std::string("colour_cycle_window"))
            EXPECT_NE(first.colours.front(), first.colours.back());
        else
            EXPECT_NE(std::count(first.audio.begin(), first.audio.end(), 0), ptrdiff_t(first.audio.size()));

        // A state the core cannot take leaves the machine as it was.
        std::vector<uint8_t> before, after;
        ASSERT_TRUE(runner->Serialize(before));
        std::vector<uint8_t> damaged = state;
        damaged[damaged.size() / 2] ^= 0xFF;
        EXPECT_FALSE(runner->Unserialize(damaged));
        EXPECT_FALSE(runner->Unserialize(std::span(state).first(state.size() - 1)));
        ASSERT_TRUE(runner->Serialize(after));
        EXPECT_EQ(after, before);
        ASSERT_TRUE(runner->Unserialize(state));
        EXPECT_EQ(RunSeven(*runner), first) << "the state still loads";
    }
}

TEST(LibretroCore, RefusesAnotherCartridgesState) {
    std::vector<uint8_t> state;
    {
        auto cycle = Start("colour_cycle_window");
        ASSERT_TRUE(cycle);
        cycle->Run(5);
        ASSERT_TRUE(cycle->Serialize(state));
    }
    auto red = Start("red_window");
    ASSERT_TRUE(red);
    red->Run(5);
    EXPECT_EQ(red->SerializeSize(), state.size()) << "every cartridge's states have one size";
    EXPECT_FALSE(red->Unserialize(state));
    EXPECT_TRUE(Logged(*red, "cannot load the state"));
    red->Run(1);
    EXPECT_TRUE(AllPixels(red->LastPicture(), 0xFF0000));
}

TEST_P(Rules, BackupRamIsTheSaveRamAndOutlivesTheRun) {
    // What the front end keeps between runs (RetroArch's .srm file).
    std::vector<uint8_t> saveFile(8192, 0);
    saveFile[0] = 41;
    saveFile[8191] = 0x77;
    for (int run = 0; run < 2; ++run) {
        auto runner = Start("backup_counter", GetParam());
        ASSERT_TRUE(runner);
        std::span<uint8_t> save = runner->Memory(RETRO_MEMORY_SAVE_RAM);
        ASSERT_EQ(save.size(), saveFile.size());
        std::copy(saveFile.begin(), saveFile.end(), save.begin());  // before the first frame, as RetroArch does
        runner->Run(2);
        EXPECT_EQ(runner->Memory(RETRO_MEMORY_SYSTEM_RAM)[0], 42 + 2 * run) << "the cartridge counts its start";
        // The console's reset button keeps the backup RAM.
        runner->Reset();
        runner->Run(2);
        EXPECT_EQ(runner->Memory(RETRO_MEMORY_SYSTEM_RAM)[0], 43 + 2 * run);
        saveFile.assign(save.begin(), save.end());
        EXPECT_EQ(saveFile[0], 43 + 2 * run);
        EXPECT_EQ(saveFile[8191], 0x77);
    }
}

INSTANTIATE_TEST_SUITE_P(LibretroCore, Rules, testing::ValuesIn(BothRules));

// hw_io_mirrors.s writes a VCE port through its mirror at $0200: the chip
// answers (and the cartridge writes its results to RAM), the described I/O page
// stops the run.
struct RulesCase {
    std::string value;
    double fps;
    bool stops;
};

std::ostream& operator<<(std::ostream& out, const RulesCase& c) { return out << c.value; }

class RulesOption : public testing::TestWithParam<RulesCase> {};

TEST_P(RulesOption, ChoosesTheRulesTheConsoleFollows) {
    const RulesCase& c = GetParam();
    auto runner = Start("hw_io_mirrors", c.value);
    ASSERT_TRUE(runner);
    EXPECT_NEAR(runner->AvInfo().timing.fps, c.fps, 1e-9);
    runner->Run(60);
    EXPECT_EQ(Logged(*runner, "IOW-error at 0200 at E103"), c.stops);
    const std::span<uint8_t> ram = runner->Memory(RETRO_MEMORY_SYSTEM_RAM);
    EXPECT_EQ(ram[7], c.stops ? 0x00 : 0xA5);
    EXPECT_EQ(runner->VideoCalls(), 60) << "a stopped console still shows its last frame";
}

INSTANTIATE_TEST_SUITE_P(LibretroCore, RulesOption,
                         testing::Values(RulesCase{"hardware", ChipFrameRate, false},
                                         RulesCase{"described", 60.0, true}));

TEST(LibretroCore, ChangingTheRulesResetsTheConsoleUnderTheNewOnes) {
    auto runner = Start("hw_io_mirrors");
    ASSERT_TRUE(runner);
    runner->Run(30);
    ASSERT_EQ(runner->Memory(RETRO_MEMORY_SYSTEM_RAM)[7], 0xA5);
    EXPECT_FALSE(Logged(*runner, "IOW-error"));

    runner->SetOption(RulesKey, "described");
    runner->Run(5);
    EXPECT_TRUE(Logged(*runner, "IOW-error at 0200 at E103")) << "the cartridge started again";
    EXPECT_EQ(runner->AvInfoUpdates(), 1);
    EXPECT_NEAR(runner->AvInfo().timing.fps, 60.0, 1e-9);

    std::span<uint8_t> ram = runner->Memory(RETRO_MEMORY_SYSTEM_RAM);
    std::fill(ram.begin(), ram.end(), 0);
    runner->SetOption(RulesKey, "hardware");
    runner->Run(30);
    EXPECT_EQ(runner->AvInfoUpdates(), 2);
    EXPECT_NEAR(runner->AvInfo().timing.fps, ChipFrameRate, 1e-9);
    EXPECT_EQ(runner->Memory(RETRO_MEMORY_SYSTEM_RAM)[7], 0xA5);
}

}  // namespace
