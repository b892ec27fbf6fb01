// Window pictures taken with ImageMagick's import, and what the tests look for
// in them.
//
//   Rgb, Box          a colour; a rectangle (right and bottom exclusive)
//   Screenshot        a picture as RGB bytes, read from a binary PPM
//   DominantColour    the most frequent colour in a box
//   InkSpans          runs of rows or columns holding text on a background
//   SameInside        whether two pictures agree inside a box
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& colour);

struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const;  // throws outside the picture
    Box Whole() const { return {0, 0, width, height}; }
};
// A "P6" picture with 8-bit samples; nothing for anything else.
std::optional<Screenshot> ParsePpm(const std::string& bytes);

Rgb DominantColour(const Screenshot& shot, const Box& box);

// Along rows (each span a run of rows) or along columns: the runs that hold a
// colour other than the background (more than a trace of it: pop-ups may be
// translucent), runs closer than joinGap merged into one.
// Rows and columns that mostly differ from the background (frames, rules) are
// left out.
struct Span {
    int first, last;  // inclusive
    int Length() const { return last - first + 1; }
    int Middle() const { return (first + last) / 2; }
};
enum class Along { Rows, Columns };
std::vector<Span> InkSpans(const Screenshot& shot, const Box& box, Rgb background, Along along, int joinGap);

bool SameInside(const Screenshot& a, const Screenshot& b, const Box& box);

}  // namespace desktop_test
