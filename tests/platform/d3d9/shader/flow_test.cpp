// Flow control with lanes that go different ways, predication, texkill and
// quad derivatives.
#include "harness.h"

namespace winlin::sh::test {
namespace {

// Gives each lane its own value, so that lanes leave loops at different times.
float LaneIndex(int l) { return float(l); }
// Repeats 0, 1, 2, 3 in every group of four lanes, which makes lanes of one group take different
// branches.
float LaneMod4(int l) { return float(l % 4); }

class FlowTest : public ::testing::TestWithParam<Isa> {};

// Lanes with 0 enter both ifs and get 1 + 3 = 4, lanes with 1 enter just the outer one and keep 1,
// and lanes with 2 or 3 take the else branch and get 3. A lane must not see writes from a branch
// it did not take.
TEST_P(FlowTest, IfElseDivergesPerLane) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    def c0, 0, 1, 2, 3
    if_lt v0.x, c0.z
      mov r0, c0.y
      if_eq v0.x, c0.x
        add r0, r0, c0.w
      endif
    else
      mov r0, c0.w
    endif
    mov oC0, r0)"))
      << h.errors;
  h.SetInput(0, 0, LaneMod4);
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    float expect = l % 4 == 0 ? 4.0f : l % 4 == 1 ? 1.0f : 3.0f;
    EXPECT_EQ(h.out[0].v[0][l], expect) << "lane " << l;
  }
}

// The loop constant i0 holds the count 10, the start 5 and the step 2. The break is tested before
// the add, so lane 3 passes with r0.x at 0, 1 and 2 and leaves on the fourth test, having run
// three full iterations.
TEST_P(FlowTest, LoopBreaksPerLaneAndCountsWithAL) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(vs_3_0
    dcl_position o0
    dcl_texcoord0 o1
    dcl_texcoord0 v0
    defi i0, 10, 5, 2, 0
    def c0, 0, 1, 0, 0
    mov r0, c0.x
    mov r1, c0.x
    loop aL, i0
      breakc_ge r0.x, v0.x
      add r0.x, r0.x, c0.y
      mov r1.y, aL
    endloop
    mov o0, c0
    mov o1, r0
    mov o1.y, r1.y)"))
      << h.errors;
  h.SetInput(0, 0, LaneIndex);
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    // The count in i0 caps lanes whose index is above 10. For lane 3 the last aL is 5 + 2 * 2 = 9;
    // lane 0 breaks before its first add, so r1.y keeps the 0 it was given ahead of the loop.
    int iterations = l < 10 ? l : 10;
    EXPECT_EQ(h.out[1].v[0][l], float(iterations)) << "lane " << l;
    // aL starts at 5 and steps by 2; it holds the value of the last iteration run.
    EXPECT_EQ(h.out[1].v[1][l], iterations ? float(5 + 2 * (iterations - 1)) : 0.0f) << "lane " << l;
  }
}

// The break sits in an if inside the inner rep. It must end the inner rep alone and for the
// breaking lanes alone; the outer rep then goes on with those lanes active again.
TEST_P(FlowTest, RepWithBreakInsideIfAndNesting) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    defi i0, 3, 0, 0, 0
    defi i1, 4, 0, 0, 0
    def c0, 0, 1, 6, 0
    mov r0, c0.x
    rep i0
      rep i1
        add r0.x, r0.x, c0.y
        if_ge r0.x, v0.x
          break
        endif
        add r0.y, r0.y, c0.y
      endrep
      add r0.z, r0.z, c0.y
    endrep
    mov oC0, r0)"))
      << h.errors;
  h.SetInput(0, 0, LaneIndex);
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    // Reproduce the loops on the lane's input.
    float x = 0, y = 0, z = 0;
    // The bounds 3 and 4 are the counts in i0 and i1. x is not reset between rounds: lane 5 counts
    // to 4 in the first round, then breaks at once in the next two, ending with x = 6, y = 4 and z
    // = 3.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        x += 1;
        if (x >= float(l)) break;
        y += 1;
      }
      z += 1;
    }
    EXPECT_EQ(h.out[0].v[0][l], x) << "lane " << l;
    EXPECT_EQ(h.out[0].v[1][l], y) << "lane " << l;
    EXPECT_EQ(h.out[0].v[2][l], z) << "lane " << l;
  }
}

// Branches and calls that depend on boolean constants go the same way for every lane, so checking
// lane 3 is enough here.
TEST_P(FlowTest, StaticBranchesAndCallsFollowConstants) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(vs_2_0
    dcl_position v0
    def c0, 1, 2, 0, 0
    mov r0, c0.z
    if b0
      add r0.x, r0.x, c0.x
    else
      add r0.x, r0.x, c0.y
    endif
    callnz l1, !b1
    call l2
    mov oPos, r0
    ret
    label l1
    add r0.y, r0.y, c0.x
    ret
    label l2
    add r0.z, r0.z, c0.y
    ret)"))
      << h.errors;
  // b1 is still FALSE from the harness, so !b1 holds and l1 is called. The expected result is x =
  // 1 from the if, y = 1 from l1 and z = 2 from l2, which is called unconditionally.
  h.constB[0] = TRUE;
  h.Run(GetParam());
  EXPECT_EQ(h.out[kVsOutPosition].v[0][3], 1.0f);
  EXPECT_EQ(h.out[kVsOutPosition].v[1][3], 1.0f);
  EXPECT_EQ(h.out[kVsOutPosition].v[2][3], 2.0f);
  h.constB[0] = FALSE;
  h.constB[1] = TRUE;
  // Run clears the outputs first, so these values come from the second run. Now the else branch
  // adds 2 to x, and l1 is skipped, which leaves y at 0.
  h.Run(GetParam());
  EXPECT_EQ(h.out[kVsOutPosition].v[0][3], 2.0f);
  EXPECT_EQ(h.out[kVsOutPosition].v[1][3], 0.0f);
}

// setp_gt compares v0.x with 1 for p0.x and with 2 for p0.y. An input of 2 sets just p0.x, giving
// 7, 7, 0; an input of 3 sets both, giving 7, 0, 7. The callnz must run l0 only for lanes with
// p0.y set.
TEST_P(FlowTest, PredicationAndPredicatedCall) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    def c0, 0, 1, 2, 7
    mov r0, c0.x
    setp_gt p0.xy, v0.xx, c0.yz
    (p0.x) mov r0.x, c0.w
    (!p0.y) mov r0.y, c0.w
    callnz l0, p0.y
    mov oC0, r0
    ret
    label l0
    mov r0.z, c0.w
    ret)"))
      << h.errors;
  h.SetInput(0, 0, LaneMod4);
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    float x = float(l % 4);
    EXPECT_EQ(h.out[0].v[0][l], x > 1 ? 7.0f : 0.0f) << "lane " << l;
    EXPECT_EQ(h.out[0].v[1][l], x > 2 ? 0.0f : 7.0f) << "lane " << l;
    EXPECT_EQ(h.out[0].v[2][l], x > 2 ? 7.0f : 0.0f) << "lane " << l;
  }
}

// A ret inside an if ends the subroutine for the lanes that took the branch, so they must skip the
// write to r0.z. They have to become active again in the caller, where every lane adds 1 to r0.y.
TEST_P(FlowTest, ReturnInsideBranchRetiresLanes) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    def c0, 0, 1, 2, 9
    mov r0, c0.x
    call l0
    add r0.y, r0.y, c0.y
    mov oC0, r0
    ret
    label l0
    if_lt v0.x, c0.z
      mov r0.x, c0.w
      ret
    endif
    mov r0.z, c0.w
    ret)"))
      << h.errors;
  h.SetInput(0, 0, LaneMod4);
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    bool early = l % 4 < 2;
    EXPECT_EQ(h.out[0].v[0][l], early ? 9.0f : 0.0f) << "lane " << l;
    EXPECT_EQ(h.out[0].v[1][l], 1.0f) << "every lane comes back from the call, lane " << l;
    EXPECT_EQ(h.out[0].v[2][l], early ? 0.0f : 9.0f) << "lane " << l;
  }
}

// i0 runs the loop twice with aL at 0 and 1, so v0 goes to o1 and v1 to o2 while r0 sums c3 and
// c4. o2.w is written after the loop because the loop overwrites all of o2. Nothing sets r0 before
// the first add, so the sum of 30 relies on temporaries starting at zero.
TEST_P(FlowTest, RelativeInputAndOutputThroughAL) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(vs_3_0
    dcl_position o0
    dcl_texcoord0 o1
    dcl_texcoord1 o2
    dcl_texcoord0 v0
    dcl_texcoord1 v1
    defi i0, 2, 0, 1, 0
    def c0, 0, 0, 0, 1
    mov o0, c0
    loop aL, i0
      mov o[aL + 1], v[aL]
      add r0, r0, c[aL + 3]
    endloop
    mov o2.w, r0.x)"))
      << h.errors;
  // The two inputs use different components and different patterns, so a copy from the wrong
  // register or to the wrong one shows up in the results.
  h.SetInput(0, 1, LaneIndex);
  h.SetInput(1, 2, LaneMod4);
  h.constF[3][0] = 10;
  h.constF[4][0] = 20;
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    EXPECT_EQ(h.out[1].v[1][l], float(l));
    EXPECT_EQ(h.out[2].v[2][l], float(l % 4));
    EXPECT_EQ(h.out[2].v[3][l], 30.0f);
  }
}

TEST_P(FlowTest, TexkillReportsLanesWithANegativeComponent) {
  Harness h;
  ASSERT_TRUE(h.Build("ps_2_0\ndcl t0\ntexkill t0\nmov oC0, t0\n")) << h.errors;
  for (int l = 0; l < kLanes; ++l) {
    for (int c = 0; c < 4; ++c) h.in[kPsInTexCoord0].v[c][l] = 1.0f;
    // Moves the tested component with the lane and lets bit 2 of the lane number choose its sign.
    // Lane 5 gets y = -0.5 and must be killed; lane 1 gets y = 0.5 and must stay. Each of the four
    // components is thereby tested with both signs.
    h.in[kPsInTexCoord0].v[l % 4][l] = (l & 4) ? -0.5f : 0.5f;
  }
  h.Run(GetParam());
  uint32_t expect = 0;
  for (int l = 0; l < kLanes; ++l)
    if (l & 4) expect |= 1u << l;
  EXPECT_EQ(h.kill, expect);
  // Lanes outside the mask are never reported.
  h.Run(GetParam(), 0x00F0);
  // The mask 0x00F0 selects lanes 4 to 7. All four have bit 2 set, so each of them must still be
  // reported.
  EXPECT_EQ(h.kill, expect & 0x00F0u);
}

// The last mov puts r1.x in z and r1.y in w, so the output holds dsx of x and y followed by dsy of
// x and y.
TEST_P(FlowTest, DerivativesComeFromTheQuad) {
  Harness h;
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    dsx r0, v0
    dsy r1, v0
    mov oC0.xy, r0
    mov oC0.zw, r1.xxxy)"))
      << h.errors;
  // Lane 4q+i is pixel (2q + (i & 1), i >> 1): v0 = (3x, y*y).
  for (int l = 0; l < kLanes; ++l) {
    // Lane 6 is the lower left pixel of the second quad: x = 2 and y = 1, so v0 starts with 6 and
    // (1 + 1) * (1 + 1) + 2 = 6.
    float x = float(2 * (l / 4) + (l & 1)), y = float((l >> 1) & 1);
    h.in[0].v[0][l] = 3 * x;
    // The square makes the vertical difference 4 - 1 = 3, and the added x gives this component a
    // horizontal difference of 1. Mixing up the two directions would therefore change the result.
    h.in[0].v[1][l] = (y + 1) * (y + 1) + x;
  }
  h.Run(GetParam());
  for (int l = 0; l < kLanes; ++l) {
    EXPECT_EQ(h.out[0].v[0][l], 3.0f);
    EXPECT_EQ(h.out[0].v[1][l], 1.0f);
    EXPECT_EQ(h.out[0].v[2][l], 0.0f);
    EXPECT_EQ(h.out[0].v[3][l], 3.0f);  // (2*2) - (1*1)
  }
}

// Every flow test runs once for each interpreter variant that Isas() returns, so a processor
// without AVX2 has just the Generic set.
INSTANTIATE_TEST_SUITE_P(Isa, FlowTest, ::testing::ValuesIn(Isas()),
                         [](const ::testing::TestParamInfo<Isa>& i) {
                           return std::string(i.param == Isa::Avx2 ? "Avx2" : "Generic");
                         });

}  // namespace
}  // namespace winlin::sh::test
