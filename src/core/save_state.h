// The whole emulated machine as bytes: a save state, and putting one back.
//
//   SaveMachineState    the machine now, as a state file's bytes
//   LoadMachineState    checks a state completely, then puts it in place
//   CartridgeCrc32      the CRC32 of the loaded cartridge image
//   Crc32               the zlib CRC32 of some bytes
//   StateFormatVersion  the layout's version; loads refuse newer ones, and older
//                       ones but version 2 and the described rules' version 1
//
// Both are called between frames (from the frame presenter or its message
// pump), never in the middle of an instruction or a scanline.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Console;

// 2: the chip's rules keep the picture's own width and shape and the card's
// bank switching. 3: and the chip's PSG (a version 2 state of the chip's
// rules loads with the PSG as at power-on).
inline constexpr uint32_t StateFormatVersion = 3;

// out is replaced; its capacity is reused, so a kept vector allocates once.
void SaveMachineState(Console& con, std::vector<uint8_t>& out);

// True when the state is now the machine. False with a short message for the
// user in `error`; then nothing of the machine has changed.
bool LoadMachineState(Console& con, std::span<const uint8_t> bytes, std::string& error);

uint32_t CartridgeCrc32(Console& con);
uint32_t Crc32(std::span<const uint8_t> bytes);
