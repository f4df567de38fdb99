// The one-level sampling path against the arithmetic it stands for, lane by
// lane: texel centres at half-integers, wrapped or clamped columns and rows
// (clamped columns are read in neighbouring pairs), bilinear weights in
// 8-bit units and a scale by 1/255 at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "d3d9/raster/sampler_fast.h"

namespace winlin::d3d9 {
namespace {

bool Fused() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

float Lerp(float a, float b, float t, bool fused) { return fused ? std::fma(b - a, t, a) : a + (b - a) * t; }

int Address(int i, int size, bool wrap) {
  if (wrap) return i & (size - 1);
  return i < 0 ? 0 : (i > size - 1 ? size - 1 : i);
}

void Reference(const FastLevel& t, float u, float v, float out[4]) {
  const bool fused = Fused();
  const float bias = t.linear ? 0.5f : 0.0f, limit = 4194304.0f;
  float fu = fused ? std::fma(u, float(t.width), -bias) : u * float(t.width) - bias;
  float fv = fused ? std::fma(v, float(t.height), -bias) : v * float(t.height) - bias;
  fu = std::fmin(std::fmax(fu, -limit), limit);  // NaN to the lower limit
  fv = std::fmin(std::fmax(fv, -limit), limit);
  if (std::isnan(fu)) fu = -limit;
  if (std::isnan(fv)) fv = -limit;
  const float fx = std::floor(fu), fy = std::floor(fv);
  const float a = fu - fx, b = fv - fy;
  const int ix = int(fx), iy = int(fy);
  auto texel = [&](int x, int y) {
    return t.texels[size_t(Address(y, t.height, t.wrapV)) * t.pitch + size_t(Address(x, t.width, t.wrapU))];
  };
  for (int c = 0; c < 4; ++c) {
    const int shift = c == 3 ? 24 : 16 - 8 * c;
    auto channel = [&](uint32_t p) { return float(int((p >> shift) & 255u)); };
    if (!t.linear) {
      out[c] = channel(texel(ix, iy)) * (1.0f / 255.0f);
    } else {
      float top = Lerp(channel(texel(ix, iy)), channel(texel(ix + 1, iy)), a, fused);
      float bottom = Lerp(channel(texel(ix, iy + 1)), channel(texel(ix + 1, iy + 1)), a, fused);
      out[c] = Lerp(top, bottom, b, fused) * (1.0f / 255.0f);
    }
    if (c == 3 && t.opaque) out[c] = 1.0f;
  }
}

TEST(SampleFast, EveryLaneIsTheDocumentedFilter) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{2, 2}, {3, 5}, {37, 29}, {64, 16}, {1, 4}};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coord(-1.5f, 2.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Size& size : sizes) {
    const bool pow2 = (size.width & (size.width - 1)) == 0 && (size.height & (size.height - 1)) == 0;
    const int pitch = size.width + 3;
    // Exactly the texels of the level: a read past its last texel would be out of bounds.
    std::vector<uint32_t> texels(size_t(pitch) * (size.height - 1) + size.width);
    for (uint32_t& p : texels) p = random();
    for (int mode = 0; mode < 8; ++mode) {
      FastLevel level{texels.data(), pitch, size.width, size.height, (mode & 4) != 0, (mode & 2) != 0,
                      (mode & 1) != 0, size.width == 3};
      if ((level.wrapU || level.wrapV) && !pow2) continue;
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " mode " << mode);
      alignas(64) float u[64], v[64], out[4][64];
      for (int l = 0; l < 64; ++l) {
        u[l] = coord(random);
        v[l] = coord(random);
      }
      // Texel centres and edges exactly, far outside, and not a number.
      u[0] = 0.5f / float(size.width), v[0] = 0.5f / float(size.height);
      u[1] = 1.0f, v[1] = 0.0f;
      u[2] = 1.0f - 0.5f / float(size.width), v[2] = 1.0f;
      u[3] = 1.0e9f, v[3] = -1.0e9f;
      u[4] = nan, v[4] = 0.5f;
      u[5] = 0.0f, v[5] = nan;
      float* const rows[4] = {out[0], out[1], out[2], out[3]};
      SampleFast(level, u, v, 64, 0xF, rows);
      for (int l = 0; l < 64; ++l) {
        float expected[4];
        Reference(level, u[l], v[l], expected);
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(out[c][l], expected[c]) << "lane " << l << " channel " << c << " at " << u[l] << ", " << v[l];
      }
      // Only the channels asked for are written.
      for (int l = 0; l < 64; ++l) out[1][l] = -7.0f;
      SampleFast(level, u, v, 64, 0x1, rows);
      for (int l = 0; l < 64; ++l) ASSERT_EQ(out[1][l], -7.0f);
    }
  }
}

// Blocks of pixels drawn one texel per pixel, as a full-target quad reads its
// texture: the lanes of each 4 x 4 block (2 x 2 quads) read a 4 x 4 group of
// neighbouring texels, shifted by a fraction and by whole texels, also across
// every edge of the level. Each lane is still the documented filter.
TEST(SampleFast, BlocksReadingNeighbouringTexelsAreTheDocumentedFilter) {
  const int laneX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
  const int laneY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
  const int width = 32, height = 16, pitch = 40;
  std::mt19937 random(5);
  std::vector<uint32_t> texels(size_t(pitch) * (height - 1) + width);
  for (uint32_t& p : texels) p = random();
  const float shifts[] = {0.0f, 0.25f, 0.5f, -0.75f, 3.0f, -2.5f};
  for (int mode = 0; mode < 4; ++mode) {
    FastLevel level{texels.data(), pitch, width, height, false, (mode & 2) != 0, true, (mode & 1) != 0};
    for (float shiftU : shifts)
      for (float shiftV : shifts) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " shift " << shiftU << ", " << shiftV);
        // Blocks at the corners and edges of the level and beyond them.
        const int origins[][2] = {{0, 0}, {12, 4}, {28, 12}, {-4, -4}, {30, 14}, {16, -2}};
        alignas(64) float u[96], v[96], out[4][96];
        for (int b = 0; b < 6; ++b)
          for (int l = 0; l < 16; ++l) {
            u[16 * b + l] = (float(origins[b][0] + laneX[l]) + shiftU) / float(width);
            v[16 * b + l] = (float(origins[b][1] + laneY[l]) + shiftV) / float(height);
          }
        float* const rows[4] = {out[0], out[1], out[2], out[3]};
        SampleFast(level, u, v, 96, 0xF, rows);
        for (int l = 0; l < 96; ++l) {
          float expected[4];
          Reference(level, u[l], v[l], expected);
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out[c][l], expected[c]) << "lane " << l << " channel " << c << " at " << u[l] << ", " << v[l];
        }
      }
  }
}

}  // namespace
}  // namespace winlin::d3d9
