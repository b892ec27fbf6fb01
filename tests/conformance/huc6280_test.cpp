// Single-step cases recorded from another HuC6280 implementation, run one
// instruction at a time twice: through ExecuteLine under the described
// rules, and through ExecuteLineHardware under the chip's. Where that chip
// model and this machine differ, a named rule below excludes the case or
// narrows what is compared; every other case must match in registers, MPRs
// and memory, and under the chip's rules in its cycle count too. A table per
// opcode is printed for each run: cases run, passed, and each rule's count.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conformance/single_step_data.h"
#include "core/console.h"
#include "core/cpu.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "support/fresh_console.h"
#include "support/test_support.h"

namespace {

using orbek_test::FreshConsole;
using orbek_test::SingleStepCase;
using orbek_test::SingleStepState;

constexpr uint32_t BankBytes = 0x2000;

// The data's flat 2 MB: every bank is its own page here too.
alignas(64) uint8_t flatMemory[256 * BankBytes];
alignas(64) const uint8_t blankPage[BankBytes] = {};

// ---- What the case looks like ------------------------------------------------

// A byte of the initial state by logical address, through the case's MPRs.
bool InitialByte(const SingleStepState& st, uint16_t logical, uint8_t& value) {
    const uint32_t physical = uint32_t{st.mpr[logical >> 13]} * BankBytes + (logical & 0x1FFF);
    for (const orbek_test::RamPair& pair : st.ram) {
        if (pair.address == physical) {
            value = pair.value;
            return true;
        }
    }
    return false;
}
uint8_t InitialByteOr0(const SingleStepState& st, uint16_t logical) {
    uint8_t v = 0;
    InitialByte(st, logical, v);
    return v;
}
// Zero page as the recorded chip sees it: offsets wrap within the page.
uint8_t ChipZeroPage(const SingleStepState& st, uint32_t offset) {
    return InitialByteOr0(st, static_cast<uint16_t>(0x2000 + (offset & 0xFF)));
}
uint16_t ChipPointer(const SingleStepState& st, uint32_t offset) {
    return static_cast<uint16_t>(ChipZeroPage(st, offset) | ChipZeroPage(st, offset + 1) << 8);
}

bool IsAdc(uint32_t op) { return (op & 0xE0) == 0x60 && ((op & 0x0F) == 0x01 || (op & 0x0F) == 0x05 || (op & 0x0F) == 0x09 || (op & 0x0F) == 0x0D || op == 0x72); }
bool IsSbc(uint32_t op) { return (op & 0xE0) == 0xE0 && ((op & 0x0F) == 0x01 || (op & 0x0F) == 0x05 || (op & 0x0F) == 0x09 || (op & 0x0F) == 0x0D || op == 0xF2); }

// The operand of ADC or SBC as the recorded chip reads it.
uint8_t AluOperand(const SingleStepState& st, uint32_t op) {
    const uint8_t b1 = InitialByteOr0(st, static_cast<uint16_t>(st.pc + 1));
    const uint16_t abs = static_cast<uint16_t>(b1 | InitialByteOr0(st, static_cast<uint16_t>(st.pc + 2)) << 8);
    switch (op & 0x1F) {
    case 0x01: return InitialByteOr0(st, ChipPointer(st, b1 + st.x));
    case 0x11: return InitialByteOr0(st, static_cast<uint16_t>(ChipPointer(st, b1) + st.y));
    case 0x12: return InitialByteOr0(st, ChipPointer(st, b1));
    case 0x05: return ChipZeroPage(st, b1);
    case 0x15: return ChipZeroPage(st, b1 + st.x);
    case 0x09: return b1;
    case 0x19: return InitialByteOr0(st, static_cast<uint16_t>(abs + st.y));
    case 0x0D: return InitialByteOr0(st, abs);
    default: return InitialByteOr0(st, static_cast<uint16_t>(abs + st.x));  // 0x1D
    }
}

// ORA, AND, EOR and ADC in every addressing mode.
bool IsTModeAlu(uint32_t op) {
    if (op >= 0x80)
        return false;
    const uint32_t low = op & 0x1F;
    return low == 0x01 || low == 0x05 || low == 0x09 || low == 0x0D || low == 0x11 || low == 0x12 ||
           low == 0x15 || low == 0x19 || low == 0x1D;
}

bool IsBcd(uint8_t v) { return (v & 0x0F) <= 9 && (v >> 4) <= 9; }

// The highest RAM offset this machine touches for a zero-page form: the
// index sum, or the pointer's high byte. Negative for other opcodes.
int ZeroPageReach(const SingleStepState& st, uint32_t op) {
    const uint8_t zp = InitialByteOr0(st, static_cast<uint16_t>(st.pc + (op == 0xA3 ? 2 : 1)));
    switch (op) {
    case 0x15: case 0x35: case 0x55: case 0x75: case 0x95: case 0xB5: case 0xD5: case 0xF5:
    case 0x16: case 0x36: case 0x56: case 0x76: case 0xD6: case 0xF6:
    case 0x34: case 0x74: case 0x94: case 0xB4: case 0xA3:
        return zp + st.x;
    case 0x96: case 0xB6:
        return zp + st.y;
    default:
        break;
    }
    if ((op & 0x1F) == 0x01)
        return zp + st.x + 1;
    if ((op & 0x1F) == 0x11 || (op & 0x1F) == 0x12)
        return zp + 1;
    return -1;
}

bool TouchesBank(const SingleStepCase& c, uint8_t bank) {
    for (const auto* st : {&c.initial, &c.final})
        for (const orbek_test::RamPair& pair : st->ram)
            if (pair.address >> 13 == bank)
                return true;
    for (const orbek_test::BusCycle& cycle : c.cycles)
        if ((cycle.read || cycle.write) && !cycle.dummy && cycle.address >> 13 == bank)
            return true;
    return false;
}

// ---- The rules -----------------------------------------------------------------
// Each is a difference between the recorded chip and this machine's CPU rules.

enum Rule {
    // P bit 5 is a plain storage bit here and T mode is the SET prefix; with
    // bit 5 set the recorded chip runs ORA, AND, EOR and ADC on the zero-page
    // byte at X instead of A.
    TModeAlu,
    // SET (0xF4) prefixes the next opcode here instead of setting bit 5.
    SetPrefixOpcode,
    // The 21 illegal opcodes and the trap opcode 0x0B stop the run with PC on
    // the opcode; the chip treats them as no-operations.
    StopOpcode,
    // ST0/ST1/ST2 go straight to the video controller, not to memory.
    VideoStore,
    // BRK stacks the address after its opcode, RTI adds 1 to the address it
    // pulls, and vectors come from the cartridge's first page.
    BrkRti,
    // Bank 0xFF is the I/O page; the data treats it as memory.
    IoBank,
    // Zero-page index sums and pointer high bytes are not wrapped to 8 bits
    // here: past 0xFF they reach the stack area.
    ZeroPageUnwrapped,
    // TMA loads the highest selected MPR here, and 0 when no bit is set (the
    // chip ORs several MPRs, and leaves something else for none).
    TmaNotOneBit,
    // Decimal ADC/SBC follow digit rules here that are defined for BCD digits only.
    DecimalNotBcd,
    // ---- Narrowed comparisons: the case runs, part of the result is not compared.
    // Bit 5 stays as it was here; the recorded chip clears it after every
    // other instruction: with bit 5 set at the start, P is compared without it.
    TBitKept,
    // Decimal ADC/SBC keep N, V and Z here: A and C are compared.
    DecimalFlags,
    // PHP pushes P unchanged here (the chip sets B in the pushed byte).
    PhpPushedByte,
    // PLP loads all 8 bits here (the chip drops bit 4): P without bit 4 is compared.
    PlpBit4,
    // TSB/TRB take N and V from the written byte here (the chip from the byte read).
    TsbTrbNv,
    RuleCount,
    FirstNarrowing = TBitKept,
};

constexpr const char* RuleNames[RuleCount] = {
    "TModeAlu", "SetPrefixOpcode", "StopOpcode", "VideoStore", "BrkRti", "IoBank",
    "ZeroPageUnwrapped", "TmaNotOneBit", "DecimalNotBcd", "TBitKept", "DecimalFlags", "PhpPushedByte",
    "PlpBit4", "TsbTrbNv",
};

// The first exclusion that applies, or RuleCount.
Rule Exclusion(const SingleStepCase& c) {
    const uint32_t op = c.opcode;
    const SingleStepState& st = c.initial;
    if ((st.p & FlagT) && IsTModeAlu(op))
        return TModeAlu;
    if (op == 0xF4)
        return SetPrefixOpcode;
    if (op == TrapOpcode || IsIllegalOpcode(static_cast<uint8_t>(op)))
        return StopOpcode;
    if (op == 0x03 || op == 0x13 || op == 0x23)
        return VideoStore;
    if (op == 0x00 || op == 0x40)
        return BrkRti;
    if (TouchesBank(c, BankIo))
        return IoBank;
    if (ZeroPageReach(st, op) > 0xFF)
        return ZeroPageUnwrapped;
    if (op == 0x43 && std::popcount(InitialByteOr0(st, static_cast<uint16_t>(st.pc + 1))) != 1)
        return TmaNotOneBit;
    if ((st.p & FlagD) && (IsAdc(op) || IsSbc(op)) && !(IsBcd(st.a) && IsBcd(AluOperand(st, op))))
        return DecimalNotBcd;
    return RuleCount;
}

// ---- Running a case ------------------------------------------------------------

std::string Hex(uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

struct Outcome {
    bool passed;
    std::string mismatch;
    std::array<int, RuleCount> narrowed{};

    // The first mismatch of a case is the one reported.
    void Fail(const std::string& what) {
        if (passed)
            mismatch = what;
        passed = false;
    }
    void Compare(const char* name, uint32_t got, uint32_t expected, int digits) {
        if (got != expected)
            Fail(std::string(name) + " " + Hex(got, digits) + " expected " + Hex(expected, digits));
    }
    void CompareRegisters(const Console& con, const SingleStepState& want, uint8_t pMask) {
        Compare("A", con.machine.A, want.a, 2);
        Compare("X", con.machine.X, want.x, 2);
        Compare("Y", con.machine.Y, want.y, 2);
        Compare("S", con.machine.S, want.s, 2);
        Compare("P", con.machine.P & pMask, want.p & pMask, 2);
        Compare("PC", con.machine.PC, want.pc, 4);
        for (int k = 0; k < 8; ++k)
            Compare(("MPR" + std::to_string(k)).c_str(), con.machine.mpr[k], want.mpr[k], 2);
    }
    // Back to zeros for the next case; a byte left non-zero was written where
    // the recorded chip wrote nothing.
    void ClearPages(const std::vector<uint8_t*>& pages) {
        for (uint8_t* page : pages) {
            if (std::memcmp(page, blankPage, BankBytes) != 0) {
                for (uint32_t i = 0; i < BankBytes; ++i)
                    if (page[i] != 0)
                        Fail("stray write at host page offset " + Hex(i, 4));
                std::memset(page, 0, BankBytes);
            }
        }
    }
};

// The case's registers; one instruction ends the line, and what is left of
// the budget tells its cost.
void StartCase(Console& con, const SingleStepState& in) {
    con.machine.A = in.a;
    con.machine.X = in.x;
    con.machine.Y = in.y;
    con.machine.S = in.s;
    con.machine.P = in.p;
    con.machine.PC = in.pc;
    std::memcpy(con.machine.mpr, in.mpr, 8);
    con.machine.RunFlags = 0;
    con.machine.cycleBudget = 1;
}

// Zero page and stack are always RAM page 0 here; the data puts them in the
// bank MPR1 selects, so that bank is RAM page 0 for the case.
uint8_t* HostByte(Console& con, uint8_t zeroPageBank, uint32_t physical) {
    return physical >> 13 == zeroPageBank ? con.ramBlock + (physical & 0x1FFF) : flatMemory + physical;
}

void MapCase(Console& con, uint8_t zeroPageBank) {
    for (int bank = 0; bank < 256; ++bank) {
        uint8_t* page = bank == zeroPageBank ? con.ramBlock : flatMemory + bank * BankBytes;
        con.bankTables.readBank[bank] = page;
        con.bankTables.writeBank[bank] = page;
    }
}

Outcome RunCase(Console& con, const SingleStepCase& c) {
    Outcome out{true, {}, {}};
    const SingleStepState& in = c.initial;
    const SingleStepState& want = c.final;
    const uint8_t zpBank = in.mpr[1];
    MapCase(con, zpBank);
    for (const orbek_test::RamPair& pair : in.ram)
        *HostByte(con, zpBank, pair.address) = pair.value;

    StartCase(con, in);
    ExecuteLine(con);

    const uint32_t op = c.opcode;
    uint8_t pMask = 0xFF;
    if (in.p & FlagT) {
        pMask = static_cast<uint8_t>(~FlagT);
        ++out.narrowed[TBitKept];
    }
    if ((in.p & FlagD) && (IsAdc(op) || IsSbc(op))) {
        pMask &= static_cast<uint8_t>(~(FlagN | FlagV | FlagZ));
        ++out.narrowed[DecimalFlags];
    }
    if (op == 0x28) {
        pMask &= static_cast<uint8_t>(~FlagB);
        ++out.narrowed[PlpBit4];
    }
    if (op == 0x04 || op == 0x0C || op == 0x14 || op == 0x1C) {
        pMask &= static_cast<uint8_t>(~(FlagN | FlagV));
        ++out.narrowed[TsbTrbNv];
    }
    uint32_t skipAddress = UINT32_MAX;
    if (op == 0x08) {
        skipAddress = uint32_t{zpBank} * BankBytes + 0x100 + in.s;
        ++out.narrowed[PhpPushedByte];
    }

    out.CompareRegisters(con, want, pMask);
    if (con.machine.RunFlags != RunFlagLineDone)
        out.Fail("RunFlags " + Hex(con.machine.RunFlags, 4));
    for (const orbek_test::RamPair& pair : want.ram) {
        if (pair.address == skipAddress)
            continue;
        const uint8_t got = *HostByte(con, zpBank, pair.address);
        if (got != pair.value)
            out.Fail("byte " + Hex(pair.address, 6) + " = " + Hex(got, 2) + " expected " + Hex(pair.value, 2));
    }

    for (const auto* st : {&in, &want})
        for (const orbek_test::RamPair& pair : st->ram)
            *HostByte(con, zpBank, pair.address) = 0;
    std::vector<uint8_t*> pages{con.ramBlock};
    for (const auto* st : {&in, &want})
        for (uint8_t bank : st->mpr)
            if (bank != zpBank)
                pages.push_back(flatMemory + bank * BankBytes);
    out.ClearPages(pages);
    return out;
}

// One run over the data on the console: Exclude gives a case's exclusion
// rule or -1, Run runs it, Observe then sees every case in the data's order.
// Prints the table and checks that every case run passed.
template <typename Exclude, typename RunOne, typename Observe>
void RunTable(Console& con, const char* const* ruleNames, int ruleCount, int firstNarrowing, Exclude exclude,
              RunOne runOne, Observe observe) {
    const std::filesystem::path dir = orbek_test::SharedDir() / "conformance" / "huc6280" / "v1";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no single-step data at " << dir << ": conformance not run";

    InitMemoryMap(con);
    std::vector<long> totals(ruleCount);
    long totalRun = 0, totalPassed = 0;
    int files = 0;
    std::printf("%-6s %6s %6s  %s\n", "opcode", "run", "passed", "excluded or narrowed by rule");
    for (int opcode = 0; opcode < 256; ++opcode) {
        char name[32];
        std::snprintf(name, sizeof name, "%02x.json.bin", opcode);
        const std::filesystem::path file = dir / name;
        if (!std::filesystem::exists(file))
            continue;  // the block moves have no data
        ++files;
        std::vector<SingleStepCase> cases;
        ASSERT_TRUE(orbek_test::ReadSingleStepFile(file, cases)) << "malformed file " << file;
        ASSERT_FALSE(cases.empty()) << file;

        std::vector<long> counts(ruleCount);
        long run = 0, passed = 0;
        int reported = 0;
        for (const SingleStepCase& c : cases) {
            ASSERT_EQ(c.opcode, static_cast<uint32_t>(opcode)) << c.name;
            const int rule = exclude(c);
            if (rule >= 0) {
                ++counts[rule];
                observe(c);
                continue;
            }
            ++run;
            const Outcome out = runOne(con, c);
            observe(c);
            for (int r = firstNarrowing; r < ruleCount; ++r)
                counts[r] += out.narrowed[r];
            if (out.passed) {
                ++passed;
            } else if (reported++ < 5) {
                ADD_FAILURE() << "opcode " << Hex(opcode, 2) << " case \"" << c.name << "\": " << out.mismatch;
            }
        }
        std::string rules;
        for (int r = 0; r < ruleCount; ++r) {
            totals[r] += counts[r];
            if (counts[r])
                rules += std::string(" ") + ruleNames[r] + "=" + std::to_string(counts[r]);
        }
        std::printf("%-6s %6ld %6ld %s\n", Hex(opcode, 2).c_str(), run, passed, rules.c_str());
        totalRun += run;
        totalPassed += passed;
    }
    std::printf("all    %6ld %6ld  (%d files)\n", totalRun, totalPassed, files);
    for (int r = 0; r < ruleCount; ++r)
        std::printf("  %-18s %ld\n", ruleNames[r], totals[r]);
    EXPECT_GT(files, 0);
    EXPECT_EQ(totalPassed, totalRun);
}

TEST(Huc6280Conformance, EveryCaseMatchesOrIsExcludedByARule) {
    FreshConsole fresh;
    Console& con = fresh.con;
    RunTable(con, RuleNames, RuleCount, FirstNarrowing,
             [](const SingleStepCase& c) {
                 const Rule rule = Exclusion(c);
                 return rule == RuleCount ? -1 : static_cast<int>(rule);
             },
             RunCase, [](const SingleStepCase&) {});
}

// ---- The chip's rules ------------------------------------------------------------
// Here the data is the reference: what it cannot show is all that is left out.

enum ChipRule {
    // Bank 0xFF is the I/O page; the data treats it as memory (ST0, ST1 and
    // ST2 always write there).
    ChipIoBank,
    ChipRuleCount,
};

constexpr const char* ChipRuleNames[ChipRuleCount] = {"IoBank"};

int ChipExclusion(const SingleStepCase& c) { return TouchesBank(c, BankIo) ? ChipIoBank : -1; }

// TMA with no bit set reads the chip's latch of the last byte TAM or TMA
// moved. The data was recorded case after case on one chip, so a case of
// that kind reads the A that the TMA case before it in its file left; the
// latch is set to that before each case.
uint8_t recordedLatch;

void NoteLatch(const SingleStepCase& c) {
    if (c.opcode == 0x43 && InitialByteOr0(c.initial, static_cast<uint16_t>(c.initial.pc + 1)) != 0)
        recordedLatch = c.final.a;
}

// Zero page and stack go through MPR1 under these rules: every bank is its
// page of the flat memory, as in the data.
Outcome RunCaseChip(Console& con, const SingleStepCase& c) {
    Outcome out{true, {}, {}};
    const SingleStepState& in = c.initial;
    const SingleStepState& want = c.final;
    for (int bank = 0; bank < 256; ++bank) {
        con.bankTables.readBank[bank] = flatMemory + bank * BankBytes;
        con.bankTables.writeBank[bank] = flatMemory + bank * BankBytes;
    }
    for (const orbek_test::RamPair& pair : in.ram)
        flatMemory[pair.address] = pair.value;

    StartCase(con, in);
    con.cpuClockShift = con.cpuClockShiftNext = 0;
    con.tmaLatch = recordedLatch;
    ExecuteLineHardware(con);

    out.CompareRegisters(con, want, 0xFF);
    out.Compare("cycles", static_cast<uint32_t>(1 - con.machine.cycleBudget), c.cycleCount, 2);
    // A new CPU speed ends the pass as well.
    if ((con.machine.RunFlags & ~RunFlagPassEnd) != RunFlagLineDone)
        out.Fail("RunFlags " + Hex(con.machine.RunFlags, 4));
    for (const orbek_test::RamPair& pair : want.ram)
        if (flatMemory[pair.address] != pair.value)
            out.Fail("byte " + Hex(pair.address, 6) + " = " + Hex(flatMemory[pair.address], 2) + " expected " +
                 Hex(pair.value, 2));

    for (const auto* st : {&in, &want})
        for (const orbek_test::RamPair& pair : st->ram)
            flatMemory[pair.address] = 0;
    std::vector<uint8_t*> pages{con.ramBlock};
    for (const auto* st : {&in, &want})
        for (uint8_t bank : st->mpr)
            pages.push_back(flatMemory + bank * BankBytes);
    out.ClearPages(pages);
    return out;
}

TEST(Huc6280Conformance, UnderTheChipsRulesEveryCaseTheDataCanShowMatches) {
    FreshConsole fresh;
    Console& con = fresh.con;
    RunTable(con, ChipRuleNames, ChipRuleCount, ChipRuleCount, ChipExclusion, RunCaseChip, NoteLatch);
}

}  // namespace
