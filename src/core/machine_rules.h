// The two sets of rules a run can follow: the console as this program has
// always described it (the default), or the real chips' behaviour ("-hw"),
// which programs from today's homebrew toolchains rely on. The choice is made
// once, at reset, by pointing the console's RuleSet at one of the two below,
// which hold the I/O decoder and the scanline loop; no hot path asks which
// rules are in force.
//
// What the chip's rules change, each in one place:
//   ReadIoHardware, WriteIoHardware (io_page.cpp)
//       each device answers its whole 1 KB block (VDC by A0-A1, VCE by A0-A2,
//       PSG by A0-A3, timer by A0, interrupt controller by A0-A1); what
//       nothing answers reads as the open bus and ignores writes, logged once
//       per address; nothing stops the run
//   ExecuteLineHardware (cpu.cpp)
//       the interpreter instantiated a second time with the chip's CPU rules
//       (Rules::Chip in cpu_core.h): zero page and stack through MPR1, 8-bit
//       zero-page wraps, T mode, PHP/BRK/RTI/PLP, decimal flags, TSB/TRB
//       flags, TMA, undefined opcodes (0x0B too) as no-ops, block moves, CSL/CSH and
//       the chip's cycles (chipCycleTable); ST0, ST1 and ST2 through
//       vdc_select_hardware, vdc_write_low_hardware, vdc_write_high_hardware;
//       CLI, PLP, RTI and the mask end the pass when they let a request through
//   RunScanlinesHardware (scheduler.cpp)
//       455 clocks a line at the CPU's speed; the timer counts the clocks run
//       (RunTimer); requests are taken by the chip's priority while the mask
//       holds them back (TakeUnmaskedInterrupt), entered as the chip does
//       (EnterInterruptChip); IRQ1 stays until the VDC status is read
//   render_line_hardware (renderer.cpp), vdc_frame_line_hardware (vdc_hardware.cpp)
//       the frame of 262 or 263 lines with the display window the vertical
//       registers place; the table DMA at the start of the blank
//   vdc_picture_shape_hardware, vdc_window_hardware (vdc_hardware.cpp), LastFrame
//       a picture 256 to 512 pixels wide by the dot clock and the horizontal
//       registers, the window where HSW and HDS put it, the overscan colour
//       (entry 0x100) around it
//   vdc_line_events_hardware (vdc_hardware.cpp)   status bits latched until
//       the status is read, IRQ1 latched whatever the mask
//   video_read_hardware, video_write_hardware (vdc_hardware.cpp)   the read
//       buffer, the VRAM DMA, registers that do not exist ignored
//   dac_write_hardware (vce.cpp)   the control byte kept; colour 0 of every
//       background palette the shared backdrop
//   sprite_table_copy_hardware, sprite_line_hardware (sprites.cpp)   16 cells
//       a line, behind-the-background sprites, overflow and collision
//   pad_write_live (joypad.cpp)          the pad live from the start, no H key
//   LoadCartridge (cartridge.cpp, by the console's options)   3-megabit cards,
//       cards over 2 MB switching banks 0x40-0x7F (cartridge_write, through
//       writeTrap), bit-reversed dumps turned back
//
//   DescribedRules, ChipRules   the two RuleSets (console.h)
//   SelectMachineRules   chooses, and clears what the chip's rules keep per
//                        run; the chip starts at its low speed
#pragma once

#include "core/machine_state.h"

struct Console;

void SelectMachineRules(Console& con, Rules rules);
