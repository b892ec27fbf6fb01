// The headless platform's records live in one struct per file, made as a
// Platform (headless.h) is made and gone with it: a file's Start makes its
// struct, its End destroys it with whatever it still holds. The holder
// itself is never destroyed: a program that exits with its sound stream
// open leaves the stream's thread calling the platform while static
// destructors run.
//
//   Live          the struct of a living Platform; with none the program stops and says so
//   Start*, End*  each file's part, called by Platform in this order (End in reverse)
#pragma once

#include <optional>

namespace platform::headless {

[[noreturn]] void NoPlatform();

template <typename Records>
Records& Live(std::optional<Records>& records) {
    if (!records) [[unlikely]]
        NoPlatform();
    return *records;
}

void StartInput();
void EndInput();
void StartDialogs();
void EndDialogs();
void StartWindows();
void EndWindows();
void StartDisplay();
void EndDisplay();
void StartWaveOut();
void EndWaveOut();

}  // namespace platform::headless
