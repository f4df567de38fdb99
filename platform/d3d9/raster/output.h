// The output merger for a 4x4 block of pixels: depth and stencil tests,
// alpha test, blending and writing through the colour write mask, in the
// target's own format.
#pragma once

#include <cstdint>

#include "d3d9/raster/pipeline.h"

namespace winlin::d3d9 {

// Depth values of a block as the depth buffer's integers (quantized z).
uint32_t QuantizeDepth(D3DFORMAT format, float z);
uint32_t ReadDepth(const SurfaceMemory& depth, int x, int y);
uint32_t ReadStencil(const SurfaceMemory& depth, int x, int y);
void WriteDepth(SurfaceMemory& depth, int x, int y, uint32_t value);
void WriteStencil(SurfaceMemory& depth, int x, int y, uint32_t value);
uint32_t StencilMax(D3DFORMAT format);

bool Compare(DWORD func, uint32_t incoming, uint32_t stored);
bool CompareF(DWORD func, float incoming, float stored);

// Blends and writes the lanes in mask of one block of colours (lane layout
// of the pixel stage) into target at the pixels the quads name.
void WriteColorBlock(const PixelState& state, SurfaceMemory& target, DWORD writeMask, const QuadOrigins& quads,
                     const float (*color)[16], uint32_t mask);

// The same for `blocks` whole 4x4 blocks side by side from (bx, by), block
// b's lanes at color[c] + 16 * b (each lane in the block layout of kLaneX,
// kLaneY), every pixel covered.
void WriteColorSpan(const PixelState& state, SurfaceMemory& target, DWORD writeMask, int bx, int by, int blocks,
                    const float* const color[4]);

// Lane l of a block is pixel (bx + kLaneX[l], by + kLaneY[l]).
extern const int kLaneX[16];
extern const int kLaneY[16];

}  // namespace winlin::d3d9
