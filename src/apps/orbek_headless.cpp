// orbek-headless [options] [--] [words...]
// Runs the emulator without a display; the words are those the desktop program
// would receive on its command line.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/emulator_run.h"

int main(int argc, char** argv) {
    CLI::App app{"Orbek, the PC Engine emulator, without a display"};
    app.footer("Words: the command line of the desktop program (cartridge path, -run, -jp, ...).");
    // Everything from the first word on belongs to the emulator, even words starting with '-'.
    app.prefix_command();
    CLI11_PARSE(app, argc, argv);

    std::vector<std::string> words = app.remaining();
    if (!words.empty() && words.front() == "--")
        words.erase(words.begin());

    std::vector<const char*> vector{argv[0]};
    for (const std::string& w : words)
        vector.push_back(w.c_str());
    return RunEmulator(static_cast<int>(vector.size()), vector.data());
}
