// Pixel surfaces that GDI can draw on: a window's client area (owned by the
// user interface) is one, and GDI makes device contexts over it without
// knowing about windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace winlin::gdi {

struct PixelSurface {
  std::mutex mutex;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB (bytes B,G,R,X), top row first
  // Told after GDI drew on the surface (outside the lock), so the backend
  // can show the change.
  std::function<void()> changed;

  // New size; the kept part of the image stays, the rest takes `fill`.
  void Resize(int newWidth, int newHeight, uint32_t fill);
};

// A device context whose drawing lands on the surface at once. With an
// `area`, coordinates start at its top-left corner and drawing is clipped to
// it (a child window's part of its top-level window). Deleted with DeleteDC
// (or ReleaseDC through the user interface).
HDC CreateSurfaceDC(std::shared_ptr<PixelSurface> surface, const RECT* area = nullptr);
// The surface of a DC made by CreateSurfaceDC, or null.
std::shared_ptr<PixelSurface> SurfaceOfDC(HDC dc);

// Fills a rectangle of the DC's target with a brush's colour (FillRect).
bool FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush);
// The colour of a solid or stock brush; false for the null brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

// A 1-bit-per-pixel bitmap from rows of bytes (bit 7 leftmost, rows
// `rowBytes` apart, top row first), as CreateBitmap makes.
HBITMAP CreateMonochromeBitmap(int width, int height, const uint8_t* bits, int rowBytes);
// A 32-bit top-down bitmap from 0x00RRGGBB pixels.
HBITMAP CreateColorBitmap(int width, int height, const uint32_t* pixels);

}  // namespace winlin::gdi
