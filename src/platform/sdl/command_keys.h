// Key presses that send a menu command, as accelerators do, and files dropped
// on the window: what the pump does with SDL's key-down and drop events.
//
//   SetKeyCommands       the table the pump looks key presses up in
//   CommandKey           an SDL key as the table names it (0 for none)
//   CommandModifiers     SDL's modifier state as the table's bits
//   KeyPressCommand      the command of a key press, 0 for none
//   KeyPressed, KeyReleased, SendsCommand   a key whose press sent a command
//                        (or closed a menu) is not the game's until released
//   DropFileHandler, SetDropFileHandler, DropFile   a file dropped on the window
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/key_commands.h"

namespace platform::sdl {

// The table is kept, not copied; null or empty: no key sends a command.
void SetKeyCommands(const KeyCommand* table, size_t count);

uint8_t CommandKey(SDL_Scancode scancode);
uint8_t CommandModifiers(uint16_t mod);
uint32_t KeyPressCommand(SDL_Scancode scancode, uint16_t mod);

// What the pump saw: a press (taken when it sent a command or closed a menu)
// and a release.
void KeyPressed(SDL_Scancode scancode, bool taken);
void KeyReleased(SDL_Scancode scancode);
bool SendsCommand(SDL_Scancode scancode);

// Called with the dropped file's path, valid for the call only.
using DropFileHandler = void (*)(const char* path);
void SetDropFileHandler(DropFileHandler handler);
void DropFile(const char* path);

}  // namespace platform::sdl
