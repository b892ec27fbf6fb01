/*
 * Turns a Settings value into TOML text and back, and moves that text to and from disk.
 * ParseSettings is where both directions meet: loading hands it the bytes of the file, and saving
 * hands it the text just made, to prove that it reads back before the old file is replaced. Apply
 * lays the file's values over defaults already in place, so a value of the wrong type or range
 * costs only itself, while a syntax error costs the whole file. ToTable mirrors Apply, and a table
 * name or form changed in one has to change in the other. Nothing is kept between calls.
 */
#include "player/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/safe_file.h"

namespace player {

namespace {

// The inputs' table names in the file.
constexpr const char* BindingKeys[PadInputCount] = {"i",    "ii",   "select", "run",     "up",
                                                    "down", "left", "right",  "turbo_i", "turbo_ii"};

// Indexed by ScalingMode in both directions: Apply casts the index to the enum and ToTable casts
// the enum to the index. The order must follow the enum, so "4:3" at index 2 is Aspect4x3.
constexpr const char* ScalingNames[] = {"integer", "stretch", "4:3"};

// Window sizes beyond this are a broken file, not a monitor.
constexpr int64_t WindowSizeMax = 16384;

// A settings file is a few kilobytes; anything this large is not one.
constexpr size_t MaxFileBytes = 1 << 20;

// A path TOML cannot hold (its strings are Unicode) is kept as a table
// { escaped = "..." }: the bytes outside printable ASCII, and "%", as %XX.
constexpr const char* EscapedKey = "escaped";

// Decides whether a path can be a plain TOML string or needs the escaped table. It is strict: a
// sequence cut short, a longer form than the character needs, a surrogate and a code above
// 0x10FFFF all count as not UTF-8.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length of the sequence. A continuation byte with no
        // lead before it (0x80 to 0xBF) and bytes from 0xF8 up match no pattern and get 0.
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The shift drops the length marker from the lead byte: for three bytes 0x7F >> 3 is 0x0F,
        // so 0xE2 leaves 2. Each following byte then adds six bits.
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code that needs each length, indexed by length. The bytes C0 80 decode to
        // 0, which is below 0x80 for a length of two, so they are refused.
        constexpr uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

// The space is escaped too, since only bytes above 0x20 pass: "/a b%" becomes "/a%20b%25". Because
// "%" itself is escaped, a "%" in the result can only start a code, which lets Unescape restore
// the exact bytes.
std::string Escape(std::string_view path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        }
    }
    return out;
}

// Takes lower case as well, though Escape writes upper case, so a file edited by hand still reads.
// The result is -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False for text that is no escaped path.
bool Unescape(std::string_view text, std::string& path) {
    // On a false return path may hold the part decoded so far; ReadPath then drops it.
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Both digits must exist before they are read, so a "%4" at the end is refused. For "%2F"
        // high is 2 and low is 15, and 2 << 4 | 15 gives 0x2F, the slash.
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0)
            return false;
        path += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return true;
}

// A path as the file holds it: a string, or the escaped table.
std::optional<std::string> ReadPath(const toml::node_view<const toml::node> node) {
    // value_exact converts nothing: a number here is no path. A missing node gives an empty
    // optional as well, so callers need no separate test for it.
    if (const auto text = node.value_exact<std::string>())
        return *text;
    std::string path;
    if (const auto escaped = node[EscapedKey].value_exact<std::string>(); escaped && Unescape(*escaped, path))
        return path;
    return std::nullopt;
}

// One array may hold both strings and tables; ReadPath tells them apart entry by entry.
template <typename Container>
void AppendPath(Container& container, const std::string& path) {
    if (IsUtf8(path))
        container.push_back(path);
    else
        container.push_back(toml::table{{EscapedKey, Escape(path)}});
}

// Leaves value alone when the node is missing, of another type or out of range; nothing is
// clamped, so a zoom of 3 keeps the default 1. The range is tested in 64 bits before the cast,
// because 4294967297 would otherwise narrow to 1 and pass. The limits given must fit T.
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

// The keys and the button are judged apart: a bad key list keeps the default keys but still lets
// the file's button in.
void ReadBinding(const toml::node_view<const toml::node> node, InputBinding& binding) {
    if (!node.is_table())
        return;
    // At most two keys, all names; anything else keeps the default keys. An
    // empty name is no key, so the keys fill the slots from the first, as
    // the file is written.
    if (const toml::array* keys = node["keys"].as_array(); keys && keys->size() <= binding.keys.size()) {
        // Collected apart from binding, so that ["Space", 3], which fails only at its second
        // entry, leaves the default keys whole. An empty array passes and clears both slots, which
        // is how an input without keys survives a reload.
        InputBinding read{};
        size_t count = 0;
        bool allNames = true;
        for (const toml::node& key : *keys) {
            const auto name = key.value_exact<std::string>();
            allNames = allNames && name;
            if (name && !name->empty())
                read.keys[count++] = *name;
        }
        if (allNames)
            binding.keys = read.keys;
    }
    ReadString(node["button"], binding.button);
}

// Expects s to hold the defaults on entry, since whatever the file lacks or gets wrong stays as it
// is there. A missing table is no special case: looking inside it yields an empty node, which the
// readers skip.
void Apply(const toml::table& file, Settings& s) {
    ReadInt(file["window"]["width"], s.window_width, 1, WindowSizeMax);
    ReadInt(file["window"]["height"], s.window_height, 1, WindowSizeMax);

    // The allowed values have gaps, so a range test would not do: 2 and 3 are refused along with
    // negative numbers.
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
        // Bad entries are skipped one by one. Eight characters, all hex digits, are required
        // before strtoul runs, so it meets no sign, space or "0x", and the number fits 32 bits.
        for (const toml::node& entry : *crcs)
            if (const auto hex = entry.value_exact<std::string>(); hex && hex->size() == 8 &&
                                                                   hex->find_first_not_of("0123456789ABCDEFabcdef") ==
                                                                       std::string::npos)
                s.hardware_cartridges.push_back(static_cast<uint32_t>(std::strtoul(hex->c_str(), nullptr, 16)));
    }

    ReadInt(file["input"]["turbo_rate"], s.turbo_rate, TurboRateMin, TurboRateMax);
    // BindingKeys follows the order of PadInput, so i names the same input in the file and in
    // s.bindings: "select" is index 2, as PadSelect is.
    for (int i = 0; i < PadInputCount; ++i)
        ReadBinding(file["input"][BindingKeys[i]], s.bindings[i]);

    // Empty paths, repeats and entries past the tenth are dropped. The first of two equal paths
    // stays, which keeps the list newest first.
    if (const toml::array* recent = file["files"]["recent_cartridges"].as_array()) {
        s.recent_cartridges.clear();
        for (const toml::node& entry : *recent)
            if (const auto path = ReadPath(toml::node_view<const toml::node>(entry));
                path && !path->empty() && s.recent_cartridges.size() < RecentCartridgesMax &&
                std::find(s.recent_cartridges.begin(), s.recent_cartridges.end(), *path) == s.recent_cartridges.end())
                s.recent_cartridges.push_back(*path);
    }
    if (const auto folder = ReadPath(file["files"]["last_folder"]))
        s.last_folder = *folder;
    ReadInt(file["files"]["state_slot"], s.state_slot, 1, 9);
}

// Writes every value Apply reads, under the same names and in the same types. A field added to
// Settings but not here fails the comparison in SaveSettings as soon as it differs from its
// default.
toml::table ToTable(const Settings& s) {
    toml::table bindings;
    bindings.insert("turbo_rate", s.turbo_rate);
    for (int i = 0; i < PadInputCount; ++i) {
        // Empty slots are left out, so {"", "Space"} is written as ["Space"].
        toml::array keys;
        for (const std::string& key : s.bindings[i].keys)
            if (!key.empty())
                keys.push_back(key);
        bindings.insert(BindingKeys[i], toml::table{{"keys", keys}, {"button", s.bindings[i].button}});
    }
    toml::array recent;
    for (const std::string& path : s.recent_cartridges)
        AppendPath(recent, path);
    toml::table files{{"recent_cartridges", recent}, {"state_slot", s.state_slot}};
    if (IsUtf8(s.last_folder))
        files.insert("last_folder", s.last_folder);
    else
        files.insert("last_folder", toml::table{{EscapedKey, Escape(s.last_folder)}});
    toml::array crcs;
    // Padded to eight digits because Apply refuses any other length: 0xABCD is written as
    // "0000ABCD". The ninth char holds the terminator.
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
        {"files", files},
    };
}

// Basic strings only: toml++'s literal and multi-line forms cannot hold every
// string (three quotes end a literal one early, a first newline is dropped).
std::string Text(const Settings& s) {
    // Real tabs are switched off too, so a tab inside a string is written as an escape.
    constexpr auto flags = toml::toml_formatter::default_flags & ~(toml::format_flags::allow_literal_strings |
                                                                  toml::format_flags::allow_multi_line_strings |
                                                                  toml::format_flags::allow_real_tabs_in_strings);
    std::ostringstream text;
    text << toml::toml_formatter(ToTable(s), flags) << '\n';
    return text.str();
}

// The settings as the file means them: a binding's keys fill its slots from the first.
Settings AsWritten(Settings s) {
    // {"", "Space"} becomes {"Space", ""}, just as ReadBinding would return it. Without this
    // SaveSettings would refuse such a binding, although nothing is lost by writing it.
    for (InputBinding& binding : s.bindings)
        if (binding.keys[0].empty())
            std::swap(binding.keys[0], binding.keys[1]);
    return s;
}

}  // namespace

// In the order of PadInput. The last two, the turbo inputs, start with neither key nor button.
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
    // Removing the path before inserting it turns a repeat into a move: B added to A, B, C gives
    // B, A, C, with the length unchanged.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > RecentCartridgesMax)
        recent.resize(RecentCartridgesMax);
}

std::string SettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Testing the first character also rules out an empty variable, whose first character is the
    // terminator.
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

// Starts from the defaults, so nothing the caller had in settings shows through. The path serves
// only for the error text and no file is opened. error may be null, as it is when SaveSettings
// calls.
bool ParseSettings(std::string_view text, const std::string& path, Settings& settings, std::string* error) {
    settings = Settings{};
    try {
        Apply(toml::parse(text, path), settings);
        return true;
    } catch (const toml::parse_error& e) {
        if (error) {
            std::ostringstream line;
            line << path << ':' << e.source().begin.line << ": " << e.description();
            *error = line.str();
        }
        settings = Settings{};
        return false;
    }
}

bool LoadSettings(const std::string& path, Settings& settings, std::string* error) {
    settings = Settings{};
    std::vector<uint8_t> bytes;
    if (const int readError = ReadRegularFile(path.c_str(), MaxFileBytes, bytes)) {
        // No file yet is the normal first start, so it counts as success with the defaults set
        // above.
        if (readError == ENOENT)
            return true;
        if (error)
            *error = path + ": " + (readError == EFBIG ? "larger than 1 MB" : FileErrorText(readError));
        return false;
    }
    return ParseSettings({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path, settings, error);
}

// Meant to run between a failed load and the next save, which would otherwise replace the file the
// user may want to repair.
bool KeepBrokenSettings(const std::string& path, std::string* error) {
    const std::string aside = path + ".bad";
    std::error_code ec;
    // Only a file: whatever else holds the name refuses the save in its turn.
    if (!std::filesystem::is_regular_file(path, ec))
        return true;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        if (error)
            *error = "cannot keep " + path + " as " + aside + ": " + FileErrorText(ec.value());
        return false;
    }
    std::fprintf(stderr, "orbek: %s could not be used; kept as %s\n", path.c_str(), aside.c_str());
    return true;
}

bool SaveSettings(const std::string& path, const Settings& settings, std::string* error) {
    // The steps run from harmless to final: folder, text, check, write. Each failure returns
    // before the next step, so the old file is not touched until the new text has passed.
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            if (error)
                *error = "cannot create the folder " + target.parent_path().string() + ": " + FileErrorText(ec.value());
            return false;
        }
    }
    const std::string text = Text(settings);
    // What would be read back is what was meant, or the old file stays.
    Settings back;
    // This also catches values Apply would refuse: a state_slot of 12 would read back as 1, so the
    // save fails instead of quietly changing it.
    if (!ParseSettings(text, path, back, nullptr) || back != AsWritten(settings)) {
        if (error)
            *error = "the settings would not read back as they are";
        return false;
    }
    if (const int written = WriteFileDurably(path.c_str(), text.data(), text.size())) {
        if (error)
            *error = FileErrorText(written);
        return false;
    }
    return true;
}

}  // namespace player
