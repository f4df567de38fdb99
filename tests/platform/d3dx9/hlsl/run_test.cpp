// Shaders compiled and run on the interpreter, compared with values worked
// out by hand.
#include "harness.h"

namespace hlsltest {
namespace {

constexpr BYTE kPos = D3DDECLUSAGE_POSITION, kTex = D3DDECLUSAGE_TEXCOORD, kColor = D3DDECLUSAGE_COLOR;

TEST(HlslRun, VertexShaderTransformsWithColumnMajorMatrix) {
  Shader s;
  ASSERT_TRUE(s.Compile(R"(
    float4x4 mWVP;
    struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
    VS_OUT main(float4 p : POSITION, float2 t : TEXCOORD0) {
      VS_OUT o;
      o.pos = mul(p, mWVP);
      o.uv = t * 2;
      return o;
    })", "vs_2_0")) << s.errors;
  // A translation by (1, 2, 3), row-vector convention: row 3 holds it.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  int r = s.Register("mWVP");
  ASSERT_GE(r, 0);
  // Column-major packing: register r + c holds column c.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) s.constF[r + c][k] = m[k * 4 + c];
  s.SetInput(kPos, 0, {1, 1, 1, 1});
  s.SetInput(kTex, 0, {0.25f, 0.5f});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kPos, 0), {2, 3, 4, 1}, 1e-6f)) << s.Disassembly();
  EXPECT_TRUE(Near(s.Output(kTex, 0), {0.5f, 1.0f}, 1e-6f));
}

TEST(HlslRun, PixelShaderArithmeticAndSwizzles) {
  Shader s;
  ASSERT_TRUE(s.Compile(R"(
    float4 k = float4(1, 2, 3, 4);
    float4 main(float2 uv : TEXCOORD0) : COLOR {
      float4 a = k.wzyx;
      a.xy = uv.yx * 0.5;
      return a + float4(0, 0, uv);
    })", "ps_2_0")) << s.errors;
  s.SetConst("k", {1, 2, 3, 4});
  s.SetInput(kTex, 0, {0.2f, 0.6f});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {0.3f, 0.1f, 2.2f, 1.6f}, 1e-6f)) << s.Disassembly();
}

}  // namespace
}  // namespace hlsltest
