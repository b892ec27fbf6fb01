// A small libretro front end for tests: it loads a core with dlopen, answers
// the core's environment calls as a front end would, runs frames, and keeps
// what the core handed out (the last picture, every sound sample).
//
//   RetroRunner::Open      dlopen a core, check its API version, retro_init
//   LoadGame               from a file, as a front end does: the bytes, or the
//                          path alone when the core asks for a full path
//   LoadGamePathOnly       the path and no bytes
//   LoadGameFromMemory     bytes and no path; each load unloads the last game
//   Run(n)                 n calls of retro_run with the buttons set by SetButtons
//   Picture, Audio         the last frame (XRGB8888 as 0xRRGGBB), all samples so far
//   Serialize, Unserialize retro_serialize_size / retro_serialize / retro_unserialize
//   Memory(id)             retro_get_memory_data and _size as one span
//   Option, SetOption      core options, however the core declared them
//                          (SET_VARIABLES, SET_CORE_OPTIONS, SET_CORE_OPTIONS_V2);
//                          a set value reaches the core through GET_VARIABLE
//                          and GET_VARIABLE_UPDATE
//
// The core's callbacks carry no context, so one runner is open at a time;
// the destructor unloads the game, calls retro_deinit and closes the core.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <libretro.h>

class RetroRunner {
public:
    struct Settings {
        // What GET_CORE_OPTIONS_VERSION answers; 0 makes a core fall back to
        // SET_VARIABLES.
        unsigned coreOptionsVersion = 2;
        // Off: pictures are counted, not kept (a benchmark of the core alone).
        bool keepPictures = true;
    };

    struct Picture {
        unsigned width = 0;
        unsigned height = 0;
        size_t pitch = 0;              // bytes a line, as the core gave it
        std::vector<uint32_t> pixels;  // width x height, 0xRRGGBB, lines packed
        uint32_t At(unsigned x, unsigned y) const { return pixels[size_t(y) * width + x]; }
    };

    struct CoreOption {
        std::string description;
        std::vector<std::string> values;
        std::string defaultValue;
    };

    static std::unique_ptr<RetroRunner> Open(const std::string& corePath, std::string& error,
                                             Settings settings);
    static std::unique_ptr<RetroRunner> Open(const std::string& corePath, std::string& error) {
        return Open(corePath, error, Settings{});
    }
    ~RetroRunner();
    RetroRunner(const RetroRunner&) = delete;
    RetroRunner& operator=(const RetroRunner&) = delete;

    bool LoadGame(const std::string& path);
    bool LoadGamePathOnly(const std::string& path);
    bool LoadGameFromMemory(std::span<const uint8_t> bytes);
    void Reset();

    // Buttons of a port as a mask of 1 << RETRO_DEVICE_ID_JOYPAD_*, from the next frame on.
    void SetButtons(unsigned port, uint16_t mask);
    void Run(int frames = 1);

    const Picture& LastPicture() const { return picture_; }
    int VideoCalls() const { return videoCalls_; }
    int DupedFrames() const { return dupedFrames_; }  // video calls with no data
    const std::vector<int16_t>& Audio() const { return audio_; }  // interleaved left, right
    void ClearAudio() { audio_.clear(); }
    int PolledFrames() const { return polledFrames_; }  // frames that called input_poll
    retro_pixel_format PixelFormat() const { return pixelFormat_; }
    const std::vector<std::string>& LogLines() const { return log_; }

    retro_system_info SystemInfo() const;
    retro_system_av_info AvInfo() const { return avInfo_; }  // as loaded, then as the core updated it
    int AvInfoUpdates() const { return avInfoUpdates_; }

    size_t SerializeSize() const;
    bool Serialize(std::vector<uint8_t>& out) const;
    bool Unserialize(std::span<const uint8_t> state);

    std::span<uint8_t> Memory(unsigned id) const;

    const CoreOption* Option(const std::string& key) const;
    void SetOption(const std::string& key, const std::string& value);

private:
    struct Api;
    RetroRunner() = default;
    bool LoadGameInfo(const retro_game_info& info);  // unloads the last game first
    void UnloadGame();
    bool Environment(unsigned cmd, void* data);
    void Video(const void* data, unsigned width, unsigned height, size_t pitch);

    static bool EnvironmentThunk(unsigned cmd, void* data);
    static void VideoThunk(const void* data, unsigned width, unsigned height, size_t pitch);
    static void AudioSampleThunk(int16_t left, int16_t right);
    static size_t AudioBatchThunk(const int16_t* data, size_t frames);
    static void InputPollThunk();
    static int16_t InputStateThunk(unsigned port, unsigned device, unsigned index, unsigned id);
    static void LogThunk(retro_log_level level, const char* format, ...);

    void* handle_ = nullptr;
    std::unique_ptr<Api> api_;
    Settings settings_;
    bool gameLoaded_ = false;
    std::vector<uint8_t> gameBytes_;  // kept while loaded: a core may keep the pointer
    std::string gamePath_;

    retro_pixel_format pixelFormat_ = RETRO_PIXEL_FORMAT_0RGB1555;
    retro_system_av_info avInfo_{};
    int avInfoUpdates_ = 0;
    Picture picture_;
    int videoCalls_ = 0;
    int dupedFrames_ = 0;
    std::vector<int16_t> audio_;
    uint16_t buttons_[2] = {0, 0};
    int polledFrames_ = 0;
    bool polledThisFrame_ = false;
    std::vector<std::string> log_;

    std::map<std::string, CoreOption> options_;
    std::map<std::string, std::string> values_;
    bool optionsChanged_ = false;
    std::string valueHandedOut_;  // GET_VARIABLE's answer lives until the next call
};
