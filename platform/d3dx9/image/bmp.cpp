// Windows bitmaps: the core (OS/2) and info headers up to version 5,
// 1/4/8-bit palettes, RLE4 and RLE8, 16/24/32-bit pixels with or without
// bit-field masks, bottom-up and top-down rows.
#include <cstdint>
#include <cstring>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Both header layouts are reduced to this one form. ReadHeader leaves `height` positive and moves
// its sign into `topDown`, and fills in `masks` for plain 16- and 32-bit pixels, so ReadBmp needs
// no special case for them.
struct Header {
  uint32_t dataOffset = 0, headerSize = 0;
  int32_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = kRgb, colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool topDown = false;
};

// The D3D format whose fields are exactly these masks, if there is one.
D3DFORMAT FormatOfMasks(uint32_t bitCount, const uint32_t m[4]) {
  struct Known {
    uint32_t bits, r, g, b, a;
    D3DFORMAT format;
  };
  static const Known kKnown[] = {
      {16, 0x7c00, 0x03e0, 0x001f, 0, D3DFMT_X1R5G5B5},     {16, 0x7c00, 0x03e0, 0x001f, 0x8000, D3DFMT_A1R5G5B5},
      {16, 0xf800, 0x07e0, 0x001f, 0, D3DFMT_R5G6B5},       {16, 0x0f00, 0x00f0, 0x000f, 0, D3DFMT_X4R4G4B4},
      {16, 0x0f00, 0x00f0, 0x000f, 0xf000, D3DFMT_A4R4G4B4}, {32, 0xff0000, 0xff00, 0xff, 0, D3DFMT_X8R8G8B8},
      {32, 0xff0000, 0xff00, 0xff, 0xff000000, D3DFMT_A8R8G8B8}, {32, 0xff, 0xff00, 0xff0000, 0, D3DFMT_X8B8G8R8},
      {32, 0xff, 0xff00, 0xff0000, 0xff000000, D3DFMT_A8B8G8R8},
      {32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, D3DFMT_A2R10G10B10},
      {32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000, D3DFMT_A2B10G10R10},
  };
  // The alpha mask has to match too: 0x7c00, 0x03e0, 0x001f is X1R5G5B5 with alpha 0 but A1R5G5B5
  // with alpha 0x8000.
  for (const Known& k : kKnown)
    if (k.bits == bitCount && k.r == m[0] && k.g == m[1] && k.b == m[2] && k.a == m[3]) return k.format;
  // ReadBmp takes this as the sign that rows cannot be copied and must be converted pixel by
  // pixel.
  return D3DFMT_UNKNOWN;
}

// A channel of a pixel under an arbitrary contiguous mask, as 0..255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  // An empty mask has no lowest set bit, so the shift loop below would never find one.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // `max` is the field's largest value. With mask 0x7c00 the shift is 10 and `max` is 31, so a
  // field of 16 becomes 16 * 255 / 31 = 131, rounded down.
  const uint32_t max = mask >> shift;
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

bool ContiguousMask(uint32_t m) {
  // Zero stands for an absent channel and is accepted; it would also keep the loop below from
  // ending.
  if (!m) return true;
  while (!(m & 1)) m >>= 1;
  // With the low zeros gone, an unbroken run of ones shares no bit with its successor: 0x1f & 0x20
  // is 0, while 0x5 & 0x6 leaves 4. A full 32-bit mask wraps to 0 and passes.
  return (m & (m + 1)) == 0;
}

HRESULT ReadHeader(const uint8_t* data, size_t size, Header* h, Failure* failure) {
  // The file header and the smallest info header, which makes the core fields below readable.
  // Longer headers are checked again once their size is known.
  if (size < 14 + 12) return Fail(failure, D3DXERR_INVALIDDATA, "truncated bitmap header");
  h->dataOffset = Le32(data + 10);
  h->headerSize = Le32(data + 14);
  const uint8_t* ih = data + 14;
  if (h->headerSize == 12) {  // BITMAPCOREHEADER
    h->width = Le16(ih + 4);
    // Sign-extended, so that a negative core height takes the same top-down path below as a 32-bit
    // one.
    h->height = static_cast<int16_t>(Le16(ih + 6));
    h->bitCount = Le16(ih + 10);
  } else if (h->headerSize >= 40 && h->headerSize <= 124) {
    if (size < 14 + h->headerSize) return Fail(failure, D3DXERR_INVALIDDATA, "truncated bitmap info header");
    h->width = static_cast<int32_t>(Le32(ih + 4));
    h->height = static_cast<int32_t>(Le32(ih + 8));
    h->bitCount = Le16(ih + 14);
    h->compression = Le32(ih + 16);
    h->colorsUsed = Le32(ih + 32);
    // From this size on the masks lie inside the header and are read whatever the compression; the
    // plain 16- and 32-bit cases below overwrite them.
    if (h->headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h->masks[i] = Le32(ih + 40 + 4 * i);
      if (h->headerSize >= 56) h->masks[3] = Le32(ih + 52);
    } else if (h->compression == kBitfields || h->compression == kAlphaBitfields) {
      // The masks follow a plain info header.
      const int count = h->compression == kAlphaBitfields ? 4 : 3;
      if (size < 14 + 40 + 4u * count) return Fail(failure, D3DXERR_INVALIDDATA, "truncated bit-field masks");
      for (int i = 0; i < count; ++i) h->masks[i] = Le32(ih + 40 + 4 * i);
    }
  } else {
    return Fail(failure, D3DXERR_INVALIDDATA, "unknown bitmap header size " + std::to_string(h->headerSize));
  }
  if (h->height < 0) {
    h->topDown = true;
    // Negating INT32_MIN would overflow, so it becomes 0 and fails the size test.
    h->height = h->height == INT32_MIN ? 0 : -h->height;  // no such height: refused below
  }
  // The sign tests come first, so the casts to unsigned see only positive values.
  if (h->width <= 0 || h->height <= 0 || static_cast<uint32_t>(h->width) > kMaxDimension ||
      static_cast<uint32_t>(h->height) > kMaxDimension)
    return Fail(failure, D3DXERR_INVALIDDATA,
                "bad bitmap size " + std::to_string(h->width) + " x " + std::to_string(h->height));
  const uint32_t bc = h->bitCount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32)
    return Fail(failure, D3DXERR_INVALIDDATA, "unsupported bit count " + std::to_string(bc));
  const bool rle = h->compression == kRle8 || h->compression == kRle4;
  if ((h->compression == kRle8 && bc != 8) || (h->compression == kRle4 && bc != 4) ||
      (h->compression != kRgb && !rle && h->compression != kBitfields && h->compression != kAlphaBitfields))
    return Fail(failure, D3DXERR_INVALIDDATA, "unsupported compression " + std::to_string(h->compression));
  if (rle && h->topDown) return Fail(failure, D3DXERR_INVALIDDATA, "run-length bitmaps cannot be top-down");
  if (h->compression == kRgb && bc == 16) {
    // Plain 16-bit pixels have five bits a channel and an unused top bit, which FormatOfMasks
    // turns into X1R5G5B5.
    h->masks[0] = 0x7c00, h->masks[1] = 0x03e0, h->masks[2] = 0x001f, h->masks[3] = 0;
  } else if (h->compression == kRgb && bc == 32) {
    // Plain 32-bit bitmaps leave the fourth byte unused.
    h->masks[0] = 0xff0000, h->masks[1] = 0xff00, h->masks[2] = 0xff, h->masks[3] = 0;
  }
  // MaskedChannel treats everything above a mask's lowest set bit as one field, so a mask with a
  // hole is refused here.
  for (uint32_t m : h->masks)
    if (!ContiguousMask(m)) return Fail(failure, D3DXERR_INVALIDDATA, "bit-field mask with gaps");
  return S_OK;
}

// Run-length data into 8-bit indices of `width` a row (zeroed by the
// caller), rows from the top: the codes' rows count from the bottom. Pixels
// the codes skip stay index 0.
HRESULT DecodeRle(const uint8_t* p, const uint8_t* end, bool four, uint32_t width, uint32_t height, uint8_t* indices,
                  Failure* failure) {
  // The write position, with `y` counted from the bottom row: at height 4, `y` 0 lands in row 3 of
  // `indices`.
  uint32_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < width && y < height) indices[static_cast<size_t>(height - 1 - y) * width + x] = v;
    // `x` advances even when the pixel is not stored, so a run past the right edge is clipped and
    // does not wrap into the next row.
    ++x;
  };
  const std::string truncated = "run-length data ends before its end-of-bitmap code";
  while (true) {
    // The loop succeeds only through the end-of-bitmap code; data that just stops is an error.
    if (end - p < 2) return Fail(failure, D3DXERR_INVALIDDATA, truncated);
    const uint8_t count = p[0], value = p[1];
    p += 2;
    if (count) {  // a run of `count` pixels
      // A 4-bit run alternates the two halves of `value`, high half first: count 3 with value 0x12
      // gives 1, 2, 1.
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return S_OK;
    } else if (value == 2) {  // move right and up
      if (end - p < 2) return Fail(failure, D3DXERR_INVALIDDATA, truncated);
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // `value` literal pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes and are padded to 4. The padding must be present, since `p`
      // steps over it.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (static_cast<size_t>(end - p) < padded) return Fail(failure, D3DXERR_INVALIDDATA, truncated);
      for (uint32_t i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += padded;
    }
    // `y` equal to `height` is allowed, because an end-of-line code may follow the top row before
    // the end-of-bitmap code.
    if (y > height) return Fail(failure, D3DXERR_INVALIDDATA, "run-length data runs past the last row");
  }
}

}  // namespace

HRESULT ReadBmp(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  Header h;
  if (HRESULT hr = ReadHeader(data, size, &h, failure); FAILED(hr)) return hr;
  const uint32_t width = static_cast<uint32_t>(h.width), height = static_cast<uint32_t>(h.height);
  const bool palettised = h.bitCount <= 8;
  D3DFORMAT format;
  if (palettised) {
    format = D3DFMT_P8;
  } else if (h.bitCount == 24) {
    format = D3DFMT_R8G8B8;
  } else {
    format = FormatOfMasks(h.bitCount, h.masks);
    if (format == D3DFMT_UNKNOWN) format = h.masks[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;  // converted below
  }
  // Set before the palette and pixels are looked at, so a later failure leaves `info` filled in
  // but adds no level.
  out->info = {width, height, 1, 1, format, D3DRTYPE_TEXTURE, D3DXIFF_BMP};
  if (infoOnly) return S_OK;

  if (palettised) {
    // Core headers store three bytes a colour, the later ones four; the fourth is not read.
    const uint32_t entrySize = h.headerSize == 12 ? 3 : 4;
    // A count of zero means the full palette for the depth, such as 16 entries at 4 bits.
    uint32_t entries = h.colorsUsed ? h.colorsUsed : 1u << h.bitCount;
    if (entries > 256) return Fail(failure, D3DXERR_INVALIDDATA, "palette of more than 256 colours");
    const size_t paletteStart = 14 + h.headerSize;
    if (paletteStart + static_cast<size_t>(entries) * entrySize > size)
      return Fail(failure, D3DXERR_INVALIDDATA, "truncated palette");
    // Always 256 entries, whatever the file holds: a pixel index beyond the file's own colours
    // finds opaque black.
    out->palette.assign(256 * 4, 0);
    for (uint32_t i = 0; i < 256; ++i) out->palette[4 * i + 3] = 255;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + paletteStart + i * entrySize;
      out->palette[4 * i + 0] = e[2];
      out->palette[4 * i + 1] = e[1];
      out->palette[4 * i + 2] = e[0];
    }
  }
  // This also keeps the subtraction for `available` from wrapping around.
  if (h.dataOffset >= size) return Fail(failure, D3DXERR_INVALIDDATA, "pixel data offset past the end of the file");
  const uint8_t* pixels = data + h.dataOffset;
  const size_t available = size - h.dataOffset;

  Level level;
  level.width = width;
  level.height = height;
  const uint32_t outPitch = pixels::RowPitch(format, width);
  // DecodeRle relies on the zero fill for skipped pixels, and steps rows by `width`, so a P8 row
  // must be exactly `width` bytes.
  level.data.assign(static_cast<size_t>(outPitch) * height, 0);

  if (h.compression == kRle8 || h.compression == kRle4) {
    if (HRESULT hr =
            DecodeRle(pixels, pixels + available, h.compression == kRle4, width, height, level.data.data(), failure);
        FAILED(hr))
      return hr;
  } else {
    // Rows in the file are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes, stored as 12.
    const size_t srcPitch = ((static_cast<size_t>(width) * h.bitCount + 31) / 32) * 4;
    // The last row need not carry its padding.
    const size_t lastRow = (static_cast<size_t>(width) * h.bitCount + 7) / 8;
    if (available < srcPitch * (height - 1) + lastRow)
      return Fail(failure, D3DXERR_INVALIDDATA,
                  "truncated pixel data: " + std::to_string(available) + " bytes for " + std::to_string(height) +
                      " rows of " + std::to_string(srcPitch));
    // `format` cannot answer this, as it may already hold the 8-bit fallback chosen above, so the
    // masks are looked up again.
    const bool direct = h.bitCount == 24 || FormatOfMasks(h.bitCount, h.masks) != D3DFMT_UNKNOWN;
    for (uint32_t y = 0; y < height; ++y) {
      // Output rows run from the top, so a bottom-up file is read from its last row back.
      const uint8_t* src = pixels + srcPitch * (h.topDown ? y : height - 1 - y);
      uint8_t* dst = &level.data[static_cast<size_t>(y) * outPitch];
      if (palettised) {
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t bit = x * h.bitCount;
          // The leftmost pixel sits in the high bits. At 4 bits, `x` 1 starts at bit 4 and shifts
          // by 8 - 4 - 4 = 0, giving the low half of the byte.
          dst[x] = static_cast<uint8_t>((src[bit / 8] >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1));
        }
      } else if (direct) {
        std::memcpy(dst, src, outPitch);
      } else {  // masks of no D3D format: spread to 8 bits a channel
        const uint32_t bytes = h.bitCount / 8;
        for (uint32_t x = 0; x < width; ++x) {
          const uint32_t v = bytes == 2 ? Le16(src + 2 * x) : Le32(src + 4 * x);
          // The fallback formats lie in memory as blue, green, red, alpha, while `masks` starts
          // with red.
          dst[4 * x + 0] = MaskedChannel(v, h.masks[2]);
          dst[4 * x + 1] = MaskedChannel(v, h.masks[1]);
          dst[4 * x + 2] = MaskedChannel(v, h.masks[0]);
          dst[4 * x + 3] = h.masks[3] ? MaskedChannel(v, h.masks[3]) : 255;
        }
      }
    }
  }
  out->levels.push_back(std::move(level));
  return S_OK;
}

// 24-bit pixels, or 32-bit with a version 4 header and an alpha mask when
// the picture has alpha; rows from the bottom.
HRESULT WriteBmp(const Picture& picture, std::vector<uint8_t>* out, Failure* failure) {
  const bool alpha = picture.hasAlpha;
  const uint32_t bytesPerPixel = alpha ? 4 : 3;
  const uint32_t headerSize = alpha ? 108 : 40;
  // Rounded up to a multiple of 4, as the format requires: 5 pixels of 3 bytes are 15, written as
  // 16.
  const uint32_t pitch = (picture.width * bytesPerPixel + 3) & ~3u;
  const uint32_t imageSize = pitch * picture.height;
  const uint32_t offset = 14 + headerSize;
  out->clear();
  out->reserve(offset + imageSize);
  // The 14-byte file header: signature, file size, a reserved zero and the offset of the pixels,
  // which is 54 without alpha and 122 with it.
  out->push_back('B');
  out->push_back('M');
  PutLe32(out, offset + imageSize);
  PutLe32(out, 0);
  PutLe32(out, offset);
  PutLe32(out, headerSize);
  PutLe32(out, picture.width);
  // A positive height declares bottom-up rows, which the loop at the end has to match.
  PutLe32(out, picture.height);
  PutLe16(out, 1);
  PutLe16(out, bytesPerPixel * 8);
  PutLe32(out, alpha ? kBitfields : kRgb);
  PutLe32(out, imageSize);
  PutLe32(out, 2835);  // 72 dpi
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  if (alpha) {
    // Red, green, blue, alpha, at the place where ReadHeader looks for them; ReadBmp recognises
    // the four as A8R8G8B8.
    PutLe32(out, 0x00ff0000);
    PutLe32(out, 0x0000ff00);
    PutLe32(out, 0x000000ff);
    PutLe32(out, 0xff000000);
    PutLe32(out, 0x73524742);  // 'sRGB' colour space
    // These 48 bytes complete the declared size: 40 + 16 for the masks + 4 for the colour space +
    // 48 = 108.
    out->insert(out->end(), 36 + 12, 0);  // end points and gamma, unused with sRGB
  }
  // One buffer of the padded length serves every row, so each insert appends the padding as well.
  std::vector<uint8_t> row(pitch, 0);
  for (uint32_t y = 0; y < picture.height; ++y) {
    const pixels::Color* src = &picture.pixels[static_cast<size_t>(picture.height - 1 - y) * picture.width];
    pixels::EncodeRow(alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8, src, picture.width, nullptr, row.data());
    out->insert(out->end(), row.begin(), row.end());
  }
  (void)failure;
  return S_OK;
}

}  // namespace winlin::image
