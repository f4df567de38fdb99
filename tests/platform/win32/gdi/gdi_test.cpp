// GDI: DIB sections, bitmaps, fonts and text in 32-bit pixels.
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Pairs a memory DC with a 32-bit DIB section selected into it, so a test can draw through the DC
// and read the pixels through bits. The bitmap owns that memory: bits is valid only until the
// destructor deletes the bitmap.
struct MemoryTarget {
  MemoryTarget(int w, int h, bool topDown) : width(w), height(h) {
    BITMAPINFO bmi = {};
    // A negative height asks for a top-down DIB. At 32 bits per pixel the rows need no padding, so
    // the pixel in memory row y and column x is bits[y * width + x].
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryTarget() {
    // The bitmap must leave the DC first, because DeleteObject refuses one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
};

// The minus sign makes the size the em height instead of the cell height: 16 gives a 16-pixel em
// inside a taller cell.
HFONT Arial(int pixels, int weight, DWORD quality = ANTIALIASED_QUALITY) {
  return CreateFontA(-pixels, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     quality, VARIABLE_PITCH, "Arial");
}

TEST(Gdi, DibSectionsTopDownAndBottomUp) {
  for (bool topDown : {true, false}) {
    MemoryTarget t(8, 4, topDown);
    ASSERT_TRUE(t.bits);
    EXPECT_EQ(t.bits[0], 0u);  // zero-filled
    SetPixel(t.dc, 1, 0, RGB(10, 20, 30));
    // Row 0 is the top row: first in memory top-down, last bottom-up.
    size_t at = topDown ? 1 : (size_t)3 * 8 + 1;
    // COLORREF keeps red in its low byte, while a DIB pixel keeps blue there. RGB(10, 20, 30) is
    // 0x001E140A as a COLORREF and 0x000A141E in memory.
    EXPECT_EQ(t.bits[at], 0x000A141Eu) << topDown;
    EXPECT_EQ(GetPixel(t.dc, 1, 0), RGB(10, 20, 30));
    DIBSECTION ds = {};
    ASSERT_EQ(GetObjectA(t.bitmap, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmWidth, 8);
    EXPECT_EQ(ds.dsBm.bmHeight, 4);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 32);
    EXPECT_EQ(ds.dsBm.bmBits, (void*)t.bits);
    EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -4 : 4);
    // A bitmap selected into one DC cannot be deleted or selected elsewhere.
    EXPECT_FALSE(DeleteObject(t.bitmap));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, t.bitmap), nullptr);
    DeleteDC(other);
  }
  BITMAPINFO bad = {};
  bad.bmiHeader = {sizeof(BITMAPINFOHEADER), 0, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // Starts out non-null so that the check below proves the failed call cleared the pointer.
  void* bits = (void*)1;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST(Gdi, DeviceCapsAndStockObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  ASSERT_TRUE(white);
  EXPECT_EQ(GetObjectType(white), (DWORD)OBJ_BRUSH);
  EXPECT_TRUE(DeleteObject(white));  // stock objects stay
  EXPECT_EQ(GetObjectType(white), (DWORD)OBJ_BRUSH);
  EXPECT_FALSE(DeleteObject((HGDIOBJ)(uintptr_t)0x99));
  DeleteDC(dc);
}

// The advance of a character in the free face Arial maps to, from FreeType
// itself (hinted at the same size).
int FaceAdvance(const char* file, int pixels, char c) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  // Returns -1 when the font file cannot be opened, for example on a machine without it; the
  // caller then skips the comparison for that character.
  if (FT_New_Face(lib, file, 0, &face)) {
    FT_Done_FreeType(lib);
    return -1;
  }
  FT_Set_Pixel_Sizes(face, 0, pixels);
  FT_Load_Char(face, (FT_ULong)c, FT_LOAD_DEFAULT);
  // The linear advance is 16.16 fixed point, so 0x000B8000 means 11.5 pixels, which lround turns
  // into 12.
  double adv = face->glyph->linearHoriAdvance / 65536.0;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return (int)std::lround(adv);
}

TEST(Gdi, TextExtentsAreTheFontsAdvancesAndCellHeight) {
  MemoryTarget t(64, 64, true);
  HFONT font = Arial(16, FW_BOLD);
  ASSERT_TRUE(font);
  HGDIOBJ old = SelectObject(t.dc, font);
  TEXTMETRICA tm = {};
  ASSERT_TRUE(GetTextMetricsA(t.dc, &tm));
  // Arial's cell is 1.149 em (ascent 0.905, descent 0.212): 18 pixels at 16.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight, 18);
  // Internal leading is the part of the cell beyond the em: 18 - 16 = 2 pixels.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  const char* file = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
  for (char c : std::string("W i.M ")) {
    SIZE s;
    // The length is passed explicitly, so a single char without a terminator is enough.
    ASSERT_TRUE(GetTextExtentPoint32A(t.dc, &c, 1, &s));
    EXPECT_EQ(s.cy, tm.tmHeight);
    int want = FaceAdvance(file, 16, c);
    if (want >= 0) {
      // One pixel of slack allows for the two sides rounding or hinting the advance differently.
      EXPECT_NEAR(s.cx, want, 1) << c;
    }
  }
  SIZE one, two;
  GetTextExtentPoint32A(t.dc, "AV", 2, &two);
  GetTextExtentPoint32A(t.dc, "A", 1, &one);
  SIZE v;
  GetTextExtentPoint32A(t.dc, "V", 1, &v);
  EXPECT_EQ(two.cx, one.cx + v.cx);  // no kerning, as the platform measures
  SelectObject(t.dc, old);
  DeleteObject(font);
}

TEST(Gdi, WhiteTextOnBlackIsAntialiasedCoverage) {
  MemoryTarget t(64, 32, true);
  HFONT font = Arial(16, FW_BOLD);
  SelectObject(t.dc, font);
  SetTextColor(t.dc, RGB(255, 255, 255));
  SetBkColor(t.dc, 0);
  SetTextAlign(t.dc, 0);
  ASSERT_TRUE(ExtTextOutA(t.dc, 2, 0, ETO_OPAQUE, nullptr, "O", 1, nullptr));
  int full = 0, partial = 0;
  bool grey = true;
  for (int i = 0; i < 64 * 32; ++i) {
    uint32_t p = t.bits[i];
    uint32_t b = p & 0xFF;
    // With white on black, each colour byte is the glyph's coverage of that pixel: 255 inside a
    // stroke, something between at its edge. The unused top byte must stay zero.
    grey &= ((p >> 8) & 0xFF) == b && ((p >> 16) & 0xFF) == b && (p >> 24) == 0;
    full += b == 255;
    partial += b > 0 && b < 255;
  }
  EXPECT_TRUE(grey);  // every channel carries the same coverage
  EXPECT_GT(full, 10);
  EXPECT_GT(partial, 10);
  // Nothing left of the origin or below the cell.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(t.bits[y * 64 + 0], 0u);
  TEXTMETRICA tm;
  GetTextMetricsA(t.dc, &tm);
  // For an 18-pixel cell this is row 19, which starts at index 19 * 64 = 1216.
  for (int x = 0; x < 64; ++x) EXPECT_EQ(t.bits[(tm.tmHeight + 1) * 64 + x], 0u);
  // Non-antialiased text has only the two colours.
  MemoryTarget m(64, 32, true);
  HFONT mono = Arial(16, FW_NORMAL, NONANTIALIASED_QUALITY);
  SelectObject(m.dc, mono);
  SetTextColor(m.dc, RGB(255, 255, 255));
  SetBkColor(m.dc, 0);
  ExtTextOutA(m.dc, 2, 0, 0, nullptr, "O", 1, nullptr);
  int inked = 0;
  for (int i = 0; i < 64 * 32; ++i) {
    EXPECT_TRUE(m.bits[i] == 0 || m.bits[i] == 0xFFFFFF);
    inked += m.bits[i] != 0;
  }
  EXPECT_GT(inked, 10);
  // The fonts previously selected were not saved, so a stock font takes their place. This has to
  // happen before DeleteObject, as a font must not be deleted while a DC still uses it.
  SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(mono);
}

TEST(Gdi, GetDibitsConvertsAMonochromeBitmap) {
  // 16 x 2: top row all set, bottom row the left half.
  uint8_t rows[4] = {0xFF, 0xFF, 0xFF, 0x00};
  // CreateBitmap takes its rows top first, each padded to 16 bits. Sixteen pixels at one bit fill
  // two bytes, so rows[0] and rows[1] are the top row, rows[2] and rows[3] the bottom one.
  HBITMAP mono = CreateBitmap(16, 2, 1, 1, rows);
  ASSERT_TRUE(mono);
  BITMAPINFO bmi = {};
  HDC dc = CreateCompatibleDC(nullptr);
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no pixel buffer and biBitCount still zero, GetDIBits only fills in the header with the
  // bitmap's own format.
  ASSERT_TRUE(GetDIBits(dc, mono, 0, 2, nullptr, &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(bmi.bmiHeader.biWidth, 16);
  EXPECT_EQ(bmi.bmiHeader.biBitCount, 1);
  // The query overwrote the header with the one-bit format, so it is set again to request 32-bit
  // pixels.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t out[32];
  ASSERT_EQ(GetDIBits(dc, mono, 0, 2, out, &bmi, DIB_RGB_COLORS), 2);
  // Bottom-up: the first row in memory is the bottom row.
  EXPECT_EQ(out[0], 0xFFFFFFu);
  // Column 12 lies in the right half: clear in the bottom row, which comes first, and set in the
  // top row, which starts at index 16.
  EXPECT_EQ(out[12], 0u);
  EXPECT_EQ(out[16 + 12], 0xFFFFFFu);
  BITMAP bm;
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  // A bitmap from CreateBitmap exposes no pixel memory, unlike the DIB section tested above.
  EXPECT_EQ(bm.bmBits, nullptr);
  DeleteDC(dc);
  DeleteObject(mono);
}

TEST(Gdi, UnknownFaceFallsBackAndFontObjectsRoundTrip) {
  HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "No Such Face Anywhere");
  ASSERT_TRUE(f);  // fontconfig always finds a nearest face
  LOGFONTA lf = {};
  ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), (int)sizeof lf);
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfItalic, 1);
  // The font object reports the face that was asked for, not the one substituted for it.
  EXPECT_STREQ(lf.lfFaceName, "No Such Face Anywhere");
  DeleteObject(f);
}

}  // namespace
