// The mip-mapped row path against the general per-lane path: the same
// pixels bit for bit over address modes, filters, levels of detail from far
// magnified to past the last level, reads exactly on level boundaries, and
// levels of detail from derivatives, with a bias, or given.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "d3d9/formats.h"
#include "d3d9/memory.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/sampler_mip.h"

namespace winlin::d3d9 {
namespace {

// Feeds the same random texture, coordinates and derivatives to SampleMipRows and to SampleGeneral
// and demands equal floats in every lane and channel. MakeView builds the texture view of a case
// and MakeReads the lanes to read. PrepareMipView turns the view into the form the row path takes,
// so it has to succeed before any row is read. One seeded generator runs through these helpers, so
// the order of calls and cases decides the data each one gets. Two further tests cover the views
// PrepareMipView refuses and the general path's own answer to levels of detail that are not
// finite.
constexpr int kLanes = 128;

// Filled by position in the tables below, so the order of the fields is part of every case.
// lodBias belongs to the whole view and is separate from the bias each lane carries in Reads.
struct MipCase {
  const char* name;
  D3DFORMAT format;
  uint32_t width, height;
  int levels, firstLevel;
  DWORD addressU, addressV;
  DWORD magFilter, minFilter, mipFilter;
  float lodBias;
};

// Fills raw bytes rather than colours, so the same code serves 32-bit, 16-bit and block-compressed
// formats. Each byte takes one draw from the generator, so a change of size or format shifts all
// the random data that follows.
SamplerView MakeView(const MipCase& c, std::mt19937& random) {
  SamplerView view;
  view.kind = SamplerView::k2D;
  view.levelCount = c.levels;
  view.firstLevel = c.firstLevel;
  view.address[0] = c.addressU;
  view.address[1] = c.addressV;
  view.magFilter = c.magFilter;
  view.minFilter = c.minFilter;
  view.mipFilter = c.mipFilter;
  view.lodBias = c.lodBias;
  for (int l = 0; l < c.levels; ++l) {
    // Each side halves and stops at one: 64x32 with seven levels ends in 1x1, where 32 >> 6 alone
    // would give a height of zero. 50x37 goes 25x18, 12x9, 6x4, 3x2, 1x1.
    MemoryPtr level =
        AllocateSurfaceMemory(*FindFormat(c.format), std::max(1u, c.width >> l), std::max(1u, c.height >> l));
    for (uint8_t& b : level->bytes) b = uint8_t(random());
    // Has to follow the writes to bytes; called earlier it would work from the contents before the
    // random fill.
    level->RefreshDecoded();
    view.levels.push_back(level);
  }
  return view;
}

// Coordinates and derivatives: quads sharing their derivatives at levels of
// detail from -4 to 9, some exactly on a level, and lanes of their own
// (zero, infinite and not-a-number derivatives, far and odd coordinates).
struct Reads {
  alignas(32) float u[kLanes], v[kLanes], dudx[kLanes], dvdx[kLanes], dudy[kLanes], dvdy[kLanes];
  alignas(32) float bias[kLanes], lod[kLanes];  // for texldb and texldl
};

// Works in layers, and later ones overwrite earlier ones: first 32 quads, then odd values in the
// last 16 lanes, then biases and levels with their own special lanes. Moving a block up would let
// the general fill erase the special values.
Reads MakeReads(const MipCase& c, std::mt19937& random) {
  Reads r;
  std::uniform_real_distribution<float> coord(-1.5f, 2.5f), lod(-4.0f, 9.0f), unit(-1.0f, 1.0f);
  for (int q = 0; q < kLanes / 4; ++q) {
    const float u = coord(random), v = coord(random);
    // A step of 2^lod / width in u is 2^lod texels of the top level. With width 64 and lod 3 the
    // step is 0.125, or 8 texels.
    float scale = std::exp2(lod(random)) / float(c.width);
    if (q % 5 == 1) scale = std::exp2(float(int(lod(random)))) / float(c.width);  // a whole level
    float dx[2] = {scale * unit(random), scale * unit(random)};
    float dy[2] = {scale * unit(random), scale * unit(random)};
    // With a single nonzero derivative the footprint is exactly the step along u, so its logarithm
    // is the whole number chosen above. The random factors would have moved it off the boundary.
    if (q % 5 == 1) dx[0] = scale, dx[1] = 0.0f, dy[0] = 0.0f, dy[1] = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const int l = 4 * q + i;
      // Bit 0 of i is the column and bit 1 the row, so lane 3 of a quad lies at u + dx[0] + dy[0].
      // The coordinates thus agree with the derivatives stored beside them.
      r.u[l] = u + dx[0] * float(i & 1) + dy[0] * float(i >> 1);
      r.v[l] = v + dx[1] * float(i & 1) + dy[1] * float(i >> 1);
      r.dudx[l] = dx[0], r.dvdx[l] = dx[1], r.dudy[l] = dy[0], r.dvdy[l] = dy[1];
    }
  }
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Lane 112 onwards. New dudx and dvdy per lane mean that neighbours in a quad no longer share a
  // level of detail, while dvdx and dudy keep the quad's values.
  const int odd = kLanes - 16;
  for (int l = odd; l < kLanes; ++l) {
    r.dudx[l] = std::exp2(lod(random)) / float(c.width) * unit(random);
    r.dvdy[l] = std::exp2(lod(random)) / float(c.height) * unit(random);
  }
  r.dudx[odd] = r.dvdx[odd] = r.dudy[odd] = r.dvdy[odd] = 0.0f;
  r.dudx[odd + 1] = inf;
  r.dvdy[odd + 2] = nan;
  r.u[odd + 3] = nan;
  r.v[odd + 4] = 1.0e7f;
  r.u[odd + 5] = -2000.75f;
  r.u[odd + 6] = 1.0f, r.v[odd + 6] = 0.0f;
  r.u[odd + 7] = 3000.5f, r.v[odd + 7] = -4097.25f;
  std::uniform_real_distribution<float> bias(-2.0f, 2.0f);
  for (int l = 0; l < kLanes; ++l) {
    r.bias[l] = bias(random);
    r.lod[l] = l % 3 == 0 ? float(int(lod(random))) : lod(random);  // some exactly on a level
  }
  // Lanes 104 to 109 get these, next to ordinary values in 110 and 111, so special and ordinary
  // lanes meet within one group of eight. Lanes 120 to 127 below are the opposite: a group that is
  // NaN throughout.
  const float special[] = {nan, inf, -inf, 0.0f, -0.0f, 0.5f};
  for (int i = 0; i < 6; ++i) r.bias[odd - 8 + i] = r.lod[odd - 8 + i] = special[i];
  for (int l = odd + 8; l < kLanes; ++l) r.bias[l] = r.lod[l] = nan;  // eight lanes together
  return r;
}

// ASSERT_EQ compares floats with ==, so a NaN in either result fails too: odd coordinates and
// derivatives must still give numbers on both paths.
TEST(SampleMipRows, EveryLaneIsTheGeneralPath) {
  const MipCase cases[] = {
      {"trilinear, wrapped", D3DFMT_A8R8G8B8, 64, 32, 7, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR,
       D3DTEXF_LINEAR, D3DTEXF_LINEAR, 0.0f},
      {"trilinear, clamped, not a power of two", D3DFMT_A8R8G8B8, 50, 37, 6, 0, D3DTADDRESS_CLAMP,
       D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 0.0f},
      {"nearest level, mirrored", D3DFMT_A8R8G8B8, 32, 32, 6, 0, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP,
       D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT, 0.5f},
      {"point texels from a later first level", D3DFMT_X8R8G8B8, 16, 64, 7, 1, D3DTADDRESS_CLAMP,
       D3DTADDRESS_MIRROR, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR, -0.75f},
      {"compressed", D3DFMT_DXT1, 32, 32, 6, 0, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
       D3DTEXF_LINEAR, 0.25f},
      {"no mip filter", D3DFMT_A8R8G8B8, 32, 16, 6, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR,
       D3DTEXF_LINEAR, D3DTEXF_NONE, 0.0f},
      {"16-bit, one level, point texels", D3DFMT_A4R4G4B4, 64, 32, 1, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP,
       D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 0.0f},
      {"16-bit, trilinear", D3DFMT_R5G6B5, 32, 64, 6, 0, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTEXF_LINEAR,
       D3DTEXF_LINEAR, D3DTEXF_LINEAR, 0.0f},
      {"16-bit, one level, bilinear, odd width", D3DFMT_A1R5G5B5, 22, 10, 1, 0, D3DTADDRESS_CLAMP,
       D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 0.0f},
  };
  std::mt19937 random(17);
  for (const MipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SamplerView view = MakeView(c, random);
    MipView mip;
    ASSERT_TRUE(PrepareMipView(view, &mip));
    const Reads r = MakeReads(c, random);
    alignas(32) float out[4][kLanes];
    float* const rows[4] = {out[0], out[1], out[2], out[3]};
    // Each entry names the same read twice, once for the row path and once for the general path;
    // the two must stay matched. Derivative reads have no value per lane, hence the null pointer.
    const struct {
      MipLod from;
      sh::SampleKind kind;
      const float* values;
    } kinds[] = {{MipLod::kDerivatives, sh::SampleKind::Normal, nullptr},
                 {MipLod::kBiased, sh::SampleKind::Bias, r.bias},
                 {MipLod::kGiven, sh::SampleKind::Lod, r.lod}};
    for (const auto& kind : kinds) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind.kind));
      SampleMipRows(mip, r.u, r.v, r.dudx, r.dvdx, r.dudy, r.dvdy, kind.from, kind.values, kLanes, 0xF, rows);
      const bool derivatives = kind.kind != sh::SampleKind::Lod;
      // The row path takes all 128 lanes in one call, the general path sh::kLanes at a time, so
      // kLanes must stay a multiple of that.
      for (int first = 0; first < kLanes; first += sh::kLanes) {
        // The braces zero the components that are not copied below, so the general path never sees
        // uninitialised coordinates or derivatives.
        sh::Vec4Lanes coords{}, ddx{}, ddy{}, expected;
        std::memcpy(coords.v[0], r.u + first, sizeof coords.v[0]);
        std::memcpy(coords.v[1], r.v + first, sizeof coords.v[1]);
        std::memcpy(ddx.v[0], r.dudx + first, sizeof ddx.v[0]);
        std::memcpy(ddx.v[1], r.dvdx + first, sizeof ddx.v[1]);
        std::memcpy(ddy.v[0], r.dudy + first, sizeof ddy.v[0]);
        std::memcpy(ddy.v[1], r.dvdy + first, sizeof ddy.v[1]);
        // For given levels the general path gets no derivatives, while the row path was still
        // handed its arrays with their infinite and NaN lanes. Equal results show that these do
        // not leak into the level.
        SampleGeneral(view, coords, derivatives ? &ddx : nullptr, derivatives ? &ddy : nullptr,
                      kind.values ? kind.values + first : nullptr, kind.kind, 0xffffu, &expected);
        for (int l = 0; l < sh::kLanes; ++l)
          for (int ch = 0; ch < 4; ++ch)
            ASSERT_EQ(out[ch][first + l], expected.v[ch][l])
                << "lane " << first + l << " channel " << ch << " at " << r.u[first + l] << ", " << r.v[first + l];
      }
    }
    // Only the channels asked for are written.
    for (float& x : out[2]) x = -7.0f;
    // Mask 0x9 asks for channels 0 and 3, so channel 2 must keep its marker.
    SampleMipRows(mip, r.u, r.v, r.dudx, r.dvdx, r.dudy, r.dvdy, MipLod::kDerivatives, nullptr, kLanes, 0x9, rows);
    for (float x : out[2]) ASSERT_EQ(x, -7.0f);
  }
}

// Each change is applied to a fresh copy of a view that was accepted, so a refusal can come from
// that one change alone.
TEST(SampleMipRows, ViewsItDoesNotReadGoToTheGeneralPath) {
  std::mt19937 random(19);
  const MipCase base = {"", D3DFMT_A8R8G8B8, 32, 32, 6, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR,
                        D3DTEXF_LINEAR, D3DTEXF_LINEAR, 0.0f};
  struct Change {
    const char* name;
    void (*apply)(SamplerView&);
  };
  const Change changes[] = {
      {"border addressing", [](SamplerView& v) { v.address[0] = D3DTADDRESS_BORDER; }},
      {"mirror once", [](SamplerView& v) { v.address[1] = D3DTADDRESS_MIRRORONCE; }},
      {"point magnification, linear minification", [](SamplerView& v) { v.magFilter = D3DTEXF_POINT; }},
      {"a bias that is not a number", [](SamplerView& v) { v.lodBias = std::numeric_limits<float>::quiet_NaN(); }},
      {"a cube", [](SamplerView& v) { v.kind = SamplerView::kCube; }},
  };
  const SamplerView good = MakeView(base, random);
  MipView mip;
  EXPECT_TRUE(PrepareMipView(good, &mip));
  for (const Change& change : changes) {
    SamplerView view = good;
    change.apply(view);
    EXPECT_FALSE(PrepareMipView(view, &mip)) << change.name;
  }
  // Wrapping a level whose size is not a power of two; 16-bit texels in a
  // level whose size is not a multiple of four bytes.
  MipCase odd = base;
  // The 50x37 case above is accepted with clamping, so here it is wrapping together with a width
  // of 48 that is refused.
  odd.width = 48;
  EXPECT_FALSE(PrepareMipView(MakeView(odd, random), &mip));
  // 15 texels of two bytes make a row of 30 bytes. The 22-wide case above, with 44 bytes, is
  // accepted.
  const MipCase small = {"", D3DFMT_A4R4G4B4, 15, 5, 1, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_POINT,
                         D3DTEXF_POINT, D3DTEXF_NONE, 0.0f};
  EXPECT_FALSE(PrepareMipView(MakeView(small, random), &mip));
}

// texldl with a level of detail that is not a number reads the first level,
// one that is infinite the last, whatever the mip filter.
TEST(SampleGeneral, LevelsOfDetailBeyondNumbersStayInTheChain) {
  std::mt19937 random(23);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (DWORD mipFilter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    const MipCase c = {"", D3DFMT_A8R8G8B8, 16, 16, 5, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_LINEAR,
                       D3DTEXF_LINEAR, mipFilter, 0.0f};
    const SamplerView view = MakeView(c, random);
    sh::Vec4Lanes coords{}, read, expected;
    std::uniform_real_distribution<float> coord(0.0f, 1.0f);
    for (int l = 0; l < sh::kLanes; ++l) coords.v[0][l] = coord(random), coords.v[1][l] = coord(random);
    const struct {
      // Pairs each level with a finite one that must read the same: 4 is the last of the five
      // levels from 16x16 to 1x1, and minus infinity acts as magnification, like -1.
      float lod, same;
    } cases[] = {{nan, 0.0f}, {inf, 4.0f}, {-inf, -1.0f}};
    for (const auto& lod : cases) {
      float lods[sh::kLanes], sames[sh::kLanes];
      for (int l = 0; l < sh::kLanes; ++l) lods[l] = lod.lod, sames[l] = lod.same;
      SampleGeneral(view, coords, nullptr, nullptr, lods, sh::SampleKind::Lod, 0xffffu, &read);
      SampleGeneral(view, coords, nullptr, nullptr, sames, sh::SampleKind::Lod, 0xffffu, &expected);
      for (int ch = 0; ch < 4; ++ch)
        for (int l = 0; l < sh::kLanes; ++l) ASSERT_EQ(read.v[ch][l], expected.v[ch][l]) << lod.lod;
    }
  }
}

}  // namespace
}  // namespace winlin::d3d9
