#include "core/io_page.h"

#include <cstdio>

#include "core/console.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "core/scheduler.h"
#include "input/joypad.h"
#include "sound/chip_psg.h"
#include "sound/psg.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

// Bits 10-12 pick the device; bits 8-9 must be zero because no device repeats
// across the 256-byte blocks of its 1 KB area. Segment bits are ignored.
enum : uint16_t {
    IoVdc = 0x0000,
    IoVce = 0x0400,
    IoPsg = 0x0800,
    IoTimer = 0x0C00,
    IoPad = 0x1000,
    IoIrq = 0x1400,
    IoNone = 0x1800,
};

namespace {

void Log(Console& con, const char* line) {
    if (con.log.write)
        con.log.write(con.log.context, line);
}

}  // namespace

// The chip decodes only bits 10-12, so each device repeats across its 1 KB.
constexpr uint16_t IoBlock = 0x1C00;

void ReportIoError(Console& con, const char* format, uint16_t address) {
    std::snprintf(con.errorText, sizeof con.errorText, format, static_cast<unsigned>(address));
    con.machine.RunFlags |= RunFlagStop;
}

// Each device answers for its own registers; an address in its area that
// is none of them stops the run with a message naming the device.
void WriteIo(Console& con, uint16_t address, uint8_t value) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc:  // $0000: 0 select, 2 data low, 3 data high
        if (!video_write(con, address, value))
            ReportIoError(con, "Video-write-error at %4.4X", address);
        return;
    case IoVce:  // $0400: 0 control (ignored), 2-3 colour address, 4-5 colour word
        if (!dac_write(con, address, value))
            ReportIoError(con, "DAC-write-error at %4.4X", address);
        return;
    case IoPsg:  // $0800: registers 0-9
        if (!psg_write(con, address, value))
            ReportIoError(con, "PSG-error at %4.4X", address);
        return;
    case IoTimer:  // $0C00: 0 reload, 1 control
        if (port == 0x00)
            con.machine.timerReload = value & 0x7F;
        else if (port == 0x01)
            con.machine.timerControl = value & 0x01;
        else
            ReportIoError(con, "Timer-write-error at %4.4X", address);
        return;
    case IoPad: pad_write(con, address, value); return;  // $1000: one port, any address
    case IoIrq:  // $1400: 2 mask, 3 requests
        if (port == 0x02)
            con.machine.irqDisable = value;
        else if (port == 0x03)
            con.machine.irqPending = value;
        else
            ReportIoError(con, "IRQ-write-error at %4.4X", address);
        return;
    case IoNone: return;  // $1800: nothing fitted, nothing reported
    default: ReportIoError(con, "IOW-error at %4.4X", address); return;  // bits 8-9 set
    }
}

uint8_t ReadIo(Console& con, uint16_t address) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc:  // $0000: 0 status, 2 data low, 3 data high
        if (const auto value = video_read(con, address))
            return *value;
        ReportIoError(con, "Video-read-error at %4.4X", address);
        return 0;
    case IoVce:  // $0400: 2-3 colour address, 4-5 colour word
        if (const auto value = dac_read(con, address))
            return *value;
        ReportIoError(con, "DAC-read-error at %4.4X", address);
        return 0;
    case IoTimer:  // $0C00: 0 counter, 1 control
        if (port == 0x00)
            return con.machine.timerCounter;
        if (port == 0x01)
            return con.machine.timerControl;
        ReportIoError(con, "Timer-read-error at %4.4X", address);
        return 0;
    case IoPad: return pad_read(con, address);  // $1000: one port, any address
    case IoIrq:  // $1400: 2 mask, 3 requests
        if (port == 0x02)
            return con.machine.irqDisable;
        if (port == 0x03)
            return con.machine.irqPending;
        ReportIoError(con, "IRQ-read-error at %4.4X", address);
        return 0;
    case IoNone: return 0;  // $1800: nothing fitted, nothing reported
    default:  // bits 8-9 set; the PSG ($0800) is write-only, so its reads land here too
        ReportIoError(con, "IOR-error at %4.4X", address);
        return 0;
    }
}

namespace {

// Reads return the open bus, writes go nowhere; each address is named once.
uint8_t Unanswered(Console& con, uint16_t address, bool write) {
    const uint16_t offset = address & 0x1FFF;
    uint8_t& logged = con.ioOpenBus.logged[offset >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (offset & 7));
    if (logged & bit)
        return con.ioOpenBus.value;
    logged |= bit;
    if (con.ioOpenBus.lines < IoUnansweredLines) {
        char line[64];
        std::snprintf(line, sizeof line, "I/O %s at %4.4X: nothing answers (%s)\n", write ? "write" : "read",
                      static_cast<unsigned>(address), write ? "ignored" : "open bus");
        Log(con, line);
    } else if (con.ioOpenBus.lines == IoUnansweredLines) {
        Log(con, "further unanswered I/O addresses are not listed\n");
    }
    ++con.ioOpenBus.lines;
    return con.ioOpenBus.value;
}

}  // namespace

void WriteIoHardware(Console& con, uint16_t address, uint8_t value) {
    con.ioOpenBus.value = value;
    switch (address & IoBlock) {
    case IoVdc:  // A0-A1: 0 select, 2 data low, 3 data high; 1 is not a port
        if ((address & 3) == 1)
            Unanswered(con, address, true);
        else
            video_write_hardware(con, address & 3, value);
        return;
    case IoVce: {  // A0-A2: 0 control, 2-3 colour address, 4-5 colour word; 1, 6, 7 nothing
        const uint8_t port = address & 7;
        if (port == 0 || (port >= 2 && port <= 5))
            dac_write_hardware(con, port, value);
        else
            Unanswered(con, address, true);
        return;
    }
    case IoPsg: {  // A0-A3: registers 0-9
        const uint8_t reg = address & 0x0F;
        if (reg <= 9) {
            psg_write(con, reg, value);
            // At the clock of this cycle: what the frame has run so far.
            const int32_t clocks = (con.timerMark - con.machine.cycleBudget) << con.cpuClockShift;
            chip_psg_write(con.chipPsg, con.soundClocks + static_cast<uint32_t>(clocks), reg, value);
        }
        else
            Unanswered(con, address, true);
        return;
    }
    case IoTimer:  // A0: 0 reload, 1 control
        if (address & 1) {
            // The timer starts or stops at this instruction, and the pass
            // ends so the next one ends by the timer's first request.
            CatchUpTimer(con);
            SetTimerControl(con, value);
            con.machine.RunFlags |= RunFlagPassEnd;
        } else
            con.machine.timerReload = value & 0x7F;
        return;
    case IoPad: pad_write_live(con, address, value); return;  // one port over the whole block
    case IoIrq:  // A0-A1: 2 mask, 3 acknowledges the timer; 0 and 1 nothing
        switch (address & 3) {
        case 2:
            con.machine.irqDisable = value & 0x07;
            // A request let through is entered before the next instruction.
            if (con.machine.irqPending & ~con.machine.irqDisable & 0x07)
                con.machine.RunFlags |= RunFlagPassEnd;
            return;
        case 3: AcknowledgeTimer(con); return;
        default: Unanswered(con, address, true); return;
        }
    default: Unanswered(con, address, true); return;  // $1800-$1FFF: no CD-ROM or expansion fitted
    }
}

uint8_t ReadIoHardware(Console& con, uint16_t address) {
    uint8_t value;
    switch (address & IoBlock) {
    case IoVdc:  // A0-A1: 0 status, 2 data low, 3 data high; 1 is not a port
        if ((address & 3) == 1)
            return Unanswered(con, address, false);
        value = video_read_hardware(con, address & 3);
        break;
    case IoVce: {  // A0-A2: 2-3 colour address, 4-5 colour word; the rest reads nothing
        const uint8_t port = address & 7;
        if (port < 2 || port > 5)
            return Unanswered(con, address, false);
        value = *dac_read(con, port);
        break;
    }
    case IoPsg: return Unanswered(con, address, false);  // write-only
    case IoTimer:  // both addresses: the counter, bit 7 from the bus
        CatchUpTimer(con);
        value = static_cast<uint8_t>((con.machine.timerCounter & 0x7F) | (con.ioOpenBus.value & 0x80));
        break;
    case IoPad: value = pad_read(con, address); break;
    case IoIrq:  // A0-A1: 2 mask, 3 requests, in bits 0-2 with the bus above; 0 and 1 nothing
        switch (address & 3) {
        case 2: value = static_cast<uint8_t>((con.machine.irqDisable & 0x07) | (con.ioOpenBus.value & 0xF8)); break;
        case 3:
            CatchUpTimer(con);
            value = static_cast<uint8_t>((con.machine.irqPending & 0x07) | (con.ioOpenBus.value & 0xF8));
            break;
        default: return Unanswered(con, address, false);
        }
        break;
    default: return Unanswered(con, address, false);  // $1800-$1FFF
    }
    con.ioOpenBus.value = value;
    return value;
}
