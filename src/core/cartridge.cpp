#include "core/cartridge.h"

#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_map.h"
#include "core/save_state.h"

namespace {

constexpr int MirrorBase = 0x40;
constexpr int MirrorBanks = 32;
constexpr int MirrorLimit = 64;  // images of at most this many pages are mirrored

void MapPages(Console& con) {
    for (int bank = 0; bank < MaxCartridgePages; ++bank)
        con.bankTables.readBank[bank] = con.scratchPage;
    const int32_t count = con.cartridge.pageCount;
    for (int32_t k = 0; k < count; ++k)
        con.bankTables.readBank[k] = con.cartridge.pages + k * PageSize;
    if (count <= MirrorLimit) {
        // The upper half shows again at 0x40; banks past the end keep the scratch page.
        for (int i = 0; i < MirrorBanks; ++i) {
            const int32_t page = count / 2 + i;
            if (page < count)
                con.bankTables.readBank[MirrorBase + i] = con.cartridge.pages + page * PageSize;
        }
    }
}

}  // namespace

// Only the first byte and the size count. Sizes below 512 wrap to a huge
// value and never match.
ImageLayout LayoutOf(uint64_t fileSize, uint8_t firstByte) {
    const uint32_t headerPages = static_cast<uint32_t>(fileSize - CartridgeHeaderSize) >> 13;
    const bool headered = fileSize <= 0xFFFFFFFFu && headerPages == firstByte;
    return headered ? ImageLayout{CartridgeHeaderSize, firstByte} : ImageLayout{0, fileSize >> 13};
}

CartridgeProblem LoadCartridge(Console& con, std::span<const uint8_t> file) {
    const ImageLayout layout = LayoutOf(file.size(), file.empty() ? 0 : file[0]);
    if (layout.pageCount == 0)
        return CartridgeProblem::NoPage;
    if (layout.pageCount > static_cast<uint64_t>(MaxCartridgePages))
        return CartridgeProblem::TooManyPages;

    // Zeroed, so a file shorter than its header claims reads as zeros.
    const size_t bytes = static_cast<size_t>(layout.pageCount) * PageSize;
    auto* pages = static_cast<uint8_t*>(std::calloc(layout.pageCount, PageSize));
    if (!pages)
        return CartridgeProblem::NoMemory;
    if (layout.start < file.size()) {
        const size_t available = file.size() - layout.start;
        std::memcpy(pages, file.data() + layout.start, available < bytes ? available : bytes);
    }

    FreeCartridge(con);
    con.cartridge.pages = pages;
    con.cartridge.pageCount = static_cast<int32_t>(layout.pageCount);
    con.cartridge.crc32 = Crc32({pages, bytes});
    MapPages(con);
    con.machine.mpr[7] = 0;
    return CartridgeProblem::None;
}

void FreeCartridge(Console& con) {
    std::free(con.cartridge.pages);
    con.cartridge.pages = nullptr;
    con.cartridge.pageCount = 0;
    con.cartridge.crc32 = 0;
}
