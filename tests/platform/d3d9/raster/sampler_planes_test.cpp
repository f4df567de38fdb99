// Reads through a level's float planes against the path the same view takes
// without them (the one-level path for 8-bit levels, the general path for
// floating-point ones): the same results bit for bit, over blocks of lanes
// reading neighbouring texels at every edge, scattered lanes, coordinates
// beyond the level and not numbers, and texels that are not numbers.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "d3d9/formats.h"
#include "d3d9/memory.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/sampler_planes.h"

namespace winlin::d3d9 {
namespace {

constexpr int kLanes = 128;

struct PlaneCase {
  D3DFORMAT format;
  uint32_t width, height;
  DWORD filter, addressV;
};

// Lane l of a 4x4 block at (bx, by) is pixel (bx + kX[l], by + kY[l]).
constexpr int kX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
constexpr int kY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};

struct Reads {
  alignas(32) float u[kLanes], v[kLanes];
};

// Blocks drawn one texel per pixel (texel centres, then shifted by a
// fraction or by whole texels) at the edges and inside, then scattered
// lanes and lanes of their own.
Reads MakeReads(const PlaneCase& c, std::mt19937& random, int round) {
  Reads r;
  const float w = float(c.width), h = float(c.height);
  std::uniform_real_distribution<float> shift(-6.0f, 6.0f), coord(-0.5f, 1.5f);
  for (int b = 0; b < kLanes / 16; ++b) {
    const int corner = (round + b) % 5;  // the four corners and inside
    float bx = corner == 0 || corner == 2 ? -3.0f : (corner == 4 ? w / 2 : w - 2.0f);
    float by = corner == 0 || corner == 1 ? -3.0f : (corner == 4 ? h / 2 : h - 2.0f);
    const float dx = b % 3 == 0 ? std::round(shift(random)) : shift(random);
    const float dy = b % 3 == 0 ? std::round(shift(random)) : shift(random);
    for (int l = 0; l < 16; ++l) {
      r.u[16 * b + l] = (bx + float(kX[l]) + 0.5f + dx) / w;
      r.v[16 * b + l] = (by + float(kY[l]) + 0.5f + dy) / h;
    }
  }
  if (round % 2) {
    for (int l = kLanes - 32; l < kLanes; ++l) r.u[l] = coord(random), r.v[l] = coord(random);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {nan, inf, -inf, -0.0f, 1.0e7f, -1.0e7f, 3000.5f, -2000.75f, 1.0f, 0.0f};
    for (int i = 0; i < 10; ++i) {
      r.u[kLanes - 16 + i] = special[i];
      r.v[kLanes - 6 + i % 6] = special[9 - i];
    }
  }
  return r;
}

bool FormatHasFloatPlanes(D3DFORMAT f) {
  return f == D3DFMT_R16F || f == D3DFMT_G16R16F || f == D3DFMT_A16B16G16R16F || f == D3DFMT_R32F ||
         f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
}

bool SameBits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0;
}

TEST(SamplePlanes, EveryLaneIsThePathWithoutPlanes) {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no AVX2";
  const PlaneCase cases[] = {
      {D3DFMT_A8R8G8B8, 37, 29, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_A8R8G8B8, 64, 16, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
      {D3DFMT_A8R8G8B8, 2, 2, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_X8R8G8B8, 16, 32, D3DTEXF_POINT, D3DTADDRESS_WRAP},
      {D3DFMT_X8R8G8B8, 33, 7, D3DTEXF_POINT, D3DTADDRESS_CLAMP},
      {D3DFMT_L8, 20, 12, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_A8L8, 16, 16, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
      {D3DFMT_A8, 9, 11, D3DTEXF_POINT, D3DTADDRESS_CLAMP},
      {D3DFMT_DXT1, 16, 8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_R16F, 31, 17, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_G16R16F, 64, 64, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_A16B16G16R16F, 8, 5, D3DTEXF_POINT, D3DTADDRESS_CLAMP},
      {D3DFMT_R32F, 13, 3, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
      {D3DFMT_A32B32G32R32F, 6, 6, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
  };
  std::mt19937 random(11);
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.format) << " " << c.width << "x" << c.height
                                    << (c.filter == D3DTEXF_LINEAR ? " linear" : " point")
                                    << (c.addressV == D3DTADDRESS_WRAP ? " wrapped rows" : ""));
    SamplerView views[16];
    SamplerView& view = views[0];
    view.kind = SamplerView::k2D;
    view.levelCount = 1;
    view.address[0] = D3DTADDRESS_CLAMP;
    view.address[1] = c.addressV;
    view.magFilter = view.minFilter = c.filter;
    MemoryPtr level = AllocateSurfaceMemory(*FindFormat(c.format), c.width, c.height);
    for (uint8_t& b : level->bytes) b = uint8_t(random());
    if (c.format == D3DFMT_R32F || c.format == D3DFMT_A32B32G32R32F) {
      // Values a program writes, some of them infinite or not numbers.
      std::uniform_real_distribution<float> value(-4.0f, 4.0f);
      auto* f = reinterpret_cast<float*>(level->bytes.data());
      for (size_t i = 0; i < level->bytes.size() / 4; ++i)
        f[i] = i % 37 == 5 ? std::numeric_limits<float>::infinity() : (i % 41 == 7 ? NAN : value(random));
    }
    view.levels.push_back(level);
    ASSERT_TRUE(PlanesServe(view));
    // Planes once enough draws read the level between two flushes.
    const int draws = FormatHasFloatPlanes(c.format) ? 2 : kPlaneDraws;
    for (int d = 1; d < draws; ++d) EXPECT_EQ(CurrentPlanes(*level, d % 2 ? 1 : 0), nullptr) << "read " << d;
    if (draws > 2) {
      EXPECT_EQ(CurrentPlanes(*level, 1), nullptr) << "reads counted anew after a flush";
    }
    for (int d = 1; d < draws; ++d) CurrentPlanes(*level, 2);
    std::shared_ptr<const TexelPlanes> planes[16];
    planes[0] = CurrentPlanes(*level, 2);
    ASSERT_NE(planes[0], nullptr);
    EXPECT_EQ(CurrentPlanes(*level, 3), planes[0]) << "the same contents keep their planes";
    for (int round = 0; round < 6; ++round) {
      const Reads r = MakeReads(c, random, round);
      alignas(32) float got[4][kLanes], want[4][kLanes];
      float* const gotRows[4] = {got[0], got[1], got[2], got[3]};
      float* const wantRows[4] = {want[0], want[1], want[2], want[3]};
      const float* const coords[4] = {r.u, r.v, r.u, r.u};
      const uint32_t channels = round == 2 ? 0x9u : 0xFu;
      DrawSampler with(views, planes), without(views);
      with.SampleRows(0, coords, nullptr, nullptr, nullptr, sh::SampleKind::Normal, kLanes, channels, gotRows);
      without.SampleRows(0, coords, nullptr, nullptr, nullptr, sh::SampleKind::Normal, kLanes, channels, wantRows);
      for (int ch = 0; ch < 4; ++ch) {
        if (!(channels >> ch & 1)) continue;
        for (int l = 0; l < kLanes; ++l)
          ASSERT_TRUE(SameBits(got[ch][l], want[ch][l]))
              << "round " << round << " channel " << ch << " lane " << l << " at (" << r.u[l] << ", " << r.v[l]
              << "): " << got[ch][l] << " vs " << want[ch][l];
      }
      // Blocks of 16 lanes take the same path.
      sh::Vec4Lanes coords16, got16, want16;
      std::memcpy(coords16.v[0], r.u + 16 * round, sizeof coords16.v[0]);
      std::memcpy(coords16.v[1], r.v + 16 * round, sizeof coords16.v[1]);
      with.SampleChannels(0, coords16, nullptr, nullptr, nullptr, sh::SampleKind::Normal, 0xffffu, 0xF, &got16);
      without.SampleChannels(0, coords16, nullptr, nullptr, nullptr, sh::SampleKind::Normal, 0xffffu, 0xF, &want16);
      for (int ch = 0; ch < 4; ++ch)
        for (int l = 0; l < 16; ++l) ASSERT_TRUE(SameBits(got16.v[ch][l], want16.v[ch][l])) << "block lane " << l;
    }
    // New contents, new planes (after their first read).
    level->MarkChanged();
    EXPECT_EQ(CurrentPlanes(*level, 3), nullptr);
    for (int d = 2; d < draws; ++d) CurrentPlanes(*level, 3);
    EXPECT_NE(CurrentPlanes(*level, 3), planes[0]);
  }
}

}  // namespace
}  // namespace winlin::d3d9
