// The fixed-function vertex pipeline: transforms, lighting with the
// material and its colour sources, texture-coordinate generation and
// texture transforms. Produces clip-space positions and the varyings
// (diffuse, specular, one set of coordinates per texture stage).
#pragma once

#include <d3d9.h>

#include <vector>

namespace winlin::d3d9 {

struct FixedLight {
  D3DLIGHT9 light;  // position and direction already in camera space
};

struct FixedVertexState {
  D3DMATRIX worldView;          // world * view
  D3DMATRIX worldViewProj;      // world * view * projection
  float normalMatrix[3][3];     // inverse transpose of worldView's 3x3
  bool lighting = false;
  bool normalize = false;
  bool localViewer = true;
  bool specularEnable = false;
  bool colorVertex = true;
  DWORD diffuseSource = D3DMCS_COLOR1, specularSource = D3DMCS_COLOR2;
  DWORD ambientSource = D3DMCS_MATERIAL, emissiveSource = D3DMCS_MATERIAL;
  float ambient[4] = {0, 0, 0, 0};  // D3DRS_AMBIENT
  D3DMATERIAL9 material{};
  std::vector<FixedLight> lights;
  // Per texture stage: source set (or -1 for none), generation mode, transform.
  struct Stage {
    int set = -1;
    DWORD generate = D3DTSS_TCI_PASSTHRU;
    bool transform = false;
    DWORD transformFlags = D3DTTFF_DISABLE;
    D3DMATRIX matrix;
  } stages[8];
  int stageCount = 0;
};

// The attributes of one vertex as fetched from the streams.
struct FixedVertexInput {
  float position[4];
  float normal[3];
  bool hasNormal;
  float diffuse[4];
  bool hasDiffuse;
  float specular[4];
  bool hasSpecular;
  float tex[8][4];
  int texSize[8];  // components of each set in the vertex, 0 when absent
  float pointSize;
  bool hasPointSize;
};

// Writes clip position (4 floats) and then diffuse, specular and one
// varying per stage (4 floats each).
void TransformVertex(const FixedVertexState& state, const FixedVertexInput& in, float* out);

// Varyings TransformVertex writes: 2 + stageCount.
inline int FixedVaryingCount(const FixedVertexState& state) { return 2 + state.stageCount; }

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// Inverse transpose of the upper 3x3 (false when singular; out is then the plain 3x3).
bool NormalMatrix(const D3DMATRIX& m, float out[3][3]);

}  // namespace winlin::d3d9
