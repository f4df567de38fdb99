/*
 * Checks how BuildDeviceCursor turns a Windows cursor into an image on a fake Direct3D device. The
 * fixture creates the device and loads the system arrow, and the tests read the outcome from the
 * fake's cursor fields and log. CursorBits reads the same cursor through GDI to give the expected
 * pixels, and PatternPixel gives the expected watermark shape. The failure test sets error codes
 * on the fake one at a time.
 */
#include "util/device_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_d3d9.h"

namespace {

// The cursor's masks as 32-bit pixels, bottom-up, read the way GDI gives them.
struct CursorBits {
  explicit CursorBits(HCURSOR cursor) {
    ICONINFO info = {};
    ok = GetIconInfo(cursor, &info) != 0;
    if (!ok) return;
    hotX = info.xHotspot;
    hotY = info.yHotspot;
    BITMAP bm = {};
    GetObjectA(info.hbmMask, sizeof(bm), &bm);
    width = bm.bmWidth;
    maskHeight = bm.bmHeight;
    monochrome = info.hbmColor == NULL;
    mask.resize((size_t)width * maskHeight);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A positive height asks for bottom-up rows, so the last row of mask is the top line of the
    // bitmap.
    bmi.bmiHeader.biHeight = maskHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    GetDIBits(dc, info.hbmMask, 0, maskHeight, mask.data(), &bmi, DIB_RGB_COLORS);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    // GetIconInfo creates these bitmaps for the caller, who must delete them; hbmColor is NULL for
    // a monochrome cursor.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  bool ok = false;
  bool monochrome = false;
  int width = 0, maskHeight = 0;
  DWORD hotX = 0, hotY = 0;
  std::vector<DWORD> mask;
};

// Bit 15 of a row word is x = 0. Row 0, 0xCCC0, is 1100 1100 1100 0000, so it sets x = 0, 1, 4, 5,
// 8 and 9. The bounds are tested first, which keeps y inside the five rows.
bool PatternPixel(int x, int y) {
  static const WORD rows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
  return x < 12 && y < 5 && (rows[y] & (1 << (15 - x)));
}

class DeviceCursorTest : public ::testing::Test {
 protected:
  DeviceCursorTest() {
    D3DPRESENT_PARAMETERS params = {};
    IDirect3DDevice9* created = nullptr;
    d3d.CreateDevice(0, D3DDEVTYPE_HAL, NULL, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &created);
    device = d3d.LastDevice();
  }
  fake::FakeDirect3D d3d;
  fake::FakeDevice* device;
  HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
};

TEST_F(DeviceCursorTest, TheMonochromeArrowBecomesAnImageWithAlphaAndItsHotSpot) {
  CursorBits bits(arrow);
  ASSERT_TRUE(bits.ok);
  ASSERT_TRUE(bits.monochrome);
  // A monochrome cursor stacks its AND mask on its XOR mask in one bitmap, so a 32 by 32 cursor
  // has 64 mask lines.
  ASSERT_EQ(bits.maskHeight, 2 * bits.width);

  ASSERT_EQ(BuildDeviceCursor(device, arrow, false), S_OK);
  EXPECT_TRUE(d3d.log->Contains("device.CreateOffscreenPlainSurface(32,32,21,3)"));
  EXPECT_EQ(device->cursorWidth, 32u);
  EXPECT_EQ(device->cursorHeight, 32u);
  EXPECT_EQ(device->cursorHotX, bits.hotX);
  EXPECT_EQ(device->cursorHotY, bits.hotY);
  EXPECT_EQ(device->LiveSurfaces(), 0);

  // Line y of the image: the AND mask is line y of the upper half, the
  // colour the same line of the lower (XOR) half; rows are stored bottom-up.
  int opaque = 0, transparent = 0;
  const int w = bits.width, h = bits.maskHeight / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      DWORD andBit = bits.mask[(size_t)w * (bits.maskHeight - 1 - y) + x];
      DWORD xorBit = bits.mask[(size_t)w * (h - 1 - y) + x];
      DWORD pixel = device->cursorPixels[(size_t)w * y + x];
      if (andBit != 0) {
        EXPECT_EQ(pixel, 0u) << x << "," << y;
        ++transparent;
      } else {
        EXPECT_EQ(pixel, xorBit | 0xFF000000) << x << "," << y;
        ++opaque;
      }
    }
  EXPECT_GT(opaque, 20);
  EXPECT_GT(transparent, 500);
}

TEST_F(DeviceCursorTest, TheWatermarkMarksTheCornerAndNothingElse) {
  ASSERT_EQ(BuildDeviceCursor(device, arrow, false), S_OK);
  std::vector<DWORD> plain = device->cursorPixels;
  ASSERT_EQ(BuildDeviceCursor(device, arrow, true), S_OK);
  std::vector<DWORD> marked = device->cursorPixels;
  ASSERT_EQ(plain.size(), marked.size());
  int overTransparent = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      DWORD before = plain[(size_t)32 * y + x], after = marked[(size_t)32 * y + x];
      if (!PatternPixel(x, y)) {
        EXPECT_EQ(after, before) << x << "," << y;
      } else {
        // The OR turns opaque black 0xFF000000 grey and leaves white 0xFFFFFFFF as it is; a
        // transparent 0 becomes opaque grey.
        EXPECT_EQ(after, before | 0xFF808080) << x << "," << y;
        if (before == 0) {
          EXPECT_EQ(after, 0xFF808080u);
          ++overTransparent;
        }
      }
    }
  EXPECT_GT(overTransparent, 0);
}

TEST_F(DeviceCursorTest, FailuresReturnTheirCodeAndLeaveNothingBehind) {
  // No cursor: a GDI failure, before any surface.
  EXPECT_EQ(BuildDeviceCursor(device, NULL, true), E_FAIL);
  EXPECT_TRUE(device->surfaces.empty());

  device->createSurfaceResult = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(BuildDeviceCursor(device, arrow, true), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(d3d.log->Contains("device.SetCursorProperties"));
  device->createSurfaceResult = S_OK;

  // A failed lock comes back as E_FAIL, while creation and cursor errors keep their own codes.
  device->surfaceLockResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(BuildDeviceCursor(device, arrow, true), E_FAIL);
  EXPECT_FALSE(d3d.log->Contains("device.SetCursorProperties"));
  device->surfaceLockResult = S_OK;

  device->cursorResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(BuildDeviceCursor(device, arrow, true), D3DERR_INVALIDCALL);
  // Checked last, so it also covers surfaces created before the lock and cursor failures.
  EXPECT_EQ(device->LiveSurfaces(), 0);
}

}  // namespace
