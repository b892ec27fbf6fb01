// Frames per second of a libretro core through the test front end: loads the
// cartridge, runs FRAMES frames unpaced and prints the line orbek-headless
// --stats prints, so bench/busy-fps can set the two side by side. The front
// end keeps no pictures: the time is the core's.
//
//   orbek-retro-fps CORE CARTRIDGE FRAMES [KEY=VALUE...]   (core options)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libretro/retro_runner.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: orbek-retro-fps CORE CARTRIDGE FRAMES [KEY=VALUE...]\n");
        return 2;
    }
    const int frames = std::atoi(argv[3]);
    std::string error;
    RetroRunner::Settings settings;
    settings.keepPictures = false;
    auto runner = RetroRunner::Open(argv[1], error, settings);
    if (!runner) {
        std::fprintf(stderr, "orbek-retro-fps: %s\n", error.c_str());
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        const size_t equals = option.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "orbek-retro-fps: not KEY=VALUE: %s\n", argv[i]);
            return 2;
        }
        runner->SetOption(option.substr(0, equals), option.substr(equals + 1));
    }
    const auto start = std::chrono::steady_clock::now();
    if (!runner->LoadGame(argv[2])) {
        std::fprintf(stderr, "orbek-retro-fps: the core did not load %s\n", argv[2]);
        return 1;
    }
    runner->Run(frames);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%d frames in %.3f s: %.1f frames per second\n", frames, elapsed.count(),
                 frames / elapsed.count());
    return 0;
}
