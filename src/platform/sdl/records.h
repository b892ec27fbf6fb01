// The SDL platform's records live in one struct per file, made as a Platform
// (sdl_platform.h) is made and gone with it: a file's Start makes its struct,
// its End destroys it. The holders themselves are never destroyed: SDL's
// timer thread may still post while static destructors run.
//
//   Live          the struct of a living Platform; with none the program stops and says so
//   Start*, End*  each file's part, called by Platform in this order (End in reverse)
#pragma once

#include <optional>

namespace platform::sdl {

[[noreturn]] void NoPlatform();

template <typename Records>
Records& Live(std::optional<Records>& records) {
    if (!records) [[unlikely]]
        NoPlatform();
    return *records;
}

void StartKeyMap();
void EndKeyMap();
void StartPictureScaling();
void EndPictureScaling();
void StartCommandKeys();
void EndCommandKeys();
void StartDialogs();
void EndDialogs();
void StartJoystickRecords();
void EndJoystickRecords();
void StartScreenHooks();
void EndScreenHooks();
void StartMenuPictures();
void EndMenuPictures();
void StartWindows();
void EndWindows();
void EndWaveOut();  // an open wave device is reset and closed

}  // namespace platform::sdl
