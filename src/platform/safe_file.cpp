#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int MaxLinks = 40;  // as the kernel allows in one path
constexpr int MaxTemporaryTries = 100;

// Different in every call and every process: the temporary file's name.
uint64_t NameNoise() {
    static uint64_t counter;
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
#ifdef _WIN32
                 (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
#else
                 (static_cast<uint64_t>(getpid()) << 40) ^
#endif
                 (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser: neighbouring inputs give unrelated names.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The file a chain of links ends at (the path itself when it is no link).
int ResolveLinks(const char* name, fs::path& target) {
    target = name;
    for (int i = 0;; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            return 0;
        if (i == MaxLinks)
            return ELOOP;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            return ec.value();
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

}  // namespace

#ifdef _WIN32

FILE* OpenRegularFile(const char* name, const char* mode, int* error) {
    // The C runtime reports a directory as a permission problem.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = EISDIR;
        return nullptr;
    }
    FILE* file = std::fopen(name, mode);
    if (!file) {
        *error = errno;
        return nullptr;
    }
    // Device names ("CON", "NUL", "COM1", ...) open anywhere; reading the
    // console would wait for the keyboard.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        *error = FileNotRegular;
        return nullptr;
    }
    return file;
}

int SyncFile(FILE* file) {
    if (std::fflush(file) != 0)
        return errno;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return FlushFileBuffers(handle) ? 0 : EIO;
}

int ReplaceFileDurably(const char* from, const char* to) {
    // Unlike rename, this replaces an existing file; write-through returns
    // only when the move is on the disk.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    default: return EIO;
    }
}

namespace {

int CreateExclusive(const std::string& name) {
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = _write(fd, data, chunk);
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncDescriptor(int fd) { return _commit(fd) == 0 ? 0 : errno; }
int CloseDescriptor(int fd) { return _close(fd) == 0 ? 0 : errno; }

}  // namespace

#else

FILE* OpenRegularFile(const char* name, const char* mode, int* error) {
    const bool writing = mode[0] == 'w';
    // Non-blocking, so that a FIFO cannot hold the open; O_TRUNC waits until
    // the file is known to be regular.
    const int flags = (writing ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(name, flags, 0666);
    if (fd < 0) {
        // ENXIO: a FIFO nobody reads, or a device without its unit.
        *error = errno == ENXIO ? FileNotRegular : errno;
        return nullptr;
    }
    struct stat status;
    int failure = 0;
    if (fstat(fd, &status) != 0)
        failure = errno;
    else if (S_ISDIR(status.st_mode))
        failure = EISDIR;
    else if (!S_ISREG(status.st_mode))
        failure = FileNotRegular;
    else if (writing && ftruncate(fd, 0) != 0)
        failure = errno;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        failure = errno;
    FILE* file = failure == 0 ? fdopen(fd, mode) : nullptr;
    if (!file) {
        if (failure == 0)
            failure = errno;
        close(fd);
        *error = failure;
    }
    return file;
}

int SyncFile(FILE* file) {
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        return errno;
    return 0;
}

int ReplaceFileDurably(const char* from, const char* to) {
    if (std::rename(from, to) != 0)
        return errno;
    // The rename lives in the directory: flush that too. The file is already
    // replaced, so a directory that cannot be flushed (some file systems
    // refuse) changes nothing for the caller.
    const std::filesystem::path directory = std::filesystem::path(to).parent_path();
    const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return 0;
}


namespace {

int CreateExclusive(const std::string& name) {
    // O_EXCL also refuses a link, even one that leads nowhere.
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncDescriptor(int fd) { return fsync(fd) == 0 ? 0 : errno; }
int CloseDescriptor(int fd) { return close(fd) == 0 ? 0 : errno; }

}  // namespace

#endif

const char* FileErrorText(int error) {
    switch (error) {
    case FileNotRegular: return "not a regular file";
    case ENOENT: return "not found";
    case EISDIR: return "is a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "the disk is full";
    case EROFS: return "read-only file system";
    case ENAMETOOLONG: return "name too long";
    case EFBIG: return "too large";
    case ELOOP: return "too many symbolic links";
    default: return std::strerror(error);
    }
}

void ReportRefusedFile(const char* name) { std::fprintf(stderr, "%s is not a regular file; left alone\n", name); }

FILE* OpenDumpFile(const char* name) {
    int error = 0;
    FILE* file = OpenRegularFile(name, "wb", &error);
    if (!file && error == FileNotRegular)
        ReportRefusedFile(name);
    return file;
}

int WriteFileDurably(const char* name, const void* data, size_t size) {
    fs::path target;
    if (const int error = ResolveLinks(name, target))
        return error;
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status))
        return EISDIR;
    if (fs::exists(status) && !fs::is_regular_file(status))
        return FileNotRegular;

    std::string temporary;
    int error = WriteTemporaryFile(target.string(), data, size, temporary);
    if (error == 0)
        error = ReplaceFileDurably(temporary.c_str(), target.string().c_str());
    if (error != 0 && !temporary.empty())
        std::remove(temporary.c_str());  // ours: made by this call
    return error;
}

int WriteTemporaryFile(const std::string& beside, const void* data, size_t size, std::string& temporary) {
    temporary.clear();
    int fd = -1;
    std::string name;
    for (int i = 0; i < MaxTemporaryTries && fd < 0; ++i) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.new", static_cast<unsigned>(NameNoise()));
        name = beside + suffix;
        fd = CreateExclusive(name);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = WriteAll(fd, static_cast<const uint8_t*>(data), size);
    if (error == 0)
        error = SyncDescriptor(fd);
    const int closed = CloseDescriptor(fd);
    if (error == 0)
        error = closed;
    if (error != 0) {
        std::remove(name.c_str());
        return error;
    }
    temporary = name;
    return 0;
}

int ReadRegularFile(const char* name, size_t limit, std::vector<uint8_t>& bytes) {
    int error = 0;
    FILE* file = OpenRegularFile(name, "rb", &error);
    if (!file)
        return error;
    bytes.clear();
    uint8_t buffer[16384];
    size_t got;
    // One byte past the limit tells a file that is too large, whatever its
    // size says (a file can grow while it is read).
    while (bytes.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + std::min(got, limit + 1 - bytes.size()));
    error = std::ferror(file) ? EIO : bytes.size() > limit ? EFBIG : 0;
    std::fclose(file);
    if (error != 0)
        bytes.clear();
    return error;
}
