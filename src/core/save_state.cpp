#include "core/save_state.h"

#include "core/console.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/cpu.h"
#include "core/cpu_core.h"
#include "core/interrupts.h"
#include "core/io_page.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/scheduler.h"
#include "input/joypad.h"
#include "sound/chip_psg.h"
#include "sound/psg.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

// The file, little-endian throughout:
//   header   "ORBKSTAT", u32 format version, u32 cartridge CRC32, u8 rules
//            (0 described, 1 the chip's), 3 zero bytes, u32 payload length
//   payload  the records below, field by field, in the order of Fields, the
//            picture, and under the chip's rules the chip's PSG (chip_psg_save)
//   trailer  u32 CRC32 of everything before it
//
// Left out on purpose: the backup RAM (a state must not undo a game saved to
// "bram.bin" since), the cartridge (named by its CRC32), and everything
// worked out from what is saved: the pattern cache, the pixel bytes, pair
// tables and palette pixels of the colours, the sprites' line lists, the zero-page pointers.
// A state is taken and put back inside the frame presenter, so the
// scheduler's position is the end of a frame's last line in both.

namespace {

// A record that grows or shrinks needs its fields below and a new version.
static_assert(sizeof(MachineState) == 28);
static_assert(sizeof(VdcState) == 2 * VramWords + 2 * VdcRegisters + 20);
static_assert(sizeof(VdcHardware) == 14);
static_assert(sizeof(VceState) == 10048);
static_assert(sizeof(SpriteTable) == 4 * 2 * SpriteCount);
static_assert(sizeof(PsgChannel) == 48);
static_assert(sizeof(PsgState) == 8 + PsgChannels * sizeof(PsgChannel));
static_assert(sizeof(PadState) == 8);  // region comes from the options, not the state
static_assert(sizeof(IoOpenBus) == 1 + 0x2000 / 8 + 3 + 4);

constexpr uint8_t Magic[8] = {'O', 'R', 'B', 'K', 'S', 'T', 'A', 'T'};
constexpr size_t HeaderSize = 24;
constexpr size_t TrailerSize = 4;
// The picture's columns a state keeps: the described picture's widest, or
// the chip's.
constexpr int PictureWidth(bool hardware) { return hardware ? HwPictureMaxWidth : MaxDisplayWidth; }

// The stop bits end the run that is going on; they never travel with a state.
constexpr uint16_t RunStopBits = RunFlagIllegal | RunFlagTrap | RunFlagStop;
// SaveMachineState masks out just the stop bits, while Plausible refuses any bit not listed here.
// A new RunFlags bit that can be set at a save must therefore be added to one of the two masks.
constexpr uint16_t RunSavedBits = RunFlagLineDone | RunFlagPassEnd;

// Relaxed access keeps each atomic value whole but promises other threads no order between one
// field and the next.
constexpr auto relaxed = std::memory_order_relaxed;

// Slicing by eight: table s gives the CRC of a byte followed by s zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrcTables() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    // The CRC is the reflected form: bits leave at the low end. For i = 128 seven shifts bring the
    // bit down to 1, and the eighth leaves the polynomial itself, so t[0][128] is 0xEDB88320.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Each step feeds one more zero byte to the result of table s - 1, so s has to run upwards.
    // Table 0 must be complete first, because any of its entries may be looked up.
    for (uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}
// Computed at compile time, so the tables cost nothing at start-up and are ready before any other
// initialiser runs.
constexpr auto CrcTables = MakeCrcTables();

// Everything a state holds, as a place to stage a load before it is committed.
struct Image {
    MachineState machine;
    int32_t timerClocksLeft;
    int cpuClockShift, cpuClockShiftNext;
    uint8_t tmaLatch;
    int32_t lineClocksLeft, timerMark;
    uint8_t openBus;
    uint8_t ram[RamPages * PageSize];
    uint8_t scratch[PageSize];
    VdcState vdc;
    VdcHardware vdcHw;
    VceState vce;
    SpriteTable sprites;
    PsgState psg;
    PadState pad;
    uint8_t switchedIn;  // under the chip's rules only
    uint8_t picture[FrameLines][HwPictureMaxWidth];
};

// The live records, seen through the same names as an Image.
struct Live {
    explicit Live(Console& con)
        : machine(con.machine), timerClocksLeft(con.timerClocksLeft), cpuClockShift(con.cpuClockShift),
          cpuClockShiftNext(con.cpuClockShiftNext), tmaLatch(con.tmaLatch), lineClocksLeft(con.lineClocksLeft),
          timerMark(con.timerMark), openBus(con.ioOpenBus.value), ram(con.ramBlock), scratch(con.scratchPage),
          vdc(con.vdc), vdcHw(con.vdcHw), vce(con.vce), sprites(con.spriteTable), psg(con.psg), pad(con.pad),
          switchedIn(con.cartridge.switchedIn) {}
    MachineState& machine;
    int32_t& timerClocksLeft;
    int& cpuClockShift;
    int& cpuClockShiftNext;
    uint8_t& tmaLatch;
    int32_t& lineClocksLeft;
    int32_t& timerMark;
    uint8_t& openBus;
    uint8_t (&ram)[RamPages * PageSize];
    uint8_t (&scratch)[PageSize];
    VdcState& vdc;
    VdcHardware& vdcHw;
    VceState& vce;
    SpriteTable& sprites;
    PsgState& psg;
    PadState& pad;
    uint8_t& switchedIn;
};

// Writes at a pointer that moves on with each field. It does not know where the buffer ends, so
// the caller must have sized it from PayloadSize beforehand.
class Writer {
public:
    explicit Writer(uint8_t* p) : p_(p) {}
    void u8(uint8_t v) { *p_++ = v; }
    void u16(uint16_t v) {
        // Low byte first whatever the host's order: 0x1234 is stored as 34 12.
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void Field(uint8_t& v) { u8(v); }
    void Field(uint16_t& v) { u16(v); }
    void Field(uint32_t& v) { u32(v); }
    void Field(int32_t& v) { u32(static_cast<uint32_t>(v)); }
    void Field(bool& v) { u8(v ? 1 : 0); }
    // Has its own name because Field would take an int as a 32-bit value. Just the low byte is
    // kept, which is enough for the clock shifts it is used on.
    void Small(int& v) { u8(static_cast<uint8_t>(v)); }
    void Field(std::atomic<uint8_t>& v) { u8(v.load(relaxed)); }
    void Field(std::atomic<uint32_t>& v) { u32(v.load(relaxed)); }
    void Bytes(uint8_t* data, size_t n) {
        std::memcpy(p_, data, n);
        p_ += n;
    }
    void Words(uint16_t* data, size_t n) {
        // On a little-endian host the words already lie in memory as the file wants them, so the
        // whole array, VRAM included, goes in one copy.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p_, data, 2 * n);
            p_ += 2 * n;
        } else {
            for (size_t i = 0; i < n; ++i)
                u16(data[i]);
        }
    }
    uint8_t* position() const { return p_; }

private:
    uint8_t* p_;
};

// The mirror of Writer: each method must take exactly as many bytes as its counterpart puts down,
// or all later fields shift. The caller checks the length before the first read.
class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    uint8_t u8() { return *p_++; }
    uint16_t u16() {
        // The low half is read in a statement of its own, since | does not say which of its
        // operands is evaluated first.
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }
    void Field(uint8_t& v) { v = u8(); }
    void Field(uint16_t& v) { v = u16(); }
    void Field(uint32_t& v) { v = u32(); }
    void Field(int32_t& v) { v = static_cast<int32_t>(u32()); }
    // Anything but 0 and 1 is damage.
    void Field(bool& v) {
        const uint8_t b = u8();
        v = b != 0;
        // A byte of 2 gives true but clears valid_. Nothing sets it again, so one check after the
        // last field covers every bool.
        valid_ &= b <= 1;
    }
    void Small(int& v) { v = u8(); }
    void Field(std::atomic<uint8_t>& v) { v.store(u8(), relaxed); }
    void Field(std::atomic<uint32_t>& v) { v.store(u32(), relaxed); }
    void Bytes(uint8_t* data, size_t n) {
        std::memcpy(data, p_, n);
        p_ += n;
    }
    void Words(uint16_t* data, size_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(data, p_, 2 * n);
            p_ += 2 * n;
        } else {
            for (size_t i = 0; i < n; ++i)
                data[i] = u16();
        }
    }
    bool valid() const { return valid_; }

private:
    const uint8_t* p_;
    bool valid_ = true;
};

// The payload's layout: one list for writing and reading. The picture is
// kept apart, because the live one sits inside the frame buffer's lines.
template <typename Io, typename M>
void Fields(Io& io, M& m, bool hardware) {
    MachineState& c = m.machine;
    io.Field(c.A), io.Field(c.X), io.Field(c.Y), io.Field(c.S), io.Field(c.P);
    io.Field(c.PC);
    io.Field(c.cycleBudget);
    io.Field(c.RunFlags);
    io.Bytes(c.mpr, sizeof c.mpr);
    io.Field(c.irqDisable), io.Field(c.irqPending);
    io.Field(c.timerReload), io.Field(c.timerCounter), io.Field(c.timerControl);
    io.Field(m.timerClocksLeft);
    io.Small(m.cpuClockShift), io.Small(m.cpuClockShiftNext);
    io.Field(m.tmaLatch);
    io.Field(m.lineClocksLeft), io.Field(m.timerMark);
    io.Field(m.openBus);

    io.Bytes(m.ram, sizeof m.ram);
    io.Bytes(m.scratch, sizeof m.scratch);

    VdcState& v = m.vdc;
    io.Words(v.vram, VramWords);
    io.Words(v.registers, VdcRegisters);
    io.Field(v.selected), io.Field(v.increment);
    io.Field(v.bat_width_shift), io.Field(v.bat_width_mask), io.Field(v.bat_height_mask);
    io.Field(v.status), io.Field(v.bg_row_counter), io.Field(v.line_counter);
    VdcHardware& h = m.vdcHw;
    io.Field(h.frameLine), io.Field(h.frameLines), io.Field(h.windowStart), io.Field(h.windowEnd);
    io.Field(h.raster), io.Field(h.readBuffer), io.Field(h.events), io.Field(h.satbPending);

    io.Field(m.vce.control);
    io.Field(m.vce.colour_address);
    io.Words(m.vce.colours, VceColours);

    SpriteTable& s = m.sprites;
    io.Words(s.sprite_y, SpriteCount), io.Words(s.sprite_x, SpriteCount);
    io.Words(s.sprite_pattern, SpriteCount), io.Words(s.sprite_attr, SpriteCount);

    PsgState& p = m.psg;
    io.Field(p.psg_selected), io.Field(p.psg_enable_mask), io.Field(p.main_left), io.Field(p.main_right);
    for (PsgChannel& ch : p.channels) {
        io.Field(ch.period), io.Field(ch.wave_index), io.Field(ch.control);
        io.Field(ch.balance_left), io.Field(ch.balance_right), io.Field(ch.volume);
        for (std::atomic<uint8_t>& sample : ch.wave)
            io.Field(sample);
        io.Field(ch.noise), io.Field(ch.phase), io.Field(ch.step);
    }

    io.Field(m.pad.JoypadMode), io.Field(m.pad.pad_nibble), io.Field(m.pad.pad_mask);
    // The chip's loader switches the banks of large cards.
    if (hardware)
        io.Field(m.switchedIn);
}

// The payload's size: the bytes Fields writes. Every field is written at its
// own size (bool and the atomics included).
struct Counter {
    size_t n = 0;
    template <typename T>
    void Field(T&) {
        n += sizeof(T);
    }
    // Counts one, not sizeof(int), to match the single byte Writer and Reader move.
    void Small(int&) { n += 1; }
    void Bytes(uint8_t*, size_t k) { n += k; }
    void Words(uint16_t*, size_t k) { n += 2 * k; }
};

size_t PayloadSize(bool hardware) {
    static const auto fields = [](bool chip) {
        const auto image = std::make_unique<Image>();
        Counter counter;
        Fields(counter, *image, chip);
        return counter.n;
    };
    static const size_t described = fields(false), chip = fields(true);
    return (hardware ? chip + ChipPsgStateBytes : described) + size_t{FrameLines} * PictureWidth(hardware);
}

// Version 2 kept no chip PSG.
size_t PayloadSize(bool hardware, uint32_t version) {
    return PayloadSize(hardware) - (hardware && version < 3 ? ChipPsgStateBytes : 0);
}

// Serves the header and trailer, whose fields sit at fixed offsets; going byte by byte makes host
// order and alignment irrelevant.
void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as a plain int,
// would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool HardwareRules(const Console& con) { return con.rules->rules == Rules::Chip; }

// Values the machine could never hold, which would send an index astray.
bool Plausible(const Image& m, bool hardware) {
    const MachineState& c = m.machine;
    if ((c.RunFlags & ~RunSavedBits) != 0)
        return false;
    if (c.cycleBudget < -(1 << 22) || c.cycleBudget > (1 << 12))
        return false;
    if (m.timerClocksLeft < -(1 << 24) || m.timerClocksLeft > TimerPrescale)
        return false;
    for (int shift : {m.cpuClockShift, m.cpuClockShiftNext})
        if (shift != 0 && shift != LowSpeedShift)
            return false;
    if (m.lineClocksLeft < 0 || m.lineClocksLeft >= (1 << LowSpeedShift))
        return false;

    const VdcState& v = m.vdc;
    if (v.selected >= VdcRegisters || v.bat_width_shift > 4 || v.line_counter > VblankLine + 1)
        return false;
    const VdcHardware& h = m.vdcHw;
    // The described rules never read the chip's frame record.
    if (hardware) {
        if (h.frameLines != HwFrameLines && h.frameLines != HwLongFrameLines)
            return false;
        if (h.frameLine > h.frameLines || h.windowStart > h.windowEnd || h.windowEnd > h.frameLines ||
            h.raster > 0x3FF || m.switchedIn > 3)
            return false;
    }
    if (m.vce.colour_address > VceAddressMask)
        return false;

    const PsgState& p = m.psg;
    if (p.psg_selected >= PsgChannels)
        return false;
    for (const PsgChannel& ch : p.channels) {
        if (ch.period > 0x0FFF || ch.wave_index >= PsgWaveSamples || ch.volume.load(relaxed) > PsgControlVolume)
            return false;
        if (ch.phase.load(relaxed) >= PsgPhaseWrap || ch.step.load(relaxed) > PsgPhaseWrap)
            return false;
        for (const std::atomic<uint8_t>& sample : ch.wave)
            if (sample.load(relaxed) > 0x1F)
                return false;
    }
    return m.pad.JoypadMode <= PadModeHeld && m.pad.pad_nibble <= 0x0F && m.pad.pad_mask <= 0x0F;
}

// The state is in place; what is worked out from it follows.
void Rebuild(Console& con, bool hardware) {
    for (int i = 0; i < VceColours; ++i)
        con.vce.colour_index[i] = static_cast<uint8_t>(con.vce.colours[i] >> 1);
    palette_pairs_rebuild_all(con, hardware);
    pattern_cache_rebuild(con);
    if (hardware)
        sprite_lines_rebuild_hardware(con);
    else
        sprite_lines_rebuild(con);
    MapZeroPage(con);
}

void Commit(Console& con, const Image& m) {
    const uint16_t stop = con.machine.RunFlags & RunStopBits;
    con.machine = m.machine;
    con.machine.RunFlags = static_cast<uint16_t>(m.machine.RunFlags | stop);
    con.timerClocksLeft = m.timerClocksLeft;
    con.cpuClockShift = m.cpuClockShift;
    con.cpuClockShiftNext = m.cpuClockShiftNext;
    con.tmaLatch = m.tmaLatch;
    con.lineClocksLeft = m.lineClocksLeft;
    con.timerMark = m.timerMark;
    con.ioOpenBus.value = m.openBus;
    std::memcpy(con.ramBlock, m.ram, sizeof con.ramBlock);
    std::memcpy(con.scratchPage, m.scratch, sizeof con.scratchPage);
    con.vdc = m.vdc;
    con.vdcHw = m.vdcHw;
    con.vce.control = m.vce.control;
    con.vce.colour_address = m.vce.colour_address;
    std::memcpy(con.vce.colours, m.vce.colours, sizeof con.vce.colours);
    con.spriteTable = m.sprites;

    con.psg.psg_selected = m.psg.psg_selected;
    con.psg.psg_enable_mask = m.psg.psg_enable_mask;
    con.psg.main_left = m.psg.main_left;
    con.psg.main_right = m.psg.main_right;
    for (int k = 0; k < PsgChannels; ++k) {
        const PsgChannel& from = m.psg.channels[k];
        PsgChannel& to = con.psg.channels[k];
        to.period = from.period;
        to.wave_index = from.wave_index;
        to.balance_left = from.balance_left;
        to.balance_right = from.balance_right;
        to.noise = from.noise;
        // Volume before control, as a register write orders them for the mixer.
        to.volume.store(from.volume.load(relaxed), relaxed);
        to.control.store(from.control.load(relaxed), relaxed);
        for (int i = 0; i < PsgWaveSamples; ++i)
            to.wave[i].store(from.wave[i].load(relaxed), relaxed);
        to.phase.store(from.phase.load(relaxed), relaxed);
        to.step.store(from.step.load(relaxed), relaxed);
    }
    con.pad = m.pad;
    const bool hardware = HardwareRules(con);
    if (hardware)
        SelectSwitchedPart(con, m.switchedIn);
    for (int line = 0; line < FrameLines; ++line)
        std::memcpy(PictureRow(con, line), m.picture[line], PictureWidth(hardware));
}

}  // namespace

// The standard CRC-32, with start value and result inverted. Empty input gives 0, and the nine
// characters "123456789" give 0xCBF43926, eight of them through the first loop and one through the
// second.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    const auto word = [](const uint8_t* q) {
        return static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 | static_cast<uint32_t>(q[2]) << 16 |
               static_cast<uint32_t>(q[3]) << 24;
    };
    for (; n >= 8; n -= 8, p += 8) {
        // The running CRC is four bytes wide, so it mixes with the first four bytes only.
        const uint32_t low = crc ^ word(p), high = word(p + 4);
        // The table number is how many bytes of the block still follow: seven after the first
        // byte, hence table 7, and none after the last, hence table 0.
        crc = CrcTables[7][low & 0xFF] ^ CrcTables[6][low >> 8 & 0xFF] ^ CrcTables[5][low >> 16 & 0xFF] ^
              CrcTables[4][low >> 24] ^ CrcTables[3][high & 0xFF] ^ CrcTables[2][high >> 8 & 0xFF] ^
              CrcTables[1][high >> 16 & 0xFF] ^ CrcTables[0][high >> 24];
    }
    // The zero to seven bytes left over go through table 0 singly.
    for (; n > 0; --n, ++p)
        crc = CrcTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t CartridgeCrc32(Console& con) { return con.cartridge.crc32; }

void SaveMachineState(Console& con, std::vector<uint8_t>& out) {
    const size_t payload = PayloadSize(HardwareRules(con));
    out.resize(HeaderSize + payload + TrailerSize);
    uint8_t* const p = out.data();
    std::memcpy(p, Magic, sizeof Magic);
    Put32(p + 8, StateFormatVersion);
    Put32(p + 12, CartridgeCrc32(con));
    p[16] = HardwareRules(con) ? 1 : 0;
    p[17] = p[18] = p[19] = 0;
    Put32(p + 20, static_cast<uint32_t>(payload));

    Live live{con};
    const uint16_t runFlags = con.machine.RunFlags;
    con.machine.RunFlags &= static_cast<uint16_t>(~RunStopBits);
    Writer writer(p + HeaderSize);
    Fields(writer, live, HardwareRules(con));
    con.machine.RunFlags = runFlags;
    for (int line = 0; line < FrameLines; ++line)
        writer.Bytes(PictureRow(con, line), PictureWidth(HardwareRules(con)));
    if (HardwareRules(con))
        chip_psg_save(con.chipPsg, p + HeaderSize + payload - ChipPsgStateBytes);

    const size_t body = HeaderSize + payload;
    Put32(p + body, Crc32({p, body}));
}

bool LoadMachineState(Console& con, std::span<const uint8_t> bytes, std::string& error) {
    const uint8_t* const p = bytes.data();
    const size_t size = bytes.size();
    const size_t magicSeen = size < sizeof Magic ? size : sizeof Magic;
    if (magicSeen > 0 && std::memcmp(p, Magic, magicSeen) != 0) {
        error = "Not an Orbek state file";
        return false;
    }
    if (size < HeaderSize) {
        error = "State file is truncated";
        return false;
    }
    const uint32_t version = Get32(p + 8);
    if (version > StateFormatVersion) {
        error = "State file is from a newer version of Orbek";
        return false;
    }
    // Versions 1 and 2 differ only in what the chip's rules keep.
    if (version < 2 && !(version == 1 && p[16] == 0)) {
        error = "State file is from an older version of Orbek";
        return false;
    }
    // The payload's size follows the rules the state was saved under, so a
    // state of the other rules is told as such below, not as damaged.
    const size_t payload = Get32(p + 20);
    if (payload != PayloadSize(false) && payload != PayloadSize(true, version)) {
        error = "State file is damaged";
        return false;
    }
    const size_t body = HeaderSize + payload;
    if (size < body + TrailerSize) {
        error = "State file is truncated";
        return false;
    }
    if (size > body + TrailerSize || Get32(p + body) != Crc32({p, body}) || p[16] > 1 || p[17] != 0 ||
        p[18] != 0 || p[19] != 0) {
        error = "State file is damaged";
        return false;
    }
    if (Get32(p + 12) != CartridgeCrc32(con)) {
        error = "State is for another cartridge";
        return false;
    }
    const bool hardware = HardwareRules(con);
    if ((p[16] == 1) != hardware) {
        error = hardware ? "State was saved without Hardware Mode; turn it off to load it"
                         : "State was saved in Hardware Mode; turn it on to load it";
        return false;
    }
    if (payload != PayloadSize(hardware, version)) {
        error = "State file is damaged";
        return false;
    }

    // Kept between loads: it is as large as the state.
    static Image staging;
    Reader reader(p + HeaderSize);
    Fields(reader, staging, hardware);
    for (auto& line : staging.picture)
        reader.Bytes(line, PictureWidth(hardware));
    if (!reader.valid() || !Plausible(staging, hardware)) {
        error = "State file is damaged";
        return false;
    }
    // The chip's PSG checks its bytes and takes them only when they are whole.
    const bool chipPsgKept = hardware && version >= 3;
    if (chipPsgKept && !chip_psg_load(con.chipPsg, p + body - ChipPsgStateBytes, ChipPsgStateBytes)) {
        error = "State file is damaged";
        return false;
    }
    Commit(con, staging);
    if (hardware && !chipPsgKept)
        chip_psg_reset(con.chipPsg);
    con.soundClocks = 0;
    Rebuild(con, hardware);
    if (hardware) {
        vdc_picture_shape_hardware(con);
        con.hwShape.shown = con.hwShape.width;
    }
    error.clear();
    return true;
}
