// A private X server and the programs the desktop tests run on it.
//
//   XServer        a fresh Xvfb on a display of its own, stopped at the end
//   ChildProcess   a program started in a directory with a given environment
//   TestEnvironment  the environment orbek and the X tools get: this display,
//                  SDL's disk audio driver, home and XDG folders in the test's
//                  directory, no session bus of the desktop that runs the tests
//   RunTool        runs an X tool (xdotool, import, xwininfo) to its end
//   WaitUntil      polls a condition until it holds or a time-out passes
//   CloseBox       asks a window to close, as a window manager's close box does
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

using Environment = std::vector<std::string>;  // "NAME=value"

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Starts Xvfb; an empty string, or what went wrong (with Xvfb's own
    // output, kept in logFile).
    std::string Start(const std::filesystem::path& logFile);
    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Standard output and error go to outputFile; false when it cannot start.
    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& directory,
               const Environment& environment, const std::filesystem::path& outputFile);
    // The exit status once the program has ended (-1 when a signal ended it),
    // or nothing when it still runs after the time-out.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

Environment TestEnvironment(const std::string& display, const std::filesystem::path& directory);

struct ToolResult {
    int exitStatus;      // -1 when it did not exit normally or could not start
    std::string output;  // standard output
};
ToolResult RunTool(const std::vector<std::string>& argv, const Environment& environment);

bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& condition);

// Sends WM_DELETE_WINDOW to the window (an id as xdotool prints it); false
// when the display cannot be opened.
bool CloseBox(const std::string& display, const std::string& window);

}  // namespace desktop_test
