// Meshes of triangles a few pixels wide, the case where the pixel stage
// packs 2x2 quads of different triangles into one block and a large draw is
// sorted into tiles: every pixel is drawn exactly once per covering
// triangle, in draw order, and derivatives still come from each triangle's
// own quads.
#include "test_device.h"

#include <cmath>
#include <vector>

namespace {

using d3d9test::TLVertex;

class SmallTriangles : public d3d9test::DeviceTest {
 protected:
  void SetUp() override { Create(kSize, kSize, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DDEVTYPE_HAL); }

  static constexpr int kSize = 150;

  // Column and row lines at uneven spacing, none through a pixel centre.
  static std::vector<float> Lines(float first, float step, float wobble) {
    std::vector<float> at;
    for (int i = 0;; ++i) {
      float p = first + step * i + wobble * std::sin(float(i) * 1.7f);
      if (p > kSize - 2) break;
      at.push_back(p);
    }
    return at;
  }

  // A grid of cells, each split into two triangles along alternating
  // diagonals; u is the column number times du, v the row number times dv.
  void BuildGrid(D3DCOLOR color, float z, float du, float dv) {
    xs = Lines(1.37f, 2.71f, 0.4f);
    ys = Lines(0.83f, 2.29f, 0.3f);
    vertices.clear();
    indices.clear();
    for (size_t r = 0; r < ys.size(); ++r)
      for (size_t c = 0; c < xs.size(); ++c)
        vertices.push_back({xs[c], ys[r], z, 1.0f, color, float(c) * du, float(r) * dv});
    const uint16_t w = uint16_t(xs.size());
    for (uint16_t r = 0; size_t(r) + 1 < ys.size(); ++r) {
      for (uint16_t c = 0; size_t(c) + 1 < xs.size(); ++c) {
        uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
        if ((r + c) & 1)
          indices.insert(indices.end(), {a, b, e, a, e, d});
        else
          indices.insert(indices.end(), {a, b, d, b, e, d});
      }
    }
  }

  // Each triangle `copies` times in a row, so that the copies' quads meet
  // in the same block of the pixel stage.
  void Draw(int copies) {
    std::vector<uint16_t> all;
    for (size_t t = 0; t < indices.size(); t += 3)
      for (int i = 0; i < copies; ++i) all.insert(all.end(), indices.begin() + long(t), indices.begin() + long(t + 3));
    device->SetFVF(d3d9test::kTLFvf);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), UINT(all.size() / 3),
                                             all.data(), D3DFMT_INDEX16, vertices.data(), sizeof(TLVertex)),
              D3D_OK);
  }

  // The cell whose span holds pixel centre p, or -1 outside the grid.
  static int Cell(const std::vector<float>& lines, int p) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] <= float(p) && float(p) < lines[i + 1]) return int(i);
    return -1;
  }

  void AddingBlend() {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }

  std::vector<float> xs, ys;
  std::vector<TLVertex> vertices;
  std::vector<uint16_t> indices;
};

// Each case draws the grid `copies` times in one draw, with additive
// blending: inside the grid every pixel must have the expected sum, and
// outside it nothing.
struct OverlapCase {
  const char* name;
  int copies;
  DWORD zfunc;      // 0: no depth test
  bool alphaTest;   // takes the depth test after shading
  uint32_t inside;  // expected colour
  RECT scissor;     // empty: none
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class SmallTrianglesOverlap : public SmallTriangles, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(SmallTrianglesOverlap, EveryPixelOnceForEachCoveringTriangle) {
  const OverlapCase& c = GetParam();
  BuildGrid(0xff202020, 0.5f, 0, 0);
  AddingBlend();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (c.zfunc) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, c.zfunc);
  }
  if (c.alphaTest) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0x10);
  }
  const bool scissored = c.scissor.right > c.scissor.left;
  if (scissored) {
    device->SetScissorRect(&c.scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  }
  device->BeginScene();
  Draw(c.copies);
  device->EndScene();
  auto px = ReadTarget();
  int wrong = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      bool in = Cell(xs, x) >= 0 && Cell(ys, y) >= 0;
      if (scissored)
        in = in && x >= c.scissor.left && x < c.scissor.right && y >= c.scissor.top && y < c.scissor.bottom;
      uint32_t expect = in ? c.inside : 0u;
      if (Pixel(px, x, y) != expect && ++wrong < 10)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << Pixel(px, x, y) << " instead of " << expect;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallTrianglesOverlap,
    ::testing::Values(OverlapCase{"Once", 1, 0, false, 0x202020}, OverlapCase{"Twice", 2, 0, false, 0x404040},
                      OverlapCase{"ThreeTimes", 3, 0, false, 0x606060},
                      OverlapCase{"TwiceDepthLess", 2, D3DCMP_LESS, false, 0x202020},
                      OverlapCase{"TwiceDepthLessEqual", 2, D3DCMP_LESSEQUAL, false, 0x404040},
                      OverlapCase{"TwiceDepthLessAlphaTest", 2, D3DCMP_LESS, true, 0x202020},
                      OverlapCase{"TwiceAlphaTest", 2, 0, true, 0x404040},
                      // Edges that cut blocks and tiles anywhere.
                      OverlapCase{"TwiceScissored", 2, 0, false, 0x404040, RECT{13, 7, 121, 133}}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST_F(SmallTriangles, EveryThreadCountDrawsTheSamePixels) {
  // The reference device draws on one thread with the largest tiles; the
  // hardware device splits the target into more, smaller tiles. A shaded,
  // depth-tested mesh with a mipmapped texture reads back the same bytes.
  BuildGrid(0xffffffff, 0.5f, 0.37f, 0.29f);
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i].z = 0.3f + 0.4f * std::sin(float(i) * 0.37f) * 0.5f + 0.2f;
  auto render = [&](IDirect3DDevice9* d) {
    std::swap(device, d);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
      D3DLOCKED_RECT locked;
      texture->LockRect(level, &locked, nullptr, 0);
      UINT size = 64 >> level;
      for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
              0xff000000u | (x * 37 + level * 50) % 256 << 16 | (y * 53) % 256 << 8 | ((x ^ y) * 16) % 256;
      texture->UnlockRect(level);
    }
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff102030, 1.0f, 0);
    device->BeginScene();
    Draw(2);
    device->EndScene();
    std::vector<uint32_t> pixels = ReadTarget();
    device->SetTexture(0, nullptr);
    texture->Release();
    std::swap(device, d);
    return pixels;
  };
  IDirect3DDevice9* reference = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, d3d9test::FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                              &reference),
            D3D_OK);
  std::vector<uint32_t> one = render(reference), many = render(device);
  EXPECT_EQ(reference->Release(), 0u);
  ASSERT_EQ(one.size(), many.size());
  int different = 0;
  for (size_t i = 0; i < one.size(); ++i)
    if (one[i] != many[i] && ++different < 10)
      ADD_FAILURE() << i % kSize << "," << i / kSize << ": " << std::hex << many[i] << " instead of " << one[i];
  EXPECT_EQ(different, 0);
}

TEST_F(SmallTriangles, DerivativesComeFromEachTrianglesOwnQuads) {
  // u and v grow by a different amount across each column and row, so that
  // neighbouring triangles have different gradients: red is ddx(u) * 16,
  // green ddy(v) * 16, each pixel's from the triangle that covers it.
  BuildGrid(0xffffffff, 0.5f, 0, 0);
  for (TLVertex& v : vertices) {
    int c = int(&v - vertices.data()) % int(xs.size()), r = int(&v - vertices.data()) / int(xs.size());
    // Column c spans xs[c + 1] - xs[c] pixels; u rises by (c % 5 + 1) * 0.04 * that width.
    float u = 0, vv = 0;
    for (int i = 0; i < c; ++i) u += float(i % 5 + 1) * 0.04f * (xs[size_t(i) + 1] - xs[size_t(i)]);
    for (int i = 0; i < r; ++i) vv += float(i % 3 + 1) * 0.05f * (ys[size_t(i) + 1] - ys[size_t(i)]);
    v.u = u;
    v.v = vv;
  }
  IDirect3DPixelShader9* shader = PixelShader(
      "ps_3_0\n"
      "def c0, 4, 4, 0, 1\n"
      "dcl_texcoord0 v0.xy\n"
      "dsx r0, v0\n"
      "dsy r1, v0\n"
      "mov r2.x, r0.x\n"
      "mov r2.y, r1.y\n"
      "mul r2.xy, r2, c0\n"
      "mov r2.zw, c0\n"
      "mov oC0, r2\n");
  ASSERT_NE(shader, nullptr);
  device->SetPixelShader(shader);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  Draw(1);
  device->EndScene();
  auto px = ReadTarget();
  int wrong = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int cx = Cell(xs, x), cy = Cell(ys, y);
      if (cx < 0 || cy < 0) continue;
      int red = int(std::lround(float(cx % 5 + 1) * 0.04f * 4 * 255));
      int green = int(std::lround(float(cy % 3 + 1) * 0.05f * 4 * 255));
      uint32_t p = Pixel(px, x, y);
      int gotRed = int(p >> 16 & 255), gotGreen = int(p >> 8 & 255);
      if ((std::abs(gotRed - red) > 1 || std::abs(gotGreen - green) > 1) && ++wrong < 10)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << p << " instead of red " << red << " green " << green;
    }
  }
  EXPECT_EQ(wrong, 0);
  device->SetPixelShader(nullptr);
  shader->Release();
}

}  // namespace
