// Shared helpers for the test programs.
//
//   TempDir          a fresh directory, removed with its contents afterwards
//   KeptEnvironment  environment variables and the working folder, put back
//                    as they were when it goes
//   RunHeadless      runs orbek-headless in a directory, captures standard output
//                    and error (where orbek-headless is built: not on Windows)
//   ReadFile, WriteFile   whole files as bytes
//   ReadTextFile     a whole text file as the C runtime reads it (Windows'
//                    CR LF line ends become LF)
//   NarrowPath       a path as the program's char strings hold it
//   RomPath          the path of an assembled test cartridge
//   SharedDir        the external test data folder beside the project
//   ThreadCount      the threads this process has now
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbek_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// For a test that changes process-wide settings: the named variables (set or
// not) and the working folder as they were when it was made.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::initializer_list<const char*> names);
    ~KeptEnvironment();
    KeptEnvironment(const KeptEnvironment&) = delete;
    KeptEnvironment& operator=(const KeptEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> variables_;
    std::filesystem::path folder_;
};

#ifdef ORBEK_HEADLESS
struct RunResult {
    int exitStatus;      // -1 when the program did not exit normally (or was stopped)
    std::string output;  // standard output
    std::string errors;  // standard error
    long peakKilobytes;  // the largest resident size the program reached
};
struct RunOptions {
    std::filesystem::path standardOutput;  // a file to write to instead of the captured pipe
    std::vector<std::string> wrapper;      // a program that runs orbek-headless, with its arguments
    int stopAfterSeconds = 120;            // a program that hangs is killed then
};
RunResult RunHeadless(const std::filesystem::path& directory, const std::vector<std::string>& args,
                      const RunOptions& options = {});
#endif

std::vector<uint8_t> ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
std::string ReadTextFile(const std::filesystem::path& file);

// Windows: the ANSI code page, as the A functions give it; elsewhere the
// path's own bytes.
std::string NarrowPath(const std::filesystem::path& path);

std::filesystem::path RomPath(const std::string& name);  // name without ".pce"
std::filesystem::path SharedDir();

size_t ThreadCount();

}  // namespace orbek_test
