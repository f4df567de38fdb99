// Runs translated programs (wide_program.h) on a span, eight lanes per AVX2
// instruction. The arithmetic is the interpreter's, operation for operation
// (no fused multiply-adds, the same selects), so the results are the same
// bit for bit.
//
// Built with AVX2 and FMA enabled: only builtins and local helpers here, no
// standard-library inline code.
#include "d3d9/shader/wide_program.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace winlin::sh::isa_wide {
namespace {

// Every helper is forced inline (clang warns of a keyword redefined).
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
// Defined after the includes on purpose: every helper below that is marked inline is then folded
// into its caller, while the intrinsics header is left untouched. MapRows does not use the word
// and stays a real function.
#define inline inline __attribute__((always_inline))

// A full row rather than one group of eight, because coordinates that point here are walked across
// all kWideLanes lanes like any other row.
alignas(64) const float kZeroRow[kWideLanes] = {};

// The first lane of a row: its segment's base and the offset.
inline float* Row(float* const* base, uint16_t row) { return base[row >> 12] + (row & 0xFFF) * 8; }

// max(x, 0) gives 0 for NaN and for -0, as the interpreter's selects do.
inline __m256 Saturate(__m256 x) {
  // The operand order matters: maxps returns its second operand when either one is NaN or both are
  // zeros, so zero has to come second. With the two swapped, NaN and -0 would pass through.
  return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// blendv takes the lane of its second argument where the sign bit of the mask is set, hence the
// swapped a and b. cond has to be a comparison result, all ones or all zeros per lane.
inline __m256 Select(__m256 cond, __m256 a, __m256 b) { return _mm256_blendv_ps(b, a, cond); }

// The interpreter's MulZ: the IEEE product, but zero where a zero factor
// would give NaN (times infinity or NaN).
inline __m256 MulZ(__m256 a, __m256 b) {
  const __m256 r = _mm256_mul_ps(a, b), zero = _mm256_setzero_ps();
  const __m256 zeroFactor = _mm256_or_ps(_mm256_cmp_ps(a, zero, _CMP_EQ_OQ), _mm256_cmp_ps(b, zero, _CMP_EQ_OQ));
  return _mm256_andnot_ps(_mm256_and_ps(_mm256_cmp_ps(r, r, _CMP_UNORD_Q), zeroFactor), r);
}

// f over all groups of eight lanes of the operation's sources, for one
// pattern of uniform sources (bit k: source k is uniform, one group of
// eight lanes held in a register for the whole row). A modifier applies to
// a uniform once, when it is loaded (a temporary that holds a constant may
// be read negated); the modifiers of rows and the saturation are applied
// only where asked.
template <int kSources, int kUniform, class F>
__attribute__((noinline)) void MapRows(const WideOp& op, float* const* base, F f) {
  const float* p[3] = {};
  __m256 uniform[3] = {}, keep[3], flip[3];
  for (int k = 0; k < kSources; ++k) {
    const int mod = op.mods >> (2 * k) & 3;
    keep[k] = _mm256_castsi256_ps(_mm256_set1_epi32((mod & kWideModAbs) ? 0x7FFFFFFF : -1));
    flip[k] = _mm256_castsi256_ps(_mm256_set1_epi32((mod & kWideModNeg) ? int(0x80000000u) : 0));
    p[k] = Row(base, op.src[k]);
    if (kUniform >> k & 1) uniform[k] = _mm256_xor_ps(_mm256_and_ps(_mm256_loadu_ps(p[k]), keep[k]), flip[k]);
  }
  float* d = Row(base, op.dst);
  constexpr int kUniformMods = (kUniform & 1 ? 3 : 0) | (kUniform & 2 ? 12 : 0) | (kUniform & 4 ? 48 : 0);
  const int rowMods = op.mods & ~kUniformMods;
  if (!rowMods && !op.sat) {
    for (int i = 0; i < kWideLanes; i += 8) {
      __m256 v[3];
      for (int k = 0; k < kSources; ++k) v[k] = (kUniform >> k & 1) ? uniform[k] : _mm256_loadu_ps(p[k] + i);
      _mm256_store_ps(d + i, f(v));
    }
    return;
  }
  const bool sat = op.sat;
  for (int i = 0; i < kWideLanes; i += 8) {
    __m256 v[3];
    for (int k = 0; k < kSources; ++k)
      v[k] = (kUniform >> k & 1) ? uniform[k]
                                 : _mm256_xor_ps(_mm256_and_ps(_mm256_loadu_ps(p[k] + i), keep[k]), flip[k]);
    __m256 r = f(v);
    if (sat) r = Saturate(r);
    _mm256_store_ps(d + i, r);
  }
}

template <int kSources, class F>
inline void Map(const WideOp& op, float* const* base, F f) {
  switch (op.uniform & ((1 << kSources) - 1)) {
    case 0: MapRows<kSources, 0>(op, base, f); break;
    case 1: MapRows<kSources, 1>(op, base, f); break;
    // With fewer sources the mask above rules these patterns out, but the cases still have to
    // compile. They fall back to pattern 0, so no needless or out-of-range MapRows is
    // instantiated.
    case 2: MapRows<kSources, kSources >= 2 ? 2 : 0>(op, base, f); break;
    case 3: MapRows<kSources, kSources >= 2 ? 3 : 0>(op, base, f); break;
    case 4: MapRows<kSources, kSources >= 3 ? 4 : 0>(op, base, f); break;
    case 5: MapRows<kSources, kSources >= 3 ? 5 : 0>(op, base, f); break;
    case 6: MapRows<kSources, kSources >= 3 ? 6 : 0>(op, base, f); break;
    default: MapRows<kSources, kSources >= 3 ? 7 : 0>(op, base, f); break;
  }
}

// The same with a scalar function per lane (library calls, as the
// interpreter makes them).
template <int kSources, class F>
inline void PerLane(const WideOp& op, float* const* base, F f) {
  // One group is spilled to the stack, run through f lane by lane and loaded back. Because this
  // happens inside Map, source modifiers are applied before f and saturation after it, just as for
  // the vector operations.
  alignas(32) float a[8], b[8], r[8];
  Map<kSources>(op, base, [&](const __m256* v) {
    _mm256_store_ps(a, v[0]);
    if (kSources > 1) _mm256_store_ps(b, v[kSources > 1 ? 1 : 0]);
    for (int l = 0; l < 8; ++l) r[l] = f(a[l], b[l]);
    return _mm256_load_ps(r);
  });
}

// The interpreter's floor: exact below 2^23, larger values (and NaN) are
// already integral. Floor(-0) is +0.
inline __m256 Floor(__m256 x) {
  const __m256 magnitude = _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  // The ordered comparison is false for NaN, so NaN lanes count as large and return x unchanged at
  // the end.
  const __m256 small = _mm256_cmp_ps(magnitude, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ);
  // Large and NaN lanes are zeroed before the integer conversion, which has no usable result for
  // values outside the int32 range.
  const __m256 xs = _mm256_and_ps(small, x);
  __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(xs));
  // Truncation goes toward zero, so negative fractions come out one too high: -1.5 gives -1, which
  // is greater than -1.5 and is lowered to -2. For 2.5 the 2 stays.
  t = Select(_mm256_cmp_ps(t, xs, _CMP_GT_OQ), _mm256_sub_ps(t, _mm256_set1_ps(1.0f)), t);
  return Select(small, t, x);
}

// Lanes of each 2x2 quad (four lanes in a row: upper left, upper right,
// lower left, lower right): a lane's right or left neighbour in its quad
// row, and its lower or upper one in its quad column.
#define WINLIN_QUAD_LANES(name, a, b, c, d) const __m256i name = _mm256_setr_epi32(a, b, c, d, a + 4, b + 4, c + 4, d + 4)

// Both lanes of a quad row, or of a quad column, get the same difference. With right = 1,1,3,3 and
// left = 0,0,2,2, lanes 0 and 1 both hold v1 - v0, and lanes 2 and 3 both hold v3 - v2; lanes 4 to
// 7 repeat this for the second quad.
inline __m256 QuadDifference(__m256 v, __m256i to, __m256i from) {
  return _mm256_sub_ps(_mm256_permutevar8x32_ps(v, to), _mm256_permutevar8x32_ps(v, from));
}

inline void Derivatives(const float* v, float* dx, float* dy) {
  WINLIN_QUAD_LANES(kRight, 1, 1, 3, 3);
  WINLIN_QUAD_LANES(kLeft, 0, 0, 2, 2);
  WINLIN_QUAD_LANES(kBelow, 2, 3, 2, 3);
  WINLIN_QUAD_LANES(kAbove, 0, 1, 0, 1);
  for (int i = 0; i < kWideLanes; i += 8) {
    const __m256 x = _mm256_load_ps(v + i);
    _mm256_store_ps(dx + i, QuadDifference(x, kRight, kLeft));
    _mm256_store_ps(dy + i, QuadDifference(x, kBelow, kAbove));
  }
}

// Runs one texture read for the whole span: finds the rows, prepares coordinate differences if the
// sampler wants them, and leaves the filtering to SampleRows. Rows come from the WideSample; the
// dst and src of the operation play no part.
void Sample(const WideSample& ws, const ShaderContext& ctx, float* const* base) {
  float* const texel[4] = {Row(base, ws.texel[0]), Row(base, ws.texel[1]), Row(base, ws.texel[2]),
                           Row(base, ws.texel[3])};
  if (!ctx.sampler) {
    // No sampler: opaque black.
    for (int c = 0; c < 4; ++c) {
      // Channels not asked for share one scratch row as their texel entry, so they are skipped
      // rather than filled.
      if (!(ws.channels >> c & 1)) continue;
      const __m256 value = _mm256_set1_ps(c == 3 ? 1.0f : 0.0f);
      for (int i = 0; i < kWideLanes; i += 8) _mm256_store_ps(texel[c] + i, value);
    }
    return;
  }
  const float* const coords[4] = {Row(base, ws.coords[0]), Row(base, ws.coords[1]), Row(base, ws.coords[2]),
                                  Row(base, ws.coords[3])};
  // An explicit level makes differences between neighbouring lanes unnecessary. For the other
  // kinds the sampler decides, which saves the work when its state does not need them.
  const bool derivatives = ws.kind != SampleKind::Lod && ctx.sampler->UsesDerivatives(ws.sampler);
  const float* dx[4] = {};
  const float* dy[4] = {};
  if (derivatives) {
    // Eight rows in sequence: ddx of the four components, then ddy. The ddy of component 1 is
    // therefore row 5 of the block.
    float* d = Row(base, ws.derivatives);
    for (int c = 0; c < 4; ++c) {
      float* x = d + c * kWideLanes;
      float* y = d + (4 + c) * kWideLanes;
      if (c < ws.coordCount) {
        Derivatives(coords[c], x, y);
      } else {
        // Components past coordCount count as constant over the quad. With coordCount 2, rows 2,
        // 3, 6 and 7 of the block are cleared, which also removes whatever an earlier read left
        // there.
        for (int i = 0; i < kWideLanes; i += 8) {
          _mm256_store_ps(x + i, _mm256_setzero_ps());
          _mm256_store_ps(y + i, _mm256_setzero_ps());
        }
      }
      dx[c] = x;
      dy[c] = y;
    }
  }
  // Bias and explicit level both travel in the fourth coordinate.
  const float* lod = ws.kind == SampleKind::Bias || ws.kind == SampleKind::Lod ? coords[3] : nullptr;
  ctx.sampler->SampleRows(ws.sampler, coords, derivatives ? dx : nullptr, derivatives ? dy : nullptr, lod, ws.kind,
                          kWideLanes, ws.channels, texel);
}

// Whether op i copies into an output component the caller does not keep
// and that no later operation reads (a value's copies into the further
// components of its output come last).
bool Discarded(const WideProgram& p, int i, uint32_t kept) {
  const uint16_t dst = p.ops[i].dst;
  if ((dst >> 12) != int(WideSegment::Outputs) || (kept >> ((dst & 0xFFF) / kWideGroups) & 1)) return false;
  for (int k = i + 1; k < p.opCount; ++k)
    for (uint16_t src : p.ops[k].src)
      if (src == dst) return false;
  return true;
}

}  // namespace

void RunTranslated(const WideProgram& p, const ShaderContext& ctx, const WideLanes* inputs, WideLanes* outputs) {
  alignas(64) float arena[kWideArenaRows][kWideLanes];
  alignas(32) float constants[kWideMaxUniforms][8];
  for (int k = 0; k < p.constantCount; ++k) {
    const WideConstant& c = p.constants[k];
    float x = ctx.constF[c.reg][c.comp];
    if (c.mod & kWideModAbs) x = __builtin_fabsf(x);
    if (c.mod & kWideModNeg) x = -x;
    _mm256_store_ps(constants[c.uniform], _mm256_set1_ps(x));
  }
  // Immediates, inputs and the zero row are only read.
  float* const base[] = {const_cast<float*>(reinterpret_cast<const float*>(p.immediates)), constants[0],  const_cast<float*>(inputs[0].v[0]),
                         outputs[0].v[0], const_cast<float*>(kZeroRow), arena[0]};

  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  WINLIN_QUAD_LANES(kRight, 1, 1, 3, 3);
  WINLIN_QUAD_LANES(kLeft, 0, 0, 2, 2);
  WINLIN_QUAD_LANES(kBelow, 2, 3, 2, 3);
  WINLIN_QUAD_LANES(kAbove, 0, 1, 0, 1);
  for (int i = 0; i < p.opCount; ++i) {
    const WideOp& op = p.ops[i];
    switch (op.code) {
      case WideCode::Copy:
        if (!Discarded(p, i, ctx.wideOutputs)) Map<1>(op, base, [](const __m256* v) { return v[0]; });
        break;
      case WideCode::Add: Map<2>(op, base, [](const __m256* v) { return _mm256_add_ps(v[0], v[1]); }); break;
      case WideCode::Sub: Map<2>(op, base, [](const __m256* v) { return _mm256_sub_ps(v[0], v[1]); }); break;
      case WideCode::Mul: Map<2>(op, base, [](const __m256* v) { return _mm256_mul_ps(v[0], v[1]); }); break;
      case WideCode::Mad:
        Map<3>(op, base, [](const __m256* v) { return _mm256_add_ps(_mm256_mul_ps(v[0], v[1]), v[2]); });
        break;
      case WideCode::MulZ: Map<2>(op, base, [](const __m256* v) { return MulZ(v[0], v[1]); }); break;
      case WideCode::MadZ:
        Map<3>(op, base, [](const __m256* v) { return _mm256_add_ps(MulZ(v[0], v[1]), v[2]); });
        break;
      case WideCode::Msub:
        Map<3>(op, base, [](const __m256* v) { return _mm256_sub_ps(_mm256_mul_ps(v[0], v[1]), v[2]); });
        break;
      case WideCode::Min:
        Map<2>(op, base, [](const __m256* v) { return Select(_mm256_cmp_ps(v[0], v[1], _CMP_LT_OQ), v[0], v[1]); });
        break;
      case WideCode::Max:
        Map<2>(op, base, [](const __m256* v) { return Select(_mm256_cmp_ps(v[0], v[1], _CMP_GE_OQ), v[0], v[1]); });
        break;
      case WideCode::Cmp:
        Map<3>(op, base, [zero](const __m256* v) { return Select(_mm256_cmp_ps(v[0], zero, _CMP_GE_OQ), v[1], v[2]); });
        break;
      case WideCode::Cnd: {
        const __m256 half = _mm256_set1_ps(0.5f);
        Map<3>(op, base, [half](const __m256* v) { return Select(_mm256_cmp_ps(v[0], half, _CMP_GT_OQ), v[1], v[2]); });
        break;
      }
      case WideCode::Slt:
        Map<2>(op, base, [one](const __m256* v) { return _mm256_and_ps(_mm256_cmp_ps(v[0], v[1], _CMP_LT_OQ), one); });
        break;
      case WideCode::Sge:
        Map<2>(op, base, [one](const __m256* v) { return _mm256_and_ps(_mm256_cmp_ps(v[0], v[1], _CMP_GE_OQ), one); });
        break;
      case WideCode::Sgn:
        Map<1>(op, base, [zero, one](const __m256* v) {
          const __m256 negative = _mm256_and_ps(_mm256_cmp_ps(v[0], zero, _CMP_LT_OQ), _mm256_set1_ps(-1.0f));
          return Select(_mm256_cmp_ps(v[0], zero, _CMP_GT_OQ), one, negative);
        });
        break;
      case WideCode::Abs:
        Map<1>(op, base, [](const __m256* v) {
          return _mm256_and_ps(v[0], _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
        });
        break;
      case WideCode::Rcp:
        Map<1>(op, base, [zero, one](const __m256* v) {
          return Select(_mm256_cmp_ps(v[0], zero, _CMP_EQ_OQ), _mm256_set1_ps(__builtin_inff()),
                        _mm256_div_ps(one, v[0]));
        });
        break;
      case WideCode::Rsq:
        Map<1>(op, base, [one](const __m256* v) {
          const __m256 magnitude = _mm256_and_ps(v[0], _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
          return _mm256_div_ps(one, _mm256_sqrt_ps(magnitude));
        });
        break;
      case WideCode::Frc: Map<1>(op, base, [](const __m256* v) { return _mm256_sub_ps(v[0], Floor(v[0])); }); break;
      case WideCode::Nrm:
        Map<1>(op, base, [zero, one](const __m256* v) {
          return _mm256_and_ps(_mm256_cmp_ps(v[0], zero, _CMP_GT_OQ), _mm256_div_ps(one, _mm256_sqrt_ps(v[0])));
        });
        break;
      case WideCode::Exp: PerLane<1>(op, base, [](float a, float) { return __builtin_exp2f(a); }); break;
      case WideCode::Log:
        PerLane<1>(op, base, [](float a, float) {
          a = __builtin_fabsf(a);
          return a == 0.0f ? -__builtin_inff() : __builtin_log2f(a);
        });
        break;
      case WideCode::Pow:
        PerLane<2>(op, base, [](float a, float b) { return __builtin_powf(__builtin_fabsf(a), b); });
        break;
      case WideCode::Cos: PerLane<1>(op, base, [](float a, float) { return __builtin_cosf(a); }); break;
      case WideCode::Sin: PerLane<1>(op, base, [](float a, float) { return __builtin_sinf(a); }); break;
      case WideCode::DerivX:
        Map<1>(op, base, [kRight, kLeft](const __m256* v) { return QuadDifference(v[0], kRight, kLeft); });
        break;
      case WideCode::DerivY:
        Map<1>(op, base, [kBelow, kAbove](const __m256* v) { return QuadDifference(v[0], kBelow, kAbove); });
        break;
      case WideCode::Sample: Sample(p.samples[op.sample], ctx, base); break;
    }
  }
}

}  // namespace winlin::sh::isa_wide
#endif
