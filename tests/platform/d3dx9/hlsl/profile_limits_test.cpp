// Limits of a profile that the code itself runs into: chains of dependent
// texture reads.
#include "harness.h"

namespace hlsltest {
namespace {

// `levels` reads, each at coordinates taken from the read before, after a
// first read at the interpolated coordinates (or at computed ones).
std::string ReadChain(int levels, bool computedFirst) {
  std::string src = "sampler s;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR {\n";
  src += computedFirst ? "  float4 c = tex2D(s, uv * 2);\n" : "  float4 c = tex2D(s, uv);\n";
  for (int i = 0; i < levels; ++i) src += "  c = tex2D(s, c.yx + 0.5);\n";
  return src + "  return c;\n}\n";
}

TEST(HlslProfileLimits, Ps20AllowsFourLevelsOfDependentReads) {
  Shader four;
  EXPECT_TRUE(four.Compile(ReadChain(4, false), "ps_2_0")) << four.errors;
  // A first read at computed coordinates is itself dependent.
  Shader computed;
  EXPECT_FALSE(computed.Compile(ReadChain(4, true), "ps_2_0")) << computed.Disassembly();
  EXPECT_NE(computed.errors.find("memory(7,7): error X5426: texture read nested 5 levels deep in dependent reads; ps_2_0 "
                                 "allows at most 4 levels of dependent texture reads"),
            std::string::npos)
      << computed.errors;
  Shader five;
  EXPECT_FALSE(five.Compile(ReadChain(5, false), "ps_2_0"));
  EXPECT_NE(five.errors.find("memory(8,7): error X5426"), std::string::npos) << five.errors;
  // Independent reads do not add up.
  Shader wide;
  EXPECT_TRUE(wide.Compile("sampler s; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = 0;\n"
                           "for (int i = 0; i < 8; i++) c += tex2D(s, uv + i * 0.1); return tex2D(s, c.xy); }",
                           "ps_2_0"))
      << wide.errors;
  for (const char* profile : {"ps_2_a", "ps_2_b", "ps_3_0"}) {
    Shader deep;
    EXPECT_TRUE(deep.Compile(ReadChain(8, true), profile)) << profile << "\n" << deep.errors;
  }
}

}  // namespace
}  // namespace hlsltest
