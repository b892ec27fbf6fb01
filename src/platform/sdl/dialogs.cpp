// Message boxes through SDL (GTK's where SDL cannot show one), the open-file
// dialog through GTK 3's native file chooser (the desktop portal where one
// runs, GTK's own dialog elsewhere), web addresses through xdg-open, and the
// program's bitmap resources.
#include "platform/sdl/dialogs.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/bmp_file.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/records.h"
#include "platform/sdl/sdl_platform.h"

extern char** environ;

namespace {

// GTK, started once; false when it cannot open the display.
bool StartGtk() {
    static const bool started = [] {
        gtk_disable_setlocale();  // the emulator's number formatting stays "C"
        // Without a session bus GTK warns on the terminal about the
        // accessibility bus, and the dconf settings back end about every
        // change the chooser makes: no bridge then, and settings in memory.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            if (!runtime || access((std::string(runtime) + "/bus").c_str(), F_OK) != 0) {
                setenv("NO_AT_BRIDGE", "1", 0);
                setenv("GSETTINGS_BACKEND", "memory", 0);
            }
        }
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return started;
}

// While a GTK dialog is up, the program's window goes on answering the
// window manager's pings through SDL's event pump, or the desktop would call
// it unresponsive; its events wait in SDL's queue for the program's pump.
class WindowAnswering {
public:
    WindowAnswering() : source(g_timeout_add(100, Pump, nullptr)) {}
    ~WindowAnswering() { g_source_remove(source); }
    WindowAnswering(const WindowAnswering&) = delete;
    WindowAnswering& operator=(const WindowAnswering&) = delete;

private:
    static gboolean Pump(gpointer) {
        SDL_PumpEvents();
        return G_SOURCE_CONTINUE;
    }
    guint source;
};

// The response, GTK_RESPONSE_NONE when GTK cannot show the box. With labels,
// the buttons answer GTK_RESPONSE_YES (the default) and GTK_RESPONSE_NO.
gint ShowGtkMessage(const char* text, const char* caption, GtkMessageType type, const char* yes = nullptr,
                    const char* no = nullptr) {
    if (!StartGtk())
        return GTK_RESPONSE_NONE;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, yes ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    if (yes) {
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), no, GTK_RESPONSE_NO, yes, GTK_RESPONSE_YES, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    }
    gint response;
    {
        const WindowAnswering answering;
        response = gtk_dialog_run(GTK_DIALOG(dialog));
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return response == GTK_RESPONSE_NONE ? GTK_RESPONSE_DELETE_EVENT : response;
}

struct BoxKind {
    Uint32 sdl;
    GtkMessageType gtk;
};
BoxKind KindOf(uint32_t flags) {
    switch (flags & 0xF0) {
    case platform::MB_ICONERROR: return {SDL_MESSAGEBOX_ERROR, GTK_MESSAGE_ERROR};
    case platform::MB_ICONINFORMATION: return {SDL_MESSAGEBOX_INFORMATION, GTK_MESSAGE_INFO};
    default: return {0, GTK_MESSAGE_OTHER};
    }
}

void AddFilter(GtkFileChooser* chooser, const platform::FileFilter& filter, bool selected) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.description ? filter.description : "");
    for (const std::string& pattern : platform::sdl::ChooserPatterns(filter.patterns ? filter.patterns : ""))
        gtk_file_filter_add_pattern(f, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, f);  // the chooser owns it from here
    if (selected)
        gtk_file_chooser_set_filter(chooser, f);
}

// Of the last file chosen, or as the settings left it.
std::optional<std::string>& lastFolder = *new std::optional<std::string>;  // never destroyed: see records.h

// The chosen path; empty when cancelled.
std::string RunChooser(const platform::OpenFileRequest& request) {
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    for (int i = 0; i < request.filterCount; ++i)
        AddFilter(chooser, request.filters[i], i + 1 == request.selectedFilter);
    // In the folder of the last file chosen; before the first choice, like
    // the original dialog, in the current folder when it holds files of the
    // selected kind, or where the desktop starts.
    const std::string& folder = platform::sdl::Live(lastFolder);
    bool placed = !folder.empty() && gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (!placed && request.selectedFilter >= 1 && request.selectedFilter <= request.filterCount) {
        const char* patterns = request.filters[request.selectedFilter - 1].patterns;
        if (char* here = g_get_current_dir()) {
            if (platform::sdl::FolderHolds(here, patterns ? patterns : ""))
                placed = gtk_file_chooser_set_current_folder(chooser, here);
            g_free(here);
        }
    }
    std::string chosen;
    const WindowAnswering answering;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(chooser)) {
            chosen = name;
            g_free(name);
        }
        // The chosen file's folder, wherever the dialog was looking when it closed.
        if (char* folder = chosen.empty() ? nullptr : g_path_get_dirname(chosen.c_str())) {
            platform::sdl::Live(lastFolder) = folder;
            g_free(folder);
        }
    }
    // Off the screen before the emulation starts, and the events still on
    // their way to it (the release of the key that closed it) taken while
    // its widgets exist: afterwards GTK complains about each on the terminal.
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(native));
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    g_object_unref(native);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return chosen;
}

}  // namespace

namespace platform::sdl {

std::vector<std::string> ChooserPatterns(std::string_view patterns) {
    std::vector<std::string> result;
    while (!patterns.empty()) {
        const size_t end = patterns.find(';');
        const std::string_view one = patterns.substr(0, end);
        patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
        if (one.empty())
            continue;
        if (one == "*.*") {
            result.emplace_back("*");
            continue;
        }
        std::string pattern;
        for (const char c : one) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalpha(u)) {
                pattern += '[';
                pattern += static_cast<char>(std::tolower(u));
                pattern += static_cast<char>(std::toupper(u));
                pattern += ']';
            } else {
                pattern += c;
            }
        }
        result.push_back(std::move(pattern));
    }
    return result;
}

bool FolderHolds(const char* folder, std::string_view patterns) {
    const std::vector<std::string> chooser = ChooserPatterns(patterns);
    DIR* listing = opendir(folder);
    if (!listing)
        return false;
    bool found = false;
    while (const dirent* entry = found ? nullptr : readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        found = std::any_of(chooser.begin(), chooser.end(), [entry](const std::string& pattern) {
            return fnmatch(pattern.c_str(), entry->d_name, 0) == 0;
        });
    }
    closedir(listing);
    return found;
}

std::string WithDefaultExtension(const std::string& path, std::string_view extension) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    struct stat info;
    if (extension.empty() || name == path.size() || path.find('.', name) != std::string::npos ||
        stat(path.c_str(), &info) == 0)
        return path;
    return path + "." + std::string(extension);
}

}  // namespace platform::sdl

namespace platform {

int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags) {
    text = text ? text : "";
    caption = caption ? caption : "";
    const BoxKind kind = KindOf(flags);
    // SDL's own box on X11 needs the server's core fonts, which many
    // displays lack; GTK's then.
    SDL_Window* parent = owner ? sdl::ScreenWindow() : nullptr;
    if (SDL_ShowSimpleMessageBox(kind.sdl, caption, text, parent) != 0 &&
        ShowGtkMessage(text, caption, kind.gtk) == GTK_RESPONSE_NONE)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    return 1;  // IDOK
}

bool QuestionBox(Window* owner, const char* text, const char* caption, uint32_t flags, const char* yesLabel,
                 const char* noLabel) {
    text = text ? text : "";
    caption = caption ? caption : "";
    yesLabel = yesLabel ? yesLabel : "Yes";
    noLabel = noLabel ? noLabel : "No";
    const BoxKind kind = KindOf(flags);
    enum { No, Yes };
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, No, noLabel},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, Yes, yesLabel},
    };
    const SDL_MessageBoxData box{kind.sdl, owner ? sdl::ScreenWindow() : nullptr, caption, text, 2, buttons,
                                 nullptr};
    int chosen = No;
    if (SDL_ShowMessageBox(&box, &chosen) == 0)
        return chosen == Yes;
    const gint response = ShowGtkMessage(text, caption, kind.gtk, yesLabel, noLabel);
    if (response == GTK_RESPONSE_NONE)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    return response == GTK_RESPONSE_YES;
}

namespace sdl {

void SetChooserFolder(const std::string& folder) { Live(lastFolder) = folder; }

const std::string& ChooserFolder() { return Live(lastFolder); }

void StartDialogs() { lastFolder.emplace(); }
void EndDialogs() { lastFolder.reset(); }

}  // namespace sdl

bool OpenFileDialog(const OpenFileRequest& request, char* path, size_t size) {
    if (!StartGtk()) {
        std::fprintf(stderr, "orbek: no file chooser could be shown (there is no display)\n");
        return false;
    }
    const std::string chosen = RunChooser(request);
    if (chosen.empty())
        return false;
    const std::string full =
        sdl::WithDefaultExtension(chosen, request.defaultExtension ? request.defaultExtension : "");
    if (full.size() >= size) {
        std::fprintf(stderr, "orbek: the chosen file's path is too long: %s\n", full.c_str());
        return false;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return true;
}

HResult OpenWebAddress(Window*, const char* address, const char* directory) {
    // An address starting with '-' would reach xdg-open as an option.
    if (!address || address[0] == '\0' || address[0] == '-')
        return E_INVALIDARG;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return E_FAIL;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (directory && directory[0] != '\0')
        posix_spawn_file_actions_addchdir_np(&actions, directory);
    char program[] = "xdg-open";
    char* arguments[] = {program, const_cast<char*>(address), nullptr};
    pid_t child;
    const int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "orbek: xdg-open could not be started for %s: %s\n", address, std::strerror(spawned));
        return E_FAIL;
    }
    // Reaped on a thread of its own, so the emulation never waits for the browser.
    try {
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
        // Without a waiter the finished child stays a zombie until the program ends.
    }
    return S_OK;
}

bool CurrentDirectory(char* path, size_t size) { return getcwd(path, size) != nullptr; }

HResult LoadBitmapResource(int id, BitmapImage& image) {
    const ResourceData data = FindResource(id);
    return DecodeBmp8(data.bytes, data.size, image);
}

}  // namespace platform
