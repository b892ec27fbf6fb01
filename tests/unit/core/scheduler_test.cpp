// The scanline loop: stops, the line's work, interrupts at line boundaries,
// and what the emulator run prints for each stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "frontend/emulator_run.h"
#include "core/io_page.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "platform/headless/headless.h"
#include "support/test_support.h"
#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

constexpr uint16_t Handler = 0xE800;

// A machine whose three interrupt vectors all lead to a trap at Handler.
struct SchedulerMachine : CpuTestMachine {
    SchedulerMachine() {
        Vector(VectorIrq1, Handler);
        Vector(VectorIrq2, Handler);
        Vector(VectorTimer, Handler);
        Code(Handler, {0x0B});
    }
    uint16_t Stacked() const { return static_cast<uint16_t>(con.ramBlock[0x1FE] | con.ramBlock[0x1FF] << 8); }
};

TEST(Scheduler, IllegalOpcodeStopsInTheMiddleOfTheLine) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xEA, 0xEA, 0x33});  // NOP, NOP, illegal
    RunScanlines(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagIllegal);
    EXPECT_EQ(con.machine.PC, CodeStart + 2);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles - 2 - 2 - 8);  // the rest of the line is not run
}

TEST(Scheduler, TrapStopsWithItsOwnBit) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0x0B});
    RunFrame(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, CodeStart);
}

TEST(Scheduler, AStopRequestStopsAtTheEndOfTheLine) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xE8, 0x80, 0xFD});  // loop: INX, BRA loop
    SetInput(con, {.pad = 0, .wake = false, .stop = true});
    RunScanlines(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagStop);
    // 300 cycles of 2 + 5 per pass: the line ends after the BRA of pass 43.
    EXPECT_EQ(con.machine.X, 43);
    EXPECT_EQ(con.machine.cycleBudget, LineCycles - 1);
}

// LDA #2, STA $1403 requests the VDC interrupt at once; it is taken only
// when the line's budget is spent.
TEST(Scheduler, RequestIsTakenAtTheLineBoundary) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xA9, 0x02, 0x8D, 0x03, 0x14,  // LDA #2, STA $1403
                       0xE8, 0x80, 0xFD});            // loop: INX, BRA loop
    RunScanlines(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, Handler);
    EXPECT_EQ(con.machine.irqPending, 0);
    // 7 cycles, then 7 per pass: the 42nd pass ends the line.
    EXPECT_EQ(con.machine.X, 42);
    EXPECT_EQ(m.Stacked(), CodeStart + 5 - 1);
    EXPECT_EQ(con.ramBlock[0x1FD], 0x00);  // P of the loop, I clear
}

TEST(Scheduler, PendingRequestWaitsWhileIIsSet) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0x78,                          // SEI
                       0xA9, 0x01, 0x8D, 0x03, 0x14,  // LDA #1, STA $1403 (IRQ2)
                       0xC8, 0xD0, 0xFD,              // INY, BNE: 256 passes, several lines
                       0x58,                          // CLI
                       0xE8, 0x80, 0xFD});            // loop: INX, BRA loop
    RunScanlines(con);
    EXPECT_EQ(con.machine.PC, Handler);
    EXPECT_EQ(con.machine.Y, 0);  // the counting loop ran to its end first
    EXPECT_GE(m.Stacked(), CodeStart + 9);
    EXPECT_EQ(con.machine.irqPending, 0);
}

TEST(Scheduler, StopWithARequestPendingStillEntersIt) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xA9, 0x02, 0x8D, 0x03, 0x14, 0x33});  // request, then illegal
    RunScanlines(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagIllegal);
    EXPECT_EQ(con.machine.PC, Handler);
}

TEST(Scheduler, TimerAndHighRequestBitsNeverInterrupt) {
    SchedulerMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0xA9, 0x01, 0x8D, 0x01, 0x0C,  // LDA #1, STA $0C01: timer on
                       0xA9, 0x80, 0x8D, 0x03, 0x14,  // LDA #$80, STA $1403
                       0xC8, 0xD0, 0xFD,              // INY, BNE: several lines
                       0x0B});
    RunScanlines(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagTrap);
    EXPECT_EQ(con.machine.PC, CodeStart + 13);
    EXPECT_EQ(con.machine.irqPending, 0x80);
    EXPECT_EQ(ReadMemory(con, 0x0C00), 0x7F);
}

// The emulator run, in-process so that a key can be held: what each stop prints.
class StopMessage : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        platform::headless::ReleaseAllKeys();
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    std::string Run(const std::string& rom) {
        const std::string path = orbek_test::RomPath(rom).string();
        const char* argv[] = {"orbek", path.c_str(), "-run"};
        testing::internal::CaptureStdout();
        RunEmulator(3, argv);
        return testing::internal::GetCapturedStdout();
    }
    orbek_test::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(StopMessage, EscapePrintsAnEmptyTextAndThePc) {
    platform::headless::SetKey(VK_ESCAPE, true);
    const std::string out = Run("idle");
    const std::string tail = "reading 1 pages ...\n at E000\n";
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_TRUE(std::filesystem::exists("ram.bin"));
}

}  // namespace
