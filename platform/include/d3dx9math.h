// D3DX 9 math: vectors, matrices, quaternions, planes and colours, with the
// row-vector convention of Direct3D (a point is a row, v' = v * M).
#pragma once
#include <float.h>
#include <math.h>

#include "d3d9.h"

// The constants of the shader instruction sincos (ps/vs 2.0).
#ifndef D3DSINCOSCONST1
#define D3DSINCOSCONST1 -1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f
// Both macros expand to four comma-separated floats, so they fit a brace list such as FLOAT c[4] =
// {D3DSINCOSCONST1} and not an ordinary expression. One guard covers the pair: if D3DSINCOSCONST1
// is defined before this header, D3DSINCOSCONST2 is not defined here either.
#define D3DSINCOSCONST2 -0.020833334f, -0.12500000f, 1.0f, 0.50000000f
#endif

#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The factor is a FLOAT, so 90 becomes 90 * 0.01745329 = 1.5707964. A double argument gives a
// double result, but with single-precision accuracy.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

#define D3DX_16F_DIG 3
// Slightly more than 2^-11 (4.8828e-4), which is half the gap between 1 and the next 16-bit float,
// 1 + 2^-10. Added to 1 it therefore rounds up to that neighbour. FLT_EPSILON is different: it is
// the whole gap.
#define D3DX_16F_EPSILON 4.8875809e-4f
// Counts the implied leading bit, so 10 bits are stored.
#define D3DX_16F_MANT_DIG 11
// This is (2 - 2^-10) * 2^15 = 65504. The literal has no f suffix and is a double, unlike the
// epsilon and minimum beside it.
#define D3DX_16F_MAX 6.550400e+004
#define D3DX_16F_MAX_10_EXP 4
// The exponent of the largest value itself, 2^15. FLT_MAX_EXP counts one higher, so the two cannot
// be swapped in shared formulas; the minimum exponent below follows the same rule, with 2^-14 =
// 6.1035156e-5.
#define D3DX_16F_MAX_EXP 15
#define D3DX_16F_MIN 6.1035156e-5f
#define D3DX_16F_MIN_10_EXP (-4)
#define D3DX_16F_MIN_EXP (-14)
#define D3DX_16F_RADIX 2
#define D3DX_16F_ROUNDS 1

#ifndef D3DXINLINE
// The inline functions are only declared in this header's body; their definitions must follow in
// the same translation unit, which is why the .inl file is included at the very end. A build may
// define its own D3DXINLINE beforehand.
#define D3DXINLINE inline
#endif

// ---------------------------------------------------------------------------
// 16-bit floats (s10e5)
// ---------------------------------------------------------------------------
typedef struct D3DXFLOAT16 {
#ifdef __cplusplus
 public:
  // Defaulted, so a plain local variable holds indeterminate bits until it is assigned, while
  // D3DXFLOAT16() gives zero. The vector, matrix, quaternion, plane and colour types below follow
  // the same pattern, which keeps large arrays cheap to create.
  D3DXFLOAT16() = default;
  D3DXFLOAT16(FLOAT f);
  // Arithmetic on 16-bit floats goes through this conversion: a + b is computed as FLOAT, and
  // precision is lost only when the sum is stored back in a D3DXFLOAT16.
  operator FLOAT() const;
  BOOL operator==(const D3DXFLOAT16& f) const;
  BOOL operator!=(const D3DXFLOAT16& f) const;

 protected:
#endif
  // The raw bit pattern, not a number to calculate with: 1.0 is stored as 0x3C00. It is the sole
  // data member, so an array has a stride of two bytes and can overlay packed 16-bit vertex data.
  WORD value;
} D3DXFLOAT16, *LPD3DXFLOAT16;

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------
typedef struct D3DXVECTOR2 {
#ifdef __cplusplus
 public:
  D3DXVECTOR2() = default;
  // Reads two consecutive floats, so the pointer must refer to at least that many. The three- and
  // four-component types read three and four in the same way.
  D3DXVECTOR2(const FLOAT* pf);
  D3DXVECTOR2(const D3DXFLOAT16* pf);
  D3DXVECTOR2(FLOAT fx, FLOAT fy);

  // Yields the address of x, which makes v[1] mean y and lets a vector be passed where a FLOAT
  // pointer is expected. No index is checked, and the pointer is valid just as long as the vector
  // lives.
  operator FLOAT*();
  operator const FLOAT*() const;

  D3DXVECTOR2& operator+=(const D3DXVECTOR2& v);
  D3DXVECTOR2& operator-=(const D3DXVECTOR2& v);
  D3DXVECTOR2& operator*=(FLOAT f);
  D3DXVECTOR2& operator/=(FLOAT f);

  D3DXVECTOR2 operator+() const;
  D3DXVECTOR2 operator-() const;

  D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const;
  D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const;
  D3DXVECTOR2 operator*(FLOAT f) const;
  D3DXVECTOR2 operator/(FLOAT f) const;

  // A non-member is needed here because the left operand is a plain FLOAT, which cannot have
  // member operators.
  friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v);

  // Compares components exactly, with no tolerance, so results reached by different calculations
  // may differ in the last bit. Test the length of the difference when nearly equal is good
  // enough.
  BOOL operator==(const D3DXVECTOR2& v) const;
  BOOL operator!=(const D3DXVECTOR2& v) const;

 public:
#endif
  // The order and adjacency of these members are part of the contract: the pointer conversions
  // index through them, and vertex buffers are filled from them directly.
  FLOAT x, y;
} D3DXVECTOR2, *LPD3DXVECTOR2;

#ifdef __cplusplus
// Inherits x, y and z from D3DVECTOR and adds no data, so it stays 12 bytes and its address can go
// to Direct3D calls that take a D3DVECTOR. A new field or a virtual method would break that and
// every array stride based on its size.
typedef struct D3DXVECTOR3 : public D3DVECTOR {
 public:
  D3DXVECTOR3() = default;
  D3DXVECTOR3(const FLOAT* pf);
  // Lets a plain D3DVECTOR, such as a field of a Direct3D structure, be used where this type is
  // expected; a base object does not convert to its derived type by itself.
  D3DXVECTOR3(const D3DVECTOR& v);
  D3DXVECTOR3(const D3DXFLOAT16* pf);
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz);

  operator FLOAT*();
  operator const FLOAT*() const;

  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v);
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v);
  D3DXVECTOR3& operator*=(FLOAT f);
  D3DXVECTOR3& operator/=(FLOAT f);

  D3DXVECTOR3 operator+() const;
  D3DXVECTOR3 operator-() const;

  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const;
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const;
  D3DXVECTOR3 operator*(FLOAT f) const;
  D3DXVECTOR3 operator/(FLOAT f) const;

  friend D3DXVECTOR3 operator*(FLOAT f, const struct D3DXVECTOR3& v);

  BOOL operator==(const D3DXVECTOR3& v) const;
  BOOL operator!=(const D3DXVECTOR3& v) const;
} D3DXVECTOR3, *LPD3DXVECTOR3;
#else
// C has no inheritance, so the name becomes an alias of the base structure. The layout is the
// same, and C and C++ code can exchange pointers to it.
typedef struct _D3DVECTOR D3DXVECTOR3, *LPD3DXVECTOR3;
#endif

typedef struct D3DXVECTOR4 {
#ifdef __cplusplus
 public:
  D3DXVECTOR4() = default;
  D3DXVECTOR4(const FLOAT* pf);
  D3DXVECTOR4(const D3DXFLOAT16* pf);
  // Under the row-vector convention w multiplies the fourth matrix row, which holds the
  // translation. Pass 1 for a point that should move with it and 0 for a direction that should
  // not.
  D3DXVECTOR4(const D3DVECTOR& xyz, FLOAT fw);
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw);

  operator FLOAT*();
  operator const FLOAT*() const;

  D3DXVECTOR4& operator+=(const D3DXVECTOR4& v);
  D3DXVECTOR4& operator-=(const D3DXVECTOR4& v);
  D3DXVECTOR4& operator*=(FLOAT f);
  D3DXVECTOR4& operator/=(FLOAT f);

  D3DXVECTOR4 operator+() const;
  D3DXVECTOR4 operator-() const;

  D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const;
  D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const;
  D3DXVECTOR4 operator*(FLOAT f) const;
  D3DXVECTOR4 operator/(FLOAT f) const;

  friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v);

  BOOL operator==(const D3DXVECTOR4& v) const;
  BOOL operator!=(const D3DXVECTOR4& v) const;

 public:
#endif
  FLOAT x, y, z, w;
} D3DXVECTOR4, *LPD3DXVECTOR4;

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------
#ifdef __cplusplus
typedef struct D3DXMATRIX : public D3DMATRIX {
 public:
  // Leaves the sixteen elements unset; it does not produce an identity matrix. Call
  // D3DXMatrixIdentity before multiplying into a new matrix.
  D3DXMATRIX() = default;
  D3DXMATRIX(const FLOAT* pf);
  D3DXMATRIX(const D3DMATRIX& m);
  D3DXMATRIX(const D3DXFLOAT16* pf);
  // Arguments run row by row, so f41, f42 and f43 are the translation. A matrix written for column
  // vectors must be transposed before it is entered here.
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24, FLOAT f31,
             FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44);

  // Indices start at 0 while the member names start at 1, so m(3, 0) is _41, the x translation.
  // Both must be in 0 to 3. The const overload returns a copy of the element instead of a
  // reference.
  FLOAT& operator()(UINT row, UINT col);
  FLOAT operator()(UINT row, UINT col) const;

  operator FLOAT*();
  operator const FLOAT*() const;

  // Puts m on the right: the result is the old value times m, so m takes effect after the
  // transform already held. To apply m first, write a = m * a.
  D3DXMATRIX& operator*=(const D3DXMATRIX& m);
  D3DXMATRIX& operator+=(const D3DXMATRIX& m);
  D3DXMATRIX& operator-=(const D3DXMATRIX& m);
  // Multiplies the sixteen elements, _44 included. This is no geometric scaling: doubling the
  // matrix doubles x, y, z and w of a transformed point, and the division by w cancels it. Use
  // D3DXMatrixScaling to resize.
  D3DXMATRIX& operator*=(FLOAT f);
  D3DXMATRIX& operator/=(FLOAT f);

  D3DXMATRIX operator+() const;
  D3DXMATRIX operator-() const;

  // With row vectors the left factor acts first, so a full vertex transform reads world * view *
  // projection. The product is not commutative.
  D3DXMATRIX operator*(const D3DXMATRIX& m) const;
  D3DXMATRIX operator+(const D3DXMATRIX& m) const;
  D3DXMATRIX operator-(const D3DXMATRIX& m) const;
  D3DXMATRIX operator*(FLOAT f) const;
  D3DXMATRIX operator/(FLOAT f) const;

  friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& m);

  BOOL operator==(const D3DXMATRIX& m) const;
  BOOL operator!=(const D3DXMATRIX& m) const;
} D3DXMATRIX, *LPD3DXMATRIX;

// A matrix kept on a 16-byte boundary, for SIMD code.
typedef struct alignas(16) _D3DXMATRIXA16 : public D3DXMATRIX {
  // Constructors are repeated and forwarded because those of the base are not inherited
  // automatically. The type adds no members, and its 64 bytes are a multiple of 16, so array
  // elements stay aligned without padding.
  _D3DXMATRIXA16() = default;
  _D3DXMATRIXA16(const FLOAT* pf) : D3DXMATRIX(pf) {}
  _D3DXMATRIXA16(const D3DMATRIX& m) : D3DXMATRIX(m) {}
  _D3DXMATRIXA16(const D3DXFLOAT16* pf) : D3DXMATRIX(pf) {}
  _D3DXMATRIXA16(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24, FLOAT f31,
                 FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
      : D3DXMATRIX(f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44) {}
  // The base operators return a plain D3DXMATRIX, so this overload lets a = b * c copy straight in
  // without building an aligned temporary first.
  _D3DXMATRIXA16& operator=(const D3DXMATRIX& m) {
    // The qualified name is required: an unqualified operator=(m) would choose this same overload
    // and recurse without end.
    D3DXMATRIX::operator=(m);
    return *this;
  }
} _D3DXMATRIXA16;
#else
typedef struct _D3DMATRIX D3DXMATRIX, *LPD3DXMATRIX;
// In C the aligned name is a mere alias and carries no 16-byte guarantee, so SIMD code there must
// arrange the alignment itself.
typedef D3DXMATRIX _D3DXMATRIXA16;
#endif
typedef _D3DXMATRIXA16 D3DXMATRIXA16, *LPD3DXMATRIXA16;

// ---------------------------------------------------------------------------
// Quaternions, planes, colours
// ---------------------------------------------------------------------------
typedef struct D3DXQUATERNION {
#ifdef __cplusplus
 public:
  D3DXQUATERNION() = default;
  D3DXQUATERNION(const FLOAT* pf);
  D3DXQUATERNION(const D3DXFLOAT16* pf);
  // The scalar part w comes last, and the identity is (0, 0, 0, 1). A turn by angle t about a unit
  // axis is (axis * sin(t/2), cos(t/2)), so 90 degrees about z is (0, 0, 0.7071, 0.7071).
  D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw);

  operator FLOAT*();
  operator const FLOAT*() const;

  D3DXQUATERNION& operator+=(const D3DXQUATERNION& q);
  D3DXQUATERNION& operator-=(const D3DXQUATERNION& q);
  // Composes rotations in the same order as the matrix product: the left operand turns first, then
  // q. This is the reverse of the usual textbook quaternion product, so formulas copied from
  // elsewhere need their operands swapped.
  D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
  D3DXQUATERNION& operator*=(FLOAT f);
  D3DXQUATERNION& operator/=(FLOAT f);

  D3DXQUATERNION operator+() const;
  // Negating the four components gives the same rotation, yet operator== reports the two as
  // different. Compare the absolute value of the dot product with 1 to test whether unit
  // quaternions describe the same orientation.
  D3DXQUATERNION operator-() const;

  D3DXQUATERNION operator+(const D3DXQUATERNION& q) const;
  D3DXQUATERNION operator-(const D3DXQUATERNION& q) const;
  D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
  D3DXQUATERNION operator*(FLOAT f) const;
  D3DXQUATERNION operator/(FLOAT f) const;

  friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q);

  BOOL operator==(const D3DXQUATERNION& q) const;
  BOOL operator!=(const D3DXQUATERNION& q) const;
#endif
  FLOAT x, y, z, w;
} D3DXQUATERNION, *LPD3DXQUATERNION;

typedef struct D3DXPLANE {
#ifdef __cplusplus
 public:
  D3DXPLANE() = default;
  D3DXPLANE(const FLOAT* pf);
  D3DXPLANE(const D3DXFLOAT16* pf);
  // The plane is the set of points with a*x + b*y + c*z + d = 0, so d is the negated offset along
  // a unit normal. The plane z = 5 is (0, 0, 1, -5), and the point (0, 0, 7) evaluates to 2.
  D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd);

  operator FLOAT*();
  operator const FLOAT*() const;

  // Scaling the four coefficients by a nonzero factor keeps the same set of points but scales the
  // values of the dot functions, which then no longer measure distance. A negative factor also
  // swaps front and back.
  D3DXPLANE& operator*=(FLOAT f);
  D3DXPLANE& operator/=(FLOAT f);

  D3DXPLANE operator+() const;
  D3DXPLANE operator-() const;

  D3DXPLANE operator*(FLOAT f) const;
  D3DXPLANE operator/(FLOAT f) const;

  friend D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p);

  BOOL operator==(const D3DXPLANE& p) const;
  BOOL operator!=(const D3DXPLANE& p) const;
#endif
  FLOAT a, b, c, d;
} D3DXPLANE, *LPD3DXPLANE;

typedef struct D3DXCOLOR {
#ifdef __cplusplus
 public:
  D3DXCOLOR() = default;
  // Unpacks bytes into the range 0 to 1 by dividing by 255, with alpha taken from the top byte:
  // 0x80FF0000 becomes r = 1, g = 0, b = 0, a = 0.502. The packed order is ARGB, whereas the
  // members and the four-float constructor run r, g, b, a.
  D3DXCOLOR(DWORD argb);
  D3DXCOLOR(const FLOAT* pf);
  D3DXCOLOR(const D3DXFLOAT16* pf);
  D3DXCOLOR(const D3DCOLORVALUE& c);
  D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa);

  // Packs back to ARGB, clamping each channel to 0 to 1 and rounding to a byte, so 0.5 becomes
  // 128. Values above 1 from lighting sums are lost here; keep the float form until the final
  // step.
  operator DWORD() const;

  operator FLOAT*();
  operator const FLOAT*() const;

  // These pointer and reference conversions reinterpret the same four floats as a D3DCOLORVALUE,
  // without a copy. Writes through them change this colour, and they depend on both types keeping
  // the order r, g, b, a.
  operator D3DCOLORVALUE*();
  operator const D3DCOLORVALUE*() const;

  operator D3DCOLORVALUE&();
  operator const D3DCOLORVALUE&() const;

  D3DXCOLOR& operator+=(const D3DXCOLOR& c);
  D3DXCOLOR& operator-=(const D3DXCOLOR& c);
  D3DXCOLOR& operator*=(FLOAT f);
  D3DXCOLOR& operator/=(FLOAT f);

  D3DXCOLOR operator+() const;
  D3DXCOLOR operator-() const;

  // Works on alpha as well as the colour channels and does not clamp, so adding two opaque colours
  // gives alpha 2.
  D3DXCOLOR operator+(const D3DXCOLOR& c) const;
  D3DXCOLOR operator-(const D3DXCOLOR& c) const;
  D3DXCOLOR operator*(FLOAT f) const;
  D3DXCOLOR operator/(FLOAT f) const;

  friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c);

  BOOL operator==(const D3DXCOLOR& c) const;
  BOOL operator!=(const D3DXCOLOR& c) const;
#endif
  FLOAT r, g, b, a;
} D3DXCOLOR, *LPD3DXCOLOR;

// ---------------------------------------------------------------------------
// Functions. Every function that returns a pointer returns its pOut, so that
// calls can be nested; pOut may be one of the inputs.
// ---------------------------------------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// Here n counts single floats, not vectors: converting 100 D3DXVECTOR3 values needs n = 300. The
// same holds for the reverse function below.
D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n);
FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n);

// 2-D vectors
D3DXINLINE FLOAT D3DXVec2Length(const D3DXVECTOR2* pV);
// Avoids the square root, which suits distance tests: (3, 4) gives 25, to be compared with the
// squared radius, not with 5.
D3DXINLINE FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV);
D3DXINLINE FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// Computes x1*y2 - y1*x2, the z part of the 3-D cross product. It is positive when V2 lies
// counter-clockwise from V1 with y pointing up: (1, 0) and (0, 1) give 1. In screen coordinates
// with y down the apparent sense is reversed.
D3DXINLINE FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXINLINE D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXINLINE D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// Works per component and does not pick the shorter vector: (1, 5) and (3, 2) give (1, 2).
// Together with D3DXVec2Maximize it grows a bounding box.
D3DXINLINE D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXINLINE D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXINLINE D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s);
// Computes V1 + s * (V2 - V1) with s unclamped; from 2 to 10 with s = 0.25 gives 4, and s above 1
// runs past V2.
D3DXINLINE D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s);
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV);
D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1,
                                    const D3DXVECTOR2* pV2, const D3DXVECTOR2* pT2, FLOAT s);
// The curve runs from V1 at s = 0 to V2 at s = 1; V0 and V3 just shape the tangents, so a path is
// walked by sliding the four points along by one. At s = 0.5 the weights are -1, 9, 9, -1 over 16,
// and points 0, 1, 2, 3 give 1.5.
D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1,
                                       const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, FLOAT s);
// Computes V1 + f * (V2 - V1) + g * (V3 - V1). The point lies in the triangle while f and g are
// not negative and f + g is at most 1; f = g = 1/3 gives the centroid.
D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                                        const D3DXVECTOR2* pV3, FLOAT f, FLOAT g);
D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// Strides are in bytes, not elements, so positions can be read from inside larger vertex
// structures. Tightly packed input uses sizeof(D3DXVECTOR2), which is 8.
D3DXVECTOR4* WINAPI D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR2* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n);
D3DXVECTOR2* WINAPI D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n);
D3DXVECTOR2* WINAPI D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, const D3DXVECTOR2* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n);

// 3-D vectors
D3DXINLINE FLOAT D3DXVec3Length(const D3DXVECTOR3* pV);
D3DXINLINE FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV);
D3DXINLINE FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// Operand order sets the sign: x cross y gives +z, and y cross x gives -z.
D3DXINLINE D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXINLINE D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXINLINE D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXINLINE D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXINLINE D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXINLINE D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s);
D3DXINLINE D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1,
                                    const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1,
                                       const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                        const D3DXVECTOR3* pV3, FLOAT f, FLOAT g);
// Treats the input as having w = 1 and returns the product undivided, which is what clipping needs
// after a projection.
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Divides by the resulting w, so it suits projection matrices. A point that lands on w = 0 has no
// finite image.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Uses w = 0, which drops the translation. For surface normals under non-uniform scaling, pass the
// transposed inverse of the matrix, or they stop being perpendicular; the result is not
// renormalised.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
D3DXVECTOR4* WINAPI D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR3* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n);
D3DXVECTOR3* WINAPI D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                UINT VStride, const D3DXMATRIX* pM, UINT n);
D3DXVECTOR3* WINAPI D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                                 UINT VStride, const D3DXMATRIX* pM, UINT n);
// Applies world, view and projection in that order, divides by w and maps to the viewport, where y
// points down. In an 800 by 600 viewport at the origin, the centre of clip space lands at (400,
// 300).
D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                    const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                    const D3DXMATRIX* pWorld);
// Needs the same viewport and matrices as the projection it reverses. Calling it for one pixel
// with z at the viewport's minimum and maximum depth gives two points of a picking ray.
D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                      const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                      const D3DXMATRIX* pWorld);

// 4-D vectors
D3DXINLINE FLOAT D3DXVec4Length(const D3DXVECTOR4* pV);
D3DXINLINE FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV);
D3DXINLINE FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXINLINE D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXINLINE D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXINLINE D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXINLINE D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXINLINE D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s);
D3DXINLINE D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s);
// Takes three vectors, because in four dimensions that many are needed to fix a perpendicular
// direction.
D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                  const D3DXVECTOR4* pV3);
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV);
D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1,
                                    const D3DXVECTOR4* pV2, const D3DXVECTOR4* pT2, FLOAT s);
D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1,
                                       const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, FLOAT s);
D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                        const D3DXVECTOR4* pV3, FLOAT f, FLOAT g);
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);
D3DXVECTOR4* WINAPI D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, const D3DXVECTOR4* pV, UINT VStride,
                                           const D3DXMATRIX* pM, UINT n);

// Matrices
D3DXINLINE D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DXINLINE BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM);
// Splits the matrix into scale, then rotation, then translation. A sheared matrix has no such
// form, so check the HRESULT before using the outputs.
HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                   D3DXVECTOR3* pOutTranslation, const D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// M1 acts first. Scaling by 2 and then moving by 5 takes x = 1 to 7; with the operands swapped it
// becomes 12.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Transposes the product, the layout expected by shader constants read as columns, and saves a
// separate D3DXMatrixTranspose call.
D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Returns null when the matrix has no inverse, so test the result before nesting this call in
// another. The determinant pointer is optional and may be null.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Angles are in radians here and in the other rotation functions. Positive angles turn y towards z
// for X, z towards x for Y, and x towards y for Z.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// The arguments are listed yaw, pitch, roll but act in reverse: roll about z first, then pitch
// about x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll);
// Scales about its own centre and axes, then rotates about the rotation centre, then translates. A
// null pointer leaves the corresponding part as identity.
D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                            const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                            const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                            const D3DXVECTOR3* pTranslation);
D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, const D3DXVECTOR2* pScaling,
                                              const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              const D3DXVECTOR2* pTranslation);
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling, const D3DXVECTOR3* pRotationCenter,
                                                  const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation);
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                    const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                    const D3DXVECTOR2* pTranslation);
// The RH form points the view z axis from the target to the eye, the LH form from the eye to the
// target. The eye must differ from the target, and pUp must not be parallel to the line between
// them, or no basis can be built.
D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// Here w and h are the size of the view volume at the near plane, so changing zn alone also
// changes the field of view.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// fovy is the full vertical angle in radians and Aspect is width over height. The y scale is
// cot(fovy/2) and the x scale is that over Aspect: 90 degrees at 16/9 gives 1 and 0.5625. Keep zn
// above 0 and different from zf, since depth is mapped to 0 to 1 by dividing by their difference.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf);
// Leaves w at 1, so size does not shrink with distance and depth is linear between zn and zf.
D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);
// The w of the light selects its kind: 0 for a directional light, 1 for a point light at that
// position.
D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane);
// A reflection reverses triangle winding, so the cull mode has to be swapped while drawing with
// it.
D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane);

// Quaternions
D3DXINLINE FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ);
D3DXINLINE FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ);
D3DXINLINE FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2);
D3DXINLINE D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut);
D3DXINLINE BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ);
// Negates x, y and z. This equals the inverse just for unit quaternions; D3DXQuaternionInverse
// also divides by the squared length.
D3DXINLINE D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Expects a unit quaternion, as the angle comes from 2 * acos(w). The axis is not normalised.
void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT Angle);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT Yaw, FLOAT Pitch,
                                                          FLOAT Roll);
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                              const D3DXQUATERNION* pQ2);
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Follows the shorter arc, flipping the sign of one input when their dot product is negative.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pQ2, FLOAT t);
D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pA, const D3DXQUATERNION* pB,
                                           const D3DXQUATERNION* pC, FLOAT t);
// Prepares the inner control points for D3DXQuaternionSquad between Q1 and Q2. Pass pCOut on as
// the end key in place of Q2: it may be the negated form, chosen to keep the path short.
void WINAPI D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                                     const D3DXQUATERNION* pQ0, const D3DXQUATERNION* pQ1,
                                     const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3);
D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                                 const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3, FLOAT f,
                                                 FLOAT g);

// Planes
D3DXINLINE FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV);
// Includes d, so it gives the signed distance of a point when the plane is normalised;
// D3DXPlaneDotNormal leaves d out and compares directions.
D3DXINLINE FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
D3DXINLINE FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
D3DXINLINE D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, const D3DXPLANE* pP, FLOAT s);
D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
// Treats V1 and V2 as two points on an endless line, so the hit may lie outside the segment.
// Returns null when the line is parallel to the plane.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2);
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal);
// The normal follows (V2 - V1) x (V3 - V1), so swapping two points flips the plane, and points on
// one line define none.
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3);
// Pass the transposed inverse of the matrix that moves the points; the point matrix itself is
// right just for special cases such as pure rotations.
D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM);
D3DXPLANE* WINAPI D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, const D3DXPLANE* pP, UINT PStride,
                                          const D3DXMATRIX* pM, UINT n);

// Colours
D3DXINLINE D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC);
D3DXINLINE D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXINLINE D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXINLINE D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
// Multiplies channel by channel, alpha included, so white leaves a colour unchanged.
D3DXINLINE D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXINLINE D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s);
// Blends between the grey of equal luminance at s = 0 and the original at s = 1; larger values
// exaggerate the colour. Alpha is kept.
D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT c);

// Takes the cosine, not the angle. Looking straight on, CosTheta = 1 with an index of 1.5 gives
// (0.5 / 2.5)^2 = 0.04 reflected.
FLOAT WINAPI D3DXFresnelTerm(FLOAT CosTheta, FLOAT RefractionIndex);

#ifdef __cplusplus
}
#endif

// ---------------------------------------------------------------------------
// Matrix stack: a stack of matrices whose top is changed by products
// applied after it (in the world frame) or before it (the Local forms).
// ---------------------------------------------------------------------------
DEFINE_GUID(IID_ID3DXMatrixStack, 0xc7885ba7, 0xf990, 0x4fe7, 0x92, 0x2d, 0x85, 0x15, 0xe4, 0x77, 0xdd, 0x85);

#ifdef __cplusplus
// A COM interface: the declaration order fixes the vtable slots after those of IUnknown, so
// methods must not be reordered or inserted. Push duplicates the top, letting a child's changes be
// undone by Pop. GetTop returns a pointer into the stack, not a copy, so its contents follow later
// operations.
interface ID3DXMatrixStack : public IUnknown {
  STDMETHOD(Pop)(THIS) PURE;
  STDMETHOD(Push)(THIS) PURE;
  STDMETHOD(LoadIdentity)(THIS) PURE;
  STDMETHOD(LoadMatrix)(const D3DXMATRIX* pM) PURE;
  STDMETHOD(MultMatrix)(const D3DXMATRIX* pM) PURE;
  STDMETHOD(MultMatrixLocal)(const D3DXMATRIX* pM) PURE;
  STDMETHOD(RotateAxis)(const D3DXVECTOR3* pV, FLOAT Angle) PURE;
  STDMETHOD(RotateAxisLocal)(const D3DXVECTOR3* pV, FLOAT Angle) PURE;
  STDMETHOD(RotateYawPitchRoll)(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) PURE;
  STDMETHOD(RotateYawPitchRollLocal)(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) PURE;
  STDMETHOD(Scale)(FLOAT x, FLOAT y, FLOAT z) PURE;
  STDMETHOD(ScaleLocal)(FLOAT x, FLOAT y, FLOAT z) PURE;
  STDMETHOD(Translate)(FLOAT x, FLOAT y, FLOAT z) PURE;
  STDMETHOD(TranslateLocal)(FLOAT x, FLOAT y, FLOAT z) PURE;
  STDMETHOD_(D3DXMATRIX*, GetTop)(THIS) PURE;
};
typedef ID3DXMatrixStack* LPD3DXMATRIXSTACK;

// The new stack starts with an identity matrix on top, and the caller owns one reference, to be
// given back with Release.
extern "C" HRESULT WINAPI D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack);
#endif

#include "d3dx9math.inl"
