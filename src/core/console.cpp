/*
 * Sets up one console, steps it a frame at a time and hands its results to the host. Construction
 * prepares memory and devices, while the CPU reset is a separate call. RunFrame leaves picture and
 * sound in the console's own buffers, and LastFrame and LastSound return views into them, which
 * the next RunFrame may overwrite.
 */
#include "core/console.h"

#include <cstdio>

#include "core/cartridge.h"
#include "core/interrupts.h"
#include "core/machine_rules.h"
#include "core/memory_map.h"
#include "sound/psg.h"
#include "video/vdc.h"

Console::Console(const ConsoleOptions& chosen) : options(chosen) {
    pad.JoypadMode = options.analog ? PadAnalog : 0;
    pad.region = options.region;
    InitMemoryMap(*this);
    video_reset(*this);
    psg_reset(*this);
    sprites_reset(*this);
}

// A console that never held a cartridge is fine here: its page pointer is null, which free
// accepts.
Console::~Console() { FreeCartridge(*this); }

void ResetConsole(Console& con) {
    ResetCpu(con);
    SelectMachineRules(con, con.options.rules);
}

// A frame handed over still has the rest of its line to run, stop or not.
void RunFrame(Console& con) {
    con.loopMark.period = 0;
    if (con.frameHandedOver || !Stopped(con))
        con.rules->runScanlines(con);
    if (con.rules->rules != Rules::Chip)
        return;
    // Cleared first, so a run that stops mid-frame reports no sound instead of repeating the last;
    // soundClocks then carries over.
    con.soundFrames = 0;
    if (con.frameHandedOver) {
        con.soundFrames = static_cast<uint32_t>(
            chip_psg_end_frame(con.chipPsg, con.soundClocks, con.sound, ChipPsgMaxFrameSamples));
        con.soundClocks = 0;
    }
}

FrameSound LastSound(const Console& con) {
    if (con.rules->rules != Rules::Chip)
        return {{}, 0};
    // Each sample frame is a left and right pair, so 700 frames span 1400 values.
    return {{con.sound, 2 * size_t{con.soundFrames}}, ChipPsgOutputRate};
}

bool Stopped(const Console& con) { return (con.machine.RunFlags & (RunFlagIllegal | RunFlagTrap | RunFlagStop)) != 0; }

std::string StopMessage(const Console& con) {
    std::string text;
    // The 16 spare bytes cover " at ", four hex digits and the newline.
    char line[ErrorTextSize + 16];
    if (con.machine.RunFlags & RunFlagIllegal) {
        std::snprintf(line, sizeof line, "Illegal opcode at %4.4X\n", con.machine.PC);
        text += line;
    }
    if (con.machine.RunFlags & RunFlagStop) {
        std::snprintf(line, sizeof line, "%s at %4.4X\n", con.errorText, con.machine.PC);
        text += line;
    }
    return text;
}

FramePicture LastFrame(const Console& con) {
    if (con.rules->rules == Rules::Chip)
        return {con.hwShape.shown, FrameLines, HwLineStride, &con.frameBuffer.hw.lines[0][FramePictureLeft]};
    // This width follows the register as it stands at the call.
    return {DisplayWidth(con.vdc.registers[VdcRegDisplayWidth]), FrameLines, FrameLineBytes,
            &con.frameBuffer.lines[0][FramePictureLeft]};
}

uint8_t* PictureRow(Console& con, int line) {
    return con.rules->rules == Rules::Chip ? &con.frameBuffer.hw.lines[line][FramePictureLeft]
                                           : &con.frameBuffer.lines[line][FramePictureLeft];
}

void SetInput(Console& con, const FrameInput& input) { con.input = input; }

std::span<uint8_t> BackupRam(Console& con) { return con.bramPage; }

std::span<uint8_t> SystemRam(Console& con) { return {con.ramBlock, PageSize}; }
