#include "core/io_page.h"

#include <cstdio>

#include "core/machine_state.h"
#include "input/joypad.h"
#include "sound/psg.h"
#include "video/vce.h"
#include "video/vdc.h"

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

void ReportIoError(const char* format, uint16_t address) {
    std::snprintf(errorText, sizeof errorText, format, static_cast<unsigned>(address));
    machine.RunFlags |= RunFlagStop;
}

void WriteIo(uint16_t address, uint8_t value) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc: video_write(address, value); return;
    case IoVce: dac_write(address, value); return;
    case IoPsg: psg_write(address, value); return;
    case IoTimer:
        if (port == 0x00)
            machine.timerReload = value & 0x7F;
        else if (port == 0x01)
            machine.timerControl = value & 0x01;
        else
            ReportIoError("Timer-write-error at %4.4X", address);
        return;
    case IoPad: pad_write(address, value); return;
    case IoIrq:
        if (port == 0x02)
            machine.irqDisable = value;
        else if (port == 0x03)
            machine.irqPending = value;
        else
            ReportIoError("IRQ-write-error at %4.4X", address);
        return;
    case IoNone: return;
    default: ReportIoError("IOW-error at %4.4X", address); return;
    }
}

uint8_t ReadIo(uint16_t address) {
    const uint8_t port = address & 0xFF;
    switch (address & 0x1F00) {
    case IoVdc: return video_read(address);
    case IoVce: return dac_read(address);
    case IoTimer:
        if (port == 0x00)
            return machine.timerCounter;
        if (port == 0x01)
            return machine.timerControl;
        ReportIoError("Timer-read-error at %4.4X", address);
        return 0;
    case IoPad: return pad_read(address);
    case IoIrq:
        if (port == 0x02)
            return machine.irqDisable;
        if (port == 0x03)
            return machine.irqPending;
        ReportIoError("IRQ-read-error at %4.4X", address);
        return 0;
    case IoNone: return 0;
    default:  // the PSG is write-only, so its reads land here too
        ReportIoError("IOR-error at %4.4X", address);
        return 0;
    }
}
