// Texture sampling for one draw: addressing, point and linear filtering,
// mip selection and format decoding, for blocks of lanes.
#pragma once

#include "d3d9/raster/pipeline.h"
#include "d3d9/shader/shader.h"

namespace winlin::d3d9 {

class DrawSampler final : public sh::TextureSampler {
 public:
  explicit DrawSampler(const SamplerView* views) : views_(views) {}

  void Sample(int samplerIndex, const sh::Vec4Lanes& coords, const sh::Vec4Lanes* ddx, const sh::Vec4Lanes* ddy,
              const float* lodBiasOrLod, sh::SampleKind kind, uint32_t laneMask, sh::Vec4Lanes* out) override;

 private:
  const SamplerView* views_;
};

// One texel of a level, addressed with integer coordinates already wrapped
// into range; used by the sampler and by StretchRect.
void FetchTexel(const SurfaceMemory& level, int x, int y, float rgba[4]);

}  // namespace winlin::d3d9
