// The texture calls on the layer's own Direct3D 9 device: managed and
// default-pool textures from files, drawn texel for texel, and render
// targets saved to files.
#include <gtest/gtest.h>

#include <cstring>

#include <d3dx9.h>

#include "image_test_util.h"
#include "win32/resources/resources.h"

using namespace image_test;

namespace {

// Each test gets a fresh device and leaves through TearDown, which expects the device's last
// reference to go. A test must therefore release every texture and surface it obtains. Texels
// reads a level by locking it, which suits managed textures. Drawn goes through the rendering path
// instead, so it also serves default-pool textures that cannot be locked.
class RealDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    // The 16 x 16 back buffer is the canvas for Drawn, so a texture passed there may be at most 16
    // texels wide and high.
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // No window is created: the handle is just a nonzero number, passed both here and as the focus
    // window.
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x1000));
    pp.Windowed = TRUE;
    // A failed assertion in SetUp skips the test body but still runs TearDown, which is why the
    // pointers start null and are tested there.
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
  }
  void TearDown() override {
    if (device_) {
      // Release returns the references that remain. Direct3D 9 resources hold their device, so a
      // leaked texture or surface shows up here as a nonzero count.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) d3d_->Release();
  }

  // Decodes one level into a tightly packed array, so texel (x, y) is at y * desc.Width + x. The
  // level must be lockable. Default-pool textures go through Drawn instead.
  static std::vector<Color> Texels(IDirect3DTexture9* texture, UINT level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<Color> out(size_t(desc.Width) * desc.Height);
    // The pitch is passed separately from the width because a locked row may be longer than its
    // texels.
    winlin::pixels::DecodeImage(desc.Format, static_cast<const uint8_t*>(locked.pBits), static_cast<uint32_t>(locked.Pitch),
                                desc.Width, desc.Height, nullptr, out.data());
    texture->UnlockRect(level);
    return out;
  }

  // The texture drawn with point sampling on one pretransformed quad
  // covering its texels one for one, read back through a file that D3DX
  // saves from the back buffer (a render target). 16 texels a row.
  std::vector<Color> Drawn(IDirect3DTexture9* texture) {
    // The size of level 0 sets the size of the quad, so one texel covers one pixel.
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    struct Vertex {
      float x, y, z, rhw, u, v;
    };
    const float w = float(desc.Width), h = float(desc.Height);
    // Direct3D 9 puts pixel centres at whole coordinates and texel centres at halves, hence the
    // shift by -0.5. With w = 8 the quad runs from -0.5 to 7.5, and pixel 3 gets u = 3.5 / 8, the
    // centre of texel 3. Without the shift, samples would fall on texel edges, where point
    // sampling may pick either neighbour.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {w - 0.5f, -0.5f, 0, 1, 1, 0},
                            {-0.5f, h - 0.5f, 0, 1, 0, 1}, {w - 0.5f, h - 0.5f, 0, 1, 1, 1}};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With culling off, the winding of the strip does not matter.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // No mip filter means only level 0 is sampled, whatever chain the texture has.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // SELECTARG1 passes the texture colour through unchanged; the default stage operation would
    // modulate it with another colour.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // XYZRHW marks the positions as already in screen space, so no transform is applied. The flags
    // must match the field order of Vertex: position, rhw, then one pair of texture coordinates.
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    // A bound texture is referenced by the device. Unbinding it here lets the caller's Release be
    // the last one.
    device_->SetTexture(0, nullptr);

    // The back buffer, saved through D3DX as a file and read back.
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference, which must be given back below or the count in TearDown
    // would not reach zero.
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    LPD3DXBUFFER file = nullptr;
    // PNG is lossless, so the trip through the file does not alter the 8-bit colours being
    // compared.
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&file, D3DXIFF_PNG, back, nullptr, nullptr), D3D_OK);
    back->Release();
    winlin::image::Image image;
    winlin::image::Failure failure;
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
  // The short form of the call uses the defaults: the managed pool, the file's own size and
  // format, and a full mip chain. The checks below confirm these one by one.
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgba.png").c_str(), &texture), D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_GT(texture->GetLevelCount(), 1u);
  EXPECT_EQ(desc.Width, kWidth);  // this device takes any size
  EXPECT_EQ(desc.Height, kHeight);
  // The tolerance is half of one 8-bit step. Neighbouring values differ by 1/255, so only the
  // exact 8-bit value passes.
  EXPECT_TRUE(MatchesPattern(Texels(texture, 0), "rgba", 0.5f / 255));

  const std::vector<Color> drawn = Drawn(texture);
  const std::vector<Color> texels = Texels(texture, 0);
  for (UINT y = 0; y < desc.Height; ++y)
    for (UINT x = 0; x < desc.Width; ++x) {
      // The two arrays have different row lengths: drawn has the back buffer's 16 texels a row,
      // texels has the texture's own width. Texel (3, 2) is drawn[35] but texels[2 * desc.Width +
      // 3].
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
  // 512 is 2 to the 9th, so nine halvings lead down to 1 x 1, which makes ten levels with the top
  // one.
  EXPECT_EQ(texture->GetLevelCount(), 10u);
  texture->Release();
}

TEST_F(RealDevice, DefaultPoolTexturesAndCompressedFiles) {
  IDirect3DTexture9* texture = nullptr;
  // D3DFMT_UNKNOWN takes the format from the file. The pool is the point of this call: a
  // default-pool texture cannot be locked, so its contents are checked by drawing.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, FixturePath("argb_mips.dds").c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                         D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                         0, nullptr, nullptr, &texture),
            D3D_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  // 8 x 8, 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  // Filled through a system-memory copy: drawing shows the file's texels.
  const std::vector<Color> drawn = Drawn(texture);
  // Drawn returns rows of 16, while the pattern check here is given an 8 x 8 image, so the top
  // left corner is repacked: texel (2, 1) moves from index 18 to index 10.
  std::vector<Color> corner(64);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) corner[y * 8 + x] = drawn[y * 16 + x];
  // The X8R8G8B8 back buffer stores no alpha, so only the colour channels are compared.
  EXPECT_TRUE(MatchesPattern(corner, "rgb", 0.5f / 255, 8, 8));
  texture->Release();

  // A compressed file keeps its format where the device has it, else the nearest.
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("dxt5_mips.dds").c_str(), &texture), D3D_OK);
  texture->GetLevelDesc(0, &desc);
  D3DDISPLAYMODE mode;
  d3d_->GetAdapterDisplayMode(0, &mode);
  // The device is asked the same question the loader has to settle, so the expected format follows
  // from its answer and the test holds with or without DXT5 support.
  const bool dxt5 = SUCCEEDED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5));
  EXPECT_EQ(desc.Format, dxt5 ? D3DFMT_DXT5 : D3DFMT_A8R8G8B8);
  texture->Release();

  // D3DXFilterTexture on a managed texture.
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  IDirect3DSurface9* top = nullptr;
  texture->GetSurfaceLevel(0, &top);
  // One white texel is the whole source image: 4 bytes of pitch and a 1 x 1 source rectangle. The
  // point filter stretches it over all 64 texels of the top level.
  const uint32_t white = 0xffffffff;
  const RECT one = {0, 0, 1, 1};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(top, nullptr, nullptr, &white, D3DFMT_A8R8G8B8, 4, nullptr, &one, D3DX_FILTER_POINT, 0),
            D3D_OK);
  // The surface keeps its texture alive, so it has to be released as well as the texture.
  top->Release();
  ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  // Level 3 is the single texel at the end of the 8, 4, 2, 1 chain. The average of pure white is
  // exactly white at each step, so no tolerance is needed.
  EXPECT_EQ(Texels(texture, 3)[0].g, 1.0f);
  texture->Release();
}

}  // namespace


// Cube maps keep each face's levels; a file without all six faces is refused.
TEST_F(RealDevice, CubeTexturesFromDdsFiles) {
  // Edge 4, depth 1 and three levels per face. The first byte of each texel is its running number
  // in the file, starting at 1, which lets the checks below tell faces and levels apart.
  const std::vector<uint8_t> file = MakeDds(D3DRTYPE_CUBETEXTURE, 4, 1, 3);
  IDirect3DCubeTexture9* cube = nullptr;
  D3DXIMAGE_INFO info;
  // D3DX_FROM_FILE as the level count keeps the number of levels stored in the file, here three.
  ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_FROM_FILE,
                                                    0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                    &info, nullptr, &cube),
            D3D_OK);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(cube->GetLevelCount(), 3u);
  D3DSURFACE_DESC desc;
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  // Face f, level 0, texel 0 holds 1 + f * (16 + 4 + 1): the file's own bits.
  for (int face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[0], 1 + face * 21) << face;
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 2 comes after the 16 texels of level 0 and the 4 of level 1, so its only texel is 20
    // further on. For face 5 that is 1 + 105 + 20 = 126, still within a byte.
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[0], 1 + face * 21 + 20) << face;
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 2);
  }
  cube->Release();

  // Into another format and the default pool, with a full chain.
  ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                    0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DX_FILTER_POINT, D3DX_DEFAULT,
                                                    0, nullptr, nullptr, &cube),
            D3D_OK);
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  // A full chain for an edge of 4 is 4, 2, 1. The default pool cannot be locked, so only the
  // description and level count are checked.
  EXPECT_EQ(cube->GetLevelCount(), 3u);
  cube->Release();

  const std::vector<uint8_t> flat = MakeDds(D3DRTYPE_TEXTURE, 4, 1, 1);
  // The pointer starts as a nonnull dummy so that the null check below proves the failing call
  // wrote to it. It must never be released.
  cube = reinterpret_cast<IDirect3DCubeTexture9*>(1);
  EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device_, flat.data(), UINT(flat.size()), &cube), D3DXERR_INVALIDDATA);
  EXPECT_EQ(cube, nullptr);
  // A file that cannot be found gives the same error as one with unusable contents.
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device_, "no-such-file.dds", &cube), D3DXERR_INVALIDDATA);

  // A cube map file with five faces (no -Z): refused as no image at all,
  // for a cube texture, a 2-D texture and the image information alike.
  std::vector<uint8_t> partial = MakeDds(D3DRTYPE_CUBETEXTURE, 4, 1, 1);
  // A DDS file starts with a 4-byte magic number, and the second capabilities word lies 108 bytes
  // into the header after it, so at byte 112 of the file.
  constexpr size_t kCaps2 = 4 + 108;
  uint32_t caps2 = 0;
  std::memcpy(&caps2, partial.data() + kCaps2, 4);
  // This guards the patch below: if the word were not where kCaps2 says, the test would stop here
  // instead of altering some other field.
  ASSERT_EQ(caps2, 0x200u | 0xfc00u);  // a cube map of all six faces
  // 0x200 marks a cube map and 0xfc00 covers the six face bits. Clearing 0x8000, the -Z face,
  // leaves 0x7e00.
  const uint32_t fiveFaces = 0x200 | (0xfc00 & ~0x8000u);
  std::memcpy(partial.data() + kCaps2, &fiveFaces, 4);
  // The -Z face is stored last, and with one level it is 4 x 4 texels of 4 bytes, 64 bytes in all.
  // Cutting it off keeps the data in step with the flags, so the refusal comes from the missing
  // face and not from a length mismatch.
  partial.resize(partial.size() - 4 * 4 * 4);
  EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device_, partial.data(), UINT(partial.size()), &cube),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(cube, nullptr);
  IDirect3DTexture9* flatTexture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, partial.data(), UINT(partial.size()), &flatTexture),
            D3DXERR_INVALIDDATA);
  D3DXIMAGE_INFO partialInfo;
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(partial.data(), UINT(partial.size()), &partialInfo), D3DXERR_INVALIDDATA);
}

// Volume textures: the file's slices and levels where they have the sizes
// asked for, the rest of the chain made with the mip filter, scaling with
// the filter, and any format and pool.
TEST_F(RealDevice, VolumeTexturesFromDdsFiles) {
  // Edge 4, depth 2 and two levels: texels 1 to 32 fill the top level, 33 to 36 the second. The
  // file therefore lacks the 1 x 1 x 1 level that a full chain needs.
  const std::vector<uint8_t> file = MakeDds(D3DRTYPE_VOLUMETEXTURE, 4, 2, 2);
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device_, file.data(), UINT(file.size()), &volume), D3D_OK);
  EXPECT_EQ(volume->GetLevelCount(), 3u);  // 4 x 4 x 2, 2 x 2 x 1, 1 x 1 x 1
  D3DVOLUME_DESC desc;
  volume->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Depth, 2u);
  D3DLOCKED_BOX box;
  ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const uint8_t*>(box.pBits)[0], 1);
  // A slice holds 4 x 4 = 16 texels, so the second one starts with number 17.
  EXPECT_EQ(static_cast<const uint8_t*>(box.pBits)[box.SlicePitch], 17);  // the second slice
  volume->UnlockBox(0);
  ASSERT_EQ(volume->LockBox(1, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const uint8_t*>(box.pBits)[0], 33);
  volume->UnlockBox(1);
  // The last level is the box average of the file's second: 33 to 36.
  ASSERT_EQ(volume->LockBox(2, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The average of 33, 34, 35 and 36 is 34.5, which a byte cannot hold. The tolerance accepts
  // rounding to either 34 or 35.
  EXPECT_NEAR(static_cast<const uint8_t*>(box.pBits)[0], 34.5, 0.51);
  volume->UnlockBox(2);
  volume->Release();

  // One level only, in system memory. The size stays that of the file, and X8R8G8B8 keeps blue in
  // the first byte as A8R8G8B8 does, so the texel numbers survive the conversion.
  ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_X8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                      nullptr, &volume),
            D3D_OK);
  volume->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const uint8_t*>(box.pBits)[box.SlicePitch], 17);
  volume->UnlockBox(0);
  EXPECT_EQ(volume->GetLevelCount(), 1u);
  volume->Release();

  // Scaled up with the point filter: each texel and slice twice.
  ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), 8, 8, 4, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_DEFAULT,
                                                      0, nullptr, nullptr, &volume),
            D3D_OK);
  volume->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Depth, 4u);
  ASSERT_EQ(volume->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* bits = static_cast<const uint8_t*>(box.pBits);
  // Texels are 4 bytes, so bits[4] is texel 1, a repeat of source texel 0, and bits[8] is texel 2,
  // from source texel 1. Row 2 comes from source row 1, which starts with 5. Slice 1 repeats
  // source slice 0, and slice 2 comes from source slice 1, which starts with 17.
  EXPECT_EQ(bits[4], 1);
  EXPECT_EQ(bits[2 * 4], 2);
  EXPECT_EQ(bits[2 * box.RowPitch], 5);
  EXPECT_EQ(bits[box.SlicePitch], 1);
  EXPECT_EQ(bits[2 * box.SlicePitch], 17);
  volume->UnlockBox(0);
  volume->Release();

  // A file of one level: the chain made with the mip filter asked for, into
  // the default pool (filled through a system-memory copy).
  const std::vector<uint8_t> single = MakeDds(D3DRTYPE_VOLUMETEXTURE, 4, 2, 1);
  // Level 1's first texel covers texels 1, 2, 5, 6 and 17, 18, 21, 22; with
  // no mip filter it is not made.
  const struct {
    DWORD mipFilter;
    // The box filter averages the eight texels: 92 / 8 = 11.5, rounded either way. The point
    // filter takes the texel at 1, 1, 1 of the block, number 1 + 1 + 4 + 16 = 22. Without a filter
    // the level still exists but reads as zero.
    double first, tolerance;
  } kChains[] = {{D3DX_FILTER_BOX, 11.5, 0.51}, {D3DX_FILTER_POINT, 22, 0}, {D3DX_FILTER_NONE, 0, 0}};
  for (const auto& c : kChains) {
    // Adds the filter value to a failure message, since the three rounds share the same checks.
    SCOPED_TRACE(c.mipFilter);
    const DWORD mipFilter = c.mipFilter;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device_, single.data(), UINT(single.size()), D3DX_DEFAULT,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                        D3DPOOL_MANAGED, D3DX_DEFAULT, mipFilter, 0, nullptr, nullptr,
                                                        &volume),
              D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 3u);
    ASSERT_EQ(volume->LockBox(1, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_NEAR(static_cast<const uint8_t*>(box.pBits)[0], c.first, c.tolerance);
    volume->UnlockBox(1);
    volume->Release();
  }
  ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device_, single.data(), UINT(single.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      &volume),
            D3D_OK);
  // Level 2 is the end of the chain. The description is all that can be read here, as default-pool
  // volumes cannot be locked.
  volume->GetLevelDesc(2, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Width, 1u);
  volume->Release();
}

namespace {

// Red across, green down, blue the texel's width, alpha 1.
VOID WINAPI Gradient(D3DXVECTOR4* out, const D3DXVECTOR2* at, const D3DXVECTOR2* size, LPVOID data) {
  // The data pointer must point to an int; it counts the calls across all levels.
  ++*static_cast<int*>(data);
  *out = D3DXVECTOR4(at->x, at->y, size->x, 1);
}

}  // namespace

// The float format stores the function's results without 8-bit rounding, so the coordinates it
// receives can be checked closely. They are texel centres scaled to the range 0 to 1, and the size
// argument is that of one texel on the level being filled.
TEST_F(RealDevice, FillTextureCallsTheFunctionForEveryTexelOfEveryLevel) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 4, 2, 0, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  int calls = 0;
  ASSERT_EQ(D3DXFillTexture(texture, Gradient, &calls), D3D_OK);
  // The levels are 4 x 2, 2 x 1 and 1 x 1.
  EXPECT_EQ(calls, 8 + 2 + 1);
  const std::vector<Color> top = Texels(texture, 0);
  // Column 1 of 4 has its centre at 1.5 / 4 = 0.375. Row 1 of 2, one row of four texels further
  // on, is at 1.5 / 2 = 0.75. Blue is the texel width, 1 / 4.
  EXPECT_FLOAT_EQ(top[1].r, 0.375f);
  EXPECT_FLOAT_EQ(top[4 + 1].g, 0.75f);
  EXPECT_FLOAT_EQ(top[0].b, 0.25f);
  const std::vector<Color> last = Texels(texture, 2);
  // The last level is one texel: its centre is 0.5 and its width is the whole texture, 1.
  EXPECT_FLOAT_EQ(last[0].r, 0.5f);
  EXPECT_FLOAT_EQ(last[0].b, 1.0f);
  EXPECT_EQ(D3DXFillTexture(texture, nullptr, nullptr), D3DERR_INVALIDCALL);
  texture->Release();
}

// Images in the program's resources: RCDATA (any image file) and BITMAP
// statements of a resource script, by name or number, in every form.
TEST_F(RealDevice, TexturesFromTheProgramsResources) {
  // The cube and volume files the script names are made here.
  const std::vector<uint8_t> cubeFile = MakeDds(D3DRTYPE_CUBETEXTURE, 4, 1, 3);
  const std::vector<uint8_t> volumeFile = MakeDds(D3DRTYPE_VOLUMETEXTURE, 4, 2, 2);
  // Both files must be registered before the IDR_CUBE and IDR_VOLUME calls further down, which
  // read them.
  winlin::resources::RegisterFile("textures", "cube.dds", cubeFile.data(), cubeFile.size());
  winlin::resources::RegisterFile("textures", "volume.dds", volumeFile.data(), volumeFile.size());

  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info = {};
  // A null module means the program itself. The resource is named by number here, and by the
  // equivalent string "#101" in the next call.
  ASSERT_EQ(D3DXCreateTextureFromResourceA(device_, nullptr, MAKEINTRESOURCEA(101), &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 4u);  // the DDS file's own chain
  texture->Release();
  ASSERT_EQ(D3DXCreateTextureFromResourceExW(device_, nullptr, L"#101", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                             D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                             nullptr, &texture),
            D3D_OK);
  // The information describes the source image, so it still says DDS although the texture was
  // converted to X8R8G8B8 with a single level.
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  texture->Release();
  // A BITMAP resource; the name in any case.
  ASSERT_EQ(D3DXCreateTextureFromResourceExA(device_, nullptr, "idb_picture", D3DX_DEFAULT_NONPOW2,
                                             D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                             D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &texture),
            D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  EXPECT_TRUE(MatchesPattern(Texels(texture, 0), "rgb", 0.5f / 255));
  texture->Release();
  ASSERT_EQ(D3DXCreateTextureFromResourceW(device_, nullptr, L"IDR_PNG", &texture), D3D_OK);
  texture->Release();

  ASSERT_EQ(D3DXGetImageInfoFromResourceA(nullptr, "IDR_PNG", &info), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  EXPECT_EQ(info.Width, kWidth);
  ASSERT_EQ(D3DXGetImageInfoFromResourceW(nullptr, L"IDB_PICTURE", &info), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  IDirect3DSurface9* surface = nullptr;
  // The surface has exactly the image's size, because D3DX_FILTER_NONE does not scale.
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
            D3D_OK);
  EXPECT_EQ(D3DXLoadSurfaceFromResourceA(surface, nullptr, nullptr, nullptr, "IDR_PNG", nullptr, D3DX_FILTER_NONE, 0,
                                         nullptr),
            D3D_OK);
  EXPECT_EQ(D3DXLoadSurfaceFromResourceW(surface, nullptr, nullptr, nullptr, L"IDR_NONE", nullptr, D3DX_FILTER_NONE, 0,
                                         nullptr),
            D3DXERR_INVALIDDATA);
  surface->Release();

  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromResourceA(device_, nullptr, "IDR_CUBE", &cube), D3D_OK);
  EXPECT_EQ(cube->GetLevelCount(), 3u);
  cube->Release();
  // An edge of 2 is asked for while the file has 4, so the faces are scaled down with the box
  // filter, and the chain is limited to one level.
  ASSERT_EQ(D3DXCreateCubeTextureFromResourceExW(device_, nullptr, L"IDR_CUBE", 2, 1, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                 &cube),
            D3D_OK);
  D3DSURFACE_DESC desc;
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 2u);
  cube->Release();
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(D3DXCreateVolumeTextureFromResourceW(device_, nullptr, L"IDR_VOLUME", &volume), D3D_OK);
  EXPECT_EQ(volume->GetLevelCount(), 3u);
  volume->Release();
  ASSERT_EQ(D3DXCreateVolumeTextureFromResourceExA(device_, nullptr, "IDR_VOLUME", D3DX_DEFAULT, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, nullptr, nullptr, &volume),
            D3D_OK);
  EXPECT_EQ(volume->GetLevelCount(), 1u);
  volume->Release();

  // A resource that is not there, or that is not an image of that kind.
  texture = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(D3DXCreateTextureFromResourceA(device_, nullptr, "IDR_NONE", &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(D3DXCreateTextureFromResourceW(device_, nullptr, MAKEINTRESOURCEW(999), &texture), D3DXERR_INVALIDDATA);
  // The PNG resource exists but is a flat image, so it gives the same error as a missing one.
  EXPECT_EQ(D3DXCreateCubeTextureFromResourceA(device_, nullptr, "IDR_PNG", &cube), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXCreateVolumeTextureFromResourceA(device_, nullptr, "IDR_NONE", &volume), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXGetImageInfoFromResourceA(nullptr, "IDR_NONE", &info), D3DXERR_INVALIDDATA);
  // A null device or a null name is a bad call and not bad data, hence the different error code.
  EXPECT_EQ(D3DXCreateTextureFromResourceA(nullptr, nullptr, "IDR_PNG", &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromResourceA(device_, nullptr, nullptr, &texture), D3DERR_INVALIDCALL);
}
