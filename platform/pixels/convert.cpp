/*
 * Converts rows and whole images between packed D3D pixels and float colours. The image functions
 * look the format up, then pass unblocked formats row by row to DecodeRow or EncodeRow, and block
 * formats through a 16-colour scratch block to DecodeBlock or EncodeBlock. The row functions take
 * a direct path for the two four-byte BGRA formats; the rest go pixel by pixel through a bit-field
 * copy steered by the channel offsets and widths in FormatInfo. Nothing is kept here between
 * calls.
 */
#include "pixels/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixels/dxt.h"
#include "pixels/formats.h"
#include "pixels/half.h"

namespace winlin::pixels {
namespace {

// Pixels are at most 16 bytes; fields are read from a zero-padded copy.
struct PixelBits {
  // A field that starts in byte 15 of a 16-byte pixel makes Get and Set touch bytes 15 to 22, so
  // the array must be longer than the pixel.
  uint8_t bytes[24] = {};

  // Loads eight bytes from the byte holding the field's first bit, then shifts and masks. A 5-bit
  // field at offset 11 loads from byte 1, shifts by 3 and keeps 31. Even a 32-bit field starting
  // mid-byte needs at most 39 bits, so one load is enough.
  uint32_t Get(Field f) const {
    uint64_t word;
    std::memcpy(&word, bytes + f.offset / 8, sizeof word);
    word >>= f.offset % 8;
    return f.bits >= 32 ? static_cast<uint32_t>(word) : static_cast<uint32_t>(word & ((1ull << f.bits) - 1));
  }
  void Set(Field f, uint32_t value) {
    uint64_t word;
    std::memcpy(&word, bytes + f.offset / 8, sizeof word);
    // The mask confines the write to the field: channels already written next to it survive, and
    // surplus high bits of the value are dropped.
    const uint64_t mask = (f.bits >= 32 ? 0xffffffffull : ((1ull << f.bits) - 1)) << (f.offset % 8);
    word = (word & ~mask) | ((static_cast<uint64_t>(value) << (f.offset % 8)) & mask);
    std::memcpy(bytes + f.offset / 8, &word, sizeof word);
  }
};

float ReadField(const FormatInfo& info, const PixelBits& px, Field f) {
  const uint32_t raw = px.Get(f);
  switch (info.encoding) {
    case Encoding::kFloat16:
      return HalfToFloat(static_cast<uint16_t>(raw));
    case Encoding::kFloat32: {
      float value;
      std::memcpy(&value, &raw, sizeof value);
      return value;
    }
    default:
      // Divides by the field's largest value, so a 5-bit 31 gives exactly 1. A width of 0 would
      // divide by zero, which is why callers test bits first.
      return static_cast<float>(raw) / static_cast<float>((1ull << f.bits) - 1);
  }
}

// Rounds to the nearest step: 0.5 in 8 bits is 127.5 + 0.5, which gives 128.
uint32_t Quantize(float value, uint8_t bits) {
  const float max = static_cast<float>((1ull << bits) - 1);
  if (!(value > 0.0f)) return 0;  // also NaN
  // Returning here also keeps infinity and other huge values away from the cast below, where they
  // would be undefined behaviour.
  if (value >= 1.0f) return static_cast<uint32_t>(max);
  return static_cast<uint32_t>(value * max + 0.5f);
}

void WriteField(const FormatInfo& info, PixelBits* px, Field f, float value) {
  // A channel of width 0 is absent from the format; its bits keep the zeros PixelBits starts with.
  if (!f.bits) return;
  switch (info.encoding) {
    case Encoding::kFloat16:
      px->Set(f, FloatToHalf(value));
      break;
    case Encoding::kFloat32: {
      uint32_t raw;
      std::memcpy(&raw, &value, sizeof raw);
      px->Set(f, raw);
      break;
    }
    default:
      px->Set(f, Quantize(value, f.bits));
  }
}

Color PaletteColor(Palette palette, uint32_t index) {
  if (!palette) return {0, 0, 0, 1};
  const uint8_t* e = palette + 4 * index;
  return {e[0] / 255.0f, e[1] / 255.0f, e[2] / 255.0f, e[3] / 255.0f};
}

// The entry nearest to the colour (squared distance over all four channels).
uint32_t NearestPaletteIndex(Palette palette, const Color& c) {
  if (!palette) return 0;
  uint32_t best = 0;
  float bestDistance = INFINITY;
  for (uint32_t i = 0; i < 256; ++i) {
    const Color p = PaletteColor(palette, i);
    const float d = (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b) +
                    (p.a - c.a) * (p.a - c.a);
    // The strict comparison lets the lowest index win among duplicate entries. A NaN distance
    // never passes it, so a NaN colour gets index 0.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

Color DecodePixel(const FormatInfo& info, const uint8_t* src, Palette palette) {
  PixelBits px;
  // Copies only the pixel's own bytes, so the last pixel of a row is not read past its end.
  std::memcpy(px.bytes, src, info.bytes);
  if (info.encoding == Encoding::kPalette) {
    Color c = PaletteColor(palette, src[0]);
    // The pixel's own alpha field replaces the alpha of the palette entry.
    if (info.a.bits) c.a = ReadField(info, px, info.a);
    return c;
  }
  const bool hasColour = info.r.bits || info.g.bits || info.b.bits;
  const float missingColour = hasColour ? 1.0f : 0.0f;
  Color c;
  c.r = info.r.bits ? ReadField(info, px, info.r) : missingColour;
  if (info.luminance) {
    c.g = c.b = c.r;
  } else {
    c.g = info.g.bits ? ReadField(info, px, info.g) : missingColour;
    c.b = info.b.bits ? ReadField(info, px, info.b) : missingColour;
  }
  c.a = info.a.bits ? ReadField(info, px, info.a) : 1.0f;
  return c;
}

void EncodePixel(const FormatInfo& info, const Color& c, Palette palette, uint8_t* dst) {
  PixelBits px;
  if (info.encoding == Encoding::kPalette) {
    // With a separate alpha channel, only the colour picks the entry.
    Color key = c;
    if (info.a.bits) key.a = palette ? palette[3] / 255.0f : 1.0f;
    px.bytes[0] = static_cast<uint8_t>(NearestPaletteIndex(palette, key));
    WriteField(info, &px, info.a, c.a);
  } else if (info.luminance) {
    WriteField(info, &px, info.r, Luminance(c));
    WriteField(info, &px, info.a, c.a);
  } else {
    WriteField(info, &px, info.r, c.r);
    WriteField(info, &px, info.g, c.g);
    WriteField(info, &px, info.b, c.b);
    WriteField(info, &px, info.a, c.a);
  }
  std::memcpy(dst, px.bytes, info.bytes);
}

// The 8-bit formats of four bytes in blue, green, red, alpha order: the
// most common by far, converted without the general field machinery.
bool IsBgra8(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }

void DecodeBgra8(D3DFORMAT format, const uint8_t* src, uint32_t width, Color* out) {
  constexpr float k = 1.0f / 255.0f;
  const bool alpha = format == D3DFMT_A8R8G8B8;
  for (uint32_t x = 0; x < width; ++x, src += 4) out[x] = {src[2] * k, src[1] * k, src[0] * k, alpha ? src[3] * k : 1.0f};
}

uint8_t Byte(float v) { return static_cast<uint8_t>(Quantize(v, 8)); }

void EncodeBgra8(D3DFORMAT format, const Color* in, uint32_t width, uint8_t* dst) {
  // For X8R8G8B8 the fourth byte is written as 0, so the output does not depend on what dst held
  // before.
  const bool alpha = format == D3DFMT_A8R8G8B8;
  for (uint32_t x = 0; x < width; ++x, dst += 4) {
    dst[0] = Byte(in[x].b);
    dst[1] = Byte(in[x].g);
    dst[2] = Byte(in[x].r);
    dst[3] = alpha ? Byte(in[x].a) : 0;
  }
}

}  // namespace

bool DecodeRow(D3DFORMAT format, const uint8_t* src, uint32_t width, Palette palette, Color* out) {
  if (IsBgra8(format)) {
    DecodeBgra8(format, src, width, out);
    return true;
  }
  const FormatInfo* info = FindFormat(format);
  // Block formats are refused because a single row of their pixels cannot be addressed; out is
  // left untouched.
  if (!info || info->encoding == Encoding::kBlock) return false;
  for (uint32_t x = 0; x < width; ++x) out[x] = DecodePixel(*info, src + x * info->bytes, palette);
  return true;
}

bool EncodeRow(D3DFORMAT format, const Color* in, uint32_t width, Palette palette, uint8_t* dst) {
  if (IsBgra8(format)) {
    EncodeBgra8(format, in, width, dst);
    return true;
  }
  const FormatInfo* info = FindFormat(format);
  if (!info || info->encoding == Encoding::kBlock) return false;
  for (uint32_t x = 0; x < width; ++x) EncodePixel(*info, in[x], palette, dst + x * info->bytes);
  return true;
}

bool DecodeImage(D3DFORMAT format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                 Palette palette, Color* out) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return false;
  if (info->encoding != Encoding::kBlock) {
    // The row result can be ignored: both cases in which DecodeRow fails were ruled out above.
    for (uint32_t y = 0; y < height; ++y) DecodeRow(format, src + y * pitch, width, palette, out + y * width);
    return true;
  }
  Color block[16];
  // Block counts round up, so a width of 5 takes two blocks. The inner bounds then drop texels
  // outside the image: of the second block only column 0 is stored.
  for (uint32_t by = 0; by < (height + 3) / 4; ++by)
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      DecodeBlock(format, src + by * pitch + bx * info->bytes, block);
      for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
        for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
          out[(by * 4 + y) * width + bx * 4 + x] = block[y * 4 + x];
    }
  return true;
}

bool EncodeImage(D3DFORMAT format, const Color* in, uint32_t width, uint32_t height, Palette palette, uint8_t* dst,
                 uint32_t pitch) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return false;
  if (info->encoding != Encoding::kBlock) {
    for (uint32_t y = 0; y < height; ++y) EncodeRow(format, in + y * width, width, palette, dst + y * pitch);
    return true;
  }
  // Partial blocks at the right and bottom edges repeat the edge pixels, so
  // the padding does not pull the block's colours away from the image.
  Color block[16];
  for (uint32_t by = 0; by < (height + 3) / 4; ++by)
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          // For a width of 5 the second block's columns 4 to 7 all read column 4. A zero width or
          // height never gets here, so the subtraction cannot wrap.
          const uint32_t sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
          block[y * 4 + x] = in[sy * width + sx];
        }
      // Blocks are written whole, so dst needs room for the rounded-up size: a 5x5 DXT1 image
      // takes two rows of two 8-byte blocks.
      EncodeBlock(format, block, dst + by * pitch + bx * info->bytes);
    }
  return true;
}

}  // namespace winlin::pixels
