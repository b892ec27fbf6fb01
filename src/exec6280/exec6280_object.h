// Exec6280: the object behind IEcl6280. Private to the component.
//
//   state        reference count, the caller's block, registers, and the
//                memory map: one attribute byte and two handlers per address
//   exec6280_object.cpp    construction and the map, IUnknown, registers,
//                          Reset, Nmi, Irq, EclCreate6280
//   exec6280_execute.cpp   Execute: the instruction loop
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "exec6280/exec6280.h"

// N and Z for every byte value: $02 for 0, $80 for $80-$FF, 0 otherwise.
// Built at compile time, so instances in any thread share it without a race.
inline constexpr std::array<uint8_t, 256> nzTable = [] {
    std::array<uint8_t, 256> table{};
    table[0] = 0x02;
    for (int v = 0x80; v < 0x100; ++v)
        table[v] = 0x80;
    return table;
}();

class Exec6280 final : public IEcl6280 {
public:
    // Attribute-byte bits.
    static constexpr uint8_t DirectRead = 0x01;
    static constexpr uint8_t DirectWrite = 0x02;
    static constexpr uint8_t RangeMark = 0x10;

    // Status bits.
    static constexpr uint8_t FlagC = 0x01, FlagZ = 0x02, FlagI = 0x04, FlagD = 0x08;
    static constexpr uint8_t FlagB = 0x10, FlagBit5 = 0x20, FlagV = 0x40, FlagN = 0x80;

    struct Registers {
        uint16_t pc;
        uint8_t s, p, a, x, y;
    };

private:
    // References may be taken and dropped from any thread, as with any COM object.
    std::atomic<EclRefCount> refCount = 0;
    uint8_t* memory;  // the caller's 64 KB
    Registers regs{};
    // The memory map, one entry per address, built once at construction.
    std::array<uint8_t, 0x10000> accessFlags;
    std::array<EclReadFn, 0x10000> readHandlers;    // null where reads are direct
    std::array<EclWriteFn, 0x10000> writeHandlers;  // null where writes are direct

public:
    // exec6280_object.cpp
    explicit Exec6280(const EclDesc6280& desc);
    virtual ~Exec6280() = default;

    HRESULT ECL6280_METHOD QueryInterface(const IID& iid, void** object) override;
    EclRefCount ECL6280_METHOD AddRef() override;
    EclRefCount ECL6280_METHOD Release() override;
    void ECL6280_METHOD GetRegisters(EclRegs6280* regs) override;
    void ECL6280_METHOD SetRegisters(const EclRegs6280* regs) override;
    void ECL6280_METHOD Reset() override;
    int32_t ECL6280_METHOD Nmi() override;
    int32_t ECL6280_METHOD Irq() override;

    // exec6280_execute.cpp
    int32_t ECL6280_METHOD Execute(int32_t budget) override;

    // How data accesses of an address go (DirectRead, DirectWrite) and its range mark.
    uint8_t AccessFlags(uint16_t address) const { return accessFlags[address]; }

private:
    // exec6280_object.cpp
    void BuildMemoryMap(const EclMemRange* ranges);
    // The data paths for Reset, Irq and Nmi; Execute has its own copies.
    uint8_t ReadData(uint16_t address) const;
    uint16_t Read16(uint16_t address) const;
    // Shared by Irq and Nmi (BRK does the same inside Execute): push PC and
    // `pushedP`, clear D, set the bits of `setP`, load PC from `vector`.
    void EnterInterrupt(uint8_t pushedP, uint8_t setP, uint16_t vector);

    // exec6280_execute.cpp: both forms return the budget left. The fast form
    // (kStep false) runs until the budget is spent, or stops with budget left
    // in front of an instruction that needs a handler or the log, or whose
    // bytes could run past $FFFF; the stepping form runs one instruction, and
    // the next ones while they call a handler or the log.
    template <bool kStep>
    int32_t Run(int32_t budgetLeft);
};
