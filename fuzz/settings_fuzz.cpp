// The settings file of any text through the real parser: whatever it reads
// as must save, and the saved file must read back as the same settings and
// save as the same text (no setting lost on the next start).
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "player/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    player::Settings settings;
    if (!player::ParseSettings({reinterpret_cast<const char*>(data), size}, "orbek.toml", settings, nullptr))
        return 0;
    std::string error;
    Check(player::SaveSettings("orbek.toml", settings, &error), "what was read cannot be saved");
    const std::string first = WholeFile("orbek.toml");
    player::Settings back;
    Check(player::LoadSettings("orbek.toml", back, &error), "the saved file does not load");
    Check(back == settings, "the saved file reads back as other settings");
    Check(player::SaveSettings("orbek.toml", back, &error) && WholeFile("orbek.toml") == first,
          "saved again, the file changes");
    return 0;
}
