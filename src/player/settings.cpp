#include "player/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/safe_file.h"

namespace player {

namespace {

// The inputs' table names in the file.
constexpr const char* BindingKeys[PadInputCount] = {"i",    "ii",   "select", "run",     "up",
                                                    "down", "left", "right",  "turbo_i", "turbo_ii"};

constexpr const char* ScalingNames[] = {"integer", "stretch", "4:3"};

// Window sizes beyond this are a broken file, not a monitor.
constexpr int64_t WindowSizeMax = 16384;

template <typename T>
void ReadInt(const toml::node_view<const toml::node> node, T& value, int64_t low, int64_t high) {
    if (const auto v = node.value_exact<int64_t>(); v && *v >= low && *v <= high)
        value = static_cast<T>(*v);
}

void ReadBool(const toml::node_view<const toml::node> node, bool& value) {
    if (const auto v = node.value_exact<bool>())
        value = *v;
}

void ReadString(const toml::node_view<const toml::node> node, std::string& value) {
    if (const auto v = node.value_exact<std::string>())
        value = *v;
}

void ReadBinding(const toml::node_view<const toml::node> node, InputBinding& binding) {
    if (!node.is_table())
        return;
    // At most two keys, all names; anything else keeps the default keys.
    if (const toml::array* keys = node["keys"].as_array(); keys && keys->size() <= binding.keys.size()) {
        InputBinding read{};
        size_t count = 0;
        for (const toml::node& key : *keys)
            if (const auto name = key.value_exact<std::string>())
                read.keys[count++] = *name;
        if (count == keys->size())
            binding.keys = read.keys;
    }
    ReadString(node["button"], binding.button);
}

void Apply(const toml::table& file, Settings& s) {
    ReadInt(file["window"]["width"], s.window_width, 1, WindowSizeMax);
    ReadInt(file["window"]["height"], s.window_height, 1, WindowSizeMax);

    const auto skip = file["view"]["frame_skip"].value_exact<int64_t>();
    if (skip && (*skip == 0 || *skip == 1 || *skip == 4))
        s.frame_skip = static_cast<int32_t>(*skip);
    ReadBool(file["view"]["vsync"], s.vsync);
    ReadInt(file["view"]["zoom"], s.zoom, 1, 2);
    if (const auto scaling = file["view"]["scaling"].value_exact<std::string>())
        for (size_t i = 0; i < std::size(ScalingNames); ++i)
            if (*scaling == ScalingNames[i])
                s.scaling = static_cast<ScalingMode>(i);

    ReadBool(file["options"]["sound"], s.sound);
    ReadBool(file["options"]["joystick"], s.joystick);
    ReadBool(file["options"]["hardware_mode"], s.hardware_mode);
    if (const toml::array* crcs = file["options"]["hardware_cartridges"].as_array()) {
        s.hardware_cartridges.clear();
        for (const toml::node& entry : *crcs)
            if (const auto hex = entry.value_exact<std::string>(); hex && hex->size() == 8 &&
                                                                   hex->find_first_not_of("0123456789ABCDEFabcdef") ==
                                                                       std::string::npos)
                s.hardware_cartridges.push_back(static_cast<uint32_t>(std::strtoul(hex->c_str(), nullptr, 16)));
    }

    ReadInt(file["input"]["turbo_rate"], s.turbo_rate, TurboRateMin, TurboRateMax);
    for (int i = 0; i < PadInputCount; ++i)
        ReadBinding(file["input"][BindingKeys[i]], s.bindings[i]);

    if (const toml::array* recent = file["files"]["recent_cartridges"].as_array()) {
        s.recent_cartridges.clear();
        for (const toml::node& entry : *recent)
            if (const auto path = entry.value_exact<std::string>();
                path && !path->empty() && s.recent_cartridges.size() < RecentCartridgesMax &&
                std::find(s.recent_cartridges.begin(), s.recent_cartridges.end(), *path) == s.recent_cartridges.end())
                s.recent_cartridges.push_back(*path);
    }
    ReadString(file["files"]["last_folder"], s.last_folder);
    ReadInt(file["files"]["state_slot"], s.state_slot, 1, 9);
}

toml::table ToTable(const Settings& s) {
    toml::table bindings;
    bindings.insert("turbo_rate", s.turbo_rate);
    for (int i = 0; i < PadInputCount; ++i) {
        toml::array keys;
        for (const std::string& key : s.bindings[i].keys)
            if (!key.empty())
                keys.push_back(key);
        bindings.insert(BindingKeys[i], toml::table{{"keys", keys}, {"button", s.bindings[i].button}});
    }
    toml::array recent;
    for (const std::string& path : s.recent_cartridges)
        recent.push_back(path);
    toml::array crcs;
    for (const uint32_t crc : s.hardware_cartridges) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc));
        crcs.push_back(std::string(hex));
    }
    return toml::table{
        {"window", toml::table{{"width", s.window_width}, {"height", s.window_height}}},
        {"view", toml::table{{"frame_skip", s.frame_skip},
                             {"vsync", s.vsync},
                             {"zoom", s.zoom},
                             {"scaling", ScalingNames[static_cast<int>(s.scaling)]}}},
        {"options", toml::table{{"sound", s.sound},
                                {"joystick", s.joystick},
                                {"hardware_mode", s.hardware_mode},
                                {"hardware_cartridges", crcs}}},
        {"input", bindings},
        {"files", toml::table{{"recent_cartridges", recent},
                              {"last_folder", s.last_folder},
                              {"state_slot", s.state_slot}}},
    };
}

bool ReadWholeFile(const std::string& path, std::string& text, int& error) {
    FILE* file = OpenRegularFile(path.c_str(), "rb", &error);
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    error = std::ferror(file) ? EIO : 0;
    std::fclose(file);
    return error == 0;
}

}  // namespace

std::array<InputBinding, PadInputCount> DefaultBindings() {
    return {{
        {{"Left Shift", "Right Shift"}, "b"},
        {{"Left Ctrl", "Right Ctrl"}, "a"},
        {{"Space", ""}, "back"},
        {{"Return", "Keypad Enter"}, "start"},
        {{"Up", ""}, "dpup"},
        {{"Down", ""}, "dpdown"},
        {{"Left", ""}, "dpleft"},
        {{"Right", ""}, "dpright"},
        {{"", ""}, ""},
        {{"", ""}, ""},
    }};
}

void AddRecentCartridge(Settings& settings, const std::string& path) {
    std::vector<std::string>& recent = settings.recent_cartridges;
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > RecentCartridgesMax)
        recent.resize(RecentCartridgesMax);
}

std::string SettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0])
            return {};
        base = std::filesystem::path(home) / ".config";
    }
    return (base / "orbek" / "orbek.toml").string();
}

bool LoadSettings(const std::string& path, Settings& settings, std::string* error) {
    settings = Settings{};
    std::string text;
    int readError = 0;
    if (!ReadWholeFile(path, text, readError)) {
        if (readError == ENOENT)
            return true;
        if (error)
            *error = path + ": " + FileErrorText(readError);
        return false;
    }
    try {
        Apply(toml::parse(text, path), settings);
        return true;
    } catch (const toml::parse_error& e) {
        if (error) {
            std::ostringstream line;
            line << path << ':' << e.source().begin.line << ": " << e.description();
            *error = line.str();
        }
        return false;
    }
}

int SaveSettings(const std::string& path, const Settings& settings) {
    const std::filesystem::path target(path);
    std::error_code ignored;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ignored);
    std::ostringstream text;
    text << ToTable(settings) << '\n';
    const std::string body = text.str();

    const std::string temporary = path + ".new";
    int error = 0;
    FILE* file = OpenRegularFile(temporary.c_str(), "wb", &error);
    if (!file)
        return error;
    if (std::fwrite(body.data(), 1, body.size(), file) != body.size())
        error = errno ? errno : EIO;
    if (!error)
        error = SyncFile(file);
    if (std::fclose(file) != 0 && !error)
        error = errno;
    if (!error)
        error = ReplaceFileDurably(temporary.c_str(), path.c_str());
    if (error)
        std::remove(temporary.c_str());
    return error;
}

}  // namespace player
