// Services of the headless platform that the front end relies on: BMP
// reading, timers on the virtual clock, menus, the wave device's recording.
#include <gtest/gtest.h>

#include "platform/bmp_file.h"
#include "platform/headless/headless.h"
#include "platform/headless/wave_control.h"
#include "support/program.h"

namespace hl = platform::headless;

namespace {

// Builds a BMP image in memory: a 14-byte file header, a 40-byte info header, 1024 palette bytes
// left at zero, then the rows. A negative height is stored as it is, which in a BMP means top-down
// rows, while its absolute value sizes the pixel area. The bits and compression arguments change
// header fields only, so the pixel area is laid out as 8-bit data whatever they say.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits = 8, uint32_t compression = 0) {
    const int32_t rows = height < 0 ? -height : height;
    // BMP rows are padded to a multiple of four bytes: width 6 gives (6 + 3) & ~3 = 8, and width 0
    // gives 0.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 1024;
    std::vector<uint8_t> b(offset + stride * static_cast<uint32_t>(rows), 0);
    // BMP header fields are little-endian, so the low byte goes first whatever the host's byte
    // order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bits);
    put32(30, compression);
    // With width 0 there are no pixel bytes, and writing a row mark at the offset would land past
    // the end of the vector; the stride test prevents that.
    for (int32_t r = 0; stride > 0 && r < rows; ++r)
        b[offset + stride * static_cast<uint32_t>(r)] = static_cast<uint8_t>(r + 1);  // first pixel: file row + 1
    return b;
}

}  // namespace

// Both row orders must decode to the same layout, with the bottom row first in memory. The row
// marks tell the rows apart: Bmp puts 1, 2 and 3 into the first pixels in file order.
TEST(DecodeBmp8, RowsComeOutBottomRowFirst) {
    const orbek_test::Program program;
    platform::BitmapImage image;
    std::vector<uint8_t> bottomUp = Bmp(6, 3);
    ASSERT_EQ(platform::DecodeBmp8(bottomUp.data(), bottomUp.size(), image), platform::S_OK);
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.bytesPerRow, 8);
    EXPECT_EQ(image.memory[0], 1);
    // Offset 16 is the start of the third row, two rows of 8 bytes in, so the top row of a
    // bottom-up file holds mark 3.
    EXPECT_EQ(image.memory[16], 3);
    std::vector<uint8_t> topDown = Bmp(6, -3);
    ASSERT_EQ(platform::DecodeBmp8(topDown.data(), topDown.size(), image), platform::S_OK);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.memory[0], 3);  // the file's last row is the bottom one
    EXPECT_EQ(image.memory[16], 1);
}

// The cases start from the valid 6 by 3 image and spoil one property each, apart from the last,
// which is 20 zero bytes and so shorter than the headers.
TEST(DecodeBmp8, RejectsWhatIsNotACompleteUncompressed8BitBmp) {
    const orbek_test::Program program;
    platform::BitmapImage image;
    // The full file has 1078 + 3 * 8 = 1102 bytes; dropping one leaves the last row a byte short.
    std::vector<uint8_t> truncated = Bmp(6, 3);
    truncated.pop_back();
    std::vector<uint8_t> badMagic = Bmp(6, 3);
    badMagic[0] = 'X';
    const std::vector<uint8_t> cases[] = {Bmp(6, 3, 24), Bmp(6, 3, 8, 1), Bmp(0, 3), Bmp(6, 0), truncated, badMagic,
                                          std::vector<uint8_t>(20, 0)};
    for (const std::vector<uint8_t>& bytes : cases)
        EXPECT_EQ(platform::DecodeBmp8(bytes.data(), bytes.size(), image), platform::E_INVALIDARG);
    EXPECT_EQ(platform::DecodeBmp8(nullptr, 0, image), platform::E_INVALIDARG);
    std::vector<uint8_t> huge = Bmp(6, 3);
    // The height field was 3, so these two low bytes make it 65535. At 8 bytes a row that asks for
    // 524280 pixel bytes where the file has 24, and the decoder has to notice before it reads
    // rows.
    huge[22] = 0xFF;  // height far beyond the file
    huge[23] = 0xFF;
    EXPECT_EQ(platform::DecodeBmp8(huge.data(), huge.size(), image), platform::E_INVALIDARG);
}

TEST(Resources, CarriesTheFontAndTheIcon) {
    const orbek_test::Program program;
    platform::BitmapImage image;
    ASSERT_EQ(platform::LoadBitmapResource(102, image), platform::S_OK);
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(platform::LoadBitmapResource(103, image), platform::E_INVALIDARG);
}

namespace {
// Kept at namespace scope because a window procedure is a plain function and cannot capture a
// test's locals. The test zeroes it before creating its window.
int timerTicks;
// Counts only the ticks of timer 7 and hands each message on to the default procedure, so creation
// and destruction of the window go their usual way.
intptr_t CountingProc(platform::Window* w, uint32_t message, uintptr_t first, intptr_t second) {
    if (message == platform::WM_TIMER && first == 7)
        ++timerTicks;
    return platform::DefaultWindowProc(w, message, first, second);
}
}  // namespace

// The virtual clock moves only where the test sets it, so the tick counts are exact and need no
// real waiting.
TEST(Timers, OneTickPerPumpHoweverLateAndNoneAfterKilling) {
    const orbek_test::Program program;
    timerTicks = 0;
    platform::RegisterWindowClass({"test", CountingProc, true, true});
    platform::Window* w = platform::CreateMainWindow({"test", "t", 0, 0, 100, 100, nullptr});
    ASSERT_NE(w, nullptr);
    platform::SetTimer(w, 7, 1000);
    // Empties the message queue, so a late timer that queued several ticks would show up as a
    // larger count.
    auto pump = [] {
        platform::Message m;
        while (platform::PeekMessage(m))
            platform::DispatchMessage(m);
    };
    hl::SetClock(999);
    pump();
    EXPECT_EQ(timerTicks, 0);
    // Three periods have passed by 3500, at 1000, 2000 and 3000, yet one tick comes. The next is
    // due at 4000 and not at 4500, so a late tick does not shift the timer's beat.
    hl::SetClock(3500);
    pump();
    EXPECT_EQ(timerTicks, 1);
    hl::SetClock(4000);
    pump();
    EXPECT_EQ(timerTicks, 2);
    platform::KillTimer(w, 7);
    hl::SetClock(9000);
    pump();
    EXPECT_EQ(timerTicks, 2);
    platform::DestroyWindow(w);
}

TEST(Menus, TreeFromATableAndInsertion) {
    const orbek_test::Program program;
    // The first number is the nesting depth, and an entry belongs to the nearest popup above it
    // that is one level shallower. So b1 sits in B, the separator returns to A, and top returns to
    // the bar, which gives the bar two items and A three.
    const platform::MenuEntry table[] = {
        {0, platform::MenuEntryKind::Popup, 0, "A"},  {1, platform::MenuEntryKind::Item, 1, "a1"},
        {1, platform::MenuEntryKind::Popup, 0, "B"},  {2, platform::MenuEntryKind::Item, 2, "b1"},
        {1, platform::MenuEntryKind::Separator, 0, nullptr}, {0, platform::MenuEntryKind::Item, 3, "top"},
    };
    platform::Menu* bar = platform::CreateMenuTree(table, std::size(table));
    ASSERT_EQ(platform::MenuItemCount(bar), 2);
    platform::Menu* a = platform::SubMenu(bar, 0);
    EXPECT_EQ(platform::MenuItemCount(a), 3);
    // A popup has no command of its own and reports a marker value, while a separator reports 0.
    EXPECT_EQ(platform::MenuItemCommand(a, 1), platform::MenuSubmenuCommand);
    EXPECT_EQ(platform::MenuItemCommand(platform::SubMenu(a, 1), 0), 2u);
    EXPECT_EQ(platform::MenuItemCommand(a, 2), 0u);
    EXPECT_EQ(platform::MenuItemCommand(bar, 1), 3u);
    platform::InsertMenuItem(a, 0, 9, "first");
    // A position past the end appends: A had three items, the first insertion made four, and this
    // one becomes index 4. Index 5 is then out of range and has no text.
    platform::InsertMenuItem(a, 99, 10, "last");
    EXPECT_STREQ(platform::MenuItemText(a, 0), "first");
    EXPECT_STREQ(platform::MenuItemText(a, 4), "last");
    platform::EnableMenuItem(a, 0, false);
    platform::CheckMenuItem(a, 0, true);
    EXPECT_FALSE(platform::MenuItemEnabled(a, 0));
    EXPECT_TRUE(platform::MenuItemChecked(a, 0));
    EXPECT_EQ(platform::MenuItemText(a, 5), nullptr);
    platform::DestroyMenuTree(bar);
}

namespace {

// Never reset, so the test compares it with its value before each write.
int buffersDone;
void CountDone(platform::WaveDevice*, platform::WaveBuffer*) { ++buffersDone; }

}  // namespace

TEST(WaveDevice, PlaysWithoutKeepingTheBytesWhileRecordingIsOff) {
    const orbek_test::Program program;
    platform::WaveDevice* device = nullptr;
    ASSERT_EQ(platform::WaveOpen(&device, {11025, 1, 8}, CountDone), 0);
    uint8_t bytes[100];
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // One buffer serves both rounds; it is prepared once and may be written again after the device
    // has handed it back.
    platform::WaveBuffer buffer{bytes, sizeof bytes, nullptr, 0};
    ASSERT_EQ(platform::WavePrepare(device, &buffer), 0);

    for (const bool record : {false, true}) {
        hl::RecordPlayedWave(record);
        const size_t before = hl::PlayedWave().size();
        const int doneBefore = buffersDone;
        ASSERT_EQ(platform::WaveWrite(device, &buffer), 0);
        // At 8 bits and one channel a sample is one byte, so 100 samples consume exactly this
        // buffer.
        hl::ConsumeWaveSamples(sizeof bytes);
        EXPECT_EQ(buffersDone, doneBefore + 1) << record;  // played and handed back either way
        EXPECT_EQ(hl::PlayedWave().size(), before + (record ? sizeof bytes : 0)) << record;
    }
    // The bytes count up from 0, so 99 at the end shows that the recording reaches the buffer's
    // last byte.
    EXPECT_EQ(hl::PlayedWave().back(), 99);
    EXPECT_EQ(platform::WaveUnprepare(device, &buffer), 0);
    EXPECT_EQ(platform::WaveClose(device), 0);
}
