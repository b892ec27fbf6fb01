#include "frontend/audio_stream.h"

// Not built yet: there is no sound stream, so switching it on fails.
platform::HResult sound_switch(platform::Window*, bool on) { return on ? platform::E_FAIL : platform::S_OK; }
