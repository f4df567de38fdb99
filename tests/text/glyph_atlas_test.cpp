// The glyph atlas on the layer's device and GDI: texture sizes, the cells of
// the characters and the texels copied from the GDI bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/scene/recording_device.h"
#include "tests/scene/test_device.h"
#include "text/text_font.h"

namespace {

using scenetest::TestDevice;

// Texels as written: 0x0000 or white with a 4-bit alpha of 1 to 15.
std::vector<uint16_t> ReadAtlas(const CTextFont& font) {
  std::vector<uint16_t> texels;
  D3DLOCKED_RECT lr;
  if (FAILED(font.texture->LockRect(0, &lr, NULL, D3DLOCK_READONLY))) return texels;
  texels.resize((size_t)font.texWidth * font.texHeight);
  for (DWORD y = 0; y < font.texHeight; y++) {
    const uint16_t* row = (const uint16_t*)((const BYTE*)lr.pBits + (size_t)y * lr.Pitch);
    for (DWORD x = 0; x < font.texWidth; x++) texels[(size_t)y * font.texWidth + x] = row[x];
  }
  font.texture->UnlockRect(0);
  return texels;
}

TEST(GlyphAtlas, TextureSizeFollowsTheFontHeight) {
  TestDevice d;
  ASSERT_NE(d.device, nullptr);
  const struct {
    DWORD height;
    DWORD size;
  } cases[] = {{12, 256}, {15, 256}, {16, 512}, {30, 512}, {31, 1024}, {60, 1024}, {61, 2048}};
  for (const auto& c : cases) {
    CTextFont font("Arial", c.height, 0);
    ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK) << c.height;
    EXPECT_EQ(font.texWidth, c.size) << c.height;
    EXPECT_EQ(font.texHeight, c.size) << c.height;
    EXPECT_EQ(font.textScale, 1.0f);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(font.texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, c.size);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(font.texture->GetLevelCount(), 1u);
    font.DestroyDeviceResources();
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_EQ(font.device, nullptr);
  }
}

TEST(GlyphAtlas, CellsTouchInRowsWithMargins) {
  TestDevice d;
  ASSERT_NE(d.device, nullptr);
  CTextFont font("Arial", 12, FontBold);
  ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK);

  // The margin is 0.3 (in single precision) of the line height, rounded up.
  const float space[4] = {font.texCoords[0][0], font.texCoords[0][1], font.texCoords[0][2], font.texCoords[0][3]};
  double lineHeight = std::round((space[3] - space[1]) * font.texHeight);
  ASSERT_GT(lineHeight, 0);
  EXPECT_EQ(font.spacing, (DWORD)std::ceil(lineHeight * (double)0.3f));
  EXPECT_EQ(space[0], 0.0f);
  EXPECT_EQ(space[1], 0.0f);

  int rows = 1;
  for (int k = 33; k < 127; k++) {
    const float* cell = font.texCoords[k - 32];
    const float* prev = font.texCoords[k - 33];
    double width = (cell[2] - cell[0]) * font.texWidth;
    EXPECT_GE(width, 2.0 * font.spacing) << k;
    EXPECT_LE(cell[2], 1.0f) << k;
    if (cell[1] == prev[1]) {
      EXPECT_FLOAT_EQ(cell[0], prev[2]) << "cell " << k << " starts where " << k - 1 << " ends";
    } else {
      // A new row starts at the left edge, one texel below the row above.
      ++rows;
      EXPECT_EQ(cell[0], 0.0f) << k;
      EXPECT_FLOAT_EQ(cell[1], prev[3] + 1.0f / font.texHeight) << k;
    }
  }
  EXPECT_GT(rows, 1);
  // DEL has no glyph: its entry stays empty.
  for (int i = 0; i < 4; i++) EXPECT_EQ(font.texCoords[127 - 32][i], 0.0f);
}

TEST(GlyphAtlas, TexelsAreWhiteCoverageWithTransparentMargins) {
  TestDevice d;
  ASSERT_NE(d.device, nullptr);
  CTextFont font("Arial", 12, FontBold);
  ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK);
  std::vector<uint16_t> texels = ReadAtlas(font);
  ASSERT_FALSE(texels.empty());
  size_t inked = 0;
  for (uint16_t t : texels) {
    if (t == 0) continue;
    ++inked;
    ASSERT_EQ(t & 0x0FFF, 0x0FFF) << std::hex << t;
  }
  EXPECT_GT(inked, 200u);

  // The cell of 'H': ink inside its advance box, none in the margins.
  const float* cell = font.texCoords['H' - 32];
  DWORD x0 = (DWORD)std::lround(cell[0] * font.texWidth), x1 = (DWORD)std::lround(cell[2] * font.texWidth);
  DWORD y0 = (DWORD)std::lround(cell[1] * font.texHeight), y1 = (DWORD)std::lround(cell[3] * font.texHeight);
  size_t inside = 0, margin = 0;
  for (DWORD y = y0; y < y1; y++)
    for (DWORD x = x0; x < x1; x++) {
      bool inMargin = x < x0 + font.spacing || x >= x1 - font.spacing;
      if (texels[(size_t)y * font.texWidth + x] != 0) ++(inMargin ? margin : inside);
    }
  EXPECT_GT(inside, 10u);
  EXPECT_EQ(margin, 0u);
  // Full coverage gives the full alpha.
  bool opaque = false;
  for (uint16_t t : texels) opaque |= (t >> 12) == 15;
  EXPECT_TRUE(opaque);
}

// A device that cannot hold textures wider than 1024 texels.
class NarrowDevice : public scenetest::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  STDMETHOD(GetDeviceCaps)(D3DCAPS9* pCaps) override {
    HRESULT hr = RecordingDevice::GetDeviceCaps(pCaps);
    pCaps->MaxTextureWidth = 1024;
    return hr;
  }
};

TEST(GlyphAtlas, SmallerTextureRendersSmallerGlyphs) {
  TestDevice d;
  ASSERT_NE(d.device, nullptr);
  NarrowDevice narrow(d.device);
  CTextFont big("Arial", 72, 0);
  ASSERT_EQ(big.CreateDeviceResources(&narrow), S_OK);
  EXPECT_EQ(big.texWidth, 1024u);
  EXPECT_EQ(big.texHeight, 1024u);
  EXPECT_EQ(big.textScale, 0.5f);
  // Rendered at half the pixel height: as tall as a font of half the size.
  CTextFont half("Arial", 36, 0);
  ASSERT_EQ(half.CreateDeviceResources(d.device), S_OK);
  ASSERT_EQ(half.texWidth, 1024u);
  float bigHeight = (big.texCoords[0][3] - big.texCoords[0][1]) * big.texHeight;
  float halfHeight = (half.texCoords[0][3] - half.texCoords[0][1]) * half.texHeight;
  EXPECT_NEAR(bigHeight, halfHeight, 1.0f);
  EXPECT_GT(bigHeight, 30.0f);
}

TEST(GlyphAtlas, LongFaceNameIsCut) {
  std::string name(100, 'F');
  CTextFont font(name.c_str(), 12, 0);
  EXPECT_EQ(std::string(font.faceName), std::string(79, 'F'));
  EXPECT_EQ(font.spacing, 0u);
  EXPECT_EQ(font.device, nullptr);
  EXPECT_EQ(font.texture, nullptr);
  EXPECT_EQ(font.vertexBuffer, nullptr);
}

TEST(GlyphAtlas, RecreatedAfterDestroy) {
  TestDevice d;
  ASSERT_NE(d.device, nullptr);
  CTextFont font("Arial", 12, FontBold);
  ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK);
  float before = font.texCoords['W' - 32][2];
  font.DestroyDeviceResources();
  font.DestroyDeviceResources();
  ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK);
  EXPECT_EQ(font.texCoords['W' - 32][2], before);
  EXPECT_NE(font.texture, nullptr);
}

}  // namespace
