/*
 * Checks how a 16-bit address becomes a byte of memory. InitMemoryMap sets the mapping registers
 * and the bank tables, so each test calls it first. The top three address bits pick a mapping
 * register, its value picks a bank, and the low 13 bits are the offset in that bank. Tests then
 * change mapping registers directly and compare ReadMemory and WriteMemory with the console's own
 * buffers.
 */
#include <gtest/gtest.h>

#include "core/memory_map.h"
#include "support/fresh_console.h"

namespace {

using orbek_test::FreshConsole;

TEST(MemoryMap, StartValuesOfTheMprs) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    const uint8_t expected[8] = {0xFF, 0xF8, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(con.machine.mpr[i], expected[i]) << "MPR" << i;
}

TEST(MemoryMap, TablesPointWhereTheyShould) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    struct Row {
        int bank;
        const uint8_t* read;
        const uint8_t* write;
    };
    // Banks are 0x2000 bytes, so RAM bank 0xFA starts at (0xFA - 0xF8) * 0x2000 = 0x4000. Bank
    // 0x00 is on the scratch page here because no cartridge is loaded.
    const Row rows[] = {
        {0x00, con.scratchPage, con.scratchPage},           {0x80, con.scratchPage, con.scratchPage},
        {0xF6, con.scratchPage, con.scratchPage},           {0xF7, con.bramPage, con.bramPage},
        {0xF8, con.ramBlock, con.ramBlock},                 {0xF9, con.ramBlock + 0x2000, con.ramBlock + 0x2000},
        {0xFA, con.ramBlock + 0x4000, con.ramBlock + 0x4000}, {0xFB, con.ramBlock + 0x6000, con.ramBlock + 0x6000},
        {0xFC, con.scratchPage, con.scratchPage},           {0xFF, con.scratchPage, con.scratchPage},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(con.bankTables.readBank[r.bank], r.read) << "bank " << r.bank;
        EXPECT_EQ(con.bankTables.writeBank[r.bank], r.write) << "bank " << r.bank;
    }
}

TEST(MemoryMap, WritesToRomLandOnTheScratchPageThatUnmappedBanksRead) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    con.machine.mpr[2] = 0x00;  // a ROM bank
    con.machine.mpr[3] = 0x80;  // nothing maps it
    // 0x4123 and 0x6123 share offset 0x0123, so both banks meet at the same scratch byte.
    WriteMemory(con, 0x4123, 0x5A);
    EXPECT_EQ(ReadMemory(con, 0x6123), 0x5A);
}

TEST(MemoryMap, RamPagesAreDistinctMemory) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    con.machine.mpr[2] = 0xF8;
    con.machine.mpr[3] = 0xF9;
    WriteMemory(con, 0x4010, 0x11);
    WriteMemory(con, 0x6010, 0x22);
    EXPECT_EQ(ReadMemory(con, 0x4010), 0x11);
    EXPECT_EQ(ReadMemory(con, 0x6010), 0x22);
    EXPECT_EQ(con.ramBlock[0x0010], 0x11);
    EXPECT_EQ(con.ramBlock[0x2010], 0x22);
}

TEST(MemoryMap, SegmentOneFollowsMpr1WhileRamPageZeroStaysInPlace) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    WriteMemory(con, 0x2005, 0x77);  // MPR1 = 0xF8 at reset
    EXPECT_EQ(con.ramBlock[5], 0x77);
    // The mapping register is looked up at each access, so the change works without another
    // InitMemoryMap: 0x2005 now leads to 0x4005 in RAM.
    con.machine.mpr[1] = 0xFA;
    WriteMemory(con, 0x2005, 0x99);
    EXPECT_EQ(con.ramBlock[5], 0x77);
    EXPECT_EQ(con.ramBlock[0x4005], 0x99);
}

TEST(MemoryMap, BackupRamBankReadsAndWritesItsPage) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    con.machine.mpr[4] = 0xF7;
    // Offset 0x1FFF is the last byte of the bank, which checks the page's upper end.
    WriteMemory(con, 0x8000 + 0x1FFF, 0xA5);
    EXPECT_EQ(con.bramPage[0x1FFF], 0xA5);
    EXPECT_EQ(ReadMemory(con, 0x9FFF), 0xA5);
}

TEST(MemoryMap, IoBankGoesToTheIoPageWithTheFullAddress) {
    FreshConsole fresh;
    Console& con = fresh.con;
    InitMemoryMap(con);
    con.machine.mpr[5] = 0xFF;
    WriteMemory(con, 0xA000 + 0x1402, 0x05);  // interrupt disable, seen from segment 5
    EXPECT_EQ(con.machine.irqDisable, 0x05);
    EXPECT_EQ(ReadMemory(con, 0x1402), 0x05);  // and from segment 0
    // The tables hold the scratch page for bank 0xFF, so an untouched byte here shows that the
    // write went to the I/O page instead.
    EXPECT_EQ(con.scratchPage[0x1402], 0x00);
}

}  // namespace
