// Displays, presenting into a window, and GDI drawing on a window.
#include "recorder.h"
#include <array>

#include "win32/user/backend.h"
#include "win32/user/present.h"

namespace {

// Checks the display list, image presentation and GDI text by reading the window's client pixels
// back. The window tests create a window, draw into it through PresentToWindow or a device
// context, and compare the pixels as 0xRRGGBB values. The last test needs no window: it feeds
// setting strings straight to the display list parser.
TEST_F(UserTest, DefaultDisplayAndTheWindowsDisplay) {
  ASSERT_GE(winlin::GetDisplayCount(), 1);
  winlin::DisplayDesc d = {};
  ASSERT_TRUE(winlin::GetDisplayDesc(0, &d));
  EXPECT_FALSE(winlin::GetDisplayDesc(winlin::GetDisplayCount(), &d));
  // Reads display 0 again, so that the checks below do not depend on what the failed call left in
  // d.
  ASSERT_TRUE(winlin::GetDisplayDesc(0, &d));
  // The environment variable can replace the default display, so the fixed numbers hold only
  // without it.
  if (!getenv("WINLIN_DISPLAYS")) {
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.refreshRate, 60);
  }
  HWND h = Make();
  EXPECT_EQ(winlin::GetDisplayOfWindow(h), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), d.width);
}

TEST_F(UserTest, PresentCopiesOrStretchesIntoTheClientArea) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 4, 2);
  RECT c;
  GetClientRect(h, &c);
  ASSERT_EQ(c.right, 136 - 16);  // the minimum tracking width widened it
  // A 2 x 2 image stretched over the 120 x 8 client area.
  uint8_t image[2 * 2 * 4] = {0, 0, 255, 0, 0, 255, 0, 0,  // red, green
                              255, 0, 0, 0, 255, 255, 255, 0};  // blue, white
  // Pixels are stored blue, green, red, unused, so 0, 0, 255, 0 is red. The last argument is the
  // row pitch: 2 pixels of 4 bytes.
  ASSERT_TRUE(winlin::PresentToWindow(h, image, 2, 2, 8));
  std::vector<uint32_t> px;
  int w = 0, hgt = 0;
  ASSERT_TRUE(winlin::ReadWindowClient(h, &px, &w, &hgt));
  EXPECT_EQ(w, c.right);
  // The four corners of the client area must show the four image pixels unblended.
  EXPECT_EQ(px[0], 0xFF0000u);
  EXPECT_EQ(px[w - 1], 0x00FF00u);
  EXPECT_EQ(px[(size_t)(hgt - 1) * w], 0x0000FFu);
  EXPECT_EQ(px.back(), 0xFFFFFFu);
  DestroyWindow(h);
  EXPECT_FALSE(winlin::PresentToWindow(h, image, 2, 2, 8));
}

TEST_F(UserTest, TextDrawnThroughGetDcLandsInTheClientArea) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 100);
  winlin::testing::PumpMessages();
  HDC dc = GetDC(h);
  ASSERT_TRUE(dc);
  RECT r;
  GetClientRect(h, &r);
  EXPECT_GT(DrawTextA(dc, "Loading... Please wait", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  ReleaseDC(h, dc);
  std::vector<uint32_t> px;
  int w, hh;
  ASSERT_TRUE(winlin::testing::ReadClient(h, &px, &w, &hh));
  // Dark text on the white class background, centred: ink in the middle
  // band, none near the edges.
  int inkLeft = w, inkRight = -1, inkTop = hh, inkBottom = -1;
  // The bounds start inverted and shrink onto the dark pixels; inkRight still at -1 means that
  // nothing was drawn.
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[(size_t)y * w + x] & 0xFF) < 128) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
  ASSERT_GE(inkRight, 0);
  EXPECT_NEAR((inkLeft + inkRight) / 2.0, w / 2.0, 4);
  EXPECT_NEAR((inkTop + inkBottom) / 2.0, hh / 2.0, 4);
  // Rules out text that is centred only because it fills the whole width.
  EXPECT_GT(inkLeft, 50);
}

}  // namespace

namespace {

TEST(HeadlessDisplays, ListSettingIsReadSideBySide) {
  struct Case {
    const char* setting;
    std::vector<std::array<int, 4>> want;  // x, width, height, hz
  } cases[] = {
      {nullptr, {{0, 1024, 768, 60}}},
      {"", {{0, 1024, 768, 60}}},
      {"1024x768@60,1280x1024@75", {{0, 1024, 768, 60}, {1024, 1280, 1024, 75}}},
      {"800x600", {{0, 800, 600, 60}}},
      {"bad,640x480@0,640x480@85,0x5", {{0, 640, 480, 85}}},
      {"junk", {{0, 1024, 768, 60}}},
  };
  // Displays stand in a row, so the second starts at x = 1024, the first one's width. A missing
  // rate means 60. Malformed entries and those with a zero size or rate are dropped and take up no
  // space, so 640x480@85 still starts at 0. If nothing usable remains, the default display is
  // returned.
  for (auto& c : cases) {
    auto got = winlin::user::ParseDisplayList(c.setting);
    ASSERT_EQ(got.size(), c.want.size()) << (c.setting ? c.setting : "(none)");
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.want[i][0]);
      EXPECT_EQ(got[i].y, 0);
      EXPECT_EQ(got[i].width, c.want[i][1]);
      EXPECT_EQ(got[i].height, c.want[i][2]);
      EXPECT_EQ(got[i].refreshRate, c.want[i][3]);
      // Names count from 1 while the list counts from 0.
      EXPECT_EQ(std::string(got[i].name), "\\\\.\\DISPLAY" + std::to_string(i + 1));
    }
  }
}

}  // namespace
