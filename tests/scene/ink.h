// The box around the dark pixels of a window's client area: where text drawn
// in black on a white window stands.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <winlin/testing.h>

namespace scenetest {

struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Any() const { return right >= 0; }
};

inline InkBox DarkPixels(HWND window) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  InkBox box;
  if (!winlin::testing::ReadClient(window, &pixels, &width, &height)) return box;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint32_t p = pixels[(size_t)y * width + x];
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 128) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

}  // namespace scenetest
