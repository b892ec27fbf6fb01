/*
 * Carries the directory, process, file and path work that the test programs share. Temporary
 * directories and saved settings are put back by destructors, which ignore file-system errors,
 * while the file helpers and the path conversion throw on the failures they detect. A headless run
 * forks a child with its output piped back, reads until both pipes end or the time is up, then
 * reaps the child for its exit status and peak memory. Path narrowing and thread counting have
 * separate Windows and POSIX forms, chosen at compile time.
 */
#include "support/test_support.h"

#ifdef ORBEK_HEADLESS
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace orbek_test {

// A random name, tried until one is free: create_directory fails on a name
// that exists, so no two tests share a directory (mkdtemp is POSIX only).
TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The name takes 11 characters of prefix, 16 hex digits and a terminator: 28 of the 32
        // bytes.
        std::snprintf(name, sizeof name, "orbek-test-%016llx", static_cast<unsigned long long>(random()));
        if (std::filesystem::create_directory(base / name)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory in " + base.string());
}

TempDir::~TempDir() {
    // With an error code a failed removal is not thrown out of the destructor; what could not be
    // removed stays on disk.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

KeptEnvironment::KeptEnvironment(std::initializer_list<const char*> names)
    : folder_(std::filesystem::current_path()) {
    for (const char* name : names) {
        // The value is copied at once, since a later change to the environment may invalidate
        // getenv's pointer. An unset variable is kept as nullopt, distinct from one set to an
        // empty string.
        const char* value = std::getenv(name);
        variables_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

KeptEnvironment::~KeptEnvironment() {
    for (const auto& [name, value] : variables_) {
#ifdef _WIN32
        _putenv_s(name.c_str(), value ? value->c_str() : "");  // an empty value removes it
#else
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
#endif
    }
    // The saved folder may be gone by now; the error code keeps that from throwing here.
    std::error_code ec;
    std::filesystem::current_path(folder_, ec);
}

#ifdef ORBEK_HEADLESS
RunResult RunHeadless(const std::filesystem::path& directory, const std::vector<std::string>& args,
                      const RunOptions& options) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.standardOutput.empty()) {
            dup2(outPipe[1], STDOUT_FILENO);
        } else {
            // Opened before the chdir below, so a relative path counts from the test's own working
            // folder. The captured output then stays empty.
            const int fd = open(options.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                _exit(127);
            dup2(fd, STDOUT_FILENO);
        }
        dup2(errPipe[1], STDERR_FILENO);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        // With a wrapper, argv[0] is the wrapper and orbek-headless becomes one of its arguments;
        // without one, orbek-headless itself is executed.
        std::vector<char*> argv;
        for (const std::string& w : options.wrapper)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(const_cast<char*>(ORBEK_HEADLESS));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers the
        // child copied from the test, and the caller sees status 127.
        _exit(127);
    }
    // The parent's write ends must go, or the reads below would never see end of file after the
    // child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result{-1, {}, {}, 0};
    // Both pipes at once, so that neither can fill up and stall the program.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.stopAfterSeconds);
    while (open > 0) {
        // Recomputed on each pass, so output or a signal does not extend the deadline. A remainder
        // under one millisecond truncates to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            stopped = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll ignores. A hang-up still leads to a read, so
            // bytes left in the pipe are collected before read returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Pipes are still open here only after a timeout or a failed poll.
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A death by signal leaves the status at -1, and so does a stop, even if the program managed
    // to exit just before the kill arrived.
    if (WIFEXITED(status) && !stopped)
        result.exitStatus = WEXITSTATUS(status);
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}
#endif

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    // Stream buffer iterators skip no whitespace, and a byte such as 0xFF comes back as 255 even
    // where char is signed.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
std::string NarrowPath(const std::filesystem::path& path) {
    const std::wstring wide = path.wstring();
    // A length of -1 makes the count include the terminator: "abc" gives 4, and pop_back below
    // leaves 3 characters.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 1), '\0');
    BOOL lossy = FALSE;
    // lossy is set when a character had to be replaced by a default one; such a name would point
    // to a different file, so it throws.
    if (size <= 0 || !WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), size, nullptr, &lossy) || lossy)
        throw std::runtime_error("the ANSI code page cannot spell " + path.string());
    narrow.pop_back();  // the terminator
    return narrow;
}
#else
std::string NarrowPath(const std::filesystem::path& path) { return path.string(); }
#endif

std::filesystem::path RomPath(const std::string& name) { return std::filesystem::path(ORBEK_ROM_DIR) / (name + ".pce"); }

std::filesystem::path SharedDir() { return std::filesystem::path(ORBEK_SHARED_DIR); }

#ifdef _WIN32
size_t ThreadCount() {
    // The snapshot holds the threads of all processes, hence the owner check in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw std::runtime_error("CreateToolhelp32Snapshot failed");
    const DWORD self = GetCurrentProcessId();
    size_t n = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return n;
}
#else
size_t ThreadCount() {
    size_t n = 0;
    // Linux lists one directory here per thread, the calling one included.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}
#endif

}  // namespace orbek_test
