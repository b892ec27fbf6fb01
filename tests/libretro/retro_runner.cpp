/*
 * Plays the front end's part towards a libretro core loaded as a shared library. Open resolves the
 * core's entry points and registers static thunks; the core then calls back into them from inside
 * its own calls, and each thunk reaches the open runner through the shared pointer current.
 * Environment answers the core's questions and records its options, while the picture, sound and
 * input callbacks fill or read the runner's buffers. A runner must be opened before a game is
 * loaded, and a game loaded before frames are run.
 */
#include "libretro/retro_runner.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Set before the core's first chance to call back and cleared last in the destructor, because the
// thunks use it without a null check.
RetroRunner* current = nullptr;  // the open runner: the callbacks' context

// F is deduced from the Api field passed in, so the symbol takes the signature declared there;
// dlsym itself knows nothing of types.
template <typename F>
bool Resolve(void* handle, const char* name, F& function, std::string& error) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) {
        error = std::string("the core has no ") + name;
        return false;
    }
    return true;
}

// RGB565 or 0RGB1555 as 0xRRGGBB.
uint32_t ToRgb16(retro_pixel_format format, const uint8_t* p) {
    // Copied rather than cast, since a byte pointer promises no 2-byte alignment.
    uint16_t v;
    std::memcpy(&v, p, 2);
    if (format == RETRO_PIXEL_FORMAT_RGB565) {
        // Scaling by 255/31 and 255/63 maps a full channel to exactly 255. For example 0x8410
        // splits into 16, 32, 16 and becomes 131, 129, 131, or 0x838183.
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
    }
    // The top bit is dropped, so 0x7FFF and 0xFFFF both give white.
    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
}

}  // namespace

// One pointer for each entry point the runner needs. Open stores the table in api_ only when all
// of them resolved, so the methods call through it unchecked.
struct RetroRunner::Api {
    void (*init)();
    void (*deinit)();
    unsigned (*apiVersion)();
    void (*getSystemInfo)(retro_system_info*);
    void (*getSystemAvInfo)(retro_system_av_info*);
    void (*setEnvironment)(retro_environment_t);
    void (*setVideoRefresh)(retro_video_refresh_t);
    void (*setAudioSample)(retro_audio_sample_t);
    void (*setAudioSampleBatch)(retro_audio_sample_batch_t);
    void (*setInputPoll)(retro_input_poll_t);
    void (*setInputState)(retro_input_state_t);
    void (*reset)();
    void (*run)();
    size_t (*serializeSize)();
    bool (*serialize)(void*, size_t);
    bool (*unserialize)(const void*, size_t);
    bool (*loadGame)(const retro_game_info*);
    void (*unloadGame)();
    void* (*getMemoryData)(unsigned);
    size_t (*getMemorySize)(unsigned);
};

std::unique_ptr<RetroRunner> RetroRunner::Open(const std::string& corePath, std::string& error,
                                               Settings settings) {
    // A failed Open never sets current, so another attempt may follow it.
    if (current) {
        error = "another core is open";
        return nullptr;
    }
    std::unique_ptr<RetroRunner> runner(new RetroRunner);
    runner->settings_ = std::move(settings);
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a test; RTLD_LOCAL
    // keeps the core's symbols out of later lookups by other libraries.
    runner->handle_ = dlopen(corePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!runner->handle_) {
        error = dlerror();
        return nullptr;
    }
    auto api = std::make_unique<Api>();
    void* h = runner->handle_;
    // The chain stops at the first missing symbol, so error names that one.
    if (!Resolve(h, "retro_init", api->init, error) || !Resolve(h, "retro_deinit", api->deinit, error) ||
        !Resolve(h, "retro_api_version", api->apiVersion, error) ||
        !Resolve(h, "retro_get_system_info", api->getSystemInfo, error) ||
        !Resolve(h, "retro_get_system_av_info", api->getSystemAvInfo, error) ||
        !Resolve(h, "retro_set_environment", api->setEnvironment, error) ||
        !Resolve(h, "retro_set_video_refresh", api->setVideoRefresh, error) ||
        !Resolve(h, "retro_set_audio_sample", api->setAudioSample, error) ||
        !Resolve(h, "retro_set_audio_sample_batch", api->setAudioSampleBatch, error) ||
        !Resolve(h, "retro_set_input_poll", api->setInputPoll, error) ||
        !Resolve(h, "retro_set_input_state", api->setInputState, error) ||
        !Resolve(h, "retro_reset", api->reset, error) || !Resolve(h, "retro_run", api->run, error) ||
        !Resolve(h, "retro_serialize_size", api->serializeSize, error) ||
        !Resolve(h, "retro_serialize", api->serialize, error) ||
        !Resolve(h, "retro_unserialize", api->unserialize, error) ||
        !Resolve(h, "retro_load_game", api->loadGame, error) ||
        !Resolve(h, "retro_unload_game", api->unloadGame, error) ||
        !Resolve(h, "retro_get_memory_data", api->getMemoryData, error) ||
        !Resolve(h, "retro_get_memory_size", api->getMemorySize, error)) {
        // api_ is still empty here and the destructor then does nothing, so the library has to be
        // closed by hand.
        dlclose(h);
        runner->handle_ = nullptr;
        return nullptr;
    }
    if (api->apiVersion() != RETRO_API_VERSION) {
        // Built before dlclose, as it calls into the core once more.
        error = "the core's API version is " + std::to_string(api->apiVersion());
        dlclose(h);
        runner->handle_ = nullptr;
        return nullptr;
    }
    runner->api_ = std::move(api);
    // Must come before setEnvironment: a core may call the environment callback while it is being
    // registered.
    current = runner.get();
    // The order RetroArch uses: the environment first, then init, then the rest.
    runner->api_->setEnvironment(EnvironmentThunk);
    runner->api_->init();
    runner->api_->setVideoRefresh(VideoThunk);
    runner->api_->setAudioSample(AudioSampleThunk);
    runner->api_->setAudioSampleBatch(AudioBatchThunk);
    runner->api_->setInputPoll(InputPollThunk);
    runner->api_->setInputState(InputStateThunk);
    return runner;
}

// An empty api_ means Open gave up and has already cleaned up. Otherwise the game goes first, then
// the core, then its code; current stays set until the end because unloading and deinit may still
// log or ask something.
RetroRunner::~RetroRunner() {
    if (!api_)
        return;
    UnloadGame();
    api_->deinit();
    dlclose(handle_);
    current = nullptr;
}

bool RetroRunner::LoadGame(const std::string& path) {
    if (SystemInfo().need_fullpath)
        return LoadGamePathOnly(path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    gameBytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    gamePath_ = path;
    // The info points into members, not locals, so the path and bytes outlive this call.
    return LoadGameInfo({gamePath_.c_str(), gameBytes_.data(), gameBytes_.size(), nullptr});
}

bool RetroRunner::LoadGamePathOnly(const std::string& path) {
    gameBytes_.clear();
    gamePath_ = path;
    return LoadGameInfo({gamePath_.c_str(), nullptr, 0, nullptr});
}

bool RetroRunner::LoadGameFromMemory(std::span<const uint8_t> bytes) {
    gameBytes_.assign(bytes.begin(), bytes.end());
    gamePath_.clear();
    return LoadGameInfo({nullptr, gameBytes_.data(), gameBytes_.size(), nullptr});
}

// A refused load leaves no game loaded. The AV info is asked for only after success, and replaces
// whatever the core sent through the environment during the load.
bool RetroRunner::LoadGameInfo(const retro_game_info& info) {
    UnloadGame();
    if (!api_->loadGame(&info))
        return false;
    gameLoaded_ = true;
    api_->getSystemAvInfo(&avInfo_);
    return true;
}

// The flag keeps unload calls paired with successful loads, so calling this with no game does
// nothing.
void RetroRunner::UnloadGame() {
    if (gameLoaded_)
        api_->unloadGame();
    gameLoaded_ = false;
}

void RetroRunner::Reset() { api_->reset(); }

// Ports beyond the two in buttons_ are ignored. A mask holds until it is set again.
void RetroRunner::SetButtons(unsigned port, uint16_t mask) {
    if (port < std::size(buttons_))
        buttons_[port] = mask;
}

void RetroRunner::Run(int frames) {
    for (int i = 0; i < frames; ++i) {
        polledThisFrame_ = false;
        api_->run();
        // Adds 0 or 1 however often the core polled within the frame.
        polledFrames_ += polledThisFrame_;
    }
}

retro_system_info RetroRunner::SystemInfo() const {
    retro_system_info info{};
    api_->getSystemInfo(&info);
    return info;
}

size_t RetroRunner::SerializeSize() const { return api_->serializeSize(); }

bool RetroRunner::Serialize(std::vector<uint8_t>& out) const {
    // The buffer takes the size the core reports at this moment; out is overwritten even if the
    // core then fails.
    out.assign(api_->serializeSize(), 0);
    return api_->serialize(out.data(), out.size());
}

bool RetroRunner::Unserialize(std::span<const uint8_t> state) {
    return api_->unserialize(state.data(), state.size());
}

// The span views the core's own memory, so writes through it change the running game. A null
// pointer gives an empty span whatever size is reported.
std::span<uint8_t> RetroRunner::Memory(unsigned id) const {
    auto* data = static_cast<uint8_t*>(api_->getMemoryData(id));
    size_t size = api_->getMemorySize(id);
    if (!data)
        return {};
    return {data, size};
}

// Null for an undeclared key. Map entries are never erased and do not move, so the pointer lasts
// as long as the runner; a new declaration changes what it shows.
const RetroRunner::CoreOption* RetroRunner::Option(const std::string& key) const {
    auto it = options_.find(key);
    return it == options_.end() ? nullptr : &it->second;
}

// The value is not checked against the declared ones, and the change flag is raised even if the
// value is the same.
void RetroRunner::SetOption(const std::string& key, const std::string& value) {
    values_[key] = value;
    optionsChanged_ = true;
}

namespace {

// A template because the version 1 and version 2 definitions are different structs sharing the
// members used here. A null key ends the list, and a null list adds nothing.
template <typename Definition>
void AddDefinitions(const Definition* definitions, std::map<std::string, RetroRunner::CoreOption>& options,
                    std::map<std::string, std::string>& values) {
    for (const Definition* d = definitions; d && d->key; ++d) {
        RetroRunner::CoreOption option;
        option.description = d->desc ? d->desc : "";
        for (const retro_core_option_value* v = d->values; v->value; ++v)
            option.values.push_back(v->value);
        // With no default given, values "off" and "on" yield "off"; no values at all yield an
        // empty string.
        option.defaultValue = d->default_value ? d->default_value
                              : option.values.empty() ? ""
                                                      : option.values.front();
        // try_emplace keeps a value that is already there, so declaring an option again does not
        // undo SetOption.
        values.try_emplace(d->key, option.defaultValue);
        options[d->key] = std::move(option);
    }
}

}  // namespace

// The return value is part of the answer: false tells the core that a command is unsupported, and
// it may then try an older one.
bool RetroRunner::Environment(unsigned cmd, void* data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        // Cores may ask about bitmasks with a null pointer and go by the return value alone.
        if (data)
            *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        auto format = *static_cast<const retro_pixel_format*>(data);
        // A refused format leaves the previous one in force.
        if (format != RETRO_PIXEL_FORMAT_0RGB1555 && format != RETRO_PIXEL_FORMAT_XRGB8888 &&
            format != RETRO_PIXEL_FORMAT_RGB565)
            return false;
        pixelFormat_ = format;
        return true;
    }
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback*>(data)->log = LogThunk;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        log_.push_back(std::string("message: ") + static_cast<const retro_message*>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        *static_cast<unsigned*>(data) = settings_.coreOptionsVersion;
        return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        for (auto* v = static_cast<const retro_variable*>(data); v && v->key; ++v) {
            // "Description; first|second|...", the first value the default.
            std::string text = v->value;
            CoreOption option;
            size_t semicolon = text.find("; ");
            option.description = text.substr(0, semicolon);
            std::string list = semicolon == std::string::npos ? "" : text.substr(semicolon + 2);
            // For "Speed; slow|fast" the list is "slow|fast": the bar at 4 yields "slow", then
            // start 5 yields "fast" and start becomes 10, past the size of 9. The <= lets an empty
            // list still yield one empty value, so front() below is valid.
            for (size_t start = 0; start <= list.size();) {
                size_t bar = list.find('|', start);
                if (bar == std::string::npos)
                    bar = list.size();
                option.values.push_back(list.substr(start, bar - start));
                start = bar + 1;
            }
            option.defaultValue = option.values.front();
            values_.try_emplace(v->key, option.defaultValue);
            options_[v->key] = std::move(option);
        }
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
        if (settings_.coreOptionsVersion < 1)
            return false;
        AddDefinitions(static_cast<const retro_core_option_definition*>(data), options_, values_);
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL:
        if (settings_.coreOptionsVersion < 1)
            return false;
        // Only the US English definitions are read.
        AddDefinitions(static_cast<const retro_core_options_intl*>(data)->us, options_, values_);
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
        if (settings_.coreOptionsVersion < 2)
            return false;
        AddDefinitions(static_cast<const retro_core_options_v2*>(data)->definitions, options_, values_);
        return false;  // accepted; this front end shows no categories
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL:
        if (settings_.coreOptionsVersion < 2)
            return false;
        AddDefinitions(static_cast<const retro_core_options_v2_intl*>(data)->us->definitions, options_, values_);
        // As above, the definitions have been taken by now; false reports only the lack of
        // categories, unlike the false for a low version.
        return false;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY:
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* variable = static_cast<retro_variable*>(data);
        auto it = values_.find(variable->key);
        if (it == values_.end()) {
            variable->value = nullptr;
            return false;
        }
        // The copy keeps the core's pointer steady if SetOption later changes the map's string.
        valueHandedOut_ = it->second;
        variable->value = valueHandedOut_.c_str();
        return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = optionsChanged_;
        // Asking clears the flag, so several SetOption calls before one query are reported as a
        // single update.
        optionsChanged_ = false;
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        avInfo_ = *static_cast<const retro_system_av_info*>(data);
        ++avInfoUpdates_;
        return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        // Replaces the geometry alone; timing stays, and avInfoUpdates_ does not count it.
        avInfo_.geometry = *static_cast<const retro_game_geometry*>(data);
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
    case RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS:
        return true;
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
        *static_cast<unsigned*>(data) = RETRO_LANGUAGE_ENGLISH;
        return true;
    default:
        return false;
    }
}

void RetroRunner::Video(const void* data, unsigned width, unsigned height, size_t pitch) {
    ++videoCalls_;
    // Null data means the last frame is repeated, so picture_ is left as it was.
    if (!data) {
        ++dupedFrames_;
        return;
    }
    if (!settings_.keepPictures)
        return;
    picture_.width = width;
    picture_.height = height;
    picture_.pitch = pitch;
    picture_.pixels.resize(size_t(width) * height);
    for (unsigned y = 0; y < height; ++y) {
        auto* line = static_cast<const uint8_t*>(data) + y * pitch;
        uint32_t* out = picture_.pixels.data() + size_t(y) * width;
        if (pixelFormat_ == RETRO_PIXEL_FORMAT_XRGB8888) {
            std::memcpy(out, line, size_t(width) * 4);
            // The top byte carries no colour and may hold anything; clearing it lets tests compare
            // with plain 0xRRGGBB.
            for (unsigned x = 0; x < width; ++x)
                out[x] &= 0xFFFFFF;
        } else {
            for (unsigned x = 0; x < width; ++x)
                out[x] = ToRgb16(pixelFormat_, line + 2 * x);
        }
    }
}

bool RetroRunner::EnvironmentThunk(unsigned cmd, void* data) { return current->Environment(cmd, data); }

void RetroRunner::VideoThunk(const void* data, unsigned width, unsigned height, size_t pitch) {
    current->Video(data, width, height, pitch);
}

void RetroRunner::AudioSampleThunk(int16_t left, int16_t right) {
    current->audio_.push_back(left);
    current->audio_.push_back(right);
}

size_t RetroRunner::AudioBatchThunk(const int16_t* data, size_t frames) {
    // A frame is one left and right pair, so 3 frames append 6 values. Returning frames tells the
    // core that all were taken.
    current->audio_.insert(current->audio_.end(), data, data + 2 * frames);
    return frames;
}

void RetroRunner::InputPollThunk() { current->polledThisFrame_ = true; }

int16_t RetroRunner::InputStateThunk(unsigned port, unsigned device, unsigned index, unsigned id) {
    // The mask strips the subclass bits, so specialised joypads are answered as plain ones.
    if (port >= std::size(current->buttons_) || (device & RETRO_DEVICE_MASK) != RETRO_DEVICE_JOYPAD || index != 0)
        return 0;
    uint16_t mask = current->buttons_[port];
    // Tested before the range check below, which would answer 0 for this id. The cast keeps all 16
    // bits, so the result is negative when button 15 is held.
    if (id == RETRO_DEVICE_ID_JOYPAD_MASK)
        return int16_t(mask);
    // With mask 0x0009, ids 0 and 3 read 1 and id 1 reads 0.
    return id < 16 ? (mask >> id) & 1 : 0;
}

void RetroRunner::LogThunk(retro_log_level level, const char* format, ...) {
    static const char* const levels[] = {"debug", "info", "warn", "error"};
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Levels above 3 are labelled as errors, which keeps the index inside the table.
    std::string line = std::string(levels[level < 4 ? level : 3]) + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    current->log_.push_back(std::move(line));
}
