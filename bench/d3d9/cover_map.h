// The program's cover-map computation: 32 directions of 511 steps, each a
// quad over a 512x512 target, two bilinear reads of the height map, and
// max blending into one colour channel of one of 8 targets.
#pragma once

#include <cstdint>
#include <vector>

namespace d3d9bench {

constexpr int kSize = 512;
constexpr int kDirections = 32;
constexpr int kSteps = 511;

// The height map the benchmark uses (A8R8G8B8, height in red).
std::vector<uint32_t> MakeHeightMap();
float DirectionX(int k);
float DirectionY(int k);

// The same arithmetic as the device's pass, hand-written, on `threads`
// threads; out receives the 8 maps (A8R8G8B8 texels). CoverMapBest is the
// fastest exact loop (the limit); CoverMapLimit is the older form that reads
// texels the device's way, a gather per lane, or with `pairs` the two texels
// of a row of each bilinear read as one 8-byte read.
void CoverMapBest(const std::vector<uint32_t>& height, int threads, int steps, std::vector<uint32_t> out[8]);
void CoverMapLimit(const std::vector<uint32_t>& height, int threads, int steps, bool pairs,
                   std::vector<uint32_t> out[8]);

}  // namespace d3d9bench
