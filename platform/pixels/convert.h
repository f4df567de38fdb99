// Conversion between the pixels of a D3D format and colours of four floats
// in [0, 1] (wider for float formats). Every format of formats.h decodes; a
// channel the format lacks reads as 1, except colour in an alpha-only
// format, which reads as 0 (as the device samples it).
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace winlin::pixels {

struct Color {
  float r, g, b, a;
};

// Palettes are 256 entries of four bytes: red, green, blue and alpha (the
// layout of PALETTEENTRY, whose flags byte carries the alpha). A null
// palette reads as opaque black.
using Palette = const uint8_t*;

// One row of `width` pixels of an unblocked format.
bool DecodeRow(D3DFORMAT format, const uint8_t* src, uint32_t width, Palette palette, Color* out);
bool EncodeRow(D3DFORMAT format, const Color* in, uint32_t width, Palette palette, uint8_t* dst);

// A whole image of `width` x `height` pixels; rows of the source start
// `pitch` bytes apart (rows of 4x4 blocks for block formats) and the colours
// are `width` per row. Fails for formats that FindFormat does not know.
bool DecodeImage(D3DFORMAT format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                 Palette palette, Color* out);
bool EncodeImage(D3DFORMAT format, const Color* in, uint32_t width, uint32_t height, Palette palette, uint8_t* dst,
                 uint32_t pitch);

// The luminance a colour gets in a luminance format.
inline float Luminance(const Color& c) { return c.r * 0.2125f + c.g * 0.7154f + c.b * 0.0721f; }

}  // namespace winlin::pixels
