#include <gtest/gtest.h>

#include <cmath>

#include <d3dx9math.h>

#include "math_test_util.h"

namespace {

TEST(Plane, FromPointsNormalizeIntersectAndTransform) {
  D3DXVECTOR3 a(0, 1, 0), b(0, 1, 1), c(1, 1, 0);
  D3DXPLANE p;
  D3DXPlaneFromPoints(&p, &a, &b, &c);
  // normal = normalize(cross(b - a, c - a)) = (0, 1, 0) ... the plane y = 1.
  EXPECT_NEAR(p.a, 0, 1e-6);
  EXPECT_NEAR(p.b, 1, 1e-6);
  EXPECT_NEAR(p.c, 0, 1e-6);
  // The last term is minus the normal's dot product with a point on the plane, so it is -1 at
  // height 1.
  EXPECT_NEAR(p.d, -1, 1e-6);
  D3DXVECTOR3 probe(3, 4, 5);
  // A position counts the last term, giving 4 - 1 = 3, the height above the plane. A direction
  // leaves it out, giving 4, as does a four-component vector with w = 0.
  EXPECT_NEAR(D3DXPlaneDotCoord(&p, &probe), 3, 1e-6);
  EXPECT_NEAR(D3DXPlaneDotNormal(&p, &probe), 4, 1e-6);
  D3DXVECTOR4 probe4(3, 4, 5, 0);
  EXPECT_NEAR(D3DXPlaneDot(&p, &probe4), 4, 1e-6);

  D3DXPLANE scaled(0, 4, 0, -8), n;
  D3DXPlaneNormalize(&n, &scaled);
  // All four terms are divided by the normal's length, 4, so the plane stays where it was.
  EXPECT_EQ(n, D3DXPLANE(0, 1, 0, -2));
  D3DXPLANE degenerate(0, 0, 0, 1);
  // With a zero normal the last term is cleared too, instead of being divided by zero.
  EXPECT_EQ(*D3DXPlaneNormalize(&n, &degenerate), D3DXPLANE(0, 0, 0, 0));

  D3DXVECTOR3 from(1, 3, 1), to(1, -1, 1), hit;
  ASSERT_NE(D3DXPlaneIntersectLine(&hit, &p, &from, &to), nullptr);
  // The line falls from y = 3 to y = -1 and so meets y = 1 halfway.
  EXPECT_VEC3_NEAR(hit, 1, 1, 1, 1e-6);
  D3DXVECTOR3 along(5, 3, 1);  // parallel to the plane
  EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &from, &along), nullptr);

  // Moving the plane y = 1 up by 2 with the inverse transpose of the move.
  D3DXMATRIX move, invT;
  D3DXMatrixTranslation(&move, 0, 2, 0);
  // A plane needs the inverse transpose to follow its points: (0, 1, 0, -1) becomes (0, 1, 0, -3),
  // which is y = 3. The plain move matrix would give (0, -1, 0, -1), a different plane.
  D3DXMatrixInverse(&invT, nullptr, &move);
  D3DXMatrixTranspose(&invT, &invT);
  D3DXPLANE moved;
  D3DXPlaneTransform(&moved, &p, &invT);
  D3DXVECTOR3 onMoved(7, 3, -2);
  EXPECT_NEAR(D3DXPlaneDotCoord(&moved, &onMoved), 0, 1e-5);

  D3DXVECTOR3 point(1, 2, 3), normal(0, 0, 2);
  D3DXPlaneFromPointNormal(&p, &point, &normal);
  // The normal is kept at its length of 2, so the last term is -(2 * 3) = -6.
  EXPECT_EQ(p, D3DXPLANE(0, 0, 2, -6));
  EXPECT_EQ(-p * 0.5f, D3DXPLANE(0, 0, -1, 3));
}

TEST(Color, ConversionsAndArithmetic) {
  // The packed order is alpha, red, green, blue, one byte each: 0x80 is 128 and 0x40 is 64.
  D3DXCOLOR c(0x80FF4000u);
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_EQ((DWORD)c, 0x80FF4000u);
  // Out-of-range channels are clamped when packed.
  EXPECT_EQ((DWORD)D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f), 0xFFFF0080u);

  D3DCOLORVALUE value = {0.1f, 0.2f, 0.3f, 0.4f};
  D3DXCOLOR v(value);
  const D3DCOLORVALUE& back = v;
  EXPECT_EQ(back.b, 0.3f);
  D3DXCOLOR out;
  D3DXColorModulate(&out, &v, &c);
  EXPECT_FLOAT_EQ(out.r, 0.1f);
  EXPECT_FLOAT_EQ(out.b, 0.0f);
  D3DXColorNegative(&out, &v);
  // Only red, green and blue are inverted; alpha keeps its 0.4.
  EXPECT_FLOAT_EQ(out.r, 0.9f);
  EXPECT_FLOAT_EQ(out.a, 0.4f);
  D3DXColorLerp(&out, &v, &c, 0.5f);
  EXPECT_FLOAT_EQ(out.r, 0.55f);
  EXPECT_EQ(v + v, 2.0f * v);

  D3DXCOLOR grey;
  // At saturation 0 the colour channels collapse to the weighted luminance, about 0.186, and alpha
  // stays.
  D3DXColorAdjustSaturation(&grey, &v, 0.0f);
  const float lum = 0.1f * 0.2125f + 0.2f * 0.7154f + 0.3f * 0.0721f;
  EXPECT_FLOAT_EQ(grey.r, lum);
  EXPECT_FLOAT_EQ(grey.b, lum);
  EXPECT_FLOAT_EQ(grey.a, 0.4f);
  D3DXColorAdjustContrast(&out, &v, 2.0f);
  // Contrast stretches the distance from 0.5 and does not clamp: 0.5 + 2 * -0.4 = -0.3.
  EXPECT_FLOAT_EQ(out.r, 0.5f + 2.0f * (0.1f - 0.5f));
}

TEST(Fresnel, NormalIncidenceAndTotalReflection) {
  // At normal incidence the reflectance is ((n - 1) / (n + 1))^2.
  EXPECT_NEAR(D3DXFresnelTerm(1.0f, 1.5f), 0.04f, 1e-5);
  // At grazing incidence everything is reflected.
  EXPECT_NEAR(D3DXFresnelTerm(0.0f, 1.5f), 1.0f, 1e-5);
  // The first argument is the cosine of the angle. With 0.1 and an index of 0.5 the refracted sine
  // squared would be 0.99 / 0.25 = 3.96, which is above 1, so no light passes.
  EXPECT_EQ(D3DXFresnelTerm(0.1f, 0.5f), 1.0f);
}

}  // namespace

// C1 + s (C2 - C1) in single precision, as documented: these inputs give
// another last bit when computed as (1 - s) C1 + s C2, and equal colours
// stay exactly themselves.
TEST(Color, LerpToTheLastBit) {
  const struct {
    float c1, c2, s, expected;
  } kCases[] = {
      {0x1.99999ap-4f, 0x1.99999ap-4f, 0x1.99999ap-4f, 0x1.99999ap-4f},  // 0.1 to 0.1
      {0x1.99999ap-4f, 0x1.333334p-2f, 0x1.99999ap-4f, 0x1.eb852p-4f},   // 0.1 to 0.3 by 0.1
      {0x1.99999ap-4f, 0x1.333334p-2f, 0x1.333334p-2f, 0x1.47ae16p-3f},  // 0.1 to 0.3 by 0.3
      {0x1.99999ap-4f, 0x1.99999ap-2f, 0x1.ccccccp-1f, 0x1.7ae148p-2f},  // 0.1 to 0.4 by 0.9
      {0x1.99999ap-4f, 0x1.333334p-1f, 0x1.666666p-1f, 0x1.ccccccp-2f},  // 0.1 to 0.6 by 0.7
      {0x1.99999ap-5f, 0x1.e66666p-1f, 2.0f, 0x1.d99998p+0f},            // past the end
      {0.25f, 0.75f, 0.0f, 0.25f},
      {0.25f, 0.75f, -1.0f, -0.25f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s);
    const D3DXCOLOR c1(c.c1, c.c2, c.c1, c.c2), c2(c.c2, c.c1, c.c2, c.c1);
    D3DXCOLOR out;
    EXPECT_EQ(D3DXColorLerp(&out, &c1, &c2, c.s), &out);
    EXPECT_EQ(out.r, c.expected);
    EXPECT_EQ(out.b, c.expected);
    // The other channels go the other way, from c2 to c1.
    const float back = c.c2 + c.s * (c.c1 - c.c2);
    EXPECT_EQ(out.g, back);
    EXPECT_EQ(out.a, back);
    D3DXCOLOR aliased = c1;  // the output may be an input
    D3DXColorLerp(&aliased, &aliased, &c2, c.s);
    EXPECT_EQ(aliased, out);
  }
}
