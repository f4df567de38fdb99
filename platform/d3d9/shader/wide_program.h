// Straight pixel programs translated for wide spans: every component of
// every instruction becomes one operation on a row of kWideLanes lanes, with
// the register renaming, dead-component removal and row allocation done
// once when the program is built. Running it is then a short list of tight
// loops over rows that stay in the first-level cache, with no per-instruction
// decoding of swizzles, masks or register files.
//
// Included by the AVX2 unit that runs the operations (wide_exec.cpp): plain
// structs and pointers only, like exec.h.
#pragma once

#include <cstdint>

#include "d3d9/shader/exec.h"

namespace winlin::sh {

enum class WideCode : uint8_t {
  Copy,   // a
  Add,    // a + b
  Sub,    // a - b
  Mul,    // a * b
  Mad,    // a * b + c, the product rounded first
  Msub,   // a * b - c, the product rounded first
  MulZ,   // a * b, zero when a or b is zero (whatever the other: mul, mad, dp*, m*x*)
  MadZ,   // MulZ(a, b) + c
  Min,    // a < b ? a : b
  Max,    // a >= b ? a : b
  Cmp,    // a >= 0 ? b : c
  Cnd,    // a > 0.5 ? b : c
  Slt,    // a < b ? 1 : 0
  Sge,    // a >= b ? 1 : 0
  Sgn,    // 1, -1 or 0
  Abs,    // |a|
  Rcp,    // 1 / a, +inf for either zero
  Rsq,    // 1 / sqrt(|a|)
  Frc,    // a - floor(a)
  Exp,    // 2^a
  Log,    // log2 |a|, -inf for zero
  Pow,    // |a|^b
  Cos,    // cos a
  Sin,    // sin a
  Nrm,    // a > 0 ? 1 / sqrt(a) : 0 (the factor of nrm)
  DerivX, // right minus left lane of each quad row
  DerivY, // lower minus upper lane of each quad column
  Sample, // a texture read (WideSample)
};

// Source modifiers on rows: none, -a, |a|, -|a|.
enum WideMod : uint8_t { kWideModNone = 0, kWideModNeg = 1, kWideModAbs = 2, kWideModAbsNeg = 3 };

// Rows are named by a segment (the top four bits) and an offset in groups
// of eight lanes (the others): uniforms are one group read for every group
// of a row, the others hold kWideLanes lanes.
enum class WideSegment : uint8_t {
  Immediates,  // values known when the program was built
  Constants,   // float constants, filled per run (WideConstant)
  Inputs,      // slot * 4 + component
  Outputs,     // slot * 4 + component
  Zero,        // a row of +0
  Arena,       // rows a run keeps on its stack
};
constexpr int kWideGroups = kWideLanes / 8;
constexpr int kWideInputRows = kPsInputSlots * 4;
constexpr int kWideOutputRows = kPsOutputSlots * 4;
constexpr int kWideArenaRows = 64;  // rows of lanes a run keeps on its stack
constexpr int kWideMaxUniforms = 256;

struct WideSample {
  int16_t sampler = 0;
  SampleKind kind = SampleKind::Normal;
  uint8_t coordCount = 2;
  uint8_t channels = 0xF;     // asked of the sampler
  uint16_t coords[4] = {};    // u, v, w and the bias or level (rows)
  uint16_t texel[4] = {};     // where r, g, b, a go (the first arena row when unused)
  uint16_t derivatives = 0;   // first of 8 consecutive arena rows for ddx and ddy
};

struct WideOp {
  WideCode code = WideCode::Copy;
  bool sat = false;
  uint8_t mods = 0;      // 2 bits per source, WideMod
  uint8_t uniform = 0;   // bit i: source i is a uniform (step 0)
  uint16_t dst = 0;
  uint16_t src[3] = {};
  int32_t sample = -1;   // index into WideProgram::samples
};

// A uniform filled per run from the float constants (with its modifier).
struct WideConstant {
  uint16_t uniform;  // its offset in the constants segment
  uint16_t reg;
  uint8_t comp;
  uint8_t mod;
};

struct WideProgram {
  const WideOp* ops = nullptr;
  int opCount = 0;
  const WideSample* samples = nullptr;
  int uniformCount = 0;
  const float (*immediates)[8] = nullptr;  // uniformCount splats (those of constants unused)
  const WideConstant* constants = nullptr;
  int constantCount = 0;
  int arenaRows = 0;
};

// Runs a translated program on one span (AVX2; the caller checks the
// processor). Output components the program does not write are left as
// they were.
namespace isa_wide {
void RunTranslated(const WideProgram& program, const ShaderContext& ctx, const WideLanes* inputs,
                   WideLanes* outputs);
}

}  // namespace winlin::sh
