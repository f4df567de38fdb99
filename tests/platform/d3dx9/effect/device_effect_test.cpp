// Effects on the real device of the layer (headless): a pass draws, its
// shaders read the parameters and textures, End gives the device back.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include "tests/platform/d3d9/test_device.h"

namespace fxtest {
namespace {

// Compiles a two-pass effect from this source, draws a quad over the whole target inside a pass,
// and judges the result by the pixels read back. The first pass writes a scaled tint, the second
// samples a texture and blends with MAX, so a texture shows its exact colour over black. Each test
// sets parameters, runs Begin, a pass, the draw and End, then reads the target; the last one
// instead checks which textures an effect holds across a device reset. The effect must be released
// before the base fixture tears the device down.
const char kEffect[] = R"(
float4 vTint = {1, 1, 1, 1};
float fScale = 1;
texture Tex;
sampler Samp = sampler_state { Texture = <Tex>; MinFilter = POINT; MagFilter = POINT; AddressU = CLAMP; AddressV = CLAMP; };
struct V { float4 pos : POSITION; float2 uv : TEXCOORD0; };
V QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) { V o; o.pos = float4(p, 1); o.uv = uv; return o; }
float4 TintPS(float2 uv : TEXCOORD0) : COLOR { return vTint * fScale; }
float4 TexPS(float2 uv : TEXCOORD0) : COLOR { return tex2D(Samp, uv) * vTint; }
technique T {
  pass Tint { VertexShader = compile vs_2_0 QuadVS(); PixelShader = compile ps_2_0 TintPS(); ZEnable = FALSE; CullMode = NONE; }
  pass Textured { VertexShader = compile vs_2_0 QuadVS(); PixelShader = compile ps_2_0 TexPS(); ZEnable = FALSE; CullMode = NONE;
                  AlphaBlendEnable = TRUE; SrcBlend = ONE; DestBlend = ONE; BlendOp = MAX; }
}
)";

struct QuadVertex {
  float x, y, z, u, v;
};
// Positions are already in clip space, since the vertex shader only adds w = 1. The corners at y =
// -1 have v = 1, so the first row of a texture lands at the top of the target.
const QuadVertex kQuad[4] = {{-1, -1, 0.1f, 0, 1}, {1, -1, 0.1f, 1, 1}, {1, 1, 0.1f, 1, 0}, {-1, 1, 0.1f, 0, 0}};

class DeviceEffect : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    d3d9test::DeviceTest::SetUp();
    ID3DXBuffer* err = nullptr;
    // The size leaves out the terminating zero of the array. The error buffer is copied to a
    // string and released before the assertion, which would otherwise return first and leak it.
    HRESULT hr = D3DXCreateEffect(device, kEffect, sizeof kEffect - 1, nullptr, nullptr, 0, nullptr, &effect, &err);
    std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    ASSERT_EQ(hr, D3D_OK) << text;
  }
  void TearDown() override {
    // The effect goes before the device because the base teardown expects the device's last
    // reference to be its own.
    if (effect) effect->Release();
    effect = nullptr;
    d3d9test::DeviceTest::TearDown();
  }
  void DrawQuad() {
    // The position and the one coordinate pair of this format feed the POSITION and TEXCOORD0
    // inputs of the vertex shader.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(QuadVertex)), D3D_OK);
  }
  ID3DXEffect* effect = nullptr;
};

TEST_F(DeviceEffect, APassDrawsWithItsParameters) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  effect->SetTechnique("T");
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->Pass(0), D3D_OK);
  D3DXVECTOR4 tint(1.0f, 0.5f, 0.25f, 1.0f);
  effect->SetVector("vTint", &tint);  // after the pass began: reaches the next draw
  effect->SetFloat("fScale", 0.5f);
  DrawQuad();
  ASSERT_EQ(effect->End(), D3D_OK);
  device->EndScene();
  std::vector<uint32_t> px = ReadTarget();
  uint32_t c = Pixel(px, 32, 32);
  // Each channel is tint * scale * 255: red 1 * 0.5 gives 127.5, green 0.5 * 0.5 gives 63.75 and
  // blue 0.25 * 0.5 gives 31.875. The tolerance of 1 allows for either rounding.
  EXPECT_NEAR(int(c >> 16 & 0xff), 128, 1);
  EXPECT_NEAR(int(c >> 8 & 0xff), 64, 1);
  EXPECT_NEAR(int(c & 0xff), 32, 1);
  // End put back the fixed-function pipeline and the render states.
  IDirect3DVertexShader9* vs = nullptr;
  device->GetVertexShader(&vs);
  EXPECT_EQ(vs, nullptr);
  // Starts at 1 so that the check fails if the call writes nothing.
  DWORD blend = 1;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
}

TEST_F(DeviceEffect, SamplerStateBindsTheTextureAndBlendingKeepsTheMaximum) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Left column red, right column blue.
  for (int y = 0; y < 2; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
    row[0] = 0xffff0000;
    row[1] = 0xff0000ff;
  }
  tex->UnlockRect(0);
  effect->SetTexture("Tex", tex);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff004000, 1.0f, 0);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  effect->SetTechnique("T");
  effect->Begin(nullptr, 0);
  ASSERT_EQ(effect->BeginPass(1), D3D_OK);
  DrawQuad();
  effect->EndPass();
  effect->End();
  device->EndScene();
  std::vector<uint32_t> px = ReadTarget();
  // max(texel, cleared green 0x40).
  EXPECT_EQ(Pixel(px, 8, 32), 0xff4000u);
  // Pixel 56 has u = 56.5 / 64, about 0.88, which point sampling puts in the right column; pixel
  // 8, at about 0.13, falls in the left one. The tint keeps its default of 1 and leaves the texel
  // as it is.
  EXPECT_EQ(Pixel(px, 56, 32), 0x0040ffu);
  // A marker that is not null, so that only a real write of null passes. It must never be
  // dereferenced or released.
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);  // End unbound it again
  // Clearing the parameter makes the effect let go of the texture before the test drops its own
  // reference.
  effect->SetTexture("Tex", nullptr);
  tex->Release();
}

// A texture set after the pass began (as a program sets one per subset)
// is what the next draw samples: through Pass(n) at once, through
// BeginPass after CommitChanges.
TEST_F(DeviceEffect, ATextureSetInsideThePassReachesTheNextDraw) {
  IDirect3DTexture9* red = nullptr;
  IDirect3DTexture9* blue = nullptr;
  for (auto [tex, colour] : {std::make_pair(&red, 0xffff0000u), std::make_pair(&blue, 0xff0000ffu)}) {
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ((*tex)->LockRect(0, &lr, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(lr.pBits) = colour;
    (*tex)->UnlockRect(0);
  }
  for (bool beginPass : {false, true}) {
    // Red is set again for each round, because the round before left blue in the parameter. A pass
    // that kept the old texture would draw 0xff0000 and fail.
    effect->SetTexture("Tex", red);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    effect->SetTechnique("T");
    effect->Begin(nullptr, 0);
    ASSERT_EQ(beginPass ? effect->BeginPass(1) : effect->Pass(1), D3D_OK);
    effect->SetTexture("Tex", blue);
    if (beginPass) effect->CommitChanges();
    DrawQuad();
    if (beginPass) effect->EndPass();
    effect->End();
    device->EndScene();
    std::vector<uint32_t> px = ReadTarget();
    EXPECT_EQ(Pixel(px, 32, 32), 0x0000ffu) << (beginPass ? "BeginPass" : "Pass");
  }
  effect->SetTexture("Tex", nullptr);
  red->Release();
  blue->Release();
}

// Before a reset the program calls OnLostDevice: the render targets it gave
// the effect are let go, so the reset is not refused; managed textures stay.
TEST_F(DeviceEffect, OnLostDeviceLetsGoOfDefaultPoolTexturesSoTheDeviceCanBeReset) {
  IDirect3DTexture9* target = nullptr;
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  const char kTwo[] = "texture A; texture B; technique T { pass P { } }";
  ID3DXEffect* two = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device, kTwo, sizeof kTwo - 1, nullptr, nullptr, 0, nullptr, &two, nullptr), D3D_OK);
  two->SetTexture("A", target);
  two->SetTexture("B", managed);
  // From here the effect is the sole owner of the render target, so the first reset depends on the
  // effect alone.
  target->Release();
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);  // the effect still holds the render target
  ASSERT_EQ(two->OnLostDevice(), D3D_OK);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  ASSERT_EQ(two->OnResetDevice(), D3D_OK);
  IDirect3DBaseTexture9* a = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  IDirect3DBaseTexture9* b = nullptr;
  two->GetTexture("A", &a);
  two->GetTexture("B", &b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, managed);
  // GetTexture handed out a reference of its own, apart from the one that the test got from
  // CreateTexture.
  if (b) b->Release();
  two->Release();
  managed->Release();
}

}  // namespace
}  // namespace fxtest
