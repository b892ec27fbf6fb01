/*
 * Turns the bytes of a binary PPM into a picture and answers questions about the pixels inside a
 * box. ParsePpm checks the header and size before it copies any pixels, and the other functions
 * read them through At, which throws when a box reaches outside the picture. A test can take the
 * background from DominantColour and pass it to InkSpans to locate text. Nothing here keeps state
 * between calls.
 */
#include "desktop/screenshot.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace desktop_test {

std::string ToString(const Rgb& colour) {
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) + ")";
}

Rgb Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the " +
                                std::to_string(width) + "x" + std::to_string(height) + " picture");
    // Pixels lie row by row, three bytes each: in a picture 4 wide, x 1, y 2 starts at byte 3 * (2
    // * 4 + 1) = 27.
    const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x))];
    return {p[0], p[1], p[2]};
}

std::optional<Screenshot> ParsePpm(const std::string& bytes) {
    // "P6", width, height, maximum, each after white space, then one white space byte.
    size_t at = 2;
    int fields[3] = {};
    if (bytes.compare(0, 2, "P6") != 0)
        return std::nullopt;
    for (int& field : fields) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
            return std::nullopt;
        // The bound stops a field at six digits, so a long run of digits cannot overflow int.
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && field < 100000)
            field = field * 10 + (bytes[at++] - '0');
    }
    // Skip exactly one byte, since the first pixel bytes may themselves have white space values.
    ++at;
    Screenshot shot;
    shot.width = fields[0];
    shot.height = fields[1];
    const size_t size = 3 * static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height);
    // Bytes after the last pixel are tolerated, but too few give nothing.
    if (fields[2] != 255 || shot.width == 0 || shot.height == 0 || bytes.size() < at + size)
        return std::nullopt;
    shot.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return shot;
}

Rgb DominantColour(const Screenshot& shot, const Box& box) {
    std::map<uint32_t, int> counts;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const Rgb c = shot.At(x, y);
            ++counts[static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)];
        }
    uint32_t best = 0;
    // Starting below zero lets the first colour win. On a tie the lowest packed value stays, as
    // the map is ordered and the test is strict; an empty box gives black.
    int bestCount = -1;
    for (const auto& [colour, count] : counts)
        if (count > bestCount) {
            best = colour;
            bestCount = count;
        }
    return {static_cast<uint8_t>(best >> 16), static_cast<uint8_t>(best >> 8), static_cast<uint8_t>(best)};
}

namespace {

// Translucent pop-ups let a trace of what lies below through.
bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 16 && std::abs(a.g - b.g) <= 16 && std::abs(a.b - b.b) <= 16;
}

}  // namespace

std::vector<Span> InkSpans(const Screenshot& shot, const Box& box, Rgb background, Along along, int joinGap) {
    // Rows and columns that mostly differ from the background are frames and
    // rules around the text, not ink.
    std::vector<bool> frameRow(static_cast<size_t>(box.Height())), frameColumn(static_cast<size_t>(box.Width()));
    std::vector<int> rowInk(frameRow.size()), columnInk(frameColumn.size());
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!Near(shot.At(x, y), background)) {
                ++rowInk[static_cast<size_t>(y - box.top)];
                ++columnInk[static_cast<size_t>(x - box.left)];
            }
    // More than three quarters must differ: in a box 100 wide, 76 pixels mark a row as a frame and
    // 75 do not.
    for (size_t i = 0; i < frameRow.size(); ++i)
        frameRow[i] = 4 * rowInk[i] > 3 * box.Width();
    for (size_t i = 0; i < frameColumn.size(); ++i)
        frameColumn[i] = 4 * columnInk[i] > 3 * box.Height();

    const bool rows = along == Along::Rows;
    const int count = rows ? box.Height() : box.Width(), across = rows ? box.Width() : box.Height();
    std::vector<Span> spans;
    for (int i = 0; i < count; ++i) {
        bool ink = false;
        for (int j = 0; j < across && !ink; ++j) {
            const int x = rows ? j : i, y = rows ? i : j;
            // Frame rows and columns count as blank, so text on both sides of a rule can still
            // merge if joinGap allows.
            ink = !frameRow[static_cast<size_t>(y)] && !frameColumn[static_cast<size_t>(x)] &&
                  !Near(shot.At(box.left + x, box.top + y), background);
        }
        if (!ink)
            continue;
        const int at = (rows ? box.top : box.left) + i;
        // joinGap is the number of blank lines bridged: with 2, a span ending at 10 takes in 13,
        // but 14 starts a new one.
        if (!spans.empty() && at - spans.back().last <= joinGap + 1)
            spans.back().last = at;
        else
            spans.push_back({at, at});
    }
    return spans;
}

// Compares exactly, without the tolerance of Near. The pictures may differ in size if the box fits
// both, and an empty box counts as the same.
bool SameInside(const Screenshot& a, const Screenshot& b, const Box& box) {
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!(a.At(x, y) == b.At(x, y)))
                return false;
    return true;
}

}  // namespace desktop_test
