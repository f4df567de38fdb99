// Painting windows: invalidation, BeginPaint/EndPaint, device contexts over
// the client area, and the user32 drawing calls (DrawText, FillRect).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/gdi/surface.h"
#include "win32/user/backend.h"
#include "win32/user/present.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {
namespace {

// The client area of a window as a rectangle of its top-level surface.
bool SurfaceArea(HWND hwnd, std::shared_ptr<gdi::PixelSurface>* surface, RECT* area) {
  auto w = FindWindowObject(hwnd);
  if (!w) return false;
  HWND top = TopLevelOf(hwnd);
  auto t = FindWindowObject(top);
  if (!t || !t->surface) return false;
  // Both origins are in the same coordinates, so their difference places the window within the
  // top-level client area: origins (130, 90) and (100, 50) give an area starting at (30, 40).
  POINT a = ClientOrigin(*w), b = ClientOrigin(*t);
  *area = {a.x - b.x, a.y - b.y, a.x - b.x + w->ClientWidth(), a.y - b.y + w->ClientHeight()};
  *surface = t->surface;
  return true;
}

}  // namespace
}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // A null window means every window without WS_CHILD, each handled by a call of its own with the
  // same rectangle.
  if (!hwnd) {
    for (auto& w : AllWindows())
      if (!(w->style & WS_CHILD)) InvalidateRect(w->hwnd(), rect, erase);
    return TRUE;
  }
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  RECT all = {0, 0, w->ClientWidth(), w->ClientHeight()};
  RECT r = rect ? *rect : all;
  // Limits the request to the client area; a null rect has already become the whole of it.
  IntersectRect(&r, &r, &all);
  // The pending area is one bounding rectangle: (0,0,10,10) followed by (20,20,30,30) becomes
  // (0,0,30,30). With no paint due the old updateRect has no meaning and is replaced.
  if (w->needsPaint) UnionRect(&w->updateRect, &w->updateRect, &r);
  else w->updateRect = r;
  w->needsPaint = true;
  // A later call without erase does not cancel an earlier request; the flag lasts until BeginPaint
  // or a full validation.
  if (erase) w->needsErase = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  // A partial validation keeps the window due for painting.
  if (!rect || (rect->left <= w->updateRect.left && rect->top <= w->updateRect.top &&
                rect->right >= w->updateRect.right && rect->bottom >= w->updateRect.bottom)) {
    w->needsPaint = false;
    w->needsErase = false;
    w->updateRect = {0, 0, 0, 0};
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->needsPaint ? w->updateRect : RECT{0, 0, 0, 0};
  // A window due for painting with an empty rectangle still reports that there is nothing to
  // update.
  return w->needsPaint && !IsRectEmpty(&w->updateRect);
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  // Invalidation comes before the update, so that RDW_UPDATENOW acts on the area added by the same
  // call.
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) {
    // The screen: a DC over a surface the size of the primary display that
    // nothing shows (programs read its capabilities and make memory DCs).
    static auto screen = std::make_shared<gdi::PixelSurface>();
    winlin::DisplayDesc d = {};
    winlin::GetDisplayDesc(0, &d);
    {
      std::lock_guard<std::mutex> lock(screen->mutex);
      // The surface is shared by every screen DC, so its pixels are reallocated only when the
      // display size changes, and under its mutex.
      if (screen->width != d.width || screen->height != d.height) {
        screen->width = d.width;
        screen->height = d.height;
        screen->pixels.assign((size_t)d.width * d.height, 0);
      }
    }
    return gdi::CreateSurfaceDC(screen);
  }
  std::shared_ptr<gdi::PixelSurface> surface;
  RECT area;
  if (!CheckedWindow(hwnd) || !SurfaceArea(hwnd, &surface, &area)) return nullptr;
  // Each call creates a new DC confined to the window's area, and ReleaseDC deletes it, so the two
  // calls must be paired.
  return gdi::CreateSurfaceDC(surface, &area);
}

HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
  if (!gdi::SurfaceOfDC(dc)) return 0;
  if (!DeleteDC(dc)) return 0;
  // What was drawn on a window's DC appears at once, as on the platform.
  auto w = hwnd ? FindWindowObject(hwnd) : nullptr;
  // Only a window of the calling thread's own queue is shown from here.
  if (w && w->queue == CurrentQueue()) CurrentBackend().ShowClientNow(TopLevelOf(hwnd));
  return 1;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = CheckedWindow(hwnd);
  if (!w || !ps) return nullptr;
  memset(ps, 0, sizeof *ps);
  ps->rcPaint = w->needsPaint ? w->updateRect : RECT{0, 0, 0, 0};
  // The pending state is copied out and cleared before WM_ERASEBKGND is sent. An InvalidateRect
  // made by that handler then stays due for the next paint; clearing afterwards would lose it.
  bool erase = w->needsErase;
  w->needsPaint = false;
  w->needsErase = false;
  w->updateRect = {0, 0, 0, 0};
  ps->hdc = GetDC(hwnd);
  // fErase becomes nonzero when the handler returns 0, which tells the program to erase the
  // background itself. Without a pending erase it stays 0 from the memset.
  if (erase && ps->hdc) ps->fErase = !SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)ps->hdc, 0);
  return ps->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // ReleaseDC also shows what was drawn, so this is the step that makes the painting appear.
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  // A system colour index plus one stands for that colour's brush.
  if ((uintptr_t)brush > 0 && (uintptr_t)brush <= 31) brush = GetSysColorBrush((int)(uintptr_t)brush - 1);
  return gdi::FillRectWithBrush(dc, *rect, brush) ? 1 : 0;
}

DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT:
    case COLOR_CAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_MENU:
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    default: return RGB(240, 240, 240);
  }
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  // Each brush is made on first use and then shared by later callers, so it is not theirs to
  // delete.
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
  return brushes[index];
}

// Draws text in a rectangle with the DC's font and colours: one line or
// several (at line breaks, or at word breaks with DT_WORDBREAK), aligned as
// the format asks, with '&' mnemonics shown as the underlined letter's text.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text || !rect) return 0;
  // A negative count means the text is zero-terminated.
  std::string all = count < 0 ? std::string(text) : std::string(text, (size_t)count);
  if (!(format & DT_NOPREFIX)) {
    std::string plain;
    for (size_t i = 0; i < all.size(); ++i) {
      // A single '&' is dropped and the letter after it kept, while a doubled one gives a literal
      // '&': "&File" becomes "File" and "A && B" becomes "A & B".
      if (all[i] == '&') {
        if (i + 1 < all.size() && all[i + 1] == '&') plain += '&';
        ++i;
        if (i < all.size() && all[i] != '&') plain += all[i];
        continue;
      }
      plain += all[i];
    }
    all = plain;
  }
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  auto width = [&](const std::string& s) {
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), (int)s.size(), &size);
    return (int)size.cx;
  };
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    std::string one;
    // Line breaks are removed, not replaced by a space: "a\r\nb" becomes "ab".
    for (char c : all)
      if (c != '\r' && c != '\n') one += c;
    lines.push_back(one);
  } else {
    size_t start = 0;
    // The <= gives text ending in a line break a last empty line, and makes empty text count as
    // one line.
    while (start <= all.size()) {
      size_t end = all.find('\n', start);
      std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if ((format & DT_WORDBREAK) && width(line) > rect->right - rect->left) {
        std::string current;
        size_t i = 0;
        while (i < line.size()) {
          size_t next = line.find(' ', i);
          // A word keeps the space after it, so joining words restores the original spacing.
          std::string word = line.substr(i, next == std::string::npos ? std::string::npos : next - i + 1);
          // With room for five equal-width characters, "ab cd ef" becomes "ab" and "cd ef". The
          // check for an empty current puts a word wider than the rectangle on a line of its own
          // instead of pushing an empty line first. Trailing spaces are cut from a wrapped line so
          // they do not shift centred or right-aligned text.
          if (!current.empty() && width(current + word) > rect->right - rect->left) {
            while (!current.empty() && current.back() == ' ') current.pop_back();
            lines.push_back(current);
            current.clear();
          }
          current += word;
          i = next == std::string::npos ? line.size() : next + 1;
        }
        lines.push_back(current);
      } else {
        lines.push_back(line);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  int total = lineHeight * (int)lines.size();
  // Measures only: the rectangle is resized from its top left corner and nothing is drawn.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, width(l));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single lines only: a 16-pixel line in a 40-pixel rectangle
    // starts 12 below the top.
    if (format & DT_VCENTER) y = rect->top + ((rect->bottom - rect->top) - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  // The positions below are top left corners, so the DC's own alignment is set aside and restored
  // after the last line.
  UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  for (auto& line : lines) {
    int w = width(line);
    int x = rect->left;
    // Text 40 wide in a rectangle 100 wide starts 30 from the left; text wider than the rectangle
    // gets a negative offset and overhangs on both sides.
    if (format & DT_CENTER) x = rect->left + ((rect->right - rect->left) - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    ExtTextOutA(dc, x, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, rect, line.c_str(), (UINT)line.size(), nullptr);
    y += lineHeight;
  }
  SetTextAlign(dc, oldAlign);
  return total;
}

}  // extern "C"
