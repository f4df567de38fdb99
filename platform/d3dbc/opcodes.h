// The one table of shader instructions: opcode, assembly name, operands,
// the versions that have it, what kind of instruction it is, which source
// components it reads, the slots it costs, and the interpreter kernel that
// runs it. The decoder, the validator, the executors, the assembler, the
// disassembler, the bytecode writer and the HLSL compiler all read it.
#pragma once

#include <cstdint>
#include <string_view>

#include <d3d9.h>

namespace winlin::sh {

// The instructions by name; the values are the opcodes of the tokens (D3DSIO_*).
enum class Opcode : uint16_t {
  Nop = 0, Mov, Add, Sub, Mad, Mul, Rcp, Rsq, Dp3, Dp4, Min, Max, Slt, Sge, Exp, Log, Lit, Dst, Lrp, Frc,
  M4x4, M4x3, M3x4, M3x3, M3x2, Call, CallNz, Loop, Ret, EndLoop, Label, Dcl, Pow, Crs, Sgn, Abs, Nrm,
  SinCos, Rep, EndRep, If, Ifc, Else, EndIf, Break, BreakC, Mova, DefB, DefI,
  TexCoord = 64, TexKill, Tex, TexBem, TexBemL, TexReg2AR, TexReg2GB, TexM3x2Pad, TexM3x2Tex, TexM3x3Pad,
  TexM3x3Tex, TexM3x3Diff, TexM3x3Spec, TexM3x3VSpec, Expp, Logp, Cnd, Def, TexReg2RGB, TexDp3Tex,
  TexM3x2Depth, TexDp3, TexM3x3, TexDepth, Cmp, Bem, Dp2Add, Dsx, Dsy, TexLdd, Setp, TexLdl, BreakP,
  Phase = 0xFFFD, Comment = 0xFFFE, End = 0xFFFF,
};

// What an instruction does, for the rules and the slot counts that tell
// them apart.
enum class OpClass : uint8_t {
  Declaration,  // dcl, def*, nop, phase: no work at run time
  Arithmetic,
  Texture,      // reads a texture or discards the pixel: the texture slots of ps_2_0
  Flow,         // changes control flow (no destination modifiers, no predication rules)
};

// How the components of the result follow from the sources.
enum class Shape : uint8_t {
  Componentwise,  // result component k from component k of each source (through its swizzle)
  Replicating,    // one value, written to every component of the write mask
  Other,          // anything else (dot products, matrices, lit, texture reads ...)
};

// Which components of a source an instruction reads, as positions before the
// swizzle (bit 0 = the component the swizzle puts in x): a fixed set, and
// with kReadsMask also the positions of the destination's write mask (nrm
// reads x, y, z and, for a result w, w).
constexpr uint8_t kReadsMask = 0x10;

// Instruction slots an instruction takes: in vertex and pixel shaders of
// model 1 and 2, and from model 3 on (0: as in model 2).
struct Slots {
  uint8_t vs, ps, sm3;
};

// How the interpreter runs an instruction (one case per kernel).
enum class Kernel : uint8_t {
  None,  // declarations, definitions, nop
  Mov, Add, Sub, Mad, Mul, Rcp, Rsq, Dp3, Dp4, Min, Max, Slt, Sge, Exp, Log, Lit, Dst, Lrp,
  Frc, M4x4, M4x3, M3x4, M3x3, M3x2, Pow, Crs, Sgn, Abs, Nrm, SinCos, Mova, Expp, Logp, Cnd,
  Cmp, Dp2Add, Dsx, Dsy, Setp,
  Texld, Texldd, Texldl, Texkill,
  Call, CallNz, Loop, Ret, EndLoop, Label, Rep, EndRep, If, Ifc, Else, EndIf, Break, BreakC,
  BreakP,
};

// Source modifiers in the order of D3DSHADER_PARAM_SRCMOD_TYPE.
enum SrcMod : uint8_t {
  kModNone = 0, kModNeg, kModBias, kModBiasNeg, kModSign, kModSignNeg, kModComp, kModX2,
  kModX2Neg, kModDz, kModDw, kModAbs, kModAbsNeg, kModNot,
};

// Which versions have an instruction: minimum and maximum (major << 8 | minor)
// for vertex and for pixel shaders; 0 as minimum means "not in this kind".
// Version 2.1 stands for the 2_x profiles.
struct VersionRange {
  uint16_t min;
  uint16_t max;
};

struct OpcodeInfo {
  DWORD opcode;
  const char* name;
  uint8_t dstCount;
  uint8_t srcCount;
  int8_t srcCount3;  // operand count from shader model 3 on, -1 when the same
  VersionRange vs;
  VersionRange ps;
  OpClass kind;
  Shape shape;
  uint8_t reads[4];  // per source: components read (kReadsMask: those of the write mask)
  Slots slots;
  Kernel kernel;
};

inline constexpr bool IsFlow(const OpcodeInfo& info) { return info.kind == OpClass::Flow; }
inline constexpr bool IsTexture(const OpcodeInfo& info) { return info.kind == OpClass::Texture; }

// nullptr when the opcode is unknown.
const OpcodeInfo* FindOpcode(DWORD opcode);
// By assembly name (lower case, without modifiers or comparison suffix).
const OpcodeInfo* FindOpcodeByName(std::string_view name);

// The assembly name in a version (tex and texcrd of pixel shaders 1.x).
const char* OpcodeName(const OpcodeInfo& info, unsigned version);

// Whether a version (major << 8 | minor) of the given kind has the instruction.
bool OpcodeAvailable(const OpcodeInfo& info, bool vertex, unsigned version);
// Source operand count for this version.
int SourceCount(const OpcodeInfo& info, unsigned version);
// The instruction slots it takes in a version.
int SlotCount(const OpcodeInfo& info, bool vertex, unsigned version);
// The components of register source `source` that the instruction reads,
// given the destination's write mask and the source's swizzle (two bits a
// component, x in the low bits): bit n = register component n.
uint8_t ReadMask(const OpcodeInfo& info, int source, uint8_t writeMask, uint8_t swizzle);

// Names of the comparisons (D3DSPC_GT .. D3DSPC_LE): "gt", "eq", ...
const char* ComparisonName(DWORD comparison);
DWORD ComparisonFromName(std::string_view name);  // 0 when unknown

// Usage names for dcl (D3DDECLUSAGE values 0..13): "position", "texcoord", ...
const char* UsageName(DWORD usage);
int UsageFromName(std::string_view name);  // -1 when unknown

}  // namespace winlin::sh
