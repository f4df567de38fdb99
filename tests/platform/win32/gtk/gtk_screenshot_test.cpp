// The gtk backend on a virtual display: a window with the script's menu,
// the script's dialog on top, and a screenshot whose pixels show the menu
// bar and the dialog's controls.
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "settle.h"
#include "winlin/testing.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // How many pixels of a screen rectangle are dark (text, borders).
  int Dark(RECT r) const {
    int n = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y)
      for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        n += (p[0] + p[1] + p[2]) < 3 * 100;
      }
    return n;
  }
};

bool ReadPpm(const std::string& path, Image* image) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> image->width >> image->height >> maxval;
  f.get();
  if (magic != "P6" || maxval != 255 || image->width <= 0) return false;
  image->rgb.resize((size_t)image->width * image->height * 3);
  f.read((char*)image->rgb.data(), (std::streamsize)image->rgb.size());
  return (bool)f;
}

// A top-level test window of its own white class at (x, y) with a 320 x 240
// client area.
HWND TestWindow(const char* className, WNDPROC proc, const char* title, int x, int y) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 336, 279, nullptr, nullptr,
                         nullptr, nullptr);
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    HWND combo = GetDlgItem(dlg, 1000);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Red");
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Green");
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    CheckRadioButton(dlg, 1016, 1018, 1016);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

TEST(GtkBackend, WindowMenuAndDialogOnAVirtualDisplay) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "GtkTest";
  ASSERT_TRUE(RegisterClassA(&wc));
  RECT rc = {0, 0, 400, 300};
  AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
  HWND main = CreateWindowExA(0, "GtkTest", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, rc.right - rc.left,
                              rc.bottom - rc.top, nullptr, LoadMenuA(nullptr, MAKEINTRESOURCE(141)), nullptr,
                              nullptr);
  ASSERT_TRUE(main);
  Settle(500);
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);

  // WINLIN_TEST_SCREENSHOT=file.ppm keeps the screenshot for a look.
  const char* keep = getenv("WINLIN_TEST_SCREENSHOT");
  std::string shot = keep ? keep : "/tmp/winlin-gtk-" + std::to_string(getpid()) + ".ppm";
  Image image;
  RECT dialogRect = {};
  int hookCalls = 0;
  winlin::testing::SetDialogHook([&](HWND dlg) {
    if (hookCalls++) return;
    Settle(800);
    GetWindowRect(dlg, &dialogRect);
    std::string command = std::string("bash ") + SCREENSHOT_TOOL + " " + shot;
    EXPECT_EQ(system(command.c_str()), 0);
    EXPECT_TRUE(ReadPpm(shot, &image));
    EndDialog(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(144), main, DialogProc, 0), IDOK);
  if (!keep) unlink(shot.c_str());
  ASSERT_GT(image.width, 0);

  // The dialog's client area shows its labels, boxes and buttons: plenty of
  // dark pixels where a blank window would have none.
  int dark = image.Dark(dialogRect);
  EXPECT_GT(dark, 400) << "dialog at " << dialogRect.left << "," << dialogRect.top;
  // The main window's menu bar shows "File" above the white client area.
  RECT w;
  GetWindowRect(main, &w);
  RECT menuBand = {w.left, w.top, w.left + 200, w.top + 60};
  EXPECT_GT(image.Dark(menuBand), 10);
  DestroyWindow(main);
}

std::vector<MSG>& Received() {
  static std::vector<MSG> log;
  return log;
}

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Received().push_back({h, m, w, l, 0, {0, 0}});
  return DefWindowProcA(h, m, w, l);
}

int CountOf(UINT message) {
  int n = 0;
  for (auto& m : Received()) n += m.message == message;
  return n;
}

// The desktop's own acts on the window, made with xdotool: a key typed into
// it and a resize, which arrive as key messages and as a size change
// bracketed by WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE once it settles.
TEST(GtkBackend, DesktopKeysAndResizeReachTheWindow) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND h = TestWindow("GtkInput", RecordingProc, "gtk input test", 60, 60);
  ASSERT_TRUE(h);
  Settle(500);
  Received().clear();
  std::string find = "xdotool search --sync --onlyvisible --name '^gtk input test$'";
  EXPECT_EQ(system((find + " windowfocus --sync key --clearmodifiers F2").c_str()), 0);
  Settle(300);
  bool sawF2 = false;
  for (auto& m : Received()) sawF2 |= m.message == WM_KEYDOWN && m.wParam == VK_F2;
  EXPECT_TRUE(sawF2);
  Received().clear();
  EXPECT_EQ(system((find + " windowsize 400 300").c_str()), 0);
  Settle(900);
  EXPECT_EQ(CountOf(WM_ENTERSIZEMOVE), 1);
  EXPECT_EQ(CountOf(WM_EXITSIZEMOVE), 1);
  EXPECT_GE(CountOf(WM_SIZE), 1);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 400);
  EXPECT_EQ(c.bottom, 300);
  DestroyWindow(h);
}

// A program that draws with GDI on its window's DC and then computes for a
// long time without looking at its queue: the drawing is on screen anyway.
TEST(GtkBackend, WindowDcDrawingShowsWithoutTheMessageLoop) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND h = TestWindow("GtkBusy", DefWindowProcA, "busy", 80, 80);
  ASSERT_TRUE(h);
  HDC dc = GetDC(h);
  RECT band = {20, 180, 300, 220};
  FillRect(dc, &band, (HBRUSH)GetStockObject(BLACK_BRUSH));
  RECT client;
  GetClientRect(h, &client);
  DrawTextA(dc, "Loading... Please wait", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ReleaseDC(h, dc);

  // No message is taken from here to the screenshot.
  std::string shot = "/tmp/winlin-gtk-busy-" + std::to_string(getpid()) + ".ppm";
  std::string command = std::string("bash ") + SCREENSHOT_TOOL + " " + shot + " busy";
  EXPECT_EQ(system(command.c_str()), 0);
  Image image;
  EXPECT_TRUE(ReadPpm(shot, &image));
  unlink(shot.c_str());
  ASSERT_GT(image.height, 140);
  // The window's own picture: the text in the middle, the black band below
  // it, white above.
  int top = image.height - client.bottom;
  RECT text = {0, top + 100, client.right, top + 140};
  RECT inBand = {40, top + 190, 280, top + 210};
  RECT above = {40, top + 20, 280, top + 60};
  EXPECT_GT(image.Dark(text), 100);
  EXPECT_EQ(image.Dark(inBand), 240 * 20);
  EXPECT_EQ(image.Dark(above), 0);
  DestroyWindow(h);
}

// Where the desktop has the pointer now (xdotool's view of it).
POINT DesktopPointer() {
  int x = -1, y = -1;
  if (FILE* f = popen("xdotool getmouselocation", "r")) {
    if (fscanf(f, "x:%d y:%d", &x, &y) != 2) x = y = -1;
    pclose(f);
  }
  return {x, y};
}

// ClipCursor holds the desktop's pointer inside the rectangle (moves past
// its edges stop there) while the window's own pointer messages go on;
// ClipCursor(NULL) frees it, and so does the focus going to another window.
TEST(GtkBackend, ClipCursorConfinesThePointerUntilFreedOrTheFocusLeaves) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND h = TestWindow("GtkClip", RecordingProc, "clip test", 100, 100);
  HWND other = TestWindow("GtkClip", RecordingProc, "other window", 600, 100);
  ASSERT_TRUE(h && other);
  Settle(500);
  std::string find = "xdotool search --sync --onlyvisible --name '^clip test$'";
  ASSERT_EQ(system((find + " windowfocus --sync").c_str()), 0);
  Settle(200);
  ASSERT_EQ(GetForegroundWindow(), h);

  POINT origin = {0, 0};
  ClientToScreen(h, &origin);
  RECT clip = {origin.x + 20, origin.y + 20, origin.x + 220, origin.y + 120};
  ASSERT_TRUE(ClipCursor(&clip));
  Settle(100);
  POINT p = DesktopPointer();
  EXPECT_TRUE(PtInRect(&clip, p)) << "the pointer went inside: " << p.x << "," << p.y;

  ASSERT_EQ(system("xdotool mousemove 1000 900"), 0);
  Settle(100);
  p = DesktopPointer();
  EXPECT_EQ(p.x, clip.right - 1);
  EXPECT_EQ(p.y, clip.bottom - 1);
  Received().clear();
  std::string inside = "xdotool mousemove " + std::to_string(clip.left + 50) + " " + std::to_string(clip.top + 30);
  ASSERT_EQ(system(inside.c_str()), 0);
  Settle(200);
  EXPECT_GE(CountOf(WM_MOUSEMOVE), 1);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, clip.left + 50);
  EXPECT_EQ(cursor.y, clip.top + 30);

  ClipCursor(nullptr);
  ASSERT_EQ(system("xdotool mousemove 1000 900"), 0);
  Settle(100);
  p = DesktopPointer();
  EXPECT_EQ(p.x, 1000);
  EXPECT_EQ(p.y, 900);

  // Confined again, then another window takes the focus.
  ClipCursor(&clip);
  ASSERT_EQ(system("xdotool search --sync --onlyvisible --name '^other window$' windowfocus --sync"), 0);
  Settle(300);
  EXPECT_NE(GetForegroundWindow(), h);
  RECT now;
  GetClipCursor(&now);
  EXPECT_FALSE(EqualRect(&now, &clip));
  ASSERT_EQ(system("xdotool mousemove 1000 900"), 0);
  Settle(100);
  p = DesktopPointer();
  EXPECT_EQ(p.x, 1000);
  EXPECT_EQ(p.y, 900);
  DestroyWindow(other);
  DestroyWindow(h);
}

// Alt plus the mnemonic of "&File" opens the native menu bar's pop-up,
// which the keyboard then runs: Down and Enter choose its second entry.
TEST(GtkBackend, AltAndAMnemonicOpenTheMenuBarsPopup) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GtkMenu";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "GtkMenu", "menu test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 336, 300, nullptr,
                           LoadMenuA(nullptr, MAKEINTRESOURCE(141)), nullptr, nullptr);
  ASSERT_TRUE(h);
  Settle(500);
  ASSERT_EQ(system("xdotool search --sync --onlyvisible --name '^menu test$' windowfocus --sync"), 0);
  Settle(200);
  Received().clear();
  ASSERT_EQ(system("xdotool key --clearmodifiers alt+f"), 0);
  Settle(400);
  EXPECT_EQ(CountOf(WM_ENTERMENULOOP), 1);
  EXPECT_EQ(CountOf(WM_EXITMENULOOP), 0) << "the pop-up stays open for the user";
  ASSERT_EQ(system("xdotool key Down Return"), 0);
  Settle(400);
  EXPECT_EQ(CountOf(WM_EXITMENULOOP), 1);
  std::vector<WPARAM> commands;
  for (auto& m : Received())
    if (m.message == WM_COMMAND) commands.push_back(LOWORD(m.wParam));
  // The separator and the grayed entry are skipped: "E&xit" is the second.
  EXPECT_EQ(commands, (std::vector<WPARAM>{40006}));
  DestroyWindow(h);
}

}  // namespace
