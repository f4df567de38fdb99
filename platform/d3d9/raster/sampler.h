// Texture sampling for one draw: addressing, point and linear filtering,
// mip selection and format decoding, for blocks of lanes.
#pragma once

#include "d3d9/raster/pipeline.h"
#include "d3d9/raster/sampler_fast.h"
#include "d3d9/raster/sampler_mip.h"
#include "d3d9/raster/sampler_planes.h"
#include "d3d9/shader/shader.h"

namespace winlin::d3d9 {

class DrawSampler final : public sh::TextureSampler {
 public:
  // planes, when not null, holds for each sampler its level's planes or null.
  explicit DrawSampler(const SamplerView* views, const std::shared_ptr<const TexelPlanes>* planes = nullptr)
      : views_(views), planes_(planes) {}

  void Sample(int samplerIndex, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx, const sh::Vec4Lanes* ddy,
              const float* lodBiasOrLod, sh::SampleKind kind, uint32_t laneMask, sh::Vec4Lanes* out) override;
  void SampleChannels(int samplerIndex, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx,
                      const sh::Vec4Lanes* ddy, const float* lodBiasOrLod, sh::SampleKind kind, uint32_t laneMask,
                      uint32_t channels, sh::Vec4Lanes* out) override;
  bool UsesDerivatives(int samplerIndex) override;
  void SampleRows(int samplerIndex, const float* const coords[4], const float* const ddx[4],
                  const float* const ddy[4], const float* lodBiasOrLod, sh::SampleKind kind, int lanes,
                  uint32_t channels, float* const out[4]) override;

 private:
  // Whether a sampler takes the one-level path, the mip-mapped rows or the
  // general path, decided at its first read in this draw (the views do not
  // change while a draw runs).
  enum class Path : uint8_t { kUnknown, kPlanes, kFast, kMip, kGeneral };
  Path PathOf(int samplerIndex) {
    Path& path = path_[samplerIndex];
    if (path == Path::kUnknown) path = Classify(samplerIndex);
    return path;
  }
  Path Classify(int samplerIndex);
  // The mip-mapped rows for the reads they take (any kind with what it
  // needs: derivatives, a bias or a level of detail); false for the others.
  bool SampleMip(int samplerIndex, const float* u, const float* v, const float* dudx, const float* dvdx,
                 const float* dudy, const float* dvdy, const float* lodBiasOrLod, sh::SampleKind kind, int lanes,
                 uint32_t channels, float* const out[4]);

  const SamplerView* views_;
  const std::shared_ptr<const TexelPlanes>* planes_;
  Path path_[16] = {};
  PlaneSampleFn planeSample_[16];
  FastLevel fast_[16];
  FastSampleFn fastSample_[16];
  MipView mip_[16];
};

// The general path, lane by lane, for every kind of view: the level of
// detail of each lane, then SampleAtLod.
void SampleGeneral(const SamplerView& view, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx,
                   const sh::Vec4Lanes* ddy, const float* lodBiasOrLod, sh::SampleKind kind, uint32_t laneMask,
                   sh::Vec4Lanes* out);

// The level of detail of a read from the derivatives of its coordinates
// (before any bias), in texels of the view's base level.
float LodFromDerivatives(const SamplerView& view, float dudx, float dvdx, float dudy, float dvdy);

// One read of face `face` (0 for 2-D views) at a level of detail: the
// filter and the level or the two levels it selects, then the texels.
void SampleAtLod(const SamplerView& view, int face, float u, float v, float lod, float result[4]);

// Whether a view reads one level with one filter, point or bilinear, and
// clamped columns: the views that planes of the level can serve.
bool PlanesServe(const SamplerView& view);

// One texel of a level, addressed with integer coordinates already wrapped
// into range; used by the sampler and by StretchRect.
void FetchTexel(const SurfaceMemory& level, int x, int y, float rgba[4]);

}  // namespace winlin::d3d9
