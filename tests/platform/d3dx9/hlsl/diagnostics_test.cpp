// Broken sources: each error with its exact place and a clear message, all
// errors of a source in one run, and never a shader with code missing.
#include "harness.h"

namespace hlsltest {
namespace {

// Feeds the compiler sources that must be refused, and two that must compile with or without a
// warning, then checks the text left in the harness's Shader. Each Broken row becomes one
// parameterised case: its source is compiled for its profile, the compile must fail, and the
// expected message must turn up in the errors. The plain tests after the table cover what a row
// cannot express: several errors from one run, warnings beside a successful compile, and calls
// without a valid entry point or source. Places in messages read memory(line,column), both counted
// from 1.
struct Broken {
  const char* source;
  const char* profile;
  const char* message;  // expected somewhere in the error text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Broken. Without it a failing case would be printed as the raw bytes of three pointers.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.profile; }

// Carries nothing but the parameter. Each case builds its own Shader, so cases share no state and
// can run in any order.
class Diagnostics : public ::testing::TestWithParam<Broken> {};

TEST_P(Diagnostics, FailWithTheMessageAtItsPlace) {
  const Broken& b = GetParam();
  Shader s;
  // The source is streamed here because PrintTo shows only the profile, which many rows have in
  // common.
  EXPECT_FALSE(s.Compile(b.source, b.profile)) << b.source;
  // The stored HRESULT has to agree with the returned bool, so a refusal that leaves a success
  // code behind is caught as well.
  EXPECT_TRUE(FAILED(s.hr));
  // This is a substring search: other diagnostics around the message do not matter, and a row may
  // leave the place out, as the X5608 row does.
  EXPECT_NE(s.errors.find(b.message), std::string::npos) << "source: " << b.source << "\nerrors:\n" << s.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Hlsl, Diagnostics,
    ::testing::Values(
        Broken{"float4 main() : COLOR { return 1 }", "ps_2_0", "memory(1,34): error X3000: syntax error: unexpected '}', expected ';'"},
        Broken{"float4 main() : COLOR {\n  return foo;\n}", "ps_2_0", "memory(2,10): error X3004: undeclared identifier 'foo'"},
        Broken{"float4 main() : COLOR { float3 a = 1; return a.xq; }", "ps_2_0", "memory(1,48): error X3018: invalid subscript 'xq'"},
        Broken{"float4 main() : COLOR { return dot(1, 2, 3); }", "ps_2_0",
               "memory(1,32): error X3013: 'dot': no matching 3 parameter intrinsic function"},
        Broken{"float4 k; float4 main() : COLOR { k = 1; return k; }", "ps_2_0",
               "memory(1,35): error X3025: 'k': l-value specifies const object"},
        Broken{"float4 main(float4 p) : COLOR { return p; }", "ps_2_0", "memory(1,20): error X4502: missing input semantic"},
        Broken{"float4 main(float2 uv : TEXCOORD0) : COLOR { float4 s = 0; for (int i = 0; i < 500; i++) s += sin(uv.x + i); return s; }",
               "ps_2_0", "error X5608: compiled shader code uses too many arithmetic instruction slots"},
        Broken{"int n; float4 main() : COLOR { float s = 0; for (int i = 0; i < n; i++) s += 1; return s; }", "ps_2_0",
               "memory(1,45): error X3511: unable to unroll loop"},
        Broken{"float f(float x) { return f(x); } float4 main() : COLOR { return f(1); }", "ps_2_0",
               "error X3500: recursive call to 'f'"},
        Broken{"sampler s; float4 main(float2 t : TEXCOORD0) : POSITION { return tex2D(s, t); }", "vs_2_0",
               "memory(1,66): error X4532: cannot map expression 'tex2D' to the vs_2_0 instruction set"},
        Broken{"float4 main(float2 t : TEXCOORD0) : COLOR { return ddx(t.x); }", "ps_2_0", "error X4532: 'ddx' needs ps_2_a or ps_3_0"},
        Broken{"float4 main() : COLOR { return float3(1, 2); }", "ps_2_0",
               "memory(1,32): error X3014: incorrect number of arguments to numeric-type constructor"},
        Broken{"int a; float4 main() : COLOR { return a & 2; }", "ps_2_0",
               "memory(1,41): error X3535: Bitwise operations not supported on legacy targets"},
        Broken{"int a; float4 main() : POSITION { int b = a; b <<= 1; return b; }", "vs_2_0",
               "memory(1,48): error X3535: Bitwise operations not supported on legacy targets"},
        Broken{"float4 main(float4 c : COLOR0) : COLOR { return ~(int)c.x; }", "ps_3_0",
               "memory(1,49): error X3535: Bitwise operations not supported on legacy targets"},
        Broken{"float4 main(float2 t : TEXCOORD0) : COLOR { return noise(t); }", "ps_2_0",
               "memory(1,52): error X4532: 'noise' is only available to texture shaders, not to ps_2_0"},
        Broken{"float f; float4 main() : COLOR { switch (f) { case 1: return 1; } return 0; }", "ps_3_0",
               "memory(1,42): error X3019: switch expression must be an integer scalar, not 'float'"},
        Broken{"int i, j; float4 main() : COLOR { switch (i) { case j: return 1; } return 0; }", "ps_3_0",
               "memory(1,53): error X3020: a case label must be a constant integer expression"},
        Broken{"int i; float4 main() : COLOR { switch (i) { case 1: case 1: return 1; } return 0; }", "ps_3_0",
               "memory(1,53): error X3522: the case label 1 is used twice"},
        Broken{"int i; float4 main() : COLOR { switch (i) { default: default: return 1; } return 0; }", "ps_3_0",
               "memory(1,54): error X3521: a switch has more than one default label"},
        Broken{"int i; float4 main() : COLOR { switch (i) { case 0: continue; } return 0; }", "ps_3_0",
               "memory(1,53): error X3518: 'continue' must be inside a loop"},
        Broken{"int i; float4 main() : COLOR { float4 c = 0; switch (i) { case 0: c = 1; case 1: c += 2; break; } return c; }",
               "ps_3_0", "memory(1,59): error X3533: falling through to the next case is allowed only from an empty case"},
        Broken{"int i; float4 main() : COLOR { switch (i) { case 0: return 1; default: discard; } return 0; }", "ps_3_0",
               "memory(1,63): error X3533: the last case of a switch must end with break or return"},
        Broken{"int i; float4 main() : COLOR { switch (i) { } return 0; }", "ps_3_0",
               "memory(1,32): error X3535: a switch needs at least one case or default label"},
        Broken{"int i; float4 main() : COLOR { for (int k = 0; k < 2; k++) { switch (i) { case 0: return 1; default: break; } } "
               "return 0; }",
               "ps_3_0", "memory(1,83): error X3534: return cannot be used in a switch inside a loop"},
        Broken{"int i; float4 main() : COLOR { for (int k = 0; k < 2; k++) { switch (i) { case 0: continue; default: break; } } "
               "return 0; }",
               "ps_3_0", "memory(1,83): error X3534: continue cannot be used inside a switch"},
        Broken{"float4 main() : COLOR { return 1; }", "ps_9_9", "error X3501: invalid target profile 'ps_9_9'"},
        Broken{"#error stop here\nfloat4 main() : COLOR { return 1; }", "ps_2_0", "memory(1,2): error X1503: #error stop here"},
        Broken{"#include \"missing.fxh\"\nfloat4 main() : COLOR { return 1; }", "ps_2_0",
               "memory(1,2): error X1507: failed to open source file: 'missing.fxh'"},
        Broken{"/* never closed\nfloat4 main() : COLOR { return 1; }", "ps_2_0", "memory(1,1): error X1001: unterminated comment"},
        Broken{"float4 main() : COLOR { return 1; } float4 main() : COLOR { return 2; }", "ps_2_0",
               "error X3003: redefinition of function 'main'"},
        Broken{"float4x4 m[100]; float4 main(float4 p : POSITION) : POSITION { return mul(p, m[p.x]); }", "vs_2_0",
               "error X5589: too many constant registers"}),
    [](const ::testing::TestParamInfo<Broken>& i) { return "case" + std::to_string(i.index); });

// Three undeclared names on three lines show that the compiler goes on after an error instead of
// stopping at the first.
TEST(HlslDiagnostics, EveryErrorOfARunIsReportedOnePerLine) {
  Shader s;
  EXPECT_FALSE(s.Compile("float4 main() : COLOR {\n  float a = b;\n  float c = d;\n  return e;\n}", "ps_2_0"));
  // The newline at the end of the expected text is what checks "one per line": nothing may follow
  // the message on its line.
  EXPECT_NE(s.errors.find("memory(2,13): error X3004: undeclared identifier 'b'\n"), std::string::npos) << s.errors;
  EXPECT_NE(s.errors.find("memory(3,13): error X3004: undeclared identifier 'd'\n"), std::string::npos) << s.errors;
  EXPECT_NE(s.errors.find("memory(4,10): error X3004: undeclared identifier 'e'\n"), std::string::npos) << s.errors;
}

// The error text can be filled although the compile succeeded, so a caller has to judge success by
// the result and not by an empty text.
TEST(HlslDiagnostics, WarningsComeWithASuccessfulCompile) {
  Shader s;
  EXPECT_TRUE(s.Compile("float4 main(float4 c : COLOR0) : COLOR { float2 v = c; return v.x; }", "ps_2_0")) << s.errors;
  // Column 53 is the initialiser c, the float4 that is cut to a float2, not the variable being
  // declared.
  EXPECT_NE(s.errors.find("memory(1,53): warning X3206: implicit truncation of vector type"), std::string::npos) << s.errors;
  Shader quiet;
  EXPECT_TRUE(quiet.Compile("#pragma warning(disable: 3206)\nfloat4 main(float4 c : COLOR0) : COLOR { float2 v = c; return v.x; }",
                            "ps_2_0"));
  EXPECT_EQ(quiet.errors, "");
}

// The first source is valid, so the refusal can come only from the entry point name.
TEST(HlslDiagnostics, MissingEntryPointAndArguments) {
  Shader s;
  EXPECT_FALSE(s.Compile("float4 main() : COLOR { return 1; }", "ps_2_0", "Other"));
  EXPECT_NE(s.errors.find("error X3501: 'Other': entrypoint not found"), std::string::npos) << s.errors;
  ID3DXBuffer* code = nullptr;
  // With a null source and no error buffer, the HRESULT is the sole report. code starts as null
  // and must still be null, so a refused call hands out no buffer that would need a Release.
  EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "ps_2_0", 0, &code, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(code, nullptr);
}

}  // namespace
}  // namespace hlsltest
