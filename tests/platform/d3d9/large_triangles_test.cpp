// Large quads, whose blocks are mostly wholly inside one of the two
// triangles: each is drawn twice in one scene, once in each winding, with
// additive blending. Every pixel must receive one contribution per
// triangle that covers its centre under the top-left rule, through the
// 16-lane blocks (texture stages) and through the wide spans (a shader).
#include "test_device.h"

#include <vector>

namespace d3d9test {
namespace {

struct QuadCase {
  const char* name;
  float v[4][2];  // a convex quad, drawn as a fan from v[0]
};

// Whether the triangle covers the pixel centre (x, y): inside all three
// edges, or on an edge that is a top or a left edge.
bool Covers(const float (*v)[2], int x, int y) {
  double vx[3] = {v[0][0], v[1][0], v[2][0]}, vy[3] = {v[0][1], v[1][1], v[2][1]};
  const double area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vx[2] - vx[0]) * (vy[1] - vy[0]);
  if (area == 0) return false;
  if (area < 0) std::swap(vx[1], vx[2]), std::swap(vy[1], vy[2]);  // clockwise on the screen
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const double dx = vx[j] - vx[i], dy = vy[j] - vy[i];
    const double side = dx * (y - vy[i]) - dy * (x - vx[i]);  // > 0 inside
    const bool topOrLeft = (dy == 0 && dx > 0) || dy < 0;
    if (side < 0 || (side == 0 && !topOrLeft)) return false;
  }
  return true;
}

class LargeTriangles : public DeviceTest {
 protected:
  static constexpr int kWidth = 100, kHeight = 76;
  void SetUp() override { Create(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DFMT_D24S8, D3DDEVTYPE_HAL); }

  void DrawBothWindings(const QuadCase& c) {
    TLVertex forward[4], backward[4];
    for (int i = 0; i < 4; ++i) forward[i] = {c.v[i][0], c.v[i][1], 0.5f, 1.0f, 0xff202020, 0, 0};
    backward[0] = forward[0];
    for (int i = 1; i < 4; ++i) backward[i] = forward[4 - i];
    device->SetFVF(kTLFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, forward, sizeof(TLVertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, backward, sizeof(TLVertex)), D3D_OK);
  }
};

TEST_F(LargeTriangles, EveryPixelOnceForEachCoveringTriangle) {
  const QuadCase cases[] = {
      {"rectangle on pixel centres", {{2, 5}, {70, 5}, {70, 61}, {2, 61}}},
      {"the whole target", {{0, 0}, {100, 0}, {100, 76}, {0, 76}}},
      {"diagonal through pixel centres", {{-8, 4}, {64, 4}, {64, 76}, {-8, 76}}},
      {"kite on quarter pixels", {{50, -10}, {95.25f, 30.25f}, {50.5f, 70.75f}, {3.75f, 30}}},
      {"sliver strip", {{5, 20}, {95, 22}, {95, 23}, {5, 21}}},
      {"beyond the target", {{-300, -200}, {400, -100}, {350, 300}, {-250, 250}}},
  };
  IDirect3DPixelShader9* shader = PixelShader(
      "ps_2_0\n"
      "def c0, 0.125, 0.125, 0.125, 1\n"
      "mov oC0, c0\n");
  ASSERT_NE(shader, nullptr);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  for (const QuadCase& c : cases) {
    for (IDirect3DPixelShader9* program : {static_cast<IDirect3DPixelShader9*>(nullptr), shader}) {
      SCOPED_TRACE(std::string(c.name) + (program ? ", shader" : ", texture stages"));
      device->SetPixelShader(program);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
      device->BeginScene();
      DrawBothWindings(c);
      device->EndScene();
      const std::vector<uint32_t> px = ReadTarget();
      const float first[3][2] = {{c.v[0][0], c.v[0][1]}, {c.v[1][0], c.v[1][1]}, {c.v[2][0], c.v[2][1]}};
      const float second[3][2] = {{c.v[0][0], c.v[0][1]}, {c.v[2][0], c.v[2][1]}, {c.v[3][0], c.v[3][1]}};
      int wrong = 0, covered = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          // Each triangle is drawn twice, so each covering one adds 0x40.
          const uint32_t times = uint32_t(Covers(first, x, y)) + uint32_t(Covers(second, x, y));
          const uint32_t expect = 0x404040u * times;
          covered += times > 0;
          if (Pixel(px, x, y) != expect && ++wrong < 10)
            ADD_FAILURE() << x << "," << y << ": " << std::hex << Pixel(px, x, y) << " instead of " << expect;
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(covered, 50);
    }
  }
  device->SetPixelShader(nullptr);
  shader->Release();
}

}  // namespace
}  // namespace d3d9test
