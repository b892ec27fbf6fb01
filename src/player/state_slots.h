// Save-state slots, their thumbnails and screenshots, as files of the user.
//
//   FirstSlot, LastSlot     the slots the player offers
//   StatesFolder            $XDG_DATA_HOME/orbek/states (~/.local/share/...)
//   StatePath               "<crc32>-<slot>.state" in the states folder
//   ThumbnailPath           "<crc32>-<slot>.png" beside it
//   SaveStateToSlot         the machine and the picture into a slot
//   LoadStateFromSlot       a slot's state back into the machine
//   SlotHasState            whether the running cartridge's slot holds a file
//   LoadSlotThumbnail       a slot's picture, for the slot menu
//   ScreenshotsFolder       $XDG_PICTURES_DIR/orbek (or ~/Pictures/orbek)
//   SaveScreenshot          the picture at its native size as a new PNG
//
// The functions that touch the machine work on the running console, between
// frames (the frame presenter's message pump). `message` is always a short sentence for the
// player: the confirmation ("State 3 saved") or what went wrong.
#pragma once

#include <cstdint>
#include <string>

#include "platform/png_file.h"

inline constexpr int FirstSlot = 1;
inline constexpr int LastSlot = 9;

std::string StatesFolder();
std::string StatePath(uint32_t crc, int slot);
std::string ThumbnailPath(uint32_t crc, int slot);

bool SaveStateToSlot(int slot, std::string& message);
bool LoadStateFromSlot(int slot, std::string& message);

bool SlotHasState(int slot);
// False when the slot has no readable thumbnail.
bool LoadSlotThumbnail(int slot, Picture& picture);

std::string ScreenshotsFolder();
bool SaveScreenshot(std::string& message);
