// Device contexts, the object table, stock objects, brushes and pens, and
// surfaces that DCs draw on.
#include <algorithm>
#include <cstring>
#include <map>

#include "win32/gdi/objects.h"
#include "win32/kernel/log.h"

namespace winlin::gdi {

namespace {

// Keeps GDI objects in one map from handle to shared pointer, and implements the calls that
// create, select, query and delete them, along with plain fills and pixel access. An entry point
// turns its handle into a record with FindDC or Find, then reads or changes the fields. Drawing
// goes through a Target, which resolves a DC to its surface or to its selected 32-bit bitmap and
// clips to it. A Target holds the surface's mutex, so drawing calls close its scope before they
// call NotifyDrawn.
struct Table {
  std::map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  // Handles rise by 4 from here (0x00400004, 0x00400008, ...) and the counter never steps back, so
  // a deleted handle is not soon given to another object.
  uintptr_t next = 0x00400004;
};

// The table is allocated once and never destroyed, so handle lookups still work while other
// statics are torn down at exit.
Table& State() {
  static Table* t = new Table;
  return *t;
}

template <typename T>
std::shared_ptr<T> Make(DWORD type) {
  auto o = std::make_shared<T>();
  // The tag must agree with T, because Find and FindDC check only this value before their static
  // cast.
  o->type = type;
  return o;
}

HGDIOBJ Stock(int index);

}  // namespace

// Recursive because Stock holds this lock while it calls AddGdiObject, which takes it again; a
// plain mutex would deadlock there.
std::recursive_mutex& GdiLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

uintptr_t AddGdiObject(std::shared_ptr<GdiObject> object) {
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  object->handle = State().next;
  State().next += 4;
  State().objects[object->handle] = object;
  return object->handle;
}

// The lock covers only the lookup. The returned shared pointer keeps the record alive even if
// another thread erases the handle meanwhile.
std::shared_ptr<GdiObject> FindGdiObject(HANDLE handle) {
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  auto it = State().objects.find((uintptr_t)handle);
  return it == State().objects.end() ? nullptr : it->second;
}

std::shared_ptr<DeviceContext> FindDC(HDC dc) {
  auto o = FindGdiObject(dc);
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
  return std::static_pointer_cast<DeviceContext>(o);
}

namespace {

// Sets only the logical font. The face is matched later, when Resolve first needs it, so building
// the stock objects loads no font files.
std::shared_ptr<Font> StockFont(const char* face, int height, int weight) {
  auto f = Make<Font>(OBJ_FONT);
  f->logfont.lfHeight = height;
  f->logfont.lfWeight = weight;
  f->logfont.lfCharSet = DEFAULT_CHARSET;
  f->logfont.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(f->logfont.lfFaceName, face, LF_FACESIZE);
  return f;
}

// Builds the whole set on the first call, with stock[0] doubling as the "already built" mark.
// Index -1 is an extra value that NewDC uses to get the default bitmap.
HGDIOBJ Stock(int index) {
  static HGDIOBJ stock[20] = {};
  static HGDIOBJ defaultBitmap = nullptr;
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  if (!stock[0]) {
    auto brush = [](COLORREF c, bool null) {
      auto b = Make<Brush>(OBJ_BRUSH);
      b->color = c;
      b->null = null;
      return b;
    };
    auto pen = [](COLORREF c, bool null) {
      auto p = Make<Pen>(OBJ_PEN);
      p->color = c;
      p->null = null;
      return p;
    };
    // Positions must match the platform's stock object numbers: SYSTEM_FONT is 13, so the "System"
    // font sits at position 13. Number 9 is not assigned, so it stays null and the loop below
    // skips it.
    std::shared_ptr<GdiObject> objects[20] = {
        brush(RGB(255, 255, 255), false), brush(RGB(192, 192, 192), false), brush(RGB(128, 128, 128), false),
        brush(RGB(64, 64, 64), false),    brush(RGB(0, 0, 0), false),       brush(0, true),
        pen(RGB(255, 255, 255), false),   pen(RGB(0, 0, 0), false),         pen(0, true),
        nullptr,                          StockFont("Courier New", -13, FW_NORMAL),
        StockFont("Courier New", -13, FW_NORMAL), StockFont("MS Sans Serif", -11, FW_NORMAL),
        StockFont("System", -16, FW_BOLD), StockFont("System", -16, FW_BOLD), Make<Palette>(OBJ_PAL),
        StockFont("Courier New", -16, FW_NORMAL), StockFont("MS Shell Dlg", -11, FW_NORMAL),
        brush(RGB(255, 255, 255), false), pen(RGB(0, 0, 0), false)};
    for (int i = 0; i < 20; ++i) {
      if (!objects[i]) continue;
      objects[i]->stock = true;
      stock[i] = (HGDIOBJ)AddGdiObject(objects[i]);
    }
    auto bm = Make<Bitmap>(OBJ_BITMAP);
    bm->width = bm->height = 1;
    bm->bpp = 1;
    // One pixel at 1 bit needs one byte, rounded up to 2 because rows of such bitmaps are
    // word-aligned. As it is not 32-bit, a Target on a memory DC that still holds this bitmap is
    // not valid.
    bm->stride = 2;
    bm->storage.assign(2, 0);
    bm->bits = bm->storage.data();
    bm->stock = true;
    defaultBitmap = (HGDIOBJ)AddGdiObject(bm);
  }
  if (index == -1) return defaultBitmap;
  return index >= 0 && index < 20 ? stock[index] : nullptr;
}

// Returns a record that is not yet in the table; the caller adds it and so gives it a handle. Only
// a memory DC gets a bitmap here, and other DCs need a surface to be drawable.
std::shared_ptr<DeviceContext> NewDC(bool memory) {
  auto dc = Make<DeviceContext>(memory ? OBJ_MEMDC : OBJ_DC);
  dc->memory = memory;
  dc->font = (HFONT)Stock(SYSTEM_FONT);
  dc->brush = (HBRUSH)Stock(WHITE_BRUSH);
  dc->pen = (HPEN)Stock(BLACK_PEN);
  if (memory) dc->bitmap = (HBITMAP)Stock(-1);
  return dc;
}

}  // namespace

void PixelSurface::Resize(int newWidth, int newHeight, uint32_t fill) {
  // A live Target holds this mutex too, so the pixel buffer cannot be swapped out while a Target
  // has a raw pointer into it.
  std::lock_guard<std::mutex> lock(mutex);
  if (newWidth == width && newHeight == height) return;
  std::vector<uint32_t> next((size_t)std::max(0, newWidth) * std::max(0, newHeight), fill);
  // Going from 4x3 to 6x2 copies two rows of 4 pixels (16 bytes each); the two new columns keep
  // the fill value. Rows are copied one by one because the row length differs between the buffers.
  for (int y = 0; y < std::min(height, newHeight); ++y)
    memcpy(&next[(size_t)y * newWidth], &pixels[(size_t)y * width], (size_t)std::min(width, newWidth) * 4);
  pixels.swap(next);
  width = newWidth;
  height = newHeight;
}

HDC CreateSurfaceDC(std::shared_ptr<PixelSurface> surface, const RECT* area) {
  if (!surface) return nullptr;
  auto dc = NewDC(false);
  dc->surface = surface;
  if (area) {
    dc->hasArea = true;
    dc->area = *area;
  }
  return (HDC)AddGdiObject(dc);
}

std::shared_ptr<PixelSurface> SurfaceOfDC(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->surface : nullptr;
}

void NotifyDrawn(HDC dc) {
  auto d = FindDC(dc);
  if (d && d->surface && d->surface->changed) d->surface->changed();
}

// On false, *color is left untouched, so callers must test the result before they use it.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  auto b = Find<Brush>(brush, OBJ_BRUSH);
  if (!b || b->null) return false;
  *color = b->color;
  return true;
}

bool FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush) {
  COLORREF color;
  if (!FindDC(dc)) return false;
  if (!BrushColor(brush, &color)) return false;
  {
    Target t(dc);
    if (!t.valid()) return false;
    t.Fill(rect, ToPixel(color));
  }
  NotifyDrawn(dc);
  return true;
}

// Any failure leaves pixels_ null, which is what valid() tests. Callers must check it before At,
// which does not check for itself.
Target::Target(HDC dc) {
  dc_ = FindDC(dc);
  if (!dc_) return;
  if (dc_->surface) {
    surface_ = dc_->surface;
    // Taken before the buffer pointer and size are read, so the three belong together until the
    // Target is destroyed.
    lock_ = std::unique_lock<std::mutex>(surface_->mutex);
    pixels_ = surface_->pixels.data();
    width_ = surface_->width;
    height_ = surface_->height;
    strideWords_ = width_;
    clip_ = {0, 0, width_, height_};
    if (dc_->hasArea) {
      offsetX_ = dc_->area.left;
      offsetY_ = dc_->area.top;
      RECT a = dc_->area;
      // The area is cut to the surface, then moved into DC coordinates. On a 100x80 surface, area
      // {10,20,60,100} becomes {10,20,60,80} and then a clip of {0,0,50,60}, and DC point (0,0)
      // lands on surface pixel (10,20).
      IntersectRect(&clip_, &clip_, &a);
      OffsetRect(&clip_, -offsetX_, -offsetY_);
    }
    if (!pixels_ || width_ <= 0 || height_ <= 0) pixels_ = nullptr;
    return;
  }
  bitmap_ = Find<Bitmap>(dc_->bitmap, OBJ_BITMAP);
  if (!bitmap_ || bitmap_->bpp != 32 || !bitmap_->bits) return;
  width_ = bitmap_->width;
  height_ = bitmap_->height;
  // The stride is in bytes but At indexes 32-bit pixels, so it is divided by 4.
  strideWords_ = bitmap_->stride / 4;
  topDown_ = bitmap_->topDown;
  pixels_ = (uint32_t*)bitmap_->bits;
  clip_ = {0, 0, width_, height_};
}

Target::~Target() = default;

// Does no bounds check, so x and y must lie inside clip(). In a bottom-up bitmap of height 10, y =
// 0 reads memory row 9.
uint32_t& Target::At(int x, int y) {
  int px = x + offsetX_, py = y + offsetY_;
  if (!topDown_) py = height_ - 1 - py;
  return pixels_[(size_t)py * strideWords_ + px];
}

void Target::Fill(RECT r, uint32_t color) {
  if (!pixels_) return;
  if (!IntersectRect(&r, &r, &clip_)) return;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) At(x, y) = color;
}

}  // namespace winlin::gdi

using namespace winlin;
using namespace winlin::gdi;

extern "C" {

// A null DC is accepted; a handle that is not null must name a live DC. The new DC takes nothing
// from it.
HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (dc && !FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return (HDC)AddGdiObject(NewDC(true));
}

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode) {
  auto dc = NewDC(false);
  dc->surface = std::make_shared<PixelSurface>();
  return (HDC)AddGdiObject(dc);
}

BOOL WINAPI DeleteDC(HDC dc) {
  auto d = FindDC(dc);
  if (!d) return FALSE;
  // Frees the bitmap from this DC, so that it can be selected into another one or deleted.
  if (auto bm = Find<Bitmap>(d->bitmap, OBJ_BITMAP)) bm->selectedInto = nullptr;
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  State().objects.erase((uintptr_t)dc);
  return TRUE;
}

int WINAPI SaveDC(HDC dc) { return FindDC(dc) ? 1 : 0; }
BOOL WINAPI RestoreDC(HDC dc, int saved) { return FindDC(dc) ? TRUE : FALSE; }

int WINAPI GetDeviceCaps(HDC dc, int index) {
  auto d = FindDC(dc);
  if (!d) return 0;
  int width = 1024, height = 768;
  if (d->surface) {
    width = d->surface->width;
    height = d->surface->height;
  }
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: {
      auto bm = d->memory ? Find<Bitmap>(d->bitmap, OBJ_BITMAP) : nullptr;
      // The stock 1x1 bitmap is reported as 32 bits, so a fresh memory DC gives the same depth as
      // the screen.
      return bm ? (bm->stock ? 32 : bm->bpp) : 32;
    }
    case PLANES: return 1;
    case HORZRES: return width;
    case VERTRES: return height;
    case DESKTOPHORZRES: return width;
    case DESKTOPVERTRES: return height;
    // Millimetres at 96 pixels per inch: 1024 * 254 / 960 gives 270.
    case HORZSIZE: return width * 254 / 960;
    case VERTSIZE: return height * 254 / 960;
    case VREFRESH: return 60;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case DRIVERVERSION: return 0x4000;
    default: return 0;
  }
}

int WINAPI SetMapMode(HDC dc, int mode) {
  auto d = FindDC(dc);
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->mapMode;
  d->mapMode = mode;
  if (mode != MM_TEXT) WINLIN_TRACE("gdi", "SetMapMode(%d): drawing stays in pixels", mode);
  return old;
}

int WINAPI GetMapMode(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->mapMode : 0;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  auto d = FindDC(dc);
  auto o = FindGdiObject(object);
  if (!d || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case OBJ_BITMAP: {
      if (!d->memory) return nullptr;
      auto bm = std::static_pointer_cast<Bitmap>(o);
      // A bitmap can be selected into one DC at a time. Stock bitmaps are exempt, since each new
      // memory DC starts with the same one.
      if (bm->selectedInto && bm->selectedInto != dc && !bm->stock) return nullptr;
      old = d->bitmap;
      // Clear the old owner before setting the new one: when the same bitmap is selected again,
      // the reverse order would wipe the owner just recorded.
      if (auto prev = Find<Bitmap>(old, OBJ_BITMAP)) prev->selectedInto = nullptr;
      d->bitmap = (HBITMAP)object;
      if (!bm->stock) bm->selectedInto = dc;
      return old;
    }
    case OBJ_FONT: old = d->font; d->font = (HFONT)object; return old;
    case OBJ_BRUSH: old = d->brush; d->brush = (HBRUSH)object; return old;
    case OBJ_PEN: old = d->pen; d->pen = (HPEN)object; return old;
    default: return nullptr;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  auto d = FindDC(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_BITMAP: return d->bitmap;
    case OBJ_FONT: return d->font;
    case OBJ_BRUSH: return d->brush;
    case OBJ_PEN: return d->pen;
    default: return nullptr;
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  auto o = FindGdiObject(object);
  if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success but keeps the object, since the stock array goes on handing out its handle.
  if (o->stock) return TRUE;
  // A bitmap selected into a DC stays until it is selected out.
  if (o->type == OBJ_BITMAP && std::static_pointer_cast<Bitmap>(o)->selectedInto &&
      FindDC(std::static_pointer_cast<Bitmap>(o)->selectedInto))
    return FALSE;
  std::lock_guard<std::recursive_mutex> lock(GdiLock());
  // Fonts, brushes and pens go even while selected. The DC then holds a dead handle: DCFont falls
  // back to the system font, and BrushColor returns false.
  State().objects.erase((uintptr_t)object);
  return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int index) { return Stock(index); }

DWORD WINAPI GetObjectType(HGDIOBJ object) {
  auto o = FindGdiObject(object);
  return o ? o->type : 0;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  auto d = FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->textColor;
  // Drops the flag byte that palette colours carry on top: 0x020000FF is stored as 0x0000FF.
  d->textColor = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetTextColor(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  auto d = FindDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->bkColor;
  d->bkColor = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetBkColor(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  auto d = FindDC(dc);
  if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}

int WINAPI GetBkMode(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  auto d = FindDC(dc);
  // Zero cannot mean failure here, because TA_LEFT | TA_TOP is itself zero.
  if (!d) return GDI_ERROR;
  UINT old = d->align;
  d->align = align;
  return old;
}

UINT WINAPI GetTextAlign(HDC dc) {
  auto d = FindDC(dc);
  return d ? d->align : GDI_ERROR;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  {
    Target t(dc);
    if (!t.valid()) return (COLORREF)-1;
    POINT p = {x, y};
    // At would write outside the buffer for a point beyond the clip, so this test must come first.
    if (!PtInRect(&t.clip(), p)) return (COLORREF)-1;
    t.At(x, y) = ToPixel(color);
  }
  NotifyDrawn(dc);
  return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Target t(dc);
  POINT p = {x, y};
  if (!t.valid() || !PtInRect(&t.clip(), p)) return CLR_INVALID;
  return FromPixel(t.At(x, y));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = Make<Brush>(OBJ_BRUSH);
  b->color = color & 0xFFFFFF;
  return (HBRUSH)AddGdiObject(b);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  auto p = Make<Pen>(OBJ_PEN);
  p->color = color & 0xFFFFFF;
  // Width 0 asks for a one-pixel pen, so it is raised to 1.
  p->width = std::max(1, width);
  p->null = style == 5 /* PS_NULL */;
  return (HPEN)AddGdiObject(p);
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  COLORREF color = 0;
  auto d = FindDC(dc);
  if (!d) return FALSE;
  // Painting with the null brush succeeds and draws nothing, whereas FillRectWithBrush returns
  // false for it.
  if (rop == PATCOPY && !BrushColor(d->brush, &color)) return TRUE;
  if (rop == WHITENESS) color = RGB(255, 255, 255);
  else if (rop != BLACKNESS && rop != PATCOPY) return FALSE;
  RECT r = {x, y, x + w, y + h};
  // A negative size extends left or up: x = 10 with w = -4 gives left 10 and right 6, swapped to
  // cover 6 up to 10. Unswapped, the rectangle would count as empty.
  if (w < 0) std::swap(r.left, r.right);
  if (h < 0) std::swap(r.top, r.bottom);
  {
    Target t(dc);
    if (!t.valid()) return FALSE;
    t.Fill(r, ToPixel(color));
  }
  NotifyDrawn(dc);
  return TRUE;
}

}  // extern "C"
