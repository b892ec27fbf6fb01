// The interpreter's working state and the building blocks of its handlers:
// operand fetches, addressing modes, the stack and the ALU. Only cpu.cpp
// includes this; everything is inlined into ExecuteLine so the registers live
// in host registers for the whole line.
//
//   CodeWindow, TailWindow   where opcodes are fetched from
//   CpuCore          working copies of A, X, Y, S, P, PC and the line budget
//   Clamp            the budget held down to the bytes left in the window
//   Load, Store      from and back into `machine`; Reload: both, around a call
//   Pc, Sync, Jump   the program counter as a position in the code window
//   Read, Write      data through ReadMemory/WriteMemory, registers stored for I/O
//   Inline, Operand  operand bytes: through readBank, or through ReadMemory
//   Zp*, Abs*, Ind*  effective addresses (RAM offsets or logical addresses)
//   Push, Pull, PushWord, PullWord   the stack in RAM page 0
//   Ora..Sbc, Cmp    the ALU, on A or on the SET target byte
//   Asl..Ror, Tsb, Trb, Bit, Tst   shifts, bit tests and bit changes
//   Branch, VectorWord             relative jumps, cartridge vectors
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/cartridge.h"
#include "core/cpu.h"
#include "core/machine_state.h"
#include "core/memory_map.h"

#define CPU_INLINE [[gnu::always_inline]] inline

// The vectors are read from the image's first page, not through the MPRs.
CPU_INLINE uint16_t VectorWord(uint16_t offset) {
    const uint8_t* page = cartridge.pages ? cartridge.pages : scratchPage;
    return static_cast<uint16_t>(page[offset] | page[offset + 1] << 8);
}

// The bytes of an instruction that starts in the last six bytes of a page,
// gathered across the segment boundary (see CpuCore::Sync).
inline uint8_t codeTail[8];

// Where opcodes and inline operands are read from: a window of host memory
// in which PC advances by plain pointer increments.
//
// A window is the page behind PC's MPR from its start up to the last offset
// at which an instruction of up to seven bytes still fits, so it ends
// WindowSpan bytes after its start. An end of 0 admits no opcode at all: the
// next fetch opens a new window, and so does a jump backwards (the start
// computed from the end lies above any address).
inline constexpr uintptr_t WindowSpan = PageSize - 6;

struct CodeWindow {
    uintptr_t ip;      // host address of the byte at PC
    uintptr_t end;     // an opcode at or above this needs a new window
    uintptr_t origin;  // ip - origin = PC (modulo 0x10000)
};

// An instruction at page offset 0x1FFA or later may run into the next
// segment: its seven possible bytes are copied, each through its own MPR,
// into codeTail, which becomes a window of one instruction (end 0).
[[gnu::noinline]] inline CodeWindow TailWindow(uint16_t pc) {
    for (int i = 0; i < 7; ++i) {
        const uint16_t at = static_cast<uint16_t>(pc + i);
        codeTail[i] = bankTables.readBank[machine.mpr[at >> 13]][at & 0x1FFF];
    }
    const auto tail = reinterpret_cast<uintptr_t>(codeTail);
    return {tail, 0, tail - pc};
}

struct CpuCore {
    // PC lives as a pointer into the code page (see CodeWindow); Pc() gives
    // the 16-bit value.
    uintptr_t ip, windowEnd, origin;
    uint8_t a, x, y, s;
    // P's N and Z live apart, as the last result they came from (see Nz):
    // p holds the other six bits, and its N and Z bits are stale.
    uint8_t p;
    uint32_t nz;
    // The cycles left in the line are budget + held + 1. Every instruction
    // costs at least as many cycles as it has bytes, so while budget stays
    // below the bytes left in the window, a budget still not negative after
    // an instruction also means its successor starts inside the window: one
    // test, on the sign the subtraction leaves, covers both. When it fails,
    // the handlers' tail adds held back and tells a spent line from a spent
    // window.
    int32_t budget, held;

    // The window first: the tail window's call then comes before the
    // registers are live.
    CPU_INLINE void Load() {
        Open(machine.PC);
        a = machine.A;
        x = machine.X;
        y = machine.Y;
        s = machine.S;
        p = machine.P;
        nz = UnpackNz(p);
        budget = machine.cycleBudget - 1;
        held = 0;
        Clamp();
    }
    // Out of line on purpose, and by value so the working copies never need
    // an address: inlined, the compiler packs A, X, Y and S into one vector
    // for a single store and then carries that packed value through every
    // dispatch.
    CPU_INLINE void Store() const { StoreRegisters(Pc(), a, x, y, s, P(), budget + held + 1); }
    // Every call the handlers make (I/O, the video controller, a tail window,
    // the rare instructions) sits between a Store and a Load, so no working
    // register lives across a call and all of them can stay in host
    // registers that calls clobber. The devices read none of the CPU
    // registers, so storing them early changes nothing.
    [[gnu::cold]] CPU_INLINE void Reload(uint16_t pc) {
        StoreRegisters(pc, a, x, y, s, P(), budget + held + 1);
        Load();
    }
    // The end of a line stores in place: no call is left for anything to
    // be carried across.
    CPU_INLINE void StoreInline() const {
        machine.A = a;
        machine.X = x;
        machine.Y = y;
        machine.S = s;
        machine.P = P();
        machine.PC = Pc();
        machine.cycleBudget = budget + held + 1;
    }
    [[gnu::noinline]] static void StoreRegisters(uint16_t pc, uint8_t a, uint8_t x, uint8_t y,
                                                 uint8_t s, uint8_t p, int32_t budget) {
        machine.A = a;
        machine.X = x;
        machine.Y = y;
        machine.S = s;
        machine.P = p;
        machine.PC = pc;
        machine.cycleBudget = budget;
    }

    // ---- Program counter -------------------------------------------------

    CPU_INLINE uint16_t Pc() const { return static_cast<uint16_t>(ip - origin); }

    // After any move of ip or windowEnd other than fetching: a closed window,
    // or ip at or past its end, leaves nothing.
    CPU_INLINE void Clamp() { ClampTo(windowEnd > ip ? static_cast<int32_t>(windowEnd - ip) : 0); }
    CPU_INLINE void ClampTo(int32_t left) {
        if (left <= budget) [[unlikely]] {
            held += budget - (left - 1);
            budget = left - 1;
        }
    }

    // Opens the window at pc. Reading the page directly is what the MPR and
    // readBank give for every byte of the window, as long as the MPRs stay
    // as they are (TAM syncs again). Code in the I/O segment gets a window of
    // one instruction, so the resync after it tests RunFlags for the I/O
    // reads its address operands made; so does any window opened while
    // RunFlags is already set.
    CPU_INLINE void Sync(uint16_t pc) {
        const uint8_t bank = machine.mpr[pc >> 13];
        if ((pc & 0x1FFF) < WindowSpan && bank != BankIo) [[likely]] {
            Open(pc);
            Clamp();
        } else
            Reload(pc);
    }
    CPU_INLINE void Open(uint16_t pc) {
        const uint8_t bank = machine.mpr[pc >> 13];
        const auto page = reinterpret_cast<uintptr_t>(bankTables.readBank[bank]);
        const uint32_t offset = pc & 0x1FFF;
        if (offset < WindowSpan && bank != BankIo) [[likely]] {
            ip = page + offset;
            windowEnd = page + WindowSpan;
            origin = page - (pc & 0xE000);
            if (machine.RunFlags != 0) [[unlikely]]
                windowEnd = 0;
        } else {
            const CodeWindow w = TailWindow(pc);
            ip = w.ip;
            windowEnd = w.end;
            origin = w.origin;
        }
    }
    // A target inside the current window needs no new one.
    CPU_INLINE void Jump(uint16_t target) {
        const uintptr_t at = origin + target;
        if (windowEnd - 1 - at < WindowSpan) [[likely]] {
            ip = at;
            ClampTo(static_cast<int32_t>(windowEnd - at));
        } else
            Sync(target);
    }

    // ---- Operand fetch -------------------------------------------------

    CPU_INLINE uint8_t Code(uintptr_t at) const { return *reinterpret_cast<const uint8_t*>(at); }

    // Opcodes and one-byte operands: the page behind the MPR, never the I/O
    // dispatch (a segment mapped to 0xFF fetches from the scratch page).
    CPU_INLINE uint8_t Inline() { return Code(ip++); }

    // Address operands, branch offsets and block-move operands go through
    // the memory map like data; outside the I/O page that is the same byte
    // as the window's. Only a window of one instruction (end 0) can hold I/O
    // code, so only there do they take the long way.
    CPU_INLINE uint8_t Operand() {
        if (windowEnd == 0) [[unlikely]]
            return IoOperand();
        return Code(ip++);
    }
    CPU_INLINE uint16_t Operand16() {
        if (windowEnd == 0) [[unlikely]] {
            const uint8_t lo = IoOperand();
            return static_cast<uint16_t>(lo | IoOperand() << 8);
        }
        uint16_t v;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, reinterpret_cast<const void*>(ip), 2);
        } else {
            v = static_cast<uint16_t>(Code(ip) | Code(ip + 1) << 8);
        }
        ip += 2;
        return v;
    }
    CPU_INLINE uint8_t IoOperand() {
        const uint8_t v = Read(Pc());
        ++ip;
        return v;
    }

    // ---- Data through the memory map ---------------------------------------

    CPU_INLINE uint8_t Read(uint16_t address) {
        if (machine.mpr[address >> 13] == BankIo) [[unlikely]] {
            Store();
            const uint8_t v = ReadMemory(address);
            Load();
            return v;
        }
        return ReadMemory(address);
    }
    CPU_INLINE void Write(uint16_t address, uint8_t value) {
        if (machine.mpr[address >> 13] == BankIo) [[unlikely]] {
            Store();
            WriteMemory(address, value);
            Load();
            return;
        }
        WriteMemory(address, value);
    }

    // ---- Effective addresses ---------------------------------------------
    // Zero-page forms give RAM offsets; the index sum is not wrapped, so it
    // can reach the stack area (up to 0x1FE, and 0x1FF for a pointer's high byte).

    CPU_INLINE uint32_t Zp() { return Inline(); }
    CPU_INLINE uint32_t ZpX() { return Inline() + uint32_t{x}; }
    CPU_INLINE uint32_t ZpY() { return Inline() + uint32_t{y}; }
    CPU_INLINE static uint16_t Pointer(uint32_t offset) {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t v;
            std::memcpy(&v, ramBlock + offset, 2);
            return v;
        } else {
            return static_cast<uint16_t>(ramBlock[offset] | ramBlock[offset + 1] << 8);
        }
    }
    CPU_INLINE uint16_t Ind() { return Pointer(Zp()); }
    CPU_INLINE uint16_t IndX() { return Pointer(ZpX()); }
    CPU_INLINE uint16_t IndY() { return static_cast<uint16_t>(Pointer(Zp()) + y); }
    CPU_INLINE uint16_t Abs() { return Operand16(); }
    CPU_INLINE uint16_t AbsX() { return static_cast<uint16_t>(Operand16() + x); }
    CPU_INLINE uint16_t AbsY() { return static_cast<uint16_t>(Operand16() + y); }

    // ---- Stack -----------------------------------------------------------

    CPU_INLINE void Push(uint8_t v) { ramBlock[0x100 + s--] = v; }
    CPU_INLINE uint8_t Pull() { return ramBlock[0x100 + ++s]; }
    // Words on the stack: one 16-bit access unless S wraps inside it.
    CPU_INLINE uint16_t PullWord() {
        if (std::endian::native == std::endian::little && s < 0xFE) [[likely]] {
            uint16_t v;
            std::memcpy(&v, ramBlock + 0x101 + s, 2);
            s = static_cast<uint8_t>(s + 2);
            return v;
        }
        const uint8_t lo = Pull();
        return static_cast<uint16_t>(lo | Pull() << 8);
    }
    CPU_INLINE void PushWord(uint16_t v) {
        if (std::endian::native == std::endian::little && s != 0) [[likely]] {
            std::memcpy(ramBlock + 0xFF + s, &v, 2);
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

    CPU_INLINE void Nz(uint8_t v) { nz = v; }
    CPU_INLINE void NzFrom(uint8_t forZ, uint8_t forN) {
        nz = uint32_t{forZ != 0} | uint32_t{forN & 0x80u} << 1;
    }
    CPU_INLINE bool Negative() const { return nz & 0x180; }
    CPU_INLINE bool Zero() const { return (nz & 0xFF) == 0; }
    CPU_INLINE uint8_t P() const {
        return static_cast<uint8_t>((p & 0x7D) | nzFlagTable[nz & 0xFF] | ((nz >> 1) & FlagN));
    }
    CPU_INLINE static uint32_t UnpackNz(uint8_t flags) {
        return (~flags & FlagZ) | static_cast<uint32_t>(flags & FlagN) << 1;
    }
    CPU_INLINE void SetP(uint8_t flags) {
        p = flags;
        nz = UnpackNz(flags);
    }
    CPU_INLINE void Carry(bool c) { p = (p & 0xFE) | uint8_t{c}; }

    // ---- ALU: t is A, or the zero-page byte at X under SET ---------------

    CPU_INLINE void Ora(uint8_t& t, uint8_t v) { Nz(t |= v); }
    CPU_INLINE void And(uint8_t& t, uint8_t v) { Nz(t &= v); }
    CPU_INLINE void Eor(uint8_t& t, uint8_t v) { Nz(t ^= v); }

    CPU_INLINE void Adc(uint8_t& t, uint8_t v) {
        if (p & FlagD) [[unlikely]] {
            AdcDecimal(t, v);
            return;
        }
        const uint32_t sum = t + v + (p & FlagC);
        const uint8_t r = static_cast<uint8_t>(sum);
        p = (p & 0xBC) | static_cast<uint8_t>(sum >> 8) |
            static_cast<uint8_t>(((t ^ r) & (v ^ r) & 0x80) >> 1);
        nz = t = r;
    }
    CPU_INLINE void Sbc(uint8_t& t, uint8_t v) {
        if (p & FlagD) [[unlikely]] {
            SbcDecimal(t, v);
            return;
        }
        const int32_t diff = int32_t{t} - v - (1 - (p & FlagC));
        const uint8_t r = static_cast<uint8_t>(diff);
        p = (p & 0xBC) | uint8_t{diff >= 0} |
            static_cast<uint8_t>(((t ^ r) & (t ^ v) & 0x80) >> 1);
        nz = t = r;
    }
    // Decimal mode works digit by digit and keeps N, V and Z.
    void AdcDecimal(uint8_t& t, uint8_t v) {
        uint32_t low = (t & 0x0F) + (p & FlagC) + (v & 0x0F);
        uint32_t high = (t >> 4) + (v >> 4);
        if (low > 9) {
            low -= 10;
            ++high;
        }
        const bool carry = high > 9;
        if (carry)
            high -= 10;
        Carry(carry);
        t = static_cast<uint8_t>(high << 4 | (low & 0x0F));
    }
    // Digits are 8-bit unsigned: one that drops below 0 wraps and counts as above 9.
    void SbcDecimal(uint8_t& t, uint8_t v) {
        uint8_t low = static_cast<uint8_t>((t & 0x0F) - (1 - (p & FlagC)) - (v & 0x0F));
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

    CPU_INLINE void Cmp(uint8_t r, uint8_t v) {
        Carry(r >= v);
        nz = static_cast<uint8_t>(r - v);
    }
    CPU_INLINE void Bit(uint8_t v) {
        p = (p & 0xBF) | (v & FlagV);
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
        const uint8_t r = static_cast<uint8_t>(v << 1 | (p & FlagC));
        Carry(v >> 7);
        Nz(r);
        return r;
    }
    CPU_INLINE uint8_t Ror(uint8_t v) {
        const uint8_t r = static_cast<uint8_t>((p & FlagC) << 7 | v >> 1);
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
    // N and V come from the written byte, Z from A AND the byte as read.
    CPU_INLINE uint8_t Tsb(uint8_t v) {
        const uint8_t r = v | a;
        Tst(a, v, r);
        return r;
    }
    CPU_INLINE uint8_t Trb(uint8_t v) {
        const uint8_t r = v & static_cast<uint8_t>(~a);
        Tst(a, v, r);
        return r;
    }
    CPU_INLINE void Tst(uint8_t mask, uint8_t forZ, uint8_t forNv) {
        p = (p & 0xBF) | (forNv & FlagV);
        NzFrom(mask & forZ, forNv);
    }

    // ---- Control flow ------------------------------------------------------

    // The offset byte is read only when the branch is taken, which costs one
    // cycle more.
    CPU_INLINE void Branch(bool taken) {
        if (taken) {
            const int8_t offset = static_cast<int8_t>(Operand());
            ip += static_cast<uintptr_t>(static_cast<intptr_t>(offset));
            --budget;
            if (windowEnd - 1 - ip < WindowSpan) [[likely]] {
                if (offset > 0)  // backwards leaves more room, never less
                    ClampTo(static_cast<int32_t>(windowEnd - ip));
            } else
                Sync(Pc());
        } else {
            ++ip;
        }
    }
    CPU_INLINE void PushPc() { PushWord(Pc()); }
    CPU_INLINE void PushP(uint8_t extra) { Push(P() | extra); }
};
