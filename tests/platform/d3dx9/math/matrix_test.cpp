/*
 * Checks the D3DX matrix functions against reference matrices worked out in double precision from
 * the formulas, and against points whose images are known. The helpers at the top build the
 * expected view matrices, and the tables feed the same camera and projection inputs to the
 * left-handed and right-handed variants. Later tests build composite matrices from elementary
 * ones. Throughout, vectors are rows multiplied from the left, so in a product the leftmost matrix
 * acts first and a translation sits in the fourth row. The last test drives a matrix stack object
 * through its whole life, up to its final release.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <d3dx9math.h>
#include <vector>

#include "math_test_util.h"

namespace {

// Double-precision vector for the expected values, kept apart from the float types under test so
// that their rounding does not enter the reference.
struct Vec {
  double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands sets the sign: Cross of (0,1,0) and (0,0,1) is (1,0,0), and swapping
// them gives (-1,0,0).
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The argument must not have zero length, since the components are divided by it.
Vec Normal(Vec a) {
  double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// The documented view matrix: rows of the axes' components, then the
// negated dot products with the eye.
Rows ViewRows(Vec eye, Vec zaxis, Vec up) {
  Vec xaxis = Normal(Cross(up, zaxis));
  // Needs no normalising: it is the cross product of two perpendicular unit vectors.
  Vec yaxis = Cross(zaxis, xaxis);
  return {{{xaxis.x, yaxis.x, zaxis.x, 0},
           {xaxis.y, yaxis.y, zaxis.y, 0},
           {xaxis.z, yaxis.z, zaxis.z, 0},
           {-Dot(xaxis, eye), -Dot(yaxis, eye), -Dot(zaxis, eye), 1}}};
}

// The eye must differ from the target, because their difference is normalised.
struct LookAtCase {
  Vec eye, at, up;
};

// The first entries look straight or almost straight down +z, the next two are oblique, and one of
// those has an `up` that is neither of unit length nor perpendicular to the view.
const LookAtCase kLookAtCases[] = {
    {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}},
    {{0, 0, -13}, {0, 0.3, 0}, {0, 1, 0}},
    {{3, 4, 5}, {-1, 2, 0.5}, {0, 1, 0}},
    {{10, -2, 7}, {0, 0, 0}, {0.2, 0.9, 0.1}},
    {{0, 0, 13}, {0, 0.3, 0}, {0, 1, 0}},  // eye behind the target
};

// Narrows to the float type the library takes; the expected matrices are still computed from the
// original doubles.
D3DXVECTOR3 V(Vec v) { return D3DXVECTOR3((float)v.x, (float)v.y, (float)v.z); }

TEST(MatrixView, LookAtLhAndRhFollowTheDocumentedAxes) {
  for (const LookAtCase& c : kLookAtCases) {
    D3DXVECTOR3 eye = V(c.eye), at = V(c.at), up = V(c.up);
    D3DXMATRIX lh, rh;
    EXPECT_EQ(D3DXMatrixLookAtLH(&lh, &eye, &at, &up), &lh);
    EXPECT_EQ(D3DXMatrixLookAtRH(&rh, &eye, &at, &up), &rh);
    // The two conventions differ only in the direction of zaxis: from eye to target for LH, from
    // target to eye for RH.
    EXPECT_TRUE(MatrixNear(lh, ViewRows(c.eye, Normal(Sub(c.at, c.eye)), c.up)));
    EXPECT_TRUE(MatrixNear(rh, ViewRows(c.eye, Normal(Sub(c.eye, c.at)), c.up)));

    // The eye goes to the origin and the target onto the +z (LH) or -z (RH) axis.
    D3DXVECTOR3 e, t;
    D3DXVec3TransformCoord(&e, &eye, &lh);
    EXPECT_VEC3_NEAR(e, 0, 0, 0, 1e-4);
    D3DXVec3TransformCoord(&t, &at, &lh);
    EXPECT_NEAR(t.x, 0, 1e-4);
    EXPECT_NEAR(t.y, 0, 1e-4);
    // For the first case the target lands at z = 5 here and at z = -5 in the RH matrix.
    EXPECT_GT(t.z, 0);
    D3DXVec3TransformCoord(&e, &eye, &rh);
    EXPECT_VEC3_NEAR(e, 0, 0, 0, 1e-4);
    D3DXVec3TransformCoord(&t, &at, &rh);
    EXPECT_LT(t.z, 0);
  }
}

// zn and zf must differ, because the formulas divide by their difference.
struct ProjectionCase {
  double a, b, zn, zf;  // (fovy, aspect) or (w, h)
};

const ProjectionCase kProjectionCases[] = {
    {M_PI / 4, 1.0, 1.0, 100.0}, {M_PI / 4, 512.0 / 384.0, 1.0, 100.0}, {1.2, 0.75, 0.1, 1000.0}, {0.5, 2.0, 5.0, 6.0}};

TEST(MatrixProjection, PerspectiveFovFollowsTheDocumentedFormula) {
  for (const ProjectionCase& c : kProjectionCases) {
    // The vertical angle fixes yScale, and the aspect ratio divides it to give xScale. With an
    // angle of pi/4, yScale is 1 / tan(pi/8), about 2.414.
    const double yScale = 1.0 / std::tan(c.a / 2), xScale = yScale / c.b;
    D3DXMATRIX lh, rh;
    D3DXMatrixPerspectiveFovLH(&lh, (float)c.a, (float)c.b, (float)c.zn, (float)c.zf);
    D3DXMatrixPerspectiveFovRH(&rh, (float)c.a, (float)c.b, (float)c.zn, (float)c.zf);
    EXPECT_TRUE(MatrixNear(lh, {{{xScale, 0, 0, 0},
                                 {0, yScale, 0, 0},
                                 {0, 0, c.zf / (c.zf - c.zn), 1},
                                 {0, 0, -c.zn * c.zf / (c.zf - c.zn), 0}}}));
    // The fourth column holds -1, so w becomes -z and points in front of the viewer have negative
    // z. With planes 5 and 6 the entries are -6 and -30: z = -5 gives (30 - 30) / 5 = 0.
    EXPECT_TRUE(MatrixNear(rh, {{{xScale, 0, 0, 0},
                                 {0, yScale, 0, 0},
                                 {0, 0, c.zf / (c.zn - c.zf), -1},
                                 {0, 0, c.zn * c.zf / (c.zn - c.zf), 0}}}));
    // Near and far planes map to depth 0 and 1.
    D3DXVECTOR3 nearPt(0, 0, (float)c.zn), farPt(0, 0, (float)c.zf), out;
    // The function divides by w, which equals z for the LH matrix, and returns its output pointer.
    // With planes 5 and 6, z = 5 gives (30 - 30) / 5 = 0 and z = 6 gives (36 - 30) / 6 = 1.
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &nearPt, &lh)->z, 0.0, 1e-5);
    EXPECT_NEAR(D3DXVec3TransformCoord(&out, &farPt, &lh)->z, 1.0, 1e-5);
  }
}

TEST(MatrixProjection, PerspectiveAndOrthoFollowTheDocumentedFormulas) {
  for (const ProjectionCase& c : kProjectionCases) {
    // Reuses the table's first two numbers as the source of a width and a height; they are no
    // longer an angle and a ratio here.
    const double w = c.a * 3, h = c.b * 2, n = c.zn, f = c.zf;
    D3DXMATRIX m;
    D3DXMatrixPerspectiveLH(&m, (float)w, (float)h, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 * n / w, 0, 0, 0}, {0, 2 * n / h, 0, 0}, {0, 0, f / (f - n), 1}, {0, 0, n * f / (n - f), 0}}}));
    D3DXMatrixPerspectiveRH(&m, (float)w, (float)h, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 * n / w, 0, 0, 0}, {0, 2 * n / h, 0, 0}, {0, 0, f / (n - f), -1}, {0, 0, n * f / (n - f), 0}}}));
    // Orthographic matrices keep w at 1, so depth is linear: with planes 5 and 6 the entries are 1
    // and -5, which take z = 5 to 0 and z = 6 to 1.
    D3DXMatrixOrthoLH(&m, (float)w, (float)h, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 / w, 0, 0, 0}, {0, 2 / h, 0, 0}, {0, 0, 1 / (f - n), 0}, {0, 0, n / (n - f), 1}}}));
    D3DXMatrixOrthoRH(&m, (float)w, (float)h, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 / w, 0, 0, 0}, {0, 2 / h, 0, 0}, {0, 0, 1 / (n - f), 0}, {0, 0, n / (n - f), 1}}}));

    // The bounds are lopsided on purpose of the formulas: in no case do l + r or t + b cancel, so
    // the off-centre terms are non-zero. The third case gives l = -1.2 and r = 1.5, hence (l + r)
    // / (l - r) = 0.3 / -2.7.
    const double l = -c.a, r = c.b * 2, b = -1.5, t = c.a;
    D3DXMatrixOrthoOffCenterLH(&m, (float)l, (float)r, (float)b, (float)t, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 / (r - l), 0, 0, 0},
                                {0, 2 / (t - b), 0, 0},
                                {0, 0, 1 / (f - n), 0},
                                {(l + r) / (l - r), (t + b) / (b - t), n / (n - f), 1}}}));
    D3DXMatrixOrthoOffCenterRH(&m, (float)l, (float)r, (float)b, (float)t, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 / (r - l), 0, 0, 0},
                                {0, 2 / (t - b), 0, 0},
                                {0, 0, 1 / (n - f), 0},
                                {(l + r) / (l - r), (t + b) / (b - t), n / (n - f), 1}}}));
    // The off-centre terms sit in the third row here, not the fourth as in the orthographic form,
    // so that they are multiplied by z and survive the division by w.
    D3DXMatrixPerspectiveOffCenterLH(&m, (float)l, (float)r, (float)b, (float)t, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 * n / (r - l), 0, 0, 0},
                                {0, 2 * n / (t - b), 0, 0},
                                {(l + r) / (l - r), (t + b) / (b - t), f / (f - n), 1},
                                {0, 0, n * f / (n - f), 0}}}));
    // Because w is -z in this form, the off-centre terms have the opposite sign to the LH ones.
    D3DXMatrixPerspectiveOffCenterRH(&m, (float)l, (float)r, (float)b, (float)t, (float)n, (float)f);
    EXPECT_TRUE(MatrixNear(m, {{{2 * n / (r - l), 0, 0, 0},
                                {0, 2 * n / (t - b), 0, 0},
                                {(l + r) / (r - l), (t + b) / (t - b), f / (n - f), -1},
                                {0, 0, n * f / (n - f), 0}}}));
  }
}

TEST(MatrixBasics, IdentityMultiplyTransposeAndAliasing) {
  D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX b(2, 0, 1, 0, -1, 3, 0, 2, 0.5f, 1, 1, -1, 4, 0, 2, 1);
  D3DXMATRIX id, out;
  D3DXMatrixIdentity(&id);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
  EXPECT_FALSE(D3DXMatrixIsIdentity(&a));

  // Starts from zeros, as the loop below accumulates. The first element is 1*2 + 2*(-1) + 3*0.5 +
  // 4*4 = 17.5.
  Rows expected{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) expected[r][c] += (double)a.m[r][k] * b.m[k][c];
  EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&out, &a, &b), expected));
  EXPECT_TRUE(MatrixNear(a * b, expected));
  // Works on a copy, because a and b are needed unchanged by the checks that follow.
  D3DXMATRIX alias = a;
  EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&alias, &alias, &b), expected));  // out is the first input
  alias = b;
  EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&alias, &a, &alias), expected));  // out is the second input
  D3DXMATRIX self = a;
  self *= b;
  EXPECT_TRUE(MatrixNear(self, expected));

  D3DXMatrixMultiplyTranspose(&out, &a, &b);
  // The indices are swapped because the function returns the transpose of the product a * b.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.m[r][c], expected[c][r], 1e-4);

  D3DXMatrixTranspose(&out, &a);
  // Element (0,1) of a is 2 and element (3,0) is 13, so these two spots tell a transpose from a
  // plain copy.
  EXPECT_EQ(out(1, 0), 2.0f);
  EXPECT_EQ(out(0, 3), 13.0f);
  // From here on a holds its own transpose. The comparison can be exact, since transposing only
  // moves values.
  D3DXMatrixTranspose(&a, &a);
  EXPECT_EQ(a, out);

  // Scaling by powers of two and adding zeros and ones are exact in float, so these checks need no
  // tolerance.
  EXPECT_EQ(id * 2.0f, 2.0f * id);
  EXPECT_EQ((id * 2.0f)(2, 2), 2.0f);
  EXPECT_EQ((id + id - id), id);
  EXPECT_EQ((-id)(3, 3), -1.0f);
  EXPECT_EQ((id / 4.0f)(0, 0), 0.25f);
}

TEST(MatrixBasics, InverseAndDeterminant) {
  struct Case {
    D3DXMATRIX m;
    double det;
  };
  D3DXMATRIX rot, trans, scale, combo;
  D3DXMatrixRotationYawPitchRoll(&rot, 0.3f, -1.1f, 2.0f);
  D3DXMatrixTranslation(&trans, 4, -5, 6);
  D3DXMatrixScaling(&scale, 2, 3, 0.5f);
  // The determinant is the product of the factors' determinants: 2 * 3 * 0.5 = 3 from the scale,
  // and 1 each from the rotation and the translation.
  combo = scale * rot * trans;
  // For the third matrix, subtracting twice the first row from the last leaves (0,0,0,1), and the
  // remaining 3x3 block gives 2*3 + 1*(-1 - 1.5) = 3.5. The fourth has a zero in its top left
  // corner, so an elimination without row exchanges would divide by zero.
  const Case cases[] = {
      {rot, 1.0},
      {combo, 3.0},
      {D3DXMATRIX(2, 0, 1, 0, -1, 3, 0, 2, 0.5f, 1, 1, -1, 4, 0, 2, 1), 3.5},
      {D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0), 1.0},     // two row swaps
  };
  for (const Case& c : cases) {
    D3DXMATRIX inv;
    // A value that none of the cases expects, so a determinant that is not written shows up.
    FLOAT det = -99;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &c.m), &inv);
    EXPECT_NEAR(det, D3DXMatrixDeterminant(&c.m), 1e-4);
    EXPECT_NEAR(det, c.det, 1e-4);
    EXPECT_TRUE(MatrixNear(c.m * inv, IdentityRows(), 1e-5));
    EXPECT_TRUE(MatrixNear(inv * c.m, IdentityRows(), 1e-5));
  }
  // A singular matrix: null, the output untouched, the determinant still reported.
  D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0);
  D3DXMATRIX out(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7), before = out;
  FLOAT det = -1;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(out, before);
  // In place, without a determinant.
  D3DXMATRIX m = combo;
  ASSERT_EQ(D3DXMatrixInverse(&m, nullptr, &m), &m);
  EXPECT_TRUE(MatrixNear(m * combo, IdentityRows(), 1e-5));
}

TEST(MatrixTransforms, ElementaryMatricesFollowTheDocumentedLayout) {
  // Covers no rotation, a quarter turn and angles of both signs; a negative angle flips the sine
  // but not the cosine.
  const float angles[] = {0.0f, 0.5f, -0.5f, 1.5707964f, 3.0f, -2.2f};
  for (float a : angles) {
    const double s = std::sin((double)a), c = std::cos((double)a);
    D3DXMATRIX m;
    EXPECT_TRUE(MatrixNear(*D3DXMatrixRotationX(&m, a), {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}}));
    EXPECT_TRUE(MatrixNear(*D3DXMatrixRotationY(&m, a), {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}}));
    EXPECT_TRUE(MatrixNear(*D3DXMatrixRotationZ(&m, a), {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));

    // The axis form agrees with the three named axes, whatever the axis' length.
    D3DXMATRIX byAxis, named;
    // The lengths 2, 0.5 and 3 differ from 1, so the comparison holds only if the axis is
    // normalised.
    const D3DXVECTOR3 axes[] = {D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(0, 0.5f, 0), D3DXVECTOR3(0, 0, 3)};
    D3DXMatrixRotationAxis(&byAxis, &axes[0], a);
    EXPECT_TRUE(MatrixNear(byAxis, RowsOf(*D3DXMatrixRotationX(&named, a))));
    D3DXMatrixRotationAxis(&byAxis, &axes[1], a);
    EXPECT_TRUE(MatrixNear(byAxis, RowsOf(*D3DXMatrixRotationY(&named, a))));
    D3DXMatrixRotationAxis(&byAxis, &axes[2], a);
    EXPECT_TRUE(MatrixNear(byAxis, RowsOf(*D3DXMatrixRotationZ(&named, a))));
  }
  D3DXMATRIX m;
  EXPECT_TRUE(MatrixNear(*D3DXMatrixTranslation(&m, 1, -2, 3), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, -2, 3, 1}}}));
  EXPECT_TRUE(MatrixNear(*D3DXMatrixScaling(&m, 2, 3, 4), {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}));

  // Left-handed rotations: +90 degrees about x takes y to z, about y takes z to x, about z takes x to y.
  D3DXVECTOR3 out, y(0, 1, 0), z(0, 0, 1), x(1, 0, 0);
  // The rotation is written into m while the arguments are evaluated, and the returned pointer is
  // then used for the transform.
  D3DXVec3TransformNormal(&out, &y, D3DXMatrixRotationX(&m, D3DX_PI / 2));
  EXPECT_VEC3_NEAR(out, 0, 0, 1, 1e-6);
  D3DXVec3TransformNormal(&out, &z, D3DXMatrixRotationY(&m, D3DX_PI / 2));
  EXPECT_VEC3_NEAR(out, 1, 0, 0, 1e-6);
  D3DXVec3TransformNormal(&out, &x, D3DXMatrixRotationZ(&m, D3DX_PI / 2));
  EXPECT_VEC3_NEAR(out, 0, 1, 0, 1e-6);
}

TEST(MatrixTransforms, YawPitchRollIsRollThenPitchThenYaw) {
  // Each triple is in the order of the function's arguments: yaw about y, pitch about x, roll
  // about z.
  const float triples[][3] = {{0.3f, -1.1f, 2.0f}, {0, 0, 0}, {1.5f, 0.2f, -0.7f}, {-3.0f, 1.4f, 0.1f}};
  for (const auto& t : triples) {
    D3DXMATRIX ypr, yaw, pitch, roll;
    D3DXMatrixRotationYawPitchRoll(&ypr, t[0], t[1], t[2]);
    D3DXMatrixRotationY(&yaw, t[0]);
    D3DXMatrixRotationX(&pitch, t[1]);
    D3DXMatrixRotationZ(&roll, t[2]);
    // The leftmost matrix acts first on a row vector, so this product rolls, then pitches, then
    // yaws, the reverse of the argument order.
    EXPECT_TRUE(MatrixNear(ypr, RowsOf(roll * pitch * yaw)));
  }
}

TEST(MatrixTransforms, TransformationComposesScaleRotationAndTranslation) {
  // sc and rc are the centres of scaling and rotation, s the scale factors and t the final move.
  // The three scale factors differ, so the scaling rotation sr affects the result.
  D3DXVECTOR3 sc(1, 2, 3), s(2, 3, 4), rc(-1, 0, 1), t(5, 6, 7);
  D3DXQUATERNION sr, r;
  D3DXVECTOR3 axis1(1, 1, 0), axis2(0, 1, 1);
  D3DXQuaternionRotationAxis(&sr, &axis1, 0.4f);
  D3DXQuaternionRotationAxis(&r, &axis2, -1.2f);
  D3DXMATRIX m, msc, msr, ms, mrc, mr, mt;
  D3DXMatrixTransformation(&m, &sc, &sr, &s, &rc, &r, &t);
  D3DXMatrixTranslation(&msc, sc.x, sc.y, sc.z);
  D3DXMatrixRotationQuaternion(&msr, &sr);
  D3DXMatrixScaling(&ms, s.x, s.y, s.z);
  D3DXMatrixTranslation(&mrc, rc.x, rc.y, rc.z);
  D3DXMatrixRotationQuaternion(&mr, &r);
  D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
  D3DXMATRIX mscInv, msrInv, mrcInv;
  D3DXMatrixInverse(&mscInv, nullptr, &msc);
  D3DXMatrixInverse(&msrInv, nullptr, &msr);
  D3DXMatrixInverse(&mrcInv, nullptr, &mrc);
  // Read from left to right: move the scaling centre to the origin, turn into the scaling axes,
  // scale, turn back and move back; then rotate about rc in the same way, and finally translate by
  // t.
  EXPECT_TRUE(MatrixNear(m, RowsOf(mscInv * msrInv * ms * msr * msc * mrcInv * mr * mrc * mt), 1e-5));

  // All null: the identity.
  D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));

  D3DXMatrixAffineTransformation(&m, 2.0f, &rc, &r, &t);
  D3DXMatrixScaling(&ms, 2, 2, 2);
  // This form has no scaling centre, so the uniform factor 2 acts about the origin before the
  // rotation about rc.
  EXPECT_TRUE(MatrixNear(m, RowsOf(ms * mrcInv * mr * mrc * mt), 1e-5));

  // 2-D: a rotation about z around a centre, then a move.
  D3DXVECTOR2 c2(1, 1), t2(3, 0), p(2, 1);
  D3DXMatrixAffineTransformation2D(&m, 1.0f, &c2, D3DX_PI / 2, &t2);
  D3DXVECTOR2 q;
  D3DXVec2TransformCoord(&q, &p, &m);
  EXPECT_NEAR(q.x, 4.0f, 1e-5);  // (2,1) about (1,1) by +90 degrees is (1,2), then +3 in x
  EXPECT_NEAR(q.y, 2.0f, 1e-5);
}

TEST(MatrixTransforms, ShadowFlattensOntoThePlaneAndReflectMirrors) {
  D3DXPLANE ground(0, 2, 0, 0);  // y = 0, not normalised
  // The fourth component selects the kind of light: 0 makes the vector a direction, 1 makes it a
  // position.
  const D3DXVECTOR4 lights[] = {D3DXVECTOR4(0.3f, 1, 0.2f, 0), D3DXVECTOR4(1, 10, -2, 1)};
  const D3DXVECTOR3 points[] = {D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(-4, 0.5f, 2)};
  for (const D3DXVECTOR4& light : lights) {
    D3DXMATRIX shadow;
    D3DXMatrixShadow(&shadow, &light, &ground);
    for (const D3DXVECTOR3& p : points) {
      D3DXVECTOR3 s;
      D3DXVec3TransformCoord(&s, &p, &shadow);
      EXPECT_NEAR(s.y, 0.0f, 1e-5);
      if (light.w == 0) {  // along the light's direction from the point
        // For the point (1,2,3) k is 2 / 1 = 2, and the shadow falls at x = 1 - 0.6 = 0.4 and z =
        // 3 - 0.4 = 2.6.
        const float k = p.y / light.y;
        EXPECT_NEAR(s.x, p.x - k * light.x, 1e-4);
        EXPECT_NEAR(s.z, p.z - k * light.z, 1e-4);
      } else {  // on the line from the light through the point
        // k is where the line from the light reaches y = 0. For the light at (1,10,-2) and the
        // point (1,2,3) it is 10 / 8 = 1.25, so z is -2 + 1.25 * 5 = 4.25.
        const float k = light.y / (light.y - p.y);
        EXPECT_NEAR(s.x, light.x + k * (p.x - light.x), 1e-4);
        EXPECT_NEAR(s.z, light.z + k * (p.z - light.z), 1e-4);
      }
    }
  }
  D3DXPLANE mirror(1, 0, 0, -2);  // x = 2
  D3DXMATRIX reflect;
  D3DXMatrixReflect(&reflect, &mirror);
  // x = 5 lies 3 beyond the mirror at x = 2 and lands 3 before it, at -1; y and z stay.
  D3DXVECTOR3 p(5, 1, -1), r;
  D3DXVec3TransformCoord(&r, &p, &reflect);
  EXPECT_VEC3_NEAR(r, -1, 1, -1, 1e-5);
}

TEST(MatrixTransforms, DecomposeRecoversScaleRotationAndTranslation) {
  D3DXQUATERNION rotation;
  D3DXVECTOR3 axis(1, 2, 3);
  D3DXQuaternionRotationAxis(&rotation, &axis, 0.8f);
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, 2, 0.5f, 3);
  D3DXMatrixRotationQuaternion(&r, &rotation);
  D3DXMatrixTranslation(&t, -1, 4, 9);
  // Scale must come first: each of the first three rows is then a rotation row times its factor,
  // so the row lengths are 2, 0.5 and 3.
  D3DXMATRIX m = s * r * t;
  D3DXVECTOR3 scale, translation;
  D3DXQUATERNION q;
  ASSERT_EQ(D3DXMatrixDecompose(&scale, &q, &translation, &m), S_OK);
  EXPECT_VEC3_NEAR(scale, 2, 0.5, 3, 1e-5);
  EXPECT_VEC3_NEAR(translation, -1, 4, 9, 1e-5);
  // q and -q describe the same rotation, so the sign is matched before the components are
  // compared.
  if (q.w * rotation.w < 0) q = -q;
  EXPECT_QUAT_NEAR(q, rotation.x, rotation.y, rotation.z, rotation.w, 1e-5);

  // With a zero scale on y that row is all zeros, and no rotation can be recovered from it.
  D3DXMatrixScaling(&s, 1, 0, 1);
  EXPECT_EQ(D3DXMatrixDecompose(&scale, &q, &translation, &s), D3DERR_INVALIDCALL);
}

}  // namespace

namespace {

TEST(MatrixStack, ProductsAfterAndBeforeTheTopAndPushPop) {
  LPD3DXMATRIXSTACK stack = nullptr;
  ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), S_OK);
  EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
  // Popping the only matrix succeeds and leaves it.
  D3DXMATRIX scaled;
  D3DXMatrixScaling(&scaled, 3, 3, 3);
  ASSERT_EQ(stack->LoadMatrix(&scaled), S_OK);
  // Pop is called twice, so the second call shows that the first did not use up the last matrix.
  EXPECT_EQ(stack->Pop(), S_OK);
  EXPECT_EQ(stack->Pop(), S_OK);
  EXPECT_EQ(*stack->GetTop(), scaled);
  D3DXMATRIX t, r;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMatrixRotationY(&r, 0.7f);
  ASSERT_EQ(stack->LoadMatrix(&t), S_OK);
  // Push duplicates the top, so the rotation below changes only the copy and the later Pop brings
  // t back.
  ASSERT_EQ(stack->Push(), S_OK);
  ASSERT_EQ(stack->RotateYawPitchRoll(0.7f, 0, 0), S_OK);  // world frame: after the top
  EXPECT_TRUE(MatrixNear(*stack->GetTop(), RowsOf(t * r)));
  ASSERT_EQ(stack->Pop(), S_OK);
  EXPECT_EQ(*stack->GetTop(), t);
  const D3DXVECTOR3 y(0, 1, 0);
  ASSERT_EQ(stack->RotateAxisLocal(&y, 0.7f), S_OK);  // local frame: before the top
  EXPECT_TRUE(MatrixNear(*stack->GetTop(), RowsOf(r * t)));
  ASSERT_EQ(stack->LoadIdentity(), S_OK);
  stack->Scale(2, 2, 2);
  // The local form puts the move before the scale, so the origin goes to 1 and then to 2. In the
  // other order it would end at 1.
  stack->TranslateLocal(1, 0, 0);
  D3DXVECTOR3 origin(0, 0, 0), out;
  D3DXVec3TransformCoord(&out, &origin, stack->GetTop());
  EXPECT_VEC3_NEAR(out, 2, 0, 0, 1e-6);  // moved first, then scaled
  EXPECT_EQ(stack->MultMatrix(nullptr), D3DERR_INVALIDCALL);
  ID3DXMatrixStack* same = nullptr;
  EXPECT_EQ(stack->QueryInterface(IID_ID3DXMatrixStack, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, stack);
  // QueryInterface added a reference. It has to be given back here for the final Release to reach
  // zero.
  same->Release();
  EXPECT_EQ(stack->Release(), 0u);
}

}  // namespace
