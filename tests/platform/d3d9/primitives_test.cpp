// Lines, points and the fill modes by the platform's rules: the pixels
// each primitive lights, point sizes and their clamps, point sprites.

#include "test_device.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

using d3d9test::DeviceTest;
using d3d9test::TLVertex;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

}  // namespace

class PrimitivesTest : public DeviceTest {
 protected:
  // The pixels that are not black.
  PixelSet Lit() {
    auto px = ReadTarget();
    PixelSet lit;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (Pixel(px, x, y)) lit.insert({x, y});
    return lit;
  }

  PixelSet Draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<std::pair<float, float>>& points) {
    std::vector<TLVertex> v;
    for (auto [x, y] : points) v.push_back({x, y, 0.5f, 1, 0xffffffff, 0, 0});
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(d3d9test::kTLFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(type, count, v.data(), sizeof(TLVertex)), D3D_OK);
    device->EndScene();
    return Lit();
  }
};

PixelSet Row(int x0, int x1, int y) {
  PixelSet s;
  for (int x = x0; x <= x1; ++x) s.insert({x, y});
  return s;
}

PixelSet Column(int x, int y0, int y1) {
  PixelSet s;
  for (int y = y0; y <= y1; ++y) s.insert({x, y});
  return s;
}

PixelSet Square(int x0, int y0, int size) {
  PixelSet s;
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) s.insert({x, y});
  return s;
}

PixelSet Union(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Lines light the pixels whose diamond they leave: from the first pixel
// up to, not including, the last.
TEST_F(PrimitivesTest, LinesLeaveOutTheLastPixel) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> points;
    PixelSet expected;
  };
  PixelSet diagonal;
  for (int i = 0; i < 8; ++i) diagonal.insert({4 + i, 4 + i});
  PixelSet shallow;  // from (2, 30) to (12, 34): the row nearest the line at each column
  for (int x = 2; x < 12; ++x) shallow.insert({x, int(std::lround(30 + 0.4 * (x - 2)))});
  const Case cases[] = {
      {"horizontal", {{10, 20}, {20, 20}}, Row(10, 19, 20)},
      {"horizontal, backwards", {{20, 20}, {10, 20}}, Row(11, 20, 20)},
      {"vertical", {{30, 5}, {30, 15}}, Column(30, 5, 14)},
      {"diagonal", {{4, 4}, {12, 12}}, diagonal},
      {"off the centres", {{10.3f, 40.2f}, {20.3f, 40.2f}}, Row(10, 19, 40)},
      {"shallow", {{2, 30}, {12, 34}}, shallow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(D3DPT_LINELIST, 1, c.points), c.expected);
  }
  // A strip draws the last pixel of one line as the first of the next.
  EXPECT_EQ(Draw(D3DPT_LINESTRIP, 2, {{10, 10}, {20, 10}, {20, 20}}), Union(Row(10, 19, 10), Column(20, 10, 19)));
}

// A point of size s covers the pixel centres of the s x s square around it.
TEST_F(PrimitivesTest, PointSizeAndItsClamps) {
  struct Case {
    const char* name;
    float size, min, max;
    PixelSet expected;
  };
  const Case cases[] = {
      {"size 1", 1, 1, 64, Square(20, 20, 1)},
      {"size 4", 4, 1, 64, Square(18, 18, 4)},
      {"clamped to the maximum", 4, 1, 2, Square(19, 19, 2)},
      {"clamped to the minimum", 2, 6, 64, Square(17, 17, 6)},
      // A point smaller than a pixel still covers the centre it lies on.
      {"below one", 0.25f, 0, 64, Square(20, 20, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(c.size));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(c.min));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(c.max));
    EXPECT_EQ(Draw(D3DPT_POINTLIST, 1, {{20, 20}}), c.expected);
  }
}

// The fill mode draws a triangle's edges as lines or its vertices as
// points, after culling.
TEST_F(PrimitivesTest, FillModes) {
  const std::vector<std::pair<float, float>> triangle = {{10, 10}, {40, 10}, {10, 40}};  // clockwise
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
  EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, 1, triangle), (PixelSet{{10, 10}, {40, 10}, {10, 40}}));
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  PixelSet wire = Draw(D3DPT_TRIANGLELIST, 1, triangle);
  EXPECT_TRUE(wire.count({25, 10}) && wire.count({10, 25}) && wire.count({25, 25})) << wire.size();
  EXPECT_FALSE(wire.count({20, 20}));  // the inside stays empty
  EXPECT_EQ(wire.size(), 30u + 30u + 30u);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  EXPECT_TRUE(Draw(D3DPT_TRIANGLELIST, 1, triangle).empty());
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
  EXPECT_TRUE(Draw(D3DPT_TRIANGLELIST, 1, triangle).empty());
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, 1, triangle).size(), 3u);
}

// Sizes from the vertices: an FVF's PSIZE and a vertex shader's oPts, and
// the distance scaling of untransformed points.
TEST_F(PrimitivesTest, PointSizeFromVerticesAndScale) {
  struct SizedVertex {
    float x, y, z, rhw, size;
    D3DCOLOR color;
  };
  SizedVertex v[2] = {{10, 10, 0.5f, 1, 4, 0xffffffff}, {40, 40, 0.5f, 1, 2, 0xffffffff}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, v, sizeof(SizedVertex)), D3D_OK);
  device->EndScene();
  EXPECT_EQ(Lit(), Union(Square(8, 8, 4), Square(39, 39, 2)));

  // Vertex shaders write the size to oPts (an output of usage PSIZE in vs_3_0).
  const char* shaders[] = {
      "vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oPts, c0.x\nmov oD0, c1\n",
      "vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oPts, c0.x\nmov oD0, c1\n",
      ("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_psize o1.x\ndcl_color o2\n"
       "mov o0, v0\nmov o1.x, c0.x\nmov o2, c1\n"),
  };
  for (const char* source : shaders) {
    SCOPED_TRACE(source);
    IDirect3DVertexShader9* vs = VertexShader(source);
    ASSERT_NE(vs, nullptr);
    struct Position {
      float x, y, z;
    } p = {0, 0, 0.5f};  // the centre of the target: pixel centre (32, 32)
    const float size[4] = {6, 0, 0, 0}, white[4] = {1, 1, 1, 1};
    device->SetVertexShader(vs);
    device->SetVertexShaderConstantF(0, size, 1);
    device->SetVertexShaderConstantF(1, white, 1);
    device->SetFVF(D3DFVF_XYZ);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p), D3D_OK);
    device->EndScene();
    device->SetVertexShader(nullptr);
    vs->Release();
    EXPECT_EQ(Lit(), Square(29, 29, 6));
  }

  // Scaled by the viewport's height over the square root of A + B d + C d^2,
  // d the distance from the eye: here 64 * 0.25 / sqrt(C * 1) with C = 4 = 8.
  D3DMATRIX id{};
  id._11 = id._22 = id._33 = id._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &id);
  device->SetTransform(D3DTS_VIEW, &id);
  device->SetTransform(D3DTS_PROJECTION, &id);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0));
  device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0));
  device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(4));
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.25f));
  struct Untransformed {
    float x, y, z;
    D3DCOLOR color;
  } u = {0, 0, 1.0f, 0xffffffff};
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &u, sizeof u), D3D_OK);
  device->EndScene();
  EXPECT_EQ(Lit(), Square(28, 28, 8));
}

// Point sprites: the texture coordinates run from (0, 0) at the top left
// of the point to (1, 1) at its bottom right.
TEST_F(PrimitivesTest, PointSpritesReplaceTextureCoordinates) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  const uint32_t texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
  for (int y = 0; y < 2; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels + 2 * y, 8);
  texture->UnlockRect(0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(8));
  for (BOOL sprite : {FALSE, TRUE}) {
    SCOPED_TRACE(sprite ? "sprite" : "no sprite");
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
    TLVertex v = {20, 20, 0.5f, 1, 0xffffffff, 0.75f, 0.25f};  // the green texel without sprites
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(d3d9test::kTLFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    device->EndScene();
    auto px = ReadTarget();
    EXPECT_EQ(Pixel(px, 17, 17), sprite ? 0xff0000u : 0x00ff00u);
    EXPECT_EQ(Pixel(px, 22, 17), 0x00ff00u);
    EXPECT_EQ(Pixel(px, 17, 22), sprite ? 0x0000ffu : 0x00ff00u);
    EXPECT_EQ(Pixel(px, 22, 22), sprite ? 0xffffffu : 0x00ff00u);
  }
  device->SetTexture(0, nullptr);
  texture->Release();
}

// Transformed triangles end at the viewport's edges, at the near and far
// planes and at the user clip planes (world space for fixed function,
// clip space for shaders), and far outside stay whole.
TEST_F(PrimitivesTest, ClippingToTheViewportAndThePlanes) {
  D3DMATRIX id{};
  id._11 = id._22 = id._33 = id._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &id);
  device->SetTransform(D3DTS_VIEW, &id);
  device->SetTransform(D3DTS_PROJECTION, &id);
  struct Vertex {
    float x, y, z;
    D3DCOLOR color;
  };
  auto draw = [&](float extent, float z0, float z1) {
    Vertex v[4] = {{-extent, extent, z0, 0xffffffff},
                   {extent, extent, z0, 0xffffffff},
                   {-extent, -extent, z1, 0xffffffff},
                   {extent, -extent, z1, 0xffffffff}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    device->EndScene();
    return Lit();
  };
  // A viewport of 16 x 16 at (8, 8): a quad twice its size fills it exactly.
  D3DVIEWPORT9 vp{8, 8, 16, 16, 0, 1};
  device->SetViewport(&vp);
  EXPECT_EQ(draw(2, 0.5f, 0.5f), Square(8, 8, 16));
  // Far outside the guard band: clipped, still exact.
  EXPECT_EQ(draw(5000, 0.5f, 0.5f), Square(8, 8, 16));
  vp = {0, 0, 64, 64, 0, 1};
  device->SetViewport(&vp);
  // From z = -1 at the top to z = 1 at the bottom: the near plane (z = 0)
  // cuts it at the middle row.
  PixelSet half;
  for (int y = 32; y < 64; ++y)
    for (int x = 0; x < 64; ++x) half.insert({x, y});
  EXPECT_EQ(draw(1, -1, 1), half);
  // z from 0 to 2: the far plane (z = 1) keeps the top half.
  PixelSet top;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) top.insert({x, y});
  EXPECT_EQ(draw(1, 0, 2), top);

  // A user plane keeps x >= 0.25 (world space): the right part, from
  // pixel centre 40 on (x = 0.25 is at 40).
  const float plane[4] = {1, 0, 0, -0.25f};
  ASSERT_EQ(device->SetClipPlane(0, plane), D3D_OK);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  PixelSet right;
  for (int y = 0; y < 64; ++y)
    for (int x = 40; x < 64; ++x) right.insert({x, y});
  EXPECT_EQ(draw(1, 0.5f, 0.5f), right);
  // The same plane with a vertex shader is in clip space: the shader
  // doubles x and y, so the plane cuts at world x = 0.125, clip x = 0.25.
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_1_1\n"
      "def c0, 2, 2, 1, 1\n"
      "dcl_position v0\n"
      "dcl_color v1\n"
      "mul oPos, v0, c0\n"
      "mov oD0, v1\n");
  device->SetVertexShader(vs);
  EXPECT_EQ(draw(0.5f, 0.5f, 0.5f), right);
  device->SetVertexShader(nullptr);
  vs->Release();
  // Six planes, as the caps say; a seventh bit is ignored.
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
  EXPECT_EQ(device->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  EXPECT_EQ(draw(1, 0.5f, 0.5f).size(), 64u * 64u);
}
