// The vertex stage: fetches vertices from the streams through a
// declaration, runs the vertex shader or the fixed-function pipeline,
// assembles primitives, clips them against the view volume and the user
// clip planes, and projects them to the screen.
#pragma once

#include <d3d9.h>

#include <vector>

#include "d3d9/fixed/transform.h"
#include "d3d9/raster/pipeline.h"
#include "d3d9/raster/rasterizer.h"
#include "d3d9/shader/shader.h"

namespace winlin::d3d9 {

struct VertexSource {
  std::vector<D3DVERTEXELEMENT9> elements;
  struct Stream {
    const uint8_t* data = nullptr;
    size_t size = 0;
    UINT stride = 0;
  } streams[16];
};

// The meaning of one varying, for linking with the pixel stage.
struct VaryingSemantic {
  BYTE usage;
  BYTE usageIndex;
};

struct VertexJob {
  const VertexSource* source = nullptr;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  const void* indices = nullptr;  // null: vertices in order from startVertex
  size_t indexCount = 0;          // indices available from indices
  bool index32 = false;
  INT baseVertex = 0;
  UINT startVertex = 0;

  const sh::ShaderProgram* shader = nullptr;  // null: fixed function (or pretransformed)
  sh::ShaderContext shaderContext;
  const FixedVertexState* fixed = nullptr;
  bool pretransformed = false;

  D3DVIEWPORT9 viewport{};
  bool clipping = true;
  DWORD clipPlaneMask = 0;
  float clipPlanes[6][4] = {};  // clip space
  // Points: the size when the vertices have none, its clamps, scaling by
  // the distance from the eye (fixed function), sprites' coordinates.
  float pointSize = 1.0f;
  float pointSizeMin = 1.0f, pointSizeMax = 64.0f;
  bool pointScale = false;
  float pointScaleA = 1.0f, pointScaleB = 0.0f, pointScaleC = 0.0f;
  bool pointSprite = false;
  // Triangles drawn as their edges or vertices, culled first by the
  // winding on the screen.
  DWORD fill = D3DFILL_SOLID;
  DWORD cull = D3DCULL_NONE;
  // Fixed-function fog factor per vertex (a FOG varying, in x).
  bool fog = false;
  DWORD fogVertexMode = D3DFOG_NONE;
  bool rangeFog = false;
  float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f;

  // Only shade and project the vertices, in order (ProcessVertices): no
  // primitives, no clipping.
  bool shadeOnly = false;

  // Large draws shade and project their vertices on these threads (null:
  // this thread only), all reading the same job: shaderContext, its
  // constants and sampler must stay read-only while the stage runs.
  ThreadPool* pool = nullptr;
};

// Fills out->vertices, out->indices, out->varyings and out->kind and the
// semantics of the varyings. D3DERR_INVALIDCALL when the draw reads past
// the end of a stream or an index is out of range.
HRESULT RunVertexStage(const VertexJob& job, DrawCommand* out, std::vector<VaryingSemantic>* semantics);

// The number of vertices (or indices) a draw of primitiveCount primitives reads.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

// Decodes one element of a vertex into four floats (missing ones (0, 0, 0, 1)).
void DecodeElement(BYTE type, const uint8_t* data, float out[4]);

}  // namespace winlin::d3d9
