// Clearing the depth buffer alone keeps the stencil bits of D24S8 pixels,
// and clearing the stencil alone keeps their depth.
#include "test_device.h"

namespace d3d9test {
namespace {

class DepthClear : public DeviceTest {
 protected:
  // A rectangle at depth z, passing only where the stencil equals ref.
  void Draw(float x0, float x1, float z, DWORD ref, D3DCOLOR color) {
    device->SetRenderState(D3DRS_STENCILREF, ref);
    TLVertex v[4] = {{x0, 0, z, 1, color, 0, 0}, {x1, 0, z, 1, color, 0, 0},
                     {x1, 64, z, 1, color, 0, 0}, {x0, 64, z, 1, color, 0, 0}};
    device->SetFVF(kTLFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLVertex)), D3D_OK);
  }
};

TEST_F(DepthClear, EachPartOfThePixelKeepsWhatTheClearDoesNotName) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 5);
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
  device->BeginScene();
  Draw(0, 16, 0.2f, 5, 0xffff0000);   // stencil 5 kept, depth 0.25: drawn
  Draw(16, 32, 0.3f, 5, 0xff00ff00);  // behind the cleared depth: not drawn
  device->EndScene();
  device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 7);
  device->BeginScene();
  Draw(32, 48, 0.2f, 7, 0xff0000ff);  // depth 0.25 kept, stencil 7: drawn
  Draw(48, 64, 0.2f, 5, 0xffffffff);  // the old stencil is gone: not drawn
  device->EndScene();
  const std::vector<uint32_t> px = ReadTarget();
  const uint32_t expect[4] = {0xff0000u, 0, 0x0000ffu, 0};
  for (int quarter = 0; quarter < 4; ++quarter)
    for (int y = 0; y < 64; y += 7)
      for (int x = 16 * quarter; x < 16 * quarter + 16; x += 3)
        EXPECT_EQ(Pixel(px, x, y), expect[quarter]) << x << "," << y;
}

}  // namespace
}  // namespace d3d9test
