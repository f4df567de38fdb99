// Triangle setup for the tiles: edge functions with the top-left rule over
// 8-bit sub-pixel coordinates, the pixel bounds within a tile, the
// coverage of 2x2 quads, and the interpolation planes of depth, 1/w and
// the varyings (made only once a triangle covers a pixel of the tile).
#pragma once

#include <cstdint>

#include "d3d9/raster/output.h"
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
inline uint32_t BlockCoverage(const Triangle& t, int bx, int by) {
  // The edge functions are linear: their extremes over the block are at its
  // corners. Outside one edge at all four corners: none of it; inside all
  // three (and inside the bounds): all of it.
  bool all = bx >= t.minX && bx + 3 <= t.maxX && by >= t.minY && by + 3 <= t.maxY;
  int64_t base[3];
  for (int k = 0; k < 3; ++k) {
    base[k] = t.a[k] * (int64_t(bx) << kSubPixelBits) + t.b[k] * (int64_t(by) << kSubPixelBits) + t.c[k];
    int64_t sa = t.a[k] * (3 << kSubPixelBits), sb = t.b[k] * (3 << kSubPixelBits);
    int64_t e0 = base[k], e1 = base[k] + sa, e2 = base[k] + sb, e3 = base[k] + sa + sb;
    if (e0 < 0 && e1 < 0 && e2 < 0 && e3 < 0) return 0;
    all = all && e0 >= 0 && e1 >= 0 && e2 >= 0 && e3 >= 0;
  }
  if (all) return 0xffffu;
  uint32_t mask = 0;
  for (int l = 0; l < 16; ++l) {
    int64_t x = int64_t(kLaneX[l]) << kSubPixelBits, y = int64_t(kLaneY[l]) << kSubPixelBits;
    bool inside = base[0] + t.a[0] * x + t.b[0] * y >= 0 && base[1] + t.a[1] * x + t.b[1] * y >= 0 &&
                  base[2] + t.a[2] * x + t.b[2] * y >= 0;
    mask |= uint32_t(inside) << l;
  }
  // Lanes outside the triangle's clipped bounds (tile, clip rectangle).
  if (bx < t.minX || bx + 3 > t.maxX || by < t.minY || by + 3 > t.maxY) {
    for (int l = 0; l < 16; ++l) {
      int x = bx + kLaneX[l], y = by + kLaneY[l];
      if (x < t.minX || x > t.maxX || y < t.minY || y > t.maxY) mask &= ~(1u << l);
    }
  }
  return mask;
}

// The tiles of side `size` that a triangle's pixels may fall into, as an
// inclusive range clamped to [0, tilesX) x [0, tilesY); false when the
// triangle lies outside the clip rectangle. Conservative: it may name
// tiles the triangle does not reach, never misses one.
bool TriangleTiles(const float* v0, const float* v1, const float* v2, const RECT& clip, int size, int tilesX,
                   int tilesY, int* tx0, int* ty0, int* tx1, int* ty1);

}  // namespace winlin::d3d9
