// Triangle setup for the tiles: edge functions with the top-left rule over
// 8-bit sub-pixel coordinates, the pixel bounds within a tile, the
// coverage of 2x2 quads, and the interpolation planes of depth, 1/w and
// the varyings (made only once a triangle covers a pixel of the tile).
#pragma once

#include <cstdint>

#include "d3d9/raster/pipeline.h"

namespace winlin::d3d9 {

constexpr int kSubPixelBits = 8;

struct TileRect {
  int x0, y0, x1, y1;  // half-open
};

// A plane over the screen: value(x, y) = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
  float base, dx, dy;
};

inline float Eval(const Plane& p, float x, float y) { return p.base + p.dx * x + p.dy * y; }

struct Triangle {
  const float* v[3];  // screen-space vertices, clockwise
  int64_t a[3], b[3], c[3];  // edge functions a*X + b*Y + c over sub-pixel coordinates, >= 0 inside
  int minX, minY, maxX, maxY;  // pixels, inclusive, within the tile and the clip rectangle
  bool front;
  float x0, y0;  // the first vertex: origin of the planes
  Plane z, rhw;
  Plane varyings[kMaxVaryings][4];
};

// The edges and bounds of a triangle within the tile and the clip
// rectangle; false when it is culled, degenerate or has no pixel centre
// in that rectangle.
bool SetupEdges(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, const RECT& clip,
                const TileRect& tile, Triangle* t);

// The planes of depth (with the depth bias), 1/w and the varyings listed
// (perspective-correct: the varyings' planes carry value * 1/w). Flat
// varyings take the first vertex's value as drawn (v0 of the command).
void SetupPlanes(const PixelState& state, const float* firstVertex, const int* varyings, int varyingCount,
                 Triangle* t);

// Coverage of the 4x4 block at (bx, by) (a multiple of 4): bit 4q+i is
// pixel i of quad q, in the lane order of the pixel stage.
uint32_t BlockCoverage(const Triangle& t, int bx, int by);

// The tiles of side `size` that a triangle's pixels may fall into, as an
// inclusive range clamped to [0, tilesX) x [0, tilesY); false when the
// triangle lies outside the clip rectangle. Conservative: it may name
// tiles the triangle does not reach, never misses one.
bool TriangleTiles(const float* v0, const float* v1, const float* v2, const RECT& clip, int size, int tilesX,
                   int tilesY, int* tx0, int* ty0, int* tx1, int* ty1);

}  // namespace winlin::d3d9
