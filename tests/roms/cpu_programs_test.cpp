// Test cartridges that run real code through orbek-headless and leave their
// results in "ram.bin".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

struct CartridgeRun {
    std::string output;
    std::vector<uint8_t> ram;
};

// The status: 0 for the program's own trap, 5 for a stop on an error.
CartridgeRun RunCartridge(const std::string& name, int status = 0) {
    TempDir dir;
    const orbek_test::RunResult result = RunHeadless(dir.path(), {RomPath(name).string(), "-run"});
    EXPECT_EQ(result.exitStatus, status);
    CartridgeRun run{result.output, ReadFile(dir / "ram.bin")};
    EXPECT_EQ(run.ram.size(), 8192u);
    return run;
}

std::string Loaded(const std::string& name) {
    return "opening " + RomPath(name).string() + "...\nreading 1 pages ...\n";
}

TEST(CpuCartridge, InterruptRequestsAreTakenAtLineBoundaries) {
    const CartridgeRun run = RunCartridge("cpu_interrupts");
    EXPECT_EQ(run.output, Loaded("cpu_interrupts"));  // the trap prints nothing
    EXPECT_EQ(run.ram[0x00], 5);                        // five interrupts
    // Each request waits for the end of a line: the loop spins at least once
    // and at most one line long (a pass is 2 + 4 + 4 + 3 cycles).
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(run.ram[0x10 + i], 1) << i;
        EXPECT_LE(run.ram[0x10 + i], 300 / 13 + 1) << i;
    }
}

TEST(CpuCartridge, BrkStacksItsAddressAndRtiResumesTwoBytesOn) {
    const CartridgeRun run = RunCartridge("cpu_brk", 5);
    EXPECT_EQ(run.output, Loaded("cpu_brk") + "Illegal opcode at E100\n");
    EXPECT_EQ(run.ram[0x00], 1);
    EXPECT_EQ(run.ram[0x01] & 0x10, 0x10);  // B set in the stacked copy
    EXPECT_EQ(run.ram[0x01] & 0x09, 0x09);  // D and C as they were
    EXPECT_EQ(run.ram[0x02] | run.ram[0x03] << 8, 0xE006);  // BRK at $E005, plus 1
    EXPECT_EQ(run.ram[0x04], 0xA5);
    EXPECT_EQ(run.ram[0x05] & 0x0C, 0x04);  // in the handler: I set, D clear
}

TEST(CpuCartridge, BlockMovesThenAnIoErrorStop) {
    const CartridgeRun run = RunCartridge("cpu_block_moves", 5);
    EXPECT_EQ(run.output, Loaded("cpu_block_moves") + "IOW-error at 0100 at E103\n");
    const std::vector<uint8_t> source{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    auto at = [&](int offset, int length) {
        return std::vector<uint8_t>(run.ram.begin() + offset, run.ram.begin() + offset + length);
    };
    EXPECT_EQ(at(0x200, 8), source);                                                          // TII
    EXPECT_EQ(at(0x210, 8), source);                                                          // TDD
    EXPECT_EQ(at(0x220, 8), (std::vector<uint8_t>{0x88, 0, 0, 0, 0, 0, 0, 0}));               // TIN
    EXPECT_EQ(at(0x230, 8), (std::vector<uint8_t>{0x77, 0x88, 0, 0, 0, 0, 0, 0}));            // TIA
    EXPECT_EQ(at(0x240, 8), (std::vector<uint8_t>{0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22}));  // TAI
    EXPECT_EQ(at(0x250, 8), std::vector<uint8_t>(8, 0));                                       // length 0
}

}  // namespace
