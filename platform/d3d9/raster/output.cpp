#include "d3d9/raster/output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "d3d9/raster/texel.h"
#include "d3d9/raster/triangle.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define WINLIN_OUTPUT_SSE2 1
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WINLIN_OUTPUT_AVX2 1
#endif

namespace winlin::d3d9 {

// Quads of 2x2 pixels, the quads in a 2x2 arrangement.
const int kLaneX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
const int kLaneY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};

namespace {

template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// BOTHSRCALPHA and BOTHINVSRCALPHA as source blend also set the destination factor.
inline DWORD DestFor(DWORD src, DWORD dest) {
  if (src == D3DBLEND_BOTHSRCALPHA) return D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) return D3DBLEND_SRCALPHA;
  return dest;
}

bool IsFloatFormat(D3DFORMAT f) {
  return f == D3DFMT_R16F || f == D3DFMT_G16R16F || f == D3DFMT_A16B16G16R16F || f == D3DFMT_R32F ||
         f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
}

}  // namespace

uint32_t QuantizeDepth(D3DFORMAT format, float z) {
  z = Clamp01(z);
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return uint32_t(z * 65535.0f + 0.5f);
    case D3DFMT_D15S1: return uint32_t(z * 32767.0f + 0.5f);
    case D3DFMT_D32: return uint32_t(double(z) * 4294967295.0 + 0.5);
    case D3DFMT_D32F_LOCKABLE: {
      uint32_t bits;
      std::memcpy(&bits, &z, 4);
      return bits;  // non-negative floats order like their bits
    }
    default: return uint32_t(double(z) * 16777215.0 + 0.5);  // 24-bit depth
  }
}

uint32_t ReadDepth(const SurfaceMemory& depth, int x, int y) {
  const uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  switch (depth.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return Load<uint16_t>(p);
    case D3DFMT_D15S1: return Load<uint16_t>(p) >> 1;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: return Load<uint32_t>(p);
    default: return Load<uint32_t>(p) >> 8;
  }
}

void WriteDepth(SurfaceMemory& depth, int x, int y, uint32_t value) {
  uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  switch (depth.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: Store<uint16_t>(p, uint16_t(value)); break;
    case D3DFMT_D15S1: Store<uint16_t>(p, uint16_t((value << 1) | (Load<uint16_t>(p) & 1))); break;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: Store<uint32_t>(p, value); break;
    default: Store<uint32_t>(p, (value << 8) | (Load<uint32_t>(p) & 0xff)); break;
  }
}

uint32_t StencilMax(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24FS8: return 255;
    case D3DFMT_D24X4S4: return 15;
    case D3DFMT_D15S1: return 1;
    default: return 0;
  }
}

uint32_t ReadStencil(const SurfaceMemory& depth, int x, int y) {
  uint32_t max = StencilMax(depth.format);
  if (!max) return 0;
  const uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  if (depth.format == D3DFMT_D15S1) return Load<uint16_t>(p) & 1;
  return Load<uint32_t>(p) & max;
}

void WriteStencil(SurfaceMemory& depth, int x, int y, uint32_t value) {
  uint32_t max = StencilMax(depth.format);
  if (!max) return;
  uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  if (depth.format == D3DFMT_D15S1) {
    Store<uint16_t>(p, uint16_t((Load<uint16_t>(p) & ~1u) | (value & 1)));
    return;
  }
  Store<uint32_t>(p, (Load<uint32_t>(p) & ~max) | (value & max));
}

namespace {

template <typename T>
bool CompareValues(DWORD func, T incoming, T stored) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return incoming < stored;
    case D3DCMP_EQUAL: return incoming == stored;
    case D3DCMP_LESSEQUAL: return incoming <= stored;
    case D3DCMP_GREATER: return incoming > stored;
    case D3DCMP_NOTEQUAL: return incoming != stored;
    case D3DCMP_GREATEREQUAL: return incoming >= stored;
    default: return true;
  }
}

}  // namespace

bool Compare(DWORD func, uint32_t incoming, uint32_t stored) { return CompareValues(func, incoming, stored); }
bool CompareF(DWORD func, float incoming, float stored) { return CompareValues(func, incoming, stored); }

namespace {

// One blend factor for channel c of all 16 lanes; the choice is made once
// per block so that the lane loops stay branch-free.
void FactorLanes(DWORD blend, int c, const float (*s)[16], const float (*d)[16], const float* constant, float* out) {
  switch (blend) {
    case D3DBLEND_ZERO: for (int l = 0; l < 16; ++l) out[l] = 0.0f; break;
    case D3DBLEND_SRCCOLOR:
    case D3DBLEND_SRCCOLOR2: for (int l = 0; l < 16; ++l) out[l] = s[c][l]; break;
    case D3DBLEND_INVSRCCOLOR:
    case D3DBLEND_INVSRCCOLOR2: for (int l = 0; l < 16; ++l) out[l] = 1.0f - s[c][l]; break;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA: for (int l = 0; l < 16; ++l) out[l] = s[3][l]; break;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA: for (int l = 0; l < 16; ++l) out[l] = 1.0f - s[3][l]; break;
    case D3DBLEND_DESTALPHA: for (int l = 0; l < 16; ++l) out[l] = d[3][l]; break;
    case D3DBLEND_INVDESTALPHA: for (int l = 0; l < 16; ++l) out[l] = 1.0f - d[3][l]; break;
    case D3DBLEND_DESTCOLOR: for (int l = 0; l < 16; ++l) out[l] = d[c][l]; break;
    case D3DBLEND_INVDESTCOLOR: for (int l = 0; l < 16; ++l) out[l] = 1.0f - d[c][l]; break;
    case D3DBLEND_SRCALPHASAT:
      for (int l = 0; l < 16; ++l) out[l] = c == 3 ? 1.0f : std::min(s[3][l], 1.0f - d[3][l]);
      break;
    case D3DBLEND_BLENDFACTOR: for (int l = 0; l < 16; ++l) out[l] = constant[c]; break;
    case D3DBLEND_INVBLENDFACTOR: for (int l = 0; l < 16; ++l) out[l] = 1.0f - constant[c]; break;
    case D3DBLEND_ONE:
    default: for (int l = 0; l < 16; ++l) out[l] = 1.0f; break;
  }
}

void CombineLanes(DWORD op, const float* s, const float* sf, const float* d, const float* df, float* out) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: for (int l = 0; l < 16; ++l) out[l] = s[l] * sf[l] - d[l] * df[l]; break;
    case D3DBLENDOP_REVSUBTRACT: for (int l = 0; l < 16; ++l) out[l] = d[l] * df[l] - s[l] * sf[l]; break;
    case D3DBLENDOP_MIN: for (int l = 0; l < 16; ++l) out[l] = std::min(s[l], d[l]); break;
    case D3DBLENDOP_MAX: for (int l = 0; l < 16; ++l) out[l] = std::max(s[l], d[l]); break;
    case D3DBLENDOP_ADD:
    default: for (int l = 0; l < 16; ++l) out[l] = s[l] * sf[l] + d[l] * df[l]; break;
  }
}

// Blends channel c of a block: out = src op dest with the state's factors.
void BlendChannel(const PixelState& state, int c, const float (*s)[16], const float (*d)[16], float* out) {
  const bool alpha = c == 3 && state.separateAlpha;
  DWORD src = alpha ? state.srcBlendAlpha : state.srcBlend;
  DWORD dest = DestFor(src, alpha ? state.destBlendAlpha : state.destBlend);
  DWORD op = alpha ? state.blendOpAlpha : state.blendOp;
  if (op == D3DBLENDOP_MIN || op == D3DBLENDOP_MAX) {
    CombineLanes(op, s[c], nullptr, d[c], nullptr, out);
    return;
  }
  float sf[16], df[16];
  FactorLanes(src, c, s, d, state.blendFactor, sf);
  FactorLanes(dest, c, s, d, state.blendFactor, df);
  CombineLanes(op, s[c], sf, d[c], df, out);
}

#if WINLIN_OUTPUT_SSE2
// The four lanes of quad q of one channel quantized to 8 bits exactly as the
// scalar path does: clamped (NaN to 0), v * 255 + 0.5, truncated.
inline __m128i QuantizedQuad(const float* channel, int q) {
  __m128 v = _mm_loadu_ps(channel + 4 * q);
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// MIN and MAX ignore the factors: on 8-bit channels they are exact in bytes.
inline bool IntegerBlend(const PixelState& state) {
  return !state.blend ||
         (!state.separateAlpha && (state.blendOp == D3DBLENDOP_MAX || state.blendOp == D3DBLENDOP_MIN));
}

// Four pixels of an A8R8G8B8 or X8R8G8B8 target written through the write
// mask, with no blending or with MIN/MAX.
struct ByteWriter {
  ByteWriter(const PixelState& state, D3DFORMAT format, DWORD writeMask)
      : state(state), writeMask(writeMask), hasAlpha(format == D3DFMT_A8R8G8B8) {
    uint32_t bits = 0;
    for (int c = 0; c < 4; ++c)
      if (writeMask & (1u << c)) bits |= 255u << (c == 3 ? 24 : 16 - 8 * c);
    written = _mm_set1_epi32(int(bits));
    // X8R8G8B8 keeps its unused byte at 0xff in every pixel written.
    forced = _mm_set1_epi32(!hasAlpha && (writeMask & 8) ? int(0xff000000u) : 0);
  }
  // quantize(c) gives the four pixels' channel c as 32-bit integers 0..255;
  // take selects the pixels written (all bits of a pixel or none).
  template <class Quantize>
  __m128i Merge(Quantize quantize, __m128i old, __m128i take) const {
    __m128i value = forced;
    for (int c = 0; c < 4; ++c) {
      if (!(writeMask & (1u << c)) || (c == 3 && !hasAlpha)) continue;
      value = _mm_or_si128(value, _mm_slli_epi32(quantize(c), c == 3 ? 24 : 16 - 8 * c));
    }
    if (state.blend) {
      const __m128i blended = state.blendOp == D3DBLENDOP_MAX ? _mm_max_epu8(value, old) : _mm_min_epu8(value, old);
      value = _mm_or_si128(blended, forced);
    }
    take = _mm_and_si128(take, written);
    return _mm_or_si128(_mm_and_si128(value, take), _mm_andnot_si128(take, old));
  }
  const PixelState& state;
  DWORD writeMask;
  bool hasAlpha;
  __m128i written, forced;
};

// Quad by quad: the two pixels of each row of a quad are one 8-byte load and
// store. False when the general path must do it (a blend on factors, or a
// covered quad that reaches past the target's edge).
bool WriteBytesBlock(const PixelState& state, SurfaceMemory& target, DWORD writeMask, const QuadOrigins& quads,
                     const float (*color)[16], uint32_t mask) {
  if (!IntegerBlend(state)) return false;
  for (int q = 0; q < 4; ++q)
    if ((mask >> (4 * q) & 0xfu) &&
        (quads.x[q] < 0 || quads.y[q] < 0 || quads.x[q] + 2 > int(target.width) || quads.y[q] + 2 > int(target.height)))
      return false;
  const ByteWriter writer(state, target.format, writeMask);
  for (int q = 0; q < 4; ++q) {
    const uint32_t quadMask = mask >> (4 * q) & 0xfu;
    if (!quadMask) continue;
    uint8_t* top = target.Row(uint32_t(quads.y[q])) + size_t(quads.x[q]) * 4;
    uint8_t* bottom = target.Row(uint32_t(quads.y[q] + 1)) + size_t(quads.x[q]) * 4;
    const __m128i old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    const __m128i covered = _mm_setr_epi32(-int(quadMask & 1), -int(quadMask >> 1 & 1), -int(quadMask >> 2 & 1),
                                           -int(quadMask >> 3 & 1));
    const __m128i out = writer.Merge([&](int c) { return QuantizedQuad(color[c], q); }, old, covered);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(top), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bottom), _mm_unpackhi_epi64(out, out));
  }
  return true;
}

// Four lanes of one channel in pixel order for row r of a 4x4 block (lanes
// of quads 2(r/2) and 2(r/2)+1, upper or lower pair), quantized as above.
inline __m128i QuantizedRow(const float* block, int r) {
  const float* quads = block + 8 * (r >> 1);
  __m128 left = _mm_loadu_ps(quads), right = _mm_loadu_ps(quads + 4);
  __m128 v = (r & 1) ? _mm_shuffle_ps(left, right, _MM_SHUFFLE(3, 2, 3, 2))
                     : _mm_shuffle_ps(left, right, _MM_SHUFFLE(1, 0, 1, 0));
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

#if WINLIN_OUTPUT_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Eight lanes of one channel quantized as above, in lane order.
__attribute__((target("avx2"))) inline __m256i Quantized8(const float* lanes) {
  __m256 v = _mm256_loadu_ps(lanes);
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// One channel of blocks b and b + 1 (block b's 16 lanes at `block`, b + 1's
// right after) for rows 2 * half and 2 * half + 1, quantized, each row as
// eight 32-bit values in pixel order. Both rows come from the same two
// quads of each block.
__attribute__((target("avx2"))) inline void QuantizedRowsPair(const float* block, int half, __m256i* upper,
                                                               __m256i* lower) {
  const __m256 a = _mm256_castsi256_ps(Quantized8(block + 8 * half));
  const __m256 b = _mm256_castsi256_ps(Quantized8(block + 16 + 8 * half));
  *upper = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
  *lower = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// How the new bytes meet the old: written over them, their MAX or MIN, or
// added to them (ADD with both factors ONE, in floating point as the
// general path blends).
enum class ByteMerge { kReplace, kMax, kMin, kAdd };

// One channel of blocks b and b + 1 for rows 2 * half and 2 * half + 1,
// clamped to [0, 1] (NaN to 0), each row as eight floats in pixel order.
__attribute__((target("avx2"))) inline void ClampedRowsPair(const float* block, int half, __m256* upper,
                                                             __m256* lower) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(block + 8 * half), zero), one);
  const __m256 b = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(block + 16 + 8 * half), zero), one);
  *upper = _mm256_castsi256_ps(_mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
  *lower = _mm256_castsi256_ps(_mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2))), _MM_SHUFFLE(3, 1, 2, 0)));
}

// source + destination for one channel of eight pixels, quantized: the
// destination channel read as n * (1 / 255), the sum clamped, then to 8 bits.
__attribute__((target("avx2"))) inline __m256i AddedChannel(__m256 source, __m256i old, __m128i shift) {
  const __m256i bytes = _mm256_and_si256(_mm256_srl_epi32(old, shift), _mm256_set1_epi32(255));
  const __m256 dest = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
  __m256 sum = _mm256_add_ps(source, dest);
  sum = _mm256_min_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sum, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Rows of `pairs` pairs of blocks from (bx, by); returns the blocks written.
template <ByteMerge kMerge>
__attribute__((target("avx2"))) int WriteBytesPairs(const ByteWriter& writer, SurfaceMemory& target, int bx, int by,
                                                    int pairs, const float* const color[4]) {
  const __m256i written = _mm256_broadcastsi128_si256(writer.written);
  const __m256i forced = _mm256_broadcastsi128_si256(writer.forced);
  // MIN leaves the bytes not written as they are by taking them with 0xff.
  const __m256i kept = _mm256_xor_si256(written, _mm256_set1_epi32(-1));
  // Every byte written: the old pixels need not be read.
  const bool whole = _mm256_testc_si256(written, _mm256_set1_epi32(-1));
  const float* channel[4];
  __m128i shift[4];
  int channels = 0;
  for (int c = 0; c < 4; ++c) {
    if (!(writer.writeMask & (1u << c)) || (c == 3 && !writer.hasAlpha)) continue;
    channel[channels] = color[c];
    shift[channels++] = _mm_cvtsi32_si128(c == 3 ? 24 : 16 - 8 * c);
  }
  const size_t pitch = target.pitch;
  uint8_t* rows = target.Row(uint32_t(by)) + size_t(bx) * 4;
  for (int p = 0; p < pairs; ++p, rows += 32) {
    for (int half = 0; half < 2; ++half) {
      uint8_t* row = rows + 2 * half * pitch;
      if (kMerge == ByteMerge::kAdd) {
        __m256 source[2][4];
        for (int i = 0; i < channels; ++i) ClampedRowsPair(channel[i] + 32 * p, half, &source[0][i], &source[1][i]);
        for (int r = 0; r < 2; ++r, row += pitch) {
          const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
          __m256i value = forced;
          for (int i = 0; i < channels; ++i)
            value = _mm256_or_si256(value, _mm256_sll_epi32(AddedChannel(source[r][i], old, shift[i]), shift[i]));
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_blendv_epi8(old, value, written));
        }
        continue;
      }
      __m256i upper = forced, lower = forced;
      for (int i = 0; i < channels; ++i) {
        __m256i u, l;
        QuantizedRowsPair(channel[i] + 32 * p, half, &u, &l);
        upper = _mm256_or_si256(upper, _mm256_sll_epi32(u, shift[i]));
        lower = _mm256_or_si256(lower, _mm256_sll_epi32(l, shift[i]));
      }
      for (int r = 0; r < 2; ++r, row += pitch) {
        const __m256i value = r ? lower : upper;
        __m256i out;
        if (kMerge == ByteMerge::kReplace && whole) {
          out = value;
        } else {
          const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
          switch (kMerge) {
            // The bytes not written are 0 in value: MAX keeps the old ones,
            // and the forced 0xff stays.
            case ByteMerge::kMax: out = _mm256_max_epu8(value, old); break;
            case ByteMerge::kMin: out = _mm256_or_si256(_mm256_min_epu8(_mm256_or_si256(value, kept), old), forced); break;
            default: out = _mm256_blendv_epi8(old, value, written); break;
          }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), out);
      }
    }
  }
  return 2 * pairs;
}
#endif

// ADD with both factors ONE, the same for alpha.
inline bool AddsOnes(const PixelState& state) {
  return state.blend && !state.separateAlpha && state.blendOp == D3DBLENDOP_ADD && state.srcBlend == D3DBLEND_ONE &&
         state.destBlend == D3DBLEND_ONE;
}

// The byte path for whole blocks side by side in a row of the target;
// returns how many of the blocks it wrote, from the first.
int WriteBytesSpan(const PixelState& state, SurfaceMemory& target, DWORD writeMask, int bx, int by, int blocks,
                   const float* const color[4]) {
  if (bx < 0 || by < 0 || bx + 4 * blocks > int(target.width) || by + 4 > int(target.height)) return 0;
  const bool integer = IntegerBlend(state);
  if (!integer && !AddsOnes(state)) return 0;
  const ByteWriter writer(state, target.format, writeMask);
  // Pairs of blocks eight pixels at a time where the processor can.
  int paired = 0;
#if WINLIN_OUTPUT_AVX2
  if (HasAvx2()) {
    if (!integer)
      paired = WriteBytesPairs<ByteMerge::kAdd>(writer, target, bx, by, blocks / 2, color);
    else if (!state.blend)
      paired = WriteBytesPairs<ByteMerge::kReplace>(writer, target, bx, by, blocks / 2, color);
    else if (state.blendOp == D3DBLENDOP_MAX)
      paired = WriteBytesPairs<ByteMerge::kMax>(writer, target, bx, by, blocks / 2, color);
    else
      paired = WriteBytesPairs<ByteMerge::kMin>(writer, target, bx, by, blocks / 2, color);
  }
#endif
  // A block left over from the pairs: ADD goes the general way.
  if (!integer) return paired;
  const __m128i all = _mm_set1_epi32(-1);
  for (int r = 0; r < 4; ++r) {
    uint8_t* row = target.Row(uint32_t(by + r)) + size_t(bx + 4 * paired) * 4;
    for (int b = paired; b < blocks; ++b, row += 16) {
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
      const __m128i out = writer.Merge([&](int c) { return QuantizedRow(color[c] + 16 * b, r); }, old, all);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row), out);
    }
  }
  return blocks;
}
#endif

}  // namespace

void WriteColorSpan(const PixelState& state, SurfaceMemory& target, DWORD writeMask, int bx, int by, int blocks,
                    const float* const color[4]) {
  writeMask &= 0xf;
  if (!writeMask || blocks <= 0) return;
  int written = 0;
#if WINLIN_OUTPUT_SSE2
  if (target.format == D3DFMT_A8R8G8B8 || target.format == D3DFMT_X8R8G8B8)
    written = WriteBytesSpan(state, target, writeMask, bx, by, blocks, color);
#endif
  for (int b = written; b < blocks; ++b) {
    QuadOrigins at;
    for (int q = 0; q < 4; ++q) {
      at.x[q] = bx + 4 * b + 2 * (q & 1);
      at.y[q] = by + 2 * (q >> 1);
    }
    float block[4][16];
    for (int c = 0; c < 4; ++c) std::memcpy(block[c], color[c] + 16 * b, sizeof block[c]);
    WriteColorBlock(state, target, writeMask, at, block, 0xffffu);
  }
}

void WriteColorBlock(const PixelState& state, SurfaceMemory& target, DWORD writeMask, const QuadOrigins& quads,
                     const float (*color)[16], uint32_t mask) {
  writeMask &= 0xf;
  if (!writeMask || !mask) return;
#if WINLIN_OUTPUT_SSE2
  if ((target.format == D3DFMT_A8R8G8B8 || target.format == D3DFMT_X8R8G8B8) &&
      WriteBytesBlock(state, target, writeMask, quads, color, mask))
    return;
#endif
  const bool clamp = !IsFloatFormat(target.format);
  const uint32_t bpp = target.info->bytes;
  float s[4][16], d[4][16], r[16];
  for (int c = 0; c < 4; ++c)
    for (int l = 0; l < 16; ++l) s[c][l] = clamp ? Clamp01(color[c][l]) : color[c][l];

  if (target.format == D3DFMT_A8R8G8B8 || target.format == D3DFMT_X8R8G8B8) {
    // The common 32-bit targets, bytes B, G, R, A.
    const bool hasAlpha = target.format == D3DFMT_A8R8G8B8;

    uint32_t pixels[16];
    uint8_t* at[16];
    // A 4x4 block inside the target is read and written whole (its lanes
    // are 16 different pixels, those outside the mask written back as they
    // were). Otherwise only the lanes in the mask are touched: the others
    // may lie past the target's edge, and packed quads may share pixels.
    const int bx = quads.x[0], by = quads.y[0];
    const bool block = quads.x[1] == bx + 2 && quads.x[2] == bx && quads.x[3] == bx + 2 && quads.y[1] == by &&
                       quads.y[2] == by + 2 && quads.y[3] == by + 2;
    if (block && bx + 4 <= int(target.width) && by + 4 <= int(target.height)) {
      uint8_t* rows[4];
      for (int y = 0; y < 4; ++y) rows[y] = target.Row(uint32_t(by + y)) + size_t(bx) * 4;
      for (int l = 0; l < 16; ++l) at[l] = rows[kLaneY[l]] + kLaneX[l] * 4;
    } else {
      for (int q = 0; q < 4; ++q) {
        if (!(mask >> (4 * q) & 0xfu)) {
          for (int i = 0; i < 4; ++i) at[4 * q + i] = nullptr;
          continue;
        }
        uint8_t* row = target.Row(uint32_t(quads.y[q])) + size_t(quads.x[q]) * 4;
        for (int i = 0; i < 4; ++i)
          at[4 * q + i] = (mask >> (4 * q + i) & 1) ? row + (i >> 1) * size_t(target.pitch) + (i & 1) * 4 : nullptr;
      }
    }
    for (int l = 0; l < 16; ++l) {
      if (at[l])
        std::memcpy(&pixels[l], at[l], 4);
      else
        pixels[l] = 0;
    }
    uint32_t laneMask[16];
    for (int l = 0; l < 16; ++l) laneMask[l] = (mask >> l & 1) ? 0xffffffffu : 0u;
    constexpr float k = 1.0f / 255.0f;
    // MIN and MAX ignore the factors: on 8-bit channels they are exact in integers.
    const bool integerOp = !state.blend || (!state.separateAlpha && (state.blendOp == D3DBLENDOP_MAX ||
                                                                     state.blendOp == D3DBLENDOP_MIN));
    bool destLoaded = false;
    for (int c = 0; c < 4; ++c) {
      if (!(writeMask & (1u << c))) continue;
      const int shift = c == 3 ? 24 : 16 - 8 * c;
      const uint32_t bits = 255u << shift;
      if (c == 3 && !hasAlpha) {
        for (int l = 0; l < 16; ++l) pixels[l] |= bits & laneMask[l];
        continue;
      }
      uint32_t value[16];
      if (integerOp) {
        for (int l = 0; l < 16; ++l) value[l] = uint32_t(s[c][l] * 255.0f + 0.5f);
        if (state.blend) {
          const bool max = state.blendOp == D3DBLENDOP_MAX;
          for (int l = 0; l < 16; ++l) {
            uint32_t old = (pixels[l] >> shift) & 255u;
            value[l] = max ? (value[l] > old ? value[l] : old) : (value[l] < old ? value[l] : old);
          }
        }
      } else {
        if (!destLoaded) {
          uint32_t original[16];
          std::memcpy(original, pixels, sizeof original);
          for (int cc = 0; cc < 4; ++cc) {
            const int sh = cc == 3 ? 24 : 16 - 8 * cc;
            for (int l = 0; l < 16; ++l) d[cc][l] = float((original[l] >> sh) & 255u) * k;
          }
          if (!hasAlpha)
            for (int l = 0; l < 16; ++l) d[3][l] = 1.0f;
          destLoaded = true;
        }
        BlendChannel(state, c, s, d, r);
        for (int l = 0; l < 16; ++l) value[l] = uint32_t(Clamp01(r[l]) * 255.0f + 0.5f);
      }
      for (int l = 0; l < 16; ++l) pixels[l] = (pixels[l] & ~(bits & laneMask[l])) | ((value[l] << shift) & laneMask[l]);
    }
    for (int l = 0; l < 16; ++l)
      if (at[l]) std::memcpy(at[l], &pixels[l], 4);
    return;
  }

  LoadPixelFn load = PixelLoader(target.format);
  StorePixelFn store = PixelStorer(target.format);
  if (!load || !store) return;
  uint8_t* at[16];
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    at[l] = target.Row(uint32_t(quads.y[l >> 2] + (l >> 1 & 1))) + size_t(quads.x[l >> 2] + (l & 1)) * bpp;
    float texel[4];
    load(at[l], texel);
    for (int c = 0; c < 4; ++c) d[c][l] = texel[c];
  }
  float out[4][16];
  for (int c = 0; c < 4; ++c) {
    if (!(writeMask & (1u << c))) {
      std::memcpy(out[c], d[c], sizeof out[c]);
    } else if (state.blend) {
      BlendChannel(state, c, s, d, out[c]);
    } else {
      std::memcpy(out[c], s[c], sizeof out[c]);
    }
  }
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    float pixel[4] = {out[0][l], out[1][l], out[2][l], out[3][l]};
    store(at[l], pixel);
  }
}

bool ColorChain::Takes(const DrawCommand& draw) {
  const PixelState& st = *draw.state;
  const SurfaceMemory* target = draw.targets.color[0].get();
  return target && target->format == D3DFMT_A8R8G8B8 && st.blend && !st.separateAlpha &&
         (st.blendOp == D3DBLENDOP_MAX || st.blendOp == D3DBLENDOP_MIN);
}

bool ColorChain::Continues(const DrawCommand& draw) const {
  return Takes(draw) && draw.targets.color[0].get() == target_ && (draw.state->blendOp == D3DBLENDOP_MAX) == max_;
}

void ColorChain::Begin(const DrawCommand& draw, const TileRect& tile) {
  target_ = draw.targets.color[0].get();
  max_ = draw.state->blendOp == D3DBLENDOP_MAX;
  x0_ = tile.x0;
  y0_ = tile.y0;
  x1_ = std::min(tile.x1, std::min(tile.x0 + kChainSize, int(target_->width)));
  y1_ = std::min(tile.y1, std::min(tile.y0 + kChainSize, int(target_->height)));
  channels_ = 0;
  touched_[0] = touched_[1] = INT32_MAX;
  touched_[2] = touched_[3] = INT32_MIN;
}

float* ColorChain::Channel(int c) {
  float* values = value_[c];
  if (!(channels_ & (1u << c))) {
    std::fill_n(values, kChainSize * kChainSize, max_ ? 0.0f : 1.0f);
    channels_ |= 1u << c;
  }
  return values;
}

namespace {

#if WINLIN_OUTPUT_AVX2
// Whole blocks into a chain's values (rows kChainSize floats apart, the
// first block's first pixel at values): pairs of blocks a row of eight
// pixels at a time, clamped as the byte path clamps.
template <bool kMax>
__attribute__((target("avx2"))) void ChainBlocks(float* values, int blocks, const float* color) {
  int b = 0;
  for (; b + 2 <= blocks; b += 2) {
    float* row = values + 4 * b;
    for (int half = 0; half < 2; ++half, row += 2 * kChainSize) {
      __m256 upper, lower;
      ClampedRowsPair(color + 16 * b, half, &upper, &lower);
      const __m256 a = _mm256_loadu_ps(row), c = _mm256_loadu_ps(row + kChainSize);
      _mm256_storeu_ps(row, kMax ? _mm256_max_ps(a, upper) : _mm256_min_ps(a, upper));
      _mm256_storeu_ps(row + kChainSize, kMax ? _mm256_max_ps(c, lower) : _mm256_min_ps(c, lower));
    }
  }
  for (; b < blocks; ++b) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int h = 0; h < 2; ++h) {
      const float* lanes = color + 16 * b + 8 * h;
      const __m128 left = _mm_loadu_ps(lanes), right = _mm_loadu_ps(lanes + 4);
      float* row = values + 2 * h * kChainSize + 4 * b;
      for (int r = 0; r < 2; ++r, row += kChainSize) {
        __m128 v = r ? _mm_shuffle_ps(left, right, _MM_SHUFFLE(3, 2, 3, 2))
                     : _mm_shuffle_ps(left, right, _MM_SHUFFLE(1, 0, 1, 0));
        v = _mm_min_ps(_mm_max_ps(v, zero), one);  // NaN to 0
        const __m128 old = _mm_loadu_ps(row);
        _mm_storeu_ps(row, kMax ? _mm_max_ps(old, v) : _mm_min_ps(old, v));
      }
    }
  }
}
#endif

}  // namespace

void ColorChain::Touch(int x0, int y0, int x1, int y1) {
  touched_[0] = std::min(touched_[0], x0);
  touched_[1] = std::min(touched_[1], y0);
  touched_[2] = std::max(touched_[2], x1);
  touched_[3] = std::max(touched_[3], y1);
}

void ColorChain::Span(DWORD writeMask, int bx, int by, int blocks, const float* const color[4]) {
  if (!(writeMask & 0xf) || blocks <= 0) return;
  const bool inside = bx >= x0_ && by >= y0_ && bx + 4 * blocks <= x1_ && by + 4 <= y1_;
  Touch(bx, by, bx + 4 * blocks, by + 4);
  for (int c = 0; c < 4; ++c) {
    if (!(writeMask & (1u << c))) continue;
    float* values = Channel(c);
#if WINLIN_OUTPUT_AVX2
    if (inside && HasAvx2()) {
      float* first = values + (by - y0_) * kChainSize + (bx - x0_);
      if (max_)
        ChainBlocks<true>(first, blocks, color[c]);
      else
        ChainBlocks<false>(first, blocks, color[c]);
      continue;
    }
#endif
    for (int b = 0; b < blocks; ++b)
      for (int l = 0; l < 16; ++l) {
        const int x = bx + 4 * b + kLaneX[l], y = by + kLaneY[l];
        if (x < x0_ || x >= x1_ || y < y0_ || y >= y1_) continue;
        float& v = values[(y - y0_) * kChainSize + (x - x0_)];
        const float s = Clamp01(color[c][16 * b + l]);
        v = max_ ? std::max(v, s) : std::min(v, s);
      }
  }
}

void ColorChain::Block(DWORD writeMask, const QuadOrigins& quads, const float (*color)[16], uint32_t mask) {
  if (!(writeMask & 0xf) || !mask) return;
  for (int q = 0; q < 4; ++q)
    if (mask >> (4 * q) & 0xfu) Touch(quads.x[q], quads.y[q], quads.x[q] + 2, quads.y[q] + 2);
  for (int c = 0; c < 4; ++c) {
    if (!(writeMask & (1u << c))) continue;
    float* values = Channel(c);
    for (int l = 0; l < 16; ++l) {
      if (!(mask & (1u << l))) continue;
      const int x = quads.x[l / 4] + (l & 1), y = quads.y[l / 4] + ((l >> 1) & 1);
      if (x < x0_ || x >= x1_ || y < y0_ || y >= y1_) continue;
      float& v = values[(y - y0_) * kChainSize + (x - x0_)];
      const float s = Clamp01(color[c][l]);
      v = max_ ? std::max(v, s) : std::min(v, s);
    }
  }
}

void ColorChain::Finish() {
  // Only the pixels the draws reached, inside the tile and the target.
  const int xa = std::max(x0_, touched_[0]), ya = std::max(y0_, touched_[1]);
  const int xb = std::min(x1_, touched_[2]), yb = std::min(y1_, touched_[3]);
  for (int c = 0; c < 4; ++c) {
    if (!(channels_ & (1u << c))) continue;
    const int byte = c == 3 ? 3 : 2 - c;  // bytes B, G, R, A
    for (int y = ya; y < yb; ++y) {
      uint8_t* row = target_->Row(uint32_t(y)) + byte;
      const float* values = value_[c] + (y - y0_) * kChainSize;
      for (int x = xa; x < xb; ++x) {
        const uint8_t q = uint8_t(int(values[x - x0_] * 255.0f + 0.5f));
        uint8_t& old = row[size_t(x) * 4];
        old = max_ ? std::max(old, q) : std::min(old, q);
      }
    }
  }
  target_ = nullptr;
  channels_ = 0;
}

}  // namespace winlin::d3d9
