#include "frontend/front_end_reset.h"

#include <memory>

#include "frontend/app_entry.h"
#include "frontend/audio_stream.h"
#include "frontend/debug_log.h"
#include "frontend/display_modes.h"
#include "frontend/emulator_run.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"
#include "platform/platform.h"

namespace {

// A record whose program-start value is all zero (the stream holds a mutex
// and a thread, which cannot be assigned).
template <typename T>
void Zero(T& record) {
    std::destroy_at(&record);
    std::construct_at(&record);
}

}  // namespace

void ResetFrontEnd() {
    sound_switch(presentState.window, false);  // joins the worker; nothing when closed
    Zero(audioStream);
    ReleaseFullScreenObjects();
    CloseWindowPresentation(presentState.window);  // the window bitmap and palette
    if (presentState.display)
        platform::ReleaseDisplay(presentState.display);
    Zero(presentState);
    Zero(frontEndFlags);
    Zero(displayModes);
    Zero(fontGlyphs);
    Zero(frameRate);
    framePresenterHook = nullptr;
    frameHold = nullptr;
    menuExtension = nullptr;
    cartridgeOpener = nullptr;
    padAsleepHook = nullptr;
    emulatorEntry = RunEmulator;
    stopRequested = false;
    CloseDebugLog();
}
