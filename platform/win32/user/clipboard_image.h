// Images on the clipboard: a packed DIB (CF_DIB's block: the header, any
// masks and palette, then the rows) to RGBA pixels for the desktop and
// back, and DIBs to and from bitmaps (CF_BITMAP).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace winlin::user {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

// False for a DIB the reader does not take (compressed, cut short, or of
// a depth other than 1, 4, 8, 16, 24 and 32 bits).
bool DibToRgba(const uint8_t* dib, size_t size, RgbaImage* image);
// A 32-bit DIB with alpha, its rows from the bottom.
std::vector<uint8_t> RgbaToDib(const RgbaImage& image);

// The bitmap's pixels as a 32-bit DIB, and a bitmap made from a DIB; empty
// or null when the reader does not take it.
std::vector<uint8_t> BitmapToDib(HBITMAP bitmap);
HBITMAP DibToBitmap(const uint8_t* dib, size_t size);

}  // namespace winlin::user
