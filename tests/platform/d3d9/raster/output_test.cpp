// The output merger's byte path for A8R8G8B8 and X8R8G8B8 targets against
// the general path, which A8B8G8R8 (the same bytes, red and blue swapped)
// takes: the same colours, masks and blend states must give the same pixels.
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
#include "d3d9/raster/output.h"

namespace winlin::d3d9 {
namespace {

constexpr int kSize = 8;

uint32_t SwapRedBlue(uint32_t p) { return (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16; }

struct Case {
  const char* name;
  bool blend;
  DWORD op;
};

TEST(OutputMerger, BytePathMatchesTheGeneralPath) {
  const Case cases[] = {{"no blending", false, D3DBLENDOP_ADD},
                        {"max", true, D3DBLENDOP_MAX},
                        {"min", true, D3DBLENDOP_MIN}};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-0.25f, 1.25f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    for (const Case& c : cases) {
      for (DWORD writeMask : {0x1u, 0x2u, 0x4u, 0x8u, 0x5u, 0xfu}) {
        SCOPED_TRACE(testing::Message() << FormatName(format) << ", " << c.name << ", mask " << writeMask);
        MemoryPtr fast = AllocateSurfaceMemory(*FindFormat(format), kSize, kSize);
        MemoryPtr general = AllocateSurfaceMemory(*FindFormat(D3DFMT_A8B8G8R8), kSize, kSize);
        ASSERT_TRUE(fast && general);
        for (int i = 0; i < kSize * kSize; ++i) {
          uint32_t p = random();
          // X8R8G8B8 as the device keeps it: the unused byte is 0xff.
          if (format == D3DFMT_X8R8G8B8) p |= 0xff000000u;
          std::memcpy(fast->bytes.data() + 4 * i, &p, 4);
          uint32_t swapped = SwapRedBlue(p);
          std::memcpy(general->bytes.data() + 4 * i, &swapped, 4);
        }
        PixelState state;
        state.blend = c.blend;
        state.blendOp = c.op;
        state.srcBlend = state.destBlend = D3DBLEND_ONE;
        // One block whole, the others with a ragged coverage; exact
        // quantization edges, out-of-range values and NaN among the colours.
        for (int block = 0; block < 4; ++block) {
          float color[4][16];
          for (int ch = 0; ch < 4; ++ch)
            for (int l = 0; l < 16; ++l) color[ch][l] = value(random);
          color[0][1] = nan;
          color[1][2] = 0.5f / 255.0f;
          color[2][3] = 1.0f;
          color[3][4] = 0.0f;
          const uint32_t mask = block == 0 ? 0xffffu : uint32_t(random()) & 0xffffu;
          // Blocks of the 8x8 target in turn, the last with its quads packed
          // from scattered places.
          QuadOrigins at;
          for (int q = 0; q < 4; ++q) {
            at.x[q] = 4 * (block % 2) + 2 * (q & 1);
            at.y[q] = 4 * (block / 2) + 2 * (q >> 1);
          }
          if (block == 3) at = QuadOrigins{{6, 0, 2, 4}, {6, 2, 4, 0}};
          WriteColorBlock(state, *fast, writeMask, at, color, mask);
          // The general target stores alpha; X8R8G8B8's unused byte reads 1.
          float generalColor[4][16];
          std::memcpy(generalColor, color, sizeof color);
          DWORD generalMask = writeMask;
          if (format == D3DFMT_X8R8G8B8 && (writeMask & 8))
            for (int l = 0; l < 16; ++l) generalColor[3][l] = 1.0f;
          WriteColorBlock(state, *general, generalMask, at, generalColor, mask);
        }
        for (int i = 0; i < kSize * kSize; ++i) {
          uint32_t a, b;
          std::memcpy(&a, fast->bytes.data() + 4 * i, 4);
          std::memcpy(&b, general->bytes.data() + 4 * i, 4);
          ASSERT_EQ(a, SwapRedBlue(b)) << "pixel " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace winlin::d3d9
