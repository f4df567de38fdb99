// The "limit": the cover-map arithmetic as a plain loop over the pixels,
// with the same bilinear reads (clamped, texel centres at half-integers),
// the same ALU and the same max blending into 8-bit channels, written so
// that the compiler vectorises it.
#include <algorithm>
#include <cmath>
#include <thread>

#include "cover_map.h"

namespace d3d9bench {
namespace {

constexpr float kRayScale = 0.1f;
constexpr float kGain = 4.0f;

inline float Bilinear(const float* map, float u, float v) {
  float fu = u * kSize - 0.5f, fv = v * kSize - 0.5f;
  float x0 = std::floor(fu), y0 = std::floor(fv);
  float a = fu - x0, b = fv - y0;
  int ix = int(x0), iy = int(y0);
  int ix0 = std::clamp(ix, 0, kSize - 1), ix1 = std::clamp(ix + 1, 0, kSize - 1);
  int iy0 = std::clamp(iy, 0, kSize - 1), iy1 = std::clamp(iy + 1, 0, kSize - 1);
  float h00 = map[iy0 * kSize + ix0], h10 = map[iy0 * kSize + ix1];
  float h01 = map[iy1 * kSize + ix0], h11 = map[iy1 * kSize + ix1];
  float top = h00 + (h10 - h00) * a, bottom = h01 + (h11 - h01) * a;
  return top + (bottom - top) * b;
}

void Rows(const float* map, int steps, int y0, int y1, std::vector<uint32_t>* out) {
  uint32_t values[kSize];
  for (int k = 0; k < kDirections; ++k) {
    uint32_t* target = out[k / 4].data();
    const int shift = (k % 4) == 3 ? 24 : 16 - 8 * (k % 4);  // red, green, blue, alpha
    for (int j = 1; j <= steps; ++j) {
      const float rayHeight = float(j) * 10.0f / 512.0f + 0.0001f;
      const float ox = float(j) * DirectionX(k) / 512.0f, oy = float(j) * DirectionY(k) / 512.0f;
      for (int y = y0; y < y1; ++y) {
        const float v = float(y) / kSize;
        for (int x = 0; x < kSize; ++x) {
          const float u = float(x) / kSize;
          float h0 = Bilinear(map, u, v);
          float h1 = Bilinear(map, u + ox, v + oy);
          float f = std::clamp((h1 - h0 - rayHeight * kRayScale) * kGain, 0.0f, 1.0f);
          values[x] = uint32_t(f * 255.0f + 0.5f);
        }
        uint32_t* row = target + y * kSize;
        for (int x = 0; x < kSize; ++x) {
          uint32_t old = (row[x] >> shift) & 255u;
          uint32_t value = std::max(values[x], old);
          row[x] = (row[x] & ~(255u << shift)) | (value << shift);
        }
      }
    }
  }
}

}  // namespace

void CoverMapLimit(const std::vector<uint32_t>& height, int threads, int steps, std::vector<uint32_t> out[8]) {
  std::vector<float> map(height.size());
  for (size_t i = 0; i < height.size(); ++i) map[i] = float((height[i] >> 16) & 255) * (1.0f / 255.0f);
  for (int m = 0; m < 8; ++m) out[m].assign(size_t(kSize) * kSize, 0);
  std::vector<std::thread> pool;
  int band = (kSize + threads - 1) / threads;
  for (int t = 0; t < threads; ++t) {
    int y0 = t * band, y1 = std::min(kSize, y0 + band);
    if (y0 >= y1) break;
    pool.emplace_back(Rows, map.data(), steps, y0, y1, out);
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace d3d9bench
