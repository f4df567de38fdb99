// Window geometry: placement, show states, coordinates, frame metrics and
// the monitors.
#include <algorithm>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// Flags the platform adds to WINDOWPOS for WM_WINDOWPOSCHANGED when the
// client area did not change size or move.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// The client area's origin in screen coordinates, made relative to the parent's client area for a
// child window. A child whose client area starts at (130, 90) under a parent's at (100, 50) gives
// (30, 40). PlaceWindow compares this value before and after a change to tell whether the window
// moved, and SendSizeAndMove reports it in WM_MOVE.
POINT ClientPosForMove(const Window& w) {
  POINT origin = ClientOrigin(w);
  if ((w.style & WS_CHILD) && w.parent) {
    if (auto p = FindWindowObject(w.parent)) {
      POINT po = ClientOrigin(*p);
      origin.x -= po.x;
      origin.y -= po.y;
    }
  }
  return origin;
}

// Erases a window's client area with WM_ERASEBKGND before the call that
// showed it returns; a handler that erased (returns nonzero) leaves the
// coming WM_PAINT nothing to erase.
void EraseNow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w || !w->needsErase) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  LRESULT erased = SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0);
  ReleaseDC(hwnd, dc);
  // The handler ran program code that may have destroyed the window, so it is looked up again
  // before the flag is cleared.
  if (erased && (w = FindWindowObject(hwnd))) w->needsErase = false;
}
}  // namespace

// The placing step behind ShowWindow, SetWindowPos and the show states. It asks the program with
// WM_WINDOWPOSCHANGING, stores the rectangle, switches visibility, tells the backend, then reports
// with WM_WINDOWPOSCHANGED. For a child window the coordinates are relative to the parent's client
// area. `fromBackend` marks a change the desktop made itself. Returns false for an unknown window,
// or one destroyed while it was being asked.
bool PlaceWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool fromBackend) {
  auto w = CheckedWindow(hwnd);
  if (!w) return false;
  if (!(w->style & WS_CHILD)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  WINDOWPOS pos = {hwnd, insertAfter, x, y, cx, cy, flags};
  // A position or size the flags exclude is filled in from the current rectangle, so the handler
  // sees real numbers and the code below can store `pos` without looking at the flags again.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  // The handler gets a pointer to `pos` and may change the position and size before they are used.
  // It may also destroy the window, hence the check that follows.
  if (!(flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
  if (!IsWindow(hwnd)) return false;
  // Clamped only after the handler ran, so that a negative size from either the caller or the
  // handler becomes 0.
  pos.cx = std::max(0, pos.cx);
  pos.cy = std::max(0, pos.cy);

  // The old client size and origin have to be read before UpdateClientArea replaces them.
  // Comparing client areas, not window rectangles, also catches a frame change that leaves the
  // outer rectangle alone.
  int oldW = w->ClientWidth(), oldH = w->ClientHeight();
  POINT oldOrigin = ClientPosForMove(*w);
  w->rect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  UpdateClientArea(*w);
  POINT newOrigin = ClientPosForMove(*w);
  bool sized = oldW != w->ClientWidth() || oldH != w->ClientHeight();
  bool moved = oldOrigin.x != newOrigin.x || oldOrigin.y != newOrigin.y;

  // True only for a real change: showing a visible window sends no WM_SHOWWINDOW. Both are worked
  // out before the style changes, so at most one of them is set even if the caller passes both
  // flags.
  bool show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
  bool hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
  if (show) {
    w->style |= WS_VISIBLE;
    CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
  }
  if (hide) {
    w->style &= ~WS_VISIBLE;
    CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
  }
  // Only a top-level window is announced this way, and not when the backend was the source, which
  // would send its own change back to it. A control is announced in either case.
  if (!(w->style & WS_CHILD) && !fromBackend) CurrentBackend().WindowChanged(*w);
  if (w->control) CurrentBackend().ControlChanged(*w);

  // From here the flags tell what happened, not what was asked for: the show and hide bits stay
  // only if visibility changed, and the two client bits tell SendSizeAndMove which messages to
  // leave out.
  pos.flags = flags & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
  if (show) pos.flags |= SWP_SHOWWINDOW;
  if (hide) pos.flags |= SWP_HIDEWINDOW;
  if (!sized) pos.flags |= kNoClientSize;
  if (!moved) pos.flags |= kNoClientMove;
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
  // A plain move invalidates nothing; a new client size, appearing or a changed frame repaints the
  // whole client area.
  if (sized || show || (flags & SWP_FRAMECHANGED)) InvalidateRect(hwnd, nullptr, TRUE);
  // A window that appears is erased at once; only its painting waits for
  // WM_PAINT, so that what is drawn on it before then is not wiped out.
  if (show && !(flags & (SWP_DEFERERASE | SWP_NOREDRAW))) EraseNow(hwnd);
  return true;
}

// The default handling of WM_WINDOWPOSCHANGED.
void SendSizeAndMove(HWND hwnd, const WINDOWPOS& pos) {
  auto w = FindWindowObject(hwnd);
  if (!w) return;
  // A missing "no move" or "no size" bit means that part changed. The values sent are read from
  // the window as it is now, not from `pos`.
  if (!(pos.flags & kNoClientMove)) {
    POINT o = ClientPosForMove(*w);
    // Each coordinate travels in 16 bits, so a negative one must be read back as signed: -5 is
    // sent as 0xFFFB.
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM((short)o.x, (short)o.y));
  }
  if (!(pos.flags & kNoClientSize)) {
    // Minimized is tested first because a window minimized from the maximized state has both flags
    // set.
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallProc(hwnd, WM_SIZE, kind, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
  }
}

// Carries out a ShowWindow command and returns whether the window was visible before, not whether
// the command worked. The minimized and maximized flags are set before PlaceWindow is called,
// since the WM_SIZE sent during that call takes its kind from them. `placed` is read only when
// maximizing: it is the rectangle to use in place of the one from QueryMinMax.
bool ApplyShow(HWND hwnd, int command, bool fromBackend, const RECT* placed) {
  auto w = CheckedWindow(hwnd);
  if (!w) return false;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool top = !(w->style & WS_CHILD);
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) return false;
      PlaceWindow(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, fromBackend);
      if (top && ActiveWindow() == hwnd) SetActive(nullptr, fromBackend);
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      // Without this early return a second minimize could store the off-screen rectangle as the
      // normal one.
      if (w->minimized) {
        if (!wasVisible) PlaceWindow(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE, fromBackend);
        return wasVisible;
      }
      // A maximized window's current rectangle is not its normal one, so it is not saved here. The
      // maximized flag stays set beneath the minimized one, which is how SW_RESTORE knows to
      // maximize again.
      if (!w->maximized) w->normalRect = w->rect;
      w->minimized = true;
      // Minimized top-level windows sit far off the screen, as the platform
      // keeps them, with an empty client area.
      PlaceWindow(hwnd, nullptr, -32000, -32000, 160, 28, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED,
                  fromBackend);
      if (top && ActiveWindow() == hwnd) SetActive(nullptr, fromBackend);
      return wasVisible;
    }
    // SW_SHOWMAXIMIZED has the same value and so is handled here too.
    case SW_MAXIMIZE: {
      if (w->maximized && !w->minimized) {
        if (!wasVisible) ApplyShow(hwnd, SW_SHOW, fromBackend);
        return wasVisible;
      }
      if (!w->minimized) w->normalRect = w->rect;
      w->minimized = false;
      w->maximized = true;
      if (placed) {
        int oldW = w->ClientWidth(), oldH = w->ClientHeight();
        PlaceWindow(hwnd, nullptr, placed->left, placed->top, placed->right - placed->left,
                    placed->bottom - placed->top, SWP_SHOWWINDOW | SWP_FRAMECHANGED, fromBackend);
        // Maximized at the size it had (the desktop sized it first): the
        // program still learns that it is maximized now.
        if (IsWindow(hwnd) && oldW == w->ClientWidth() && oldH == w->ClientHeight())
          CallProc(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
      } else {
        MINMAXINFO mmi = QueryMinMax(hwnd);
        DisplayDesc d = {};
        GetDisplayDesc(GetDisplayOfWindow(hwnd), &d);
        // The maximized position counts from the display's corner: on a display at x = 1920, a
        // ptMaxPosition.x of -8 places the window at 1912.
        PlaceWindow(hwnd, nullptr, d.x + mmi.ptMaxPosition.x, d.y + mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                    mmi.ptMaxSize.y, SWP_SHOWWINDOW | SWP_FRAMECHANGED, fromBackend);
      }
      if (top) SetActive(hwnd, fromBackend);
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (w->minimized || w->maximized) {
        // Only SW_RESTORE returns to the maximized state; SW_SHOWNORMAL and SW_SHOWDEFAULT go
        // straight to the normal placement.
        bool backToMaximized = w->minimized && w->maximized && command == SW_RESTORE;
        w->minimized = false;
        if (backToMaximized) {
          // Cleared so that the nested call does not take its "already maximized" return and leave
          // the window unplaced; that call sets it again.
          w->maximized = false;
          return ApplyShow(hwnd, SW_MAXIMIZE, fromBackend);
        }
        w->maximized = false;
        RECT r = w->normalRect;
        PlaceWindow(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    SWP_SHOWWINDOW | SWP_FRAMECHANGED, fromBackend);
        if (top) SetActive(hwnd, fromBackend);
        return wasVisible;
      }
      [[fallthrough]];
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
      if (!wasVisible)
        PlaceWindow(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, fromBackend);
      // An already visible window is activated as well. The window is checked again because
      // placing it ran its procedure.
      if (top && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && IsWindow(hwnd)) {
        SetActive(hwnd, fromBackend);
        // Focus goes to the window itself only if activation took effect and nothing, such as a
        // handler, has set a focus window meanwhile.
        if (!FocusWindow() && ActiveWindow() == hwnd) SetFocusTo(hwnd);
      }
      return wasVisible;
  }
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  if (!CheckedWindow(hwnd)) return FALSE;
  return ApplyShow(hwnd, command, false) ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  // The procedure is called directly, so painting is done before UpdateWindow returns; with
  // nothing to paint no message is sent.
  if (w->needsPaint) CallProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  // Placing a minimized or maximized window makes it a normal one again.
  if ((w->minimized || w->maximized) && !((flags & SWP_NOMOVE) && (flags & SWP_NOSIZE))) {
    w->minimized = w->maximized = false;
  }
  return PlaceWindow(hwnd, insertAfter, x, y, cx, cy, flags, false) ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = CheckedWindow(hwnd);
  if (!w || !rect) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  *rect = w->rect;
  // A child's rectangle is stored relative to its parent's client area and is shifted to screen
  // coordinates here: left 10 under a parent client area starting at x = 100 gives 110.
  if ((w->style & WS_CHILD) && w->parent) {
    if (auto p = FindWindowObject(w->parent)) {
      POINT o = ClientOrigin(*p);
      OffsetRect(rect, o.x, o.y);
    }
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = CheckedWindow(hwnd);
  if (!w || !rect) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  *rect = {0, 0, w->ClientWidth(), w->ClientHeight()};
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  auto w = CheckedWindow(hwnd);
  if (!w || !placement) return FALSE;
  placement->flags = 0;
  placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED
                       : (w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  // While minimized or maximized, `rect` is the off-screen or full-size placement, so the saved
  // one is reported.
  placement->rcNormalPosition = (w->minimized || w->maximized) ? w->normalRect : w->rect;
  return TRUE;
}

// The normal placement is kept for a minimized or maximized window (it
// comes back on restoring), else the window moves there; then the show
// state is applied.
BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  auto w = CheckedWindow(hwnd);
  // The caller must fill in `length` beforehand; any other value is refused.
  if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT& r = placement->rcNormalPosition;
  if (w->minimized || w->maximized) w->normalRect = r;
  else SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UINT show = placement->showCmd;
  if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE) ShowWindow(hwnd, show);
  else if (show == SW_SHOWMAXIMIZED) ShowWindow(hwnd, show);
  else if (w->minimized || w->maximized) ShowWindow(hwnd, SW_RESTORE);
  else if (show != SW_HIDE || (w->style & WS_VISIBLE)) ShowWindow(hwnd, show);
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // Overlapped windows always have a caption.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  // The menu is passed separately because the style does not tell of one. With insets of 8, 31, 8
  // and 8, a client area {0, 0, 200, 100} grows to {-8, -31, 208, 108}.
  RECT in = FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  auto w = CheckedWindow(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  auto w = CheckedWindow(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Shifts points from one window's client coordinates to another's, null standing for the screen.
// With client origins (100, 50) and (30, 20) each point moves by (70, 30). The shift is returned
// with x in the low word and y in the high word, so 0 can mean either failure or no shift.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a = {0, 0}, b = {0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

int WINAPI GetSystemMetrics(int index) {
  DisplayDesc d = {};
  GetDisplayDesc(0, &d);
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return d.width;
    case SM_CYSCREEN: return d.height;
    // The screen height less the caption height given for SM_CYCAPTION: 1080 becomes 1057.
    case SM_CYFULLSCREEN: return d.height - 23;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 8;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return MenuBarHeight();
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_MOUSEHORIZONTALWHEELPRESENT: return 1;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_SWAPBUTTON: return 0;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXMIN: case SM_CXMINTRACK: return 136;
    case SM_CYMIN: case SM_CYMINTRACK: return 39;
    case SM_CXSIZE: case SM_CYSIZE: return 23;
    case SM_CXMAXTRACK: return d.width * 2 + 40;
    case SM_CYMAXTRACK: return d.height * 2 + 40;
    case SM_CXMAXIMIZED: return d.width + 16;
    case SM_CYMAXIMIZED: return d.height + 16;
    case SM_CMONITORS: return GetDisplayCount();
    // The smallest rectangle around all displays. A 1920x1080 display at (0, 0) and a 1280x1024
    // one at (-1280, 0) give left -1280, width 3200 and height 1080.
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: case SM_CXVIRTUALSCREEN: case SM_CYVIRTUALSCREEN: {
      RECT all = {0, 0, 0, 0};
      for (int i = 0; i < GetDisplayCount(); ++i) {
        DisplayDesc e = {};
        GetDisplayDesc(i, &e);
        RECT r = {e.x, e.y, e.x + e.width, e.y + e.height};
        if (i == 0) all = r;
        else UnionRect(&all, &all, &r);
      }
      if (index == SM_XVIRTUALSCREEN) return all.left;
      if (index == SM_YVIRTUALSCREEN) return all.top;
      if (index == SM_CXVIRTUALSCREEN) return all.right - all.left;
      return all.bottom - all.top;
    }
    // An unknown index also gives 0, which cannot be told from a metric whose value is 0.
    default: return 0;
  }
}

// Monitor handles are the display's index plus one.
HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags) {
  if (!IsWindow(hwnd)) return flags == MONITOR_DEFAULTTONULL ? nullptr : (HMONITOR)(uintptr_t)1;
  return (HMONITOR)(uintptr_t)(GetDisplayOfWindow(hwnd) + 1);
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags) {
  for (int i = 0; i < GetDisplayCount(); ++i) {
    DisplayDesc d = {};
    GetDisplayDesc(i, &d);
    // Right and bottom edges are excluded, so a point on the border of two adjoining displays
    // belongs to one only: x = 1920 is already on the display that starts there.
    if (pt.x >= d.x && pt.x < d.x + d.width && pt.y >= d.y && pt.y < d.y + d.height)
      return (HMONITOR)(uintptr_t)(i + 1);
  }
  return flags == MONITOR_DEFAULTTONULL ? nullptr : (HMONITOR)(uintptr_t)1;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  // Undoes the plus one of the handles; a null handle becomes -1, which is left to GetDisplayDesc
  // to refuse.
  int index = (int)(uintptr_t)monitor - 1;
  DisplayDesc d = {};
  if (!info || !GetDisplayDesc(index, &d)) return FALSE;
  info->rcMonitor = {d.x, d.y, d.x + d.width, d.y + d.height};
  // No part of the display is set aside, so the work area equals the whole monitor.
  info->rcWork = info->rcMonitor;
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  // `cbSize` tells whether the caller passed the larger structure; writing the name into the
  // smaller one would overrun it. lstrcpynA cuts a long name and ends it with a zero.
  if (info->cbSize >= sizeof(MONITORINFOEXA)) lstrcpynA(((MONITORINFOEXA*)info)->szDevice, d.name, CCHDEVICENAME);
  return TRUE;
}

// Rectangles
BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = {left, top, right, bottom};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative amounts shrink, and the edges may cross: {0, 0, 10, 10} by -6 becomes {6, 6, 4, 4},
// which IsRectEmpty counts as empty.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// The left and top edges belong to the rectangle, the right and bottom do not: {0, 0, 10, 10}
// contains (9, 9) but not (10, 10).
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local so that `dst` may be one of the sources. {0, 0, 10, 10} and {5, 5, 20, 20}
  // give {5, 5, 10, 10}; rectangles that merely touch give an empty one and FALSE.
  RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle is ignored, since its corner would otherwise stretch the result: {0, 0, 0,
  // 0} with {50, 50, 60, 60} gives the latter. If both are empty, `b` is copied and FALSE
  // returned. `dst` may be a source, as GetSystemMetrics uses it.
  if (IsRectEmpty(a)) *dst = *b;
  else if (IsRectEmpty(b)) *dst = *a;
  else
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(dst);
}
// Compares coordinates alone, so two empty rectangles at different places differ. A null on either
// side, or on both, gives FALSE.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // extern "C"
