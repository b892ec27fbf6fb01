// "bram.bin" of any size and content through start and exit: the page must
// follow the header rule, the save must succeed and hold the page, and a
// file larger than the page must survive as "bram.bin.bak".
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/console.h"
#include "frontend/memory_dumps.h"
#include "fuzz_support.h"
#include "platform/headless/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::headless::Platform platform;  // a failed save tells it in a box
    std::filesystem::remove("bram.bin.bak");
    if (FILE* f = std::fopen("bram.bin", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const auto console = std::make_unique<Console>();  // as at program start
    Console& con = *console;
    LoadBackupRam(con);

    uint8_t expected[PageSize] = {};
    std::memcpy(expected, data, size < PageSize ? size : PageSize);
    if (std::memcmp(expected, "HUBM", 4) != 0) {
        const uint8_t header[] = {'H', 'U', 'B', 'M', 0x00, 0xA0, 0x10, 0x80};
        std::memcpy(expected, header, sizeof header);
        expected[10] = expected[11] = 0;
    }
    Check(std::memcmp(con.bramPage, expected, PageSize) == 0, "the loaded page breaks the header rule");

    Check(SaveMemoryDumps(con), "the save failed");
    platform::headless::ClearMessageBoxes();
    Check(WholeFile("bram.bin") == std::string(reinterpret_cast<const char*>(con.bramPage), PageSize),
          "bram.bin does not hold the page");
    if (size > PageSize)
        Check(WholeFile("bram.bin.bak") == std::string(reinterpret_cast<const char*>(data), size),
              "the oversized file was not kept");
    else
        Check(!std::filesystem::exists("bram.bin.bak"), "a backup of a file that fitted");
    return 0;
}
