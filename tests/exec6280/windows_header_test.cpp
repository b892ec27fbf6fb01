// exec6280.h in a Windows program that includes <windows.h> too, and the
// object driven the way a COM client of any compiler drives it: through a
// plain table of STDMETHODCALLTYPE functions taking the object first.
#include <windows.h>

#include "exec6280/exec6280.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The interface as a C client declares it.
struct Ecl6280Vtbl {
    // Calls go by position in the table, not by name: these must keep the order of IEcl6280's
    // virtual functions, with IUnknown's three first.
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, REFIID iid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
    ULONG(STDMETHODCALLTYPE* Release)(void* self);
    void(STDMETHODCALLTYPE* GetRegisters)(void* self, EclRegs6280* regs);
    void(STDMETHODCALLTYPE* SetRegisters)(void* self, const EclRegs6280* regs);
    void(STDMETHODCALLTYPE* Reset)(void* self);
    int32_t(STDMETHODCALLTYPE* Execute)(void* self, int32_t budget);
    int32_t(STDMETHODCALLTYPE* Nmi)(void* self);
    int32_t(STDMETHODCALLTYPE* Irq)(void* self);
};

// A COM object starts with the pointer to its table, which is what lets an IEcl6280* be viewed as
// this struct.
struct Ecl6280Object {
    const Ecl6280Vtbl* lpVtbl;
};

std::vector<uint8_t> written;

void WritePort(uint16_t, uint8_t value) { written.push_back(value); }

TEST(Exec6280WindowsHeader, ObjectAnswersThroughACStyleStdcallTable) {
    HMODULE library = LoadLibraryA(EXEC6280_LIBRARY);
    ASSERT_NE(library, nullptr) << EXEC6280_LIBRARY << ": error " << GetLastError();
    const auto create =
        reinterpret_cast<EclCreate6280Fn>(reinterpret_cast<void*>(GetProcAddress(library, "EclCreate6280")));
    ASSERT_NE(create, nullptr) << "error " << GetLastError();

    static uint8_t memory[0x10000];
    const uint8_t program[] = {
        0xA2, 0x03,        // $0200 LDX #3
        0x8A,              // $0202 TXA
        0x8D, 0x00, 0xD0,  //       STA $D000
        0xCA,              //       DEX
        0xD0, 0xF9,        //       BNE $0202
        0x4C, 0x09, 0x02,  // $0209 JMP $0209
    };
    std::copy(std::begin(program), std::end(program), memory + 0x0200);
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0x02;
    memory[0xFFFA] = 0x34;  // NMI vector: $1234
    memory[0xFFFB] = 0x12;
    // $D000 lies in both ranges; the stores to it are expected in WritePort.
    const EclMemRange map[] = {{0x0000, 0xFFFF, 0, nullptr, nullptr}, {0xD000, 0xD000, 0, nullptr, WritePort},
                               EclEndOfTable()};
    EclDesc6280 desc{};
    desc.memory = memory;
    desc.ranges = map;

    IEcl6280* cpu = nullptr;
    ASSERT_EQ(create(&desc, &cpu), S_OK);
    auto* object = reinterpret_cast<Ecl6280Object*>(cpu);
    const Ecl6280Vtbl& table = *object->lpVtbl;

    const int32_t spent = table.Execute(object, 200);
    EXPECT_GE(spent, 200);
    // The last instruction is finished even when it passes the budget, here by at most 7 cycles.
    EXPECT_LE(spent, 207);
    EclRegs6280 regs{};
    table.GetRegisters(object, &regs);
    EXPECT_EQ(regs.pc, 0x0209);
    EXPECT_EQ(regs.x, 0);
    // X is stored before DEX, and BNE falls through once it reaches 0, so 0 itself is not written.
    EXPECT_EQ(written, (std::vector<uint8_t>{3, 2, 1}));

    regs.p = 0x24;  // I set: the interrupt is masked
    table.SetRegisters(object, &regs);
    EXPECT_EQ(table.Irq(object), 0);
    EXPECT_EQ(table.Nmi(object), 7);
    table.GetRegisters(object, &regs);
    EXPECT_EQ(regs.pc, 0x1234);
    // The entry pushed three bytes, the PC's two and the flags: 0xFF - 3 = 0xFC.
    EXPECT_EQ(regs.s, 0xFC);

    void* unknown = nullptr;
    EXPECT_EQ(table.QueryInterface(object, IID_IUnknown, &unknown), S_OK);
    // The successful query added a reference, making two; hence AddRef gives 3 and three releases
    // are needed to reach 0.
    EXPECT_EQ(unknown, object);
    const IID other = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts out non-null, so the check below shows that a refused query clears the pointer.
    void* none = object;
    EXPECT_EQ(table.QueryInterface(object, other, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(table.AddRef(object), 3u);
    EXPECT_EQ(table.Release(object), 2u);
    EXPECT_EQ(table.Release(object), 1u);
    EXPECT_EQ(table.Release(object), 0u);
    // Comes after the last Release, because the object's code lives in the library.
    FreeLibrary(library);
}

}  // namespace
