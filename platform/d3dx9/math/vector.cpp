// Vector functions: normalisation, splines, barycentric points, transforms
// by a matrix (a vector is a row: v' = v * M) and viewport projection.
#include <d3dx9math.h>

#include <cmath>

namespace {

// Hermite basis functions of s, shared by every Hermite and Catmull-Rom spline.
struct HermiteWeights {
  // v1 and v2 weigh the two end points and t1 and t2 the tangents there. v1 + v2 is 1 for every s,
  // so moving both end points by the same offset moves the curve by that offset.
  float v1, t1, v2, t2;
};

// At s = 0 the weights are (1, 0, 0, 0) and at s = 1 they are (0, 0, 1, 0), so the curve starts at
// the first point and ends at the second. At s = 0.5 they are (0.5, 0.125, 0.5, -0.125). s is not
// clamped; values outside 0..1 extrapolate the cubic.
HermiteWeights Hermite(float s) {
  const float s2 = s * s, s3 = s2 * s;
  return {2.0f * s3 - 3.0f * s2 + 1.0f, s3 - 2.0f * s2 + s, -2.0f * s3 + 3.0f * s2, s3 - s2};
}

// Catmull-Rom: 0.5 * (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2 + (-p0 + 3 p1 - 3 p2 + p3) s^3).
float CatmullRom(float p0, float p1, float p2, float p3, float s) {
  const float s2 = s * s, s3 = s2 * s;
  // At s = 0 just 2 * p1 is left, giving p1; at s = 1 the terms in p0, p1 and p3 cancel and p2
  // remains. The curve therefore runs between the two middle points, and the outer two shape its
  // slope. For 0, 1, 2, 3 at s = 0.5 the sum is 0.5 * (2 + 1 + 0 + 0) = 1.5.
  return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * s3);
}

// Applies fn to n elements in ascending order and returns the start of the output, as the array
// entry points must. With n = 0 nothing is touched. Out and In may differ in size, because the
// distance between elements comes from the strides and not from the types.
template <typename Out, typename In, typename Fn>
Out* TransformArray(Out* out, UINT outStride, const In* in, UINT inStride, UINT n, Fn fn) {
  // Strides count bytes, so the stepping is done on byte pointers. This lets the vectors sit
  // inside larger vertex records: with a stride of 32, element 2 is found 64 bytes in, and the
  // bytes between the vectors are left alone.
  auto* o = reinterpret_cast<unsigned char*>(out);
  auto* i = reinterpret_cast<const unsigned char*>(in);
  for (UINT k = 0; k < n; ++k) fn(reinterpret_cast<Out*>(o + k * outStride), reinterpret_cast<const In*>(i + k * inStride));
  return out;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// 2-D
// ---------------------------------------------------------------------------
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
  // The length is taken before the first write, so pOut may be the same vector as pV. For (3, 4)
  // it is 5 and the result is (0.6, 0.8).
  const float length = D3DXVec2Length(pV);
  // A zero vector has no direction; it is returned as zero rather than NaN.
  if (length == 0.0f) {
    pOut->x = pOut->y = 0.0f;
  } else {
    pOut->x = pV->x / length;
    pOut->y = pV->y / length;
  }
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1,
                                    const D3DXVECTOR2* pV2, const D3DXVECTOR2* pT2, FLOAT s) {
  // One set of weights serves all components, since they share the same s.
  const HermiteWeights h = Hermite(s);
  // Both sums are complete before pOut is written, so pOut may be any of the four inputs.
  const float x = h.v1 * pV1->x + h.t1 * pT1->x + h.v2 * pV2->x + h.t2 * pT2->x;
  const float y = h.v1 * pV1->y + h.t1 * pT1->y + h.v2 * pV2->y + h.t2 * pT2->y;
  pOut->x = x;
  pOut->y = y;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1,
                                       const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, FLOAT s) {
  // The spline is evaluated separately per component; the segment drawn runs from pV1 at s = 0 to
  // pV2 at s = 1, with pV0 and pV3 as the neighbours on either side.
  const float x = CatmullRom(pV0->x, pV1->x, pV2->x, pV3->x, s);
  const float y = CatmullRom(pV0->y, pV1->y, pV2->y, pV3->y, s);
  pOut->x = x;
  pOut->y = y;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                                        const D3DXVECTOR2* pV3, FLOAT f, FLOAT g) {
  // Equal to (1 - f - g) * V1 + f * V2 + g * V3. f = g = 0 gives V1, f = 1 with g = 0 gives V2,
  // and f = g = 0.5 gives the midpoint of V2 and V3. Points outside the triangle result when f, g
  // or 1 - f - g is negative; nothing is clamped.
  const float x = pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x);
  const float y = pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y);
  pOut->x = x;
  pOut->y = y;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  // The input is copied first because pOut may overlay pV, and writing pOut->x would then change
  // the x that the later rows still need.
  const float x = pV->x, y = pV->y;
  // The vector is taken as (x, y, 0, 1): the third matrix row drops out and the fourth, the
  // translation, is added whole. w is returned undivided.
  pOut->x = x * pM->_11 + y * pM->_21 + pM->_41;
  pOut->y = x * pM->_12 + y * pM->_22 + pM->_42;
  pOut->z = x * pM->_13 + y * pM->_23 + pM->_43;
  pOut->w = x * pM->_14 + y * pM->_24 + pM->_44;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  // The full four-component result goes to a temporary, since the divide needs w and a D3DXVECTOR2
  // has no room for it.
  D3DXVECTOR4 t;
  D3DXVec2Transform(&t, pV, pM);
  // For an affine matrix, whose fourth column is (0, 0, 0, 1), w is 1 and the divide changes
  // nothing. With a projection it performs the perspective divide, so w must not be zero if the
  // result is to be finite.
  pOut->x = t.x / t.w;
  pOut->y = t.y / t.w;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const float x = pV->x, y = pV->y;
  // The vector is taken with w = 0, so the translation row is left out and directions do not
  // shift. The result is not renormalised, and a scale in the matrix changes its length. Surface
  // normals under a non-uniform scale need the inverse transpose passed as pM.
  pOut->x = x * pM->_11 + y * pM->_21;
  pOut->y = x * pM->_12 + y * pM->_22;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n) {
  // Output elements are 16 bytes and input elements 8, so a tightly packed array cannot be
  // transformed onto itself: writing result 0 would overwrite input 1 before it is read.
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR4* o, const D3DXVECTOR2* v) { D3DXVec2Transform(o, v, pM); });
}

D3DXVECTOR2* WINAPI D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n) {
  // Input and output elements have the same size here, so an array can be transformed in place
  // when both strides are equal.
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR2* o, const D3DXVECTOR2* v) { D3DXVec2TransformCoord(o, v, pM); });
}

D3DXVECTOR2* WINAPI D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n) {
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR2* o, const D3DXVECTOR2* v) { D3DXVec2TransformNormal(o, v, pM); });
}

// ---------------------------------------------------------------------------
// 3-D
// ---------------------------------------------------------------------------
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  // Squared components that underflow can also make the length zero, and such a vector takes the
  // zero branch too.
  const float length = D3DXVec3Length(pV);
  if (length == 0.0f) {
    pOut->x = pOut->y = pOut->z = 0.0f;
  } else {
    pOut->x = pV->x / length;
    pOut->y = pV->y / length;
    pOut->z = pV->z / length;
  }
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1,
                                    const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, FLOAT s) {
  // The same weights apply as in the 2-D version, with z added as a third independent curve.
  const HermiteWeights h = Hermite(s);
  const float x = h.v1 * pV1->x + h.t1 * pT1->x + h.v2 * pV2->x + h.t2 * pT2->x;
  const float y = h.v1 * pV1->y + h.t1 * pT1->y + h.v2 * pV2->y + h.t2 * pT2->y;
  const float z = h.v1 * pV1->z + h.t1 * pT1->z + h.v2 * pV2->z + h.t2 * pT2->z;
  pOut->x = x;
  pOut->y = y;
  pOut->z = z;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1,
                                       const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, FLOAT s) {
  // Each coordinate is its own one-dimensional spline, so the results are held in locals until all
  // four inputs have been read.
  const float x = CatmullRom(pV0->x, pV1->x, pV2->x, pV3->x, s);
  const float y = CatmullRom(pV0->y, pV1->y, pV2->y, pV3->y, s);
  const float z = CatmullRom(pV0->z, pV1->z, pV2->z, pV3->z, s);
  pOut->x = x;
  pOut->y = y;
  pOut->z = z;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                        const D3DXVECTOR3* pV3, FLOAT f, FLOAT g) {
  // f and g are the weights of V2 and V3, and V1 receives the remainder. With f = 0.25 and g =
  // 0.25, V1 counts for 0.5.
  const float x = pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x);
  const float y = pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y);
  const float z = pV1->z + f * (pV2->z - pV1->z) + g * (pV3->z - pV1->z);
  pOut->x = x;
  pOut->y = y;
  pOut->z = z;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  // The copy keeps the rows consistent when pOut and pV share memory.
  const float x = pV->x, y = pV->y, z = pV->z;
  // The vector is taken as (x, y, z, 1), so the fourth row is added unscaled. Callers that want a
  // point must divide by w themselves or use D3DXVec3TransformCoord.
  pOut->x = x * pM->_11 + y * pM->_21 + z * pM->_31 + pM->_41;
  pOut->y = x * pM->_12 + y * pM->_22 + z * pM->_32 + pM->_42;
  pOut->z = x * pM->_13 + y * pM->_23 + z * pM->_33 + pM->_43;
  pOut->w = x * pM->_14 + y * pM->_24 + z * pM->_34 + pM->_44;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 t;
  D3DXVec3Transform(&t, pV, pM);
  // The divide turns the homogeneous result back into a point. If w is 2, for example, (4, 6, 2)
  // becomes (2, 3, 1).
  pOut->x = t.x / t.w;
  pOut->y = t.y / t.w;
  pOut->z = t.z / t.w;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const float x = pV->x, y = pV->y, z = pV->z;
  // w counts as 0, so the fourth row is ignored and a pure translation leaves the vector
  // unchanged.
  pOut->x = x * pM->_11 + y * pM->_21 + z * pM->_31;
  pOut->y = x * pM->_12 + y * pM->_22 + z * pM->_32;
  pOut->z = x * pM->_13 + y * pM->_23 + z * pM->_33;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n) {
  // A result is 16 bytes and an input 12, so using one buffer for both needs a shared stride of at
  // least 16; at a stride of 12, result 0 would spill into the x of input 1.
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR4* o, const D3DXVECTOR3* v) { D3DXVec3Transform(o, v, pM); });
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n) {
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR3* o, const D3DXVECTOR3* v) { D3DXVec3TransformCoord(o, v, pM); });
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n) {
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR3* o, const D3DXVECTOR3* v) { D3DXVec3TransformNormal(o, v, pM); });
}

// Object space to the viewport: world, view and projection (each optional),
// the divide by w, then the viewport's scale and offset.
D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                    const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                    const D3DXMATRIX* pWorld) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // Vectors are rows, so the matrix applied first stands leftmost: the product is world * view *
  // projection. Changing the order of these three steps changes the result. A null matrix is
  // skipped and so acts as the identity.
  if (pWorld) D3DXMatrixMultiply(&m, &m, pWorld);
  if (pView) D3DXMatrixMultiply(&m, &m, pView);
  if (pProjection) D3DXMatrixMultiply(&m, &m, pProjection);
  D3DXVECTOR3 v;
  D3DXVec3TransformCoord(&v, pV, &m);
  if (pViewport) {
    // Maps x from -1..1 to X..X + Width. With X = 0 and Width = 640, x = 0.5 becomes 1.5 * 640 / 2
    // = 480.
    v.x = pViewport->X + (1.0f + v.x) * pViewport->Width / 2.0f;
    // y is flipped because clip space points up and the viewport down: y = 1 lands on the top edge
    // Y and y = -1 on Y + Height.
    v.y = pViewport->Y + (1.0f - v.y) * pViewport->Height / 2.0f;
    // Depth 0..1 is stretched over MinZ..MaxZ. Without a viewport the divided coordinates are
    // returned as they are.
    v.z = pViewport->MinZ + v.z * (pViewport->MaxZ - pViewport->MinZ);
  }
  *pOut = v;
  return pOut;
}

// The inverse of D3DXVec3Project. Returns null when the combined matrix has
// no inverse.
D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                      const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                      const D3DXMATRIX* pWorld) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // The product is built in the same order as in D3DXVec3Project and inverted as a whole, so both
  // functions must keep agreeing on it.
  if (pWorld) D3DXMatrixMultiply(&m, &m, pWorld);
  if (pView) D3DXMatrixMultiply(&m, &m, pView);
  if (pProjection) D3DXMatrixMultiply(&m, &m, pProjection);
  // The inverse is checked before pOut is written, so a singular product leaves the output as it
  // was.
  if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
  D3DXVECTOR3 v = *pV;
  if (pViewport) {
    // Undoes the viewport mapping before the matrix step, the reverse of the order used when
    // projecting. With X = 0 and Width = 640, x = 480 becomes 2 * 480 / 640 - 1 = 0.5. Width,
    // Height and the MinZ..MaxZ span must all be nonzero.
    v.x = 2.0f * (v.x - pViewport->X) / pViewport->Width - 1.0f;
    v.y = 1.0f - 2.0f * (v.y - pViewport->Y) / pViewport->Height;
    v.z = (v.z - pViewport->MinZ) / (pViewport->MaxZ - pViewport->MinZ);
  }
  // The divide by w here also reverses the projection's own divide: the inverse yields the
  // original point scaled by 1 / w together with that scale as its fourth component.
  D3DXVec3TransformCoord(pOut, &v, &m);
  return pOut;
}

// ---------------------------------------------------------------------------
// 4-D
// ---------------------------------------------------------------------------
// The vector orthogonal to the three inputs (the 4-D analogue of the cross
// product): the cofactors of the 4x4 determinant with the inputs as rows.
D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                  const D3DXVECTOR4* pV3) {
  // a to f are the six 2x2 minors of rows pV2 and pV3, for the column pairs xy, xz, xw, yz, yw and
  // zw. Each is used in two of the four results, which saves recomputing them.
  const float a = pV2->x * pV3->y - pV2->y * pV3->x;
  const float b = pV2->x * pV3->z - pV2->z * pV3->x;
  const float c = pV2->x * pV3->w - pV2->w * pV3->x;
  const float d = pV2->y * pV3->z - pV2->z * pV3->y;
  const float e = pV2->y * pV3->w - pV2->w * pV3->y;
  const float f = pV2->z * pV3->w - pV2->w * pV3->z;
  D3DXVECTOR4 out;
  // Expands along pV1 with the signs +, -, +, -. The unit vectors x, y and z as inputs give d = 1
  // and the other minors 0, so the result is (0, 0, 0, -1). Linearly dependent inputs give zero,
  // apart from rounding.
  out.x = pV1->y * f - pV1->z * e + pV1->w * d;
  out.y = -(pV1->x * f - pV1->z * c + pV1->w * b);
  out.z = pV1->x * e - pV1->y * c + pV1->w * a;
  out.w = -(pV1->x * d - pV1->y * b + pV1->z * a);
  *pOut = out;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV) {
  // w takes part in the length and is scaled like the rest, so this is not a divide by w.
  const float length = D3DXVec4Length(pV);
  if (length == 0.0f) {
    pOut->x = pOut->y = pOut->z = pOut->w = 0.0f;
  } else {
    pOut->x = pV->x / length;
    pOut->y = pV->y / length;
    pOut->z = pV->z / length;
    pOut->w = pV->w / length;
  }
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1,
                                    const D3DXVECTOR4* pV2, const D3DXVECTOR4* pT2, FLOAT s) {
  const HermiteWeights h = Hermite(s);
  // Results gather in a local and are copied at the end, which keeps the inputs intact if pOut is
  // one of them.
  D3DXVECTOR4 out;
  out.x = h.v1 * pV1->x + h.t1 * pT1->x + h.v2 * pV2->x + h.t2 * pT2->x;
  out.y = h.v1 * pV1->y + h.t1 * pT1->y + h.v2 * pV2->y + h.t2 * pT2->y;
  out.z = h.v1 * pV1->z + h.t1 * pT1->z + h.v2 * pV2->z + h.t2 * pT2->z;
  out.w = h.v1 * pV1->w + h.t1 * pT1->w + h.v2 * pV2->w + h.t2 * pT2->w;
  *pOut = out;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1,
                                       const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, FLOAT s) {
  D3DXVECTOR4 out;
  // w is interpolated by the same spline as the other components; no perspective divide follows.
  out.x = CatmullRom(pV0->x, pV1->x, pV2->x, pV3->x, s);
  out.y = CatmullRom(pV0->y, pV1->y, pV2->y, pV3->y, s);
  out.z = CatmullRom(pV0->z, pV1->z, pV2->z, pV3->z, s);
  out.w = CatmullRom(pV0->w, pV1->w, pV2->w, pV3->w, s);
  *pOut = out;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                        const D3DXVECTOR4* pV3, FLOAT f, FLOAT g) {
  D3DXVECTOR4 out;
  // The formula of the 2-D and 3-D versions, with w blended by the same weights.
  out.x = pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x);
  out.y = pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y);
  out.z = pV1->z + f * (pV2->z - pV1->z) + g * (pV3->z - pV1->z);
  out.w = pV1->w + f * (pV2->w - pV1->w) + g * (pV3->w - pV1->w);
  *pOut = out;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
  // All four inputs are saved before the first write, as a transform in place would otherwise mix
  // old and new components.
  const float x = pV->x, y = pV->y, z = pV->z, w = pV->w;
  // Here the vector's own w scales the translation row: w = 1 moves it as a point and w = 0 leaves
  // it unmoved as a direction.
  pOut->x = x * pM->_11 + y * pM->_21 + z * pM->_31 + w * pM->_41;
  pOut->y = x * pM->_12 + y * pM->_22 + z * pM->_32 + w * pM->_42;
  pOut->z = x * pM->_13 + y * pM->_23 + z * pM->_33 + w * pM->_43;
  pOut->w = x * pM->_14 + y * pM->_24 + z * pM->_34 + w * pM->_44;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n) {
  // Source and result are both 16 bytes, so equal strides allow the array to be transformed in
  // place.
  return TransformArray(pOut, OutStride, pV, VStride, n,
                        [pM](D3DXVECTOR4* o, const D3DXVECTOR4* v) { D3DXVec4Transform(o, v, pM); });
}

}  // extern "C"
