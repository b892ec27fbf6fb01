#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::filesystem::path scratch;

void RemoveScratchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void EnterScratchDirectory() {
    // Under /dev/shm when there is one: every input writes and syncs files.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/orbek-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::perror("orbek fuzz: scratch directory");
        std::abort();
    }
    scratch = pattern;
    std::atexit(RemoveScratchDirectory);  // left behind after a crash, for a look
}

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "orbek fuzz: %s\n", what);
        std::abort();
    }
}

std::string WholeFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
