/*
 * Builds the adapter list from the UI backend's displays and wraps the window calls a device uses
 * to present, to test its window and to size it. Nothing is cached here, so each call asks the
 * backend or the window again.
 */
#include "d3d9/display.h"

#include <cstdio>
#include <string>

#include "win32/kernel/log.h"
#include "win32/user/present.h"

namespace winlin::d3d9 {

std::vector<DisplayInfo> QueryDisplays() {
  std::vector<DisplayInfo> displays;
  int count = GetDisplayCount();
  for (int i = 0; i < count; ++i) {
    DisplayDesc desc{};
    if (!GetDisplayDesc(i, &desc)) continue;
    DisplayInfo info;
    // Backend indices start at 0 and display names at 1, so an unnamed display 0 becomes DISPLAY1.
    info.name = desc.name[0] ? desc.name : "\\\\.\\DISPLAY" + std::to_string(i + 1);
    info.description = "winlin software display";
    info.width = UINT(desc.width > 0 ? desc.width : 1024);
    info.height = UINT(desc.height > 0 ? desc.height : 768);
    info.refreshRate = UINT(desc.refreshRate > 0 ? desc.refreshRate : 60);
    info.format = D3DFMT_X8R8G8B8;
    // Monitor handles are the display's number plus one, never null.
    info.monitor = reinterpret_cast<HMONITOR>(uintptr_t(i + 1));
    displays.push_back(info);
  }
  // The result is never empty. The fallback adapter keeps the struct's defaults: 1024x768 at 60 Hz
  // and a null monitor.
  if (displays.empty()) displays.push_back(DisplayInfo{"\\\\.\\DISPLAY1", "winlin software display"});
  return displays;
}

bool PresentToWindow(HWND window, const uint32_t* pixels, UINT width, UINT height, UINT pitch, bool) {
  // The backend scales to the client area whenever the sizes differ.
  return winlin::PresentToWindow(window, pixels, int(width), int(height), int(pitch));
}

bool WindowMinimized(HWND window) { return window && IsIconic(window); }

bool WindowExists(HWND window) { return window && IsWindow(window); }

bool WindowClientSize(HWND window, UINT* width, UINT* height) {
  RECT r{};
  // An empty client area counts as failure, and both outputs are then left untouched.
  if (!window || !GetClientRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return false;
  *width = UINT(r.right - r.left);
  *height = UINT(r.bottom - r.top);
  return true;
}

void CoverDisplay(HWND window, UINT adapter) {
  DisplayDesc display;
  if (!window || !GetDisplayDesc(int(adapter), &display)) return;
  RECT r{};
  // A window that already matches the display exactly is left alone, which avoids a needless
  // SetWindowPos and trace line.
  if (GetWindowRect(window, &r) && r.left == display.x && r.top == display.y &&
      r.right - r.left == display.width && r.bottom - r.top == display.height)
    return;
  WINLIN_TRACE("d3d9", "window %p covers display %u: %d,%d %dx%d", (void*)window, adapter, display.x, display.y,
               display.width, display.height);
  SetWindowPos(window, nullptr, display.x, display.y, display.width, display.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace winlin::d3d9
