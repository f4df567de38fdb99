// The executable form of a shader: instructions with resolved register files,
// swizzles as index arrays and defined constants inlined. Built once by the
// validator (program.cpp), run by the interpreter (interpreter_core.inc).
//
// This header is included by the interpreter's per-instruction-set units,
// which are compiled with different target options: it must stay free of
// standard-library templates and inline functions that could be emitted
// there (plain structs and pointers only).
#pragma once

#include <cstdint>

#include "d3dbc/opcodes.h"
#include "d3d9/shader/shader.h"

namespace winlin::sh {

enum class File : uint8_t {
  Temp,     // r#
  Input,    // input slot
  Output,   // output slot (write only)
  Const,    // float constant from the context
  Imm,      // value known at decode time (def, or a constant the shader defines)
  Int,      // i# (loop/rep counters)
  Bool,     // b#
  Addr,     // a0 (vertex shaders)
  Loop,     // aL
  Pred,     // p0
  Sampler,  // s#
  Label,    // l#
  Null,     // reads as 0 (an unlinked or absent input)
};

enum class RelKind : uint8_t { None, A0, AL };

struct XSrc {
  File file = File::Null;
  uint8_t mod = kModNone;
  RelKind rel = RelKind::None;
  uint8_t relComp = 0;
  uint16_t index = 0;
  uint8_t swz[4] = {0, 1, 2, 3};
  float imm[4] = {};  // File::Imm: swizzled and modified values
  int immInt[4] = {}; // File::Int/Bool when defined by the shader (then `defined`)
  bool defined = false;
};

struct XDst {
  File file = File::Temp;
  uint16_t index = 0;
  uint8_t mask = 0xF;
  bool sat = false;
  RelKind rel = RelKind::None;  // o[aL] of vs_3_0
  // Pixel shaders 1.x: the result shift as a factor, and the range the
  // result is clamped to ([-range, range]; 0: not clamped).
  float scale = 1.0f;
  float range = 0.0f;
};

struct XInstr {
  Kernel kernel = Kernel::None;
  uint8_t control = 0;  // comparison (D3DSPC_*) for ifc/breakc/setp
  uint8_t nsrc = 0;
  bool predicated = false;
  bool legacy = false;  // vs_1_x semantics (expp/logp, mov to a0 floors)
  bool flow = false;    // control flow: runs even when no lane is active
  // Plain arithmetic on registers and constants (no predicate, no relative
  // addressing, only -, _abs): runs through the interpreter's fast path.
  bool simple = false;
  bool simpleDst = false;  // unpredicated write to r# or an output, no o[aL]
  int8_t coordCount = 3;   // texture reads: coordinates the texture type uses
  // Texture reads: the channels of the fetched colour that the program can
  // still read afterwards (bit 0 = red); the sampler may skip the others.
  uint8_t texelChannels = 0xF;
  SampleKind sampleKind = SampleKind::Normal;
  int16_t sampler = 0;
  int32_t target = -1;  // flow control: matching else/endif/endloop/label
  XDst dst;
  XSrc pred;
  XSrc src[4];
};

struct ExecProgram {
  const XInstr* code = nullptr;
  int count = 0;
  int tempCount = 0;       // temps to clear before a run
  int constCount = 0;      // float constant registers (relative reads bound)
  int inputCount = 0;
  int outputCount = 0;
  bool vertex = false;
  // Pixel shaders 1.x read float constants c0..c(constantsInRange - 1)
  // clamped to [-range, range] (0: as given); the registers after them hold
  // what the device puts there for the program (bump-environment matrices).
  float constantRange = 0.0f;
  int constantsInRange = 0;
  bool usesPredicate = false;  // p0 is read or written (cleared before a run)
  bool usesAddress = false;    // a0 is read or written
  // A pixel program of straight-line arithmetic and texture reads (no flow
  // control, predicates, texkill or a0): its lanes never diverge, so it can
  // run on wide spans of lanes (RunShaderWide).
  bool straight = false;
  // Straight programs: for each temporary, the components read before the
  // program writes them (bit 0 = x), the only ones a wide run clears.
  const uint8_t* tempsReadFirst = nullptr;
  const float (*floatDefs)[4] = nullptr;  // constCount entries, valid where floatDefined
  const uint8_t* floatDefined = nullptr;
};

// The interpreter entry of one instruction-set variant.
using RunFunction = void (*)(const ExecProgram&, const ShaderContext&, const Vec4Lanes* inputs,
                             Vec4Lanes* outputs, uint32_t laneMask, uint32_t* killMask);

namespace isa_generic {
void Run(const ExecProgram&, const ShaderContext&, const Vec4Lanes*, Vec4Lanes*, uint32_t, uint32_t*);
}
namespace isa_avx2 {
void Run(const ExecProgram&, const ShaderContext&, const Vec4Lanes*, Vec4Lanes*, uint32_t, uint32_t*);
}
// kWideLanes lanes, every one active, straight programs only.
namespace isa_wide {
void Run(const ExecProgram&, const ShaderContext&, const WideLanes*, WideLanes*, uint32_t, uint32_t*);
}

// Limits of the interpreter's flow-control stacks (the validator enforces them).
constexpr int kMaxIfDepth = 64;
constexpr int kMaxLoopDepth = 8;
constexpr int kMaxCallDepth = 8;

}  // namespace winlin::sh
