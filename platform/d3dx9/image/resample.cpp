/*
 * Scales pictures of float colours and prepares them for a surface's format. Scaling is separable:
 * for each axis a list of weighted source texels is built per destination texel, then applied to
 * the rows, the columns and, for volumes, the slices. Copies without scaling and exact halving
 * take shortcuts that need no such lists. Colour keying and dithering are separate steps on a
 * picture in place, meant to run before and after the scaling. The low byte of a filter value
 * selects the kind, and the higher bits are flags.
 */
#include "d3dx9/image/resample.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cmath>

#include "pixels/formats.h"

namespace winlin::image {
namespace {

using pixels::Color;

// One source texel's share in a destination texel. The weights for one destination texel add up to
// 1, apart from rounding, so flat areas keep their colour.
struct Tap {
  uint32_t index;
  float weight;
};

// Brings an index outside the picture back inside, by repeating or by mirroring. With size 4,
// index -1 becomes 3 when repeating and 0 when mirroring; index 4 becomes 0 or 3. The remainder is
// taken twice because % gives a negative result for a negative index. `size` must not be 0.
uint32_t Address(int64_t i, uint32_t size, bool mirror) {
  const int64_t n = size;
  if (mirror) {
    const int64_t period = 2 * n;
    int64_t m = ((i % period) + period) % period;
    return static_cast<uint32_t>(m < n ? m : period - 1 - m);
  }
  return static_cast<uint32_t>(((i % n) + n) % n);
}

// The source taps of every destination texel along one axis.
std::vector<std::vector<Tap>> AxisTaps(uint32_t from, uint32_t to, DWORD kind, bool mirror) {
  std::vector<std::vector<Tap>> taps(to);
  const double scale = static_cast<double>(from) / to;
  for (uint32_t d = 0; d < to; ++d) {
    std::vector<Tap>& t = taps[d];
    const double centre = (d + 0.5) * scale;  // in source texels
    if (kind == D3DX_FILTER_POINT) {
      // The minimum keeps the index inside the source should rounding push the centre up to
      // `from`.
      t.push_back({std::min(static_cast<uint32_t>(centre), from - 1), 1.0f});
    } else if (kind == D3DX_FILTER_LINEAR || from < to) {
      // Texel centres lie at half positions, hence the 0.5. Going from 2 texels to 4, destination
      // 0 has its centre at 0.25, so p is -0.25, base -1 and f 0.75: texel 0 weighs 0.75, and
      // texel -1, wrapped or mirrored by Address, weighs 0.25. Box and triangle also come here
      // when enlarging.
      const double p = centre - 0.5;
      const double base = std::floor(p);
      const float f = static_cast<float>(p - base);
      t.push_back({Address(static_cast<int64_t>(base), from, mirror), 1.0f - f});
      if (f > 0.0f) t.push_back({Address(static_cast<int64_t>(base) + 1, from, mirror), f});
    } else {  // area: every source texel under [d, d + 1) scaled
      // Going from 3 texels to 2, destination 0 covers 0 to 1.5: texel 0 weighs 1 / 1.5 = 0.667
      // and texel 1 weighs 0.5 / 1.5 = 0.333.
      const double lo = d * scale, hi = (d + 1) * scale;
      for (int64_t s = static_cast<int64_t>(std::floor(lo)); s < hi; ++s) {
        const double overlap = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
        // Slivers that come only from rounding at the edges are dropped.
        if (overlap > 1e-9) t.push_back({Address(s, from, mirror), static_cast<float>(overlap / scale)});
      }
    }
  }
  return taps;
}

// The sRGB transfer curve and its inverse, each with a straight piece near black.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// Alpha is left alone, as it is not stored on the sRGB curve. Negative channels are raised to 0
// first.
void MapColour(Colours* picture, float (*fn)(float)) {
  for (Color& c : picture->pixels) {
    c.r = fn(std::max(c.r, 0.0f));
    c.g = fn(std::max(c.g, 0.0f));
    c.b = fn(std::max(c.b, 0.0f));
  }
}

}  // namespace

// Looks at the low byte only, so flags such as dither or mirror do not matter here. A filter of 0
// is refused.
bool ValidFilter(DWORD filter) {
  const DWORD kind = filter & 0xff;
  return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX;
}

Colours Resample(const Colours& source, uint32_t width, uint32_t height, DWORD filter) {
  Colours out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height, Color{0, 0, 0, 0});
  if (width == 0 || height == 0 || source.width == 0 || source.height == 0) return out;
  const DWORD kind = filter & 0xff;
  // No scaling: the overlapping top left part is copied, and the rest stays transparent black.
  if (kind == D3DX_FILTER_NONE) {
    for (uint32_t y = 0; y < std::min(height, source.height); ++y)
      for (uint32_t x = 0; x < std::min(width, source.width); ++x) out.at(x, y) = source.at(x, y);
    return out;
  }
  // At equal size every kind's taps would pick the same texel with weight 1, so the copy is exact.
  if (width == source.width && height == source.height) {
    out.pixels = source.pixels;
    return out;
  }
  const bool area = kind == D3DX_FILTER_BOX || kind == D3DX_FILTER_TRIANGLE;
  // Either sRGB flag rules out the shortcut, because it averages the stored values without
  // converting them.
  if (area && !(filter & D3DX_FILTER_SRGB) && source.width == 2 * width && source.height == 2 * height) {
    // Exact halving, as for every mip level of a square power of two: the
    // area weights are a 2 x 2 box.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const Color &a = source.at(2 * x, 2 * y), &b = source.at(2 * x + 1, 2 * y), &c = source.at(2 * x, 2 * y + 1),
                    &d = source.at(2 * x + 1, 2 * y + 1);
        out.at(x, y) = {(a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f,
                        (a.b + b.b + c.b + d.b) * 0.25f, (a.a + b.a + c.a + d.a) * 0.25f};
      }
    return out;
  }
  Colours input = source;
  if (filter & D3DX_FILTER_SRGB_IN) MapColour(&input, ToLinear);

  const auto xTaps = AxisTaps(source.width, width, kind, filter & D3DX_FILTER_MIRROR_U);
  const auto yTaps = AxisTaps(source.height, height, kind, filter & D3DX_FILTER_MIRROR_V);
  // Rows first, then columns.
  Colours rows;
  // The picture in between already has the new width but still the old height: 640 x 480 to 320 x
  // 200 passes through 320 x 480.
  rows.width = width;
  rows.height = source.height;
  rows.pixels.resize(static_cast<size_t>(width) * source.height);
  for (uint32_t y = 0; y < source.height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Color sum = {0, 0, 0, 0};
      for (const Tap& t : xTaps[x]) {
        const Color& c = input.at(t.index, y);
        sum.r += c.r * t.weight;
        sum.g += c.g * t.weight;
        sum.b += c.b * t.weight;
        sum.a += c.a * t.weight;
      }
      rows.at(x, y) = sum;
    }
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Color sum = {0, 0, 0, 0};
      for (const Tap& t : yTaps[y]) {
        const Color& c = rows.at(x, t.index);
        sum.r += c.r * t.weight;
        sum.g += c.g * t.weight;
        sum.b += c.b * t.weight;
        sum.a += c.a * t.weight;
      }
      out.at(x, y) = sum;
    }
  // Converted back only after both passes, so that all blending is done on the values from
  // ToLinear.
  if (filter & D3DX_FILTER_SRGB_OUT) MapColour(&out, ToSrgb);
  return out;
}

// Each slice is first scaled to the new width and height, so that blending along the depth can
// work on matching texels of equally large slices.
std::vector<Colours> ResampleVolume(const std::vector<Colours>& slices, uint32_t width, uint32_t height,
                                    uint32_t depth, DWORD filter) {
  Colours blank;
  blank.width = width;
  blank.height = height;
  blank.pixels.assign(static_cast<size_t>(width) * height, Color{0, 0, 0, 0});
  std::vector<Colours> flat;
  flat.reserve(slices.size());
  for (const Colours& slice : slices) flat.push_back(Resample(slice, width, height, filter));
  const DWORD kind = filter & 0xff;
  // Without filtering, surplus slices are dropped and absent ones are blank. An empty input gives
  // `depth` blank slices, and AxisTaps is never asked to divide up zero slices.
  if (kind == D3DX_FILTER_NONE || flat.size() == depth || flat.empty()) {
    flat.resize(depth, blank);
    return flat;
  }
  const auto zTaps = AxisTaps(static_cast<uint32_t>(flat.size()), depth, kind, filter & D3DX_FILTER_MIRROR_W);
  std::vector<Colours> out(depth, blank);
  for (uint32_t z = 0; z < depth; ++z)
    for (const Tap& t : zTaps[z]) {
      const std::vector<Color>& from = flat[t.index].pixels;
      std::vector<Color>& to = out[z].pixels;
      for (size_t i = 0; i < to.size(); ++i) {
        to[i].r += from[i].r * t.weight;
        to[i].g += from[i].g * t.weight;
        to[i].b += from[i].b * t.weight;
        to[i].a += from[i].a * t.weight;
      }
    }
  return out;
}

void Dither(Colours* picture, D3DFORMAT format, uint32_t originX, uint32_t originY) {
  const pixels::FormatInfo* info = pixels::FindFormat(format);
  if (!info || info->encoding != pixels::Encoding::kUnorm) return;
  // The distance between two neighbouring values of a channel: 1/31 for 5 bits. Channels that are
  // absent or have 8 bits or more get 0 and are not dithered.
  auto step = [](pixels::Field f) { return f.bits && f.bits < 8 ? 1.0f / ((1u << f.bits) - 1) : 0.0f; };
  // Luminance formats use the red step for all three colours, so grey texels stay grey.
  const float sr = step(info->r), sg = info->luminance ? sr : step(info->g), sb = info->luminance ? sr : step(info->b),
              sa = step(info->a);
  if (sr == 0 && sg == 0 && sb == 0 && sa == 0) return;
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (uint32_t y = 0; y < picture->height; ++y)
    for (uint32_t x = 0; x < picture->width; ++x) {
      // Runs from -0.46875 to 0.46875, so a channel moves by less than half a step. The origin
      // keeps the 4 x 4 pattern aligned to the surface.
      const float t = (kBayer[(originY + y) % 4][(originX + x) % 4] + 0.5f) / 16.0f - 0.5f;
      Color& c = picture->at(x, y);
      c.r += t * sr;
      c.g += t * sg;
      c.b += t * sb;
      c.a += t * sa;
    }
}

// A key of 0 means no keying. Alpha is part of the comparison: 0xff000000 matches opaque black but
// not transparent black.
void ApplyColorKey(Colours* picture, D3DCOLOR key) {
  if (!key) return;
  for (Color& c : picture->pixels) {
    uint8_t argb[4];
    pixels::EncodeRow(D3DFMT_A8R8G8B8, &c, 1, nullptr, argb);
    // The encoded bytes run from blue to alpha, so putting them together lowest first gives the
    // layout of a D3DCOLOR.
    const D3DCOLOR value = static_cast<D3DCOLOR>(argb[0]) | (static_cast<D3DCOLOR>(argb[1]) << 8) |
                           (static_cast<D3DCOLOR>(argb[2]) << 16) | (static_cast<D3DCOLOR>(argb[3]) << 24);
    if (value == key) c = {0, 0, 0, 0};
  }
}

}  // namespace winlin::image
