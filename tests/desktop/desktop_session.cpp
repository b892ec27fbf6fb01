/*
 * Runs the X server, the program under test and short-lived tools as child processes, each forked
 * into a process group of its own so that Stop can end it together with its helpers. The server
 * reports its display number through a pipe, TestEnvironment turns that into an environment, and
 * the other programs are started with it. A child must be waited for exactly once, so whoever
 * reaps it records that, and the destructors signal only children not yet reaped.
 */
#include "desktop/desktop_session.h"

#include <fcntl.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace desktop_test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow the strings' storage, so the vector passed in must stay alive and unchanged
// until the exec call. The null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Ends a process group started by this file: politely first.
void Stop(pid_t pid) {
    // A negative pid addresses the whole group; the single process is the fallback when no such
    // group can be signalled.
    if (kill(-pid, SIGTERM) != 0)
        kill(pid, SIGTERM);
    // 150 rounds of 20 ms give about three seconds to end in order. The waitpid also reaps the
    // child, so no zombie stays.
    for (int i = 0; i < 150; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (kill(-pid, SIGKILL) != 0)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An exit with 3 gives 3, a death by signal gives -1.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

XServer::~XServer() {
    if (pid_ > 0)
        Stop(pid_);
}

std::string XServer::Start(const std::filesystem::path& logFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "cannot make a pipe for Xvfb's display number";
    const pid_t pid = fork();
    if (pid < 0)
        return "cannot fork for Xvfb";
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a crashed test leaves no server behind
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        fcntl(fds[1], F_SETFD, 0);  // the display number comes back through it
        const std::string fd = std::to_string(fds[1]);
        // -noreset: a test that starts the program again must not meet the
        // server resetting because the first one was its last client.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only when exec failed. Standard error is the log by now, so this text ends up in
        // the message Start returns.
        std::fprintf(stderr, "cannot run Xvfb: %s\n", std::strerror(errno));
        // _exit skips the exit handlers and stdio buffers the child copied from the test process.
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(pid, pid);
    pid_ = pid;
    // With the parent's copy closed, read reports the end of the pipe as soon as Xvfb dies,
    // instead of the loop waiting out its 15 seconds.
    close(fds[1]);

    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The number may arrive in pieces, so only the newline completes it: "1" and then "2\n" make
    // display ":12".
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        Stop(pid_);
        // Stop has reaped the process, and its pid may be reused; the destructor must not signal
        // it again.
        pid_ = -1;
        return "Xvfb did not start (is the xvfb package installed?); its output: " + FileText(logFile);
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return {};
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_)
        Stop(pid_);
}

// True means only that the fork worked. A program that cannot be executed or a directory that
// cannot be entered shows up later as exit status 127.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                         const Environment& environment, const std::filesystem::path& outputFile) {
    const std::vector<char*> args = Pointers(argv), env = Pointers(environment);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setpgid(0, 0);  // its helpers (xdg-open and the like) end with it
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Opened before chdir, so a relative outputFile is resolved against the caller's
        // directory; a relative argv[0], used after it, against the new one.
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_RDONLY);
        if (out < 0 || none < 0 || chdir(directory.c_str()) != 0)
            _exit(127);
        dup2(none, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    setpgid(pid, pid);
    pid_ = pid;
    // Starting again replaces the former pid, so the previous program must have ended by then.
    status_.reset();
    return true;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    WaitUntil(timeout, [this] { return !Running(); });
    return status_;
}

// The system hands out an exit status once, so the first call that sees the end keeps it in
// status_ and later calls answer from there.
bool ChildProcess::Running() {
    if (pid_ <= 0 || status_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    status_ = ExitStatus(status);
    return false;
}

Environment TestEnvironment(const std::string& display, const std::filesystem::path& directory) {
    // Inherited values are removed rather than just followed by ours, since a lookup usually takes
    // the first match. Names ending in = drop one variable, the others a whole family.
    static constexpr const char* dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "DBUS_SESSION_BUS_ADDRESS=",
                                              "GSETTINGS_", "HOME=", "XDG_", "SDL_", "GDK_", "GTK_", "LSAN_OPTIONS=", "TSAN_OPTIONS="};
    Environment environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        // Position 0 allows a match only at the start: "HOME=/x" goes, "JAVA_HOME=/x" stays.
        for (const char* prefix : dropped)
            keep = keep && entry.rfind(prefix, 0) != 0;
        if (keep)
            environment.push_back(entry);
    }
    const std::filesystem::path home = directory / "home";
    for (const char* sub : {"", ".local/share", ".config", ".cache", "runtime"})
        std::filesystem::create_directories(home / sub);
    // The XDG rules want the runtime directory open to its owner alone.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const Environment ours = {
        "DISPLAY=" + display,
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        // Nothing may reach the session of the desktop that runs the tests (a
        // portal would show its dialogs there), nor start a bus of its own:
        // a bus address that leads nowhere, settings in memory.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string(),
        "GSETTINGS_BACKEND=memory",
        "NO_AT_BRIDGE=1",
        "GDK_BACKEND=x11",
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + (directory / "audio.raw").string(),
        // In sanitizer builds, what GTK and the libraries under it do is not
        // reported as orbek's.
        "LSAN_OPTIONS=suppressions=" ORBEK_LSAN_SUPPRESSIONS,
        "TSAN_OPTIONS=suppressions=" ORBEK_TSAN_SUPPRESSIONS,
    };
    environment.insert(environment.end(), ours.begin(), ours.end());
    return environment;
}

ToolResult RunTool(const std::vector<std::string>& argv, const Environment& environment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {-1, {}};
    const std::vector<char*> args = Pointers(argv), env = Pointers(environment);
    const pid_t pid = fork();
    if (pid < 0)
        return {-1, {}};
    if (pid == 0) {
        setpgid(0, 0);
        // Only standard output is captured; the tool's error messages go where the test's own do.
        dup2(fds[1], STDOUT_FILENO);
        // Unlike the execve in ChildProcess::Start, this searches PATH, so tools can be given by
        // bare name.
        execvpe(args[0], args.data(), env.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    close(fds[1]);
    ToolResult result{-1, {}};
    // No tool is asked to wait for anything, so a minute means it hangs.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    // The output is drained before the wait below: a tool that filled the pipe would otherwise
    // block and never exit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            timedOut = true;
            break;
        }
        char buffer[65536];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut) {
        // What was read so far is still returned, with -1 as the status.
        Stop(pid);
        return {-1, result.output};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = ExitStatus(status);
    return result;
}

bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so the condition runs at least once even with a zero
        // time-out.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool CloseBox(const std::string& display, const std::string& window) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 makes the data an array of longs: the protocol's atom first, then a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);  // flushes the event out
    return true;
}

}  // namespace desktop_test
