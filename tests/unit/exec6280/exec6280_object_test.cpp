// The CPU component's object: creation, the memory map, the data paths,
// registers, reset, interrupt entries and the COM contract.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "unit/exec6280/exec6280_fixture.h"

namespace {

using exec6280_test::accessLog;
using exec6280_test::CaseName;
using exec6280_test::DebugLogDirectory;
using exec6280_test::Machine;
using exec6280_test::ReadA;
using exec6280_test::ReadB;
using exec6280_test::WriteA;
using exec6280_test::WriteB;

// Format of the line the default read handler logs. Tests compare it with the log's text, so the
// path prefix and the newline are part of the expectation, and the address has to be four
// upper-case hex digits.
constexpr const char* kReadMessage = "C:\\Dev\\orbek\\src\\win32\\exec6280: illegal memory read [%04X]\n";

std::string ReadMessage(unsigned address) {
    char text[96];
    std::snprintf(text, sizeof text, kReadMessage, address);
    return text;
}

// Each bad descriptor is a copy of a good one with one pointer cleared, so a refusal can only come
// from that pointer.
TEST(Exec6280Create, NullArgumentsAreRefused) {
    uint8_t memory[0x10000];
    const EclMemRange table[] = {EclEndOfTable()};
    EclDesc6280 good{};
    good.memory = memory;
    good.ranges = table;
    EclDesc6280 noMemory = good;
    noMemory.memory = nullptr;
    EclDesc6280 noTable = good;
    noTable.ranges = nullptr;

    for (const EclDesc6280* desc : std::initializer_list<const EclDesc6280*>{nullptr, &noMemory, &noTable}) {
        // The out pointer starts non-null, so the null found after the call shows that a refused
        // creation clears it. Left at null here, the check would pass even if the function never
        // wrote to it.
        IEcl6280* cpu = reinterpret_cast<IEcl6280*>(&good);  // anything but null
        EXPECT_EQ(EclCreate6280(desc, &cpu), E_POINTER);
        EXPECT_EQ(cpu, nullptr);
    }
    EXPECT_EQ(EclCreate6280(&good, nullptr), E_POINTER);
}

TEST(Exec6280Create, StartsInResetStateWithOneReference) {
    Machine m;
    // The vector is stored low byte first: 0x34 at $FFFC and 0x12 at $FFFD give a PC of 0x1234.
    m.Load(0xFFFC, {0x34, 0x12});
    ASSERT_EQ(m.Create(), S_OK);
    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.pc, 0x1234);
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.s, 0xFF);
    EXPECT_EQ(r.p, 0x22);
    // AddRef returns the new count, so 2 means that creation handed out one reference. The Release
    // below takes the extra one back and leaves the last for Machine's destructor.
    EXPECT_EQ(m.cpu->AddRef(), 2u);
    EXPECT_EQ(m.cpu->Release(), 1u);
}

// Without any range the map sends even the reset vector to the default handler, whose zeros make
// PC 0x0000 although memory holds 0x0200 there. That is why the program is loaded at address 0.
TEST(Exec6280Create, EmptyTableSendsEveryDataAccessToTheDefaultHandlers) {
    // Has to come before Create: reading the vector already logs two lines, and the log keeps the
    // file it opens with its first message.
    DebugLogDirectory log;
    Machine m;
    m.Load(0xFFFC, {0x00, 0x02});
    m.Load(0x0000, {0xA9, 0x42, 0x8D, 0x34, 0x12, 0xAD, 0x34, 0x12});  // LDA #$42; STA $1234; LDA $1234
    ASSERT_EQ(m.Create({}), S_OK);
    // The high byte's line comes first, because the 16-bit read asks for $FFFD before $FFFC.
    EXPECT_EQ(log.Text(), ReadMessage(0xFFFD) + ReadMessage(0xFFFC));
    EXPECT_EQ(m.Regs().pc, 0x0000);

    // The test counts on Execute(1) running a single instruction, so three calls cover the load,
    // the store and the load back.
    m.cpu->Execute(1);
    m.cpu->Execute(1);
    m.cpu->Execute(1);
    EXPECT_EQ(m.Regs().a, 0x00);  // the default read yields 0
    EXPECT_EQ(m.memory[0x1234], 0x00);
    // The whole log is compared, so an opcode or operand fetch that went through the map would
    // show up here as an extra line.
    EXPECT_EQ(log.Text(), ReadMessage(0xFFFD) + ReadMessage(0xFFFC) +
                              "C:\\Dev\\orbek\\src\\win32\\exec6280: illegal memory write [1234]->42\n" +
                              ReadMessage(0x1234));
}

// Where the data accesses of one address end up after the whole table.
enum Path { Direct, HandlerA, HandlerB, Default };

// One table, and what it must do to a read and a write of one address. The table has no
// terminator, since Machine::Create appends it.
struct MapCase {
    const char* name;
    std::vector<EclMemRange> table;
    uint16_t address;
    // Expected AccessFlags value: bit 0 is set when reads go straight to memory, bit 1 when writes
    // do, and 0x10 is the mark taken from an entry's flags.
    uint8_t attribute;
    Path read;
    Path write;
};

// A null handler in an entry means direct access, and later entries override earlier ones. With
// ReadA over $8000-$8FFF and then WriteB over $8800-$88FF, address $8800 ends with direct reads
// and handled writes (0x01), while $8000 keeps handled reads and direct writes (0x02). The mark is
// different: a later direct entry leaves it standing, giving 0x13. 0xFFFFFFEF is every flag bit
// except 0x10, so that case expects 0.
const MapCase kMapCases[] = {
    {"all direct", {{0, 0xFFFF, 0, nullptr, nullptr}}, 0x8000, 0x03, Direct, Direct},
    {"handlers", {{0x8000, 0x80FF, 0, ReadA, WriteA}}, 0x80FF, 0x00, HandlerA, HandlerA},
    {"not covered", {{0x8000, 0x80FF, 0, ReadA, WriteA}}, 0x8100, 0x00, Default, Default},
    {"first above last covers nothing", {{0x8010, 0x8000, 0, nullptr, nullptr}}, 0x8008, 0x00, Default, Default},
    {"last above 64K is cut", {{0xFF00, 0xFFFFFFFF, 0, nullptr, nullptr}}, 0xFFFF, 0x03, Direct, Direct},
    {"later entry wins, reads and writes apart",
     {{0x8000, 0x8FFF, 0, ReadA, nullptr}, {0x8800, 0x88FF, 0, nullptr, WriteB}}, 0x8800, 0x01, Direct, HandlerB},
    {"earlier entry outside the later", {{0x8000, 0x8FFF, 0, ReadA, nullptr}, {0x8800, 0x88FF, 0, nullptr, WriteB}},
     0x8000, 0x02, HandlerA, Direct},
    {"handler over handler", {{0x8000, 0x8FFF, 0, ReadA, WriteA}, {0x8000, 0x8FFF, 0, ReadB, WriteB}}, 0x8000, 0x00,
     HandlerB, HandlerB},
    {"mark where a handler is installed", {{0x8000, 0x80FF, 0x10, ReadA, nullptr}}, 0x8000, 0x12, HandlerA, Direct},
    {"mark needs a handler", {{0x8000, 0x80FF, 0x10, nullptr, nullptr}}, 0x8000, 0x03, Direct, Direct},
    {"mark stays under a later direct entry", {{0x8000, 0x80FF, 0x10, ReadA, WriteA}, {0, 0xFFFF, 0, nullptr, nullptr}},
     0x8000, 0x13, Direct, Direct},
    {"other flag bits are ignored", {{0x8000, 0x80FF, 0xFFFFFFEF, ReadA, WriteA}}, 0x8000, 0x00, HandlerA, HandlerA},
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class Exec6280MemoryMap : public testing::TestWithParam<MapCase> {};

// Runs a load and a store on the case's address and tells the paths apart by three traces: the
// value that arrives, the recorded handler calls and the debug log.
TEST_P(Exec6280MemoryMap, DecidesEachAccessPath) {
    const MapCase& c = GetParam();
    DebugLogDirectory log;
    Machine m;
    // The program lives in memory no case maps: instruction fetches never go through the map anyway.
    const uint8_t lo = static_cast<uint8_t>(c.address), hi = static_cast<uint8_t>(c.address >> 8);
    m.Load(0x0200, {0xAD, lo, hi, 0xA9, 0x77, 0x8D, lo, hi});  // LDA addr; LDA #$77; STA addr
    // 0x5A in memory and 0x77 in the store differ from each other, from the default handler's 0
    // and from what ReadA or ReadB answers for these addresses, so a result points to one path.
    m.memory[c.address] = 0x5A;
    ASSERT_EQ(m.Create(c.table), S_OK);
    EXPECT_EQ(m.object().AccessFlags(c.address), c.attribute);

    // Create took PC from whatever the vector read gave under this table, so the program's start
    // is set by hand.
    m.SetRegs(0x0200, 0, 0, 0, 0xFF, 0x22);
    accessLog.clear();
    m.cpu->Execute(1);
    const uint8_t read = m.Regs().a;
    const std::string readLog = accessLog;
    accessLog.clear();
    // The immediate load makes no data access, so the log after both instructions holds only the
    // calls of the store.
    m.cpu->Execute(1);
    m.cpu->Execute(1);
    const std::string writeLog = accessLog;

    char address[8];
    std::snprintf(address, sizeof address, "%04X", c.address);
    const std::string a = address;
    switch (c.read) {
    case Direct: EXPECT_EQ(read, 0x5A); EXPECT_EQ(readLog, ""); break;
    case HandlerA: EXPECT_EQ(read, lo); EXPECT_EQ(readLog, "rA:" + a + " "); break;
    case HandlerB: EXPECT_EQ(read, static_cast<uint8_t>(~lo)); EXPECT_EQ(readLog, "rB:" + a + " "); break;
    // Searched rather than compared whole, because tables that leave $FFFC uncovered also log the
    // vector reads made during Create.
    case Default: EXPECT_EQ(read, 0x00); EXPECT_NE(log.Text().find("read [" + a + "]"), std::string::npos); break;
    }
    switch (c.write) {
    case Direct: EXPECT_EQ(m.memory[c.address], 0x77); EXPECT_EQ(writeLog, ""); break;
    case HandlerA: EXPECT_EQ(m.memory[c.address], 0x5A); EXPECT_EQ(writeLog, "wA:" + a + "=77 "); break;
    case HandlerB: EXPECT_EQ(m.memory[c.address], 0x5A); EXPECT_EQ(writeLog, "wB:" + a + "=77 "); break;
    case Default:
        EXPECT_EQ(m.memory[c.address], 0x5A);
        EXPECT_NE(log.Text().find("write [" + a + "]->77"), std::string::npos);
        break;
    }
}

// CaseName turns every character that is not a letter or digit into an underscore, so case names
// must still be distinct after that: "irq masked" would become irq_masked.
INSTANTIATE_TEST_SUITE_P(Cases, Exec6280MemoryMap, testing::ValuesIn(kMapCases), CaseName());

// The reset vector is a 16-bit read: its path follows the attribute of $FFFC alone.
struct VectorCase {
    const char* name;
    std::vector<EclMemRange> table;
    uint16_t pc;
    const char* calls;
};

// Memory holds 0x1234 at the vector. When $FFFC is direct, both bytes come from memory and a
// handler on $FFFD is passed over. When $FFFC is handled, ReadA answers 0xFC for the low byte; the
// high byte is then 0x12 from memory if $FFFD is direct, or 0x02, the inverse of 0xFD, from ReadB.
const VectorCase kVectorCases[] = {
    {"both direct", {{0xFFFC, 0xFFFD, 0, nullptr, nullptr}}, 0x1234, ""},
    {"low direct, high handled", {{0xFFFC, 0xFFFC, 0, nullptr, nullptr}, {0xFFFD, 0xFFFD, 0, ReadA, nullptr}}, 0x1234,
     ""},
    {"low handled, high direct", {{0xFFFC, 0xFFFC, 0, ReadA, nullptr}, {0xFFFD, 0xFFFD, 0, nullptr, nullptr}}, 0x12FC,
     "rA:FFFC "},
    {"both handled, high first", {{0xFFFC, 0xFFFC, 0, ReadA, nullptr}, {0xFFFD, 0xFFFD, 0, ReadB, nullptr}}, 0x02FC,
     "rB:FFFD rA:FFFC "},
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class Exec6280ResetVector : public testing::TestWithParam<VectorCase> {};

TEST_P(Exec6280ResetVector, ReadsBothBytesByTheLowBytesPath) {
    const VectorCase& c = GetParam();
    Machine m;
    m.Load(0xFFFC, {0x34, 0x12});
    // Machine's constructor emptied the access log, so what it holds after Create is the vector
    // read alone.
    ASSERT_EQ(m.Create(c.table), S_OK);
    EXPECT_EQ(m.Regs().pc, c.pc);
    EXPECT_EQ(accessLog, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280ResetVector, testing::ValuesIn(kVectorCases), CaseName());

TEST(Exec6280Registers, SetAndGetKeepAllSevenBytesAndNothingElse) {
    Machine m;
    ASSERT_EQ(m.Create(), S_OK);
    const EclRegs6280 in{0xBEEF, 0x11, 0x22, 0x33, 0x44, 0x00};  // P is not masked: bit 5 stays clear
    m.cpu->SetRegisters(&in);

    EclRegs6280 out;
    // The fields take seven bytes and the structure eight. Filling it with 0xAB first shows
    // whether GetRegisters writes the fields one by one or overwrites the padding byte too.
    std::memset(&out, 0xAB, sizeof out);
    m.cpu->GetRegisters(&out);
    EXPECT_EQ(out.pc, 0xBEEF);
    EXPECT_EQ(out.a, 0x11);
    EXPECT_EQ(out.x, 0x22);
    EXPECT_EQ(out.y, 0x33);
    EXPECT_EQ(out.s, 0x44);
    EXPECT_EQ(out.p, 0x00);
    // Guards the index 7 used below: with another size or layout that byte might not be padding.
    static_assert(sizeof(EclRegs6280) == 8);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&out)[7], 0xAB);
}

TEST(Exec6280Registers, ResetRestoresTheStartStateAndLeavesMemoryAlone) {
    Machine m;
    m.Load(0xFFFC, {0x00, 0x90});
    m.memory[0x0300] = 0x99;
    ASSERT_EQ(m.Create(), S_OK);
    m.SetRegs(0x1000, 1, 2, 3, 4, 0xFF);
    m.cpu->Reset();
    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.pc, 0x9000);
    // The OR of the three registers is zero only if each of them is.
    EXPECT_EQ(r.a | r.x | r.y, 0);
    EXPECT_EQ(r.s, 0xFF);
    EXPECT_EQ(r.p, 0x22);
    EXPECT_EQ(m.memory[0x0300], 0x99);
    // A count of 2 shows that Reset kept the single reference of creation.
    EXPECT_EQ(m.cpu->AddRef(), 2u);
    m.cpu->Release();
}

// One interrupt request with the registers before and after. A cycle count of 0 stands for a
// masked request, for which the stack addresses are unused.
struct InterruptCase {
    const char* name;
    bool nmi;
    uint8_t s, p;
    int32_t cycles;
    uint8_t sAfter, pAfter;
    uint16_t pcAfter;
    uint16_t stack[3];  // where PC high, PC low and P went
};

// Both kinds clear D (0x08), but only IRQ sets I (0x04): 0x2B becomes 0x27 after an IRQ and 0x23
// after an NMI. The stack pointer wraps within page 1: from 0x01 the three pushes go to $0101,
// $0100 and $01FF, leaving 0xFE.
const InterruptCase kInterruptCases[] = {
    {"irq masked", false, 0xFF, 0x26, 0, 0xFF, 0x26, 0x1234, {0, 0, 0}},
    {"irq", false, 0xFF, 0x2B, 7, 0xFC, 0x27, 0xC000, {0x1FF, 0x1FE, 0x1FD}},
    {"irq wraps the stack", false, 0x01, 0xA9, 7, 0xFE, 0xA5, 0xC000, {0x101, 0x100, 0x1FF}},
    {"nmi with I set", true, 0xFF, 0x2E, 7, 0xFC, 0x26, 0xD000, {0x1FF, 0x1FE, 0x1FD}},
    {"nmi with I clear", true, 0x01, 0x2B, 7, 0xFE, 0x23, 0xD000, {0x101, 0x100, 0x1FF}},
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class Exec6280Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Exec6280Interrupt, PushesPcAndStatusAndTakesTheVector) {
    const InterruptCase& c = GetParam();
    Machine m;
    // Three vectors in a row, low byte first: NMI at $FFFA to 0xD000, reset at $FFFC to 0x0000 and
    // IRQ at $FFFE to 0xC000. Different targets show which vector was taken.
    m.Load(0xFFFA, {0x00, 0xD0, 0x00, 0x00, 0x00, 0xC0});
    ASSERT_EQ(m.Create(), S_OK);
    m.SetRegs(0x1234, 0, 0, 0, c.s, c.p);
    EXPECT_EQ(c.nmi ? m.cpu->Nmi() : m.cpu->Irq(), c.cycles);

    const EclRegs6280 r = m.Regs();
    EXPECT_EQ(r.s, c.sAfter);
    EXPECT_EQ(r.p, c.pAfter);
    EXPECT_EQ(r.pc, c.pcAfter);
    // A masked request must push nothing, so the whole stack page is checked for the zeros it
    // started with.
    if (c.cycles == 0) {
        for (unsigned address = 0x100; address < 0x200; ++address)
            EXPECT_EQ(m.memory[address], 0) << std::hex << address;
        return;
    }
    EXPECT_EQ(m.memory[c.stack[0]], 0x12);
    EXPECT_EQ(m.memory[c.stack[1]], 0x34);
    EXPECT_EQ(m.memory[c.stack[2]], c.p);  // unchanged: B is not set
}

INSTANTIATE_TEST_SUITE_P(Cases, Exec6280Interrupt, testing::ValuesIn(kInterruptCases), CaseName());

TEST(Exec6280Com, QueryInterfaceAcceptsIUnknownOnly) {
    Machine m;
    ASSERT_EQ(m.Create(), S_OK);

    void* object = nullptr;
    EXPECT_EQ(m.cpu->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(m.cpu));
    EXPECT_EQ(m.cpu->Release(), 1u);  // QueryInterface added one

    IID other = IID_IUnknown;
    // A single changed bit is the nearest miss possible, so a comparison that stopped before the
    // last byte would accept it.
    reinterpret_cast<uint8_t*>(&other)[15] ^= 1;  // the last byte; the field names differ on Windows
    // Non-null beforehand, so the null below must have been written by the refusing call.
    object = &other;
    EXPECT_EQ(m.cpu->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(m.cpu->AddRef(), 2u);  // the refusal added none
    EXPECT_EQ(m.cpu->Release(), 1u);
}

TEST(Exec6280Com, LastReleaseDestroysTheObjectAndLeavesTheCallersMemory) {
    Machine m;
    m.memory[0x4000] = 0x5A;
    ASSERT_EQ(m.Create(), S_OK);
    EXPECT_EQ(m.cpu->AddRef(), 2u);
    EXPECT_EQ(m.cpu->Release(), 1u);
    EXPECT_EQ(m.cpu->Release(), 0u);
    // The object is gone, and Machine's destructor would release it a second time if the pointer
    // stayed.
    m.cpu = nullptr;
    EXPECT_EQ(m.memory[0x4000], 0x5A);
}

// Unless the counter is changed atomically, increments from different threads can overwrite each
// other and the totals below come out short.
TEST(Exec6280Com, ReferencesTakenAndDroppedFromSeveralThreadsAreAllCounted) {
    Machine m;
    ASSERT_EQ(m.Create(), S_OK);
    constexpr int Threads = 8;
    constexpr uint32_t Each = 200000;
    // Runs one reference operation Each times on every thread and joins them all before returning,
    // so the count is settled when the caller looks at it.
    auto inParallel = [&](auto operation) {
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (uint32_t i = 0; i < Each; ++i)
                    (m.cpu->*operation)();
            });
        for (std::thread& t : threads)
            t.join();
    };
    inParallel(&IEcl6280::AddRef);
    // 8 times 200000 from the threads, one from creation and one from this call make 1600002. It
    // is an ASSERT because with a smaller count the releases below could destroy the object while
    // threads still use it.
    ASSERT_EQ(m.cpu->AddRef(), Threads * Each + 2);
    inParallel(&IEcl6280::Release);
    EXPECT_EQ(m.cpu->Release(), 1u);  // the creation's reference is left
}

}  // namespace
