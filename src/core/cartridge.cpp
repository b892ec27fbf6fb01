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

void ClearBanks(Console& con) {
    for (int bank = 0; bank < MaxCartridgePages; ++bank)
        con.bankTables.readBank[bank] = con.scratchPage;
    con.bankTables.writeTrap[0] = false;
}

void MapPages(Console& con) {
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

uint8_t* Page(Console& con, int32_t page) {
    return page < con.cartridge.pageCount ? con.cartridge.pages + page * PageSize : con.scratchPage;
}

// The 2-megabit part answers A17 clear, the 1-megabit part A17 set, each
// mirrored through the address lines it does not use.
void MapThreeMegabit(Console& con) {
    for (int bank = 0; bank < 0x80; ++bank) {
        const int b = bank & 0x3F;
        con.bankTables.readBank[bank] = Page(con, b < 32 ? b : 32 + (b & 15));
    }
}

constexpr int32_t SwitchedPartPages = 64;

void MapSwitchedPart(Console& con) {
    const int32_t first = SwitchedPartPages * (1 + con.cartridge.switchedIn);
    for (int i = 0; i < SwitchedPartPages; ++i)
        con.bankTables.readBank[MirrorBase + i] = Page(con, first + i);
}

void MapSwitched(Console& con) {
    for (int bank = 0; bank < SwitchedPartPages; ++bank)
        con.bankTables.readBank[bank] = Page(con, bank);
    con.cartridge.switchedIn = 0;
    MapSwitchedPart(con);
    con.bankTables.writeTrap[0] = true;
}

constexpr uint8_t Reversed(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The reset vector points into the page at $E000, where MPR7 maps page 0,
// and the code there starts as start-up code does: masking interrupts,
// choosing the CPU speed, clearing decimal mode, loading a register or jumping.
bool StartsLikeCode(const uint8_t* page0, uint8_t (*byte)(uint8_t)) {
    const uint16_t reset = static_cast<uint16_t>(byte(page0[0x1FFE]) | byte(page0[0x1FFF]) << 8);
    if (reset < 0xE000)
        return false;
    switch (byte(page0[reset & 0x1FFF])) {
    case 0x78:  // SEI
    case 0xD4:  // CSH
    case 0x54:  // CSL
    case 0xD8:  // CLD
    case 0xA2:  // LDX #
    case 0xA9:  // LDA #
    case 0xA0:  // LDY #
    case 0x4C:  // JMP
    case 0x80:  // BRA
    case 0x20:  // JSR
        return true;
    default: return false;
    }
}

uint8_t AsStored(uint8_t b) { return b; }
uint8_t TurnedBack(uint8_t b) { return Reversed(b); }

bool BitsReversed(const uint8_t* page0) { return !StartsLikeCode(page0, AsStored) && StartsLikeCode(page0, TurnedBack); }

CardLayout ChipLayout(uint64_t pages) {
    if (pages == ThreeMegabitPages)
        return CardLayout::ThreeMegabit;
    return pages > static_cast<uint64_t>(SwitchedAbovePages) ? CardLayout::Switched : CardLayout::AsFound;
}

}  // namespace

int32_t PageLimit(Rules rules, uint64_t pageCount) {
    return rules == Rules::Chip && pageCount > static_cast<uint64_t>(SwitchedAbovePages) ? MaxSwitchedPages
                                                                                        : MaxCartridgePages;
}

// The offset alone selects; the byte written does not count.
void cartridge_write(Console& con, uint16_t address, uint8_t) {
    if ((address & 0x1FFC) == 0x1FF0)
        SelectSwitchedPart(con, static_cast<uint8_t>(address & 3));
}

void SelectSwitchedPart(Console& con, uint8_t part) {
    if (con.cartridge.layout != CardLayout::Switched)
        return;
    con.cartridge.switchedIn = part & 3;
    MapSwitchedPart(con);
}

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
    const bool chip = con.options.rules == Rules::Chip;
    if (layout.pageCount > static_cast<uint64_t>(PageLimit(con.options.rules, layout.pageCount)))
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

    const bool reversed = chip && BitsReversed(pages);
    if (reversed)
        for (size_t k = 0; k < bytes; ++k)
            pages[k] = Reversed(pages[k]);

    FreeCartridge(con);
    con.cartridge.pages = pages;
    con.cartridge.pageCount = static_cast<int32_t>(layout.pageCount);
    con.cartridge.crc32 = Crc32({pages, bytes});
    con.cartridge.bitsReversed = reversed;
    con.cartridge.layout = chip ? ChipLayout(layout.pageCount) : CardLayout::AsFound;
    ClearBanks(con);
    switch (con.cartridge.layout) {
    case CardLayout::AsFound: MapPages(con); break;
    case CardLayout::ThreeMegabit: MapThreeMegabit(con); break;
    case CardLayout::Switched: MapSwitched(con); break;
    }
    con.machine.mpr[7] = 0;
    return CartridgeProblem::None;
}

void FreeCartridge(Console& con) {
    std::free(con.cartridge.pages);
    con.cartridge.pages = nullptr;
    con.cartridge.pageCount = 0;
    con.cartridge.crc32 = 0;
    con.cartridge.layout = CardLayout::AsFound;
    con.cartridge.bitsReversed = false;
    con.cartridge.switchedIn = 0;
}
