/*
 * Drives the D3DX surface functions against a fake Direct3D 9 device and checks the resulting
 * texels, result codes and messages. A typical test creates a surface, loads texels from memory, a
 * file or another surface, then decodes the stored bytes to float colours with Read, or looks at
 * the raw rows where exact bits matter. The small kQuad picture is the shared source, because its
 * four texels differ enough to show a swap, a shift or a lost alpha. Surfaces and buffers are
 * reference counted, so a test releases what it created once its checks are done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <d3dx9.h>

#include "fake_device.h"
#include "image_test_util.h"

using namespace image_test;

namespace {

class Surfaces : public fake::DeviceTest {
 protected:
  // The cast relies on the fixture's device handing out fake::Surface objects; it gives tests
  // direct access to the stored rows without locking. The caller owns the returned reference and
  // has to release it.
  fake::Surface* NewSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL pool = D3DPOOL_SYSTEMMEM) {
    IDirect3DSurface9* s = nullptr;
    device_->CreateOffscreenPlainSurface(w, h, f, pool, &s, nullptr);
    return static_cast<fake::Surface*>(s);
  }
  // Decodes the whole surface into a row-major vector, so texel (x, y) is found at index y * width
  // + x. Tests in this fixture use that indexing with the width written out.
  static std::vector<Color> Read(fake::Surface* s) {
    const D3DSURFACE_DESC& d = s->desc();
    std::vector<Color> out(static_cast<size_t>(d.Width) * d.Height);
    // The pitch is measured as the distance between two stored rows instead of being computed from
    // the width, so it holds for block-compressed formats too, where a row is a row of blocks.
    winlin::pixels::DecodeImage(d.Format, s->Row(0), static_cast<uint32_t>(s->Row(1) - s->Row(0)), d.Width, d.Height,
                                nullptr, out.data());
    return out;
  }
};

// 2 x 2 A8R8G8B8 in memory: red, green / blue, half-transparent white.
const uint32_t kQuad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
// Right and bottom are exclusive, as in Win32 rectangles, so this covers exactly the four texels
// of kQuad. A row is 2 * 4 = 8 bytes, which is the pitch passed along with it.
const RECT kQuadRect = {0, 0, 2, 2};

TEST_F(Surfaces, LoadFromMemoryConvertsIntoTheRectangle) {
  // R5G6B5 has fewer bits than the source, but channels that are fully off or fully on survive the
  // conversion exactly. That is why the colour checks below can use equality.
  fake::Surface* s = NewSurface(4, 4, D3DFMT_R5G6B5);
  // Fill with white first: texels outside the rectangle must keep it.
  const uint32_t white[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const RECT whole = {0, 0, 4, 4};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, white, D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  // The rectangle is 2 x 2 like the source, so D3DX_FILTER_NONE copies texel for texel: kQuad (0,
  // 0) lands on (1, 1) and kQuad (1, 1) on (2, 2).
  const RECT dest = {1, 1, 3, 3};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, &dest, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  std::vector<Color> c = Read(s);
  EXPECT_EQ(c[0].g, 1.0f);           // untouched white
  EXPECT_EQ(c[1 * 4 + 1].r, 1.0f);   // red
  EXPECT_EQ(c[1 * 4 + 1].g, 0.0f);
  EXPECT_EQ(c[1 * 4 + 2].g, 1.0f);   // green
  EXPECT_EQ(c[2 * 4 + 1].b, 1.0f);   // blue
  EXPECT_EQ(c[3 * 4 + 3].r, 1.0f);   // untouched
  s->Release();

  // Point filter doubles each texel; luminance of the colours.
  s = NewSurface(4, 4, D3DFMT_L8);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_POINT, 0),
            S_OK);
  // The products are 54.19, 182.43 and 18.39, and the stored bytes are the nearest integers.
  // Columns 0 and 1 both come from the red texel, column 2 from the green one, and row 3 from the
  // blue one below.
  EXPECT_EQ(s->Row(0)[0], 54);  // 0.2125 * 255
  EXPECT_EQ(s->Row(0)[1], 54);
  EXPECT_EQ(s->Row(0)[2], 182);  // 0.7154 * 255
  EXPECT_EQ(s->Row(3)[0], 18);   // 0.0721 * 255
  s->Release();

  // Without scaling a larger destination gets transparent black around the picture.
  s = NewSurface(3, 3, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  uint32_t corner;
  // At 4 bytes a texel, offset 8 in row 2 is texel (2, 2), just outside the 2 x 2 picture. With a
  // null destination rectangle the whole surface is the target, so the uncovered part is cleared,
  // unlike the white border above, which lay outside an explicit rectangle.
  std::memcpy(&corner, s->Row(2) + 8, 4);
  EXPECT_EQ(corner, 0u);
  std::memcpy(&corner, s->Row(1) + 4, 4);
  EXPECT_EQ(corner, 0x80FFFFFFu);
  s->Release();

  // Bad arguments.
  s = NewSurface(2, 2, D3DFMT_A8R8G8B8);
  ::testing::internal::CaptureStderr();
  // Memory carries no size of its own, so a null source rectangle is refused and not taken to mean
  // the whole picture.
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, nullptr, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 4, nullptr, &kQuadRect,
                                      D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);  // pitch too short for the rows
  // A depth-stencil format holds no colours to convert from, so it is refused as a source.
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_D24S8, 8, nullptr, &kQuadRect, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  // Right and bottom of 3 reach past the 2 x 2 surface. The call has to fail and not clip the
  // rectangle.
  const RECT outside = {1, 1, 3, 3};
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, &outside, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect, 77, 0),
            D3DERR_INVALIDCALL);
  // One capture spans all the failing calls above, so this shows that the function's name was
  // reported at least once, not once per call.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("D3DXLoadSurfaceFromMemory"), std::string::npos);
  s->Release();
}

TEST_F(Surfaces, LinearAndBoxFiltersAndWrapping) {
  // A 2 x 1 black-white strip scaled to 4 x 1.
  const uint32_t strip[2] = {0xFF000000, 0xFFFFFFFF};
  // The source is one row high and the destination too, so filtering acts along x alone and the
  // expected values can be worked out by hand.
  const RECT r = {0, 0, 2, 1};
  fake::Surface* s = NewSurface(4, 1, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, strip, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_LINEAR, 0),
            S_OK);
  // Centres at 0.25, 0.75, 1.25, 1.75 source texels; off the edges they wrap.
  std::vector<Color> c = Read(s);
  // Source texel centres lie at 0.5 and 1.5. A sample at 0.25 is a quarter texel left of the black
  // centre, so it takes 0.75 black and 0.25 of the wrapped neighbour, white: 0.25. The sample at
  // 1.75 mirrors this with 0.75 white and 0.25 black.
  EXPECT_NEAR(c[0].r, 0.25f, 1.0f / 255);
  EXPECT_NEAR(c[1].r, 0.25f, 1.0f / 255);
  EXPECT_NEAR(c[2].r, 0.75f, 1.0f / 255);
  EXPECT_NEAR(c[3].r, 0.75f, 1.0f / 255);
  // Mirrored edges repeat the edge texel instead.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, strip, D3DFMT_A8R8G8B8, 8, nullptr, &r,
                                      D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, 0),
            S_OK);
  c = Read(s);
  // The neighbour beyond the left edge is now black itself, so the first sample stays pure black
  // and the last pure white. The sample at 0.75 lies between the two centres and keeps its 0.25.
  EXPECT_EQ(c[0].r, 0.0f);
  EXPECT_NEAR(c[1].r, 0.25f, 1.0f / 255);
  EXPECT_EQ(c[3].r, 1.0f);
  s->Release();
  // Box halving averages 2 x 2.
  s = NewSurface(1, 1, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_BOX, 0),
            S_OK);
  c = Read(s);
  // Red is 1, 0, 0, 1 over the four texels and averages to 0.5; green does the same. Colour is
  // averaged without regard to alpha: weighting by it would give about 0.43 and fall outside the
  // tolerance. Alpha itself is (3 + 0.502) / 4, about 0.876.
  EXPECT_NEAR(c[0].r, 0.5f, 1.0f / 255);
  EXPECT_NEAR(c[0].g, 0.5f, 1.0f / 255);
  EXPECT_NEAR(c[0].a, (3 + 128 / 255.0f) / 4, 1.0f / 255);
  s->Release();
}

TEST_F(Surfaces, DitheringSpreadsRoundingIntoAPattern) {
  // A grey half-way between two 5-bit steps, and one exactly on a step.
  const float between = 15.5f / 31, onStep = 16.0f / 31;
  for (float value : {between, onStep}) {
    std::vector<float> grey(16 * 4, value);
    // Four floats make a texel, so every fourth float from index 3 is an alpha. Setting it to 1
    // leaves an opaque grey.
    for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 1.0f;
    const RECT r = {0, 0, 4, 4};
    fake::Surface* plain = NewSurface(4, 4, D3DFMT_R5G6B5);
    fake::Surface* dithered = NewSurface(4, 4, D3DFMT_R5G6B5);
    // A texel of four floats takes 16 bytes, hence a pitch of 64 for four texels. Both loads get
    // the same input and differ in the dither flag alone.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(plain, nullptr, nullptr, grey.data(), D3DFMT_A32B32G32R32F, 64, nullptr, &r,
                                        D3DX_FILTER_NONE, 0),
              S_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dithered, nullptr, nullptr, grey.data(), D3DFMT_A32B32G32R32F, 64, nullptr, &r,
                                        D3DX_FILTER_NONE | D3DX_FILTER_DITHER, 0),
              S_OK);
    // Each of the 16 texels adds a sixteenth of its red, so the sums are mean values that can be
    // compared with the grey put in.
    float plainSum = 0, ditheredSum = 0;
    for (const Color& c : Read(plain)) plainSum += c.r / 16;
    for (const Color& c : Read(dithered)) ditheredSum += c.r / 16;
    if (value == onStep) {
      EXPECT_EQ(ditheredSum, plainSum);  // nothing to spread
    } else {
      // Plain rounding sends all texels to the same level, and either level is about 0.016 away
      // from 0.5. The mean therefore has to miss the input by more than 0.01.
      EXPECT_GT(std::fabs(plainSum - value), 0.01f);
      // One texel on the wrong level moves the mean by 1 / (31 * 16), about 0.002. The tolerance
      // thus accepts a pattern that is two texels off an even split, but not three.
      EXPECT_NEAR(ditheredSum, value, 0.005f);  // half the texels up, half down
    }
    plain->Release();
    dithered->Release();
  }
}

TEST_F(Surfaces, LoadFromSurfaceAndFromFiles) {
  fake::Surface* a = NewSurface(2, 2, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(a, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  fake::Surface* b = NewSurface(2, 2, D3DFMT_A4R4G4B4);
  // Both rectangles are one texel wide and two high, so no scaling is needed. The right column of
  // the source, green above half-transparent white, goes to the left column of the destination.
  const RECT right = {1, 0, 2, 2};
  const RECT left = {0, 0, 1, 2};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(b, nullptr, &left, a, nullptr, &right, D3DX_FILTER_NONE, 0), S_OK);
  std::vector<Color> c = Read(b);
  EXPECT_EQ(c[0].g, 1.0f);  // green moved left
  // Alpha 0x80 is 128 / 255, which is 7.53 of the 15 steps that four bits offer, and rounds to 8.
  // Index 2 is texel (0, 1) of the two-wide surface.
  EXPECT_EQ(c[2].a, 8 / 15.0f);
  a->Release();
  b->Release();

  // From a file, with its information.
  fake::Surface* s = NewSurface(8, 6, D3DFMT_X8R8G8B8);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, FixturePath("rle32.tga").c_str(), nullptr, D3DX_DEFAULT, 0,
                                     &info),
            S_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  // X8R8G8B8 stores no alpha, so the comparison is limited to red, green and blue. Half an 8-bit
  // step leaves room for float rounding but not for a value that is one off.
  EXPECT_TRUE(MatchesPattern(Read(s), "rgb", 0.5f / 255));
  // A part of a file into a part of the surface.
  const RECT src = {2, 1, 4, 3};
  const RECT dst = {0, 0, 2, 2};
  const std::vector<uint8_t> bmp = ReadFixture("rgb24.bmp");
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, &dst, bmp.data(), static_cast<UINT>(bmp.size()), &src,
                                            D3DX_FILTER_NONE, 0, nullptr),
            S_OK);
  c = Read(s);
  // File texel (2, 1) arrives at surface (0, 0) and (3, 2) at (1, 1). The surface is 8 wide, hence
  // index 8 + 1 for the second.
  EXPECT_NEAR(c[0].r, Texel(2, 1).r, 0.5f / 255);
  EXPECT_NEAR(c[8 + 1].g, Texel(3, 2).g, 0.5f / 255);
  std::vector<uint8_t> broken = bmp;
  // The arguments are well formed and the size passed matches the shortened buffer, so the failure
  // has to come from the contents. That is why the code is D3DXERR_INVALIDDATA and not
  // D3DERR_INVALIDCALL.
  broken.resize(60);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, broken.data(), static_cast<UINT>(broken.size()),
                                            nullptr, D3DX_DEFAULT, 0, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("truncated"), std::string::npos);
  s->Release();
}

TEST_F(Surfaces, SavedFilesReadBack) {
  fake::Surface* s = NewSurface(8, 6, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, FixturePath("rgba.png").c_str(), nullptr, D3DX_FILTER_NONE, 0,
                                     nullptr),
            S_OK);
  const D3DXIMAGE_FILEFORMAT formats[] = {D3DXIFF_BMP, D3DXIFF_PNG, D3DXIFF_TGA, D3DXIFF_DDS,
                                          D3DXIFF_JPG, D3DXIFF_PPM, D3DXIFF_PFM, D3DXIFF_HDR};
  for (D3DXIMAGE_FILEFORMAT f : formats) {
    SCOPED_TRACE(f);
    LPD3DXBUFFER buffer = nullptr;
    ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, f, s, nullptr, nullptr), S_OK);
    D3DXIMAGE_INFO info;
    // The type is detected again from the bytes alone, so a writer that produced another format
    // than the one asked for is caught before its pixels are compared.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, f);
    EXPECT_EQ(info.Width, 8u);
    fake::Surface* back = NewSurface(8, 6, D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(back, nullptr, nullptr, buffer->GetBufferPointer(),
                                              buffer->GetBufferSize(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
              S_OK);
    // JPEG, PPM, PFM and Radiance HDR files carry no alpha channel, so alpha is left out of the
    // comparison for these four.
    const bool keepsAlpha = f != D3DXIFF_JPG && f != D3DXIFF_PPM && f != D3DXIFF_PFM && f != D3DXIFF_HDR;
    // JPEG is lossy and gets eight 8-bit steps. HDR shares one exponent among the three channels,
    // which costs precision in the darker ones, so it gets one and a half. The others have to come
    // back within rounding.
    const float tolerance = f == D3DXIFF_JPG ? 8.0f / 255 : f == D3DXIFF_HDR ? 1.5f / 255 : 0.5f / 255;
    EXPECT_TRUE(MatchesPattern(Read(back), keepsAlpha ? "rgba" : "rgb", tolerance));
    back->Release();
    buffer->Release();
  }
  // A rectangle to a file on disk.
  const std::string path = ::testing::TempDir() + "d3dxtex_part.bmp";
  // Exclusive edges make this 6 - 2 = 4 wide and 5 - 2 = 3 high, the size the saved file has to
  // report.
  const RECT part = {2, 2, 6, 5};
  ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, s, nullptr, &part), S_OK);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.Height, 3u);
  std::remove(path.c_str());
  ::testing::internal::CaptureStderr();
  // A path that cannot be opened and a format number outside the enumeration both end in
  // D3DERR_INVALIDCALL. The messages are captured to keep them out of the test log and are then
  // dropped.
  EXPECT_EQ(D3DXSaveSurfaceToFileA("/no/such/folder/x.bmp", D3DXIFF_BMP, s, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(42), s, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  ::testing::internal::GetCapturedStderr();
  s->Release();
}

TEST_F(Surfaces, TexturesSaveEveryLevelToDdsAndFilterTheirChains) {
  IDirect3DTexture9* texture = nullptr;
  // A level count of 0 asks for the full chain: 8, 4, 2 and 1 texels, four levels.
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
  ASSERT_EQ(texture->GetLevelCount(), 4u);
  IDirect3DSurface9* top = nullptr;
  texture->GetSurfaceLevel(0, &top);
  // The file is loaded into level 0 alone. The lower levels are filled by D3DXFilterTexture below,
  // so the checks judge its filtering and not mipmaps stored in the file.
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(top, nullptr, nullptr, FixturePath("argb_mips.dds").c_str(), nullptr,
                                     D3DX_FILTER_NONE, 0, nullptr),
            S_OK);
  top->Release();
  ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_DEFAULT), S_OK);
  // Level 2 (2 x 2) texel (0, 0) averages the top level's 4 x 4 corner.
  auto& level2 = static_cast<fake::Texture*>(texture)->level(2);
  Color sum = {0, 0, 0, 0};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) sum.g += Texel(x, y).g / 16;
  // A8R8G8B8 lies in memory as blue, green, red, alpha, so byte 1 is the green of texel (0, 0).
  EXPECT_NEAR(level2.Row(0)[1] / 255.0f, sum.g, 1.0f / 255);

  const std::string path = ::testing::TempDir() + "d3dxtex_chain.dds";
  ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr), S_OK);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
  EXPECT_EQ(info.MipLevels, 4u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  IDirect3DTexture9* again = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &again), S_OK);
  for (UINT i = 0; i < 4; ++i) {
    auto& x = static_cast<fake::Texture*>(texture)->level(i);
    auto& y = static_cast<fake::Texture*>(again)->level(i);
    // The first row of each level is compared byte for byte, which requires DDS to store the
    // texels unconverted. RowPitch limits the comparison to the bytes that hold texels.
    EXPECT_EQ(std::memcmp(x.Row(0), y.Row(0), winlin::pixels::RowPitch(D3DFMT_A8R8G8B8, x.desc().Width)), 0) << i;
  }
  again->Release();
  std::remove(path.c_str());
  // A colour file holds the top level.
  LPD3DXBUFFER png = nullptr;
  ASSERT_EQ(D3DXSaveTextureToFileInMemory(&png, D3DXIFF_PNG, texture, nullptr), S_OK);
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(png->GetBufferPointer(), png->GetBufferSize(), &info), S_OK);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  png->Release();

  ::testing::internal::CaptureStderr();
  // Valid levels run from 0 to 3, so source level 4 is one past the end. The next two calls change
  // one argument each: a filter value that is refused, and a null texture.
  EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 4, D3DX_DEFAULT), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 0, 12), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
  ::testing::internal::GetCapturedStderr();
  texture->Release();
}

TEST_F(Surfaces, CompressedSurfacesChangeOnlyTheBlocksTheRectangleTouches) {
  fake::Surface* s = NewSurface(8, 8, D3DFMT_DXT1);
  // A DXT1 block covers 4 x 4 texels in 8 bytes, so an 8 x 8 surface is stored as two rows of 16
  // bytes. The uniform filler makes a rewritten block easy to spot.
  for (UINT row = 0; row < 2; ++row) std::memset(s->Row(row), 0xAB, 16);  // two rows of two blocks
  const Color before = Read(s)[7 * 8 + 7];
  // Red into part of block (1, 1): that block holds two colours afterwards.
  const RECT dest = {4, 4, 6, 6};
  const RECT one = {0, 0, 1, 1};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, &dest, kQuad, D3DFMT_A8R8G8B8, 4, nullptr, &one,
                                      D3DX_FILTER_POINT, 0),
            S_OK);
  // These three blocks are compared as raw bytes, since decoding and encoding them again could
  // alter the bits even where the colours look the same.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s->Row(0)[i], 0xAB);      // block (0, 0)
    EXPECT_EQ(s->Row(0)[8 + i], 0xAB);  // block (1, 0)
    EXPECT_EQ(s->Row(1)[i], 0xAB);      // block (0, 1)
  }
  const std::vector<Color> c = Read(s);
  EXPECT_NEAR(c[4 * 8 + 4].r, 1.0f, 0.02f);
  EXPECT_NEAR(c[5 * 8 + 5].g, 0.0f, 0.02f);
  // Texel (7, 7) shares the block with the red but lies outside the rectangle. It has been through
  // another encoding, so it is compared with a tolerance and not exactly.
  EXPECT_NEAR(c[7 * 8 + 7].r, before.r, 0.02f);  // the rest of the block kept its colour
  EXPECT_NEAR(c[7 * 8 + 7].g, before.g, 0.02f);
  s->Release();
}

TEST_F(Surfaces, DefaultPoolWritesKeepTheRestOfTheSurface) {
  fake::Surface* s = NewSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  // The rows are written directly, bypassing the loader, so the surface has known contents before
  // the partial load. A write-back of the whole surface from a fresh copy would wipe out this
  // filler.
  for (UINT y = 0; y < 4; ++y) std::memset(s->Row(y), 0x11, 16);  // what the device already holds
  const RECT dest = {1, 1, 3, 3};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, &dest, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  uint32_t texel;
  std::memcpy(&texel, s->Row(0), 4);
  EXPECT_EQ(texel, 0x11111111u);  // outside the rectangle: untouched
  // Offset 12 in row 3 is texel (3, 3), the corner opposite to the one checked above, so both
  // sides of the rectangle are covered.
  std::memcpy(&texel, s->Row(3) + 12, 4);
  EXPECT_EQ(texel, 0x11111111u);
  std::memcpy(&texel, s->Row(1) + 4, 4);
  EXPECT_EQ(texel, 0xFFFF0000u);
  s->Release();
}

TEST_F(Surfaces, RenderTargetsAreReadThroughASystemMemoryCopy) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            S_OK);
  IDirect3DSurface9* surface = nullptr;
  target->GetSurfaceLevel(0, &surface);
  // Writing goes through UpdateSurface; reading through GetRenderTargetData.
  const int updates = device_->updates;
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, kQuad, D3DFMT_A8R8G8B8, 8, nullptr, &kQuadRect,
                                      D3DX_FILTER_NONE, 0),
            S_OK);
  EXPECT_EQ(device_->updates, updates + 1);
  LPD3DXBUFFER bmp = nullptr;
  ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&bmp, D3DXIFF_BMP, surface, nullptr, nullptr), S_OK);
  fake::Surface* back = NewSurface(2, 2, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(back, nullptr, nullptr, bmp->GetBufferPointer(), bmp->GetBufferSize(),
                                            nullptr, D3DX_FILTER_NONE, 0, nullptr),
            S_OK);
  uint32_t texel;
  // Offset 4 in row 1 is texel (1, 1), the half-transparent white. Finding 0x80 in its alpha shows
  // that the way through the render target and the BMP lost neither position nor alpha.
  std::memcpy(&texel, back->Row(1) + 4, 4);
  EXPECT_EQ(texel, 0x80FFFFFFu);
  back->Release();
  bmp->Release();
  // GetSurfaceLevel handed out a reference of its own, so the surface is released separately from
  // the texture it belongs to.
  surface->Release();
  target->Release();
}

}  // namespace
