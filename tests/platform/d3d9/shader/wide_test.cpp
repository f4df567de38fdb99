// Straight pixel programs on wide spans of lanes give, lane for lane, what
// the 16-lane interpreter gives; programs with flow control, predicates or
// texkill are refused.
#include "harness.h"

namespace winlin::sh::test {
namespace {

// The coordinates mixed into a colour, through the default SampleRows.
class MixingSampler : public TextureSampler {
 public:
  void Sample(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx, const Vec4Lanes* ddy,
              const float* lodBiasOrLod, SampleKind, uint32_t, Vec4Lanes* out) override {
    // Each channel mixes its own coordinate with the next one, w wrapping round to x, so swapped
    // components change the colour. Coordinates (1, 2, 3, 4) give 4 * 4 - 1 = 15 in w before the
    // other terms. Derivatives, LOD and sampler index are added in, so an error in one of them
    // also reaches the output.
    for (int l = 0; l < kLanes; ++l) {
      float d = ddx && ddy ? ddx->v[0][l] * 3.0f + ddy->v[1][l] : 0.5f;
      float lod = lodBiasOrLod ? lodBiasOrLod[l] : 0.0f;
      for (int c = 0; c < 4; ++c)
        out->v[c][l] = coords.v[c][l] * float(c + 1) - coords.v[(c + 1) & 3][l] + d + lod + float(samplerIndex);
    }
  }
};

// A repeatable value, so the wide run and the block runs can each fill their inputs from the same
// lane number. The modulo part repeats every 23 lanes; the 0.001 * lane term still tells such
// lanes apart. Slot 0, component 1, lane 2 gives 0.37 * 17 - 2.5 + 0.002 = 3.792, and the smallest
// values are negative.
float Input(int slot, int comp, int lane) {
  return 0.37f * float((lane * 7 + comp * 3 + slot) % 23) - 2.5f + 0.001f * float(lane);
}

// More values alive at once than a translated run keeps rows for: the
// program runs through the wide interpreter instead.
std::string ManyLiveValues() {
  std::string source = "ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n";
  // All 18 registers are written before the first is summed, so they are all live at once after
  // the last mad. Adding each one to the sum straight away would let it die early and defeat the
  // purpose.
  for (int i = 0; i < 18; ++i)
    source += "mad r" + std::to_string(i) + ", v0, c" + std::to_string(i) + ", v1\n";
  source += "add r18, r0, r1\n";
  for (int i = 2; i < 18; ++i) source += "add r18, r18, r" + std::to_string(i) + "\n";
  return source + "mov oC0, r18\n";
}

TEST(WideSpans, StraightProgramsMatchTheBlockInterpreter) {
  struct Case {
    std::string source;
    bool translated;  // runs as row operations rather than through the wide interpreter
  };
  const Case programs[] = {
      {"ps_2_0\ndcl t0\ndcl t1\ndef c1, 0.5, -1.5, 2, 0.25\nadd r0, t0, t1\nmul r1, r0, c1\nmad r2, r1, t0, c0\n"
       "sub r3, r2, t1_abs\nlrp r4, c1.w, r3, t0\nmov_sat oC0, r4\n", true},
      {"ps_2_0\ndcl t0\ndcl t1\nmin r0, t0, t1\nmax r1, t0, -t1\ncmp r2, r0, r1, t0\ndp3 r3, r2, t1\n"
       "dp4 r4, r2, t0\nadd r5, r3, r4\nmov oC0, r5\nmov oC1, r2\n", true},
      {"ps_2_0\ndcl t0\nrcp r0.x, t0.x\nrsq r0.y, t0.y\nexp r0.z, t0.z\nlog r0.w, t0.w\npow r1, t0_abs.x, t0.y\n"
       "nrm r2, t0\nabs r3, t0\nfrc r4, t0\nadd r5, r0, r1\nadd r5, r5, r2\nadd r5, r5, r3\nadd oC0, r5, r4\n", true},
      {"ps_2_0\ndcl t0\ndcl t1\ndef c0, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
       "def c1, -0.020833334, -0.125, 1, 0.5\nsincos r0.xy, t0.x, c0, c1\nm3x3 r1.xyz, t0, c2\ncrs r2.xyz, t0, t1\n"
       "mov r1.w, r0.x\nmov r2.w, r0.y\nadd oC0, r1, r2\n", true},
      {"ps_2_x\ndcl t0\ndsx r0, t0\ndsy r1, t0\nmul r2, r0, r1\nmov oC0, r2\n", true},
      // Temporaries read before they are written read 0.
      {"ps_2_0\ndcl t0\nadd r0.x, r0.y, t0.x\nmov r0.y, t0.y\nadd r1, r0, r0.x\nmad r2, r3, t0, r1\nmov oC0, r2\n",
       true},
      {"ps_2_0\ndcl t0\ndcl t1\ndcl_2d s0\ndcl_2d s3\ntexld r0, t0, s0\nadd r1, r0, t1\ntexld r2, r1, s3\n"
       "texldb r3, t1, s0\ntexldp r4, t0, s3\nadd r5, r2.x, r3\nadd oC0, r5, r4\nmov oC1, r0.wzyx\n", true},
      {"ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl vPos.xy\ndcl_2d s1\ntexld r0, v0, s1\nadd r1.xy, vPos, v1\n"
       "mul r1.zw, r0.xyxy, v1\nmov oC0, r1\n", true},
      // Saturated results shared by components, saturated uniforms and
      // unwritten temporaries, modifiers on constants and temporaries.
      {"ps_2_0\ndcl t0\ndcl t1\ndef c4, 0.5, -2, 0, 1\ndp3_sat r0, t0, t1\nmov_sat r1, c2\nmul_sat r2.xy, -t0, c3_abs\n"
       "add r2.zw, -r7, c2.x\nmad_sat r3, t0.x, c4, -t1_abs\nadd r4, r1, r2\nadd r4, r4, r0\nmov oC0, r4\n"
       "mov oC1, r3.wzyx\n", true},
      // Matrices, dp2add, one value in several outputs, outputs written in part.
      {"ps_2_0\ndcl t0\ndcl t1\ndef c5, 0.25, 0.5, 0.75, 1\ncmp r0, -t0, t1, c5\nm4x4 r1, t0, c0\nm3x2 r2.xy, t1, c2\n"
       "dp2add r3.x, t0, t1, c5.z\nmov r3.yzw, r1\nadd r4, r0, r3\nmov oC0.xw, r4\nmov oC1, r2.xyxy\n", true},
      // The cover maps' ray step: two reads and a product of two constants.
      {"ps_2_0\ndef c3, 0.1, 4.0, 0, 0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nadd r1.xy, t0, c0\ntexld r1, r1, s0\n"
       "add r2.x, r1.x, -r0.x\nmad r2.x, c1.x, -c3.x, r2.x\nmul_sat r2.x, r2.x, c3.y\nmov oC0, r2.xxxx\n", true},
      // A saturated copy of a shared value into every component: the
      // copies into the further components read the first.
      {"ps_2_0\ndcl t0\nadd r0, t0, t0\nmov_sat oC0, r0.xxxx\nmov oC1, r0\n", true},
      {ManyLiveValues(), false},
  };
  MixingSampler sampler;
  float constants[20][4];
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 4; ++c) constants[r][c] = 0.25f * float(r) - 0.125f * float(c) + 0.5f;
  for (const Case& program : programs) {
    SCOPED_TRACE(program.source);
    Harness h;
    h.sampler = &sampler;
    ASSERT_TRUE(h.Build(program.source)) << h.errors;
    ASSERT_TRUE(h.program->code->exec.straight);
    EXPECT_EQ(h.program->code->translated, program.translated);
    std::memcpy(h.constF, constants, sizeof constants);
    if (!CanRunShaderWide(*h.program)) GTEST_SKIP() << "no wide interpreter on this processor";

    std::vector<WideLanes> wideIn(kPsInputSlots), wideOut(kPsOutputSlots);
    for (int s = 0; s < kPsInputSlots; ++s)
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < kWideLanes; ++l) wideIn[s].v[c][l] = Input(s, c, l);
    ShaderContext ctx;
    ctx.constF = h.constF;
    ctx.constI = h.constI;
    ctx.constB = h.constB;
    ctx.sampler = &sampler;
    ASSERT_TRUE(RunShaderWide(*h.program, ctx, wideIn.data(), wideOut.data()));
    // Components the caller keeps (here oC0.y and oC1.z) are the same when
    // it keeps no others.
    std::vector<WideLanes> kept(kPsOutputSlots);
    ShaderContext keeping = ctx;
    keeping.wideOutputs = 1u << 1 | 1u << (4 + 2);
    ASSERT_TRUE(RunShaderWide(*h.program, keeping, wideIn.data(), kept.data()));
    for (int o = 0; o < 2; ++o) {
      if (!(h.program->colorOutputs >> o & 1)) continue;
      for (int l = 0; l < kWideLanes; ++l)
        ASSERT_TRUE(SameFloat(kept[o].v[1 + o][l], wideOut[o].v[1 + o][l], 0.0f)) << "kept oC" << o << " lane " << l;
    }

    for (int block = 0; block < kWideLanes / kLanes; ++block) {
      for (int s = 0; s < kPsInputSlots; ++s)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) h.in[s].v[c][l] = Input(s, c, block * kLanes + l);
      h.Run(Isa::Avx2);
      for (int o = 0; o < 2; ++o) {
        if (!(h.program->colorOutputs >> o & 1)) continue;
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l)
            ASSERT_TRUE(SameFloat(wideOut[o].v[c][block * kLanes + l], h.out[o].v[c][l], 0.0f))
                << "oC" << o << " component " << c << " lane " << block * kLanes + l << ": "
                << wideOut[o].v[c][block * kLanes + l] << " vs " << h.out[o].v[c][l];
      }
    }
  }
}

// Covers texkill, a predicate, a loop and a branch. The vertex program has none of these, yet it
// is refused as well: only pixel programs run wide.
TEST(WideSpans, ProgramsThatCanDivergeAreRefused) {
  const char* programs[] = {
      "ps_2_0\ndcl t0\ntexkill t0\nmov oC0, t0\n",
      "ps_2_x\ndcl t0\ndef c0, 0, 0, 0, 0\nsetp_gt p0, t0, c0\n(p0) mov r0, t0\nmov oC0, r0\n",
      "ps_2_x\ndcl t0\nrep i0\nadd r0, r0, t0\nendrep\nmov oC0, r0\n",
      "ps_3_0\ndcl_texcoord0 v0\nif b0\nmov r0, v0\nendif\nmov oC0, r0\n",
      "vs_2_0\ndcl_position v0\nmov oPos, v0\n",
  };
  for (const char* source : programs) {
    SCOPED_TRACE(source);
    Harness h;
    ASSERT_TRUE(h.Build(source)) << h.errors;
    EXPECT_FALSE(h.program->code->exec.straight);
    EXPECT_FALSE(CanRunShaderWide(*h.program));
    ShaderContext ctx;
    // The context is empty and both arrays are null, so the refusal has to come before any input
    // is read or output written.
    EXPECT_FALSE(RunShaderWide(*h.program, ctx, nullptr, nullptr));
  }
}

}  // namespace
}  // namespace winlin::sh::test
