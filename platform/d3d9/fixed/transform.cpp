/*
 * Turns one vertex at a time into a clip position, colours and texture coordinates, with row
 * vectors throughout. TransformVertex first derives the camera-space position and normal, which
 * the lighting and the generated coordinates then share. Multiply and NormalMatrix produce the
 * kinds of matrix a FixedVertexState holds, so they belong to its setup; TransformVertex does not
 * call them. The state is only read, and the results go to the caller's array.
 */
#include "d3d9/fixed/transform.h"

#include <algorithm>
#include <cmath>

namespace winlin::d3d9 {
namespace {

// out must not overlap v, because v is still being read while out is filled.
void Transform4(const D3DMATRIX& m, const float v[4], float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of becoming NaN.
void Normalize3(float* v) {
  float len = std::sqrt(Dot3(v, v));
  if (len > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

// Returns a pointer to four floats, not a copy. A source naming a colour the vertex lacks falls
// back to the material.
const float* Source(DWORD source, const float* material, const FixedVertexInput& in, bool colorVertex) {
  if (colorVertex) {
    if (source == D3DMCS_COLOR1 && in.hasDiffuse) return in.diffuse;
    if (source == D3DMCS_COLOR2 && in.hasSpecular) return in.specular;
  }
  return material;
}

inline float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// With row vectors, a applies first and then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Cofactors over the determinant keep normals perpendicular under uneven scaling: for diag(2, 1,
// 1) the determinant is 2 and out is diag(0.5, 1, 1). The fourth row and column of m are ignored.
bool NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  const float(*a)[4] = m.m;
  float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (std::fabs(det) < 1e-20f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i][j] = a[i][j];
    return false;
  }
  float inv = 1.0f / det;
  // The inverse transpose of A is the cofactor matrix over the determinant.
  out[0][0] = c00 * inv;
  out[0][1] = c01 * inv;
  out[0][2] = c02 * inv;
  // The minus sign of an odd cofactor is folded in by swapping its two products.
  out[1][0] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
  out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
  out[1][2] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
  out[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
  out[2][1] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
  out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
  return true;
}

// out needs 4 + 4 * FixedVaryingCount floats, so 20 for two stages. The position is not divided by
// w, and the input's fourth component is ignored in favour of 1.
void TransformVertex(const FixedVertexState& s, const FixedVertexInput& in, float* out) {
  float p[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
  Transform4(s.worldViewProj, p, out);

  float* diffuse = out + 4;
  float* specular = out + 8;
  float eye[4];
  Transform4(s.worldView, p, eye);
  // Without a normal this stays zero, so lights give the vertex only their ambient part.
  float n[3] = {0, 0, 0};
  if (in.hasNormal) {
    // Row vectors: n' = n * M, with M the inverse transpose stored row-major.
    for (int c = 0; c < 3; ++c)
      n[c] = in.normal[0] * s.normalMatrix[0][c] + in.normal[1] * s.normalMatrix[1][c] +
             in.normal[2] * s.normalMatrix[2][c];
    if (s.normalize) Normalize3(n);
  }

  if (!s.lighting) {
    for (int c = 0; c < 4; ++c) {
      diffuse[c] = in.hasDiffuse ? in.diffuse[c] : 1.0f;
      specular[c] = in.hasSpecular ? in.specular[c] : 0.0f;
    }
  } else {
    const float* mDiffuse = Source(s.diffuseSource, &s.material.Diffuse.r, in, s.colorVertex);
    const float* mAmbient = Source(s.ambientSource, &s.material.Ambient.r, in, s.colorVertex);
    const float* mSpecular = Source(s.specularSource, &s.material.Specular.r, in, s.colorVertex);
    const float* mEmissive = Source(s.emissiveSource, &s.material.Emissive.r, in, s.colorVertex);
    float ambient[3] = {s.ambient[0], s.ambient[1], s.ambient[2]};
    float sumDiffuse[3] = {0, 0, 0}, sumSpecular[3] = {0, 0, 0};
    for (const FixedLight& fl : s.lights) {
      const D3DLIGHT9& light = fl.light;
      float l[3];
      float attenuation = 1.0f;
      if (light.Type == D3DLIGHT_DIRECTIONAL) {
        l[0] = -light.Direction.x;
        l[1] = -light.Direction.y;
        l[2] = -light.Direction.z;
        Normalize3(l);
      } else {
        l[0] = light.Position.x - eye[0];
        l[1] = light.Position.y - eye[1];
        l[2] = light.Position.z - eye[2];
        float d = std::sqrt(Dot3(l, l));
        // Beyond its range a light is dropped entirely, its ambient included.
        if (d > light.Range) continue;
        if (d > 0.0f)
          for (float& c : l) c /= d;
        float denominator = light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d;
        // With factors 1, 0 and 0.25 and d = 2 the denominator is 2, so the light is halved.
        attenuation = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        if (light.Type == D3DLIGHT_SPOT) {
          float dir[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
          Normalize3(dir);
          float rho = -Dot3(l, dir);
          // These are cosines of half the cone angles, so a larger rho is nearer the axis. With
          // 0.9 and 0.7 here, rho 0.8 and Falloff 1, spot is 0.5.
          float cosTheta = std::cos(light.Theta * 0.5f), cosPhi = std::cos(light.Phi * 0.5f);
          float spot;
          if (rho > cosTheta)
            spot = 1.0f;
          else if (rho <= cosPhi)
            spot = 0.0f;
          else
            spot = std::pow(std::max(0.0f, (rho - cosPhi) / std::max(1e-6f, cosTheta - cosPhi)), light.Falloff);
          attenuation *= spot;
        }
      }
      for (int c = 0; c < 3; ++c) ambient[c] += (&light.Ambient.r)[c] * attenuation;
      float nl = Dot3(n, l);
      // The light's ambient was added before this test, so it also reaches vertices facing away.
      if (nl <= 0.0f) continue;
      for (int c = 0; c < 3; ++c) sumDiffuse[c] += (&light.Diffuse.r)[c] * nl * attenuation;
      // With a Power of 0, pow would return 1 whatever the angle and spread the highlight widely.
      if (s.specularEnable && s.material.Power > 0.0f) {
        float v[3];
        if (s.localViewer) {
          // The camera is the origin of this space, so -eye points to it.
          v[0] = -eye[0];
          v[1] = -eye[1];
          v[2] = -eye[2];
          Normalize3(v);
        } else {
          v[0] = 0.0f;
          v[1] = 0.0f;
          v[2] = -1.0f;
        }
        float h[3] = {l[0] + v[0], l[1] + v[1], l[2] + v[2]};
        Normalize3(h);
        float nh = Dot3(n, h);
        if (nh > 0.0f) {
          float f = std::pow(nh, s.material.Power) * attenuation;
          for (int c = 0; c < 3; ++c) sumSpecular[c] += (&light.Specular.r)[c] * f;
        }
      }
    }
    for (int c = 0; c < 3; ++c) {
      diffuse[c] = Sat(mEmissive[c] + mAmbient[c] * ambient[c] + mDiffuse[c] * sumDiffuse[c]);
      specular[c] = s.specularEnable ? Sat(mSpecular[c] * sumSpecular[c]) : 0.0f;
    }
    // Alpha comes from the diffuse source alone; lights do not change it.
    diffuse[3] = Sat(mDiffuse[3]);
    specular[3] = s.specularEnable ? Sat(mSpecular[3]) : 0.0f;
  }

  for (int st = 0; st < s.stageCount; ++st) {
    const FixedVertexState::Stage& stage = s.stages[st];
    float* t = out + 12 + 4 * st;
    float coord[4] = {0, 0, 0, 1};
    // The number of meaningful components, which decides where the texture transform below puts
    // its 1.
    int size = 2;
    switch (stage.generate) {
      case D3DTSS_TCI_CAMERASPACENORMAL:
        coord[0] = n[0], coord[1] = n[1], coord[2] = n[2];
        size = 3;
        break;
      case D3DTSS_TCI_CAMERASPACEPOSITION:
        coord[0] = eye[0], coord[1] = eye[1], coord[2] = eye[2];
        size = 3;
        break;
      case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: {
        float e[3] = {eye[0], eye[1], eye[2]};
        Normalize3(e);
        float d = 2.0f * Dot3(e, n);
        for (int c = 0; c < 3; ++c) coord[c] = e[c] - d * n[c];
        size = 3;
        break;
      }
      case D3DTSS_TCI_SPHEREMAP: {
        float e[3] = {eye[0], eye[1], eye[2]};
        Normalize3(e);
        float d = 2.0f * Dot3(e, n);
        float r[3] = {e[0] - d * n[0], e[1] - d * n[1], e[2] - d * n[2] - 1.0f};
        // r.z already has the 1 subtracted. With e = (0, 0, 1) and n = (0, 0, -1), r is (0, 0,
        // -2), m is 4 and the result is the map's centre (0.5, 0.5). The floor keeps m above zero
        // when r vanishes.
        float m = 2.0f * std::sqrt(std::max(1e-12f, r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
        coord[0] = r[0] / m + 0.5f;
        coord[1] = -r[1] / m + 0.5f;
        break;
      }
      default:
        if (stage.set >= 0 && in.texSize[stage.set] > 0) {
          size = in.texSize[stage.set];
          for (int c = 0; c < 4; ++c) coord[c] = in.tex[stage.set][c];
        }
        break;
    }
    if (stage.transform) {
      // The missing components of the coordinates count as 1 in the
      // position after the last one, as the platform does.
      float v[4] = {coord[0], coord[1], coord[2], coord[3]};
      // A two-component (u, v) becomes (u, v, 1, 0), so the matrix's third row does the
      // translating.
      if (size < 4) {
        v[size] = 1.0f;
        for (int c = size + 1; c < 4; ++c) v[c] = 0.0f;
      }
      Transform4(stage.matrix, v, coord);
    }
    for (int c = 0; c < 4; ++c) t[c] = coord[c];
  }
}

}  // namespace winlin::d3d9
