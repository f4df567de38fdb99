// The common case of texture sampling, for whole blocks of lanes at once:
// a 2-D level of 32-bit A8R8G8B8 texels (or a compressed level's decoded
// copy), one level, point or bilinear filtering, wrap (power-of-two sizes)
// or clamp addressing. Built for the processor's vector units.
#pragma once

#include <cstdint>

namespace winlin::d3d9 {

struct FastLevel {
  const uint32_t* texels;
  int pitch;  // in texels
  int width, height;
  bool wrapU, wrapV;  // else clamp
  bool linear;        // else point
  bool opaque;        // X8R8G8B8: alpha reads 1
};

// u, v and each out[c] hold `lanes` lanes (a multiple of 16); only the
// channels in `channels` (bit 0 red .. bit 3 alpha) are written.
void SampleFast(const FastLevel& level, const float* u, const float* v, int lanes, uint32_t channels,
                float* const out[4]);

// The routine SampleFast runs for this level, for callers that read the
// same level many times; it takes `channels` already within 0xF and not 0.
using FastSampleFn = void (*)(const FastLevel& level, const float* u, const float* v, int lanes,
                              uint32_t channels, float* const out[4]);
FastSampleFn FastSampler(const FastLevel& level);

}  // namespace winlin::d3d9
