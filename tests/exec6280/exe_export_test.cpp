// orbek.exe as a Windows program that knows only its file name sees it:
// loaded with LoadLibraryA, EclCreate6280 found by name with GetProcAddress,
// inside the executable's own image. Found, not called: Windows maps an
// executable loaded this way without starting its C runtime, so its code is
// for orbek.exe's own process and the DLLs it loads.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

TEST(OrbekExeExport, EclCreate6280IsFoundByNameInTheExecutable) {
    const HMODULE module = LoadLibraryA(ORBEK_EXE);
    ASSERT_NE(module, nullptr) << ORBEK_EXE << ": LoadLibraryA failed, error " << GetLastError();
    const FARPROC function = GetProcAddress(module, "EclCreate6280");
    EXPECT_NE(function, nullptr) << "GetProcAddress failed, error " << GetLastError();

    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(headers->FileHeader.Characteristics & IMAGE_FILE_DLL, 0) << "a DLL, not the program";
    const auto address = reinterpret_cast<uintptr_t>(function);
    EXPECT_GE(address, reinterpret_cast<uintptr_t>(base));
    EXPECT_LT(address, reinterpret_cast<uintptr_t>(base) + headers->OptionalHeader.SizeOfImage);
    FreeLibrary(module);
}
