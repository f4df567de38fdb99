/*
 * Converts single pixels between their stored bytes and four floats in red, green, blue, alpha
 * order. Small helpers scale and clamp one channel at a time; on top of them stand a load and a
 * store routine per layout, either templates driven by a table of shifts and widths or
 * hand-written functions. PixelLoader and PixelStorer turn a format into a pointer to its routine,
 * so a caller can choose once and then call it for each pixel. The routines keep no state and do
 * no bounds checks: the pointer must reach a whole pixel.
 */
#include "d3d9/raster/texel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winlin::d3d9 {
namespace {

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0
inline uint32_t ToUnorm(float v, uint32_t max) { return uint32_t(Clamp01(v) * float(max) + 0.5f); }
// Gives exactly 1 when v equals max. A max of 0 would divide zero by zero, so LoadPacked handles
// channels of 0 bits before calling this.
inline float FromUnorm(uint32_t v, uint32_t max) { return float(v) / float(max); }
// Two's complement has one more negative value than positive: -128 / 127 falls just below -1 and
// is raised to it, so -128 and -127 both read as -1.
inline float FromSnorm8(uint8_t v) { return std::max(-1.0f, float(int8_t(v)) / 127.0f); }
inline float FromSnorm16(uint16_t v) { return std::max(-1.0f, float(int16_t(v)) / 32767.0f); }

// Copies the bytes instead of casting the pointer, so a pixel need not be aligned for T and no
// aliasing rule is broken. The value takes the processor's byte order.
template <typename T>
inline T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Write(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Packed integer formats: each channel is (shift, bits); bits 0 means absent.
struct Packed {
  uint8_t shift[4];  // r, g, b, a
  uint8_t bits[4];
};

// Widens the pixel to 32 bits, then shifts and masks each channel out. For R5G6B5, 0xF800 has red
// (0xF800 >> 11) & 31 = 31, which reads 1, green and blue read 0, and the absent alpha reads 1.
template <typename Word, Packed P>
void LoadPacked(const uint8_t* pixel, float rgba[4]) {
  uint32_t v = Read<Word>(pixel);
  for (int c = 0; c < 4; ++c) {
    if (P.bits[c] == 0) {
      rgba[c] = 1.0f;
    } else {
      uint32_t max = (1u << P.bits[c]) - 1;
      rgba[c] = FromUnorm((v >> P.shift[c]) & max, max);
    }
  }
}

// Starts from zero, so bits that belong to no channel are written as 0. A one-bit alpha becomes a
// threshold: 0.5 * 1 + 0.5 truncates to 1, anything lower to 0.
template <typename Word, Packed P>
void StorePacked(uint8_t* pixel, const float rgba[4]) {
  uint32_t v = 0;
  for (int c = 0; c < 4; ++c) {
    if (P.bits[c] == 0) continue;
    uint32_t max = (1u << P.bits[c]) - 1;
    v |= ToUnorm(rgba[c], max) << P.shift[c];
  }
  // The narrowing loses nothing as long as every shift plus width in the table fits in Word; a new
  // table must be paired with a wide enough type in both switches below.
  Write<Word>(pixel, Word(v));
}

constexpr Packed kA8R8G8B8{{16, 8, 0, 24}, {8, 8, 8, 8}};
constexpr Packed kX8R8G8B8{{16, 8, 0, 0}, {8, 8, 8, 0}};
constexpr Packed kA8B8G8R8{{0, 8, 16, 24}, {8, 8, 8, 8}};
constexpr Packed kX8B8G8R8{{0, 8, 16, 0}, {8, 8, 8, 0}};
constexpr Packed kR5G6B5{{11, 5, 0, 0}, {5, 6, 5, 0}};
constexpr Packed kX1R5G5B5{{10, 5, 0, 0}, {5, 5, 5, 0}};
constexpr Packed kA1R5G5B5{{10, 5, 0, 15}, {5, 5, 5, 1}};
constexpr Packed kA4R4G4B4{{8, 4, 0, 12}, {4, 4, 4, 4}};
constexpr Packed kX4R4G4B4{{8, 4, 0, 0}, {4, 4, 4, 0}};
constexpr Packed kR3G3B2{{5, 2, 0, 0}, {3, 3, 2, 0}};
constexpr Packed kA8R3G3B2{{5, 2, 0, 8}, {3, 3, 2, 8}};
// Two bits of alpha have max 3, so alpha can only read 0, 1/3, 2/3 or 1.
constexpr Packed kA2R10G10B10{{20, 10, 0, 30}, {10, 10, 10, 2}};
constexpr Packed kA2B10G10R10{{0, 10, 20, 30}, {10, 10, 10, 2}};
constexpr Packed kG16R16{{0, 16, 0, 0}, {16, 16, 0, 0}};

// The unused byte of X8R8G8B8 is written as 0xff, so that the target read
// back or sampled as A8R8G8B8 is opaque.
void StoreX8R8G8B8(uint8_t* pixel, const float rgba[4]) {
  Write<uint32_t>(pixel, 0xff000000u | (ToUnorm(rgba[0], 255) << 16) | (ToUnorm(rgba[1], 255) << 8) |
                             ToUnorm(rgba[2], 255));
}

// Blue comes first in memory. The pixel is three bytes, so it is read byte by byte; a 32-bit read
// would run past the last pixel of a buffer.
void LoadR8G8B8(const uint8_t* p, float rgba[4]) {
  rgba[0] = FromUnorm(p[2], 255);
  rgba[1] = FromUnorm(p[1], 255);
  rgba[2] = FromUnorm(p[0], 255);
  rgba[3] = 1.0f;
}
void StoreR8G8B8(uint8_t* p, const float rgba[4]) {
  p[0] = uint8_t(ToUnorm(rgba[2], 255));
  p[1] = uint8_t(ToUnorm(rgba[1], 255));
  p[2] = uint8_t(ToUnorm(rgba[0], 255));
}

// Colour reads 0 here, unlike the absent channels of the other formats, which read 1. BuildPlanes
// uses the same constants for this format.
void LoadA8(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = 0.0f;
  rgba[3] = FromUnorm(p[0], 255);
}
void StoreA8(uint8_t* p, const float rgba[4]) { p[0] = uint8_t(ToUnorm(rgba[3], 255)); }

void LoadL8(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = FromUnorm(p[0], 255);
  rgba[3] = 1.0f;
}
// Luminance is taken from red alone, not from a weighted sum; green, blue and alpha are dropped.
// The other luminance stores do the same.
void StoreL8(uint8_t* p, const float rgba[4]) { p[0] = uint8_t(ToUnorm(rgba[0], 255)); }

void LoadA8L8(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = FromUnorm(p[0], 255);
  rgba[3] = FromUnorm(p[1], 255);
}
void StoreA8L8(uint8_t* p, const float rgba[4]) {
  p[0] = uint8_t(ToUnorm(rgba[0], 255));
  p[1] = uint8_t(ToUnorm(rgba[3], 255));
}

void LoadA4L4(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = FromUnorm(p[0] & 15, 15);
  rgba[3] = FromUnorm(p[0] >> 4, 15);
}
void StoreA4L4(uint8_t* p, const float rgba[4]) {
  // Each value is at most 15, so luminance stays in the low four bits and alpha in the high four.
  p[0] = uint8_t(ToUnorm(rgba[0], 15) | (ToUnorm(rgba[3], 15) << 4));
}

void LoadL16(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = FromUnorm(Read<uint16_t>(p), 65535);
  rgba[3] = 1.0f;
}
void StoreL16(uint8_t* p, const float rgba[4]) { Write<uint16_t>(p, uint16_t(ToUnorm(rgba[0], 65535))); }

void LoadA16B16G16R16(const uint8_t* p, float rgba[4]) {
  for (int c = 0; c < 4; ++c) rgba[c] = FromUnorm(Read<uint16_t>(p + 2 * c), 65535);
}
void StoreA16B16G16R16(uint8_t* p, const float rgba[4]) {
  for (int c = 0; c < 4; ++c) Write<uint16_t>(p + 2 * c, uint16_t(ToUnorm(rgba[c], 65535)));
}

// Signed channels read -1 to 1, while the absent ones read 1.
void LoadV8U8(const uint8_t* p, float rgba[4]) {
  rgba[0] = FromSnorm8(p[0]);
  rgba[1] = FromSnorm8(p[1]);
  rgba[2] = rgba[3] = 1.0f;
}
void LoadQ8W8V8U8(const uint8_t* p, float rgba[4]) {
  for (int c = 0; c < 4; ++c) rgba[c] = FromSnorm8(p[c]);
}
void LoadV16U16(const uint8_t* p, float rgba[4]) {
  rgba[0] = FromSnorm16(Read<uint16_t>(p));
  rgba[1] = FromSnorm16(Read<uint16_t>(p + 2));
  rgba[2] = rgba[3] = 1.0f;
}

template <int Channels>
void LoadHalf(const uint8_t* p, float rgba[4]) {
  for (int c = 0; c < 4; ++c) rgba[c] = c < Channels ? HalfToFloat(Read<uint16_t>(p + 2 * c)) : 1.0f;
}
// Writes just the first Channels values and leaves the clamping helpers out, so negative values
// and those above 1 are not cut to the 0 to 1 range here.
template <int Channels>
void StoreHalf(uint8_t* p, const float rgba[4]) {
  for (int c = 0; c < Channels; ++c) Write<uint16_t>(p + 2 * c, FloatToHalf(rgba[c]));
}
template <int Channels>
void LoadFloat(const uint8_t* p, float rgba[4]) {
  for (int c = 0; c < 4; ++c) rgba[c] = c < Channels ? Read<float>(p + 4 * c) : 1.0f;
}
template <int Channels>
void StoreFloat(uint8_t* p, const float rgba[4]) {
  for (int c = 0; c < Channels; ++c) Write<float>(p + 4 * c, rgba[c]);
}

}  // namespace

// Same layout as an A8R8G8B8 pixel, as a value rather than bytes: (1, 0.5, 0, 1) packs to
// 0xFFFF8000.
uint32_t PackArgb(const float rgba[4]) {
  return (ToUnorm(rgba[3], 255) << 24) | (ToUnorm(rgba[0], 255) << 16) | (ToUnorm(rgba[1], 255) << 8) |
         ToUnorm(rgba[2], 255);
}

void UnpackArgb(uint32_t argb, float rgba[4]) {
  rgba[0] = FromUnorm((argb >> 16) & 255, 255);
  rgba[1] = FromUnorm((argb >> 8) & 255, 255);
  rgba[2] = FromUnorm(argb & 255, 255);
  rgba[3] = FromUnorm(argb >> 24, 255);
}

// Returns null for formats not listed, block-compressed ones among them, so check before calling.
// BuildPlanes calls the result unchecked for floating-point formats, so every format its
// FloatChannels accepts must stay listed here.
LoadPixelFn PixelLoader(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return LoadPacked<uint32_t, kA8R8G8B8>;
    case D3DFMT_X8R8G8B8: return LoadPacked<uint32_t, kX8R8G8B8>;
    case D3DFMT_A8B8G8R8: return LoadPacked<uint32_t, kA8B8G8R8>;
    case D3DFMT_X8B8G8R8: return LoadPacked<uint32_t, kX8B8G8R8>;
    case D3DFMT_R5G6B5: return LoadPacked<uint16_t, kR5G6B5>;
    case D3DFMT_X1R5G5B5: return LoadPacked<uint16_t, kX1R5G5B5>;
    case D3DFMT_A1R5G5B5: return LoadPacked<uint16_t, kA1R5G5B5>;
    case D3DFMT_A4R4G4B4: return LoadPacked<uint16_t, kA4R4G4B4>;
    case D3DFMT_X4R4G4B4: return LoadPacked<uint16_t, kX4R4G4B4>;
    case D3DFMT_R3G3B2: return LoadPacked<uint8_t, kR3G3B2>;
    case D3DFMT_A8R3G3B2: return LoadPacked<uint16_t, kA8R3G3B2>;
    case D3DFMT_A2R10G10B10: return LoadPacked<uint32_t, kA2R10G10B10>;
    case D3DFMT_A2B10G10R10: return LoadPacked<uint32_t, kA2B10G10R10>;
    case D3DFMT_G16R16: return LoadPacked<uint32_t, kG16R16>;
    case D3DFMT_R8G8B8: return LoadR8G8B8;
    case D3DFMT_A8: return LoadA8;
    case D3DFMT_L8: return LoadL8;
    case D3DFMT_A8L8: return LoadA8L8;
    case D3DFMT_A4L4: return LoadA4L4;
    case D3DFMT_L16: return LoadL16;
    case D3DFMT_A16B16G16R16: return LoadA16B16G16R16;
    case D3DFMT_V8U8: return LoadV8U8;
    case D3DFMT_Q8W8V8U8: return LoadQ8W8V8U8;
    case D3DFMT_V16U16: return LoadV16U16;
    case D3DFMT_R16F: return LoadHalf<1>;
    case D3DFMT_G16R16F: return LoadHalf<2>;
    case D3DFMT_A16B16G16R16F: return LoadHalf<4>;
    case D3DFMT_R32F: return LoadFloat<1>;
    case D3DFMT_G32R32F: return LoadFloat<2>;
    case D3DFMT_A32B32G32R32F: return LoadFloat<4>;
    default: return nullptr;
  }
}

// Lists fewer formats than PixelLoader: the signed V8U8, Q8W8V8U8 and V16U16 can be loaded but
// give null here, so having a loader does not mean a format can be written.
StorePixelFn PixelStorer(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return StorePacked<uint32_t, kA8R8G8B8>;
    case D3DFMT_X8R8G8B8: return StoreX8R8G8B8;
    case D3DFMT_A8B8G8R8: return StorePacked<uint32_t, kA8B8G8R8>;
    case D3DFMT_X8B8G8R8: return StorePacked<uint32_t, kX8B8G8R8>;
    case D3DFMT_R5G6B5: return StorePacked<uint16_t, kR5G6B5>;
    case D3DFMT_X1R5G5B5: return StorePacked<uint16_t, kX1R5G5B5>;
    case D3DFMT_A1R5G5B5: return StorePacked<uint16_t, kA1R5G5B5>;
    case D3DFMT_A4R4G4B4: return StorePacked<uint16_t, kA4R4G4B4>;
    case D3DFMT_X4R4G4B4: return StorePacked<uint16_t, kX4R4G4B4>;
    case D3DFMT_R3G3B2: return StorePacked<uint8_t, kR3G3B2>;
    case D3DFMT_A8R3G3B2: return StorePacked<uint16_t, kA8R3G3B2>;
    case D3DFMT_A2R10G10B10: return StorePacked<uint32_t, kA2R10G10B10>;
    case D3DFMT_A2B10G10R10: return StorePacked<uint32_t, kA2B10G10R10>;
    case D3DFMT_G16R16: return StorePacked<uint32_t, kG16R16>;
    case D3DFMT_R8G8B8: return StoreR8G8B8;
    case D3DFMT_A8: return StoreA8;
    case D3DFMT_L8: return StoreL8;
    case D3DFMT_A8L8: return StoreA8L8;
    case D3DFMT_A4L4: return StoreA4L4;
    case D3DFMT_L16: return StoreL16;
    case D3DFMT_A16B16G16R16: return StoreA16B16G16R16;
    case D3DFMT_R16F: return StoreHalf<1>;
    case D3DFMT_G16R16F: return StoreHalf<2>;
    case D3DFMT_A16B16G16R16F: return StoreHalf<4>;
    case D3DFMT_R32F: return StoreFloat<1>;
    case D3DFMT_G32R32F: return StoreFloat<2>;
    case D3DFMT_A32B32G32R32F: return StoreFloat<4>;
    default: return nullptr;
  }
}

}  // namespace winlin::d3d9
