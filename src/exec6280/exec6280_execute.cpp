// Execute: the instruction loop.
//
// Threaded code: every opcode has a labelled handler that does its work,
// charges its cycles and jumps to the handler of the next opcode (GCC and
// Clang: labels as values, statement expressions).
//
// The loop is built twice from the same handlers. The fast form never calls
// out, so nothing forces its registers out of host registers: it runs on
// direct memory and stops in front of any instruction that needs a handler
// or the log, with that instruction not begun, and wherever its instruction
// bytes could run past $FFFF. The stepping form runs one instruction, calling
// what it needs, and goes on while instructions call out. Execute alternates
// the two. An instruction stopped in the fast form has changed nothing but
// host registers: every handler makes its checks before its first store (BRK
// and read-modify-write check up front).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "exec6280/exec6280_log.h"
#include "exec6280/exec6280_object.h"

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

#define INLINE [[gnu::always_inline]] inline

// Two bytes of the block, little-endian, in one load where the host allows.
INLINE uint16_t Load16(const uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// A register's value, 0-255, kept in a full host register so that it can
// index memory and tables without widening.
using Reg = unsigned;

// N and Z are kept apart from P while the loop runs, as the value they come
// from: Z is set when its low byte is 0, N when bit 7 or bit 8 is set. Most
// results just become that value; BIT, PLP and RTI, which can set both, use
// bit 8 for N. P is put together, through nzTable, only where it is seen.
INLINE Reg UnpackNZ(Reg p) { return (p & Exec6280::FlagN) << 1 | ((p & Exec6280::FlagZ) ? 0 : 1); }
INLINE Reg PackP(Reg p, Reg nz) {
    return (p & ~(Exec6280::FlagN | Exec6280::FlagZ)) | nzTable[nz & 0xFF] | ((nz >> 1) & Exec6280::FlagN);
}
INLINE bool Negative(Reg nz) { return nz & 0x180; }
INLINE bool Zero(Reg nz) { return !(nz & 0xFF); }

// Flag updates on P itself keep bit 5 and B.
INLINE void SetC(Reg& p, Reg carry) { p = (p & ~Exec6280::FlagC) | carry; }

INLINE void Ora(Reg& a, Reg& nz, Reg m) { nz = a |= m; }
INLINE void And(Reg& a, Reg& nz, Reg m) { nz = a &= m; }
INLINE void Eor(Reg& a, Reg& nz, Reg m) { nz = a ^= m; }
INLINE void Compare(Reg& p, Reg& nz, Reg reg, Reg m) {
    nz = (reg - m) & 0xFF;
    SetC(p, reg >= m ? Exec6280::FlagC : 0);
}
INLINE void Bit(Reg a, Reg& p, Reg& nz, Reg m) {
    nz = (a & m) | (m & Exec6280::FlagN) << 1;
    p = (p & ~Exec6280::FlagV) | (m & Exec6280::FlagV);
}

INLINE void Adc(Reg& a, Reg& p, Reg& nz, Reg m) {
    const Reg carry = p & Exec6280::FlagC;
    if (!(p & Exec6280::FlagD)) [[likely]] {
        const Reg sum = a + m + carry;
        const Reg overflow = ~(a ^ m) & (a ^ sum) & 0x80;
        nz = a = sum & 0xFF;
        p = (p & ~(Exec6280::FlagV | Exec6280::FlagC)) | (overflow >> 1) | (sum >> 8);
        return;
    }
    // Digit by digit; only C changes.
    Reg lo = (a & 0x0F) + (m & 0x0F) + carry;
    Reg hi = (a >> 4) + (m >> 4);
    if (lo > 9) {
        lo += 6;
        ++hi;
    }
    if (hi > 9)
        hi += 6;
    a = (hi << 4 | (lo & 0x0F)) & 0xFF;
    SetC(p, hi > 15 ? Exec6280::FlagC : 0);
}

INLINE void Sbc(Reg& a, Reg& p, Reg& nz, Reg m) {
    const Reg borrow = (p & Exec6280::FlagC) ^ 1;
    if (!(p & Exec6280::FlagD)) [[likely]] {
        const Reg difference = a - m - borrow;
        const Reg overflow = (a ^ m) & (a ^ difference) & 0x80;
        const Reg carry = difference < 0x100 ? Exec6280::FlagC : 0;
        nz = a = difference & 0xFF;
        p = (p & ~(Exec6280::FlagV | Exec6280::FlagC)) | (overflow >> 1) | carry;
        return;
    }
    // Digit by digit in 8-bit arithmetic; only C changes.
    uint8_t lo = static_cast<uint8_t>((a & 0x0F) - (m & 0x0F) - borrow);
    if (lo & 0x10)
        lo = static_cast<uint8_t>(lo - 6);
    uint8_t hi = static_cast<uint8_t>((a >> 4) - (m >> 4) - ((lo & 0x10) ? 1 : 0));
    if (hi & 0x10)
        hi = static_cast<uint8_t>(hi - 6);
    a = (hi << 4 | (lo & 0x0F)) & 0xFF;
    SetC(p, hi <= 15 ? Exec6280::FlagC : 0);
}

// Shifts, rotates, increments and decrements return the result.
INLINE Reg Asl(Reg& p, Reg& nz, Reg m) {
    SetC(p, m >> 7);
    return nz = (m << 1) & 0xFF;
}
INLINE Reg Lsr(Reg& p, Reg& nz, Reg m) {
    const Reg v = m >> 1;
    SetC(p, m & 1);
    return nz = v;
}
INLINE Reg Rol(Reg& p, Reg& nz, Reg m) {
    const Reg v = ((m << 1) | (p & Exec6280::FlagC)) & 0xFF;
    SetC(p, m >> 7);
    return nz = v;
}
INLINE Reg Ror(Reg& p, Reg& nz, Reg m) {
    const Reg v = (m >> 1) | (p & Exec6280::FlagC) << 7;
    SetC(p, m & 1);
    return nz = v;
}
INLINE Reg Inc(Reg&, Reg& nz, Reg m) { return nz = (m + 1) & 0xFF; }
INLINE Reg Dec(Reg&, Reg& nz, Reg m) { return nz = (m - 1) & 0xFF; }

}  // namespace

int32_t ECL6280_METHOD Exec6280::Execute(int32_t budget) {
    if (budget <= 0)
        return 0;
    int32_t remaining = budget;
    while ((remaining = Run<false>(remaining)) > 0)
        remaining = Run<true>(remaining);
    return static_cast<int32_t>(static_cast<uint32_t>(budget) - static_cast<uint32_t>(remaining));
}

// Cycles the fast form may run from `address` on before its instruction
// bytes could reach past $FFFF: every instruction costs at least 2 cycles and
// takes at most 3 bytes.
INLINE int32_t Allowance(uint32_t address) { return static_cast<int32_t>((0x10000 - address) / 3 * 2); }

template <bool kStep>
int32_t Exec6280::Run(int32_t budgetLeft) {
    uint8_t* const mem = memory;
    // PC moves past an instruction only once the instruction is done, so a
    // stop leaves it on the opcode. The stepping form reduces it modulo 64 KB
    // where it uses it. The fast form never needs to: it runs on at most its
    // Allowance, holding the rest of the budget in `reserve`, so PC and its
    // operand bytes stay below $10000 without a test per instruction. Jumps,
    // and branches that do not go back, share the budget out again.
    uintptr_t pc = regs.pc;
    int32_t reserve = 0;
    Reg s = regs.s, p = regs.p, a = regs.a, x = regs.x, y = regs.y;
    Reg nz = UnpackNZ(p);
    int32_t charge = 0;  // the current instruction's, deducted when it is done
    // The stepping form goes on to the next instruction while the last one
    // called out: accesses to a device tend to come in runs.
    bool calledOut = false;
    // The budget left less one: the loop goes on while it is not negative,
    // which the host tests with the sign left by the subtraction.
    int32_t slack = budgetLeft - 1;

// Instruction bytes.
#define OPERAND(k) (kStep ? mem[(pc + (k)) & 0xFFFF] : mem[pc + (k)])
#define OPERAND16() (kStep ? static_cast<uint16_t>(OPERAND(1) | OPERAND(2) << 8) : Load16(mem + pc + 1))
#define JUMP(target) (pc = static_cast<uint16_t>(target))
// After a jump: the fast form's allowance from the new PC on.
#define SHARE_BUDGET()                                   \
    do {                                                 \
        if constexpr (!kStep) {                          \
            const int32_t total_ = slack + reserve;      \
            slack = std::min(total_, Allowance(pc) - 1); \
            reserve = total_ - slack;                    \
        }                                                \
    } while (0)

// Data paths of the map; the fast form stops where a handler is needed.
#define READ(address)                        \
    ({                                       \
        const uint16_t ea_ = (address);      \
        uint8_t value_;                      \
        if (accessFlags[ea_] & DirectRead) { \
            value_ = mem[ea_];               \
        } else if constexpr (kStep) {        \
            value_ = readHandlers[ea_](ea_); \
            calledOut = true;                \
        } else {                             \
            goto leave;                      \
        }                                    \
        value_;                              \
    })
#define WRITE(address, value)                 \
    do {                                      \
        const uint16_t wa_ = (address);       \
        const uint8_t wv_ = (value);          \
        if (accessFlags[wa_] & DirectWrite) { \
            mem[wa_] = wv_;                   \
        } else if constexpr (kStep) {         \
            writeHandlers[wa_](wa_, wv_);     \
            calledOut = true;                 \
        } else {                              \
            goto leave;                       \
        }                                     \
    } while (0)
// Through the handlers the high byte is read first.
#define READ16(address) READ16_AT(address, true)
// Zero-page pointers lie below $01FF, so their high byte needs no wrap.
#define READ16_ZP(address) READ16_AT(address, false)
#define READ16_AT(address, wraps)                                                 \
    ({                                                                            \
        const uint16_t pa_ = (address);                                           \
        const unsigned pn_ = (wraps) ? static_cast<uint16_t>(pa_ + 1) : pa_ + 1u; \
        uint16_t word_;                                                           \
        if (accessFlags[pa_] & DirectRead) {                                      \
            word_ = (wraps) ? static_cast<uint16_t>(mem[pa_] | mem[pn_] << 8)     \
                            : Load16(mem + pa_);                                  \
        } else if constexpr (kStep) {                                             \
            const uint8_t high_ = READ(pn_);                                      \
            word_ = static_cast<uint16_t>(readHandlers[pa_](pa_) | high_ << 8);   \
            calledOut = true;                                                     \
        } else {                                                                  \
            goto leave;                                                           \
        }                                                                         \
        word_;                                                                    \
    })
// Read-modify-write: one data read, one data write, same address. The fast
// form checks both paths before it begins.
#define MODIFY(address, operation)                                                             \
    do {                                                                                       \
        const uint16_t ma_ = (address);                                                        \
        if constexpr (kStep) {                                                                 \
            const uint8_t mv_ = static_cast<uint8_t>(operation(p, nz, READ(ma_)));             \
            WRITE(ma_, mv_);                                                                   \
        } else {                                                                               \
            if ((accessFlags[ma_] & (DirectRead | DirectWrite)) != (DirectRead | DirectWrite)) \
                goto leave;                                                                    \
            mem[ma_] = static_cast<uint8_t>(operation(p, nz, mem[ma_]));                       \
        }                                                                                      \
    } while (0)
// The stack, page one of the block.
#define PUSH(value) (mem[0x100 + s] = static_cast<uint8_t>(value), s = (s - 1) & 0xFF)
#define PULL() (s = (s + 1) & 0xFF, mem[0x100 + s])

// Operands by addressing mode: the immediate byte, a branch's offset, and
// effective addresses. Zero-page sums are not reduced to 8 bits.
#define IMM() OPERAND(1)
#define REL() static_cast<int8_t>(OPERAND(1))
#define ZP() static_cast<uint16_t>(OPERAND(1))
#define ZPX() static_cast<uint16_t>(OPERAND(1) + x)
#define ZPY() static_cast<uint16_t>(OPERAND(1) + y)
#define ABS() OPERAND16()
#define ABSX() static_cast<uint16_t>(OPERAND16() + x)
#define ABSY() static_cast<uint16_t>(OPERAND16() + y)
#define INDX() READ16_ZP(static_cast<uint16_t>(OPERAND(1) + x))
#define INDY() static_cast<uint16_t>(READ16_ZP(OPERAND(1)) + y)

#define SET_NZ(value) (nz = (value))
#define BRANCH(taken)                                       \
    do {                                                    \
        if (taken) {                                        \
            const uintptr_t from_ = pc;                     \
            JUMP(pc + 2 + REL());                           \
            slack -= charge + 1;                            \
            if (pc > from_)                                 \
                SHARE_BUDGET();                             \
            GO_ON();                                        \
        }                                                   \
        NEXT(2);                                            \
    } while (0)

// A handler starts by noting its charge, and ends by deducting it and going
// on: the fast form to the next opcode's handler unless its allowance is
// spent, the stepping form to the end. NEXT moves PC past the instruction's
// `length` bytes; after a jump, JUMPED shares the budget out again.
#define OPCODE(code) op_##code: charge = kCharge[0x##code];
#define UNDOCUMENTED(code) op_##code:
#define NEXT(length)     \
    do {                 \
        pc += (length);  \
        slack -= charge; \
        GO_ON();         \
    } while (0)
#define JUMPED()         \
    do {                 \
        slack -= charge; \
        SHARE_BUDGET();  \
        GO_ON();         \
    } while (0)
#define GO_ON()                              \
    do {                                     \
        if constexpr (kStep) {               \
            if (!calledOut || slack < 0)     \
                goto leave;                  \
            calledOut = false;               \
            pc &= 0xFFFF;                    \
        } else if (slack < 0) [[unlikely]] { \
            goto leave;                      \
        }                                    \
        goto next;                           \
    } while (0)

    // Handler addresses in opcode order, row by row as in the opcode map.
#define ROW(h) \
    &&op_##h##0, &&op_##h##1, &&op_##h##2, &&op_##h##3, &&op_##h##4, &&op_##h##5, &&op_##h##6, &&op_##h##7, \
        &&op_##h##8, &&op_##h##9, &&op_##h##A, &&op_##h##B, &&op_##h##C, &&op_##h##D, &&op_##h##E, &&op_##h##F
    static const void* const kHandlers[256] = {ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7),
                                               ROW(8), ROW(9), ROW(A), ROW(B), ROW(C), ROW(D), ROW(E), ROW(F)};
#undef ROW

    SHARE_BUDGET();
    if (!kStep && slack < 0)
        goto leave;
next:
    goto* kHandlers[mem[pc]];

    // Loads and stores.
    OPCODE(A9) /* LDA #imm */ SET_NZ(a = IMM()); NEXT(2);
    OPCODE(A5) /* LDA zp */ SET_NZ(a = READ(ZP())); NEXT(2);
    OPCODE(B5) /* LDA zp,X */ SET_NZ(a = READ(ZPX())); NEXT(2);
    OPCODE(AD) /* LDA abs */ SET_NZ(a = READ(ABS())); NEXT(3);
    OPCODE(BD) /* LDA abs,X */ SET_NZ(a = READ(ABSX())); NEXT(3);
    OPCODE(B9) /* LDA abs,Y */ SET_NZ(a = READ(ABSY())); NEXT(3);
    OPCODE(A1) /* LDA (zp,X) */ SET_NZ(a = READ(INDX())); NEXT(2);
    OPCODE(B1) /* LDA (zp),Y */ SET_NZ(a = READ(INDY())); NEXT(2);
    OPCODE(A2) /* LDX #imm */ SET_NZ(x = IMM()); NEXT(2);
    OPCODE(A6) /* LDX zp */ SET_NZ(x = READ(ZP())); NEXT(2);
    OPCODE(B6) /* LDX zp,Y */ SET_NZ(x = READ(ZPY())); NEXT(2);
    OPCODE(AE) /* LDX abs */ SET_NZ(x = READ(ABS())); NEXT(3);
    OPCODE(BE) /* LDX abs,Y */ SET_NZ(x = READ(ABSY())); NEXT(3);
    OPCODE(A0) /* LDY #imm */ SET_NZ(y = IMM()); NEXT(2);
    OPCODE(A4) /* LDY zp */ SET_NZ(y = READ(ZP())); NEXT(2);
    OPCODE(B4) /* LDY zp,X */ SET_NZ(y = READ(ZPX())); NEXT(2);
    OPCODE(AC) /* LDY abs */ SET_NZ(y = READ(ABS())); NEXT(3);
    OPCODE(BC) /* LDY abs,X */ SET_NZ(y = READ(ABSX())); NEXT(3);
    OPCODE(85) /* STA zp */ WRITE(ZP(), a); NEXT(2);
    OPCODE(95) /* STA zp,X */ WRITE(ZPX(), a); NEXT(2);
    OPCODE(8D) /* STA abs */ WRITE(ABS(), a); NEXT(3);
    OPCODE(9D) /* STA abs,X */ WRITE(ABSX(), a); NEXT(3);
    OPCODE(99) /* STA abs,Y */ WRITE(ABSY(), a); NEXT(3);
    OPCODE(81) /* STA (zp,X) */ WRITE(INDX(), a); NEXT(2);
    OPCODE(91) /* STA (zp),Y */ WRITE(INDY(), a); NEXT(2);
    OPCODE(86) /* STX zp */ WRITE(ZP(), x); NEXT(2);
    OPCODE(96) /* STX zp,Y */ WRITE(ZPY(), x); NEXT(2);
    OPCODE(8E) /* STX abs */ WRITE(ABS(), x); NEXT(3);
    OPCODE(84) /* STY zp */ WRITE(ZP(), y); NEXT(2);
    OPCODE(94) /* STY zp,X */ WRITE(ZPX(), y); NEXT(2);
    OPCODE(8C) /* STY abs */ WRITE(ABS(), y); NEXT(3);

    // Transfers; TXS and TSX leave the flags alone.
    OPCODE(AA) /* TAX */ SET_NZ(x = a); NEXT(1);
    OPCODE(A8) /* TAY */ SET_NZ(y = a); NEXT(1);
    OPCODE(8A) /* TXA */ SET_NZ(a = x); NEXT(1);
    OPCODE(98) /* TYA */ SET_NZ(a = y); NEXT(1);
    OPCODE(9A) /* TXS */ s = x; NEXT(1);
    OPCODE(BA) /* TSX */ x = s; NEXT(1);

    // Increments and decrements.
    OPCODE(E8) /* INX */ SET_NZ(x = (x + 1) & 0xFF); NEXT(1);
    OPCODE(C8) /* INY */ SET_NZ(y = (y + 1) & 0xFF); NEXT(1);
    OPCODE(CA) /* DEX */ SET_NZ(x = (x - 1) & 0xFF); NEXT(1);
    OPCODE(88) /* DEY */ SET_NZ(y = (y - 1) & 0xFF); NEXT(1);
    OPCODE(E6) /* INC zp */ MODIFY(ZP(), Inc); NEXT(2);
    OPCODE(F6) /* INC zp,X */ MODIFY(ZPX(), Inc); NEXT(2);
    OPCODE(EE) /* INC abs */ MODIFY(ABS(), Inc); NEXT(3);
    OPCODE(FE) /* INC abs,X */ MODIFY(ABSX(), Inc); NEXT(3);
    OPCODE(C6) /* DEC zp */ MODIFY(ZP(), Dec); NEXT(2);
    OPCODE(D6) /* DEC zp,X */ MODIFY(ZPX(), Dec); NEXT(2);
    OPCODE(CE) /* DEC abs */ MODIFY(ABS(), Dec); NEXT(3);
    OPCODE(DE) /* DEC abs,X */ MODIFY(ABSX(), Dec); NEXT(3);

    // Logic.
    OPCODE(09) /* ORA #imm */ Ora(a, nz, IMM()); NEXT(2);
    OPCODE(05) /* ORA zp */ Ora(a, nz, READ(ZP())); NEXT(2);
    OPCODE(15) /* ORA zp,X */ Ora(a, nz, READ(ZPX())); NEXT(2);
    OPCODE(0D) /* ORA abs */ Ora(a, nz, READ(ABS())); NEXT(3);
    OPCODE(1D) /* ORA abs,X */ Ora(a, nz, READ(ABSX())); NEXT(3);
    OPCODE(19) /* ORA abs,Y */ Ora(a, nz, READ(ABSY())); NEXT(3);
    OPCODE(01) /* ORA (zp,X) */ Ora(a, nz, READ(INDX())); NEXT(2);
    OPCODE(11) /* ORA (zp),Y */ Ora(a, nz, READ(INDY())); NEXT(2);
    OPCODE(29) /* AND #imm */ And(a, nz, IMM()); NEXT(2);
    OPCODE(25) /* AND zp */ And(a, nz, READ(ZP())); NEXT(2);
    OPCODE(35) /* AND zp,X */ And(a, nz, READ(ZPX())); NEXT(2);
    OPCODE(2D) /* AND abs */ And(a, nz, READ(ABS())); NEXT(3);
    OPCODE(3D) /* AND abs,X */ And(a, nz, READ(ABSX())); NEXT(3);
    OPCODE(39) /* AND abs,Y */ And(a, nz, READ(ABSY())); NEXT(3);
    OPCODE(21) /* AND (zp,X) */ And(a, nz, READ(INDX())); NEXT(2);
    OPCODE(31) /* AND (zp),Y */ And(a, nz, READ(INDY())); NEXT(2);
    OPCODE(49) /* EOR #imm */ Eor(a, nz, IMM()); NEXT(2);
    OPCODE(45) /* EOR zp */ Eor(a, nz, READ(ZP())); NEXT(2);
    OPCODE(55) /* EOR zp,X */ Eor(a, nz, READ(ZPX())); NEXT(2);
    OPCODE(4D) /* EOR abs */ Eor(a, nz, READ(ABS())); NEXT(3);
    OPCODE(5D) /* EOR abs,X */ Eor(a, nz, READ(ABSX())); NEXT(3);
    OPCODE(59) /* EOR abs,Y */ Eor(a, nz, READ(ABSY())); NEXT(3);
    OPCODE(41) /* EOR (zp,X) */ Eor(a, nz, READ(INDX())); NEXT(2);
    OPCODE(51) /* EOR (zp),Y */ Eor(a, nz, READ(INDY())); NEXT(2);
    OPCODE(24) /* BIT zp */ Bit(a, p, nz, READ(ZP())); NEXT(2);
    OPCODE(2C) /* BIT abs */ Bit(a, p, nz, READ(ABS())); NEXT(3);

    // Arithmetic.
    OPCODE(69) /* ADC #imm */ Adc(a, p, nz, IMM()); NEXT(2);
    OPCODE(65) /* ADC zp */ Adc(a, p, nz, READ(ZP())); NEXT(2);
    OPCODE(75) /* ADC zp,X */ Adc(a, p, nz, READ(ZPX())); NEXT(2);
    OPCODE(6D) /* ADC abs */ Adc(a, p, nz, READ(ABS())); NEXT(3);
    OPCODE(7D) /* ADC abs,X */ Adc(a, p, nz, READ(ABSX())); NEXT(3);
    OPCODE(79) /* ADC abs,Y */ Adc(a, p, nz, READ(ABSY())); NEXT(3);
    OPCODE(61) /* ADC (zp,X) */ Adc(a, p, nz, READ(INDX())); NEXT(2);
    OPCODE(71) /* ADC (zp),Y */ Adc(a, p, nz, READ(INDY())); NEXT(2);
    OPCODE(E9) /* SBC #imm */ Sbc(a, p, nz, IMM()); NEXT(2);
    OPCODE(E5) /* SBC zp */ Sbc(a, p, nz, READ(ZP())); NEXT(2);
    OPCODE(F5) /* SBC zp,X */ Sbc(a, p, nz, READ(ZPX())); NEXT(2);
    OPCODE(ED) /* SBC abs */ Sbc(a, p, nz, READ(ABS())); NEXT(3);
    OPCODE(FD) /* SBC abs,X */ Sbc(a, p, nz, READ(ABSX())); NEXT(3);
    OPCODE(F9) /* SBC abs,Y */ Sbc(a, p, nz, READ(ABSY())); NEXT(3);
    OPCODE(E1) /* SBC (zp,X) */ Sbc(a, p, nz, READ(INDX())); NEXT(2);
    OPCODE(F1) /* SBC (zp),Y */ Sbc(a, p, nz, READ(INDY())); NEXT(2);

    // Compares.
    OPCODE(C9) /* CMP #imm */ Compare(p, nz, a, IMM()); NEXT(2);
    OPCODE(C5) /* CMP zp */ Compare(p, nz, a, READ(ZP())); NEXT(2);
    OPCODE(D5) /* CMP zp,X */ Compare(p, nz, a, READ(ZPX())); NEXT(2);
    OPCODE(CD) /* CMP abs */ Compare(p, nz, a, READ(ABS())); NEXT(3);
    OPCODE(DD) /* CMP abs,X */ Compare(p, nz, a, READ(ABSX())); NEXT(3);
    OPCODE(D9) /* CMP abs,Y */ Compare(p, nz, a, READ(ABSY())); NEXT(3);
    OPCODE(C1) /* CMP (zp,X) */ Compare(p, nz, a, READ(INDX())); NEXT(2);
    OPCODE(D1) /* CMP (zp),Y */ Compare(p, nz, a, READ(INDY())); NEXT(2);
    OPCODE(E0) /* CPX #imm */ Compare(p, nz, x, IMM()); NEXT(2);
    OPCODE(E4) /* CPX zp */ Compare(p, nz, x, READ(ZP())); NEXT(2);
    OPCODE(EC) /* CPX abs */ Compare(p, nz, x, READ(ABS())); NEXT(3);
    OPCODE(C0) /* CPY #imm */ Compare(p, nz, y, IMM()); NEXT(2);
    OPCODE(C4) /* CPY zp */ Compare(p, nz, y, READ(ZP())); NEXT(2);
    OPCODE(CC) /* CPY abs */ Compare(p, nz, y, READ(ABS())); NEXT(3);

    // Shifts and rotates.
    OPCODE(0A) /* ASL A */ a = Asl(p, nz, a); NEXT(1);
    OPCODE(06) /* ASL zp */ MODIFY(ZP(), Asl); NEXT(2);
    OPCODE(16) /* ASL zp,X */ MODIFY(ZPX(), Asl); NEXT(2);
    OPCODE(0E) /* ASL abs */ MODIFY(ABS(), Asl); NEXT(3);
    OPCODE(1E) /* ASL abs,X */ MODIFY(ABSX(), Asl); NEXT(3);
    OPCODE(4A) /* LSR A */ a = Lsr(p, nz, a); NEXT(1);
    OPCODE(46) /* LSR zp */ MODIFY(ZP(), Lsr); NEXT(2);
    OPCODE(56) /* LSR zp,X */ MODIFY(ZPX(), Lsr); NEXT(2);
    OPCODE(4E) /* LSR abs */ MODIFY(ABS(), Lsr); NEXT(3);
    OPCODE(5E) /* LSR abs,X */ MODIFY(ABSX(), Lsr); NEXT(3);
    OPCODE(2A) /* ROL A */ a = Rol(p, nz, a); NEXT(1);
    OPCODE(26) /* ROL zp */ MODIFY(ZP(), Rol); NEXT(2);
    OPCODE(36) /* ROL zp,X */ MODIFY(ZPX(), Rol); NEXT(2);
    OPCODE(2E) /* ROL abs */ MODIFY(ABS(), Rol); NEXT(3);
    OPCODE(3E) /* ROL abs,X */ MODIFY(ABSX(), Rol); NEXT(3);
    OPCODE(6A) /* ROR A */ a = Ror(p, nz, a); NEXT(1);
    OPCODE(66) /* ROR zp */ MODIFY(ZP(), Ror); NEXT(2);
    OPCODE(76) /* ROR zp,X */ MODIFY(ZPX(), Ror); NEXT(2);
    OPCODE(6E) /* ROR abs */ MODIFY(ABS(), Ror); NEXT(3);
    OPCODE(7E) /* ROR abs,X */ MODIFY(ABSX(), Ror); NEXT(3);

    // Branches.
    OPCODE(10) /* BPL rel */ BRANCH(!Negative(nz));
    OPCODE(30) /* BMI rel */ BRANCH(Negative(nz));
    OPCODE(50) /* BVC rel */ BRANCH(!(p & FlagV));
    OPCODE(70) /* BVS rel */ BRANCH(p & FlagV);
    OPCODE(90) /* BCC rel */ BRANCH(!(p & FlagC));
    OPCODE(B0) /* BCS rel */ BRANCH(p & FlagC);
    OPCODE(D0) /* BNE rel */ BRANCH(!Zero(nz));
    OPCODE(F0) /* BEQ rel */ BRANCH(Zero(nz));

    // Jumps, subroutines, interrupts.
    OPCODE(4C) /* JMP abs */ JUMP(ABS()); JUMPED();
    OPCODE(6C) /* JMP (abs) */ JUMP(READ16(ABS())); JUMPED();
    OPCODE(20) /* JSR abs */ {
        const uint16_t target = ABS();  // before the pushes, which may land on it
        const uint32_t last = pc + 2;  // the JSR's last operand byte
        PUSH((last >> 8) & 0xFF);
        PUSH(last & 0xFF);
        JUMP(target);
        JUMPED();
    }
    OPCODE(60) /* RTS */ {
        const uint8_t low = PULL();
        JUMP((low | PULL() << 8) + 1);
        JUMPED();
    }
    OPCODE(40) /* RTI */ {
        nz = UnpackNZ(p = PULL() | FlagBit5);
        const uint8_t low = PULL();
        JUMP(low | PULL() << 8);
        JUMPED();
    }
    OPCODE(00) /* BRK */ {
        if (!kStep && !(accessFlags[0xFFFE] & DirectRead))
            goto leave;
        const uint32_t next = pc + 1;
        PUSH((next >> 8) & 0xFF);
        PUSH(next & 0xFF);
        PUSH(PackP(p, nz) | FlagB);
        p = (p & ~FlagD) | FlagI;
        JUMP(READ16(0xFFFE));
        JUMPED();
    }

    // Stack.
    OPCODE(48) /* PHA */ PUSH(a); NEXT(1);
    OPCODE(68) /* PLA */ SET_NZ(a = PULL()); NEXT(1);
    OPCODE(08) /* PHP */ PUSH(PackP(p, nz)); NEXT(1);
    OPCODE(28) /* PLP */ nz = UnpackNZ(p = PULL() | FlagBit5); NEXT(1);

    // Flags.
    OPCODE(18) /* CLC */ p &= ~FlagC; NEXT(1);
    OPCODE(38) /* SEC */ p |= FlagC; NEXT(1);
    OPCODE(58) /* CLI */ p &= ~FlagI; NEXT(1);
    OPCODE(78) /* SEI */ p |= FlagI; NEXT(1);
    OPCODE(B8) /* CLV */ p &= ~FlagV; NEXT(1);
    OPCODE(D8) /* CLD */ p &= ~FlagD; NEXT(1);
    OPCODE(F8) /* SED */ p |= FlagD; NEXT(1);
    OPCODE(EA) /* NOP */ NEXT(1);

    // The 105 undocumented opcodes, by charge: the opcode byte alone, logged.
    UNDOCUMENTED(02) UNDOCUMENTED(0B) UNDOCUMENTED(12) UNDOCUMENTED(1A) UNDOCUMENTED(22) UNDOCUMENTED(2B)
    UNDOCUMENTED(32) UNDOCUMENTED(3A) UNDOCUMENTED(42) UNDOCUMENTED(4B) UNDOCUMENTED(52) UNDOCUMENTED(5A)
    UNDOCUMENTED(62) UNDOCUMENTED(6B) UNDOCUMENTED(72) UNDOCUMENTED(7A) UNDOCUMENTED(80) UNDOCUMENTED(82)
    UNDOCUMENTED(89) UNDOCUMENTED(8B) UNDOCUMENTED(92) UNDOCUMENTED(AB) UNDOCUMENTED(B2) UNDOCUMENTED(C2)
    UNDOCUMENTED(CB) UNDOCUMENTED(D2) UNDOCUMENTED(DA) UNDOCUMENTED(E2) UNDOCUMENTED(EB) UNDOCUMENTED(F2)
    UNDOCUMENTED(FA)
        charge = 2;
        goto undocumented;
    UNDOCUMENTED(04) UNDOCUMENTED(44) UNDOCUMENTED(64) UNDOCUMENTED(87) UNDOCUMENTED(A7)
        charge = 3;
        goto undocumented;
    UNDOCUMENTED(0C) UNDOCUMENTED(14) UNDOCUMENTED(34) UNDOCUMENTED(54) UNDOCUMENTED(74) UNDOCUMENTED(8F)
    UNDOCUMENTED(97) UNDOCUMENTED(AF) UNDOCUMENTED(B7) UNDOCUMENTED(BF) UNDOCUMENTED(D4) UNDOCUMENTED(F4)
        charge = 4;
        goto undocumented;
    UNDOCUMENTED(07) UNDOCUMENTED(1C) UNDOCUMENTED(27) UNDOCUMENTED(3C) UNDOCUMENTED(47) UNDOCUMENTED(5C)
    UNDOCUMENTED(67) UNDOCUMENTED(7C) UNDOCUMENTED(9B) UNDOCUMENTED(9C) UNDOCUMENTED(9E) UNDOCUMENTED(9F)
    UNDOCUMENTED(B3) UNDOCUMENTED(BB) UNDOCUMENTED(C7) UNDOCUMENTED(DC) UNDOCUMENTED(E7) UNDOCUMENTED(FC)
        charge = 5;
        goto undocumented;
    UNDOCUMENTED(0F) UNDOCUMENTED(17) UNDOCUMENTED(2F) UNDOCUMENTED(37) UNDOCUMENTED(4F) UNDOCUMENTED(57)
    UNDOCUMENTED(6F) UNDOCUMENTED(77) UNDOCUMENTED(83) UNDOCUMENTED(93) UNDOCUMENTED(A3) UNDOCUMENTED(CF)
    UNDOCUMENTED(D7) UNDOCUMENTED(EF) UNDOCUMENTED(F7)
        charge = 6;
        goto undocumented;
    UNDOCUMENTED(1B) UNDOCUMENTED(1F) UNDOCUMENTED(3B) UNDOCUMENTED(3F) UNDOCUMENTED(5B) UNDOCUMENTED(5F)
    UNDOCUMENTED(7B) UNDOCUMENTED(7F) UNDOCUMENTED(DB) UNDOCUMENTED(DF) UNDOCUMENTED(FB) UNDOCUMENTED(FF)
        charge = 7;
        goto undocumented;
    UNDOCUMENTED(03) UNDOCUMENTED(13) UNDOCUMENTED(23) UNDOCUMENTED(33) UNDOCUMENTED(43) UNDOCUMENTED(53)
    UNDOCUMENTED(63) UNDOCUMENTED(73) UNDOCUMENTED(C3) UNDOCUMENTED(D3) UNDOCUMENTED(E3) UNDOCUMENTED(F3)
        charge = 8;
        goto undocumented;
    undocumented:
        if constexpr (kStep) {
            Exec6280Log("illegal instruction\n");
            calledOut = true;
        } else {
            goto leave;
        }
        NEXT(1);

leave:
    // With budget left, the fast form leaves the instruction at PC, not
    // begun, to the stepping form.
    regs = Registers{uint16_t(pc), uint8_t(s), uint8_t(PackP(p, nz)), uint8_t(a), uint8_t(x), uint8_t(y)};
    return slack + 1 + reserve;

#undef OPERAND
#undef OPERAND16
#undef SHARE_BUDGET
#undef JUMP
#undef READ
#undef WRITE
#undef READ16
#undef READ16_ZP
#undef READ16_AT
#undef MODIFY
#undef PUSH
#undef PULL
#undef IMM
#undef REL
#undef ZP
#undef ZPX
#undef ZPY
#undef ABS
#undef ABSX
#undef ABSY
#undef INDX
#undef INDY
#undef SET_NZ
#undef BRANCH
#undef OPCODE
#undef UNDOCUMENTED
#undef NEXT
#undef JUMPED
#undef GO_ON
}
