// A shader's preshader: the constants it computes from the parameters reach
// the shader's registers when the pass begins and at every commit after a
// change, and End puts the registers back.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/state_table.h"
#include "state_device.h"

namespace fxtest {
namespace {

using namespace winlin::fx;

// c1.xy = (fScale * 2, fScale + vBias.y), from the parameters fScale (c0 of
// the program's inputs) and vBias (c1).
std::vector<DWORD> Program() {
  Preshader p;
  // The two numbers after each name are the first register and the register count, so fScale sits
  // in c0 and vBias in c1.
  p.inputs.push_back(PreshaderInput{"fScale", 0, 1, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 1});
  p.inputs.push_back(PreshaderInput{"vBias", 1, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1});
  p.literals.push_back(2.0);
  PreshaderInstruction mul;
  mul.op = kOpMul;
  // Operand indexes count components, not registers: input 0 is c0.x, and input 5 in the add is 1
  // * 4 + 1, or c1.y, which is vBias.y. Outputs 4 and 5 are c1.x and c1.y in the same way.
  mul.inputs = {PreshaderOperand{kTableInput, 0}, PreshaderOperand{kTableLiteral, 0}};
  mul.output = PreshaderOperand{kTableOutput, 4};
  PreshaderInstruction add;
  add.op = kOpAdd;
  add.inputs = {PreshaderOperand{kTableInput, 0}, PreshaderOperand{kTableInput, 5}};
  add.output = PreshaderOperand{kTableOutput, 5};
  p.code = {mul, add};
  p.inputRegisters = 2;
  std::string why;
  EXPECT_TRUE(CheckPreshader(&p, &why)) << why;
  return WritePreshader(p);
}

std::vector<uint8_t> Effect() {
  ID3DXBuffer* code = nullptr;
  const char kAsm[] = "vs_2_0\ndcl_position v0\nmul oPos, v0, c1\n";
  EXPECT_EQ(D3DXAssembleShader(kAsm, sizeof kAsm - 1, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
  std::vector<DWORD> tokens(t, t + code->GetBufferSize() / 4);
  code->Release();
  std::vector<DWORD> program = Program();
  // A comment token has 0xFFFE in its low half and, in its high half, the number of DWORDs that
  // follow it. The + 1 counts the FourCC, so a program of 40 DWORDs gives a length of 41.
  std::vector<DWORD> comment{0xFFFE | static_cast<DWORD>(program.size() + 1) << 16, kPresFourCC};
  comment.insert(comment.end(), program.begin(), program.end());
  // Index 0 is the version token, which must stay first, so the comment goes in right behind it.
  tokens.insert(tokens.begin() + 1, comment.begin(), comment.end());
  EffectDesc d;
  ShaderDesc s;
  s.tokens = tokens;
  d.shaders.push_back(s);
  ParamDesc scale, bias;
  scale.type.name = "fScale", scale.type.rows = scale.type.cols = 1;
  float one = 1.5f;
  uint32_t w;
  // Parameter values are stored as raw 32-bit words, so the float's bits are copied rather than
  // converted to an integer.
  std::memcpy(&w, &one, 4);
  scale.words = {w};
  bias.type.name = "vBias", bias.type.cls = D3DXPC_VECTOR, bias.type.rows = 1, bias.type.cols = 4;
  bias.words.assign(4, 0);
  d.params = {scale, bias};
  PassDesc pass;
  StateDesc vs;
  vs.op = kOpVertexShader;
  vs.kind = ValueKind::Shader;
  vs.type.cls = D3DXPC_OBJECT, vs.type.type = D3DXPT_VERTEXSHADER;
  // An index into d.shaders, where the vertex shader was pushed as the only entry.
  vs.shader = 0;
  pass.states.push_back(vs);
  TechniqueDesc tech;
  tech.name = "T";
  tech.passes.push_back(pass);
  d.techniques.push_back(tech);
  return WriteEffectBinary(d);
}

TEST(ShaderPreshader, ComputesTheShadersConstantsFromTheParametersAtEachCommit) {
  std::vector<uint8_t> bytes = Effect();
  StateDevice device;
  ID3DXEffect* e = nullptr;
  ID3DXBuffer* err = nullptr;
  ASSERT_EQ(D3DXCreateEffect(&device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr, &e,
                             &err),
            D3D_OK)
      << (err ? static_cast<const char*>(err->GetBufferPointer()) : "");
  // c1 gets a known value before Begin, so that the last check can tell a restored register from
  // one that still holds a computed value.
  const float kept[4] = {9, 9, 9, 9};
  device.SetVertexShaderConstantF(1, kept, 1);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(device.vsConst[1][0], 3.0f);  // 1.5 * 2
  EXPECT_EQ(device.vsConst[1][1], 1.5f);  // 1.5 + 0
  e->SetFloat("fScale", 4.0f);
  D3DXVECTOR4 bias(0, 0.25f, 0, 0);
  e->SetVector("vBias", &bias);
  EXPECT_EQ(device.vsConst[1][0], 3.0f) << "not before the commit";
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  // fScale is now 4 and vBias.y 0.25, so c1.x is 4 * 2 and c1.y is 4 + 0.25.
  EXPECT_EQ(device.vsConst[1][0], 8.0f);
  EXPECT_EQ(device.vsConst[1][1], 4.25f);
  e->EndPass();
  e->End();
  EXPECT_EQ(device.vsConst[1][0], 9.0f) << "End puts the register back";
  e->Release();
}

}  // namespace
}  // namespace fxtest
