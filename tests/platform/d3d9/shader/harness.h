// Assembles a shader, runs it on one block of lanes, and reads results back.
#pragma once

// The platform's windows.h defines min and max unless told not to.
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3dbc/assembler.h"
#include "d3d9/shader/program.h"
#include "d3d9/shader/shader.h"

namespace winlin::sh::test {

struct Harness {
  std::shared_ptr<const ShaderProgram> program;
  std::string errors;
  float constF[256][4] = {};
  int constI[16][4] = {};
  BOOL constB[16] = {};
  Vec4Lanes in[16] = {};
  Vec4Lanes out[16] = {};
  uint32_t kill = 0;
  TextureSampler* sampler = nullptr;

  // Assembles and parses; false with `errors` set when either fails.
  bool Build(const std::string& source) {
    std::vector<DWORD> tokens;
    std::vector<AsmDiagnostic> diags;
    if (FAILED(Assemble(source, AssembleOptions{}, &tokens, &diags))) {
      errors = FormatDiagnostics(diags, "test");
      return false;
    }
    bool vertex = (tokens[0] & 0xFFFF0000u) == 0xFFFE0000u;
    if (FAILED(ParseShader(tokens.data(), tokens.size(), vertex, &program, &errors))) return false;
    return true;
  }

  void Run(Isa isa, uint32_t mask = kAllLanes) {
    ShaderContext ctx;
    ctx.constF = constF;
    ctx.constI = constI;
    ctx.constB = constB;
    ctx.sampler = sampler;
    std::memset(out, 0, sizeof out);
    RunShaderIsa(isa, *program, ctx, in, out, mask, &kill);
  }

  void SetInput(int slot, int comp, float (*f)(int lane)) {
    for (int l = 0; l < kLanes; ++l) in[slot].v[comp][l] = f(l);
  }
};

// Both interpreter variants (the AVX2 one only where the processor has it).
inline std::vector<Isa> Isas() {
  std::vector<Isa> v{Isa::Generic};
  if (CpuHasAvx2()) v.push_back(Isa::Avx2);
  return v;
}

inline bool SameFloat(float a, float b, float tolerance) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= tolerance * std::fmax(1.0f, std::fabs(b));
}

}  // namespace winlin::sh::test
