// The Windows headers for the win32 platform, without the macros that would
// rename platform.h's functions: windows.h maps MessageBox, PeekMessage, ...
// to their A or W names. Include it after the project's headers (windows.h
// also defines the VK_* names of platform/virtual_keys.h and the WM_* values of
// platform.h as macros). Win32 calls are written with their A names.
//
//   WIN32_LEAN_AND_MEAN windows.h, mmsystem.h, commdlg.h, shellapi.h, ddraw.h
//   ModuleInstance   the program's module, for its resources
//   WindowHandle     the HWND of a platform Window (window.cpp); null for none
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commdlg.h>
#include <ddraw.h>
#include <mmsystem.h>
#include <shellapi.h>

#undef DispatchMessage
#undef FindResource
#undef InsertMenuItem
#undef MessageBox
#undef PeekMessage
#undef PostMessage
#undef SendMessage

namespace platform {
struct Window;
}

namespace platform::win32 {

inline HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }
HWND WindowHandle(Window* window);

}  // namespace platform::win32
