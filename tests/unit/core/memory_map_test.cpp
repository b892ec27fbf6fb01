/*
 * Checks how a CPU address becomes a byte of memory: the top three bits pick an MPR, its bank
 * number picks a page from the read or write table, and the low 13 bits are the offset. Each test
 * builds the tables anew, then sets the MPRs it needs and compares what the access functions do
 * with the pages behind them.
 */
#include <gtest/gtest.h>

#include "core/memory_map.h"

namespace {

TEST(MemoryMap, StartValuesOfTheMprs) {
    InitMemoryMap();
    const uint8_t expected[8] = {0xFF, 0xF8, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(machine.mpr[i], expected[i]) << "MPR" << i;
}

// The four RAM banks follow each other in steps of 0x2000. With no cartridge loaded, bank 0 has
// the scratch page too, like the banks nothing maps.
TEST(MemoryMap, TablesPointWhereTheyShould) {
    InitMemoryMap();
    struct Row {
        int bank;
        const uint8_t* read;
        const uint8_t* write;
    };
    const Row rows[] = {
        {0x00, scratchPage, scratchPage},           {0x80, scratchPage, scratchPage},
        {0xF6, scratchPage, scratchPage},           {0xF7, bramPage, bramPage},
        {0xF8, ramBlock, ramBlock},                 {0xF9, ramBlock + 0x2000, ramBlock + 0x2000},
        {0xFA, ramBlock + 0x4000, ramBlock + 0x4000}, {0xFB, ramBlock + 0x6000, ramBlock + 0x6000},
        {0xFC, scratchPage, scratchPage},           {0xFF, scratchPage, scratchPage},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bankTables.readBank[r.bank], r.read) << "bank " << r.bank;
        EXPECT_EQ(bankTables.writeBank[r.bank], r.write) << "bank " << r.bank;
    }
}

// Both addresses have offset 0x123, in segments 2 and 3, so the byte written to the ROM bank is
// read back through the unmapped one.
TEST(MemoryMap, WritesToRomLandOnTheScratchPageThatUnmappedBanksRead) {
    InitMemoryMap();
    machine.mpr[2] = 0x00;  // a ROM bank
    machine.mpr[3] = 0x80;  // nothing maps it
    WriteMemory(0x4123, 0x5A);
    EXPECT_EQ(ReadMemory(0x6123), 0x5A);
}

TEST(MemoryMap, RamPagesAreDistinctMemory) {
    InitMemoryMap();
    machine.mpr[2] = 0xF8;
    machine.mpr[3] = 0xF9;
    WriteMemory(0x4010, 0x11);
    WriteMemory(0x6010, 0x22);
    EXPECT_EQ(ReadMemory(0x4010), 0x11);
    EXPECT_EQ(ReadMemory(0x6010), 0x22);
    EXPECT_EQ(ramBlock[0x0010], 0x11);
    EXPECT_EQ(ramBlock[0x2010], 0x22);
}

TEST(MemoryMap, SegmentOneFollowsMpr1WhileRamPageZeroStaysInPlace) {
    InitMemoryMap();
    WriteMemory(0x2005, 0x77);  // MPR1 = 0xF8 at reset
    EXPECT_EQ(ramBlock[5], 0x77);
    // Bank 0xFA starts at 0x4000 in RAM, so the same CPU address 0x2005 now reaches 0x4005 and the
    // first byte stays.
    machine.mpr[1] = 0xFA;
    WriteMemory(0x2005, 0x99);
    EXPECT_EQ(ramBlock[5], 0x77);
    EXPECT_EQ(ramBlock[0x4005], 0x99);
}

TEST(MemoryMap, BackupRamBankReadsAndWritesItsPage) {
    InitMemoryMap();
    machine.mpr[4] = 0xF7;
    WriteMemory(0x8000 + 0x1FFF, 0xA5);
    EXPECT_EQ(bramPage[0x1FFF], 0xA5);
    EXPECT_EQ(ReadMemory(0x9FFF), 0xA5);
}

TEST(MemoryMap, IoBankGoesToTheIoPageWithTheFullAddress) {
    InitMemoryMap();
    machine.mpr[5] = 0xFF;
    WriteMemory(0xA000 + 0x1402, 0x05);  // interrupt disable, seen from segment 5
    EXPECT_EQ(machine.irqDisable, 0x05);
    EXPECT_EQ(ReadMemory(0x1402), 0x05);  // and from segment 0
    // The table entry of the I/O bank is the scratch page, so a write that missed the I/O check
    // would show here.
    EXPECT_EQ(scratchPage[0x1402], 0x00);
}

}  // namespace
