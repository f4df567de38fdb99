// GDI's own records: the object table (small handle values, as the
// platform's), device contexts, bitmaps, brushes, pens and fonts.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/gdi/surface.h"

namespace winlin::gdi {

struct GdiObject {
  virtual ~GdiObject() = default;
  DWORD type = 0;  // OBJ_ value
  bool stock = false;
  uintptr_t handle = 0;
};

struct Brush : GdiObject {
  bool null = false;
  COLORREF color = 0;
};

struct Pen : GdiObject {
  bool null = false;
  COLORREF color = 0;
  int width = 1;
};

struct Bitmap : GdiObject {
  int width = 0, height = 0;  // height positive
  int bpp = 32;
  bool dib = false;
  bool topDown = true;   // row 0 of the memory is the top row
  int stride = 0;        // bytes between rows in memory
  std::vector<uint8_t> storage;
  uint8_t* bits = nullptr;
  HDC selectedInto = nullptr;
  BITMAPINFOHEADER header = {};

  uint8_t* Row(int y) { return bits + (size_t)(topDown ? y : height - 1 - y) * stride; }
};

struct FontData;
struct Font : GdiObject {
  LOGFONTA logfont = {};
  std::shared_ptr<FontData> data;  // resolved at first use
};

struct Palette : GdiObject {};

struct DeviceContext : GdiObject {
  bool memory = false;
  std::shared_ptr<PixelSurface> surface;
  bool hasArea = false;
  RECT area = {0, 0, 0, 0};
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int mapMode = MM_TEXT;
  POINT current = {0, 0};
};

std::recursive_mutex& GdiLock();
uintptr_t AddGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindGdiObject(HANDLE handle);
template <typename T>
std::shared_ptr<T> Find(HANDLE handle, DWORD type) {
  auto o = FindGdiObject(handle);
  if (!o || o->type != type) return nullptr;
  return std::static_pointer_cast<T>(o);
}
std::shared_ptr<DeviceContext> FindDC(HDC dc);

// Where a DC draws: 32-bit pixels (0x00RRGGBB) with a clip rectangle in the
// DC's coordinates. Holds the surface's lock while it lives.
class Target {
 public:
  explicit Target(HDC dc);
  ~Target();
  bool valid() const { return pixels_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  const RECT& clip() const { return clip_; }
  // Pixel at DC coordinates (inside clip()).
  uint32_t& At(int x, int y);
  void Fill(RECT r, uint32_t color);  // r in DC coordinates, clipped

 private:
  std::shared_ptr<DeviceContext> dc_;
  std::shared_ptr<PixelSurface> surface_;
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_lock<std::mutex> lock_;
  uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, strideWords_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
  RECT clip_ = {0, 0, 0, 0};
  bool topDown_ = true;
};

inline uint32_t ToPixel(COLORREF c) { return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }
inline COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Tells a surface's owner that the DC drew on it.
void NotifyDrawn(HDC dc);

// The face a font is drawn with (the free family that stands for its
// name), its em size in pixels, weight and slant: for native widgets that
// must show text as the layer measures it.
bool ResolvedFace(HFONT font, std::string* family, int* pixels, int* weight, bool* italic);

}  // namespace winlin::gdi
