// The work of one tile: every queued command, in order, restricted to the
// tile's rectangle of its targets.
#pragma once

#include "d3d9/raster/pipeline.h"

namespace winlin::d3d9 {

constexpr int kTileSize = 64;
constexpr int kMinTileSize = 16;  // a multiple of the 4x4 block

struct TileRect {
  int x0, y0, x1, y1;  // half-open
};

void ClearTile(const ClearCommand& command, const TileRect& tile);
void DrawTile(const DrawCommand& command, const TileRect& tile);

}  // namespace winlin::d3d9
