// Pixel shaders 1.x with bump-environment mapping: the stage states
// D3DTSS_BUMPENVMAT00..11, BUMPENVLSCALE and BUMPENVLOFFSET reach texbem,
// texbeml and bem, and a change of them between draws is seen.
#include <gtest/gtest.h>

#include <cstring>

#include "test_device.h"

namespace d3d9test {
namespace {

struct BumpVertex {
  float x, y, z, rhw;
  float u0, v0, u1, v1;
};
constexpr DWORD kBumpFvf = D3DFVF_XYZRHW | D3DFVF_TEX2;

DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

class BumpEnvTest : public DeviceTest {
 protected:
  IDirect3DTexture9* Texture(UINT width, const D3DCOLOR* texels) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, texels, width * sizeof(D3DCOLOR));
    texture->UnlockRect(0);
    return texture;
  }

  // Stage 0: the bump map, one texel; stage 1: red on the left half, blue
  // on the right, read at u = 0.25 (red) unless the bump moves it.
  void Bind(D3DCOLOR bump) {
    const D3DCOLOR colours[2] = {0xffff0000u, 0xff0000ffu};
    bumpMap = Texture(1, &bump);
    colour = Texture(2, colours);
    device->SetTexture(0, bumpMap);
    device->SetTexture(1, colour);
    for (DWORD s = 0; s < 2; ++s) {
      device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    }
  }
  void TearDown() override {
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    device->SetPixelShader(nullptr);
    if (shader) shader->Release();
    if (bumpMap) bumpMap->Release();
    if (colour) colour->Release();
    DeviceTest::TearDown();
  }

  uint32_t DrawAndProbe() {
    const BumpVertex v[4] = {{0, 0, 0.5f, 1, 0.5f, 0.5f, 0.25f, 0.5f},
                             {64, 0, 0.5f, 1, 0.5f, 0.5f, 0.25f, 0.5f},
                             {0, 64, 0.5f, 1, 0.5f, 0.5f, 0.25f, 0.5f},
                             {64, 64, 0.5f, 1, 0.5f, 0.5f, 0.25f, 0.5f}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00u, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(kBumpFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(BumpVertex)), D3D_OK);
    device->EndScene();
    return Pixel(ReadTarget(), 32, 32);
  }

  IDirect3DPixelShader9* shader = nullptr;
  IDirect3DTexture9* bumpMap = nullptr;
  IDirect3DTexture9* colour = nullptr;
};

TEST_F(BumpEnvTest, TexbemMovesTheCoordinatesByTheStagesMatrix) {
  Bind(0xff800000u);  // du = 0.502, dv = 0
  shader = PixelShader("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n");
  device->SetPixelShader(shader);
  EXPECT_EQ(DrawAndProbe(), 0xff0000u);  // no bump: the matrix is 0
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, Bits(1.0f));
  EXPECT_EQ(DrawAndProbe(), 0x0000ffu);  // u = 0.25 + 0.502
  // The second column: dv moves u through BUMPENVMAT10 (here du does not).
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, Bits(0.0f));
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT10, Bits(-2.0f));
  EXPECT_EQ(DrawAndProbe(), 0xff0000u);
}

TEST_F(BumpEnvTest, TexbemlScalesByTheLuminanceOfTheBumpMap) {
  Bind(0xff8000ffu);  // du = 0.502, dv = 0, luminance source (blue) 1
  shader = PixelShader("ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1\n");
  device->SetPixelShader(shader);
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, Bits(1.0f));
  device->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, Bits(0.25f));
  device->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, Bits(0.25f));
  EXPECT_EQ(DrawAndProbe(), 0x000080u);  // blue times 1 * 0.25 + 0.25
}

TEST_F(BumpEnvTest, BemOfPs14ReadsTheMatrixOfItsDestinationsStage) {
  Bind(0xff800000u);
  // r1 = t1 + matrix(1) * r0.rg, then the second phase reads stage 1 there.
  shader = PixelShader("ps_1_4\ntexld r0, t0\ntexcrd r1.rgb, t1\nbem r1.rg, r1, r0\nphase\ntexld r1, r1\nmov r0, r1\n");
  device->SetPixelShader(shader);
  EXPECT_EQ(DrawAndProbe(), 0xff0000u);
  device->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, Bits(1.0f));
  EXPECT_EQ(DrawAndProbe(), 0x0000ffu);
}

}  // namespace
}  // namespace d3d9test
