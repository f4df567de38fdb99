// DrawString on the layer's device: where glyphs land, batches, skipped
// characters, and the caller's states put back.
#include <gtest/gtest.h>

#include <string>

#include "tests/scene/recording_device.h"
#include "tests/scene/test_device.h"
#include "text/text_font.h"

namespace {

using scenetest::TestDevice;

// Checks text drawing mostly by its pixels: the fixture draws with a CTextFont on a black back
// buffer, FindInk reduces the pixels to a bounding box and a count, and the tests compare those
// between texts. Batching is checked through a recording device instead, and the caller's states
// by reading them back from the device. The font needs CreateDeviceResources and then
// RestoreDeviceResources before it can draw, and is taken down in the opposite order.
struct Ink {
  // The edges start out reversed so that the first inked pixel replaces all four through min and
  // max. With no ink they keep these values, so check Any before using them; found edges are
  // inclusive.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  size_t count = 0;
  bool Any() const { return count > 0; }
};

class DrawStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // device and font unchecked.
    ASSERT_NE(d.device, nullptr);
    ASSERT_EQ(font.CreateDeviceResources(d.device), S_OK);
    ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
  }

  // Draws on a black back buffer and returns the pixels.
  std::vector<uint32_t> Draw(const std::string& text, FLOAT x, FLOAT y, DWORD flags = 0) {
    // The background has to be black because FindInk takes every other colour for ink.
    d.device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d.device->BeginScene();
    result = font.DrawString(x, y, 0xFFFFFF00, text.c_str(), flags);
    d.device->EndScene();
    return d.ReadBackBuffer();
  }
  Ink FindInk(const std::vector<uint32_t>& pixels, int fromX = 0, int toX = kWidth) {
    Ink ink;
    for (int y = 0; y < kHeight; y++)
      for (int x = fromX; x < toX; x++) {
        // The mask drops alpha: the cleared 0xFF000000 has to count as 0. Pixels lie row by row
        // without padding, so x 5 in row 2 is element 2 * 1024 + 5 = 2053.
        uint32_t p = pixels[(size_t)y * kWidth + x] & 0xFFFFFF;
        if (p == 0) continue;
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  }

  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 96;
  // Declared before font, so the font is destroyed while the device still exists.
  TestDevice d{kWidth, kHeight};
  CTextFont font{"Arial", 12, FontBold};
  HRESULT result = E_FAIL;
};

TEST_F(DrawStringTest, GlyphInkStartsAtThePenAndIsTheTextColour) {
  std::vector<uint32_t> pixels = Draw("H", 10.0f, 20.0f);
  EXPECT_EQ(result, S_OK);
  Ink ink = FindInk(pixels);
  ASSERT_TRUE(ink.Any());
  EXPECT_GE(ink.left, 10);
  // Allows up to two blank columns between the pen and the stem of the letter.
  EXPECT_LE(ink.left, 12);
  EXPECT_GE(ink.top, 20);
  // Fully covered pixels show the colour itself: yellow, no blue.
  bool yellow = false;
  for (uint32_t p : pixels) {
    EXPECT_EQ(p & 0xFF, 0u);
    yellow |= (p & 0xFFFFFF) == 0xFFFF00;
  }
  EXPECT_TRUE(yellow);
}

TEST_F(DrawStringTest, FiftyOneGlyphsAreAllDrawn) {
  // 50 glyphs fill one batch; the 51st goes into a second one.
  std::string text(51, 'I');
  std::vector<uint32_t> pixels = Draw(text, 2.0f, 10.0f);
  Ink all = FindInk(pixels);
  ASSERT_TRUE(all.Any());
  std::vector<uint32_t> fifty = Draw(std::string(50, 'I'), 2.0f, 10.0f);
  Ink first = FindInk(fifty);
  ASSERT_TRUE(first.Any());
  EXPECT_GT(all.right, first.right);
  // The 51st glyph is whole: as much ink beyond the 50th as one 'I' has.
  Ink one = FindInk(Draw("I", 2.0f, 10.0f));
  // Starts one column past the ink of the 50-glyph drawing, so only the 51st glyph is counted. The
  // check on the right edges above rules out a match of 0 with 0.
  Ink last = FindInk(pixels, first.right + 1, kWidth);
  EXPECT_EQ(last.count, one.count);
  // 100 glyphs: two full batches.
  Ink hundred = FindInk(Draw(std::string(100, 'I'), 2.0f, 10.0f));
  // Holds only while each glyph covers the same number of pixels and all 100 fit into the width; a
  // clipped one would lower the count.
  EXPECT_EQ(hundred.count, one.count * 100);
}

TEST_F(DrawStringTest, OneDrawPerFiftyGlyphs) {
  scenetest::RecordingDevice recorder(d.device);
  CTextFont counted("Arial", 12, FontBold);
  ASSERT_EQ(counted.CreateDeviceResources(&recorder), S_OK);
  ASSERT_EQ(counted.RestoreDeviceResources(), S_OK);
  // Expected triangles per draw call, two for each visible glyph: 51 letters give 50 * 2 = 100 and
  // then 2. Spaces and line feeds take no room in a batch, so the last case has 100 and then 4 for
  // "bb".
  const struct {
    std::string text;
    std::vector<UINT> triangles;
  } cases[] = {
      {"", {}},
      {std::string(60, ' '), {}},
      {"a b", {4}},
      {std::string(49, 'a'), {98}},
      {std::string(50, 'a'), {100}},
      {std::string(51, 'a'), {100, 2}},
      {std::string(100, 'a'), {100, 100}},
      {std::string(50, 'a') + "\n" + std::string(25, ' ') + "bb", {100, 4}},
  };
  for (const auto& c : cases) {
    recorder.Clear();
    d.device->BeginScene();
    EXPECT_EQ(counted.DrawString(4.0f, 4.0f, 0xFFFFFFFF, c.text.c_str(), 0), S_OK);
    d.device->EndScene();
    std::vector<UINT> triangles;
    for (const auto& draw : recorder.draws) {
      EXPECT_EQ(draw.first, D3DPT_TRIANGLELIST);
      triangles.push_back(draw.second);
    }
    EXPECT_EQ(triangles, c.triangles) << c.text.size() << " characters";
    // Expected for the empty text too, so the states are set even when nothing is drawn.
    EXPECT_EQ(recorder.Count("SetFVF"), 1u);
    EXPECT_EQ(recorder.Count("SetPixelShader"), 1u);
    EXPECT_EQ(recorder.Count("SetVertexShader"), 0u) << "the caller's vertex shader stays bound";
  }
  counted.InvalidateDeviceResources();
  counted.DestroyDeviceResources();
}

TEST_F(DrawStringTest, NothingToDraw) {
  const char* texts[] = {"", "     ", "\x01\x02\t\x7f", "\x80\xC3\xA9\xFF"};
  for (const char* text : texts) {
    Ink ink = FindInk(Draw(text, 2.0f, 10.0f));
    EXPECT_EQ(result, S_OK);
    EXPECT_FALSE(ink.Any()) << "text of " << strlen(text) << " bytes";
  }
}

TEST_F(DrawStringTest, SkippedBytesDoNotMoveThePen) {
  std::vector<uint32_t> plain = Draw("AB", 5.0f, 10.0f);
  // The literal is split because a hex escape takes all hex digits that follow, and B is one.
  std::vector<uint32_t> withJunk = Draw("A\x01\x80\x7f\xFF" "B", 5.0f, 10.0f);
  EXPECT_EQ(plain, withJunk);
  // A space moves the pen by its advance.
  Ink spaced = FindInk(Draw("A B", 5.0f, 10.0f));
  Ink tight = FindInk(plain);
  EXPECT_GT(spaced.right, tight.right);
}

TEST_F(DrawStringTest, LineFeedReturnsToTheLineStartOneLineLower) {
  Ink a = FindInk(Draw("H", 30.0f, 5.0f));
  Ink ab = FindInk(Draw("HHHH\nH", 30.0f, 5.0f));
  Ink below = FindInk(Draw("\nH", 30.0f, 5.0f));
  ASSERT_TRUE(a.Any() && below.Any());
  EXPECT_EQ(below.left, a.left);
  // Texture coordinates are fractions of the texture, so the height of one cell times texHeight
  // gives pixels.
  float lineHeight = (font.texCoords[0][3] - font.texCoords[0][1]) * font.texHeight;
  EXPECT_NEAR(below.top - a.top, lineHeight, 1.0);
  EXPECT_EQ(ab.left, a.left);
  EXPECT_EQ(ab.bottom, below.bottom);
}

TEST_F(DrawStringTest, CentringUsesTheViewportAndTheFirstLine) {
  Ink centred = FindInk(Draw("HH", 0.0f, 0.0f, TextCenterX | TextCenterY));
  ASSERT_TRUE(centred.Any());
  int middleX = (centred.left + centred.right) / 2, middleY = (centred.top + centred.bottom) / 2;
  // The viewport centre is (512, 48). The tolerance is there because ink need not fill the
  // measured area evenly.
  EXPECT_NEAR(middleX, kWidth / 2, 3);
  EXPECT_NEAR(middleY, kHeight / 2, 4);
  // Only the first line is measured; the next starts where the first did.
  Ink twoLines = FindInk(Draw("HH\nHHHHHHHH", 0.0f, 0.0f, TextCenterX));
  // The second line is longer, so centring on the widest line would move this edge to the left.
  EXPECT_EQ(twoLines.left, centred.left);
}

TEST_F(DrawStringTest, TextIsNotHiddenByTheSceneWithoutFontZEnable) {
  // A depth buffer that hides everything: the font turns depth testing off.
  d.device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0);
  // Set up by hand because Draw would clear the depth back to 1.0.
  d.device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d.device->BeginScene();
  font.DrawString(5.0f, 5.0f, 0xFFFFFFFF, "Hidden?", 0);
  d.device->EndScene();
  EXPECT_TRUE(FindInk(d.ReadBackBuffer()).Any());
}

TEST_F(DrawStringTest, CallerStatesArePutBack) {
  IDirect3DDevice9* dev = d.device;
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHATESTENABLE, FALSE},
      {D3DRS_ALPHAREF, 0x40},
      {D3DRS_ALPHAFUNC, D3DCMP_LESS},
      {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_STENCILENABLE, TRUE},
      {D3DRS_CLIPPING, FALSE},
      {D3DRS_CLIPPLANEENABLE, 1},
      {D3DRS_FOGENABLE, TRUE},
      {D3DRS_COLORWRITEENABLE, 0x3},
  };
  for (const auto& s : renderStates) dev->SetRenderState(s.state, s.value);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

  dev->BeginScene();
  EXPECT_EQ(font.DrawString(2.0f, 2.0f, 0xFFFFFFFF, "States", TextFiltered), S_OK);
  dev->EndScene();

  DWORD value = 0;
  for (const auto& s : renderStates) {
    dev->GetRenderState(s.state, &value);
    EXPECT_EQ(value, s.value) << "render state " << s.state;
  }
  dev->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, (DWORD)D3DTOP_SELECTARG2);
  dev->GetTextureStageState(0, D3DTSS_ALPHAARG1, &value);
  EXPECT_EQ(value, (DWORD)D3DTA_CURRENT);
  dev->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, (DWORD)D3DTOP_ADD);
  dev->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, (DWORD)D3DTEXF_ANISOTROPIC);
  dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
  EXPECT_EQ(value, (DWORD)D3DTEXF_POINT);
  dev->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
  EXPECT_EQ(value, (DWORD)D3DTEXF_LINEAR);
  IDirect3DBaseTexture9* texture = NULL;
  dev->GetTexture(0, &texture);
  EXPECT_EQ(texture, nullptr);
  if (texture) texture->Release();

  // What is not in the state blocks stays as the font set it.
  dev->GetFVF(&value);
  EXPECT_EQ(value, (DWORD)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  // A non-null start value proves that the call wrote the null; it is never dereferenced.
  IDirect3DPixelShader9* ps = (IDirect3DPixelShader9*)1;
  dev->GetPixelShader(&ps);
  EXPECT_EQ(ps, nullptr);
  IDirect3DVertexBuffer9* stream = NULL;
  UINT offset = 1, stride = 0;
  dev->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, font.vertexBuffer);
  EXPECT_EQ(offset, 0u);
  // Four floats of position take 16 bytes, the colour 4 and one pair of texture coordinates 8.
  EXPECT_EQ(stride, 28u);
  // GetStreamSource added a reference, which would otherwise keep the buffer alive.
  if (stream) stream->Release();
}

TEST_F(DrawStringTest, WithoutDeviceObjectsNothingIsDrawn) {
  font.InvalidateDeviceResources();
  EXPECT_EQ(font.vertexBuffer, nullptr);
  EXPECT_EQ(font.savedState, nullptr);
  EXPECT_EQ(font.drawState, nullptr);
  Ink ink = FindInk(Draw("No buffer", 2.0f, 2.0f));
  EXPECT_TRUE(FAILED(result));
  EXPECT_FALSE(ink.Any());
  // A second call with everything already released has to be harmless.
  font.InvalidateDeviceResources();
  // Restored again after a reset, it draws.
  ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
  EXPECT_TRUE(FindInk(Draw("Back", 2.0f, 2.0f)).Any());

  font.InvalidateDeviceResources();
  font.DestroyDeviceResources();
  EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "gone", 0), E_FAIL);
}

}  // namespace
