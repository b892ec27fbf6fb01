/*
 * Calls ReadIo and WriteIo directly on a fresh console and checks what reaches the machine state,
 * the run flags and the error text. A table of single accesses separates those that stop the run
 * with a message from those that are answered or quietly ignored. The remaining tests follow the
 * timer and interrupt registers through writes and reads, then check address decoding and the
 * handling of the message buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/io_page.h"
#include "core/machine_state.h"
#include "support/fresh_console.h"

namespace {

using orbek_test::FreshConsole;

struct ErrorCase {
    bool write;
    uint16_t address;
    const char* message;  // "" when the access is answered
};

class IoErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(IoErrors, StopTheRunWithTheDevicesMessage) {
    FreshConsole fresh;
    Console& con = fresh.con;
    const ErrorCase& c = GetParam();
    // Starts at a value no refused read returns, so the 0 expected below must come from ReadIo.
    uint8_t result = 0xEE;
    if (c.write)
        WriteIo(con, c.address, 0x55);
    else
        result = ReadIo(con, c.address);
    if (c.message[0]) {
        EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
        EXPECT_STREQ(con.errorText, c.message);
        if (!c.write) {
            EXPECT_EQ(result, 0);
        }
    } else {
        EXPECT_EQ(con.machine.RunFlags, 0);
        EXPECT_STREQ(con.errorText, "");
    }
}

// The low 13 bits choose the device: 0xFD00 is decoded as 0x1D00, but the message prints the
// address as it was passed in.
INSTANTIATE_TEST_SUITE_P(
    Table, IoErrors,
    testing::Values(ErrorCase{true, 0x0100, "IOW-error at 0100"},    // VDC area, second block
                    ErrorCase{true, 0x0300, "IOW-error at 0300"},
                    ErrorCase{false, 0x0800, "IOR-error at 0800"},   // the PSG is write-only
                    ErrorCase{false, 0x0900, "IOR-error at 0900"},
                    ErrorCase{true, 0x0C02, "Timer-write-error at 0C02"},
                    ErrorCase{false, 0x0CFF, "Timer-read-error at 0CFF"},
                    ErrorCase{true, 0x1400, "IRQ-write-error at 1400"},
                    ErrorCase{false, 0x1404, "IRQ-read-error at 1404"},
                    ErrorCase{true, 0x1C00, "IOW-error at 1C00"},
                    ErrorCase{false, 0x1F00, "IOR-error at 1F00"},
                    ErrorCase{true, 0xFD00, "IOW-error at FD00"},    // segment bits are printed
                    ErrorCase{true, 0x1800, ""},                     // nothing there, no error
                    ErrorCase{true, 0x18FF, ""},
                    ErrorCase{false, 0x18FF, ""},
                    ErrorCase{true, 0x0C00, ""},
                    ErrorCase{true, 0x0C01, ""},
                    ErrorCase{true, 0x1402, ""},
                    ErrorCase{true, 0x1403, ""}));

TEST(IoPage, TimerStoresTheReloadValueButAlwaysReadsTheIdleCounter) {
    FreshConsole fresh;
    Console& con = fresh.con;
    // Only the low seven bits are kept, so 0x85 is stored as 0x05. The read that follows gives the
    // counter, not this value.
    WriteIo(con, 0x0C00, 0x85);
    EXPECT_EQ(con.machine.timerReload, 0x05);
    EXPECT_EQ(ReadIo(con, 0x0C00), 0x7F);
    // Of the control byte only bit 0 is stored, and it reads back as stored.
    WriteIo(con, 0x0C01, 0xFF);
    EXPECT_EQ(con.machine.timerControl, 0x01);
    EXPECT_EQ(ReadIo(con, 0x0C01), 0x01);
}

TEST(IoPage, InterruptBytesAreStoredAsWrittenAndReadWithoutSideEffects) {
    FreshConsole fresh;
    Console& con = fresh.con;
    EXPECT_EQ(ReadIo(con, 0x1402), 0xFF);  // everything masked until the CPU reset
    WriteIo(con, 0x1402, 0x05);
    WriteIo(con, 0x1403, 0x02);  // requests the VDC interrupt with no VDC event
    EXPECT_EQ(con.machine.irqDisable, 0x05);
    EXPECT_EQ(con.machine.irqPending, 0x02);
    // Read twice because a read must not acknowledge the request; it stays until it is written
    // over, as with the 0 below.
    EXPECT_EQ(ReadIo(con, 0x1403), 0x02);
    EXPECT_EQ(ReadIo(con, 0x1403), 0x02);
    WriteIo(con, 0x1403, 0x00);
    EXPECT_EQ(con.machine.irqPending, 0x00);
}

TEST(IoPage, DecodingIgnoresTheSegmentBits) {
    FreshConsole fresh;
    Console& con = fresh.con;
    WriteIo(con, 0x6000 + 0x1402, 0x03);  // as seen with MPR3 = 0xFF
    EXPECT_EQ(con.machine.irqDisable, 0x03);
    EXPECT_EQ(ReadIo(con, 0xE000 + 0x0C00), 0x7F);
    // 0x3800 is 0x1800 once the segment bits are dropped, an area that reads as 0 without stopping
    // the run.
    EXPECT_EQ(ReadIo(con, 0x3800), 0);
    EXPECT_EQ(con.machine.RunFlags, 0);
}

TEST(IoPage, EachErrorReplacesTheLastMessage) {
    FreshConsole fresh;
    Console& con = fresh.con;
    WriteIo(con, 0x0C05, 0);
    // The stop flag set by the first error does not keep the second from being reported.
    ReadIo(con, 0x1410);
    EXPECT_STREQ(con.errorText, "IRQ-read-error at 1410");
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
}

TEST(IoPage, ReportIoErrorKeepsTheMessageInsideItsBuffer) {
    FreshConsole fresh;
    Console& con = fresh.con;
    // The formatted text has 208 characters, 200 plus " at 1234", so the length expected below can
    // be reached only while ErrorTextSize is at most 209.
    const std::string longFormat = std::string(200, 'x') + " at %4.4X";
    ReportIoError(con, longFormat.c_str(), 0x1234);
    EXPECT_EQ(std::strlen(con.errorText), static_cast<size_t>(ErrorTextSize - 1));
}

}  // namespace
