// Pixel shaders 1.1-1.4: their register model, texture instructions,
// modifiers and ranges, on every interpreter variant.
#include "harness.h"

namespace winlin::sh::test {
namespace {

// Returns the coordinates times (sampler index + 1).
class ScalingSampler : public TextureSampler {
 public:
  void Sample(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes*, const Vec4Lanes*, const float*, SampleKind,
              uint32_t, Vec4Lanes* out) override {
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) out->v[c][l] = coords.v[c][l] * float(samplerIndex + 1);
  }
};

struct Case {
  const char* name;
  const char* source;
  float want[4];  // oC0 in lane 3
};

// Lane 3's inputs: v0 = (0.75, 0.5, 0.25, 0.6), v1 = (0.5, 0.5, 1, 0.2),
// t0 = (0.25, 0.125, 0.5, 2), t1 = (1.5, -0.5, 0.25, 4); c1 = (2, -3, 0.5, 1).
const Case kCases[] = {
    {"colour from v0", "ps_1_1\nmov r0, v0\n", {0.75f, 0.5f, 0.25f, 0.6f}},
    {"dotted version line", "ps.1.3\nmov r0, v1\n", {0.5f, 0.5f, 1, 0.2f}},
    {"_bx2 and _x2, a defined constant clamped",
     "ps_1_1\ndef c0, 0.25, 0.5, 1, 2\nmul_x2 r0, v0_bx2, c0\n", {0.25f, 0.0f, -1.0f, 0.4f}},
    {"constants read in [-1, 1]", "ps_1_1\nmov r0, c1\n", {1, -1, 0.5f, 1}},
    {"_bias, 1-, _d2", "ps_1_2\nadd_d2 r0, v0_bias, 1-v1\n", {0.375f, 0.25f, -0.125f, 0.45f}},
    {"tex and texcoord", "ps_1_1\ntex t0\ntexcoord t1\nadd r0, t0, t1\n", {1.25f, 0.125f, 0.75f, 3}},
    {"cnd on r0.a", "ps_1_1\ndef c0, 1, 1, 1, 1\ndef c2, 0, 0, 0, 0\nmov r0, v0\ncnd r0, r0.a, c0, c2\n",
     {1, 1, 1, 1}},
    {"cmp", "ps_1_2\ndef c0, -0.5, 0, 0.5, -1\ncmp r0, c0, v0, v1\n", {0.5f, 0.5f, 0.25f, 0.2f}},
    {"co-issue", "ps_1_1\nmul r0.rgb, v0, v1\n+add r0.a, v0, v1\n", {0.375f, 0.25f, 0.25f, 0.8f}},
    {"dp3 replicated", "ps_1_1\ndp3 r0, v0, v1\n", {0.875f, 0.875f, 0.875f, 0.875f}},
    {"texld and texcrd of 1.4", "ps_1_4\ntexld r1, t0\ntexcrd r2.rgb, t1\nadd r0.rgb, r1, r2\nmov r0.a, r1.a\n",
     {2, -0.25f, 1.25f, 4}},
    {"the second phase reads what the first computed",
     "ps_1_4\ntexcrd r3.rgb, t0\nphase\ntexld r3, r3\nmov r0, r3\n", {1, 0.5f, 2, 0}},
    {"texld _dw of 1.4 divides by w", "ps_1_4\ntexld r0, t1_dw.xyw\n", {0.375f, -0.125f, 1, 4}},
    {"results kept in [-8, 8]", "ps_1_4\ndef c0, 1, 1, 1, 1\nadd_x4 r0, c0, c0\nadd_x4 r0, r0, r0\n", {8, 8, 8, 8}},
    {"_sat", "ps_1_1\nadd_sat r0, v0, v1\n", {1, 1, 1, 0.8f}},
};

class LegacyPixelTest : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    h.sampler = &sampler;
    const float v0[4] = {0.75f, 0.5f, 0.25f, 0.6f}, v1[4] = {0.5f, 0.5f, 1, 0.2f};
    const float t0[4] = {0.25f, 0.125f, 0.5f, 2}, t1[4] = {1.5f, -0.5f, 0.25f, 4};
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) {
        h.in[kPsInColor0].v[c][l] = v0[c];
        h.in[kPsInColor0 + 1].v[c][l] = v1[c];
        h.in[kPsInTexCoord0].v[c][l] = t0[c];
        h.in[kPsInTexCoord0 + 1].v[c][l] = t1[c];
      }
    const float c1[4] = {2, -3, 0.5f, 1};
    std::memcpy(h.constF[1], c1, sizeof c1);
  }
  Harness h;
  ScalingSampler sampler;
};

TEST_P(LegacyPixelTest, RunsAsThePlatformRunsThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(h.Build(c.source)) << c.source << h.errors;
    EXPECT_EQ(h.program->colorOutputs, 1u);
    h.Run(GetParam());
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(h.out[0].v[k][3], c.want[k]) << "component " << k;
  }
}

TEST_P(LegacyPixelTest, TexkillTestsTheCoordinates) {
  ASSERT_TRUE(h.Build("ps_1_1\ntexkill t1\nmov r0, v0\n")) << h.errors;
  for (int l = 0; l < kLanes; ++l) h.in[kPsInTexCoord0 + 1].v[1][l] = l & 1 ? -0.5f : 0.5f;
  h.Run(GetParam());
  EXPECT_EQ(h.kill, 0xAAAAu);
}

INSTANTIATE_TEST_SUITE_P(Isa, LegacyPixelTest, ::testing::ValuesIn(Isas()));

TEST(LegacyPixel, RefusesWhatTheVersionsDoNotHave) {
  const char* bad[] = {
      "ps_1_1\nmov r2, v0\n",              // r0-r1 only before 1.4
      "ps_1_1\nmov r0, c8\n",              // c0-c7
      "ps_1_1\ndp4 r0, v0, v1\n",          // from 1.2
      "ps_1_3\nmov r0, v0_x2\n",           // _x2 on a source from 1.4
      "ps_1_4\nadd r0, t0, v0\n",          // t# of 1.4 only for texld and texcrd
      "ps_1_1\nmov r0, v0_abs\n",          // shader model 2
      "ps_1_4\nphase\nphase\nmov r0, v0\n" // one phase at most
  };
  for (const char* source : bad) {
    Harness h;
    EXPECT_FALSE(h.Build(source)) << source;
  }
}

// The disassembler's text of 1.x programs assembles to the same tokens.
TEST(LegacyPixel, DisassemblyAssemblesBack) {
  const char* programs[] = {
      "ps_1_1\ndef c0, 0.5, 0.25, 1, 0\ntex t0\ntexcoord t1\nmul_x2 r0.rgb, t0_bx2, 1-t1\n+add_sat r0.a, t0_bias, -c0\n",
      "ps_1_4\ntexcrd r0.rgb, t0\ntexld r1, t1_dw.xyw\nphase\ntexld r2, r0\ncnd_d2 r0, r1, r2, c1\n",
  };
  for (const char* source : programs) {
    std::vector<DWORD> tokens, again;
    std::vector<AsmDiagnostic> diags;
    ASSERT_EQ(Assemble(source, AssembleOptions{}, &tokens, &diags), S_OK) << source << FormatDiagnostics(diags, "x");
    std::string text;
    ASSERT_EQ(Disassemble(tokens.data(), tokens.size(), DisassembleOptions{}, &text), S_OK);
    ASSERT_EQ(Assemble(text, AssembleOptions{}, &again, &diags), S_OK) << text << FormatDiagnostics(diags, "x");
    EXPECT_EQ(tokens, again) << text;
  }
}

}  // namespace
}  // namespace winlin::sh::test
