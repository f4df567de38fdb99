#include "d3d9/raster/tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d9/fixed/stages.h"
#include "d3d9/raster/output.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

using sh::kLanes;
using sh::Vec4Lanes;

constexpr int kSubPixelBits = 8;
constexpr float kSubPixel = float(1 << kSubPixelBits);

// A plane over the screen: value(x, y) = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
  float base, dx, dy;
};

struct Triangle {
  int64_t a[3], b[3], c[3];  // edge functions a*X + b*Y + c over sub-pixel coordinates, > 0 inside
  int minX, minY, maxX, maxY;  // pixels, inclusive, within the tile and the clip rectangle
  float x0, y0;
  Plane z, rhw;
  Plane varyings[kMaxVaryings][4];
  bool front;
};

// Everything a tile keeps while it draws one command.
struct DrawContext {
  DrawContext(const DrawCommand& c, const TileRect& t) : command(c), state(*c.state), tile(t), sampler(c.state->samplers) {}

  const DrawCommand& command;
  const PixelState& state;
  const TileRect& tile;
  DrawSampler sampler;
  sh::ShaderContext shaderContext{};
  int usedVaryings[kMaxVaryings];
  int usedCount = 0;
  DWORD usedMask[kMaxVaryings] = {};  // components read of each varying
  Vec4Lanes inputs[sh::kPsInputSlots];  // unlinked slots stay 0
  bool earlyDepth = false;
  bool writesDepth = false;
  bool needsDepth = true;  // the interpolated depth is tested or written
};

Plane MakePlane(float v0, float v1, float v2, float ex1, float ey1, float ex2, float ey2, float invArea) {
  float d1 = v1 - v0, d2 = v2 - v0;
  return {v0, (d1 * ey2 - d2 * ey1) * invArea, (d2 * ex1 - d1 * ex2) * invArea};
}

inline float Eval(const Plane& p, float x, float y) { return p.base + p.dx * x + p.dy * y; }

// Sets up a triangle for one tile; false when it has no pixel there.
bool SetupTriangle(const DrawContext& dc, const float* v0, const float* v1, const float* v2, Triangle* t) {
  const PixelState& st = dc.state;
  int64_t X[3] = {llrintf(v0[0] * kSubPixel), llrintf(v1[0] * kSubPixel), llrintf(v2[0] * kSubPixel)};
  int64_t Y[3] = {llrintf(v0[1] * kSubPixel), llrintf(v1[1] * kSubPixel), llrintf(v2[1] * kSubPixel)};
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Positive area: clockwise on the screen (y down), the front face.
  bool clockwise = area > 0;
  if (!dc.command.noCull && ((st.cull == D3DCULL_CCW && !clockwise) || (st.cull == D3DCULL_CW && clockwise)))
    return false;
  t->front = clockwise;
  const float* v[3] = {v0, v1, v2};
  if (!clockwise) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
  }

  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Pixel centres are at integer coordinates.
  int64_t px0 = (minX + (1 << kSubPixelBits) - 1) >> kSubPixelBits;
  int64_t py0 = (minY + (1 << kSubPixelBits) - 1) >> kSubPixelBits;
  int64_t px1 = maxX >> kSubPixelBits, py1 = maxY >> kSubPixelBits;
  px0 = std::max<int64_t>(px0, std::max<int64_t>(dc.tile.x0, st.clip.left));
  py0 = std::max<int64_t>(py0, std::max<int64_t>(dc.tile.y0, st.clip.top));
  px1 = std::min<int64_t>(px1, std::min<int64_t>(dc.tile.x1, st.clip.right) - 1);
  py1 = std::min<int64_t>(py1, std::min<int64_t>(dc.tile.y1, st.clip.bottom) - 1);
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

  t->x0 = v[0][0];
  t->y0 = v[0][1];
  float ex1 = v[1][0] - v[0][0], ey1 = v[1][1] - v[0][1];
  float ex2 = v[2][0] - v[0][0], ey2 = v[2][1] - v[0][1];
  float det = ex1 * ey2 - ex2 * ey1;
  if (det == 0.0f) return false;
  float inv = 1.0f / det;
  t->z = MakePlane(v[0][2], v[1][2], v[2][2], ex1, ey1, ex2, ey2, inv);
  if (st.depthBias != 0.0f || st.slopeScaleDepthBias != 0.0f)
    t->z.base += st.depthBias + st.slopeScaleDepthBias * std::max(std::fabs(t->z.dx), std::fabs(t->z.dy));
  t->rhw = MakePlane(v[0][3], v[1][3], v[2][3], ex1, ey1, ex2, ey2, inv);
  for (int k = 0; k < dc.usedCount; ++k) {
    int var = dc.usedVaryings[k];
    for (int c = 0; c < 4; ++c) {
      int o = 4 + 4 * var + c;
      if (st.flatVarying[var]) {
        // Flat shading takes the colours of the first vertex as drawn.
        float f = v0[o] * v0[3];
        t->varyings[var][c] = MakePlane(f, f, f, ex1, ey1, ex2, ey2, inv);
      } else {
        t->varyings[var][c] =
            MakePlane(v[0][o] * v[0][3], v[1][o] * v[1][3], v[2][o] * v[2][3], ex1, ey1, ex2, ey2, inv);
      }
    }
  }
  return true;
}

// Coverage of a 4x4 block from the edge functions.
uint32_t BlockCoverage(const Triangle& t, int bx, int by) {
  // The edge functions are linear: their extremes over the block are at its
  // corners. Outside one edge at all four corners: none of it; inside all
  // three (and inside the bounds): all of it.
  bool all = bx >= t.minX && bx + 3 <= t.maxX && by >= t.minY && by + 3 <= t.maxY;
  for (int k = 0; k < 3; ++k) {
    int64_t base = t.a[k] * (int64_t(bx) << kSubPixelBits) + t.b[k] * (int64_t(by) << kSubPixelBits) + t.c[k];
    int64_t sa = t.a[k] * (3 << kSubPixelBits), sb = t.b[k] * (3 << kSubPixelBits);
    int64_t e0 = base, e1 = base + sa, e2 = base + sb, e3 = base + sa + sb;
    if (e0 < 0 && e1 < 0 && e2 < 0 && e3 < 0) return 0;
    all = all && e0 >= 0 && e1 >= 0 && e2 >= 0 && e3 >= 0;
  }
  if (all) return 0xffffu;
  int64_t e[3][16];
  for (int k = 0; k < 3; ++k) {
    int64_t base = t.a[k] * (int64_t(bx) << kSubPixelBits) + t.b[k] * (int64_t(by) << kSubPixelBits) + t.c[k];
    int64_t sa = t.a[k] << kSubPixelBits, sb = t.b[k] << kSubPixelBits;
    for (int l = 0; l < 16; ++l) e[k][l] = base + sa * kLaneX[l] + sb * kLaneY[l];
  }
  uint32_t mask = 0;
  for (int l = 0; l < 16; ++l)
    if (e[0][l] >= 0 && e[1][l] >= 0 && e[2][l] >= 0) mask |= 1u << l;
  // Lanes outside the triangle's clipped bounds (tile, clip rectangle).
  for (int l = 0; l < 16; ++l) {
    int x = bx + kLaneX[l], y = by + kLaneY[l];
    if (x < t.minX || x > t.maxX || y < t.minY || y > t.maxY) mask &= ~(1u << l);
  }
  return mask;
}

uint32_t QuadMask(uint32_t coverage) {
  uint32_t mask = 0;
  for (int q = 0; q < 4; ++q)
    if (coverage & (0xfu << (4 * q))) mask |= 0xfu << (4 * q);
  return mask;
}

uint32_t StencilOp(DWORD op, uint32_t value, uint32_t ref, uint32_t max) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & max;
    case D3DSTENCILOP_INCRSAT: return value < max ? value + 1 : max;
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & max;
    case D3DSTENCILOP_INCR: return (value + 1) & max;
    case D3DSTENCILOP_DECR: return (value - 1) & max;
    case D3DSTENCILOP_KEEP:
    default: return value;
  }
}

// Depth and stencil tests for the lanes in mask; returns the lanes that pass
// and writes depth (when write) and stencil.
uint32_t DepthStencil(const DrawContext& dc, const Triangle& t, int bx, int by, const float* z, uint32_t mask,
                      bool write) {
  const PixelState& st = dc.state;
  SurfaceMemory* depth = dc.command.targets.depth.get();
  if (!depth || (!st.depthTest && !st.stencil)) return mask;
  uint32_t pass = 0;
  int face = (st.twoSidedStencil && !t.front) ? 1 : 0;
  uint32_t smax = StencilMax(depth->format);
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    int x = bx + kLaneX[l], y = by + kLaneY[l];
    uint32_t incoming = QuantizeDepth(depth->format, z[l]);
    bool depthOk = !st.depthTest || Compare(st.depthFunc, incoming, ReadDepth(*depth, x, y));
    if (st.stencil && smax) {
      uint32_t stored = ReadStencil(*depth, x, y);
      bool stencilOk = Compare(st.stencilFunc[face], st.stencilRef & st.stencilMask & smax, stored & st.stencilMask);
      DWORD op = !stencilOk ? st.stencilFail[face] : !depthOk ? st.stencilDepthFail[face] : st.stencilPass[face];
      uint32_t updated = StencilOp(op, stored, st.stencilRef, smax);
      if (updated != stored)
        WriteStencil(*depth, x, y, (stored & ~st.stencilWriteMask) | (updated & st.stencilWriteMask));
      if (!stencilOk) continue;
    }
    if (!depthOk) continue;
    if (write && st.depthTest && st.depthWrite) WriteDepth(*depth, x, y, incoming);
    pass |= 1u << l;
  }
  return pass;
}

uint32_t AlphaTest(const PixelState& st, const float* alpha, uint32_t mask) {
  uint32_t pass = 0;
  uint32_t ref = uint32_t(std::lround(st.alphaRef * 255.0f));
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    float a = alpha[l] > 0.0f ? (alpha[l] < 1.0f ? alpha[l] : 1.0f) : 0.0f;
    if (Compare(st.alphaFunc, uint32_t(a * 255.0f + 0.5f), ref)) pass |= 1u << l;
  }
  return pass;
}

void ShadeBlock(DrawContext& dc, const Triangle& t, int bx, int by, uint32_t coverage) {
  const PixelState& st = dc.state;
  const uint32_t lanes = QuadMask(coverage);
  float px[16], py[16], z[16], w[16];
  for (int l = 0; l < 16; ++l) {
    px[l] = float(bx + kLaneX[l]) - t.x0;
    py[l] = float(by + kLaneY[l]) - t.y0;
  }
  if (dc.needsDepth)
    for (int l = 0; l < 16; ++l) z[l] = Eval(t.z, px[l], py[l]);
  if (t.rhw.dx == 0.0f && t.rhw.dy == 0.0f) {
    // Affine (all vertices at the same w): no division per pixel.
    float r = t.rhw.base;
    float inv = r != 0.0f ? 1.0f / r : 0.0f;
    for (int l = 0; l < 16; ++l) w[l] = inv;
  } else {
    for (int l = 0; l < 16; ++l) {
      float r = Eval(t.rhw, px[l], py[l]);
      w[l] = r != 0.0f ? 1.0f / r : 0.0f;
    }
  }

  if (dc.earlyDepth) {
    coverage = DepthStencil(dc, t, bx, by, z, coverage, true);
    if (!coverage) return;
  }

  Vec4Lanes varyings[kMaxVaryings];
  for (int k = 0; k < dc.usedCount; ++k) {
    int var = dc.usedVaryings[k];
    for (int c = 0; c < 4; ++c) {
      if (!(dc.usedMask[var] & (1u << c))) {
        for (int l = 0; l < 16; ++l) varyings[var].v[c][l] = 0.0f;
        continue;
      }
      const Plane& p = t.varyings[var][c];
      for (int l = 0; l < 16; ++l) varyings[var].v[c][l] = Eval(p, px[l], py[l]) * w[l];
    }
  }

  Vec4Lanes colors[sh::kPsOutputSlots];
  uint32_t killed = 0;
  if (st.shader) {
    Vec4Lanes* inputs = dc.inputs;
    for (int s = 0; s < sh::kPsInputSlots; ++s)
      if (st.inputVarying[s] >= 0) inputs[s] = varyings[st.inputVarying[s]];
    if (st.shader->usesPosition || st.shader->usesFace) {
      for (int l = 0; l < 16; ++l) {
        inputs[sh::kPsInPosition].v[0][l] = float(bx + kLaneX[l]);
        inputs[sh::kPsInPosition].v[1][l] = float(by + kLaneY[l]);
        inputs[sh::kPsInPosition].v[2][l] = 0.0f;
        inputs[sh::kPsInPosition].v[3][l] = 1.0f;
        inputs[sh::kPsInFace].v[0][l] = t.front ? 1.0f : -1.0f;
      }
    }
    // Outputs the shader does not write are never read (colorOutputs).
    sh::RunShader(*st.shader, dc.shaderContext, inputs, colors, lanes, &killed);
    coverage &= ~killed;
    if (dc.writesDepth)
      for (int l = 0; l < 16; ++l) z[l] = colors[sh::kPsOutDepth].v[0][l];
  } else {
    StageInputs in;
    in.diffuse = st.diffuseVarying >= 0 ? &varyings[st.diffuseVarying] : nullptr;
    in.specular = st.specularVarying >= 0 ? &varyings[st.specularVarying] : nullptr;
    for (int s = 0; s < st.stageCount; ++s)
      in.coords[s] = st.stages[s].texCoord >= 0 ? &varyings[st.stages[s].texCoord] : nullptr;
    RunTextureStages(st, dc.sampler, in, lanes, &colors[0]);
    if (st.fog && st.fogVarying >= 0) {
      for (int l = 0; l < 16; ++l) {
        float f = std::clamp(varyings[st.fogVarying].v[0][l], 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) colors[0].v[c][l] = colors[0].v[c][l] * f + st.fogColor[c] * (1.0f - f);
      }
    }
  }
  if (!coverage) return;

  if (st.alphaTest) {
    coverage = AlphaTest(st, colors[0].v[3], coverage);
    if (!coverage) return;
  }
  if (!dc.earlyDepth) {
    coverage = DepthStencil(dc, t, bx, by, z, coverage, true);
    if (!coverage) return;
  }

  uint32_t outputs = st.shader ? st.shader->colorOutputs : 1u;
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    SurfaceMemory* target = dc.command.targets.color[i].get();
    if (!target || !(outputs & (1u << i))) continue;
    WriteColorBlock(st, *target, st.writeMask[i], bx, by, colors[i].v, coverage);
  }
}

void DrawTriangle(DrawContext& dc, const float* v0, const float* v1, const float* v2) {
  Triangle t;
  if (!SetupTriangle(dc, v0, v1, v2, &t)) return;
  int bx0 = t.minX & ~3, by0 = t.minY & ~3;
  for (int by = by0; by <= t.maxY; by += 4) {
    for (int bx = bx0; bx <= t.maxX; bx += 4) {
      uint32_t coverage = BlockCoverage(t, bx, by);
      if (coverage) ShadeBlock(dc, t, bx, by, coverage);
    }
  }
}

}  // namespace

void DrawTile(const DrawCommand& command, const TileRect& tile) {
  const PixelState& st = *command.state;
  if (tile.x0 >= st.clip.right || tile.y0 >= st.clip.bottom || tile.x1 <= st.clip.left || tile.y1 <= st.clip.top)
    return;
  DrawContext dc(command, tile);
  if (st.shader)
    for (const sh::InputDecl& in : st.shader->inputs)
      if (in.slot >= 0 && in.slot < sh::kPsInputSlots && st.inputVarying[in.slot] < 0)
        std::memset(&dc.inputs[in.slot], 0, sizeof(Vec4Lanes));
  if (st.shader) {
    dc.shaderContext.constF = reinterpret_cast<const float(*)[4]>(command.constants->f.data());
    dc.shaderContext.constI = command.constants->i;
    dc.shaderContext.constB = command.constants->b;
    dc.shaderContext.sampler = &dc.sampler;
    dc.writesDepth = st.shader->writesDepth;
  }
  bool used[kMaxVaryings] = {};
  if (st.shader) {
    for (int s = 0; s < sh::kPsInputSlots; ++s)
      if (st.inputVarying[s] >= 0) used[st.inputVarying[s]] = true;
    for (const sh::InputDecl& in : st.shader->inputs)
      if (in.slot >= 0 && in.slot < sh::kPsInputSlots && st.inputVarying[in.slot] >= 0)
        dc.usedMask[st.inputVarying[in.slot]] |= in.mask ? in.mask : 0xfu;
  } else {
    if (st.diffuseVarying >= 0) used[st.diffuseVarying] = true;
    if (st.specularVarying >= 0) used[st.specularVarying] = true;
    if (st.fogVarying >= 0) used[st.fogVarying] = true;
    for (int s = 0; s < st.stageCount; ++s)
      if (st.stages[s].texCoord >= 0) used[st.stages[s].texCoord] = true;
  }
  if (!st.shader)
    for (DWORD& m : dc.usedMask) m = 0xfu;
  for (int v = 0; v < command.varyings && v < kMaxVaryings; ++v)
    if (used[v]) dc.usedVaryings[dc.usedCount++] = v;
  bool kills = st.shader && st.shader->usesTexkill;
  dc.earlyDepth = !dc.writesDepth && !st.alphaTest && !kills;
  dc.needsDepth = command.targets.depth && (st.depthTest || st.stencil);

  const int stride = command.Stride();
  const float* vertices = command.vertices.data();
  const auto& idx = command.indices;
  for (size_t i = 0; i + 2 < idx.size(); i += 3)
    DrawTriangle(dc, vertices + size_t(idx[i]) * stride, vertices + size_t(idx[i + 1]) * stride,
                 vertices + size_t(idx[i + 2]) * stride);
}

void ClearTile(const ClearCommand& command, const TileRect& tile) {
  float color[4];
  std::memcpy(color, command.color, sizeof color);
  for (const RECT& r : command.rects) {
    int x0 = std::max<int>(r.left, tile.x0), y0 = std::max<int>(r.top, tile.y0);
    int x1 = std::min<int>(r.right, tile.x1), y1 = std::min<int>(r.bottom, tile.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    if (command.flags & D3DCLEAR_TARGET) {
      for (const MemoryPtr& target : command.targets.color) {
        if (!target) continue;
        StorePixelFn store = PixelStorer(target->format);
        if (!store) continue;
        int xe = std::min<int>(x1, int(target->width)), ye = std::min<int>(y1, int(target->height));
        if (x0 >= xe || y0 >= ye) continue;
        uint8_t pixel[16];
        store(pixel, color);
        uint32_t bpp = target->info->bytes;
        for (int y = y0; y < ye; ++y) {
          uint8_t* row = target->Row(uint32_t(y)) + size_t(x0) * bpp;
          for (int x = x0; x < xe; ++x, row += bpp) std::memcpy(row, pixel, bpp);
        }
      }
    }
    SurfaceMemory* depth = command.targets.depth.get();
    if (depth && (command.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
      int xe = std::min<int>(x1, int(depth->width)), ye = std::min<int>(y1, int(depth->height));
      uint32_t z = QuantizeDepth(depth->format, command.z);
      for (int y = y0; y < ye; ++y) {
        for (int x = x0; x < xe; ++x) {
          if (command.flags & D3DCLEAR_ZBUFFER) WriteDepth(*depth, x, y, z);
          if (command.flags & D3DCLEAR_STENCIL) WriteStencil(*depth, x, y, command.stencil);
        }
      }
    }
  }
}

}  // namespace winlin::d3d9
