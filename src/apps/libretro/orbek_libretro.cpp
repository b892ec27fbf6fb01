// orbek_libretro: the console as a libretro core, for RetroArch and the other
// libretro front ends. One game at a time; the front end calls retro_run once
// a frame and takes the picture and the frame's sound through its callbacks.
//
//   picture   the console's frame at its own size (up to 320 x 240, under the
//             chip's rules 256 to 512 x 240), as XRGB8888 from the 3-3-2 pixel
//             bytes (pixel_conversion.h), shown at 4:3
//   sound     under the chip's rules the frame's own 48 kHz 16-bit stereo
//             (LastSound); under the described ones the PSG mixed at 11025 Hz,
//             8-bit mono as the console makes it, handed over as 16-bit stereo
//   pad       RetroPad 1: D-pad, A = button I, B = button II, Select, Start = Run
//   options   "orbek_rules": the chip's rules (the default) or the described
//             ones; a change switches the console off and on again, as the
//             front end's reset does, cartridge and backup RAM kept
//   memory    save RAM = the backup RAM page, system RAM = the work RAM
//   states    the console's save state and the sound's fraction of a sample:
//             one size for every cartridge, so rewind and run-ahead work
//
// Under the described rules the pad is dead until a front end wakes it (the
// desktop's H key); a libretro front end has no such key, so every frame asks
// for it and the pad is live from the game's first pad write.
#include <libretro.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "apps/libretro/pixel_conversion.h"
#include "core/cartridge.h"
#include "core/console.h"
#include "core/memory_map.h"
#include "core/save_state.h"
#include "sound/chip_psg.h"
#include "sound/mixer.h"
#include "video/frame_buffer.h"
#include "video/vdc_hardware.h"

namespace {

constexpr const char* RulesKey = "orbek_rules";
constexpr const char* RulesChip = "hardware";
constexpr const char* RulesDescribed = "described";

// The chip's CPU clock (twice the NTSC colour subcarrier): a line is LineClocks
// of it, a frame HwFrameLines lines. The described rules run 60 frames a second.
constexpr double ChipClockHz = 7159090.0;
constexpr double DescribedFrameRate = 60.0;
// The described rules' mixer plays 11025 Hz mono (sent as stereo); the
// chip's PSG gives each frame's own 48 kHz stereo samples.
constexpr unsigned SampleRate = 11025;
unsigned SampleRateOf(Rules rules) { return rules == Rules::Chip ? ChipPsgOutputRate : SampleRate; }
// Enough for one frame at the lowest frame rate the core reports.
constexpr size_t MaxFrameSamples = SampleRate / 50 + 1;

struct Core {
    retro_environment_t environment = nullptr;
    retro_video_refresh_t video = nullptr;
    retro_audio_sample_batch_t audioBatch = nullptr;
    retro_input_poll_t inputPoll = nullptr;
    retro_input_state_t inputState = nullptr;
    retro_log_printf_t log = nullptr;
    bool inputBitmasks = false;

    std::unique_ptr<Console> console;
    std::vector<uint8_t> image;  // the cartridge file, for switching the console on again
    Rules rules = Rules::Chip;
    bool stopReported = false;
    double samplesOwed = 0;  // fraction of a sample carried to the next frame
    size_t stateSize = 0;
    std::vector<uint8_t> state;  // serialize's scratch, sized once at load

    uint32_t pixels[HwPictureMaxWidth * FrameLines];
    uint8_t mixed[MaxFrameSamples];
    int16_t audio[2 * MaxFrameSamples];
};
Core core;

void Log(retro_log_level level, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (core.log)
        core.log(level, "%s", text);
    else
        std::fprintf(stderr, "orbek_libretro: %s", text);
}

double FrameRate(Rules rules) {
    return rules == Rules::Chip ? ChipClockHz / (double(LineClocks) * HwFrameLines) : DescribedFrameRate;
}

// The option's value, or the default (the chip's rules) when the front end has none.
Rules RulesOption() {
    retro_variable variable{RulesKey, nullptr};
    if (core.environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value &&
        std::strcmp(variable.value, RulesDescribed) == 0)
        return Rules::Described;
    return Rules::Chip;
}

void DeclareOptions() {
    static retro_core_option_v2_definition definitions[] = {
        {RulesKey, "Console rules", nullptr,
         "The real chips' behaviour, which today's homebrew relies on, or the rules this program has always "
         "described, which classic HuC programs run on. Changing it switches the console off and on.",
         nullptr, nullptr,
         {{RulesChip, "Hardware"}, {RulesDescribed, "Described rules"}, {nullptr, nullptr}},
         RulesChip},
        {},
    };
    static retro_core_options_v2 options{nullptr, definitions};
    static retro_variable variables[] = {
        {RulesKey, "Console rules (switches the console off and on); hardware|described"},
        {nullptr, nullptr},
    };
    unsigned version = 0;
    if (core.environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 2)
        core.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
    else
        core.environment(RETRO_ENVIRONMENT_SET_VARIABLES, variables);
}

void DeclareInputs() {
    static const retro_input_descriptor descriptors[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "I"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "II"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Select"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Run"},
        {0, 0, 0, 0, nullptr},
    };
    core.environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
}

// RetroPad buttons to the console's, in pad bit order.
constexpr struct {
    unsigned id;
    uint8_t pad;
} ButtonMap[] = {
    {RETRO_DEVICE_ID_JOYPAD_A, PadI},          {RETRO_DEVICE_ID_JOYPAD_B, PadII},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, PadSelect}, {RETRO_DEVICE_ID_JOYPAD_START, PadRun},
    {RETRO_DEVICE_ID_JOYPAD_UP, PadUp},        {RETRO_DEVICE_ID_JOYPAD_RIGHT, PadRight},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, PadDown},    {RETRO_DEVICE_ID_JOYPAD_LEFT, PadLeft},
};

uint8_t ReadPad() {
    core.inputPoll();
    uint32_t held = 0;
    if (core.inputBitmasks) {
        held = uint16_t(core.inputState(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK));
    } else {
        for (const auto& button : ButtonMap)
            if (core.inputState(0, RETRO_DEVICE_JOYPAD, 0, button.id))
                held |= 1u << button.id;
    }
    uint8_t pad = 0;
    for (const auto& button : ButtonMap)
        if (held & (1u << button.id))
            pad |= button.pad;
    return pad;
}

void ConsoleLog(void*, const char* line) { Log(RETRO_LOG_INFO, "%s\n", line); }

const char* ProblemText(CartridgeProblem problem) {
    switch (problem) {
    case CartridgeProblem::NoPage:
        return "the image holds no ROM page";
    case CartridgeProblem::TooManyPages:
        return "the image has more pages than the console can map";
    case CartridgeProblem::NoMemory:
        return "no memory for the image";
    default:
        return "";
    }
}

// Switches the console on under the given rules: a fresh machine with the
// cartridge in and the backup RAM as it was. A console has no reset button,
// so this is also the front end's reset. The machine is made in the place of
// the last one: the front end keeps pointers into its memory (save RAM,
// system RAM) for as long as the game is loaded.
bool SwitchOn(Rules rules) {
    Console* console = core.console.get();
    uint8_t backup[PageSize];
    std::memcpy(backup, BackupRam(*console).data(), sizeof backup);
    console->~Console();
    new (console) Console(ConsoleOptions{.rules = rules});
    console->log = {ConsoleLog, nullptr};
    console->renderEnabled = true;
    std::memcpy(BackupRam(*console).data(), backup, sizeof backup);
    if (const CartridgeProblem problem = LoadCartridge(*console, core.image); problem != CartridgeProblem::None) {
        Log(RETRO_LOG_ERROR, "cannot load the cartridge: %s\n", ProblemText(problem));
        return false;
    }
    ResetConsole(*console);
    core.rules = rules;
    core.stopReported = false;
    core.samplesOwed = 0;
    return true;
}

void SendPicture() {
    const FramePicture picture = LastFrame(*core.console);
    const int width = std::min(picture.width, HwPictureMaxWidth);
    const int lines = std::min(picture.lines, FrameLines);
    for (int y = 0; y < lines; ++y) {
        const uint8_t* in = picture.pixels + size_t(y) * picture.pitch;
        ConvertToXrgb(in, core.pixels + size_t(y) * width, size_t(width));
    }
    core.video(core.pixels, unsigned(width), unsigned(lines), size_t(width) * sizeof(uint32_t));
}

void SendBatch(const int16_t* samples, size_t count) {
    for (size_t sent = 0; sent < count;) {
        const size_t taken = core.audioBatch(samples + 2 * sent, count - sent);
        if (taken == 0)
            break;
        sent += taken;
    }
}

void SendSound() {
    if (core.rules == Rules::Chip) {
        const std::span<const int16_t> sound = LastSound(*core.console).samples;
        SendBatch(sound.data(), sound.size() / 2);
        return;
    }
    core.samplesOwed += SampleRate / FrameRate(core.rules);
    const size_t count = std::min(size_t(core.samplesOwed), MaxFrameSamples);
    core.samplesOwed -= double(count);
    // A stopped console runs no more: its frames are silent.
    if (Stopped(*core.console))
        std::memset(core.mixed, 128, count);
    else
        psg_mix(core.console->psg, core.mixed, count);
    for (size_t i = 0; i < count; ++i) {
        const int16_t sample = int16_t((int(core.mixed[i]) - 128) * 256);
        core.audio[2 * i] = sample;
        core.audio[2 * i + 1] = sample;
    }
    SendBatch(core.audio, count);
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t environment) {
    core.environment = environment;
    DeclareOptions();
    bool noGame = false;
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { core.video = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) { core.audioBatch = callback; }
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { core.inputPoll = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { core.inputState = callback; }

RETRO_API void retro_init() {
    retro_log_callback log{};
    core.log = core.environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
    core.inputBitmasks = core.environment(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, nullptr);
}

RETRO_API void retro_deinit() { core.console.reset(); }

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = {};
    info->library_name = "Orbek";
    info->library_version = ORBEK_VERSION;
    info->valid_extensions = "pce|rom";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    *info = {};
    // The width most games choose; frames of other widths are shown at 4:3 too.
    info->geometry.base_width = 256;
    info->geometry.base_height = FrameLines;
    info->geometry.max_width = HwPictureMaxWidth;
    info->geometry.max_height = FrameLines;
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = FrameRate(core.rules);
    info->timing.sample_rate = SampleRateOf(core.rules);
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    if (!game)
        return false;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!core.environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        Log(RETRO_LOG_ERROR, "the front end does not take XRGB8888 pictures\n");
        return false;
    }
    if (game->data) {
        const auto* bytes = static_cast<const uint8_t*>(game->data);
        core.image.assign(bytes, bytes + game->size);
    } else if (!game->path || !ReadFile(game->path, core.image)) {
        Log(RETRO_LOG_ERROR, "cannot read %s\n", game->path ? game->path : "the game");
        return false;
    }
    core.console = std::make_unique<Console>();
    if (!SwitchOn(RulesOption())) {
        retro_unload_game();
        return false;
    }
    DeclareInputs();
    SaveMachineState(*core.console, core.state);
    core.stateSize = core.state.size();
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game() {
    core.console.reset();
    core.image = {};
    core.stateSize = 0;
}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API void retro_reset() {
    if (core.console && !SwitchOn(core.rules))
        core.environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

RETRO_API void retro_run() {
    bool changed = false;
    if (core.environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed) {
        const Rules rules = RulesOption();
        if (rules != core.rules) {
            if (!SwitchOn(rules)) {
                core.environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
                return;
            }
            retro_system_av_info info;
            retro_get_system_av_info(&info);
            core.environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &info);
        }
    }

    SetInput(*core.console, {.pad = ReadPad(), .wake = true, .stop = false});
    RunFrame(*core.console);
    if (Stopped(*core.console) && !core.stopReported) {
        core.stopReported = true;
        // The trap opcode stops the run without a message.
        const std::string message = StopMessage(*core.console);
        if (message.empty()) {
            Log(RETRO_LOG_INFO, "the program stopped the console\n");
        } else {
            Log(RETRO_LOG_WARN, "the console stopped: %s", message.c_str());
            retro_message shown{message.c_str(), 600};
            core.environment(RETRO_ENVIRONMENT_SET_MESSAGE, &shown);
        }
    }
    SendPicture();
    SendSound();
}

// A state: the console's, then the fraction of a sample the sound owes, so
// that a state put back plays the same samples again.
RETRO_API size_t retro_serialize_size() { return core.console ? core.stateSize + sizeof core.samplesOwed : 0; }

RETRO_API bool retro_serialize(void* data, size_t size) {
    if (!core.console || size < retro_serialize_size())
        return false;
    SaveMachineState(*core.console, core.state);
    if (core.state.size() != core.stateSize)
        return false;
    auto* out = static_cast<uint8_t*>(data);
    std::memcpy(out, core.state.data(), core.stateSize);
    std::memcpy(out + core.stateSize, &core.samplesOwed, sizeof core.samplesOwed);
    return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!core.console || size < retro_serialize_size())
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    double samplesOwed;
    std::memcpy(&samplesOwed, in + core.stateSize, sizeof samplesOwed);
    if (!(samplesOwed >= 0 && samplesOwed < 1)) {
        Log(RETRO_LOG_ERROR, "cannot load the state: it is not one of this core's\n");
        return false;
    }
    std::string error;
    if (!LoadMachineState(*core.console, {in, core.stateSize}, error)) {
        Log(RETRO_LOG_ERROR, "cannot load the state: %s\n", error.c_str());
        return false;
    }
    core.samplesOwed = samplesOwed;
    core.stopReported = Stopped(*core.console);
    return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API void* retro_get_memory_data(unsigned id) {
    if (!core.console)
        return nullptr;
    switch (id) {
    case RETRO_MEMORY_SAVE_RAM:
        return BackupRam(*core.console).data();
    case RETRO_MEMORY_SYSTEM_RAM:
        return SystemRam(*core.console).data();
    default:
        return nullptr;
    }
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    if (!core.console)
        return 0;
    switch (id) {
    case RETRO_MEMORY_SAVE_RAM:
        return BackupRam(*core.console).size();
    case RETRO_MEMORY_SYSTEM_RAM:
        return SystemRam(*core.console).size();
    default:
        return 0;
    }
}
