// Pixel formats of Direct3D 9 as data: the size of a pixel or block and
// where each channel lives, for decoding and encoding in one place.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace winlin::pixels {

enum class Encoding : uint8_t {
  kUnorm,    // unsigned normalised integer fields
  kFloat16,  // 16-bit float fields
  kFloat32,  // 32-bit float fields
  kBlock,    // 4x4 blocks (DXT1 to DXT5)
  kPalette,  // indices into a 256-entry palette (P8, A8P8)
};

struct Field {
  uint8_t offset;  // first bit, counted from the lowest bit of the little-endian pixel
  uint8_t bits;    // 0 when the format has no such channel
};

struct FormatInfo {
  D3DFORMAT format;
  const char* name;
  Encoding encoding;
  uint8_t bytes;  // per pixel, or per 4x4 block for block formats
  Field r, g, b, a;
  bool luminance;  // r holds luminance, copied to green and blue
};

// The description of a format, or null for formats that hold no colour
// (depth, index, vertex data) or that this code does not convert.
const FormatInfo* FindFormat(D3DFORMAT format);

inline bool IsBlockFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Bytes between the starts of two rows (of blocks, for block formats) of a
// tightly packed image, and the size of a whole image; 0 for unknown formats.
uint32_t RowPitch(D3DFORMAT format, uint32_t width);
uint32_t ImageSize(D3DFORMAT format, uint32_t width, uint32_t height);
// Rows of pixels, or of blocks for block formats.
uint32_t RowCount(D3DFORMAT format, uint32_t height);

}  // namespace winlin::pixels
