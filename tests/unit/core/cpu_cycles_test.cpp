// What ExecuteLine charges: every opcode's base cost, the extra cycle of a
// taken branch, SET's second opcode, the line budget and its carry, and the
// stop opcodes.
#include <gtest/gtest.h>

#include <cstdint>

#include "unit/core/cpu_test_machine.h"

namespace {

using orbek_test::CodeStart;
using orbek_test::CpuTestMachine;

// Base costs, written out once more from the machine's documentation: rows
// are the high nibble of the opcode.
// clang-format off
constexpr uint8_t DocumentedCost[256] = {
    8, 7, 3, 4, 6, 4, 6, 7, 3, 2, 2, 2, 7, 5, 7, 6,
    2, 7, 7, 4, 6, 4, 6, 7, 2, 5, 2, 7, 7, 5, 7, 6,
    7, 7, 3, 4, 4, 4, 6, 7, 4, 2, 2, 2, 5, 5, 7, 6,
    2, 7, 7, 8, 4, 4, 6, 7, 2, 5, 2, 7, 5, 5, 7, 6,
    7, 7, 4, 4, 8, 4, 6, 7, 3, 2, 2, 2, 4, 5, 7, 6,
    2, 7, 2, 5, 2, 4, 6, 7, 2, 5, 3, 7, 5, 5, 7, 6,
    7, 7, 2, 8, 4, 4, 6, 7, 4, 2, 2, 2, 7, 5, 7, 6,
    2, 7, 7, 17, 4, 4, 6, 7, 2, 9, 4, 7, 7, 5, 7, 6,
    4, 7, 2, 7, 4, 4, 4, 7, 2, 2, 2, 2, 5, 5, 5, 6,
    2, 7, 7, 8, 4, 4, 4, 7, 2, 5, 2, 5, 5, 5, 5, 6,
    2, 7, 2, 7, 4, 4, 4, 7, 2, 2, 2, 2, 5, 5, 5, 6,
    2, 7, 7, 8, 4, 4, 4, 7, 2, 5, 2, 5, 5, 5, 5, 6,
    2, 7, 2, 17, 4, 4, 6, 7, 2, 2, 2, 2, 5, 5, 6, 6,
    2, 7, 7, 17, 2, 4, 6, 7, 2, 5, 3, 7, 5, 5, 7, 6,
    2, 7, 2, 17, 4, 4, 6, 7, 2, 2, 2, 2, 5, 4, 7, 6,
    2, 7, 7, 17, 3, 4, 6, 7, 2, 4, 4, 7, 5, 5, 7, 6,
};
// clang-format on

TEST(CpuCycles, TablesMatchTheDocumentation) {
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(cycleTable[op], DocumentedCost[op]) << "opcode " << op;
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(nzFlagTable[v], v == 0 ? FlagZ : (v & 0x80 ? FlagN : 0)) << "value " << v;
}

// Whether the branch of an opcode is taken with flags P and the zero-page byte at 0.
bool Taken(uint8_t op, uint8_t p, uint8_t zeroPage0) {
    if ((op & 0x0F) == 0x0F) {  // BBRn / BBSn on zero-page byte 0
        const bool set = (zeroPage0 >> ((op >> 4) & 7)) & 1;
        return op < 0x80 ? !set : set;
    }
    switch (op) {
    case 0x10: return !(p & FlagN);
    case 0x30: return p & FlagN;
    case 0x50: return !(p & FlagV);
    case 0x70: return p & FlagV;
    case 0x90: return !(p & FlagC);
    case 0xB0: return p & FlagC;
    case 0xD0: return !(p & FlagZ);
    case 0xF0: return p & FlagZ;
    case 0x80: case 0x44: return true;  // BRA, BSR
    default: return false;
    }
}

// Every opcode, with every operand byte 0, under two opposite flag states
// so that each branch runs both taken and not taken.
TEST(CpuCycles, EveryOpcodeCostsItsTableEntryPlusTakenBranchAndSetPrefix) {
    struct Setup {
        uint8_t p, zeroPage0;
    };
    for (const Setup setup : {Setup{0x00, 0x00}, Setup{0xC3, 0xFF}}) {
        for (int op = 0; op < 256; ++op) {
            CpuTestMachine m;
            Console& con = m.con;
            m.Code(CodeStart, {static_cast<uint8_t>(op), 0, 0, 0, 0, 0, 0});
            con.ramBlock[0] = setup.zeroPage0;
            con.machine.P = setup.p;
            int expected = DocumentedCost[op] + (Taken(static_cast<uint8_t>(op), setup.p, setup.zeroPage0) ? 1 : 0);
            if (op == 0xF4)
                expected += DocumentedCost[0x00];  // the opcode after SET
            EXPECT_EQ(m.Step(), expected) << "opcode " << op << " P " << int{setup.p};
        }
    }
}

TEST(CpuCycles, TakenBranchesLandOnTheirTargetAndUntakenOnesSkipTheOffset) {
    struct Row {
        const char* name;
        uint8_t op, p, zeroPage0, offset;
        uint16_t pc;
        int cycles;
    };
    const Row rows[] = {
        {"BNE taken", 0xD0, 0x00, 0, 0x10, CodeStart + 2 + 0x10, 3},
        {"BNE not taken", 0xD0, FlagZ, 0, 0x10, CodeStart + 2, 2},
        {"BRA backwards", 0x80, 0x00, 0, 0xFE, CodeStart, 5},
        {"BEQ taken", 0xF0, FlagZ, 0, 0x7F, CodeStart + 2 + 0x7F, 3},
        {"BCS not taken", 0xB0, 0x00, 0, 0x80, CodeStart + 2, 2},
    };
    for (const Row& r : rows) {
        CpuTestMachine m;
        Console& con = m.con;
        m.Code(CodeStart, {r.op, r.offset});
        con.machine.P = r.p;
        EXPECT_EQ(m.Step(), r.cycles) << r.name;
        EXPECT_EQ(con.machine.PC, r.pc) << r.name;
    }
    struct BitRow {
        const char* name;
        uint8_t op, value;
        uint16_t pc;
        int cycles;
    };
    const BitRow bitRows[] = {
        {"BBS3 on 0x08", 0xBF, 0x08, CodeStart + 3 + 0x20, 7},
        {"BBR3 on 0x08", 0x3F, 0x08, CodeStart + 3, 6},
        {"BBR0 on 0x08", 0x0F, 0x08, CodeStart + 3 + 0x20, 7},
        {"BBS7 on 0x7F", 0xFF, 0x7F, CodeStart + 3, 6},
    };
    for (const BitRow& r : bitRows) {
        CpuTestMachine m;
        Console& con = m.con;
        m.Code(CodeStart, {r.op, 0x40, 0x20});
        con.ramBlock[0x40] = r.value;
        EXPECT_EQ(m.Step(), r.cycles) << r.name;
        EXPECT_EQ(con.machine.PC, r.pc) << r.name;
    }
}

TEST(CpuCycles, LineEndsWhenTheBudgetReachesZeroAndCarriesTheOvershoot) {
    struct Row {
        int32_t budget;
        int nops;          // NOPs run before the line ends
        int32_t after;     // budget after the line
    };
    const Row rows[] = {
        {4, 2, 300},   // exactly 0 counts as spent
        {3, 2, 299},   // overshoot of 1 carried
        {1, 1, 299},
        {300, 150, 300},
    };
    for (const Row& r : rows) {
        CpuTestMachine m;
        Console& con = m.con;
        con.machine.cycleBudget = r.budget;
        ExecuteLine(con);
        EXPECT_EQ(con.machine.RunFlags, RunFlagLineDone) << r.budget;
        EXPECT_EQ(con.machine.cycleBudget, r.after) << r.budget;
        EXPECT_EQ(con.machine.PC, CodeStart + r.nops) << r.budget;
    }
    // A 7-cycle ORA (zp,X) on a budget of 1: -6, then 294.
    CpuTestMachine m;
    Console& con = m.con;
    m.Code(CodeStart, {0x01, 0x00});
    con.machine.cycleBudget = 1;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.RunFlags, RunFlagLineDone);
    EXPECT_EQ(con.machine.cycleBudget, 294);
}

TEST(CpuCycles, RegistersChangedBetweenCallsArePickedUp) {
    CpuTestMachine m;
    Console& con = m.con;
    m.Code(0xE100, {0x8A, 0x0B});  // TXA, trap
    con.machine.PC = 0xE100;
    con.machine.X = 0x5A;
    con.machine.cycleBudget = 300;
    ExecuteLine(con);
    EXPECT_EQ(con.machine.A, 0x5A);
    EXPECT_EQ(con.machine.PC, 0xE101);
}

TEST(CpuCycles, StopOpcodesStopAtOnceWithPcOnTheOpcode) {
    for (int op = 0; op < 256; ++op) {
        const bool illegal = IsIllegalOpcode(static_cast<uint8_t>(op));
        if (!illegal && op != TrapOpcode)
            continue;
        CpuTestMachine m;
        Console& con = m.con;
        m.Code(CodeStart, {0xEA, 0xEA, static_cast<uint8_t>(op)});
        con.machine.cycleBudget = LineCycles;
        ExecuteLine(con);
        EXPECT_EQ(con.machine.RunFlags, illegal ? RunFlagIllegal : RunFlagTrap) << "opcode " << op;
        EXPECT_EQ(con.machine.PC, CodeStart + 2) << "opcode " << op;
        EXPECT_EQ(con.machine.cycleBudget, LineCycles - 4 - DocumentedCost[op]) << "opcode " << op;
    }
    int illegalCount = 0;
    for (int op = 0; op < 256; ++op)
        illegalCount += IsIllegalOpcode(static_cast<uint8_t>(op));
    EXPECT_EQ(illegalCount, 21);
}

}  // namespace
