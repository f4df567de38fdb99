#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pixels/convert.h"
#include "pixels/dxt.h"
#include "pixels/formats.h"

using winlin::pixels::Color;

namespace {

const Color kSamples[] = {
    {0, 0, 0, 0}, {1, 1, 1, 1}, {0.25f, 0.5f, 0.75f, 1}, {1, 0, 0.5f, 0.3f}, {0.1f, 0.9f, 0.33f, 0.66f},
};

// Every channel the format stores survives a round trip to within half a
// step of its bit depth; missing channels read back as documented.
TEST(PixelFormats, EncodeDecodeRoundTripsWithinOneStep) {
  const D3DFORMAT formats[] = {D3DFMT_R8G8B8,      D3DFMT_A8R8G8B8,      D3DFMT_X8R8G8B8,    D3DFMT_R5G6B5,
                               D3DFMT_X1R5G5B5,    D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,    D3DFMT_X4R4G4B4,
                               D3DFMT_R3G3B2,      D3DFMT_A8R3G3B2,      D3DFMT_A8,          D3DFMT_A2B10G10R10,
                               D3DFMT_A2R10G10B10, D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,    D3DFMT_G16R16,
                               D3DFMT_A16B16G16R16, D3DFMT_L8,           D3DFMT_A8L8,        D3DFMT_A4L4,
                               D3DFMT_L16,         D3DFMT_R16F,          D3DFMT_G16R16F,     D3DFMT_A16B16G16R16F,
                               D3DFMT_R32F,        D3DFMT_G32R32F,       D3DFMT_A32B32G32R32F};
  for (D3DFORMAT format : formats) {
    const auto* info = winlin::pixels::FindFormat(format);
    ASSERT_NE(info, nullptr) << format;
    SCOPED_TRACE(info->name);
    std::vector<uint8_t> bytes(info->bytes * std::size(kSamples));
    ASSERT_TRUE(winlin::pixels::EncodeRow(format, kSamples, std::size(kSamples), nullptr, bytes.data()));
    std::vector<Color> back(std::size(kSamples));
    ASSERT_TRUE(winlin::pixels::DecodeRow(format, bytes.data(), std::size(kSamples), nullptr, back.data()));
    auto tolerance = [&](winlin::pixels::Field f) {
      if (info->encoding == winlin::pixels::Encoding::kFloat16) return 1e-3f;
      if (info->encoding == winlin::pixels::Encoding::kFloat32) return 0.0f;
      return 0.5f / ((1u << f.bits) - 1) + 1e-6f;
    };
    const bool colourless = !info->r.bits && !info->g.bits && !info->b.bits;
    for (size_t i = 0; i < std::size(kSamples); ++i) {
      const Color& in = kSamples[i];
      const Color& out = back[i];
      if (info->luminance) {
        const float l = winlin::pixels::Luminance(in);
        EXPECT_NEAR(out.r, l, tolerance(info->r));
        EXPECT_EQ(out.g, out.r);
        EXPECT_EQ(out.b, out.r);
      } else {
        const float missing = colourless ? 0.0f : 1.0f;
        EXPECT_NEAR(out.r, info->r.bits ? in.r : missing, info->r.bits ? tolerance(info->r) : 0);
        EXPECT_NEAR(out.g, info->g.bits ? in.g : missing, info->g.bits ? tolerance(info->g) : 0);
        EXPECT_NEAR(out.b, info->b.bits ? in.b : missing, info->b.bits ? tolerance(info->b) : 0);
      }
      EXPECT_NEAR(out.a, info->a.bits ? in.a : 1.0f, info->a.bits ? tolerance(info->a) : 0);
    }
  }
}

TEST(PixelFormats, ByteLayoutsAreTheDocumentedOnes) {
  const Color c = {1.0f, 0.5f, 0.0f, 0.25f};
  struct Case {
    D3DFORMAT format;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, {0x00, 0x80, 0xff, 0x40}},  // B, G, R, A in memory
      {D3DFMT_A8B8G8R8, {0xff, 0x80, 0x00, 0x40}},
      {D3DFMT_R8G8B8, {0x00, 0x80, 0xff}},
      {D3DFMT_R5G6B5, {0x00, 0xfc}},                // 11111 100000 00000
      {D3DFMT_A1R5G5B5, {0x00, 0x7e}},              // alpha 0.25 rounds to 0
      {D3DFMT_A4R4G4B4, {0x80, 0x4f}},
      {D3DFMT_A8L8, {0x91, 0x40}},                  // L = 0.2125 + 0.5 * 0.7154 = 0.5702
      {D3DFMT_R16F, {0x00, 0x3c}},                  // 1.0 as a half
      {D3DFMT_G16R16F, {0x00, 0x3c, 0x00, 0x38}},
      {D3DFMT_A2R10G10B10, {0x00, 0x00, 0xf8, 0x7f}},  // a 0.25 -> 1 of 3, r 1023, g 512
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes(k.bytes.size());
    ASSERT_TRUE(winlin::pixels::EncodeRow(k.format, &c, 1, nullptr, bytes.data()));
    EXPECT_EQ(bytes, k.bytes) << winlin::pixels::FindFormat(k.format)->name;
  }
  float f = 0;
  ASSERT_TRUE(winlin::pixels::EncodeRow(D3DFMT_R32F, &c, 1, nullptr, reinterpret_cast<uint8_t*>(&f)));
  EXPECT_EQ(f, 1.0f);
}

TEST(PixelFormats, PaletteIndicesAndTheirAlpha) {
  std::vector<uint8_t> palette(1024, 0);
  const uint8_t entries[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
  std::memcpy(palette.data(), entries, sizeof entries);
  const uint8_t indices[3] = {2, 0, 1};
  Color out[3];
  ASSERT_TRUE(winlin::pixels::DecodeRow(D3DFMT_P8, indices, 3, palette.data(), out));
  EXPECT_EQ(out[0].b, 1.0f);
  EXPECT_EQ(out[0].a, 0.0f);
  EXPECT_EQ(out[1].r, 1.0f);
  EXPECT_NEAR(out[2].a, 128 / 255.0f, 1e-6);
  uint8_t again[3];
  ASSERT_TRUE(winlin::pixels::EncodeRow(D3DFMT_P8, out, 3, palette.data(), again));
  EXPECT_EQ(std::vector<uint8_t>(again, again + 3), std::vector<uint8_t>(indices, indices + 3));
  // A8P8 keeps its own alpha beside the index.
  const uint8_t a8p8[2] = {1, 0x20};
  ASSERT_TRUE(winlin::pixels::DecodeRow(D3DFMT_A8P8, a8p8, 1, palette.data(), out));
  EXPECT_EQ(out[0].g, 1.0f);
  EXPECT_NEAR(out[0].a, 0x20 / 255.0f, 1e-6);
}

TEST(PixelFormats, SizesOfRowsAndImages) {
  EXPECT_EQ(winlin::pixels::RowPitch(D3DFMT_A8R8G8B8, 7), 28u);
  EXPECT_EQ(winlin::pixels::RowPitch(D3DFMT_R8G8B8, 5), 15u);
  EXPECT_EQ(winlin::pixels::RowPitch(D3DFMT_DXT1, 5), 16u);  // two blocks
  EXPECT_EQ(winlin::pixels::ImageSize(D3DFMT_DXT5, 5, 9), 2u * 3u * 16u);
  EXPECT_EQ(winlin::pixels::ImageSize(D3DFMT_DXT1, 1, 1), 8u);
  EXPECT_EQ(winlin::pixels::ImageSize(D3DFMT_A32B32G32R32F, 2, 2), 64u);
  EXPECT_EQ(winlin::pixels::FindFormat(D3DFMT_D24S8), nullptr);
  EXPECT_EQ(winlin::pixels::RowPitch(D3DFMT_D24S8, 4), 0u);
}

// Blocks written by hand from the format's definition.
TEST(Dxt, DecodesHandWrittenBlocks) {
  Color out[16];
  // DXT1, four-colour mode: c0 = pure red (0xf800) > c1 = pure blue (0x001f);
  // row 0 uses indices 0,1,2,3.
  const uint8_t four[8] = {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0x00, 0x00, 0x00};
  winlin::pixels::DecodeBlock(D3DFMT_DXT1, four, out);
  EXPECT_EQ(out[0].r, 1.0f);
  EXPECT_EQ(out[0].b, 0.0f);
  EXPECT_EQ(out[1].b, 1.0f);
  EXPECT_NEAR(out[2].r, 170 / 255.0f, 1e-6);  // 2/3 red + 1/3 blue
  EXPECT_NEAR(out[2].b, 85 / 255.0f, 1e-6);
  EXPECT_NEAR(out[3].r, 85 / 255.0f, 1e-6);
  EXPECT_EQ(out[4].r, 1.0f);  // index 0 everywhere else
  for (const Color& c : out) EXPECT_EQ(c.a, 1.0f);
  // Three-colour mode (c0 <= c1): index 2 is the average, 3 transparent black.
  const uint8_t three[8] = {0x1f, 0x00, 0x00, 0xf8, 0xe4, 0x00, 0x00, 0x00};
  winlin::pixels::DecodeBlock(D3DFMT_DXT1, three, out);
  EXPECT_EQ(out[0].b, 1.0f);
  EXPECT_NEAR(out[2].r, 127 / 255.0f, 1e-6);
  EXPECT_NEAR(out[2].b, 127 / 255.0f, 1e-6);
  EXPECT_EQ(out[3].a, 0.0f);
  EXPECT_EQ(out[3].r, 0.0f);

  // DXT5: alpha endpoints 255 and 0 (eight-step mode), first pixel index 1
  // (0), second index 2 (6/7 * 255 + 1/7 * 0 = 219).
  const uint8_t dxt5[16] = {255, 0, 0x11, 0, 0, 0, 0, 0, 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0};
  winlin::pixels::DecodeBlock(D3DFMT_DXT5, dxt5, out);
  EXPECT_EQ(out[0].a, 0.0f);
  EXPECT_NEAR(out[1].a, 219 / 255.0f, 1e-6);
  EXPECT_EQ(out[2].a, 1.0f);
  EXPECT_EQ(out[0].r, 1.0f);
  // DXT3: explicit 4-bit alpha, low nibble first.
  const uint8_t dxt3[16] = {0xf0, 0x08, 0, 0, 0, 0, 0, 0, 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0};
  winlin::pixels::DecodeBlock(D3DFMT_DXT3, dxt3, out);
  EXPECT_EQ(out[0].a, 0.0f);
  EXPECT_EQ(out[1].a, 1.0f);
  EXPECT_NEAR(out[2].a, 8 / 15.0f, 1e-6);
}

float BlockError(D3DFORMAT format, const Color in[16], Color out[16]) {
  uint8_t block[16];
  winlin::pixels::EncodeBlock(format, in, block);
  winlin::pixels::DecodeBlock(format, block, out);
  float worst = 0;
  for (int i = 0; i < 16; ++i)
    worst = std::max({worst, std::fabs(in[i].r - out[i].r), std::fabs(in[i].g - out[i].g), std::fabs(in[i].b - out[i].b),
                      std::fabs(in[i].a - out[i].a)});
  return worst;
}

TEST(Dxt, EncodingStaysCloseAndKeepsExactCases) {
  Color in[16], out[16];
  // A gradient along one colour axis is what block compression is made for:
  // four palette colours a third apart leave at most a sixth (plus 5:6:5 rounding).
  for (int i = 0; i < 16; ++i) in[i] = {i / 15.0f, 0.5f, 1 - i / 15.0f, 1};
  EXPECT_LT(BlockError(D3DFMT_DXT1, in, out), 1 / 6.0f + 0.03f);
  // Four distinct colours on that axis are found exactly (up to 5:6:5).
  for (int i = 0; i < 16; ++i) in[i] = {(i % 4) / 3.0f, 0.5f, 1 - (i % 4) / 3.0f, 1};
  EXPECT_LT(BlockError(D3DFMT_DXT1, in, out), 0.03f);
  // A single colour that 5:6:5 represents exactly comes back exactly.
  for (Color& c : in) c = {1, 0, 1, 1};
  EXPECT_EQ(BlockError(D3DFMT_DXT1, in, out), 0.0f);
  // Transparent pixels in DXT1 stay transparent, opaque ones opaque.
  for (int i = 0; i < 16; ++i) in[i] = {0.2f, 0.4f, 0.6f, (i % 3) ? 1.0f : 0.0f};
  uint8_t block[8];
  winlin::pixels::EncodeBlock(D3DFMT_DXT1, in, block);
  winlin::pixels::DecodeBlock(D3DFMT_DXT1, block, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i].a, in[i].a) << i;
  // DXT5 alpha holding only 0 and 255 besides one value is exact at the ends.
  for (int i = 0; i < 16; ++i) in[i] = {0.5f, 0.5f, 0.5f, i < 5 ? 0.0f : i < 10 ? 1.0f : 0.4f};
  uint8_t block5[16];
  winlin::pixels::EncodeBlock(D3DFMT_DXT5, in, block5);
  winlin::pixels::DecodeBlock(D3DFMT_DXT5, block5, out);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i].a, in[i].a) << i;
  EXPECT_NEAR(out[12].a, 0.4f, 1 / 255.0f);
  // Alpha in five levels: explicit alpha is within half a 4-bit step,
  // interpolated alpha within the step of its six-value mode.
  for (int i = 0; i < 16; ++i) in[i] = {(i % 4) / 3.0f, 0.5f, 0.5f, (i % 5) / 4.0f};
  for (D3DFORMAT f : {D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
    BlockError(f, in, out);
    const bool explicitAlpha = f == D3DFMT_DXT2 || f == D3DFMT_DXT3;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i].a, in[i].a, explicitAlpha ? 0.5f / 15 + 1e-6f : 0.05f);
  }
  // Premultiplied formats store colour times alpha and give straight colour back.
  for (int i = 0; i < 16; ++i) in[i] = {0.6f, 0.4f, 0.2f, (i % 5) / 4.0f};
  for (D3DFORMAT f : {D3DFMT_DXT2, D3DFMT_DXT4}) {
    BlockError(f, in, out);
    EXPECT_NEAR(out[4].r, 0.6f, 0.03f);  // opaque
    EXPECT_NEAR(out[4].b, 0.2f, 0.03f);
  }
}

TEST(Dxt, ImagesWithPartialBlocks) {
  // 5 x 3: the right column and the bottom row of blocks are partial.
  std::vector<Color> in(15), out(15);
  for (int i = 0; i < 15; ++i) in[i] = {1, 1, 1, 1};
  in[14] = {0, 0, 0, 1};
  std::vector<uint8_t> data(winlin::pixels::ImageSize(D3DFMT_DXT1, 5, 3));
  ASSERT_TRUE(winlin::pixels::EncodeImage(D3DFMT_DXT1, in.data(), 5, 3, nullptr, data.data(),
                                          winlin::pixels::RowPitch(D3DFMT_DXT1, 5)));
  ASSERT_TRUE(winlin::pixels::DecodeImage(D3DFMT_DXT1, data.data(), winlin::pixels::RowPitch(D3DFMT_DXT1, 5), 5, 3,
                                          nullptr, out.data()));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i].r, 1.0f) << i;
  EXPECT_EQ(out[14].r, 0.0f);
}

}  // namespace
