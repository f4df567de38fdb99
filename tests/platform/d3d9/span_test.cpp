// Blocks of large triangles are shaded in wide spans, and the quads of
// small ones eight blocks at a time by the same wide shader; an alpha test
// that always passes sends the same draws through the 16-lane shader
// instead. Both must give the same pixels, for every output path.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstring>
#include <random>

#include "test_device.h"

namespace d3d9test {
namespace {

// Draws one pseudo-random scene twice for each case, with the alpha test off and then on, and
// counts the pixels that differ. A case row picks texture, blending, write mask and depth or
// stencil use; Render turns it into device state, clears, draws and returns the target read back.
// The random seeds are fixed inside Render, so two calls with the same case differ in the alpha
// test alone. The other tests check known results instead: inputs that no vertex supplies must
// read one as colours and zero as texture coordinates.
struct SpanCase {
  const char* name;
  D3DFORMAT texture;
  UINT textureWidth, textureHeight;
  DWORD address;
  bool blend;
  DWORD blendOp, srcBlend, destBlend;
  DWORD writeMask;
  DWORD zfunc = 0;       // 0: no depth test; else tested and written, vertices at uneven depths
  bool stencil = false;  // each pixel drawn until its stencil reaches 2
};

class SpanTest : public DeviceTest {
 protected:
  // A target with alpha, because the comparison of the two runs covers all 32 bits of a pixel. The
  // stencil half of D24S8 serves the case that counts draws.
  void SetUp() override { Create(96, 80, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DDEVTYPE_HAL); }

  // Large and small triangles, overlapping, drawn in one scene.
  std::vector<uint32_t> Render(const SpanCase& c, IDirect3DTexture9* texture, IDirect3DPixelShader9* shader,
                               bool alphaTest) {
    device->SetPixelShader(shader);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
    device->SetRenderState(D3DRS_BLENDOP, c.blendOp);
    device->SetRenderState(D3DRS_SRCBLEND, c.srcBlend);
    device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
    device->SetRenderState(D3DRS_ZENABLE, c.zfunc ? D3DZB_TRUE : D3DZB_FALSE);
    // With zfunc 0 the depth test is off and LESSEQUAL is only a valid value to leave in the
    // state.
    device->SetRenderState(D3DRS_ZFUNC, c.zfunc ? c.zfunc : DWORD(D3DCMP_LESSEQUAL));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILENABLE, c.stencil);
    // The reference is on the left of the comparison: 2 > 0 and 2 > 1 pass, 2 > 2 fails. Each pass
    // adds one, so a pixel takes two draws and refuses the rest.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_STENCILREF, 2);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // The clear runs with the full mask and only the draws with the case's mask, so each run
    // starts from the same background whatever mask the last case left.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    // The four channels of the clear colour differ and none is 0, so a channel that the mask
    // should protect shows when it is touched. With green alone enabled, alpha, red and blue must
    // stay 80, 40 and 10.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80402010, 1.0f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, c.writeMask);
    device->SetFVF(kTLFvf);
    device->BeginScene();
    // Seeded anew in each call: the two renders that are compared need the same vertices.
    std::mt19937 random(5);
    // Positions reach past all four edges of the 96x80 target, so triangles get clipped, and
    // coordinates leave 0..1, so the address mode matters.
    std::uniform_real_distribution<float> coord(-20.0f, 110.0f), uv(-0.5f, 1.5f), depth(0.1f, 0.9f);
    std::mt19937 depths(17);  // apart, so that the cases without depth keep their scene
    for (int draw = 0; draw < 12; ++draw) {
      // Goes to c0, which the shader adds to the coordinates of its second fetch. It changes with
      // each draw, up to (0.11, -0.033) in the last, so a constant kept from an earlier draw would
      // show.
      const float offset[4] = {0.01f * float(draw), -0.003f * float(draw), 0, 0};
      device->SetPixelShaderConstantF(0, offset, 1);
      TLVertex v[6];
      // Braced initialisers are evaluated left to right, so x, y, u and v take their random
      // numbers in a fixed order.
      for (TLVertex& p : v) p = {coord(random), coord(random), 0.5f, 1.0f, 0xffffffff, uv(random), uv(random)};
      if (c.zfunc)
        for (TLVertex& p : v) p.z = depth(depths);
      // Draws 2, 5, 8 and 11 shrink their first triangle only; v[3] to v[5] stay large. Its
      // corners keep a tenth of their x distance from v[0], at most 13 pixels, and lie 3 and 6
      // pixels below it.
      if (draw % 3 == 2)  // a small one
        for (int i = 1; i < 3; ++i) v[i].x = v[0].x + 0.1f * (v[i].x - v[0].x), v[i].y = v[0].y + 3.0f * float(i);
      EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLVertex)), D3D_OK);
    }
    device->EndScene();
    return ReadTarget();
  }
};

TEST_F(SpanTest, WideSpansDrawWhatBlocksDraw) {
  // The sizes mix powers of two with 37x29, and the masks mix full, single-channel and two-channel
  // writes. Rows that stop at the write mask get no depth or stencil test from the defaults.
  const SpanCase cases[] = {
      {"max into one channel", D3DFMT_A8R8G8B8, 37, 29, D3DTADDRESS_CLAMP, true, D3DBLENDOP_MAX, D3DBLEND_ONE,
       D3DBLEND_ONE, D3DCOLORWRITEENABLE_GREEN},
      {"replace, wrapped", D3DFMT_A8R8G8B8, 32, 16, D3DTADDRESS_WRAP, false, D3DBLENDOP_ADD, D3DBLEND_ONE,
       D3DBLEND_ZERO, 0xf},
      {"min, alpha and red", D3DFMT_X8R8G8B8, 32, 32, D3DTADDRESS_CLAMP, true, D3DBLENDOP_MIN, D3DBLEND_ONE,
       D3DBLEND_ONE, D3DCOLORWRITEENABLE_ALPHA | D3DCOLORWRITEENABLE_RED},
      {"alpha blending", D3DFMT_A8R8G8B8, 37, 29, D3DTADDRESS_MIRROR, true, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA,
       D3DBLEND_INVSRCALPHA, 0xf},
      {"adding, red and blue", D3DFMT_A8R8G8B8, 32, 32, D3DTADDRESS_CLAMP, true, D3DBLENDOP_ADD, D3DBLEND_ONE,
       D3DBLEND_ONE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE},
      // The depth and stencil tests before the shader on spans, after it
      // (for the alpha test) on blocks; the triangles cut each other.
      {"depth less, replace", D3DFMT_A8R8G8B8, 37, 29, D3DTADDRESS_WRAP, false, D3DBLENDOP_ADD, D3DBLEND_ONE,
       D3DBLEND_ZERO, 0xf, D3DCMP_LESS},
      {"depth less or equal, max into green", D3DFMT_A8R8G8B8, 37, 29, D3DTADDRESS_CLAMP, true, D3DBLENDOP_MAX,
       D3DBLEND_ONE, D3DBLEND_ONE, D3DCOLORWRITEENABLE_GREEN, D3DCMP_LESSEQUAL},
      {"depth and stencil, alpha blending", D3DFMT_A8R8G8B8, 32, 32, D3DTADDRESS_MIRROR, true, D3DBLENDOP_ADD,
       D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xf, D3DCMP_LESS, true},
  };
  // Computes (second fetch - first fetch.yzwx) * 4 + 0.5. With 0.6 in the second fetch's red and
  // 0.5 in the first's green, red comes out as 0.1 * 4 + 0.5 = 0.9. The swizzle crosses channels,
  // so even draw 0, whose offset is zero and whose fetches agree, gives a varied picture.
  IDirect3DPixelShader9* shader = PixelShader(
      "ps_2_0\n"
      "def c3, 0.1, 4.0, 0.5, 0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "add r1.xy, t0, c0\n"
      "texld r1, r1, s0\n"
      "add r2, r1, -r0.yzwx\n"
      "mad r2, r2, c3.y, c3.z\n"
      "mov oC0, r2\n");
  ASSERT_NE(shader, nullptr);
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(c.textureWidth, c.textureHeight, 1, 0, c.texture, D3DPOOL_MANAGED, &texture,
                                    nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    std::mt19937 random(9);
    // Both texture formats take four bytes a texel, but rows are Pitch bytes apart, which may be
    // more than width * 4. The X8R8G8B8 case gets random top bytes too, which sampling must ignore
    // and read as alpha one.
    for (UINT y = 0; y < c.textureHeight; ++y)
      for (UINT x = 0; x < c.textureWidth; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = random();
    texture->UnlockRect(0);
    std::vector<uint32_t> spans = Render(c, texture, shader, false);
    std::vector<uint32_t> blocks = Render(c, texture, shader, true);
    int different = 0;
    // Whole values are compared, alpha included; Pixel would mask the alpha away.
    for (size_t i = 0; i < spans.size(); ++i) different += spans[i] != blocks[i];
    EXPECT_EQ(different, 0);
    // The scene is not empty.
    int drawn = 0;
    // Two untouched targets would agree as well, so more than 500 of the 7680 pixels must have
    // left the clear colour.
    for (uint32_t p : spans) drawn += p != 0x80402010u;
    EXPECT_GT(drawn, 500);
    // Unbound before the release, so that the device does not go on holding this case's texture.
    device->SetTexture(0, nullptr);
    texture->Release();
  }
  device->SetPixelShader(nullptr);
  shader->Release();
}

TEST_F(SpanTest, ColoursNoVertexWritesReadOne) {
  // A vertex shader that writes no oD0 or oD1: a ps_2_0 program reads its
  // v0 and v1 as (1, 1, 1, 1), in spans and in blocks (the alpha test).
  struct Vertex {
    // Five floats in the order of D3DFVF_XYZ | D3DFVF_TEX1, the format set below. That format also
    // feeds the shader: position goes to v0 and the coordinates to v1.
    float x, y, z, u, v;
  };
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_2_0\n"
      "dcl_position v0\n"
      "dcl_texcoord v1\n"
      "mov oPos, v0\n"
      "mov oT0, v1\n");
  ASSERT_NE(vs, nullptr);
  // The third program multiplies both colours, so it gives white only if each reads one, and it
  // declares them beside a coordinate that the vertices do feed.
  const char* programs[] = {
      "ps_2_0\ndcl v0\nmov oC0, v0\n",
      "ps_2_0\ndcl v1\nmov oC0, v1\n",
      "ps_2_0\ndcl t0.xy\ndcl v0\ndcl v1\nmul r0, v0, v1\nmov oC0, r0\n",
  };
  // Already in clip space, since the vertex shader copies positions unchanged; -1 to 1 covers the
  // whole target.
  const Vertex quad[4] = {{-1, -1, 0.5f, 0.5f, 0}, {-1, 1, 0.5f, 0.5f, 0}, {1, 1, 0.5f, 0.5f, 0}, {1, -1, 0.5f, 0.5f, 0}};
  for (const char* source : programs) {
    SCOPED_TRACE(source);
    IDirect3DPixelShader9* ps = PixelShader(source);
    ASSERT_NE(ps, nullptr);
    for (BOOL alphaTest : {FALSE, TRUE}) {
      device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
      device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
      device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      // Cleared to black, so a pixel that the quad missed cannot pass for the expected white.
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
      device->SetVertexShader(vs);
      device->SetPixelShader(ps);
      device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
      device->BeginScene();
      EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
      device->EndScene();
      const std::vector<uint32_t> px = ReadTarget();
      const uint32_t want = 0xffffffu;  // the target keeps no alpha
      EXPECT_EQ(Pixel(px, 50, 40) & 0xffffffu, want) << std::hex << Pixel(px, 50, 40) << (alphaTest ? " blocks" : " spans");
      EXPECT_EQ(Pixel(px, 3, 77) & 0xffffffu, want) << std::hex << Pixel(px, 3, 77);
    }
    device->SetPixelShader(nullptr);
    ps->Release();
  }
  device->SetVertexShader(nullptr);
  vs->Release();
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

TEST_F(SpanTest, AnInputNoVertexFeedsReadsZeroAfterADrawThatFedIt) {
  // The first draw feeds t1 across the target; the second's vertices have
  // no second set of coordinates, so its t1 must read 0 in every span.
  struct TwoCoords {
    // Matches D3DFVF_XYZRHW | D3DFVF_TEX2: four floats of position, then two pairs of coordinates.
    float x, y, z, rhw, u0, v0, u1, v1;
  };
  IDirect3DPixelShader9* both = PixelShader(
      "ps_2_0\n"
      "dcl t0.xy\n"
      "dcl t1.xy\n"
      "add r0, t0, t1\n"
      "mov oC0, r0\n");
  // Red and green show t1 itself. Blue is a constant 0.5, which proves that this draw reached the
  // pixel.
  IDirect3DPixelShader9* second = PixelShader(
      "ps_2_0\n"
      "def c0, 0, 0, 0.5, 1\n"
      "dcl t0.xy\n"
      "dcl t1.xy\n"
      "mov r0.xy, t1\n"
      "mov r0.zw, c0\n"
      "mov oC0, r0\n");
  ASSERT_NE(both, nullptr);
  ASSERT_NE(second, nullptr);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  const TwoCoords fed[4] = {{0, 0, 0.5f, 1, 0.2f, 0.2f, 0.6f, 0.7f},
                            {96, 0, 0.5f, 1, 0.3f, 0.2f, 0.7f, 0.7f},
                            {96, 80, 0.5f, 1, 0.3f, 0.3f, 0.7f, 0.8f},
                            {0, 80, 0.5f, 1, 0.2f, 0.3f, 0.6f, 0.8f}};
  device->SetPixelShader(both);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
  // The vertex stage passes the coordinates of the enabled texture stages.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Stage 1 takes the second set of coordinates, u1 and v1.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fed, sizeof(TwoCoords)), D3D_OK);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // t0 is 0.5 here, so a t1 that wrongly repeated t0 would show as 0x80 in red and green, not as
  // zero.
  TLVertex unfed[4] = {{0, 0, 0.5f, 1, 0xffffffff, 0.5f, 0.5f},
                       {96, 0, 0.5f, 1, 0xffffffff, 0.5f, 0.5f},
                       {96, 80, 0.5f, 1, 0xffffffff, 0.5f, 0.5f},
                       {0, 80, 0.5f, 1, 0xffffffff, 0.5f, 0.5f}};
  device->SetPixelShader(second);
  device->SetFVF(kTLFvf);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, unfed, sizeof(TLVertex)), D3D_OK);
  device->EndScene();
  const std::vector<uint32_t> px = ReadTarget();
  int wrong = 0;
  // Every pixel is checked for red or green. The count goes on past the limit, but only the first
  // nine are reported one by one.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x)
      if ((Pixel(px, x, y) & 0xffff00u) != 0 && ++wrong < 10)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << Pixel(px, x, y);
  EXPECT_EQ(wrong, 0);
  // 0.5 * 255 = 127.5, which rounds to 0x80.
  EXPECT_EQ(Pixel(px, 50, 40) & 0xffu, 0x80u);
  // The first draw did feed t1 (red from u0 + u1, green from v0 + v1).
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // The second draw covered the first, so the first is repeated alone to see its output.
  device->BeginScene();
  device->SetPixelShader(both);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fed, sizeof(TwoCoords)), D3D_OK);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->EndScene();
  // Near the middle u0 is about 0.25 and u1 about 0.65, so red is about 0.9, or 0xe6. Without t1
  // it would be near 0x40 and fail.
  EXPECT_GT(Pixel(ReadTarget(), 50, 40) >> 16 & 0xffu, 0xe0u);
  device->SetPixelShader(nullptr);
  both->Release();
  second->Release();
}

}  // namespace
}  // namespace d3d9test
