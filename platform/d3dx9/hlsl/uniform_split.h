// Uniform arithmetic: the part of a shader's code that reads only uniforms
// and literals has one value for every vertex and pixel of a draw. An effect
// computes it once on the CPU before the draw (the shader's preshader) and
// the shader reads the results from constant registers. This pass takes that
// code out of the program; the effect compiler writes the preshader.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "d3dx9/hlsl/ir.h"
#include "d3dx9/hlsl/lower.h"

namespace winlin::hlsl {

struct UniformArithmetic {
  // Set by the caller: the uniforms the CPU side holds the values of.
  std::function<bool(const Variable*)> readable;

  // Filled by the pass. `code`, in program order, writes temporaries and
  // reads uniforms (UniformUse ids of `uniforms`: register `index` of the
  // variable), literals (of `literals`) and temporaries it wrote before.
  std::vector<ir::Inst> code;
  std::vector<UniformUse> uniforms;
  std::vector<std::array<float, 4>> literals;
  // The temporaries the shader reads: the components `mask` of temporary
  // `temp` are read from constant register `reg` (known once the shader is
  // written), the register of uniform entry `uniform` in the shader.
  struct Result {
    int temp = 0;
    uint8_t mask = 0;
    int uniform = -1;
    int reg = -1;
  };
  std::vector<Result> results;
};

// The instructions the CPU side computes.
bool IsUniformArithmeticOp(ir::Op op);

// Moves the uniform arithmetic of `p` into `out` (nothing when there is
// none worth moving: plain moves stay). The shader reads each result
// through an entry of `uniforms` with `computed` set.
void SplitUniformArithmetic(ir::Program& p, std::vector<UniformUse>& uniforms, UniformArithmetic* out);

}  // namespace winlin::hlsl
