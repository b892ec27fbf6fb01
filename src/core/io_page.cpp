#include "core/io_page.h"

#include <cstdio>

#include "core/host.h"
#include "core/interrupts.h"
#include "core/machine_state.h"
#include "core/scheduler.h"
#include "input/joypad.h"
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

// The chip decodes only bits 10-12, so each device repeats across its 1 KB.
constexpr uint16_t IoBlock = 0x1C00;

void ReportIoError(const char* format, uint16_t address) {
    std::snprintf(errorText, sizeof errorText, format, static_cast<unsigned>(address));
    machine.RunFlags |= RunFlagStop;
}

// Each device answers for its own registers; an address in its area that
// is none of them stops the run with a message naming the device.
void WriteIo(uint16_t address, uint8_t value) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc:  // $0000: 0 select, 2 data low, 3 data high
        if (!video_write(address, value))
            ReportIoError("Video-write-error at %4.4X", address);
        return;
    case IoVce:  // $0400: 0 control (ignored), 2-3 colour address, 4-5 colour word
        if (!dac_write(address, value))
            ReportIoError("DAC-write-error at %4.4X", address);
        return;
    case IoPsg:  // $0800: registers 0-9
        if (!psg_write(address, value))
            ReportIoError("PSG-error at %4.4X", address);
        return;
    case IoTimer:  // $0C00: 0 reload, 1 control
        if (port == 0x00)
            machine.timerReload = value & 0x7F;
        else if (port == 0x01)
            machine.timerControl = value & 0x01;
        else
            ReportIoError("Timer-write-error at %4.4X", address);
        return;
    case IoPad: pad_write(address, value); return;  // $1000: one port, any address
    case IoIrq:  // $1400: 2 mask, 3 requests
        if (port == 0x02)
            machine.irqDisable = value;
        else if (port == 0x03)
            machine.irqPending = value;
        else
            ReportIoError("IRQ-write-error at %4.4X", address);
        return;
    case IoNone: return;  // $1800: nothing fitted, nothing reported
    default: ReportIoError("IOW-error at %4.4X", address); return;  // bits 8-9 set
    }
}

uint8_t ReadIo(uint16_t address) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc:  // $0000: 0 status, 2 data low, 3 data high
        if (const auto value = video_read(address))
            return *value;
        ReportIoError("Video-read-error at %4.4X", address);
        return 0;
    case IoVce:  // $0400: 2-3 colour address, 4-5 colour word
        if (const auto value = dac_read(address))
            return *value;
        ReportIoError("DAC-read-error at %4.4X", address);
        return 0;
    case IoTimer:  // $0C00: 0 counter, 1 control
        if (port == 0x00)
            return machine.timerCounter;
        if (port == 0x01)
            return machine.timerControl;
        ReportIoError("Timer-read-error at %4.4X", address);
        return 0;
    case IoPad: return pad_read(address);  // $1000: one port, any address
    case IoIrq:  // $1400: 2 mask, 3 requests
        if (port == 0x02)
            return machine.irqDisable;
        if (port == 0x03)
            return machine.irqPending;
        ReportIoError("IRQ-read-error at %4.4X", address);
        return 0;
    case IoNone: return 0;  // $1800: nothing fitted, nothing reported
    default:  // bits 8-9 set; the PSG ($0800) is write-only, so its reads land here too
        ReportIoError("IOR-error at %4.4X", address);
        return 0;
    }
}

namespace {

// Reads return the open bus, writes go nowhere; each address is named once.
uint8_t Unanswered(uint16_t address, bool write) {
    const uint16_t offset = address & 0x1FFF;
    uint8_t& logged = ioOpenBus.logged[offset >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (offset & 7));
    if (logged & bit)
        return ioOpenBus.value;
    logged |= bit;
    if (ioOpenBus.lines < IoUnansweredLines) {
        char line[64];
        std::snprintf(line, sizeof line, "I/O %s at %4.4X: nothing answers (%s)\n", write ? "write" : "read",
                      static_cast<unsigned>(address), write ? "ignored" : "open bus");
        HostDebugLog(line);
    } else if (ioOpenBus.lines == IoUnansweredLines) {
        HostDebugLog("further unanswered I/O addresses are not listed\n");
    }
    ++ioOpenBus.lines;
    return ioOpenBus.value;
}

}  // namespace

void WriteIoHardware(uint16_t address, uint8_t value) {
    ioOpenBus.value = value;
    switch (address & IoBlock) {
    case IoVdc:  // A0-A1: 0 select, 2 data low, 3 data high; 1 is not a port
        if ((address & 3) == 1)
            Unanswered(address, true);
        else
            video_write_hardware(address & 3, value);
        return;
    case IoVce: {  // A0-A2: 0 control, 2-3 colour address, 4-5 colour word; 1, 6, 7 nothing
        const uint8_t port = address & 7;
        if (port == 0 || (port >= 2 && port <= 5))
            dac_write_hardware(port, value);
        else
            Unanswered(address, true);
        return;
    }
    case IoPsg: {  // A0-A3: registers 0-9
        const uint8_t reg = address & 0x0F;
        if (reg <= 9)
            psg_write(reg, value);
        else
            Unanswered(address, true);
        return;
    }
    case IoTimer:  // A0: 0 reload, 1 control
        if (address & 1) {
            // The timer starts or stops at this instruction, and the pass
            // ends so the next one ends by the timer's first request.
            CatchUpTimer();
            SetTimerControl(value);
            machine.RunFlags |= RunFlagPassEnd;
        } else
            machine.timerReload = value & 0x7F;
        return;
    case IoPad: pad_write_live(address, value); return;  // one port over the whole block
    case IoIrq:  // A0-A1: 2 mask, 3 acknowledges the timer; 0 and 1 nothing
        switch (address & 3) {
        case 2:
            machine.irqDisable = value & 0x07;
            // A request let through is entered before the next instruction.
            if (machine.irqPending & ~machine.irqDisable & 0x07)
                machine.RunFlags |= RunFlagPassEnd;
            return;
        case 3: AcknowledgeTimer(); return;
        default: Unanswered(address, true); return;
        }
    default: Unanswered(address, true); return;  // $1800-$1FFF: no CD-ROM or expansion fitted
    }
}

uint8_t ReadIoHardware(uint16_t address) {
    uint8_t value;
    switch (address & IoBlock) {
    case IoVdc:  // A0-A1: 0 status, 2 data low, 3 data high; 1 is not a port
        if ((address & 3) == 1)
            return Unanswered(address, false);
        value = video_read_hardware(address & 3);
        break;
    case IoVce: {  // A0-A2: 2-3 colour address, 4-5 colour word; the rest reads nothing
        const uint8_t port = address & 7;
        if (port < 2 || port > 5)
            return Unanswered(address, false);
        value = *dac_read(port);
        break;
    }
    case IoPsg: return Unanswered(address, false);  // write-only
    case IoTimer:  // both addresses: the counter, bit 7 from the bus
        CatchUpTimer();
        value = static_cast<uint8_t>((machine.timerCounter & 0x7F) | (ioOpenBus.value & 0x80));
        break;
    case IoPad: value = pad_read(address); break;
    case IoIrq:  // A0-A1: 2 mask, 3 requests, in bits 0-2 with the bus above; 0 and 1 nothing
        switch (address & 3) {
        case 2: value = static_cast<uint8_t>((machine.irqDisable & 0x07) | (ioOpenBus.value & 0xF8)); break;
        case 3:
            CatchUpTimer();
            value = static_cast<uint8_t>((machine.irqPending & 0x07) | (ioOpenBus.value & 0xF8));
            break;
        default: return Unanswered(address, false);
        }
        break;
    default: return Unanswered(address, false);  // $1800-$1FFF
    }
    ioOpenBus.value = value;
    return value;
}
