// What the rasterizer receives from the device front end: fully resolved,
// immutable per-draw state and screen-space primitives. Nothing here refers
// to the program's objects; memory is shared so that queued work outlives
// the resources it reads and writes.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/memory.h"
#include "d3d9/raster/sampler_planes.h"
#include "d3d9/shader/shader.h"

namespace winlin::d3d9 {

constexpr int kMaxRenderTargets = 4;
constexpr int kMaxVaryings = 16;  // vec4 attributes carried from vertices to pixels

struct RenderTargets {
  MemoryPtr color[kMaxRenderTargets];
  MemoryPtr depth;
  uint32_t width = 0;  // of color[0], or of the depth buffer when there is no colour target
  uint32_t height = 0;
};

// What one sampler reads: a texture's levels and the sampler states.
struct SamplerView {
  enum Kind { kNone, k2D, kCube, kVolume } kind = kNone;
  std::vector<MemoryPtr> levels;  // 2-D: levels; cube: face * levelCount + level
  int levelCount = 0;
  int firstLevel = 0;  // max(D3DSAMP_MAXMIPLEVEL, the texture's LOD)
  DWORD address[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
  float border[4] = {0, 0, 0, 0};
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  float lodBias = 0.0f;
  // Volumes: each level's slices are stacked in its memory, sliceRows
  // rows of pixels apart.
  struct VolumeLevel {
    int height, depth, sliceRows;
  };
  std::vector<VolumeLevel> volume;
};

// One texture stage of the fixed-function pixel pipeline.
struct StageState {
  DWORD colorOp = D3DTOP_DISABLE, colorArg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};  // arg0, arg1, arg2
  DWORD alphaOp = D3DTOP_DISABLE, alphaArg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};
  DWORD resultArg = D3DTA_CURRENT;
  float constant[4] = {0, 0, 0, 0};
  int texCoord = -1;   // varying that carries this stage's coordinates, -1 none
  bool projected = false;
  int coordCount = 2;  // components the stage's coordinates have
  float bump[4] = {0, 0, 0, 0};
};

// Everything the pixel stage and output merger need for one draw.
struct PixelState {
  // Rasterization
  DWORD cull = D3DCULL_NONE;  // already combined with the winding the vertex stage produced
  DWORD fill = D3DFILL_SOLID;
  bool flatVarying[kMaxVaryings] = {};  // colours under D3DSHADE_FLAT take the first vertex's value
  RECT clip{};  // viewport, scissor and target, intersected
  float depthBias = 0.0f;
  float slopeScaleDepthBias = 0.0f;

  // Pixel shading: a shader, or the texture stages.
  std::shared_ptr<const sh::ShaderProgram> shader;
  int inputVarying[sh::kPsInputSlots];  // for each shader input slot, the varying, or -1
  StageState stages[8];
  int stageCount = 0;
  float textureFactor[4] = {1, 1, 1, 1};
  int diffuseVarying = -1, specularVarying = -1;
  bool specularAdd = false;
  // Fog, blended into the colour after the stages or a ps_1_x/2_x shader:
  // the vertices' factor interpolated (fogVarying, in x), or with a table
  // mode the pixel's depth (z, or the eye distance w) through the formula.
  bool fog = false;
  float fogColor[4] = {0, 0, 0, 0};
  int fogVarying = -1;
  DWORD fogTableMode = D3DFOG_NONE;
  bool fogFromW = false;
  float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;
  SamplerView samplers[16];
  uint32_t samplersUsed = 0;

  // Output merger
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  float alphaRef = 0.0f;  // 0..1
  bool depthTest = false;
  bool depthWrite = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  bool stencil = false;
  bool twoSidedStencil = false;
  DWORD stencilFunc[2] = {D3DCMP_ALWAYS, D3DCMP_ALWAYS};  // front, back (CCW)
  DWORD stencilFail[2] = {D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP};
  DWORD stencilDepthFail[2] = {D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP};
  DWORD stencilPass[2] = {D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP};
  DWORD stencilRef = 0, stencilMask = 0xffffffff, stencilWriteMask = 0xffffffff;
  bool blend = false;
  bool separateAlpha = false;
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, blendOp = D3DBLENDOP_ADD;
  DWORD srcBlendAlpha = D3DBLEND_ONE, destBlendAlpha = D3DBLEND_ZERO, blendOpAlpha = D3DBLENDOP_ADD;
  float blendFactor[4] = {1, 1, 1, 1};
  DWORD writeMask[kMaxRenderTargets] = {0xf, 0xf, 0xf, 0xf};
};

// Pixel shader constants as they were at the draw (only the registers the
// program had set so far).
struct PixelConstants {
  std::vector<float> f;  // 4 per register
  int i[16][4];
  BOOL b[16];
};

// Where the 16 lanes of a block of pixels lie: four 2x2 quads, lane 4q + i
// being pixel (x[q] + (i & 1), y[q] + (i >> 1)). A 4x4 block at (bx, by)
// has its quads at (bx, by), (bx + 2, by), (bx, by + 2), (bx + 2, by + 2);
// small triangles pack quads from anywhere in the tile into one block.
struct QuadOrigins {
  int x[4], y[4];
};

enum class PrimitiveKind { kTriangles, kLines, kPoints };

// A draw after the vertex stage: screen-space vertices (x, y, z, 1/w and
// then the varyings, 4 floats each) and the primitives as vertex indices.
// The planes of the levels a draw's samplers read, by sampler.
struct DrawPlanes {
  std::shared_ptr<const TexelPlanes> sampler[16];
};

struct DrawCommand {
  std::shared_ptr<const PixelState> state;
  std::shared_ptr<const PixelConstants> constants;
  RenderTargets targets;
  PrimitiveKind kind = PrimitiveKind::kTriangles;
  int varyings = 0;  // vec4 varyings per vertex
  std::vector<float> vertices;
  std::vector<uint32_t> indices;  // 3 per triangle, 2 per line, 1 per point
  bool noCull = false;  // lines and points drawn as quads are never culled
  // One sample's pass of a draw into a multisampled target: the vertices
  // are moved by minus this offset (pixels), so that coverage and depth
  // are the sample's; the other values are interpolated at the pixel's
  // centre. (0, 0) for everything else.
  float sampleOffset[2] = {0.0f, 0.0f};
  // An occlusion query's count of the samples that pass every test, or null.
  std::shared_ptr<std::atomic<uint64_t>> samples;
  // Each pixel sampler's level as float planes, where its view is read
  // through them (null for the others), as the level was when the draw was
  // recorded; null when no sampler has planes. Consecutive draws share it.
  std::shared_ptr<const DrawPlanes> planes;
  int Stride() const { return 4 + 4 * varyings; }
};

// The fog factor (1: no fog, 0: all fog colour) of a depth by one of the
// platform's formulas.
inline float FogFactor(DWORD mode, float depth, float start, float end, float density) {
  float f;
  switch (mode) {
    case D3DFOG_LINEAR: f = end != start ? (end - depth) / (end - start) : (depth < end ? 1.0f : 0.0f); break;
    case D3DFOG_EXP: f = std::exp(-depth * density); break;
    case D3DFOG_EXP2: {
      float d = depth * density;
      f = std::exp(-d * d);
      break;
    }
    default: return 1.0f;
  }
  return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

struct ClearCommand {
  RenderTargets targets;
  std::vector<RECT> rects;  // already clipped; empty: nothing to clear
  DWORD flags = 0;
  float color[4] = {0, 0, 0, 0};
  float z = 1.0f;
  DWORD stencil = 0;
  DWORD writeMask = 0xf;  // colour channels written (D3D9 clears ignore it, kept for completeness)
};

}  // namespace winlin::d3d9
