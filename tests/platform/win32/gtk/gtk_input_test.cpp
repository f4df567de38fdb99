// Keys and the mouse from the desktop on a virtual display (typed and
// clicked with xdotool), as a table of what the user does and the input
// messages the window's procedure receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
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

// A top-level window of its own class at (at, at) with a 320 x 240 client
// area, shown on the display; `find` is the xdotool command that finds it.
HWND MakeTestWindow(const char* className, WNDPROC proc, const char* title, int at, UINT classStyle,
                    std::string* find) {
  WNDCLASSA wc = {};
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = className;
  if (!RegisterClassA(&wc)) return nullptr;
  HWND h = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, at, 336, 279, nullptr, nullptr,
                           nullptr, nullptr);
  *find = std::string("xdotool search --sync --onlyvisible --name '^") + title + "$'";
  Settle(500);
  return h;
}

TEST(GtkInput, KeysButtonsAndTheWheelFromTheDesktop) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  std::string window;
  HWND h = MakeTestWindow("GtkInputTable", InputProc, "input table", 60, CS_DBLCLKS, &window);
  ASSERT_TRUE(h);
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
  std::string window;
  HWND h = MakeTestWindow("GtkPointerTable", PointerProc, "pointer test", 80, 0, &window);
  ASSERT_TRUE(h);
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

namespace {

std::vector<Got>& Text() {
  static std::vector<Got> log;
  return log;
}

LRESULT CALLBACK TextProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_IME_CHAR) Text().push_back({m, w, l});
  return DefWindowProcA(h, m, w, l);
}

// Text the desktop's input method composes (here GTK's own, with its
// Ctrl+Shift+U entry of a character by its code) comes as WM_IME_CHAR,
// which DefWindowProc gives as WM_CHAR; the keys of the composition are
// VK_PROCESSKEY and give no characters of their own.
TEST(GtkInput, InputMethodTextArrivesAsImeCharacters) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  std::string window;
  HWND h = MakeTestWindow("GtkTextTable", TextProc, "ime test", 70, 0, &window);
  ASSERT_TRUE(h);
  ASSERT_EQ(system((window + " windowfocus --sync").c_str()), 0);
  Settle(200);
  Text().clear();
  ASSERT_EQ(system((window + " key --clearmodifiers --delay 40 ctrl+shift+u 2 6 0 3 space").c_str()), 0);
  Settle(400);
  std::vector<WPARAM> chars;
  int processKeys = 0, imeChars = 0;
  std::string got;
  char line[96];
  for (auto& g : Text()) {
    if (g.message == WM_CHAR) chars.push_back(g.wParam);
    if (g.message == WM_KEYDOWN && g.wParam == VK_PROCESSKEY) ++processKeys;
    if (g.message == WM_IME_CHAR) {
      ++imeChars;
      if (GetACP() == CP_UTF8) {
        EXPECT_EQ(g.wParam, (WPARAM)0xE29883);
      }
    }
    snprintf(line, sizeof line, "  0x%04x w=0x%llx\n", g.message, (unsigned long long)g.wParam);
    got += line;
  }
  EXPECT_EQ(imeChars, 1) << got;
  EXPECT_GE(processKeys, 5) << got;  // u, the four digits and the space
  if (GetACP() == CP_UTF8) {
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xE2, 0x98, 0x83})) << got;
  }
  // Plain typing afterwards is the keys' own again.
  Text().clear();
  ASSERT_EQ(system((window + " key --clearmodifiers b").c_str()), 0);
  Settle(300);
  ASSERT_EQ(Text().size(), 2u);
  EXPECT_EQ(Text()[0].wParam, (WPARAM)'B');
  EXPECT_EQ(Text()[1].wParam, (WPARAM)'b');
  DestroyWindow(h);
}

}  // namespace

namespace {

// Where the desktop's pointer is now (xdotool's own reading).
POINT DesktopPointer() {
  POINT p = {-1, -1};
  FILE* f = popen("xdotool getmouselocation --shell", "r");
  if (!f) return p;
  char line[64];
  while (fgets(line, sizeof line, f)) {
    if (!strncmp(line, "X=", 2)) p.x = atoi(line + 2);
    if (!strncmp(line, "Y=", 2)) p.y = atoi(line + 2);
  }
  pclose(f);
  return p;
}

// ClipCursor holds while the pointer is captured: the pointer moved out of
// the rectangle comes back to its edge.
TEST(GtkInput, ClipCursorHoldsDuringCapture) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  std::string window;
  HWND h = MakeTestWindow("GtkClipTable", DefWindowProcA, "clip test", 90, 0, &window);
  ASSERT_TRUE(h);
  ASSERT_EQ(system((window + " windowfocus --sync mousemove --window %1 50 50").c_str()), 0);
  Settle(300);
  RECT clip;
  GetClientRect(h, &clip);
  MapWindowPoints(h, nullptr, (POINT*)&clip, 2);
  SetCapture(h);
  ASSERT_TRUE(ClipCursor(&clip));
  // Then the other way round: clipped first, captured after.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(system((window + " mousemove --window %1 50 50").c_str()), 0);
    Settle(200);
    ASSERT_EQ(system("xdotool mousemove_relative -- 600 400"), 0);
    Settle(400);
    POINT p = DesktopPointer();
    EXPECT_GE(p.x, clip.left) << "round " << round;
    EXPECT_LT(p.x, clip.right) << "round " << round;
    EXPECT_GE(p.y, clip.top) << "round " << round;
    EXPECT_LT(p.y, clip.bottom) << "round " << round;
    ReleaseCapture();
    ClipCursor(nullptr);
    Settle(100);
    ClipCursor(&clip);
    SetCapture(h);
  }
  ReleaseCapture();
  ClipCursor(nullptr);
  DestroyWindow(h);
}

}  // namespace

namespace {

const uint8_t kShape[] = {'s', 'h', 'a', 'p', 'e', 0, 1, 2};

// The other program: run by the test below as a process of its own on the
// same display, it reads what the first one put on the clipboard.
TEST(GtkClipboardPeer, ReadsWhatAnotherProgramPut) {
  if (!getenv("WINLIN_CLIPBOARD_PEER")) GTEST_SKIP() << "run by ClipboardFormatsGoBetweenPrograms";
  UINT shape = RegisterClipboardFormatA("WinLin Shape");
  ASSERT_TRUE(IsClipboardFormatAvailable(shape));
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE bytes = GetClipboardData(shape);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(GlobalSize(bytes), sizeof kShape);
  EXPECT_EQ(memcmp(GlobalLock(bytes), kShape, sizeof kShape), 0);
  GlobalUnlock(bytes);
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_TRUE(dib);
  const auto* h = (const BITMAPINFOHEADER*)GlobalLock(dib);
  EXPECT_EQ(h->biWidth, 2);
  EXPECT_EQ(h->biHeight, 1);
  // The bottom-up 32-bit rows: orange, then teal.
  const uint32_t* pixels = (const uint32_t*)(h + 1);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x008080u);
  GlobalUnlock(dib);
  EXPECT_TRUE(GetClipboardData(CF_BITMAP));
  CloseClipboard();
}

// A registered format and an image go to another program of ours through
// the desktop's clipboard.
TEST(GtkInput, ClipboardFormatsGoBetweenPrograms) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  UINT shape = RegisterClipboardFormatA("WinLin Shape");
  BITMAPINFOHEADER header = {sizeof header, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
  const uint8_t row[8] = {0x00, 0x80, 0xFF, 0x80, 0x80, 0x00, 0, 0};  // orange, teal
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, sizeof header + sizeof row);
  memcpy(GlobalLock(dib), &header, sizeof header);
  memcpy((uint8_t*)GlobalLock(dib) + sizeof header, row, sizeof row);
  GlobalUnlock(dib);
  GlobalUnlock(dib);
  HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, sizeof kShape);
  memcpy(GlobalLock(bytes), kShape, sizeof kShape);
  GlobalUnlock(bytes);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  SetClipboardData(shape, bytes);
  CloseClipboard();
  // The peer is this program again, asked to run the reading test only;
  // the clipboard is answered from here while it runs.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string command = std::string("WINLIN_CLIPBOARD_PEER=1 '") + self +
                        "' --gtest_filter=GtkClipboardPeer.ReadsWhatAnotherProgramPut > /tmp/winlin-peer-$$.log 2>&1;"
                        " status=$?; cat /tmp/winlin-peer-$$.log; rm -f /tmp/winlin-peer-$$.log; exit $status";
  std::atomic<int> status{-1};
  std::thread peer([&] { status = system(command.c_str()); });
  while (status < 0) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(5);
  }
  peer.join();
  EXPECT_EQ(status, 0);
}

}  // namespace
