// Cursors and icons, and their bitmaps through GDI.
#include "recorder.h"

namespace {

// Loads cursors and icons, takes their bitmaps apart with GetIconInfo, and checks how the cursor
// is shown, confined and moved. The image tests read a bitmap back with GetDIBits into 32-bit
// pixels and compare single ones; GetIconInfo hands out new bitmaps, so a test deletes them
// itself. The other tests change the cursor through Win32 calls or the testing driver's MouseMove,
// then read the result back through GetCursorPos or the driver's queries.
TEST_F(UserTest, ArrowCursorIsAMonochromeMaskPair) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.hbmColor, nullptr);
  BITMAP bm = {};
  ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 32);
  // With no colour bitmap, the mask holds two 32-line images: the AND mask on top and the XOR mask
  // below it.
  EXPECT_EQ(bm.bmHeight, 64);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Read back as 32-bit bottom-up rows, as the device cursor code does.
  std::vector<uint32_t> bits(32 * 64);
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDIBits(mem, info.hbmMask, 0, 64, bits.data(), &bmi, DIB_RGB_COLORS), 64);
  // Top-left pixel (image line 0): AND 0 (opaque), XOR 0 (black outline).
  auto andAt = [&](int x, int y) { return bits[32 * (63 - y) + x]; };
  auto xorAt = [&](int x, int y) { return bits[32 * (31 - y) + x]; };
  EXPECT_EQ(andAt(0, 0), 0u);
  EXPECT_EQ(xorAt(0, 0), 0u);
  EXPECT_EQ(andAt(2, 8), 0u);            // inside the arrow
  EXPECT_EQ(xorAt(2, 8), 0xFFFFFFu);     // white
  EXPECT_EQ(andAt(30, 30), 0xFFFFFFu);   // outside: transparent
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  EXPECT_TRUE(DeleteObject(info.hbmMask));
}

TEST_F(UserTest, ProgramIconComesFromTheScriptsIconFile) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(101));
  ASSERT_TRUE(icon);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102)), nullptr);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  ASSERT_TRUE(info.hbmColor);
  std::vector<uint32_t> px(32 * 32);
  BITMAPINFO bmi = {};
  // The negative height asks for top-down rows, so pixel (20, 20) is simply px[32 * 20 + 20].
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC mem = CreateCompatibleDC(nullptr);
  ASSERT_EQ(GetDIBits(mem, info.hbmColor, 0, 32, px.data(), &bmi, DIB_RGB_COLORS), 32);
  EXPECT_EQ(px[32 * 20 + 20], 0xE03020u);  // the red of the fixture
  DeleteDC(mem);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(LoadIconA(nullptr, IDI_WARNING));
}

TEST_F(UserTest, CursorVisibilityAndClip) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_TRUE(winlin::testing::IsCursorShown());
  // ShowCursor returns a counter, and the cursor shows while it is 0 or more: hiding takes it from
  // 0 to -1, showing back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(winlin::testing::IsCursorShown());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  SetCursor(nullptr);
  EXPECT_FALSE(winlin::testing::IsCursorShown());
  RECT r = {10, 10, 50, 50}, got;
  ClipCursor(&r);
  ASSERT_TRUE(winlin::testing::GetCursorClip(&got));
  EXPECT_TRUE(EqualRect(&r, &got));
  ClipCursor(nullptr);
  EXPECT_FALSE(winlin::testing::GetCursorClip(&got));
}

// The clip rectangle stays on the screen and holds the cursor: it moves
// inside at once, and moves past an edge stop there. The window's losing
// the focus frees it.
TEST_F(UserTest, ClipCursorHoldsTheCursorUntilTheProgramLosesTheFocus) {
  HWND h = Make();
  winlin::testing::Activate(h);
  SetCursorPos(300, 300);
  RECT beyond = {-50, -50, 40, 30}, got;
  ClipCursor(&beyond);
  ASSERT_TRUE(winlin::testing::GetCursorClip(&got));
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.top, 0);
  EXPECT_EQ(got.right, 40);
  EXPECT_EQ(got.bottom, 30);
  POINT p;
  GetCursorPos(&p);
  // Right and bottom are exclusive, so the cursor at (300, 300) is pulled to 40 - 1 and 30 - 1.
  EXPECT_EQ(p.x, 39);
  EXPECT_EQ(p.y, 29);
  RECT r = {10, 10, 50, 50};
  ClipCursor(&r);
  SetCursorPos(5, 100);
  GetCursorPos(&p);
  // Each axis is clamped by itself: 5 rises to the left edge 10, 100 drops to 50 - 1 = 49.
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 49);
  winlin::testing::MouseMove(h, 300, 300);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 49);
  EXPECT_EQ(p.y, 49);
  winlin::testing::Deactivate(h);
  EXPECT_FALSE(winlin::testing::GetCursorClip(&got));
  SetCursorPos(300, 300);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 300);
}

TEST_F(UserTest, MouseMoveAsksForTheCursorThenMoves) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  Log().clear();
  winlin::testing::MouseMove(h, 20, 30);
  // The hit test and the cursor are asked at once; the move is posted.
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR}));
  winlin::testing::PumpMessages();
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}));
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 30);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));  // the class cursor
}

}  // namespace
