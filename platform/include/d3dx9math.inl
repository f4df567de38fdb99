// Inline members and functions of d3dx9math.h, which it includes itself
// (the declarations, <math.h> for sqrtf) when a program includes it first.
#pragma once
#include <math.h>

#include "d3dx9math.h"

#ifdef __cplusplus

// ---------------------------------------------------------------------------
// D3DXFLOAT16
// ---------------------------------------------------------------------------
D3DXINLINE D3DXFLOAT16::D3DXFLOAT16(FLOAT f) { D3DXFloat32To16Array(this, &f, 1); }
D3DXINLINE D3DXFLOAT16::operator FLOAT() const {
  FLOAT f;
  D3DXFloat16To32Array(&f, this, 1);
  return f;
}
// Equal values compare equal, so +0 and -0 are the same and a NaN is never equal.
D3DXINLINE BOOL D3DXFLOAT16::operator==(const D3DXFLOAT16& f) const { return (FLOAT)*this == (FLOAT)f; }
D3DXINLINE BOOL D3DXFLOAT16::operator!=(const D3DXFLOAT16& f) const { return !(*this == f); }

// ---------------------------------------------------------------------------
// D3DXVECTOR2
// ---------------------------------------------------------------------------
D3DXINLINE D3DXVECTOR2::D3DXVECTOR2(const FLOAT* pf) : x(pf[0]), y(pf[1]) {}
D3DXINLINE D3DXVECTOR2::D3DXVECTOR2(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&x, pf, 2); }
D3DXINLINE D3DXVECTOR2::D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}
D3DXINLINE D3DXVECTOR2::operator FLOAT*() { return &x; }
D3DXINLINE D3DXVECTOR2::operator const FLOAT*() const { return &x; }
D3DXINLINE D3DXVECTOR2& D3DXVECTOR2::operator+=(const D3DXVECTOR2& v) {
  x += v.x;
  y += v.y;
  return *this;
}
D3DXINLINE D3DXVECTOR2& D3DXVECTOR2::operator-=(const D3DXVECTOR2& v) {
  x -= v.x;
  y -= v.y;
  return *this;
}
D3DXINLINE D3DXVECTOR2& D3DXVECTOR2::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  return *this;
}
D3DXINLINE D3DXVECTOR2& D3DXVECTOR2::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  return *this;
}
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator+() const { return *this; }
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator-() const { return D3DXVECTOR2(-x, -y); }
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
D3DXINLINE D3DXVECTOR2 D3DXVECTOR2::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXVECTOR2(x * inv, y * inv);
}
D3DXINLINE D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }
D3DXINLINE BOOL D3DXVECTOR2::operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
D3DXINLINE BOOL D3DXVECTOR2::operator!=(const D3DXVECTOR2& v) const { return x != v.x || y != v.y; }

// ---------------------------------------------------------------------------
// D3DXVECTOR3
// ---------------------------------------------------------------------------
D3DXINLINE D3DXVECTOR3::D3DXVECTOR3(const FLOAT* pf) {
  x = pf[0];
  y = pf[1];
  z = pf[2];
}
D3DXINLINE D3DXVECTOR3::D3DXVECTOR3(const D3DVECTOR& v) {
  x = v.x;
  y = v.y;
  z = v.z;
}
D3DXINLINE D3DXVECTOR3::D3DXVECTOR3(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&x, pf, 3); }
D3DXINLINE D3DXVECTOR3::D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) {
  x = fx;
  y = fy;
  z = fz;
}
D3DXINLINE D3DXVECTOR3::operator FLOAT*() { return &x; }
D3DXINLINE D3DXVECTOR3::operator const FLOAT*() const { return &x; }
D3DXINLINE D3DXVECTOR3& D3DXVECTOR3::operator+=(const D3DXVECTOR3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}
D3DXINLINE D3DXVECTOR3& D3DXVECTOR3::operator-=(const D3DXVECTOR3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}
D3DXINLINE D3DXVECTOR3& D3DXVECTOR3::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  return *this;
}
D3DXINLINE D3DXVECTOR3& D3DXVECTOR3::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  z *= inv;
  return *this;
}
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator+() const { return *this; }
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator-() const { return D3DXVECTOR3(-x, -y, -z); }
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator+(const D3DXVECTOR3& v) const {
  return D3DXVECTOR3(x + v.x, y + v.y, z + v.z);
}
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator-(const D3DXVECTOR3& v) const {
  return D3DXVECTOR3(x - v.x, y - v.y, z - v.z);
}
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
D3DXINLINE D3DXVECTOR3 D3DXVECTOR3::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXVECTOR3(x * inv, y * inv, z * inv);
}
D3DXINLINE D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }
D3DXINLINE BOOL D3DXVECTOR3::operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
D3DXINLINE BOOL D3DXVECTOR3::operator!=(const D3DXVECTOR3& v) const { return x != v.x || y != v.y || z != v.z; }

// ---------------------------------------------------------------------------
// D3DXVECTOR4
// ---------------------------------------------------------------------------
D3DXINLINE D3DXVECTOR4::D3DXVECTOR4(const FLOAT* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}
D3DXINLINE D3DXVECTOR4::D3DXVECTOR4(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&x, pf, 4); }
D3DXINLINE D3DXVECTOR4::D3DXVECTOR4(const D3DVECTOR& xyz, FLOAT fw) : x(xyz.x), y(xyz.y), z(xyz.z), w(fw) {}
D3DXINLINE D3DXVECTOR4::D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
D3DXINLINE D3DXVECTOR4::operator FLOAT*() { return &x; }
D3DXINLINE D3DXVECTOR4::operator const FLOAT*() const { return &x; }
D3DXINLINE D3DXVECTOR4& D3DXVECTOR4::operator+=(const D3DXVECTOR4& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  w += v.w;
  return *this;
}
D3DXINLINE D3DXVECTOR4& D3DXVECTOR4::operator-=(const D3DXVECTOR4& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  w -= v.w;
  return *this;
}
D3DXINLINE D3DXVECTOR4& D3DXVECTOR4::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  w *= f;
  return *this;
}
D3DXINLINE D3DXVECTOR4& D3DXVECTOR4::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  z *= inv;
  w *= inv;
  return *this;
}
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator+() const { return *this; }
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator+(const D3DXVECTOR4& v) const {
  return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w);
}
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator-(const D3DXVECTOR4& v) const {
  return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w);
}
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
D3DXINLINE D3DXVECTOR4 D3DXVECTOR4::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXVECTOR4(x * inv, y * inv, z * inv, w * inv);
}
D3DXINLINE D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) {
  return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w);
}
D3DXINLINE BOOL D3DXVECTOR4::operator==(const D3DXVECTOR4& v) const {
  return x == v.x && y == v.y && z == v.z && w == v.w;
}
D3DXINLINE BOOL D3DXVECTOR4::operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }

// ---------------------------------------------------------------------------
// D3DXMATRIX
// ---------------------------------------------------------------------------
D3DXINLINE D3DXMATRIX::D3DXMATRIX(const FLOAT* pf) {
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = pf[i];
}
D3DXINLINE D3DXMATRIX::D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
D3DXINLINE D3DXMATRIX::D3DXMATRIX(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&_11, pf, 16); }
D3DXINLINE D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23,
                                  FLOAT f24, FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42,
                                  FLOAT f43, FLOAT f44) {
  _11 = f11; _12 = f12; _13 = f13; _14 = f14;
  _21 = f21; _22 = f22; _23 = f23; _24 = f24;
  _31 = f31; _32 = f32; _33 = f33; _34 = f34;
  _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}
D3DXINLINE FLOAT& D3DXMATRIX::operator()(UINT row, UINT col) { return m[row][col]; }
D3DXINLINE FLOAT D3DXMATRIX::operator()(UINT row, UINT col) const { return m[row][col]; }
D3DXINLINE D3DXMATRIX::operator FLOAT*() { return &_11; }
D3DXINLINE D3DXMATRIX::operator const FLOAT*() const { return &_11; }
D3DXINLINE D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  D3DXMatrixMultiply(this, this, &mat);
  return *this;
}
D3DXINLINE D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += mat.m[r][c];
  return *this;
}
D3DXINLINE D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= mat.m[r][c];
  return *this;
}
D3DXINLINE D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] *= f;
  return *this;
}
D3DXINLINE D3DXMATRIX& D3DXMATRIX::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  return *this *= inv;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator+() const { return *this; }
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator-() const {
  D3DXMATRIX out(*this);
  return out *= -1.0f;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &mat);
  return out;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out += mat;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out -= mat;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator*(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out *= f;
}
D3DXINLINE D3DXMATRIX D3DXMATRIX::operator/(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out /= f;
}
D3DXINLINE D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }
D3DXINLINE BOOL D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != mat.m[r][c]) return FALSE;
  return TRUE;
}
D3DXINLINE BOOL D3DXMATRIX::operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }

// ---------------------------------------------------------------------------
// D3DXQUATERNION
// ---------------------------------------------------------------------------
D3DXINLINE D3DXQUATERNION::D3DXQUATERNION(const FLOAT* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}
D3DXINLINE D3DXQUATERNION::D3DXQUATERNION(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&x, pf, 4); }
D3DXINLINE D3DXQUATERNION::D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
D3DXINLINE D3DXQUATERNION::operator FLOAT*() { return &x; }
D3DXINLINE D3DXQUATERNION::operator const FLOAT*() const { return &x; }
D3DXINLINE D3DXQUATERNION& D3DXQUATERNION::operator+=(const D3DXQUATERNION& q) {
  x += q.x;
  y += q.y;
  z += q.z;
  w += q.w;
  return *this;
}
D3DXINLINE D3DXQUATERNION& D3DXQUATERNION::operator-=(const D3DXQUATERNION& q) {
  x -= q.x;
  y -= q.y;
  z -= q.z;
  w -= q.w;
  return *this;
}
D3DXINLINE D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}
D3DXINLINE D3DXQUATERNION& D3DXQUATERNION::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  w *= f;
  return *this;
}
D3DXINLINE D3DXQUATERNION& D3DXQUATERNION::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  return *this *= inv;
}
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator+() const { return *this; }
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator+(const D3DXQUATERNION& q) const {
  return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w);
}
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator-(const D3DXQUATERNION& q) const {
  return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w);
}
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION out;
  D3DXQuaternionMultiply(&out, this, &q);
  return out;
}
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator*(FLOAT f) const {
  return D3DXQUATERNION(x * f, y * f, z * f, w * f);
}
D3DXINLINE D3DXQUATERNION D3DXQUATERNION::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXQUATERNION(x * inv, y * inv, z * inv, w * inv);
}
D3DXINLINE D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) {
  return D3DXQUATERNION(f * q.x, f * q.y, f * q.z, f * q.w);
}
D3DXINLINE BOOL D3DXQUATERNION::operator==(const D3DXQUATERNION& q) const {
  return x == q.x && y == q.y && z == q.z && w == q.w;
}
D3DXINLINE BOOL D3DXQUATERNION::operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }

// ---------------------------------------------------------------------------
// D3DXPLANE
// ---------------------------------------------------------------------------
D3DXINLINE D3DXPLANE::D3DXPLANE(const FLOAT* pf) : a(pf[0]), b(pf[1]), c(pf[2]), d(pf[3]) {}
D3DXINLINE D3DXPLANE::D3DXPLANE(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&a, pf, 4); }
D3DXINLINE D3DXPLANE::D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}
D3DXINLINE D3DXPLANE::operator FLOAT*() { return &a; }
D3DXINLINE D3DXPLANE::operator const FLOAT*() const { return &a; }
D3DXINLINE D3DXPLANE& D3DXPLANE::operator*=(FLOAT f) {
  a *= f;
  b *= f;
  c *= f;
  d *= f;
  return *this;
}
D3DXINLINE D3DXPLANE& D3DXPLANE::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  return *this *= inv;
}
D3DXINLINE D3DXPLANE D3DXPLANE::operator+() const { return *this; }
D3DXINLINE D3DXPLANE D3DXPLANE::operator-() const { return D3DXPLANE(-a, -b, -c, -d); }
D3DXINLINE D3DXPLANE D3DXPLANE::operator*(FLOAT f) const { return D3DXPLANE(a * f, b * f, c * f, d * f); }
D3DXINLINE D3DXPLANE D3DXPLANE::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXPLANE(a * inv, b * inv, c * inv, d * inv);
}
D3DXINLINE D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p) { return D3DXPLANE(f * p.a, f * p.b, f * p.c, f * p.d); }
D3DXINLINE BOOL D3DXPLANE::operator==(const D3DXPLANE& p) const {
  return a == p.a && b == p.b && c == p.c && d == p.d;
}
D3DXINLINE BOOL D3DXPLANE::operator!=(const D3DXPLANE& p) const { return !(*this == p); }

// ---------------------------------------------------------------------------
// D3DXCOLOR
// ---------------------------------------------------------------------------
D3DXINLINE D3DXCOLOR::D3DXCOLOR(DWORD argb) {
  const FLOAT scale = 1.0f / 255.0f;
  r = scale * (FLOAT)((argb >> 16) & 0xff);
  g = scale * (FLOAT)((argb >> 8) & 0xff);
  b = scale * (FLOAT)(argb & 0xff);
  a = scale * (FLOAT)((argb >> 24) & 0xff);
}
D3DXINLINE D3DXCOLOR::D3DXCOLOR(const FLOAT* pf) : r(pf[0]), g(pf[1]), b(pf[2]), a(pf[3]) {}
D3DXINLINE D3DXCOLOR::D3DXCOLOR(const D3DXFLOAT16* pf) { D3DXFloat16To32Array(&r, pf, 4); }
D3DXINLINE D3DXCOLOR::D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
D3DXINLINE D3DXCOLOR::D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}
// Each channel is clamped to [0, 1] and rounded to the nearest of 256 steps.
D3DXINLINE D3DXCOLOR::operator DWORD() const {
  FLOAT ch[4] = {a, r, g, b};
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    FLOAT v = ch[i];
    DWORD byte = v >= 1.0f ? 0xffu : v <= 0.0f ? 0u : (DWORD)(v * 255.0f + 0.5f);
    out = (out << 8) | byte;
  }
  return out;
}
D3DXINLINE D3DXCOLOR::operator FLOAT*() { return &r; }
D3DXINLINE D3DXCOLOR::operator const FLOAT*() const { return &r; }
D3DXINLINE D3DXCOLOR::operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
D3DXINLINE D3DXCOLOR::operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
D3DXINLINE D3DXCOLOR::operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
D3DXINLINE D3DXCOLOR::operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }
D3DXINLINE D3DXCOLOR& D3DXCOLOR::operator+=(const D3DXCOLOR& c) {
  r += c.r;
  g += c.g;
  b += c.b;
  a += c.a;
  return *this;
}
D3DXINLINE D3DXCOLOR& D3DXCOLOR::operator-=(const D3DXCOLOR& c) {
  r -= c.r;
  g -= c.g;
  b -= c.b;
  a -= c.a;
  return *this;
}
D3DXINLINE D3DXCOLOR& D3DXCOLOR::operator*=(FLOAT f) {
  r *= f;
  g *= f;
  b *= f;
  a *= f;
  return *this;
}
D3DXINLINE D3DXCOLOR& D3DXCOLOR::operator/=(FLOAT f) {
  FLOAT inv = 1.0f / f;
  return *this *= inv;
}
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator+() const { return *this; }
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator+(const D3DXCOLOR& c) const {
  return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a);
}
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator-(const D3DXCOLOR& c) const {
  return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a);
}
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
D3DXINLINE D3DXCOLOR D3DXCOLOR::operator/(FLOAT f) const {
  FLOAT inv = 1.0f / f;
  return D3DXCOLOR(r * inv, g * inv, b * inv, a * inv);
}
D3DXINLINE D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return D3DXCOLOR(f * c.r, f * c.g, f * c.b, f * c.a); }
D3DXINLINE BOOL D3DXCOLOR::operator==(const D3DXCOLOR& c) const {
  return r == c.r && g == c.g && b == c.b && a == c.a;
}
D3DXINLINE BOOL D3DXCOLOR::operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

#endif  // __cplusplus

// ---------------------------------------------------------------------------
// Inline functions
// ---------------------------------------------------------------------------
D3DXINLINE FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return sqrtf(pV->x * pV->x + pV->y * pV->y); }
D3DXINLINE FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
D3DXINLINE FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y;
}
// The z component of the 3-D cross product of the two vectors.
D3DXINLINE FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  return pV1->x * pV2->y - pV1->y * pV2->x;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  return pOut;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  return pOut;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  return pOut;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  return pOut;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  return pOut;
}
D3DXINLINE D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  return pOut;
}

D3DXINLINE FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) {
  return sqrtf(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z);
}
D3DXINLINE FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z; }
D3DXINLINE FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  // Computed into locals first: pOut may be one of the inputs.
  FLOAT x = pV1->y * pV2->z - pV1->z * pV2->y;
  FLOAT y = pV1->z * pV2->x - pV1->x * pV2->z;
  FLOAT z = pV1->x * pV2->y - pV1->y * pV2->x;
  pOut->x = x;
  pOut->y = y;
  pOut->z = z;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  pOut->z = pV1->z + pV2->z;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  pOut->z = pV1->z - pV2->z;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  pOut->z = pV->z * s;
  return pOut;
}
D3DXINLINE D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  pOut->z = pV1->z + s * (pV2->z - pV1->z);
  return pOut;
}

D3DXINLINE FLOAT D3DXVec4Length(const D3DXVECTOR4* pV) {
  return sqrtf(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w);
}
D3DXINLINE FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV) {
  return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w;
}
D3DXINLINE FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  pOut->z = pV1->z + pV2->z;
  pOut->w = pV1->w + pV2->w;
  return pOut;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  pOut->z = pV1->z - pV2->z;
  pOut->w = pV1->w - pV2->w;
  return pOut;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
  pOut->w = pV1->w < pV2->w ? pV1->w : pV2->w;
  return pOut;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
  pOut->w = pV1->w > pV2->w ? pV1->w : pV2->w;
  return pOut;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  pOut->z = pV->z * s;
  pOut->w = pV->w * s;
  return pOut;
}
D3DXINLINE D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  pOut->z = pV1->z + s * (pV2->z - pV1->z);
  pOut->w = pV1->w + s * (pV2->w - pV1->w);
  return pOut;
}

D3DXINLINE D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = r == c ? 1.0f : 0.0f;
  return pOut;
}
D3DXINLINE BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (pM->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

D3DXINLINE FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) {
  return sqrtf(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w);
}
D3DXINLINE FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ) {
  return pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w;
}
D3DXINLINE FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}
D3DXINLINE D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  pOut->x = pOut->y = pOut->z = 0.0f;
  pOut->w = 1.0f;
  return pOut;
}
D3DXINLINE BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ) {
  return pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}
D3DXINLINE D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  pOut->x = -pQ->x;
  pOut->y = -pQ->y;
  pOut->z = -pQ->z;
  pOut->w = pQ->w;
  return pOut;
}

D3DXINLINE FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w;
}
D3DXINLINE FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d;
}
D3DXINLINE FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z;
}
D3DXINLINE D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, const D3DXPLANE* pP, FLOAT s) {
  pOut->a = pP->a * s;
  pOut->b = pP->b * s;
  pOut->c = pP->c * s;
  pOut->d = pP->d * s;
  return pOut;
}

D3DXINLINE D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC) {
  pOut->r = 1.0f - pC->r;
  pOut->g = 1.0f - pC->g;
  pOut->b = 1.0f - pC->b;
  pOut->a = pC->a;
  return pOut;
}
D3DXINLINE D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r + pC2->r;
  pOut->g = pC1->g + pC2->g;
  pOut->b = pC1->b + pC2->b;
  pOut->a = pC1->a + pC2->a;
  return pOut;
}
D3DXINLINE D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r - pC2->r;
  pOut->g = pC1->g - pC2->g;
  pOut->b = pC1->b - pC2->b;
  pOut->a = pC1->a - pC2->a;
  return pOut;
}
D3DXINLINE D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  pOut->r = pC->r * s;
  pOut->g = pC->g * s;
  pOut->b = pC->b * s;
  pOut->a = pC->a * s;
  return pOut;
}
D3DXINLINE D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r * pC2->r;
  pOut->g = pC1->g * pC2->g;
  pOut->b = pC1->b * pC2->b;
  pOut->a = pC1->a * pC2->a;
  return pOut;
}
D3DXINLINE D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s) {
  pOut->r = pC1->r + s * (pC2->r - pC1->r);
  pOut->g = pC1->g + s * (pC2->g - pC1->g);
  pOut->b = pC1->b + s * (pC2->b - pC1->b);
  pOut->a = pC1->a + s * (pC2->a - pC1->a);
  return pOut;
}
