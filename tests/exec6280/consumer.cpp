// An outside program using the installed component: the header's example,
// checked. Exits 0 when the CPU read the port and stored what it read.
#include <exec6280/exec6280.h>

#include <cstdio>

namespace {

uint8_t ram[0x10000];

uint8_t ReadPort(uint16_t address) { return address & 0xFF; }

}  // namespace

int main() {
    const EclMemRange map[] = {
        {0x0000, 0xFFFF, 0, nullptr, nullptr},
        {0xD000, 0xD0FF, 0, ReadPort, nullptr},
        EclEndOfTable(),
    };
    EclDesc6280 desc{};
    desc.memory = ram;
    desc.ranges = map;

    const uint8_t program[] = {0xAD, 0x42, 0xD0, 0x8D, 0x00, 0x03, 0x4C, 0x06, 0x02};  // LDA $D042; STA $0300; JMP *
    for (unsigned i = 0; i < sizeof program; ++i)
        ram[0x0200 + i] = program[i];
    ram[0xFFFC] = 0x00;
    ram[0xFFFD] = 0x02;

    IEcl6280* cpu;
    if (EclCreate6280(&desc, &cpu) != S_OK)
        return 1;
    const int32_t spent = cpu->Execute(300);
    EclRegs6280 regs;
    cpu->GetRegisters(&regs);
    const uint32_t left = cpu->Release();
    std::printf("spent %d, pc %04X, $0300 = %02X\n", spent, regs.pc, ram[0x0300]);
    return spent >= 300 && regs.pc == 0x0206 && ram[0x0300] == 0x42 && left == 0 ? 0 : 1;
}
