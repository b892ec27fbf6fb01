#include "core/cartridge.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/memory_map.h"
#include "core/safe_file.h"
#include "core/save_state.h"

namespace {

constexpr long HeaderSize = 512;
constexpr int MirrorBase = 0x40;
constexpr int MirrorBanks = 32;
constexpr int MirrorLimit = 64;  // images of at most this many pages are mirrored

// From the open file: ftell's long has 32 bits on Windows, too few for a
// file of 2 GB or more.
uint64_t FileSize(FILE* f) {
#ifdef _WIN32
    struct _stat64 status;
    return _fstat64(_fileno(f), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
#else
    struct stat status;
    return fstat(fileno(f), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
#endif
}

struct FileCloser {
    FILE* f;
    ~FileCloser() { std::fclose(f); }
};

void MapPages() {
    const int32_t count = cartridge.pageCount;
    for (int32_t k = 0; k < count; ++k)
        bankTables.readBank[k] = cartridge.pages + k * PageSize;
    if (count <= MirrorLimit) {
        // The upper half shows again at 0x40; banks past the end keep the scratch page.
        for (int i = 0; i < MirrorBanks; ++i) {
            const int32_t page = count / 2 + i;
            if (page < count)
                bankTables.readBank[MirrorBase + i] = cartridge.pages + page * PageSize;
        }
    }
}

}  // namespace

bool LoadCartridge(const char* path) {
    std::printf("opening %s...\n", path);

    // Regular files only: a directory opens for reading on some systems, a
    // FIFO would block.
    int error = 0;
    FILE* f = OpenRegularFile(path, "rb", &error);
    if (!f) {
        std::printf("error loading file !\n");
        std::printf("error: %s: %s\n", path, FileErrorText(error));
        return false;
    }
    FileCloser closer{f};

    const int first = std::fgetc(f);
    const uint8_t declared = first == EOF ? 0 : static_cast<uint8_t>(first);
    const uint64_t size = FileSize(f);

    // Copier header test: only the first byte and the size count. Sizes below
    // 512 wrap to a huge value and never match.
    const uint32_t headerPages = static_cast<uint32_t>(size - HeaderSize) >> 13;
    const bool headered = size <= 0xFFFFFFFFu && headerPages == declared;
    const uint64_t pageCount = headered ? declared : size >> 13;
    const long start = headered ? HeaderSize : 0;

    if (pageCount == 0) {
        std::printf("error: %s holds no 8 KB page\n", path);
        return false;
    }
    if (pageCount > static_cast<uint64_t>(MaxCartridgePages)) {
        std::printf("error: %s has %llu pages, more than the %i that fit\n", path,
                    static_cast<unsigned long long>(pageCount), MaxCartridgePages);
        return false;
    }

    // Zeroed, so a file shorter than its header claims reads as zeros.
    uint8_t* pages = static_cast<uint8_t*>(std::calloc(pageCount, PageSize));
    if (!pages) {
        std::printf("error allocating memory !\n");
        return false;
    }
    std::printf("reading %i pages ...\n", static_cast<int>(pageCount));
    if (std::fseek(f, start, SEEK_SET) == 0)
        std::fread(pages, 1, pageCount * PageSize, f);

    cartridge.pages = pages;
    cartridge.pageCount = static_cast<int32_t>(pageCount);
    cartridge.crc32 = Crc32({pages, static_cast<size_t>(pageCount) * PageSize});
    MapPages();
    machine.mpr[7] = 0;
    return true;
}

void FreeCartridge() {
    std::free(cartridge.pages);
    cartridge.pages = nullptr;
    cartridge.pageCount = 0;
    cartridge.crc32 = 0;
}
