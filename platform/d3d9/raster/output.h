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

// Consecutive draws that blend with MAX (or MIN) into the same A8R8G8B8
// target keep one tile's results in floating point, saturated, and write
// them to the target once, when the chain ends. Saturation and the 8-bit
// quantisation (x * 255 + 0.5, truncated) never reverse an order, so the
// quantised maximum is the maximum of the quantised values: the target's
// bytes come out as the draws one by one would leave them.
constexpr int kChainSize = 64;  // the largest tile
struct TileRect;

class ColorChain {
 public:
  // Whether a draw's writes into its first target can join a chain: an
  // A8R8G8B8 target, MAX or MIN on every channel.
  static bool Takes(const DrawCommand& draw);
  bool active() const { return target_ != nullptr; }
  SurfaceMemory* target() const { return target_; }
  // Whether draw goes on with the chain: the same target and operation.
  bool Continues(const DrawCommand& draw) const;
  // A chain over the tile's pixels (at most kChainSize square).
  void Begin(const DrawCommand& draw, const TileRect& tile);
  // The target's pixels in the tile take the chain's results; the chain ends.
  void Finish();
  // A draw's writes, as WriteColorSpan and WriteColorBlock take them.
  void Span(DWORD writeMask, int bx, int by, int blocks, const float* const color[4]);
  void Block(DWORD writeMask, const QuadOrigins& quads, const float (*color)[16], uint32_t mask);

 private:
  // The channels written so far, each starting from the value that leaves
  // every byte as it is (0 for MAX, 1 for MIN).
  float* Channel(int c);
  void Touch(int x0, int y0, int x1, int y1);

  SurfaceMemory* target_ = nullptr;
  bool max_ = true;
  int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // the tile's pixels inside the target
  uint32_t channels_ = 0;
  int touched_[4] = {};  // the pixels written: x0, y0, x1, y1
  alignas(32) float value_[4][kChainSize * kChainSize];
};

// Lane l of a block is pixel (bx + kLaneX[l], by + kLaneY[l]).
extern const int kLaneX[16];
extern const int kLaneY[16];

}  // namespace winlin::d3d9
