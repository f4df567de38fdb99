#include "d3d9/display.h"

#include <cstdio>
#include <cstdlib>

namespace winlin::d3d9 {

// Until the UI backend reports its monitors, the layer has one display: the
// headless backend's, 1024x768 at 60 Hz unless WINLIN_DISPLAY=WxH[@Hz] says
// otherwise.
std::vector<DisplayInfo> QueryDisplays() {
  DisplayInfo display;
  display.name = "\\\\.\\DISPLAY1";
  display.description = "winlin software display";
  if (const char* value = std::getenv("WINLIN_DISPLAY")) {
    unsigned w = 0, h = 0, hz = 0;
    int n = std::sscanf(value, "%ux%u@%u", &w, &h, &hz);
    if (n >= 2 && w >= 640 && h >= 480 && w <= 16384 && h <= 16384) {
      display.width = w;
      display.height = h;
      if (n == 3 && hz > 0 && hz <= 1000) display.refreshRate = hz;
    }
  }
  display.monitor = reinterpret_cast<HMONITOR>(uintptr_t(1));
  return {display};
}

bool PresentToWindow(HWND window, const uint32_t*, UINT, UINT, UINT, bool) { return window != nullptr; }

bool WindowMinimized(HWND) { return false; }

bool WindowExists(HWND window) { return window != nullptr; }

}  // namespace winlin::d3d9
