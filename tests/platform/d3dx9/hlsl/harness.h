// Compiles HLSL with the D3DX entry point and runs the bytecode on the
// shader interpreter: inputs and outputs by semantic, uniforms by name
// through the constant table.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3d9/shader/shader.h"

namespace hlsltest {

using winlin::sh::kLanes;

// Holds one compiled shader and the state it runs with. Compile must succeed first, because it
// sets table and program, which the other methods dereference. Constants and inputs then stay as
// set from one Run to the next, while out is rebuilt by each Run.
struct Shader {
  HRESULT hr = E_FAIL;
  std::string errors;
  std::vector<DWORD> tokens;
  ID3DXConstantTable* table = nullptr;
  std::shared_ptr<const winlin::sh::ShaderProgram> program;
  std::string parseError;
  float constF[256][4] = {};
  int constI[16][4] = {};
  BOOL constB[16] = {};
  winlin::sh::Vec4Lanes in[16] = {};
  winlin::sh::Vec4Lanes out[16] = {};
  uint32_t kill = 0;
  winlin::sh::TextureSampler* sampler = nullptr;

  Shader() = default;
  // table is a raw reference that the destructor releases, so a copy would release it twice.
  Shader(const Shader&) = delete;
  ~Shader() {
    if (table) table->Release();
  }

  // Returns false in two cases: the compiler fails, which leaves hr failed, or the interpreter's
  // parser rejects the bytecode, which leaves hr successful and adds the parse error and a
  // disassembly to errors.
  bool Compile(const std::string& source, const char* profile, const char* entry = "main", DWORD flags = 0) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* err = nullptr;
    hr = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, entry, profile, flags,
                           &code, &err, &table);
    // The message buffer is read before hr is tested, since a successful compile can also return
    // warnings.
    if (err) {
      errors = static_cast<const char*>(err->GetBufferPointer());
      err->Release();
    }
    if (FAILED(hr)) return false;
    const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
    tokens.assign(t, t + code->GetBufferSize() / 4);
    code->Release();
    // The high word of the version token tells the kinds apart: vs_2_0 starts with 0xFFFE0200,
    // ps_2_0 with 0xFFFF0200.
    bool vertex = (tokens[0] & 0xFFFF0000u) == 0xFFFE0000u;
    if (FAILED(winlin::sh::ParseShader(tokens.data(), tokens.size(), vertex, &program, &parseError))) {
      errors += "invalid bytecode: " + parseError + "\n" + Disassembly();
      return false;
    }
    return true;
  }

  std::string Disassembly() const {
    ID3DXBuffer* text = nullptr;
    if (tokens.empty() || FAILED(D3DXDisassembleShader(tokens.data(), FALSE, nullptr, &text))) return "";
    std::string s = static_cast<const char*>(text->GetBufferPointer());
    text->Release();
    return s;
  }

  // Register of a uniform, or -1.
  int Register(const char* name) const {
    D3DXHANDLE h = table->GetConstantByName(nullptr, name);
    if (!h) return -1;
    D3DXCONSTANT_DESC d;
    UINT n = 1;
    table->GetConstantDesc(h, &d, &n);
    return static_cast<int>(d.RegisterIndex);
  }
  void SetConst(const char* name, std::vector<float> values) {
    int r = Register(name);
    ASSERT_GE(r, 0) << name << " is not in the constant table";
    // Values fill registers four at a time: value 5 of a matrix at register r lands in constF[r +
    // 1][1].
    for (size_t i = 0; i < values.size(); ++i) constF[r + static_cast<int>(i / 4)][i % 4] = values[i];
  }

  int InputSlot(BYTE usage, BYTE index) const {
    for (const auto& d : program->inputs)
      if (d.usage == usage && d.usageIndex == index) return d.slot;
    return -1;
  }
  int OutputSlot(BYTE usage, BYTE index) const {
    // Pixel shader outputs are found through flags instead of declarations: COLOR2 needs bit 2 of
    // colorOutputs, and its slot is then 2.
    if (!program->vertex) {
      if (usage == D3DDECLUSAGE_COLOR && (program->colorOutputs & (1u << index))) return index;
      if (usage == D3DDECLUSAGE_DEPTH && program->writesDepth) return winlin::sh::kPsOutDepth;
      return -1;
    }
    for (const auto& d : program->outputs)
      if (d.usage == usage && d.usageIndex == index) return d.slot;
    return -1;
  }
  // Sets one input for every lane.
  void SetInput(BYTE usage, BYTE index, std::vector<float> v) {
    int slot = InputSlot(usage, index);
    if (slot < 0) return;  // not read by the shader
    // Components that v lacks become 0, w included: {0.25, 0.5} is fed as (0.25, 0.5, 0, 0).
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) in[slot].v[c][l] = c < static_cast<int>(v.size()) ? v[static_cast<size_t>(c)] : 0.0f;
  }
  void Run() {
    winlin::sh::ShaderContext ctx;
    ctx.constF = constF;
    ctx.constI = constI;
    ctx.constB = constB;
    ctx.sampler = sampler;
    // Without this, an output the shader leaves unwritten would show the value of an earlier Run.
    std::memset(out, 0, sizeof out);
    winlin::sh::RunShader(*program, ctx, in, out, winlin::sh::kAllLanes, &kill);
  }
  // An output the shader does not write gives an empty vector, which Near reports as missing.
  std::vector<float> Output(BYTE usage, BYTE index, int lane = 0) const {
    int slot = OutputSlot(usage, index);
    std::vector<float> r;
    if (slot < 0) return r;
    for (int c = 0; c < 4; ++c) r.push_back(out[slot].v[c][lane]);
    return r;
  }
};

// The tolerance is absolute for wanted values up to 1 and relative above: with tol 0.01, a wanted
// 200 may be off by 2. Components beyond want are ignored. The comparison is negated so that a NaN
// fails.
inline ::testing::AssertionResult Near(const std::vector<float>& got, const std::vector<float>& want, float tol) {
  if (got.size() < want.size()) return ::testing::AssertionFailure() << "output missing";
  for (size_t i = 0; i < want.size(); ++i)
    if (!(std::fabs(got[i] - want[i]) <= tol * std::max(1.0f, std::fabs(want[i])))) {
      auto f = ::testing::AssertionFailure();
      f << "component " << i << ": got (";
      for (float g : got) f << g << " ";
      f << ") want (";
      for (float w : want) f << w << " ";
      return f << ")";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace hlsltest
