// The CPU component's instruction loop: charges, budgets, operations,
// addressing, the data paths they take, and the undocumented opcodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "unit/exec6280/exec6280_fixture.h"

namespace {

using exec6280_test::accessLog;
using exec6280_test::CaseName;
using exec6280_test::DebugLogDirectory;
using exec6280_test::Machine;
using exec6280_test::ReadA;
using exec6280_test::ReadB;
using exec6280_test::WriteA;

// The opcode map: mnemonic, mode and charge per cell; "-" is undocumented.
const char* const kOpcodeMap[16][16] = {
    //  x0 ... xF
    {"BRK 7", "ORA (zp,X) 6", "- 2", "- 8", "- 3", "ORA zp 3", "ASL zp 5", "- 5", "PHP 3", "ORA # 2", "ASL A 2", "- 2", "- 4", "ORA abs 4", "ASL abs 6", "- 6"},
    {"BPL rel 2", "ORA (zp),Y 5", "- 2", "- 8", "- 4", "ORA zp,X 4", "ASL zp,X 6", "- 6", "CLC 2", "ORA abs,Y 4", "- 2", "- 7", "- 5", "ORA abs,X 5", "ASL abs,X 7", "- 7"},
    {"JSR abs 6", "AND (zp,X) 6", "- 2", "- 8", "BIT zp 3", "AND zp 3", "ROL zp 5", "- 5", "PLP 4", "AND # 2", "ROL A 2", "- 2", "BIT abs 4", "AND abs 4", "ROL abs 6", "- 6"},
    {"BMI rel 2", "AND (zp),Y 5", "- 2", "- 8", "- 4", "AND zp,X 4", "ROL zp,X 6", "- 6", "SEC 2", "AND abs,Y 4", "- 2", "- 7", "- 5", "AND abs,X 5", "ROL abs,X 7", "- 7"},
    {"RTI 6", "EOR (zp,X) 6", "- 2", "- 8", "- 3", "EOR zp 3", "LSR zp 5", "- 5", "PHA 3", "EOR # 2", "LSR A 2", "- 2", "JMP abs 3", "EOR abs 4", "LSR abs 6", "- 6"},
    {"BVC rel 2", "EOR (zp),Y 5", "- 2", "- 8", "- 4", "EOR zp,X 4", "LSR zp,X 6", "- 6", "CLI 2", "EOR abs,Y 4", "- 2", "- 7", "- 5", "EOR abs,X 5", "LSR abs,X 7", "- 7"},
    {"RTS 6", "ADC (zp,X) 6", "- 2", "- 8", "- 3", "ADC zp 3", "ROR zp 5", "- 5", "PLA 4", "ADC # 2", "ROR A 2", "- 2", "JMP (abs) 5", "ADC abs 4", "ROR abs 6", "- 6"},
    {"BVS rel 2", "ADC (zp),Y 5", "- 2", "- 8", "- 4", "ADC zp,X 4", "ROR zp,X 6", "- 6", "SEI 2", "ADC abs,Y 4", "- 2", "- 7", "- 5", "ADC abs,X 5", "ROR abs,X 7", "- 7"},
    {"- 2", "STA (zp,X) 6", "- 2", "- 6", "STY zp 3", "STA zp 3", "STX zp 3", "- 3", "DEY 2", "- 2", "TXA 2", "- 2", "STY abs 4", "STA abs 4", "STX abs 4", "- 4"},
    {"BCC rel 2", "STA (zp),Y 6", "- 2", "- 6", "STY zp,X 4", "STA zp,X 4", "STX zp,Y 4", "- 4", "TYA 2", "STA abs,Y 5", "TXS 2", "- 5", "- 5", "STA abs,X 5", "- 5", "- 5"},
    {"LDY # 2", "LDA (zp,X) 6", "LDX # 2", "- 6", "LDY zp 3", "LDA zp 3", "LDX zp 3", "- 3", "TAY 2", "LDA # 2", "TAX 2", "- 2", "LDY abs 4", "LDA abs 4", "LDX abs 4", "- 4"},
    {"BCS rel 2", "LDA (zp),Y 5", "- 2", "- 5", "LDY zp,X 4", "LDA zp,X 4", "LDX zp,Y 4", "- 4", "CLV 2", "LDA abs,Y 4", "TSX 2", "- 5", "LDY abs,X 4", "LDA abs,X 4", "LDX abs,Y 4", "- 4"},
    {"CPY # 2", "CMP (zp,X) 6", "- 2", "- 8", "CPY zp 3", "CMP zp 3", "DEC zp 5", "- 5", "INY 2", "CMP # 2", "DEX 2", "- 2", "CPY abs 4", "CMP abs 4", "DEC abs 6", "- 6"},
    {"BNE rel 2", "CMP (zp),Y 5", "- 2", "- 8", "- 4", "CMP zp,X 4", "DEC zp,X 6", "- 6", "CLD 2", "CMP abs,Y 4", "- 2", "- 7", "- 5", "CMP abs,X 5", "DEC abs,X 7", "- 7"},
    {"CPX # 2", "SBC (zp,X) 6", "- 2", "- 8", "CPX zp 3", "SBC zp 3", "INC zp 5", "- 5", "INX 2", "SBC # 2", "NOP 2", "- 2", "CPX abs 4", "SBC abs 4", "INC abs 6", "- 6"},
    {"BEQ rel 2", "SBC (zp),Y 5", "- 2", "- 8", "- 4", "SBC zp,X 4", "INC zp,X 6", "- 6", "SED 2", "SBC abs,Y 4", "- 2", "- 7", "- 5", "SBC abs,X 5", "INC abs,X 7", "- 7"},
};

// One entry of kOpcodeMap taken apart. The mode is empty both for instructions without an operand
// and for undocumented opcodes, so the mnemonic "-" is what tells the two apart; the charge is in
// cycles.
struct Cell {
    std::string mnemonic, mode;
    int charge;
};

// The high nibble picks the row and the low nibble the column: $BD is row 11, column 13, "LDA
// abs,X 4", which becomes mnemonic "LDA", mode "abs,X" and charge 4. Words are split at white
// space, so a mode in the table must be written without blanks.
Cell Decode(uint8_t op) {
    std::istringstream words(kOpcodeMap[op >> 4][op & 15]);
    std::vector<std::string> parts;
    for (std::string w; words >> w;)
        parts.push_back(w);
    // A cell has two words or three. The mnemonic is the first and the charge the last in both
    // forms, and a mode exists only in the three-word form: "BRK 7" gives an empty mode and 7. A
    // cell whose last word is not a number makes std::stoi throw.
    Cell cell{parts.front(), parts.size() == 3 ? parts[1] : "", std::stoi(parts.back())};
    return cell;
}

// Bytes that follow the opcode, from the mode's spelling in the map. Accumulator forms count as
// having none, just like an empty mode; whatever is neither that nor absolute falls through to one
// byte, which covers "#", "rel" and the zero-page modes.
int OperandLength(const std::string& mode) {
    if (mode.empty() || mode == "A")
        return 0;
    // rfind with position 0 is a prefix test, so "abs", "abs,X" and "abs,Y" all match it. "(abs)"
    // starts with a parenthesis and needs its own comparison, while "(zp),Y" matches neither and
    // gives 1.
    return mode.rfind("abs", 0) == 0 || mode == "(abs)" ? 2 : 1;
}

// P that makes a branch fall through.
uint8_t NotTaken(const std::string& mnemonic) {
    // Bit 5 ($20) is set in each of these values, and the flag that blocks the branch is added to
    // it: N is $80, V is $40, C is $01 and Z is $02. BPL branches on N clear, so $A0 stops it.
    if (mnemonic == "BPL") return 0xA0;
    if (mnemonic == "BVC") return 0x60;
    if (mnemonic == "BCC") return 0x21;
    if (mnemonic == "BNE") return 0x22;
    // The remaining four branch when their flag is set, so a P with all four flags clear lets them
    // fall through.
    return 0x20;  // BMI, BVS, BCS, BEQ
}

// Instructions that load PC from an operand, the stack or a vector, for which opcode address plus
// length says nothing about where PC ends. The relative branches are left out on purpose: the map
// test gives them a P from NotTaken, so they run on to the next instruction and can be checked
// like the others.
bool ChangesFlow(const std::string& m) {
    return m == "JMP" || m == "JSR" || m == "RTS" || m == "RTI" || m == "BRK";
}

// Runs each of the 256 opcodes once in a new Machine and compares the result with its cell in
// kOpcodeMap. Documented opcodes are checked for charge and, unless they change the flow, for
// length; undocumented ones must also leave registers and memory as they were.
TEST(Exec6280OpcodeMap, EveryOpcodeConsumesItsBytesAndCharge) {
    // Declared outside the loop so that one log collects the messages of all the opcodes for the
    // comparison at the end.
    DebugLogDirectory log;
    int undocumented = 0;
    for (int op = 0; op < 256; ++op) {
        const Cell cell = Decode(static_cast<uint8_t>(op));
        Machine m;
        m.memory[0x0200] = static_cast<uint8_t>(op);
        // Operands therefore read as $EA or $EAEA, and an instruction that took too few bytes
        // would still find a harmless NOP next.
        for (int i = 1; i < 4; ++i)
            m.memory[0x0200 + i] = static_cast<uint8_t>(0xEA);  // a NOP wherever an operand is not
        ASSERT_EQ(m.Create(), S_OK);
        // A taken branch would cost 3 instead of the 2 in the map and would move PC away from the
        // next instruction, so both checks below rely on the branch falling through.
        const uint8_t p = cell.mode == "rel" ? NotTaken(cell.mnemonic) : 0x20;
        // The four register values differ from one another and from zero, so that a transfer, a
        // clear or a push by an undocumented opcode would show.
        m.SetRegs(0x0200, 0x11, 0x22, 0x33, 0xF0, p);
        // Copied after the opcode and its operands are in place and before anything runs, so a
        // difference later can come only from the execution.
        const std::vector<uint8_t> before(m.memory.get(), m.memory.get() + 0x10000);

        // A budget of 1 is enough to begin one instruction and is spent by it, since the smallest
        // charge in the map is 2. The return value is then the charge of that instruction alone.
        EXPECT_EQ(m.cpu->Execute(1), cell.charge) << kOpcodeMap[op >> 4][op & 15] << " $" << std::hex << op;
        const EclRegs6280 r = m.Regs();
        if (cell.mnemonic == "-") {
            ++undocumented;
            // An undocumented opcode takes a single byte whatever its charge: $03 costs 8 cycles,
            // and PC still moves only from $0200 to $0201.
            EXPECT_EQ(r.pc, 0x0201) << std::hex << op;
            EXPECT_TRUE(r.a == 0x11 && r.x == 0x22 && r.y == 0x33 && r.s == 0xF0 && r.p == p) << std::hex << op;
            EXPECT_TRUE(std::equal(before.begin(), before.end(), m.memory.get())) << std::hex << op;
        } else if (!ChangesFlow(cell.mnemonic)) {
            // PC starts at $0200, so $0201 is the byte after the opcode. For "LDA abs,X" two
            // operand bytes are added and PC must be $0203.
            EXPECT_EQ(r.pc, 0x0201 + OperandLength(cell.mode)) << kOpcodeMap[op >> 4][op & 15];
        }
    }
    // Guards the table itself: 105 cells marked "-" leave 151 documented ones. An edit that turns
    // one kind into the other has to change this number and the length of the expected log with
    // it.
    EXPECT_EQ(undocumented, 105);
    // The whole text is compared, so an undocumented opcode that logs nothing or twice fails here,
    // and so does a documented one that logs at all.
    std::string expected;
    for (int i = 0; i < 105; ++i)
        expected += "illegal instruction\n";
    EXPECT_EQ(log.Text(), expected);
}

// One branch instruction at `at`, with the P it meets and the PC and charge it must leave. The
// offset is a signed byte counted from the address after the two-byte instruction.
struct BranchCase {
    const char* name;
    uint8_t opcode, p;
    uint16_t at;
    uint8_t offset;
    uint16_t pc;
    int32_t cycles;
};

// With the opcode at $0200 and offset $10 the target is $0202 + $10 = $0212. Offset $F0 is -16 and
// gives $01F2; from $02F0, $7F gives $02F2 + $7F = $0371; from $0000, $FD is -3 and $0002 - 3
// wraps to $FFFF. Those last three change page and still cost 3, not 4.
const BranchCase kBranchCases[] = {
    {"BPL taken", 0x10, 0x20, 0x0200, 0x10, 0x0212, 3}, {"BPL not taken", 0x10, 0xA0, 0x0200, 0x10, 0x0202, 2},
    {"BMI taken", 0x30, 0xA0, 0x0200, 0x10, 0x0212, 3}, {"BMI not taken", 0x30, 0x20, 0x0200, 0x10, 0x0202, 2},
    {"BVC taken", 0x50, 0x20, 0x0200, 0x10, 0x0212, 3}, {"BVC not taken", 0x50, 0x60, 0x0200, 0x10, 0x0202, 2},
    {"BVS taken", 0x70, 0x60, 0x0200, 0x10, 0x0212, 3}, {"BVS not taken", 0x70, 0x20, 0x0200, 0x10, 0x0202, 2},
    {"BCC taken", 0x90, 0x20, 0x0200, 0x10, 0x0212, 3}, {"BCC not taken", 0x90, 0x21, 0x0200, 0x10, 0x0202, 2},
    {"BCS taken", 0xB0, 0x21, 0x0200, 0x10, 0x0212, 3}, {"BCS not taken", 0xB0, 0x20, 0x0200, 0x10, 0x0202, 2},
    {"BNE taken", 0xD0, 0x20, 0x0200, 0x10, 0x0212, 3}, {"BNE not taken", 0xD0, 0x22, 0x0200, 0x10, 0x0202, 2},
    {"BEQ taken", 0xF0, 0x22, 0x0200, 0x10, 0x0212, 3}, {"BEQ not taken", 0xF0, 0x20, 0x0200, 0x10, 0x0202, 2},
    {"backwards across a page", 0xD0, 0x20, 0x0200, 0xF0, 0x01F2, 3},
    {"forwards across a page", 0xD0, 0x20, 0x02F0, 0x7F, 0x0371, 3},
    {"below zero wraps", 0xD0, 0x20, 0x0000, 0xFD, 0xFFFF, 3},
};

// GoogleTest finds this overload by the argument's type and shows the row's name in its output;
// without it the parameter would be dumped as raw bytes. The other case types have one for the
// same reason.
void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

class Exec6280Branch : public testing::TestWithParam<BranchCase> {};

// Both outcomes go through the same body, since the row's P decides whether the branch is taken.
// PC and charge are checked together: a branch to the right place at the wrong price fails too.
TEST_P(Exec6280Branch, TakenCostsOneMoreWhateverThePage) {
    const BranchCase& c = GetParam();
    Machine m;
    m.Load(c.at, {c.opcode, c.offset});
    ASSERT_EQ(m.Create(), S_OK);
    m.SetRegs(c.at, 0, 0, 0, 0xFF, c.p);
    EXPECT_EQ(m.cpu->Execute(1), c.cycles);
    EXPECT_EQ(m.Regs().pc, c.pc);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Branch, testing::ValuesIn(kBranchCases), CaseName());

// The budget is what Execute is given and `charged` what it must return. The two differ when the
// last instruction costs more than was left, or when the budget is not positive.
struct BudgetCase {
    const char* name;
    std::vector<uint8_t> code;  // at $0200
    int32_t budget;
    int32_t charged;
    uint16_t pc;
};

// The budget is tested before an instruction begins, not against its cost. Three NOPs use up 6
// exactly, and the fourth does not start; with 5, the third NOP begins with 1 left and the total
// is 6. With 3, one NOP leaves 1, $03 still runs for 8, and the total is 10.
const BudgetCase kBudgetCases[] = {
    {"zero runs nothing", {0xEA}, 0, 0, 0x0200},
    {"negative runs nothing", {0xEA}, -5, 0, 0x0200},
    {"one runs one instruction", {0xAD, 0x34, 0x12, 0xEA}, 1, 4, 0x0203},
    {"exactly spent", {0xEA, 0xEA, 0xEA, 0xEA}, 6, 6, 0x0203},
    {"overshoot by one", {0xEA, 0xEA, 0xEA, 0xEA}, 5, 6, 0x0203},
    {"8-cycle opcode begun with 1 left", {0xEA, 0x03, 0xEA}, 3, 10, 0x0202},
    {"undocumented $03 with budget 8", {0x03, 0xEA}, 8, 8, 0x0201},
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Exec6280Budget : public testing::TestWithParam<BudgetCase> {};

TEST_P(Exec6280Budget, RunsWholeInstructionsUntilSpent) {
    const BudgetCase& c = GetParam();
    // Two of the rows run $03, which writes to the debug log, so a log directory is set up for
    // this test as well.
    DebugLogDirectory log;
    Machine m;
    std::copy(c.code.begin(), c.code.end(), m.memory.get() + 0x0200);
    ASSERT_EQ(m.Create(), S_OK);
    m.SetRegs(0x0200, 0x11, 0x22, 0x33, 0xF0, 0x24);
    EXPECT_EQ(m.cpu->Execute(c.budget), c.charged);
    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.pc, c.pc);
    // When nothing runs, the register block must come back exactly as set; PC has already been
    // compared with $0200 above.
    if (c.charged == 0) {
        EXPECT_TRUE(r.a == 0x11 && r.x == 0x22 && r.y == 0x33 && r.s == 0xF0 && r.p == 0x24);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Budget, testing::ValuesIn(kBudgetCases), CaseName());

// One or more instructions from a given state, everything mapped direct.
struct StepCase {
    // Used by two tables: kStepCases drives one Execute call per instruction, kRunCases a single
    // call for all of them.
    const char* name;
    std::vector<uint8_t> code;  // at `before.pc`
    EclRegs6280 before;
    // Bytes placed before the code is, so where the two overlap the code wins. The rest of the 64K
    // block keeps what the Machine started with.
    std::vector<std::pair<uint16_t, uint8_t>> memory;
    // How many times Execute(1) is called, which is the number of instructions because each call
    // runs one.
    int steps;
    EclRegs6280 after;
    // Only the addresses listed here are compared; a stray write elsewhere goes unnoticed by these
    // cases. Some rows list an address that must stay zero, such as $0010 in the STA zp,X case, to
    // show that the index did not wrap within page zero.
    std::vector<std::pair<uint16_t, uint8_t>> expected;  // memory afterwards
    // Total over all steps: BRK then RTI is 7 + 6 = 13.
    int32_t cycles;
};

//                                pc      a     x     y     s     p
const StepCase kStepCases[] = {
    {"ROL A carries bit 7 out", {0x2A}, {0x0200, 0x80, 0, 0, 0xFF, 0x20}, {}, 1, {0x0201, 0x00, 0, 0, 0xFF, 0x23}, {}, 2},
    {"ROR A carries C in", {0x6A}, {0x0200, 0x01, 0, 0, 0xFF, 0x21}, {}, 1, {0x0201, 0x80, 0, 0, 0xFF, 0xA1}, {}, 2},
    {"ASL abs", {0x0E, 0x00, 0x30}, {0x0200, 0, 0, 0, 0xFF, 0x20}, {{0x3000, 0xC1}}, 1,
     {0x0203, 0, 0, 0, 0xFF, 0xA1}, {{0x3000, 0x82}}, 6},
    {"LSR zp", {0x46, 0x10}, {0x0200, 0, 0, 0, 0xFF, 0xA0}, {{0x0010, 0x01}}, 1, {0x0202, 0, 0, 0, 0xFF, 0x23},
     {{0x0010, 0x00}}, 5},
    {"decimal ADC 09+09", {0x69, 0x09}, {0x0200, 0x09, 0, 0, 0xFF, 0xEA}, {}, 1, {0x0202, 0x18, 0, 0, 0xFF, 0xEA}, {}, 2},
    {"decimal ADC 99+01", {0x69, 0x01}, {0x0200, 0x99, 0, 0, 0xFF, 0x28}, {}, 1, {0x0202, 0x00, 0, 0, 0xFF, 0x29}, {}, 2},
    {"decimal ADC 58+46+C", {0x69, 0x46}, {0x0200, 0x58, 0, 0, 0xFF, 0x29}, {}, 1, {0x0202, 0x05, 0, 0, 0xFF, 0x29}, {}, 2},
    {"decimal SBC 10-01", {0xE9, 0x01}, {0x0200, 0x10, 0, 0, 0xFF, 0x29}, {}, 1, {0x0202, 0x09, 0, 0, 0xFF, 0x29}, {}, 2},
    {"decimal SBC 00-01", {0xE9, 0x01}, {0x0200, 0x00, 0, 0, 0xFF, 0xEB}, {}, 1, {0x0202, 0x99, 0, 0, 0xFF, 0xEA}, {}, 2},
    {"decimal SBC 46-12-borrow", {0xE9, 0x12}, {0x0200, 0x46, 0, 0, 0xFF, 0x28}, {}, 1, {0x0202, 0x33, 0, 0, 0xFF, 0x29},
     {}, 2},
    {"ADC overflow", {0x69, 0x50}, {0x0200, 0x50, 0, 0, 0xFF, 0x20}, {}, 1, {0x0202, 0xA0, 0, 0, 0xFF, 0xE0}, {}, 2},
    {"ADC carry and zero", {0x69, 0x01}, {0x0200, 0xFF, 0, 0, 0xFF, 0x20}, {}, 1, {0x0202, 0x00, 0, 0, 0xFF, 0x23}, {}, 2},
    {"ADC adds C", {0x69, 0x01}, {0x0200, 0x01, 0, 0, 0xFF, 0x21}, {}, 1, {0x0202, 0x03, 0, 0, 0xFF, 0x20}, {}, 2},
    {"SBC overflow", {0xE9, 0xB0}, {0x0200, 0x50, 0, 0, 0xFF, 0x21}, {}, 1, {0x0202, 0xA0, 0, 0, 0xFF, 0xE0}, {}, 2},
    {"SBC borrow in", {0xE9, 0x03}, {0x0200, 0x05, 0, 0, 0xFF, 0x20}, {}, 1, {0x0202, 0x01, 0, 0, 0xFF, 0x21}, {}, 2},
    {"SBC borrow out", {0xE9, 0x06}, {0x0200, 0x05, 0, 0, 0xFF, 0x61}, {}, 1, {0x0202, 0xFF, 0, 0, 0xFF, 0xA0}, {}, 2},
    {"CMP less", {0xC9, 0x41}, {0x0200, 0x40, 0, 0, 0xFF, 0x63}, {}, 1, {0x0202, 0x40, 0, 0, 0xFF, 0xE0}, {}, 2},
    {"CPX equal", {0xE0, 0x41}, {0x0200, 0, 0x41, 0, 0xFF, 0x20}, {}, 1, {0x0202, 0, 0x41, 0, 0xFF, 0x23}, {}, 2},
    {"CPY greater", {0xC0, 0x01}, {0x0200, 0, 0, 0x90, 0xFF, 0x22}, {}, 1, {0x0202, 0, 0, 0x90, 0xFF, 0xA1}, {}, 2},
    {"BIT takes N and V from memory", {0x24, 0x10}, {0x0200, 0x01, 0, 0, 0xFF, 0x2D}, {{0x0010, 0xC0}}, 1,
     {0x0202, 0x01, 0, 0, 0xFF, 0xEF}, {}, 3},
    {"AND", {0x29, 0x0F}, {0x0200, 0xF0, 0, 0, 0xFF, 0xA1}, {}, 1, {0x0202, 0x00, 0, 0, 0xFF, 0x23}, {}, 2},
    {"ORA", {0x09, 0x80}, {0x0200, 0x01, 0, 0, 0xFF, 0x23}, {}, 1, {0x0202, 0x81, 0, 0, 0xFF, 0xA1}, {}, 2},
    {"EOR", {0x49, 0xFF}, {0x0200, 0xFF, 0, 0, 0xFF, 0xE0}, {}, 1, {0x0202, 0x00, 0, 0, 0xFF, 0x62}, {}, 2},
    {"INC zp wraps", {0xE6, 0x10}, {0x0200, 0, 0, 0, 0xFF, 0xA0}, {{0x0010, 0xFF}}, 1, {0x0202, 0, 0, 0, 0xFF, 0x22},
     {{0x0010, 0x00}}, 5},
    {"DEC abs,X", {0xDE, 0x00, 0x30}, {0x0200, 0, 0x05, 0, 0xFF, 0x20}, {{0x3005, 0x00}}, 1,
     {0x0203, 0, 0x05, 0, 0xFF, 0xA0}, {{0x3005, 0xFF}}, 7},
    {"DEY to zero", {0x88}, {0x0200, 0, 0, 0x01, 0xFF, 0x20}, {}, 1, {0x0201, 0, 0, 0x00, 0xFF, 0x22}, {}, 2},
    {"TAX sets N", {0xAA}, {0x0200, 0x80, 0, 0, 0xFF, 0x22}, {}, 1, {0x0201, 0x80, 0x80, 0, 0xFF, 0xA0}, {}, 2},
    {"TSX sets no flags", {0xBA}, {0x0200, 0, 0, 0, 0xFF, 0x22}, {}, 1, {0x0201, 0, 0xFF, 0, 0xFF, 0x22}, {}, 2},
    {"TXS sets no flags", {0x9A}, {0x0200, 0, 0x00, 0, 0xFF, 0xA0}, {}, 1, {0x0201, 0, 0x00, 0, 0x00, 0xA0}, {}, 2},
    {"LDA # zero", {0xA9, 0x00}, {0x0200, 0x55, 0, 0, 0xFF, 0xA0}, {}, 1, {0x0202, 0x00, 0, 0, 0xFF, 0x22}, {}, 2},
    {"LDX zp,Y", {0xB6, 0x10}, {0x0200, 0, 0, 0x05, 0xFF, 0x20}, {{0x0015, 0x77}}, 1, {0x0202, 0, 0x77, 0x05, 0xFF, 0x20},
     {}, 4},
    {"LDA zp,X is not reduced", {0xB5, 0xF0}, {0x0200, 0, 0x20, 0, 0xFF, 0x20}, {{0x0010, 0x55}, {0x0110, 0x44}}, 1,
     {0x0202, 0x44, 0x20, 0, 0xFF, 0x20}, {}, 4},
    {"STA zp,X is not reduced", {0x95, 0xF0}, {0x0200, 0x99, 0x20, 0, 0xFF, 0x20}, {}, 1,
     {0x0202, 0x99, 0x20, 0, 0xFF, 0x20}, {{0x0110, 0x99}, {0x0010, 0x00}}, 4},
    {"LDA (zp),Y high byte from $0100", {0xB1, 0xFF}, {0x0200, 0, 0, 0x02, 0xFF, 0x20},
     {{0x00FF, 0x00}, {0x0100, 0x30}, {0x0000, 0x40}, {0x3002, 0x66}}, 1, {0x0202, 0x66, 0, 0x02, 0xFF, 0x20}, {}, 5},
    {"LDA (zp),Y wraps at 64K", {0xB1, 0x10}, {0x0200, 0, 0, 0x02, 0xFF, 0x20}, {{0x0010, 0xFF}, {0x0011, 0xFF},
     {0x0001, 0x5D}}, 1, {0x0202, 0x5D, 0, 0x02, 0xFF, 0x20}, {}, 5},
    {"LDA (zp,X) pointer at $FF-$100", {0xA1, 0xFE}, {0x0200, 0, 0x01, 0, 0xFF, 0x20},
     {{0x00FF, 0x34}, {0x0100, 0x12}, {0x0000, 0x56}, {0x1234, 0x9A}}, 1, {0x0202, 0x9A, 0x01, 0, 0xFF, 0xA0}, {}, 6},
    {"LDA abs,X wraps at 64K", {0xBD, 0xFF, 0xFF}, {0x0200, 0, 0x02, 0, 0xFF, 0x20}, {{0x0001, 0x42}}, 1,
     {0x0203, 0x42, 0x02, 0, 0xFF, 0x20}, {}, 4},
    {"JMP (abs) across a page", {0x6C, 0xFF, 0x20}, {0x0200, 0, 0, 0, 0xFF, 0x20},
     {{0x20FF, 0x34}, {0x2100, 0x12}, {0x2000, 0x56}}, 1, {0x1234, 0, 0, 0, 0xFF, 0x20}, {}, 5},
    {"JMP abs", {0x4C, 0x00, 0x90}, {0x0200, 0, 0, 0, 0xFF, 0x20}, {}, 1, {0x9000, 0, 0, 0, 0xFF, 0x20}, {}, 3},
    {"BRK pushes next address and B", {0x00, 0xEA}, {0x1000, 0, 0, 0, 0xFF, 0x2B}, {{0xFFFE, 0x00}, {0xFFFF, 0x30}}, 1,
     {0x3000, 0, 0, 0, 0xFC, 0x27}, {{0x01FF, 0x10}, {0x01FE, 0x01}, {0x01FD, 0x3B}}, 7},
    {"BRK then RTI resumes after the opcode", {0x00, 0xEA}, {0x1000, 0, 0, 0, 0xFF, 0x2B},
     {{0xFFFE, 0x00}, {0xFFFF, 0x30}, {0x3000, 0x40}}, 2, {0x1001, 0, 0, 0, 0xFF, 0x3B}, {}, 13},
    {"RTI sets bit 5", {0x40}, {0x0200, 0, 0, 0, 0xFC, 0x20}, {{0x01FD, 0x00}, {0x01FE, 0x34}, {0x01FF, 0x12}}, 1,
     {0x1234, 0, 0, 0, 0xFF, 0x20}, {}, 6},
    {"JSR pushes its last operand byte", {0x20, 0x00, 0x20}, {0x1000, 0, 0, 0, 0xFF, 0x20}, {}, 1,
     {0x2000, 0, 0, 0, 0xFD, 0x20}, {{0x01FF, 0x10}, {0x01FE, 0x02}}, 6},
    {"JSR then RTS", {0x20, 0x00, 0x20}, {0x1000, 0, 0, 0, 0xFF, 0x20}, {{0x2000, 0x60}}, 2,
     {0x1003, 0, 0, 0, 0xFF, 0x20}, {}, 12},
    {"PHP pushes P unchanged", {0x08}, {0x0200, 0, 0, 0, 0xFF, 0x22}, {}, 1, {0x0201, 0, 0, 0, 0xFE, 0x22},
     {{0x01FF, 0x22}}, 3},
    {"PLP sets bit 5", {0x28}, {0x0200, 0, 0, 0, 0xFE, 0xFF}, {{0x01FF, 0x00}}, 1, {0x0201, 0, 0, 0, 0xFF, 0x20}, {}, 4},
    {"PHA wraps the stack", {0x48}, {0x0200, 0x5A, 0, 0, 0x00, 0x20}, {}, 1, {0x0201, 0x5A, 0, 0, 0xFF, 0x20},
     {{0x0100, 0x5A}}, 3},
    {"PLA sets N and Z", {0x68}, {0x0200, 0x11, 0, 0, 0xFF, 0x20}, {{0x0100, 0x80}}, 1, {0x0201, 0x80, 0, 0, 0x00, 0xA0},
     {}, 4},
    {"flag instructions", {0x38, 0xF8, 0x78, 0x18, 0xD8, 0x58, 0xB8, 0xF8}, {0x0200, 0, 0, 0, 0xFF, 0x60}, {}, 8,
     {0x0208, 0, 0, 0, 0xFF, 0x28}, {}, 16},
    {"opcode at $FFFF, operand at $0000", {0xA9}, {0xFFFF, 0, 0, 0, 0xFF, 0x20}, {{0x0000, 0x42}}, 1,
     {0x0001, 0x42, 0, 0, 0xFF, 0x20}, {}, 2},
    {"operand bytes wrap at $FFFF", {0xAD}, {0xFFFE, 0, 0, 0, 0xFF, 0x20}, {{0xFFFF, 0x34}, {0x0000, 0x12},
     {0x1234, 0x07}}, 1, {0x0001, 0x07, 0, 0, 0xFF, 0x20}, {}, 4},
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The case's memory, code and registers in a new component.
void Load(Machine& m, const StepCase& c) {
    for (const auto& [address, value] : c.memory)
        m.memory[address] = value;
    // A 16-bit address, so code that starts near the top continues at $0000. The case that begins
    // at $FFFA has eight bytes: six go to $FFFA-$FFFF and the last two to $0000 and $0001.
    uint16_t at = c.before.pc;
    for (uint8_t b : c.code)
        m.memory[at++] = b;
    // A failed ASSERT leaves only this function, not the test that called it. The callers
    // therefore wrap Load in ASSERT_NO_FATAL_FAILURE; without that they would go on to use a
    // component that was not created.
    ASSERT_EQ(m.Create(), S_OK);
    m.cpu->SetRegisters(&c.before);
}

// Compares registers one by one with EXPECT, so a failing case reports all the registers that
// differ rather than the first. Memory is read straight from the block and not through the
// component.
void ExpectState(Machine& m, const StepCase& c) {
    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.pc, c.after.pc);
    EXPECT_EQ(r.a, c.after.a);
    EXPECT_EQ(r.x, c.after.x);
    EXPECT_EQ(r.y, c.after.y);
    EXPECT_EQ(r.s, c.after.s);
    EXPECT_EQ(r.p, c.after.p);
    for (const auto& [address, value] : c.expected)
        EXPECT_EQ(m.memory[address], value) << "at $" << std::hex << address;
}

class Exec6280Step : public testing::TestWithParam<StepCase> {};

// Registers are handed back and taken up again between steps, so state that passes from one
// instruction to the next goes through the component's stored registers here. The Exec6280Run
// cases cover the other path.
TEST_P(Exec6280Step, GivesTheExpectedState) {
    const StepCase& c = GetParam();
    Machine m;
    ASSERT_NO_FATAL_FAILURE(Load(m, c));

    int32_t cycles = 0;
    // The charges are summed rather than checked one at a time, so in a case of several steps two
    // errors that cancel out would pass.
    for (int i = 0; i < c.steps; ++i)
        cycles += m.cpu->Execute(1);
    ExpectState(m, c);
    EXPECT_EQ(cycles, c.cycles);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Step, testing::ValuesIn(kStepCases), CaseName());

// Several instructions in one Execute call, so that flags and PC pass from
// one instruction to the next inside the loop rather than through the
// registers between calls. `steps` is unused; the budget is `cycles`.
const StepCase kRunCases[] = {
    {"PLP with N and Z both set drives BMI, BEQ and PHP",
     {0x28, 0x30, 0x02, 0xA9, 0x11, 0xF0, 0x02, 0xA2, 0x22, 0x08}, {0x0200, 0, 0, 0, 0xFE, 0x20}, {{0x01FF, 0x82}}, 0,
     {0x020A, 0, 0, 0, 0xFE, 0xA2}, {{0x01FF, 0xA2}}, 13},
    {"BIT with N and Z both set drives BMI, BEQ and PHP",
     {0x24, 0x10, 0x30, 0x02, 0xA9, 0x11, 0xF0, 0x02, 0xA2, 0x22, 0x08}, {0x0200, 0x01, 0, 0, 0xFF, 0x61},
     {{0x0010, 0x80}}, 0, {0x020B, 0x01, 0, 0, 0xFE, 0xA3}, {{0x01FF, 0xA3}}, 12},
    {"a load's N and Z drive BPL and BNE", {0xA9, 0x01, 0x10, 0x02, 0xA2, 0x22, 0xD0, 0x02, 0xA0, 0x33, 0x08},
     {0x0200, 0, 0, 0, 0xFF, 0xA2}, {}, 0, {0x020B, 0x01, 0, 0, 0xFE, 0x20}, {{0x01FF, 0x20}}, 11},
    {"straight on across $FFFF", {0xA9, 0x01, 0xEA, 0xAD, 0x00, 0x30, 0xA2, 0x05}, {0xFFFA, 0, 0, 0, 0xFF, 0x20},
     {{0x3000, 0x77}}, 0, {0x0002, 0x77, 0x05, 0, 0xFF, 0x20}, {}, 10},
    {"branch forwards past $FFFF", {0xD0, 0x7F}, {0xFFF0, 0, 0, 0, 0xFF, 0x20}, {{0x0071, 0xA9}, {0x0072, 0x42}}, 0,
     {0x0073, 0x42, 0, 0, 0xFF, 0x20}, {}, 5},
    {"branch backwards below $0000", {0xD0, 0xDE}, {0x0010, 0, 0, 0, 0xFF, 0x20}, {{0xFFF0, 0xA9}, {0xFFF1, 0x42}}, 0,
     {0xFFF2, 0x42, 0, 0, 0xFF, 0x20}, {}, 5},
};

// The parameterised tests are registered as Cases/Exec6280Run, so the plain test further down can
// use the same name without mixing two fixtures in one suite.
class Exec6280Run : public testing::TestWithParam<StepCase> {};

TEST_P(Exec6280Run, GivesTheExpectedState) {
    const StepCase& c = GetParam();
    Machine m;
    ASSERT_NO_FATAL_FAILURE(Load(m, c));

    // The budget equals the sum of the charges, so the loop must stop right after the last
    // instruction. In the first row PLP 4, BMI taken 3, BEQ taken 3 and PHP 3 make 13. A branch
    // wrongly not taken would load A or X with a marker value, $11 or $22, which the register
    // comparison then shows.
    EXPECT_EQ(m.cpu->Execute(c.cycles), c.cycles);
    ExpectState(m, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Run, testing::ValuesIn(kRunCases), CaseName());

// A block full of $A9: LDA #$A9 after LDA #$A9, two bytes in two cycles, in
// one long straight run round the whole space and on.
TEST(Exec6280Run, LoadsRoundTheWholeSpaceInOneCall) {
    Machine m;
    // Opcode and operand are the same byte, so the run works from any start address, odd or even.
    std::fill(m.memory.get(), m.memory.get() + 0x10000, uint8_t{0xA9});
    ASSERT_EQ(m.Create(), S_OK);
    // The odd start puts one instruction across the end of the space, its opcode at $FFFF and its
    // operand at $0000. P begins with Z set and N clear, the opposite of what loading $A9 leaves.
    m.SetRegs(0x0101, 0, 0, 0, 0xFF, 0x22);
    // $8000 two-byte loads cover all 64K once, and $80 more go another $100 bytes, so PC moves
    // from $0101 round to $0201. At two cycles each the budget is 65792, which no longer fits in
    // 16 bits.
    const int32_t instructions = 0x8000 + 0x80;
    EXPECT_EQ(m.cpu->Execute(2 * instructions), 2 * instructions);
    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.pc, 0x0201);
    EXPECT_EQ(r.a, 0xA9);
    EXPECT_EQ(r.p, 0xA0);
}

// The handler calls an instruction makes: instruction and stack bytes never
// go through the map, read-modify-write is one read and one write.
struct AccessCase {
    // A short program and the exact trace of handler calls it must produce, together with the PC
    // and S it ends with.
    const char* name;
    std::vector<uint8_t> code;  // at $0200
    // Starting X; the test sets A and Y to 0, which is why the STA row expects a written 00.
    uint8_t x;
    // One entry per call, each followed by a blank: r or w, the letter of the handler, the
    // address, and for a write "=" and the value. An empty string means that no handler may be
    // called at all.
    const char* calls;
    uint16_t pc;
    uint8_t s;
};

// The reads in these rows yield the low byte of the address, which makes results predictable. INC
// at $4041 reads $41 and writes $42; ASL at $4081 shifts $81 to $02. The pointer at $80 reads as
// $81 and $80, so it leads to $8180, and the BRK vector becomes $FFFE in the same way.
const AccessCase kAccessCases[] = {
    {"INC reads once and writes once", {0xEE, 0x41, 0x40}, 0, "rA:4041 wA:4041=42 ", 0x0203, 0xFF},
    {"ASL writes the shifted value", {0x0E, 0x81, 0x40}, 0, "rA:4081 wA:4081=02 ", 0x0203, 0xFF},
    {"STA writes without reading", {0x8D, 0x00, 0x40}, 0, "wA:4000=00 ", 0x0203, 0xFF},
    {"LDA zp,X reaches page one", {0xB5, 0xF0}, 0x20, "rA:0110 ", 0x0202, 0xFF},
    {"(zp,X) pointer high byte first", {0xA1, 0x80}, 0, "rA:0081 rA:0080 rB:8180 ", 0x0202, 0xFF},
    {"JMP (abs) pointer through handlers", {0x6C, 0x80, 0x00}, 0, "rA:0081 rA:0080 ", 0x8180, 0xFF},
    {"BRK vector through handlers", {0x00}, 0, "rA:FFFF rA:FFFE ", 0xFFFE, 0xFC},
    {"stack bypasses the map", {0x48, 0x68, 0x08, 0x28}, 0, "", 0x0204, 0xFF},
    {"instruction bytes bypass the map", {0xA9, 0x42, 0xEA}, 0, "", 0x0203, 0xFF},
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class Exec6280Access : public testing::TestWithParam<AccessCase> {};

TEST_P(Exec6280Access, CallsTheHandlersInOrder) {
    const AccessCase& c = GetParam();
    Machine m;
    // Written straight into the block, because that is where instruction bytes are fetched from
    // even though the map below puts handlers over this range.
    std::copy(c.code.begin(), c.code.end(), m.memory.get() + 0x0200);
    // The first entry maps the whole space direct, and the narrower ones after it take over their
    // ranges. Handlers lie over stack and code so that a push, pull or fetch that went through the
    // map would show up in the log. $8000 has a different read handler, so the trace also proves
    // which range was chosen.
    ASSERT_EQ(m.Create({{0x0000, 0xFFFF, 0, nullptr, nullptr},
                        {0x0080, 0x0081, 0, ReadA, WriteA},
                        {0x0100, 0x02FF, 0, ReadA, WriteA},  // the stack and the code
                        {0x4000, 0x40FF, 0, ReadA, WriteA},
                        {0x8000, 0x81FF, 0, ReadB, nullptr},
                        {0xFFFE, 0xFFFF, 0, ReadA, nullptr}}),
              S_OK);
    m.SetRegs(0x0200, 0, c.x, 0, 0xFF, 0x20);
    // The log is shared by all the cases, so text from an earlier one has to go before this one
    // runs.
    accessLog.clear();
    int32_t spent = 0;
    // Steps until PC leaves the code on either side, which ends the JMP and BRK rows after one
    // instruction because they land at $8180 and $FFFE. The limit of 100 cycles keeps a faulty
    // branch or jump within the code from looping for good.
    while (m.Regs().pc < 0x0200 + c.code.size() && spent < 100 && m.Regs().pc >= 0x0200)
        spent += m.cpu->Execute(1);
    // One string comparison covers number, order, addresses and written values of the calls, so an
    // extra read before a store fails as surely as a missing write.
    EXPECT_EQ(accessLog, c.calls);
    EXPECT_EQ(m.Regs().pc, c.pc);
    EXPECT_EQ(m.Regs().s, c.s);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Access, testing::ValuesIn(kAccessCases), CaseName());

}  // namespace
