#include "d3d9/raster/sampler_mip.h"

#include <cmath>
#include <cstring>

#include "d3d9/raster/sampler.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WINLIN_MIP_AVX2 1
#endif

namespace winlin::d3d9 {
namespace {

bool IsLinear(DWORD filter) { return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC; }

bool IsPow2(uint32_t n) { return (n & (n - 1)) == 0; }

// The formats this path reads, laid out as the general path's loaders read them.
bool TexelsOf(const SurfaceMemory& level, MipTexels* out) {
  if (level.info->block) {  // the decoded copy, A8R8G8B8
    *out = {4, {16, 8, 0, 24}, {8, 8, 8, 8}, false};
    return true;
  }
  switch (level.format) {
    case D3DFMT_A8R8G8B8: *out = {4, {16, 8, 0, 24}, {8, 8, 8, 8}, true}; return true;
    case D3DFMT_X8R8G8B8: *out = {4, {16, 8, 0, 0}, {8, 8, 8, 0}, true}; return true;
    case D3DFMT_R5G6B5: *out = {2, {11, 5, 0, 0}, {5, 6, 5, 0}, false}; return true;
    case D3DFMT_X1R5G5B5: *out = {2, {10, 5, 0, 0}, {5, 5, 5, 0}, false}; return true;
    case D3DFMT_A1R5G5B5: *out = {2, {10, 5, 0, 15}, {5, 5, 5, 1}, false}; return true;
    case D3DFMT_A4R4G4B4: *out = {2, {8, 4, 0, 12}, {4, 4, 4, 4}, false}; return true;
    case D3DFMT_X4R4G4B4: *out = {2, {8, 4, 0, 0}, {4, 4, 4, 0}, false}; return true;
    default: return false;
  }
}

#if WINLIN_MIP_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The lanes follow the general path's scalar arithmetic operation for
// operation: no fused multiply-adds (the target leaves them out, so none can
// be formed either), the same comparisons and the same order of operands.
#define WINLIN_MIP_TARGET __attribute__((target("avx2")))

// Coordinates far outside [0, 1] brought near it as the general path does:
// not a number to 0, beyond +-1e6 to +-1e6, and for the repeating modes
// whole periods taken off beyond 1024.
WINLIN_MIP_TARGET inline __m256 Reduce(__m256 t, DWORD mode) {
  const __m256 magnitude = _mm256_and_ps(t, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
  const __m256 inRange = _mm256_cmp_ps(magnitude, _mm256_set1_ps(1.0e6f), _CMP_LT_OQ);
  __m256 limit = _mm256_blendv_ps(_mm256_set1_ps(-1.0e6f), _mm256_set1_ps(1.0e6f),
                                  _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GT_OQ));
  limit = _mm256_and_ps(limit, _mm256_cmp_ps(t, t, _CMP_ORD_Q));
  if (mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_MIRROR) {
    const __m256 periods =
        mode == D3DTADDRESS_MIRROR
            ? _mm256_mul_ps(_mm256_floor_ps(_mm256_mul_ps(t, _mm256_set1_ps(0.5f))), _mm256_set1_ps(2.0f))
            : _mm256_floor_ps(t);
    t = _mm256_blendv_ps(t, _mm256_sub_ps(t, periods),
                         _mm256_cmp_ps(magnitude, _mm256_set1_ps(1024.0f), _CMP_GT_OQ));
  }
  return _mm256_blendv_ps(limit, t, inRange);
}

// Integer texel coordinates into a level of `size` texels (a power of two
// for wrap and mirror).
WINLIN_MIP_TARGET inline __m256i Address(__m256i i, int size, DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_WRAP: return _mm256_and_si256(i, _mm256_set1_epi32(size - 1));
    case D3DTADDRESS_MIRROR: {
      const __m256i last = _mm256_set1_epi32(2 * size - 1);
      const __m256i m = _mm256_and_si256(i, last);
      return _mm256_blendv_epi8(m, _mm256_sub_epi32(last, m), _mm256_cmpgt_epi32(m, _mm256_set1_epi32(size - 1)));
    }
    default: return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(size - 1));
  }
}

// The texels at byte offsets `at` of a level; 16-bit texels are read as the
// aligned 32-bit word that holds them (inside the level: its size is a
// multiple of 4) and shifted down.
WINLIN_MIP_TARGET inline __m256i Gather(const MipView& mip, const MipLevel& level, __m256i at) {
  const int* base = reinterpret_cast<const int*>(level.bytes);
  if (mip.texels.bytes == 4) return _mm256_i32gather_epi32(base, at, 1);
  const __m256i words = _mm256_i32gather_epi32(base, _mm256_andnot_si256(_mm256_set1_epi32(3), at), 1);
  return _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_and_si256(at, _mm256_set1_epi32(2)), 3));
}

// Byte offsets of texels x in the rows at byte offsets `row`.
WINLIN_MIP_TARGET inline __m256i Offset(__m256i row, __m256i x, int texelShift) {
  return _mm256_add_epi32(row, _mm256_sll_epi32(x, _mm_cvtsi32_si128(texelShift)));
}

WINLIN_MIP_TARGET inline __m256 Channel(__m256i texels, int c, const MipTexels& format) {
  const int bits = format.bits[c];
  if (!bits) return _mm256_set1_ps(1.0f);
  const int max = (1 << bits) - 1;
  const __m256 n = _mm256_cvtepi32_ps(
      _mm256_and_si256(_mm256_srli_epi32(texels, format.shift[c]), _mm256_set1_epi32(max)));
  return format.timesInverse ? _mm256_mul_ps(n, _mm256_set1_ps(1.0f / 255.0f))
                             : _mm256_div_ps(n, _mm256_set1_ps(float(max)));
}

WINLIN_MIP_TARGET inline __m256 Lerp(__m256 a, __m256 b, __m256 t) {
  return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// Eight reads of one level at reduced coordinates su, sv.
WINLIN_MIP_TARGET void SampleLevel(const MipView& mip, const MipLevel& level, __m256 su, __m256 sv,
                                   uint32_t channels, __m256 out[4]) {
  const __m256i pitch = _mm256_set1_epi32(level.pitch);
  const int texelShift = mip.texels.bytes == 4 ? 2 : 1;
  const MipTexels& format = mip.texels;
  __m256 fu = _mm256_mul_ps(su, _mm256_set1_ps(float(level.width)));
  __m256 fv = _mm256_mul_ps(sv, _mm256_set1_ps(float(level.height)));
  if (!mip.linear) {
    const __m256i x = Address(_mm256_cvttps_epi32(_mm256_floor_ps(fu)), level.width, mip.address[0]);
    const __m256i y = Address(_mm256_cvttps_epi32(_mm256_floor_ps(fv)), level.height, mip.address[1]);
    const __m256i t = Gather(mip, level, Offset(_mm256_mullo_epi32(y, pitch), x, texelShift));
    for (int c = 0; c < 4; ++c)
      if (channels >> c & 1) out[c] = Channel(t, c, format);
    return;
  }
  fu = _mm256_sub_ps(fu, _mm256_set1_ps(0.5f));
  fv = _mm256_sub_ps(fv, _mm256_set1_ps(0.5f));
  const __m256 x0f = _mm256_floor_ps(fu), y0f = _mm256_floor_ps(fv);
  const __m256 a = _mm256_sub_ps(fu, x0f), b = _mm256_sub_ps(fv, y0f);
  const __m256i ix = _mm256_cvttps_epi32(x0f), iy = _mm256_cvttps_epi32(y0f), one = _mm256_set1_epi32(1);
  const __m256i x0 = Address(ix, level.width, mip.address[0]);
  const __m256i x1 = Address(_mm256_add_epi32(ix, one), level.width, mip.address[0]);
  const __m256i row0 = _mm256_mullo_epi32(Address(iy, level.height, mip.address[1]), pitch);
  const __m256i row1 = _mm256_mullo_epi32(Address(_mm256_add_epi32(iy, one), level.height, mip.address[1]), pitch);
  const __m256i t00 = Gather(mip, level, Offset(row0, x0, texelShift)), t10 = Gather(mip, level, Offset(row0, x1, texelShift));
  const __m256i t01 = Gather(mip, level, Offset(row1, x0, texelShift)), t11 = Gather(mip, level, Offset(row1, x1, texelShift));
  for (int c = 0; c < 4; ++c) {
    if (!(channels >> c & 1)) continue;
    if (!format.bits[c]) {
      out[c] = _mm256_set1_ps(1.0f);  // every texel reads 1, and so does their blend
      continue;
    }
    const __m256 top = Lerp(Channel(t00, c, format), Channel(t10, c, format), a);
    const __m256 bottom = Lerp(Channel(t01, c, format), Channel(t11, c, format), a);
    out[c] = Lerp(top, bottom, b);
  }
}

WINLIN_MIP_TARGET void SampleRowsAvx2(const MipView& mip, const float* u, const float* v, const float* dudx,
                                      const float* dvdx, const float* dudy, const float* dvdy, MipLod lodFrom,
                                      const float* lodValues, int lanes, uint32_t channels, float* const out[4]) {
  const SamplerView& view = *mip.view;
  const __m256 width = _mm256_set1_ps(float(mip.levels[0].width));
  const __m256 height = _mm256_set1_ps(float(mip.levels[0].height));
  const int maxLevel = mip.levelCount - 1;
  const bool mipmapped = view.mipFilter != D3DTEXF_NONE && maxLevel > 0;
  const bool pointMip = view.mipFilter == D3DTEXF_POINT;
  const __m256 maxLevelF = _mm256_set1_ps(float(maxLevel));
  for (int at = 0; at < lanes; at += 8) {
    alignas(32) float lod[8];
    if (lodFrom == MipLod::kGiven) {
      std::memcpy(lod, lodValues + at, sizeof lod);
    } else {
      // rho: the larger squared length of the footprint's sides, in texels.
      const __m256 dux = _mm256_mul_ps(_mm256_loadu_ps(dudx + at), width);
      const __m256 dvx = _mm256_mul_ps(_mm256_loadu_ps(dvdx + at), height);
      const __m256 duy = _mm256_mul_ps(_mm256_loadu_ps(dudy + at), width);
      const __m256 dvy = _mm256_mul_ps(_mm256_loadu_ps(dvdy + at), height);
      const __m256 alongX = _mm256_add_ps(_mm256_mul_ps(dux, dux), _mm256_mul_ps(dvx, dvx));
      const __m256 alongY = _mm256_add_ps(_mm256_mul_ps(duy, duy), _mm256_mul_ps(dvy, dvy));
      alignas(32) float rho[8];
      _mm256_store_ps(rho, _mm256_blendv_ps(alongX, alongY, _mm256_cmp_ps(alongX, alongY, _CMP_LT_OQ)));
      // The lanes of a quad share their derivatives: one logarithm each.
      for (int l = 0; l < 8; ++l) {
        if (l > 0 && std::memcmp(&rho[l], &rho[l - 1], sizeof(float)) == 0)
          lod[l] = lod[l - 1];
        else
          lod[l] = rho[l] > 0.0f ? 0.5f * std::log2(rho[l]) : -100.0f;
      }
      if (lodFrom == MipLod::kBiased)
        for (int l = 0; l < 8; ++l) lod[l] += lodValues[at + l];
    }
    __m256 lodV = _mm256_add_ps(_mm256_load_ps(lod), _mm256_set1_ps(view.lodBias));
    // Not a number reads the first level, as 0 would.
    lodV = _mm256_and_ps(lodV, _mm256_cmp_ps(lodV, lodV, _CMP_ORD_Q));
    // Lanes magnified (or with no mip-maps) read the first level alone.
    const __m256 single =
        mipmapped ? _mm256_cmp_ps(lodV, _mm256_setzero_ps(), _CMP_LE_OQ) : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    const __m256 clamped = _mm256_min_ps(lodV, maxLevelF);
    __m256 weight = _mm256_setzero_ps();
    __m256i level;
    if (pointMip) {
      level = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(clamped, _mm256_set1_ps(0.5f))));
    } else {
      const __m256 floorLevel = _mm256_floor_ps(clamped);
      level = _mm256_cvttps_epi32(floorLevel);
      weight = _mm256_sub_ps(clamped, floorLevel);
    }
    level = _mm256_andnot_si256(_mm256_castps_si256(single), level);
    const int first = _mm256_cvtsi256_si32(level);
    if (!_mm256_testc_si256(_mm256_cmpeq_epi32(level, _mm256_set1_epi32(first)), _mm256_set1_epi32(-1))) {
      // The lanes straddle a level boundary: one by one.
      _mm256_store_ps(lod, lodV);
      for (int l = 0; l < 8; ++l) {
        float texel[4];
        SampleAtLod(view, 0, u[at + l], v[at + l], lod[l], texel);
        for (int c = 0; c < 4; ++c)
          if (channels >> c & 1) out[c][at + l] = texel[c];
      }
      continue;
    }
    const __m256 su = Reduce(_mm256_loadu_ps(u + at), mip.address[0]);
    const __m256 sv = Reduce(_mm256_loadu_ps(v + at), mip.address[1]);
    __m256 r0[4], r1[4];
    SampleLevel(mip, mip.levels[first], su, sv, channels, r0);
    // The next level only where some lane blends it in; at the last level
    // the blend is with the same texels and gives them unchanged.
    const bool blended = mipmapped && !pointMip && first < maxLevel && _mm256_movemask_ps(single) != 0xff;
    if (blended) SampleLevel(mip, mip.levels[first + 1], su, sv, channels, r1);
    for (int c = 0; c < 4; ++c) {
      if (!(channels >> c & 1)) continue;
      const __m256 value = blended ? _mm256_blendv_ps(Lerp(r0[c], r1[c], weight), r0[c], single) : r0[c];
      _mm256_storeu_ps(out[c] + at, value);
    }
  }
}
#endif

}  // namespace

bool PrepareMipView(const SamplerView& view, MipView* out) {
#if WINLIN_MIP_AVX2
  if (!HasAvx2()) return false;
  if (view.kind != SamplerView::k2D || view.levels.empty() || view.firstLevel >= view.levelCount) return false;
  if (IsLinear(view.magFilter) != IsLinear(view.minFilter) || !std::isfinite(view.lodBias)) return false;
  const int count = view.levelCount - view.firstLevel;
  if (count > MipView::kMaxLevels) return false;
  bool repeats = false;
  for (int i = 0; i < 2; ++i) {
    const DWORD mode = view.address[i];
    if (mode != D3DTADDRESS_WRAP && mode != D3DTADDRESS_MIRROR && mode != D3DTADDRESS_CLAMP) return false;
    repeats = repeats || mode != D3DTADDRESS_CLAMP;
  }
  const SurfaceMemory& base = *view.levels[size_t(view.firstLevel)];
  if (!TexelsOf(base, &out->texels)) return false;
  for (int i = 0; i < count; ++i) {
    const SurfaceMemory& level = *view.levels[size_t(view.firstLevel + i)];
    if (level.format != base.format || (repeats && (!IsPow2(level.width) || !IsPow2(level.height)))) return false;
    if (base.info->block) {
      if (level.decoded.size() < size_t(level.width) * level.height) return false;
      out->levels[i] = {reinterpret_cast<const uint8_t*>(level.decoded.data()), int(level.width * 4),
                        int(level.width), int(level.height)};
    } else {
      if (level.bytes.size() % 4 != 0) return false;  // 16-bit texels are read four bytes at a time
      out->levels[i] = {level.bytes.data(), int(level.pitch), int(level.width), int(level.height)};
    }
  }
  out->view = &view;
  out->levelCount = count;
  out->address[0] = view.address[0];
  out->address[1] = view.address[1];
  out->linear = IsLinear(view.magFilter);
  return true;
#else
  (void)view;
  (void)out;
  return false;
#endif
}

void SampleMipRows(const MipView& mip, const float* u, const float* v, const float* dudx, const float* dvdx,
                   const float* dudy, const float* dvdy, MipLod lodFrom, const float* lodValues, int lanes,
                   uint32_t channels, float* const out[4]) {
  channels &= 0xF;
  if (!channels) return;
#if WINLIN_MIP_AVX2
  SampleRowsAvx2(mip, u, v, dudx, dvdx, dudy, dvdy, lodFrom, lodValues, lanes, channels, out);
#else
  (void)mip, (void)u, (void)v, (void)dudx, (void)dvdx, (void)dudy, (void)dvdy, (void)lodFrom, (void)lodValues;
  (void)lanes, (void)out;
#endif
}

}  // namespace winlin::d3d9
