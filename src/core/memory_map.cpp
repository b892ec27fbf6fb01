/*
 * Points every bank at one shared scratch page, then overrides the RAM and BRAM banks, so no table
 * entry stays unset.
 */
#include "core/memory_map.h"

#include "core/console.h"

void InitMemoryMap(Console& con) {
    for (int bank = 0; bank < 256; ++bank) {
        con.bankTables.readBank[bank] = con.scratchPage;
        con.bankTables.writeBank[bank] = con.scratchPage;
    }
    for (uint8_t& m : con.machine.mpr)
        m = 0;
    for (int k = 0; k < RamPages; ++k) {
        // For k = 3, bank 0xFB starts 0x6000 bytes into ramBlock.
        con.bankTables.readBank[BankRam0 + k] = con.ramBlock + k * PageSize;
        con.bankTables.writeBank[BankRam0 + k] = con.ramBlock + k * PageSize;
    }
    for (bool& trap : con.bankTables.writeTrap)
        trap = false;
    // WriteMemory checks only this mark; without it, I/O writes would land in the scratch page.
    con.bankTables.writeTrap[BankIo] = true;
    con.bankTables.readBank[BankBram] = con.bramPage;
    con.bankTables.writeBank[BankBram] = con.bramPage;
    con.machine.mpr[0] = BankIo;
    con.machine.mpr[1] = BankRam0;
}

