/*
 * Gives every bank the scratch page first, so no table entry stays null, then lays RAM and backup
 * RAM over it and starts segments 0 and 1 on I/O and RAM.
 */
#include "core/memory_map.h"

void InitMemoryMap() {
    for (int bank = 0; bank < 256; ++bank) {
        bankTables.readBank[bank] = scratchPage;
        bankTables.writeBank[bank] = scratchPage;
    }
    for (uint8_t& m : machine.mpr)
        m = 0;
    for (int k = 0; k < RamPages; ++k) {
        bankTables.readBank[BankRam0 + k] = ramBlock + k * PageSize;
        bankTables.writeBank[BankRam0 + k] = ramBlock + k * PageSize;
    }
    bankTables.readBank[BankBram] = bramPage;
    bankTables.writeBank[BankBram] = bramPage;
    machine.mpr[0] = BankIo;
    machine.mpr[1] = BankRam0;
}
