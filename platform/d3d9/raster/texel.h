// Pixels in memory exactly as the platform lays them out, read into and
// written from RGBA floats. Missing colour channels read as 1 for the
// floating-point and red/green formats, as the platform documents; missing
// alpha reads as 1.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "pixels/half.h"

namespace winlin::d3d9 {

using LoadPixelFn = void (*)(const uint8_t* pixel, float rgba[4]);
using StorePixelFn = void (*)(uint8_t* pixel, const float rgba[4]);

// Null for formats that are not stored pixel by pixel (compressed, depth).
LoadPixelFn PixelLoader(D3DFORMAT format);
StorePixelFn PixelStorer(D3DFORMAT format);

// Half floats and DXT blocks: those of the pixel-format library.
using pixels::FloatToHalf;
using pixels::HalfToFloat;

// A colour to a D3DCOLOR and back (channels clamped to 0..1, rounded).
uint32_t PackArgb(const float rgba[4]);
void UnpackArgb(uint32_t argb, float rgba[4]);

}  // namespace winlin::d3d9
