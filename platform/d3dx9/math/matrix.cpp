// Matrix functions. Matrices act on row vectors (v' = v * M), so a product
// A * B applies A first; translations sit in the fourth row.
#include <d3dx9math.h>

#include <cmath>

namespace {

D3DXMATRIX* SetRows(D3DXMATRIX* out, float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                    float m24, float m31, float m32, float m33, float m34, float m41, float m42, float m43,
                    float m44) {
  *out = D3DXMATRIX(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
  return out;
}

// The view matrix of LookAtLH and LookAtRH from the forward axis (towards
// the target for LH, away from it for RH): xaxis = normal(cross(Up, zaxis)),
// yaxis = cross(zaxis, xaxis), the axes as columns and the negated dot
// products with the eye in the fourth row, so that the eye maps to the origin.
D3DXMATRIX* ViewMatrix(D3DXMATRIX* out, const D3DXVECTOR3& eye, D3DXVECTOR3 zaxis, const D3DXVECTOR3& up) {
  D3DXVECTOR3 xaxis, yaxis;
  D3DXVec3Normalize(&zaxis, &zaxis);
  D3DXVec3Cross(&xaxis, &up, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  return SetRows(out, xaxis.x, yaxis.x, zaxis.x, 0.0f, xaxis.y, yaxis.y, zaxis.y, 0.0f, xaxis.z, yaxis.z, zaxis.z,
                 0.0f, -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1.0f);
}

// The 2x2 sub-determinants of the lower two rows (for the cofactors), shared
// by the determinant and the inverse.
struct LowerMinors {
  float m[6];  // columns (0,1) (0,2) (0,3) (1,2) (1,3) (2,3) of rows 3 and 4
};

LowerMinors MinorsOf(const D3DXMATRIX& a, int r0, int r1) {
  const float* p = a.m[r0];
  const float* q = a.m[r1];
  return {{p[0] * q[1] - p[1] * q[0], p[0] * q[2] - p[2] * q[0], p[0] * q[3] - p[3] * q[0], p[1] * q[2] - p[2] * q[1],
           p[1] * q[3] - p[3] * q[1], p[2] * q[3] - p[3] * q[2]}};
}

// The normalised plane of Shadow and Reflect.
D3DXPLANE NormalizedPlane(const D3DXPLANE* plane) {
  D3DXPLANE p;
  D3DXPlaneNormalize(&p, plane);
  return p;
}

}  // namespace

extern "C" {

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM) {
  const LowerMinors s = MinorsOf(*pM, 2, 3);
  const float* r = pM->m[1];
  // Cofactors of the first row, expanded along the second row's minors.
  const float c0 = r[1] * s.m[5] - r[2] * s.m[4] + r[3] * s.m[3];
  const float c1 = r[0] * s.m[5] - r[2] * s.m[2] + r[3] * s.m[1];
  const float c2 = r[0] * s.m[4] - r[1] * s.m[2] + r[3] * s.m[0];
  const float c3 = r[0] * s.m[3] - r[1] * s.m[1] + r[2] * s.m[0];
  return pM->_11 * c0 - pM->_12 * c1 + pM->_13 * c2 - pM->_14 * c3;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  const D3DXMATRIX m = *pM;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = m.m[c][r];
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = pM1->m[r][0] * pM2->m[0][c] + pM1->m[r][1] * pM2->m[1][c] + pM1->m[r][2] * pM2->m[2][c] +
                    pM1->m[r][3] * pM2->m[3][c];
  *pOut = out;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMatrixMultiply(pOut, pM1, pM2);
  return D3DXMatrixTranspose(pOut, pOut);
}

// The adjugate divided by the determinant. A singular matrix gives null and
// leaves pOut as it was; the determinant is stored either way.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  const D3DXMATRIX& a = *pM;
  const LowerMinors lo = MinorsOf(a, 2, 3);
  const LowerMinors hi = MinorsOf(a, 0, 1);
  D3DXMATRIX adj;
  // Cofactors of rows 1 and 2 come from the minors of rows 3 and 4, and the
  // other way round; adj is the transposed cofactor matrix.
  for (int row = 0; row < 2; ++row) {
    const float* r = a.m[row == 0 ? 1 : 0];
    const float sign = row == 0 ? 1.0f : -1.0f;
    adj.m[0][row] = sign * (r[1] * lo.m[5] - r[2] * lo.m[4] + r[3] * lo.m[3]);
    adj.m[1][row] = -sign * (r[0] * lo.m[5] - r[2] * lo.m[2] + r[3] * lo.m[1]);
    adj.m[2][row] = sign * (r[0] * lo.m[4] - r[1] * lo.m[2] + r[3] * lo.m[0]);
    adj.m[3][row] = -sign * (r[0] * lo.m[3] - r[1] * lo.m[1] + r[2] * lo.m[0]);
  }
  for (int row = 2; row < 4; ++row) {
    const float* r = a.m[row == 2 ? 3 : 2];
    const float sign = row == 2 ? 1.0f : -1.0f;
    adj.m[0][row] = sign * (r[1] * hi.m[5] - r[2] * hi.m[4] + r[3] * hi.m[3]);
    adj.m[1][row] = -sign * (r[0] * hi.m[5] - r[2] * hi.m[2] + r[3] * hi.m[1]);
    adj.m[2][row] = sign * (r[0] * hi.m[4] - r[1] * hi.m[2] + r[3] * hi.m[0]);
    adj.m[3][row] = -sign * (r[0] * hi.m[3] - r[1] * hi.m[1] + r[2] * hi.m[0]);
  }
  const float det = a._11 * adj._11 + a._12 * adj._21 + a._13 * adj._31 + a._14 * adj._41;
  if (pDeterminant) *pDeterminant = det;
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const float inv = 1.0f / det;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = adj.m[r][c] * inv;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  return SetRows(pOut, sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
  return SetRows(pOut, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle) {
  const float s = sinf(Angle), c = cosf(Angle);
  return SetRows(pOut, 1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle) {
  const float s = sinf(Angle), c = cosf(Angle);
  return SetRows(pOut, c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle) {
  const float s = sinf(Angle), c = cosf(Angle);
  return SetRows(pOut, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Rotation by Angle about the axis pV (normalised here), clockwise when
// looking from the axis' tip towards the origin in a left-handed system.
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, pV);
  const float s = sinf(Angle), c = cosf(Angle), t = 1.0f - c;
  return SetRows(pOut, t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                 t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0, t * v.x * v.z + s * v.y,
                 t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0, 0, 0, 0, 1);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  const float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
  return SetRows(pOut, 1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0,
                 2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0,
                 2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0, 0, 0, 0, 1);
}

// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll) {
  D3DXMATRIX roll, pitch, yaw;
  D3DXMatrixRotationZ(&roll, Roll);
  D3DXMatrixRotationX(&pitch, Pitch);
  D3DXMatrixRotationY(&yaw, Yaw);
  D3DXMatrixMultiply(pOut, &roll, &pitch);
  return D3DXMatrixMultiply(pOut, pOut, &yaw);
}

// Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt; a null argument
// stands for the identity (no centre, no rotation, unit scale, no move).
D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                            const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                            const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                            const D3DXVECTOR3* pTranslation) {
  D3DXMATRIX m, t;
  D3DXMatrixIdentity(&m);
  const D3DXVECTOR3 sc = pScalingCenter ? *pScalingCenter : D3DXVECTOR3(0, 0, 0);
  if (pScaling) {
    D3DXMATRIX sr, srInv;
    D3DXMatrixIdentity(&sr);
    if (pScalingRotation) D3DXMatrixRotationQuaternion(&sr, pScalingRotation);
    D3DXMatrixTranspose(&srInv, &sr);  // a rotation's inverse is its transpose
    D3DXMatrixTranslation(&t, -sc.x, -sc.y, -sc.z);
    D3DXMatrixMultiply(&m, &m, &t);
    D3DXMatrixMultiply(&m, &m, &srInv);
    D3DXMatrixScaling(&t, pScaling->x, pScaling->y, pScaling->z);
    D3DXMatrixMultiply(&m, &m, &t);
    D3DXMatrixMultiply(&m, &m, &sr);
    D3DXMatrixTranslation(&t, sc.x, sc.y, sc.z);
    D3DXMatrixMultiply(&m, &m, &t);
  }
  if (pRotation) {
    const D3DXVECTOR3 rc = pRotationCenter ? *pRotationCenter : D3DXVECTOR3(0, 0, 0);
    D3DXMatrixTranslation(&t, -rc.x, -rc.y, -rc.z);
    D3DXMatrixMultiply(&m, &m, &t);
    D3DXMatrixRotationQuaternion(&t, pRotation);
    D3DXMatrixMultiply(&m, &m, &t);
    D3DXMatrixTranslation(&t, rc.x, rc.y, rc.z);
    D3DXMatrixMultiply(&m, &m, &t);
  }
  if (pTranslation) {
    D3DXMatrixTranslation(&t, pTranslation->x, pTranslation->y, pTranslation->z);
    D3DXMatrixMultiply(&m, &m, &t);
  }
  *pOut = m;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, const D3DXVECTOR2* pScaling,
                                              const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              const D3DXVECTOR2* pTranslation) {
  D3DXVECTOR3 sc, s, rc, tr;
  D3DXQUATERNION sr, r;
  const D3DXVECTOR3 zAxis(0, 0, 1);
  if (pScalingCenter) sc = D3DXVECTOR3(pScalingCenter->x, pScalingCenter->y, 0);
  if (pScaling) s = D3DXVECTOR3(pScaling->x, pScaling->y, 1);
  if (pRotationCenter) rc = D3DXVECTOR3(pRotationCenter->x, pRotationCenter->y, 0);
  if (pTranslation) tr = D3DXVECTOR3(pTranslation->x, pTranslation->y, 0);
  D3DXQuaternionRotationAxis(&sr, &zAxis, ScalingRotation);
  D3DXQuaternionRotationAxis(&r, &zAxis, Rotation);
  return D3DXMatrixTransformation(pOut, pScalingCenter ? &sc : nullptr, &sr, pScaling ? &s : nullptr,
                                  pRotationCenter ? &rc : nullptr, &r, pTranslation ? &tr : nullptr);
}

// Ms * Mrc^-1 * Mr * Mrc * Mt.
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling, const D3DXVECTOR3* pRotationCenter,
                                                  const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation) {
  const D3DXVECTOR3 s(Scaling, Scaling, Scaling);
  return D3DXMatrixTransformation(pOut, nullptr, nullptr, &s, pRotationCenter, pRotation, pTranslation);
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                    const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                    const D3DXVECTOR2* pTranslation) {
  const D3DXVECTOR2 s(Scaling, Scaling);
  return D3DXMatrixTransformation2D(pOut, nullptr, 0.0f, &s, pRotationCenter, Rotation, pTranslation);
}

// zaxis = normal(At - Eye).
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp) {
  return ViewMatrix(pOut, *pEye, *pAt - *pEye, *pUp);
}

// zaxis = normal(Eye - At). The fourth row holds the negated dot products,
// as for LookAtLH, which is what maps the eye to the origin.
D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp) {
  return ViewMatrix(pOut, *pEye, *pEye - *pAt, *pUp);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return SetRows(pOut, 2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                 zn * zf / (zn - zf), 0);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return SetRows(pOut, 2.0f * zn / w, 0, 0, 0, 0, 2.0f * zn / h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0,
                 zn * zf / (zn - zf), 0);
}

// yScale = cot(fovy / 2), xScale = yScale / Aspect.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf) {
  const float yScale = 1.0f / tanf(fovy / 2.0f);
  const float xScale = yScale / Aspect;
  return SetRows(pOut, xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf) {
  const float yScale = 1.0f / tanf(fovy / 2.0f);
  const float xScale = yScale / Aspect;
  return SetRows(pOut, xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf) {
  return SetRows(pOut, 2.0f * zn / (r - l), 0, 0, 0, 0, 2.0f * zn / (t - b), 0, 0, (l + r) / (l - r),
                 (t + b) / (b - t), zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf) {
  return SetRows(pOut, 2.0f * zn / (r - l), 0, 0, 0, 0, 2.0f * zn / (t - b), 0, 0, (l + r) / (r - l),
                 (t + b) / (t - b), zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return SetRows(pOut, 2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return SetRows(pOut, 2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  return SetRows(pOut, 2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0,
                 (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  return SetRows(pOut, 2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zn - zf), 0,
                 (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
}

// Flattens geometry onto the plane as lit from pLight (w = 0: a directional
// light, w = 1: a point light): M = d * I - P (x) L with d = dot(P, L), which
// sends every point to where the ray from the light through it meets the plane.
D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane) {
  const D3DXPLANE p = NormalizedPlane(pPlane);
  const D3DXVECTOR4 l = *pLight;
  const float d = D3DXPlaneDot(&p, &l);
  const float pl[4] = {p.a, p.b, p.c, p.d};
  const float ll[4] = {l.x, l.y, l.z, l.w};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = (r == c ? d : 0.0f) - pl[r] * ll[c];
  return pOut;
}

// Mirror image through the plane: I - 2 n n^T for the rotation part, -2 d n
// for the translation.
D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane) {
  const D3DXPLANE p = NormalizedPlane(pPlane);
  return SetRows(pOut, -2 * p.a * p.a + 1, -2 * p.b * p.a, -2 * p.c * p.a, 0, -2 * p.a * p.b, -2 * p.b * p.b + 1,
                 -2 * p.c * p.b, 0, -2 * p.a * p.c, -2 * p.b * p.c, -2 * p.c * p.c + 1, 0, -2 * p.a * p.d,
                 -2 * p.b * p.d, -2 * p.c * p.d, 1);
}

// Scale from the row lengths, rotation from the rows divided by them,
// translation from the fourth row. A zero scale cannot be decomposed.
HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                   D3DXVECTOR3* pOutTranslation, const D3DXMATRIX* pM) {
  if (!pOutScale || !pOutRotation || !pOutTranslation || !pM) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 rows[3] = {D3DXVECTOR3(pM->_11, pM->_12, pM->_13), D3DXVECTOR3(pM->_21, pM->_22, pM->_23),
                         D3DXVECTOR3(pM->_31, pM->_32, pM->_33)};
  D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
  if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return D3DERR_INVALIDCALL;
  // A mirrored matrix keeps a proper rotation by giving the first axis a negative scale.
  D3DXVECTOR3 cross;
  D3DXVec3Cross(&cross, &rows[1], &rows[2]);
  if (D3DXVec3Dot(&rows[0], &cross) < 0.0f) scale.x = -scale.x;
  D3DXMATRIX rotation;
  D3DXMatrixIdentity(&rotation);
  for (int r = 0; r < 3; ++r) {
    const float s = r == 0 ? scale.x : r == 1 ? scale.y : scale.z;
    rotation.m[r][0] = rows[r].x / s;
    rotation.m[r][1] = rows[r].y / s;
    rotation.m[r][2] = rows[r].z / s;
  }
  D3DXQuaternionRotationMatrix(pOutRotation, &rotation);
  *pOutScale = scale;
  *pOutTranslation = D3DXVECTOR3(pM->_41, pM->_42, pM->_43);
  return S_OK;
}

}  // extern "C"
