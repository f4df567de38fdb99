// The cover-map pass-1 workload: a 512x512 height texture read twice per
// pixel with bilinear filtering, a few ALU operations, max blending into the
// target. Shared between the benchmark and its AVX2 unit.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/shader/shader.h"

namespace bench {

constexpr int kSize = 512;

struct HeightTexture {
  std::vector<uint32_t> texels;  // A8R8G8B8, kSize * kSize
};

// One set of kernels per instruction set.
namespace generic {
#include "bench_api.inc"
}  // namespace generic
namespace avx2 {
#include "bench_api.inc"
}  // namespace avx2

}  // namespace bench
