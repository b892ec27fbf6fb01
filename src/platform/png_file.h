// Pictures as PNG files (libpng) and smaller copies for thumbnails. Shared by
// the headless platform's captures and the desktop program's screenshots.
//
//   Picture            8-bit RGB pixels, rows top to bottom
//   WritePng           a picture into a file, replacing it whole (platform/safe_file.h)
//   ReadPng            a PNG file into a picture (any colour type, as RGB);
//                      regular files only, never waiting on one
//   EncodePng, DecodePng  the same in memory
//   ScalePicture       a copy of another size, each pixel the mean of those it covers
//   ScaleToFit         the largest copy within a box that keeps the proportions
//   IsOneColour        whether every pixel is the same
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

// False with a short reason in `error`.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);
bool ReadPng(const std::string& path, Picture& picture, std::string& error);

// False for a picture without pixels. `bytes` is replaced.
bool EncodePng(const Picture& picture, std::vector<uint8_t>& bytes);
// False for bytes that are no PNG picture (or one wider or higher than 4096);
// then `picture` is as it was.
bool DecodePng(const uint8_t* data, size_t size, Picture& picture);

// The source must hold at least one pixel; width and height are at least 1.
Picture ScalePicture(const Picture& picture, int width, int height);
// Never larger than the picture itself.
Picture ScaleToFit(const Picture& picture, int maxWidth, int maxHeight);
bool IsOneColour(const Picture& picture);
