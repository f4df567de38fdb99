/*
 * Loads fixture images through the D3DX texture functions into a fake device, then checks the
 * size, level count, format, pool and texels that result, or the error code and message. Texels
 * are read back from the fake's memory, either as colours to compare with the fixture pattern or
 * as raw bytes for a DDS file. Tests steer the device by editing device_->caps and d3d_->formats
 * before a call, and an edit stays in force for the later calls of the same test, so the order of
 * steps matters. Format ranking and size rules are also tested directly, without loading a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <d3dx9.h>

#include "d3dx9/image/format_choice.h"
#include "fake_device.h"
#include "image_test_util.h"

using namespace image_test;

namespace {

// Gives the loading tests a way to see texels, whatever format the loader picked: a level is
// decoded to floating-point colours, so one pattern check serves 32-bit, 16-bit and 4-bit textures
// alike.
class TextureFiles : public fake::DeviceTest {
 protected:
  // Level `i` of the last texture as colours.
  std::vector<Color> LevelColours(IDirect3DTexture9* texture, UINT i) {
    // The cast holds because textures here are made by the fake device. It reaches the level's
    // memory directly, so a default-pool texture can be read too.
    auto& s = static_cast<fake::Texture*>(texture)->level(i);
    const D3DSURFACE_DESC& d = s.desc();
    std::vector<Color> out(static_cast<size_t>(d.Width) * d.Height);
    // The pitch is measured as the distance between two rows, since a surface may pad its rows.
    // Row(1) is asked for even on a 1 x 1 level, so the fake has to give an address there as well.
    const uint32_t pitch = static_cast<uint32_t>(s.Row(1) - s.Row(0));
    // No palette is passed, so this suits formats that carry their own colours. The result is
    // packed without padding: texel (x, y) is at y * Width + x.
    winlin::pixels::DecodeImage(d.Format, s.Row(0), pitch, d.Width, d.Height, nullptr, out.data());
    return out;
  }

};

TEST_F(TextureFiles, DefaultsGiveTheFileFormatAFullBoxFilteredChainAndTheManagedPool) {
  // Windows separators and another case than the file's.
  const std::string name = std::string(FIXTURES_DIR) + "\\IMAGE\\Rgba.PNG";
  IDirect3DTexture9* texture = nullptr;
  // The fixture is image/rgba.png, so on a case-sensitive file system this succeeds only if the
  // loader turns backslashes into slashes and matches names without regard to case.
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, name.c_str(), &texture), S_OK);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->GetLevelCount(), 4u);  // 8x6, 4x3, 2x1, 1x1
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 6u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // Half an 8-bit step: the top level has the file's own size and format, so nothing beyond float
  // rounding should differ.
  EXPECT_TRUE(MatchesPattern(LevelColours(texture, 0), "rgba", 0.5f / 255));
  // Level 1 texel (1, 1) is the box average of texels (2..3, 2..3).
  const std::vector<Color> level1 = LevelColours(texture, 1);
  // Sums a quarter of each of the four texels. In 8-bit units red is (64 + 96) / 2 = 80, green (72
  // + 108) / 2 = 90 and alpha (183 + 147) / 2 = 165.
  Color expected = {0, 0, 0, 0};
  for (uint32_t y = 2; y < 4; ++y)
    for (uint32_t x = 2; x < 4; ++x) {
      const Color t = Texel(x, y);
      expected = {expected.r + t.r / 4, expected.g + t.g / 4, expected.b + t.b / 4, expected.a + t.a / 4};
    }
  // Level 1 is 4 texels wide, so texel (1, 1) is at index 5. Half a step allows for storing the
  // average in 8 bits.
  EXPECT_NEAR(level1[1 * 4 + 1].r, expected.r, 0.5f / 255);
  EXPECT_NEAR(level1[1 * 4 + 1].g, expected.g, 0.5f / 255);
  EXPECT_NEAR(level1[1 * 4 + 1].a, expected.a, 0.5f / 255);
  // The last level is the average of everything above it.
  EXPECT_GT(LevelColours(texture, 3)[0].r, 0.3f);
  // A level still locked would mean the loader skipped an unlock after writing or filtering it.
  for (UINT i = 0; i < 4; ++i) EXPECT_FALSE(static_cast<fake::Texture*>(texture)->level(i).locked());
  texture->Release();
}

TEST_F(TextureFiles, FormatsFallBackToTheNearestTheDeviceTakes) {
  struct Case {
    const char* file;
    D3DFORMAT expected;
  };
  const Case cases[] = {
      {"rgb24.bmp", D3DFMT_X8R8G8B8},   // no 24-bit textures
      {"palette8.bmp", D3DFMT_X8R8G8B8},  // palettes become 32-bit
      {"grey.png", D3DFMT_L8},
      {"dxt5_mips.dds", D3DFMT_DXT5},
      {"rgb565.bmp", D3DFMT_R5G6B5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, FixturePath(c.file).c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                           0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                           nullptr, &texture),
              S_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.expected);
    // The info describes the image in the file, not the texture, so it need not equal the expected
    // format; it just has to be a known one.
    EXPECT_NE(info.Format, D3DFMT_UNKNOWN);
    texture->Release();
  }
  // Without A8R8G8B8, an image with alpha keeps its alpha in A4R4G4B4.
  d3d_->formats.erase(D3DFMT_A8R8G8B8);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgba.png").c_str(), &texture), S_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  // A 4-bit step is 255 / 15 = 17 in 8-bit units. Dithering may move a value by up to a whole step
  // rather than half of one, and the extra 0.5 covers rounding.
  EXPECT_TRUE(MatchesPattern(LevelColours(texture, 0), "rgba", 17.5f / 255));  // within a 4-bit step, dithered
  texture->Release();

  // The ranking itself.
  auto only = [](std::set<D3DFORMAT> s) { return [s](D3DFORMAT f) { return s.count(f) > 0; }; };
  using winlin::image::NearestFormat;
  // The predicate stands in for the device. A source without alpha prefers X8R8G8B8 to A8R8G8B8,
  // although both hold its colours exactly.
  EXPECT_EQ(NearestFormat(D3DFMT_R8G8B8, only({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})), D3DFMT_X8R8G8B8);
  // Grey goes to 32 bits because R5G6B5 would lose some of its 8 bits.
  EXPECT_EQ(NearestFormat(D3DFMT_L8, only({D3DFMT_A8R8G8B8, D3DFMT_R5G6B5})), D3DFMT_A8R8G8B8);
  EXPECT_EQ(NearestFormat(D3DFMT_A8L8, only({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8})), D3DFMT_A8R8G8B8);
  // Dropping to DXT1 would reduce the alpha to one bit, so the uncompressed format wins.
  EXPECT_EQ(NearestFormat(D3DFMT_DXT5, only({D3DFMT_DXT1, D3DFMT_A8R8G8B8})), D3DFMT_A8R8G8B8);
  EXPECT_EQ(NearestFormat(D3DFMT_X8R8G8B8, only({D3DFMT_DXT1})), D3DFMT_UNKNOWN);  // never compressed on the way
  // Both candidates have 16 bits, but a float source stays float: L16 cannot hold values outside 0
  // to 1.
  EXPECT_EQ(NearestFormat(D3DFMT_R32F, only({D3DFMT_R16F, D3DFMT_L16})), D3DFMT_R16F);
}

TEST_F(TextureFiles, DdsLevelsAreCopiedBitForBit) {
  const std::vector<uint8_t> file = ReadFixture("dxt5_mips.dds");
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), static_cast<UINT>(file.size()), &texture), S_OK);
  ASSERT_EQ(texture->GetLevelCount(), 4u);
  // Pixel data starts after the 4-byte magic number and the 124-byte DDS header.
  size_t offset = 128;
  // Levels follow each other without gaps. At 16 bytes a block, the 8 x 8 level takes two rows of
  // 32 bytes and the smaller ones a single block each, so they start at 128, 192, 208 and 224.
  for (UINT i = 0; i < 4; ++i) {
    auto& level = static_cast<fake::Texture*>(texture)->level(i);
    const uint32_t bytes = winlin::pixels::RowPitch(D3DFMT_DXT5, level.desc().Width);
    // For a compressed format a row is a row of blocks, four texels high. Rows are compared one at
    // a time because the surface's pitch may differ from the file's.
    for (UINT row = 0; row < winlin::pixels::RowCount(D3DFMT_DXT5, level.desc().Height); ++row) {
      EXPECT_EQ(std::memcmp(level.Row(row), &file[offset], bytes), 0) << "level " << i << " row " << row;
      offset += bytes;
    }
  }
  texture->Release();
  // Skipping the top level of the file.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_SKIP_DDS_MIP_LEVELS(1, D3DX_DEFAULT), 0, nullptr,
                                                nullptr, &texture),
            S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  // The width shows which level was dropped: the texture now starts at the file's 4 x 4 level, not
  // at the 8 x 8 one.
  EXPECT_EQ(desc.Width, 4u);
  texture->Release();
}

TEST_F(TextureFiles, SizesFollowTheDeviceAndTheArguments) {
  // A device that needs powers of two: 8 x 6 becomes 8 x 8.
  device_->caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgb.png").c_str(), &texture), S_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 8u);
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  // Stretched in height only: the left column keeps red 0 and blue 255.
  const std::vector<Color> c = LevelColours(texture, 0);
  // Index 8 * 4 is the first texel of row 4. Red and blue vary with x alone, so stretching the
  // height must leave them unchanged.
  EXPECT_NEAR(c[8 * 4].r, 0.0f, 0.5f / 255);
  EXPECT_NEAR(c[8 * 4].b, 1.0f, 0.5f / 255);
  texture->Release();

  // No mipmaps on this device: one level whatever is asked.
  device_->caps.TextureCaps = 0;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgb.png").c_str(), &texture), S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  texture->Release();

  // An explicit size, level count and format, in the default pool: filled
  // through a system-memory copy.
  device_->caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
  // Taken before the call, so that the difference counts this load alone.
  const int updates = device_->updates;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, FixturePath("rgba.png").c_str(), 4, 3, 2, 0, D3DFMT_R5G6B5,
                                         D3DPOOL_DEFAULT, D3DX_FILTER_POINT, D3DX_FILTER_POINT, 0, nullptr, nullptr,
                                         &texture),
            S_OK);
  // One update has to carry both levels.
  EXPECT_EQ(device_->updates, updates + 1);
  EXPECT_EQ(texture->GetLevelCount(), 2u);
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  // Point sampling halves: texel (x, y) comes from (2x + 1, 2y + 1).
  const std::vector<Color> point = LevelColours(texture, 0);
  // Texel (1, 1) takes red 96 and green 108 from (3, 3). The tolerances are half a step of the
  // stored depth plus a little: 255 / 31 / 2 is about 4.1 for 5-bit red, 255 / 63 / 2 about 2.0
  // for 6-bit green.
  EXPECT_NEAR(point[4 + 1].r, Texel(3, 3).r, 4.5f / 255);
  EXPECT_NEAR(point[4 + 1].g, Texel(3, 3).g, 2.5f / 255);
  texture->Release();
}

TEST_F(TextureFiles, ColorKeyMakesTransparentBlack) {
  IDirect3DTexture9* texture = nullptr;
  // Texel (0, 0) of the pattern is opaque blue.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, FixturePath("rgb.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFF0000FF,
                                         nullptr, nullptr, &texture),
            S_OK);
  const std::vector<Color> c = LevelColours(texture, 0);
  // The key 0xFF0000FF is opaque blue in A, R, G, B order. The file has no alpha, so the texture
  // is requested as A8R8G8B8 to have somewhere to record the transparency.
  EXPECT_EQ(c[0].a, 0.0f);
  EXPECT_EQ(c[0].b, 0.0f);
  // The neighbour has red 32 and blue 225, close to the key but not equal, so it must stay opaque.
  EXPECT_EQ(c[1].a, 1.0f);
  texture->Release();
}

TEST_F(TextureFiles, BrokenFilesFailWithAMessageAndLeaveNothing) {
  std::vector<uint8_t> png = ReadFixture("rgba.png");
  // Half a PNG still begins with the PNG signature, so the type is recognised and the missing data
  // has to cause the failure.
  png.resize(png.size() / 2);
  struct Case {
    const char* what;
    std::function<HRESULT(IDirect3DTexture9**)> call;
    HRESULT expected;
  };
  // Kept in a named string because the lambdas below capture it by reference and run later, in the
  // loop.
  const std::string missing = FixturePath("no_such_file.png");
  const Case cases[] = {
      {"missing file", [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromFileA(device_, missing.c_str(), t); },
       D3DXERR_INVALIDDATA},
      {"truncated PNG",
       [&](IDirect3DTexture9** t) {
         return D3DXCreateTextureFromFileInMemory(device_, png.data(), static_cast<UINT>(png.size()), t);
       },
       D3DXERR_INVALIDDATA},
      {"no device",
       [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromFileA(nullptr, FixturePath("rgb.png").c_str(), t); },
       D3DERR_INVALIDCALL},
      {"no data", [&](IDirect3DTexture9** t) { return D3DXCreateTextureFromFileInMemory(device_, nullptr, 10, t); },
       D3DERR_INVALIDCALL},
      {"unknown filter",
       [&](IDirect3DTexture9** t) {
         // The D3DX filters run from D3DX_FILTER_NONE, 1, to D3DX_FILTER_BOX, 5, so 9 names none
         // of them.
         return D3DXCreateTextureFromFileExA(device_, FixturePath("rgb.png").c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                             D3DPOOL_MANAGED, 9, D3DX_DEFAULT, 0, nullptr, nullptr, t);
       },
       D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    // A non-null marker that is never dereferenced: finding nullptr afterwards proves that the
    // failed call itself cleared the pointer.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(&texture), c.expected) << c.what;
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(texture, nullptr) << c.what;
    // A message is required for bad files; for wrong arguments just the code is checked. The
    // searched prefix fits both the file and the memory functions.
    if (c.expected == D3DXERR_INVALIDDATA) {
      EXPECT_NE(output.find("D3DX: D3DXCreateTexture"), std::string::npos) << output;
    }
  }
  ::testing::internal::CaptureStderr();
  // No result is checked here: the call must simply survive a null result pointer together with a
  // missing file.
  D3DXCreateTextureFromFileA(device_, missing.c_str(), nullptr);
  D3DXIMAGE_INFO info;
  EXPECT_EQ(D3DXGetImageInfoFromFileA(missing.c_str(), &info), D3DXERR_INVALIDDATA);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("no_such_file.png: file not found"), std::string::npos) << output;
  // A device that cannot make the texture: its code comes back.
  d3d_->formats.clear();
  IDirect3DTexture9* texture = nullptr;
  ::testing::internal::CaptureStderr();
  // The file itself is good, so the error must be the device's own and not D3DXERR_INVALIDDATA.
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, FixturePath("rgb.png").c_str(), &texture), D3DERR_NOTAVAILABLE);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureFiles, ImageInfoFromFileAndMemory) {
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileA(FixturePath("argb_mips.dds").c_str(), &info), S_OK);
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.Height, 8u);
  EXPECT_EQ(info.MipLevels, 4u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  const std::vector<uint8_t> jpg = ReadFixture("progressive.jpg");
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(jpg.data(), static_cast<UINT>(jpg.size()), &info), S_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
  // The data is valid and only the result pointer is null, which makes this a wrong call rather
  // than bad data.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(jpg.data(), static_cast<UINT>(jpg.size()), nullptr), D3DERR_INVALIDCALL);
}

}  // namespace

namespace {

// D3DXCheckTextureRequirements: 0 stands for 1, a default follows the
// other size (256 when both are), then the device rounds and clamps.
class Requirements : public fake::DeviceTest {};

TEST_F(Requirements, ZeroAndDefaultSizes) {
  struct Case {
    UINT width, height;
    DWORD textureCaps;
    UINT wantWidth, wantHeight;
  };
  const UINT d = D3DX_DEFAULT;
  // For {0, d} the zero becomes 1 first and the default then follows it, giving 1 x 1 and not 256.
  // With powers of two, 5 x 3 rounds up to 8 x 4, and a square-only device raises the shorter side
  // to 8. The 9000 is cut to the fake's largest width, 4096.
  const Case cases[] = {
      {0, 0, 0, 1, 1},          {0, 5, 0, 1, 5},          {d, d, 0, 256, 256},
      {d, 12, 0, 12, 12},       {40, d, 0, 40, 40},       {0, d, 0, 1, 1},
      {5, 3, D3DPTEXTURECAPS_POW2, 8, 4},                  {5, 3, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 8, 8},
      {9000, 2, 0, 4096, 2},
  };
  for (const Case& c : cases) {
    device_->caps.TextureCaps = c.textureCaps | D3DPTEXTURECAPS_MIPMAP;
    // Copied afresh for each case, because the call writes the adjusted sizes back through these
    // pointers.
    UINT w = c.width, h = c.height, levels = 0;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, c.wantWidth) << c.width << " x " << c.height;
    EXPECT_EQ(h, c.wantHeight) << c.width << " x " << c.height;
  }
  // Without size pointers both are defaults; the level count follows the size.
  UINT levels = 0;
  ASSERT_EQ(D3DXCheckTextureRequirements(device_, nullptr, nullptr, &levels, 0, nullptr, D3DPOOL_MANAGED), S_OK);
  // 256 x 256 halves eight times to reach 1 x 1, which makes nine levels. This relies on the
  // mipmap capability that the loop's last case left set.
  EXPECT_EQ(levels, 9u);
  UINT w = 0, h = 0;
  levels = D3DX_DEFAULT;
  ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, &levels, 0, nullptr, D3DPOOL_MANAGED), S_OK);
  // D3DX_DEFAULT asks for a full chain just as 0 does, but sizes of 0 become 1 x 1, whose chain is
  // a single level.
  EXPECT_EQ(levels, 1u);
}

}  // namespace
