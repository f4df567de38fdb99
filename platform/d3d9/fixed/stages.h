// The fixed-function pixel pipeline: the texture-stage operations and
// arguments, for a block of lanes.
#pragma once

#include "d3d9/raster/pipeline.h"
#include "d3d9/shader/shader.h"

namespace winlin::d3d9 {

struct StageInputs {
  const sh::Vec4Lanes* diffuse = nullptr;   // null: opaque white
  const sh::Vec4Lanes* specular = nullptr;  // null: black
  const sh::Vec4Lanes* coords[8] = {};      // per stage, null: (0, 0, 0, 1)
};

// Runs the enabled stages; out receives the colour (r, g, b, a).
void RunTextureStages(const PixelState& state, sh::TextureSampler& sampler, const StageInputs& inputs,
                      uint32_t laneMask, sh::Vec4Lanes* out);

// Derivatives of a block along x and y, the same for the four lanes of a quad.
void QuadDerivatives(const sh::Vec4Lanes& value, sh::Vec4Lanes* ddx, sh::Vec4Lanes* ddy);

}  // namespace winlin::d3d9
