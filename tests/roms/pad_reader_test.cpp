// pad_reader.s through orbek-headless: the keys it records are those held
// once H has made the pad live, whichever select line reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using orbek_test::ReadFile;
using orbek_test::RomPath;
using orbek_test::RunHeadless;
using orbek_test::TempDir;

struct PadCase {
    const char* keys;
    uint8_t directions, buttons;  // the bits seen pressed
};

TEST(PadReader, RecordsTheKeysHeldWhileThePadIsLive) {
    const PadCase cases[] = {
        {"5:UP+,10:UP-,15:RETURN+,20:RETURN-", 0x00, 0x00},  // not live: nothing seen
        {"5:H+,8:H-,10:UP+,12:UP-,14:RETURN+,16:RETURN-", 0x01, 0x08},
        {"5:H+,8:H-,10:LEFT+,10:DOWN+,12:LEFT-,12:DOWN-,14:SHIFT+,14:SPACE+,16:SHIFT-,16:SPACE-", 0x0C, 0x05},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        const auto run = RunHeadless(dir.path(), {"--frames", "30", "--keys", c.keys, "--", RomPath("pad_reader").string()});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        const std::vector<uint8_t> ram = ReadFile(dir / "ram.bin");
        ASSERT_EQ(ram.at(4), 0xA5) << "the cartridge did not run";
        EXPECT_EQ(ram.at(2), c.directions);
        EXPECT_EQ(ram.at(3), c.buttons);
        EXPECT_EQ(ram.at(0), 0x4F) << "nothing held at the end, US region";
    }
}

}  // namespace
