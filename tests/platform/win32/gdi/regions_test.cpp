// Regions, DIBs drawn scaled onto a DC, and the gamma ramp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Regions leave out their right and bottom edges, so (9, 9) is inside a and (10, 10) is not. The
// AND of the squares is therefore 5 to 10 on both axes.
TEST(Regions, CombinationsBoxesAndTests) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  struct Case {
    int mode;
    int kind;
    RECT box;
    std::vector<POINT> in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}, {7, 12}}, {{14, 0}, {0, 14}}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{0, 0}, {9, 4}, {4, 9}}, {{5, 5}, {9, 9}}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}}, {{7, 7}, {14, 0}}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0}, {9, 9}}, {{10, 0}}},
  };
  // d is overwritten by each combination, so no case depends on the one before. DIFF cuts a corner
  // from a but keeps its full box, which is why points are probed as well.
  for (auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(GetRgnBox(d, &box), c.kind);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    for (POINT p : c.in) EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    for (POINT p : c.out) EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
  }
  // Two halves make the whole square again.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  // The halves meet at x = 5 without gap or overlap, so the union must merge into a single
  // rectangle.
  EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  EXPECT_EQ(OffsetRgn(d, 100, 0), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(d, a));
  // d now spans x 100 to 110, and the probe reaches it only in column 100.
  RECT probe = {95, 0, 101, 1};
  EXPECT_TRUE(RectInRegion(d, &probe));
  EXPECT_EQ(GetObjectType(d), (DWORD)OBJ_REGION);
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
  for (HRGN r : {a, b, d, left, right}) EXPECT_TRUE(DeleteObject(r));
}

TEST(Dibs, StretchDibitsScalesMirrorsAndReadsEachDepth) {
  BITMAPINFO target = {};
  // The negative height makes the rows top-down, so pixel (x, y) is px[y * 8 + x].
  target.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* px = nullptr;
  HBITMAP bm = CreateDIBSection(dc, &target, DIB_RGB_COLORS, (void**)&px, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  // A 2 x 2 bottom-up 24-bit source: bottom row red, green; top row blue, white.
  uint8_t bits24[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  BITMAPINFO src = {};
  src.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // The result counts source rows, 2, not the 4 rows drawn. Source rows are padded from 6 bytes to
  // 8, with each pixel stored blue, green, red.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 4, 0, 0, 2, 2, bits24, &src, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(px[0], 0x0000FFu);       // top left: blue
  EXPECT_EQ(px[7], 0xFFFFFFu);       // top right: white
  EXPECT_EQ(px[3 * 8], 0xFF0000u);   // bottom left: red
  EXPECT_EQ(px[3 * 8 + 7], 0x00FF00u);
  // Column 3 / 4 and row 1 / 2 both give source pixel 0, still blue.
  EXPECT_EQ(px[1 * 8 + 3], 0x0000FFu);  // scaled by 4 x 2
  // Mirrored by a negative destination width.
  EXPECT_EQ(StretchDIBits(dc, 8, 0, -8, 4, 0, 0, 2, 2, bits24, &src, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(px[0], 0xFFFFFFu);
  EXPECT_EQ(px[3 * 8], 0x00FF00u);
  // 8 bits through the colour table, and 16 bits as 5-6-5 by its masks.
  struct {
    // The colours must directly follow the header, and BITMAPINFO itself has room for only one.
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } paletted = {{sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {10, 20, 30, 0}}};
  uint8_t index[4] = {1, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, index, (BITMAPINFO*)&paletted, DIB_RGB_COLORS, SRCCOPY), 1);
  // Index 1 is blue 10, green 20, red 30, giving 0x1E140A.
  EXPECT_EQ(px[0], 0x1E140Au);
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } masked = {{sizeof(BITMAPINFOHEADER), 1, 1, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
  uint16_t green[2] = {0x07E0, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, green, (BITMAPINFO*)&masked, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(px[0], 0x00FF00u);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, green, (BITMAPINFO*)&masked, DIB_RGB_COLORS, SRCPAINT), 0);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);

  WORD ramp[3][256];
  ASSERT_TRUE(GetDeviceGammaRamp(dc, ramp));
  EXPECT_EQ(ramp[1][255], 0xFFFF);
  // The initial ramp is linear: entry i is i * 257, which takes 255 to 0xFFFF.
  EXPECT_EQ(ramp[2][128], 128 * 257);
  ramp[0][10] = 1234;
  ASSERT_TRUE(SetDeviceGammaRamp(dc, ramp));
  WORD again[3][256];
  GetDeviceGammaRamp(dc, again);
  EXPECT_EQ(again[0][10], 1234);
  // The bitmap must leave the DC before it can be deleted; px is invalid afterwards.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
