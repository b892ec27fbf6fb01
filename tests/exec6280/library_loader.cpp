/*
 * Loads, searches and unloads a library through the platform's own loader, with _WIN32 choosing
 * which of two sets of the same three functions is built. The handle travels as a void*, so
 * callers need no platform header. *error is written on failure only, so a caller tests the
 * returned pointer, not the string.
 */
#include "library_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orbek_test {

#ifdef _WIN32

namespace {

std::string LastError(const char* what) { return std::string(what) + " failed, error " + std::to_string(GetLastError()); }

}  // namespace

void* OpenLibrary(const char* file, std::string* error) {
    HMODULE module = LoadLibraryA(file);
    if (!module)
        *error = LastError("LoadLibraryA");
    return reinterpret_cast<void*>(module);
}

void* FindFunction(void* library, const char* name, std::string* error) {
    void* function = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    if (!function)
        *error = LastError("GetProcAddress");
    return function;
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void* OpenLibrary(const char* file, std::string* error) {
    // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the load
    // rather than a later call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        *error = dlerror();
    return library;
}

void* FindFunction(void* library, const char* name, std::string* error) {
    void* function = dlsym(library, name);
    if (!function)
        *error = dlerror();
    return function;
}

void CloseLibrary(void* library) { dlclose(library); }

#endif

}  // namespace orbek_test
