// Dialogs, shell, command line and bitmap resources of the win32 platform.
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace platform {

static_assert(sizeof(SHELLEXECUTEINFOA) == 60);

int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags) {
    return MessageBoxA(win32::WindowHandle(owner), text, caption, flags);
}

// The system's box has no labels of its own: the text asks, Yes and No answer.
bool QuestionBox(Window* owner, const char* text, const char* caption, uint32_t flags, const char*, const char*) {
    return MessageBoxA(win32::WindowHandle(owner), text, caption, flags | MB_YESNO) == IDYES;
}

bool OpenFileDialog(const OpenFileRequest& request, char* path, size_t size) {
    // Pairs of description and patterns, each terminated, the list by one more.
    std::string filters;
    for (int i = 0; i < request.filterCount; ++i) {
        filters.append(request.filters[i].description).push_back('\0');
        filters.append(request.filters[i].patterns).push_back('\0');
    }
    filters.push_back('\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = win32::WindowHandle(request.owner);
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(request.selectedFilter);
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(size);
    dialog.Flags = request.explorerStyle ? OFN_EXPLORER : 0;
    dialog.lpstrDefExt = request.defaultExtension;
    return GetOpenFileNameA(&dialog) != 0;
}

// The shell's "open" of the address as the file to open: no command line is
// built from it.
HResult OpenWebAddress(Window* owner, const char* address, const char* directory) {
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    execute.hwnd = win32::WindowHandle(owner);
    execute.lpVerb = "open";
    execute.lpFile = address;
    execute.lpParameters = "";
    execute.lpDirectory = directory;
    execute.nShow = 0;
    return ShellExecuteExA(&execute) ? S_OK : E_FAIL;
}

bool CurrentDirectory(char* path, size_t size) {
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), path);
    return length > 0 && length < size;
}

// The whole command line split at spaces, runs of spaces one separator, no
// quoting: a program path with a space in it is two words.
const std::vector<const char*>& CommandLineWords() {
    static std::string line;
    static std::vector<const char*> words;
    if (words.empty()) {
        line = GetCommandLineA();
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ' ')
                line[i] = '\0';
            else if (i == 0 || line[i - 1] == '\0')
                words.push_back(&line[i]);
        }
    }
    return words;
}

// The bitmap resource as a DIB section in its own format, its rows read out
// as stored.
HResult LoadBitmapResource(int id, BitmapImage& image) {
    HANDLE loaded = LoadImageA(win32::ModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!loaded)
        return E_FAIL;
    HBITMAP bitmap = static_cast<HBITMAP>(loaded);
    DIBSECTION section{};
    HResult result = E_FAIL;
    if (GetObjectA(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
        const BITMAP& b = section.dsBm;
        image.width = b.bmWidth;
        image.height = b.bmHeight;
        image.bytesPerRow = b.bmWidthBytes;
        image.bitsPerPixel = b.bmBitsPixel;
        const auto* bits = static_cast<const uint8_t*>(b.bmBits);
        image.memory.assign(bits, bits + static_cast<size_t>(b.bmWidthBytes) * static_cast<size_t>(b.bmHeight));
        result = S_OK;
    }
    DeleteObject(bitmap);
    return result;
}

}  // namespace platform
