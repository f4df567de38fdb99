/*
 * Converts images between packed DIBs (header, optional masks or palette, then pixels in one
 * block), RGBA pixels stored from the top row down, and bitmap handles. DibToRgba checks and reads
 * the varied DIB layouts, while RgbaToDib writes a single one: 32-bit, uncompressed, bottom row
 * first. DibToBitmap runs both in turn, so GDI is handed just that layout, and BitmapToDib asks
 * GDI for the same one. The functions share no state.
 */
#include "win32/user/clipboard_image.h"

#include <cstring>

namespace winlin::user {

namespace {

// Reads little-endian byte by byte, so p needs no alignment. The cast keeps the top byte from
// being shifted into an int's sign bit.
uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// The bits of a channel mask: its shift and width.
void MaskShape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // Without this return the first loop would never end. A mask of 0x03E0 gives shift 5 and width
  // 5.
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

uint8_t Channel(uint32_t pixel, uint32_t mask) {
  int shift, bits;
  MaskShape(mask, &shift, &bits);
  if (!bits) return 0;
  uint32_t v = (pixel & mask) >> shift;
  // Scales to 0..255: in a 5-bit channel 31 becomes 255 and 16 becomes 131. Wider channels keep
  // their top eight bits.
  return (uint8_t)(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
}

}  // namespace

// Every check comes before the first write to *image, so a false result leaves it unchanged.
bool DibToRgba(const uint8_t* dib, size_t size, RgbaImage* image) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, dib, sizeof h);
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return false;
  // Widened before negating, because the lowest 32-bit height has no positive counterpart.
  int64_t width = h.biWidth, height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  if (width > 32768 || height > 32768) return false;
  size_t at = h.biSize;
  // The masks: after a plain header, else in the larger header itself.
  uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (h.biCompression == BI_BITFIELDS) {
    // With the plain header the masks lie between it and the pixels, so the offset also moves on
    // by 12 bytes.
    size_t from = h.biSize == sizeof h ? at : sizeof h;
    if (from + 12 > size) return false;
    for (int i = 0; i < 3; ++i) masks[i] = Read32(dib + from + 4 * i);
    if (h.biSize == sizeof h) at += 12;
  }
  // A count of zero means a full palette: 16 entries for 4 bits.
  size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t)1 << bits) : 0;
  if (colours > 256 || at + colours * 4 > size) return false;
  const uint8_t* palette = dib + at;
  at += colours * 4;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  size_t stride = (size_t)((width * bits + 31) / 32 * 4);
  if (at + stride * (size_t)height > size) return false;
  image->width = (int)width;
  image->height = (int)height;
  image->rgba.assign((size_t)(width * height * 4), 0);
  bool anyAlpha = false;
  for (int64_t y = 0; y < height; ++y) {
    // Rows are stored from the bottom unless the height is negative.
    const uint8_t* row = dib + at + stride * (size_t)(h.biHeight < 0 ? y : height - 1 - y);
    uint8_t* out = &image->rgba[(size_t)(y * width * 4)];
    for (int64_t x = 0; x < width; ++x, out += 4) {
      if (bits <= 8) {
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with shift 0,
        // its low half.
        int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
        // An index past a shortened palette falls back to the first colour.
        const uint8_t* c = (size_t)index < colours ? palette + index * 4 : palette;
        out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = 255;
      } else if (bits == 24) {
        const uint8_t* p = row + x * 3;
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
      } else {
        uint32_t pixel = bits == 16 ? (uint32_t)(row[x * 2] | row[x * 2 + 1] << 8) : Read32(row + x * 4);
        out[0] = Channel(pixel, masks[0]), out[1] = Channel(pixel, masks[1]), out[2] = Channel(pixel, masks[2]);
        // The fourth byte is taken as alpha for now; anyAlpha decides after the loop whether it
        // stands.
        out[3] = bits == 32 && h.biCompression == BI_RGB ? (uint8_t)(pixel >> 24) : 255;
        anyAlpha = anyAlpha || out[3];
      }
    }
  }
  // A 32-bit DIB whose fourth bytes are all zero has no alpha: it is opaque.
  if (bits == 32 && h.biCompression == BI_RGB && !anyAlpha)
    for (size_t i = 3; i < image->rgba.size(); i += 4) image->rgba[i] = 255;
  return true;
}

// Expects width * height * 4 bytes in image.rgba. At 32 bits the rows need no padding.
std::vector<uint8_t> RgbaToDib(const RgbaImage& image) {
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = image.width;
  h.biHeight = image.height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = (DWORD)(image.width * image.height * 4);
  std::vector<uint8_t> dib(sizeof h + h.biSizeImage);
  memcpy(dib.data(), &h, sizeof h);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* in = &image.rgba[(size_t)y * image.width * 4];
    // The positive height means bottom-up rows, so with height 3 the top row is written to row 2.
    uint8_t* out = &dib[sizeof h + (size_t)(image.height - 1 - y) * image.width * 4];
    for (int x = 0; x < image.width; ++x, in += 4, out += 4) out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
  }
  return dib;
}

std::vector<uint8_t> BitmapToDib(HBITMAP bitmap) {
  BITMAP bm;
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = (DWORD)(bm.bmWidth * bm.bmHeight * 4);
  std::vector<uint8_t> dib(sizeof info.bmiHeader + info.bmiHeader.biSizeImage);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, dib.data() + sizeof info.bmiHeader, &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Fewer lines than asked for counts as failure and gives an empty result.
  if (lines != bm.bmHeight) return {};
  memcpy(dib.data(), &info.bmiHeader, sizeof info.bmiHeader);
  return dib;
}

HBITMAP DibToBitmap(const uint8_t* dib, size_t size) {
  RgbaImage image;
  if (!DibToRgba(dib, size, &image)) return nullptr;
  std::vector<uint8_t> packed = RgbaToDib(image);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, (const BITMAPINFO*)packed.data(), DIB_RGB_COLORS, &bits, nullptr, 0);
  // The repacked DIB has no masks or palette, so its pixels start right after the header and one
  // copy fills the section.
  if (bitmap && bits) memcpy(bits, packed.data() + sizeof(BITMAPINFOHEADER), packed.size() - sizeof(BITMAPINFOHEADER));
  return bitmap;
}

}  // namespace winlin::user
