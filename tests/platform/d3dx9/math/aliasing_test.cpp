// Every function whose output may be one of its inputs gives the same result
// as with a separate output: programs write D3DXMatrixMultiply(&m, &m, &n)
// and D3DXVec3Normalize(&v, &v) all the time.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <d3dx9math.h>

namespace {

// Inputs and output as blocks of 16 floats; `args` counts the inputs.
struct Case {
  // Printed on a mismatch together with the index of the overwritten input, so it should identify
  // one entry.
  const char* name;
  // Sets how many blocks the test tries as the output: 1 tries only a, 3 tries a, b and c in turn.
  // It must stay between 1 and 3, because it indexes the three blocks made by Fill. Too low a
  // number leaves inputs untried.
  int args;
  // Each callable gets all three inputs whatever `args` says, and a lambda leaves the parameters
  // it ignores unnamed. `out` may point at the same block as a, b or c.
  std::function<void(float* out, float* a, float* b, float* c)> call;
};

// Views the start of a 16-float block as a D3DX type. This works because these types are plain
// runs of floats: V2 uses the first 2, V3 the first 3, and M all 16. The remaining floats of the
// block are left alone.
template <typename T>
T* As(float* p) {
  return reinterpret_cast<T*>(p);
}

using V2 = D3DXVECTOR2;
using V3 = D3DXVECTOR3;
using V4 = D3DXVECTOR4;
using M = D3DXMATRIX;
using Q = D3DXQUATERNION;
using P = D3DXPLANE;
using C = D3DXCOLOR;

// The table is built on the first call and then shared by reference. To cover another function,
// add an entry whose lambda casts the blocks to the right types and whose `args` equals the number
// of blocks it reads.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"MatrixMultiply", 2, [](float* o, float* a, float* b, float*) { D3DXMatrixMultiply(As<M>(o), As<M>(a), As<M>(b)); }},
      {"MatrixMultiplyTranspose", 2,
       [](float* o, float* a, float* b, float*) { D3DXMatrixMultiplyTranspose(As<M>(o), As<M>(a), As<M>(b)); }},
      {"MatrixTranspose", 1, [](float* o, float* a, float*, float*) { D3DXMatrixTranspose(As<M>(o), As<M>(a)); }},
      {"MatrixInverse", 1,
       [](float* o, float* a, float*, float*) {
         // Receives the determinant and is then dropped; only the matrix block is compared.
         float det;
         D3DXMatrixInverse(As<M>(o), &det, As<M>(a));
       }},
      {"MatrixRotationQuaternion", 1,
       [](float* o, float* a, float*, float*) { D3DXMatrixRotationQuaternion(As<M>(o), As<Q>(a)); }},
      {"MatrixRotationAxis", 1, [](float* o, float* a, float*, float*) { D3DXMatrixRotationAxis(As<M>(o), As<V3>(a), 0.7f); }},
      {"MatrixReflect", 1, [](float* o, float* a, float*, float*) { D3DXMatrixReflect(As<M>(o), As<P>(a)); }},
      {"MatrixShadow", 2, [](float* o, float* a, float* b, float*) { D3DXMatrixShadow(As<M>(o), As<V4>(a), As<P>(b)); }},
      {"MatrixLookAtLH", 3,
       [](float* o, float* a, float* b, float* c) { D3DXMatrixLookAtLH(As<M>(o), As<V3>(a), As<V3>(b), As<V3>(c)); }},
      {"MatrixLookAtRH", 3,
       [](float* o, float* a, float* b, float* c) { D3DXMatrixLookAtRH(As<M>(o), As<V3>(a), As<V3>(b), As<V3>(c)); }},
      {"MatrixAffineTransformation", 3,
       [](float* o, float* a, float* b, float* c) {
         // The inputs are the rotation centre, the rotation and the translation. The quaternion
         // comes from Fill and is not of unit length, which does not matter here: the two runs
         // only have to agree with each other.
         D3DXMatrixAffineTransformation(As<M>(o), 1.5f, As<V3>(a), As<Q>(b), As<V3>(c));
       }},
      {"MatrixTransformation", 3,
       [](float* o, float* a, float* b, float* c) {
         // Six inputs come from three blocks: a is both centres, b both rotations, and c both the
         // scaling and the translation. Writing over one block therefore overwrites two inputs at
         // once.
         D3DXMatrixTransformation(As<M>(o), As<V3>(a), As<Q>(b), As<V3>(c), As<V3>(a), As<Q>(b), As<V3>(c));
       }},
      {"Vec2Normalize", 1, [](float* o, float* a, float*, float*) { D3DXVec2Normalize(As<V2>(o), As<V2>(a)); }},
      {"Vec3Normalize", 1, [](float* o, float* a, float*, float*) { D3DXVec3Normalize(As<V3>(o), As<V3>(a)); }},
      {"Vec4Normalize", 1, [](float* o, float* a, float*, float*) { D3DXVec4Normalize(As<V4>(o), As<V4>(a)); }},
      {"Vec2Transform", 2, [](float* o, float* a, float* b, float*) { D3DXVec2Transform(As<V4>(o), As<V2>(a), As<M>(b)); }},
      {"Vec2TransformCoord", 2,
       [](float* o, float* a, float* b, float*) { D3DXVec2TransformCoord(As<V2>(o), As<V2>(a), As<M>(b)); }},
      {"Vec2TransformNormal", 2,
       [](float* o, float* a, float* b, float*) { D3DXVec2TransformNormal(As<V2>(o), As<V2>(a), As<M>(b)); }},
      {"Vec3Transform", 2, [](float* o, float* a, float* b, float*) { D3DXVec3Transform(As<V4>(o), As<V3>(a), As<M>(b)); }},
      {"Vec3TransformCoord", 2,
       [](float* o, float* a, float* b, float*) { D3DXVec3TransformCoord(As<V3>(o), As<V3>(a), As<M>(b)); }},
      {"Vec3TransformNormal", 2,
       [](float* o, float* a, float* b, float*) { D3DXVec3TransformNormal(As<V3>(o), As<V3>(a), As<M>(b)); }},
      {"Vec4Transform", 2, [](float* o, float* a, float* b, float*) { D3DXVec4Transform(As<V4>(o), As<V4>(a), As<M>(b)); }},
      {"Vec4Cross", 3,
       [](float* o, float* a, float* b, float* c) { D3DXVec4Cross(As<V4>(o), As<V4>(a), As<V4>(b), As<V4>(c)); }},
      {"Vec3BaryCentric", 3,
       [](float* o, float* a, float* b, float* c) {
         // The weights 0.25 and 0.5 leave 1 - 0.25 - 0.5 = 0.25 for the first point, so all three
         // inputs contribute to the result.
         D3DXVec3BaryCentric(As<V3>(o), As<V3>(a), As<V3>(b), As<V3>(c), 0.25f, 0.5f);
       }},
      {"Vec4BaryCentric", 3,
       [](float* o, float* a, float* b, float* c) {
         D3DXVec4BaryCentric(As<V4>(o), As<V4>(a), As<V4>(b), As<V4>(c), 0.25f, 0.5f);
       }},
      {"Vec3CatmullRom", 3,
       [](float* o, float* a, float* b, float* c) {
         // The function takes four points, so a serves as the first and the last. With the output
         // over a, both end points are overwritten together.
         D3DXVec3CatmullRom(As<V3>(o), As<V3>(a), As<V3>(b), As<V3>(c), As<V3>(a), 0.3f);
       }},
      {"Vec4CatmullRom", 3,
       [](float* o, float* a, float* b, float* c) {
         D3DXVec4CatmullRom(As<V4>(o), As<V4>(a), As<V4>(b), As<V4>(c), As<V4>(a), 0.3f);
       }},
      {"Vec3Hermite", 3,
       [](float* o, float* a, float* b, float* c) {
         // Here a is the first position and also the second tangent, b is the first tangent and c
         // the second position.
         D3DXVec3Hermite(As<V3>(o), As<V3>(a), As<V3>(b), As<V3>(c), As<V3>(a), 0.3f);
       }},
      {"Vec2Hermite", 3,
       [](float* o, float* a, float* b, float* c) {
         D3DXVec2Hermite(As<V2>(o), As<V2>(a), As<V2>(b), As<V2>(c), As<V2>(a), 0.3f);
       }},
      {"QuaternionMultiply", 2,
       [](float* o, float* a, float* b, float*) { D3DXQuaternionMultiply(As<Q>(o), As<Q>(a), As<Q>(b)); }},
      {"QuaternionNormalize", 1, [](float* o, float* a, float*, float*) { D3DXQuaternionNormalize(As<Q>(o), As<Q>(a)); }},
      {"QuaternionInverse", 1, [](float* o, float* a, float*, float*) { D3DXQuaternionInverse(As<Q>(o), As<Q>(a)); }},
      {"QuaternionLn", 1, [](float* o, float* a, float*, float*) { D3DXQuaternionLn(As<Q>(o), As<Q>(a)); }},
      {"QuaternionExp", 1, [](float* o, float* a, float*, float*) { D3DXQuaternionExp(As<Q>(o), As<Q>(a)); }},
      {"QuaternionSlerp", 2,
       [](float* o, float* a, float* b, float*) { D3DXQuaternionSlerp(As<Q>(o), As<Q>(a), As<Q>(b), 0.3f); }},
      {"QuaternionSquad", 3,
       [](float* o, float* a, float* b, float* c) {
         // a is passed as the first and the last quaternion, which again makes one block stand for
         // two inputs.
         D3DXQuaternionSquad(As<Q>(o), As<Q>(a), As<Q>(b), As<Q>(c), As<Q>(a), 0.3f);
       }},
      {"QuaternionBaryCentric", 3,
       [](float* o, float* a, float* b, float* c) {
         D3DXQuaternionBaryCentric(As<Q>(o), As<Q>(a), As<Q>(b), As<Q>(c), 0.25f, 0.5f);
       }},
      {"QuaternionRotationAxis", 1,
       [](float* o, float* a, float*, float*) { D3DXQuaternionRotationAxis(As<Q>(o), As<V3>(a), 0.7f); }},
      {"QuaternionRotationMatrix", 1,
       [](float* o, float* a, float*, float*) { D3DXQuaternionRotationMatrix(As<Q>(o), As<M>(a)); }},
      {"PlaneNormalize", 1, [](float* o, float* a, float*, float*) { D3DXPlaneNormalize(As<P>(o), As<P>(a)); }},
      {"PlaneFromPointNormal", 2,
       [](float* o, float* a, float* b, float*) { D3DXPlaneFromPointNormal(As<P>(o), As<V3>(a), As<V3>(b)); }},
      {"PlaneFromPoints", 3,
       [](float* o, float* a, float* b, float* c) { D3DXPlaneFromPoints(As<P>(o), As<V3>(a), As<V3>(b), As<V3>(c)); }},
      {"PlaneTransform", 2, [](float* o, float* a, float* b, float*) { D3DXPlaneTransform(As<P>(o), As<P>(a), As<M>(b)); }},
      {"PlaneIntersectLine", 3,
       [](float* o, float* a, float* b, float* c) { D3DXPlaneIntersectLine(As<V3>(o), As<P>(a), As<V3>(b), As<V3>(c)); }},
      {"ColorAdjustSaturation", 1,
       [](float* o, float* a, float*, float*) { D3DXColorAdjustSaturation(As<C>(o), As<C>(a), 1.7f); }},
      {"ColorAdjustContrast", 1,
       [](float* o, float* a, float*, float*) { D3DXColorAdjustContrast(As<C>(o), As<C>(a), 1.7f); }},
  };
  return cases;
}

// Three different blocks of values, none of them special.
void Fill(float (&in)[3][16]) {
  // The index steps by 7 modulo 11, which scatters the values: block 0 starts 0.3, 1.49, 0.81,
  // 2.0, and block 1 starts at 0.3 + 0.85 - 0.05 = 1.1. All values lie between about 0.2 and 2.0,
  // so there are no zeros or negative numbers.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 16; ++i) in[k][i] = 0.3f + 0.17f * static_cast<float>((i * 7 + k * 5) % 11) - 0.05f * k;
}

// Runs each case once per input, first into a separate block and then over that input, and
// compares the bytes.
TEST(Aliasing, OutputOverAnyInputGivesTheSameResult) {
  for (const Case& c : Cases()) {
    for (int alias = 0; alias < c.args; ++alias) {
      // The separate output starts as a copy of the input it stands for, so
      // that floats past the output's size compare equal.
      float in[3][16];
      // Fill must run before the copy below, which takes its starting values from in[alias].
      Fill(in);
      float separate[16];
      std::memcpy(separate, in[alias], sizeof separate);
      c.call(separate, in[0], in[1], in[2]);
      // Restores the inputs, so that the second call starts from the same values as the first.
      Fill(in);
      // The same block is passed as output and as an input. An output larger than its input, such
      // as the V4 of Vec2Transform over a V2, still fits because each block holds 16 floats.
      c.call(in[alias], in[0], in[1], in[2]);
      // All 64 bytes are compared bit for bit, without a tolerance, so even a different last bit
      // fails. For a V3 output the first 12 bytes are the result, and the other 52 hold the
      // input's old values in both blocks.
      EXPECT_EQ(std::memcmp(in[alias], separate, sizeof separate), 0)
          << c.name << " with the output over input " << alias;
    }
  }
}

}  // namespace
