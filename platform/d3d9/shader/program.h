// The decoded program that ShaderProgram::code points to, and the lowering
// from a token stream to it.
#pragma once

#include <string>
#include <vector>

#include "d3d9/shader/exec.h"
#include "d3dbc/tokens.h"
#include "d3d9/shader/wide_translate.h"

namespace winlin::sh {

struct DecodedProgram {
  std::vector<XInstr> code;
  std::vector<float> floatDefs;     // constCount * 4
  std::vector<uint8_t> floatDefined;  // constCount
  std::vector<uint8_t> tempsReadFirst;  // tempCount, for straight programs
  ExecProgram exec;                 // views into the vectors above
  // Straight programs as row operations for wide spans, when they translate.
  bool translated = false;
  WideTranslation wide;
};

// Validates the stream and fills the program (declarations, definitions, the
// executable code). Returns false with *error set when the stream is invalid
// or uses something this implementation does not run.
// *errorToken (when given) receives the token offset of the failing instruction,
// or the stream size when the failure is not one instruction's.
bool BuildProgram(const TokenStream& stream, ShaderProgram* program, std::string* error,
                  size_t* errorToken = nullptr);

enum class Isa { Generic, Avx2 };
// The instruction set RunShader uses (AVX2 when the processor has it, unless
// WINLIN_SHADER_ISA=generic).
Isa ActiveIsa();
// Runs with a chosen instruction-set variant (for tests and benchmarks; Avx2
// falls back to Generic when the processor lacks it).
void RunShaderIsa(Isa isa, const ShaderProgram& program, const ShaderContext& context, const Vec4Lanes* inputs,
                  Vec4Lanes* outputs, uint32_t laneMask, uint32_t* killMask);
bool CpuHasAvx2();

}  // namespace winlin::sh
