// Loading a library by its file name at run time and finding a function in
// it by name, the way a program that only knows the name does: dlopen/dlsym,
// on Windows LoadLibraryA/GetProcAddress. Kept apart from exec6280.h, whose
// COM names windows.h defines too.
//
//   OpenLibrary    loads the file (null on failure, with *error saying why)
//   FindFunction   the address of an exported function (null on failure)
//   CloseLibrary   unloads it
#pragma once

#include <string>

namespace orbek_test {

void* OpenLibrary(const char* file, std::string* error);
void* FindFunction(void* library, const char* name, std::string* error);
void CloseLibrary(void* library);

}  // namespace orbek_test
