// Keys and the mouse from the desktop on a virtual display (typed and
// clicked with xdotool), as a table of what the user does and the input
// messages the window's procedure receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "settle.h"
#include "winlin/testing.h"

namespace {

struct Got {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Got>& Input() {
  static std::vector<Got> log;
  return log;
}

LRESULT CALLBACK InputProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool input = (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m > WM_MOUSEMOVE && m <= WM_MOUSELAST);
  if (input) Input().push_back({m, w, l});
  return DefWindowProcA(h, m, w, l);
}


constexpr LPARAM kAny = (LPARAM)0x7FFFFFFFFFFFLL;

TEST(GtkInput, KeysButtonsAndTheWheelFromTheDesktop) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = InputProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GtkInputTable";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND h = CreateWindowExA(0, "GtkInputTable", "input table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 336, 279,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  Settle(500);
  const std::string window = "xdotool search --sync --onlyvisible --name '^input table$'";
  ASSERT_EQ(system((window + " windowfocus --sync").c_str()), 0);
  Settle(200);
  POINT at = {10, 20};
  ClientToScreen(h, &at);
  const LPARAM client = MAKELPARAM(10, 20), screen = MAKELPARAM(at.x, at.y);
  const std::string point = window + " mousemove --window %1 10 20 ";
  struct Case {
    std::string command;
    std::vector<Got> messages;
  } cases[] = {
      {window + " key --clearmodifiers a",
       {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_CHAR, 'a', 0x001E0001}, {WM_KEYUP, 'A', (LPARAM)0xC01E0001}}},
      // xdotool lets the keys of a chord go in the order it pressed them.
      {window + " key --clearmodifiers shift+1",
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_KEYDOWN, '1', 0x00020001},
        {WM_CHAR, '!', 0x00020001},
        {WM_KEYUP, VK_SHIFT, (LPARAM)0xC02A0001},
        {WM_KEYUP, '1', (LPARAM)0xC0020001}}},
      {window + " key --clearmodifiers semicolon",
       {{WM_KEYDOWN, VK_OEM_1, 0x00270001}, {WM_CHAR, ';', 0x00270001}, {WM_KEYUP, VK_OEM_1, (LPARAM)0xC0270001}}},
      {window + " key --clearmodifiers bracketright",
       {{WM_KEYDOWN, VK_OEM_6, 0x001B0001}, {WM_CHAR, ']', 0x001B0001}, {WM_KEYUP, VK_OEM_6, (LPARAM)0xC01B0001}}},
      {window + " key --clearmodifiers Right",
       {{WM_KEYDOWN, VK_RIGHT, 0x014D0001}, {WM_KEYUP, VK_RIGHT, (LPARAM)0xC14D0001}}},
      {window + " key --clearmodifiers KP_Enter",
       {{WM_KEYDOWN, VK_RETURN, 0x011C0001}, {WM_CHAR, '\r', 0x011C0001}, {WM_KEYUP, VK_RETURN, (LPARAM)0xC11C0001}}},
      // xdotool holds the left Ctrl around the right one.
      {window + " key --clearmodifiers Control_R",
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC01D0001},
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC11D0001}}},
      {window + " key --clearmodifiers alt+x",
       {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_SYSCHAR, 'x', 0x202D0001},
        {WM_SYSKEYUP, VK_MENU, kAny},
        {WM_KEYUP, 'X', (LPARAM)0xC02D0001}}},
      // AltGr: the left Ctrl is held around the right Alt.
      {window + " key --clearmodifiers ISO_Level3_Shift",
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, VK_MENU, 0x21380001},
        {WM_KEYUP, VK_MENU, (LPARAM)0xE1380001},
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC01D0001}}},
      {window + " key --clearmodifiers F10",
       {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, (LPARAM)0xC0440001}}},
      {point + "click 1", {{WM_LBUTTONDOWN, MK_LBUTTON, client}, {WM_LBUTTONUP, 0, client}}},
      {point + "click --repeat 2 --delay 60 1",
       {{WM_LBUTTONDOWN, MK_LBUTTON, client},
        {WM_LBUTTONUP, 0, client},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, client},
        {WM_LBUTTONUP, 0, client}}},
      {point + "click 3", {{WM_RBUTTONDOWN, MK_RBUTTON, client}, {WM_RBUTTONUP, 0, client}}},
      {point + "click 2", {{WM_MBUTTONDOWN, MK_MBUTTON, client}, {WM_MBUTTONUP, 0, client}}},
      {point + "click 8",
       {{WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), client}, {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), client}}},
      {point + "click 4", {{WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), screen}}},
      {point + "click 5", {{WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-WHEEL_DELTA), screen}}},
      {point + "click 7", {{WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), screen}}},
  };
  for (auto& c : cases) {
    Settle(700);  // no double click with the case before
    Input().clear();
    ASSERT_EQ(system(c.command.c_str()), 0) << c.command;
    Settle(300);
    bool same = Input().size() == c.messages.size();
    for (size_t i = 0; same && i < c.messages.size(); ++i) {
      const Got &g = Input()[i], &e = c.messages[i];
      same = g.message == e.message && g.wParam == e.wParam &&
             (e.lParam == kAny || (g.lParam & 0xFFFFFFFF) == (e.lParam & 0xFFFFFFFF));
    }
    std::string got;
    char line[96];
    for (auto& g : Input()) {
      snprintf(line, sizeof line, "  0x%04x w=0x%llx l=0x%llx\n", g.message, (unsigned long long)g.wParam,
               (unsigned long long)(g.lParam & 0xFFFFFFFF));
      got += line;
    }
    EXPECT_TRUE(same) << c.command << ": got\n" << got;
  }
  DestroyWindow(h);
}

}  // namespace

namespace {

// Text copied goes to the desktop's clipboard and is read back from it.
TEST(GtkInput, ClipboardTextGoesThroughTheDesktop) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  const WCHAR text[] = L"through the desktop \u2603";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  Settle(100);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(h);
  EXPECT_STREQ((const WCHAR*)GlobalLock(h), text);
  GlobalUnlock(h);
  CloseClipboard();
}

}  // namespace

namespace {

std::vector<Got>& Pointer() {
  static std::vector<Got> log;
  return log;
}

LRESULT CALLBACK PointerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEMOVE || m == WM_MOUSELEAVE || m == WM_CAPTURECHANGED) Pointer().push_back({m, w, l});
  return DefWindowProcA(h, m, w, l);
}

int CountOf(UINT message) {
  int n = 0;
  for (auto& g : Pointer()) n += g.message == message;
  return n;
}

// The capture takes the pointer's moves outside the window, until it is
// released; a tracked window hears that the pointer left it.
TEST(GtkInput, CaptureAndTrackingFollowThePointerOutside) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PointerProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GtkPointerTable";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND h = CreateWindowExA(0, "GtkPointerTable", "pointer test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 336,
                           279, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  Settle(500);
  const std::string window = "xdotool search --sync --onlyvisible --name '^pointer test$'";
  ASSERT_EQ(system((window + " windowfocus --sync mousemove --window %1 20 20").c_str()), 0);
  Settle(300);
  // Outside the 320 x 240 client area, on the window's own coordinates.
  const std::string outside = window + " mousemove --window %1 400 300";
  SetCapture(h);
  Pointer().clear();
  ASSERT_EQ(system(outside.c_str()), 0);
  Settle(300);
  ASSERT_FALSE(Pointer().empty());
  EXPECT_EQ(Pointer().back().message, (UINT)WM_MOUSEMOVE);
  EXPECT_EQ(Pointer().back().lParam, MAKELPARAM(400, 300));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(CountOf(WM_CAPTURECHANGED), 1);
  ASSERT_EQ(system((window + " mousemove --window %1 20 30").c_str()), 0);
  Settle(300);
  Pointer().clear();
  ASSERT_EQ(system(outside.c_str()), 0);
  Settle(300);
  EXPECT_EQ(CountOf(WM_MOUSEMOVE), 0) << "not captured any more";

  ASSERT_EQ(system((window + " mousemove --window %1 30 30").c_str()), 0);
  Settle(300);
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, h, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  Pointer().clear();
  ASSERT_EQ(system(outside.c_str()), 0);
  Settle(300);
  EXPECT_EQ(CountOf(WM_MOUSELEAVE), 1);
  DestroyWindow(h);
}

}  // namespace
