// The interpreter's working state and the building blocks of its handlers:
// operand fetches, addressing modes, the stack and the ALU. Only cpu.cpp
// includes this; everything is inlined into the handlers so the registers
// live in host registers for the whole line.
//
//   Fetch            a code window for the line loop, or one step through the memory map
//   ZeroPage, zeroPage   the page MPR1 selects, for zero page and stack under the chip's rules
//   CpuCore<F, R>    working copies of A, X, Y, S, P, PC and the line budget
//   Load, Store      from and back into `machine`
//   Charge           the running instruction's cost, taken as it ends
//   Clamp            the budget held down to the bytes left in the window
//   Pc, Advance, Opcode    the program counter: opcode position plus bytes fetched
//   Open, Close, Sync, Jump, MoveTo   the code window, opened, closed and moved
//   BeforeDevice, AfterDevice   around a device call: the little it sees and changes
//   Read, Write      data through ReadMemory/WriteMemory, or a device call
//   PageByte, MappedByte, MappedWord   instruction bytes: through readBank, or through ReadMemory
//   Imm, Rel, PrefixedOpcode   operands by mode: #imm, a branch offset, the opcode after SET
//   Zp*, Abs*, Ind*  effective addresses (RAM offsets or logical addresses)
//   ZpRead, ZpWrite  zero page: RAM page 0, or the page behind MPR1 (chip)
//   Push, Pull, PushWord, PullWord   the stack in the same page
//   Nz, P, SetP      N and Z as the last result, and the flag byte built from it
//   Ora..Sbc, Cmp    the ALU, on A or on the SET target byte
//   Asl..Ror, Tsb, Trb, Bit, Tst   shifts, bit tests and bit changes
//   Take, Skip, Call, VectorWord   a branch taken or not, JSR's jump, cartridge vectors
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/cpu.h"
#include "core/machine_state.h"
#include "core/memory_map.h"

#define CPU_INLINE [[gnu::always_inline]] inline

// The vectors are read from the image's first page, not through the MPRs.
CPU_INLINE uint16_t VectorWord(Console& con, uint16_t offset) {
    const uint8_t* page = con.cartridge.pages ? con.cartridge.pages : con.scratchPage;
    return static_cast<uint16_t>(page[offset] | page[offset + 1] << 8);
}

// How an instruction's own bytes are fetched.
//
// Window: the line loop reads opcodes and operands straight from a window of
// host memory, at fixed offsets from a pointer to the opcode. A window is the
// page behind PC's MPR from its start up to the last offset at which an
// instruction of up to seven bytes still fits, so it ends WindowSpan bytes
// after its start. Reading the page directly is what the MPR and readBank
// give for every byte of the window, as long as the MPRs stay as they are
// (TAM syncs again), and it is what ReadMemory gives for address operands as
// long as the page is not the I/O page.
//
// Step: one instruction, every byte through the memory map as the access
// table lists: opcodes and one-byte operands through the MPR and readBank,
// address operands and branch offsets through ReadMemory. The line loop
// hands over to it where no window opens: an instruction in the last six
// bytes of a page, which may run into the next segment, and code in the I/O
// segment.
enum class Fetch { Window, Step };

inline constexpr uintptr_t WindowSpan = PageSize - 6;

// The budget is never let above BudgetCap - 1, so a jump to anywhere more
// than BudgetCap bytes before the window's end keeps the budget as it is.
inline constexpr int32_t BudgetCap = 512;

// Where a closed window points, so a stray fetch would read zeros.
inline constexpr uint8_t closedWindow[8] = {};


inline void MapZeroPage(Console& con) {
    con.zeroPage = {con.bankTables.readBank[con.machine.mpr[1]], con.bankTables.writeBank[con.machine.mpr[1]]};
}

template <Fetch F, Rules R>
struct CpuCore {
    static constexpr bool Chip = R == Rules::Chip;

    explicit CpuCore(Console& console) : con(console) {}
    Console& con;

    // PC is ip + pos: ip stays on the opcode while its handler runs, pos
    // counts the bytes fetched since, so operands are read at fixed offsets
    // and ip moves once per instruction. In a window ip is a pointer into the
    // code page (Pc() gives the 16-bit value); in a step, the value itself.
    // Every load of ip keeps pos as it is, so pos is a constant at every
    // point of a handler.
    uintptr_t ip, pos = 0;
    // The window's bounds, and what Pc() subtracts from ip + pos. Taken
    // branches and jumps read them, little else, so they stay in the
    // console's record of the window, leaving their host registers to the
    // working registers. A step needs none: its ip is PC itself.
    uintptr_t& windowEnd = con.codeWindow.end;
    uintptr_t& windowStart = con.codeWindow.start;
    uintptr_t& origin = con.codeWindow.origin;
    uint8_t a, x, y, s;
    // P's N and Z live apart, as the last result they came from (see Nz),
    // and so do C (carry: 0 or 1) and V (bit 7 of overflow): the compares
    // and the adders set them with no read of p. p holds T, B, D and I; its
    // other bits are stale. It is read rarely enough to stay in `machine`,
    // leaving its host register to the working registers.
    uint8_t& p = con.machine.P;
    uint32_t nz;
    uint8_t carry;
    uint8_t& overflow = con.codeWindow.overflow;  // rarely read: in memory like p
    // The cycles left in the line are budget + Held() + 1. Every instruction
    // costs at least as many cycles as it has bytes, so while budget stays
    // below the bytes left in the window, a budget still not negative after
    // an instruction also means its successor starts inside the window: one
    // test, on the sign the subtraction leaves, covers both. When it fails,
    // the handlers' tail adds held back and tells a spent line from a spent
    // window. A closed window (end 0) leaves nothing, so the first test
    // after the instruction fails. A step holds nothing back.
    int32_t budget;
    // The running instruction's cost, charged to budget as it ends, so the
    // budget test reads the flags of that one subtraction; under the
    // described rules one that may call a device charges before (Read,
    // Write). Every reader of the true budget (a store into `machine`, a
    // device call) takes it off. A constant at every point of a handler,
    // like pos; 0 between instructions.
    int32_t charge = 0;
    CPU_INLINE void Charge() {
        budget -= charge;
        charge = 0;
    }
    // The held-back cycles are rarely touched, so they wait in machine's
    // budget, which is stale while the line runs and rewritten by every
    // store: one host register more for the working registers.
    CPU_INLINE int32_t& Held() const { return con.machine.cycleBudget; }
    // Under the chip's rules: zeroPage, held here so that no byte store makes
    // it be loaded again. A window opens only where the page reads and
    // writes the same bytes, so the line loop writes through zp.read and
    // one host register serves both.
    ZeroPage zp;

    CPU_INLINE void Load() {
        a = con.machine.A;
        x = con.machine.X;
        y = con.machine.Y;
        s = con.machine.S;
        SetP(con.machine.P);
        budget = con.machine.cycleBudget - 1;
        charge = 0;
        Held() = 0;
        if constexpr (Chip)
            zp = con.zeroPage;
        Sync(con.machine.PC);
    }
    // Out of line on purpose, and by value so the working copies never need
    // an address: inlined, the compiler packs A, X, Y and S into one vector
    // for a single store and then carries that packed value through every
    // dispatch.
    CPU_INLINE void Store() const { StoreRegisters(con, Pc(), a, x, y, s, P(), budget - charge + Held() + 1); }
    // The end of a line stores in place: no call is left for anything to
    // be carried across.
    CPU_INLINE void StoreInline() const {
        con.machine.A = a;
        con.machine.X = x;
        con.machine.Y = y;
        con.machine.S = s;
        con.machine.P = P();
        con.machine.PC = Pc();
        con.machine.cycleBudget = budget - charge + Held() + 1;
    }
    [[gnu::noinline]] static void StoreRegisters(Console& con, uint16_t pc, uint8_t a, uint8_t x, uint8_t y,
                                                 uint8_t s, uint8_t p, int32_t budget) {
        con.machine.A = a;
        con.machine.X = x;
        con.machine.Y = y;
        con.machine.S = s;
        con.machine.P = p;
        con.machine.PC = pc;
        con.machine.cycleBudget = budget;
    }

    // ---- Program counter -------------------------------------------------

    CPU_INLINE uint16_t Pc() const {
        if constexpr (F == Fetch::Step)
            return static_cast<uint16_t>(ip + pos);
        else
            return static_cast<uint16_t>(ip + pos - origin);
    }
    CPU_INLINE uintptr_t Here() const { return ip + pos; }
    // Between instructions: ip on the next opcode.
    CPU_INLINE void Advance() {
        ip += pos;
        pos = 0;
    }
    CPU_INLINE uint8_t Opcode() {
        if constexpr (F == Fetch::Step)
            return PageByte();
        else
            return Code(ip);
    }

    // After the window opens and after held cycles come back: a closed
    // window, or ip at or past its end, leaves nothing.
    CPU_INLINE void Clamp() {
        if constexpr (F == Fetch::Window) {
            const uintptr_t left = windowEnd > Here() ? windowEnd - Here() : 0;
            ClampTo(left < BudgetCap ? static_cast<int32_t>(left) : BudgetCap);
        }
    }
    CPU_INLINE void ClampTo(int32_t left) {
        if constexpr (F == Fetch::Window) {
            if (left <= budget) [[unlikely]] {
                Held() += budget - (left - 1);
                budget = left - 1;
            }
        }
    }

    // Opens the window at pc, or leaves it closed where the instruction must
    // be stepped, and while RunFlags is set, so that the resync after the
    // instruction sees the flag.
    CPU_INLINE void Open(uint16_t pc) {
        if constexpr (F == Fetch::Step) {
            ip = pc - pos;
        } else {
            const uint8_t bank = con.machine.mpr[pc >> 13];
            const auto page = reinterpret_cast<uintptr_t>(con.bankTables.readBank[bank]);
            const uint32_t offset = pc & 0x1FFF;
            if (offset < WindowSpan && bank != BankIo && con.machine.RunFlags == 0 &&
                (!Chip || con.zeroPage.read == con.zeroPage.write)) [[likely]] {
                ip = page + offset - pos;
                windowStart = page;
                windowEnd = page + WindowSpan;
                origin = page - (pc & 0xE000);
            } else {
                const auto closed = reinterpret_cast<uintptr_t>(closedWindow);
                ip = closed - pos;
                Close();
                origin = closed - pc;
            }
        }
    }
    // A closed window ends at 0 and starts WindowSpan before, so nothing
    // lies inside it.
    CPU_INLINE void Close() {
        windowEnd = 0;
        windowStart = 0 - WindowSpan;
    }
    CPU_INLINE void Sync(uint16_t pc) {
        Open(pc);
        Clamp();
    }
    CPU_INLINE void Jump(uint16_t target) {
        if constexpr (F == Fetch::Step) {
            ip = target;
            pos = 0;
        } else {
            MoveTo(origin + target);
        }
    }
    // To the address after a stacked one (RTS, RTI). From 0xFFFF the sum
    // lies past every window, so it goes through Sync, which wraps it to 0.
    CPU_INLINE void JumpAfter(uint16_t stacked) {
        if constexpr (F == Fetch::Step) {
            ip = static_cast<uint16_t>(stacked + 1);
            pos = 0;
        } else {
            MoveTo(origin + stacked + 1);
        }
    }
    // A target inside the current window needs no new one, and one at least
    // BudgetCap bytes before its end no new budget either.
    CPU_INLINE void MoveTo(uintptr_t at) {
        pos = 0;
        ip = at;
        const uintptr_t into = at - windowStart;
        if (into < WindowSpan - BudgetCap) [[likely]]
            return;
        if (into < WindowSpan)
            ClampTo(static_cast<int32_t>(WindowSpan - into));
        else
            Sync(Pc());
    }

    // ---- Operand fetch, by addressing mode -------------------------------
    // Two paths, as the access table lists them. The opcode and one-byte
    // operands come from the page behind the MPR, never the I/O dispatch (a
    // segment mapped to 0xFF fetches from the scratch page); address operands,
    // branch offsets and block-move operands go through the memory map like
    // data. In a window both are the window's byte.

    CPU_INLINE uint8_t Code(uintptr_t at) const { return *reinterpret_cast<const uint8_t*>(at); }

    CPU_INLINE uint8_t PageByte() {
        if constexpr (F == Fetch::Step) {
            const uint16_t pc = Pc();
            ++pos;
            return con.bankTables.readBank[con.machine.mpr[pc >> 13]][pc & 0x1FFF];
        } else {
            return Code(ip + pos++);
        }
    }
    CPU_INLINE uint8_t MappedByte() {
        if constexpr (F == Fetch::Step) {
            const uint8_t v = Read(Pc());
            ++pos;
            return v;
        } else {
            return Code(ip + pos++);
        }
    }
    CPU_INLINE uint16_t MappedWord() {
        if constexpr (F == Fetch::Step || std::endian::native != std::endian::little) {
            const uint8_t lo = MappedByte();
            return static_cast<uint16_t>(lo | MappedByte() << 8);
        } else {
            uint16_t v;
            std::memcpy(&v, reinterpret_cast<const void*>(ip + pos), 2);
            pos += 2;
            return v;
        }
    }

    // #imm; also the masks of TAM, TMA and TST and the byte ST0, ST1 and ST2 store.
    CPU_INLINE uint8_t Imm() { return PageByte(); }
    // A branch's offset.
    CPU_INLINE int8_t Rel() { return static_cast<int8_t>(MappedByte()); }
    // The opcode after SET, which is fetched as an operand.
    CPU_INLINE uint8_t PrefixedOpcode() { return MappedByte(); }

    // ---- Data through the memory map ---------------------------------------

    // A device call: devices look at no register and change none, nor an
    // MPR, the zero page or the budget, only RunFlags. So before the call
    // `machine` gets PC and the budget (the timer and the PSG count from it;
    // while an instruction runs, line loop or step, it is only in the working
    // copy), and after it only the held-back cycles come back (from the
    // budget stored) and a raised flag closes the window as a stop does.
    // A cartridge write in the line loop may switch banks: it stores and
    // loads everything; a step, which has no window, just makes it.
    CPU_INLINE void BeforeDevice() const {
        con.machine.PC = Pc();
        con.machine.cycleBudget = budget - charge + Held() + 1;
    }
    CPU_INLINE void AfterDevice() {
        Held() = con.machine.cycleBudget - 1 - (budget - charge);
        if (con.machine.RunFlags != 0) [[unlikely]] {
            Close();
            Clamp();
        }
    }
    // Under the described rules Read and Write charge first: the device call
    // needs the budget, and one subtraction then serves both ways. Under the
    // chip's the charge still waits for the end: there it measured faster.
    CPU_INLINE uint8_t Read(uint16_t address) {
        if constexpr (!Chip)
            Charge();
        if (con.machine.mpr[address >> 13] == BankIo) [[unlikely]] {
            BeforeDevice();
            const uint8_t v = con.rules->readIo(con, address);
            AfterDevice();
            return v;
        }
        return ReadMemory(con, address);
    }
    // Under the described rules only the I/O page traps a write, so the bank
    // number tells without the table.
    CPU_INLINE void Write(uint16_t address, uint8_t value) {
        if constexpr (!Chip)
            Charge();
        const uint8_t bank = con.machine.mpr[address >> 13];
        const bool trapped = Chip ? con.bankTables.writeTrap[bank] : bank == BankIo;
        if (trapped) [[unlikely]] {
            if (!Chip || bank == BankIo) {
                BeforeDevice();
                con.rules->writeIo(con, address, value);
                AfterDevice();
            } else if constexpr (F == Fetch::Step) {
                TrappedWrite(con, bank, address, value);
            } else {
                Store();
                TrappedWrite(con, bank, address, value);
                Load();
            }
            return;
        }
        con.bankTables.writeBank[bank][address & 0x1FFF] = value;
    }

    // ---- Effective addresses ---------------------------------------------
    // Zero-page forms give offsets into the zero page. Under the described
    // rules the index sum is not wrapped, so it can reach the stack area (up
    // to 0x1FE, and 0x1FF for a pointer's high byte); the chip wraps both
    // within the page.

    CPU_INLINE uint8_t ZpRead(uint32_t offset) const {
        if constexpr (Chip)
            return zp.read[offset];
        else
            return con.ramBlock[offset];
    }
    CPU_INLINE uint8_t* ZpWritable() const { return F == Fetch::Window ? zp.read : zp.write; }
    CPU_INLINE void ZpWrite(uint32_t offset, uint8_t v) const {
        if constexpr (Chip)
            ZpWritable()[offset] = v;
        else
            con.ramBlock[offset] = v;
    }

    CPU_INLINE uint32_t Zp() { return PageByte(); }
    CPU_INLINE uint32_t ZpX() {
        if constexpr (Chip)
            return static_cast<uint8_t>(PageByte() + x);
        else
            return PageByte() + uint32_t{x};
    }
    CPU_INLINE uint32_t ZpY() {
        if constexpr (Chip)
            return static_cast<uint8_t>(PageByte() + y);
        else
            return PageByte() + uint32_t{y};
    }
    CPU_INLINE uint16_t Pointer(uint32_t offset) const {
        if constexpr (Chip) {
            if (std::endian::native == std::endian::little && offset != 0xFF) [[likely]] {
                uint16_t v;
                std::memcpy(&v, zp.read + offset, 2);
                return v;
            }
            return static_cast<uint16_t>(ZpRead(offset) | ZpRead((offset + 1) & 0xFF) << 8);
        } else if constexpr (std::endian::native == std::endian::little) {
            uint16_t v;
            std::memcpy(&v, con.ramBlock + offset, 2);
            return v;
        } else {
            return static_cast<uint16_t>(con.ramBlock[offset] | con.ramBlock[offset + 1] << 8);
        }
    }
    CPU_INLINE uint16_t Ind() { return Pointer(Zp()); }
    CPU_INLINE uint16_t IndX() { return Pointer(ZpX()); }
    CPU_INLINE uint16_t IndY() { return static_cast<uint16_t>(Pointer(Zp()) + y); }
    // Abs also gives each of a block move's three words.
    CPU_INLINE uint16_t Abs() { return MappedWord(); }
    CPU_INLINE uint16_t AbsX() { return static_cast<uint16_t>(MappedWord() + x); }
    CPU_INLINE uint16_t AbsY() { return static_cast<uint16_t>(MappedWord() + y); }

    // ---- Stack -----------------------------------------------------------

    CPU_INLINE void Push(uint8_t v) { ZpWrite(0x100 + s--, v); }
    CPU_INLINE uint8_t Pull() { return ZpRead(0x100 + ++s); }
    // The bytes at S + 1 and S + 2, and at S - 1 and S.
    CPU_INLINE const uint8_t* StackAbove() const {
        if constexpr (Chip)
            return zp.read + 0x101 + s;
        else
            return con.ramBlock + 0x101 + s;
    }
    CPU_INLINE uint8_t* StackBelow() const {
        if constexpr (Chip)
            return ZpWritable() + 0xFF + s;
        else
            return con.ramBlock + 0xFF + s;
    }
    // Words on the stack: one 16-bit access unless S wraps inside it.
    CPU_INLINE uint16_t PullWord() {
        if (std::endian::native == std::endian::little && s < 0xFE) [[likely]] {
            uint16_t v;
            std::memcpy(&v, StackAbove(), 2);
            s = static_cast<uint8_t>(s + 2);
            return v;
        }
        const uint8_t lo = Pull();
        return static_cast<uint16_t>(lo | Pull() << 8);
    }
    CPU_INLINE void PushWord(uint16_t v) {
        if (std::endian::native == std::endian::little && s != 0) [[likely]] {
            std::memcpy(StackBelow(), &v, 2);
            s = static_cast<uint8_t>(s - 2);
            return;
        }
        Push(static_cast<uint8_t>(v >> 8));
        Push(static_cast<uint8_t>(v));
    }

    // ---- Flags -----------------------------------------------------------
    // Setting N and Z from a result is the hottest flag work, so it only
    // keeps the result: nz's low byte is zero exactly when Z is set, and N
    // is bit 7 or bit 8 (bit 8 serves the instructions whose N and Z come
    // from different bytes). P() builds the flag byte through nzFlagTable
    // where it is seen: pushes and the stores back into `machine`.
    // V is bit 7 of overflow, as the adders' sign test leaves it.

    CPU_INLINE void Nz(uint8_t v) { nz = v; }
    CPU_INLINE void NzFrom(uint8_t forZ, uint8_t forN) {
        nz = uint32_t{forZ != 0} | uint32_t{forN & 0x80u} << 1;
    }
    CPU_INLINE bool Negative() const { return nz & 0x180; }
    CPU_INLINE bool Zero() const { return (nz & 0xFF) == 0; }
    CPU_INLINE uint8_t P() const {
        return static_cast<uint8_t>((p & 0x3C) | carry | ((overflow >> 1) & FlagV) | nzFlagTable[nz & 0xFF] |
                                    ((nz >> 1) & FlagN));
    }
    CPU_INLINE static uint32_t UnpackNz(uint8_t flags) {
        return (~flags & FlagZ) | static_cast<uint32_t>(flags & FlagN) << 1;
    }
    CPU_INLINE void SetP(uint8_t flags) {
        p = flags;
        carry = flags & FlagC;
        overflow = static_cast<uint8_t>(flags << 1);
        nz = UnpackNz(flags);
    }
    CPU_INLINE void Carry(bool c) { carry = c; }
    CPU_INLINE bool Overflow() const { return overflow & 0x80; }

    // ---- ALU: t is A, or the zero-page byte at X under SET ---------------

    CPU_INLINE void Ora(uint8_t& t, uint8_t v) { Nz(t |= v); }
    CPU_INLINE void And(uint8_t& t, uint8_t v) { Nz(t &= v); }
    CPU_INLINE void Eor(uint8_t& t, uint8_t v) { Nz(t ^= v); }

    CPU_INLINE void Adc(uint8_t& t, uint8_t v) {
        if (p & FlagD) [[unlikely]] {
            if constexpr (Chip)
                AdcDecimalChip(t, v);
            else
                AdcDecimal(t, v);
            return;
        }
        const uint32_t sum = t + v + carry;
        carry = static_cast<uint8_t>(sum >> 8);
        // V: both operands of one sign, the result of the other.
        overflow = static_cast<uint8_t>((t ^ sum) & (v ^ sum));
        nz = t = static_cast<uint8_t>(sum);
    }
    CPU_INLINE void Sbc(uint8_t& t, uint8_t v) {
        if (p & FlagD) [[unlikely]] {
            if constexpr (Chip)
                SbcDecimalChip(t, v);
            else
                SbcDecimal(t, v);
            return;
        }
        const int32_t diff = int32_t{t} - v - (1 - carry);
        carry = diff >= 0;
        // V: operands of different signs, the result of the subtrahend's.
        overflow = static_cast<uint8_t>((t ^ v) & (t ^ diff));
        nz = t = static_cast<uint8_t>(diff);
    }
    // Decimal mode works digit by digit and keeps N, V and Z.
    void AdcDecimal(uint8_t& t, uint8_t v) {
        uint32_t low = (t & 0x0F) + carry + (v & 0x0F);
        uint32_t high = (t >> 4) + (v >> 4);
        if (low > 9) {
            low -= 10;
            ++high;
        }
        const bool out = high > 9;
        if (out)
            high -= 10;
        Carry(out);
        t = static_cast<uint8_t>(high << 4 | (low & 0x0F));
    }
    // Digits are 8-bit unsigned: one that drops below 0 wraps and counts as above 9.
    void SbcDecimal(uint8_t& t, uint8_t v) {
        uint8_t low = static_cast<uint8_t>((t & 0x0F) - (1 - carry) - (v & 0x0F));
        uint8_t high = static_cast<uint8_t>((t >> 4) - (v >> 4));
        if (low > 9) {
            low = static_cast<uint8_t>(low + 10);
            --high;
        }
        const bool borrow = high > 9;
        if (borrow)
            high = static_cast<uint8_t>(high + 10);
        Carry(!borrow);
        t = static_cast<uint8_t>(high << 4 | (low & 0x0F));
    }

    // The chip's decimal mode: a digit above 9 is corrected by 6, N and Z
    // come from the result, V stays, and it costs a cycle more.
    void AdcDecimalChip(uint8_t& t, uint8_t v) {
        uint32_t low = (t & 0x0Fu) + (v & 0x0Fu) + carry;
        if (low > 9)
            low += 6;
        uint32_t sum = (t & 0xF0u) + (v & 0xF0u) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
        if (sum > 0x9F)
            sum += 0x60;
        Carry(sum > 0xFF);
        Nz(t = static_cast<uint8_t>(sum));
        budget -= DecimalCost;
    }
    void SbcDecimalChip(uint8_t& t, uint8_t v) {
        const int32_t borrow = 1 - carry;
        int32_t low = (t & 0x0F) - (v & 0x0F) - borrow;
        int32_t high = (t >> 4) - (v >> 4);
        if (low < 0) {
            low -= 6;
            --high;
        }
        if (high < 0)
            high -= 6;
        Carry(int32_t{t} - v - borrow >= 0);
        Nz(t = static_cast<uint8_t>(high << 4 | (low & 0x0F)));
        budget -= DecimalCost;
    }

    CPU_INLINE void Cmp(uint8_t r, uint8_t v) {
        Carry(r >= v);
        nz = static_cast<uint8_t>(r - v);
    }
    CPU_INLINE void Bit(uint8_t v) {
        overflow = static_cast<uint8_t>(v << 1);
        NzFrom(a & v, v);
    }

    // ---- Read-modify-write operations: return the value to write back ------

    CPU_INLINE uint8_t Asl(uint8_t v) {
        Carry(v >> 7);
        const uint8_t r = static_cast<uint8_t>(v << 1);
        Nz(r);
        return r;
    }
    CPU_INLINE uint8_t Lsr(uint8_t v) {
        Carry(v & 1);
        const uint8_t r = v >> 1;
        Nz(r);
        return r;
    }
    CPU_INLINE uint8_t Rol(uint8_t v) {
        const uint8_t r = static_cast<uint8_t>(v << 1 | carry);
        Carry(v >> 7);
        Nz(r);
        return r;
    }
    CPU_INLINE uint8_t Ror(uint8_t v) {
        const uint8_t r = static_cast<uint8_t>(carry << 7 | v >> 1);
        Carry(v & 1);
        Nz(r);
        return r;
    }
    CPU_INLINE uint8_t Inc(uint8_t v) {
        Nz(++v);
        return v;
    }
    CPU_INLINE uint8_t Dec(uint8_t v) {
        Nz(--v);
        return v;
    }
    // Z from A AND the byte as read; N and V from the written byte, or on
    // the chip from the byte as read.
    CPU_INLINE uint8_t Tsb(uint8_t v) {
        const uint8_t r = v | a;
        Tst(a, v, Chip ? v : r);
        return r;
    }
    CPU_INLINE uint8_t Trb(uint8_t v) {
        const uint8_t r = v & static_cast<uint8_t>(~a);
        Tst(a, v, Chip ? v : r);
        return r;
    }
    CPU_INLINE void Tst(uint8_t mask, uint8_t forZ, uint8_t forNv) {
        overflow = static_cast<uint8_t>(forNv << 1);
        NzFrom(mask & forZ, forNv);
    }

    // ---- Control flow ------------------------------------------------------

    // The offset byte is read only when the branch is taken, which costs one
    // cycle more (two on the chip); one not taken skips it. The two ways end
    // apart (BRANCH in cpu.cpp), each with its own constant charge.
    CPU_INLINE void Take() {
        const int8_t offset = Rel();
        charge += Chip ? 2 : 1;
        const uintptr_t at = Here() + static_cast<uintptr_t>(static_cast<intptr_t>(offset));
        if constexpr (F == Fetch::Step) {
            ip = at;
            pos = 0;
        } else {
            MoveTo(at);
        }
    }
    CPU_INLINE void Skip() { ++pos; }
    CPU_INLINE void PushPc() { PushWord(Pc()); }
    // PushPc and Jump, with origin read once: the push is a byte store, which
    // could otherwise change it for all the compiler knows.
    CPU_INLINE void Call(uint16_t target) {
        if constexpr (F == Fetch::Step) {
            PushPc();
            Jump(target);
        } else {
            const uintptr_t base = origin;
            PushWord(static_cast<uint16_t>(Here() - base));
            MoveTo(base + target);
        }
    }
    CPU_INLINE void PushP(uint8_t extra) { Push(P() | extra); }
};
