// Quaternions (x, y, z, w) with w the scalar part. D3DXQuaternionMultiply(q1,
// q2) is the rotation q1 followed by q2, that is the Hamilton product q2 q1,
// which matches D3DXMatrixMultiply of the two rotation matrices.
#include <d3dx9math.h>

#include <algorithm>
#include <cmath>

namespace {

// The Hamilton product a b.
D3DXQUATERNION Hamilton(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
  return D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

D3DXQUATERNION Inverse(const D3DXQUATERNION& q) {
  D3DXQUATERNION out;
  D3DXQuaternionInverse(&out, &q);
  return out;
}

D3DXQUATERNION Ln(const D3DXQUATERNION& q) {
  D3DXQUATERNION out;
  D3DXQuaternionLn(&out, &q);
  return out;
}

D3DXQUATERNION Exp(const D3DXQUATERNION& q) {
  D3DXQUATERNION out;
  D3DXQuaternionExp(&out, &q);
  return out;
}

// Flips b to the hemisphere of a when the sum is shorter than the difference,
// so that interpolation between them takes the short way.
D3DXQUATERNION SameHemisphere(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
  const D3DXQUATERNION sum = a + b, diff = a - b;
  return D3DXQuaternionLengthSq(&sum) < D3DXQuaternionLengthSq(&diff) ? -b : b;
}

// One control point of Squad: q exp(-(ln(q^-1 next) + ln(q^-1 prev)) / 4).
D3DXQUATERNION SquadControl(const D3DXQUATERNION& prev, const D3DXQUATERNION& q, const D3DXQUATERNION& next) {
  const D3DXQUATERNION inv = Inverse(q);
  const D3DXQUATERNION sum = Ln(Hamilton(inv, next)) + Ln(Hamilton(inv, prev));
  return Hamilton(q, Exp(sum * -0.25f));
}

}  // namespace

extern "C" {

void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
  if (pAxis) *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
  if (pAngle) *pAngle = 2.0f * acosf(std::clamp(pQ->w, -1.0f, 1.0f));
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
  const D3DXMATRIX& m = *pM;
  const float trace = m._11 + m._22 + m._33;
  D3DXQUATERNION q;
  // Divide by the largest of 4w, 4x, 4y, 4z for accuracy.
  if (trace > 0.0f) {
    const float s = 2.0f * sqrtf(trace + 1.0f);
    q = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s);
  } else if (m._11 >= m._22 && m._11 >= m._33) {
    const float s = 2.0f * sqrtf(1.0f + m._11 - m._22 - m._33);
    q = D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
  } else if (m._22 >= m._33) {
    const float s = 2.0f * sqrtf(1.0f + m._22 - m._11 - m._33);
    q = D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s);
  } else {
    const float s = 2.0f * sqrtf(1.0f + m._33 - m._11 - m._22);
    q = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s);
  }
  *pOut = q;
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT Angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, pV);
  const float s = sinf(Angle / 2.0f);
  *pOut = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, cosf(Angle / 2.0f));
  return pOut;
}

// The same rotation as D3DXMatrixRotationYawPitchRoll: roll, then pitch, then yaw.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT Yaw, FLOAT Pitch,
                                                          FLOAT Roll) {
  const float sy = sinf(Yaw / 2.0f), cy = cosf(Yaw / 2.0f);
  const float sp = sinf(Pitch / 2.0f), cp = cosf(Pitch / 2.0f);
  const float sr = sinf(Roll / 2.0f), cr = cosf(Roll / 2.0f);
  *pOut = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                         cy * cp * cr + sy * sp * sr);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                              const D3DXQUATERNION* pQ2) {
  *pOut = Hamilton(*pQ2, *pQ1);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const float length = D3DXQuaternionLength(pQ);
  *pOut = length == 0.0f ? D3DXQUATERNION(0, 0, 0, 0) : *pQ / length;
  return pOut;
}

// The conjugate divided by the squared length; a zero quaternion has no
// inverse and gives zero.
D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const float lengthSq = D3DXQuaternionLengthSq(pQ);
  if (lengthSq == 0.0f) {
    *pOut = D3DXQUATERNION(0, 0, 0, 0);
    return pOut;
  }
  D3DXQUATERNION conj;
  D3DXQuaternionConjugate(&conj, pQ);
  *pOut = conj / lengthSq;
  return pOut;
}

// For a unit quaternion (sin a * v, cos a): (a * v, 0).
D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const float w = std::clamp(pQ->w, -1.0f, 1.0f);
  const float angle = acosf(w);
  const float s = sinf(angle);
  const float k = std::fabs(s) > 1e-6f ? angle / s : 1.0f;
  *pOut = D3DXQUATERNION(pQ->x * k, pQ->y * k, pQ->z * k, 0.0f);
  return pOut;
}

// For a pure quaternion (a * v, 0) with v a unit vector: (sin a * v, cos a).
D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const float angle = sqrtf(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z);
  const float k = angle > 1e-6f ? sinf(angle) / angle : 1.0f;
  *pOut = D3DXQUATERNION(pQ->x * k, pQ->y * k, pQ->z * k, cosf(angle));
  return pOut;
}

// Spherical interpolation along the shorter arc; nearly equal inputs fall
// back to linear interpolation, where the sine would lose precision.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pQ2, FLOAT t) {
  float dot = D3DXQuaternionDot(pQ1, pQ2);
  float sign = 1.0f;
  if (dot < 0.0f) {
    dot = -dot;
    sign = -1.0f;
  }
  float k1 = 1.0f - t, k2 = t;
  if (1.0f - dot > 1e-6f) {
    const float angle = acosf(std::min(dot, 1.0f));
    const float s = sinf(angle);
    k1 = sinf((1.0f - t) * angle) / s;
    k2 = sinf(t * angle) / s;
  }
  *pOut = *pQ1 * k1 + *pQ2 * (k2 * sign);
  return pOut;
}

// Slerp(Slerp(q1, c, t), Slerp(a, b, t), 2t(1 - t)).
D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pA, const D3DXQUATERNION* pB,
                                           const D3DXQUATERNION* pC, FLOAT t) {
  D3DXQUATERNION outer, inner;
  D3DXQuaternionSlerp(&outer, pQ1, pC, t);
  D3DXQuaternionSlerp(&inner, pA, pB, t);
  return D3DXQuaternionSlerp(pOut, &outer, &inner, 2.0f * t * (1.0f - t));
}

// Control points for Squad between q1 and q2, with q0 and q3 their neighbours;
// each neighbour is first moved to the hemisphere of the one before it.
void WINAPI D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                                     const D3DXQUATERNION* pQ0, const D3DXQUATERNION* pQ1,
                                     const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3) {
  const D3DXQUATERNION q1 = *pQ1;
  const D3DXQUATERNION q0 = SameHemisphere(q1, *pQ0);
  const D3DXQUATERNION q2 = SameHemisphere(q1, *pQ2);
  const D3DXQUATERNION q3 = SameHemisphere(q2, *pQ3);
  *pAOut = SquadControl(q0, q1, q2);
  *pBOut = SquadControl(q1, q2, q3);
  *pCOut = q2;
}

// Slerp(Slerp(q1, q2, f + g), Slerp(q1, q3, f + g), g / (f + g)).
D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                                 const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3, FLOAT f,
                                                 FLOAT g) {
  const float fg = f + g;
  if (fg == 0.0f) {
    *pOut = *pQ1;
    return pOut;
  }
  D3DXQUATERNION a, b;
  D3DXQuaternionSlerp(&a, pQ1, pQ2, fg);
  D3DXQuaternionSlerp(&b, pQ1, pQ3, fg);
  return D3DXQuaternionSlerp(pOut, &a, &b, g / fg);
}

}  // extern "C"
