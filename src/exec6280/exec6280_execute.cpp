// Execute: the instruction loop.
//
// The registers live in scalar locals for the whole call, so handlers (opaque calls)
// cost no reloads; they go back into the object on return. Opcode and operand
// bytes come straight from the block; data accesses go through the map.
#include "exec6280/exec6280_object.h"
#include "frontend/debug_log.h"

// The loop is one large function; its helpers must still melt into it, or
// the registers would live in memory.
#define INLINE __attribute__((always_inline))

namespace {

// Cycles charged per opcode, laid out as the 6502 opcode map (row = high
// digit). A taken branch costs one more; nothing is charged for a page
// crossing. Undocumented opcodes are charged what is shown for them.
constexpr uint8_t kCharge[256] = {
    //  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0x BRK  ORA  ASL  PHP
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 1x BPL  ORA  ASL  CLC
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2x JSR  AND  BIT  ROL  PLP
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 3x BMI  AND  ROL  SEC
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4x RTI  EOR  LSR  PHA  JMP
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 5x BVC  EOR  LSR  CLI
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6x RTS  ADC  ROR  PLA  JMP()
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 7x BVS  ADC  ROR  SEI
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8x STA  STY  STX  DEY  TXA
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9x BCC  STA  STY  STX  TYA  TXS
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // Ax LDY  LDA  LDX  TAY  TAX
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4,  // Bx BCS  LDA  LDY  LDX  CLV  TSX
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Cx CPY  CMP  DEC  INY  DEX
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // Dx BNE  CMP  DEC  CLD
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Ex CPX  SBC  INC  INX  NOP
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // Fx BEQ  SBC  INC  SED
};

}  // namespace

int32_t Exec6280::Execute(int32_t budget) {
    if (budget <= 0)
        return 0;

    uint8_t* const mem = memory;
    uint16_t pc = regs.pc;
    uint8_t s = regs.s, p = regs.p, a = regs.a, x = regs.x, y = regs.y;
    int32_t remaining = budget;

    // Data paths through the map, and the stack.
    const auto read = [&](uint16_t address) INLINE { return ReadData(mem, address); };
    const auto write = [&](uint16_t address, uint8_t value) INLINE { WriteData(mem, address, value); };
    const auto read16 = [&](uint16_t address) INLINE { return Read16(mem, address); };
    const auto pull = [&]() INLINE { return Pull(mem, s); };
    const auto push = [&](uint8_t v) INLINE { Push(mem, s, v); };

    // Operand fetch.
    const auto fetch = [&]() INLINE { return mem[pc++]; };
    const auto fetch16 = [&]() INLINE {
        const uint8_t low = mem[pc++];
        return static_cast<uint16_t>(low | mem[pc++] << 8);
    };

    // Effective addresses. Zero-page sums are not reduced to 8 bits.
    const auto zp = [&]() INLINE -> uint16_t { return fetch(); };
    const auto zpX = [&]() INLINE -> uint16_t { return static_cast<uint16_t>(fetch() + x); };
    const auto zpY = [&]() INLINE -> uint16_t { return static_cast<uint16_t>(fetch() + y); };
    const auto abs = [&]() INLINE -> uint16_t { return fetch16(); };
    const auto absX = [&]() INLINE -> uint16_t { return static_cast<uint16_t>(fetch16() + x); };
    const auto absY = [&]() INLINE -> uint16_t { return static_cast<uint16_t>(fetch16() + y); };
    const auto indX = [&]() INLINE -> uint16_t { return read16(static_cast<uint16_t>(fetch() + x)); };
    const auto indY = [&]() INLINE -> uint16_t { return static_cast<uint16_t>(read16(fetch()) + y); };

    // Flag updates; the masks keep bit 5 and B.
    const auto setNZ = [&](uint8_t v) INLINE { p = static_cast<uint8_t>((p & 0x7D) | nzTable[v]); };
    const auto setNZC = [&](uint8_t v, unsigned carry) INLINE {
        p = static_cast<uint8_t>((p & 0x7C) | nzTable[v] | carry);
    };

    // Operations on a value.
    const auto ora = [&](uint8_t m) INLINE { setNZ(a |= m); };
    const auto and_ = [&](uint8_t m) INLINE { setNZ(a &= m); };
    const auto eor = [&](uint8_t m) INLINE { setNZ(a ^= m); };
    const auto compare = [&](uint8_t reg, uint8_t m) INLINE {
        setNZC(static_cast<uint8_t>(reg - m), reg >= m ? FlagC : 0);
    };
    const auto bit = [&](uint8_t m) INLINE {
        p = static_cast<uint8_t>((p & 0x3D) | ((a & m) ? 0 : FlagZ) | (m & 0xC0));
    };
    const auto adc = [&](uint8_t m) INLINE {
        const unsigned carry = p & FlagC;
        if (!(p & FlagD)) {
            const unsigned sum = a + m + carry;
            const unsigned overflow = ~(a ^ m) & (a ^ sum) & 0x80;
            a = static_cast<uint8_t>(sum);
            p = static_cast<uint8_t>((p & 0x3C) | nzTable[a] | (overflow >> 1) | (sum >> 8));
            return;
        }
        // Digit by digit; only C changes.
        unsigned lo = (a & 0x0F) + (m & 0x0F) + carry;
        unsigned hi = (a >> 4) + (m >> 4);
        if (lo > 9) {
            lo += 6;
            ++hi;
        }
        if (hi > 9)
            hi += 6;
        a = static_cast<uint8_t>(hi << 4 | (lo & 0x0F));
        p = static_cast<uint8_t>((p & ~FlagC) | (hi > 15 ? FlagC : 0));
    };
    const auto sbc = [&](uint8_t m) INLINE {
        const unsigned borrow = (p & FlagC) ^ 1;
        if (!(p & FlagD)) {
            const unsigned difference = a - m - borrow;
            const unsigned overflow = (a ^ m) & (a ^ difference) & 0x80;
            const unsigned carry = difference < 0x100 ? FlagC : 0;
            a = static_cast<uint8_t>(difference);
            p = static_cast<uint8_t>((p & 0x3C) | nzTable[a] | (overflow >> 1) | carry);
            return;
        }
        // Digit by digit in 8-bit arithmetic; only C changes.
        uint8_t lo = static_cast<uint8_t>((a & 0x0F) - (m & 0x0F) - borrow);
        if (lo & 0x10)
            lo = static_cast<uint8_t>(lo - 6);
        uint8_t hi = static_cast<uint8_t>((a >> 4) - (m >> 4) - ((lo & 0x10) ? 1 : 0));
        if (hi & 0x10)
            hi = static_cast<uint8_t>(hi - 6);
        a = static_cast<uint8_t>(hi << 4 | (lo & 0x0F));
        p = static_cast<uint8_t>((p & ~FlagC) | (hi <= 15 ? FlagC : 0));
    };

    // Shifts and rotates return the result and set N, Z and C.
    const auto asl = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m << 1);
        setNZC(v, m >> 7);
        return v;
    };
    const auto lsr = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m >> 1);
        setNZC(v, m & 1);
        return v;
    };
    const auto rol = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m << 1 | (p & FlagC));
        setNZC(v, m >> 7);
        return v;
    };
    const auto ror = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m >> 1 | (p & FlagC) << 7);
        setNZC(v, m & 1);
        return v;
    };
    const auto inc = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m + 1);
        setNZ(v);
        return v;
    };
    const auto dec = [&](uint8_t m) INLINE {
        const uint8_t v = static_cast<uint8_t>(m - 1);
        setNZ(v);
        return v;
    };

    // Read-modify-write: one data read, one data write, same address.
    const auto modify = [&](uint16_t address, auto operation) INLINE {
        write(address, operation(read(address)));
    };
    const auto branch = [&](bool taken) INLINE {
        const int8_t offset = static_cast<int8_t>(fetch());
        if (taken) {
            pc = static_cast<uint16_t>(pc + offset);
            --remaining;
        }
    };

    do {
        const uint8_t op = fetch();
        remaining -= kCharge[op];
        switch (op) {
        // Loads and stores.
        case 0xA9: setNZ(a = fetch()); break;
        case 0xA5: setNZ(a = read(zp())); break;
        case 0xB5: setNZ(a = read(zpX())); break;
        case 0xAD: setNZ(a = read(abs())); break;
        case 0xBD: setNZ(a = read(absX())); break;
        case 0xB9: setNZ(a = read(absY())); break;
        case 0xA1: setNZ(a = read(indX())); break;
        case 0xB1: setNZ(a = read(indY())); break;
        case 0xA2: setNZ(x = fetch()); break;
        case 0xA6: setNZ(x = read(zp())); break;
        case 0xB6: setNZ(x = read(zpY())); break;
        case 0xAE: setNZ(x = read(abs())); break;
        case 0xBE: setNZ(x = read(absY())); break;
        case 0xA0: setNZ(y = fetch()); break;
        case 0xA4: setNZ(y = read(zp())); break;
        case 0xB4: setNZ(y = read(zpX())); break;
        case 0xAC: setNZ(y = read(abs())); break;
        case 0xBC: setNZ(y = read(absX())); break;
        case 0x85: write(zp(), a); break;
        case 0x95: write(zpX(), a); break;
        case 0x8D: write(abs(), a); break;
        case 0x9D: write(absX(), a); break;
        case 0x99: write(absY(), a); break;
        case 0x81: write(indX(), a); break;
        case 0x91: write(indY(), a); break;
        case 0x86: write(zp(), x); break;
        case 0x96: write(zpY(), x); break;
        case 0x8E: write(abs(), x); break;
        case 0x84: write(zp(), y); break;
        case 0x94: write(zpX(), y); break;
        case 0x8C: write(abs(), y); break;

        // Transfers; TXS and TSX leave the flags alone.
        case 0xAA: setNZ(x = a); break;
        case 0xA8: setNZ(y = a); break;
        case 0x8A: setNZ(a = x); break;
        case 0x98: setNZ(a = y); break;
        case 0x9A: s = x; break;
        case 0xBA: x = s; break;

        // Increments and decrements.
        case 0xE8: setNZ(++x); break;
        case 0xC8: setNZ(++y); break;
        case 0xCA: setNZ(--x); break;
        case 0x88: setNZ(--y); break;
        case 0xE6: modify(zp(), inc); break;
        case 0xF6: modify(zpX(), inc); break;
        case 0xEE: modify(abs(), inc); break;
        case 0xFE: modify(absX(), inc); break;
        case 0xC6: modify(zp(), dec); break;
        case 0xD6: modify(zpX(), dec); break;
        case 0xCE: modify(abs(), dec); break;
        case 0xDE: modify(absX(), dec); break;

        // Logic.
        case 0x09: ora(fetch()); break;
        case 0x05: ora(read(zp())); break;
        case 0x15: ora(read(zpX())); break;
        case 0x0D: ora(read(abs())); break;
        case 0x1D: ora(read(absX())); break;
        case 0x19: ora(read(absY())); break;
        case 0x01: ora(read(indX())); break;
        case 0x11: ora(read(indY())); break;
        case 0x29: and_(fetch()); break;
        case 0x25: and_(read(zp())); break;
        case 0x35: and_(read(zpX())); break;
        case 0x2D: and_(read(abs())); break;
        case 0x3D: and_(read(absX())); break;
        case 0x39: and_(read(absY())); break;
        case 0x21: and_(read(indX())); break;
        case 0x31: and_(read(indY())); break;
        case 0x49: eor(fetch()); break;
        case 0x45: eor(read(zp())); break;
        case 0x55: eor(read(zpX())); break;
        case 0x4D: eor(read(abs())); break;
        case 0x5D: eor(read(absX())); break;
        case 0x59: eor(read(absY())); break;
        case 0x41: eor(read(indX())); break;
        case 0x51: eor(read(indY())); break;
        case 0x24: bit(read(zp())); break;
        case 0x2C: bit(read(abs())); break;

        // Arithmetic.
        case 0x69: adc(fetch()); break;
        case 0x65: adc(read(zp())); break;
        case 0x75: adc(read(zpX())); break;
        case 0x6D: adc(read(abs())); break;
        case 0x7D: adc(read(absX())); break;
        case 0x79: adc(read(absY())); break;
        case 0x61: adc(read(indX())); break;
        case 0x71: adc(read(indY())); break;
        case 0xE9: sbc(fetch()); break;
        case 0xE5: sbc(read(zp())); break;
        case 0xF5: sbc(read(zpX())); break;
        case 0xED: sbc(read(abs())); break;
        case 0xFD: sbc(read(absX())); break;
        case 0xF9: sbc(read(absY())); break;
        case 0xE1: sbc(read(indX())); break;
        case 0xF1: sbc(read(indY())); break;

        // Compares.
        case 0xC9: compare(a, fetch()); break;
        case 0xC5: compare(a, read(zp())); break;
        case 0xD5: compare(a, read(zpX())); break;
        case 0xCD: compare(a, read(abs())); break;
        case 0xDD: compare(a, read(absX())); break;
        case 0xD9: compare(a, read(absY())); break;
        case 0xC1: compare(a, read(indX())); break;
        case 0xD1: compare(a, read(indY())); break;
        case 0xE0: compare(x, fetch()); break;
        case 0xE4: compare(x, read(zp())); break;
        case 0xEC: compare(x, read(abs())); break;
        case 0xC0: compare(y, fetch()); break;
        case 0xC4: compare(y, read(zp())); break;
        case 0xCC: compare(y, read(abs())); break;

        // Shifts and rotates.
        case 0x0A: a = asl(a); break;
        case 0x06: modify(zp(), asl); break;
        case 0x16: modify(zpX(), asl); break;
        case 0x0E: modify(abs(), asl); break;
        case 0x1E: modify(absX(), asl); break;
        case 0x4A: a = lsr(a); break;
        case 0x46: modify(zp(), lsr); break;
        case 0x56: modify(zpX(), lsr); break;
        case 0x4E: modify(abs(), lsr); break;
        case 0x5E: modify(absX(), lsr); break;
        case 0x2A: a = rol(a); break;
        case 0x26: modify(zp(), rol); break;
        case 0x36: modify(zpX(), rol); break;
        case 0x2E: modify(abs(), rol); break;
        case 0x3E: modify(absX(), rol); break;
        case 0x6A: a = ror(a); break;
        case 0x66: modify(zp(), ror); break;
        case 0x76: modify(zpX(), ror); break;
        case 0x6E: modify(abs(), ror); break;
        case 0x7E: modify(absX(), ror); break;

        // Branches.
        case 0x10: branch(!(p & FlagN)); break;
        case 0x30: branch(p & FlagN); break;
        case 0x50: branch(!(p & FlagV)); break;
        case 0x70: branch(p & FlagV); break;
        case 0x90: branch(!(p & FlagC)); break;
        case 0xB0: branch(p & FlagC); break;
        case 0xD0: branch(!(p & FlagZ)); break;
        case 0xF0: branch(p & FlagZ); break;

        // Jumps, subroutines, interrupts.
        case 0x4C: pc = abs(); break;
        case 0x6C: pc = read16(abs()); break;
        case 0x20: {
            const uint16_t target = abs();
            const uint16_t last = static_cast<uint16_t>(pc - 1);  // the JSR's last operand byte
            push(static_cast<uint8_t>(last >> 8));
            push(static_cast<uint8_t>(last));
            pc = target;
            break;
        }
        case 0x60: {
            const uint8_t low = pull();
            pc = static_cast<uint16_t>((low | pull() << 8) + 1);
            break;
        }
        case 0x40: {
            p = pull() | FlagBit5;
            const uint8_t low = pull();
            pc = static_cast<uint16_t>(low | pull() << 8);
            break;
        }
        case 0x00: EnterInterrupt(mem, pc, s, p, p | FlagB, FlagI, 0xFFFE); break;

        // Stack.
        case 0x48: push(a); break;
        case 0x68: setNZ(a = pull()); break;
        case 0x08: push(p); break;
        case 0x28: p = pull() | FlagBit5; break;

        // Flags.
        case 0x18: p &= ~FlagC; break;
        case 0x38: p |= FlagC; break;
        case 0x58: p &= ~FlagI; break;
        case 0x78: p |= FlagI; break;
        case 0xB8: p &= ~FlagV; break;
        case 0xD8: p &= ~FlagD; break;
        case 0xF8: p |= FlagD; break;
        case 0xEA: break;

        // The 105 undocumented opcodes: the opcode byte alone, logged, charged.
        case 0xFF:  // with every byte value labelled, the dispatch needs no range check
        default: DebugLog("illegal instruction\n"); break;
        }
    } while (remaining > 0);

    regs = {pc, s, p, a, x, y};
    return static_cast<int32_t>(static_cast<uint32_t>(budget) - static_cast<uint32_t>(remaining));
}
