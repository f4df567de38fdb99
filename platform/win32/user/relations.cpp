// Windows by their relations (owner, parent, first child, next sibling),
// the thread a window belongs to, and the monitors by rectangle.
#include <algorithm>

#include "win32/user/present.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

using namespace winlin;
using namespace winlin::user;

namespace {

// The windows that share a parent (or the top-level windows), first made
// first, as the z order of the layer.
std::vector<HWND> SiblingsOf(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  std::vector<HWND> out;
  if (w && (w->style & WS_CHILD) && w->parent) {
    if (auto p = FindWindowObject(w->parent)) {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      out = p->children;
    }
    return out;
  }
  for (auto& o : AllWindows())
    if (!(o->style & WS_CHILD)) out.push_back(o->hwnd());
  return out;
}
}  // namespace

extern "C" {

HWND WINAPI GetWindow(HWND hwnd, UINT command) {
  auto w = CheckedWindow(hwnd);
  if (!w) return nullptr;
  switch (command) {
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->owner;
    case GW_CHILD: {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      return w->children.empty() ? nullptr : w->children.front();
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      std::vector<HWND> s = SiblingsOf(hwnd);
      if (s.empty()) return nullptr;
      if (command == GW_HWNDFIRST) return s.front();
      if (command == GW_HWNDLAST) return s.back();
      auto it = std::find(s.begin(), s.end(), hwnd);
      if (it == s.end()) return nullptr;
      if (command == GW_HWNDNEXT) return it + 1 == s.end() ? nullptr : *(it + 1);
      return it == s.begin() ? nullptr : *(it - 1);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    std::vector<HWND> top = SiblingsOf(nullptr);
    return top.empty() ? nullptr : top.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  auto w = CheckedWindow(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    case GA_ROOT: return TopLevelOf(hwnd);
    case GA_ROOTOWNER: {
      HWND top = TopLevelOf(hwnd);
      for (auto o = FindWindowObject(top); o && o->owner; o = FindWindowObject(o->owner)) top = o->owner;
      return top;
    }
    default: return nullptr;
  }
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  if (!CheckedWindow(hwnd)) return FALSE;
  SetActiveWindow(TopLevelOf(hwnd));
  return TRUE;
}

BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert) { return FALSE; }
BOOL WINAPI AllowSetForegroundWindow(DWORD processId) { return TRUE; }

// Every window belongs to the process; its thread is the one that made it
// (the layer numbers threads as GetCurrentThreadId does).
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = CheckedWindow(hwnd);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->threadId;
}

BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  // The queues of the layer are found through their windows: a thread's
  // own queue, or that of a thread that made a window.
  if (thread == GetCurrentThreadId()) return PostMessageA(nullptr, message, wParam, lParam);
  for (auto& w : AllWindows())
    if (w->threadId == thread) {
      MSG m = {nullptr, message, wParam, lParam, 0, {0, 0}};
      m.time = GetTickCount();
      GetCursorPos(&m.pt);
      PostToQueue(*w->queue, m);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_THREAD_ID);
  return FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageA(thread, message, wParam, lParam);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return nullptr;
  // The display with the largest part of the rectangle.
  int best = -1;
  LONG area = 0;
  for (int i = 0; i < GetDisplayCount(); ++i) {
    DisplayDesc d;
    GetDisplayDesc(i, &d);
    RECT r = {d.x, d.y, d.x + d.width, d.y + d.height}, in;
    if (!IntersectRect(&in, &r, rect)) continue;
    LONG a = (in.right - in.left) * (in.bottom - in.top);
    if (a > area) {
      area = a;
      best = i;
    }
  }
  if (best >= 0) return (HMONITOR)(uintptr_t)(best + 1);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  return MonitorFromPoint({rect->left, rect->top}, flags);
}

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  for (int i = 0; i < GetDisplayCount(); ++i) {
    DisplayDesc d;
    GetDisplayDesc(i, &d);
    RECT r = {d.x, d.y, d.x + d.width, d.y + d.height};
    if (clip && !IntersectRect(&r, &r, clip)) continue;
    if (!proc((HMONITOR)(uintptr_t)(i + 1), dc, &r, data)) break;
  }
  return TRUE;
}

}  // extern "C"
