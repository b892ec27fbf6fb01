// Creation, the memory map, the COM plumbing, registers, reset and the
// interrupt entries.
#include <cstring>
#include <new>

#include "exec6280/exec6280_log.h"
#include "exec6280/exec6280_object.h"

namespace {

// Addresses that no table entry covers.
uint8_t IllegalRead(uint16_t address) {
    Exec6280Log("C:\\Dev\\orbek\\src\\win32\\exec6280: illegal memory read [%04X]\n", address);
    return 0;
}

void IllegalWrite(uint16_t address, uint8_t value) {
    Exec6280Log("C:\\Dev\\orbek\\src\\win32\\exec6280: illegal memory write [%04X]->%02X\n", address, value);
}

bool IsEndOfTable(const EclMemRange& entry) { return entry.read == EclEndOfTable().read; }

}  // namespace

Exec6280::Exec6280(const EclDesc6280& desc) : memory(desc.memory) {
    BuildMemoryMap(desc.ranges);
    Reset();
}

// Entries are applied in table order, so a later entry overrides an earlier
// one for the addresses they share, separately for reads and writes; the
// range mark only accumulates.
void Exec6280::BuildMemoryMap(const EclMemRange* ranges) {
    accessFlags.fill(0);
    readHandlers.fill(IllegalRead);
    writeHandlers.fill(IllegalWrite);
    for (const EclMemRange* entry = ranges; !IsEndOfTable(*entry); ++entry) {
        if (entry->first > entry->last || entry->first > 0xFFFF)
            continue;
        const uint32_t last = entry->last < 0xFFFF ? entry->last : 0xFFFF;
        const uint8_t mark = (entry->flags & EclRangeMark) ? RangeMark : 0;
        for (uint32_t address = entry->first; address <= last; ++address) {
            uint8_t& attribute = accessFlags[address];
            if (entry->read) {
                attribute = (attribute & ~DirectRead) | mark;
                readHandlers[address] = entry->read;
            } else {
                attribute |= DirectRead;
                readHandlers[address] = nullptr;
            }
            if (entry->write) {
                attribute = (attribute & ~DirectWrite) | mark;
                writeHandlers[address] = entry->write;
            } else {
                attribute |= DirectWrite;
                writeHandlers[address] = nullptr;
            }
        }
    }
}

HRESULT ECL6280_METHOD Exec6280::QueryInterface(const IID& iid, void** object) {
    if (std::memcmp(&iid, &IID_IUnknown, sizeof iid) != 0) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
}

EclRefCount ECL6280_METHOD Exec6280::AddRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

EclRefCount ECL6280_METHOD Exec6280::Release() {
    // Release order, so every thread's last use happens before the delete.
    const EclRefCount count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Field by field, so that a caller's trailing padding byte is left alone.
void ECL6280_METHOD Exec6280::GetRegisters(EclRegs6280* out) {
    out->pc = regs.pc;
    out->a = regs.a;
    out->x = regs.x;
    out->y = regs.y;
    out->s = regs.s;
    out->p = regs.p;
}

void ECL6280_METHOD Exec6280::SetRegisters(const EclRegs6280* in) {
    regs.pc = in->pc;
    regs.a = in->a;
    regs.x = in->x;
    regs.y = in->y;
    regs.s = in->s;
    regs.p = in->p;
}

uint8_t Exec6280::ReadData(uint16_t address) const {
    return (accessFlags[address] & DirectRead) ? memory[address] : readHandlers[address](address);
}

// Little-endian; the path is chosen by the attribute of `address` alone.
// Through the handlers the high byte is read first.
uint16_t Exec6280::Read16(uint16_t address) const {
    const uint16_t next = static_cast<uint16_t>(address + 1);
    if (accessFlags[address] & DirectRead)
        return static_cast<uint16_t>(memory[address] | memory[next] << 8);
    const uint8_t high = ReadData(next);
    return static_cast<uint16_t>(readHandlers[address](address) | high << 8);
}

void ECL6280_METHOD Exec6280::Reset() {
    regs.a = regs.x = regs.y = 0;
    regs.p = FlagBit5 | FlagZ;
    regs.s = 0xFF;
    regs.pc = Read16(0xFFFC);
}

// The stack is page one of the block, never the map.
void Exec6280::EnterInterrupt(uint8_t pushedP, uint8_t setP, uint16_t vector) {
    memory[0x100 + regs.s--] = static_cast<uint8_t>(regs.pc >> 8);
    memory[0x100 + regs.s--] = static_cast<uint8_t>(regs.pc);
    memory[0x100 + regs.s--] = pushedP;
    regs.p = static_cast<uint8_t>((regs.p & ~FlagD) | setP);
    regs.pc = Read16(vector);
}

int32_t ECL6280_METHOD Exec6280::Nmi() {
    EnterInterrupt(regs.p, 0, 0xFFFA);
    return 7;
}

int32_t ECL6280_METHOD Exec6280::Irq() {
    if (regs.p & FlagI)
        return 0;
    EnterInterrupt(regs.p, FlagI, 0xFFFE);
    return 7;
}

extern "C" HRESULT EclCreate6280(const EclDesc6280* desc, IEcl6280** cpu) {
    if (!cpu)
        return E_POINTER;
    *cpu = nullptr;
    if (!desc || !desc->memory || !desc->ranges)
        return E_POINTER;
    Exec6280* object = new (std::nothrow) Exec6280(*desc);
    if (!object)
        return E_OUTOFMEMORY;
    *cpu = object;
    object->AddRef();
    return S_OK;
}
