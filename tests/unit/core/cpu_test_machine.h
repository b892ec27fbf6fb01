// A machine for CPU tests: the memory map with a one-page cartridge whose
// bytes the test writes (seen at 0xE000 with MPR7 = 0, vectors at its end),
// and helpers to run single instructions.
//
//   CpuTestMachine   builds the map and resets the CPU with PC = 0xE000
//   Code             writes bytes at a logical address in the ROM page or RAM
//   Step             runs exactly one instruction and returns the cycles charged
//   Vector           sets a vector word in the cartridge page
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/cartridge.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "core/memory_map.h"

namespace orbek_test {

inline constexpr uint16_t CodeStart = 0xE000;

class CpuTestMachine {
public:
    CpuTestMachine(Console& con) {
        InitMemoryMap(con);
        std::memset(con.ramBlock, 0, sizeof con.ramBlock);
        std::memset(con.scratchPage, 0, sizeof con.scratchPage);
        std::memset(rom_, 0xEA, sizeof rom_);  // NOPs
        con.cartridge.pages = rom_;
        con.cartridge.pageCount = 1;
        con.bankTables.readBank[0] = rom_;
        con.machine.mpr[7] = 0;
        Vector(VectorReset, CodeStart);
        ResetCpu(con);
        con.machine.RunFlags = 0;
    }
    ~CpuTestMachine(con, Console& con) {
        con.cartridge.pages = nullptr;
        con.cartridge.pageCount = 0;
    }
    CpuTestMachine(Console& con, const CpuTestMachine&) = delete;
    CpuTestMachine& operator=(const CpuTestMachine&) = delete;

    // Into the host page behind the address's segment (ROM pages included).
    void Code(Console& con, uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            con.bankTables.readBank[con.machine.mpr[address >> 13]][address & 0x1FFF] = b;
            ++address;
        }
    }
    void Vector(uint16_t offset, uint16_t target) {
        rom_[offset] = target & 0xFF;
        rom_[offset + 1] = target >> 8;
    }
    // A budget of 1 ends the line after any instruction (each costs 2 or more).
    int Step(Console& con) {
        con.machine.cycleBudget = 1;
        con.machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        ExecuteLine(con);
        return 1 - (con.machine.cycleBudget - LineCycles);
    }
    uint8_t* rom() { return rom_; }

private:
    alignas(64) static inline uint8_t rom_[PageSize];
};

}  // namespace orbek_test
