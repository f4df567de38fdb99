// The texture calls on the layer's own Direct3D 9 device: managed and
// default-pool textures from files, drawn texel for texel, and render
// targets saved to files.
#include <gtest/gtest.h>

#include <cstring>

#include <d3dx9.h>

#include "image_test_util.h"

using namespace image_test;

namespace {

// Each test gets its own device with a 16 by 16 back buffer. Drawn reads its result from there, so
// a texture passed to it must be at most 16 texels wide and high to come back whole.
class RealDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // No window is created. The handle is only a non-null number, given both here and to
    // CreateDevice.
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x1000));
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp stopped it early, so either pointer may still be
    // null.
    if (device_) {
      // Resources keep their device alive, so a count above zero here means that the test left
      // something unreleased.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) d3d_->Release();
  }

  // Decodes one level into rows of exactly desc.Width colours. The level must be lockable, which a
  // plain default-pool texture is not; such textures are checked through Drawn instead.
  static std::vector<Color> Texels(IDirect3DTexture9* texture, UINT level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<Color> out(size_t(desc.Width) * desc.Height);
    // The locked pitch is passed on because rows in memory may be longer than their texels.
    winlin::pixels::DecodeImage(desc.Format, static_cast<const uint8_t*>(locked.pBits), static_cast<uint32_t>(locked.Pitch),
                                desc.Width, desc.Height, nullptr, out.data());
    texture->UnlockRect(level);
    return out;
  }

  // The texture drawn with point sampling on one pretransformed quad
  // covering its texels one for one, read back through a file that D3DX
  // saves from the back buffer (a render target). 16 texels a row.
  std::vector<Color> Drawn(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    struct Vertex {
      float x, y, z, rhw, u, v;
    };
    const float w = float(desc.Width), h = float(desc.Height);
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel.
    // With w = 8 it spans -0.5 to 7.5, and pixel 0 samples u = 0.5 / 8, the centre of texel 0.
    // Without the shift, samples would fall on texel edges.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {w - 0.5f, -0.5f, 0, 1, 1, 0},
                            {-0.5f, h - 0.5f, 0, 1, 0, 1}, {w - 0.5f, h - 0.5f, 0, 1, 1, 1}};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // SetUp asks for no depth buffer, so there is nothing to test against.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // With no mip filter only level 0 is sampled, the level whose size the quad was built from.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // Takes the texture colour as it is, with no vertex colour mixed in.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    // A bound texture is kept alive by the device, so it is unbound before the test releases it.
    device_->SetTexture(0, nullptr);

    // The back buffer, saved through D3DX as a file and read back.
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    LPD3DXBUFFER file = nullptr;
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&file, D3DXIFF_PNG, back, nullptr, nullptr), D3D_OK);
    back->Release();
    winlin::image::Image image;
    winlin::image::Failure failure;
    // The back buffer is X8R8G8B8, so the alpha read here says nothing about the texture's alpha.
    EXPECT_EQ(winlin::image::ReadImage(static_cast<const uint8_t*>(file->GetBufferPointer()), file->GetBufferSize(),
                                       false, &image, &failure),
              S_OK);
    file->Release();
    return Colours(image);
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(RealDevice, TextureFromFileHoldsTheFileAndDrawsTexelForTexel) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgba.png").c_str(), &texture), D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_GT(texture->GetLevelCount(), 1u);
  EXPECT_EQ(desc.Width, kWidth);  // this device takes any size
  EXPECT_EQ(desc.Height, kHeight);
  // Half of one 8-bit step: rounding passes, a channel off by one does not.
  EXPECT_TRUE(MatchesPattern(Texels(texture, 0), "rgba", 0.5f / 255));

  const std::vector<Color> drawn = Drawn(texture);
  const std::vector<Color> texels = Texels(texture, 0);
  for (UINT y = 0; y < desc.Height; ++y)
    for (UINT x = 0; x < desc.Width; ++x) {
      // The two arrays have different row lengths. For a texture 8 wide, texel (3, 2) is drawn[35]
      // but texels[19].
      EXPECT_NEAR(drawn[y * 16 + x].r, texels[y * desc.Width + x].r, 0.5f / 255) << x << ", " << y;
      EXPECT_NEAR(drawn[y * 16 + x].b, texels[y * desc.Width + x].b, 0.5f / 255) << x << ", " << y;
    }
  texture->Release();
}

// The terrain's own texture, as the program loads it.
TEST_F(RealDevice, TheProgramsTerrainTextureLoads) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, MEDIA_DIR "/terrain.png", &texture), D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 512u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  // 512 is 2 to the 9th, so halving down to 1 by 1 gives 9 + 1 levels.
  EXPECT_EQ(texture->GetLevelCount(), 10u);
  texture->Release();
}

TEST_F(RealDevice, DefaultPoolTexturesAndCompressedFiles) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, FixturePath("argb_mips.dds").c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                         D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                         0, nullptr, nullptr, &texture),
            D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  // The full chain of an 8 by 8 image: 8, 4, 2 and 1.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  // Filled through a system-memory copy: drawing shows the file's texels.
  const std::vector<Color> drawn = Drawn(texture);
  // Cuts the 8 by 8 texels out of the 16-wide rows, since MatchesPattern is given an 8 by 8 image.
  std::vector<Color> corner(64);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) corner[y * 8 + x] = drawn[y * 16 + x];
  EXPECT_TRUE(MatchesPattern(corner, "rgb", 0.5f / 255, 8, 8));
  texture->Release();

  // A compressed file keeps its format where the device has it, else the nearest.
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("dxt5_mips.dds").c_str(), &texture), D3D_OK);
  texture->GetLevelDesc(0, &desc);
  D3DDISPLAYMODE mode;
  d3d_->GetAdapterDisplayMode(0, &mode);
  // Asks the same question of the device that decides the expected format, so the test holds with
  // or without DXT5 support.
  const bool dxt5 = SUCCEEDED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5));
  EXPECT_EQ(desc.Format, dxt5 ? D3DFMT_DXT5 : D3DFMT_A8R8G8B8);
  texture->Release();

  // D3DXFilterTexture on a managed texture.
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  IDirect3DSurface9* top = nullptr;
  texture->GetSurfaceLevel(0, &top);
  const uint32_t white = 0xffffffff;
  const RECT one = {0, 0, 1, 1};
  // The source is a single white texel with a pitch of 4 bytes. The null destination rectangle
  // means the whole surface, so point filtering spreads that texel over all of level 0.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(top, nullptr, nullptr, &white, D3DFMT_A8R8G8B8, 4, nullptr, &one, D3DX_FILTER_POINT, 0),
            D3D_OK);
  top->Release();
  // Source level 0 fills the levels below it. Averages of white stay white, so the 1 by 1 level 3
  // must be exactly 1.0.
  ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  EXPECT_EQ(Texels(texture, 3)[0].g, 1.0f);
  texture->Release();
}

}  // namespace
