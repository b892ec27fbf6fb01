/*
 * Runs the program from start to exit: it starts the platform services, creates the display,
 * window class, menu and main window, hands control to the emulator, then tears things down. The
 * emulator gets an argument vector built from the command line, plus a cartridge path from a file
 * dialog when there is just one word. The display is shared through presentState, and a null there
 * means it could not be set up, which is reported but does not stop the run.
 */
#include "frontend/app_entry.h"

#include "frontend/debug_log.h"
#include "frontend/display_modes.h"
#include "frontend/emulator_run.h"
#include "frontend/main_window.h"
#include "frontend/menu.h"
#include "frontend/overlay.h"
#include "frontend/present.h"

// RunInWindow calls through this pointer, so a replacement must be stored before then.
EmulatorEntry emulatorEntry = RunEmulator;

namespace {

// Valid for the whole emulator run, which keeps pointers into it.
char chosenPath[ChosenPathSize];

void CreateDisplayService() {
    platform::Display* display = nullptr;
    const platform::HResult created = platform::CreateDisplay(&display);
    if (created < 0) {
        DebugLog("Unable to create DirectDraw object (hr=%08X)\n", static_cast<uint32_t>(created));
        display = nullptr;
    } else {
        // A display that fails here is released at once, so presentState only ever receives an
        // initialized one or null.
        const platform::HResult initialized = platform::InitializeDisplay(display);
        if (initialized < 0) {
            platform::ReleaseDisplay(display);
            display = nullptr;
            DebugLog("Unable to initialize DirectDraw object (hr=%08X)\n", static_cast<uint32_t>(initialized));
        }
    }
    presentState.display = display;
}


void RunInWindow(platform::Window* window, int showCommand) {
    platform::ShowWindow(window, showCommand);
    platform::UpdateWindow(window);

    const char* vector[ArgumentCapacity];
    int count = 0;
    const std::vector<const char*>& words = platform::CommandLineWords();
    const int wordCount = static_cast<int>(words.size());
    // One slot is held back for "-run". With a capacity of 8, ten words would give 7 kept, 3
    // ignored and "-run" in the last slot.
    const int kept = wordCount < ArgumentCapacity - 1 ? wordCount : ArgumentCapacity - 1;
    if (wordCount > kept)
        DebugLog("command line: %i words beyond the first %i ignored\n", wordCount - kept, kept);
    for (int i = 0; i < kept; ++i)
        vector[count++] = words[static_cast<size_t>(i)];
    if (wordCount == 1 && ChooseCartridge(window, chosenPath, sizeof chosenPath))
        vector[count++] = chosenPath;
    vector[count++] = "-run";

    // The vector lives on this stack frame, so it is valid only until this call returns; the
    // window is destroyed after that.
    emulatorEntry(count, vector);
    platform::DestroyWindow(window);
}

}  // namespace

bool ChooseCartridge(platform::Window* owner, char* path, size_t size) {
    static constexpr platform::FileFilter filters[] = {
        {"Turbo Grafx 16 Files (*.pce, *.rom)", "*.pce;*.rom"},
        {"All Files", "*.*"},
    };
    if (size > 0)
        path[0] = '\0';
    const platform::OpenFileRequest request{owner, filters, 2, 1, "pce", true};
    return platform::OpenFileDialog(request, path, size);
}

int WinMain(int showCommand) {
    presentState.zoom = 1;
    presentState.frame_skip = 1;
    frontEndFlags.joystick_enabled = platform::JoystickCount() != 0 ? 1 : 0;

    platform::StartServices();
    CreateDisplayService();
    if (!presentState.display)
        platform::MessageBox(nullptr, "DirectDraw is not available on this system.", AppTitle,
                             platform::MB_ICONINFORMATION);

    platform::RegisterWindowClass({MainWindowClass, MainWindowProc, true, true});
    BuildFont();

    platform::Menu* menu = platform::CreateMenuTree(MainMenu, MainMenuEntries);
    platform::Window* window =
        platform::CreateMainWindow({MainWindowClass, AppTitle, 0, 0, 256, 256, menu});
    // Without a window the run is skipped, but the cleanup below still happens.
    if (window)
        RunInWindow(window, showCommand);

    platform::UnregisterWindowClass(MainWindowClass);
    ReleaseFullScreenObjects();
    if (presentState.display) {
        platform::ReleaseDisplay(presentState.display);
        presentState.display = nullptr;
    }
    platform::StopServices();
    return 0;
}
