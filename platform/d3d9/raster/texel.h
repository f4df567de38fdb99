// Pixels in memory exactly as the platform lays them out, read into and
// written from RGBA floats. Missing colour channels read as 1 for the
// floating-point and red/green formats, as the platform documents; missing
// alpha reads as 1.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace winlin::d3d9 {

using LoadPixelFn = void (*)(const uint8_t* pixel, float rgba[4]);
using StorePixelFn = void (*)(uint8_t* pixel, const float rgba[4]);

// Null for formats that are not stored pixel by pixel (compressed, depth).
LoadPixelFn PixelLoader(D3DFORMAT format);
StorePixelFn PixelStorer(D3DFORMAT format);

// DXT1..DXT5: decodes one 4x4 block into 16 A8R8G8B8 texels (row-major).
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);

// Half floats.
float HalfToFloat(uint16_t h);
uint16_t FloatToHalf(float f);

// A colour to a D3DCOLOR and back (channels clamped to 0..1, rounded).
uint32_t PackArgb(const float rgba[4]);
void UnpackArgb(uint32_t argb, float rgba[4]);

}  // namespace winlin::d3d9
