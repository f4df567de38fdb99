// The displays of the backend and the device's way into a window's client
// area.
#include "win32/user/present.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "win32/user/backend.h"
#include "win32/user/window.h"

namespace winlin {

namespace {
// Looks up the displays and moves pixels between a caller's image and a window's surface. The
// display list is fetched from the backend once per process and shared by the later lookups. Both
// pixel paths climb from the given window to its top-level window, whose surface holds the pixels,
// and keep that surface's mutex while they touch them. After a present the backend is told of the
// new content, once the mutex is free again.
const std::vector<DisplayDesc>& Displays() {
  static std::once_flag once;
  static std::vector<DisplayDesc> displays;
  std::call_once(once, [] {
    displays = user::CurrentBackend().Displays();
    // Index 0 must exist: GetDisplayOfWindow falls back to it for a bad handle, and the default
    // window placement reads its size.
    if (displays.empty()) {
      DisplayDesc d = {0, 0, 1024, 768, 60, "\\\\.\\DISPLAY1"};
      displays.push_back(d);
    }
  });
  return displays;
}
}  // namespace

int GetDisplayCount() { return (int)Displays().size(); }

bool GetDisplayDesc(int index, DisplayDesc* desc) {
  const auto& d = Displays();
  if (index < 0 || index >= (int)d.size() || !desc) return false;
  *desc = d[index];
  return true;
}

int GetDisplayOfWindow(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return 0;
  const auto& d = Displays();
  int best = 0;
  long bestArea = -1;
  for (int i = 0; i < (int)d.size(); ++i) {
    // Negative when the two do not meet. A window from 100 to 900 on a display from 0 to 800 gives
    // 800 - 100 = 700.
    long w = std::min<long>(r.right, d[i].x + d[i].width) - std::max<long>(r.left, d[i].x);
    long h = std::min<long>(r.bottom, d[i].y + d[i].height) - std::max<long>(r.top, d[i].y);
    long area = (w > 0 && h > 0) ? w * h : 0;
    // Starting from -1, the first display is taken even with no overlap. A tie keeps the lower
    // index.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (bestArea == 0) {
    // Off every display (minimized): the nearest one to its centre.
    long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    long bestDist = -1;
    for (int i = 0; i < (int)d.size(); ++i) {
      // Zero when the centre lies within the display's span. A centre at -50 beside a display that
      // starts at 0 gives 50.
      long dx = std::max<long>({d[i].x - cx, 0, cx - (d[i].x + d[i].width)});
      long dy = std::max<long>({d[i].y - cy, 0, cy - (d[i].y + d[i].height)});
      if (bestDist < 0 || dx * dx + dy * dy < bestDist) {
        bestDist = dx * dx + dy * dy;
        best = i;
      }
    }
  }
  return best;
}

bool PresentToWindow(HWND window, const void* pixels, int width, int height, int pitch) {
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
  HWND top = user::TopLevelOf(window);
  auto w = user::FindWindowObject(top);
  if (!w || !w->surface) return false;
  // An own reference keeps the surface and its mutex alive until the copy ends, even if the window
  // goes meanwhile.
  std::shared_ptr<gdi::PixelSurface> surface = w->surface;
  {
    std::lock_guard<std::mutex> lock(surface->mutex);
    int dw = surface->width, dh = surface->height;
    if (dw <= 0 || dh <= 0) return true;  // minimized: nothing to show
    const uint8_t* src = (const uint8_t*)pixels;
    if (dw == width && dh == height) {
      for (int y = 0; y < dh; ++y) {
        const uint32_t* row = (const uint32_t*)(src + (size_t)y * pitch);
        uint32_t* out = &surface->pixels[(size_t)y * dw];
        // The fourth byte of the source is undefined filler, so it is masked to keep the surface
        // at 0x00RRGGBB.
        for (int x = 0; x < dw; ++x) out[x] = row[x] & 0x00FFFFFF;
      }
    } else {
      // Stretched to the client area, each target pixel from the source
      // pixel under its centre.
      std::vector<int> columns(dw);
      // Computed once and reused for each row. From 2 pixels to 4, the columns are 2/8, 6/8, 10/8
      // and 14/8, so 0, 0, 1, 1. The 64-bit product keeps large sizes from overflowing.
      for (int x = 0; x < dw; ++x) columns[x] = std::min(width - 1, (int)(((int64_t)x * 2 + 1) * width / (2 * dw)));
      for (int y = 0; y < dh; ++y) {
        int sy = std::min(height - 1, (int)(((int64_t)y * 2 + 1) * height / (2 * dh)));
        const uint32_t* row = (const uint32_t*)(src + (size_t)sy * pitch);
        uint32_t* out = &surface->pixels[(size_t)y * dw];
        for (int x = 0; x < dw; ++x) out[x] = row[columns[x]] & 0x00FFFFFF;
      }
    }
  }
  // Called after the lock ends, because a backend that locks the surface to read it would
  // otherwise block on this thread's own mutex.
  user::CurrentBackend().ClientUpdated(top);
  return true;
}

bool ReadWindowClient(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
  auto w = user::FindWindowObject(window);
  if (!w || !pixels) return false;
  HWND top = user::TopLevelOf(window);
  auto t = user::FindWindowObject(top);
  if (!t || !t->surface) return false;
  POINT a = user::ClientOrigin(*w), b = user::ClientOrigin(*t);
  // Where the window's client area starts inside the top-level one; zero when the window is itself
  // top-level.
  int ox = a.x - b.x, oy = a.y - b.y;
  int cw = w->ClientWidth(), ch = w->ClientHeight();
  std::lock_guard<std::mutex> lock(t->surface->mutex);
  // Cuts off what lies past the surface's edge: 100 wide at offset 600 on a surface of 640 leaves
  // 40, and past the edge entirely leaves 0.
  cw = std::max(0, std::min(cw, t->surface->width - ox));
  ch = std::max(0, std::min(ch, t->surface->height - oy));
  pixels->assign((size_t)cw * ch, 0);
  for (int y = 0; y < ch; ++y)
    memcpy(&(*pixels)[(size_t)y * cw], &t->surface->pixels[(size_t)(y + oy) * t->surface->width + ox], cw * 4);
  if (width) *width = cw;
  if (height) *height = ch;
  return true;
}

}  // namespace winlin
