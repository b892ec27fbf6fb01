// ExecuteLine: fetch, charge, dispatch. Each handler is a label; the table of
// their addresses is indexed by the opcode, and every handler ends with its
// own copy of the line and stop tests and the next dispatch, so the host's
// branch predictor sees one indirect jump per handler rather than one shared
// jump for all of them. Opcodes come from the code window of cpu_core.h; a
// fetch past its end goes through `resync`, which opens the next one or, where
// none opens, runs the instruction as a step: the same handlers instantiated
// with every byte fetched through the memory map, ending after one instruction.
#include "core/cpu.h"

#include <utility>

#include "core/console.h"

#include "core/cpu_core.h"
#include "core/interrupts.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

namespace {

using DescribedStep = CpuCore<Fetch::Step, Rules::Described>;
using ChipStep = CpuCore<Fetch::Step, Rules::Chip>;

// Pair: base, base + 1, base, base + 1, ... (the chip's alternation);
// Alternate: base, base ^ 1, ... (the described one).
enum class Step { Up, Down, Stay, Alternate, Pair };

template <Step step>
CPU_INLINE uint16_t Advance(uint16_t address) {
    switch (step) {
    case Step::Up: return static_cast<uint16_t>(address + 1);
    case Step::Down: return static_cast<uint16_t>(address - 1);
    case Step::Stay: return address;
    case Step::Alternate: return address ^ 1;
    case Step::Pair: return address;
    }
}

template <Step step>
CPU_INLINE uint16_t At(uint16_t base, uint32_t i) {
    switch (step) {
    case Step::Up: return static_cast<uint16_t>(base + i);
    case Step::Down: return static_cast<uint16_t>(base - i);
    case Step::Pair: return static_cast<uint16_t>(base + (i & 1));
    default: return base;
    }
}

// The rare instructions below run out of line on `machine`: ExecuteLine
// stores its working registers before calling them and loads them after, so
// the working copies never need an address and stay in host registers.

// The whole transfer happens inside one instruction at its fixed cost; a
// length of 0 moves nothing.
template <Step sourceStep, Step destinationStep>
[[gnu::noinline]] void BlockMove(Console& con) {
    DescribedStep c{con};
    c.Load();
    uint16_t source = c.Abs();
    uint16_t destination = c.Abs();
    uint16_t length = c.Abs();
    for (; length != 0; --length) {
        WriteMemory(con, destination, ReadMemory(con, source));
        source = Advance<sourceStep>(source);
        destination = Advance<destinationStep>(destination);
    }
    c.Store();
}

// The chip's: a length of 0 moves 65536 bytes, and each byte costs its
// cycles, after the set-up ones the handler has charged. A device sees each
// byte's read and write at the end of that byte's cycles, as the line loop
// shows an ordinary load or store at its instruction's end; only a device
// call stores the budget, so RAM and ROM bytes cost a subtraction more.
// Requests wait for the move's end, as for any instruction.
template <Step sourceStep, Step destinationStep>
[[gnu::noinline]] void BlockMoveChip(Console& con) {
    ChipStep c{con};
    c.Load();
    const uint16_t source = c.Abs();
    const uint16_t destination = c.Abs();
    const uint16_t field = c.Abs();
    const uint32_t length = field == 0 ? 0x10000 : field;
    for (uint32_t i = 0; i < length; ++i) {
        c.budget -= BlockMoveByteCost;
        c.Write(At<destinationStep>(destination, i), c.Read(At<sourceStep>(source, i)));
    }
    c.Store();
}

// SET: the next opcode, if it is ORA, AND, EOR or ADC in one of four modes,
// works on the zero-page byte at X in place of A.
[[gnu::noinline]] void SetPrefix(Console& con) {
    DescribedStep c{con};
    c.Load();
    const uint8_t opcode = c.PrefixedOpcode();
    c.budget -= cycleTable[opcode];
    uint8_t& t = con.ramBlock[c.x];
    switch (opcode) {
    case 0x01: c.Ora(t, ReadMemory(con, c.IndX())); break;
    case 0x05: c.Ora(t, con.ramBlock[c.Zp()]); break;
    case 0x09: c.Ora(t, c.Imm()); break;
    case 0x11: c.Ora(t, ReadMemory(con, c.IndY())); break;
    case 0x21: c.And(t, ReadMemory(con, c.IndX())); break;
    case 0x25: c.And(t, con.ramBlock[c.Zp()]); break;
    case 0x29: c.And(t, c.Imm()); break;
    case 0x31: c.And(t, ReadMemory(con, c.IndY())); break;
    case 0x41: c.Eor(t, ReadMemory(con, c.IndX())); break;
    case 0x45: c.Eor(t, con.ramBlock[c.Zp()]); break;
    case 0x49: c.Eor(t, c.Imm()); break;
    case 0x51: c.Eor(t, ReadMemory(con, c.IndY())); break;
    case 0x61: c.Adc(t, ReadMemory(con, c.IndX())); break;
    case 0x65: c.Adc(t, con.ramBlock[c.Zp()]); break;
    case 0x69: c.Adc(t, c.Imm()); break;
    case 0x71: c.Adc(t, ReadMemory(con, c.IndY())); break;
    default:
        con.machine.RunFlags |= RunFlagIllegal;
        c.pos -= 2;
        break;
    }
    c.Store();
}

// ORA, AND, EOR and ADC in each of their nine addressing modes.
constexpr bool IsTModeAlu(uint8_t opcode) {
    switch (opcode & 0x9F) {
    case 0x01: case 0x05: case 0x09: case 0x0D: case 0x11: case 0x12: case 0x15: case 0x19:
    case 0x1D:
        return true;
    default:
        return false;
    }
}

// The chip's T mode: one of those instructions, begun with T set, works on
// the zero-page byte at X in place of A, at three cycles more.
[[gnu::noinline]] void TModeInstruction(Console& con) {
    ChipStep c{con};
    c.Load();
    const uint8_t opcode = c.Opcode();
    c.budget -= chipCycleTable[opcode] + TModeCost;
    uint8_t v;
    switch (opcode & 0x1F) {
    case 0x01: v = ReadMemory(con, c.IndX()); break;
    case 0x05: v = c.ZpRead(c.Zp()); break;
    case 0x09: v = c.Imm(); break;
    case 0x0D: v = ReadMemory(con, c.Abs()); break;
    case 0x11: v = ReadMemory(con, c.IndY()); break;
    case 0x12: v = ReadMemory(con, c.Ind()); break;
    case 0x15: v = c.ZpRead(c.ZpX()); break;
    case 0x19: v = ReadMemory(con, c.AbsY()); break;
    default: v = ReadMemory(con, c.AbsX()); break;  // 0x1D
    }
    uint8_t t = c.ZpRead(c.x);
    switch (opcode >> 5) {
    case 0: c.Ora(t, v); break;
    case 1: c.And(t, v); break;
    case 2: c.Eor(t, v); break;
    default: c.Adc(t, v); break;
    }
    c.ZpWrite(c.x, t);
    c.Store();
}

template <Fetch F, Rules R>
CPU_INLINE void Tam(Console& con, CpuCore<F, R>& c) {
    const uint8_t mask = c.Imm();
    for (int k = 0; k < 8; ++k)
        if (mask & (1 << k))
            con.machine.mpr[k] = c.a;
    if constexpr (R == Rules::Chip) {
        con.tmaLatch = c.a;
        MapZeroPage(con);
        c.zp = con.zeroPage;
    }
    c.Sync(c.Pc());  // the code segment may have moved
}

// Described: the highest selected MPR wins; none: 0. The chip ORs the
// selected MPRs; with none it reads its latch.
template <Fetch F, Rules R>
CPU_INLINE void Tma(Console& con, CpuCore<F, R>& c) {
    const uint8_t mask = c.Imm();
    if constexpr (R == Rules::Chip) {
        if (mask != 0) {
            uint8_t v = 0;
            for (int k = 0; k < 8; ++k)
                if (mask & (1 << k))
                    v |= con.machine.mpr[k];
            con.tmaLatch = v;
        }
        c.a = con.tmaLatch;
    } else {
        c.a = 0;
        for (int k = 0; k < 8; ++k)
            if (mask & (1 << k))
                c.a = con.machine.mpr[k];
    }
}

// Described: stacks the address after the opcode, vector from the
// cartridge's first page. The chip skips the byte after BRK and reads the
// vector through MPR7.
template <Fetch F, Rules R>
CPU_INLINE void Brk(Console& con, CpuCore<F, R>& c) {
    if constexpr (R == Rules::Chip)
        ++c.pos;
    c.PushPc();
    c.PushP(FlagB);
    c.p = static_cast<uint8_t>((c.p & ~FlagD) | FlagI);
    if constexpr (R == Rules::Chip) {
        const uint8_t lo = c.Read(0xE000 | VectorIrq2);
        c.Jump(static_cast<uint16_t>(lo | c.Read(0xE000 | (VectorIrq2 + 1)) << 8));
    } else {
        c.Jump(VectorWord(con, VectorIrq2));
    }
}

// The opcode stays under PC so the stop message names it; the closed window
// sends the next fetch to the resync, which sees the flag.
template <Fetch F, Rules R>
CPU_INLINE void Stop(Console& con, CpuCore<F, R>& c, uint16_t flag) {
    con.machine.RunFlags |= flag;
    --c.pos;
    c.Close();
    c.Clamp();
}

// The chip's: ends the pass after this instruction, which closes the window
// behind it as a stop does, so the scheduler sees what changed.
template <Fetch F, Rules R>
CPU_INLINE void EndPass(Console& con, CpuCore<F, R>& c) {
    con.machine.RunFlags |= RunFlagPassEnd;
    c.Close();
    c.Clamp();
}

// After I may have cleared: a request waiting and let through ends the pass,
// so it is entered before the next instruction.
template <Fetch F, Rules R>
CPU_INLINE void CheckRequests(Console& con, CpuCore<F, R>& c) {
    if (!(c.p & FlagI) && (con.machine.irqPending & ~con.machine.irqDisable & 0x07))
        EndPass(con, c);
}

template <Fetch F, Rules R>
CPU_INLINE void SetSpeed(Console& con, CpuCore<F, R>& c, int shift) {
    con.cpuClockShiftNext = shift;
    if (shift != con.cpuClockShift)
        EndPass(con, c);
}

template <Fetch F, Rules R>
void Run(Console& con);

template <Rules R>
[[gnu::noinline]] void StepInstruction(Console& con) {
    Run<Fetch::Step, R>(con);
}

// ---- Idle loops -----------------------------------------------------------
// A short loop of instructions that only read, waiting for a byte that an
// interrupt, the timer or a device changes, repeats exactly, at the same
// cost, for as long as nothing but the CPU runs; and within a pass nothing
// else does: interrupts, the timer and the devices act between passes. So a
// pass that begins inside such a loop runs one iteration by steps; when that
// brings PC, every register and every flag back to where they were, the
// whole iterations the pass still holds are charged at once and the line
// loop runs the last, unfinished one, so every register, flag and cycle ends
// as if each had run. A pass that begins where the last one left such a
// loop, nothing having run between, charges it again at once.

// What an instruction of an idle loop's body may be: one that only reads
// registers, flags and memory and sets registers and flags from them, with
// no branch or jump. Zero-page and immediate operands read no device; an
// absolute one is checked against the I/O bank, an indexed one over the 256
// bytes it can reach. TST's address follows its mask.
// Branch: a conditional branch, BRA, BBR or BBS, which may close the loop.
enum class IdleRead : uint8_t { No, Branch, Implied, ZpOrImm, Abs, AbsIndexed, TstZp, TstAbs, TstAbsIndexed };

constexpr IdleRead IdleReadOf(uint8_t opcode) {
    if ((opcode & 0x1F) == 0x10 || opcode == 0x80 || (opcode & 0x0F) == 0x0F)
        return IdleRead::Branch;
    switch (opcode) {
    case 0xEA: case 0x18: case 0x38: case 0xB8: case 0xAA: case 0xA8: case 0x8A: case 0x98:
    case 0xBA: case 0x62: case 0x82: case 0xC2:
        return IdleRead::Implied;
    case 0xA9: case 0xA2: case 0xA0: case 0xC9: case 0xE0: case 0xC0: case 0x89: case 0x29:
    case 0x09: case 0xA5: case 0xA6: case 0xA4: case 0xC5: case 0xE4: case 0xC4: case 0x24:
    case 0x25: case 0x05: case 0xB5: case 0xB4: case 0xD5: case 0x34: case 0x35: case 0x15:
    case 0xB6:
        return IdleRead::ZpOrImm;
    case 0xAD: case 0xAE: case 0xAC: case 0xCD: case 0xEC: case 0xCC: case 0x2C: case 0x2D:
    case 0x0D:
        return IdleRead::Abs;
    case 0xBD: case 0xBC: case 0xDD: case 0x3C: case 0x3D: case 0x1D: case 0xB9: case 0xBE:
    case 0xD9: case 0x39: case 0x19:
        return IdleRead::AbsIndexed;
    case 0x83: case 0xA3:
        return IdleRead::TstZp;
    case 0x93:
        return IdleRead::TstAbs;
    case 0xB3:
        return IdleRead::TstAbsIndexed;
    default:
        return IdleRead::No;
    }
}

constexpr auto idleReadTable = [] {
    struct Table {
        IdleRead of[256];
    } t{};
    for (int op = 0; op < 256; ++op)
        t.of[op] = IdleReadOf(static_cast<uint8_t>(op));
    return t;
}();

constexpr int IdleReadBytes(IdleRead kind) {
    switch (kind) {
    case IdleRead::No: case IdleRead::Branch: return 0;
    case IdleRead::Implied: return 1;
    case IdleRead::ZpOrImm: return 2;
    case IdleRead::Abs: case IdleRead::AbsIndexed: case IdleRead::TstZp: return 3;
    default: return 4;
    }
}

// How far an idle loop's body may reach: it is short.
constexpr uint32_t IdleLoopReach = 12;

struct IdleLoop {
    int32_t period = 0;  // an iteration's cycles; 0: PC is in no idle loop
    uint16_t first, last;  // the body's first instruction and the branch
    int instructions;
};

// The idle loop PC is in, going by its code and the MPRs.
template <Rules R>
[[gnu::noinline]] IdleLoop IdleLoopAt(const Console& con) {
    const MachineState& m = con.machine;
    const uint8_t bank = m.mpr[m.PC >> 13];
    if (bank == BankIo || (m.P & FlagT))
        return {};
    const uint8_t* page = con.bankTables.readBank[bank];
    const uint32_t pc = m.PC & 0x1FFF;
    const auto cost = [](uint8_t opcode) {
        return int32_t{R == Rules::Chip ? chipCycleTable[opcode] : cycleTable[opcode]};
    };
    // On from PC to the branch, then back from its target over the body.
    uint32_t branch = pc;
    while (idleReadTable.of[page[branch]] != IdleRead::Branch) {
        const int bytes = IdleReadBytes(idleReadTable.of[page[branch]]);
        branch += bytes;
        if (bytes == 0 || branch - pc > IdleLoopReach || branch > PageSize - 4)
            return {};
    }
    const uint8_t opcode = page[branch];
    const uint32_t bytes = (opcode & 0x0F) == 0x0F ? 3 : 2;
    if (branch + bytes > PageSize)
        return {};  // its offset is in the next bank
    const int32_t target = static_cast<int32_t>(branch + bytes) + static_cast<int8_t>(page[branch + bytes - 1]);
    if (target < 0 || static_cast<uint32_t>(target) > pc)
        return {};
    IdleLoop loop{cost(opcode) + (R == Rules::Chip ? 2 : 1), 0, 0, 1};
    bool onBoundary = pc == branch;
    uint32_t at = static_cast<uint32_t>(target);
    while (at < branch) {
        onBoundary |= at == pc;
        const IdleRead kind = idleReadTable.of[page[at]];
        int operand = 0, reach = 0;  // where the address is (0: none), how far indexing takes it
        switch (kind) {
        case IdleRead::No: case IdleRead::Branch: return {};
        case IdleRead::Abs: operand = 1; break;
        case IdleRead::AbsIndexed: operand = 1; reach = 0xFF; break;
        case IdleRead::TstAbs: operand = 2; break;
        case IdleRead::TstAbsIndexed: operand = 2; reach = 0xFF; break;
        default: break;
        }
        if (operand != 0) {
            const auto address = static_cast<uint16_t>(page[at + operand] | page[at + operand + 1] << 8);
            if (m.mpr[address >> 13] == BankIo || m.mpr[static_cast<uint16_t>(address + reach) >> 13] == BankIo)
                return {};
        }
        loop.period += cost(page[at]);
        ++loop.instructions;
        at += IdleReadBytes(kind);
    }
    if (at != branch || !onBoundary)
        return {};
    const uint16_t segment = m.PC & 0xE000;
    loop.first = static_cast<uint16_t>(segment | target);
    loop.last = static_cast<uint16_t>(segment | branch);
    return loop;
}

uint64_t PassRegisters(const MachineState& m) {
    return uint64_t{m.A} | uint64_t{m.X} << 8 | uint64_t{m.Y} << 16 | uint64_t{m.S} << 24 | uint64_t{m.P} << 32;
}

// The whole iterations of the marked idle loop that the budget holds.
void ChargeIdleLoop(Console& con) {
    LoopMark& mark = con.loopMark;
    const int32_t left = con.machine.cycleBudget - 1;
    if (left < mark.period)
        return;
    mark.skipped += static_cast<uint32_t>(left / mark.period);
    con.machine.cycleBudget = left % mark.period + 1;
}

// Before a pass, on `machine`.
template <Rules R>
void IdleBeforePass(Console& con) {
    LoopMark& mark = con.loopMark;
    MachineState& m = con.machine;
    if (mark.period != 0 && m.PC == mark.pc && PassRegisters(m) == mark.registers && m.RunFlags == 0) {
        ChargeIdleLoop(con);
        return;
    }
    mark.period = 0;
    // A pass that begins in an idle loop begins near where the one before
    // began, in the same short loop; most others begin far from it, or on
    // an instruction no idle loop holds.
    const uint16_t lastStart = std::exchange(mark.start, m.PC);
    if (static_cast<uint16_t>(m.PC - lastStart + IdleLoopReach) > 2 * IdleLoopReach)
        return;
    const uint8_t opcode = con.bankTables.readBank[m.mpr[m.PC >> 13]][m.PC & 0x1FFF];
    if (idleReadTable.of[opcode] == IdleRead::No || !con.options.skipIdleLoops || m.RunFlags != 0)
        return;
    const IdleLoop loop = IdleLoopAt<R>(con);
    // The iteration run by steps must leave more than another in the budget.
    if (loop.period == 0 || m.cycleBudget - 1 < 2 * loop.period)
        return;
    const uint16_t start = m.PC;
    const uint64_t registers = PassRegisters(m);
    const int32_t before = m.cycleBudget;
    for (int i = 0; i < loop.instructions; ++i) {
        StepInstruction<R>(con);
        if (m.PC < loop.first || m.PC > loop.last || m.RunFlags != 0)
            return;  // left the loop: it was not idle
    }
    if (m.PC != start || PassRegisters(m) != registers || before - m.cycleBudget != loop.period)
        return;
    mark.period = loop.period;
    ChargeIdleLoop(con);
}

// After a pass: where it left an idle loop being charged.
void IdleAfterPass(Console& con) {
    LoopMark& mark = con.loopMark;
    if (mark.period != 0) {
        mark.pc = con.machine.PC;
        mark.registers = PassRegisters(con.machine);
    }
}

}  // namespace

// Read-modify-write on a zero-page byte (in RAM page 0) or at a logical address.
#define RMW_ZP(mode, op)                   \
    {                                      \
        const uint32_t o = c.mode();       \
        c.ZpWrite(o, c.op(c.ZpRead(o)));   \
    }
#define RMW_MEM(mode, op)                  \
    {                                      \
        const uint16_t ad = c.mode();      \
        c.Write(ad, c.op(c.Read(ad)));     \
    }
// RMB, SMB: one bit of a zero-page byte cleared or set.
#define RMB(bit)                                                                 \
    {                                                                            \
        const uint32_t o = c.Zp();                                               \
        c.ZpWrite(o, static_cast<uint8_t>(c.ZpRead(o) & ~(1u << bit)));          \
    }
#define SMB(bit)                                                                 \
    {                                                                            \
        const uint32_t o = c.Zp();                                               \
        c.ZpWrite(o, static_cast<uint8_t>(c.ZpRead(o) | 1u << bit));             \
    }
// A conditional branch, a whole handler's end: taken or not, each way
// has its own dispatch.
#define BRANCH(taken)                      \
    if (taken) {                           \
        c.Take();                          \
        NEXT                               \
    }                                      \
    c.Skip();                              \
    NEXT
// BBR, BBS: a branch on one bit of a zero-page byte, clear or set.
#define BBR(bit) BRANCH(((c.ZpRead(c.Zp()) >> bit) & 1) == 0)
#define BBS(bit) BRANCH(((c.ZpRead(c.Zp()) >> bit) & 1) == 1)

// The three stores into the video controller, device calls like any I/O
// access; under the chip's rules they reach the chip-rule ports, as the
// I/O decoder's writes do.
#define VIDEO_STORE(port)                  \
    {                                      \
        const uint8_t v = c.Imm();         \
        c.BeforeDevice();                  \
        if constexpr (Chip)                \
            port##_hardware(c.con, v);     \
        else                               \
            port(c.con, v);                \
        c.AfterDevice();                   \
    }

// A handler: its label, its opcode byte counted as fetched, and its table
// cost, charged as it ends (CpuCore::charge).
#define OP(n)                   \
    op_##n : c.pos = 1;         \
    c.charge = Chip ? chipCycleTable[n] : cycleTable[n];

// End of every handler. In the line loop: the budget test, which stands for
// the line and the window tests (see CpuCore::budget), and the next dispatch.
// A handler that raises RunFlags leaves the window closed behind it (a stop,
// or a Load after a call, opens none while RunFlags is set), so the stop test
// waits in the resync. A step ends after its one instruction.
#define NEXT                                   \
    c.Charge();                                \
    if constexpr (F == Fetch::Step)            \
        goto leave;                            \
    c.Advance();                               \
    if (c.budget < 0) [[unlikely]]             \
        goto spent;                            \
    goto* handlers[c.Opcode()];

// Where an instruction may start with T set (after SET, PLP or RTI, and
// wherever the loop is entered or resumed) the chip's rules look at T first.
#define DISPATCH                               \
    if constexpr (Chip)                        \
        if (c.p & FlagT) [[unlikely]]          \
            goto tMode;                        \
    goto* handlers[c.Opcode()];
#define NEXT_T                                 \
    c.Charge();                                \
    if constexpr (F == Fetch::Step)            \
        goto leave;                            \
    c.Advance();                               \
    if (c.budget < 0) [[unlikely]]             \
        goto spent;                            \
    DISPATCH

// The handler of each undefined opcode (ORBEK_UNDEFINED_OPCODES): the
// described rules stop on it; the chip runs it as a one-byte no-op.
#define UNDEFINED(n)                           \
    OP(n)                                      \
    if constexpr (!Chip)                       \
        Stop(con, c, RunFlagIllegal);               \
    NEXT

#define ROW(h)                                                                              \
    &&op_##h##0, &&op_##h##1, &&op_##h##2, &&op_##h##3, &&op_##h##4, &&op_##h##5,           \
        &&op_##h##6, &&op_##h##7, &&op_##h##8, &&op_##h##9, &&op_##h##A, &&op_##h##B,       \
        &&op_##h##C, &&op_##h##D, &&op_##h##E, &&op_##h##F

void ExecuteLine(Console& con) {
    IdleBeforePass<Rules::Described>(con);
    Run<Fetch::Window, Rules::Described>(con);
    IdleAfterPass(con);
}
void ExecuteLineHardware(Console& con) {
    IdleBeforePass<Rules::Chip>(con);
    Run<Fetch::Window, Rules::Chip>(con);
    IdleAfterPass(con);
}

namespace {

template <Fetch F, Rules R>
void Run(Console& con) {
    constexpr bool Chip = R == Rules::Chip;
    static void* const handlers[256] = {
        ROW(0x0), ROW(0x1), ROW(0x2), ROW(0x3), ROW(0x4), ROW(0x5), ROW(0x6), ROW(0x7),
        ROW(0x8), ROW(0x9), ROW(0xA), ROW(0xB), ROW(0xC), ROW(0xD), ROW(0xE), ROW(0xF),
    };

    if constexpr (Chip)
        MapZeroPage(con);
    CpuCore<F, R> c{con};
    c.Load();
    if constexpr (Chip) {
        // A block move can spend more than a line: the lines it covers run nothing.
        if (F == Fetch::Window && c.budget + c.Held() < 0)
            goto lineDone;
    }
    if (F == Fetch::Step || c.windowEnd != 0) [[likely]] {
        DISPATCH
    }
    goto step;

    // clang-format off
    OP(0x00) /* BRK */ Brk(con, c); NEXT
    OP(0x01) /* ORA (zp,X) */ c.Ora(c.a, c.Read(c.IndX())); NEXT
    OP(0x02) /* SXY */ { const uint8_t t = c.x; c.x = c.y; c.y = t; } NEXT
    OP(0x03) /* ST0 #imm */ VIDEO_STORE(vdc_select); NEXT
    OP(0x04) /* TSB zp */ RMW_ZP(Zp, Tsb) NEXT
    OP(0x05) /* ORA zp */ c.Ora(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0x06) /* ASL zp */ RMW_ZP(Zp, Asl) NEXT
    OP(0x07) /* RMB0 zp */ RMB(0) NEXT
    OP(0x08) /* PHP */ c.PushP(Chip ? FlagB : 0); NEXT
    OP(0x09) /* ORA #imm */ c.Ora(c.a, c.Imm()); NEXT
    OP(0x0A) /* ASL A */ c.a = c.Asl(c.a); NEXT
    OP(0x0B) /* trap; the chip: no-op */ if constexpr (!Chip) Stop(con, c, RunFlagTrap); NEXT
    OP(0x0C) /* TSB abs */ RMW_MEM(Abs, Tsb) NEXT
    OP(0x0D) /* ORA abs */ c.Ora(c.a, c.Read(c.Abs())); NEXT
    OP(0x0E) /* ASL abs */ RMW_MEM(Abs, Asl) NEXT
    OP(0x0F) /* BBR0 zp, rel */ BBR(0)

    OP(0x10) /* BPL rel */ BRANCH(!c.Negative())
    OP(0x11) /* ORA (zp),Y */ c.Ora(c.a, c.Read(c.IndY())); NEXT
    OP(0x12) /* ORA (zp) */ c.Ora(c.a, c.Read(c.Ind())); NEXT
    OP(0x13) /* ST1 #imm */ VIDEO_STORE(vdc_write_low); NEXT
    OP(0x14) /* TRB zp */ RMW_ZP(Zp, Trb) NEXT
    OP(0x15) /* ORA zp,X */ c.Ora(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0x16) /* ASL zp,X */ RMW_ZP(ZpX, Asl) NEXT
    OP(0x17) /* RMB1 zp */ RMB(1) NEXT
    OP(0x18) /* CLC */ c.carry = 0; NEXT
    OP(0x19) /* ORA abs,Y */ c.Ora(c.a, c.Read(c.AbsY())); NEXT
    OP(0x1A) /* INC A */ c.a = c.Inc(c.a); NEXT
    OP(0x1C) /* TRB abs */ RMW_MEM(Abs, Trb) NEXT
    OP(0x1D) /* ORA abs,X */ c.Ora(c.a, c.Read(c.AbsX())); NEXT
    OP(0x1E) /* ASL abs,X */ RMW_MEM(AbsX, Asl) NEXT
    OP(0x1F) /* BBR1 zp, rel */ BBR(1)

    OP(0x20) /* JSR abs */ {
        // The stacked address is that of JSR's last byte; RTS adds 1.
        const uint16_t target = c.Abs();
        --c.pos;
        c.Call(target);
    } NEXT
    OP(0x21) /* AND (zp,X) */ c.And(c.a, c.Read(c.IndX())); NEXT
    OP(0x22) /* SAX */ { const uint8_t t = c.a; c.a = c.x; c.x = t; } NEXT
    OP(0x23) /* ST2 #imm */ VIDEO_STORE(vdc_write_high); NEXT
    OP(0x24) /* BIT zp */ c.Bit(c.ZpRead(c.Zp())); NEXT
    OP(0x25) /* AND zp */ c.And(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0x26) /* ROL zp */ RMW_ZP(Zp, Rol) NEXT
    OP(0x27) /* RMB2 zp */ RMB(2) NEXT
    OP(0x28) /* PLP */
        if constexpr (Chip) {
            c.SetP(c.Pull() & ~FlagB);
            CheckRequests(con, c);
            NEXT_T
        }
        c.SetP(c.Pull());
        NEXT
    OP(0x29) /* AND #imm */ c.And(c.a, c.Imm()); NEXT
    OP(0x2A) /* ROL A */ c.a = c.Rol(c.a); NEXT
    OP(0x2C) /* BIT abs */ c.Bit(c.Read(c.Abs())); NEXT
    OP(0x2D) /* AND abs */ c.And(c.a, c.Read(c.Abs())); NEXT
    OP(0x2E) /* ROL abs */ RMW_MEM(Abs, Rol) NEXT
    OP(0x2F) /* BBR2 zp, rel */ BBR(2)

    OP(0x30) /* BMI rel */ BRANCH(c.Negative())
    OP(0x31) /* AND (zp),Y */ c.And(c.a, c.Read(c.IndY())); NEXT
    OP(0x32) /* AND (zp) */ c.And(c.a, c.Read(c.Ind())); NEXT
    OP(0x34) /* BIT zp,X */ c.Bit(c.ZpRead(c.ZpX())); NEXT
    OP(0x35) /* AND zp,X */ c.And(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0x36) /* ROL zp,X */ RMW_ZP(ZpX, Rol) NEXT
    OP(0x37) /* RMB3 zp */ RMB(3) NEXT
    OP(0x38) /* SEC */ c.carry = 1; NEXT
    OP(0x39) /* AND abs,Y */ c.And(c.a, c.Read(c.AbsY())); NEXT
    OP(0x3A) /* DEC A */ c.a = c.Dec(c.a); NEXT
    OP(0x3C) /* BIT abs,X */ c.Bit(c.Read(c.AbsX())); NEXT
    OP(0x3D) /* AND abs,X */ c.And(c.a, c.Read(c.AbsX())); NEXT
    OP(0x3E) /* ROL abs,X */ RMW_MEM(AbsX, Rol) NEXT
    OP(0x3F) /* BBR3 zp, rel */ BBR(3)

    OP(0x40) /* RTI */
        if constexpr (Chip) {
            // The chip returns to the stacked address itself and keeps T.
            c.SetP(c.Pull() & ~FlagB);
            c.Jump(c.PullWord());
            CheckRequests(con, c);
            NEXT_T
        }
        c.SetP(c.Pull() & ~FlagT);
        c.JumpAfter(c.PullWord());
        NEXT
    OP(0x41) /* EOR (zp,X) */ c.Eor(c.a, c.Read(c.IndX())); NEXT
    OP(0x42) /* SAY */ { const uint8_t t = c.a; c.a = c.y; c.y = t; } NEXT
    OP(0x43) /* TMA #imm */ Tma(con, c); NEXT
    OP(0x44) /* BSR rel */ c.PushPc(); c.Take(); NEXT
    OP(0x45) /* EOR zp */ c.Eor(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0x46) /* LSR zp */ RMW_ZP(Zp, Lsr) NEXT
    OP(0x47) /* RMB4 zp */ RMB(4) NEXT
    OP(0x48) /* PHA */ c.Push(c.a); NEXT
    OP(0x49) /* EOR #imm */ c.Eor(c.a, c.Imm()); NEXT
    OP(0x4A) /* LSR A */ c.a = c.Lsr(c.a); NEXT
    OP(0x4C) /* JMP abs */ c.Jump(c.Abs()); NEXT
    OP(0x4D) /* EOR abs */ c.Eor(c.a, c.Read(c.Abs())); NEXT
    OP(0x4E) /* LSR abs */ RMW_MEM(Abs, Lsr) NEXT
    OP(0x4F) /* BBR4 zp, rel */ BBR(4)

    OP(0x50) /* BVC rel */ BRANCH(!c.Overflow())
    OP(0x51) /* EOR (zp),Y */ c.Eor(c.a, c.Read(c.IndY())); NEXT
    OP(0x52) /* EOR (zp) */ c.Eor(c.a, c.Read(c.Ind())); NEXT
    OP(0x53) /* TAM #imm */ Tam(con, c); NEXT
    OP(0x54) /* CSL */ if constexpr (Chip) SetSpeed(con, c, LowSpeedShift); NEXT
    OP(0x55) /* EOR zp,X */ c.Eor(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0x56) /* LSR zp,X */ RMW_ZP(ZpX, Lsr) NEXT
    OP(0x57) /* RMB5 zp */ RMB(5) NEXT
    OP(0x58) /* CLI */ c.p &= ~FlagI; if constexpr (Chip) CheckRequests(con, c); NEXT
    OP(0x59) /* EOR abs,Y */ c.Eor(c.a, c.Read(c.AbsY())); NEXT
    OP(0x5A) /* PHY */ c.Push(c.y); NEXT
    OP(0x5D) /* EOR abs,X */ c.Eor(c.a, c.Read(c.AbsX())); NEXT
    OP(0x5E) /* LSR abs,X */ RMW_MEM(AbsX, Lsr) NEXT
    OP(0x5F) /* BBR5 zp, rel */ BBR(5)

    OP(0x60) /* RTS */ c.JumpAfter(c.PullWord()); NEXT
    OP(0x61) /* ADC (zp,X) */ c.Adc(c.a, c.Read(c.IndX())); NEXT
    OP(0x62) /* CLA */ c.a = 0; NEXT
    OP(0x64) /* STZ zp */ c.ZpWrite(c.Zp(), 0); NEXT
    OP(0x65) /* ADC zp */ c.Adc(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0x66) /* ROR zp */ RMW_ZP(Zp, Ror) NEXT
    OP(0x67) /* RMB6 zp */ RMB(6) NEXT
    OP(0x68) /* PLA */ c.Nz(c.a = c.Pull()); NEXT
    OP(0x69) /* ADC #imm */ c.Adc(c.a, c.Imm()); NEXT
    OP(0x6A) /* ROR A */ c.a = c.Ror(c.a); NEXT
    OP(0x6C) /* JMP (abs) */ {
        // The pointer's high byte is at pointer + 1, carrying into the next page.
        const uint16_t pointer = c.Abs();
        const uint8_t lo = c.Read(pointer);
        c.Jump(static_cast<uint16_t>(lo | c.Read(static_cast<uint16_t>(pointer + 1)) << 8));
    } NEXT
    OP(0x6D) /* ADC abs */ c.Adc(c.a, c.Read(c.Abs())); NEXT
    OP(0x6E) /* ROR abs */ RMW_MEM(Abs, Ror) NEXT
    OP(0x6F) /* BBR6 zp, rel */ BBR(6)

    OP(0x70) /* BVS rel */ BRANCH(c.Overflow())
    OP(0x71) /* ADC (zp),Y */ c.Adc(c.a, c.Read(c.IndY())); NEXT
    OP(0x72) /* ADC (zp) */ c.Adc(c.a, c.Read(c.Ind())); NEXT
    OP(0x73) /* TII src, dst, len */
        c.Store();
        if constexpr (Chip)
            BlockMoveChip<Step::Up, Step::Up>(con);
        else
            BlockMove<Step::Up, Step::Up>(con);
        c.Load();
        NEXT
    OP(0x74) /* STZ zp,X */ c.ZpWrite(c.ZpX(), 0); NEXT
    OP(0x75) /* ADC zp,X */ c.Adc(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0x76) /* ROR zp,X */ RMW_ZP(ZpX, Ror) NEXT
    OP(0x77) /* RMB7 zp */ RMB(7) NEXT
    OP(0x78) /* SEI */ c.p |= FlagI; NEXT
    OP(0x79) /* ADC abs,Y */ c.Adc(c.a, c.Read(c.AbsY())); NEXT
    OP(0x7A) /* PLY */ c.Nz(c.y = c.Pull()); NEXT
    OP(0x7C) /* JMP (abs,X) */ {
        const uint16_t pointer = c.AbsX();
        const uint8_t lo = c.Read(pointer);
        c.Jump(static_cast<uint16_t>(lo | c.Read(static_cast<uint16_t>(pointer + 1)) << 8));
    } NEXT
    OP(0x7D) /* ADC abs,X */ c.Adc(c.a, c.Read(c.AbsX())); NEXT
    OP(0x7E) /* ROR abs,X */ RMW_MEM(AbsX, Ror) NEXT
    OP(0x7F) /* BBR7 zp, rel */ BBR(7)

    OP(0x80) /* BRA rel */ c.Take(); NEXT
    OP(0x81) /* STA (zp,X) */ c.Write(c.IndX(), c.a); NEXT
    OP(0x82) /* CLX */ c.x = 0; NEXT
    OP(0x83) /* TST #imm, zp */ { const uint8_t mask = c.Imm(); const uint8_t m = c.ZpRead(c.Zp()); c.Tst(mask, m, m); } NEXT
    OP(0x84) /* STY zp */ c.ZpWrite(c.Zp(), c.y); NEXT
    OP(0x85) /* STA zp */ c.ZpWrite(c.Zp(), c.a); NEXT
    OP(0x86) /* STX zp */ c.ZpWrite(c.Zp(), c.x); NEXT
    OP(0x87) /* SMB0 zp */ SMB(0) NEXT
    OP(0x88) /* DEY */ c.Nz(--c.y); NEXT
    OP(0x89) /* BIT #imm */ c.Bit(c.Imm()); NEXT
    OP(0x8A) /* TXA */ c.Nz(c.a = c.x); NEXT
    OP(0x8C) /* STY abs */ c.Write(c.Abs(), c.y); NEXT
    OP(0x8D) /* STA abs */ c.Write(c.Abs(), c.a); NEXT
    OP(0x8E) /* STX abs */ c.Write(c.Abs(), c.x); NEXT
    OP(0x8F) /* BBS0 zp, rel */ BBS(0)

    OP(0x90) /* BCC rel */ BRANCH(!c.carry)
    OP(0x91) /* STA (zp),Y */ c.Write(c.IndY(), c.a); NEXT
    OP(0x92) /* STA (zp) */ c.Write(c.Ind(), c.a); NEXT
    OP(0x93) /* TST #imm, abs */ {
        // Two reads of M: one for Z, one for N and V (it matters for I/O registers).
        const uint8_t mask = c.Imm();
        const uint16_t ad = c.Abs();
        const uint8_t forZ = c.Read(ad);
        c.Tst(mask, forZ, c.Read(ad));
    } NEXT
    OP(0x94) /* STY zp,X */ c.ZpWrite(c.ZpX(), c.y); NEXT
    OP(0x95) /* STA zp,X */ c.ZpWrite(c.ZpX(), c.a); NEXT
    OP(0x96) /* STX zp,Y */ c.ZpWrite(c.ZpY(), c.x); NEXT
    OP(0x97) /* SMB1 zp */ SMB(1) NEXT
    OP(0x98) /* TYA */ c.Nz(c.a = c.y); NEXT
    OP(0x99) /* STA abs,Y */ c.Write(c.AbsY(), c.a); NEXT
    OP(0x9A) /* TXS */ c.s = c.x; NEXT
    OP(0x9C) /* STZ abs */ c.Write(c.Abs(), 0); NEXT
    OP(0x9D) /* STA abs,X */ c.Write(c.AbsX(), c.a); NEXT
    OP(0x9E) /* STZ abs,X */ c.Write(c.AbsX(), 0); NEXT
    OP(0x9F) /* BBS1 zp, rel */ BBS(1)

    OP(0xA0) /* LDY #imm */ c.Nz(c.y = c.Imm()); NEXT
    OP(0xA1) /* LDA (zp,X) */ c.Nz(c.a = c.Read(c.IndX())); NEXT
    OP(0xA2) /* LDX #imm */ c.Nz(c.x = c.Imm()); NEXT
    OP(0xA3) /* TST #imm, zp,X */ { const uint8_t mask = c.Imm(); const uint8_t m = c.ZpRead(c.ZpX()); c.Tst(mask, m, m); } NEXT
    OP(0xA4) /* LDY zp */ c.Nz(c.y = c.ZpRead(c.Zp())); NEXT
    OP(0xA5) /* LDA zp */ c.Nz(c.a = c.ZpRead(c.Zp())); NEXT
    OP(0xA6) /* LDX zp */ c.Nz(c.x = c.ZpRead(c.Zp())); NEXT
    OP(0xA7) /* SMB2 zp */ SMB(2) NEXT
    OP(0xA8) /* TAY */ c.Nz(c.y = c.a); NEXT
    OP(0xA9) /* LDA #imm */ c.Nz(c.a = c.Imm()); NEXT
    OP(0xAA) /* TAX */ c.Nz(c.x = c.a); NEXT
    OP(0xAC) /* LDY abs */ c.Nz(c.y = c.Read(c.Abs())); NEXT
    OP(0xAD) /* LDA abs */ c.Nz(c.a = c.Read(c.Abs())); NEXT
    OP(0xAE) /* LDX abs */ c.Nz(c.x = c.Read(c.Abs())); NEXT
    OP(0xAF) /* BBS2 zp, rel */ BBS(2)

    OP(0xB0) /* BCS rel */ BRANCH(c.carry)
    OP(0xB1) /* LDA (zp),Y */ c.Nz(c.a = c.Read(c.IndY())); NEXT
    OP(0xB2) /* LDA (zp) */ c.Nz(c.a = c.Read(c.Ind())); NEXT
    OP(0xB3) /* TST #imm, abs,X */ {
        const uint8_t mask = c.Imm();
        const uint16_t ad = c.AbsX();
        const uint8_t forZ = c.Read(ad);
        c.Tst(mask, forZ, c.Read(ad));
    } NEXT
    OP(0xB4) /* LDY zp,X */ c.Nz(c.y = c.ZpRead(c.ZpX())); NEXT
    OP(0xB5) /* LDA zp,X */ c.Nz(c.a = c.ZpRead(c.ZpX())); NEXT
    OP(0xB6) /* LDX zp,Y */ c.Nz(c.x = c.ZpRead(c.ZpY())); NEXT
    OP(0xB7) /* SMB3 zp */ SMB(3) NEXT
    OP(0xB8) /* CLV */ c.overflow = 0; NEXT
    OP(0xB9) /* LDA abs,Y */ c.Nz(c.a = c.Read(c.AbsY())); NEXT
    OP(0xBA) /* TSX */ c.Nz(c.x = c.s); NEXT
    OP(0xBC) /* LDY abs,X */ c.Nz(c.y = c.Read(c.AbsX())); NEXT
    OP(0xBD) /* LDA abs,X */ c.Nz(c.a = c.Read(c.AbsX())); NEXT
    OP(0xBE) /* LDX abs,Y */ c.Nz(c.x = c.Read(c.AbsY())); NEXT
    OP(0xBF) /* BBS3 zp, rel */ BBS(3)

    OP(0xC0) /* CPY #imm */ c.Cmp(c.y, c.Imm()); NEXT
    OP(0xC1) /* CMP (zp,X) */ c.Cmp(c.a, c.Read(c.IndX())); NEXT
    OP(0xC2) /* CLY */ c.y = 0; NEXT
    OP(0xC3) /* TDD src, dst, len */
        c.Store();
        if constexpr (Chip)
            BlockMoveChip<Step::Down, Step::Down>(con);
        else
            BlockMove<Step::Down, Step::Down>(con);
        c.Load();
        NEXT
    OP(0xC4) /* CPY zp */ c.Cmp(c.y, c.ZpRead(c.Zp())); NEXT
    OP(0xC5) /* CMP zp */ c.Cmp(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0xC6) /* DEC zp */ RMW_ZP(Zp, Dec) NEXT
    OP(0xC7) /* SMB4 zp */ SMB(4) NEXT
    OP(0xC8) /* INY */ c.Nz(++c.y); NEXT
    OP(0xC9) /* CMP #imm */ c.Cmp(c.a, c.Imm()); NEXT
    OP(0xCA) /* DEX */ c.Nz(--c.x); NEXT
    OP(0xCC) /* CPY abs */ c.Cmp(c.y, c.Read(c.Abs())); NEXT
    OP(0xCD) /* CMP abs */ c.Cmp(c.a, c.Read(c.Abs())); NEXT
    OP(0xCE) /* DEC abs */ RMW_MEM(Abs, Dec) NEXT
    OP(0xCF) /* BBS4 zp, rel */ BBS(4)

    OP(0xD0) /* BNE rel */ BRANCH(!c.Zero())
    OP(0xD1) /* CMP (zp),Y */ c.Cmp(c.a, c.Read(c.IndY())); NEXT
    OP(0xD2) /* CMP (zp) */ c.Cmp(c.a, c.Read(c.Ind())); NEXT
    OP(0xD3) /* TIN src, dst, len */
        c.Store();
        if constexpr (Chip)
            BlockMoveChip<Step::Up, Step::Stay>(con);
        else
            BlockMove<Step::Up, Step::Stay>(con);
        c.Load();
        NEXT
    OP(0xD4) /* CSH */ if constexpr (Chip) SetSpeed(con, c, 0); NEXT
    OP(0xD5) /* CMP zp,X */ c.Cmp(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0xD6) /* DEC zp,X */ RMW_ZP(ZpX, Dec) NEXT
    OP(0xD7) /* SMB5 zp */ SMB(5) NEXT
    OP(0xD8) /* CLD */ c.p &= ~FlagD; NEXT
    OP(0xD9) /* CMP abs,Y */ c.Cmp(c.a, c.Read(c.AbsY())); NEXT
    OP(0xDA) /* PHX */ c.Push(c.x); NEXT
    OP(0xDD) /* CMP abs,X */ c.Cmp(c.a, c.Read(c.AbsX())); NEXT
    OP(0xDE) /* DEC abs,X */ RMW_MEM(AbsX, Dec) NEXT
    OP(0xDF) /* BBS5 zp, rel */ BBS(5)

    OP(0xE0) /* CPX #imm */ c.Cmp(c.x, c.Imm()); NEXT
    OP(0xE1) /* SBC (zp,X) */ c.Sbc(c.a, c.Read(c.IndX())); NEXT
    OP(0xE3) /* TIA src, dst, len */
        c.Store();
        if constexpr (Chip)
            BlockMoveChip<Step::Up, Step::Pair>(con);
        else
            BlockMove<Step::Up, Step::Alternate>(con);
        c.Load();
        NEXT
    OP(0xE4) /* CPX zp */ c.Cmp(c.x, c.ZpRead(c.Zp())); NEXT
    OP(0xE5) /* SBC zp */ c.Sbc(c.a, c.ZpRead(c.Zp())); NEXT
    OP(0xE6) /* INC zp */ RMW_ZP(Zp, Inc) NEXT
    OP(0xE7) /* SMB6 zp */ SMB(6) NEXT
    OP(0xE8) /* INX */ c.Nz(++c.x); NEXT
    OP(0xE9) /* SBC #imm */ c.Sbc(c.a, c.Imm()); NEXT
    OP(0xEA) /* NOP */ NEXT
    OP(0xEC) /* CPX abs */ c.Cmp(c.x, c.Read(c.Abs())); NEXT
    OP(0xED) /* SBC abs */ c.Sbc(c.a, c.Read(c.Abs())); NEXT
    OP(0xEE) /* INC abs */ RMW_MEM(Abs, Inc) NEXT
    OP(0xEF) /* BBS6 zp, rel */ BBS(6)

    OP(0xF0) /* BEQ rel */ BRANCH(c.Zero())
    OP(0xF1) /* SBC (zp),Y */ c.Sbc(c.a, c.Read(c.IndY())); NEXT
    OP(0xF2) /* SBC (zp) */ c.Sbc(c.a, c.Read(c.Ind())); NEXT
    OP(0xF3) /* TAI src, dst, len */
        c.Store();
        if constexpr (Chip)
            BlockMoveChip<Step::Pair, Step::Up>(con);
        else
            BlockMove<Step::Alternate, Step::Up>(con);
        c.Load();
        NEXT
    OP(0xF4) /* SET */
        if constexpr (Chip) {
            c.p |= FlagT;
            NEXT_T
        }
        c.Store();
        SetPrefix(con);
        c.Load();
        NEXT
    OP(0xF5) /* SBC zp,X */ c.Sbc(c.a, c.ZpRead(c.ZpX())); NEXT
    OP(0xF6) /* INC zp,X */ RMW_ZP(ZpX, Inc) NEXT
    OP(0xF7) /* SMB7 zp */ SMB(7) NEXT
    OP(0xF8) /* SED */ c.p |= FlagD; NEXT
    OP(0xF9) /* SBC abs,Y */ c.Sbc(c.a, c.Read(c.AbsY())); NEXT
    OP(0xFA) /* PLX */ c.Nz(c.x = c.Pull()); NEXT
    OP(0xFD) /* SBC abs,X */ c.Sbc(c.a, c.Read(c.AbsX())); NEXT
    OP(0xFE) /* INC abs,X */ RMW_MEM(AbsX, Inc) NEXT
    OP(0xFF) /* BBS7 zp, rel */ BBS(7)

    // The undefined opcodes, from their one list (cpu.h).
    ORBEK_UNDEFINED_OPCODES(UNDEFINED)
    // clang-format on

spent:
    c.pos = 0;  // every way here has advanced ip to the next opcode
    c.budget += c.Held();
    c.Held() = 0;
    if (c.budget < 0)
        goto lineDone;
    if (c.ip >= c.windowEnd)
        goto resync;
    c.Clamp();
    DISPATCH

resync:
    if (con.machine.RunFlags != 0) [[unlikely]]
        goto leave;
    c.Sync(c.Pc());
    if (c.windowEnd != 0) [[likely]] {
        DISPATCH
    }
step:
    c.Store();
    StepInstruction<R>(con);
    c.Load();
    NEXT_T

[[maybe_unused]] tMode:
    // Under the chip's rules: T was set as this instruction begins, and
    // every instruction clears it.
    if constexpr (Chip) {
        c.p &= ~FlagT;
        const uint8_t opcode = c.Opcode();
        if (IsTModeAlu(opcode)) {
            c.pos = 0;
            c.Store();
            TModeInstruction(con);
            c.Load();
            NEXT
        }
        goto* handlers[opcode];
    }

lineDone:
    // The overshoot is carried into the next line; under the chip's rules
    // the scheduler adds the next line's cycles.
    if constexpr (!Chip)
        c.budget += LineCycles;
    con.machine.RunFlags |= RunFlagLineDone;
leave:
    c.StoreInline();
}

}  // namespace
