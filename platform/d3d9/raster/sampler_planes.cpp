#include "d3d9/raster/sampler_planes.h"

#include <algorithm>
#include <cstdint>

#include "d3d9/memory.h"
#include "d3d9/raster/texel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WINLIN_PLANES_AVX2 1
#endif

namespace winlin::d3d9 {
namespace {

// Larger levels stay on the paths that read their own texels: four planes
// of floats take four times the memory of a 32-bit level.
constexpr size_t kMaxPlaneTexels = size_t(1) << 20;

bool Argb(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// Floating-point formats: their channels as stored, the rest read 1.
int FloatChannels(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R16F:
    case D3DFMT_R32F: return 1;
    case D3DFMT_G16R16F:
    case D3DFMT_G32R32F: return 2;
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_A32B32G32R32F: return 4;
    default: return 0;
  }
}

bool HasAvx2() {
#if WINLIN_PLANES_AVX2
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
#else
  return false;
#endif
}

// Fills row y of every plane from value(c, x), then its padding with the
// edge texels.
template <typename Value>
void FillRows(TexelPlanes* p, Value value) {
  for (int c = 0; c < 4; ++c) {
    if (p->plane[c] < 0) continue;
    bool shared = false;  // a plane another channel already filled
    for (int k = 0; k < c; ++k) shared |= p->plane[k] == p->plane[c];
    if (shared) continue;
    for (int y = 0; y < p->height; ++y) {
      float* row = const_cast<float*>(p->Row(c, y));
      for (int x = 0; x < p->width; ++x) row[x] = value(c, x, y);
      std::fill(row - kPlanePad, row, row[0]);
      std::fill(row + p->width, row + p->width + kPlanePad, row[p->width - 1]);
    }
  }
}

std::shared_ptr<TexelPlanes> BuildPlanes(SurfaceMemory& level) {
  auto p = std::make_shared<TexelPlanes>();
  p->version = level.version;
  p->width = int(level.width);
  p->height = int(level.height);
  p->stride = p->width + 2 * kPlanePad;
  const D3DFORMAT format = level.format;
  int planes = 0;
  if (const int n = FloatChannels(format)) {
    for (int c = 0; c < 4; ++c) {
      if (c < n)
        p->plane[c] = planes++;
      else
        p->constant[c] = 1.0f;
    }
  } else {
    p->eight = true;
    // Luminance reads the same plane in red, green and blue; channels a
    // format does not have are constants.
    const bool luminance = format == D3DFMT_L8 || format == D3DFMT_A8L8;
    const bool alpha = format != D3DFMT_X8R8G8B8 && format != D3DFMT_L8;
    for (int c = 0; c < 3; ++c) {
      if (format == D3DFMT_A8) p->constant[c] = 0.0f;
      else p->plane[c] = luminance && c > 0 ? p->plane[0] : planes++;
    }
    if (alpha)
      p->plane[3] = planes++;
    else
      p->constant[3] = 1.0f;
  }
  p->data.resize(size_t(planes) * size_t(p->height) * size_t(p->stride));
  if (p->eight) {
    const bool argb = Argb(format);
    const uint32_t* texels = argb ? reinterpret_cast<const uint32_t*>(level.bytes.data()) : level.decoded.data();
    const size_t pitch = argb ? level.pitch / 4 : level.width;
    FillRows(p.get(), [&](int c, int x, int y) {
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      return float(int((texels[size_t(y) * pitch + size_t(x)] >> shift) & 255u));
    });
  } else {
    LoadPixelFn load = PixelLoader(format);
    const uint32_t bytes = level.info->bytes;
    FillRows(p.get(), [&](int c, int x, int y) {
      float rgba[4];
      load(level.Row(uint32_t(y)) + size_t(x) * bytes, rgba);
      return rgba[c];
    });
  }
  return p;
}

#if WINLIN_PLANES_AVX2
constexpr float kLimit = 4194304.0f;  // the one-level path's bound on texel coordinates
constexpr float kReduce = 1.0e6f;     // the general path's bound on coordinates

// Lane order and row order: eight lanes are a 4 x 2 group of pixels whose
// lanes 0-3 are columns 0, 1 of the upper and then the lower row and lanes
// 4-7 columns 2, 3; in row order the upper row's four columns come first.
// Swapping the middle 64-bit quarters turns either order into the other.
__attribute__((target("avx2,fma"))) inline __m256 SwapOrder(__m256 x) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(x), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Four texels of an upper and of a lower row, in row order.
__attribute__((target("avx2,fma"))) inline __m256 RowsOf(const float* upper, const float* lower) {
  return _mm256_loadu2_m128(lower, upper);
}

template <bool kEight>
__attribute__((target("avx2,fma"))) inline __m256 Lerp(__m256 a, __m256 b, __m256 t) {
  // The one-level path fuses its multiply-adds, the general path does not.
  if (kEight) return _mm256_fmadd_ps(_mm256_sub_ps(b, a), t, a);
  return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// Rows wrapped by a mask or clamped.
template <bool kWrapV>
__attribute__((target("avx2,fma"))) inline __m256i Rows(__m256i y, __m256i lastRow) {
  return kWrapV ? _mm256_and_si256(y, lastRow) : _mm256_min_epi32(_mm256_max_epi32(y, _mm256_setzero_si256()), lastRow);
}

// Up to kChunk lanes in two passes: first the coordinates of every group of
// eight lanes (weights, texel coordinates, and whether the group reads a
// 4 x 2 group of neighbouring texels), then the texels of each channel.
// Keeping the passes apart keeps each loop short, so that the processor
// overlaps its groups.
constexpr int kChunk = 128;

template <bool kEight, bool kWrapV, bool kLinear>
__attribute__((target("avx2,fma"))) void SampleChunk(const TexelPlanes& t, const float* u, const float* v, int lanes,
                                                      uint32_t channels, float* const out[4], int offset) {
  constexpr int kGroups = kChunk / 8;
  alignas(32) float a[kChunk], b[kChunk];
  alignas(32) int ix[kChunk], iy[kChunk];
  int p0[kGroups], rows[kGroups][3];  // a neighbouring group's first column and rows; p0 INT_MIN for the others
  const __m256 w = _mm256_set1_ps(float(t.width)), h = _mm256_set1_ps(float(t.height));
  const __m256 bias = _mm256_set1_ps(kLinear ? 0.5f : 0.0f);
  const __m256i laneX = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3);
  const __m256i laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
  // A group reads columns p0 .. p0 + 4 (bilinear) or p0 + 3 (point).
  const int loadFirst = -kPlanePad, loadLast = t.width + kPlanePad - (kLinear ? 5 : 4);
  auto rowOf = [&](int y) {
    return (kWrapV ? (y & (t.height - 1)) : std::clamp(y, 0, t.height - 1)) * t.stride;
  };
  const int groups = lanes / 8;
  for (int g = 0; g < groups; ++g) {
    const int at = 8 * g;
    __m256 fu, fv;
    if (kEight) {
      // max(NaN, -limit) is -limit: coordinates that are not numbers read the first texel.
      fu = _mm256_fmsub_ps(_mm256_loadu_ps(u + at), w, bias);
      fv = _mm256_fmsub_ps(_mm256_loadu_ps(v + at), h, bias);
      fu = _mm256_min_ps(_mm256_max_ps(fu, _mm256_set1_ps(-kLimit)), _mm256_set1_ps(kLimit));
      fv = _mm256_min_ps(_mm256_max_ps(fv, _mm256_set1_ps(-kLimit)), _mm256_set1_ps(kLimit));
    } else {
      // Coordinates that are not numbers read as 0, those beyond the bound
      // as the bound; then scaled, and moved to the texel centres.
      __m256 uu = _mm256_loadu_ps(u + at), vv = _mm256_loadu_ps(v + at);
      uu = _mm256_and_ps(uu, _mm256_cmp_ps(uu, uu, _CMP_ORD_Q));
      vv = _mm256_and_ps(vv, _mm256_cmp_ps(vv, vv, _CMP_ORD_Q));
      uu = _mm256_min_ps(_mm256_max_ps(uu, _mm256_set1_ps(-kReduce)), _mm256_set1_ps(kReduce));
      vv = _mm256_min_ps(_mm256_max_ps(vv, _mm256_set1_ps(-kReduce)), _mm256_set1_ps(kReduce));
      fu = _mm256_mul_ps(uu, w);
      fv = _mm256_mul_ps(vv, h);
      if (kLinear) {
        fu = _mm256_sub_ps(fu, bias);
        fv = _mm256_sub_ps(fv, bias);
      }
    }
    const __m256 fx = _mm256_floor_ps(fu), fy = _mm256_floor_ps(fv);
    if (kLinear) {  // in row order
      _mm256_store_ps(a + at, SwapOrder(_mm256_sub_ps(fu, fx)));
      _mm256_store_ps(b + at, SwapOrder(_mm256_sub_ps(fv, fy)));
    }
    const __m256i x = _mm256_cvttps_epi32(fx), y = _mm256_cvttps_epi32(fy);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ix + at), x);
    _mm256_store_si256(reinterpret_cast<__m256i*>(iy + at), y);
    const int first = _mm256_cvtsi256_si32(x), row = _mm256_cvtsi256_si32(y);
    const __m256i off = _mm256_or_si256(_mm256_xor_si256(x, _mm256_add_epi32(_mm256_set1_epi32(first), laneX)),
                                        _mm256_xor_si256(y, _mm256_add_epi32(_mm256_set1_epi32(row), laneY)));
    const bool neighbours = _mm256_testz_si256(off, off) && first >= loadFirst && first <= loadLast;
    p0[g] = neighbours ? first : INT32_MIN;
    rows[g][0] = rowOf(row);
    rows[g][1] = rowOf(row + 1);
    rows[g][2] = rowOf(row + 2);
  }
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  const __m256i one = _mm256_set1_epi32(1), stride = _mm256_set1_epi32(t.stride);
  // Clamped columns are -1 .. width, the padding holding the edge texels.
  const __m256i firstColumn = _mm256_set1_epi32(-1), lastColumn = _mm256_set1_epi32(t.width);
  const __m256i lastRow = _mm256_set1_epi32(t.height - 1);
  for (int c = 0; c < 4; ++c) {
    if (!(channels >> c & 1)) continue;
    float* result = out[c] + offset;
    if (t.plane[c] < 0) {
      std::fill_n(result, lanes, t.constant[c]);
      continue;
    }
    const float* base = t.Row(c, 0);
    for (int g = 0; g < groups; ++g) {
      const int at = 8 * g;
      __m256 value;
      if (p0[g] != INT32_MIN) {
        const float* upper = base + rows[g][0] + p0[g];
        const float* middle = base + rows[g][1] + p0[g];
        // Filtered in row order, then put in lane order.
        if (!kLinear) {
          value = SwapOrder(RowsOf(upper, middle));
        } else {
          const float* lower = base + rows[g][2] + p0[g];
          const __m256 wa = _mm256_load_ps(a + at);
          const __m256 top = Lerp<kEight>(RowsOf(upper, middle), RowsOf(upper + 1, middle + 1), wa);
          const __m256 bottom = Lerp<kEight>(RowsOf(middle, lower), RowsOf(middle + 1, lower + 1), wa);
          value = SwapOrder(Lerp<kEight>(top, bottom, _mm256_load_ps(b + at)));
        }
      } else {
        const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(ix + at));
        const __m256i y = _mm256_load_si256(reinterpret_cast<const __m256i*>(iy + at));
        const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(x, firstColumn), lastColumn);
        const __m256i row0 = _mm256_mullo_epi32(Rows<kWrapV>(y, lastRow), stride);
        if (!kLinear) {
          value = _mm256_i32gather_ps(base, _mm256_add_epi32(row0, x0), 4);
        } else {
          const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x, one), firstColumn), lastColumn);
          const __m256i row1 = _mm256_mullo_epi32(Rows<kWrapV>(_mm256_add_epi32(y, one), lastRow), stride);
          const __m256 c00 = _mm256_i32gather_ps(base, _mm256_add_epi32(row0, x0), 4);
          const __m256 c10 = _mm256_i32gather_ps(base, _mm256_add_epi32(row0, x1), 4);
          const __m256 c01 = _mm256_i32gather_ps(base, _mm256_add_epi32(row1, x0), 4);
          const __m256 c11 = _mm256_i32gather_ps(base, _mm256_add_epi32(row1, x1), 4);
          const __m256 wa = SwapOrder(_mm256_load_ps(a + at)), wb = SwapOrder(_mm256_load_ps(b + at));
          value = Lerp<kEight>(Lerp<kEight>(c00, c10, wa), Lerp<kEight>(c01, c11, wa), wb);
        }
      }
      _mm256_storeu_ps(result + at, kEight ? _mm256_mul_ps(value, scale) : value);
    }
  }
}

template <bool kEight, bool kWrapV, bool kLinear>
__attribute__((target("avx2,fma"))) void SamplePlanes(const TexelPlanes& t, const float* u, const float* v, int lanes,
                                                       uint32_t channels, float* const out[4]) {
  for (int first = 0; first < lanes; first += kChunk)
    SampleChunk<kEight, kWrapV, kLinear>(t, u + first, v + first, std::min(kChunk, lanes - first), channels, out,
                                         first);
}
#endif

}  // namespace

bool FormatHasPlanes(D3DFORMAT format) {
  const FormatInfo* info = FindFormat(format);
  return info && (Argb(format) || info->block || format == D3DFMT_L8 || format == D3DFMT_A8L8 ||
                  format == D3DFMT_A8 || FloatChannels(format) > 0);
}

std::shared_ptr<const TexelPlanes> CurrentPlanes(SurfaceMemory& level, uint64_t flush) {
  if (!HasAvx2() || !FormatHasPlanes(level.format) || level.width < 1 || level.height < 1 ||
      size_t(level.width) * level.height > kMaxPlaneTexels)
    return nullptr;
  if (level.planes && level.planes->version == level.version) return level.planes;
  // A level drawn into and then read once is read as it stands.
  const bool eight = FloatChannels(level.format) == 0;
  if (level.planeReadsOf != level.version || (eight && level.planeReadsFlush != flush)) {
    level.planeReadsOf = level.version;
    level.planeReadsFlush = flush;
    level.planeReads = 0;
  }
  if (++level.planeReads < (eight ? kPlaneDraws : 2)) return nullptr;
  level.RefreshDecoded();
  level.planes = BuildPlanes(level);
  return level.planes;
}

PlaneSampleFn PlaneSampler(const TexelPlanes& planes, bool wrapV, bool linear) {
#if WINLIN_PLANES_AVX2
  if (!HasAvx2()) return nullptr;
  // Wrapped rows as the one-level path wraps them: by a mask, where both
  // sizes are powers of two.
  const bool pow2 = (planes.width & (planes.width - 1)) == 0 && (planes.height & (planes.height - 1)) == 0;
  if (wrapV && (!pow2 || !planes.eight)) return nullptr;
  if (planes.eight) {
    static const PlaneSampleFn kEight[4] = {SamplePlanes<true, false, false>, SamplePlanes<true, false, true>,
                                            SamplePlanes<true, true, false>, SamplePlanes<true, true, true>};
    return kEight[(wrapV ? 2 : 0) | (linear ? 1 : 0)];
  }
  return linear ? SamplePlanes<false, false, true> : SamplePlanes<false, false, false>;
#else
  (void)planes;
  (void)wrapV;
  (void)linear;
  return nullptr;
#endif
}

}  // namespace winlin::d3d9
