#include "d3d9/raster/sampler_fast.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WINLIN_SAMPLER_AVX2 1
#endif

namespace winlin::d3d9 {
namespace {

constexpr int kLanes = 16;
constexpr float kLimit = 4194304.0f;  // keeps texel coordinates far inside int range

// Written so that every loop compiles to vector instructions: no branches
// inside the lanes, the addressing mode chosen outside them.
template <bool kWrapU, bool kWrapV, bool kLinear>
inline void Sample(const FastLevel& t, const float* u, const float* v, uint32_t channels, float* const out[4]) {
  const float w = float(t.width), h = float(t.height);
  const float bias = kLinear ? 0.5f : 0.0f;
  const int maskU = t.width - 1, maskV = t.height - 1;
  float a[kLanes], b[kLanes];
  int x0[kLanes], y0[kLanes], x1[kLanes], y1[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    float fu = u[l] * w - bias, fv = v[l] * h - bias;
    fu = fu > -kLimit ? fu : -kLimit;  // NaN goes to the lower limit
    fv = fv > -kLimit ? fv : -kLimit;
    fu = fu < kLimit ? fu : kLimit;
    fv = fv < kLimit ? fv : kLimit;
    float fx = std::floor(fu), fy = std::floor(fv);
    a[l] = fu - fx;
    b[l] = fv - fy;
    int ix = int(fx), iy = int(fy);
    int ix1 = ix + 1, iy1 = iy + 1;
    if (kWrapU) {
      ix &= maskU;
      ix1 &= maskU;
    } else {
      ix = ix < 0 ? 0 : (ix > maskU ? maskU : ix);
      ix1 = ix1 < 0 ? 0 : (ix1 > maskU ? maskU : ix1);
    }
    if (kWrapV) {
      iy &= maskV;
      iy1 &= maskV;
    } else {
      iy = iy < 0 ? 0 : (iy > maskV ? maskV : iy);
      iy1 = iy1 < 0 ? 0 : (iy1 > maskV ? maskV : iy1);
    }
    x0[l] = ix;
    x1[l] = ix1;
    y0[l] = iy * t.pitch;
    y1[l] = iy1 * t.pitch;
  }
  const uint32_t* texels = t.texels;
  uint32_t t00[kLanes], t10[kLanes], t01[kLanes], t11[kLanes];
  constexpr float k = 1.0f / 255.0f;
  if (!kLinear) {
    for (int l = 0; l < kLanes; ++l) t00[l] = texels[y0[l] + x0[l]];
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      for (int l = 0; l < kLanes; ++l) out[c][l] = float(int((t00[l] >> shift) & 255u)) * k;
    }
  } else {
    for (int l = 0; l < kLanes; ++l) t00[l] = texels[y0[l] + x0[l]];
    for (int l = 0; l < kLanes; ++l) t10[l] = texels[y0[l] + x1[l]];
    for (int l = 0; l < kLanes; ++l) t01[l] = texels[y1[l] + x0[l]];
    for (int l = 0; l < kLanes; ++l) t11[l] = texels[y1[l] + x1[l]];
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      for (int l = 0; l < kLanes; ++l) {
        float c00 = float(int((t00[l] >> shift) & 255u)), c10 = float(int((t10[l] >> shift) & 255u));
        float c01 = float(int((t01[l] >> shift) & 255u)), c11 = float(int((t11[l] >> shift) & 255u));
        float top = c00 + (c10 - c00) * a[l];
        float bottom = c01 + (c11 - c01) * a[l];
        out[c][l] = (top + (bottom - top) * b[l]) * k;
      }
    }
  }
  if (t.opaque && (channels & 8))
    for (int l = 0; l < kLanes; ++l) out[3][l] = 1.0f;
}

#if WINLIN_SAMPLER_AVX2
__attribute__((target("avx2,fma"))) inline __m256i Address(__m256i i, __m256i mask, __m256i zero, bool wrap) {
  return wrap ? _mm256_and_si256(i, mask) : _mm256_min_epi32(_mm256_max_epi32(i, zero), mask);
}

__attribute__((target("avx2,fma"))) inline __m256i RowOffset(__m256i y, bool shift, __m128i count, __m256i pitch) {
  return shift ? _mm256_sll_epi32(y, count) : _mm256_mullo_epi32(y, pitch);
}

// pshufb controls that turn each 32-bit texel into its channel c (bit 0
// red .. 3 alpha; bytes B, G, R, A) as a 32-bit integer.
#define WINLIN_CHANNEL_BYTES(k) \
  k, -1, -1, -1, 4 + k, -1, -1, -1, 8 + k, -1, -1, -1, 12 + k, -1, -1, -1
alignas(32) const int8_t kChannelBytes[4][32] = {
    {WINLIN_CHANNEL_BYTES(2), WINLIN_CHANNEL_BYTES(2)},
    {WINLIN_CHANNEL_BYTES(1), WINLIN_CHANNEL_BYTES(1)},
    {WINLIN_CHANNEL_BYTES(0), WINLIN_CHANNEL_BYTES(0)},
    {WINLIN_CHANNEL_BYTES(3), WINLIN_CHANNEL_BYTES(3)},
};
#undef WINLIN_CHANNEL_BYTES

__attribute__((target("avx2,fma"))) inline __m256i ChannelBytes(int c) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kChannelBytes[c]));
}

// The four texels of eight bilinear reads, lane by lane: (x0, y0), (x1, y0),
// (x0, y1) and (x1, y1).
struct Footprint {
  __m256i t00, t10, t01, t11;
};

// Texels p and p + 1 of eight lanes (index = row offset + p) as one 8-byte
// read per lane. The lanes are gathered as 0, 1, 4, 5 and 2, 3, 6, 7 so that
// the first and second texels of lanes 0-7 are one shuffle away, with no move
// across the 128-bit halves.
__attribute__((target("avx2,fma"))) inline void GatherPairs(const int* texels, __m256i index, __m256i* first,
                                                             __m256i* second) {
  const long long* base = reinterpret_cast<const long long*>(texels);
  const __m256i spread = _mm256_permute4x64_epi64(index, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256 low = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(spread), 4));
  const __m256 high = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(spread, 1), 4));
  *first = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
  *second = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

__attribute__((target("avx2,fma"))) inline __m128i LoadRow4(const int* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// Lanes 0-3 take columns 0, 1 of the upper and then the lower row, lanes 4-7
// columns 2, 3.
__attribute__((target("avx2,fma"))) inline __m256i LanesOf(__m128i upper, __m128i lower) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(upper, lower)),
                                 _mm_unpackhi_epi64(upper, lower), 1);
}

// Eight lanes of a pixel block are a 4 x 2 group of pixels (lane l at
// column kLaneX[l], row kLaneY[l]). Where their reads are that same group of
// texels - columns p0 .. p0 + 3, rows iy0 and iy0 + 1, as with a texture drawn
// one texel per pixel - the texels of the four corners are rows of the level
// read with plain loads (three rows of five texels) instead of gathers; the
// values are the same. Returns false where the lanes read anything else.
template <bool kWrapV>
__attribute__((target("avx2,fma"))) inline bool ReadContiguous(const FastLevel& t, const int* texels, __m256i p,
                                                                __m256i iy, Footprint* f) {
  const __m256i laneX = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3);
  const __m256i laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
  const int p0 = _mm256_cvtsi256_si32(p), iy0 = _mm256_cvtsi256_si32(iy);
  const __m256i off = _mm256_or_si256(_mm256_xor_si256(p, _mm256_add_epi32(_mm256_set1_epi32(p0), laneX)),
                                      _mm256_xor_si256(iy, _mm256_add_epi32(_mm256_set1_epi32(iy0), laneY)));
  if (!_mm256_testz_si256(off, off)) return false;
  // p is already a clamped column with p + 1 inside the row, so p0 + 4 is too.
  const int last = t.height - 1;
  auto row = [&](int y) {
    y = kWrapV ? (y & last) : (y < 0 ? 0 : (y > last ? last : y));
    return texels + size_t(y) * size_t(t.pitch) + p0;
  };
  const int* ra = row(iy0);
  const int* rb = row(iy0 + 1);
  const int* rc = row(iy0 + 2);
  const __m128i a0 = LoadRow4(ra), a1 = LoadRow4(ra + 1), b0 = LoadRow4(rb), b1 = LoadRow4(rb + 1);
  const __m128i c0 = LoadRow4(rc), c1 = LoadRow4(rc + 1);
  f->t00 = LanesOf(a0, b0);
  f->t10 = LanesOf(a1, b1);
  f->t01 = LanesOf(b0, c0);
  f->t11 = LanesOf(b1, c1);
  return true;
}

// Bilinear reads with clamped columns (width at least 2): the two texels of
// each row are neighbours, read together from column p = clamp(x0, 0,
// width - 2). Where the clamp moves p (x0 before the first column or at the
// last), the weight of the second texel becomes 0 or 1: with integer texel
// values the interpolation then gives the edge texel exactly, as reading it
// twice would.
template <bool kWrapV>
__attribute__((target("avx2,fma"))) void SampleClampedPairs(const FastLevel& t, const float* u, const float* v,
                                                             int lanes, uint32_t channels, float* const out[4]) {
  const __m256 w = _mm256_set1_ps(float(t.width)), h = _mm256_set1_ps(float(t.height));
  const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  const __m256 lo = _mm256_set1_ps(-kLimit), hi = _mm256_set1_ps(kLimit);
  const __m256 pairLast = _mm256_set1_ps(float(t.width - 2));
  const __m256i maskV = _mm256_set1_epi32(t.height - 1), pitch = _mm256_set1_epi32(t.pitch);
  const bool shiftRows = (t.pitch & (t.pitch - 1)) == 0;
  const __m128i rowShift = _mm_cvtsi32_si128(__builtin_ctz(unsigned(t.pitch) | 0x80000000u));
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  const int* texels = reinterpret_cast<const int*>(t.texels);
  for (int at = 0; at < lanes; at += 8) {
    // max(NaN, lo) is lo: coordinates that are not numbers read the first texel.
    __m256 fu = _mm256_fmsub_ps(_mm256_loadu_ps(u + at), w, half);
    __m256 fv = _mm256_fmsub_ps(_mm256_loadu_ps(v + at), h, half);
    fu = _mm256_min_ps(_mm256_max_ps(fu, lo), hi);
    fv = _mm256_min_ps(_mm256_max_ps(fv, lo), hi);
    const __m256 fx = _mm256_floor_ps(fu), fy = _mm256_floor_ps(fv);
    const __m256 column = _mm256_min_ps(_mm256_max_ps(fx, zero), pairLast);
    const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(fu, column), zero), one);
    const __m256 b = _mm256_sub_ps(fv, fy);
    const __m256i p = _mm256_cvttps_epi32(column), iy = _mm256_cvttps_epi32(fy);
    const __m256i zeroI = _mm256_setzero_si256();
    const __m256i y0 = Address(iy, maskV, zeroI, kWrapV);
    const __m256i y1 = Address(_mm256_add_epi32(iy, _mm256_set1_epi32(1)), maskV, zeroI, kWrapV);
    Footprint f;
    if (!ReadContiguous<kWrapV>(t, texels, p, iy, &f)) {
      GatherPairs(texels, _mm256_add_epi32(RowOffset(y0, shiftRows, rowShift, pitch), p), &f.t00, &f.t10);
      GatherPairs(texels, _mm256_add_epi32(RowOffset(y1, shiftRows, rowShift, pitch), p), &f.t01, &f.t11);
    }
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const __m256i control = ChannelBytes(c);
      const __m256 c00 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(f.t00, control));
      const __m256 c10 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(f.t10, control));
      const __m256 c01 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(f.t01, control));
      const __m256 c11 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(f.t11, control));
      const __m256 upper = _mm256_fmadd_ps(_mm256_sub_ps(c10, c00), a, c00);
      const __m256 lower = _mm256_fmadd_ps(_mm256_sub_ps(c11, c01), a, c01);
      const __m256 value = _mm256_fmadd_ps(_mm256_sub_ps(lower, upper), b, upper);
      _mm256_storeu_ps(out[c] + at, _mm256_mul_ps(value, scale));
    }
  }
  if (t.opaque && (channels & 8))
    for (int l = 0; l < lanes; ++l) out[3][l] = 1.0f;
}

// The same arithmetic with AVX2 gathers, eight lanes at a time, for a row
// of `lanes` lanes (a multiple of 16); the four texels of a bilinear read
// are gathered one by one.
template <bool kWrapU, bool kWrapV, bool kLinear>
__attribute__((target("avx2,fma"))) void SampleAvx2(const FastLevel& t, const float* u, const float* v, int lanes,
                                                     uint32_t channels, float* const out[4]) {
  const __m256 w = _mm256_set1_ps(float(t.width)), h = _mm256_set1_ps(float(t.height));
  const __m256 bias = _mm256_set1_ps(kLinear ? 0.5f : 0.0f);
  const __m256 lo = _mm256_set1_ps(-kLimit), hi = _mm256_set1_ps(kLimit);
  const __m256i maskU = _mm256_set1_epi32(t.width - 1), maskV = _mm256_set1_epi32(t.height - 1);
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), pitch = _mm256_set1_epi32(t.pitch);
  // Rows of a power-of-two pitch are found with a shift rather than a multiply.
  const bool shiftRows = (t.pitch & (t.pitch - 1)) == 0;
  const __m128i rowShift = _mm_cvtsi32_si128(__builtin_ctz(unsigned(t.pitch) | 0x80000000u));
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  const int* texels = reinterpret_cast<const int*>(t.texels);
  for (int at = 0; at < lanes; at += 8) {
    // max(NaN, lo) is lo: coordinates that are not numbers read the first texel.
    __m256 fu = _mm256_fmsub_ps(_mm256_loadu_ps(u + at), w, bias);
    __m256 fv = _mm256_fmsub_ps(_mm256_loadu_ps(v + at), h, bias);
    fu = _mm256_min_ps(_mm256_max_ps(fu, lo), hi);
    fv = _mm256_min_ps(_mm256_max_ps(fv, lo), hi);
    __m256 fx = _mm256_floor_ps(fu), fy = _mm256_floor_ps(fv);
    __m256 a = _mm256_sub_ps(fu, fx), b = _mm256_sub_ps(fv, fy);
    __m256i ix = _mm256_cvttps_epi32(fx), iy = _mm256_cvttps_epi32(fy);
    __m256i x0 = Address(ix, maskU, zero, kWrapU), y0 = Address(iy, maskV, zero, kWrapV);
    __m256i row0 = RowOffset(y0, shiftRows, rowShift, pitch);
    if (!kLinear) {
      __m256i t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
      for (int c = 0; c < 4; ++c) {
        if (!(channels >> c & 1)) continue;
        __m256 value = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(t00, ChannelBytes(c)));
        _mm256_storeu_ps(out[c] + at, _mm256_mul_ps(value, scale));
      }
      continue;
    }
    __m256i y1 = Address(_mm256_add_epi32(iy, one), maskV, zero, kWrapV);
    __m256i row1 = RowOffset(y1, shiftRows, rowShift, pitch);
    __m256i x1 = Address(_mm256_add_epi32(ix, one), maskU, zero, kWrapU);
    __m256i t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
    __m256i t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
    __m256i t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
    __m256i t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const __m256i control = ChannelBytes(c);
      __m256 c00 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(t00, control));
      __m256 c10 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(t10, control));
      __m256 c01 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(t01, control));
      __m256 c11 = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(t11, control));
      __m256 top = _mm256_fmadd_ps(_mm256_sub_ps(c10, c00), a, c00);
      __m256 bottom = _mm256_fmadd_ps(_mm256_sub_ps(c11, c01), a, c01);
      __m256 value = _mm256_fmadd_ps(_mm256_sub_ps(bottom, top), b, top);
      _mm256_storeu_ps(out[c] + at, _mm256_mul_ps(value, scale));
    }
  }
  if (t.opaque && (channels & 8))
    for (int l = 0; l < lanes; ++l) out[3][l] = 1.0f;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// The portable form, sixteen lanes at a time.
template <bool kWrapU, bool kWrapV, bool kLinear>
void SampleScalar(const FastLevel& t, const float* u, const float* v, int lanes, uint32_t channels,
                  float* const out[4]) {
  for (int first = 0; first + kLanes <= lanes; first += kLanes) {
    float* const rows[4] = {out[0] + first, out[1] + first, out[2] + first, out[3] + first};
    Sample<kWrapU, kWrapV, kLinear>(t, u + first, v + first, channels, rows);
  }
}

}  // namespace

FastSampleFn FastSampler(const FastLevel& t) {
#if WINLIN_SAMPLER_AVX2
  if (HasAvx2()) {
    if (t.linear && !t.wrapU && t.width >= 2) return t.wrapV ? SampleClampedPairs<true> : SampleClampedPairs<false>;
    static const FastSampleFn kAvx2[8] = {
        SampleAvx2<false, false, false>, SampleAvx2<false, false, true>, SampleAvx2<false, true, false>,
        SampleAvx2<false, true, true>,   SampleAvx2<true, false, false>, SampleAvx2<true, false, true>,
        SampleAvx2<true, true, false>,   SampleAvx2<true, true, true>};
    return kAvx2[(t.wrapU ? 4 : 0) | (t.wrapV ? 2 : 0) | (t.linear ? 1 : 0)];
  }
#endif
  static const FastSampleFn kScalar[8] = {
      SampleScalar<false, false, false>, SampleScalar<false, false, true>, SampleScalar<false, true, false>,
      SampleScalar<false, true, true>,   SampleScalar<true, false, false>, SampleScalar<true, false, true>,
      SampleScalar<true, true, false>,   SampleScalar<true, true, true>};
  return kScalar[(t.wrapU ? 4 : 0) | (t.wrapV ? 2 : 0) | (t.linear ? 1 : 0)];
}

void SampleFast(const FastLevel& t, const float* u, const float* v, int lanes, uint32_t channels,
                float* const out[4]) {
  channels &= 0xF;
  if (channels) FastSampler(t)(t, u, v, lanes, channels, out);
}

}  // namespace winlin::d3d9
