// The resources orbek.exe carries, read back through Win32: menu 101 is the
// front end's table, bitmap 104 and icon 102 hold the bytes of the bitmaps
// every other build carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.h"
#include "platform/bmp_file.h"
#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace {

struct ItemRead {
    UINT type;
    UINT id;
    HMENU submenu;
    std::string text;
};

// Reads one entry by position, as the TRUE argument asks. Win32 needs cbSize set beforehand and
// takes cch as the size of the text buffer. The text is copied into the result, so it outlives the
// local buffer.
ItemRead ReadItem(HMENU menu, int position) {
    char text[128] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    EXPECT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info));
    return {info.fType, info.wID, info.hSubMenu, text};
}

// Compares one level with MainMenu[index..]; returns the index after it.
size_t ExpectLevel(HMENU menu, size_t index, uint8_t depth, const std::string& path) {
    int position = 0;
    // The table is flat, with the children of a pop-up right after it. The recursive call consumes
    // them, so the loop resumes at the next entry of this depth and ends at a shallower one or at
    // the table's end.
    for (; index < MainMenuEntries && MainMenu[index].depth == depth; ++position) {
        const platform::MenuEntry& e = MainMenu[index++];
        const std::string where = path + "/" + std::to_string(position);
        if (position >= GetMenuItemCount(menu)) {
            ADD_FAILURE() << where << " is missing";
            // Returning the end index also stops the loops of the callers, since the table can no
            // longer be matched to the menu from here.
            return MainMenuEntries;
        }
        const ItemRead item = ReadItem(menu, position);
        switch (e.kind) {
        case platform::MenuEntryKind::Separator:
            EXPECT_TRUE(item.type & MFT_SEPARATOR) << where;
            break;
        case platform::MenuEntryKind::Item:
            EXPECT_EQ(item.text, e.text) << where;
            EXPECT_EQ(item.id, e.command) << where;
            EXPECT_EQ(item.submenu, nullptr) << where;
            break;
        case platform::MenuEntryKind::Popup:
            EXPECT_EQ(item.text, e.text) << where;
            if (!item.submenu) {
                ADD_FAILURE() << where << " is no pop-up";
                return MainMenuEntries;
            }
            // The index already stands on the pop-up's first child, having been advanced when the
            // entry was taken.
            index = ExpectLevel(item.submenu, index, static_cast<uint8_t>(depth + 1), where);
            break;
        }
    }
    // The loop finds entries the menu lacks; this count finds those it has in excess.
    EXPECT_EQ(GetMenuItemCount(menu), position) << path << " has items the table lacks";
    return index;
}

TEST(Win32Resources, Menu101IsTheFrontEndsTable) {
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    ASSERT_NE(menu, nullptr);
    // The end index shows that the whole table was walked. The early returns give it too, but they
    // have recorded a failure by then.
    EXPECT_EQ(ExpectLevel(menu, 0, 0, "menu"), MainMenuEntries);
    DestroyMenu(menu);
}

TEST(Win32Resources, Bitmap104HoldsTheFontBitmapsRows) {
    platform::BitmapImage expected, loaded;
    const platform::ResourceData bytes = platform::FindResource(104);
    ASSERT_EQ(platform::DecodeBmp8(bytes.bytes, bytes.size, expected), 0);
    ASSERT_EQ(platform::LoadBitmapResource(104, loaded), 0);
    EXPECT_EQ(loaded.width, expected.width);
    EXPECT_EQ(loaded.height, expected.height);
    EXPECT_EQ(loaded.bytesPerRow, expected.bytesPerRow);
    EXPECT_EQ(loaded.bitsPerPixel, 8);
    // Compares the whole row memory, including any padding at the row ends.
    EXPECT_EQ(loaded.memory, expected.memory);
}

// Each pixel of the icon as the system draws it is the 3-3-2 colour of the
// icon bitmap's index at that place.
TEST(Win32Resources, Icon102HasTheIconBitmapsColours) {
    platform::BitmapImage bitmap;
    const platform::ResourceData bytes = platform::FindResource(102);
    ASSERT_EQ(platform::DecodeBmp8(bytes.bytes, bytes.size, bitmap), 0);

    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(102));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo hands out copies of the colour and mask bitmaps, which the caller has to delete.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = bitmap.width;
    request.bmiHeader.biHeight = bitmap.height;  // bottom-up, as the bitmap's memory
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so the pixel at x, y is simply y * width + x.
    // The source rows below go by bytesPerRow instead.
    std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.width * bitmap.height));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.height), pixels.data(), &request,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Checked only after the device context and both bitmaps are released, because a failed
    // assertion leaves the test at once. GetDIBits returns the number of rows copied.
    ASSERT_EQ(rows, bitmap.height);

    int wrong = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t i = bitmap.memory[static_cast<size_t>(y * bitmap.bytesPerRow + x)];
            // Builds the colour as 0xRRGGBB, the layout of 32-bit BI_RGB pixels. Index 0x25 has 1
            // in each part, which gives 36, 36 and 85, or 0x242455.
            const uint32_t expected = static_cast<uint32_t>(((i >> 2) & 7) * 255 / 7) << 16 |
                                      static_cast<uint32_t>(((i >> 5) & 7) * 255 / 7) << 8 |
                                      static_cast<uint32_t>((i & 3) * 255 / 3);
            // The top byte of such a pixel is not part of the colour and is masked off. Mismatches
            // are counted, so a wrong icon gives one failure and not one for each pixel.
            if ((pixels[static_cast<size_t>(y * bitmap.width + x)] & 0xFFFFFF) != expected)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
