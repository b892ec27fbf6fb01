// exec6280 — a self-contained, cycle-counted NMOS 6502 interpreter behind a
// COM-style interface.
//
// WHAT IT IS
//   One exported function, EclCreate6280, creates a CPU object that runs the
//   151 documented 6502 opcodes on a 64 KB memory block owned by the caller.
//   The other 105 opcode bytes are one-byte instructions that write
//   "illegal instruction" to the debug log ("debug.txt" in the current
//   directory) and charge a fixed number of cycles. There are no 65C02 or
//   HuC6280 opcodes, no page-crossing penalties, and no interrupt polling:
//   the host raises Irq and Nmi between Execute calls.
//
//   Where the component differs from the chip, on purpose:
//     - zero-page indexed sums and zero-page pointer fetches do not wrap at
//       8 bits: LDA $F0,X with X = $20 reads $0110, and (zp) pointers take
//       their high byte from the next address ($0100 for $FF);
//     - PHP pushes P as it is (B is not forced on);
//     - TSX sets no flags;
//     - BRK stacks the address right after its opcode, so RTI resumes at
//       the byte that follows the BRK.
//
//   On Windows the COM names (HRESULT, IID, IID_IUnknown, IUnknown, S_OK,
//   E_NOINTERFACE, E_POINTER, E_OUTOFMEMORY) are the system's, from
//   <unknwn.h>, so the header can be included with <windows.h>; every method
//   uses COM's calling convention (STDMETHODCALLTYPE) and AddRef and Release
//   return ULONG. IID_IUnknown is then in the system's uuid library. Elsewhere
//   the header defines those names itself, with COM's values and layout.
//   ECL6280_METHOD and EclRefCount name the convention and the count's type
//   on every platform, for code that implements or wraps the interface.
//
// THE DESCRIPTION RECORD AND THE MEMORY-MAP TABLE
//   EclDesc6280 names the memory block (65,536 bytes, byte n is address n)
//   and the memory-map table, an array of EclMemRange entries ended by
//   EclEndOfTable(). Each entry covers the addresses first..last (inclusive;
//   nothing when first > last, and nothing above $FFFF) and says, separately for reads and writes, where data accesses go: a null
//   handler means straight to the block, a function means through it. Later
//   entries override earlier ones for the addresses they share. An address no
//   entry covers gets default handlers that log "illegal memory read" or
//   "illegal memory write" and read 0. EclRangeMark in an entry's flags sets
//   the range mark on the addresses where that entry installs a handler; the
//   component keeps the mark and does not act on it.
//
//   Only data accesses go through the map. Opcode and operand fetches and the
//   stack ($0100-$01FF) always use the block directly.
//
//   The map is built once, during EclCreate6280; the record and the table
//   may go away once it returns. The block and the handlers must stay valid
//   for the object's life.
//
// CREATING
//   EclCreate6280(&desc, &cpu) returns S_OK with a reference count of 1 and
//   the registers in their reset state: A = X = Y = 0, S = $FF, P = $22,
//   PC from the reset vector at $FFFC (read through the map, so creation may
//   already call read handlers). E_OUTOFMEMORY if the object (about 1.1 MB)
//   cannot be allocated; E_POINTER for a null record, table, block or out
//   pointer. On failure the out pointer, if there is one, receives null.
//
// RUNNING
//   Execute(budget) runs whole instructions until at least `budget` cycles
//   are charged and returns the cycles charged: at most 7 more than the
//   budget (an 8-cycle opcode begun with 1 cycle left), 0 for a budget of 0
//   or less. The excess is the host's to carry over. GetRegisters and
//   SetRegisters read and load the registers between calls.
//
// INTERRUPTING
//   Irq() enters the interrupt at $FFFE unless I is set, and returns the
//   cycles taken (7, or 0 when masked). Nmi() always enters through $FFFA
//   and returns 7. Both push PC and P, clear D; Irq also sets I.
//
// RELEASING
//   Release() drops a reference; the last one frees the object. The block,
//   the table and the handlers are the caller's and are left alone.
//
// THE CALLER'S DUTIES
//   The component does not check: that the block really holds 65,536 bytes;
//   that the table is terminated; that handlers are valid functions; that
//   the record passed to SetRegisters is valid. Handlers run inside Execute,
//   Reset, Irq and Nmi and must not call back into the same object. An object
//   is driven by one thread at a time (Execute and the other CPU operations);
//   only AddRef and Release may be called from several threads at once.
//   Budgets above 0x7FFFFFF8 can make the returned count wrap.
//
// EXAMPLE
//   static uint8_t ram[0x10000];
//   static uint8_t ReadPort(uint16_t address) { return address & 0xFF; }
//
//   const EclMemRange map[] = {
//       {0x0000, 0xFFFF, 0, nullptr, nullptr},   // everything straight to ram
//       {0xD000, 0xD0FF, 0, ReadPort, nullptr},  // reads of page $D0 by ReadPort
//       EclEndOfTable(),
//   };
//   EclDesc6280 desc{};
//   desc.memory = ram;
//   desc.ranges = map;
//
//   ram[0xFFFC] = 0x00; ram[0xFFFD] = 0x02;      // reset vector: $0200
//   IEcl6280* cpu;
//   if (EclCreate6280(&desc, &cpu) == S_OK) {
//       int32_t spent = cpu->Execute(300);       // 300 to 307 cycles
//       EclRegs6280 regs;
//       cpu->GetRegisters(&regs);
//       cpu->Release();
//   }
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// COM essentials. On Windows they are the system's own, so this header goes
// beside <windows.h>, and the methods use COM's calling convention, so any
// COM client can call through the table. Elsewhere: just what the interface
// needs, with COM's values.

#ifdef _WIN32

#include <unknwn.h>

#define ECL6280_METHOD STDMETHODCALLTYPE
typedef ULONG EclRefCount;

#else

#define ECL6280_METHOD
typedef uint32_t EclRefCount;

typedef int32_t HRESULT;

// A 16-byte interface identifier in COM's layout.
struct IID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual EclRefCount AddRef() = 0;
    virtual EclRefCount Release() = 0;

protected:
    ~IUnknown() = default;  // objects go with their last Release, never by delete
};

#endif

static_assert(sizeof(IID) == 16);
static_assert(sizeof(HRESULT) == 4 && sizeof(EclRefCount) == 4);

// ---------------------------------------------------------------------------
// The memory map.

// Data read and write handlers: plain functions, no context argument.
typedef uint8_t (*EclReadFn)(uint16_t address);
typedef void (*EclWriteFn)(uint16_t address, uint8_t value);

// One entry of the memory-map table.
struct EclMemRange {
    uint32_t first;    // first address covered, inclusive
    uint32_t last;     // last address covered, inclusive; first > last covers nothing
    uint32_t flags;    // only EclRangeMark is looked at
    EclReadFn read;    // null: reads go straight to the block
    EclWriteFn write;  // null: writes go straight to the block
};

// Where an entry installs a handler, the addresses get the range mark.
inline constexpr uint32_t EclRangeMark = 0x10;

// The entry that ends a table: its read field is the all-ones pointer value;
// its other fields are not read.
inline EclMemRange EclEndOfTable() {
    return EclMemRange{0, 0, 0, reinterpret_cast<EclReadFn>(~uintptr_t{0}), nullptr};
}

// What EclCreate6280 reads, once.
struct EclDesc6280 {
    uint8_t callerData[20];     // not read by the component: the caller's to use
    uint8_t* memory;            // 65,536 bytes, kept for the object's life
    const EclMemRange* ranges;  // the memory-map table, read during creation only
};

// ---------------------------------------------------------------------------
// Registers.

// Seven bytes; a trailing eighth byte (the padding here) is neither read nor
// written.
struct EclRegs6280 {
    uint16_t pc;
    uint8_t a;
    uint8_t x;
    uint8_t y;
    uint8_t s;  // the stack byte it designates is at $0100 + s
    uint8_t p;  // N V 1 B D I Z C, bit 7 to bit 0
};

// ---------------------------------------------------------------------------
// The interface. It has no identifier of its own: QueryInterface accepts
// IID_IUnknown only, and callers keep the pointer EclCreate6280 gave them.
//
//   slot 0-2  QueryInterface, AddRef, Release
//   slot 3    GetRegisters   fills *regs
//   slot 4    SetRegisters   loads *regs as given (P is not masked)
//   slot 5    Reset          A = X = Y = 0, S = $FF, P = $22, PC from $FFFC
//   slot 6    Execute        runs at least `budget` cycles, returns those charged
//   slot 7    Nmi            returns 7
//   slot 8    Irq            returns 7, or 0 when I is set
struct IEcl6280 : IUnknown {
    virtual void ECL6280_METHOD GetRegisters(EclRegs6280* regs) = 0;
    virtual void ECL6280_METHOD SetRegisters(const EclRegs6280* regs) = 0;
    virtual void ECL6280_METHOD Reset() = 0;
    virtual int32_t ECL6280_METHOD Execute(int32_t budget) = 0;
    virtual int32_t ECL6280_METHOD Nmi() = 0;
    virtual int32_t ECL6280_METHOD Irq() = 0;

protected:
    ~IEcl6280() = default;
};

// ---------------------------------------------------------------------------
// The exported function, and its type for callers that look it up by name.

extern "C" __attribute__((visibility("default"))) HRESULT EclCreate6280(const EclDesc6280* desc,
                                                                         IEcl6280** cpu);
typedef HRESULT (*EclCreate6280Fn)(const EclDesc6280* desc, IEcl6280** cpu);

// ---------------------------------------------------------------------------
// Layout. On a 32-bit target the records have the sizes other programs of
// that platform expect; elsewhere they take their natural layout.

static_assert(offsetof(EclRegs6280, pc) == 0 && offsetof(EclRegs6280, a) == 2 &&
              offsetof(EclRegs6280, x) == 3 && offsetof(EclRegs6280, y) == 4 &&
              offsetof(EclRegs6280, s) == 5 && offsetof(EclRegs6280, p) == 6);
static_assert(offsetof(EclDesc6280, memory) >= 20);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EclMemRange) == 20);
static_assert(offsetof(EclDesc6280, memory) == 20 && offsetof(EclDesc6280, ranges) == 24);
static_assert(sizeof(EclDesc6280) == 28);
#endif
