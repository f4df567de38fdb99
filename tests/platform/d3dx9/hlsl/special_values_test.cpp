// isnan, isinf and isfinite on computed values, run with NaN, infinities
// and the largest floats as inputs on every kind of profile.
#include <cfloat>
#include <cmath>
#include <limits>

#include "harness.h"

namespace hlsltest {
namespace {

constexpr BYTE kTex = D3DDECLUSAGE_TEXCOORD, kColor = D3DDECLUSAGE_COLOR;

TEST(HlslSpecialValues, NanAndInfinitiesAreTold) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Input {
    std::vector<float> t, isnan, isinf, isfinite;
  };
  // The second row holds the largest finite floats and both zeros: they must count as finite, so a
  // test that treats huge values as infinite fails here.
  const Input inputs[] = {
      {{nan, inf, -inf, 1.5f}, {1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}},
      {{FLT_MAX, -FLT_MAX, 0.0f, -0.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
  };
  const char* pixel = R"(
    void main(float4 t : TEXCOORD0, out float4 a : COLOR0, out float4 b : COLOR1, out float4 c : COLOR2) {
      a = isnan(t); b = isinf(t); c = isfinite(t);
    })";
  // A vertex shader has to write a position, hence p = 0. It has two colour outputs, so the third
  // result travels through TEXCOORD0.
  const char* vertex = R"(
    void main(float4 t : TEXCOORD0, out float4 p : POSITION, out float4 a : COLOR0, out float4 b : COLOR1,
              out float4 c : TEXCOORD0) {
      p = 0; a = isnan(t); b = isinf(t); c = isfinite(t);
    })";
  for (const char* profile : {"ps_2_0", "ps_2_a", "ps_3_0", "vs_1_1", "vs_2_0", "vs_3_0"}) {
    bool ps = profile[0] == 'p';
    Shader s;
    ASSERT_TRUE(s.Compile(ps ? pixel : vertex, profile)) << profile << "\n" << s.errors;
    // Compile keeps warnings in errors even when it succeeds, so this also demands a compile
    // without warnings.
    EXPECT_EQ(s.errors.find("warning"), std::string::npos) << s.errors;
    for (const Input& in : inputs) {
      s.SetInput(kTex, 0, in.t);
      s.Run();
      // With a tolerance of 0 the result has to be exactly 0 or 1 in each component.
      EXPECT_TRUE(Near(s.Output(kColor, 0), in.isnan, 0)) << profile << " isnan\n" << s.Disassembly();
      EXPECT_TRUE(Near(s.Output(kColor, 1), in.isinf, 0)) << profile << " isinf\n" << s.Disassembly();
      // The isfinite result is in COLOR2 for pixel profiles and in TEXCOORD0 for vertex profiles.
      EXPECT_TRUE(Near(s.Output(ps ? kColor : kTex, ps ? 2 : 0), in.isfinite, 0)) << profile << " isfinite\n"
                                                                                 << s.Disassembly();
    }
  }
}

}  // namespace
}  // namespace hlsltest
