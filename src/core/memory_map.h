// The CPU's view of memory: eight MPRs map 8 KB logical segments onto physical
// banks; each bank selects a host page through a read table and a write table.
// Bank 0xFF is the I/O page and never reaches the tables: it goes to the
// decoder chosen at reset (io_page.h).
//
//   PageSize, BankIo, BankBram, BankRam0   sizes and fixed bank numbers
//   (the pages and tables themselves are the Console's: ramBlock, bramPage,
//   scratchPage, bankTables)
//   InitMemoryMap                          builds the tables, sets the MPR start values
//   ReadMemory, WriteMemory                every data access through the MPRs
//   TrappedWrite                           a write to a bank marked in writeTrap
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/console.h"
#include "core/io_page.h"
#include "core/machine_state.h"

inline constexpr uint8_t BankBram = 0xF7;
inline constexpr uint8_t BankRam0 = 0xF8;  // 0xF8..0xFB: the four RAM pages
inline constexpr uint8_t BankIo = 0xFF;


void InitMemoryMap(Console& con);

inline uint8_t ReadMemory(Console& con, uint16_t address) {
    const uint8_t bank = con.machine.mpr[address >> 13];
    if (bank == BankIo) [[unlikely]]
        return con.rules->readIo(con, address);
    return con.bankTables.readBank[bank][address & 0x1FFF];
}

inline void TrappedWrite(Console& con, uint8_t bank, uint16_t address, uint8_t value) {
    if (bank == BankIo)
        con.rules->writeIo(con, address, value);
    else
        cartridge_write(con, address, value);
}

inline void WriteMemory(Console& con, uint16_t address, uint8_t value) {
    const uint8_t bank = con.machine.mpr[address >> 13];
    if (con.bankTables.writeTrap[bank]) [[unlikely]] {
        TrappedWrite(con, bank, address, value);
        return;
    }
    con.bankTables.writeBank[bank][address & 0x1FFF] = value;
}
