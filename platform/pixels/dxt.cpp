/*
 * Decodes and encodes the 4x4 texel blocks of the DXT formats. Decoding expands two stored
 * endpoints into a small palette, looks up an index per texel and, except for DXT1, takes alpha
 * from the first eight bytes. Encoding fits endpoints to the main axis of the colours, assigns the
 * nearest palette entries, and refines the endpoints by least squares while the error falls. Both
 * directions build their palettes with ColourPalette and AlphaPalette, so a change to the rounding
 * there affects the encoder's choices and the decoder's output together.
 */
#include "pixels/dxt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winlin::pixels {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb Expand565(uint16_t c) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
  // 255, and 16 becomes 128 | 4 = 132.
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint16_t Pack565(float r, float g, float b) {  // channels in 0..255
  auto q = [](float v, int max) {
    // Rounds to the nearest step: 128 with a max of 31 is 15.56 + 0.5, which gives 16.
    const float x = v * max / 255.0f + 0.5f;
    if (!(x > 0.0f)) return 0;  // negative or not a number
    return x >= float(max) ? max : static_cast<int>(x);
  };
  return static_cast<uint16_t>((q(r, 31) << 11) | (q(g, 63) << 5) | q(b, 31));
}

// Assembles the value byte by byte, low byte first, so it depends on neither the host's byte order
// nor alignment.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The four colours of a colour block; in three-colour mode the fourth is
// transparent black.
void ColourPalette(uint16_t c0, uint16_t c1, bool fourColours, Rgb out[4], bool* transparentLast) {
  out[0] = Expand565(c0);
  out[1] = Expand565(c1);
  if (fourColours) {
    // Entry 2 lies a third of the way from c0 to c1, entry 3 two thirds. Adding 1 before the
    // division rounds to nearest: endpoints 255 and 0 give 170 and 85.
    out[2] = {(2 * out[0].r + out[1].r + 1) / 3, (2 * out[0].g + out[1].g + 1) / 3, (2 * out[0].b + out[1].b + 1) / 3};
    out[3] = {(out[0].r + 2 * out[1].r + 1) / 3, (out[0].g + 2 * out[1].g + 1) / 3, (out[0].b + 2 * out[1].b + 1) / 3};
    *transparentLast = false;
  } else {
    out[2] = {(out[0].r + out[1].r) / 2, (out[0].g + out[1].g) / 2, (out[0].b + out[1].b) / 2};
    out[3] = {0, 0, 0};
    *transparentLast = true;
  }
}

// The colour of each texel (0x00RRGGBB), and its alpha: 0 for the
// transparent index of three-colour mode, else 255.
void DecodeColourBlock(const uint8_t* block, bool dxt1, uint32_t out[16]) {
  const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  Rgb palette[4];
  bool transparentLast;
  // Only DXT1 reads the mode from the endpoint order, and equal endpoints there mean three
  // colours. The other formats use four colours whatever the order.
  ColourPalette(c0, c1, !dxt1 || c0 > c1, palette, &transparentLast);
  for (int i = 0; i < 16; ++i) {
    // Each row has one byte, with its leftmost texel in the low bits: texel 6 is in block[5],
    // shifted by 4.
    const int index = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
    const Rgb& c = palette[index];
    const uint32_t alpha = (transparentLast && index == 3) ? 0u : 255u;
    out[i] = alpha << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }
}

// The order of the endpoints picks the mode. 255 and 0 give eight steps, the first one inwards
// being (6 * 255 + 3) / 7 = 219. 0 and 255 give six steps, with 51 as the first one inwards, plus
// exact 0 and 255 at indices 6 and 7.
void AlphaPalette(int a0, int a1, int out[8]) {
  out[0] = a0;
  out[1] = a1;
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) out[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) out[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    out[6] = 0;
    out[7] = 255;
  }
}

// Replaces only the top byte of each texel, so the colours must already be in out.
void DecodeInterpolatedAlpha(const uint8_t* block, uint32_t out[16]) {
  int palette[8];
  AlphaPalette(block[0], block[1], palette);
  uint64_t bits = 0;
  // The 3-bit indices cross byte boundaries (texel 2 uses bits 6 to 8), so all 48 bits are
  // gathered into one word first.
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i)
    out[i] = (out[i] & 0x00ffffffu) | static_cast<uint32_t>(palette[(bits >> (3 * i)) & 7]) << 24;
}

// --- encoding ---------------------------------------------------------------

float Distance(const Color& c, const Rgb& p) {  // c in 0..1, p in 0..255
  const float dr = c.r * 255.0f - p.r, dg = c.g * 255.0f - p.g, db = c.b * 255.0f - p.b;
  return dr * dr + dg * dg + db * db;
}

// The indices refer to c0 and c1 in the order stored here; swapping the endpoints afterwards would
// invalidate them. The error sums squared distances over the pixels that are not skipped.
struct ColourFit {
  uint16_t c0, c1;
  uint8_t indices[16];
  float error;
};

// Indices and error for fixed endpoints; `skip` marks pixels that take the
// transparent index 3 in three-colour mode.
ColourFit Assign(uint16_t c0, uint16_t c1, bool fourColours, const Color in[16], const bool skip[16]) {
  ColourFit fit{c0, c1, {}, 0.0f};
  Rgb palette[4];
  bool transparentLast;
  ColourPalette(c0, c1, fourColours, palette, &transparentLast);
  // Index 3 is transparent in three-colour mode, so visible pixels choose among the first three
  // entries.
  const int usable = fourColours ? 4 : 3;
  for (int i = 0; i < 16; ++i) {
    if (skip[i]) {
      fit.indices[i] = 3;
      continue;
    }
    int best = 0;
    float bestError = INFINITY;
    for (int k = 0; k < usable; ++k) {
      const float e = Distance(in[i], palette[k]);
      // Ties keep the lower index, so equal endpoints give index 0 throughout.
      if (e < bestError) {
        bestError = e;
        best = k;
      }
    }
    fit.indices[i] = static_cast<uint8_t>(best);
    fit.error += bestError;
  }
  return fit;
}

// Endpoints along the colours' principal axis: the extremes of the
// projections onto the axis of largest variance.
void PrincipalEndpoints(const Color in[16], const bool skip[16], float lo[3], float hi[3]) {
  float mean[3] = {0, 0, 0};
  int count = 0;
  for (int i = 0; i < 16; ++i)
    if (!skip[i]) {
      mean[0] += in[i].r * 255.0f;
      mean[1] += in[i].g * 255.0f;
      mean[2] += in[i].b * 255.0f;
      ++count;
    }
  for (float& m : mean) m /= static_cast<float>(count);
  float cov[6] = {0, 0, 0, 0, 0, 0};  // rr rg rb gg gb bb
  for (int i = 0; i < 16; ++i) {
    if (skip[i]) continue;
    const float d[3] = {in[i].r * 255.0f - mean[0], in[i].g * 255.0f - mean[1], in[i].b * 255.0f - mean[2]};
    cov[0] += d[0] * d[0];
    cov[1] += d[0] * d[1];
    cov[2] += d[0] * d[2];
    cov[3] += d[1] * d[1];
    cov[4] += d[1] * d[2];
    cov[5] += d[2] * d[2];
  }
  // Power iteration from the covariance column of largest norm, which
  // cannot be orthogonal to the principal axis.
  const float columns[3][3] = {{cov[0], cov[1], cov[2]}, {cov[1], cov[3], cov[4]}, {cov[2], cov[4], cov[5]}};
  float axis[3] = {1, 1, 1};
  float bestNorm = 0;
  for (const auto& column : columns) {
    const float norm = column[0] * column[0] + column[1] * column[1] + column[2] * column[2];
    if (norm > bestNorm) {
      bestNorm = norm;
      std::copy(column, column + 3, axis);
    }
  }
  // Each round multiplies the axis by the covariance matrix and normalises it, which turns it
  // towards the direction of largest variance.
  for (int iteration = 0; iteration < 8; ++iteration) {
    const float x = cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2];
    const float y = cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2];
    const float z = cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-6f) break;  // all colours equal (or on a point): keep the grey axis
    axis[0] = x / length;
    axis[1] = y / length;
    axis[2] = z / length;
  }
  float minT = INFINITY, maxT = -INFINITY;
  for (int i = 0; i < 16; ++i) {
    if (skip[i]) continue;
    const float t = (in[i].r * 255.0f - mean[0]) * axis[0] + (in[i].g * 255.0f - mean[1]) * axis[1] +
                    (in[i].b * 255.0f - mean[2]) * axis[2];
    minT = std::min(minT, t);
    maxT = std::max(maxT, t);
  }
  for (int k = 0; k < 3; ++k) {
    lo[k] = mean[k] + minT * axis[k];
    hi[k] = mean[k] + maxT * axis[k];
  }
}

// Least-squares endpoints for the current indices: each pixel is
// (1 - w) * lo + w * hi with w its palette weight.
bool RefineEndpoints(const ColourFit& fit, bool fourColours, const Color in[16], const bool skip[16], float lo[3],
                     float hi[3]) {
  // Indexed like ColourPalette's output: 0 is c0, 1 is c1, and the steps between follow. The last
  // three-colour weight is a filler, since pixels with index 3 are skipped. The returned lo
  // therefore stands for the fit's c0, whichever endpoint is darker.
  static const float kWeights4[4] = {0.0f, 1.0f, 1.0f / 3.0f, 2.0f / 3.0f};
  static const float kWeights3[4] = {0.0f, 1.0f, 0.5f, 0.0f};
  const float* weights = fourColours ? kWeights4 : kWeights3;
  float aa = 0, ab = 0, bb = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    if (skip[i]) continue;
    const float w = weights[fit.indices[i]], a = 1.0f - w;
    const float c[3] = {in[i].r * 255.0f, in[i].g * 255.0f, in[i].b * 255.0f};
    aa += a * a;
    ab += a * w;
    bb += w * w;
    for (int k = 0; k < 3; ++k) {
      ax[k] += a * c[k];
      bx[k] += w * c[k];
    }
  }
  const float det = aa * bb - ab * ab;
  // The determinant vanishes when all pixels share one weight: sixteen pixels at index 0 give aa =
  // 16 and ab = bb = 0. One endpoint is then undetermined, and lo and hi stay unchanged.
  if (std::fabs(det) < 1e-6f) return false;
  for (int k = 0; k < 3; ++k) {
    // Solves the 2x2 normal equations for each channel. The exact solution can overshoot the
    // colour range, hence the clamp.
    lo[k] = std::clamp((bb * ax[k] - ab * bx[k]) / det, 0.0f, 255.0f);
    hi[k] = std::clamp((aa * bx[k] - ab * ax[k]) / det, 0.0f, 255.0f);
  }
  return true;
}

// Orders the endpoints for the mode (c0 > c1 selects four colours) and
// remaps the indices to match.
ColourFit FitForMode(uint16_t a, uint16_t b, bool fourColours, const Color in[16], const bool skip[16]) {
  if (fourColours) {
    // Equal endpoints cannot signal four colours in DXT1, but index 0 means c0 in both modes, so
    // the block still decodes to the intended colour.
    if (a == b) return Assign(a, b, true, in, skip);  // a single colour: every index 0
    if (a < b) std::swap(a, b);
  } else if (a > b) {
    std::swap(a, b);
  }
  return Assign(a, b, fourColours, in, skip);
}

void EncodeColourBlock(const Color in[16], bool dxt1, uint8_t* block) {
  bool skip[16];
  bool anyTransparent = false, allTransparent = true;
  for (int i = 0; i < 16; ++i) {
    // DXT1 has only on or off alpha: below 0.5 is transparent, 0.5 itself is opaque. In the other
    // formats no pixel is skipped.
    skip[i] = dxt1 && in[i].a < 0.5f;
    anyTransparent |= skip[i];
    allTransparent &= skip[i];
  }
  ColourFit best;
  if (allTransparent) {
    // 0 below 0xffff selects three-colour mode, and Assign gives every skipped pixel the
    // transparent index 3.
    best = Assign(0, 0xffff, false, in, skip);
  } else {
    // Three-colour mode is forced by transparency in DXT1, else only four.
    const bool fourColours = !anyTransparent;
    float lo[3], hi[3];
    PrincipalEndpoints(in, skip, lo, hi);
    best = FitForMode(Pack565(lo[0], lo[1], lo[2]), Pack565(hi[0], hi[1], hi[2]), fourColours, in, skip);
    for (int iteration = 0; iteration < 2 && best.error > 0.0f; ++iteration) {
      if (!RefineEndpoints(best, fourColours, in, skip, lo, hi)) break;
      ColourFit next = FitForMode(Pack565(lo[0], lo[1], lo[2]), Pack565(hi[0], hi[1], hi[2]), fourColours, in, skip);
      // Rounding to 565 can make a refined pair worse than the one it came from, so only a strict
      // improvement is kept.
      if (next.error >= best.error) break;
      best = next;
    }
  }
  Write16(block, best.c0);
  Write16(block + 2, best.c1);
  for (int row = 0; row < 4; ++row) {
    uint8_t bits = 0;
    // Mirrors DecodeColourBlock: the indices 0, 1, 2, 3 of a row pack to 0 + 4 + 32 + 192 = 228.
    for (int x = 0; x < 4; ++x) bits |= static_cast<uint8_t>(best.indices[row * 4 + x] << (2 * x));
    block[4 + row] = bits;
  }
}

// Packs two texels per byte, the even one in the low four bits. An alpha of 0.5 is stored as 8,
// which decodes to 8 * 17 = 136.
void EncodeExplicitAlpha(const Color in[16], uint8_t* block) {
  for (int i = 0; i < 8; ++i) {
    auto q = [](float a) { return std::clamp(static_cast<int>(a * 15.0f + 0.5f), 0, 15); };
    block[i] = static_cast<uint8_t>(q(in[2 * i].a) | (q(in[2 * i + 1].a) << 4));
  }
}

int AlphaByte(float a) { return std::clamp(static_cast<int>(a * 255.0f + 0.5f), 0, 255); }

// Tries both alpha modes: eight steps between the extremes, or six steps
// between the extremes other than 0 and 255, which are then exact.
void EncodeInterpolatedAlpha(const Color in[16], uint8_t* block) {
  int values[16];
  int lo = 255, hi = 0, innerLo = 255, innerHi = 0;
  for (int i = 0; i < 16; ++i) {
    values[i] = AlphaByte(in[i].a);
    lo = std::min(lo, values[i]);
    hi = std::max(hi, values[i]);
    if (values[i] != 0 && values[i] != 255) {
      innerLo = std::min(innerLo, values[i]);
      innerHi = std::max(innerHi, values[i]);
    }
  }
  if (innerLo > innerHi) innerLo = innerHi = lo;  // only 0 and 255 occur
  struct Candidate {
    int a0, a1;
  };
  // a0 > a1 selects eight steps (equal values decode the same either way).
  const Candidate candidates[2] = {{hi, lo}, {innerLo, innerHi}};
  int bestError = -1;
  uint64_t bestBits = 0;
  int bestA0 = 0, bestA1 = 0;
  for (int c = 0; c < 2; ++c) {
    const int a0 = candidates[c].a0, a1 = candidates[c].a1;
    int palette[8];
    AlphaPalette(a0, a1, palette);
    int error = 0;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
      int bestIndex = 0, bestDistance = 1 << 30;
      for (int k = 0; k < 8; ++k) {
        const int d = std::abs(palette[k] - values[i]);
        if (d < bestDistance) {
          bestDistance = d;
          bestIndex = k;
        }
      }
      error += bestDistance * bestDistance;
      bits |= static_cast<uint64_t>(bestIndex) << (3 * i);
    }
    // The negative start value makes the first candidate always count; the second must be strictly
    // better to replace it.
    if (bestError < 0 || error < bestError) {
      bestError = error;
      bestBits = bits;
      bestA0 = a0;
      bestA1 = a1;
    }
  }
  block[0] = static_cast<uint8_t>(bestA0);
  block[1] = static_cast<uint8_t>(bestA1);
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bestBits >> (8 * i));
}

bool Premultiplied(D3DFORMAT f) { return f == D3DFMT_DXT2 || f == D3DFMT_DXT4; }

}  // namespace

// Returns the colours as stored: for DXT2 and DXT4 they are still multiplied by alpha, which only
// DecodeBlock undoes.
void DecodeBlockArgb(D3DFORMAT format, const uint8_t* block, uint32_t out[16]) {
  if (format == D3DFMT_DXT1) {
    DecodeColourBlock(block, true, out);
    return;
  }
  // Must come before the alpha step, because it writes whole texels with an alpha of 255.
  DecodeColourBlock(block + 8, false, out);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i)
      out[i] = (out[i] & 0x00ffffffu) | static_cast<uint32_t>(((block[i / 2] >> (4 * (i % 2))) & 15) * 17) << 24;
  } else {
    DecodeInterpolatedAlpha(block, out);
  }
}

void DecodeBlock(D3DFORMAT format, const uint8_t* block, Color out[16]) {
  uint32_t argb[16];
  DecodeBlockArgb(format, block, argb);
  for (int i = 0; i < 16; ++i) {
    const uint32_t v = argb[i];
    out[i] = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, (v >> 24) / 255.0f};
  }
  if (Premultiplied(format))
    for (int i = 0; i < 16; ++i) {
      Color& c = out[i];
      // At zero alpha the original colour cannot be recovered, so the stored one stays. Elsewhere
      // the separate rounding of colour and alpha can push the quotient above 1, as with 132 /
      // 128, hence the limit.
      if (c.a > 0.0f) {
        c.r = std::min(c.r / c.a, 1.0f);
        c.g = std::min(c.g / c.a, 1.0f);
        c.b = std::min(c.b / c.a, 1.0f);
      }
    }
}

void EncodeBlock(D3DFORMAT format, const Color in[16], uint8_t* block) {
  if (format == D3DFMT_DXT1) {
    EncodeColourBlock(in, true, block);
    return;
  }
  Color colours[16];
  // Works on a copy because the premultiplication below changes the colours and in belongs to the
  // caller.
  std::memcpy(colours, in, sizeof colours);
  if (Premultiplied(format))
    for (Color& c : colours) {
      // Only the multiplier is clamped here; the alpha encoders clamp the stored value themselves.
      const float a = std::clamp(c.a, 0.0f, 1.0f);
      c.r *= a;
      c.g *= a;
      c.b *= a;
    }
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
    EncodeExplicitAlpha(colours, block);
  else
    EncodeInterpolatedAlpha(colours, block);
  EncodeColourBlock(colours, false, block + 8);
}

}  // namespace winlin::pixels
