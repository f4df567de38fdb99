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

constexpr int kRingSize = 5;  // triangles a batch can refer to (4) and the one being set up

// Whole 4x4 blocks of one triangle side by side in a row run the pixel
// shader together, kSpanBlocks blocks (sh::kWideLanes lanes) at a time;
// shorter runs than kMinSpanBlocks go through the quad batch.
constexpr int kSpanBlocks = sh::kWideLanes / 16;
constexpr int kMinSpanBlocks = 4;

struct BlockSpan {
  const Triangle* tri = nullptr;
  int bx = 0, by = 0, count = 0;
};

// Up to four 2x2 quads shaded together as one block of 16 lanes. Small
// triangles cover few quads of a 4x4 block: their quads are packed with
// those of the next triangles so that the lanes are not wasted. No two
// quads of a batch cover the same pixel, so the order in which the output
// merger takes them does not matter.
struct QuadBatch {
  int count = 0;
  QuadOrigins at;
  const Triangle* tri[4];
  uint32_t coverage = 0;  // pixels covered, 4 bits per quad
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
  Triangle ring[kRingSize];
  int ringNext = 0;
  QuadBatch batch;
  // Spans: only for straight shaders with nothing between the shader and
  // the colour writes (no depth, stencil or alpha test).
  bool spans = false;
  BlockSpan span;
  sh::WideLanes wideInputs[sh::kPsInputSlots];  // linked slots and vPos/vFace rewritten per span
};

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
uint32_t DepthStencil(const DrawContext& dc, const QuadBatch& batch, const int* laneX, const int* laneY,
                      const float* z, uint32_t mask, bool write) {
  const PixelState& st = dc.state;
  SurfaceMemory* depth = dc.command.targets.depth.get();
  if (!depth || (!st.depthTest && !st.stencil)) return mask;
  uint32_t pass = 0;
  uint32_t smax = StencilMax(depth->format);
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    int x = laneX[l], y = laneY[l];
    int face = (st.twoSidedStencil && !batch.tri[l >> 2]->front) ? 1 : 0;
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

// Runs the pixel stage and the output merger on the quads of the batch.
void ShadeBatch(DrawContext& dc) {
  QuadBatch& batch = dc.batch;
  const PixelState& st = dc.state;
  uint32_t coverage = batch.coverage;
  // The empty places of a short batch repeat its first quad, outside the
  // lane mask, so that every lane computes on real values.
  for (int q = batch.count; q < 4; ++q) {
    batch.at.x[q] = batch.at.x[0];
    batch.at.y[q] = batch.at.y[0];
    batch.tri[q] = batch.tri[0];
  }
  const uint32_t lanes = QuadMask(coverage);
  int laneX[16], laneY[16];
  float px[16], py[16], z[16], w[16];
  for (int q = 0; q < 4; ++q) {
    const Triangle& t = *batch.tri[q];
    for (int i = 0; i < 4; ++i) {
      int l = 4 * q + i;
      laneX[l] = batch.at.x[q] + (i & 1);
      laneY[l] = batch.at.y[q] + (i >> 1);
      px[l] = float(laneX[l]) - t.x0;
      py[l] = float(laneY[l]) - t.y0;
      if (dc.needsDepth) z[l] = Eval(t.z, px[l], py[l]);
      if (t.rhw.dx == 0.0f && t.rhw.dy == 0.0f) {
        // Affine (all vertices at the same w): no division per pixel.
        float r = t.rhw.base;
        w[l] = r != 0.0f ? 1.0f / r : 0.0f;
      } else {
        float r = Eval(t.rhw, px[l], py[l]);
        w[l] = r != 0.0f ? 1.0f / r : 0.0f;
      }
    }
  }

  if (dc.earlyDepth) {
    coverage = DepthStencil(dc, batch, laneX, laneY, z, coverage, true);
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
      for (int q = 0; q < 4; ++q) {
        const Plane& p = batch.tri[q]->varyings[var][c];
        for (int l = 4 * q; l < 4 * q + 4; ++l) varyings[var].v[c][l] = Eval(p, px[l], py[l]) * w[l];
      }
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
        inputs[sh::kPsInPosition].v[0][l] = float(laneX[l]);
        inputs[sh::kPsInPosition].v[1][l] = float(laneY[l]);
        inputs[sh::kPsInPosition].v[2][l] = 0.0f;
        inputs[sh::kPsInPosition].v[3][l] = 1.0f;
        inputs[sh::kPsInFace].v[0][l] = batch.tri[l >> 2]->front ? 1.0f : -1.0f;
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
    coverage = DepthStencil(dc, batch, laneX, laneY, z, coverage, true);
    if (!coverage) return;
  }

  uint32_t outputs = st.shader ? st.shader->colorOutputs : 1u;
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    SurfaceMemory* target = dc.command.targets.color[i].get();
    if (!target || !(outputs & (1u << i))) continue;
    WriteColorBlock(st, *target, st.writeMask[i], batch.at, colors[i].v, coverage);
  }
}

void AddQuad(DrawContext& dc, const Triangle* t, int x, int y, uint32_t coverage);
void FlushBatch(DrawContext& dc);

// Runs the pixel shader on the span's blocks at once and writes them.
void ShadeSpan(DrawContext& dc) {
  BlockSpan& span = dc.span;
  if (span.count < kMinSpanBlocks) {
    for (int b = 0; b < span.count; ++b)
      for (int q = 0; q < 4; ++q) AddQuad(dc, span.tri, span.bx + 4 * b + 2 * (q & 1), span.by + 2 * (q >> 1), 0xfu);
    span.count = 0;
    return;
  }
  // Quads queued before these blocks are written first.
  FlushBatch(dc);
  const PixelState& st = dc.state;
  const Triangle& t = *span.tri;
  constexpr int kWide = sh::kWideLanes;
  // Lanes past the span's blocks continue the row: real values, not written.
  alignas(64) float px[kWide], py[kWide], w[kWide];
  const float x0 = t.x0, y0 = t.y0;
  for (int b = 0; b < kSpanBlocks; ++b)
    for (int l = 0; l < 16; ++l) {
      px[16 * b + l] = float(span.bx + 4 * b + kLaneX[l]) - x0;
      py[16 * b + l] = float(span.by + kLaneY[l]) - y0;
    }
  const Plane rhw = t.rhw;
  if (rhw.dx == 0.0f && rhw.dy == 0.0f) {
    float inv = rhw.base != 0.0f ? 1.0f / rhw.base : 0.0f;
    for (int l = 0; l < kWide; ++l) w[l] = inv;
  } else {
    for (int l = 0; l < kWide; ++l) {
      float r = Eval(rhw, px[l], py[l]);
      w[l] = r != 0.0f ? 1.0f / r : 0.0f;
    }
  }
  sh::WideLanes* inputs = dc.wideInputs;
  for (int s = 0; s < sh::kPsInputSlots; ++s) {
    const int var = st.inputVarying[s];
    if (var < 0) continue;
    for (int c = 0; c < 4; ++c) {
      if (!(dc.usedMask[var] & (1u << c))) continue;  // stays 0
      const Plane p = t.varyings[var][c];  // a copy: the rows cannot alias it
      alignas(64) float values[kWide];
      for (int l = 0; l < kWide; ++l) values[l] = Eval(p, px[l], py[l]) * w[l];
      std::memcpy(inputs[s].v[c], values, sizeof values);
    }
  }
  if (st.shader->usesPosition || st.shader->usesFace) {
    for (int b = 0; b < kSpanBlocks; ++b)
      for (int l = 0; l < 16; ++l) {
        inputs[sh::kPsInPosition].v[0][16 * b + l] = float(span.bx + 4 * b + kLaneX[l]);
        inputs[sh::kPsInPosition].v[1][16 * b + l] = float(span.by + kLaneY[l]);
        inputs[sh::kPsInPosition].v[2][16 * b + l] = 0.0f;
        inputs[sh::kPsInPosition].v[3][16 * b + l] = 1.0f;
        inputs[sh::kPsInFace].v[0][16 * b + l] = t.front ? 1.0f : -1.0f;
      }
  }
  sh::WideLanes colors[sh::kPsOutputSlots];
  sh::RunShaderWide(*st.shader, dc.shaderContext, inputs, colors);
  const uint32_t outputs = st.shader->colorOutputs;
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    SurfaceMemory* target = dc.command.targets.color[i].get();
    if (!target || !(outputs & (1u << i))) continue;
    const float* const rows[4] = {colors[i].v[0], colors[i].v[1], colors[i].v[2], colors[i].v[3]};
    WriteColorSpan(st, *target, st.writeMask[i], span.bx, span.by, span.count, rows);
  }
  span.count = 0;
}

void FlushBatch(DrawContext& dc) {
  if (dc.batch.count) ShadeBatch(dc);
  dc.batch.count = 0;
  dc.batch.coverage = 0;
}

void AddQuad(DrawContext& dc, const Triangle* t, int x, int y, uint32_t coverage) {
  QuadBatch& batch = dc.batch;
  for (int q = 0; q < batch.count; ++q) {
    if (batch.at.x[q] == x && batch.at.y[q] == y && (batch.coverage >> (4 * q)) & coverage) {
      FlushBatch(dc);
      break;
    }
  }
  int q = batch.count++;
  batch.at.x[q] = x;
  batch.at.y[q] = y;
  batch.tri[q] = t;
  batch.coverage |= coverage << (4 * q);
  if (batch.count == 4) FlushBatch(dc);
}

void DrawTriangle(DrawContext& dc, const float* v0, const float* v1, const float* v2) {
  Triangle& t = dc.ring[dc.ringNext];
  const PixelState& st = dc.state;
  if (!SetupEdges(v0, v1, v2, st.cull, dc.command.noCull, st.clip, dc.tile, &t)) return;
  bool planes = false;
  int bx0 = t.minX & ~3, by0 = t.minY & ~3;
  for (int by = by0; by <= t.maxY; by += 4) {
    for (int bx = bx0; bx <= t.maxX; bx += 4) {
      uint32_t coverage = BlockCoverage(t, bx, by);
      if (!coverage) continue;
      if (!planes) {
        SetupPlanes(st, v0, dc.usedVaryings, dc.usedCount, &t);
        planes = true;
        dc.ringNext = (dc.ringNext + 1) % kRingSize;
      }
      if (coverage == 0xffffu && dc.spans) {
        BlockSpan& span = dc.span;
        if (span.count && (span.by != by || span.bx + 4 * span.count != bx || span.count == kSpanBlocks))
          ShadeSpan(dc);
        if (!span.count) span = BlockSpan{&t, bx, by, 0};
        ++span.count;
        continue;
      }
      if (dc.span.count) ShadeSpan(dc);
      for (int q = 0; q < 4; ++q)
        if (uint32_t quad = (coverage >> (4 * q)) & 0xfu) AddQuad(dc, &t, bx + 2 * (q & 1), by + 2 * (q >> 1), quad);
    }
  }
  if (dc.span.count) ShadeSpan(dc);
}

}  // namespace

void DrawTile(const DrawCommand& command, const TileRect& tile, const TriangleSpan* spans, int spanCount) {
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
  dc.spans = st.shader && !dc.needsDepth && !dc.writesDepth && !st.alphaTest && sh::CanRunShaderWide(*st.shader);
  if (dc.spans) {
    // Declared inputs that nothing feeds, and components no varying fills, read 0.
    for (const sh::InputDecl& in : st.shader->inputs)
      if (in.slot >= 0 && in.slot < sh::kPsInputSlots) std::memset(&dc.wideInputs[in.slot], 0, sizeof(sh::WideLanes));
  }

  const int stride = command.Stride();
  const float* vertices = command.vertices.data();
  const uint32_t* idx = command.indices.data();
  auto draw = [&](size_t triangle) {
    const uint32_t* i = idx + 3 * triangle;
    DrawTriangle(dc, vertices + size_t(i[0]) * stride, vertices + size_t(i[1]) * stride,
                 vertices + size_t(i[2]) * stride);
  };
  if (spans) {
    for (int s = 0; s < spanCount; ++s)
      for (size_t k = 0; k < spans[s].count; ++k) draw(spans[s].first[k]);
  } else {
    for (size_t t = 0; t < command.indices.size() / 3; ++t) draw(t);
  }
  FlushBatch(dc);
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
