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

// Texels p and p + 1 of eight lanes (index = row offset + p), as the texel
// x0 (p, or p + 1 where `beyond`) and x1 (p + 1, or x0 where `same`).
__attribute__((target("avx2,fma"))) inline void PairRow(const int* texels, __m256i index, __m256i beyond,
                                                         __m256i same, __m256i* x0, __m256i* x1) {
  const long long* base = reinterpret_cast<const long long*>(texels);
  __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(index), 4));
  __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(index, 1), 4));
  // (p, p + 1) pairs of lanes 0-3 and 4-7 to the lanes' first and second texels.
  __m256i first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                           _MM_SHUFFLE(3, 1, 2, 0));
  __m256i second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                            _MM_SHUFFLE(3, 1, 2, 0));
  *x0 = _mm256_blendv_epi8(first, second, beyond);
  *x1 = _mm256_blendv_epi8(second, *x0, same);
}

// The same arithmetic with AVX2 gathers, eight lanes at a time, for a row
// of `lanes` lanes (a multiple of 16).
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
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  const int* texels = reinterpret_cast<const int*>(t.texels);
  const bool pairs = t.width >= 2;
  const __m256i pairLast = _mm256_set1_epi32(t.width - 2);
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
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        __m256 value = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(t00, shift), byte));
        _mm256_storeu_ps(out[c] + at, _mm256_mul_ps(value, scale));
      }
      continue;
    }
    __m256i y1 = Address(_mm256_add_epi32(iy, one), maskV, zero, kWrapV);
    __m256i row1 = RowOffset(y1, shiftRows, rowShift, pitch);
    __m256i t00, t10, t01, t11;
    if (!kWrapU && pairs) {
      // Clamped columns: texels x0 and x1 = x0 + 1 are neighbours in the row,
      // read as one 8-byte element from column p = clamp(ix, 0, width - 2).
      // At the edges x1 = x0: beyond the last column both are p + 1, before
      // the first both are p.
      __m256i p = _mm256_min_epi32(_mm256_max_epi32(ix, zero), pairLast);
      __m256i beyond = _mm256_cmpgt_epi32(ix, pairLast);
      __m256i same = _mm256_or_si256(beyond, _mm256_cmpgt_epi32(zero, ix));
      PairRow(texels, _mm256_add_epi32(row0, p), beyond, same, &t00, &t10);
      PairRow(texels, _mm256_add_epi32(row1, p), beyond, same, &t01, &t11);
    } else {
      __m256i x1 = Address(_mm256_add_epi32(ix, one), maskU, zero, kWrapU);
      t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
      t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
      t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
      t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
    }
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      __m256 c00 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(t00, shift), byte));
      __m256 c10 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(t10, shift), byte));
      __m256 c01 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(t01, shift), byte));
      __m256 c11 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(t11, shift), byte));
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

}  // namespace

void SampleFast(const FastLevel& t, const float* u, const float* v, int lanes, uint32_t channels,
                float* const out[4]) {
  channels &= 0xF;
  if (!channels) return;
  const int mode = (t.wrapU ? 4 : 0) | (t.wrapV ? 2 : 0) | (t.linear ? 1 : 0);
#if WINLIN_SAMPLER_AVX2
  if (HasAvx2()) {
    switch (mode) {
      case 0: SampleAvx2<false, false, false>(t, u, v, lanes, channels, out); break;
      case 1: SampleAvx2<false, false, true>(t, u, v, lanes, channels, out); break;
      case 2: SampleAvx2<false, true, false>(t, u, v, lanes, channels, out); break;
      case 3: SampleAvx2<false, true, true>(t, u, v, lanes, channels, out); break;
      case 4: SampleAvx2<true, false, false>(t, u, v, lanes, channels, out); break;
      case 5: SampleAvx2<true, false, true>(t, u, v, lanes, channels, out); break;
      case 6: SampleAvx2<true, true, false>(t, u, v, lanes, channels, out); break;
      default: SampleAvx2<true, true, true>(t, u, v, lanes, channels, out); break;
    }
    return;
  }
#endif
  for (int first = 0; first + kLanes <= lanes; first += kLanes) {
    const float* cu = u + first;
    const float* cv = v + first;
    float* const rows[4] = {out[0] + first, out[1] + first, out[2] + first, out[3] + first};
    switch (mode) {
      case 0: Sample<false, false, false>(t, cu, cv, channels, rows); break;
      case 1: Sample<false, false, true>(t, cu, cv, channels, rows); break;
      case 2: Sample<false, true, false>(t, cu, cv, channels, rows); break;
      case 3: Sample<false, true, true>(t, cu, cv, channels, rows); break;
      case 4: Sample<true, false, false>(t, cu, cv, channels, rows); break;
      case 5: Sample<true, false, true>(t, cu, cv, channels, rows); break;
      case 6: Sample<true, true, false>(t, cu, cv, channels, rows); break;
      default: Sample<true, true, true>(t, cu, cv, channels, rows); break;
    }
  }
}

}  // namespace winlin::d3d9
