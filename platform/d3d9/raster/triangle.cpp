#include "d3d9/raster/triangle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace winlin::d3d9 {
namespace {

constexpr float kSubPixel = float(1 << kSubPixelBits);

Plane MakePlane(float v0, float v1, float v2, float ex1, float ey1, float ex2, float ey2, float invArea) {
  float d1 = v1 - v0, d2 = v2 - v0;
  return {v0, (d1 * ey2 - d2 * ey1) * invArea, (d2 * ex1 - d1 * ex2) * invArea};
}

// A coordinate in sub-pixels, rounded to nearest (even) as llrintf does.
inline int64_t SubPixel(float v) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtss_si64(_mm_set_ss(v * kSubPixel));
#else
  return llrintf(v * kSubPixel);
#endif
}

// What a triangle's vertices give before any tile: the sub-pixel positions,
// the facing and the pixel centres it may cover. False when it is culled or
// has no area (in sub-pixels, or in floating point for its planes).
struct Footprint {
  int64_t X[3], Y[3];
  bool clockwise;
  int64_t px0, py0, px1, py1;  // inclusive
};

bool FootprintOf(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, Footprint* f) {
  int64_t* X = f->X;
  int64_t* Y = f->Y;
  X[0] = SubPixel(v0[0]), X[1] = SubPixel(v1[0]), X[2] = SubPixel(v2[0]);
  Y[0] = SubPixel(v0[1]), Y[1] = SubPixel(v1[1]), Y[2] = SubPixel(v2[1]);
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Positive area: clockwise on the screen (y down), the front face.
  f->clockwise = area > 0;
  if (!noCull && ((cull == D3DCULL_CCW && !f->clockwise) || (cull == D3DCULL_CW && f->clockwise))) return false;
  // The planes divide by the area in floating point: a triangle whose
  // float area vanishes has no usable interpolation and is not drawn.
  float det = (v1[0] - v0[0]) * (v2[1] - v0[1]) - (v2[0] - v0[0]) * (v1[1] - v0[1]);
  if (det == 0.0f) return false;
  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Pixel centres are at integer coordinates.
  f->px0 = (minX + (1 << kSubPixelBits) - 1) >> kSubPixelBits;
  f->py0 = (minY + (1 << kSubPixelBits) - 1) >> kSubPixelBits;
  f->px1 = maxX >> kSubPixelBits;
  f->py1 = maxY >> kSubPixelBits;
  return true;
}

}  // namespace

bool SetupEdges(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, const RECT& clip,
                const TileRect& tile, Triangle* t) {
  Footprint f;
  if (!FootprintOf(v0, v1, v2, cull, noCull, &f)) return false;
  int64_t* X = f.X;
  int64_t* Y = f.Y;
  const bool clockwise = f.clockwise;
  t->front = clockwise;
  t->v[0] = v0;
  t->v[1] = v1;
  t->v[2] = v2;
  if (!clockwise) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(t->v[1], t->v[2]);
  }

  int64_t px0 = f.px0, py0 = f.py0, px1 = f.px1, py1 = f.py1;
  t->limitX0 = std::max<int>(tile.x0, clip.left);
  t->limitY0 = std::max<int>(tile.y0, clip.top);
  t->limitX1 = std::min<int>(tile.x1, clip.right) - 1;
  t->limitY1 = std::min<int>(tile.y1, clip.bottom) - 1;
  px0 = std::max<int64_t>(px0, t->limitX0);
  py0 = std::max<int64_t>(py0, t->limitY0);
  px1 = std::min<int64_t>(px1, t->limitX1);
  py1 = std::min<int64_t>(py1, t->limitY1);
  if (px0 > px1 || py0 > py1) return false;
  t->minX = int(px0);
  t->minY = int(py0);
  t->maxX = int(px1);
  t->maxY = int(py1);

  for (int e = 0; e < 3; ++e) {
    int i = e, j = (e + 1) % 3;
    int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    t->a[e] = -dy;
    t->b[e] = dx;
    t->c[e] = dy * X[i] - dx * Y[i];
    // Top-left rule: pixels exactly on a top or left edge are inside.
    bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    if (!topLeft) t->c[e] -= 1;
  }
  // The bounds' corners against each edge: all outside one, no pixel is
  // covered; all inside the three, every pixel of the bounds is.
  t->boundsInside = true;
  for (int e = 0; e < 3; ++e) {
    const int64_t left = t->a[e] * (px0 << kSubPixelBits), right = t->a[e] * (px1 << kSubPixelBits);
    const int64_t top = t->b[e] * (py0 << kSubPixelBits), bottom = t->b[e] * (py1 << kSubPixelBits);
    const int64_t least = std::min(left, right) + std::min(top, bottom) + t->c[e];
    const int64_t most = std::max(left, right) + std::max(top, bottom) + t->c[e];
    if (most < 0) return false;
    t->boundsInside = t->boundsInside && least >= 0;
  }
  t->shortEdges = true;
  for (int e = 0; e < 3; ++e)
    t->shortEdges = t->shortEdges && std::abs(t->a[e]) + std::abs(t->b[e]) < (int64_t(1) << 20);
  if (t->shortEdges) {
    // (|a| + |b|) * 3 * 256 < 2^30: no pixel's steps overflow.
    for (int e = 0; e < 3; ++e) {
      t->stepX[e] = int32_t(t->a[e] * (1 << kSubPixelBits));
      t->stepY[e] = int32_t(t->b[e] * (1 << kSubPixelBits));
    }
  }
  return true;
}

void SetupPlanes(const PixelState& st, const float* firstVertex, const int* varyings, int varyingCount,
                 const DWORD* components, Triangle* t) {
  const float* const* v = t->v;
  t->x0 = v[0][0];
  t->y0 = v[0][1];
  float ex1 = v[1][0] - v[0][0], ey1 = v[1][1] - v[0][1];
  float ex2 = v[2][0] - v[0][0], ey2 = v[2][1] - v[0][1];
  float inv = 1.0f / (ex1 * ey2 - ex2 * ey1);
  t->z = MakePlane(v[0][2], v[1][2], v[2][2], ex1, ey1, ex2, ey2, inv);
  if (st.depthBias != 0.0f || st.slopeScaleDepthBias != 0.0f)
    t->z.base += st.depthBias + st.slopeScaleDepthBias * std::max(std::fabs(t->z.dx), std::fabs(t->z.dy));
  t->rhw = MakePlane(v[0][3], v[1][3], v[2][3], ex1, ey1, ex2, ey2, inv);
  for (int k = 0; k < varyingCount; ++k) {
    int var = varyings[k];
    for (int c = 0; c < 4; ++c) {
      if (!(components[var] & (1u << c))) continue;
      int o = 4 + 4 * var + c;
      if (st.flatVarying[var]) {
        // Flat shading takes the colours of the first vertex as drawn.
        float f = firstVertex[o] * firstVertex[3];
        t->varyings[var][c] = MakePlane(f, f, f, ex1, ey1, ex2, ey2, inv);
      } else {
        t->varyings[var][c] =
            MakePlane(v[0][o] * v[0][3], v[1][o] * v[1][3], v[2][o] * v[2][3], ex1, ey1, ex2, ey2, inv);
      }
    }
  }
}

namespace {

int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }  // d > 0

// The pixel columns of the row of blocks at by where the three edges are
// not negative at one of the row's four pixel centres (any) or at all four
// (!any), narrowed from [*lo, *hi]; false when there is none.
bool EdgeColumns(const Triangle& t, int by, bool any, int64_t* lo, int64_t* hi) {
  const int64_t top = int64_t(by) << kSubPixelBits, bottom = int64_t(by + 3) << kSubPixelBits;
  for (int k = 0; k < 3; ++k) {
    // At column X the edge's value over the four rows ranges over a * X + m
    // with m from min to max of the rows' terms; inside needs it >= 0.
    const int64_t rowTop = t.b[k] * top, rowBottom = t.b[k] * bottom;
    const int64_t m = (any ? std::max(rowTop, rowBottom) : std::min(rowTop, rowBottom)) + t.c[k];
    const int64_t a = t.a[k] * (1 << kSubPixelBits);  // per pixel
    if (a > 0)
      *lo = std::max(*lo, -FloorDiv(m, a));  // x >= ceil(-m / a)
    else if (a < 0)
      *hi = std::min(*hi, FloorDiv(m, -a));  // x <= floor(m / -a)
    else if (m < 0)
      return false;
  }
  return *lo <= *hi;
}

}  // namespace

bool RowOfBlocks(const Triangle& t, int by, int* x0, int* x1) {
  if (t.boundsInside) {
    *x0 = t.minX;
    *x1 = t.maxX;
    return by + 3 >= t.minY && by <= t.maxY;
  }
  int64_t lo = t.minX, hi = t.maxX;
  if (!EdgeColumns(t, by, true, &lo, &hi)) return false;
  *x0 = int(lo);
  *x1 = int(hi);
  return true;
}

bool InteriorBlocks(const Triangle& t, int by, int* bx0, int* bx1) {
  // Outside the bounds no pixel is covered (and the bounds lie within the limits).
  if (by < t.minY || by + 3 > t.maxY || t.maxX - t.minX < 3) return false;
  int64_t lo = t.minX, hi = t.maxX;
  if (!t.boundsInside && !EdgeColumns(t, by, false, &lo, &hi)) return false;
  // Whole blocks: bx >= lo and bx + 3 <= hi, bx a multiple of 4.
  const int64_t first = FloorDiv(lo + 3, 4) * 4, last = FloorDiv(hi - 3, 4) * 4;
  if (first > last) return false;
  *bx0 = int(first);
  *bx1 = int(last);
  return true;
}

bool TriangleTiles(const float* v0, const float* v1, const float* v2, DWORD cull, bool noCull, const RECT& clip,
                   int size, int tilesX, int tilesY, int* tx0, int* ty0, int* tx1, int* ty1) {
  // Coordinates that are not finite get every tile, as the setup decides
  // what they cover.
  for (const float* v : {v0, v1, v2}) {
    if (!(std::isfinite(v[0]) && std::isfinite(v[1]))) {
      *tx0 = *ty0 = 0;
      *tx1 = tilesX - 1;
      *ty1 = tilesY - 1;
      return true;
    }
  }
  Footprint f;
  if (!FootprintOf(v0, v1, v2, cull, noCull, &f)) return false;
  int64_t x0 = std::max<int64_t>(f.px0, clip.left), x1 = std::min<int64_t>(f.px1, clip.right - 1);
  int64_t y0 = std::max<int64_t>(f.py0, clip.top), y1 = std::min<int64_t>(f.py1, clip.bottom - 1);
  if (x0 > x1 || y0 > y1) return false;
  auto tileOf = [size](int64_t p, int count) { return int(std::clamp<int64_t>(p / size, 0, count - 1)); };
  *tx0 = tileOf(x0, tilesX);
  *tx1 = tileOf(x1, tilesX);
  *ty0 = tileOf(y0, tilesY);
  *ty1 = tileOf(y1, tilesY);
  return true;
}

}  // namespace winlin::d3d9
