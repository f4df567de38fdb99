// The work of one tile: every queued command, in order, restricted to the
// tile's rectangle of its targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d3d9/raster/output.h"
#include "d3d9/raster/pipeline.h"
#include "d3d9/raster/triangle.h"

namespace winlin::d3d9 {

constexpr int kTileSize = 64;
constexpr int kMinTileSize = 16;  // a multiple of the 4x4 block
static_assert(kTileSize <= kChainSize);

// Triangle numbers of a draw (in draw order) that may reach a tile.
struct TriangleSpan {
  const uint32_t* first;
  size_t count;
};

void ClearTile(const ClearCommand& command, const TileRect& tile);
// Draws the triangles of the spans, in order; every triangle of the
// command when spans is null.
// Writes into the first target go to chain where it is given (and keeps
// that target).
void DrawTile(const DrawCommand& command, const TileRect& tile, const TriangleSpan* spans = nullptr,
              int spanCount = 0, ColorChain* chain = nullptr);

}  // namespace winlin::d3d9
