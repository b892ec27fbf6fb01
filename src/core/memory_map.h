// The CPU's view of memory: eight MPRs map 8 KB logical segments onto physical
// banks; each bank selects a host page through a read table and a write table.
// Bank 0xFF is the I/O page and never reaches the tables: it goes to the
// decoder chosen at reset (io_page.h).
//
//   PageSize, BankIo, BankBram, BankRam0   sizes and fixed bank numbers
//   ramBlock, bramPage, scratchPage        the pages this module owns
//   BankTables, bankTables                 read/write page pointers per bank
//   InitMemoryMap                          builds the tables, sets the MPR start values
//   ReadMemory, WriteMemory                every data access through the MPRs
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/io_page.h"
#include "core/machine_state.h"

inline constexpr size_t PageSize = 0x2000;
inline constexpr uint8_t BankBram = 0xF7;
inline constexpr uint8_t BankRam0 = 0xF8;  // 0xF8..0xFB: the four RAM pages
inline constexpr uint8_t BankIo = 0xFF;
inline constexpr int RamPages = 4;

// RAM page 0 doubles as zero page (0x000-0x0FF) and stack (0x100-0x1FF); the
// CPU indexes it directly, bypassing the MPRs.
alignas(64) inline uint8_t ramBlock[RamPages * PageSize];
alignas(64) inline uint8_t bramPage[PageSize];
// Reads of unmapped banks and writes to ROM land here.
alignas(64) inline uint8_t scratchPage[PageSize];

struct BankTables {
    uint8_t* readBank[256];
    uint8_t* writeBank[256];
};
inline BankTables bankTables;

void InitMemoryMap();

inline uint8_t ReadMemory(uint16_t address) {
    const uint8_t bank = machine.mpr[address >> 13];
    if (bank == BankIo) [[unlikely]]
        return ioDecoder.read(address);
    return bankTables.readBank[bank][address & 0x1FFF];
}

inline void WriteMemory(uint16_t address, uint8_t value) {
    const uint8_t bank = machine.mpr[address >> 13];
    if (bank == BankIo) [[unlikely]] {
        ioDecoder.write(address, value);
        return;
    }
    bankTables.writeBank[bank][address & 0x1FFF] = value;
}
