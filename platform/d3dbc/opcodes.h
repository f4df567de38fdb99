// The one table of shader instructions: opcode, assembly name, operands,
// the versions that have it and the interpreter kernel that runs it. The
// decoder, the validator, the interpreter, the assembler, the disassembler and
// the bytecode writer all read it.
#pragma once

#include <cstdint>
#include <string_view>

#include <d3d9.h>

namespace winlin::sh {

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
  Kernel kernel;
  bool flow;  // changes control flow (no destination modifiers, no predication rules)
};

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

// Names of the comparisons (D3DSPC_GT .. D3DSPC_LE): "gt", "eq", ...
const char* ComparisonName(DWORD comparison);
DWORD ComparisonFromName(std::string_view name);  // 0 when unknown

// Usage names for dcl (D3DDECLUSAGE values 0..13): "position", "texcoord", ...
const char* UsageName(DWORD usage);
int UsageFromName(std::string_view name);  // -1 when unknown

}  // namespace winlin::sh
