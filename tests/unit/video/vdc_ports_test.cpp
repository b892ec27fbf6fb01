/*
 * Drives the video chip's port interface on a new console per test and checks what the writes
 * leave in VRAM, registers and derived fields. Most tests pick a register with vdc_select, send a
 * low byte and then a high byte, and read the resulting state straight from con.vdc. The order
 * matters: the selection stays in force for the byte writes that follow, and a data word is
 * committed by its high byte. Later tests go through WriteIo and ReadIo, to show that addresses
 * reach the same ports and that unsupported ones stop the run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/io_page.h"
#include "core/machine_state.h"
#include "renderer_fixture.h"
#include "support/fresh_console.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vdc.h"

namespace {

using orbek_test::FreshConsole;
using video_test::SetRegister;
using video_test::WriteVram;

class VdcPorts : public testing::Test {
protected:
    FreshConsole fresh;
    // Members are initialised in declaration order, so fresh has to stay above this reference to
    // its console.
    Console& con = fresh.con;
};

struct SelectCase {
    uint8_t value;
    uint16_t selected;
};

class VdcSelect : public testing::TestWithParam<SelectCase> {};

// The divisor is 31, not a five-bit mask: 0x20 is 32 and selects 1, where masking would give 0.
// Likewise 0xFF is 255 = 8 * 31 + 7 and selects 7.
TEST_P(VdcSelect, TakesTheValueModulo31) {
    FreshConsole fresh;
    Console& con = fresh.con;
    vdc_select(con, GetParam().value);
    EXPECT_EQ(con.vdc.selected, GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Table, VdcSelect,
                         testing::Values(SelectCase{0x00, 0}, SelectCase{0x13, 19}, SelectCase{0x1E, 30},
                                         SelectCase{0x1F, 0}, SelectCase{0x20, 1}, SelectCase{0x3E, 0},
                                         SelectCase{0xFF, 7}));

// The low byte must neither touch VRAM nor move the address; the high byte stores the joined word
// and then steps the address. The data register keeps the whole word afterwards.
TEST_F(VdcPorts, DataPortStoresTheWordWhenItsHighByteArrives) {
    SetRegister(con, VdcRegWriteAddress, 0x1234);
    vdc_select(con, VdcRegData);
    vdc_write_low(con, 0xCD);
    EXPECT_EQ(con.vdc.vram[0x1234], 0);
    EXPECT_EQ(con.vdc.registers[VdcRegWriteAddress], 0x1234);
    vdc_write_high(con, 0xAB);
    EXPECT_EQ(con.vdc.vram[0x1234], 0xABCD);
    EXPECT_EQ(con.vdc.registers[VdcRegWriteAddress], 0x1235);
    EXPECT_EQ(con.vdc.registers[VdcRegData], 0xABCD);
}

TEST_F(VdcPorts, WriteAddressTakesVramModuloAndWrapsAt16Bits) {
    // The access uses the low 15 bits, so the word lands at 0x7FFF, while the register itself
    // steps from 0xFFFF to 0.
    SetRegister(con, VdcRegWriteAddress, 0xFFFF);
    vdc_select(con, VdcRegData);
    vdc_write_low(con, 0x01);
    vdc_write_high(con, 0x02);
    EXPECT_EQ(con.vdc.vram[0x7FFF], 0x0201);
    EXPECT_EQ(con.vdc.registers[VdcRegWriteAddress], 0x0000);
    // Planes 2 and 3 of tile 2047, row 7: plane 2 bit 0 is pixel 7, plane 3 bit 1 pixel 6.
    EXPECT_EQ(con.patternCache.rows[7 * PatternTiles + 2047], 0x0408000000000000u);
}

struct IncrementCase {
    uint16_t control;
    uint16_t step;
};

class VdcIncrement : public testing::TestWithParam<IncrementCase> {};

// With control 0x1000 the step is 64: the words go to 0x0100 and 0x0140 and the address ends at
// 0x0180.
TEST_P(VdcIncrement, ControlBits11And12PickTheWriteStep) {
    FreshConsole fresh;
    Console& con = fresh.con;
    SetRegister(con, VdcRegControl, GetParam().control);
    WriteVram(con, 0x0100, {0x1111, 0x2222});
    const uint16_t step = GetParam().step;
    EXPECT_EQ(con.vdc.vram[0x0100], 0x1111);
    EXPECT_EQ(con.vdc.vram[0x0100 + step], 0x2222);
    EXPECT_EQ(con.vdc.registers[VdcRegWriteAddress], 0x0100 + 2 * step);
    // With step 1 the second word belongs at 0x0101, so the check for an untouched neighbour
    // applies to the larger steps.
    if (step != 1) {
        EXPECT_EQ(con.vdc.vram[0x0101], 0);
    }
}

// 0xE7FF sets all bits except 11 and 12 and still steps by 1, so the other control bits have no
// influence.
INSTANTIATE_TEST_SUITE_P(Table, VdcIncrement,
                         testing::Values(IncrementCase{0x0000, 1}, IncrementCase{0x08C0, 32},
                                         IncrementCase{0x1000, 64}, IncrementCase{0x18FF, 128},
                                         IncrementCase{0xE7FF, 1}));

TEST_F(VdcPorts, ReadAddressStepsByOneWhateverTheIncrement) {
    SetRegister(con, VdcRegControl, 0x0800);  // write step 32
    WriteVram(con, 0x0040, {0xA1B2});
    // This needs its own call: with a write step of 32, a second word in the call above would have
    // landed at 0x0060.
    WriteVram(con, 0x0041, {0xC3D4});
    SetRegister(con, VdcRegReadAddress, 0x8040);  // bit 15 is dropped for the access only
    EXPECT_EQ(video_read(con, 0x0002), 0xB2);
    EXPECT_EQ(video_read(con, 0x0002), 0xB2);  // the low byte does not move the address
    EXPECT_EQ(video_read(con, 0x0003), 0xA1);
    EXPECT_EQ(con.vdc.registers[VdcRegReadAddress], 0x8041);
    EXPECT_EQ(video_read(con, 0x0003), 0xC3);
    EXPECT_EQ(con.vdc.registers[VdcRegReadAddress], 0x8042);
}

TEST_F(VdcPorts, ReadAddressWrapsAt16Bits) {
    WriteVram(con, 0x7FFF, {0x5A00});
    SetRegister(con, VdcRegReadAddress, 0xFFFF);
    EXPECT_EQ(video_read(con, 0x0003), 0x5A);
    EXPECT_EQ(con.vdc.registers[VdcRegReadAddress], 0x0000);
}

// The high byte is joined to the counter's current low byte, not to the register's, and then one
// is added. With the counter at 0x0042, writing 0xFF gives 0xFF42 + 1 = 0xFF43, although the
// register's low byte is 0x10. The register does not get the added one.
TEST_F(VdcPorts, ScrollYWritesGoIntoTheRowCounter) {
    con.vdc.bg_row_counter = 0x1234;
    vdc_select(con, VdcRegScrollY);
    vdc_write_low(con, 0x10);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x1210);  // high byte kept
    vdc_write_high(con, 0x00);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0011);  // one row on: the next line shows it
    EXPECT_EQ(con.vdc.registers[VdcRegScrollY], 0x0010);
    con.vdc.bg_row_counter = 0x0042;
    vdc_write_high(con, 0xFF);
    EXPECT_EQ(con.vdc.bg_row_counter, 0xFF43);
    con.vdc.bg_row_counter = 0x00FF;
    vdc_write_high(con, 0xFF);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0000);  // 16 bits
}

struct ScreenSizeCase {
    uint8_t value;
    uint16_t shift, widthMask, heightMask;
};

class VdcScreenSize : public testing::TestWithParam<ScreenSizeCase> {};

// Bits 4 and 5 choose a width of 32, 64 or 128 entries, with 2 and 3 both meaning 128, and bit 6
// chooses the taller mask. The height mask keeps a pixel row in multiples of 8, so the shift turns
// it into an entry offset: row 16 shifted by 2 is 64, two rows of 32.
TEST_P(VdcScreenSize, LowByteOfRegister9SetsTheBatShape) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const ScreenSizeCase& c = GetParam();
    vdc_select(con, VdcRegScreenSize);
    vdc_write_low(con, c.value);
    EXPECT_EQ(con.vdc.bat_width_shift, c.shift);
    EXPECT_EQ(con.vdc.bat_width_mask, c.widthMask);
    EXPECT_EQ(con.vdc.bat_height_mask, c.heightMask);
    vdc_write_high(con, 0xFF);  // the high byte changes nothing
    EXPECT_EQ(con.vdc.bat_width_shift, c.shift);
    EXPECT_EQ(con.vdc.bat_height_mask, c.heightMask);
}

INSTANTIATE_TEST_SUITE_P(Table, VdcScreenSize,
                         testing::Values(ScreenSizeCase{0x00, 2, 31, 0x00F8}, ScreenSizeCase{0x10, 3, 63, 0x00F8},
                                         ScreenSizeCase{0x20, 4, 127, 0x00F8}, ScreenSizeCase{0x30, 4, 127, 0x00F8},
                                         ScreenSizeCase{0x40, 2, 31, 0x01F8}, ScreenSizeCase{0x50, 3, 63, 0x01F8},
                                         ScreenSizeCase{0x70, 4, 127, 0x01F8}, ScreenSizeCase{0x8F, 2, 31, 0x00F8}));

// A new console holds zeros here, not the 32-wide shape that value 0x00 produces. In the low byte
// 0x70 would set all three fields; in the high byte it sets none.
TEST_F(VdcPorts, ScreenSizeFieldsStayZeroUntilRegister9IsWritten) {
    vdc_select(con, VdcRegScreenSize);
    vdc_write_high(con, 0x70);
    EXPECT_EQ(con.vdc.bat_width_shift, 0);
    EXPECT_EQ(con.vdc.bat_width_mask, 0);
    EXPECT_EQ(con.vdc.bat_height_mask, 0);
}

TEST_F(VdcPorts, IoPageReachesThePortsAndTheStatus) {
    // Selects register 0, the write address, which the next two writes set to 0x3000.
    WriteIo(con, 0x0000, 0x00);
    WriteIo(con, 0x0002, 0x00);
    WriteIo(con, 0x0003, 0x30);
    WriteIo(con, 0xE000, 0x02);  // the segment bits do not matter
    WriteIo(con, 0xE002, 0x34);
    WriteIo(con, 0xE003, 0x12);
    EXPECT_EQ(con.vdc.vram[0x3000], 0x1234);
    con.vdc.status = 0x24;
    EXPECT_EQ(ReadIo(con, 0x0000), 0x24);
    EXPECT_EQ(ReadIo(con, 0x0000), 0x24);  // reading clears nothing
    EXPECT_EQ(con.machine.RunFlags, 0);
}

struct ErrorCase {
    bool write;
    uint16_t address;
    const char* message;
};

class VdcErrors : public testing::TestWithParam<ErrorCase> {};

// A rejected access reads as 0, sets the stop flag and leaves a message with the full address,
// segment bits included, as in E004.
TEST_P(VdcErrors, OtherPortsStopTheRun) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const ErrorCase& c = GetParam();
    if (c.write) {
        WriteIo(con, c.address, 0x77);
    } else {
        EXPECT_EQ(ReadIo(con, c.address), 0);
    }
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    EXPECT_STREQ(con.errorText, c.message);
    // The registers start at zero, so a stray 0x77 from the rejected write would show up here.
    for (int r = 0; r < VdcRegisters; ++r)
        EXPECT_EQ(con.vdc.registers[r], 0) << "register " << r;
    EXPECT_EQ(con.vdc.selected, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, VdcErrors,
                         testing::Values(ErrorCase{false, 0x0001, "Video-read-error at 0001"},
                                         ErrorCase{false, 0x00FF, "Video-read-error at 00FF"},
                                         ErrorCase{true, 0x0001, "Video-write-error at 0001"},
                                         ErrorCase{true, 0x0004, "Video-write-error at 0004"},
                                         ErrorCase{true, 0xE004, "Video-write-error at E004"}));

// Each field first gets a value that differs from its reset state; control 0x1800, for example,
// makes the step 128. The step must return to 1 rather than 0, or successive data writes would all
// hit the same address.
TEST_F(VdcPorts, ResetClearsVramRegistersColoursAndSpritesAndSetsTheStep) {
    SetRegister(con, VdcRegControl, 0x1800);
    WriteVram(con, 0x0005, {0x1234});
    video_test::SetColour(con, 300, 0x01FF);
    con.spriteTable.sprite_attr[3] = 0x1234;
    con.vdc.line_counter = 17;
    con.vdc.bg_row_counter = 0x0099;
    video_reset(con);
    EXPECT_EQ(con.vdc.vram[0x0005], 0);
    EXPECT_EQ(con.vdc.registers[VdcRegControl], 0);
    EXPECT_EQ(con.vdc.increment, 1);
    EXPECT_EQ(con.vdc.line_counter, 0u);
    EXPECT_EQ(con.vce.colours[300], 0);
    EXPECT_EQ(con.spriteTable.sprite_attr[3], 0);
    EXPECT_EQ(con.vdc.bg_row_counter, 0x0099);  // left as it was
}

}  // namespace
