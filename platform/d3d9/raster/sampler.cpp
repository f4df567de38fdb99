/*
 * Reads texels and filtered colours from 2-D, cube and volume textures for a group of shader lanes
 * at a time. Classify sorts a sampler into one of four paths and fills the state that path reads,
 * so it has to run before that path is used. SampleRows and SampleChannels branch on the path;
 * what the quicker ones cannot serve ends in SampleGeneral or the base class. SampleGeneral works
 * lane by lane: it finds the level of detail, picks one or two mip levels and filters texels whose
 * indices Wrap has brought into range.
 */
#include "d3d9/raster/sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

using sh::kLanes;

// Maps a texel index to one inside [0, size) by the addressing mode. Border mode reports an
// outside index through the flag, and the 0 it returns then is a mere filler; the flag is left
// alone otherwise, so one flag can gather several axes.
inline int Wrap(int i, int size, DWORD mode, bool* border) {
  switch (mode) {
    case D3DTADDRESS_WRAP: {
      // The remainder keeps the sign of i, so -1 with size 4 gives -1 and needs the size added to
      // become 3.
      int m = i % size;
      return m < 0 ? m + size : m;
    }
    case D3DTADDRESS_MIRROR: {
      // A full period is the row and its mirror image. With size 4, index 4 gives 7 - 4 = 3 and
      // index -1 becomes 7, which gives 0, so the edge texel appears twice in a row.
      int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_MIRRORONCE: {
      // Mirrors once around 0, so -1 reads 0 and -2 reads 1; further out on both sides it stays on
      // the last texel.
      int m = i < 0 ? -i - 1 : i;
      return m < size ? m : size - 1;
    }
    case D3DTADDRESS_BORDER:
      if (i < 0 || i >= size) {
        *border = true;
        return 0;
      }
      return i;
    case D3DTADDRESS_CLAMP:
    default:
      return i < 0 ? 0 : (i >= size ? size - 1 : i);
  }
}

// Texture coordinates far outside [0, 1] would overflow the integer texel
// coordinates; wrapping modes repeat, so they can be brought near 0 first.
inline float Reduce(float t, DWORD mode) {
  // The negated comparison is also true for a value that is not a number, which becomes 0;
  // infinities end at plus or minus one million.
  if (!(std::fabs(t) < 1.0e6f)) return std::isnan(t) ? 0.0f : (t > 0 ? 1.0e6f : -1.0e6f);
  if (mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_MIRROR) {
    // Mirroring repeats after two widths, so taking off single ones would flip the image: 1025.25
    // must become 1.25 there, but 0.25 when wrapping. Values up to 1024 keep their exact bits and
    // are left to Wrap.
    float period = mode == D3DTADDRESS_MIRROR ? 2.0f : 1.0f;
    if (std::fabs(t) > 1024.0f) t -= std::floor(t / period) * period;
  }
  return t;
}

void Texel(const SamplerView& view, const SurfaceMemory& level, int x, int y, float rgba[4]) {
  bool border = false;
  x = Wrap(x, int(level.width), view.address[0], &border);
  y = Wrap(y, int(level.height), view.address[1], &border);
  // One axis outside is enough for the border colour, and the level's memory is then not read.
  if (border) {
    std::memcpy(rgba, view.border, sizeof view.border);
    return;
  }
  FetchTexel(level, x, y, rgba);
}

// Reads one level at normalized coordinates: the nearest texel, or four blended. Anisotropic
// filtering is treated as linear here.
void SampleLevel(const SamplerView& view, const SurfaceMemory& level, DWORD filter, float u, float v, float out[4]) {
  float fu = Reduce(u, view.address[0]) * float(level.width);
  float fv = Reduce(v, view.address[1]) * float(level.height);
  if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) {
    Texel(view, level, int(std::floor(fu)), int(std::floor(fv)), out);
    return;
  }
  // Texel centres lie at half positions. With u = 0.5 and width 4, 2.0 becomes 1.5, so texels 1
  // and 2 are blended with weight 0.5 each.
  fu -= 0.5f;
  fv -= 0.5f;
  float x0f = std::floor(fu), y0f = std::floor(fv);
  float a = fu - x0f, b = fv - y0f;
  int x0 = int(x0f), y0 = int(y0f);
  float t00[4], t10[4], t01[4], t11[4];
  // The neighbours go through Wrap one by one, so a blend across an edge takes the texel, or the
  // border colour, that the addressing mode names.
  Texel(view, level, x0, y0, t00);
  Texel(view, level, x0 + 1, y0, t10);
  Texel(view, level, x0, y0 + 1, t01);
  Texel(view, level, x0 + 1, y0 + 1, t11);
  for (int c = 0; c < 4; ++c) {
    float top = t00[c] + (t10[c] - t00[c]) * a;
    float bottom = t01[c] + (t11[c] - t01[c]) * a;
    out[c] = top + (bottom - top) * b;
  }
}

// One read of a volume's level: its texel, or the eight around the point
// blended (slices are stacked in the level's memory).
void SampleVolumeLevel(const SamplerView& view, int index, DWORD filter, float u, float v, float w, float out[4]) {
  const SurfaceMemory& level = *view.levels[size_t(index)];
  const SamplerView::VolumeLevel& shape = view.volume[size_t(index)];
  // The height comes from the volume's shape, because level.height covers the stacked slices.
  const int size[3] = {int(level.width), shape.height, shape.depth};
  // Row y of slice z lies z * sliceRows rows further down; the slice is wrapped by the third
  // addressing mode before it is turned into rows.
  auto texel = [&](int x, int y, int z, float rgba[4]) {
    bool border = false;
    x = Wrap(x, size[0], view.address[0], &border);
    y = Wrap(y, size[1], view.address[1], &border);
    z = Wrap(z, size[2], view.address[2], &border);
    if (border)
      std::memcpy(rgba, view.border, sizeof view.border);
    else
      FetchTexel(level, x, z * shape.sliceRows + y, rgba);
  };
  float f[3] = {Reduce(u, view.address[0]) * float(size[0]), Reduce(v, view.address[1]) * float(size[1]),
                Reduce(w, view.address[2]) * float(size[2])};
  if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) {
    texel(int(std::floor(f[0])), int(std::floor(f[1])), int(std::floor(f[2])), out);
    return;
  }
  int i0[3];
  float t[3];
  for (int k = 0; k < 3; ++k) {
    // Same half-texel shift as in SampleLevel, on three axes: base is the lower neighbour, t the
    // share of the upper one.
    float p = f[k] - 0.5f, base = std::floor(p);
    i0[k] = int(base);
    t[k] = p - base;
  }
  for (float& c : std::span<float>(out, 4)) c = 0.0f;
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of corner pick the lower or upper neighbour per axis: corner 5 is dx 1, dy 0,
    // dz 1. The eight weights add up to 1.
    const int dx = corner & 1, dy = (corner >> 1) & 1, dz = corner >> 2;
    float weight = (dx ? t[0] : 1.0f - t[0]) * (dy ? t[1] : 1.0f - t[1]) * (dz ? t[2] : 1.0f - t[2]);
    float rgba[4];
    texel(i0[0] + dx, i0[1] + dy, i0[2] + dz, rgba);
    for (int c = 0; c < 4; ++c) out[c] += rgba[c] * weight;
  }
}

// A volume read at a level of detail: the filter and the level or the two
// levels it selects.
void SampleVolumeAtLod(const SamplerView& view, float u, float v, float w, float lod, float result[4]) {
  if (std::isnan(lod)) lod = 0.0f;
  const int first = std::min(view.firstLevel, view.levelCount - 1);
  // At a level of detail of 0 or less the texture is magnified, and the choice of filter changes
  // with it.
  const DWORD filter = lod <= 0.0f ? view.magFilter : view.minFilter;
  const int maxLevel = view.levelCount - 1 - first;
  if (view.mipFilter == D3DTEXF_NONE || maxLevel <= 0 || lod <= 0.0f) {
    SampleVolumeLevel(view, first, filter, u, v, w, result);
  } else if (view.mipFilter == D3DTEXF_POINT) {
    // Rounds to the nearest level, so 1.4 reads level 1 and 1.5 reads level 2. Clamping first
    // keeps the conversion to int within the chain.
    int level = int(std::floor(std::min(lod, float(maxLevel)) + 0.5f));
    SampleVolumeLevel(view, first + level, filter, u, v, w, result);
  } else {
    float clamped = std::min(lod, float(maxLevel));
    // A level of detail of 2.25 blends levels 2 and 3 with t = 0.25. At the last level both
    // indices are the same and t is 0.
    int l0 = int(std::floor(clamped)), l1 = std::min(l0 + 1, maxLevel);
    float t = clamped - float(l0), r0[4], r1[4];
    SampleVolumeLevel(view, first + l0, filter, u, v, w, r0);
    SampleVolumeLevel(view, first + l1, filter, u, v, w, r1);
    for (int c = 0; c < 4; ++c) result[c] = r0[c] + (r1[c] - r0[c]) * t;
  }
}

// Cube maps: the face and the 2-D coordinates on it for a direction.
int CubeFace(float x, float y, float z, float* u, float* v) {
  // The axis with the largest magnitude picks the face, numbered +x, -x, +y, -y, +z, -z from 0;
  // ties go to x, then y. The other two components, divided by it, run from -1 to 1 and are moved
  // to [0, 1]. Direction (2, 1, 0) gives face 0, u 0.5 and v 0.5 * (-0.5 + 1) = 0.25.
  float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  int face;
  float sc, tc, ma;
  if (ax >= ay && ax >= az) {
    face = x >= 0 ? 0 : 1;
    ma = ax;
    sc = x >= 0 ? -z : z;
    tc = -y;
  } else if (ay >= az) {
    face = y >= 0 ? 2 : 3;
    ma = ay;
    sc = x;
    tc = y >= 0 ? z : -z;
  } else {
    face = z >= 0 ? 4 : 5;
    ma = az;
    sc = z >= 0 ? x : -x;
    tc = -y;
  }
  // A zero direction would divide by zero; with 1 in its place it reads the middle of face 0.
  if (ma == 0.0f) ma = 1.0f;
  *u = 0.5f * (sc / ma + 1.0f);
  *v = 0.5f * (tc / ma + 1.0f);
  return face;
}

}  // namespace

// Reads one texel as red, green, blue and alpha. The indices are not checked here, so callers
// bring them into range first.
void FetchTexel(const SurfaceMemory& level, int x, int y, float rgba[4]) {
  // Block-compressed levels have no address per texel, so they are read from the decoded copy,
  // which holds level.width texels per row and must already be filled.
  if (level.info->block) {
    UnpackArgb(level.decoded[size_t(y) * level.width + x], rgba);
    return;
  }
  const uint8_t* p = level.Row(uint32_t(y)) + size_t(x) * level.info->bytes;
  // These two formats are handled directly, without looking up a loader. Blue comes first in
  // memory, so red is byte 2; the X8 format has no alpha and reads as 1.
  if (level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8) {
    constexpr float k = 1.0f / 255.0f;
    rgba[0] = float(p[2]) * k;
    rgba[1] = float(p[1]) * k;
    rgba[2] = float(p[0]) * k;
    rgba[3] = level.format == D3DFMT_A8R8G8B8 ? float(p[3]) * k : 1.0f;
    return;
  }
  LoadPixelFn load = PixelLoader(level.format);
  if (load) {
    load(p, rgba);
  } else {
    // A format without a loader reads as opaque black, the same as a sampler without a texture.
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
  }
}

namespace {

// One level, one filter: no level of detail to compute.
bool OneLevel(const SamplerView& view) {
  // The level of detail also chooses between the magnifying and minifying filters, so it can be
  // ignored just when the two are equal. Anisotropic filters are left to the other paths.
  return view.kind == SamplerView::k2D && (view.mipFilter == D3DTEXF_NONE || view.levelCount - view.firstLevel == 1) &&
         view.magFilter == view.minFilter && (view.magFilter == D3DTEXF_POINT || view.magFilter == D3DTEXF_LINEAR);
}

}  // namespace

// Tells whether a view's addressing and filters suit the texel planes: one 2-D level, u clamped, v
// clamped or wrapped.
bool PlanesServe(const SamplerView& view) {
  return OneLevel(view) && view.address[0] == D3DTADDRESS_CLAMP &&
         (view.address[1] == D3DTADDRESS_WRAP || view.address[1] == D3DTADDRESS_CLAMP);
}

// Tries the most specialized path first and falls through to the general one, storing what the
// chosen path needs in the slot of this sampler.
DrawSampler::Path DrawSampler::Classify(int samplerIndex) {
  const SamplerView* view = &views_[samplerIndex];
  if (planes_ && planes_[samplerIndex] && PlanesServe(*view)) {
    const TexelPlanes& planes = *planes_[samplerIndex];
    planeSample_[samplerIndex] =
        PlaneSampler(planes, view->address[1] == D3DTADDRESS_WRAP, view->magFilter == D3DTEXF_LINEAR);
    // PlaneSampler may have no routine for this combination; a null result lets the sampler try
    // the paths below.
    if (planeSample_[samplerIndex]) return Path::kPlanes;
  }
  if (OneLevel(*view) && (view->address[0] == D3DTADDRESS_WRAP || view->address[0] == D3DTADDRESS_CLAMP) &&
      (view->address[1] == D3DTADDRESS_WRAP || view->address[1] == D3DTADDRESS_CLAMP)) {
    const SurfaceMemory& level = *view->levels[size_t(view->firstLevel)];
    const bool argb = level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8;
    // A power of two shares no bit with itself less one: 64 & 63 is 0. Wrapping on either axis
    // needs both sides to be such powers to take this path; pure clamping takes any size.
    const bool pow2 = (level.width & (level.width - 1)) == 0 && (level.height & (level.height - 1)) == 0;
    const bool wrap = view->address[0] == D3DTADDRESS_WRAP || view->address[1] == D3DTADDRESS_WRAP;
    if ((argb || level.HasDecodedCopy()) && (pow2 || !wrap)) {
      FastLevel& fast = fast_[samplerIndex];
      // Points into the level's own memory, without a copy, so that memory must stay in place
      // while the path is in use.
      fast.texels = argb ? reinterpret_cast<const uint32_t*>(level.bytes.data()) : level.decoded.data();
      // The pitch counts texels, not bytes: four bytes per texel for the direct formats, and rows
      // without padding in the decoded copy.
      fast.pitch = argb ? int(level.pitch / 4) : int(level.width);
      fast.width = int(level.width);
      fast.height = int(level.height);
      fast.wrapU = view->address[0] == D3DTADDRESS_WRAP;
      fast.wrapV = view->address[1] == D3DTADDRESS_WRAP;
      fast.linear = view->magFilter == D3DTEXF_LINEAR;
      fast.opaque = level.format == D3DFMT_X8R8G8B8;
      fastSample_[samplerIndex] = FastSampler(fast);
      return Path::kFast;
    }
  }
  if (PrepareMipView(*view, &mip_[samplerIndex])) return Path::kMip;
  return Path::kGeneral;
}

// Lets a caller find out whether derivatives matter for this sampler. An index out of range
// answers true, the cautious side; no texture answers false, since the result is a constant.
bool DrawSampler::UsesDerivatives(int samplerIndex) {
  if (samplerIndex < 0 || samplerIndex >= 16) return true;
  const SamplerView& view = views_[samplerIndex];
  if (view.kind == SamplerView::kNone || view.levels.empty()) return false;
  const Path path = PathOf(samplerIndex);
  return path != Path::kFast && path != Path::kPlanes;
}

void DrawSampler::SampleRows(int samplerIndex, const float* const coords[4], const float* const ddx[4],
                             const float* const ddy[4], const float* lodBiasOrLod, sh::SampleKind kind, int lanes,
                             uint32_t channels, float* const out[4]) {
  const SamplerView* view = samplerIndex >= 0 && samplerIndex < 16 ? &views_[samplerIndex] : nullptr;
  if (view && view->kind != SamplerView::kNone && !view->levels.empty()) {
    const Path path = PathOf(samplerIndex);
    // Drops bits beyond the four channels; if none is left, the plane and fast paths return
    // without writing.
    channels &= 0xF;
    if (path == Path::kPlanes) {
      if (channels) planeSample_[samplerIndex](*planes_[samplerIndex], coords[0], coords[1], lanes, channels, out);
      return;
    }
    if (path == Path::kFast) {
      // The one-level path straight on the rows.
      if (channels) fastSample_[samplerIndex](fast_[samplerIndex], coords[0], coords[1], lanes, channels, out);
      return;
    }
    // SampleMip may decline when the inputs for its level of detail are missing; the call then
    // goes on to the base class, like the general path and samplers without a texture.
    if (path == Path::kMip && SampleMip(samplerIndex, coords[0], coords[1], ddx ? ddx[0] : nullptr,
                                        ddx ? ddx[1] : nullptr, ddy ? ddy[0] : nullptr, ddy ? ddy[1] : nullptr,
                                        lodBiasOrLod, kind, lanes, channels, out))
      return;
  }
  TextureSampler::SampleRows(samplerIndex, coords, ddx, ddy, lodBiasOrLod, kind, lanes, channels, out);
}

bool DrawSampler::SampleMip(int samplerIndex, const float* u, const float* v, const float* dudx, const float* dvdx,
                            const float* dudy, const float* dvdy, const float* lodBiasOrLod, sh::SampleKind kind,
                            int lanes, uint32_t channels, float* const out[4]) {
  // All four derivatives are needed to measure a footprint, so a single missing one counts as
  // having none.
  const bool derivatives = dudx && dvdx && dudy && dvdy;
  MipLod from;
  if (kind == sh::SampleKind::Lod && lodBiasOrLod)
    from = MipLod::kGiven;
  else if (kind == sh::SampleKind::Bias && lodBiasOrLod && derivatives)
    from = MipLod::kBiased;
  else if ((kind == sh::SampleKind::Normal || kind == sh::SampleKind::Projected) && derivatives)
    from = MipLod::kDerivatives;
  else
    return false;
  // Reached once the source of the level of detail is settled: given directly, from derivatives
  // plus a bias, or from derivatives alone.
  SampleMipRows(mip_[samplerIndex], u, v, dudx, dvdx, dudy, dvdy, from, lodBiasOrLod, lanes, channels, out);
  return true;
}

void DrawSampler::Sample(int samplerIndex, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx,
                         const sh::Vec4Lanes* ddy, const float* lodBiasOrLod, sh::SampleKind kind,
                         uint32_t laneMask, sh::Vec4Lanes* out) {
  SampleChannels(samplerIndex, coords, ddx, ddy, lodBiasOrLod, kind, laneMask, 0xF, out);
}

// Samples one group of kLanes lanes. The lane mask and the channels are hints for saving work: the
// plane, fast and mip paths ignore the mask, while the general path obeys it but writes all four
// channels.
void DrawSampler::SampleChannels(int samplerIndex, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx,
                                 const sh::Vec4Lanes* ddy, const float* lodBiasOrLod, sh::SampleKind kind,
                                 uint32_t laneMask, uint32_t channels, sh::Vec4Lanes* out) {
  const SamplerView* view = samplerIndex >= 0 && samplerIndex < 16 ? &views_[samplerIndex] : nullptr;
  if (!view || view->kind == SamplerView::kNone || view->levels.empty()) {
    // A sampler with no texture reads opaque black.
    for (int l = 0; l < kLanes; ++l) {
      out->v[0][l] = out->v[1][l] = out->v[2][l] = 0.0f;
      out->v[3][l] = 1.0f;
    }
    return;
  }
  const Path path = PathOf(samplerIndex);
  if (path == Path::kPlanes) {
    // Results are stored by channel, then lane, so a pointer per channel lets the row routines
    // write straight into out.
    float* const rows[4] = {out->v[0], out->v[1], out->v[2], out->v[3]};
    channels &= 0xF;
    if (channels) planeSample_[samplerIndex](*planes_[samplerIndex], coords.v[0], coords.v[1], kLanes, channels, rows);
    return;
  }
  if (path == Path::kFast) {
    float* const rows[4] = {out->v[0], out->v[1], out->v[2], out->v[3]};
    SampleFast(fast_[samplerIndex], coords.v[0], coords.v[1], kLanes, channels, rows);
    return;
  }
  if (path == Path::kMip) {
    // Every lane is read: those outside the mask as safely as the others.
    float* const rows[4] = {out->v[0], out->v[1], out->v[2], out->v[3]};
    if (SampleMip(samplerIndex, coords.v[0], coords.v[1], ddx ? ddx->v[0] : nullptr, ddx ? ddx->v[1] : nullptr,
                  ddy ? ddy->v[0] : nullptr, ddy ? ddy->v[1] : nullptr, lodBiasOrLod, kind, kLanes, channels, rows))
      return;
  }
  SampleGeneral(*view, coords, ddx, ddy, lodBiasOrLod, kind, laneMask, out);
}

void SampleAtLod(const SamplerView& view, int face, float u, float v, float lod, float result[4]) {
  // A level of detail that is not a number reads the base level.
  if (std::isnan(lod)) lod = 0.0f;
  const int levels = view.levelCount;
  // Levels are stored face after face: with 5 levels per face, level 1 of face 2 is entry 11. For
  // 2-D textures the face is 0.
  const SurfaceMemory& base = *view.levels[size_t(face * levels + std::min(view.firstLevel, levels - 1))];
  DWORD filter = lod <= 0.0f ? view.magFilter : view.minFilter;
  // The number of levels past the first usable one; 0 or less means there is nothing to choose
  // from, and the base is read.
  int maxLevel = levels - 1 - view.firstLevel;
  if (view.mipFilter == D3DTEXF_NONE || maxLevel <= 0 || lod <= 0.0f) {
    SampleLevel(view, base, filter, u, v, result);
  } else if (view.mipFilter == D3DTEXF_POINT) {
    // Clamped before the rounding, so that an infinite level of detail
    // still names the last level.
    int level = int(std::floor(std::min(lod, float(maxLevel)) + 0.5f));
    SampleLevel(view, *view.levels[size_t(face * levels + view.firstLevel + level)], filter, u, v, result);
  } else {
    float clamped = std::min(lod, float(maxLevel));
    // The fraction left after taking the lower level is the share of the next smaller one; at the
    // end of the chain both reads name the same level.
    int l0 = int(std::floor(clamped));
    int l1 = std::min(l0 + 1, maxLevel);
    float t = clamped - float(l0);
    float r0[4], r1[4];
    SampleLevel(view, *view.levels[size_t(face * levels + view.firstLevel + l0)], filter, u, v, r0);
    SampleLevel(view, *view.levels[size_t(face * levels + view.firstLevel + l1)], filter, u, v, r1);
    for (int c = 0; c < 4; ++c) result[c] = r0[c] + (r1[c] - r0[c]) * t;
  }
}

// Estimates how many base texels one pixel step crosses and returns its base-2 logarithm, taking
// the longer of the x and y steps.
float LodFromDerivatives(const SamplerView& view, float dudx, float dvdx, float dudy, float dvdy) {
  const int first = std::min(view.firstLevel, view.levelCount - 1);
  const SurfaceMemory& base = *view.levels[size_t(first)];
  const float sx = view.kind == SamplerView::kCube ? 0.5f : 1.0f;  // a cube face spans two units of the direction
  // A volume's memory stacks its slices: its height is one slice's.
  const float height = view.kind == SamplerView::kVolume ? float(view.volume[size_t(first)].height) : float(base.height);
  float dux = dudx * float(base.width) * sx, dvx = dvdx * height * sx;
  float duy = dudy * float(base.width) * sx, dvy = dvdy * height * sx;
  float rho = std::max(dux * dux + dvx * dvx, duy * duy + dvy * dvy);
  // rho is a squared length, so half its logarithm is that of the length. At width 256, dudx =
  // 1/64 is 4 texels, rho is 16 and the result 2. Without any change the logarithm would be minus
  // infinity; -100 is finite and selects magnification.
  return rho > 0.0f ? 0.5f * std::log2(rho) : -100.0f;
}

void SampleGeneral(const SamplerView& view, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx,
                   const sh::Vec4Lanes* ddy, const float* lodBiasOrLod, sh::SampleKind kind, uint32_t laneMask,
                   sh::Vec4Lanes* out) {
  const bool cube = view.kind == SamplerView::kCube;
  for (int l = 0; l < kLanes; ++l) {
    // Lanes outside the mask keep what out held before.
    if (!(laneMask & (1u << l))) continue;
    float u = coords.v[0][l], v = coords.v[1][l];
    int face = 0;
    // The direction is passed by value, so u and v can be overwritten with the position on the
    // face.
    if (cube) face = CubeFace(coords.v[0][l], coords.v[1][l], coords.v[2][l], &u, &v);

    // Level of detail from the derivatives, in texels of the base level.
    float lod = 0.0f;
    // An explicit level of detail takes precedence over derivatives. With neither, the value stays
    // 0 and a shader bias is not added.
    if (kind == sh::SampleKind::Lod) {
      lod = lodBiasOrLod ? lodBiasOrLod[l] : 0.0f;
    } else if (ddx && ddy) {
      lod = LodFromDerivatives(view, ddx->v[0][l], ddx->v[1][l], ddy->v[0][l], ddy->v[1][l]);
      if (kind == sh::SampleKind::Bias && lodBiasOrLod) lod += lodBiasOrLod[l];
    }
    // The sampler's own bias is added in all cases, an explicit level of detail included.
    lod += view.lodBias;
    float result[4];
    if (view.kind == SamplerView::kVolume)
      SampleVolumeAtLod(view, u, v, coords.v[2][l], lod, result);
    else
      SampleAtLod(view, face, u, v, lod, result);
    for (int c = 0; c < 4; ++c) out->v[c][l] = result[c];
  }
}

}  // namespace winlin::d3d9
