#include "d3d9/raster/texel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winlin::d3d9 {
namespace {

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0
inline uint32_t ToUnorm(float v, uint32_t max) { return uint32_t(Clamp01(v) * float(max) + 0.5f); }
inline float FromUnorm(uint32_t v, uint32_t max) { return float(v) / float(max); }
inline float FromSnorm8(uint8_t v) { return std::max(-1.0f, float(int8_t(v)) / 127.0f); }
inline float FromSnorm16(uint16_t v) { return std::max(-1.0f, float(int16_t(v)) / 32767.0f); }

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

template <typename Word, Packed P>
void StorePacked(uint8_t* pixel, const float rgba[4]) {
  uint32_t v = 0;
  for (int c = 0; c < 4; ++c) {
    if (P.bits[c] == 0) continue;
    uint32_t max = (1u << P.bits[c]) - 1;
    v |= ToUnorm(rgba[c], max) << P.shift[c];
  }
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
constexpr Packed kA2R10G10B10{{20, 10, 0, 30}, {10, 10, 10, 2}};
constexpr Packed kA2B10G10R10{{0, 10, 20, 30}, {10, 10, 10, 2}};
constexpr Packed kG16R16{{0, 16, 0, 0}, {16, 16, 0, 0}};

// The unused byte of X8R8G8B8 is written as 0xff, so that the target read
// back or sampled as A8R8G8B8 is opaque.
void StoreX8R8G8B8(uint8_t* pixel, const float rgba[4]) {
  Write<uint32_t>(pixel, 0xff000000u | (ToUnorm(rgba[0], 255) << 16) | (ToUnorm(rgba[1], 255) << 8) |
                             ToUnorm(rgba[2], 255));
}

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

void LoadA8(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = 0.0f;
  rgba[3] = FromUnorm(p[0], 255);
}
void StoreA8(uint8_t* p, const float rgba[4]) { p[0] = uint8_t(ToUnorm(rgba[3], 255)); }

void LoadL8(const uint8_t* p, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = FromUnorm(p[0], 255);
  rgba[3] = 1.0f;
}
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

void LoadV8U8(const uint8_t* p, float rgba[4]) {
  rgba[0] = FromSnorm8(p[0]);
  rgba[1] = FromSnorm8(p[1]);
  rgba[2] = rgba[3] = 1.0f;
}
// Bump maps with a luminance: the signed du, dv and the unsigned l in blue.
void LoadX8L8V8U8(const uint8_t* p, float rgba[4]) {
  rgba[0] = FromSnorm8(p[0]);
  rgba[1] = FromSnorm8(p[1]);
  rgba[2] = FromUnorm(p[2], 255);
  rgba[3] = 1.0f;
}
void LoadL6V5U5(const uint8_t* p, float rgba[4]) {
  const uint16_t bits = Read<uint16_t>(p);
  auto snorm5 = [](int v) { return std::max(-1.0f, float(v >= 16 ? v - 32 : v) / 15.0f); };
  rgba[0] = snorm5(bits & 31);
  rgba[1] = snorm5((bits >> 5) & 31);
  rgba[2] = FromUnorm(bits >> 10, 63);
  rgba[3] = 1.0f;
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

uint32_t Expand565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= ((ca * wa + cb * wb + div / 2) / div) << shift;
  }
  return out;
}

}  // namespace

float HalfToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h >> 15) << 31;
  uint32_t exponent = (h >> 10) & 31;
  uint32_t mantissa = h & 1023;
  uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      int e = -1;
      do {
        ++e;
        mantissa <<= 1;
      } while ((mantissa & 1024) == 0);
      bits = sign | (uint32_t(127 - 15 - e) << 23) | ((mantissa & 1023) << 13);
    }
  } else if (exponent == 31) {
    bits = sign | 0x7f800000u | (mantissa << 13);
  } else {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint16_t FloatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  uint32_t sign = (bits >> 16) & 0x8000;
  int32_t exponent = int32_t((bits >> 23) & 255) - 127 + 15;
  uint32_t mantissa = bits & 0x7fffff;
  if (((bits >> 23) & 255) == 255) return uint16_t(sign | 0x7c00 | (mantissa ? 0x200 : 0));
  if (exponent >= 31) return uint16_t(sign | 0x7c00);
  if (exponent <= 0) {
    if (exponent < -10) return uint16_t(sign);
    mantissa |= 0x800000;
    uint32_t shift = uint32_t(14 - exponent);
    uint32_t half = mantissa >> shift;
    uint32_t rest = mantissa & ((1u << shift) - 1);
    uint32_t mid = 1u << (shift - 1);
    if (rest > mid || (rest == mid && (half & 1))) ++half;
    return uint16_t(sign | half);
  }
  uint32_t half = sign | (uint32_t(exponent) << 10) | (mantissa >> 13);
  uint32_t rest = mantissa & 0x1fff;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;  // round to nearest even
  return uint16_t(half);
}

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

void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]) {
  const uint8_t* colorBlock = format == D3DFMT_DXT1 ? block : block + 8;
  uint16_t c0 = Read<uint16_t>(colorBlock), c1 = Read<uint16_t>(colorBlock + 2);
  uint32_t palette[4];
  palette[0] = Expand565(c0) | 0xff000000u;
  palette[1] = Expand565(c1) | 0xff000000u;
  if (format != D3DFMT_DXT1 || c0 > c1) {
    palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xff000000u;
    palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xff000000u;
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xff000000u;
    palette[3] = 0;  // transparent black
  }
  uint32_t indices = Read<uint32_t>(colorBlock + 4);
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];

  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    uint64_t alphas = Read<uint64_t>(block);
    for (int i = 0; i < 16; ++i) {
      uint32_t a = uint32_t(alphas >> (4 * i)) & 15;
      out[i] = (out[i] & 0x00ffffffu) | ((a * 17) << 24);
    }
  } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    if (a[0] > a[1]) {
      for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
    } else {
      for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
      a[6] = 0;
      a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00ffffffu) | (a[(bits >> (3 * i)) & 7] << 24);
  }
}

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
    case D3DFMT_X8L8V8U8: return LoadX8L8V8U8;
    case D3DFMT_L6V5U5: return LoadL6V5U5;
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
