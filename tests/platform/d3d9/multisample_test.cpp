// Multisampling: the types and quality levels the device reports, render
// targets and depth buffers with samples, coverage and depth per sample,
// the multisample states, and the resolve by StretchRect.
#include "test_device.h"

namespace {

using d3d9test::DeviceTest;

TEST(MultisampleCaps, TypesAndQualityLevels) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  struct Case {
    D3DFORMAT format;
    D3DMULTISAMPLE_TYPE type;
    HRESULT hr;
    DWORD levels;
  } cases[] = {
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, D3D_OK, 1},
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, D3D_OK, 4},
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, D3D_OK, 1},
      {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, D3D_OK, 1},
      {D3DFMT_R5G6B5, D3DMULTISAMPLE_8_SAMPLES, D3D_OK, 1},
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_16_SAMPLES, D3D_OK, 1},
      {D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, D3D_OK, 1},
      {D3DFMT_D16, D3DMULTISAMPLE_3_SAMPLES, D3D_OK, 1},
      {D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_4_SAMPLES, D3DERR_NOTAVAILABLE, 0},
      {D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, D3D_OK, 1},
      {D3DFMT_DXT1, D3DMULTISAMPLE_2_SAMPLES, D3DERR_NOTAVAILABLE, 0},
      {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_TYPE(17), D3DERR_INVALIDCALL, 0},
  };
  for (const Case& c : cases) {
    DWORD levels = 99;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, c.format, TRUE, c.type, &levels), c.hr)
        << c.format << " " << c.type;
    EXPECT_EQ(levels, c.levels) << c.format << " " << c.type;
  }
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_4_SAMPLES,
                                            nullptr),
            D3D_OK);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_MULTISAMPLE_TOGGLE);
  d3d->Release();
}

class MultisampleTest : public DeviceTest {
 protected:
  // An 8x8 render target (and depth buffer) with the samples given, set on the device.
  void UseTarget(D3DMULTISAMPLE_TYPE type, DWORD quality = 0, bool depth = false) {
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, type, quality, FALSE, &target, nullptr), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    if (depth) {
      ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, type, quality, FALSE, &zbuffer, nullptr),
                D3D_OK);
      ASSERT_EQ(device->SetDepthStencilSurface(zbuffer), D3D_OK);
    } else {
      device->SetDepthStencilSurface(nullptr);
    }
  }
  void TearDown() override {
    if (target) target->Release();
    if (zbuffer) zbuffer->Release();
    DeviceTest::TearDown();
  }
  // The target resolved by StretchRect into a single-sample one and read back.
  std::vector<uint32_t> Resolved() {
    IDirect3DSurface9* single = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &single, nullptr),
              D3D_OK);
    EXPECT_EQ(device->StretchRect(target, nullptr, single, nullptr, D3DTEXF_NONE), D3D_OK);
    std::vector<uint32_t> pixels = ReadTarget(single);
    single->Release();
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * 8 + x] & 0xffffff; }

  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* zbuffer = nullptr;
};

TEST_F(MultisampleTest, SurfacesWithSamplesAndTheirErrors) {
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 1, FALSE, &s, nullptr),
            D3DERR_INVALIDCALL);  // one quality level
  EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 4, FALSE, &s, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_2_SAMPLES, 0, FALSE, &s,
                                              nullptr),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 3, TRUE, &s, nullptr),
            D3D_OK);
  D3DSURFACE_DESC desc;
  s->GetDesc(&desc);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  EXPECT_EQ(desc.MultiSampleQuality, 3u);
  // Never locked, never read directly, never a copy's destination.
  D3DLOCKED_RECT locked;
  EXPECT_EQ(s->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  HDC dc = nullptr;
  EXPECT_EQ(s->GetDC(&dc), D3DERR_INVALIDCALL);
  IDirect3DSurface9* copy = nullptr;
  device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  EXPECT_EQ(device->GetRenderTargetData(s, copy), D3DERR_INVALIDCALL);
  IDirect3DSurface9* single = nullptr;
  device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &single, nullptr);
  EXPECT_EQ(device->StretchRect(single, nullptr, s, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->StretchRect(s, nullptr, single, nullptr, D3DTEXF_NONE), D3D_OK);
  single->Release();
  copy->Release();
  s->Release();
}

TEST_F(MultisampleTest, TheBackBufferNeedsTheDiscardEffectAndNoLock) {
  IDirect3DDevice9* other = nullptr;
  auto create = [&](D3DMULTISAMPLE_TYPE type, DWORD quality, D3DSWAPEFFECT swap, DWORD flags) {
    D3DPRESENT_PARAMETERS p = pp;
    p.MultiSampleType = type;
    p.MultiSampleQuality = quality;
    p.SwapEffect = swap;
    p.Flags = flags;
    return d3d->CreateDevice(0, D3DDEVTYPE_HAL, d3d9test::FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                             &other);
  };
  EXPECT_EQ(create(D3DMULTISAMPLE_4_SAMPLES, 0, D3DSWAPEFFECT_COPY, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(create(D3DMULTISAMPLE_4_SAMPLES, 0, D3DSWAPEFFECT_FLIP, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(create(D3DMULTISAMPLE_4_SAMPLES, 0, D3DSWAPEFFECT_DISCARD, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(create(D3DMULTISAMPLE_2_SAMPLES, 1, D3DSWAPEFFECT_DISCARD, 0), D3DERR_INVALIDCALL);
  // With DISCARD: the back buffer and the automatic depth buffer have the samples.
  ASSERT_EQ(create(D3DMULTISAMPLE_4_SAMPLES, 0, D3DSWAPEFFECT_DISCARD, 0), D3D_OK);
  IDirect3DSurface9 *back = nullptr, *depth = nullptr;
  other->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  other->GetDepthStencilSurface(&depth);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  back->Release();
  depth->Release();
  EXPECT_EQ(other->Release(), 0u);
}

// The right edge of a white rectangle through the pixels of column 3 (centre
// x = 3), over black. The four samples of the standard 4x pattern lie at
// x - 1/8, x + 3/8, x - 3/8 and x + 1/8; the resolve is their mean.
TEST_F(MultisampleTest, CoveragePerSampleWithTheStatesAndTheResolve) {
  struct Case {
    D3DMULTISAMPLE_TYPE type;
    DWORD quality;
    float edge;
    DWORD antialias, mask;
    uint32_t column3;
  } cases[] = {
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.0f, TRUE, 0xffffffff, 0x808080},   // samples 0 and 2
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.25f, TRUE, 0xffffffff, 0xbfbfbf},  // and 3
      {D3DMULTISAMPLE_4_SAMPLES, 0, 2.8f, TRUE, 0xffffffff, 0x404040},   // sample 2
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.5f, TRUE, 0xffffffff, 0xffffff},
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.25f, FALSE, 0xffffffff, 0xffffff},  // the centre's coverage
      {D3DMULTISAMPLE_4_SAMPLES, 0, 2.8f, FALSE, 0xffffffff, 0x000000},
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.0f, TRUE, 0x1, 0x404040},  // sample 0 only
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.0f, TRUE, 0xa, 0x000000},  // samples 1 and 3: not covered
      {D3DMULTISAMPLE_4_SAMPLES, 0, 3.5f, TRUE, 0x6, 0x808080},
      {D3DMULTISAMPLE_NONMASKABLE, 1, 3.0f, TRUE, 0x0, 0x808080},  // four samples, the mask ignored
      {D3DMULTISAMPLE_2_SAMPLES, 0, 3.0f, TRUE, 0xffffffff, 0x808080},  // x + 1/4, x - 1/4
      {D3DMULTISAMPLE_2_SAMPLES, 0, 3.3f, TRUE, 0xffffffff, 0xffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " edge " << c.edge << " mask " << c.mask);
    UseTarget(c.type, c.quality);
    device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, c.antialias);
    device->SetRenderState(D3DRS_MULTISAMPLEMASK, c.mask);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    DrawRect(-1, 0, c.edge, 8, 0xffffffff);
    device->EndScene();
    std::vector<uint32_t> pixels = Resolved();
    EXPECT_EQ(At(pixels, 3, 4), c.column3);
    EXPECT_EQ(At(pixels, 5, 4), 0u);
    target->Release();
    target = nullptr;
  }
}

// Depth and stencil are kept per sample: a near red rectangle covers
// samples 0 and 2 of column 3, a far blue one over everything fills the
// other two there, and each sample counts the rectangles that reached it
// in its stencil (passing or failing the depth test).
TEST_F(MultisampleTest, DepthAndStencilPerSample) {
  UseTarget(D3DMULTISAMPLE_4_SAMPLES, 0, true);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff000000, 1.0f, 0);
  device->BeginScene();
  DrawRect(-1, 0, 3.0f, 8, 0xffff0000, 0.2f);
  DrawRect(-1, 0, 9, 8, 0xff0000ff, 0.5f);
  // Green where both reached (stencil 2), over columns 2 and 3.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->SetRenderState(D3DRS_STENCILREF, 2);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  DrawRect(1.5f, 0, 3.5f, 8, 0xff00ff00, 0.5f);
  device->EndScene();
  std::vector<uint32_t> pixels = Resolved();
  EXPECT_EQ(At(pixels, 1, 4), 0xff0000u);
  EXPECT_EQ(At(pixels, 2, 4), 0x00ff00u);
  EXPECT_EQ(At(pixels, 3, 4), 0x008080u);
  EXPECT_EQ(At(pixels, 4, 4), 0x0000ffu);
}

// Colours are shaded once per pixel, at its centre: a gradient over a
// multisampled target resolves to what a single-sample target shows.
TEST_F(MultisampleTest, ValuesAreInterpolatedAtThePixelCentre) {
  auto draw = [&] {
    d3d9test::TLVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xff000000, 0, 0},
                               {7.5f, -0.5f, 0.5f, 1, 0xffff0000, 0, 0},
                               {-0.5f, 7.5f, 0.5f, 1, 0xff00ff00, 0, 0}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(d3d9test::kTLFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    device->EndScene();
  };
  UseTarget(D3DMULTISAMPLE_8_SAMPLES);
  draw();
  std::vector<uint32_t> sampled = Resolved();
  target->Release();
  UseTarget(D3DMULTISAMPLE_NONE);
  draw();
  std::vector<uint32_t> single = ReadTarget(target);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x + y < 7; ++x) EXPECT_EQ(At(sampled, x, y), At(single, x, y)) << x << "," << y;
}

TEST_F(MultisampleTest, OcclusionQueriesCountSamples) {
  UseTarget(D3DMULTISAMPLE_4_SAMPLES);
  IDirect3DQuery9* query = nullptr;
  ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
  device->BeginScene();
  query->Issue(D3DISSUE_BEGIN);
  DrawRect(-0.5f, -0.5f, 1.5f, 1.5f, 0xffffffff);  // 4 whole pixels, 16 samples
  // Half of pixels 4 and 5: samples 1 and 3 of the one, 0 and 2 of the other.
  DrawRect(4, -0.5f, 5, 0.5f, 0xffffffff);
  query->Issue(D3DISSUE_END);
  device->EndScene();
  DWORD samples = 0;
  EXPECT_EQ(query->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), S_OK);
  EXPECT_EQ(samples, 20u);
  query->Release();
}

}  // namespace
