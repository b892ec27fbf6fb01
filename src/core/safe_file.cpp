#include "core/safe_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
