// The compiler's machine-level form: Direct3D 9 shader instructions on
// virtual registers. Lowering produces it, the passes clean it, register
// allocation turns temporaries into r#, and the writer encodes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dbc/opcodes.h"
#include "d3dx9/hlsl/diagnostics.h"

namespace winlin::hlsl::ir {

// Instruction opcodes: those of the instruction table.
using Op = sh::Opcode;

// Comparison codes of ifc/breakc/setp.
enum Comparison : uint8_t { kGt = 1, kEq = 2, kGe = 3, kLt = 4, kNe = 5, kLe = 6 };
// texld variants (the control field of the texld instruction).
enum TexControl : uint8_t { kTexNormal = 0, kTexProject = 1, kTexBias = 2 };

enum class File : uint8_t {
  None,
  Temp,      // virtual temporaries, numbered from 0
  Uniform,   // a float4 register of a uniform: `uniform` is its id, index the register within it
  Literal,   // a def'd constant of the literal pool
  Input,     // index into Program::inputs
  Output,    // index into Program::outputs
  Sampler,   // index = sampler register
  Addr,      // a0
  IntConst,  // i# (loop counters, from defi)
  Predicate, // p0
  Phys,      // r# after register allocation
};

struct Reg {
  File file = File::None;
  int index = 0;
  int uniform = -1;
  // Relative addressing: c[a0.comp + index]; relTemp is the temporary the
  // address was computed into (moved to a0 when the code is written).
  int relTemp = -1;
  uint8_t relComp = 0;

  bool operator==(const Reg& o) const {
    return file == o.file && index == o.index && uniform == o.uniform && relTemp == o.relTemp && relComp == o.relComp;
  }
  bool operator!=(const Reg& o) const { return !(*this == o); }
};

struct Src {
  Reg reg;
  uint8_t swz[4] = {0, 1, 2, 3};
  bool neg = false;
  bool abs = false;
};

struct Dst {
  Reg reg;
  uint8_t mask = 0xF;
  bool sat = false;
  bool pp = false;
};

struct Inst {
  Op op = Op::Nop;
  uint8_t control = 0;
  bool hasDst = true;
  Dst dst;
  Src src[4];
  int nsrc = 0;
  SourceLoc loc;
  // (p0) instr: the destination's component k is written only where the
  // predicate's component pred.swz[k] is true.
  bool predicated = false;
  Src pred;
};

// A semantic register of the shader's interface.
struct Semantic {
  uint8_t usage = 0;  // D3DDECLUSAGE_*
  uint8_t usageIndex = 0;
  uint8_t mask = 0xF;
  bool operator==(const Semantic& o) const { return usage == o.usage && usageIndex == o.usageIndex; }
};

enum Usage : uint8_t {
  kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kPSize = 4, kTexCoord = 5, kTangent = 6,
  kBinormal = 7, kTessFactor = 8, kPositionT = 9, kColor = 10, kFog = 11, kDepth = 12, kSample = 13,
  // Pixel shader system values (not D3DDECLUSAGE values).
  kVPos = 100, kVFace = 101,
};

// The bits that mark an unused component of the literal pool: a signalling
// NaN that no arithmetic produces (a literal NaN is a value like any other).
constexpr uint32_t kUnusedLiteralBits = 0x7FA5A5A5u;
float UnusedLiteral();
bool IsUnusedLiteral(float f);

struct Program {
  std::vector<Inst> code;
  std::vector<Semantic> inputs;
  std::vector<Semantic> outputs;
  std::vector<std::array<float, 4>> literals;  // the literal pool, one entry per register
  int tempCount = 0;                           // virtual temporaries (before allocation)
  std::vector<std::array<int, 4>> intLiterals;  // defi registers
};

}  // namespace winlin::hlsl::ir
