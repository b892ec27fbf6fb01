// The sentences of the wave-output errors, for the platforms whose sound
// service has none of its own (headless/, sdl/); win32/ asks the system.
#include <cstdio>

#include "platform/wave_out.h"

namespace platform {

// Picks a sentence for a wave-output result code and copies it into the caller's buffer, cut to
// fit and terminated; a null or zero-sized buffer is left untouched.
void WaveErrorText(int error, char* text, size_t size) {
    if (!text || size == 0)
        return;
    const char* message = nullptr;
    switch (error) {
    case 0: message = "The operation completed successfully."; break;
    case WaveErrorGeneric: message = "An unspecified error occurred in the wave output device."; break;
    case WaveErrorBadDevice: message = "There is no wave output device."; break;
    case WaveErrorAllocated: message = "The wave output device is already in use."; break;
    case WaveErrorInvalidHandle: message = "The wave output device is not open."; break;
    case WaveErrorNoMemory: message = "There is not enough memory for the wave output device."; break;
    case WaveErrorInvalidParameter: message = "An invalid parameter was passed to the wave output device."; break;
    case WaveErrorBadFormat: message = "The wave output device cannot play this sound format."; break;
    case WaveErrorStillPlaying: message = "The sound buffer is still playing."; break;
    case WaveErrorUnprepared: message = "The sound buffer has not been prepared."; break;
    }
    // A code outside the switch leaves message null and is reported by number, so -3 gives
    // "Unknown wave output error -3." In both branches snprintf writes at most size - 1 characters
    // and then the terminator.
    if (message)
        std::snprintf(text, size, "%s", message);
    else
        std::snprintf(text, size, "Unknown wave output error %d.", error);
}

}  // namespace platform
