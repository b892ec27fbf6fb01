// Runs a test inside a directory: the emulator writes its dump files into the
// current directory.
#pragma once

#include <filesystem>

namespace orbek_test {

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~ScopedCwd() { std::filesystem::current_path(previous_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace orbek_test
