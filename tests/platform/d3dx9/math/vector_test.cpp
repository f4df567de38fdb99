/*
 * Checks the D3DX vector functions and the 16-bit float conversions against results worked out by
 * hand or by a formula written in the test. The tests share no state and can run in any order. The
 * functions write through their first pointer, and a test often reuses one output variable, so a
 * result has to be checked before the next call overwrites it. EXPECT_EQ is used where the floats
 * come out exact, and a tolerance where rounding can show.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include <d3dx9math.h>

#include "math_test_util.h"

namespace {

TEST(Vector, ConstructorsAndOperators) {
  const FLOAT raw[4] = {1, 2, 3, 4};
  // The constructor from a float pointer reads as many floats as the vector has components, so one
  // four-float array serves all three sizes.
  D3DXVECTOR2 a2(raw), b2(3, -1);
  EXPECT_EQ(a2 + b2, D3DXVECTOR2(4, 1));
  EXPECT_EQ(a2 - b2, D3DXVECTOR2(-2, 3));
  EXPECT_EQ(2.0f * a2, a2 * 2.0f);
  EXPECT_EQ(a2 / 2.0f, D3DXVECTOR2(0.5f, 1));
  EXPECT_EQ(-a2, D3DXVECTOR2(-1, -2));
  EXPECT_TRUE(a2 != b2);

  D3DVECTOR plain = {7, 8, 9};
  D3DXVECTOR3 a3(raw), b3(plain);
  EXPECT_EQ(b3, D3DXVECTOR3(7, 8, 9));
  D3DXVECTOR3 c3 = a3;
  // Traced from a3: (1, 2, 3) + (7, 8, 9) = (8, 10, 12), minus one is (7, 9, 11), doubled and
  // divided by 4 is (3.5, 4.5, 5.5). Each step is exact in a float, so plain equality holds.
  c3 += b3;
  c3 -= D3DXVECTOR3(1, 1, 1);
  c3 *= 2.0f;
  c3 /= 4.0f;
  EXPECT_EQ(c3, D3DXVECTOR3(3.5f, 4.5f, 5.5f));
  const FLOAT* p = a3;
  EXPECT_EQ(p[2], 3.0f);

  D3DXVECTOR4 a4(raw), b4(plain, 1);
  EXPECT_EQ(a4 + b4, D3DXVECTOR4(8, 10, 12, 5));
  EXPECT_EQ(+a4, a4);
  // Arrays of these types are walked by byte stride, so padding would shift each element after the
  // first.
  static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16 && sizeof(D3DXMATRIX) == 64);
}

TEST(Vector, LengthDotCrossLerpAndNormalize) {
  D3DXVECTOR3 a(1, 2, 2), b(-2, 0.5f, 4), out;
  EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 3.0f);
  EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 9.0f);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), -2 + 1 + 8);
  D3DXVec3Cross(&out, &a, &b);
  // The expected vector is (7, -8, 4.5).
  EXPECT_VEC3_NEAR(out, 2 * 4 - 2 * 0.5, 2 * -2 - 1 * 4, 1 * 0.5 - 2 * -2, 1e-6);
  D3DXVECTOR3 alias = a;
  // Storing the new x before y and z are computed would spoil them, because both still need the
  // old x.
  D3DXVec3Cross(&alias, &alias, &b);  // output aliases an input
  EXPECT_EQ(alias, out);
  // Lerp is a + s * (b - a); for x that is 1 + 0.25 * (-2 - 1) = 0.25.
  D3DXVec3Lerp(&out, &a, &b, 0.25f);
  EXPECT_VEC3_NEAR(out, 0.25, 1.625, 2.5, 1e-6);
  // Minimum and maximum are taken per component, so the result can mix both inputs: here x and y
  // come from b and z from a.
  D3DXVec3Minimize(&out, &a, &b);
  EXPECT_EQ(out, D3DXVECTOR3(-2, 0.5f, 2));
  D3DXVec3Maximize(&out, &a, &b);
  EXPECT_EQ(out, D3DXVECTOR3(1, 2, 4));
  D3DXVec3Normalize(&out, &a);
  EXPECT_VEC3_NEAR(out, 1 / 3.0, 2 / 3.0, 2 / 3.0, 1e-6);

  // A zero vector normalises to zero, not to NaNs.
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXVec3Normalize(&out, &zero);
  EXPECT_EQ(out, zero);
  D3DXVECTOR2 z2(0, 0), o2;
  // The function returns its output pointer, which lets the call be dereferenced in place.
  EXPECT_EQ(*D3DXVec2Normalize(&o2, &z2), z2);
  D3DXVECTOR4 z4(0, 0, 0, 0), o4;
  EXPECT_EQ(*D3DXVec4Normalize(&o4, &z4), z4);

  D3DXVECTOR2 u(1, 0), v(0, 1);
  // This is the z of the 2D cross product, u.x * v.y - u.y * v.x, so swapping the arguments flips
  // the sign.
  EXPECT_EQ(D3DXVec2CCW(&u, &v), 1.0f);
  EXPECT_EQ(D3DXVec2CCW(&v, &u), -1.0f);
  D3DXVECTOR4 p(1, 2, 3, 4);
  EXPECT_FLOAT_EQ(D3DXVec4Length(&p), std::sqrt(30.0f));
}

TEST(Vector, Vec4CrossIsOrthogonalToItsInputs) {
  D3DXVECTOR4 a(1, 2, 0, 1), b(0, 1, 3, -1), c(2, 0, 1, 1), out;
  // Orthogonality alone would also hold for a zero or negated result; the unit vector case below
  // pins down length and sign.
  D3DXVec4Cross(&out, &a, &b, &c);
  EXPECT_NEAR(D3DXVec4Dot(&out, &a), 0, 1e-5);
  EXPECT_NEAR(D3DXVec4Dot(&out, &b), 0, 1e-5);
  EXPECT_NEAR(D3DXVec4Dot(&out, &c), 0, 1e-5);
  // With the unit vectors x, y, z it gives -w (the determinant's sign rule).
  D3DXVECTOR4 x(1, 0, 0, 0), y(0, 1, 0, 0), z(0, 0, 1, 0);
  D3DXVec4Cross(&out, &x, &y, &z);
  EXPECT_EQ(out, D3DXVECTOR4(0, 0, 0, -1));
}

TEST(Vector, SplinesAndBarycentric) {
  D3DXVECTOR3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 3, 1), p3(4, 1, 2), out;
  const float steps[] = {0.0f, 0.3f, 0.5f, 1.0f};
  for (float s : steps) {
    const double h1 = 2 * s * s * s - 3 * s * s + 1, h2 = s * s * s - 2 * s * s + s, h3 = -2 * s * s * s + 3 * s * s,
                 h4 = s * s * s - s * s;
    // Hermite takes p0 and p2 as end points and p1 and p3 as their tangents, unlike Catmull-Rom
    // below, where all four are points. At s = 0 only h1 is 1, giving p0; at s = 1 only h3 is,
    // giving p2.
    D3DXVec3Hermite(&out, &p0, &p1, &p2, &p3, s);
    EXPECT_VEC3_NEAR(out, h1 * p0.x + h2 * p1.x + h3 * p2.x + h4 * p3.x, h1 * p0.y + h2 * p1.y + h3 * p2.y + h4 * p3.y,
                     h1 * p0.z + h2 * p1.z + h3 * p2.z + h4 * p3.z, 1e-5);
  }
  // Catmull-Rom runs through p1 at s = 0 and p2 at s = 1.
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 0.0f);
  EXPECT_VEC3_NEAR(out, 1, 2, 0, 1e-6);
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 1.0f);
  EXPECT_VEC3_NEAR(out, 3, 3, 1, 1e-6);
  D3DXVec3CatmullRom(&out, &p0, &p1, &p2, &p3, 0.5f);
  // The terms are 2*p1, (p2 - p0)*s, (2*p0 - 5*p1 + 4*p2 - p3)*s^2 and (3*p1 - p0 - 3*p2 +
  // p3)*s^3, all halved. For x the squared factor is -5 + 12 - 4 = 3 and the cubed one 3 - 9 + 4 =
  // -2.
  EXPECT_VEC3_NEAR(out, 0.5 * (2 + 1.5 + 0.25 * 3 + 0.125 * -2), 0.5 * (4 + 1.5 + 0.25 * 1 + 0.125 * -2),
                   0.5 * (0 + 0.5 + 0.25 * 2 + 0.125 * -1), 1e-6);
  D3DXVec3BaryCentric(&out, &p0, &p1, &p2, 0.25f, 0.5f);
  // The point is p0 + f * (p1 - p0) + g * (p2 - p0); p0 is the origin, so its share drops out.
  EXPECT_VEC3_NEAR(out, 0.25 * 1 + 0.5 * 3, 0.25 * 2 + 0.5 * 3, 0.5, 1e-6);
}

TEST(Vector, TransformsUseRowVectors) {
  D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXVECTOR3 v(1, -1, 2);
  D3DXVECTOR4 out4;
  D3DXVec3Transform(&out4, &v, &m);
  // (x, y, z, 1) * M
  EXPECT_EQ(out4, D3DXVECTOR4(1 - 5 + 18 + 13, 2 - 6 + 20 + 14, 3 - 7 + 22 + 15, 4 - 8 + 24 + 16));
  D3DXVECTOR3 out3;
  D3DXVec3TransformCoord(&out3, &v, &m);
  // The coordinate transform divides by the resulting w, which is 36 for this matrix.
  EXPECT_VEC3_NEAR(out3, 27 / 36.0, 30 / 36.0, 33 / 36.0, 1e-6);
  D3DXVec3TransformNormal(&out3, &v, &m);
  // A normal is taken with w = 0, so the translation row 13, 14, 15 adds nothing and there is no
  // division.
  EXPECT_EQ(out3, D3DXVECTOR3(1 - 5 + 18, 2 - 6 + 20, 3 - 7 + 22));
  D3DXVECTOR4 v4(1, 0, -1, 2);
  D3DXVec4Transform(&out4, &v4, &m);
  EXPECT_EQ(out4, D3DXVECTOR4(1 - 9 + 26, 2 - 10 + 28, 3 - 11 + 30, 4 - 12 + 32));
  // In place.
  D3DXVec4Transform(&v4, &v4, &m);
  EXPECT_EQ(v4, out4);
  D3DXVECTOR2 v2(2, 1), out2;
  D3DXVec2TransformNormal(&out2, &v2, &m);
  EXPECT_EQ(out2, D3DXVECTOR2(2 + 5, 4 + 6));

  // Arrays with strides: every second element of the input.
  D3DXVECTOR3 in[4] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(9, 9, 9), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(9, 9, 9)};
  D3DXVECTOR3 outs[2];
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  // Strides are in bytes but the count is in elements: the input is read at offsets 0 and 24,
  // skipping the (9, 9, 9) fillers, while the output is packed.
  D3DXVec3TransformCoordArray(outs, sizeof(D3DXVECTOR3), in, 2 * sizeof(D3DXVECTOR3), &t, 2);
  EXPECT_EQ(outs[0], D3DXVECTOR3(2, 2, 3));
  EXPECT_EQ(outs[1], D3DXVECTOR3(1, 3, 3));
}

TEST(Vector, ProjectAndUnprojectAreInverses) {
  D3DVIEWPORT9 vp = {10, 20, 640, 480, 0.0f, 1.0f};
  D3DXMATRIX world, view, proj;
  D3DXMatrixRotationY(&world, 0.4f);
  D3DXVECTOR3 eye(0, 2, -8), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 640.0f / 480.0f, 1.0f, 100.0f);
  D3DXVECTOR3 p(1, 0.5f, -1), s, back;
  // The matrices are passed projection first, the reverse of the order in which they apply to the
  // point.
  D3DXVec3Project(&s, &p, &vp, &proj, &view, &world);
  EXPECT_GT(s.x, 10);
  EXPECT_LT(s.x, 650);
  EXPECT_GT(s.z, 0);
  EXPECT_LT(s.z, 1);
  ASSERT_NE(D3DXVec3Unproject(&back, &s, &vp, &proj, &view, &world), nullptr);
  EXPECT_VEC3_NEAR(back, p.x, p.y, p.z, 1e-3);
  // The centre of the view maps to the centre of the viewport.
  D3DXVec3Project(&s, &at, &vp, &proj, &view, nullptr);
  // A null world matrix counts as identity. The camera looks straight at this point, so it lands
  // at half the viewport's size plus its offset.
  EXPECT_NEAR(s.x, 10 + 320, 1e-3);
  EXPECT_NEAR(s.y, 20 + 240, 1e-3);
}

// D3DX's half has no infinity or NaN: exponent 31 holds numbers up to
// 131008, and everything beyond saturates to the largest magnitude.
TEST(Float16, ConversionRoundsToNearestEvenAndSaturatesWithoutSpecials) {
  struct Case {
    float in;
    WORD bits;
    float back;
  };
  // With exponent 31 neighbouring halves are 64 apart: 100000 is 538.5 steps above 65536, the tie
  // goes to 538 (0x21a), and the value read back is 65536 + 538 * 64 = 99968.
  const Case cases[] = {
      {0.0f, 0x0000, 0.0f},
      {-0.0f, 0x8000, -0.0f},
      {1.0f, 0x3c00, 1.0f},
      {-2.0f, 0xc000, -2.0f},
      {0.5f, 0x3800, 0.5f},
      {65504.0f, 0x7bff, 65504.0f},                // largest with exponent 30
      {65519.0f, 0x7bff, 65504.0f},                // below the tie: down
      {65520.0f, 0x7c00, 65536.0f},                // the tie rounds to even: exponent 31
      {65536.0f, 0x7c00, 65536.0f},
      {65600.0f, 0x7c01, 65600.0f},
      {-65536.0f, 0xfc00, -65536.0f},
      {100000.0f, 0x7e1a, 99968.0f},               // a tie: to even
      {131008.0f, 0x7fff, 131008.0f},              // the largest
      {131040.0f, 0x7fff, 131008.0f},              // would round past it: saturates
      {131072.0f, 0x7fff, 131008.0f},
      {1e10f, 0x7fff, 131008.0f},
      {-1e10f, 0xffff, -131008.0f},
      {INFINITY, 0x7fff, 131008.0f},
      {-INFINITY, 0xffff, -131008.0f},
      {FLT_MAX, 0x7fff, 131008.0f},
      {6.1035156e-5f, 0x0400, 6.1035156e-5f},      // smallest normal
      {5.9604645e-8f, 0x0001, 5.9604645e-8f},      // smallest denormal
      {-5.9604645e-8f, 0x8001, -5.9604645e-8f},
      {2.9802322e-8f, 0x0000, 0.0f},               // half of it: ties to even (zero)
      {1.0f + 1.0f / 2048, 0x3c00, 1.0f},          // tie, rounds to even
      {1.0f + 3.0f / 2048, 0x3c02, 1.0f + 2.0f / 1024},  // tie, rounds up to even
      {0.33333334f, 0x3555, 0.33325195f},
  };
  for (const Case& c : cases) {
    D3DXFLOAT16 h;
    D3DXFloat32To16Array(&h, &c.in, 1);
    WORD bits;
    // Copying the bytes shows the stored bits; a cast would convert to float instead.
    memcpy(&bits, static_cast<const void*>(&h), 2);
    EXPECT_EQ(bits, c.bits) << c.in;
    float back;
    D3DXFloat16To32Array(&back, &h, 1);
    EXPECT_EQ(back, c.back) << c.in;
    // Zero and minus zero compare equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(back), std::signbit(c.back));
  }
  // Halves with exponent 31 are numbers.
  const WORD top[] = {0x7c00, 0x7e00, 0x7fff, 0xfc00, 0xffff};
  const float topValues[] = {65536.0f, 98304.0f, 131008.0f, -65536.0f, -131008.0f};
  for (int i = 0; i < 5; ++i) {
    D3DXFLOAT16 h;
    memcpy(static_cast<void*>(&h), &top[i], 2);
    EXPECT_EQ((float)h, topValues[i]) << std::hex << top[i];
  }
  const float nan = NAN;
  D3DXFLOAT16 h(nan);
  EXPECT_FALSE(std::isnan((float)h));
  // Only the magnitude is checked, leaving the sign a NaN converts to open.
  EXPECT_EQ(std::fabs((float)h), 131008.0f);
  EXPECT_TRUE(D3DXFLOAT16(1.5f) == D3DXFLOAT16(1.5f));
  // Every half survives a round trip through a float.
  for (unsigned bits = 0; bits < 0x10000; ++bits) {
    // The counter is wider than a WORD, which would wrap to 0 and never reach the loop's limit.
    WORD w = (WORD)bits;
    D3DXFLOAT16 in;
    memcpy(static_cast<void*>(&in), &w, 2);
    float f;
    D3DXFloat16To32Array(&f, &in, 1);
    ASSERT_TRUE(std::isfinite(f)) << std::hex << bits;
    D3DXFLOAT16 out;
    D3DXFloat32To16Array(&out, &f, 1);
    WORD o;
    memcpy(&o, static_cast<const void*>(&out), 2);
    // Comparing bits rather than floats means 0x8000 must keep its sign too.
    ASSERT_EQ(o, w) << std::hex << bits;
  }
}

}  // namespace
