// Writes the Windows program's resource script and the icon file it names,
// on the build machine:
//   orbek.rc      menu 101 from the front end's table, icon 102, bitmap 104
//   icon102.ico   icon 102 with the pixels and colours of icon102.bmp
// The bitmaps come from resources/make_resources, so the Windows program
// carries the same bytes as every other build.
//
// make_resource_script OUTPUT_DIRECTORY ICON_BMP FONT_BMP
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu.h"

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    return std::fclose(f) == 0;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An icon holds the bitmap's header with the height doubled, its colour table
// and rows, then the transparency mask (1 bit per pixel, rows of 32 bits; all
// clear: every pixel opaque). Empty for anything but an 8-bit bottom-up BMP.
std::string IconFromBmp(const std::vector<uint8_t>& bmp) {
    if (bmp.size() < FileHeaderSize + InfoHeaderSize || bmp[0] != 'B' || bmp[1] != 'M')
        return {};
    const uint32_t pixelOffset = Get32(bmp, 10);
    const uint32_t width = Get32(bmp, 18), height = Get32(bmp, 22);
    const uint32_t bits = bmp[28] | bmp[29] << 8;
    const uint32_t stride = (width + 3) & ~3u, maskStride = (width + 31) / 32 * 4;
    if (bits != 8 || width == 0 || width > 256 || height == 0 || height > 256 ||
        pixelOffset + stride * height > bmp.size())
        return {};
    const size_t tableSize = pixelOffset - FileHeaderSize - InfoHeaderSize;
    const uint32_t imageSize = static_cast<uint32_t>(InfoHeaderSize + tableSize + stride * height + maskStride * height);

    std::string ico;
    Put16(ico, 0);  // icon directory: reserved, type 1 (icon), one image
    Put16(ico, 1);
    Put16(ico, 1);
    ico.push_back(static_cast<char>(width & 0xFF));  // 256 is written as 0
    ico.push_back(static_cast<char>(height & 0xFF));
    ico.push_back(0);  // colour count 0: 256 colours
    ico.push_back(0);
    Put16(ico, 1);
    Put16(ico, bits);
    Put32(ico, imageSize);
    Put32(ico, 6 + 16);
    for (size_t i = FileHeaderSize; i < FileHeaderSize + InfoHeaderSize; ++i)
        ico.push_back(static_cast<char>(bmp[i]));
    const size_t heightAt = ico.size() - InfoHeaderSize + 8;
    ico.replace(heightAt, 4, std::string{static_cast<char>(height * 2 & 0xFF), static_cast<char>(height * 2 >> 8), 0, 0});
    const size_t sizeAt = ico.size() - InfoHeaderSize + 20;
    ico.replace(sizeAt, 4, std::string(4, '\0'));
    ico.append(bmp.begin() + FileHeaderSize + InfoHeaderSize, bmp.begin() + pixelOffset + stride * height);
    ico.append(maskStride * height, '\0');
    return ico;
}

// A resource-script string: quotes doubled, the tab as \t.
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '"': out += "\"\""; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += *c;
        }
    }
    return out + "\"";
}

// The items of one level from MainMenu[index] on; returns the index after them.
size_t MenuLevel(std::string& rc, size_t index, uint8_t depth) {
    const std::string indent(2u * (depth + 1), ' ');
    rc += std::string(2u * depth, ' ') + "BEGIN\n";
    while (index < MainMenuEntries && MainMenu[index].depth == depth) {
        const platform::MenuEntry& e = MainMenu[index++];
        switch (e.kind) {
        case platform::MenuEntryKind::Popup:
            rc += indent + "POPUP " + Quoted(e.text) + "\n";
            index = MenuLevel(rc, index, static_cast<uint8_t>(depth + 1));
            break;
        case platform::MenuEntryKind::Separator: rc += indent + "MENUITEM SEPARATOR\n"; break;
        case platform::MenuEntryKind::Item:
            rc += indent + "MENUITEM " + Quoted(e.text) + ", " + std::to_string(e.command) + "\n";
            break;
        }
    }
    rc += std::string(2u * depth, ' ') + "END\n";
    return index;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_resource_script OUTPUT_DIRECTORY ICON_BMP FONT_BMP\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<uint8_t> iconBmp;
    if (!ReadFile(argv[2], iconBmp)) {
        std::fprintf(stderr, "make_resource_script: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string icon = IconFromBmp(iconBmp);
    if (icon.empty()) {
        std::fprintf(stderr, "make_resource_script: %s is not an 8-bit BMP of at most 256x256\n", argv[2]);
        return 1;
    }

    std::string rc = "// Written by src/platform/win32/make_resource_script.cpp.\n101 MENU\n";
    MenuLevel(rc, 0, 0);
    rc += "102 ICON " + Quoted((dir + "/icon102.ico").c_str()) + "\n";
    rc += "104 BITMAP " + Quoted(argv[3]) + "\n";

    if (!WriteFile(dir + "/icon102.ico", icon) || !WriteFile(dir + "/orbek.rc", rc)) {
        std::fprintf(stderr, "make_resource_script: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
