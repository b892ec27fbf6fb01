// A CPU component over a zeroed 64 KB block, and handlers that record every
// call, for the component's tests.
#pragma once

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "exec6280/exec6280.h"
#include "exec6280/exec6280_log.h"
#include "exec6280/exec6280_object.h"
#include "frontend/debug_log.h"
#include "support/test_support.h"

namespace exec6280_test {

// Every handler call, as "rA:1234 " or "wB:1234=56 ", in order.
inline std::string accessLog;

inline void Record(const char* format, unsigned address, unsigned value = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, address, value);
    accessLog += text;
}
// Reads answer the low byte of the address, A plain, B inverted.
inline uint8_t ReadA(uint16_t address) {
    Record("rA:%04X ", address);
    return static_cast<uint8_t>(address);
}
inline uint8_t ReadB(uint16_t address) {
    Record("rB:%04X ", address);
    return static_cast<uint8_t>(~address);
}
inline void WriteA(uint16_t address, uint8_t value) { Record("wA:%04X=%02X ", address, value); }
inline void WriteB(uint16_t address, uint8_t value) { Record("wB:%04X=%02X ", address, value); }

inline const std::vector<EclMemRange> kAllDirect = {{0x0000, 0xFFFF, 0, nullptr, nullptr}};

// Memory first, then Create: creation reads the reset vector.
struct Machine {
    std::unique_ptr<uint8_t[]> memory{new uint8_t[0x10000]()};
    IEcl6280* cpu = nullptr;

    Machine() { accessLog.clear(); }
    ~Machine() {
        if (cpu)
            cpu->Release();
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // `ranges` without its terminator.
    HRESULT Create(std::vector<EclMemRange> ranges = kAllDirect) {
        ranges.push_back(EclEndOfTable());
        EclDesc6280 desc{};
        desc.memory = memory.get();
        desc.ranges = ranges.data();
        return EclCreate6280(&desc, &cpu);
    }
    Exec6280& object() { return *static_cast<Exec6280*>(cpu); }

    void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            memory[at++] = b;
    }
    EclRegs6280 Regs() {
        EclRegs6280 regs{};
        cpu->GetRegisters(&regs);
        return regs;
    }
    void SetRegs(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t s, uint8_t p) {
        const EclRegs6280 regs{pc, a, x, y, s, p};
        cpu->SetRegisters(&regs);
    }
};

// Makes the debug log land in a fresh directory, with the component's lines
// in it as orbek puts them there; the log opens "debug.txt" on its first
// message and keeps it, so use one per test process.
class DebugLogDirectory {
public:
    DebugLogDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory_.path());
        SetExec6280LogSink([](const char* line) { DebugLog("%s", line); });
    }
    ~DebugLogDirectory() {
        SetExec6280LogSink(nullptr);
        std::filesystem::current_path(previous_);
    }
    std::string Text() const {
        if (!std::filesystem::exists(directory_ / "debug.txt"))
            return {};
        return orbek_test::ReadTextFile(directory_ / "debug.txt");
    }

private:
    orbek_test::TempDir directory_;
    std::filesystem::path previous_;
};

// Test names from a case table's `name` field.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    }
};

}  // namespace exec6280_test
