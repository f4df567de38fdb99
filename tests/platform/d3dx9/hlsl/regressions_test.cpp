// Faults of issue 14 and of the fuzzing of issue 22, each with the shader
// that showed it: crashes, literals out of range, texkill's encoding,
// refusals the reference makes.
#include <cmath>
#include <limits>

#include "harness.h"

namespace hlsltest {
namespace {

constexpr BYTE kTex = D3DDECLUSAGE_TEXCOORD, kColor = D3DDECLUSAGE_COLOR;

// The first instruction token of `opcode` in the bytecode, or 0.
size_t FindOpcode(const std::vector<DWORD>& tokens, DWORD opcode) {
  for (size_t i = 1; i < tokens.size();) {
    DWORD t = tokens[i];
    if (t == 0x0000FFFF) break;
    DWORD op = t & 0xFFFF;
    if (op == 0xFFFE) {  // comment
      i += 1 + ((t >> 16) & 0x7FFF);
      continue;
    }
    if (op == opcode) return i;
    i += 1 + ((t >> 24) & 0xF);
  }
  return 0;
}

TEST(HlslRegressions, ConstantModuloByZeroOfFloatsIsNaN) {
  // The literal pool used NaN for its free slots: a NaN literal never found
  // a place and the pool grew without end.
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { float x = 5; return x % 0.0; }", "ps_2_0")) << s.errors;
  s.Run();
  std::vector<float> out = s.Output(kColor, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(std::isnan(out[0])) << out[0] << "\n" << s.Disassembly();
}

TEST(HlslRegressions, ConstantIntegerDivisionByZeroIsRefused) {
  for (const char* op : {"/", "%"}) {
    Shader s;
    std::string src = std::string("float4 main() : COLOR { int x = 1; int y = 0; return x ") + op + " y; }";
    EXPECT_FALSE(s.Compile(src, "ps_2_0")) << op;
    EXPECT_NE(s.errors.find("division by zero"), std::string::npos) << s.errors;
  }
}

TEST(HlslRegressions, MulOfABraceInitialisedMatrix) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main(float3 p : TEXCOORD0) : COLOR {"
                        "  float3x3 m = {1, 2, 3, 4, 5, 6, 7, 8, 9}; return float4(mul(p, m), 1); }",
                        "ps_2_0"))
      << s.errors;
  s.SetInput(kTex, 0, {1, 10, 100, 0});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {741, 852, 963, 1}, 1e-6f)) << s.Disassembly();
}

TEST(HlslRegressions, BinaryOperandsOfDifferentLengthsAreCut) {
  // float3 + float4 works on three components (with the truncation warning);
  // the lowering read past the shorter operand.
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main(float4 a : TEXCOORD0, float3 b : TEXCOORD1) : COLOR {"
                        "  float3 r = a * b + a.wzyx; return float4(r, 7); }",
                        "ps_2_0"))
      << s.errors;
  s.SetInput(kTex, 0, {1, 2, 3, 4});
  s.SetInput(kTex, 1, {10, 20, 30});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {14, 43, 92, 7}, 1e-6f)) << s.Disassembly();
}

TEST(HlslRegressions, IntegerLiteralBeyond32BitsWarnsAndKeepsTheLowBits) {
  Shader s;
  ASSERT_TRUE(s.Compile("static const int A = 11111111111; float4 main() : COLOR { return A; }", "ps_2_0"))
      << s.errors;
  EXPECT_NE(s.errors.find("X3078"), std::string::npos) << s.errors;
  s.Run();
  // 11111111111 mod 2^32 = 2521176519, an int without its suffix: -1773790777.
  EXPECT_TRUE(Near(s.Output(kColor, 0), {-1773790777.0f}, 1e-6f)) << s.Disassembly();
}

// Constant integers fold with 32-bit semantics before they become floats:
// unsuffixed literals are int, uint wraps, int saturates; a negative int
// does not become a uint.
TEST(HlslRegressions, IntegerConstantsFoldWith32BitSemantics) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { return float4(3000000000, -1u, 3000000000u + 3000000000u, "
                        "3000000000 + 3000000000); }",
                        "ps_2_0"))
      << s.errors;
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {-1294967296.0f, 4294967295.0f, 1705032704.0f, -2147483648.0f}, 1e-7f))
      << s.Disassembly();
  Shader refused;
  EXPECT_FALSE(refused.Compile("float4 main() : COLOR { uint x = 3000000000; return x; }", "ps_2_0"));
}

TEST(HlslRegressions, UnsignedAndHexLiteralsKeepTheirValues) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { return float4(3000000000u, 0xfffffffe, 2147483647, 7u); }",
                        "ps_2_0"))
      << s.errors;
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {3000000000.0f, 4294967294.0f, 2147483647.0f, 7}, 1e-7f))
      << s.Disassembly();
}

TEST(HlslRegressions, FloatLiteralBeyondTheRangeIsInfinity) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { return float4(1e39, -1e40, 0, 0); }", "ps_3_0")) << s.errors;
  s.Run();
  std::vector<float> out = s.Output(kColor, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(out[1], -std::numeric_limits<float>::infinity());
}

TEST(HlslRegressions, ArraySizeOutOfRangeIsRefused) {
  for (const char* size : {"9e9", "-1", "0", "1e300", "65537"}) {
    Shader s;
    std::string src = std::string("float v[") + size + "]; float4 main() : COLOR { return v[0]; }";
    EXPECT_FALSE(s.Compile(src, "ps_2_0")) << size;
    EXPECT_NE(s.errors.find("X3059"), std::string::npos) << size << ": " << s.errors;
  }
}

TEST(HlslRegressions, ArraySizesFromConstantExpressions) {
  Shader s;
  ASSERT_TRUE(s.Compile("static const int N = 2; float4 v[N * 2]; float w[] = {1, 2, 3};"
                        "float4 main() : COLOR { return v[3] + w[2]; }",
                        "ps_2_0"))
      << s.errors;
  D3DXHANDLE h = s.table->GetConstantByName(nullptr, "v");
  ASSERT_NE(h, nullptr);
  D3DXCONSTANT_DESC d;
  UINT n = 1;
  s.table->GetConstantDesc(h, &d, &n);
  EXPECT_EQ(d.Elements, 4u);
}

TEST(HlslRegressions, FloatInPreprocessorConditionIsRefused) {
  Shader s;
  EXPECT_FALSE(s.Compile("#if 1e38\n#endif\nfloat4 main() : COLOR { return 0; }", "ps_2_0"));
  EXPECT_NE(s.errors.find("floating-point"), std::string::npos) << s.errors;
}

TEST(HlslRegressions, PreprocessorArithmeticIsUnsigned32Bit) {
  Shader s;
  ASSERT_TRUE(s.Compile("#if -1 == 0xffffffff && -8 / 3 == 1431655762 && 36893488147419103233 == 1\n"
                        "float4 main() : COLOR { return 1; }\n#endif\n",
                        "ps_2_0"))
      << s.errors;
}

TEST(HlslRegressions, VertexShaderWithoutPositionIsRefused) {
  for (const char* profile : {"vs_2_0", "vs_3_0"}) {
    Shader s;
    EXPECT_FALSE(s.Compile("float4 main(float4 p : POSITION) : TEXCOORD0 { return p; }", profile)) << profile;
    EXPECT_NE(s.errors.find("X4541"), std::string::npos) << s.errors;
  }
}

// texkill's operand is a destination token: a register and a write mask.
// Written as a source (register with the swizzle .xyzw), the mask read from
// it was .z with result modifiers, and clip(x.y) tested other components.
TEST(HlslRegressions, TexkillOperandIsADestinationToken) {
  for (const char* profile : {"ps_2_0", "ps_3_0"}) {
    Shader s;
    ASSERT_TRUE(s.Compile("float4 main(float4 x : TEXCOORD0) : COLOR { clip(x.y); return x; }", profile))
        << s.errors;
    size_t at = FindOpcode(s.tokens, D3DSIO_TEXKILL);
    ASSERT_NE(at, 0u) << s.Disassembly();
    DWORD operand = s.tokens[at + 1];
    EXPECT_EQ((operand >> 16) & 0xF, 0xFu) << std::hex << operand;  // write mask .xyzw
    EXPECT_EQ((operand >> 20) & 0xF, 0u) << std::hex << operand;    // no result modifier
    EXPECT_EQ((operand >> 24) & 0xF, 0u) << std::hex << operand;    // no shift
    for (float y : {1.0f, -1.0f}) {
      s.SetInput(kTex, 0, {-5, y, -5, -5});
      s.Run();
      EXPECT_EQ(s.kill != 0, y < 0) << profile << " y=" << y << "\n" << s.Disassembly();
    }
  }
}

TEST(HlslRegressions, DiscardKillsOnlyWhereTaken) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main(float4 x : TEXCOORD0) : COLOR { if (x.z > 0) discard; return x; }", "ps_2_0"))
      << s.errors;
  for (float z : {1.0f, -1.0f}) {
    s.SetInput(kTex, 0, {-5, -5, z, -5});
    s.Run();
    EXPECT_EQ(s.kill != 0, z > 0) << "z=" << z << "\n" << s.Disassembly();
  }
}

}  // namespace
}  // namespace hlsltest

namespace hlsltest {
namespace {

// The device's validator reads texkill's operand as a destination token and
// refuses the source form (its swizzle reads as result modifiers).
TEST(HlslRegressions, ValidatorRefusesTexkillWithASourceToken) {
  auto program = [](DWORD operand) {
    std::vector<DWORD> t = {0xFFFF0200, 0x0200001F, 0x80000000, 0xB00F0000,  // ps_2_0; dcl t0
                            0x01000041, operand,                              // texkill
                            0x02000001, 0x800F0800, 0xB0E40000,              // mov oC0, t0
                            0x0000FFFF};
    std::shared_ptr<const winlin::sh::ShaderProgram> p;
    std::string error;
    return SUCCEEDED(winlin::sh::ParseShader(t.data(), t.size(), false, &p, &error));
  };
  EXPECT_TRUE(program(0xB00F0000));   // t0 with the write mask .xyzw
  EXPECT_FALSE(program(0xB0E40000));  // t0 with the swizzle .xyzw
}

}  // namespace
}  // namespace hlsltest

namespace hlsltest {
namespace {

// Comparisons give IEEE results: every ordered comparison with NaN is false,
// != is true. The pixel profiles lowered a < b to cmp(a - b, 0, 1), true
// for NaN.
TEST(HlslRegressions, ComparisonsWithNaNAreFalse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const char* pixel = R"(
    void main(float4 a : TEXCOORD0, float4 b : TEXCOORD1, out float4 x : COLOR0, out float4 y : COLOR1) {
      x = float4(a.x < b.x, a.x > b.x, a.x <= b.x, a.x >= b.x);
      y = float4(a.x == b.x, a.x != b.x, a.x > b.x ? 1 : 0, 0);
    })";
  const char* vertex = R"(
    void main(float4 a : TEXCOORD0, float4 b : TEXCOORD1, out float4 p : POSITION, out float4 x : COLOR0,
              out float4 y : COLOR1) {
      p = 0;
      x = float4(a.x < b.x, a.x > b.x, a.x <= b.x, a.x >= b.x);
      y = float4(a.x == b.x, a.x != b.x, a.x > b.x ? 1 : 0, 0);
    })";
  struct Case {
    float a, b;
    std::vector<float> x, y;
  };
  const Case cases[] = {
      {nan, 1, {0, 0, 0, 0}, {0, 1, 0, 0}},
      {1, nan, {0, 0, 0, 0}, {0, 1, 0, 0}},
      {1, 2, {1, 0, 1, 0}, {0, 1, 0, 0}},
      {2, 2, {0, 0, 1, 1}, {1, 0, 0, 0}},
      {3, 2, {0, 1, 0, 1}, {0, 1, 1, 0}},
  };
  for (const char* profile : {"ps_2_0", "ps_3_0", "vs_2_0", "vs_3_0"}) {
    bool ps = profile[0] == 'p';
    Shader s;
    ASSERT_TRUE(s.Compile(ps ? pixel : vertex, profile)) << profile << "\n" << s.errors;
    for (const Case& c : cases) {
      s.SetInput(kTex, 0, {c.a, 0, 0, 0});
      s.SetInput(kTex, 1, {c.b, 0, 0, 0});
      s.Run();
      EXPECT_TRUE(Near(s.Output(kColor, 0), c.x, 0)) << profile << " " << c.a << " vs " << c.b << "\n" << s.Disassembly();
      EXPECT_TRUE(Near(s.Output(kColor, 1), c.y, 0)) << profile << " " << c.a << " vs " << c.b << "\n" << s.Disassembly();
    }
  }
}

// Equality on ps_3_0 is exact; ps_2_0 tests the square of the difference,
// as the reference does, so that differences below 1e-19 compare equal.
TEST(HlslRegressions, EqualityOfTinyDifferences) {
  for (const char* profile : {"ps_2_0", "ps_3_0"}) {
    Shader s;
    ASSERT_TRUE(s.Compile("float4 main(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR { return a == b; }", profile))
        << s.errors;
    s.SetInput(kTex, 0, {1e-37f, 1e-37f, 1e38f, 1e38f});
    s.SetInput(kTex, 1, {0, -1e-37f, 1e38f, -1e38f});
    s.Run();
    bool ps2 = profile[3] == '2';
    EXPECT_TRUE(Near(s.Output(kColor, 0), {ps2 ? 1.0f : 0.0f, ps2 ? 1.0f : 0.0f, 1, 0}, 0)) << profile << "\n"
                                                                                           << s.Disassembly();
  }
}

// Intrinsics of matrices of different shapes work on the top-left common
// submatrix, also for initialised locals (their values carried no type).
TEST(HlslRegressions, MixedShapesUseTheTopLeftSubmatrix) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { float2x3 a = {1, 2, 3, 4, 5, 6}; float3x2 b = {6, 5, 4, 3, 2, 1};"
                        "  float2x2 r = max(a, b); return float4(r); }",
                        "ps_2_0"))
      << s.errors;
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {6, 5, 4, 5}, 0)) << s.Disassembly();
}

// A column_major float4x1 varying is one register (its column).
TEST(HlslRegressions, MatrixOutputsTakeARegisterPerColumn) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4x1 main() : COLOR { return float4(1, 2, 3, 4); }", "ps_2_0")) << s.errors;
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {1, 2, 3, 4}, 0)) << s.Disassembly();
}

}  // namespace
}  // namespace hlsltest

namespace hlsltest {
namespace {

// The preprocessor is as tolerant as the reference's: an #if left open at
// the end of the file is closed there (with a warning).
TEST(HlslRegressions, IfWithoutEndifAtTheEndIsTolerated) {
  Shader s;
  ASSERT_TRUE(s.Compile("#if 1\nfloat4 main() : COLOR { return 1; }", "ps_2_0")) << s.errors;
  EXPECT_NE(s.errors.find("warning X1501"), std::string::npos) << s.errors;
}

}  // namespace
}  // namespace hlsltest

namespace hlsltest {
namespace {

// A branch on a comparison of scalars is if_gt a, b (as the reference
// writes it), not if_ne on a computed 0/1; NaN takes the else side.
TEST(HlslRegressions, BranchOnAComparisonUsesTheComparingIf) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main(float4 w : TEXCOORD0) : COLOR { float4 r = 7; [branch] if (w.x > 0.0001) r = w;"
                        "  return r; }",
                        "ps_3_0"))
      << s.errors;
  size_t at = FindOpcode(s.tokens, D3DSIO_IFC);
  ASSERT_NE(at, 0u) << s.Disassembly();
  EXPECT_EQ((s.tokens[at] >> 16) & 0xFF, 1u) << s.Disassembly();  // gt
  for (float x : {nan, -1.0f, 2.0f}) {
    s.SetInput(kTex, 0, {x, 5, 5, 5});
    s.Run();
    std::vector<float> out = s.Output(kColor, 0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], x > 0.0001f ? 5.0f : 7.0f) << x << "\n" << s.Disassembly();
  }
}

}  // namespace
}  // namespace hlsltest

namespace hlsltest {
namespace {

// The variable of a for loop stays visible after the loop (the era's
// scoping); a second loop declaring it again warns and takes the new one.
TEST(HlslRegressions, ForVariableIsUsableAfterTheLoop) {
  Shader s;
  ASSERT_TRUE(s.Compile("float4 main() : COLOR { float t = 0; for (int i = 0; i < 3; i++) t += i;"
                        "  for (int i = 0; i < 2; i++) t += 10; return t + i; }",
                        "ps_2_0"))
      << s.errors;
  EXPECT_NE(s.errors.find("X3078"), std::string::npos) << s.errors;
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {25}, 0)) << s.Disassembly();  // 0+1+2 + 20 + 2
}

TEST(HlslRegressions, RegisterBindingsOfOneShaderKindOrProfile) {
  // register(vs, c#) and register(ps, c#) bind a variable differently in
  // vertex and pixel shaders; the last binding was taken for both, so that
  // A (c14 in pixel shaders) and B (c14 in vertex shaders) shared c14 in
  // the vertex shader. A profile's own binding wins over its kind's.
  const char* src =
      "float4 A : register(vs, c13) : register(ps, c14);"
      "float4 B : register(vs, c14);"
      "float4 C : register(c2) : register(vs_3_0, c20) : register(vs, c9);"
      "float4 D : register(ps, c1);"
      "float4 vs(float4 p : POSITION) : POSITION { return p * A + B + C + D; }"
      "float4 ps() : COLOR { return A + C + D; }";
  struct Case {
    const char* profile;
    const char* entry;
    int a, b, c, d;
  } cases[] = {
      {"vs_2_0", "vs", 13, 14, 9, -2},
      {"vs_3_0", "vs", 13, 14, 20, -2},
      {"ps_2_0", "ps", 14, -1, 2, 1},
  };
  for (const Case& k : cases) {
    Shader s;
    ASSERT_TRUE(s.Compile(src, k.profile, k.entry)) << k.profile << ": " << s.errors;
    EXPECT_EQ(s.Register("A"), k.a) << k.profile;
    EXPECT_EQ(s.Register("B"), k.b) << k.profile;
    EXPECT_EQ(s.Register("C"), k.c) << k.profile;
    if (k.d != -2) EXPECT_EQ(s.Register("D"), k.d) << k.profile;
    else EXPECT_NE(s.Register("D"), 1) << k.profile << ": a pixel shader binding in a vertex shader";
  }
}

TEST(HlslRegressions, BoundUniformsListOnlyTheRegistersRead) {
  // A bound float4x4 of which three rows are read takes three registers, and
  // a bound uniform the code does not read leaves the constant table, as in
  // the reference's tables.
  Shader s;
  ASSERT_TRUE(s.Compile("float4x4 W : register(c19); float4 unused : register(c4);"
                        "float4 main(float4 p : POSITION) : POSITION { return float4(mul(p, W).xyz, 1); }",
                        "vs_2_0"))
      << s.errors;
  D3DXHANDLE h = s.table->GetConstantByName(nullptr, "W");
  ASSERT_NE(h, nullptr);
  D3DXCONSTANT_DESC d;
  UINT n = 1;
  s.table->GetConstantDesc(h, &d, &n);
  EXPECT_EQ(d.RegisterIndex, 19u);
  EXPECT_EQ(d.RegisterCount, 3u);
  EXPECT_EQ(s.table->GetConstantByName(nullptr, "unused"), nullptr);
}

}  // namespace
}  // namespace hlsltest
