// The sound stream: a ring of buffers that the wave device plays and a worker
// thread refills from the PSG.
//
//   sound_switch   opens (on) or closes (off) the stream
#pragma once

#include "platform/platform.h"

// S_OK, or E_FAIL when the stream could not be opened.
platform::HResult sound_switch(platform::Window* window, bool on);
