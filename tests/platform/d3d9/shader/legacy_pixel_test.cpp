// Pixel shaders 1.1-1.4: their register model, texture instructions,
// modifiers and ranges, on every interpreter variant.
#include "harness.h"

namespace winlin::sh::test {
namespace {

// Returns the coordinates times (sampler index + 1).
class ScalingSampler : public TextureSampler {
 public:
  // Only the coordinates and the sampler index reach the result, so a read at the wrong stage
  // shows in the value: 0.25 comes back as 0.25 from stage 0, 0.5 from stage 1 and 1 from stage 3.
  // All four components are scaled, w included.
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
  float tolerance = 0;  // 0: as exact as float arithmetic in another order
};

// Lane 3's inputs: v0 = (0.75, 0.5, 0.25, 0.6), v1 = (0.5, 0.5, 1, 0.2),
// t0 = (0.25, 0.125, 0.5, 2), t1 = (1.5, -0.5, 0.25, 4), t2 = (0.5, 0.25, -0.25, 1),
// t3 = (1, 0.5, 0.25, 0.5); c1 = (2, -3, 0.5, 1). The bump-environment matrix
// of stages 1 and 2 is (2, 0.5, -1, 1.5), the luminance scale and offset of
// stage 1 (0.5, 0.25). The sampler returns the coordinates times (stage + 1).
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
    // t1 at (1.5 + 2 * 0.25 - 0.125, -0.5 + 0.5 * 0.25 + 1.5 * 0.125): the
    // matrix is not clamped as the constants c0-c7 are.
    {"texbem", "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", {3.75f, -0.375f, 0.5f, 8}},
    {"texbeml: colour times 0.5 * blue + 0.25", "ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1\n",
     {1.875f, -0.1875f, 0.25f, 8}},
    {"texreg2ar", "ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n", {4, 0.5f, 0.5f, 0.5f}},
    {"texreg2gb", "ps_1_1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", {0.25f, 1, 1, 1}},
    {"texreg2rgb", "ps_1_2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", {0.5f, 0.25f, 1, 1}},
    // u = t1 . t0 = 0.4375, v = t2 . t0 = 0.03125, w = t3 . t0 = 0.4375.
    {"texm3x2pad, texm3x2tex", "ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n",
     {1.3125f, 0.09375f, 0, 0}},
    {"texm3x3pad, texm3x3tex",
     "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n",
     {1.75f, 0.125f, 1.75f, 0}},
    {"texm3x3", "ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n",
     {0.4375f, 0.03125f, 0.4375f, 1}},
    // 2 N (N.E) / (N.N) - E, read at stage 3.
    {"texm3x3spec",
     "ps_1_1\ndef c0, 0, 0, 1, 0\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\n"
     "mov r0, t3\n",
     {3.9898219f, 0.2849873f, -0.0101781f, 0}, 1e-5f},
    {"texm3x3vspec: the eye from the rows' w",
     "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3\n",
     {2.2391858f, -2.6972010f, 8, 0}, 1e-5f},
    {"texdp3tex", "ps_1_2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n", {0.875f, 0, 0, 0}},
    {"texdp3", "ps_1_2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n", {0.4375f, 0.4375f, 0.4375f, 0.4375f}},
    {"bem", "ps_1_4\ntexcrd r0.rgb, t0\ntexcrd r1.rgb, t1\nbem r2.rg, r1, r0\nmov r0, r2\n",
     {1.875f, -0.1875f, 0, 0}},
};

// The programs that write the depth, and what they write in lane 3.
struct DepthCase {
  const char* source;
  float depth;
};
// Each depth is a quotient of two computed values. For texm3x2depth the first is t1 . t0 = 0.375 -
// 0.0625 + 0.125 = 0.4375 and the second t2 . t0 = 0.125 + 0.03125 - 0.125 = 0.03125, giving 14.
// The last row divides by 0 and expects 1, not an infinity.
const DepthCase kDepthCases[] = {
    {"ps_1_3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, v0\n", 14},  // 0.4375 / 0.03125
    {"ps_1_4\ntexcrd r5.rgb, t0\nphase\ntexdepth r5\nmov r0, v0\n", 2},            // 0.25 / 0.125
    {"ps_1_4\ndef c0, 0.5, 0, 0, 0\nmov r5, c0\nphase\ntexdepth r5\nmov r0, v0\n", 1},  // g = 0
};

// googletest constructs a fresh fixture for each test and each Isa value, so a test may change the
// inputs, as the texkill one does, without disturbing the others. Within a test the same harness
// is rebuilt for each program and keeps its inputs and constants.
class LegacyPixelTest : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    // The harness keeps a plain pointer; the sampler is a member of the same fixture, so the two
    // live equally long.
    h.sampler = &sampler;
    const float v0[4] = {0.75f, 0.5f, 0.25f, 0.6f}, v1[4] = {0.5f, 0.5f, 1, 0.2f};
    const float t0[4] = {0.25f, 0.125f, 0.5f, 2}, t1[4] = {1.5f, -0.5f, 0.25f, 4};
    const float t2[4] = {0.5f, 0.25f, -0.25f, 1}, t3[4] = {1, 0.5f, 0.25f, 0.5f};
    // Every lane gets the same values, so reading lane 3 alone is enough in the tests below.
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) {
        h.in[kPsInColor0].v[c][l] = v0[c];
        h.in[kPsInColor0 + 1].v[c][l] = v1[c];
        h.in[kPsInTexCoord0].v[c][l] = t0[c];
        h.in[kPsInTexCoord0 + 1].v[c][l] = t1[c];
        h.in[kPsInTexCoord0 + 2].v[c][l] = t2[c];
        h.in[kPsInTexCoord0 + 3].v[c][l] = t3[c];
      }
    // What the device puts in the registers after c0-c7 from the stage states.
    const float bump[4] = {2, 0.5f, -1, 1.5f}, luminance[4] = {0.5f, 0.25f, 0, 0};
    // One register per stage holds the matrix: u gains 2 * r - 1 * g and v gains 0.5 * r + 1.5 *
    // g. With t0's r = 0.25 and g = 0.125, texbem moves t1 from (1.5, -0.5) to (1.875, -0.1875),
    // which the sampler doubles at stage 1.
    for (int stage : {1, 2}) std::memcpy(h.constF[kPsBumpMatrixConstant + stage], bump, sizeof bump);
    // With t0's blue of 0.5 the factor is 0.5 * 0.5 + 0.25 = 0.5, so texbeml halves texbem's red
    // from 3.75 to 1.875; alpha stays 8.
    std::memcpy(h.constF[kPsBumpLuminanceConstant + 1], luminance, sizeof luminance);
    // 2 and -3 lie outside [-1, 1], which lets the case that moves c1 to r0 see the clamp: it
    // expects 1 and -1.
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
    // These programs name no colour output; what they leave in r0 must still count as one.
    EXPECT_EQ(h.program->colorOutputs, 1u);
    h.Run(GetParam());
    for (int k = 0; k < 4; ++k) {
      // The cases with a tolerance divide by N.N. For texm3x3spec, N = (0.4375, 0.03125, 0.4375)
      // gives N.E = 0.4375 and N.N = 0.3837891, so x = 2 * 0.4375 * 0.4375 / 0.3837891 = 0.997455,
      // and stage 3 multiplies it by 4. The other cases are compared within 4 units in the last
      // place.
      if (c.tolerance > 0) EXPECT_NEAR(h.out[0].v[k][3], c.want[k], c.tolerance) << "component " << k;
      else EXPECT_FLOAT_EQ(h.out[0].v[k][3], c.want[k]) << "component " << k;
    }
  }
}

TEST_P(LegacyPixelTest, TexdepthAndTexm3x2depthWriteTheDepth) {
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(h.Build(c.source)) << h.errors;
    EXPECT_TRUE(h.program->writesDepth);
    h.Run(GetParam());
    EXPECT_FLOAT_EQ(h.out[kPsOutDepth].v[0][3], c.depth);
  }
}

TEST_P(LegacyPixelTest, TexkillTestsTheCoordinates) {
  ASSERT_TRUE(h.Build("ps_1_1\ntexkill t1\nmov r0, v0\n")) << h.errors;
  // Only t1.y differs between lanes; x, z and w keep their positive values from SetUp, so the
  // negative y alone decides which lanes are killed.
  for (int l = 0; l < kLanes; ++l) h.in[kPsInTexCoord0 + 1].v[1][l] = l & 1 ? -0.5f : 0.5f;
  h.Run(GetParam());
  // Bit l of the mask stands for lane l and is set when that lane is killed: lanes 1, 3, 5 and so
  // on up to 15 give 0xAAAA.
  EXPECT_EQ(h.kill, 0xAAAAu);
}

// Isas() leaves out the AVX2 variant on a processor without it, so there those tests are not
// registered at all, rather than skipped.
INSTANTIATE_TEST_SUITE_P(Isa, LegacyPixelTest, ::testing::ValuesIn(Isas()));

TEST(LegacyPixel, RefusesWhatTheVersionsDoNotHave) {
  const char* bad[] = {
      "ps_1_1\nmov r2, v0\n",              // r0-r1 only before 1.4
      "ps_1_1\nmov r0, c8\n",              // c0-c7
      "ps_1_1\ndp4 r0, v0, v1\n",          // from 1.2
      "ps_1_3\nmov r0, v0_x2\n",           // _x2 on a source from 1.4
      "ps_1_4\nadd r0, t0, v0\n",          // t# of 1.4 only for texld and texcrd
      "ps_1_1\nmov r0, v0_abs\n",          // shader model 2
      "ps_1_4\nphase\nphase\nmov r0, v0\n", // one phase at most
      "ps_1_4\ntexbem t1, t0\n",               // texbem is of 1.0-1.3
      "ps_1_1\ntexreg2rgb t1, t0\n",           // from 1.2
      "ps_1_2\ntexm3x2depth t1, t0\n",         // 1.3
      "ps_1_1\ntex t0\ntexm3x2tex t2, t0\n",  // without its pad
      "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3tex t2, t0\n",  // one pad short
      "ps_1_4\ntexdepth r4\n",                 // r5 only
  };
  // Build covers both assembling and parsing, so a refusal by either one counts. EXPECT lets the
  // loop go on to the remaining sources after a mismatch.
  for (const char* source : bad) {
    Harness h;
    EXPECT_FALSE(h.Build(source)) << source;
  }
}

// The disassembler's text of 1.x programs assembles to the same tokens.
TEST(LegacyPixel, DisassemblyAssemblesBack) {
  // Between them the programs hold co-issue, source and destination modifiers, a _dw swizzle, the
  // phase marker and instructions that need their pads before them.
  const char* programs[] = {
      "ps_1_1\ndef c0, 0.5, 0.25, 1, 0\ntex t0\ntexcoord t1\nmul_x2 r0.rgb, t0_bx2, 1-t1\n+add_sat r0.a, t0_bias, -c0\n",
      "ps_1_4\ntexcrd r0.rgb, t0\ntexld r1, t1_dw.xyw\nphase\ntexld r2, r0\ncnd_d2 r0, r1, r2, c1\n",
      "ps_1_1\ntex t0\ntexbem t1, t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3\n",
      "ps_1_3\ntex t0\ntexreg2ar t1, t0\ntexm3x2pad t2, t0\ntexm3x2depth t3, t0\nmov r0, t1\n",
      "ps_1_4\ntexcrd r0.rgb, t0\nbem r1.rg, r0, r0\nphase\ntexdepth r5\nmov r0, r1\n",
  };
  for (const char* source : programs) {
    std::vector<DWORD> tokens, again;
    std::vector<AsmDiagnostic> diags;
    ASSERT_EQ(Assemble(source, AssembleOptions{}, &tokens, &diags), S_OK) << source << FormatDiagnostics(diags, "x");
    std::string text;
    ASSERT_EQ(Disassemble(tokens.data(), tokens.size(), DisassembleOptions{}, &text), S_OK);
    ASSERT_EQ(Assemble(text, AssembleOptions{}, &again, &diags), S_OK) << text << FormatDiagnostics(diags, "x");
    // The tokens are compared, not the text, because one stream can be written in more than one
    // way, such as with dots or underscores in the version line.
    EXPECT_EQ(tokens, again) << text;
  }
}

}  // namespace
}  // namespace winlin::sh::test
