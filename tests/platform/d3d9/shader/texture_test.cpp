// Texture reads through a sampler that records what the interpreter passed.
#include "harness.h"

namespace winlin::sh::test {
namespace {

// Returns the coordinates as the colour (scaled by the sampler index + 1) and
// remembers the last call.
class RecordingSampler : public TextureSampler {
 public:
  void Sample(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx, const Vec4Lanes* ddy,
              const float* lodBiasOrLod, SampleKind kind, uint32_t laneMask, Vec4Lanes* out) override {
    // The count is not reset between runs, unlike the fields below, which describe the latest
    // call.
    ++calls;
    index = samplerIndex;
    lastKind = kind;
    mask = laneMask;
    hasDerivatives = ddx && ddy;
    // Copied so that the tests can look at the values after Run has returned. When a pointer is
    // null the copy from an earlier call stays, so check hasDerivatives or hasLod before relying
    // on dx, dy or lod.
    if (ddx) dx = *ddx;
    if (ddy) dy = *ddy;
    hasLod = lodBiasOrLod != nullptr;
    if (lodBiasOrLod)
      for (int l = 0; l < kLanes; ++l) lod[l] = lodBiasOrLod[l];
    // All lanes are written whatever the mask says, so a lane that reads 0 in the output was held
    // back by the interpreter and not by this sampler.
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) out->v[c][l] = coords.v[c][l] * float(samplerIndex + 1);
  }
  int calls = 0, index = -1;
  SampleKind lastKind = SampleKind::Normal;
  uint32_t mask = 0;
  bool hasDerivatives = false, hasLod = false;
  Vec4Lanes dx{}, dy{};
  float lod[kLanes] = {};
};

// Pixel (x, y) of lane l in a 4x2 strip of quads.
float PixelX(int l) { return float(2 * (l / 4) + (l & 1)); }
// Four consecutive lanes form a quad: bit 0 of the lane is the column, bit 1 the row, and l / 4
// picks the quad. Lane 6 is pixel (2, 1) and lane 7 is pixel (3, 1).
float PixelY(int l) { return float((l >> 1) & 1); }

class TextureTest : public ::testing::TestWithParam<Isa> {
 protected:
  // Coordinates are pixel centres on a 512x256 texture, so x and y change by exactly one texel per
  // pixel and each quad has the same derivatives, 1/512 and 1/256. The constant z = 0.25 and w = 2
  // let tests recognise a swizzle, a divide or a LOD taken from w.
  void SetUp() override {
    h.sampler = &sampler;
    for (int l = 0; l < kLanes; ++l) {
      h.in[kPsInTexCoord0].v[0][l] = (PixelX(l) + 0.5f) / 512;
      h.in[kPsInTexCoord0].v[1][l] = (PixelY(l) + 0.5f) / 256;
      h.in[kPsInTexCoord0].v[2][l] = 0.25f;
      h.in[kPsInTexCoord0].v[3][l] = 2.0f;
    }
  }
  Harness h;
  RecordingSampler sampler;
};

TEST_P(TextureTest, TexldPassesQuadDerivativesAndTheSamplerIndex) {
  ASSERT_TRUE(h.Build("ps_2_0\ndcl t0.xy\ndcl_2d s3\ntexld r0, t0, s3\nmov oC0, r0\n")) << h.errors;
  ASSERT_EQ(h.program->samplers.size(), 1u);
  // The list holds only declared samplers, so s3 is entry 0 and its register number is in `index`.
  EXPECT_EQ(h.program->samplers[0].index, 3);
  EXPECT_EQ(h.program->samplers[0].type, D3DSTT_2D);
  // 0xFF0F switches off lanes 4 to 7, which is the whole second quad.
  h.Run(GetParam(), 0xFF0F);
  EXPECT_EQ(sampler.calls, 1);
  EXPECT_EQ(sampler.index, 3);
  EXPECT_EQ(sampler.lastKind, SampleKind::Normal);
  EXPECT_EQ(sampler.mask, 0xFF0Fu);
  ASSERT_TRUE(sampler.hasDerivatives);
  EXPECT_FALSE(sampler.hasLod);
  // Derivatives are expected in all lanes, including those outside the mask; only the colour
  // depends on it. Sampler 3 scales by 4, so lane 9, at column 5, gives 4 * 5.5 / 512.
  for (int l = 0; l < kLanes; ++l) {
    EXPECT_FLOAT_EQ(sampler.dx.v[0][l], 1.0f / 512);
    EXPECT_FLOAT_EQ(sampler.dx.v[1][l], 0.0f);
    EXPECT_FLOAT_EQ(sampler.dy.v[0][l], 0.0f);
    EXPECT_FLOAT_EQ(sampler.dy.v[1][l], 1.0f / 256);
    if (0xFF0Fu >> l & 1) {
      EXPECT_FLOAT_EQ(h.out[0].v[0][l], 4 * (PixelX(l) + 0.5f) / 512);
    } else {
      EXPECT_EQ(h.out[0].v[0][l], 0.0f) << "lanes outside the mask are not written";
    }
  }
}

TEST_P(TextureTest, TexldpDividesByW) {
  ASSERT_TRUE(h.Build("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0\n")) << h.errors;
  h.Run(GetParam());
  EXPECT_EQ(sampler.lastKind, SampleKind::Projected);
  // The sampler does not divide, so the interpreter must do it before the call: z becomes 0.25 / 2
  // = 0.125. The derivatives are those of the divided coordinates, which halves 1/512 to 0.5/512.
  EXPECT_FLOAT_EQ(h.out[0].v[2][5], 0.125f);
  EXPECT_FLOAT_EQ(sampler.dx.v[0][0], 0.5f / 512);
}

TEST_P(TextureTest, TexldbAndTexldlPassTheLodFromW) {
  ASSERT_TRUE(h.Build("ps_3_0\ndcl_texcoord0 v0\ndcl_cube s1\ntexldb r0, v0, s1\nmov oC0, r0\n")) << h.errors;
  EXPECT_EQ(h.program->samplers[0].type, D3DSTT_CUBE);
  // ps_3_0 inputs live in the slot of their register.
  h.in[0] = h.in[kPsInTexCoord0];
  h.Run(GetParam());
  EXPECT_EQ(sampler.lastKind, SampleKind::Bias);
  ASSERT_TRUE(sampler.hasLod);
  EXPECT_TRUE(sampler.hasDerivatives);
  EXPECT_EQ(sampler.lod[7], 2.0f);

  // The second program reads the same h.in[0] filled above, so building again must leave the
  // inputs alone. With an explicit LOD the sampler gets no derivatives, while the bias read before
  // it gets both.
  ASSERT_TRUE(h.Build("ps_3_0\ndcl_texcoord0 v0\ndcl_volume s2\ntexldl r0, v0, s2\nmov oC0, r0\n")) << h.errors;
  h.Run(GetParam());
  EXPECT_EQ(sampler.lastKind, SampleKind::Lod);
  EXPECT_FALSE(sampler.hasDerivatives);
  EXPECT_EQ(sampler.lod[0], 2.0f);
}

TEST_P(TextureTest, TexlddPassesTheGivenGradientsAndSamplerSwizzleApplies) {
  ASSERT_TRUE(h.Build(R"(ps_3_0
    dcl_texcoord0 v0
    dcl_2d s0
    def c0, 0.5, 0, 0, 0
    def c1, 0, 0.25, 0, 0
    texldd r0, v0, s0.wzyx, c0, c1
    mov oC0, r0)"))
      << h.errors;
  h.in[0] = h.in[kPsInTexCoord0];
  h.Run(GetParam());
  EXPECT_EQ(sampler.lastKind, SampleKind::Grad);
  // c0 and c1 replace the quad differences, which would have been 1/512 and 1/256 here.
  EXPECT_EQ(sampler.dx.v[0][3], 0.5f);
  EXPECT_EQ(sampler.dy.v[1][3], 0.25f);
  // The swizzle rearranges the returned colour and not the coordinates: .wzyx puts w = 2 in red
  // and z = 0.25 in green, with sampler 0 scaling by 1.
  EXPECT_EQ(h.out[0].v[0][3], 2.0f);   // w
  EXPECT_EQ(h.out[0].v[1][3], 0.25f);  // z
}

TEST_P(TextureTest, VertexTexldlAndNoSamplerReadsOpaqueBlack) {
  ASSERT_TRUE(h.Build(R"(vs_3_0
    dcl_position o0
    dcl_texcoord0 v0
    dcl_2d s1
    texldl r0, v0, s1
    mov o0, r0)"))
      << h.errors;
  h.in[0] = h.in[kPsInTexCoord0];
  h.Run(GetParam());
  EXPECT_EQ(sampler.index, 1);
  EXPECT_FALSE(sampler.hasDerivatives);
  // w = 2 doubled by sampler 1's scale.
  EXPECT_EQ(h.out[0].v[3][0], 4.0f);
  // The program is not rebuilt; without a sampler the same code must yield (0, 0, 0, 1) and not
  // call through the null pointer.
  h.sampler = nullptr;
  h.Run(GetParam());
  EXPECT_EQ(h.out[0].v[0][0], 0.0f);
  EXPECT_EQ(h.out[0].v[3][0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Isa, TextureTest, ::testing::ValuesIn(Isas()),
                         [](const ::testing::TestParamInfo<Isa>& i) {
                           // The names must differ between parameters, so a further Isa value
                           // needs its own name here; otherwise it would also be called Generic.
                           return std::string(i.param == Isa::Avx2 ? "Avx2" : "Generic");
                         });

}  // namespace
}  // namespace winlin::sh::test
