// One-level textures read through float copies of their channels: each
// channel a plane of floats whose rows are padded with their edge texels, so
// that clamped columns are plain offsets and a row of lanes reading
// neighbouring texels needs loads only, no gathers and no decoding. The
// copy belongs to one version of the level's contents; queued draws keep the
// copy they were recorded with.
//
// 8-bit levels (A8R8G8B8, X8R8G8B8 and the levels sampled through an
// A8R8G8B8 copy) keep their channels in 8-bit units and are read with the
// one-level path's arithmetic (SampleFast); floating-point levels keep their
// values and are read with the general path's arithmetic. Results are those
// paths' bit for bit.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace winlin::d3d9 {

struct SurfaceMemory;

// Columns of edge texels on either side of each row.
constexpr int kPlanePad = 4;

struct TexelPlanes {
  uint64_t version = 0;  // of the level's contents
  int width = 0, height = 0;
  int stride = 0;        // floats per row, padding included
  bool eight = false;    // 8-bit units (0..255), else the texels' float values
  int plane[4] = {-1, -1, -1, -1};  // each channel's plane (bit 0 red .. 3 alpha), -1 for a constant
  float constant[4] = {};           // what a constant channel reads
  std::vector<float> data;          // the planes one after another
  // Column x of row y of channel c is Row(c, y)[x], for x in [-kPlanePad,
  // width + kPlanePad).
  const float* Row(int c, int y) const {
    return data.data() + (size_t(plane[c]) * size_t(height) + size_t(y)) * size_t(stride) + kPlanePad;
  }
};

// Whether levels of this format can be read through planes.
bool FormatHasPlanes(D3DFORMAT format);

// The planes of the level's current contents, built when missing or older
// than the contents (after a level's decoded copy is fresh); null where the
// format has none or the processor lacks the vector units the reads use.
// Planes of floating-point levels are built at the second draw that reads
// the contents; those of 8-bit levels, four times the level's memory, only
// for a level that kPlaneDraws draws read between two flushes (`flush`
// counts them), as one drawn over and over in a frame is. Called on the
// device's thread, between flushes.
constexpr int kPlaneDraws = 64;
std::shared_ptr<const TexelPlanes> CurrentPlanes(SurfaceMemory& level, uint64_t flush);

// Reads `lanes` lanes (a multiple of 8, in the pixel stage's lane order) of
// a level's planes: point or bilinear filtering, clamped columns, clamped
// or (with a power-of-two height) wrapped rows; only the channels in
// `channels` are written.
using PlaneSampleFn = void (*)(const TexelPlanes& planes, const float* u, const float* v, int lanes,
                               uint32_t channels, float* const out[4]);
// Null where planes cannot read the level so (wrapped rows of float
// levels, or rows that do not wrap by a mask).
PlaneSampleFn PlaneSampler(const TexelPlanes& planes, bool wrapV, bool linear);

}  // namespace winlin::d3d9
