// The CPU component through its interface, as a host would drive it: a map
// table built from the input (valid by construction), a memory block of
// exactly 65,536 bytes, then registers, budgets (0 and negative included),
// interrupts and resets in the input's order, with the promised results
// checked after each call.
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "exec6280/exec6280.h"
#include "fuzz_support.h"

namespace {

constexpr size_t BlockSize = 0x10000;
uint8_t* block;  // the handlers' view of the block
uint8_t lastWritten;

uint8_t ReadThrough(uint16_t address) { return static_cast<uint8_t>(block[address] ^ 0x5A); }
void WriteAside(uint16_t, uint8_t value) { lastWritten = value; }

// Takes bytes from the front of the input; zeros when it runs out.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t Long() { return Word() | static_cast<uint32_t>(Word()) << 16; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Random code is full of undocumented opcodes, each one a line in
    // "debug.txt": a directory by that name keeps the log from filling the disk.
    EnterScratchDirectory();
    std::filesystem::create_directory("debug.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    std::vector<EclMemRange> table{{0x0000, 0xFFFF, 0, nullptr, nullptr}};  // nothing unmapped
    for (int n = in.Byte() % 8; n > 0; --n) {
        const uint8_t how = in.Byte();
        const uint32_t first = in.Word();
        const uint32_t last = in.Word() | (how & 0x80 ? 0x10000u : 0);  // past the end too
        table.push_back({first, last, how & EclRangeMark, how & 1 ? ReadThrough : nullptr,
                         how & 2 ? WriteAside : nullptr});
    }
    table.push_back(EclEndOfTable());
    const int operations = in.Byte() % 32;
    const size_t script = in.size;  // the operations' bytes, read later
    const uint8_t* scriptData = in.data;

    // The block: the input from here, repeated, so code and vectors are everywhere.
    std::unique_ptr<uint8_t[]> memory(new uint8_t[BlockSize]);
    block = memory.get();
    for (size_t i = 0; i < BlockSize; ++i)
        block[i] = size > 0 ? data[i % size] : 0;

    EclDesc6280 desc{};
    desc.memory = block;
    desc.ranges = table.data();
    IEcl6280* cpu = nullptr;
    Check(EclCreate6280(&desc, &cpu) == S_OK && cpu, "creation failed");

    Input ops{scriptData, script};
    for (int i = 0; i < operations; ++i) {
        EclRegs6280 regs{};
        switch (ops.Byte() % 8) {
        case 0: {
            // Budgets from -2000 to 2000: the work stays bounded.
            const int32_t budget = static_cast<int32_t>(ops.Long()) % 2001;
            const int32_t used = cpu->Execute(budget);
            if (budget <= 0)
                Check(used == 0, "a budget of 0 or less ran something");
            else
                Check(used >= budget && used <= budget + 7, "Execute charged outside budget .. budget + 7");
            break;
        }
        case 1: {
            cpu->GetRegisters(&regs);
            const int32_t taken = cpu->Irq();
            Check(taken == ((regs.p & 0x04) ? 0 : 7), "Irq took the wrong cycles");
            break;
        }
        case 2: Check(cpu->Nmi() == 7, "Nmi took the wrong cycles"); break;
        case 3:
            cpu->Reset();
            cpu->GetRegisters(&regs);
            Check(regs.a == 0 && regs.x == 0 && regs.y == 0 && regs.s == 0xFF && regs.p == 0x22,
                  "Reset left the wrong registers");
            break;
        case 4: {
            const EclRegs6280 set{ops.Word(), ops.Byte(), ops.Byte(), ops.Byte(), ops.Byte(), ops.Byte()};
            cpu->SetRegisters(&set);
            cpu->GetRegisters(&regs);
            Check(std::memcmp(&regs, &set, 7) == 0, "SetRegisters did not load what GetRegisters reads");
            break;
        }
        case 5: {
            void* object = nullptr;
            Check(cpu->QueryInterface(IID_IUnknown, &object) == S_OK && object == cpu, "QueryInterface failed");
            Check(cpu->Release() == 1, "QueryInterface's reference");
            break;
        }
        case 6: {
            IID other = IID_IUnknown;
            other.data1 = ops.Long() | 1;
            void* object = cpu;
            Check(cpu->QueryInterface(other, &object) == E_NOINTERFACE && !object, "a foreign interface");
            break;
        }
        case 7:
            Check(cpu->AddRef() == 2 && cpu->Release() == 1, "AddRef and Release");
            break;
        }
    }
    Check(cpu->Release() == 0, "the last Release");
    return 0;
}
