// The shared library as a program that only knows its name sees it: loaded
// at run time (dlopen, on Windows LoadLibraryA), EclCreate6280 found by name,
// a small program run through the interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec6280/exec6280.h"
#include "library_loader.h"

namespace {

std::vector<uint8_t> written;  // what the program wrote to its output port

void WritePort(uint16_t, uint8_t value) { written.push_back(value); }

class Exec6280Library : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library = orbek_test::OpenLibrary(EXEC6280_LIBRARY, &error);
        ASSERT_NE(library, nullptr) << EXEC6280_LIBRARY << ": " << error;
        create = reinterpret_cast<EclCreate6280Fn>(orbek_test::FindFunction(library, "EclCreate6280", &error));
        ASSERT_NE(create, nullptr) << error;
    }
    void TearDown() override {
        if (library)
            orbek_test::CloseLibrary(library);
    }
    void* library = nullptr;
    EclCreate6280Fn create = nullptr;
};

TEST_F(Exec6280Library, RunsAProgramThroughTheInterface) {
    static uint8_t memory[0x10000];
    // Writes the first five Fibonacci numbers after 1, 1 to $D000, then waits.
    const uint8_t program[] = {
        0xA9, 0x01,        // $0200 LDA #1
        0x85, 0x10,        //       STA $10
        0x85, 0x11,        //       STA $11
        0xA2, 0x05,        //       LDX #5
        0x18,              // $0208 CLC
        0xA5, 0x10,        //       LDA $10
        0x65, 0x11,        //       ADC $11
        0x8D, 0x00, 0xD0,  //       STA $D000
        0xA4, 0x11,        //       LDY $11
        0x84, 0x10,        //       STY $10
        0x85, 0x11,        //       STA $11
        0xCA,              //       DEX
        0xD0, 0xEF,        //       BNE $0208
        0x4C, 0x19, 0x02,  // $0219 JMP $0219
    };
    std::copy(std::begin(program), std::end(program), memory + 0x0200);
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0x02;
    const EclMemRange map[] = {{0x0000, 0xFFFF, 0, nullptr, nullptr}, {0xD000, 0xD000, 0, nullptr, WritePort},
                               EclEndOfTable()};
    EclDesc6280 desc{};
    desc.memory = memory;
    desc.ranges = map;

    IEcl6280* cpu = nullptr;
    ASSERT_EQ(create(&desc, &cpu), S_OK);
    EXPECT_GE(cpu->Execute(500), 500);
    EclRegs6280 regs;
    cpu->GetRegisters(&regs);
    EXPECT_EQ(regs.pc, 0x0219);
    EXPECT_EQ(written, (std::vector<uint8_t>{2, 3, 5, 8, 13}));
    EXPECT_EQ(memory[0xD000], 0);  // the port, not the block, received the stores
    EXPECT_EQ(cpu->Release(), 0u);
}

TEST_F(Exec6280Library, RefusesANullRecord) {
    IEcl6280* cpu = reinterpret_cast<IEcl6280*>(this);
    EXPECT_EQ(create(nullptr, &cpu), E_POINTER);
    EXPECT_EQ(cpu, nullptr);
}

}  // namespace
