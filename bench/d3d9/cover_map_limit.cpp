// The "limit": the cover-map arithmetic as hand-written loops. Every form does
// the same bilinear reads as the device (clamped addressing, texel centres at
// half-integers, interpolation in 8-bit units with fused multiply-adds, then
// scaled by 1/255), the same shader arithmetic and the same max blending into
// 8-bit channels, so that its maps equal the device's bit for bit.
//
// CoverMapBest is the limit: the fastest exact loop we know how to write for
// this one workload. It works per (32x32 tile, direction) on all threads;
// clamped addressing is a plain offset into rows padded with their edge
// texels; the first read does not depend on the step and is made once per
// tile; where a row's eight lanes read consecutive texels (almost always) the
// four texel vectors are four unaligned loads instead of gathers; and each
// pixel's running maximum stays in float in the first-level cache across all
// steps and is quantised once at the end (saturation and the 8-bit rounding
// are monotonic, so the quantised maximum is the maximum of the quantised
// values, bit for bit).
//
// CoverMapLimit keeps the two older forms for comparison: a gather per lane
// and texel (the device's own way of reading), or each row's two texels as one
// 8-byte element; both quantise and blend at every step.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include <thread>

#include "cover_map.h"

namespace d3d9bench {
namespace {

constexpr int kTile = 32;
constexpr int kTilesPerRow = kSize / kTile;
constexpr float kRayScale = 0.1f;  // the shader's c3.x
constexpr float kGain = 4.0f;      // the shader's c3.y

// Texels p and p + 1 of eight lanes as one 8-byte read per lane, for the
// columns x0 (p, or p + 1 where `beyond`) and x1 (p + 1, or x0 where `same`).
inline void PairRow(const float* map, __m256i index, __m256i beyond, __m256i same, __m256* x0, __m256* x1) {
  const long long* base = reinterpret_cast<const long long*>(map);
  __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(index), 4));
  __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(index, 1), 4));
  __m256 first = _mm256_castsi256_ps(
      _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8));
  __m256 second = _mm256_castsi256_ps(
      _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8));
  *x0 = _mm256_blendv_ps(first, second, _mm256_castsi256_ps(beyond));
  *x1 = _mm256_blendv_ps(second, *x0, _mm256_castsi256_ps(same));
}

// Eight bilinear reads of the height map (heights as floats in 0..255);
// kPairs reads each row's two texels as one 8-byte element.
template <bool kPairs>
inline __m256 Bilinear(const float* map, __m256 u, __m256 v) {
  const __m256 size = _mm256_set1_ps(float(kSize)), half = _mm256_set1_ps(0.5f);
  const __m256 lo = _mm256_set1_ps(-4194304.0f), hi = _mm256_set1_ps(4194304.0f);
  const __m256i zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(kSize - 1), one = _mm256_set1_epi32(1);
  __m256 fu = _mm256_min_ps(_mm256_max_ps(_mm256_fmsub_ps(u, size, half), lo), hi);
  __m256 fv = _mm256_min_ps(_mm256_max_ps(_mm256_fmsub_ps(v, size, half), lo), hi);
  __m256 fx = _mm256_floor_ps(fu), fy = _mm256_floor_ps(fv);
  __m256 a = _mm256_sub_ps(fu, fx), b = _mm256_sub_ps(fv, fy);
  __m256i ix = _mm256_cvttps_epi32(fx), iy = _mm256_cvttps_epi32(fy);
  __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(ix, zero), last);
  __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ix, one), zero), last);
  __m256i y0 = _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(iy, zero), last), 9);
  __m256i y1 = _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(iy, one), zero), last), 9);
  __m256 c00, c10, c01, c11;
  if (kPairs) {
    const __m256i pairLast = _mm256_set1_epi32(kSize - 2);
    __m256i p = _mm256_min_epi32(_mm256_max_epi32(ix, zero), pairLast);
    __m256i beyond = _mm256_cmpgt_epi32(ix, pairLast);
    __m256i same = _mm256_or_si256(beyond, _mm256_cmpgt_epi32(zero, ix));
    PairRow(map, _mm256_add_epi32(y0, p), beyond, same, &c00, &c10);
    PairRow(map, _mm256_add_epi32(y1, p), beyond, same, &c01, &c11);
  } else {
    c00 = _mm256_i32gather_ps(map, _mm256_add_epi32(y0, x0), 4);
    c10 = _mm256_i32gather_ps(map, _mm256_add_epi32(y0, x1), 4);
    c01 = _mm256_i32gather_ps(map, _mm256_add_epi32(y1, x0), 4);
    c11 = _mm256_i32gather_ps(map, _mm256_add_epi32(y1, x1), 4);
  }
  __m256 top = _mm256_fmadd_ps(_mm256_sub_ps(c10, c00), a, c00);
  __m256 bottom = _mm256_fmadd_ps(_mm256_sub_ps(c11, c01), a, c01);
  return _mm256_mul_ps(_mm256_fmadd_ps(_mm256_sub_ps(bottom, top), b, top), _mm256_set1_ps(1.0f / 255.0f));
}

// All steps of direction k over one tile, into the tile's 8-bit channel.
template <bool kPairs>
void TileDirection(const float* map, int k, int steps, int tx, int ty, uint8_t* channel) {
  const __m256 ramp = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 inv = _mm256_set1_ps(1.0f / kSize);
  for (int j = 1; j <= steps; ++j) {
    const float rayHeight = float(j) * 10.0f / 512.0f + 0.0001f;
    const __m256 ox = _mm256_set1_ps(float(j) * DirectionX(k) / 512.0f);
    const __m256 oy = _mm256_set1_ps(float(j) * DirectionY(k) / 512.0f);
    // mad r2.x, c1.x, -c3.x, r2.x: the product is rounded before the sum.
    const __m256 ray = _mm256_set1_ps(rayHeight * -kRayScale);
    for (int y = 0; y < kTile; ++y) {
      const __m256 v = _mm256_set1_ps(float(ty + y) / kSize);
      const __m256 v1 = _mm256_add_ps(v, oy);
      uint8_t* row = channel + y * kTile;
      for (int x = 0; x < kTile; x += 8) {
        __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(float(tx + x)), ramp), inv);
        __m256 h0 = Bilinear<kPairs>(map, u, v);
        __m256 h1 = Bilinear<kPairs>(map, _mm256_add_ps(u, ox), v1);
        __m256 f = _mm256_mul_ps(_mm256_add_ps(ray, _mm256_sub_ps(h1, h0)), _mm256_set1_ps(kGain));
        // Saturated (NaN to 0), then to 8 bits: f * 255 + 0.5, truncated.
        f = _mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
        __m256i q = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
        __m128i q16 = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        __m128i q8 = _mm_packus_epi16(q16, q16);
        __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_max_epu8(old, q8));
      }
    }
  }
}

void Worker(const float* map, int steps, bool pairs, std::atomic<int>* next, std::vector<uint32_t>* out) {
  alignas(64) uint8_t channel[kTile * kTile];
  for (;;) {
    const int tile = next->fetch_add(1);
    if (tile >= kTilesPerRow * kTilesPerRow) return;
    const int tx = (tile % kTilesPerRow) * kTile, ty = (tile / kTilesPerRow) * kTile;
    for (int k = 0; k < kDirections; ++k) {
      std::memset(channel, 0, sizeof channel);  // each map is cleared before its first direction
      if (pairs)
        TileDirection<true>(map, k, steps, tx, ty, channel);
      else
        TileDirection<false>(map, k, steps, tx, ty, channel);
      const int shift = (k % 4) == 3 ? 24 : 16 - 8 * (k % 4);  // red, green, blue, alpha
      uint32_t* target = out[k / 4].data();
      for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
          uint32_t& texel = target[size_t(ty + y) * kSize + tx + x];
          texel = (texel & ~(255u << shift)) | uint32_t(channel[y * kTile + x]) << shift;
        }
    }
  }
}

// The padded height map of the best form: each row holds its 512 texels with
// kPad copies of its edge texels on either side, so that every column a read
// can reach (offsets of up to one map width, plus the eight lanes) is a plain
// index, and the clamped address of column x is kPad + x.
constexpr int kPad = 544;
constexpr int kPaddedWidth = kSize + 2 * kPad;

std::vector<float> PadRows(const std::vector<float>& map) {
  std::vector<float> padded(size_t(kSize) * kPaddedWidth);
  for (int y = 0; y < kSize; ++y) {
    const float* src = &map[size_t(y) * kSize];
    float* dst = &padded[size_t(y) * kPaddedWidth];
    std::fill(dst, dst + kPad, src[0]);
    std::copy(src, src + kSize, dst + kPad);
    std::fill(dst + kPad + kSize, dst + kPaddedWidth, src[kSize - 1]);
  }
  return padded;
}

// The vertical half of a read, the same for the eight lanes of a row: the two
// rows and the weight between them.
struct RowPair {
  const float* top;
  const float* bottom;
  __m256 weight;
};

inline RowPair Rows(const float* padded, float v) {
  // The same operations as the gather form, on a broadcast value.
  const __m256 size = _mm256_set1_ps(float(kSize)), half = _mm256_set1_ps(0.5f);
  const __m256 lo = _mm256_set1_ps(-4194304.0f), hi = _mm256_set1_ps(4194304.0f);
  __m256 fv = _mm256_min_ps(_mm256_max_ps(_mm256_fmsub_ps(_mm256_set1_ps(v), size, half), lo), hi);
  __m256 fy = _mm256_floor_ps(fv);
  const int iy = _mm256_cvtsi256_si32(_mm256_cvttps_epi32(fy));
  const int y0 = std::clamp(iy, 0, kSize - 1), y1 = std::clamp(iy + 1, 0, kSize - 1);
  return {padded + size_t(y0) * kPaddedWidth + kPad, padded + size_t(y1) * kPaddedWidth + kPad,
          _mm256_sub_ps(fv, fy)};
}

// Eight bilinear reads at columns u (one row pair), heights as floats in 0..1.
inline __m256 BilinearRow(const RowPair& rows, __m256 u) {
  const __m256 size = _mm256_set1_ps(float(kSize)), half = _mm256_set1_ps(0.5f);
  const __m256 lo = _mm256_set1_ps(-4194304.0f), hi = _mm256_set1_ps(4194304.0f);
  const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 fu = _mm256_min_ps(_mm256_max_ps(_mm256_fmsub_ps(u, size, half), lo), hi);
  __m256 fx = _mm256_floor_ps(fu);
  __m256 a = _mm256_sub_ps(fu, fx);
  __m256i ix = _mm256_cvttps_epi32(fx);
  const int first = _mm256_cvtsi256_si32(ix);
  __m256 c00, c10, c01, c11;
  const __m256i consecutive = _mm256_cmpeq_epi32(ix, _mm256_add_epi32(_mm256_set1_epi32(first), ramp));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(consecutive)) == 0xff) {
    c00 = _mm256_loadu_ps(rows.top + first);
    c10 = _mm256_loadu_ps(rows.top + first + 1);
    c01 = _mm256_loadu_ps(rows.bottom + first);
    c11 = _mm256_loadu_ps(rows.bottom + first + 1);
  } else {
    const __m256i ix1 = _mm256_add_epi32(ix, _mm256_set1_epi32(1));
    c00 = _mm256_i32gather_ps(rows.top, ix, 4);
    c10 = _mm256_i32gather_ps(rows.top, ix1, 4);
    c01 = _mm256_i32gather_ps(rows.bottom, ix, 4);
    c11 = _mm256_i32gather_ps(rows.bottom, ix1, 4);
  }
  __m256 top = _mm256_fmadd_ps(_mm256_sub_ps(c10, c00), a, c00);
  __m256 bottom = _mm256_fmadd_ps(_mm256_sub_ps(c11, c01), a, c01);
  return _mm256_mul_ps(_mm256_fmadd_ps(_mm256_sub_ps(bottom, top), rows.weight, top),
                       _mm256_set1_ps(1.0f / 255.0f));
}

// All steps of direction k over one tile, into byte `channel` of the maps'
// texels.
void BestTileDirection(const float* padded, int k, int steps, int tx, int ty, uint8_t* texels) {
  alignas(32) float first[kTile * kTile];    // the step-independent first read
  alignas(32) float maximum[kTile * kTile];  // the running maximum, saturated
  const __m256 ramp = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 inv = _mm256_set1_ps(1.0f / kSize);
  __m256 u[kTile / 8];
  for (int x = 0; x < kTile; x += 8)
    u[x / 8] = _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(float(tx + x)), ramp), inv);
  for (int y = 0; y < kTile; ++y) {
    const RowPair rows = Rows(padded, float(ty + y) / kSize);
    for (int x = 0; x < kTile; x += 8) {
      _mm256_store_ps(first + y * kTile + x, BilinearRow(rows, u[x / 8]));
      _mm256_store_ps(maximum + y * kTile + x, _mm256_setzero_ps());
    }
  }
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), gain = _mm256_set1_ps(kGain);
  for (int j = 1; j <= steps; ++j) {
    const float rayHeight = float(j) * 10.0f / 512.0f + 0.0001f;
    const __m256 ox = _mm256_set1_ps(float(j) * DirectionX(k) / 512.0f);
    const float oy = float(j) * DirectionY(k) / 512.0f;
    const __m256 ray = _mm256_set1_ps(rayHeight * -kRayScale);
    __m256 u1[kTile / 8];
    for (int x = 0; x < kTile / 8; ++x) u1[x] = _mm256_add_ps(u[x], ox);
    for (int y = 0; y < kTile; ++y) {
      const RowPair rows = Rows(padded, float(ty + y) / kSize + oy);
      for (int x = 0; x < kTile; x += 8) {
        __m256 h1 = BilinearRow(rows, u1[x / 8]);
        __m256 h0 = _mm256_load_ps(first + y * kTile + x);
        __m256 f = _mm256_mul_ps(_mm256_add_ps(ray, _mm256_sub_ps(h1, h0)), gain);
        f = _mm256_min_ps(_mm256_max_ps(f, zero), one);  // saturated, NaN to 0
        float* m = maximum + y * kTile + x;
        _mm256_store_ps(m, _mm256_max_ps(_mm256_load_ps(m), f));
      }
    }
  }
  // Quantised once: f * 255 + 0.5, truncated.
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const float f = maximum[y * kTile + x];
      texels[(size_t(ty + y) * kSize + tx + x) * 4] = uint8_t(int(f * 255.0f + 0.5f));
    }
}

void BestWorker(const float* padded, int steps, std::atomic<int>* next, std::vector<uint32_t>* out) {
  for (;;) {
    const int item = next->fetch_add(1);
    if (item >= kTilesPerRow * kTilesPerRow * kDirections) return;
    const int tile = item / kDirections, k = item % kDirections;
    const int tx = (tile % kTilesPerRow) * kTile, ty = (tile / kTilesPerRow) * kTile;
    // Red, green, blue, alpha are bytes 2, 1, 0 and 3 of an A8R8G8B8 texel;
    // directions of one tile may run on different threads, each writing its
    // own byte.
    const int byte = (k % 4) == 3 ? 3 : 2 - (k % 4);
    BestTileDirection(padded, k, steps, tx, ty, reinterpret_cast<uint8_t*>(out[k / 4].data()) + byte);
  }
}

}  // namespace

void CoverMapLimit(const std::vector<uint32_t>& height, int threads, int steps, bool pairs,
                   std::vector<uint32_t> out[8]) {
  std::vector<float> map(height.size());
  for (size_t i = 0; i < height.size(); ++i) map[i] = float((height[i] >> 16) & 255);
  for (int m = 0; m < 8; ++m) out[m].assign(size_t(kSize) * kSize, 0);
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(Worker, map.data(), steps, pairs, &next, out);
  Worker(map.data(), steps, pairs, &next, out);
  for (std::thread& t : pool) t.join();
}

}  // namespace d3d9bench

namespace d3d9bench {

void CoverMapBest(const std::vector<uint32_t>& height, int threads, int steps, std::vector<uint32_t> out[8]) {
  std::vector<float> map(height.size());
  for (size_t i = 0; i < height.size(); ++i) map[i] = float((height[i] >> 16) & 255);
  const std::vector<float> padded = PadRows(map);
  for (int m = 0; m < 8; ++m) out[m].assign(size_t(kSize) * kSize, 0);
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(BestWorker, padded.data(), steps, &next, out);
  BestWorker(padded.data(), steps, &next, out);
  for (std::thread& t : pool) t.join();
}

}  // namespace d3d9bench
