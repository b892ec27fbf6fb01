// The recent list under any paths (any bytes, UTF-8 or not) and any order of
// openings: newest first, no repeats, at most ten, and every path comes back
// byte for byte from the file.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "player/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is paths separated by NUL bytes, which no path holds; a
    // path of a single byte below 16 opens that earlier entry again.
    player::Settings settings;
    std::vector<std::string> paths;
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start <= size;) {
        const size_t end = std::find(text + start, text + size, '\0') - text;
        std::string path(text + start, end - start);
        if (path.size() == 1 && static_cast<unsigned char>(path[0]) < 16 && !paths.empty())
            path = paths[static_cast<unsigned char>(path[0]) % paths.size()];
        if (!path.empty()) {
            paths.push_back(path);
            player::AddRecentCartridge(settings, path);
            const std::vector<std::string>& recent = settings.recent_cartridges;
            Check(recent.front() == path, "the path opened last is not first");
            Check(recent.size() <= player::RecentCartridgesMax, "more than ten");
            for (size_t i = 0; i < recent.size(); ++i)
                Check(std::count(recent.begin(), recent.end(), recent[i]) == 1, "a path twice");
        }
        start = end + 1;
    }
    if (!paths.empty())
        settings.last_folder = paths.back();
    std::string error;
    Check(player::SaveSettings("orbek.toml", settings, &error), "the list cannot be saved");
    player::Settings back;
    Check(player::LoadSettings("orbek.toml", back, &error), "the saved list does not load");
    Check(back.recent_cartridges == settings.recent_cartridges, "a path changed on its way through the file");
    Check(back.last_folder == settings.last_folder, "the folder changed on its way through the file");
    return 0;
}
