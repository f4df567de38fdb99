// The mouse: the cursor position, button and wheel messages with their
// double clicks, the capture, and the tracking of the pointer's leaving
// and hovering.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/cursor.h"
#include "win32/user/input.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// Held wherever cursorPos is read or written, which is only in CursorNow and SetCursorScreenPos,
// so x and y always belong to the same position.
std::mutex cursorMutex;
POINT cursorPos = {0, 0};
// Added to the clock by InputTime. Raising it makes hover waits and double-click intervals pass
// without real waiting.
DWORD clockOffset = 0;

// May still hold a handle whose window is gone. Read it through GetCapture, which checks; only
// ForgetMouseWindow compares the raw value.
HWND capture = nullptr;
UINT doubleClickTime = 500;
constexpr int kDoubleClickSize = 4;  // SM_CXDOUBLECLK, SM_CYDOUBLECLK
constexpr int kHoverSize = 4;        // SPI_GETMOUSEHOVERWIDTH/HEIGHT
constexpr UINT kHoverTime = 400;     // HOVER_DEFAULT

// The last click, which the next one may make a double click.
struct Click {
  // Null means there is no earlier click to pair with.
  HWND hwnd = nullptr;
  MouseButton button = MouseButton::Left;
  DWORD time = 0;
  POINT at = {0, 0};
  bool client = true;
} lastClick;

// The window under the pointer and what part of it.
HWND pointerWindow = nullptr;
// Belongs with pointerWindow: TrackMouseEvent needs both to tell whether the pointer is over the
// part of the window the request is about.
LRESULT pointerHit = HTNOWHERE;

// TrackMouseEvent's request.
struct Tracking {
  // There is a single request at a time, and null means none. Assigning Tracking() ends it and
  // restores the default hover time.
  HWND hwnd = nullptr;
  bool leave = false;
  bool hover = false;
  bool nonClient = false;
  UINT hoverTime = kHoverTime;
  DWORD hoverStart = 0;
  POINT hoverOrigin = {0, 0};
} tracking;

UINT ButtonKey(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return VK_LBUTTON;
    case MouseButton::Right: return VK_RBUTTON;
    case MouseButton::Middle: return VK_MBUTTON;
    case MouseButton::X1: return VK_XBUTTON1;
    default: return VK_XBUTTON2;
  }
}

// WM_LBUTTONDOWN and the two after it (up, double click) for each button.
UINT ButtonMessage(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return WM_LBUTTONDOWN;
    case MouseButton::Right: return WM_RBUTTONDOWN;
    case MouseButton::Middle: return WM_MBUTTONDOWN;
    // Both X buttons share one message; MouseButtonEvent tells them apart in the high word of
    // wParam.
    default: return WM_XBUTTONDOWN;
  }
}

POINT CursorNow() {
  std::lock_guard<std::mutex> lock(cursorMutex);
  return cursorPos;
}

// The deepest visible, enabled child of `hwnd` under a screen point.
HWND ChildAt(HWND hwnd, POINT screen) {
  // The point is not tested against `hwnd` itself, so the caller must know it lies inside. When no
  // child qualifies, `hwnd` is the answer.
  auto w = FindWindowObject(hwnd);
  if (!w) return hwnd;
  std::vector<HWND> kids;
  {
    // The list is copied under the lock and walked without it, so the window calls in the loop run
    // on a list that cannot change beneath them.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    kids = w->children;
  }
  // The last made is on top.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    // A hidden or disabled child is passed over, so the point falls to a sibling beneath it or to
    // the parent.
    if (!IsWindowVisible(*it) || !IsWindowEnabled(*it)) continue;
    RECT r;
    if (GetWindowRect(*it, &r) && PtInRect(&r, screen)) return ChildAt(*it, screen);
  }
  return hwnd;
}

// The window a mouse message at a screen point goes to, and its hit code.
HWND TargetAt(HWND top, POINT screen, LRESULT* hit) {
  // A capturing window gets everything as client input, without a hit test, wherever the pointer
  // is.
  HWND c = GetCapture();
  if (c) {
    *hit = HTCLIENT;
    return c;
  }
  if (!IsWindow(top)) {
    *hit = HTNOWHERE;
    return nullptr;
  }
  HWND target = ChildAt(top, screen);
  *hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM((short)screen.x, (short)screen.y));
  return target;
}

// The casts to short keep the sign: during a capture, a pointer 5 pixels left of the client area
// gives x = -5, packed as 0xFFFB, which GET_X_LPARAM reads back as -5.
LPARAM ClientPoint(HWND hwnd, POINT screen) {
  POINT p = screen;
  ScreenToClient(hwnd, &p);
  return MAKELPARAM((short)p.x, (short)p.y);
}

// A time of 0 means now. The message's point is the stored cursor position, so callers place the
// cursor before they post.
void Post(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, DWORD time) {
  MSG m = {hwnd, message, wp, lp, time ? time : InputTime(), CursorNow()};
  PostInput(m);
}

// The pointer is over (target, hit) now: a tracked window it left hears
// of it, and the hover wait starts again when the pointer moved away.
void PointerOver(HWND target, LRESULT hit, DWORD time) {
  // Recorded before the early return, because a later TrackMouseEvent asks where the pointer is
  // even though nothing was tracked at the time of the move.
  pointerWindow = target;
  pointerHit = hit;
  if (!tracking.hwnd) return;
  // Both the window and the part must match. A client request over HTCLIENT gives true != false,
  // so it is over; over HTCAPTION it gives false != false, so the pointer has left.
  bool over = target == tracking.hwnd && ((hit == HTCLIENT) != tracking.nonClient);
  if (!over) {
    if (tracking.leave) Post(tracking.hwnd, tracking.nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, time);
    // Leaving ends the whole request, a hover wait included; the program has to call
    // TrackMouseEvent again to hear more.
    tracking = Tracking();
    return;
  }
  POINT p = CursorNow();
  // Half of 4 is allowed on each axis: moving 2 pixels from the origin keeps the wait running, 3
  // starts it again.
  if (tracking.hover && (std::abs(p.x - tracking.hoverOrigin.x) > kHoverSize / 2 ||
                         std::abs(p.y - tracking.hoverOrigin.y) > kHoverSize / 2)) {
    tracking.hoverOrigin = p;
    tracking.hoverStart = InputTime();
  }
}

// The cursor's position, kept inside the ClipCursor rectangle.
POINT PlaceCursor(POINT screen) {
  // Reading the position back gives the caller the clipped point, which all hit testing must use.
  SetCursorScreenPos(screen);
  return CursorNow();
}
}  // namespace

// The 32-bit value wraps after about 49.7 days. Unsigned subtraction of two times still gives the
// right interval, so compare differences rather than the times themselves.
DWORD InputTime() { return (DWORD)NowMilliseconds() + clockOffset; }
void AdvanceInputTime(DWORD milliseconds) { clockOffset += milliseconds; }

void SetCursorScreenPos(POINT screen) {
  RECT clip;
  if (CursorClip(&clip)) {
    // Right and bottom are exclusive, hence the -1: with a clip from 0 to 100, x = 150 becomes 99.
    screen.x = std::clamp<LONG>(screen.x, clip.left, clip.right - 1);
    screen.y = std::clamp<LONG>(screen.y, clip.top, clip.bottom - 1);
  }
  std::lock_guard<std::mutex> lock(cursorMutex);
  cursorPos = screen;
}

WPARAM MouseKeyFlags() {
  return (KeyHeld(VK_LBUTTON) ? MK_LBUTTON : 0) | (KeyHeld(VK_RBUTTON) ? MK_RBUTTON : 0) |
         (KeyHeld(VK_SHIFT) ? MK_SHIFT : 0) | (KeyHeld(VK_CONTROL) ? MK_CONTROL : 0) |
         (KeyHeld(VK_MBUTTON) ? MK_MBUTTON : 0) | (KeyHeld(VK_XBUTTON1) ? MK_XBUTTON1 : 0) |
         (KeyHeld(VK_XBUTTON2) ? MK_XBUTTON2 : 0);
}

void MouseMoveEvent(HWND top, POINT screen, DWORD time) {
  screen = PlaceCursor(screen);
  LRESULT hit;
  HWND target = TargetAt(top, screen, &hit);
  // Must run even without a target, so that a tracked window hears that the pointer left it.
  PointerOver(target, hit, time);
  if (!target) return;
  if (!GetCapture()) SendMessageA(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM((WORD)hit, WM_MOUSEMOVE));
  // Client moves carry the held keys and client coordinates; non-client moves carry the hit code
  // and screen coordinates.
  if (hit == HTCLIENT) Post(target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(target, screen), time);
  else Post(target, WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM((short)screen.x, (short)screen.y), time);
}

void MouseButtonEvent(HWND top, POINT screen, MouseButton button, bool down, DWORD time) {
  screen = PlaceCursor(screen);
  // Fixed here rather than in Post, because the time is also stored in lastClick and compared with
  // the next press.
  if (!time) time = InputTime();
  // Updated before the message is built, since MouseKeyFlags reads the held state further down.
  SetMouseButtonHeld(ButtonKey(button), down);
  LRESULT hit;
  HWND target = TargetAt(top, screen, &hit);
  PointerOver(target, hit, time);
  if (!target) return;
  bool client = hit == HTCLIENT;
  UINT base = ButtonMessage(button);
  // A click on an inactive window activates it first.
  HWND targetTop = TopLevelOf(target);
  // Only a press can activate, and not during a capture, when the capturing window already
  // receives all input.
  if (down && !GetCapture() && ActiveWindow() != targetTop) {
    LRESULT r = SendMessageA(target, WM_MOUSEACTIVATE, (WPARAM)targetTop, MAKELPARAM((WORD)hit, base));
    if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) SetActive(targetTop, true);
    // The two "eat" answers swallow the press: nothing is posted, and it does not count as the
    // first half of a double click.
    if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
  }
  if (!GetCapture())
    SendMessageA(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM((WORD)hit, down ? base : base + 1));
  UINT message = down ? base : base + 1;
  if (down) {
    auto w = FindWindowObject(target);
    // Non-client double clicks are always reported, client ones only to classes with CS_DBLCLKS.
    // Other classes get a second plain press.
    bool classWants = !client || (w && w->cls && (w->cls->style & CS_DBLCLKS));
    // The second press must match in window, button and part, come in time and lie within 2 pixels
    // on each axis: after a press at (100,100), (102,99) pairs and (103,100) does not.
    bool twice = lastClick.hwnd == target && lastClick.button == button && lastClick.client == client &&
                 time - lastClick.time <= doubleClickTime &&
                 std::abs(screen.x - lastClick.at.x) <= kDoubleClickSize / 2 &&
                 std::abs(screen.y - lastClick.at.y) <= kDoubleClickSize / 2;
    if (twice && classWants) {
      message = base + 2;
      lastClick = Click();  // a third click is a new first one
    } else {
      lastClick = {target, button, time, screen, client};
    }
  }
  WORD xbutton = button == MouseButton::X1 ? XBUTTON1 : button == MouseButton::X2 ? XBUTTON2 : 0;
  if (client) {
    WPARAM wp = MouseKeyFlags();
    if (xbutton) wp = MAKEWPARAM(wp, xbutton);
    Post(target, message, wp, ClientPoint(target, screen), time);
  } else {
    WPARAM wp = xbutton ? MAKEWPARAM(hit, xbutton) : (WPARAM)hit;
    // Non-client messages are numbered in the same order as client ones, so the offset carries
    // over: WM_RBUTTONDOWN 0x0204 - 0x0201 + 0x00A1 = 0x00A4, WM_NCRBUTTONDOWN.
    Post(target, message - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, wp, MAKELPARAM((short)screen.x, (short)screen.y),
         time);
  }
  WINLIN_TRACE("user", "button %d %s at %ld,%ld -> %p message 0x%04x", (int)button, down ? "down" : "up",
               (long)screen.x, (long)screen.y, (void*)target, message);
}

void MouseWheelEvent(HWND top, POINT screen, int delta, bool horizontal, DWORD time) {
  screen = PlaceCursor(screen);
  LRESULT hit;
  HWND target = TargetAt(top, screen, &hit);
  // The focus window takes the wheel when the pointer is over its window.
  HWND focus = FocusWindow();
  if (!GetCapture() && focus && TopLevelOf(focus) == TopLevelOf(target)) target = focus;
  if (!target) return;
  // The held keys fill the low word and the signed distance the high one: -120 is stored as
  // 0xFF88.
  WPARAM wp = MAKEWPARAM(MouseKeyFlags(), (WORD)(short)delta);
  // Wheel messages carry screen coordinates even for the client area, unlike WM_MOUSEMOVE.
  Post(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wp, MAKELPARAM((short)screen.x, (short)screen.y), time);
}

// A null target never equals a tracked window, so PointerOver posts the leave that was asked for
// and ends the request.
void MouseLeftWindows(DWORD time) { PointerOver(nullptr, HTNOWHERE, time); }

void ForgetMouseWindow(HWND hwnd) {
  // Drops every reference to the window silently: no WM_CAPTURECHANGED and no leave message goes
  // to it.
  if (capture == hwnd) {
    capture = nullptr;
    CurrentBackend().CaptureChanged(nullptr);
  }
  if (tracking.hwnd == hwnd) tracking = Tracking();
  if (pointerWindow == hwnd) pointerWindow = nullptr;
  if (lastClick.hwnd == hwnd) lastClick = Click();
}

// Returns the milliseconds left until the hover is due, or -1 when none is pending. A due hover is
// posted from here, which locks the window's queue mutex, so callers must not hold that mutex.
int CheckMouseHover() {
  if (!tracking.hover || !IsWindow(tracking.hwnd)) return -1;
  DWORD elapsed = InputTime() - tracking.hoverStart;
  // With a 400 ms wait begun 150 ms ago, 250 is returned, and WaitForMessages uses it as a limit.
  if (elapsed < tracking.hoverTime) return (int)(tracking.hoverTime - elapsed);
  HWND hwnd = tracking.hwnd;
  POINT p = CursorNow();
  // One request yields one hover; a leave asked for along with it stays armed.
  tracking.hover = false;
  if (!tracking.leave) tracking = Tracking();
  if (tracking.nonClient) Post(hwnd, WM_NCMOUSEHOVER, (WPARAM)pointerHit, MAKELPARAM((short)p.x, (short)p.y), 0);
  else Post(hwnd, WM_MOUSEHOVER, MouseKeyFlags(), ClientPoint(hwnd, p), 0);
  return -1;
}

}  // namespace winlin::user

using namespace winlin::user;

extern "C" {

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  POINT p;
  // A position known to the backend replaces the stored one, passing through the clip rectangle on
  // its way.
  if (CurrentBackend().CursorPosition(&p)) SetCursorScreenPos(p);
  *point = CursorNow();
  return TRUE;
}

BOOL WINAPI GetPhysicalCursorPos(LPPOINT point) { return GetCursorPos(point); }

BOOL WINAPI SetCursorPos(int x, int y) {
  SetCursorScreenPos({x, y});
  // The backend receives the clipped position, not the raw arguments.
  CurrentBackend().MoveCursor(CursorNow());
  return TRUE;
}

BOOL WINAPI GetCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->flags = CursorVisible() ? CURSOR_SHOWING : 0;
  info->hCursor = CurrentCursor();
  GetCursorPos(&info->ptScreenPos);
  return TRUE;
}

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  // A handle that is no window leaves the present capture untouched, while null gives it up.
  if (hwnd && !IsWindow(hwnd)) return old;
  // Set before the old window is told, so that its WM_CAPTURECHANGED handler already sees the new
  // owner in GetCapture.
  capture = hwnd;
  if (old != hwnd) CurrentBackend().CaptureChanged(hwnd);
  if (old && old != hwnd) SendMessageA(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old = GetCapture();
  // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds no
  // capture and the calls do not repeat.
  capture = nullptr;
  if (old) {
    CurrentBackend().CaptureChanged(nullptr);
    SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND WINAPI GetCapture(void) { return IsWindow(capture) ? capture : nullptr; }

UINT WINAPI GetDoubleClickTime(void) { return doubleClickTime; }

BOOL WINAPI SetDoubleClickTime(UINT milliseconds) {
  // 0 restores the default of 500, and longer times are cut: 9000 becomes 5000.
  doubleClickTime = milliseconds ? std::min<UINT>(milliseconds, 5000) : 500;
  return TRUE;
}

BOOL WINAPI SwapMouseButton(BOOL swap) { return FALSE; }

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT request) {
  if (!request || request->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (request->dwFlags & TME_QUERY) {
    request->hwndTrack = tracking.hwnd;
    request->dwFlags = (tracking.leave ? TME_LEAVE : 0) | (tracking.hover ? TME_HOVER : 0) |
                       (tracking.nonClient ? TME_NONCLIENT : 0);
    request->dwHoverTime = tracking.hoverTime;
    return TRUE;
  }
  HWND hwnd = request->hwndTrack;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool nonClient = (request->dwFlags & TME_NONCLIENT) != 0;
  if (request->dwFlags & TME_CANCEL) {
    // A cancel counts only for the window being tracked. Once neither leave nor hover remains, the
    // request is dropped entirely.
    if (tracking.hwnd == hwnd) {
      if (request->dwFlags & TME_LEAVE) tracking.leave = false;
      if (request->dwFlags & TME_HOVER) tracking.hover = false;
      if (!tracking.leave && !tracking.hover) tracking = Tracking();
    }
    return TRUE;
  }
  bool over = pointerWindow == hwnd && ((pointerHit == HTCLIENT) != nonClient);
  if (!over) {
    // Not over the window now: the leave comes at once.
    if (request->dwFlags & TME_LEAVE) PostMessageA(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    // A request already running for another window goes on undisturbed.
    return TRUE;
  }
  // Calls for the same window and part add up, so a leave request followed by a hover request
  // keeps both; a different window or part starts afresh.
  if (tracking.hwnd != hwnd || tracking.nonClient != nonClient) tracking = Tracking();
  tracking.hwnd = hwnd;
  tracking.nonClient = nonClient;
  if (request->dwFlags & TME_LEAVE) tracking.leave = true;
  if (request->dwFlags & TME_HOVER) {
    tracking.hover = true;
    tracking.hoverTime = request->dwHoverTime == HOVER_DEFAULT || request->dwHoverTime == 0 ? kHoverTime
                                                                                            : request->dwHoverTime;
    // Asking for a hover again restarts the wait from the present time and place.
    tracking.hoverStart = InputTime();
    tracking.hoverOrigin = CursorNow();
  }
  return TRUE;
}

BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT request) { return TrackMouseEvent(request); }

HWND WINAPI WindowFromPoint(POINT screen) {
  // The topmost of the program's visible top-level windows there.
  HWND found = nullptr;
  // The loop has no early exit, so the last match in the list wins, and the active window below
  // overrides it if it contains the point.
  for (auto& w : AllWindows()) {
    if ((w->style & WS_CHILD) || !IsWindowVisible(w->hwnd()) || w->minimized) continue;
    RECT r;
    if (GetWindowRect(w->hwnd(), &r) && PtInRect(&r, screen)) found = w->hwnd();
  }
  if (HWND active = ActiveWindow()) {
    RECT r;
    if (IsWindowVisible(active) && GetWindowRect(active, &r) && PtInRect(&r, screen)) found = active;
  }
  return found ? ChildAt(found, screen) : nullptr;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT client) {
  auto w = FindWindowObject(parent);
  if (!w) return nullptr;
  POINT screen = client;
  ClientToScreen(parent, &screen);
  RECT r;
  GetWindowRect(parent, &r);
  if (!PtInRect(&r, screen)) return nullptr;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    kids = w->children;
  }
  // Looks at direct children only, and unlike ChildAt counts hidden and disabled ones.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    RECT c;
    if (GetWindowRect(*it, &c) && PtInRect(&c, screen)) return *it;
  }
  return parent;
}

}  // extern "C"
