// The program's own effect file, driven the way the scene drives it: the
// contract's names, passes 0 to 2, parameters set by name and by handle.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <string>

#include "state_device.h"

namespace fxtest {
namespace {

// Compiles hlsl.fx on a StateDevice and plays the scene's two rounds of Begin, Pass, parameter
// sets and End, checking results in the state the device recorded. Round one sets values while
// pass 1 is active, round two sends an array, a matrix and textures during pass 2. The constant
// tables are built from the tokens of the shader bound at that moment, so they have to be read
// between Pass and End. The effect is released before the device, a local declared earlier, goes
// out of scope.
TEST(ProgramEffect, CompilesAndRunsTheSceneSequence) {
  StateDevice device;
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* err = nullptr;
  std::string file = std::string(MEDIA_DIR) + "/hlsl.fx";
  HRESULT hr = D3DXCreateEffectFromFileA(&device, file.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect, &err);
  // The text is copied out before the buffer is released, because the assertion below prints it
  // afterwards.
  std::string errors = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
  if (err) err->Release();
  ASSERT_EQ(hr, D3D_OK) << errors;

  D3DXHANDLE tech = effect->GetTechniqueByName("TShader");
  D3DXHANDLE wvp = effect->GetParameterByName(nullptr, "mWVP");
  D3DXHANDLE srcTex = effect->GetParameterByName(nullptr, "SrcTex");
  ASSERT_NE(tech, nullptr);
  ASSERT_NE(wvp, nullptr);
  ASSERT_NE(srcTex, nullptr);
  // The results are dropped, so an effect that lacks these two names still passes.
  effect->GetParameterByName(nullptr, "vCol");
  effect->GetParameterByName(nullptr, "vLightDir");
  D3DXTECHNIQUE_DESC td;
  effect->GetTechniqueDesc(tech, &td);
  EXPECT_GE(td.Passes, 3u);

  // Known values go in before Begin, so the check after End can tell whether they were put back.
  device.render[D3DRS_ZENABLE] = D3DZB_TRUE;
  device.render[D3DRS_CULLMODE] = D3DCULL_CCW;
  // Cover-map generation: passes 0 and 1.
  effect->SetTechnique(tech);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->Pass(0), D3D_OK);
  EXPECT_NE(device.vs, nullptr);
  effect->SetTexture(srcTex, nullptr);
  ASSERT_EQ(effect->Pass(1), D3D_OK);
  ASSERT_NE(device.PixelTokens(), nullptr);
  for (int j = 1; j <= 3; ++j) {
    float h = j * 10.0f / 512 + 0.0001f;
    // No CommitChanges follows these sets, so the readback below requires a set inside an active
    // pass to reach the device by itself.
    EXPECT_EQ(effect->SetFloat("fRayHeight", h), D3D_OK);
    D3DXVECTOR4 off(j / 512.0f, 0, 0, 0);
    EXPECT_EQ(effect->SetVector("vOffset", &off), D3D_OK);
  }
  // The last values are on the device.
  ID3DXConstantTable* ps = nullptr;
  // The table turns a name into a register, so the test does not depend on where the compiler
  // placed fRayHeight.
  ASSERT_EQ(D3DXGetShaderConstantTable(device.PixelTokens()->data(), &ps), D3D_OK);
  D3DXCONSTANT_DESC d;
  UINT n = 1;
  ASSERT_EQ(ps->GetConstantDesc(ps->GetConstantByName(nullptr, "fRayHeight"), &d, &n), D3D_OK);
  // The loop ends with j = 3, so 3 * 10 / 512 + 0.0001, about 0.0587, has to be the value left.
  EXPECT_FLOAT_EQ(device.psConst[d.RegisterIndex][0], 30.0f / 512 + 0.0001f);
  ps->Release();
  ASSERT_EQ(effect->End(), D3D_OK);
  EXPECT_EQ(device.render[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
  // No vertex shader was set before Begin, so End has to bring back null.
  EXPECT_EQ(device.vs, nullptr);

  // A frame: pass 2 with the weights, the matrix and the cover maps.
  effect->SetTechnique(tech);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->Pass(2), D3D_OK);
  D3DXVECTOR4 weights[8] = {};
  weights[2].x = 1.0f;
  EXPECT_EQ(effect->SetVectorArray("vWeight", weights, 8), D3D_OK);
  D3DXMATRIX m;
  // Element (row, column), counted from 0, gets row * 4 + column, so no two are equal and a
  // transposed upload shows. Register +1 must then hold 1, 5, 9, 13.
  for (int i = 0; i < 16; ++i) reinterpret_cast<float*>(&m)[i] = float(i);
  EXPECT_EQ(effect->SetMatrix(wvp, &m), D3D_OK);
  for (int i = 0; i < 8; ++i) {
    std::string name = "CoverTex" + std::to_string(i);
    EXPECT_EQ(effect->SetTexture(name.c_str(), nullptr), D3D_OK) << name;
  }
  EXPECT_EQ(effect->SetTexture(srcTex, nullptr), D3D_OK);
  ID3DXConstantTable* vs = nullptr;
  // This has to come before End: VertexTokens gives null once no vertex shader is bound.
  ASSERT_EQ(D3DXGetShaderConstantTable(device.VertexTokens()->data(), &vs), D3D_OK);
  ASSERT_EQ(vs->GetConstantDesc(vs->GetConstantByName(nullptr, "mWVP"), &d, &n), D3D_OK);
  // Column-major: register +1 holds column 1 (m._12, m._22, m._32, m._42).
  EXPECT_FLOAT_EQ(device.vsConst[d.RegisterIndex + 1][0], m._12);
  EXPECT_FLOAT_EQ(device.vsConst[d.RegisterIndex + 1][3], m._42);
  vs->Release();
  ASSERT_EQ(effect->End(), D3D_OK);
  effect->OnLostDevice();
  effect->OnResetDevice();
  // A count of zero shows that this was the last reference and that nothing above kept another
  // one.
  EXPECT_EQ(effect->Release(), 0u);
}

}  // namespace
}  // namespace fxtest
