// Bitmaps: DIB sections (top-down and bottom-up), device-dependent bitmaps
// (1 and 32 bits a pixel), conversion to and from DIB formats, BitBlt, and
// GetObject on every kind of object.
#include <algorithm>
#include <cstring>

#include "win32/gdi/objects.h"

namespace winlin::gdi {

namespace {

// Gives a zero-filled bitmap that has no handle yet; callers register it with AddGdiObject. Sizes
// outside 1 to 32768 give null. Since bits points into storage, storage must not be resized
// afterwards.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool dib, bool topDown) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->type = OBJ_BITMAP;
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->dib = dib;
  b->topDown = topDown;
  // DIB rows are padded to 4 bytes; device bitmaps to 2, as the platform's.
  int align = dib ? 32 : 16;
  // Rounds the row up to whole units: 10 pixels at 1 bit take 2 bytes in a device bitmap and 4 in
  // a DIB; 10 pixels at 24 bits take 32 bytes in a DIB, not 30.
  b->stride = (int)((((int64_t)width * bpp + align - 1) / align) * (align / 8));
  b->storage.assign((size_t)b->stride * height, 0);
  b->bits = b->storage.data();
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biWidth = width;
  b->header.biHeight = topDown ? -height : height;
  b->header.biPlanes = 1;
  b->header.biBitCount = (WORD)bpp;
  b->header.biCompression = BI_RGB;
  b->header.biSizeImage = (DWORD)b->storage.size();
  return b;
}

// Reads pixel x of a row in the bitmap's own format as 0x00RRGGBB.
uint32_t ReadPixel(const Bitmap& b, const uint8_t* row, int x) {
  switch (b.bpp) {
    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit reads as white.
    case 1: return ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
    case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    case 32: return ((const uint32_t*)row)[x] & 0xFFFFFF;
    default: return 0;
  }
}

// Takes 0x00RRGGBB, the form ReadPixel returns, so the two together convert between any of the
// three depths.
void WritePixel(int bpp, uint8_t* row, int x, uint32_t p) {
  switch (bpp) {
    case 1: {
      // Light pixels are 1 (the white entry of the colour table).
      int lum = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
      uint8_t bit = (uint8_t)(0x80 >> (x % 8));
      // The weights add up to 100, so the threshold is scaled instead of dividing: grey 0x808080
      // gives 12800 and becomes 1, 0x7F7F7F gives 12700 and becomes 0. Only this pixel's bit
      // changes, the other seven stay as they were.
      if (lum >= 128 * 100) row[x / 8] |= bit;
      else row[x / 8] &= (uint8_t)~bit;
      break;
    }
    case 24:
      row[3 * x] = (uint8_t)p;
      row[3 * x + 1] = (uint8_t)(p >> 8);
      row[3 * x + 2] = (uint8_t)(p >> 16);
      break;
    case 32: ((uint32_t*)row)[x] = p & 0xFFFFFF; break;
  }
}

// A negative height passes, as it marks a top-down DIB; the width must be positive.
bool SupportedDibFormat(const BITMAPINFOHEADER& h) {
  return h.biCompression == BI_RGB && (h.biBitCount == 1 || h.biBitCount == 24 || h.biBitCount == 32) &&
         h.biWidth > 0 && h.biHeight != 0 && h.biPlanes == 1;
}

}  // namespace

// Rows in bits are rowBytes apart, top row first. Only the shorter of the two row lengths is
// copied, so a narrower source leaves the rest of each row zero; null bits leave the whole bitmap
// zero.
HBITMAP CreateMonochromeBitmap(int width, int height, const uint8_t* bits, int rowBytes) {
  auto b = NewBitmap(width, height, 1, false, true);
  if (!b) return nullptr;
  for (int y = 0; y < height && bits; ++y)
    memcpy(b->Row(y), bits + (size_t)y * rowBytes, (size_t)std::min(rowBytes, b->stride));
  return (HBITMAP)AddGdiObject(b);
}

HBITMAP CreateColorBitmap(int width, int height, const uint32_t* pixels) {
  auto b = NewBitmap(width, height, 32, false, true);
  if (!b) return nullptr;
  // The source rows are packed with no padding, and at 32 bits the stride is exactly width * 4
  // too.
  for (int y = 0; y < height && pixels; ++y) memcpy(b->Row(y), pixels + (size_t)y * width, (size_t)width * 4);
  return (HBITMAP)AddGdiObject(b);
}

}  // namespace winlin::gdi

using namespace winlin;
using namespace winlin::gdi;

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  // Cleared first, so that a caller sees null after any of the failures below.
  if (bits) *bits = nullptr;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!SupportedDibFormat(h)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  auto b = NewBitmap(h.biWidth, height, h.biBitCount, true, h.biHeight < 0);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The program draws straight into the bitmap's own storage, so this pointer lives only as long
  // as the bitmap object.
  if (bits) *bits = b->bits;
  return (HBITMAP)AddGdiObject(b);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int cx, int cy) {
  auto d = FindDC(dc);
  if (!d) return nullptr;
  // A memory DC still holding its 1 x 1 default bitmap is monochrome.
  bool mono = false;
  if (d->memory)
    if (auto bm = Find<Bitmap>(d->bitmap, OBJ_BITMAP)) mono = bm->bpp == 1;
  // An empty size gets a stock object, not a new bitmap, and never reaches NewBitmap, which would
  // refuse it.
  if (cx == 0 || cy == 0) return (HBITMAP)GetStockObject(-1);
  auto b = NewBitmap(cx, cy, mono ? 1 : 32, false, true);
  return b ? (HBITMAP)AddGdiObject(b) : nullptr;
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || (bpp != 1 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = NewBitmap(width, height, (int)bpp, false, true);
  if (!b) return nullptr;
  // Reads stride * height bytes, so the caller's rows must be padded to 2 bytes: a 10 x 4 bitmap
  // at 1 bit reads 8 bytes.
  if (bits) memcpy(b->bits, bits, b->storage.size());
  return (HBITMAP)AddGdiObject(b);
}

// Copies scan lines of a bitmap into a DIB of the asked format; `start`
// counts from the bottom for a bottom-up DIB, from the top for a top-down
// one. With no buffer, fills in the header for the bitmap.
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID out, LPBITMAPINFO info, UINT usage) {
  auto b = Find<Bitmap>(bitmap, OBJ_BITMAP);
  if (!b || !info || !FindDC(dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!out) {
    // A zero bit count asks for the bitmap's own format; otherwise the caller's header stands and
    // only the image size is worked out from it.
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = (WORD)b->bpp;
      h.biCompression = BI_RGB;
    }
    h.biSizeImage = (DWORD)((((int64_t)h.biWidth * h.biBitCount + 31) / 32) * 4 * (h.biHeight < 0 ? -h.biHeight : h.biHeight));
    return b->height;
  }
  if (!SupportedDibFormat(h)) return 0;
  int outHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  int outStride = (int)((((int64_t)h.biWidth * h.biBitCount + 31) / 32) * 4);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int line = (int)(start + i);  // in the DIB's own order
    if (line >= outHeight) break;
    int y = topDown ? line : outHeight - 1 - line;  // top-based row of the image
    // A DIB taller than the bitmap has lines with no source row; their place in the buffer is left
    // untouched and they are not counted.
    if (y >= b->height) continue;
    uint8_t* dst = (uint8_t*)out + (size_t)i * outStride;
    const uint8_t* src = b->Row(y);
    int w = std::min<int>(h.biWidth, b->width);
    // Equal depths are copied as bytes. One-bit rows are excluded because w / 8 would drop the
    // last partial byte: 10 pixels would copy only 8.
    if (h.biBitCount == b->bpp && b->bpp != 1) {
      memcpy(dst, src, (size_t)w * b->bpp / 8);
    } else {
      // WritePixel sets single bits, so the row is cleared first to leave the padding and any
      // pixels beyond the bitmap's width zero.
      if (h.biBitCount == 1) memset(dst, 0, (size_t)outStride);
      for (int x = 0; x < w; ++x) WritePixel(h.biBitCount, dst, x, ReadPixel(*b, src, x));
    }
    ++copied;
  }
  return copied;
}

// The reverse of GetDIBits, with the same line numbering. Every pixel goes through ReadPixel and
// WritePixel, even at equal depths, so the top byte of 32-bit pixels is stored as zero.
int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* in, const BITMAPINFO* info,
                     UINT usage) {
  auto b = Find<Bitmap>(bitmap, OBJ_BITMAP);
  if (!b || !info || !in || !SupportedDibFormat(info->bmiHeader)) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int inHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  int inStride = (int)((((int64_t)h.biWidth * h.biBitCount + 31) / 32) * 4);
  // Holds only the depth that ReadPixel looks at; the pixels themselves come from the caller's
  // buffer.
  Bitmap source;
  source.bpp = h.biBitCount;
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int line = (int)(start + i);
    if (line >= inHeight) break;
    int y = topDown ? line : inHeight - 1 - line;
    if (y >= b->height) continue;
    const uint8_t* src = (const uint8_t*)in + (size_t)i * inStride;
    uint8_t* dst = b->Row(y);
    for (int x = 0; x < std::min<int>(h.biWidth, b->width); ++x) WritePixel(b->bpp, dst, x, ReadPixel(source, src, x));
    ++copied;
  }
  return copied;
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID out) {
  auto b = Find<Bitmap>(bitmap, OBJ_BITMAP);
  if (!b || !out || size <= 0) return 0;
  // The last row may be cut short: with a stride of 2 and a size of 5, the rows give 2, 2 and 1
  // bytes.
  LONG n = std::min<LONG>(size, (LONG)b->storage.size());
  // Rows top first, whatever the memory order.
  LONG copied = 0;
  for (int y = 0; y < b->height && copied < n; ++y) {
    LONG part = std::min<LONG>(b->stride, n - copied);
    memcpy((uint8_t*)out + copied, b->Row(y), (size_t)part);
    copied += part;
  }
  return copied;
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop) {
  // These operations use no source, so they are handled before src is checked.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) return PatBlt(dst, x, y, cx, cy, rop);
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) return FALSE;
  if (!FindDC(dst) || !FindDC(src)) return FALSE;
  // The source is read completely before the destination is written, so overlapping areas of one
  // bitmap copy correctly. A negative size counts as empty and draws nothing.
  std::vector<uint32_t> copy((size_t)std::max(0, cx) * std::max(0, cy), 0);
  std::vector<bool> have(copy.size(), false);
  {
    Target s(src);
    if (!s.valid()) return FALSE;
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) {
        POINT p = {sx + i, sy + j};
        // Source pixels outside the clip stay unmarked in have, and the destination keeps its own
        // pixels there.
        if (!PtInRect(&s.clip(), p)) continue;
        copy[(size_t)j * cx + i] = s.At(p.x, p.y);
        have[(size_t)j * cx + i] = true;
      }
  }
  {
    Target d(dst);
    if (!d.valid()) return FALSE;
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) {
        POINT p = {x + i, y + j};
        if (!have[(size_t)j * cx + i] || !PtInRect(&d.clip(), p)) continue;
        uint32_t v = copy[(size_t)j * cx + i];
        uint32_t& o = d.At(p.x, p.y);
        // With a mask, SRCAND keeps the destination under 0xFFFFFF and blackens it under 0;
        // SRCPAINT can then add an image that is black outside its shape.
        if (rop == SRCCOPY) o = v;
        else if (rop == SRCAND) o &= v;
        else if (rop == SRCPAINT) o |= v;
        else o ^= v;
      }
  }
  NotifyDrawn(dst);
  return TRUE;
}

// With a null out, returns the size of the structure the object would fill; otherwise the number
// of bytes written.
int WINAPI GetObjectA(HANDLE handle, int size, LPVOID out) {
  auto o = FindGdiObject(handle);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->type) {
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      if (!out) return b->dib ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
      if (size < (int)sizeof(BITMAP)) return 0;
      BITMAP bm = {0, b->width, b->height, b->stride, 1, (WORD)b->bpp, b->dib ? b->bits : nullptr};
      // A DIB section gives the longer structure only if the buffer holds all of it; a smaller one
      // gets just the BITMAP part, still with the pointer to the bits.
      if (b->dib && size >= (int)sizeof(DIBSECTION)) {
        DIBSECTION ds = {};
        ds.dsBm = bm;
        ds.dsBmih = b->header;
        memcpy(out, &ds, sizeof ds);
        return sizeof ds;
      }
      memcpy(out, &bm, sizeof bm);
      return sizeof bm;
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<Font>(o);
      if (!out) return sizeof(LOGFONTA);
      // A short buffer gets the first part of the LOGFONTA, whereas bitmaps and brushes refuse one
      // with 0.
      int n = std::min<int>(size, sizeof(LOGFONTA));
      memcpy(out, &f->logfont, (size_t)n);
      return n;
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<Brush>(o);
      if (!out) return sizeof(LOGBRUSH);
      if (size < (int)sizeof(LOGBRUSH)) return 0;
      LOGBRUSH lb = {b->null ? (UINT)BS_NULL : (UINT)BS_SOLID, b->color, 0};
      memcpy(out, &lb, sizeof lb);
      return sizeof lb;
    }
    default: return 0;
  }
}

}  // extern "C"
