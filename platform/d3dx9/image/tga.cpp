// Truevision TGA: colour-mapped, true-colour and grey images, plain or
// run-length encoded, 8 to 32 bits, with alpha, from either corner.
#include <algorithm>
#include <cstring>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {
namespace {

// Converts between TGA files in memory and pictures. The reader validates the header and settles
// on a D3D format, then stops there if only the info is wanted. Otherwise it decodes any palette,
// gathers the pixels in file order into one buffer, and copies them into a single level whose
// first row is the top one. Every read depends on a size check made before it, so the order of the
// steps matters. The writer goes straight from a picture to a fixed header and uncompressed
// pixels.
constexpr size_t kHeaderSize = 18;

// A colour-map entry or a true-colour pixel of 15, 16, 24 or 32 bits as
// blue, green, red, alpha bytes.
void ToBgra(const uint8_t* p, uint32_t bits, bool alphaBit, uint8_t out[4]) {
  if (bits == 15 || bits == 16) {
    const uint16_t v = Le16(p);
    // Repeats the top bits in the low ones so the range is filled: 31 becomes 248 | 7 = 255, and
    // 16 becomes 128 | 4 = 132.
    auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
    out[0] = five(v & 31);
    out[1] = five((v >> 5) & 31);
    out[2] = five((v >> 10) & 31);
    out[3] = (!alphaBit || (v & 0x8000)) ? 255 : 0;
  } else {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = bits == 32 ? p[3] : 255;
  }
}

}  // namespace

// On failure out may already hold the info and a palette, but a level is appended only once all
// pixels are decoded.
HRESULT ReadTga(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  if (size < kHeaderSize) return Fail(failure, D3DXERR_INVALIDDATA, "truncated TGA header");
  const uint32_t idLength = data[0], mapType = data[1], imageType = data[2];
  const uint32_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
  const uint32_t width = Le16(data + 12), height = Le16(data + 14), bits = data[16];
  const uint32_t descriptor = data[17], alphaBits = descriptor & 15;
  const bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
  const bool rle = imageType >= 9 && imageType <= 11;
  // Type 10 gives kind 2 with rle set. Type 8 is outside the run-length range, stays 8 and is
  // rejected below.
  const uint32_t kind = rle ? imageType - 8 : imageType;  // 1 mapped, 2 true colour, 3 grey

  if (kind < 1 || kind > 3) return Fail(failure, D3DXERR_INVALIDDATA, "unknown TGA image type " + std::to_string(imageType));
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return Fail(failure, D3DXERR_INVALIDDATA, "bad TGA size " + std::to_string(width) + " x " + std::to_string(height));
  D3DFORMAT format;
  if (kind == 1) {
    if (mapType != 1 || bits != 8) return Fail(failure, D3DXERR_INVALIDDATA, "colour-mapped TGA without an 8-bit map");
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
      return Fail(failure, D3DXERR_INVALIDDATA, "unsupported TGA colour-map entry size");
    // Keeps the palette writes below inside 256 entries: first 16 with length 240 just fits,
    // length 241 does not.
    if (mapFirst + mapLength > 256) return Fail(failure, D3DXERR_INVALIDDATA, "TGA colour map of more than 256 entries");
    format = D3DFMT_P8;
  } else if (kind == 2) {
    switch (bits) {
      case 15: format = D3DFMT_X1R5G5B5; break;
      // The descriptor's alpha count, not the pixel size alone, decides whether the top bit means
      // alpha.
      case 16: format = alphaBits ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5; break;
      case 24: format = D3DFMT_R8G8B8; break;
      case 32: format = alphaBits ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8; break;
      default: return Fail(failure, D3DXERR_INVALIDDATA, "unsupported TGA pixel size " + std::to_string(bits));
    }
  } else {
    if (bits == 8) format = D3DFMT_L8;
    else if (bits == 16) format = D3DFMT_A8L8;
    else return Fail(failure, D3DXERR_INVALIDDATA, "unsupported TGA grey pixel size " + std::to_string(bits));
  }
  // Set before the pixel data is looked at, so an info-only call succeeds even when the file ends
  // after its header.
  out->info = {width, height, 1, 1, format, D3DRTYPE_TEXTURE, D3DXIFF_TGA};
  if (infoOnly) return S_OK;

  size_t offset = kHeaderSize + idLength;
  // Rounds up to whole bytes, so a 15-bit entry takes 2.
  const uint32_t mapEntryBytes = (mapBits + 7) / 8;
  // A true-colour or grey file may carry a map too; its bytes are counted here so that they are
  // skipped.
  const size_t mapBytes = mapType == 1 ? static_cast<size_t>(mapLength) * mapEntryBytes : 0;
  if (offset + mapBytes > size) return Fail(failure, D3DXERR_INVALIDDATA, "truncated TGA colour map");
  if (kind == 1) {
    out->palette.assign(256 * 4, 0);
    // Entries the file does not define stay opaque black.
    for (uint32_t i = 0; i < 256; ++i) out->palette[4 * i + 3] = 255;
    for (uint32_t i = 0; i < mapLength; ++i) {
      uint8_t bgra[4];
      ToBgra(data + offset + i * mapEntryBytes, mapBits, true, bgra);
      uint8_t* e = &out->palette[4 * (mapFirst + i)];
      // The palette is stored red first, the file blue first, hence the swap.
      e[0] = bgra[2];
      e[1] = bgra[1];
      e[2] = bgra[0];
      e[3] = mapBits == 32 || mapBits == 16 ? bgra[3] : 255;
    }
  }
  offset += mapBytes;

  // Pixels in file order first (run-length data expanded), then flipped.
  const uint32_t pixelBytes = (bits + 7) / 8;
  const size_t total = static_cast<size_t>(width) * height * pixelBytes;
  std::vector<uint8_t> raw;
  if (!rle) {
    // The subtraction cannot wrap, because the colour-map check has shown that offset is within
    // size.
    if (size - offset < total)
      return Fail(failure, D3DXERR_INVALIDDATA,
                  "truncated TGA pixel data: " + std::to_string(size - offset) + " of " + std::to_string(total) + " bytes");
    raw.assign(data + offset, data + offset + total);
  } else {
    // A packet of 1 + n bytes holds at most 128 pixels of n bytes.
    if (total / 128 > size - offset)
      return Fail(failure, D3DXERR_INVALIDDATA, "TGA run-length data far too short for the picture it claims");
    // The check above ties this reservation to the bytes present, not just to the size the header
    // claims.
    raw.reserve(total);
    const uint8_t* p = data + offset;
    const uint8_t* end = data + size;
    while (raw.size() < total) {
      if (p >= end) return Fail(failure, D3DXERR_INVALIDDATA, "TGA run-length data ends early");
      const uint8_t packet = *p++;
      // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 precedes
      // 4 literal pixels.
      const size_t count = (packet & 0x7f) + 1u;
      if (packet & 0x80) {
        if (static_cast<size_t>(end - p) < pixelBytes)
          return Fail(failure, D3DXERR_INVALIDDATA, "TGA run-length data ends early");
        // Packets may run across row ends. Pixels beyond the picture are dropped, so raw ends at
        // exactly total bytes.
        for (size_t i = 0; i < count && raw.size() < total; ++i) raw.insert(raw.end(), p, p + pixelBytes);
        p += pixelBytes;
      } else {
        const size_t bytes = count * pixelBytes;
        // The whole literal packet must be present, even if its tail is then cut off.
        if (static_cast<size_t>(end - p) < bytes)
          return Fail(failure, D3DXERR_INVALIDDATA, "TGA run-length data ends early");
        raw.insert(raw.end(), p, p + std::min(bytes, total - raw.size()));
        p += bytes;
      }
    }
  }

  Level level;
  level.width = width;
  level.height = height;
  const uint32_t outBytes = pixels::FindFormat(format)->bytes;
  level.data.assign(static_cast<size_t>(width) * height * outBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // Without the top-down flag the file starts at the bottom: with height 4, output row 0 comes
    // from file row 3.
    const uint32_t srcRow = topDown ? y : height - 1 - y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t srcX = rightToLeft ? width - 1 - x : x;
      const uint8_t* src = &raw[(static_cast<size_t>(srcRow) * width + srcX) * pixelBytes];
      uint8_t* dst = &level.data[(static_cast<size_t>(y) * width + x) * outBytes];
      if (format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5) {
        std::memcpy(dst, src, 2);  // the file's layout is the format's
        // Clears the unused bit, which sits in the second byte of the little-endian pixel.
        if (format == D3DFMT_X1R5G5B5) dst[1] &= 0x7f;
      } else if (format == D3DFMT_X8R8G8B8) {
        std::memcpy(dst, src, 3);
        dst[3] = 255;
      } else {
        std::memcpy(dst, src, outBytes);
      }
    }
  }
  out->levels.push_back(std::move(level));
  return S_OK;
}

// Uncompressed true colour from the top row, 32-bit with 8 alpha bits when
// the picture has alpha, else 24-bit.
HRESULT WriteTga(const Picture& picture, std::vector<uint8_t>* out, Failure* failure) {
  // The header has 16 bits for each dimension.
  if (picture.width > 0xffff || picture.height > 0xffff)
    return Fail(failure, D3DERR_INVALIDCALL, "image too large for a TGA file");
  const bool alpha = picture.hasAlpha;
  // Replaces any earlier contents; fields not set below stay zero, meaning no id, no colour map
  // and no run-length coding.
  out->assign(kHeaderSize, 0);
  (*out)[2] = 2;
  (*out)[12] = static_cast<uint8_t>(picture.width);
  (*out)[13] = static_cast<uint8_t>(picture.width >> 8);
  (*out)[14] = static_cast<uint8_t>(picture.height);
  (*out)[15] = static_cast<uint8_t>(picture.height >> 8);
  (*out)[16] = alpha ? 32 : 24;
  (*out)[17] = static_cast<uint8_t>(0x20 | (alpha ? 8 : 0));
  // Rows are packed without padding.
  const uint32_t pitch = picture.width * (alpha ? 4 : 3);
  const size_t header = out->size();
  out->resize(header + static_cast<size_t>(pitch) * picture.height);
  // Both formats lie blue first in memory, as TGA expects, so the pixels are encoded directly
  // behind the header.
  pixels::EncodeImage(alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8, picture.pixels.data(), picture.width, picture.height,
                      nullptr, out->data() + header, pitch);
  return S_OK;
}

}  // namespace winlin::image
