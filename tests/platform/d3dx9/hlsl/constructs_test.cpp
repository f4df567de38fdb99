// One small pixel or vertex shader per construct, run on the interpreter
// and compared with the value worked out by hand.
#include <cmath>
#include <limits>

#include "harness.h"

namespace hlsltest {
namespace {

// The D3D usages by which the tests address shader inputs and outputs; SetInput and Output take
// one together with a usage index, so (kTex, 0) is TEXCOORD0.
constexpr BYTE kTex = D3DDECLUSAGE_TEXCOORD, kColor = D3DDECLUSAGE_COLOR, kPos = D3DDECLUSAGE_POSITION;

// One row of the table below. The name also becomes the suffix of the gtest name, so it must be
// unique and made of letters, digits and underscores only.
struct Case {
  const char* name;
  const char* profile;
  const char* body;  // the body of `float4 main(float4 t : TEXCOORD0) : COLOR`, t = (0.3, -0.6, 2.0, 0.25)
  std::vector<float> want;
  // Zero where the result is exact in floats, such as sums of small integers, and up to 2e-3 for
  // the trigonometric functions, which are approximated.
  float tol;
};

// gtest finds this by argument-dependent lookup and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Constructs : public ::testing::TestWithParam<Case> {};

// Wraps the body in a shared prelude, compiles it for the row's profile, sets constants and
// inputs, runs the shader and compares COLOR0. The disassembly goes into the failure message, so a
// wrong value can be traced without running the compiler separately.
TEST_P(Constructs, ComputeTheExpectedValue) {
  const Case& c = GetParam();
  // The prelude declares the uniforms, the struct and the helper functions that bodies may use. It
  // ends with main's opening brace, and the closing one is added behind the body, so a body must
  // be balanced and return a value itself.
  std::string src = std::string(R"(
    float4 u = float4(1.5, -2.0, 0.5, 4.0);
    int n = 3;
    float arr[4] = {10, 20, 30, 40};
    struct S { float a; float3 b; };
    float Twice(float x) { return 2 * x; }
    void Split(float x, out float ip, out float fp) { ip = floor(x); fp = x - ip; }
    float Sum3(float3 v) { float s = 0; for (int i = 0; i < 3; i++) s += v[i]; return s; }
    float Early(float x) { if (x > 0) return 1; return -1; }
    float Pick(int k) {
      float r = 0;
      switch (k) { case 1: case 2: r += 10; break; case 3: r += 100; break; case 4: r += 1000; break; default: r += 5; break; }
      return r;
    }
    float4 main(float4 t : TEXCOORD0) : COLOR {
  )") + c.body + "\n}";
  Shader s;
  ASSERT_TRUE(s.Compile(src, c.profile)) << c.name << "\n" << s.errors;
  // A uniform that the body does not read gets no register, so each one is looked up before it is
  // set. The values repeat the initialisers in the source, because the registers are filled from
  // here.
  if (s.Register("u") >= 0) s.SetConst("u", {1.5f, -2.0f, 0.5f, 4.0f});
  if (s.Register("n") >= 0) s.SetConst("n", {3});
  // Each element of a float array takes a whole four-component register with its value in x, hence
  // the three zeros of padding: arr[2] is the 30 at index 8.
  if (s.Register("arr") >= 0) s.SetConst("arr", {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0});
  s.SetInput(kTex, 0, {0.3f, -0.6f, 2.0f, 0.25f});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), c.want, c.tol)) << c.name << "\n" << s.Disassembly();
}

// Some rows by hand, with t.z = 2. In continue_and_cond_break, i = 1 is skipped, i = 2 and 3 make
// s = 5, and at i = 4 the test 5 > 4 breaks. In int_divide_modulo, a = 50, b = 25 and c = -50;
// division truncates towards zero, so c / 7 is -7 and c % 7 is -1. In switch_in_unrolled_loop the
// switch adds -1, 1, 100 and 3, and the four passes add 1000 each, giving 4103: a break inside the
// switch leaves the switch, not the loop.
INSTANTIATE_TEST_SUITE_P(
    Hlsl, Constructs,
    ::testing::Values(
        Case{"swizzle_write", "ps_2_0", "float4 r = 0; r.zx = t.xy; r.w = t.z * 2; return r;", {-0.6f, 0, 0.3f, 4}, 1e-6f},
        Case{"arith", "ps_2_0", "return float4(t.x + t.y, t.x * t.z, t.z / 4, -t.w);", {-0.3f, 0.6f, 0.5f, -0.25f}, 1e-5f},
        Case{"compound", "ps_2_0", "float a = t.z; a += 1; a *= 2; a -= t.x; a /= 2; return a;", {2.85f}, 1e-5f},
        Case{"increment", "ps_2_0", "float a = 1; float b = a++; float c = ++a; return float4(a, b, c, 0);", {3, 1, 3, 0}, 0},
        Case{"abs_sat_clamp", "ps_2_0", "return float4(abs(t.y), saturate(t.z), clamp(t.y, -0.5, 0.5), min(t.x, t.w));",
             {0.6f, 1, -0.5f, 0.25f}, 1e-6f},
        Case{"lerp_step", "ps_2_0", "return float4(lerp(2, 4, t.w), step(0.5, t.x), step(0.1, t.x), smoothstep(0, 1, t.w));",
             {2.5f, 0, 1, 0.15625f}, 1e-5f},
        Case{"rounding", "ps_2_0", "return float4(frac(t.z + 0.75), floor(t.y), ceil(t.y), round(1.5));", {0.75f, -1, 0, 2}, 1e-6f},
        Case{"roots_powers", "ps_2_0", "return float4(sqrt(4.0 * t.w), rsqrt(t.z * 2), pow(t.z, 3), exp2(t.z));",
             {1, 0.5f, 8, 4}, 1e-4f},
        Case{"exp_log", "ps_2_0", "return float4(exp(t.w), log(t.z), log2(t.z * 4), log10(t.z * 50));",
             {std::exp(0.25f), std::log(2.0f), 3, 2}, 1e-3f},
        Case{"trig", "ps_2_0", "return float4(sin(t.x), cos(t.y), tan(t.w), sin(t.z * 3));",
             {std::sin(0.3f), std::cos(-0.6f), std::tan(0.25f), std::sin(6.0f)}, 2e-3f},
        Case{"inverse_trig", "ps_2_a", "return float4(atan2(t.y, t.x), asin(t.w), acos(t.y), atan(t.z));",
             {std::atan2(-0.6f, 0.3f), std::asin(0.25f), std::acos(-0.6f), std::atan(2.0f)}, 2e-3f},
        Case{"vector_ops", "ps_2_0",
             "float3 a = float3(1, 2, 3), b = t.xyz; return float4(dot(a, b), length(float2(3, 4) * t.w), cross(a, float3(0, 0, 1)).xy);",
             {0.3f - 1.2f + 6.0f, 1.25f, 2, -1}, 1e-5f},
        Case{"normalize_reflect", "ps_2_0",
             "float3 n = normalize(float3(0, t.z, 0)); return float4(n, reflect(float3(1, -1, 0), n).y);", {0, 1, 0, 1}, 1e-5f},
        Case{"distance_sign_fmod", "ps_2_0", "return float4(distance(t.xy, float2(0.3, 0.4)), sign(t.y), fmod(-5.5, 2), fmod(t.z * 2.6, 2));",
             {1.0f, -1, -1.5f, 1.2f}, 1e-4f},
        Case{"comparisons", "ps_2_0", "return float4(t.x < t.y, t.x >= 0.3, t.z == 2, t.w != 0.25);", {0, 1, 1, 0}, 0},
        Case{"logic", "ps_2_0", "bool a = t.x > 0, b = t.y > 0; return float4(a && b, a || b, !a, (a && !b) ? 5 : 6);", {0, 1, 0, 5}, 0},
        Case{"if_else_flattened", "ps_2_0", "float r; if (t.x > t.w) r = t.z; else r = -t.z; if (t.y > 0) r += 100; return r;", {2}, 0},
        Case{"ternary_vector", "ps_2_0", "return t.x > 0 ? t : -t;", {0.3f, -0.6f, 2, 0.25f}, 0},
        Case{"for_unrolled", "ps_2_0", "float s = 0; for (int i = 1; i <= 4; i++) s += i * t.w; return s;", {2.5f}, 1e-6f},
        Case{"while_break", "ps_2_0", "float s = 0; int i = 0; while (i < 10) { s += t.z; if (i == 2) break; i++; } return s;", {6}, 0},
        Case{"continue_and_cond_break", "ps_2_0",
             "float s = 0; for (int i = 0; i < 6; i++) { if (i == 1) continue; if (s > t.z * 2) break; s += i; } return s;",
             {5}, 0},
        Case{"do_while", "ps_2_0", "float s = 1; int k = 0; do { s *= t.z; k++; } while (k < 4); return s;", {16}, 0},
        Case{"functions", "ps_2_0", "float ip, fp; Split(t.z + 0.75, ip, fp); return float4(Twice(t.x), ip, fp, Early(t.y));",
             {0.6f, 2, 0.75f, -1}, 1e-6f},
        Case{"loop_in_function", "ps_2_0", "return Sum3(t.xyz);", {1.7f}, 1e-6f},
        Case{"structs", "ps_2_0", "S s; s.a = t.x; s.b = t.yzw; S c = s; c.b.y = 7; return float4(c.a, c.b);", {0.3f, -0.6f, 7, 0.25f}, 0},
        Case{"uniform_array_dynamic_index", "ps_2_0", "int i = t.z; return float4(arr[i], arr[i + 1], arr[n], u.y);",
             {30, 40, 40, -2}, 1e-5f},
        Case{"local_array_and_dynamic_write", "ps_2_0",
             "float a[3] = {1, 2, 3}; int k = t.z; a[k] = 9; return float4(a[0], a[1], a[2], a[k - 1]);", {1, 2, 9, 2}, 0},
        Case{"casts", "ps_2_0", "int a = -2.7; int b = t.z * 1.6; float3 f = (float3)t; return float4(a, b, f.zy);",
             {-2, 3, 2, -0.6f}, 0},
        Case{"int_division_modulo", "ps_2_0", "int a = 7, b = 2; return float4(a / b, a % b, -7 % 3, 7.5 % 2);", {3, 1, -1, 1.5f}, 1e-5f},
        Case{"matrix_ops", "ps_2_0",
             "float2x2 m = float2x2(1, 2, 3, 4); float2 v = mul(t.xy, m); float2 w = mul(m, t.xy); return float4(v, w);",
             {0.3f - 1.8f, 0.6f - 2.4f, 0.3f - 1.2f, 0.9f - 2.4f}, 1e-5f},
        Case{"matrix_members", "ps_2_0",
             "float3x3 m = 0; m[1] = t.xyz; m._m22 = 5; m._11 = 9; return float4(m._21_22, transpose(m)[2].z, determinant(float2x2(2, 1, 1, 3)));",
             {0.3f, -0.6f, 5, 5}, 1e-5f},
        Case{"lit_modf", "ps_2_0", "float ip; float f = modf(-2.25, ip); return float4(lit(0.5, 0.5, 2).yz, f, ip);",
             {0.5f, 0.25f, -0.25f, -2}, 1e-3f},
        Case{"ps_3_0_dynamic_loop", "ps_3_0", "float s = 0; [loop] for (int i = 0; i < n; i++) s += t.z; return s;", {6}, 0},
        Case{"ps_3_0_unknown_bound", "ps_3_0", "float s = 0; int i = 0; while (i < n * 2) { s += 1; i++; } return s;", {6}, 0},
        Case{"ps_3_0_branch_and_break", "ps_3_0",
             "float s = 0; [loop] for (int i = 0; i < 100; i++) { [branch] if (s >= t.z * 3) break; s += t.z; } return s;", {6}, 0},
        Case{"bitwise_folded", "ps_2_0",
             "int a = 12, b = 10; int c = a; c &= 7; c |= 16; c ^= 5; return float4(a & b, a | b, a ^ b, (c << 2) >> 1) + (~a + 13);",
             {8, 14, 6, 34}, 0},
        Case{"bitwise_on_unrolled_counter", "ps_2_0", "float s = 0; for (int i = 0; i < 4; i++) s += (i & 1) ? arr[i] : 0; return s;",
             {60}, 0},
        Case{"int_divide_modulo", "ps_2_0",
             "int a = (int)(t.z * 25), b = (int)(t.z * 12.5); int c = -a; return float4(a / b, a % b, c / 7, c % 7);",
             {2, 0, -7, -1}, 0},
        Case{"switch_shared_labels_and_default", "ps_2_a", "return float4(Pick((int)t.z), Pick(n), Pick(4), Pick((int)(t.z * 3)));",
             {10, 100, 1000, 5}, 0},
        Case{"switch_in_unrolled_loop", "ps_2_0",
             "float s = 0; for (int i = 0; i < 4; i++) { switch (i) { case 0: s -= 1; break; case 2: s += 100; break; default: s += i; break; } "
             "s += 1000; } return s;",
             {4103}, 0},
        Case{"switch_in_dynamic_loop", "ps_3_0",
             "float s = 0; [loop] for (int i = 0; i < n; i++) { switch (i) { case 0: s -= 1; break; case 2: s += 100; break; default: s += i; break; } "
             "s += 1000; } return s;",
             {3100}, 0},
        Case{"ps_2_b_arbitrary_swizzle", "ps_2_a", "return t.wzyx + u.yxwz;", {0.25f - 2, 2 + 1.5f, -0.6f + 4, 0.3f + 0.5f}, 1e-6f}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// vs_1_1 has no abs, sincos, nrm or pow instruction, so the compiler has to build these functions
// from simpler ones. The test checks both that the mnemonics are absent and that the values still
// come out right.
TEST(HlslRun, VertexShaderOneOneUsesOnlyItsInstructions) {
  Shader s;
  ASSERT_TRUE(s.Compile(R"(
    float4 k;
    void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) {
      o = p;
      c = float4(abs(k.x), sin(k.y), normalize(float2(k.z, 0)).x, pow(k.w, 2));
    })", "vs_1_1")) << s.errors;
  std::string text = s.Disassembly();
  // The space behind "abs" and "pow" ties the search to a mnemonic followed by its operands, so
  // that a longer word containing the same letters does not match.
  for (const char* op : {"abs ", "sincos", "nrm", "pow "}) EXPECT_EQ(text.find(op), std::string::npos) << op << "\n" << text;
  // The expected colour follows component by component: |-1.5| = 1.5, sin(1), normalize((3, 0)).x
  // = 1 and 3 squared = 9.
  s.SetConst("k", {-1.5f, 1.0f, 3.0f, 3.0f});
  s.SetInput(kPos, 0, {1, 2, 3, 1});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kColor, 0), {1.5f, std::sin(1.0f), 1.0f, 9.0f}, 2e-3f)) << text;
}

// Vertex profiles with predication pick the value of a flattened branch
// with setp and a predicated mov: exactly, even far apart or infinite.
TEST(HlslRun, VertexSelectsArePredicatedWhereTheProfileCan) {
  // Covers the forms a select can take: both arms computed, the condition true and then false, a
  // constant against an input, and an if without an else that overwrites one component.
  const char* src = R"(
    float4 k;
    void main(float4 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0) {
      o = p;
      float small = p.y * 0.001, large = p.z * 1000;
      c = float4(p.x > 0 ? small : large, p.x < 0 ? small : large, p.x > 0 ? k.x : p.w, 0);
      if (p.x > 0) c.w = k.y;
    })";
  const float inf = std::numeric_limits<float>::infinity();
  for (const char* profile : {"vs_2_a", "vs_3_0"}) {
    Shader s;
    ASSERT_TRUE(s.Compile(src, profile)) << profile << "\n" << s.errors;
    std::string text = s.Disassembly();
    EXPECT_NE(text.find("setp_ne"), std::string::npos) << text;
    EXPECT_NE(text.find("(p0) mov"), std::string::npos) << text;
    s.SetConst("k", {0.125f, 3.0f, 0, 0});
    // p.w is infinite and is the arm not taken for c.z. A select done by multiplying and adding
    // would compute infinity times zero there and give NaN; a predicated mov never touches it.
    s.SetInput(kPos, 0, {1, 1, 1, inf});
    s.Run();
    std::vector<float> got = s.Output(kColor, 0);
    // An ASSERT, because the lines below index four components.
    ASSERT_EQ(got.size(), 4u);
    // Exact comparison on purpose. The arms are 0.001 and 1000, and blending them arithmetically,
    // as in large + (small - large), would round away most digits of the small one.
    EXPECT_EQ(got[0], 1.0f * 0.001f) << profile << "\n" << text;
    EXPECT_EQ(got[1], 1000.0f) << profile;
    EXPECT_EQ(got[2], 0.125f) << profile;
    EXPECT_EQ(got[3], 3.0f) << profile;
  }
}

// The bone index arrives as a vertex input, so the register is known only at run time and must go
// through a0. As each bone takes three registers, index 2 has to become an offset of 6.
TEST(HlslRun, VertexShaderIndexesUniformArraysThroughTheAddressRegister) {
  Shader s;
  ASSERT_TRUE(s.Compile(R"(
    float4x3 bones[4];
    float4 main(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION {
      return float4(mul(p, bones[i.x]), 1);
    })", "vs_2_0")) << s.errors;
  EXPECT_NE(s.Disassembly().find("mova a0.x"), std::string::npos) << s.Disassembly();
  int r = s.Register("bones");
  // Stops the test before a negative register could be used to index constF.
  ASSERT_GE(r, 0);
  // bones[2] is a translation by (5, 6, 7): column-major, three registers per element.
  for (int e = 0; e < 4; ++e)
    for (int c = 0; c < 3; ++c) {
      // Register c of an element holds column c of its matrix: the 1 at component c is the
      // diagonal, and component 3 is the translation for that axis. The other bones are
      // identities, so picking one of them would return the position unmoved.
      float* reg = s.constF[r + e * 3 + c];
      reg[c] = 1;
      reg[3] = e == 2 ? float(5 + c) : 0;
    }
  s.SetInput(kPos, 0, {1, 1, 1, 1});
  // With bone 2 the position (1, 1, 1) moves by (5, 6, 7) to the expected (6, 7, 8).
  s.SetInput(D3DDECLUSAGE_BLENDINDICES, 0, {2, 0, 0, 0});
  s.Run();
  EXPECT_TRUE(Near(s.Output(kPos, 0), {6, 7, 8, 1}, 1e-6f)) << s.Disassembly();
}

// Compiles the same source with and without the row-major flag. The constant table must report the
// packing that was used, and the product must be the same once the registers are filled to match.
TEST(HlslRun, RowMajorPackingAndFlags) {
  const char* src = "float4x4 m; float4 main(float4 p : POSITION) : POSITION { return mul(p, m); }";
  for (bool rowMajorFlag : {false, true}) {
    Shader s;
    ASSERT_TRUE(s.Compile(src, "vs_2_0", "main", rowMajorFlag ? D3DXSHADER_PACKMATRIX_ROWMAJOR : 0)) << s.errors;
    D3DXCONSTANT_DESC d;
    // GetConstantDesc takes the capacity of the array through this variable and writes back the
    // number of descriptions, so it has to be set before the call.
    UINT n = 1;
    s.table->GetConstantDesc(s.table->GetConstantByName(nullptr, "m"), &d, &n);
    EXPECT_EQ(d.Class, rowMajorFlag ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS);
    // Whatever the packing, SetMatrix through the table gives the same result.
    int r = s.Register("m");
    // Scales by 2, 3 and 4 and translates by 1 on each axis, written row by row for a row vector
    // on the left: (1, 1, 1, 1) becomes (2 + 1, 3 + 1, 4 + 1, 1). The matrix is not symmetric, so
    // a transposed upload would change the result.
    float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Row packing puts row i in register r + i, column packing puts column j in register r +
        // j. The element m[12], row 3 and column 0, thus goes to component 0 of r + 3 in one case
        // and to component 3 of r in the other.
        if (rowMajorFlag) s.constF[r + i][j] = m[i * 4 + j];
        else s.constF[r + j][i] = m[i * 4 + j];
      }
    s.SetInput(kPos, 0, {1, 1, 1, 1});
    s.Run();
    EXPECT_TRUE(Near(s.Output(kPos, 0), {3, 4, 5, 1}, 1e-6f)) << s.Disassembly();
  }
}

TEST(HlslRun, TextureSamplingGoesThroughTheSampler) {
  // Returns its own arguments as the colour: the coordinates in red and green, the sampler index
  // in blue and 1 in alpha. The shader's output then shows which sampler was asked and with which
  // coordinates, without a real texture.
  struct Checker : winlin::sh::TextureSampler {
    void Sample(int samplerIndex, const winlin::sh::Vec4Lanes& coords, const winlin::sh::Vec4Lanes*,
                const winlin::sh::Vec4Lanes*, const float*, winlin::sh::SampleKind, uint32_t,
                winlin::sh::Vec4Lanes* out) override {
      // The interpreter samples for several lanes at once; v is indexed by component first and
      // then by lane, and each lane needs its own result.
      for (int l = 0; l < winlin::sh::kLanes; ++l) {
        out->v[0][l] = coords.v[0][l];
        out->v[1][l] = coords.v[1][l];
        out->v[2][l] = float(samplerIndex);
        out->v[3][l] = 1;
      }
    }
  } checker;
  Shader s;
  ASSERT_TRUE(s.Compile(R"(
    sampler2D a : register(s3);
    sampler2D b;
    float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(a, uv * 2) + tex2D(b, uv.yx); })", "ps_2_0")) << s.errors;
  // Only a pointer is stored, so the sampler has to live until Run is done. `checker` is declared
  // before `s` and therefore outlives it.
  s.sampler = &checker;
  // Sampler a sees uv * 2 = (0.5, 1) and b sees uv.yx = (0.5, 0.25). The sum is 1 and 1.25, then 3
  // + 0 for the indexes and 1 + 1 for alpha.
  s.SetInput(kTex, 0, {0.25f, 0.5f});
  s.Run();
  // a at s3 (as bound), b at the first free sampler, s0.
  EXPECT_TRUE(Near(s.Output(kColor, 0), {1.0f, 1.25f, 3.0f, 2.0f}, 1e-6f)) << s.Disassembly();
  EXPECT_EQ(s.table->GetSamplerIndex(s.table->GetConstantByName(nullptr, "a")), 3u);
}

// An input's declaration must carry a mask as wide as its HLSL type. The two profiles name the
// registers differently: ps_2_0 keeps texture coordinates in t and colours in v, while ps_3_0
// numbers them all as v and adds the usage to dcl.
TEST(HlslRun, PixelInputsAreDeclaredWithTheComponentsOfTheirType) {
  const char* source = R"(
    sampler2D s;
    float4 main(float2 uv : TEXCOORD0, float3 n : TEXCOORD1, float4 c : COLOR0) : COLOR {
      return tex2D(s, uv) * c + float4(n, 1);
    })";
  // Local to this test; inside it the name hides the Case of the table above.
  struct Case {
    const char* profile;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ps_2_0", {"dcl t0.xy", "dcl t1.xyz", "dcl v0\n"}},
      {"ps_3_0", {"dcl_texcoord v0.xy", "dcl_texcoord1 v1.xyz", "dcl_color v2\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Shader sh;
    ASSERT_TRUE(sh.Compile(source, c.profile)) << sh.errors;
    const std::string text = sh.Disassembly();
    // The entries for the float4 colour end in a newline, which proves that no component mask
    // follows the register. Without it, "dcl v0" would also match a declaration such as "dcl
    // v0.xyz".
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
}  // namespace hlsltest
