#include "d3d9/raster/tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "d3d9/fixed/stages.h"
#include "d3d9/raster/output.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

using sh::kLanes;
using sh::Vec4Lanes;

constexpr int kRingSize = 5;  // the triangles a batch can refer to (4) and the one being set up

// Whole 4x4 blocks of one triangle side by side in a row run the pixel
// shader together, kSpanBlocks blocks (sh::kWideLanes lanes) at a time;
// shorter runs than kMinSpanBlocks go through the quad batch.
constexpr int kSpanBlocks = sh::kWideLanes / 16;
constexpr int kMinSpanBlocks = 4;

struct BlockSpan {
  const Triangle* tri = nullptr;
  int bx = 0, by = 0, count = 0;
  uint32_t coverage[kSpanBlocks];  // of each block, lane layout of the pixel stage
  bool whole = true;  // every block wholly covered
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

// The wide shader inputs of the spans, kept by each thread from draw to
// draw: the rows a draw interpolates are rewritten by every span, the
// others must read 0, and clearing 2 KiB per input for each draw in each
// tile costs more than remembering which rows still hold 0.
struct SpanRows {
  sh::WideLanes inputs[sh::kPsInputSlots];
  uint64_t zero = 0;  // Bit(slot, component): the row holds 0 (none at first)

  static uint64_t Bit(int slot, int component) { return uint64_t(1) << (4 * slot + component); }
  // The rows the draw's spans rewrite, those it reads as 0 and those it
  // reads as 1.
  void Prepare(uint64_t rewritten, uint64_t zeroed, uint64_t ones) {
    zero &= ~rewritten & ~ones;
    for (uint64_t clear = zeroed & ~zero; clear; clear &= clear - 1) {
      const int bit = __builtin_ctzll(clear);
      std::memset(inputs[bit / 4].v[bit % 4], 0, sizeof inputs[0].v[0]);
    }
    zero |= zeroed;
    for (uint64_t fill = ones; fill; fill &= fill - 1) {
      const int bit = __builtin_ctzll(fill);
      std::fill_n(inputs[bit / 4].v[bit % 4], sh::kWideLanes, 1.0f);
    }
  }
};
static_assert(sh::kPsInputSlots * 4 <= 64);

// Everything a tile keeps while it draws one command.
struct DrawContext {
  DrawContext(const DrawCommand& c, const TileRect& t) : command(c), state(*c.state), tile(t), sampler(c.state->samplers, c.planes ? c.planes->sampler : nullptr) {}

  const DrawCommand& command;
  const PixelState& state;
  const TileRect& tile;
  DrawSampler sampler;
  // Where the writes into the first target go while a chain of MAX or MIN
  // draws keeps them (null: into the target).
  ColorChain* chain = nullptr;
  sh::ShaderContext shaderContext{};
  int usedVaryings[kMaxVaryings];
  int usedCount = 0;
  DWORD usedMask[kMaxVaryings] = {};  // components read of each varying
  Vec4Lanes inputs[sh::kPsInputSlots];  // unlinked slots stay 0
  // Where each varying is interpolated to: the first shader input it is
  // linked to, or `varyings` for the texture stages; further inputs linked
  // to the same varying are copies. Components not read stay 0.
  Vec4Lanes* varyingOut[kMaxVaryings] = {};
  Vec4Lanes varyings[kMaxVaryings];
  int copies[sh::kPsInputSlots][2];  // input slot, varying
  int copyCount = 0;
  bool earlyDepth = false;
  bool writesDepth = false;
  bool needsDepth = true;  // the interpolated depth is tested or written
  bool needsZ = true;      // ... or read by table fog
  uint64_t samples = 0;    // passed every test, for an occlusion query
  Triangle ring[kRingSize];  // set-up triangles, some referred to by the batch
  int ringNext = 0;
  QuadBatch batch;
  // Spans: only for straight shaders whose depth and stencil tests can go
  // before them (no depth output, texkill or alpha test).
  bool spans = false;
  BlockSpan span;
  sh::WideLanes* wideInputs = nullptr;  // the thread's SpanRows
  // The components a span interpolates: varying, component, and the row of
  // wideInputs it fills.
  struct SpanInput {
    int varying, component;
    float* out;
  } spanInputs[sh::kPsInputSlots * 4];
  int spanInputCount = 0;
  // Where spans are used, the 16-lane blocks of quads wait, inputs ready
  // and depth tested, to be shaded kSpanBlocks at a time by the wide shader
  // (lanes 16 g to 16 g + 15 for block g) and written in the order they
  // came: rows lists the input rows they fill (4 * slot + component).
  struct WideGroup {
    QuadOrigins at;
    uint32_t coverage;
  } groups[kSpanBlocks];
  int groupCount = 0;
  int rows[sh::kPsInputSlots * 4];
  int rowCount = 0;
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

// D24S8 and D24X8: 32-bit pixels with the depth in their high 24 bits.
bool HighDepth24(D3DFORMAT format) { return format == D3DFMT_D24S8 || format == D3DFMT_D24X8; }

// The depth test alone on those formats: the general path's test and
// write, reading each pixel once.
uint32_t Depth24(const PixelState& st, SurfaceMemory& depth, const int* laneX, const int* laneY, const float* z,
                 uint32_t mask, bool write) {
  uint32_t pass = 0;
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    uint32_t* pixel = reinterpret_cast<uint32_t*>(depth.Row(uint32_t(laneY[l]))) + laneX[l];  // 4-byte aligned rows
    const uint32_t incoming = QuantizeDepth(depth.format, z[l]);
    if (!Compare(st.depthFunc, incoming, *pixel >> 8)) continue;
    if (write && st.depthWrite) *pixel = incoming << 8 | (*pixel & 0xffu);
    pass |= 1u << l;
  }
  return pass;
}

// Depth and stencil tests for the lanes in mask; returns the lanes that pass
// and writes depth (when write) and stencil.
uint32_t DepthStencil(const DrawContext& dc, const QuadBatch& batch, const int* laneX, const int* laneY,
                      const float* z, uint32_t mask, bool write) {
  const PixelState& st = dc.state;
  SurfaceMemory* depth = dc.command.targets.depth.get();
  if (!depth || (!st.depthTest && !st.stencil)) return mask;
  if (!st.stencil && HighDepth24(depth->format))
    return Depth24(st, *depth, laneX, laneY, z, mask, write);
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

void FlushWide(DrawContext& dc);

// Colour writes into target i: the chain's where it keeps them.
void WriteBlock(DrawContext& dc, int i, SurfaceMemory& target, const QuadOrigins& at, const float (*color)[16],
                uint32_t mask) {
  if (i == 0 && dc.chain)
    dc.chain->Block(dc.state.writeMask[0], at, color, mask);
  else
    WriteColorBlock(dc.state, target, dc.state.writeMask[i], at, color, mask);
}

void WriteSpan(DrawContext& dc, int i, SurfaceMemory& target, int bx, int by, int blocks, const float* const color[4]) {
  if (i == 0 && dc.chain)
    dc.chain->Span(dc.state.writeMask[0], bx, by, blocks, color);
  else
    WriteColorSpan(dc.state, target, dc.state.writeMask[i], bx, by, blocks, color);
}

// Blends the fog colour into a block's colour by each pixel's factor.
void ApplyFog(const DrawContext& dc, const float* z, const float* w, Vec4Lanes* color) {
  const PixelState& st = dc.state;
  alignas(64) float f[16];
  if (st.fogTableMode != D3DFOG_NONE) {
    const float* depth = st.fogFromW ? w : z;
    for (int l = 0; l < 16; ++l) f[l] = FogFactor(st.fogTableMode, depth[l], st.fogStart, st.fogEnd, st.fogDensity);
  } else {
    const float* factor = dc.varyingOut[st.fogVarying]->v[0];
    for (int l = 0; l < 16; ++l) f[l] = factor[l] > 0.0f ? (factor[l] < 1.0f ? factor[l] : 1.0f) : 0.0f;
  }
  for (int c = 0; c < 3; ++c)
    for (int l = 0; l < 16; ++l) color->v[c][l] = color->v[c][l] * f[l] + st.fogColor[c] * (1.0f - f[l]);
}

// A block of quads whose inputs are in dc.inputs, to be shaded with the next ones.
void AddWideGroup(DrawContext& dc, const QuadOrigins& at, uint32_t coverage) {
  const int g = dc.groupCount++;
  for (int k = 0; k < dc.rowCount; ++k) {
    const int row = dc.rows[k];
    std::memcpy(dc.wideInputs[row / 4].v[row % 4] + 16 * g, dc.inputs[row / 4].v[row % 4], sizeof(float) * 16);
  }
  dc.groups[g] = {at, coverage};
  if (dc.groupCount == kSpanBlocks) FlushWide(dc);
}

// Runs the pixel stage and the output merger on the quads of the batch.
void ShadeBatch(DrawContext& dc, QuadBatch& batch) {
  const PixelState& st = dc.state;
  uint32_t coverage = batch.coverage;
  // The empty places of a short batch repeat its first quad, outside the
  // lane mask, so that every lane computes on real values.
  for (int q = batch.count; q < 4; ++q) {
    batch.at.x[q] = batch.at.x[0];
    batch.at.y[q] = batch.at.y[0];
    batch.tri[q] = batch.tri[0];
  }
  const bool single = batch.tri[0] == batch.tri[1] && batch.tri[1] == batch.tri[2] && batch.tri[2] == batch.tri[3];
  const uint32_t lanes = QuadMask(coverage);
  alignas(64) int laneX[16], laneY[16];
  alignas(64) float px[16], py[16], z[16], w[16];
  const int bx = batch.at.x[0], by = batch.at.y[0];
  if (batch.at.x[1] == bx + 2 && batch.at.x[2] == bx && batch.at.x[3] == bx + 2 && batch.at.y[1] == by &&
      batch.at.y[2] == by + 2 && batch.at.y[3] == by + 2) {
    // The quads form a 4x4 block.
    for (int l = 0; l < 16; ++l) laneX[l] = bx + kLaneX[l];
    for (int l = 0; l < 16; ++l) laneY[l] = by + kLaneY[l];
  } else {
    for (int q = 0; q < 4; ++q) {
      const int x = batch.at.x[q], y = batch.at.y[q];
      laneX[4 * q] = x, laneX[4 * q + 1] = x + 1, laneX[4 * q + 2] = x, laneX[4 * q + 3] = x + 1;
      laneY[4 * q] = y, laneY[4 * q + 1] = y, laneY[4 * q + 2] = y + 1, laneY[4 * q + 3] = y + 1;
    }
  }
  // Plane values at every lane's pixel. Packed quads spread each quad's
  // coefficients over its four lanes, so that the planes of four different
  // triangles are still evaluated as one vector.
  alignas(64) float base[16], gx[16], gy[16];
  auto spread = [&](auto planeOf) {
    for (int q = 0; q < 4; ++q) {
      const Plane& p = planeOf(*batch.tri[q]);
      for (int i = 0; i < 4; ++i) {
        base[4 * q + i] = p.base;
        gx[4 * q + i] = p.dx;
        gy[4 * q + i] = p.dy;
      }
    }
  };
  if (single) {
    const Triangle& t = *batch.tri[0];
    const float x0 = t.x0, y0 = t.y0;
    const Plane zPlane = t.z, rhw = t.rhw;
    for (int l = 0; l < 16; ++l) px[l] = float(laneX[l]) - x0;
    for (int l = 0; l < 16; ++l) py[l] = float(laneY[l]) - y0;
    if (dc.needsZ)
      for (int l = 0; l < 16; ++l) z[l] = Eval(zPlane, px[l], py[l]);
    if (rhw.dx == 0.0f && rhw.dy == 0.0f) {
      // Affine (all vertices at the same w): no division per pixel.
      float r = rhw.base;
      float inverse = r != 0.0f ? 1.0f / r : 0.0f;
      for (int l = 0; l < 16; ++l) w[l] = inverse;
    } else {
      for (int l = 0; l < 16; ++l) {
        float r = Eval(rhw, px[l], py[l]);
        float inverse = 1.0f / r;  // for every lane, so that the loop runs as vectors
        w[l] = r != 0.0f ? inverse : 0.0f;
      }
    }
  } else {
    for (int q = 0; q < 4; ++q) {
      for (int i = 0; i < 4; ++i) {
        base[4 * q + i] = batch.tri[q]->x0;
        gx[4 * q + i] = batch.tri[q]->y0;
      }
    }
    for (int l = 0; l < 16; ++l) px[l] = float(laneX[l]) - base[l];
    for (int l = 0; l < 16; ++l) py[l] = float(laneY[l]) - gx[l];
    if (dc.needsZ) {
      spread([](const Triangle& t) -> const Plane& { return t.z; });
      for (int l = 0; l < 16; ++l) z[l] = base[l] + gx[l] * px[l] + gy[l] * py[l];
    }
    bool unitW = true;  // every triangle's vertices at w = 1: w is 1 everywhere, no division
    for (int q = 0; q < 4; ++q) {
      const Plane& rhw = batch.tri[q]->rhw;
      unitW = unitW && rhw.dx == 0.0f && rhw.dy == 0.0f && rhw.base == 1.0f;
    }
    if (unitW) {
      for (int l = 0; l < 16; ++l) w[l] = 1.0f;
    } else {
      spread([](const Triangle& t) -> const Plane& { return t.rhw; });
      for (int l = 0; l < 16; ++l) {
        // Affine (all vertices at the same w): 1/w is the plane's base.
        float r = gx[l] == 0.0f && gy[l] == 0.0f ? base[l] : base[l] + gx[l] * px[l] + gy[l] * py[l];
        float inverse = 1.0f / r;
        w[l] = r != 0.0f ? inverse : 0.0f;
      }
    }
  }

  if (dc.earlyDepth) {
    coverage = DepthStencil(dc, batch, laneX, laneY, z, coverage, true);
    if (!coverage) return;
  }

  for (int k = 0; k < dc.usedCount; ++k) {
    int var = dc.usedVaryings[k];
    for (int c = 0; c < 4; ++c) {
      if (!(dc.usedMask[var] & (1u << c))) continue;
      float* out = dc.varyingOut[var]->v[c];
      if (single) {
        const Plane p = batch.tri[0]->varyings[var][c];  // a copy: out cannot alias it
        for (int l = 0; l < 16; ++l) out[l] = Eval(p, px[l], py[l]) * w[l];
      } else {
        spread([var, c](const Triangle& t) -> const Plane& { return t.varyings[var][c]; });
        for (int l = 0; l < 16; ++l) out[l] = (base[l] + gx[l] * px[l] + gy[l] * py[l]) * w[l];
      }
    }
  }

  Vec4Lanes colors[sh::kPsOutputSlots];
  uint32_t killed = 0;
  if (st.shader) {
    Vec4Lanes* inputs = dc.inputs;
    for (int i = 0; i < dc.copyCount; ++i) inputs[dc.copies[i][0]] = *dc.varyingOut[dc.copies[i][1]];
    if (st.shader->usesPosition || st.shader->usesFace) {
      Vec4Lanes& position = inputs[sh::kPsInPosition];
      for (int l = 0; l < 16; ++l) position.v[0][l] = float(laneX[l]);
      for (int l = 0; l < 16; ++l) position.v[1][l] = float(laneY[l]);
      for (int l = 0; l < 16; ++l) position.v[2][l] = 0.0f;
      for (int l = 0; l < 16; ++l) position.v[3][l] = 1.0f;
      for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 4; ++i) inputs[sh::kPsInFace].v[0][4 * q + i] = batch.tri[q]->front ? 1.0f : -1.0f;
    }
    if (dc.spans) {
      AddWideGroup(dc, batch.at, coverage);
      return;
    }
    // Outputs the shader does not write are never read (colorOutputs).
    sh::RunShader(*st.shader, dc.shaderContext, inputs, colors, lanes, &killed);
    coverage &= ~killed;
    if (dc.writesDepth)
      for (int l = 0; l < 16; ++l) z[l] = colors[sh::kPsOutDepth].v[0][l];
  } else {
    const Vec4Lanes* varyings = dc.varyings;
    StageInputs in;
    in.diffuse = st.diffuseVarying >= 0 ? &varyings[st.diffuseVarying] : nullptr;
    in.specular = st.specularVarying >= 0 ? &varyings[st.specularVarying] : nullptr;
    for (int s = 0; s < st.stageCount; ++s)
      in.coords[s] = st.stages[s].texCoord >= 0 ? &varyings[st.stages[s].texCoord] : nullptr;
    RunTextureStages(st, dc.sampler, in, lanes, &colors[0]);
  }
  if (!coverage) return;
  if (st.fog) ApplyFog(dc, z, w, &colors[0]);

  if (st.alphaTest) {
    coverage = AlphaTest(st, colors[0].v[3], coverage);
    if (!coverage) return;
  }
  if (!dc.earlyDepth) {
    coverage = DepthStencil(dc, batch, laneX, laneY, z, coverage, true);
    if (!coverage) return;
  }

  if (dc.command.samples) dc.samples += uint64_t(__builtin_popcount(coverage));
  uint32_t outputs = st.shader ? st.shader->colorOutputs : 1u;
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    SurfaceMemory* target = dc.command.targets.color[i].get();
    if (!target || !(outputs & (1u << i))) continue;
    WriteBlock(dc, i, *target, batch.at, colors[i].v, coverage);
  }
}

void ShadeBlock(DrawContext& dc, const Triangle* t, int bx, int by, uint32_t coverage);
void FlushBatch(DrawContext& dc);
void AddQuad(DrawContext& dc, const Triangle* t, int x, int y, uint32_t coverage);

// The shader inputs of a span of whole blocks of t from (bx, by): block b's
// lane l is pixel (bx + 4 b + kLaneX[l], by + kLaneY[l]). Each component
// read is its plane at the pixel, with Eval's arithmetic ((base + dx * px)
// + dy * py from the first vertex), times 1/w unless every vertex has w = 1;
// vPos and vFace when the shader reads them. The lanes of the blocks past
// the span's continue the row: real values, not written.
void InterpolateSpan(DrawContext& dc, const Triangle& t, int bx, int by) {
  const PixelState& st = dc.state;
  constexpr int kWide = sh::kWideLanes;
  alignas(64) float px[kWide], py[16], w[kWide];
  const float x0 = t.x0, y0 = t.y0;
  for (int b = 0; b < kSpanBlocks; ++b)
    for (int l = 0; l < 16; ++l) px[16 * b + l] = float(bx + 4 * b + kLaneX[l]) - x0;
  for (int l = 0; l < 16; ++l) py[l] = float(by + kLaneY[l]) - y0;
  const Plane rhw = t.rhw;
  const bool affine = rhw.dx == 0.0f && rhw.dy == 0.0f;
  const bool affineOne = affine && rhw.base == 1.0f;
  if (affine) {
    const float inverse = rhw.base != 0.0f ? 1.0f / rhw.base : 0.0f;
    for (int l = 0; l < kWide; ++l) w[l] = inverse;
  } else {
    for (int l = 0; l < kWide; ++l) {
      const float r = Eval(rhw, px[l], py[l % 16]);
      w[l] = r != 0.0f ? 1.0f / r : 0.0f;
    }
  }
  for (int k = 0; k < dc.spanInputCount; ++k) {
    const Plane p = t.varyings[dc.spanInputs[k].varying][dc.spanInputs[k].component];  // a copy: out cannot alias it
    float* out = dc.spanInputs[k].out;
    for (int l = 0; l < kWide; ++l) {
      const float value = Eval(p, px[l], py[l % 16]);
      out[l] = affineOne ? value : value * w[l];  // x * 1 is x
    }
  }
  sh::WideLanes* inputs = dc.wideInputs;
  if (st.shader->usesPosition || st.shader->usesFace) {
    for (int b = 0; b < kSpanBlocks; ++b)
      for (int l = 0; l < 16; ++l) {
        inputs[sh::kPsInPosition].v[0][16 * b + l] = float(bx + 4 * b + kLaneX[l]);
        inputs[sh::kPsInPosition].v[1][16 * b + l] = float(by + kLaneY[l]);
        inputs[sh::kPsInPosition].v[2][16 * b + l] = 0.0f;
        inputs[sh::kPsInPosition].v[3][16 * b + l] = 1.0f;
        inputs[sh::kPsInFace].v[0][16 * b + l] = t.front ? 1.0f : -1.0f;
      }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// A plane at the span's lanes into out (times w unless kOne), from px[b]
// of block b and py[h] of its halves (relative to the plane's origin).
template <bool kOne>
__attribute__((target("avx2"), always_inline)) inline void StoreSpanPlaneAvx2(const Plane& p, const __m256* px,
                                                                             const __m256* py, const __m256* w,
                                                                             float* out) {
  const __m256 base = _mm256_set1_ps(p.base), dx = _mm256_set1_ps(p.dx), dy = _mm256_set1_ps(p.dy);
  const __m256 alongY0 = _mm256_mul_ps(dy, py[0]), alongY1 = _mm256_mul_ps(dy, py[1]);
  for (int b = 0; b < kSpanBlocks; ++b) {
    const __m256 alongX = _mm256_add_ps(base, _mm256_mul_ps(dx, px[b]));
    __m256 top = _mm256_add_ps(alongX, alongY0), bottom = _mm256_add_ps(alongX, alongY1);
    if (!kOne) {
      top = _mm256_mul_ps(top, w[2 * b]);
      bottom = _mm256_mul_ps(bottom, w[2 * b + 1]);
    }
    _mm256_store_ps(out + 16 * b, top);
    _mm256_store_ps(out + 16 * b + 8, bottom);
  }
}

// InterpolateSpan with 8-lane vectors: the same operations in the same
// order (no fused multiply-add), so the same bits. Lanes 0-7 and 8-15 of
// a block share their columns; their rows differ by 2.
__attribute__((target("avx2"))) void InterpolateSpanAvx2(DrawContext& dc, const Triangle& t, int bx, int by) {
  const PixelState& st = dc.state;
  const __m256i laneX = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3);
  const __m256i laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
  __m256 column[kSpanBlocks], row[2];  // pixel coordinates
  for (int b = 0; b < kSpanBlocks; ++b)
    column[b] = _mm256_cvtepi32_ps(_mm256_add_epi32(laneX, _mm256_set1_epi32(bx + 4 * b)));
  for (int h = 0; h < 2; ++h) row[h] = _mm256_cvtepi32_ps(_mm256_add_epi32(laneY, _mm256_set1_epi32(by + 2 * h)));
  __m256 px[kSpanBlocks], py[2];
  const __m256 x0 = _mm256_set1_ps(t.x0), y0 = _mm256_set1_ps(t.y0);
  for (int b = 0; b < kSpanBlocks; ++b) px[b] = _mm256_sub_ps(column[b], x0);
  for (int h = 0; h < 2; ++h) py[h] = _mm256_sub_ps(row[h], y0);
  const Plane rhw = t.rhw;
  const bool affine = rhw.dx == 0.0f && rhw.dy == 0.0f;
  const bool affineOne = affine && rhw.base == 1.0f;
  __m256 w[2 * kSpanBlocks];
  if (affine && !affineOne) {
    const __m256 inverse = _mm256_set1_ps(rhw.base != 0.0f ? 1.0f / rhw.base : 0.0f);
    for (__m256& v : w) v = inverse;
  } else if (!affine) {
    const __m256 base = _mm256_set1_ps(rhw.base), dx = _mm256_set1_ps(rhw.dx), dy = _mm256_set1_ps(rhw.dy);
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int b = 0; b < kSpanBlocks; ++b)
      for (int h = 0; h < 2; ++h) {
        const __m256 r = _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(dx, px[b])), _mm256_mul_ps(dy, py[h]));
        // 1 / r where r is not 0 (NaN included), else 0.
        const __m256 nonZero = _mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_NEQ_UQ);
        w[2 * b + h] = _mm256_and_ps(_mm256_div_ps(one, r), nonZero);
      }
  }
  for (int k = 0; k < dc.spanInputCount; ++k) {
    const Plane& p = t.varyings[dc.spanInputs[k].varying][dc.spanInputs[k].component];
    if (affineOne)
      StoreSpanPlaneAvx2<true>(p, px, py, w, dc.spanInputs[k].out);
    else
      StoreSpanPlaneAvx2<false>(p, px, py, w, dc.spanInputs[k].out);
  }
  sh::WideLanes* inputs = dc.wideInputs;
  if (st.shader->usesPosition || st.shader->usesFace) {
    sh::WideLanes& position = inputs[sh::kPsInPosition];
    const __m256 face = _mm256_set1_ps(t.front ? 1.0f : -1.0f);
    for (int h = 0; h < 2 * kSpanBlocks; ++h) {
      _mm256_store_ps(position.v[0] + 8 * h, column[h / 2]);
      _mm256_store_ps(position.v[1] + 8 * h, row[h % 2]);
      _mm256_store_ps(position.v[2] + 8 * h, _mm256_setzero_ps());
      _mm256_store_ps(position.v[3] + 8 * h, _mm256_set1_ps(1.0f));
      _mm256_store_ps(inputs[sh::kPsInFace].v[0] + 8 * h, face);
    }
  }
}

const bool kSpanAvx2 = __builtin_cpu_supports("avx2");
#endif

bool EveryQuadCovered(uint32_t coverage) {
  return (coverage & 0xfu) && (coverage & 0xf0u) && (coverage & 0xf00u) && (coverage & 0xf000u);
}

// A block on its own: shaded as it stands when each of its quads has a
// pixel, else its quads join the batch.
void ShadeBlockAlone(DrawContext& dc, const Triangle& t, int bx, int by, uint32_t coverage) {
  if (EveryQuadCovered(coverage)) {
    ShadeBlock(dc, &t, bx, by, coverage);
    return;
  }
  for (int q = 0; q < 4; ++q)
    if (uint32_t quad = (coverage >> (4 * q)) & 0xfu) AddQuad(dc, &t, bx + 2 * (q & 1), by + 2 * (q >> 1), quad);
}

// The depth and stencil tests of the lanes in coverage of a block of t at
// (bx, by), as the 16-lane path makes them (its plane arithmetic and its
// tests); returns the lanes that pass, having written depth and stencil.
uint32_t SpanBlockDepth(DrawContext& dc, const Triangle& t, int bx, int by, uint32_t coverage) {
  QuadBatch block;
  block.count = 4;
  block.coverage = coverage;
  alignas(64) int laneX[16], laneY[16];
  alignas(64) float z[16];
  for (int q = 0; q < 4; ++q) {
    block.at.x[q] = bx + 2 * (q & 1);
    block.at.y[q] = by + 2 * (q >> 1);
    block.tri[q] = &t;
  }
  const Plane zPlane = t.z;
  for (int l = 0; l < 16; ++l) {
    laneX[l] = bx + kLaneX[l];
    laneY[l] = by + kLaneY[l];
    z[l] = Eval(zPlane, float(laneX[l]) - t.x0, float(laneY[l]) - t.y0);
  }
  return DepthStencil(dc, block, laneX, laneY, z, coverage, true);
}

// Writes the lanes that passed of each block of a span: runs of whole
// blocks as a span, the others block by block.
void WriteSpanMasked(DrawContext& dc, int i, SurfaceMemory& target, const BlockSpan& span, const sh::WideLanes& color,
                     const uint32_t* passed) {
  for (int b = 0; b < span.count;) {
    if (!passed[b]) {
      ++b;
      continue;
    }
    const int bx = span.bx + 4 * b;
    if (passed[b] != 0xffffu) {
      float block[4][16];
      for (int c = 0; c < 4; ++c) std::memcpy(block[c], color.v[c] + 16 * b, sizeof block[c]);
      QuadOrigins at;
      for (int q = 0; q < 4; ++q) at.x[q] = bx + 2 * (q & 1), at.y[q] = span.by + 2 * (q >> 1);
      WriteBlock(dc, i, target, at, block, passed[b]);
      ++b;
      continue;
    }
    int run = 1;
    while (b + run < span.count && passed[b + run] == 0xffffu) ++run;
    const float* const rows[4] = {color.v[0] + 16 * b, color.v[1] + 16 * b, color.v[2] + 16 * b, color.v[3] + 16 * b};
    WriteSpan(dc, i, target, bx, span.by, run, rows);
    b += run;
  }
}

// Runs the pixel shader on the span's blocks at once and writes them.
void ShadeSpan(DrawContext& dc) {
  BlockSpan& span = dc.span;
  if (span.count < kMinSpanBlocks) {
    for (int b = 0; b < span.count; ++b) ShadeBlockAlone(dc, *span.tri, span.bx + 4 * b, span.by, span.coverage[b]);
    span.count = 0;
    return;
  }
  // Quads still waiting in the batch go first where they share a pixel.
  for (int q = 0; q < dc.batch.count; ++q)
    if (dc.batch.at.y[q] >= span.by && dc.batch.at.y[q] < span.by + 4 && dc.batch.at.x[q] >= span.bx &&
        dc.batch.at.x[q] < span.bx + 4 * span.count) {
      FlushBatch(dc);
      break;
    }
  // Blocks waiting for the wide shader go first: their inputs share the rows.
  FlushWide(dc);
  const PixelState& st = dc.state;
  // Depth and stencil go first (nothing the shader does changes them): the
  // lanes of each block that pass, and nothing is shaded when none does.
  const uint32_t* passed = span.coverage;
  bool whole = span.whole;
  if (dc.needsDepth) {
    bool any = false;
    for (int b = 0; b < span.count; ++b) {
      span.coverage[b] = SpanBlockDepth(dc, *span.tri, span.bx + 4 * b, span.by, span.coverage[b]);
      any = any || span.coverage[b];
      whole = whole && span.coverage[b] == 0xffffu;
    }
    if (!any) {
      span.count = 0;
      return;
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  if (kSpanAvx2)
    InterpolateSpanAvx2(dc, *span.tri, span.bx, span.by);
  else
#endif
    InterpolateSpan(dc, *span.tri, span.bx, span.by);
  sh::WideLanes* inputs = dc.wideInputs;
  sh::WideLanes colors[sh::kPsOutputSlots];
  sh::RunShaderWide(*st.shader, dc.shaderContext, inputs, colors);
  const uint32_t outputs = st.shader->colorOutputs;
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    SurfaceMemory* target = dc.command.targets.color[i].get();
    if (!target || !(outputs & (1u << i))) continue;
    if (whole) {
      const float* const rows[4] = {colors[i].v[0], colors[i].v[1], colors[i].v[2], colors[i].v[3]};
      WriteSpan(dc, i, *target, span.bx, span.by, span.count, rows);
    } else {
      WriteSpanMasked(dc, i, *target, span, colors[i], passed);
    }
  }
  span.count = 0;
}

// Shades the waiting blocks together and writes them in order.
void FlushWide(DrawContext& dc) {
  if (!dc.groupCount) return;
  // The places of missing blocks repeat the first, written nowhere, so
  // that every lane computes on real values.
  for (int k = 0; k < dc.rowCount; ++k) {
    float* row = dc.wideInputs[dc.rows[k] / 4].v[dc.rows[k] % 4];
    for (int g = dc.groupCount; g < kSpanBlocks; ++g) std::memcpy(row + 16 * g, row, sizeof(float) * 16);
  }
  const PixelState& st = dc.state;
  sh::WideLanes colors[sh::kPsOutputSlots];
  sh::RunShaderWide(*st.shader, dc.shaderContext, dc.wideInputs, colors);
  const uint32_t outputs = st.shader->colorOutputs;
  for (int g = 0; g < dc.groupCount; ++g) {
    for (int i = 0; i < kMaxRenderTargets; ++i) {
      SurfaceMemory* target = dc.command.targets.color[i].get();
      if (!target || !(outputs & (1u << i))) continue;
      float block[4][16];
      for (int c = 0; c < 4; ++c) std::memcpy(block[c], colors[i].v[c] + 16 * g, sizeof block[c]);
      WriteBlock(dc, i, *target, dc.groups[g].at, block, dc.groups[g].coverage);
    }
  }
  dc.groupCount = 0;
}

void FlushBatch(DrawContext& dc) {
  if (dc.batch.count) ShadeBatch(dc, dc.batch);
  dc.batch.count = 0;
  dc.batch.coverage = 0;
}

// Whether a quad at (x, y) covering `coverage` shares a pixel with a quad
// of the batch.
bool Overlaps(const QuadBatch& batch, int x, int y, uint32_t coverage) {
  for (int q = 0; q < batch.count; ++q)
    if (batch.at.x[q] == x && batch.at.y[q] == y && (batch.coverage >> (4 * q)) & coverage) return true;
  return false;
}

void AddQuad(DrawContext& dc, const Triangle* t, int x, int y, uint32_t coverage) {
  QuadBatch& batch = dc.batch;
  if (Overlaps(batch, x, y, coverage)) FlushBatch(dc);
  int q = batch.count++;
  batch.at.x[q] = x;
  batch.at.y[q] = y;
  batch.tri[q] = t;
  batch.coverage |= coverage << (4 * q);
  if (batch.count == 4) FlushBatch(dc);
}

// A 4x4 block with a pixel in each of its quads is shaded as it stands;
// quads still waiting in the batch go first where they share a pixel.
void ShadeBlock(DrawContext& dc, const Triangle* t, int bx, int by, uint32_t coverage) {
  QuadBatch block;
  block.count = 4;
  block.coverage = coverage;
  for (int q = 0; q < 4; ++q) {
    block.at.x[q] = bx + 2 * (q & 1);
    block.at.y[q] = by + 2 * (q >> 1);
    block.tri[q] = t;
    if (dc.batch.count && Overlaps(dc.batch, block.at.x[q], block.at.y[q], (coverage >> (4 * q)) & 0xfu))
      FlushBatch(dc);
  }
  ShadeBatch(dc, block);
}


// A place for the next triangle's setup that no quad of the batch refers to.
Triangle& FreeTriangle(DrawContext& dc) {
  for (;;) {
    Triangle* t = &dc.ring[dc.ringNext];
    bool used = false;
    for (int q = 0; q < dc.batch.count; ++q) used |= dc.batch.tri[q] == t;
    if (!used) return *t;
    dc.ringNext = (dc.ringNext + 1) % kRingSize;
  }
}

// Whether a triangle lies wholly beside the tile (a pixel of margin covers
// the rounding to sub-pixels; not finite coordinates are left to the setup).
bool BesideTile(const TileRect& tile, const float* v0, const float* v1, const float* v2) {
  const float x0 = float(tile.x0) - 1.0f, y0 = float(tile.y0) - 1.0f;
  const float x1 = float(tile.x1) + 1.0f, y1 = float(tile.y1) + 1.0f;
  return (v0[0] < x0 && v1[0] < x0 && v2[0] < x0) || (v0[0] > x1 && v1[0] > x1 && v2[0] > x1) ||
         (v0[1] < y0 && v1[1] < y0 && v2[1] < y0) || (v0[1] > y1 && v1[1] > y1 && v2[1] > y1);
}

// Blocks of t side by side from (bx, by), each covered as coverage says:
// into the span, shaded as it fills.
void AddSpanBlocks(DrawContext& dc, const Triangle& t, int bx, int by, int count, uint32_t coverage) {
  BlockSpan& span = dc.span;
  while (count > 0) {
    if (span.count && (span.tri != &t || span.by != by || span.bx + 4 * span.count != bx)) ShadeSpan(dc);
    if (!span.count) {
      span.tri = &t;
      span.bx = bx;
      span.by = by;
      span.whole = true;
    }
    const int taken = std::min(count, kSpanBlocks - span.count);
    for (int b = 0; b < taken; ++b) span.coverage[span.count + b] = coverage;
    span.whole = span.whole && coverage == 0xffffu;
    span.count += taken;
    bx += 4 * taken;
    count -= taken;
    if (span.count == kSpanBlocks) ShadeSpan(dc);
  }
}

// A block that the triangle covers (wholly or in part), into the span when
// spans are used.
void DrawBlock(DrawContext& dc, const Triangle& t, int bx, int by, uint32_t coverage) {
  if (dc.spans)
    AddSpanBlocks(dc, t, bx, by, 1, coverage);
  else
    ShadeBlockAlone(dc, t, bx, by, coverage);
}

void DrawTriangle(DrawContext& dc, const float* v0, const float* v1, const float* v2) {
  if (BesideTile(dc.tile, v0, v1, v2)) return;
  Triangle& t = FreeTriangle(dc);
  const PixelState& st = dc.state;
  if (!SetupEdges(v0, v1, v2, st.cull, dc.command.noCull, st.clip, dc.tile, &t)) return;
  bool planes = false;
  auto setupPlanes = [&] {
    if (planes) return;
    SetupPlanes(st, v0, dc.usedVaryings, dc.usedCount, dc.usedMask, &t);
    planes = true;
    const float dx = dc.command.sampleOffset[0], dy = dc.command.sampleOffset[1];
    if (dx != 0.0f || dy != 0.0f) {
      // A sample's pass: the planes' origin goes back to the unmoved
      // vertex (values at the pixel centre), depth keeps the sample's.
      t.x0 += dx;
      t.y0 += dy;
      t.z.base += t.z.dx * dx + t.z.dy * dy;
    }
  };
  // The blocks of [bx, end) that the edges cut, each tested.
  auto edgeBlocks = [&](int bx, int end, int by) {
    for (; bx < end; bx += 4) {
      const uint32_t coverage = BlockCoverage(t, bx, by);
      if (!coverage) continue;
      setupPlanes();
      DrawBlock(dc, t, bx, by, coverage);
    }
  };
  for (int by = t.minY & ~3; by <= t.maxY; by += 4) {
    int rowX0, rowX1;
    if (!RowOfBlocks(t, by, &rowX0, &rowX1)) continue;
    // Blocks wholly inside need no test; those at the ends of the row do.
    int whole0, whole1;
    if (InteriorBlocks(t, by, &whole0, &whole1)) {
      edgeBlocks(rowX0 & ~3, whole0, by);
      setupPlanes();
      const int count = (whole1 - whole0) / 4 + 1;
      if (dc.spans) {
        AddSpanBlocks(dc, t, whole0, by, count, 0xffffu);
      } else {
        for (int b = 0; b < count; ++b) ShadeBlock(dc, &t, whole0 + 4 * b, by, 0xffffu);
      }
      edgeBlocks(whole1 + 4, rowX1 + 1, by);
    } else {
      edgeBlocks(rowX0 & ~3, rowX1 + 1, by);
    }
  }
  if (dc.span.count) ShadeSpan(dc);
}

}  // namespace

void DrawTile(const DrawCommand& command, const TileRect& tile, const TriangleSpan* spans, int spanCount,
              ColorChain* chain) {
  const PixelState& st = *command.state;
  if (tile.x0 >= st.clip.right || tile.y0 >= st.clip.bottom || tile.x1 <= st.clip.left || tile.y1 <= st.clip.top)
    return;
  DrawContext dc(command, tile);
  if (chain && chain->target() == command.targets.color[0].get()) dc.chain = chain;
  if (st.shader)
    for (const sh::InputDecl& in : st.shader->inputs)
      if (in.slot >= 0 && in.slot < sh::kPsInputSlots && st.inputVarying[in.slot] < 0) {
        const float value = sh::UnfedInputValue(*st.shader, in.slot);
        for (auto& row : dc.inputs[in.slot].v) std::fill_n(row, sh::kLanes, value);
      }
  if (st.shader) {
    dc.shaderContext.constF = reinterpret_cast<const float(*)[4]>(command.constants->f.data());
    dc.shaderContext.constI = command.constants->i;
    dc.shaderContext.constB = command.constants->b;
    dc.shaderContext.sampler = &dc.sampler;
    dc.writesDepth = st.shader->writesDepth;
    // The colour components the targets' write masks keep, and depth.
    uint32_t kept = 0xfu << (4 * sh::kPsOutDepth);
    for (int i = 0; i < kMaxRenderTargets; ++i)
      if (command.targets.color[i]) kept |= (st.writeMask[i] & 0xfu) << (4 * i);
    dc.shaderContext.wideOutputs = kept;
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
    for (int s = 0; s < st.stageCount; ++s)
      if (st.stages[s].texCoord >= 0) used[st.stages[s].texCoord] = true;
  }
  const bool vertexFog = st.fog && st.fogTableMode == D3DFOG_NONE && st.fogVarying >= 0;
  if (vertexFog) {
    used[st.fogVarying] = true;
    dc.usedMask[st.fogVarying] |= 1u;
  }
  if (!st.shader)
    for (DWORD& m : dc.usedMask) m = 0xfu;
  for (int v = 0; v < command.varyings && v < kMaxVaryings; ++v)
    if (used[v]) dc.usedVaryings[dc.usedCount++] = v;
  if (st.shader) {
    for (int s = 0; s < sh::kPsInputSlots; ++s) {
      int v = st.inputVarying[s];
      if (v < 0 || v >= command.varyings || v >= kMaxVaryings) continue;
      if (!dc.varyingOut[v])
        dc.varyingOut[v] = &dc.inputs[s];
      else
        dc.copies[dc.copyCount][0] = s, dc.copies[dc.copyCount++][1] = v;
    }
    if (vertexFog && !dc.varyingOut[st.fogVarying]) dc.varyingOut[st.fogVarying] = &dc.varyings[st.fogVarying];
  } else {
    for (int k = 0; k < dc.usedCount; ++k) dc.varyingOut[dc.usedVaryings[k]] = &dc.varyings[dc.usedVaryings[k]];
  }
  for (int k = 0; k < dc.usedCount; ++k) {
    int v = dc.usedVaryings[k];
    for (int c = 0; c < 4; ++c)
      if (!(dc.usedMask[v] & (1u << c))) std::memset(dc.varyingOut[v]->v[c], 0, sizeof dc.varyingOut[v]->v[c]);
  }
  bool kills = st.shader && st.shader->usesTexkill;
  dc.earlyDepth = !dc.writesDepth && !st.alphaTest && !kills;
  dc.needsDepth = command.targets.depth && (st.depthTest || st.stencil);
  dc.needsZ = dc.needsDepth || (st.fog && st.fogTableMode != D3DFOG_NONE);
  // Fog goes after the shader, and samples are counted, block by block.
  dc.spans = st.shader && dc.earlyDepth && !st.fog && !command.samples && sh::CanRunShaderWide(*st.shader);
  if (dc.spans) {
    thread_local SpanRows rows;
    dc.wideInputs = rows.inputs;
    uint64_t rewritten = 0;  // bit 4 * slot + component
    for (int s = 0; s < sh::kPsInputSlots; ++s) {
      const int var = st.inputVarying[s];
      if (var < 0) continue;
      for (int c = 0; c < 4; ++c)
        if (dc.usedMask[var] & (1u << c)) {
          dc.spanInputs[dc.spanInputCount++] = {var, c, rows.inputs[s].v[c]};
          rewritten |= SpanRows::Bit(s, c);
        }
    }
    if (st.shader->usesPosition || st.shader->usesFace)
      rewritten |= SpanRows::Bit(sh::kPsInPosition, 0) * 0xf | SpanRows::Bit(sh::kPsInFace, 0);
    // Declared inputs that nothing feeds, and components no varying fills,
    // read 0, colours of shader model 2 that nothing feeds read 1.
    uint64_t declared = 0, ones = 0;
    for (const sh::InputDecl& in : st.shader->inputs)
      if (in.slot >= 0 && in.slot < sh::kPsInputSlots) {
        declared |= SpanRows::Bit(in.slot, 0) * 0xf;
        if (st.inputVarying[in.slot] < 0 && sh::UnfedInputValue(*st.shader, in.slot) == 1.0f)
          ones |= SpanRows::Bit(in.slot, 0) * 0xf;
      }
    rows.Prepare(rewritten, declared & ~rewritten & ~ones, ones);
    for (int bit = 0; bit < sh::kPsInputSlots * 4; ++bit)
      if (rewritten & (uint64_t(1) << bit)) dc.rows[dc.rowCount++] = bit;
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
  FlushWide(dc);
  if (command.samples && dc.samples) command.samples->fetch_add(dc.samples, std::memory_order_relaxed);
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
          if (bpp == 4) {
            uint32_t value;
            std::memcpy(&value, pixel, 4);
            uint32_t* out = reinterpret_cast<uint32_t*>(row);  // rows of 32-bit formats are 4-byte aligned
            std::fill(out, out + (xe - x0), value);
          } else {
            for (int x = x0; x < xe; ++x, row += bpp) std::memcpy(row, pixel, bpp);
          }
        }
      }
    }
    SurfaceMemory* depth = command.targets.depth.get();
    if (depth && (command.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
      int xe = std::min<int>(x1, int(depth->width)), ye = std::min<int>(y1, int(depth->height));
      uint32_t z = QuantizeDepth(depth->format, command.z);
      // Where the clear sets every bit of a pixel, the rest of a row takes
      // the bytes of its first pixel; otherwise the bits it keeps are kept
      // pixel by pixel.
      const bool z16or32 = depth->format == D3DFMT_D16 || depth->format == D3DFMT_D16_LOCKABLE ||
                           depth->format == D3DFMT_D32 || depth->format == D3DFMT_D32F_LOCKABLE;
      const bool d24s8 = depth->format == D3DFMT_D24S8 || depth->format == D3DFMT_D24FS8;
      const bool whole = (command.flags & D3DCLEAR_ZBUFFER) &&
                         (z16or32 || (d24s8 && (command.flags & D3DCLEAR_STENCIL)));
      const uint32_t bpp = depth->info->bytes;
      if (!whole && HighDepth24(depth->format) && !(command.flags & D3DCLEAR_STENCIL)) {
        // The depth bits of each pixel, its low 8 kept.
        for (int y = y0; y < ye; ++y) {
          uint32_t* out = reinterpret_cast<uint32_t*>(depth->Row(uint32_t(y))) + x0;
          for (int x = 0; x < xe - x0; ++x) out[x] = z << 8 | (out[x] & 0xffu);
        }
        continue;
      }
      for (int y = y0; y < ye; ++y) {
        for (int x = x0; x < (whole ? x0 + 1 : xe); ++x) {
          if (command.flags & D3DCLEAR_ZBUFFER) WriteDepth(*depth, x, y, z);
          if (command.flags & D3DCLEAR_STENCIL) WriteStencil(*depth, x, y, command.stencil);
        }
        if (whole) {
          uint8_t* row = depth->Row(uint32_t(y)) + size_t(x0) * bpp;
          if (bpp == 4) {
            uint32_t* out = reinterpret_cast<uint32_t*>(row);  // rows of 32-bit formats are 4-byte aligned
            std::fill(out + 1, out + (xe - x0), out[0]);
          } else if (bpp == 2) {
            uint16_t* out = reinterpret_cast<uint16_t*>(row);
            std::fill(out + 1, out + (xe - x0), out[0]);
          } else {
            for (int x = x0 + 1; x < xe; ++x) std::memcpy(row + size_t(x - x0) * bpp, row, bpp);
          }
        }
      }
    }
  }
}

}  // namespace winlin::d3d9
