// Triangle setup for the tiles: edge functions with the top-left rule over
// 8-bit sub-pixel coordinates, the pixel bounds within a tile, the
// coverage of 2x2 quads, and the interpolation planes of depth, 1/w and
// the varyings (made only once a triangle covers a pixel of the tile).
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  int limitX0, limitY0, limitX1, limitY1;  // the tile and the clip rectangle, pixels, inclusive
  bool front;
  // Every pixel centre of the bounds lies inside the three edges (the
  // triangle covers the whole of the tile's part it can reach).
  bool boundsInside;
  // Edges short enough (|a| + |b| < 2^20) that the 16 pixels of a block are
  // tested in 32 bits: the value at the block's origin clamped to +-2^30
  // (which keeps the sign of every pixel's value) plus the pixel's steps of
  // stepX and stepY (a and b per pixel), all below 2^30.
  bool shortEdges;
  int32_t stepX[3], stepY[3];
  float x0, y0;  // the first vertex: origin of the planes
  Plane z, rhw;
  Plane varyings[kMaxVaryings][4];
};

// The edges and bounds of a triangle within the tile and the clip
// rectangle; false when it is culled, degenerate or has no pixel centre
// in that rectangle (some when an edge leaves all of its bounds outside).
bool SetupEdges(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, const RECT& clip,
                const TileRect& tile, Triangle* t);

// The planes of depth (with the depth bias), 1/w and the components of the
// varyings listed that are read (components[varying], bit 0 = x);
// perspective-correct: the varyings' planes carry value * 1/w. Flat
// varyings take the first vertex's value as drawn (v0 of the command).
void SetupPlanes(const PixelState& state, const float* firstVertex, const int* varyings, int varyingCount,
                 const DWORD* components, Triangle* t);

// Coverage of the 4x4 block at (bx, by) (a multiple of 4): bit 4q+i is
// pixel i of quad q, in the lane order of the pixel stage.
inline uint32_t BlockCoverage(const Triangle& t, int bx, int by) {
  // The edge functions are linear: their extremes over the block are at its
  // corners. Outside one edge at all four corners: none of it; inside all
  // three (and inside the limits): all of it.
  const bool withinLimits = bx >= t.limitX0 && bx + 3 <= t.limitX1 && by >= t.limitY0 && by + 3 <= t.limitY1;
  bool all = withinLimits;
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
  if (t.shortEdges) {
    constexpr int64_t kLimit = int64_t(1) << 30;
#if defined(__SSE2__)
    // Quad q holds pixels (0,0), (1,0), (0,1), (1,1) from its origin; the
    // quads' origins are 0, 2 * stepX, 2 * stepY and both from the block's.
    __m128i outside[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (int k = 0; k < 3; ++k) {
      const int32_t origin = int32_t(std::clamp(base[k], -kLimit, kLimit));
      const int32_t sx = t.stepX[k], sy = t.stepY[k];
      const __m128i quad = _mm_setr_epi32(origin, origin + sx, origin + sy, origin + sx + sy);
      const __m128i x2 = _mm_set1_epi32(2 * sx), y2 = _mm_set1_epi32(2 * sy);
      const __m128i zero = _mm_setzero_si128();
      outside[0] = _mm_or_si128(outside[0], _mm_cmplt_epi32(quad, zero));
      outside[1] = _mm_or_si128(outside[1], _mm_cmplt_epi32(_mm_add_epi32(quad, x2), zero));
      outside[2] = _mm_or_si128(outside[2], _mm_cmplt_epi32(_mm_add_epi32(quad, y2), zero));
      outside[3] = _mm_or_si128(outside[3], _mm_cmplt_epi32(_mm_add_epi32(_mm_add_epi32(quad, x2), y2), zero));
    }
    for (int q = 0; q < 4; ++q) mask |= uint32_t(~_mm_movemask_ps(_mm_castsi128_ps(outside[q])) & 0xf) << (4 * q);
#else
    for (int l = 0; l < 16; ++l) {
      bool inside = true;
      for (int k = 0; k < 3; ++k)
        inside &= int32_t(std::clamp(base[k], -kLimit, kLimit)) + kLaneX[l] * t.stepX[k] + kLaneY[l] * t.stepY[k] >= 0;
      mask |= uint32_t(inside) << l;
    }
#endif
  } else {
    for (int l = 0; l < 16; ++l) {
      int64_t x = int64_t(kLaneX[l]) << kSubPixelBits, y = int64_t(kLaneY[l]) << kSubPixelBits;
      bool inside = base[0] + t.a[0] * x + t.b[0] * y >= 0 && base[1] + t.a[1] * x + t.b[1] * y >= 0 &&
                    base[2] + t.a[2] * x + t.b[2] * y >= 0;
      mask |= uint32_t(inside) << l;
    }
  }
  // A pixel inside the three edges lies within the triangle's own bounds;
  // only the tile and the clip rectangle can cut a block.
  if (!withinLimits) {
    for (int l = 0; l < 16; ++l) {
      int x = bx + kLaneX[l], y = by + kLaneY[l];
      if (x < t.limitX0 || x > t.limitX1 || y < t.limitY0 || y > t.limitY1) mask &= ~(1u << l);
    }
  }
  return mask;
}

// The row of blocks at by (a multiple of 4), column by column: the pixels
// from *x0 to *x1 that can lie inside all three edges (a large triangle's
// blocks beside them are not visited); false when none can.
bool RowOfBlocks(const Triangle& t, int by, int* x0, int* x1);

// The blocks of the row at by whose 16 pixels all lie inside the three edges
// and the limits: from *bx0 to *bx1 (multiples of 4, inclusive), exactly
// those for which BlockCoverage gives 0xffff. False when there is none.
bool InteriorBlocks(const Triangle& t, int by, int* bx0, int* bx1);

// The tiles of side `size` in which the setup finds pixels of a triangle
// (within the clip rectangle, not culled), as an inclusive range clamped to
// [0, tilesX) x [0, tilesY); false when there is none.
bool TriangleTiles(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, const RECT& clip,
                   int size, int tilesX, int tilesY, int* tx0, int* ty0, int* tx1, int* ty1);

}  // namespace winlin::d3d9
