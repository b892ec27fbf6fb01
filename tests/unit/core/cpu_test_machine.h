// A machine for CPU tests: a console of its own with a one-page cartridge
// whose bytes the test writes (seen at 0xE000 with MPR7 = 0, vectors at its
// end), and helpers to run single instructions.
//
//   CpuTestMachine   a fresh console, the page mapped, the CPU reset with PC = 0xE000;
//                    `con` is the console
//   Code             writes bytes at a logical address in the ROM page or RAM
//   Step             runs exactly one instruction and returns the cycles charged
//   Vector           sets a vector word in the cartridge page
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "support/fresh_console.h"

namespace orbek_test {

inline constexpr uint16_t CodeStart = 0xE000;

class CpuTestMachine {
    FreshConsole fresh_;
    alignas(64) uint8_t rom_[PageSize];

public:
    Console& con = fresh_.con;

    explicit CpuTestMachine(const ConsoleOptions& options = {}) : fresh_(options) {
        std::memset(rom_, 0xEA, sizeof rom_);  // NOPs
        con.cartridge.pages = rom_;
        con.cartridge.pageCount = 1;
        con.bankTables.readBank[0] = rom_;
        con.machine.mpr[7] = 0;
        Vector(VectorReset, CodeStart);
        ResetCpu(con);
        con.machine.RunFlags = 0;
    }
    // The page is this machine's: the console must not free it.
    ~CpuTestMachine() {
        con.cartridge.pages = nullptr;
        con.cartridge.pageCount = 0;
    }
    CpuTestMachine(const CpuTestMachine&) = delete;
    CpuTestMachine& operator=(const CpuTestMachine&) = delete;

    // Into the host page behind the address's segment (ROM pages included).
    void Code(uint16_t address, std::initializer_list<uint8_t> bytes) {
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
    int Step() {
        con.machine.cycleBudget = 1;
        con.machine.RunFlags &= static_cast<uint16_t>(~RunFlagLineDone);
        ExecuteLine(con);
        return 1 - (con.machine.cycleBudget - LineCycles);
    }
    uint8_t* rom() { return rom_; }
};

}  // namespace orbek_test
