// Window classes, creation messages, geometry and the default handling.
#include "recorder.h"

namespace {

// Windows are made through the UserTest fixture, whose recording procedure logs the messages that
// the assertions then count or compare in order. A test that must step in installs a Handler:
// returning false leaves the message to the usual handling, returning true answers it with the
// result written through the pointer. Because making a window already logs messages, tests clear
// the log just before the call they examine. The two globals belong to the creation test alone,
// whose handler reads them without a capture.
HWND seenDuringCreate = (HWND)1;
// Make's result is stored here only after creation has finished, so a handler running during
// creation sees what the caller has so far.
HWND createdWindow = nullptr;

TEST_F(UserTest, CreationSendsItsMessagesBeforeTheHandleIsReturned) {
  Handler() = [](HWND h, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_GETMINMAXINFO) seenDuringCreate = createdWindow;  // still null in the caller
    return false;
  };
  // Cleared first, so that a handle from an earlier run of the test in the same process cannot be
  // mistaken for an early result.
  createdWindow = nullptr;
  createdWindow = Make();
  ASSERT_TRUE(createdWindow);
  // The variable starts as the non-null value 1, so null here also proves that the handler ran.
  EXPECT_EQ(seenDuringCreate, nullptr);
  std::vector<UINT> m = Messages(createdWindow);
  std::vector<UINT> want = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  // The length is asserted first because the next line builds a range of that many elements from
  // m.
  ASSERT_GE(m.size(), want.size());
  EXPECT_EQ(std::vector<UINT>(m.begin(), m.begin() + want.size()), want);
  // Visible at once, and activated.
  EXPECT_TRUE(IsWindowVisible(createdWindow));
  EXPECT_EQ(GetActiveWindow(), createdWindow);
  EXPECT_EQ(GetFocus(), createdWindow);
  // WM_SIZE carried the client size.
  for (auto& r : Log())
    if (r.message == WM_SIZE) {
      EXPECT_EQ(r.wParam, (WPARAM)SIZE_RESTORED);
      EXPECT_EQ(LOWORD(r.lParam), 512);
      EXPECT_EQ(HIWORD(r.lParam), 512);
      // Only the first WM_SIZE is examined; later ones may follow.
      break;
    }
}

TEST_F(UserTest, CreateFailsWhenTheProcedureRefuses) {
  Handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    // A WM_CREATE result of -1 makes the creation fail and destroys the half-made window.
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  HWND h = Make();
  EXPECT_EQ(h, nullptr);
  // The failed window still gets each closing message once, so a procedure can free there what it
  // set up earlier.
  EXPECT_EQ(Count(WM_DESTROY), 1);
  EXPECT_EQ(Count(WM_NCDESTROY), 1);
}

TEST_F(UserTest, ClassRegistrationRules) {
  // TestClass registers the recording class, which makes the second registration below a
  // duplicate.
  ASSERT_TRUE(TestClass());
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "recorder";  // class names ignore case
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(UserTest, AdjustWindowRectCountsFrameCaptionAndMenu) {
  // Expected outer rectangles around a client area at 0,0. With the overlapped style the frame
  // takes 8 on each side, the caption 23 more at the top (31) and the menu another 20 (51). The
  // captioned popup has a frame of 3, so its top is 3 + 23 = 26.
  struct Case {
    DWORD style;
    BOOL menu;
    RECT want;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, TRUE, {-8, -51, 520, 520}},
      {WS_OVERLAPPEDWINDOW, FALSE, {-8, -31, 520, 520}},
      {WS_POPUP | WS_SYSMENU | WS_VISIBLE, FALSE, {0, 0, 512, 512}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, {-3, -26, 515, 515}},
  };
  for (auto& c : cases) {
    // AdjustWindowRect changes the rectangle in place, so every case needs a fresh one.
    RECT r = {0, 0, 512, 512};
    ASSERT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
    EXPECT_TRUE(EqualRect(&r, &c.want)) << std::hex << c.style << " " << r.left << "," << r.top << ","
                                        << r.right << "," << r.bottom;
  }
}

TEST_F(UserTest, ClientAreaOfAdjustedWindowWithMenu) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(141));
  ASSERT_TRUE(menu);
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, menu);
  RECT c, w;
  GetClientRect(h, &c);
  GetWindowRect(h, &w);
  EXPECT_EQ(c.right, 512);
  EXPECT_EQ(c.bottom, 512);
  // 8 + 512 + 8 across; below, 51 + 512 + 8 = 571 down.
  EXPECT_EQ(w.right - w.left, 528);
  EXPECT_EQ(w.bottom - w.top, 571);
  EXPECT_EQ((DWORD)GetWindowLongA(h, GWL_STYLE) & 0x10CF0000u, 0x10CF0000u);
  POINT p = {0, 0};
  ClientToScreen(h, &p);
  // The client origin lies inside the window by the left frame and by the frame, caption and menu
  // at the top.
  EXPECT_EQ(p.x, w.left + 8);
  EXPECT_EQ(p.y, w.top + 51);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(UserTest, PopupStyleAndBackWithSetWindowPos) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(141));
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, menu);
  // The outer rectangle and the style are saved before the switch, since both are overwritten by
  // it.
  RECT before;
  GetWindowRect(h, &before);
  LONG windowed = GetWindowLongA(h, GWL_STYLE);
  // Fullscreen as the program does it: popup style, no menu, display size.
  SetWindowLongA(h, GWL_STYLE, (LONG)(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  SetMenu(h, nullptr);
  // Messages caused by the style and menu changes must not enter the WM_SIZE count.
  Log().clear();
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 1024, 768, SWP_SHOWWINDOW);
  RECT c;
  GetClientRect(h, &c);
  // Without caption and menu nothing is taken from the window, so client and outer size are equal.
  EXPECT_EQ(c.right, 1024);
  EXPECT_EQ(c.bottom, 768);
  EXPECT_EQ(Count(WM_SIZE), 1);
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Back: style, menu and placement.
  SetWindowLongA(h, GWL_STYLE, windowed);
  SetMenu(h, menu);
  // The saved size is the outer one, 528 by 571. It gives a client area of 512 by 512 again only
  // because style and menu were put back first.
  SetWindowPos(h, HWND_NOTOPMOST, before.left, before.top, before.right - before.left, before.bottom - before.top,
               SWP_SHOWWINDOW);
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 512);
  EXPECT_EQ(c.bottom, 512);
  EXPECT_EQ(GetMenu(h), menu);
  EXPECT_FALSE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(UserTest, SetWindowPosSendsMoveAndSizeOnlyForChanges) {
  HWND h = Make();
  Log().clear();
  // SWP_NOSIZE makes the two zeros after the position meaningless; in the second call SWP_NOMOVE
  // does the same for the position.
  SetWindowPos(h, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Count(WM_MOVE), 1);
  EXPECT_EQ(Count(WM_SIZE), 0);
  Log().clear();
  SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Count(WM_MOVE), 0);
  EXPECT_EQ(Count(WM_SIZE), 1);
  RECT w;
  GetWindowRect(h, &w);
  // Still the place given by the first call, and 300 is the outer width, not the client width.
  EXPECT_EQ(w.left, 100);
  EXPECT_EQ(w.right - w.left, 300);
}

TEST_F(UserTest, WindowLongsAndExtraBytes) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  // Valid offsets lie within these 16 bytes: the long at offset 4 fills bytes 4 to 7, while 100 is
  // outside.
  wc.cbWndExtra = 16;
  wc.lpszClassName = "Extra";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Extra", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  made_.push_back(h);
  // The call returns the previous value, which is 0 on a new window.
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 1234);
  SetWindowLongA(h, 4, 77);
  EXPECT_EQ(GetWindowLongA(h, 4), 77);
  EXPECT_EQ(GetWindowLongA(h, 100), 0);  // past the extra bytes
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), (LONG_PTR)DefWindowProcA);
  EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(UserTest, ClassCursorFitsInTheClassLong) {
  HWND h = Make();
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_TRUE(arrow);
  // Handles of the layer have 32 significant bits, so the narrow call works.
  EXPECT_EQ((HCURSOR)(ULONG_PTR)GetClassLongA(h, GCL_HCURSOR), arrow);
  EXPECT_EQ((HCURSOR)GetClassLongPtrA(h, GCLP_HCURSOR), arrow);
}

TEST_F(UserTest, DefaultHandlingOfCloseHitTestAndSysCommand) {
  HWND h = Make();
  RECT w;
  GetWindowRect(h, &w);
  POINT o = {0, 0};
  // WM_NCHITTEST carries screen coordinates, so the client origin is converted before the offset
  // of 10 is added.
  ClientToScreen(h, &o);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(o.x + 10, o.y + 10)), HTCLIENT);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(w.left + 100, w.top + 10)), HTCAPTION);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(w.right - 2, w.bottom - 2)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(w.left - 50, w.top)), HTNOWHERE);
  // SC_CLOSE becomes WM_CLOSE, whose default handling destroys the window.
  Log().clear();
  winlin::testing::CloseButton(h);
  EXPECT_FALSE(IsWindow(h));
  // The whole sequence is compared: the window is hidden, then deactivated and stripped of the
  // focus, and only then destroyed.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_SHOWWINDOW, WM_NCACTIVATE, WM_ACTIVATE,
                                           WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(UserTest, DestroySendsDestroyToParentFirstAndNcDestroyToChildrenFirst) {
  HWND parent = Make(WS_POPUP);
  // For a WS_CHILD window the menu argument is the control id, which is how GetDlgItem finds it by
  // 5.
  HWND child = CreateWindowExA(0, TestClass(), "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, (HMENU)5, nullptr,
                               nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetDlgItem(parent, 5), child);
  EXPECT_EQ(GetParent(child), parent);
  Log().clear();
  DestroyWindow(parent);
  std::vector<std::pair<HWND, UINT>> order;
  // Other messages are left out, so only the order of these two kinds across both windows counts.
  for (auto& r : Log())
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.push_back({r.hwnd, r.message});
  // The parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY when the child is
  // gone.
  std::vector<std::pair<HWND, UINT>> want = {
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(UserTest, MinimizeMaximizeRestoreReportTheirSizeKinds) {
  HWND h = Make();
  // The steps build on each other: each Restore undoes the state left by the step before it.
  struct Step {
    void (*act)(HWND);
    WPARAM kind;
  } steps[] = {{winlin::testing::Minimize, SIZE_MINIMIZED},
               {winlin::testing::Restore, SIZE_RESTORED},
               {winlin::testing::Maximize, SIZE_MAXIMIZED},
               {winlin::testing::Restore, SIZE_RESTORED}};
  for (auto& s : steps) {
    // Cleared for every step, so the single WM_SIZE belongs to this step.
    Log().clear();
    s.act(h);
    ASSERT_EQ(Count(WM_SIZE), 1);
    for (auto& r : Log()) {
      if (r.message == WM_SIZE) {
        EXPECT_EQ(r.wParam, s.kind);
      }
    }
  }
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 512);
  EXPECT_EQ(c.bottom, 512);
  EXPECT_FALSE(IsIconic(h));
  winlin::testing::Minimize(h);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_MINIMIZE);
  GetClientRect(h, &c);
  // A minimized window has an empty client area.
  EXPECT_EQ(c.right, 0);
}

TEST_F(UserTest, ResizeDragIsBracketedAndHonoursTheMinimumTrackingSize) {
  Handler() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    // The drag below asks for 10 by 10; this minimum stops it at 100 by 100, measured on the outer
    // rectangle.
    if (m == WM_GETMINMAXINFO) ((MINMAXINFO*)lp)->ptMinTrackSize = {100, 100};
    return false;
  };
  HWND h = Make();
  Log().clear();
  winlin::testing::ResizeDrag(h, 10, 10, 4);
  std::vector<UINT> m = Messages();
  // front and back need at least one element.
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.front(), (UINT)WM_ENTERSIZEMOVE);
  EXPECT_EQ(m.back(), (UINT)WM_EXITSIZEMOVE);
  // One WM_SIZE for each of the four drag steps, also for those held at the minimum.
  EXPECT_EQ(Count(WM_SIZE), 4);
  RECT w;
  GetWindowRect(h, &w);
  EXPECT_EQ(w.right - w.left, 100);
  EXPECT_EQ(w.bottom - w.top, 100);
  // A move drag changes the placement, not the size.
  Log().clear();
  winlin::testing::MoveDrag(h, 200, 150);
  EXPECT_EQ(Count(WM_SIZE), 0);
  EXPECT_GE(Count(WM_MOVE), 1);
  GetWindowRect(h, &w);
  EXPECT_EQ(w.left, 200);
  EXPECT_EQ(w.top, 150);
}

}  // namespace
