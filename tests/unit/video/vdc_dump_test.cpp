/*
 * Checks the two files video_dump leaves in the current directory: VRAM as raw bytes and the VDC
 * registers as text. Each test moves into a temporary directory, fills a fresh console with known
 * words, dumps it and reads the files back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/memory_dumps.h"
#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using orbek_test::ReadFile;
using orbek_test::ScopedCwd;
using orbek_test::TempDir;
using video_test::SetRegister;
using video_test::WriteVram;

// Marks both ends of VRAM. The last data write also shows in the dump: register 2 keeps 0xBEEF,
// and register 0 has moved past 0x7FFF to 0x8000.
void FillMachine(Console& con) {
    WriteVram(con, 0x0000, {0xA55A, 0x0102});
    WriteVram(con, 0x7FFF, {0xBEEF});
    SetRegister(con, VdcRegControl, 0x00CC);
    SetRegister(con, VdcRegScreenSize, 0x0050);
    SetRegister(con, VdcRegSpriteTable, 0x7F00);
    SetRegister(con, 20, 0x1111);  // beyond the chip's registers: not dumped
}

// Twenty lines, each a register number padded to two places, four hex digits and CR LF.
const std::string ExpectedVregs =
    " 0 8000\r\n 1 0000\r\n 2 BEEF\r\n 3 0000\r\n 4 0000\r\n 5 00CC\r\n 6 0000\r\n"
    " 7 0000\r\n 8 0000\r\n 9 0050\r\n10 0000\r\n11 0000\r\n12 0000\r\n13 0000\r\n"
    "14 0000\r\n15 0000\r\n16 0000\r\n17 0000\r\n18 0000\r\n19 7F00\r\n";

TEST(VdcDump, WritesVramLittleEndianAndTheRegistersAsTextLines) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    FillMachine(con);
    video_dump(con);

    // 32768 words make 65536 bytes, so word 0x7FFF lands in the last two, low byte first.
    std::vector<uint8_t> vram(65536, 0);
    vram[0] = 0x5A, vram[1] = 0xA5, vram[2] = 0x02, vram[3] = 0x01;
    vram[65534] = 0xEF, vram[65535] = 0xBE;
    EXPECT_EQ(ReadFile("vram.bin"), vram);
    const std::vector<uint8_t> vregs = ReadFile("vregs.bin");
    EXPECT_EQ(std::string(vregs.begin(), vregs.end()), ExpectedVregs);
}

TEST(VdcDump, AFileThatCannotBeCreatedLeavesTheOtherOne) {
    FreshConsole fresh;
    Console& con = fresh.con;
    TempDir dir;
    ScopedCwd cwd(dir.path());
    FillMachine(con);
    // A directory of the same name makes creating the file fail.
    std::filesystem::create_directory("vram.bin");
    video_dump(con);
    EXPECT_TRUE(std::filesystem::is_directory("vram.bin"));
    const std::vector<uint8_t> vregs = ReadFile("vregs.bin");
    EXPECT_EQ(std::string(vregs.begin(), vregs.end()), ExpectedVregs);

    std::filesystem::remove("vram.bin");
    // The file from the first dump has to go, or a directory could not take its name.
    std::filesystem::remove("vregs.bin");
    std::filesystem::create_directory("vregs.bin");
    video_dump(con);
    EXPECT_EQ(ReadFile("vram.bin").size(), 65536u);
}

}  // namespace
