// Texture reads ask the sampler only for the colour channels the program
// reads afterwards. A sampler that leaves the other channels as NaN must
// give the same outputs as one that fills them all.
#include "harness.h"

#include <limits>

namespace winlin::sh::test {
namespace {

// Colour = a different value per channel, lane and sampler; with `sparse`,
// channels not asked for are NaN.
class ChannelSampler : public TextureSampler {
 public:
  explicit ChannelSampler(bool sparse) : sparse_(sparse) {}
  void Sample(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx, const Vec4Lanes* ddy,
              const float* lodBiasOrLod, SampleKind kind, uint32_t laneMask, Vec4Lanes* out) override {
    // Passing 0xF means a plain Sample call fills all four channels even when sparse_ is set. NaN
    // appears only when SampleChannels is called with a narrower mask.
    SampleChannels(samplerIndex, coords, ddx, ddy, lodBiasOrLod, kind, laneMask, 0xF, out);
  }
  void SampleChannels(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes*, const Vec4Lanes*, const float*,
                      SampleKind, uint32_t, uint32_t channels, Vec4Lanes* out) override {
    // The lane mask is ignored, so all lanes are written. Channel c gets x * (c + 1) + sampler +
    // 0.125 * c: x = 0.25 on sampler 1 gives 0.25 * 3 + 1 + 0.25 = 2 in channel 2.
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l)
        out->v[c][l] = !sparse_ || (channels >> c & 1)
                           ? coords.v[0][l] * float(c + 1) + float(samplerIndex) + 0.125f * float(c)
                           : std::numeric_limits<float>::quiet_NaN();
  }

 private:
  bool sparse_;
};

struct ChannelCase {
  const char* source;
  // Bit c stands for channel c of the sampler's colour, before any swizzle: x is 1, y is 2, z is 4
  // and w is 8.
  uint8_t expected;  // channels asked for by the first texture read
};

TEST(TexelChannels, OnlyTheChannelsReadLaterAreAskedForAndResultsStay) {
  const ChannelCase cases[] = {
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0.x\n", 0x1},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n", 0xF},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0.wzyx\nadd r1, r0.y, t0\nmov oC0, r1\n", 0x4},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ndef c0, 1, 2, 3, 4\ntexld r0, t0, s0\ndp3 r1, r0, c0\nmov oC0, r1\n", 0x7},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ndef c0, 1, 2, 3, 4\ntexld r0, t0, s0\nmov r0.xy, c0\nmov oC0, r0\n", 0xC},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov r1.x, r0.y\nmov oC0, r1.x\n", 0x2},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ndcl_2d s1\ntexld r0, t0, s0\ntexld r1, r0, s1\nmov oC0, r1.w\n", 0xF},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmul r1.xy, r0, t0\nmov oC0, r1\n", 0x3},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov r2, r0.z\nmov r0, t0\nmov oC0, r2\n", 0x4},
      {"ps_2_x\ndcl t0\ndcl_2d s0\ndef c0, 1, 2, 3, 4\ntexld r0, t0, s0\nsetp_gt p0, t0, c0\n(p0) mov r0, c0\n"
       "mov oC0, r0\n",
       0xF},
      {"ps_2_x\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nrep i0\nadd r0.x, r0.x, t0.x\nendrep\nmov oC0, r0.x\n", 0xF},
      // texkill tests the components of its mask.
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\ntexkill r0\nmov oC0, t0\n", 0xF},
      // Reads as the instruction table gives them.
      {"ps_2_x\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\ndsx r1.x, r0\nmov oC0, r1.x\n", 0x1},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nrcp r1, r0\nmov oC0, r1\n", 0x1},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nnrm r1.xyz, r0\nmov oC0, r1\n", 0x7},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nnrm r1, r0\nmov oC0, r1\n", 0xF},
      // The program's pass 1: two reads of the height, red only.
      {"ps_2_0\ndef c3, 0.1, 4.0, 0, 0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nadd r1.xy, t0, c0\n"
       "texld r1, r1, s0\nadd r2.x, r1.x, -r0.x\nmad r2.x, c1.x, -c3.x, r2.x\nmul_sat r2.x, r2.x, c3.y\n"
       "mov oC0, r2.xxxx\n",
       0x1},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.source);
    for (Isa isa : Isas()) {
      Harness full, sparse;
      ChannelSampler fullSampler(false), sparseSampler(true);
      full.sampler = &fullSampler;
      sparse.sampler = &sparseSampler;
      ASSERT_TRUE(full.Build(c.source)) << full.errors;
      ASSERT_TRUE(sparse.Build(c.source)) << sparse.errors;
      const XInstr* first = nullptr;
      for (const XInstr& x : full.program->code->code)
        if (x.kernel == Kernel::Texld && !first) first = &x;
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(int(first->texelChannels), int(c.expected));
      for (Harness* h : {&full, &sparse}) {
        h->constI[0][0] = 3;
        for (int l = 0; l < kLanes; ++l)
          for (int comp = 0; comp < 4; ++comp) h->in[kPsInTexCoord0].v[comp][l] = 0.25f * float(l + comp);
        h->Run(isa);
      }
      for (int comp = 0; comp < 4; ++comp)
        for (int l = 0; l < kLanes; ++l)
          ASSERT_TRUE(SameFloat(sparse.out[0].v[comp][l], full.out[0].v[comp][l], 0.0f))
              << "component " << comp << " lane " << l;
    }
  }
}

}  // namespace
}  // namespace winlin::sh::test
