// Planes (a, b, c, d: the points p with a x + b y + c z + d = 0), colour
// adjustments and the Fresnel term.
#include <d3dx9math.h>

#include <cmath>

extern "C" {

// Divides by the length of the normal, so the plane's distance becomes a
// true distance; a plane with no normal is returned as zero.
D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP) {
  const float length = sqrtf(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
  *pOut = length == 0.0f ? D3DXPLANE(0, 0, 0, 0) : *pP / length;
  return pOut;
}

// The point where the line through pV1 and pV2 meets the plane, or null when
// the line is parallel to it.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2) {
  const D3DXVECTOR3 direction = *pV2 - *pV1;
  const float denominator = D3DXPlaneDotNormal(pP, &direction);
  if (denominator == 0.0f) return nullptr;
  const float t = -D3DXPlaneDotCoord(pP, pV1) / denominator;
  *pOut = *pV1 + direction * t;
  return pOut;
}

D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal) {
  *pOut = D3DXPLANE(pNormal->x, pNormal->y, pNormal->z, -D3DXVec3Dot(pPoint, pNormal));
  return pOut;
}

// The normal is normalize(cross(v2 - v1, v3 - v1)).
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3) {
  const D3DXVECTOR3 e1 = *pV2 - *pV1, e2 = *pV3 - *pV1;
  D3DXVECTOR3 normal;
  D3DXVec3Cross(&normal, &e1, &e2);
  D3DXVec3Normalize(&normal, &normal);
  return D3DXPlaneFromPointNormal(pOut, pV1, &normal);
}

// The plane as a row vector times pM; to move a plane by a transform, pass
// the inverse transpose of that transform.
D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v(pP->a, pP->b, pP->c, pP->d);
  D3DXVECTOR4 t;
  D3DXVec4Transform(&t, &v, pM);
  *pOut = D3DXPLANE(t.x, t.y, t.z, t.w);
  return pOut;
}

D3DXPLANE* WINAPI D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride,
                                          const D3DXMATRIX* pM, UINT n) {
  auto* o = reinterpret_cast<unsigned char*>(pOut);
  auto* i = reinterpret_cast<const unsigned char*>(pP);
  for (UINT k = 0; k < n; ++k)
    D3DXPlaneTransform(reinterpret_cast<D3DXPLANE*>(o + k * OutStride),
                       reinterpret_cast<const D3DXPLANE*>(i + k * PStride), pM);
  return pOut;
}

// Interpolates between the colour's grey (by luminance) and the colour; s = 0
// gives grey, 1 the colour, above 1 more saturation. Alpha is kept.
D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  const float grey = pC->r * 0.2125f + pC->g * 0.7154f + pC->b * 0.0721f;
  *pOut = D3DXCOLOR(grey + s * (pC->r - grey), grey + s * (pC->g - grey), grey + s * (pC->b - grey), pC->a);
  return pOut;
}

// Interpolates between 50% grey and the colour; alpha is kept.
D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT c) {
  *pOut = D3DXCOLOR(0.5f + c * (pC->r - 0.5f), 0.5f + c * (pC->g - 0.5f), 0.5f + c * (pC->b - 0.5f), pC->a);
  return pOut;
}

// The Fresnel reflectance of unpolarised light for the cosine of the angle of
// incidence and the ratio of the refractive indices.
FLOAT WINAPI D3DXFresnelTerm(FLOAT CosTheta, FLOAT RefractionIndex) {
  const float c = CosTheta;
  const float g2 = RefractionIndex * RefractionIndex + c * c - 1.0f;
  if (g2 < 0.0f) return 1.0f;  // total internal reflection
  const float g = sqrtf(g2);
  const float a = (g - c) / (g + c);
  const float b = (c * (g + c) - 1.0f) / (c * (g - c) + 1.0f);
  return 0.5f * a * a * (1.0f + b * b);
}

}  // extern "C"
