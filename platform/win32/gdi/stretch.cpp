// Device-independent bitmaps drawn on a DC, scaled (StretchDIBits,
// SetDIBitsToDevice), and the display's gamma ramp.
#include <algorithm>
#include <cstring>

#include "win32/gdi/objects.h"

namespace winlin::gdi {

namespace {

int stretchMode = BLACKONWHITE;
WORD gammaRamp[3][256];
bool gammaSet = false;

// Reads the pixels of a DIB as 0x00RRGGBB: 1, 4 and 8 bits with the colour
// table, 16 bits as 5-5-5 or by its masks, 24 and 32 bits.
class DibReader {
 public:
  DibReader(const void* bits, const BITMAPINFO* info) : bits_((const uint8_t*)bits) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    width_ = h.biWidth;
    height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    topDown_ = h.biHeight < 0;
    bpp_ = h.biBitCount;
    stride_ = (int)((((int64_t)width_ * bpp_ + 31) / 32) * 4);
    if (h.biCompression == BI_BITFIELDS) {
      const DWORD* m = (const DWORD*)((const uint8_t*)info + h.biSize);
      if (h.biSize >= sizeof(BITMAPV4HEADER)) m = &((const BITMAPV4HEADER*)info)->bV4RedMask;
      masks_[0] = m[0];
      masks_[1] = m[1];
      masks_[2] = m[2];
    } else if (bpp_ == 16) {
      masks_[0] = 0x7C00;
      masks_[1] = 0x03E0;
      masks_[2] = 0x001F;
    } else {
      masks_[0] = 0xFF0000;
      masks_[1] = 0x00FF00;
      masks_[2] = 0x0000FF;
    }
    ok_ = bits && width_ > 0 && height_ > 0 && h.biPlanes == 1 &&
          (h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp_ == 16 || bpp_ == 32))) &&
          (bpp_ == 1 || bpp_ == 4 || bpp_ == 8 || bpp_ == 16 || bpp_ == 24 || bpp_ == 32);
    colors_ = (const RGBQUAD*)((const uint8_t*)info + h.biSize);
    tableSize_ = h.biClrUsed ? h.biClrUsed : (bpp_ <= 8 ? 1u << bpp_ : 0);
  }
  bool ok() const { return ok_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixel (x, y) with y counted from the top.
  uint32_t At(int x, int y) const {
    const uint8_t* row = bits_ + (size_t)(topDown_ ? y : height_ - 1 - y) * stride_;
    switch (bpp_) {
      case 1: return Table((row[x / 8] >> (7 - x % 8)) & 1);
      case 4: return Table((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
      case 8: return Table(row[x]);
      case 16: return Masked(row[2 * x] | row[2 * x + 1] << 8);
      case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      default: {
        uint32_t v;
        memcpy(&v, row + 4 * x, 4);
        return Masked(v);
      }
    }
  }

 private:
  uint32_t Table(unsigned i) const {
    if (i >= tableSize_) return 0;
    const RGBQUAD& q = colors_[i];
    return (uint32_t)(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
  }
  static uint32_t Channel(uint32_t v, DWORD mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    return (((v & mask) >> shift) * 255 + max / 2) / max;
  }
  uint32_t Masked(uint32_t v) const {
    return Channel(v, masks_[0]) << 16 | Channel(v, masks_[1]) << 8 | Channel(v, masks_[2]);
  }
  const uint8_t* bits_;
  const RGBQUAD* colors_ = nullptr;
  unsigned tableSize_ = 0;
  int width_ = 0, height_ = 0, bpp_ = 0, stride_ = 0;
  bool topDown_ = false, ok_ = false;
  DWORD masks_[3] = {};
};
}  // namespace

}  // namespace winlin::gdi

using namespace winlin::gdi;

extern "C" {

// Copies the source rectangle of the DIB (its y counted from the bottom
// row, as the platform counts it) onto the destination rectangle, nearest
// pixel; a negative width or height mirrors.
int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                         int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!info || !bits || rop != SRCCOPY || usage != DIB_RGB_COLORS) return 0;
  DibReader dib(bits, info);
  if (!dib.ok() || wSrc == 0 || hSrc == 0) return 0;
  Target t(dc);
  if (!t.valid()) return 0;
  int w = std::abs(wDest), h = std::abs(hDest);
  int left = wDest < 0 ? xDest + wDest : xDest, top = hDest < 0 ? yDest + hDest : yDest;
  bool flipX = (wDest < 0) != (wSrc < 0), flipY = (hDest < 0) != (hSrc < 0);
  int sw = std::abs(wSrc), sh = std::abs(hSrc);
  int sx0 = wSrc < 0 ? xSrc + wSrc : xSrc, sy0 = hSrc < 0 ? ySrc + hSrc : ySrc;
  const RECT& clip = t.clip();
  for (int y = std::max<int>(top, clip.top); y < std::min<int>(top + h, clip.bottom); ++y) {
    int dy = y - top;
    int sy = (int)(((int64_t)(flipY ? h - 1 - dy : dy) * sh) / h);
    // The source rectangle's y is its lower edge, counted up from the
    // image's bottom row.
    int fromTop = dib.height() - 1 - (sy0 + (sh - 1 - sy));
    if (fromTop < 0 || fromTop >= dib.height()) continue;
    for (int x = std::max<int>(left, clip.left); x < std::min<int>(left + w, clip.right); ++x) {
      int dx = x - left;
      int sx = sx0 + (int)(((int64_t)(flipX ? w - 1 - dx : dx) * sw) / w);
      if (sx < 0 || sx >= dib.width()) continue;
      t.At(x, y) = dib.At(sx, fromTop);
    }
  }
  NotifyDrawn(dc);
  return sh;
}

int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                             UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!info || startScan != 0) return 0;
  return StretchDIBits(dc, xDest, yDest, (int)w, (int)h, xSrc, ySrc, (int)w, (int)h, bits, info, usage, SRCCOPY)
             ? (int)lines
             : 0;
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
  if (!FindDC(dc) || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = stretchMode;
  stretchMode = mode;
  return old;
}

int WINAPI GetStretchBltMode(HDC dc) { return FindDC(dc) ? stretchMode : 0; }

// The display's ramp as the program set it (the desktop's own is not
// changed); a straight ramp until then.
BOOL WINAPI GetDeviceGammaRamp(HDC dc, LPVOID ramp) {
  if (!ramp || !FindDC(dc)) return FALSE;
  WORD* out = (WORD*)ramp;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) out[c * 256 + i] = gammaSet ? gammaRamp[c][i] : (WORD)(i * 257);
  return TRUE;
}

BOOL WINAPI SetDeviceGammaRamp(HDC dc, LPVOID ramp) {
  if (!ramp || !FindDC(dc)) return FALSE;
  memcpy(gammaRamp, ramp, sizeof gammaRamp);
  gammaSet = true;
  return TRUE;
}

}  // extern "C"
