// Mip-mapped 2-D sampling for whole rows of lanes: the level of detail from
// the derivatives, point or linear mip filtering, point or bilinear texels,
// wrap, mirror (power-of-two sizes) or clamp addressing, on A8R8G8B8 and
// X8R8G8B8 texels, a compressed level's decoded copy, or the 16-bit packed
// formats. Built for the processor's vector units, with exactly the general
// path's arithmetic.
#pragma once

#include <cstdint>

#include "d3d9/raster/pipeline.h"

namespace winlin::d3d9 {

struct MipLevel {
  const uint8_t* bytes;
  int pitch;  // in bytes
  int width, height;
};

// Where a texel keeps its channels (r, g, b, a), as the general path reads them.
struct MipTexels {
  int bytes;           // 4, or 2 for the packed 16-bit formats
  uint8_t shift[4];
  uint8_t bits[4];     // 0: the channel is absent and reads 1
  bool timesInverse;   // A8R8G8B8 and X8R8G8B8: n * (1 / 255); else n / (2^bits - 1)
};

struct MipView {
  static constexpr int kMaxLevels = 16;
  const SamplerView* view;  // for the lanes it reads one by one
  MipLevel levels[kMaxLevels];  // from the view's first level
  int levelCount;
  DWORD address[2];
  bool linear;  // the min and mag filter, which are the same
  MipTexels texels;
};

// False when the view is not one this path reads (or the processor lacks
// the vector instructions); *out is then unspecified.
bool PrepareMipView(const SamplerView& view, MipView* out);

// Where a read's level of detail comes from: the derivatives (texld), the
// derivatives and a bias per lane (texldb), or given per lane (texldl).
enum class MipLod { kDerivatives, kBiased, kGiven };

// Reads `lanes` lanes (a multiple of 8) at coordinates u, v with the
// derivatives dudx, dvdx, dudy, dvdy (unused for kGiven) and the per-lane
// bias or level of detail `lodValues` (unused for kDerivatives); only the
// channels in `channels` (bit 0 red .. bit 3 alpha) are written.
void SampleMipRows(const MipView& mip, const float* u, const float* v, const float* dudx, const float* dvdx,
                   const float* dudy, const float* dvdy, MipLod lodFrom, const float* lodValues, int lanes,
                   uint32_t channels, float* const out[4]);

}  // namespace winlin::d3d9
