/*
 * Checks the D3DX quaternion functions mainly by comparing them with rotations built another way,
 * as matrices or from an axis and an angle. Two helpers carry most of it: one builds a quaternion
 * from an axis and an angle, the other compares two quaternions as rotations. The interpolation
 * tests keep to one axis where they can, because there the expected result is simply an angle that
 * changes evenly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <d3dx9math.h>

#include "math_test_util.h"

namespace {

// The axis may have any length but zero, since the rotation function normalises it; the cases
// below include one of length 3.
D3DXQUATERNION AxisAngle(float x, float y, float z, float angle) {
  D3DXVECTOR3 axis(x, y, z);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &axis, angle);
  return q;
}

// q and -q are the same rotation.
void ExpectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float tol = 1e-5f) {
  // A negative dot product means the two lie on opposite sides, so one is flipped before the
  // components are compared.
  const float sign = D3DXQuaternionDot(&a, &b) < 0 ? -1.0f : 1.0f;
  EXPECT_QUAT_NEAR(a, sign * b.x, sign * b.y, sign * b.z, sign * b.w, tol);
}

TEST(Quaternion, RotationAxisAndMatrixAgree) {
  const float cases[][4] = {{1, 0, 0, 0.7f}, {0, 3, 0, -1.2f}, {1, 2, 3, 2.5f}, {-1, 0.5f, 0.2f, 3.1f}, {0, 0, 1, 0}};
  for (const auto& c : cases) {
    D3DXQUATERNION q = AxisAngle(c[0], c[1], c[2], c[3]);
    EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-6);
    D3DXMATRIX fromQuat, fromAxis;
    D3DXMatrixRotationQuaternion(&fromQuat, &q);
    D3DXVECTOR3 axis(c[0], c[1], c[2]);
    D3DXMatrixRotationAxis(&fromAxis, &axis, c[3]);
    EXPECT_TRUE(MatrixNear(fromQuat, RowsOf(fromAxis)));
    // And back from the matrix (every branch of the extraction is reached by these cases).
    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &fromAxis);
    ExpectSameRotation(back, q);

    D3DXVECTOR3 outAxis;
    FLOAT outAngle;
    D3DXQuaternionToAxisAngle(&q, &outAxis, &outAngle);
    // The angle is twice the arc cosine of w, and cos(-0.6) equals cos(0.6). A rotation by -1.2
    // therefore reads back as 1.2, with its sign carried by the axis instead.
    EXPECT_NEAR(outAngle, std::fabs(c[3]) < 1e-6f ? 0.0f : c[3] < 0 ? -c[3] : c[3], 1e-5);
  }
}

TEST(Quaternion, MultiplyIsTheFirstRotationThenTheSecond) {
  D3DXQUATERNION a = AxisAngle(1, 0, 0, 0.5f), b = AxisAngle(0, 1, 1, -1.3f), ab;
  D3DXQuaternionMultiply(&ab, &a, &b);
  D3DXMATRIX ma, mb, mab;
  D3DXMatrixRotationQuaternion(&ma, &a);
  D3DXMatrixRotationQuaternion(&mb, &b);
  D3DXMatrixRotationQuaternion(&mab, &ab);
  // The first argument is the rotation applied first, in line with the matrix product for row
  // vectors.
  EXPECT_TRUE(MatrixNear(mab, RowsOf(ma * mb)));
  EXPECT_EQ(a * b, ab);
  D3DXQUATERNION alias = a;
  D3DXQuaternionMultiply(&alias, &alias, &b);
  EXPECT_EQ(alias, ab);

  // Yaw, pitch and roll as quaternions give the matrix' rotation.
  D3DXQUATERNION ypr;
  D3DXQuaternionRotationYawPitchRoll(&ypr, 0.3f, -1.1f, 2.0f);
  D3DXMATRIX fromQ, direct;
  D3DXMatrixRotationQuaternion(&fromQ, &ypr);
  D3DXMatrixRotationYawPitchRoll(&direct, 0.3f, -1.1f, 2.0f);
  EXPECT_TRUE(MatrixNear(fromQ, RowsOf(direct)));
}

TEST(Quaternion, ConjugateInverseNormalizeLnExp) {
  D3DXQUATERNION q(1, -2, 3, 4), out;
  D3DXQuaternionConjugate(&out, &q);
  EXPECT_EQ(out, D3DXQUATERNION(-1, 2, -3, 4));
  D3DXQuaternionInverse(&out, &q);
  // The squared length is 1 + 4 + 9 + 16 = 30. The inverse is the conjugate divided by that, so a
  // quaternion that is not unit still multiplies back to the identity.
  D3DXQUATERNION product = q * out;
  EXPECT_QUAT_NEAR(product, 0, 0, 0, 1, 1e-6);
  D3DXQuaternionNormalize(&out, &q);
  EXPECT_NEAR(D3DXQuaternionLength(&out), 1.0f, 1e-6);
  D3DXQUATERNION zero(0, 0, 0, 0);
  // Zero has no direction and no inverse; both functions return zero instead of dividing by its
  // length.
  EXPECT_EQ(*D3DXQuaternionNormalize(&out, &zero), zero);
  EXPECT_EQ(*D3DXQuaternionInverse(&out, &zero), zero);

  D3DXQUATERNION id;
  D3DXQuaternionIdentity(&id);
  EXPECT_TRUE(D3DXQuaternionIsIdentity(&id));
  EXPECT_EQ(*D3DXQuaternionLn(&out, &id), zero);

  D3DXQUATERNION unit = AxisAngle(1, 2, 2, 1.2f), ln, back;
  D3DXQuaternionLn(&ln, &unit);
  // The axis (1, 2, 2) has length 3 and half the angle is 0.6, which gives (0.2, 0.4, 0.4) and a
  // zero w.
  EXPECT_QUAT_NEAR(ln, 0.6f / 3, 1.2f / 3, 1.2f / 3, 0, 1e-6);  // half the angle along the unit axis
  D3DXQuaternionExp(&back, &ln);
  EXPECT_QUAT_NEAR(back, unit.x, unit.y, unit.z, unit.w, 1e-6);
}

TEST(Quaternion, SlerpSquadAndBarycentric) {
  D3DXQUATERNION a = AxisAngle(0, 1, 0, 0.2f), b = AxisAngle(0, 1, 0, 1.4f), out;
  const float ts[] = {0.0f, 0.25f, 0.5f, 1.0f};
  for (float t : ts) {
    D3DXQuaternionSlerp(&out, &a, &b, t);
    // Both ends turn about y, so the angle runs evenly from 0.2 to 1.4; at t = 0.25 it is 0.5.
    D3DXQUATERNION expected = AxisAngle(0, 1, 0, 0.2f + t * 1.2f);
    ExpectSameRotation(out, expected);
  }
  // The shorter arc: -b is the same rotation, and slerp takes the same path.
  D3DXQUATERNION negB = -b;
  D3DXQuaternionSlerp(&out, &a, &negB, 0.5f);
  ExpectSameRotation(out, AxisAngle(0, 1, 0, 0.8f));
  // Nearly equal inputs do not divide by a vanishing sine.
  D3DXQuaternionSlerp(&out, &a, &a, 0.3f);
  ExpectSameRotation(out, a);

  // Squad through evenly spaced rotations about one axis is the uniform rotation.
  D3DXQUATERNION q[4];
  // The angles are 0, 0.3, 0.6 and 0.9. Squad runs between the middle two, and the outer ones only
  // shape the control points.
  for (int i = 0; i < 4; ++i) q[i] = AxisAngle(0, 0, 1, 0.3f * i);
  D3DXQUATERNION qa, qb, qc;
  D3DXQuaternionSquadSetup(&qa, &qb, &qc, &q[0], &q[1], &q[2], &q[3]);
  // The setup may return the end point negated to keep to the shorter arc, so it is compared as a
  // rotation.
  ExpectSameRotation(qc, q[2]);
  for (float t : ts) {
    D3DXQuaternionSquad(&out, &q[1], &qa, &qb, &qc, t);
    ExpectSameRotation(out, AxisAngle(0, 0, 1, 0.3f + 0.3f * t), 1e-4f);
  }

  D3DXQUATERNION c = AxisAngle(1, 0, 0, 0.9f);
  D3DXQuaternionBaryCentric(&out, &a, &b, &c, 0, 0);
  // Weights of zero must give the first quaternion exactly, although their sum, by which the
  // formula divides, is zero.
  EXPECT_EQ(out, a);
  D3DXQuaternionBaryCentric(&out, &a, &b, &c, 1, 0);
  ExpectSameRotation(out, b);
  D3DXQuaternionBaryCentric(&out, &a, &b, &c, 0, 1);
  ExpectSameRotation(out, c);
}

}  // namespace
