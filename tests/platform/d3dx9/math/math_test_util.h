// Helpers shared by the math tests: a matrix written as rows of doubles,
// compared entry by entry within a float tolerance.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <d3dx9math.h>

using Rows = std::array<std::array<double, 4>, 4>;

// The tolerance is absolute up to a magnitude of 1 and relative above it: at the default 1e-5 an
// expected 0.5 may be off by 1e-5, an expected 100 by 1e-3. The first entry outside it ends the
// comparison, and its name counts rows and columns from 1.
inline ::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const Rows& expected, double tolerance = 1e-5) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const double e = expected[r][c];
      // The parentheses round std::max keep a max macro from windows.h from expanding here.
      if (std::fabs(actual.m[r][c] - e) > tolerance * (std::max)(1.0, std::fabs(e)))
        return ::testing::AssertionFailure() << "entry _" << r + 1 << c + 1 << " is " << actual.m[r][c]
                                             << ", expected " << e;
    }
  return ::testing::AssertionSuccess();
}

// Widening float to double is exact, so one computed matrix can serve as the expected side for
// another.
inline Rows RowsOf(const D3DXMATRIX& m) {
  Rows rows;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = m.m[r][c];
  return rows;
}

inline Rows IdentityRows() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// The arguments are expanded once per component, so pass expressions without side effects.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tol) \
  do {                                       \
    EXPECT_NEAR((v).x, (ex), (tol));         \
    EXPECT_NEAR((v).y, (ey), (tol));         \
    EXPECT_NEAR((v).z, (ez), (tol));         \
  } while (0)

#define EXPECT_QUAT_NEAR(q, ex, ey, ez, ew, tol) \
  do {                                           \
    EXPECT_NEAR((q).x, (ex), (tol));             \
    EXPECT_NEAR((q).y, (ey), (tol));             \
    EXPECT_NEAR((q).z, (ez), (tol));             \
    EXPECT_NEAR((q).w, (ew), (tol));             \
  } while (0)
