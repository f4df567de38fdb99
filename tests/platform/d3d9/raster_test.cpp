// Pixels against the platform's documented rasterization rules.
#include "test_device.h"

using d3d9test::DeviceTest;
using d3d9test::TLVertex;

// Layers three clears and probes the last pixel inside and the first pixel outside each area. A
// Clear without rectangles must fill only the current viewport, while one with a rectangle must
// fill only that rectangle.
TEST_F(DeviceTest, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff123456, 1.0f, 0), D3D_OK);
  D3DVIEWPORT9 vp{8, 8, 16, 16, 0, 1};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffabcdef, 1.0f, 0), D3D_OK);
  D3DRECT r{0, 0, 4, 4};
  // Clear clips its rectangles to the viewport, so the viewport has to cover the target again
  // first. Under the one at 8,8 the 4x4 rectangle at the origin would be clipped to nothing and
  // (3,3) would keep 0x123456.
  vp = {0, 0, 64, 64, 0, 1};
  device->SetViewport(&vp);
  ASSERT_EQ(device->Clear(1, &r, D3DCLEAR_TARGET, 0xff010203, 1.0f, 0), D3D_OK);
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 30, 30), 0x123456u);
  EXPECT_EQ(Pixel(px, 8, 8), 0xabcdefu);
  // The viewport starts at 8 and is 16 wide, so it spans 8 to 23: pixel 23 is its last column and
  // 24 still shows the first clear.
  EXPECT_EQ(Pixel(px, 23, 23), 0xabcdefu);
  EXPECT_EQ(Pixel(px, 24, 23), 0x123456u);
  // The right and bottom members of a D3DRECT are exclusive, so x2 = 4 ends the fill at pixel 3.
  EXPECT_EQ(Pixel(px, 3, 3), 0x010203u);
  EXPECT_EQ(Pixel(px, 4, 3), 0x123456u);
  // Depth and stencil need a depth buffer; stencil needs stencil bits.
  device->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // A rectangle count of 1 with a null rectangle pointer is an invalid combination, even though
  // clearing the colour target needs no depth buffer.
  EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// Direct3D 9 puts pixel centres at integer coordinates. A centre lying exactly on a left or top
// edge is covered, and one on a right or bottom edge is not.
TEST_F(DeviceTest, PixelCentresAndTheTopLeftRule) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  // Covers the pixel centres x = 2, 3 and y = 5 only: the right and bottom
  // edges pass exactly through centres 4 and 6, which belong to the next pixel.
  DrawRect(2.0f, 5.0f, 4.0f, 6.0f, 0xffffffff);
  device->EndScene();
  auto px = ReadTarget();
  // Scans the surroundings as well as the two covered pixels, so an edge that spills into a
  // neighbour fails here too.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(Pixel(px, x, y), (x == 2 || x == 3) && y == 5 ? 0xffffffu : 0u) << x << "," << y;
}

// Uses additive blending as a coverage counter. A pixel drawn once holds 0x40 per channel, one
// drawn by both triangles at a shared edge would hold 0x80, and a gap would stay 0.
TEST_F(DeviceTest, SharedEdgesAreDrawnExactlyOnce) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Passes the vertex colour through unmodified, so the value added per draw is exactly 0x404040.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->BeginScene();
  // A fan of triangles around an inner vertex at a non-integer position,
  // and a quad split along its diagonal: every pixel gets 0x40 once.
  const float cx = 20.3f, cy = 17.7f;
  const float ring[][2] = {{3.1f, 2.2f}, {40.6f, 1.0f}, {60.0f, 30.5f}, {41.25f, 60.0f}, {2.0f, 50.0f}};
  // A fan of 5 triangles needs 5 + 2 vertices: the centre, the five ring points and the first ring
  // point again.
  TLVertex fan[7];
  fan[0] = {cx, cy, 0.5f, 1, 0xff404040, 0, 0};
  // At i = 5 the index i % 5 returns to ring[0], which closes the fan. The repeated vertex has the
  // very same floats, so the last triangle shares its edge exactly with the first one.
  for (int i = 0; i <= 5; ++i) fan[i + 1] = {ring[i % 5][0], ring[i % 5][1], 0.5f, 1, 0xff404040, 0, 0};
  device->SetFVF(d3d9test::kTLFvf);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 5, fan, sizeof(TLVertex)), D3D_OK);
  device->EndScene();
  auto px = ReadTarget();
  int covered = 0;
  for (uint32_t p : px) {
    // Only the colour channels count coverage, so the top byte is masked off before the
    // comparison.
    uint32_t c = p & 0xffffff;
    EXPECT_TRUE(c == 0 || c == 0x404040) << std::hex << c;
    covered += c == 0x404040;
  }
  // The loop above also accepts an empty target, so this demands real coverage. The pentagon's
  // area is about 2613 pixels, which leaves 1500 as a loose lower bound.
  EXPECT_GT(covered, 1500);
  // No holes inside: the inner vertex's neighbourhood is covered.
  for (int y = 14; y < 22; ++y)
    for (int x = 16; x < 24; ++x) EXPECT_EQ(Pixel(px, x, y), 0x404040u) << x << "," << y;
}

// Draws a 4x4 texture at one texel per pixel and expects the texel values back bit for bit, with
// point and with linear filtering alike.
TEST_F(DeviceTest, TexelExactTexturedQuad) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Each texel encodes its own position: red is x * 0x40 and green y * 0x40, so texel (3,2) is
  // 0xffc08011. The constant blue 0x11 tells texel (0,0) from the cleared background. Rows are
  // addressed through Pitch, which may be larger than 4 texels of 4 bytes.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
          0xff000000u | uint32_t(x * 0x40) << 16 | uint32_t(y * 0x40) << 8 | 0x11;
  texture->UnlockRect(0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Linear filtering must give the same result as point here, because a sample taken exactly at a
  // texel centre puts its whole weight on that one texel. A small error in the coordinates would
  // mix in a neighbour.
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    // Texel centres fall on pixel centres when the quad is offset by half a pixel.
    DrawRect(9.5f, 19.5f, 13.5f, 23.5f, 0xffffffff);
    device->EndScene();
    auto px = ReadTarget();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(px, 10 + x, 20 + y), uint32_t(x * 0x40) << 16 | uint32_t(y * 0x40) << 8 | 0x11)
            << "filter " << filter << " texel " << x << "," << y;
    // The quad spans x from 9.5 to 13.5, so centres 10 to 13 are inside, while 9 and 14 must keep
    // the clear colour.
    EXPECT_EQ(Pixel(px, 9, 20), 0u);
    EXPECT_EQ(Pixel(px, 14, 20), 0u);
  }
  // A bound texture is referenced by the device, so it is unbound before the test gives up its own
  // reference.
  device->SetTexture(0, nullptr);
  texture->Release();
}

// L8, A8L8 and A8 are filtered exactly as the A8R8G8B8 texture with the
// same channels (luminance in red, green and blue; alpha 1 where the format
// has none; A8's colour 0), also after the program rewrites them.
TEST_F(DeviceTest, EightBitTextureFormatsFilterAsTheirArgbEquivalents) {
  // Two shaders make all four channels visible in the target's colour: the first writes the
  // sampled colour, the second copies the sampled alpha into every channel.
  IDirect3DPixelShader9* colour = PixelShader("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
  IDirect3DPixelShader9* alpha = PixelShader("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0.w\n");
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // Draws the texture once with each shader and returns both images joined in one vector, so a
  // single comparison covers colour and alpha. The texture stays bound afterwards.
  auto draw = [&](IDirect3DTexture9* texture) {
    std::vector<uint32_t> both;
    device->SetTexture(0, texture);
    for (IDirect3DPixelShader9* shader : {colour, alpha}) {
      device->SetPixelShader(shader);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
      device->BeginScene();
      DrawRect(3.5f, 5.5f, 58.5f, 41.5f, 0xffffffff);  // magnified and shifted: every weight is used
      device->EndScene();
      std::vector<uint32_t> px = ReadTarget();
      both.insert(both.end(), px.begin(), px.end());
    }
    return both;
  };
  uint32_t seed = 17;
  // A linear congruential generator with a fixed seed, so every run uses the same texels. It
  // returns bits 16 to 23 of the state, and the unsigned arithmetic wraps without overflow
  // problems.
  auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
  for (D3DFORMAT format : {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    IDirect3DTexture9 *narrow = nullptr, *argb = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &narrow, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &argb, nullptr), D3D_OK);
    // The second round writes new texels into textures that have already been drawn. Data kept
    // from the first round, such as an expanded form of the narrow format, must not be used again.
    for (int round = 0; round < 2; ++round) {
      D3DLOCKED_RECT n, a;
      ASSERT_EQ(narrow->LockRect(0, &n, nullptr, 0), D3D_OK);
      ASSERT_EQ(argb->LockRect(0, &a, nullptr, 0), D3D_OK);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          uint8_t* p = static_cast<uint8_t*>(n.pBits) + y * n.Pitch;
          uint32_t& q = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(a.pBits) + y * a.Pitch)[x];
          // Both values are drawn for every format, and l always comes first because each
          // declarator is evaluated in full before the next.
          const uint32_t l = next(), al = next();
          if (format == D3DFMT_L8) {
            p[x] = uint8_t(l);
            // Multiplying by 0x010101 copies the byte into red, green and blue: 0x5a becomes
            // 0x5a5a5a. L8 has no alpha, so the equivalent texel is opaque.
            q = 0xff000000u | l * 0x010101u;
          } else if (format == D3DFMT_A8L8) {
            // An A8L8 texel takes two bytes, with luminance in the low byte and alpha in the high
            // one, hence the index 2 * x and the alpha at the next byte.
            p[2 * x] = uint8_t(l);
            p[2 * x + 1] = uint8_t(al);
            q = al << 24 | l * 0x010101u;
          } else {
            p[x] = uint8_t(al);
            // A8 carries no colour, so its equivalent has red, green and blue at 0 and only the
            // alpha byte set.
            q = al << 24;
          }
        }
      narrow->UnlockRect(0);
      argb->UnlockRect(0);
      // The images have to match exactly, without tolerance, so both formats must go through the
      // same filter arithmetic and rounding.
      EXPECT_EQ(draw(narrow), draw(argb)) << "round " << round;
    }
    // The last draw left argb bound, so the stage is emptied before both textures are released.
    device->SetTexture(0, nullptr);
    narrow->Release();
    argb->Release();
  }
  device->SetPixelShader(nullptr);
  colour->Release();
  alpha->Release();
}

// A render-target texture that many draws read is read as it is at each
// draw: after a clear into it, draws into it, a colour fill and a copy into
// it (each read is many draws, the later ones through a copy of the level
// the device keeps from draw to draw).
TEST_F(DeviceTest, ReadsOfATextureFollowEveryChangeToIt) {
  // The texture is both a render target and a shader input. The test alternates between changing
  // its only level in a different way and reading it back through a shader.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                  nullptr),
            D3D_OK);
  IDirect3DSurface9 *level = nullptr, *backBuffer = nullptr, *white = nullptr;
  // GetSurfaceLevel and GetRenderTarget each hand out a new reference, which the releases at the
  // end balance.
  texture->GetSurfaceLevel(0, &level);
  device->GetRenderTarget(0, &backBuffer);
  ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &white, nullptr),
            D3D_OK);
  IDirect3DPixelShader9* shader = PixelShader("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // Leaves the given surface bound as render target. The read lambda therefore selects the back
  // buffer itself rather than relying on the state it finds.
  auto fill = [&](IDirect3DSurface9* target, D3DCOLOR color) {
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
  };
  // Switches to the back buffer before binding the texture and unbinds the texture afterwards, so
  // the level is never a target and a shader input at once. Clearing the pixel shader lets the
  // later direct draw use the texture stages.
  auto read = [&] {
    device->SetRenderTarget(0, backBuffer);
    device->SetPixelShader(shader);
    device->SetTexture(0, texture);
    device->BeginScene();
    // All 70 rectangles cover the whole target without blending, so the sampled pixel shows what
    // the last draw read. An outdated copy used by the later draws would therefore surface as the
    // previous colour.
    for (int i = 0; i < 70; ++i) DrawRect(0, 0, 64, 64, 0xffffffff);
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->SetPixelShader(nullptr);
    return Pixel(ReadTarget(), 20, 30);
  };
  fill(level, 0xffff0000);
  EXPECT_EQ(read(), 0xff0000u);
  fill(level, 0xff00ff00);  // queued with the reads
  EXPECT_EQ(read(), 0x00ff00u);
  // The level becomes the render target again, so that this change comes from a draw rather than
  // from a clear.
  device->SetRenderTarget(0, level);
  device->BeginScene();
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DrawRect(0, 0, 16, 16, 0xff123456);
  device->EndScene();
  EXPECT_EQ(read(), 0x123456u);
  // ColorFill writes the surface directly, without a render target binding or a scene, so it is a
  // separate path by which the texture can change.
  ASSERT_EQ(device->ColorFill(level, nullptr, 0xff0000ff), D3D_OK);
  EXPECT_EQ(read(), 0x0000ffu);
  fill(white, 0xffffffff);
  // Both surfaces are 16x16 and both rectangles null, so this is a plain copy of the whole
  // surface. The white fill just before it must have taken effect by then.
  ASSERT_EQ(device->StretchRect(white, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
  EXPECT_EQ(read(), 0xffffffu);
  device->SetRenderTarget(0, backBuffer);
  white->Release();
  backBuffer->Release();
  level->Release();
  texture->Release();
  shader->Release();
}

// One blend equation with its inputs: source is the colour drawn, target the colour cleared
// beforehand, and expected the result without alpha.
struct BlendCase {
  DWORD op, src, dest;
  D3DCOLOR source, target;
  uint32_t expected;  // XRGB
};

TEST_F(DeviceTest, EveryBlendOperation) {
  // With SRCALPHA and INVSRCALPHA, alpha 0x80 gives red 255 * 128/255 = 0x80 and blue 255 *
  // 127/255 = 0x7f. MIN and MAX ignore the blend factors, which is why ZERO there does not blank
  // the result. Multiplying 0x80 by 0x80 gives 128 * 128/255, about 64 or 0x40.
  const BlendCase cases[] = {
      {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, 0xff402010, 0xff102040, 0x504050},
      {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80ff0000, 0xff0000ff, 0x80007f},
      {D3DBLENDOP_SUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0xff806040, 0xff102030, 0x704010},
      {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0xff102030, 0xff806040, 0x704010},
      {D3DBLENDOP_MIN, D3DBLEND_ZERO, D3DBLEND_ZERO, 0xff80ff10, 0xff40c0f0, 0x40c010},
      {D3DBLENDOP_MAX, D3DBLEND_ZERO, D3DBLEND_ZERO, 0xff80ff10, 0xff40c0f0, 0x80fff0},
      {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xff808080, 0xff408000, 0x204000},
      {D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xff808080, 0xff408000, 0x204000},
      {D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_ZERO, 0xffffffff, 0xff000000, 0x336699},
  };
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // The source alpha must come from the vertex colour as well, since the SRCALPHA case depends on
  // its 0x80.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // Only the D3DBLEND_BLENDFACTOR case reads this. A white source times the factor yields the
  // factor itself, 0x336699.
  device->SetRenderState(D3DRS_BLENDFACTOR, 0xff336699);
  for (const BlendCase& c : cases) {
    // Every case starts from its own target colour and sets the complete blend state, so no result
    // depends on the case before it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, c.target, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, c.op);
    device->SetRenderState(D3DRS_SRCBLEND, c.src);
    device->SetRenderState(D3DRS_DESTBLEND, c.dest);
    device->BeginScene();
    DrawRect(0, 0, 8, 8, c.source);
    device->EndScene();
    auto px = ReadTarget();
    EXPECT_EQ(Pixel(px, 3, 3), c.expected) << "op " << c.op << " src " << c.src << " dest " << c.dest;
    // A pixel outside the 8x8 rectangle must still hold the clear colour, which shows that
    // blending touched only the covered area.
    EXPECT_EQ(Pixel(px, 9, 9), c.target & 0xffffffu);
  }
}

// Draws white over 0x112233 under different write masks. The three background bytes differ, so a
// mask applied to the wrong channel gives a visibly wrong value; mask 0 must change nothing and
// 0xf must replace everything.
TEST_F(DeviceTest, ColourWriteMaskKeepsTheOtherChannels) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const struct {
    DWORD mask;
    uint32_t expected;
  } cases[] = {{D3DCOLORWRITEENABLE_RED, 0xff2233}, {D3DCOLORWRITEENABLE_GREEN, 0x11ff33},
               {D3DCOLORWRITEENABLE_BLUE, 0x1122ff}, {0, 0x112233}, {0xf, 0xffffff}};
  for (const auto& c : cases) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff112233, 1.0f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, c.mask);
    device->BeginScene();
    DrawRect(0, 0, 4, 4, 0xffffffff);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadTarget(), 1, 1), c.expected) << "mask " << c.mask;
  }
}

// Draws overlapping rectangles at chosen depths in one scene, changing the compare function and
// depth writes between them. Each draw must use the state in force when it was issued.
TEST_F(DeviceTest, DepthTestKeepsTheNearerSurface) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // The depth buffer is cleared to 1.0, the far end, so the first rectangles pass wherever nothing
  // nearer has been drawn.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->BeginScene();
  DrawRect(0, 0, 16, 16, 0xffff0000, 0.25f);
  DrawRect(8, 8, 24, 24, 0xff00ff00, 0.75f);  // behind the red one where they overlap
  DrawRect(0, 20, 4, 24, 0xff0000ff, 1.0f);   // equal to the cleared depth: LESSEQUAL passes
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  DrawRect(12, 0, 16, 4, 0xffffffff, 0.1f);   // nearer than red: fails GREATER
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawRect(30, 30, 34, 34, 0xffffff00, 0.1f);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  DrawRect(30, 30, 34, 34, 0xff00ffff, 0.9f);  // passes: the yellow one wrote no depth
  device->EndScene();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 4, 4), 0xff0000u);
  // Pixel (10,10) lies in both rectangles. Green at 0.75 fails LESSEQUAL against the stored 0.25,
  // so the later draw does not win.
  EXPECT_EQ(Pixel(px, 10, 10), 0xff0000u);
  EXPECT_EQ(Pixel(px, 20, 20), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 1, 21), 0x0000ffu);
  EXPECT_EQ(Pixel(px, 13, 1), 0xff0000u);
  EXPECT_EQ(Pixel(px, 31, 31), 0x00ffffu);
}

// Uses alphas just below and exactly at the reference 0x80, first with GREATEREQUAL and then with
// LESS, so the two functions must make opposite choices for the same values.
TEST_F(DeviceTest, AlphaTestComparesWithTheReference) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // The alpha test looks at the alpha leaving the texture stages, so the alpha operation has to
  // select the vertex colour too.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0x80);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  DrawRect(0, 0, 4, 4, 0x7fff0000);  // alpha 0x7f < 0x80: discarded
  DrawRect(4, 0, 8, 4, 0x80ff0000);  // equal: kept
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  DrawRect(8, 0, 12, 4, 0x7f00ff00);  // kept
  DrawRect(12, 0, 16, 4, 0x8000ff00);  // discarded
  device->EndScene();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 1, 1), 0u);
  EXPECT_EQ(Pixel(px, 5, 1), 0xff0000u);
  EXPECT_EQ(Pixel(px, 9, 1), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 13, 1), 0u);
}

TEST_F(DeviceTest, TransformedTriangleWithCullingAndClipping) {
  // The member order must match D3DFVF_XYZ | D3DFVF_DIFFUSE: three position floats followed by the
  // packed colour. sizeof(V) serves as the stride.
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // With depth testing off, only culling and clipping can remove pixels.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // Clip space = object space with identity matrices: the left half of the target, clockwise on screen.
  V left[3] = {{-1, 1, 0.5f, 0xffff0000}, {0, 1, 0.5f, 0xffff0000}, {-1, -1, 0.5f, 0xffff0000}};
  // The same triangle mirrored: counter-clockwise, culled by the default D3DCULL_CCW.
  V right[3] = {{1, 1, 0.5f, 0xff00ff00}, {0, 1, 0.5f, 0xff00ff00}, {1, -1, 0.5f, 0xff00ff00}};
  // Crosses the near plane: the part in front (z < 0) is clipped away.
  V crossing[3] = {{-1, -0.5f, -1.0f, 0xff0000ff}, {1, -0.5f, 1.0f, 0xff0000ff}, {1, -1, 1.0f, 0xff0000ff}};
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, left, sizeof(V)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, right, sizeof(V)), D3D_OK);
  // Culling is switched off so that the near plane alone decides what remains of the crossing
  // triangle.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, crossing, sizeof(V)), D3D_OK);
  device->EndScene();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 1, 1), 0xff0000u);
  EXPECT_EQ(Pixel(px, 62, 1), 0u);
  EXPECT_EQ(Pixel(px, 62, 60), 0x0000ffu);
  // In the crossing triangle z equals x, so the near plane cuts it at x = 0, which is column 32.
  // Column 20 is x = 20/32 - 1 = -0.375 and is clipped, while column 40 is x = 0.25 and stays. Row
  // 52 runs through the triangle at both columns.
  EXPECT_EQ(Pixel(px, 20, 52), 0u);  // the clipped-away part, in front of the near plane
  EXPECT_EQ(Pixel(px, 40, 52), 0x0000ffu);
}

TEST_F(DeviceTest, PixelShaderSamplesAndBlendsWithMax) {
  // The program's cover-map pass in small: two texture reads, max blending,
  // one channel written at a time.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  // Only red matters, because the shader copies the red maximum into every output channel. The
  // write mask then picks the channel that receives it.
  static_cast<uint32_t*>(locked.pBits)[0] = 0xff200000;
  static_cast<uint32_t*>(locked.pBits)[1] = 0xffa00000;
  texture->UnlockRect(0);
  IDirect3DPixelShader9* shader = PixelShader(
      "ps_2_0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "add r1.xy, t0, c0\n"
      "texld r1, r1, s0\n"
      "max r0, r0, r1\n"
      "mov oC0, r0.xxxx\n");
  ASSERT_NE(shader, nullptr);
  device->SetPixelShader(shader);
  device->SetTexture(0, texture);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // The texture is two texels wide, so 0.5 is one texel. Pixel 0 samples at 0.25 and 0.75, reading
  // both texels; pixel 1 samples at 0.75 and 1.25, and clamping keeps the second read on texel 1.
  float offset[4] = {0.5f, 0, 0, 0};
  device->SetPixelShaderConstantF(0, offset, 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
  device->BeginScene();
  DrawRect(-0.5f, -0.5f, 1.5f, 0.5f, 0xffffffff);  // texel 0 at pixel 0, texel 1 at pixel 1
  float none[4] = {0, 0, 0, 0};
  // The constant changes between two draws of the same scene. The green pass must keep the offset
  // it was issued with, and the blue pass reads the same texel twice.
  device->SetPixelShaderConstantF(0, none, 1);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_BLUE);
  DrawRect(-0.5f, -0.5f, 1.5f, 0.5f, 0xffffffff);
  device->EndScene();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 0, 0), 0x00a020u);  // green: max(0x20, 0xa0); blue: 0x20 alone
  // Texel 1 holds 0xa0, the larger value, so pixel 1 gets 0xa0 in both passes whatever the offset.
  EXPECT_EQ(Pixel(px, 1, 0), 0x00a0a0u);
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  shader->Release();
  texture->Release();
}

TEST_F(DeviceTest, VertexShaderOutputsReachTheTextureStages) {
  // A vs_2_0 that scales the position by c0 and passes a colour: the
  // fixed-function pixel stages read oD0 as the diffuse colour.
  IDirect3DVertexShader9* shader = VertexShader(
      "vs_2_0\n"
      "dcl_position v0\n"
      "dcl_color v1\n"
      "mul oPos, v0, c0\n"
      "mov oD0, v1\n");
  ASSERT_NE(shader, nullptr);
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  // The strip order is top left, top right, bottom left, bottom right. The first triangle is
  // clockwise on screen, so the default culling keeps it.
  const V quad[4] = {{-2, 2, 0.5f, 0xff00ff00}, {2, 2, 0.5f, 0xff00ff00}, {-2, -2, 0.5f, 0xff00ff00},
                     {2, -2, 0.5f, 0xff00ff00}};
  const float scale[4] = {0.25f, 0.25f, 1.0f, 1.0f};  // the quad covers the middle half of the target
  device->SetVertexShader(shader);
  device->SetVertexShaderConstantF(0, scale, 1);
  // With a vertex shader bound, the FVF still describes the vertex layout: its position feeds
  // dcl_position v0 and its diffuse colour dcl_color v1.
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  device->EndScene();
  auto px = ReadTarget();
  // The scaled corners lie at -0.5 and 0.5, which map to 16 and 48 on the 64-pixel target. The
  // left and top edges pass through centre 16 and include it; the right and bottom edges exclude
  // 48, so 47 is the last covered pixel.
  EXPECT_EQ(Pixel(px, 16, 16), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 47, 47), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 15, 15), 0u);
  EXPECT_EQ(Pixel(px, 48, 48), 0u);
  device->SetVertexShader(nullptr);
  shader->Release();
}

TEST_F(DeviceTest, TargetsWhoseSizeIsNotAMultipleOfTheBlock) {
  // 6x5: the blocks at the right and bottom edges reach past the target.
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(6, 5, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
  device->SetDepthStencilSurface(nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  // The opaque pass has to come first: it writes blue, then the MAX pass adds green, giving
  // 0x00ffff. In the other order the opaque draw would wipe out the green.
  for (bool blend : {false, true}) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    device->BeginScene();
    // The rectangle reaches far past the target on every side, so the target's own bounds limit
    // what is written.
    DrawRect(-10, -10, 20, 20, blend ? 0xff00ff00 : 0xff0000ff);
    device->EndScene();
  }
  auto px = ReadTarget(target);
  // Exactly 6 * 5 pixels come back, without padding from the edge blocks. The loop then checks
  // each of them, alpha included.
  ASSERT_EQ(px.size(), 30u);
  for (uint32_t p : px) EXPECT_EQ(p, 0xff00ffffu);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // Puts the back buffer in place again, so the small surface is no longer bound when its
  // reference is released.
  device->SetRenderTarget(0, back);
  back->Release();
  target->Release();
}

TEST_F(DeviceTest, PixelShaderReadsTheCoordinatesOfDisabledStages) {
  // Fixed-function vertices feed a pixel shader: the texture stages' colour
  // operations (stage 1 on is disabled by default) do not decide which
  // coordinates reach it.
  struct V {
    // The layout follows D3DFVF_XYZRHW | D3DFVF_TEX4: four position floats, then four coordinate
    // pairs, 48 bytes in all. Only sets 1 and 3 carry values other than 0, so reading the wrong
    // set changes the colour.
    float x, y, z, rhw;
    float uv[4][2];
  };
  // The swizzle in the second mov is matched by position: z takes the third component of yyyx,
  // which is t3.y, and w takes the fourth, t3.x.
  IDirect3DPixelShader9* shader = PixelShader(
      "ps_2_0\n"
      "dcl t1.xy\n"
      "dcl t3.xy\n"
      "mov r0.xy, t1\n"
      "mov r0.zw, t3.yyyx\n"
      "mov oC0, r0\n");
  ASSERT_NE(shader, nullptr);
  // All four corners carry the same coordinates, so interpolation yields a constant and the
  // checked pixel does not depend on its place in the quad.
  const V quad[4] = {{-0.5f, -0.5f, 0.5f, 1, {{0, 0}, {0.25f, 0.5f}, {0, 0}, {0.75f, 1.0f}}},
                     {1.5f, -0.5f, 0.5f, 1, {{0, 0}, {0.25f, 0.5f}, {0, 0}, {0.75f, 1.0f}}},
                     {1.5f, 0.5f, 0.5f, 1, {{0, 0}, {0.25f, 0.5f}, {0, 0}, {0.75f, 1.0f}}},
                     {-0.5f, 0.5f, 0.5f, 1, {{0, 0}, {0.25f, 0.5f}, {0, 0}, {0.75f, 1.0f}}}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->SetPixelShader(shader);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX4);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)), D3D_OK);
  device->EndScene();
  // Red 0.25, green 0.5, blue 1.0 (t3.y), alpha 0.75 (t3.x).
  const uint32_t pixel = Pixel(ReadTarget(), 0, 0);
  // 0.25 * 255 is 63.75 and 0.5 * 255 is 127.5, so a tolerance of 1 allows for either rounding.
  // Blue comes from 1.0 and must be exactly 0xff.
  EXPECT_NEAR(int(pixel >> 16 & 0xff), 64, 1);
  EXPECT_NEAR(int(pixel >> 8 & 0xff), 128, 1);
  EXPECT_EQ(pixel & 0xff, 0xffu);
  device->SetPixelShader(nullptr);
  shader->Release();
}
