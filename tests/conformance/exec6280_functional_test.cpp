// The public 6502 functional test, run through the exported function with the
// whole 64 KB mapped straight to memory, and again with every data access
// through handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <filesystem>
#include <vector>

#include "exec6280/exec6280.h"
#include "support/test_support.h"

namespace {

// Handlers that stand for plain memory: the same block, reached the slow way.
uint8_t* handledMemory;
uint8_t ReadThrough(uint16_t address) { return handledMemory[address]; }
void WriteThrough(uint16_t address, uint8_t value) { handledMemory[address] = value; }

struct TrapResult {
    uint16_t pc;      // where the program ended up looping on itself
    uint64_t cycles;  // cycles charged until the loop was seen
};

// Runs in slices; after each, one more instruction: the program is trapped
// when that instruction jumps to itself.
TrapResult RunUntilTrapped(const std::vector<uint8_t>& image, uint16_t loadAddress, bool handled) {
    static uint8_t memory[0x10000];
    std::fill(std::begin(memory), std::end(memory), 0);
    std::copy(image.begin(), image.end(), memory + loadAddress);
    handledMemory = memory;

    const EclMemRange direct[] = {{0x0000, 0xFFFF, 0, nullptr, nullptr}, EclEndOfTable()};
    const EclMemRange throughHandlers[] = {{0x0000, 0xFFFF, 0, ReadThrough, WriteThrough}, EclEndOfTable()};
    EclDesc6280 desc{};
    desc.memory = memory;
    desc.ranges = handled ? throughHandlers : direct;
    IEcl6280* cpu = nullptr;
    EXPECT_EQ(EclCreate6280(&desc, &cpu), S_OK);

    EclRegs6280 regs;
    cpu->GetRegisters(&regs);
    regs.pc = 0x0400;
    cpu->SetRegisters(&regs);

    constexpr uint64_t kCycleLimit = 400'000'000;  // the passing run needs about a quarter of this
    TrapResult result{0x0400, 0};
    while (result.cycles < kCycleLimit) {
        result.cycles += static_cast<uint64_t>(cpu->Execute(1000));
        cpu->GetRegisters(&regs);
        result.pc = regs.pc;
        result.cycles += static_cast<uint64_t>(cpu->Execute(1));
        cpu->GetRegisters(&regs);
        if (regs.pc == result.pc)
            break;
    }
    cpu->Release();
    return result;
}

struct ImageCase {
    const char* name;
    const char* file;
    uint16_t loadAddress;
    bool handled;  // every data access through handlers rather than direct
    uint16_t trapAddress;
    const char* why;
};

// The published image checks the chip; it stops at its first check that PHP
// pushes B set, where this CPU pushes P as it is.
const ImageCase kImages[] = {
    {"Adapted", "6502_functional_test_adapted.bin", 0x000A, false, 0x3385, "the success loop"},
    {"AdaptedThroughHandlers", "6502_functional_test_adapted.bin", 0x000A, true, 0x3385, "the success loop"},
    {"Published", "6502_functional_test.bin", 0x0000, false, 0x0674, "the PHP check after the first BNE"},
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class Exec6280FunctionalTest : public testing::TestWithParam<ImageCase> {};

TEST_P(Exec6280FunctionalTest, StopsWhereExpected) {
    const ImageCase& c = GetParam();
    const std::filesystem::path file = orbek_test::SharedDir() / "conformance" / "6502" / c.file;
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "6502 functional test image not found: " << file;
    const std::vector<uint8_t> image = orbek_test::ReadFile(file);
    ASSERT_EQ(image.size(), 0x10000u - c.loadAddress);

    const TrapResult result = RunUntilTrapped(image, c.loadAddress, c.handled);
    EXPECT_EQ(result.pc, c.trapAddress) << "expected to stop at " << c.why << ", stopped at $" << std::hex
                                        << result.pc;
    RecordProperty("cycles", std::to_string(result.cycles));
    std::printf("%s: stopped at $%04X after %llu cycles\n", c.name, result.pc,
                static_cast<unsigned long long>(result.cycles));
}

INSTANTIATE_TEST_SUITE_P(Images, Exec6280FunctionalTest, testing::ValuesIn(kImages),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}  // namespace
