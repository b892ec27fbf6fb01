// Writes the program's bitmap resources and the source that carries them:
//   font104.bmp   bitmap 104, the on-screen font: 148 glyphs of 4x5 pixels
//   icon102.bmp   icon 102, the program icon, 32x32
//   resources.cpp FindResource() over the bytes of both files
// Both bitmaps are 8 bits per pixel, bottom-up, with the 3-3-2 colour table.
//
// make_resources OUTPUT_DIRECTORY
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Glyph rows, top to bottom, one hexadecimal digit per row, bit 3 the leftmost
// pixel; codes 97-122 repeat 65-90, every other code is blank.
struct Glyph {
    int code;
    // Exactly GlyphRows digits, upper case as HexDigit needs. Every digit in the table is even, so
    // a cell's rightmost column stays background and separates neighbouring glyphs.
    const char* rows;
};
constexpr Glyph Glyphs[] = {
    {32, "00000"}, {49, "4C44E"}, {66, "CACAC"}, {83, "6842C"},
    {33, "44404"}, {50, "E2E8E"}, {67, "4A8A4"}, {84, "E4444"},
    {34, "AA000"}, {51, "C242C"}, {68, "CAAAC"}, {85, "AAAA4"},
    {35, "EEEEE"}, {52, "8AE22"}, {69, "E8C8E"}, {86, "AAA44"},
    {36, "EEEEE"}, {53, "E8E2E"}, {70, "E8C88"}, {87, "AAEEA"},
    {37, "EEEEE"}, {54, "68EAE"}, {71, "68AA6"}, {88, "AA4AA"},
    {38, "EEEEE"}, {55, "E2444"}, {72, "AAEAA"}, {89, "AA444"},
    {39, "44000"}, {56, "EAEAE"}, {73, "E444E"}, {90, "E248E"},
    {40, "48884"}, {57, "EAE2E"}, {74, "222A4"}, {91, "C888C"},
    {41, "84448"}, {58, "04040"}, {75, "AACAA"}, {92, "8C462"},
    {42, "0A4A0"}, {59, "04048"}, {76, "8888E"}, {93, "C444C"},
    {43, "04E40"}, {60, "24842"}, {77, "AEEAA"}, {94, "4A000"},
    {44, "00048"}, {61, "0E0E0"}, {78, "AEEEA"}, {95, "0000E"},
    {45, "00C00"}, {62, "84248"}, {79, "4AAA4"}, {96, "84000"},
    {46, "00004"}, {63, "C2404"}, {80, "CAC88"},
    {47, "264C8"}, {64, "4AE86"}, {81, "4AAE6"},
    {48, "4AAA4"}, {65, "4AEAA"}, {82, "CACAA"},
};
// Glyphs are indexed by character code from 0, so each code in the table must stay below this, and
// so must its lower-case copy (at most 122).
constexpr int GlyphCount = 148;
constexpr int GlyphRows = 5;
constexpr uint8_t Background = 0x81;  // red 0, green 145, blue 85
constexpr uint8_t Ink = 0xE1;         // red 0, green 255, blue 85

// Accepts 0-9 and A-F only: 'C' gives 12, but a lower-case 'c' would give 44.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Low byte first, the order BMP files use on any host; Put32 builds on it, so 0x12345678 becomes
// 78 56 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// rows: top row first, width bytes each.
std::vector<uint8_t> Bmp8(int width, int height, const std::vector<uint8_t>& rows) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 would take 8. The font (592) and
    // the icon (32) need no padding.
    const int stride = (width + 3) & ~3;
    // File header, info header and 256 four-byte colours: the pixels start at byte 1078.
    const uint32_t pixelOffset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + static_cast<uint32_t>(stride * height));
    Put32(out, 0);
    Put32(out, pixelOffset);
    // The info header starts here with its own size; icon_png adds this value to 14 to find the
    // colour table.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));  // positive: bottom-up
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);  // uncompressed
    Put32(out, static_cast<uint32_t>(stride * height));
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    // The index is split as green (top 3 bits), red (next 3) and blue (low 2), each scaled to
    // 0-255. For 0x81 that is green 4 * 255 / 7 = 145, red 0, blue 1 * 255 / 3 = 85.
    for (int i = 0; i < 256; ++i) {  // blue, green, red, reserved
        out.push_back(static_cast<uint8_t>((i & 3) * 255 / 3));
        out.push_back(static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7));
        out.push_back(static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7));
        out.push_back(0);
    }
    // The input has its top row first and the file its bottom row first, so rows are written in
    // reverse order.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x)
            out.push_back(x < width ? rows[static_cast<size_t>(y * width + x)] : 0);
    }
    return out;
}

std::vector<uint8_t> Font() {
    // A null entry marks a code without a glyph; its cell keeps the background colour.
    const char* rows[GlyphCount] = {};
    for (const Glyph& g : Glyphs) {
        rows[g.code] = g.rows;
        if (g.code >= 65 && g.code <= 90)
            rows[g.code + 32] = g.rows;
    }
    const int width = GlyphCount * 4;
    // One strip of 592 x 5 pixels, with the cell of a code starting at x = code * 4.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * GlyphRows), Background);
    for (int code = 0; code < GlyphCount; ++code) {
        if (!rows[code])
            continue;
        for (int r = 0; r < GlyphRows; ++r) {
            // The first row of 'A' is 4, binary 0100, which inks column 1; the second is A, binary
            // 1010, which inks columns 0 and 2.
            const int bits = HexDigit(rows[code][r]);
            for (int c = 0; c < 4; ++c)
                if (bits & (8 >> c))
                    pixels[static_cast<size_t>(r * width + code * 4 + c)] = Ink;
        }
    }
    return Bmp8(width, GlyphRows, pixels);
}

// A green ring on dark blue, the colours of the on-screen text.
std::vector<uint8_t> Icon() {
    const int size = 32;
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size), 0x02);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distances are doubled to stay in integers, as the centre lies between pixels 15 and
            // 16. The radii 18 and 28 are thus 9 and 14 pixels: on row 15 the right side of the
            // ring covers columns 25 to 29.
            const int dx = 2 * x - 31, dy = 2 * y - 31;
            const int d = dx * dx + dy * dy;
            if (d >= 18 * 18 && d <= 28 * 28)
                pixels[static_cast<size_t>(y * size + x)] = Ink;
        }
    }
    return Bmp8(size, size, pixels);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

void Array(std::string& source, const char* name, const std::vector<uint8_t>& bytes) {
    source += "const uint8_t ";
    source += name;
    source += "[] = {";
    // Sixteen values to a line; the comma after the last one is valid in an initialiser.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            source += "\n   ";
        source += " " + std::to_string(bytes[i]) + ",";
    }
    source += "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources OUTPUT_DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The same bytes go into the .bmp files and the arrays, so the two cannot differ.
    const std::vector<uint8_t> font = Font(), icon = Icon();

    std::string source =
        "// Written by resources/make_resources.cpp.\n"
        "#include \"platform/platform.h\"\n\nnamespace {\n\n";
    Array(source, "font104", font);
    Array(source, "icon102", icon);
    source +=
        "\n}  // namespace\n\n"
        "platform::ResourceData platform::FindResource(int id) {\n"
        "    switch (id) {\n"
        "    case 104: return {font104, sizeof font104};\n"
        "    case 102: return {icon102, sizeof icon102};\n"
        "    default: return {nullptr, 0};\n"
        "    }\n"
        "}\n";

    // Stops at the first failure, so resources.cpp is written only after both bitmaps; files
    // already written stay. The directory must exist, since fopen does not create it.
    if (!WriteFile(dir + "/font104.bmp", font) || !WriteFile(dir + "/icon102.bmp", icon) ||
        !WriteFile(dir + "/resources.cpp", std::vector<uint8_t>(source.begin(), source.end()))) {
        std::fprintf(stderr, "make_resources: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
