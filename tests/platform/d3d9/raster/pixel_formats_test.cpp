// The device reads and writes texels one at a time (PixelLoader/PixelStorer)
// and D3DX converts rows (pixels::DecodeRow/EncodeRow): for the formats both
// know they give the same bits, half floats and DXT blocks being one code.
// Two differences are kept on purpose: D3DX's rows of A8R8G8B8 and
// X8R8G8B8 scale by a reciprocal (its fast path; the last bit may differ),
// and D3DX writes the luminance of a colour to L formats where a device
// target keeps red.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "d3d9/raster/texel.h"
#include "pixels/convert.h"
#include "pixels/dxt.h"
#include "pixels/formats.h"

namespace winlin::d3d9 {
namespace {

const D3DFORMAT kShared[] = {
    D3DFMT_R8G8B8,       D3DFMT_A8R8G8B8,    D3DFMT_X8R8G8B8,    D3DFMT_R5G6B5,        D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5,     D3DFMT_A4R4G4B4,    D3DFMT_X4R4G4B4,    D3DFMT_R3G3B2,        D3DFMT_A8R3G3B2,
    D3DFMT_A8,           D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10, D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,
    D3DFMT_G16R16,       D3DFMT_A16B16G16R16, D3DFMT_L8,         D3DFMT_A8L8,          D3DFMT_A4L4,
    D3DFMT_L16,          D3DFMT_R16F,        D3DFMT_G16R16F,     D3DFMT_A16B16G16R16F, D3DFMT_R32F,
    D3DFMT_G32R32F,      D3DFMT_A32B32G32R32F,
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Pixels of every value for formats up to 16 bits, random ones beyond
// (NaN floats among them).
std::vector<uint8_t> Pixels(uint32_t bytes, int* count) {
  std::mt19937 random(7);
  *count = bytes <= 2 ? 1 << (8 * bytes) : 20000;
  std::vector<uint8_t> data(size_t(*count) * bytes);
  for (int i = 0; i < *count; ++i)
    for (uint32_t b = 0; b < bytes; ++b)
      data[size_t(i) * bytes + b] = bytes <= 2 ? uint8_t(i >> (8 * b)) : uint8_t(random());
  return data;
}

TEST(PixelFormats, DeviceAndD3dxDecodeEveryPixelAlike) {
  for (D3DFORMAT format : kShared) {
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) continue;
    const pixels::FormatInfo* info = pixels::FindFormat(format);
    ASSERT_NE(info, nullptr) << int(format);
    LoadPixelFn load = PixelLoader(format);
    ASSERT_NE(load, nullptr) << info->name;
    int count = 0;
    const std::vector<uint8_t> data = Pixels(info->bytes, &count);
    std::vector<pixels::Color> rows(static_cast<size_t>(count));
    ASSERT_TRUE(pixels::DecodeRow(format, data.data(), uint32_t(count), nullptr, rows.data())) << info->name;
    int mismatches = 0;
    for (int i = 0; i < count && mismatches < 4; ++i) {
      float rgba[4];
      load(data.data() + size_t(i) * info->bytes, rgba);
      const pixels::Color& c = rows[size_t(i)];
      const float d3dx[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k)
        if (!SameBits(rgba[k], d3dx[k])) {
          ADD_FAILURE() << info->name << " pixel " << i << " channel " << k << ": device " << rgba[k] << ", D3DX "
                        << d3dx[k];
          ++mismatches;
          break;
        }
    }
  }
}

TEST(PixelFormats, DeviceAndD3dxEncodeEveryColourAlike) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-0.25f, 1.25f);
  std::vector<pixels::Color> colours;
  for (int i = 0; i < 4000; ++i) colours.push_back({value(random), value(random), value(random), value(random)});
  colours.push_back({NAN, 0.5f, 1.0f, 0.0f});
  colours.push_back({0.5f / 255, 1.5f / 255, 254.5f / 255, 1.0f});
  for (D3DFORMAT format : kShared) {
    const pixels::FormatInfo* info = pixels::FindFormat(format);
    if (info->luminance) continue;
    StorePixelFn store = PixelStorer(format);
    ASSERT_NE(store, nullptr) << info->name;
    std::vector<uint8_t> d3dx(colours.size() * info->bytes);
    ASSERT_TRUE(pixels::EncodeRow(format, colours.data(), uint32_t(colours.size()), nullptr, d3dx.data()));
    // Bits no channel owns (the X of X8R8G8B8, ...) are the writer's choice.
    uint64_t owned[2] = {};
    for (pixels::Field f : {info->r, info->g, info->b, info->a})
      for (int bit = f.offset; bit < f.offset + f.bits; ++bit) owned[bit / 64] |= 1ull << (bit % 64);
    for (size_t i = 0; i < colours.size(); ++i) {
      const pixels::Color& c = colours[i];
      const float rgba[4] = {c.r, c.g, c.b, c.a};
      uint8_t device[16] = {};
      store(device, rgba);
      bool same = true;
      for (uint32_t bit = 0; bit < 8 * info->bytes; ++bit) {
        if (!(owned[bit / 64] >> (bit % 64) & 1)) continue;
        same &= (device[bit / 8] >> (bit % 8) & 1) == (d3dx[i * info->bytes + bit / 8] >> (bit % 8) & 1);
      }
      if (!same) {
        ADD_FAILURE() << info->name << " colour " << c.r << " " << c.g << " " << c.b << " " << c.a;
        break;
      }
    }
  }
}

TEST(PixelFormats, DxtBlocksSampleAsD3dxDecodesThem) {
  std::mt19937 random(5);
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    for (int n = 0; n < 2000; ++n) {
      uint8_t block[16];
      for (uint8_t& b : block) b = uint8_t(random());
      uint32_t argb[16];
      pixels::Color colour[16];
      pixels::DecodeBlockArgb(format, block, argb);
      pixels::DecodeBlock(format, block, colour);
      for (int i = 0; i < 16; ++i) {
        float rgba[4];
        UnpackArgb(argb[i], rgba);
        ASSERT_TRUE(SameBits(rgba[0], colour[i].r) && SameBits(rgba[1], colour[i].g) &&
                    SameBits(rgba[2], colour[i].b) && SameBits(rgba[3], colour[i].a));
      }
    }
  }
}

}  // namespace
}  // namespace winlin::d3d9
