// The output merger's byte path for A8R8G8B8 and X8R8G8B8 targets against
// the general path, which A8B8G8R8 (the same bytes, red and blue swapped)
// takes: the same colours, masks and blend states must give the same pixels,
// block by block and for spans of whole blocks.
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
#include "d3d9/raster/triangle.h"

namespace winlin::d3d9 {
namespace {

constexpr int kSize = 8;

uint32_t SwapRedBlue(uint32_t p) { return (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16; }

struct Case {
  const char* name;
  bool blend;
  DWORD op;
};

const Case kCases[] = {{"no blending", false, D3DBLENDOP_ADD},
                       {"max", true, D3DBLENDOP_MAX},
                       {"min", true, D3DBLENDOP_MIN},
                       {"add", true, D3DBLENDOP_ADD}};
const DWORD kWriteMasks[] = {0x1u, 0x2u, 0x4u, 0x8u, 0x5u, 0xfu};

// A target in `format` and its twin in A8B8G8R8, filled with the same random pixels.
struct Targets {
  MemoryPtr fast, general;
  Targets(D3DFORMAT format, int width, int height, std::mt19937& random)
      : fast(AllocateSurfaceMemory(*FindFormat(format), width, height)),
        general(AllocateSurfaceMemory(*FindFormat(D3DFMT_A8B8G8R8), width, height)) {
    for (int i = 0; i < width * height; ++i) {
      uint32_t p = random();
      // X8R8G8B8 as the device keeps it: the unused byte is 0xff.
      if (format == D3DFMT_X8R8G8B8) p |= 0xff000000u;
      std::memcpy(fast->bytes.data() + 4 * i, &p, 4);
      uint32_t swapped = SwapRedBlue(p);
      std::memcpy(general->bytes.data() + 4 * i, &swapped, 4);
    }
  }
  // The first pixel where the two differ, or -1.
  int FirstDifference(int pixels) const {
    for (int i = 0; i < pixels; ++i) {
      uint32_t a, b;
      std::memcpy(&a, fast->bytes.data() + 4 * i, 4);
      std::memcpy(&b, general->bytes.data() + 4 * i, 4);
      if (a != SwapRedBlue(b)) return i;
    }
    return -1;
  }
};

PixelState StateFor(const Case& c) {
  PixelState state;
  state.blend = c.blend;
  state.blendOp = c.op;
  state.srcBlend = state.destBlend = D3DBLEND_ONE;
  return state;
}

// Random colours with exact quantization edges, out-of-range values and NaN
// among them, for `lanes` lanes.
void FillColors(std::mt19937& random, float* const color[4], int lanes) {
  std::uniform_real_distribution<float> value(-0.25f, 1.25f);
  for (int ch = 0; ch < 4; ++ch)
    for (int l = 0; l < lanes; ++l) color[ch][l] = value(random);
  for (int first = 0; first < lanes; first += 16) {
    color[0][first + 1] = std::numeric_limits<float>::quiet_NaN();
    color[1][first + 2] = 0.5f / 255.0f;
    color[2][first + 3] = 1.0f;
    color[3][first + 4] = 0.0f;
    color[0][first + 5] = 1.5f / 255.0f;
  }
}

// The general target stores alpha; X8R8G8B8's unused byte reads 1.
void OpaqueAlphaFor(D3DFORMAT format, DWORD writeMask, float* alpha, int lanes) {
  if (format == D3DFMT_X8R8G8B8 && (writeMask & 8))
    for (int l = 0; l < lanes; ++l) alpha[l] = 1.0f;
}

TEST(OutputMerger, BytePathMatchesTheGeneralPath) {
  std::mt19937 random(11);
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    for (const Case& c : kCases) {
      for (DWORD writeMask : kWriteMasks) {
        SCOPED_TRACE(testing::Message() << FormatName(format) << ", " << c.name << ", mask " << writeMask);
        Targets targets(format, kSize, kSize, random);
        ASSERT_TRUE(targets.fast && targets.general);
        const PixelState state = StateFor(c);
        // One block whole, the others with a ragged coverage.
        for (int block = 0; block < 4; ++block) {
          float color[4][16];
          float* const rows[4] = {color[0], color[1], color[2], color[3]};
          FillColors(random, rows, 16);
          const uint32_t mask = block == 0 ? 0xffffu : uint32_t(random()) & 0xffffu;
          // Blocks of the 8x8 target in turn, the last with its quads packed
          // from scattered places.
          QuadOrigins at;
          for (int q = 0; q < 4; ++q) {
            at.x[q] = 4 * (block % 2) + 2 * (q & 1);
            at.y[q] = 4 * (block / 2) + 2 * (q >> 1);
          }
          if (block == 3) at = QuadOrigins{{6, 0, 2, 4}, {6, 2, 4, 0}};
          WriteColorBlock(state, *targets.fast, writeMask, at, color, mask);
          OpaqueAlphaFor(format, writeMask, color[3], 16);
          WriteColorBlock(state, *targets.general, writeMask, at, color, mask);
        }
        ASSERT_EQ(targets.FirstDifference(kSize * kSize), -1);
      }
    }
  }
}

TEST(OutputMerger, SpansMatchTheGeneralPath) {
  // Spans of one to eight blocks (pairs of blocks and a single one left
  // over), placed at odd offsets in a wider target.
  constexpr int kWidth = 40, kHeight = 12, kMaxBlocks = 8;
  std::mt19937 random(13);
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    for (const Case& c : kCases) {
      for (DWORD writeMask : kWriteMasks) {
        SCOPED_TRACE(testing::Message() << FormatName(format) << ", " << c.name << ", mask " << writeMask);
        Targets targets(format, kWidth, kHeight, random);
        ASSERT_TRUE(targets.fast && targets.general);
        const PixelState state = StateFor(c);
        for (int blocks = 1; blocks <= kMaxBlocks; ++blocks) {
          float color[4][16 * kMaxBlocks];
          float* const rows[4] = {color[0], color[1], color[2], color[3]};
          FillColors(random, rows, 16 * blocks);
          const int bx = 1 + 4 * (kMaxBlocks - blocks) % (kWidth - 4 * blocks), by = blocks % (kHeight - 3);
          WriteColorSpan(state, *targets.fast, writeMask, bx, by, blocks, rows);
          OpaqueAlphaFor(format, writeMask, color[3], 16 * blocks);
          WriteColorSpan(state, *targets.general, writeMask, bx, by, blocks, rows);
        }
        ASSERT_EQ(targets.FirstDifference(kWidth * kHeight), -1);
      }
    }
  }
}

// A chain of MAX (or MIN) draws kept in floating point ends with the bytes
// the draws leave one by one: spans and blocks with ragged coverage, write
// masks that change from draw to draw, colours out of range and not
// numbers, in a tile that reaches past the target's edge.
TEST(OutputMerger, ChainsOfMaxOrMinDrawsEndAsTheDrawsOneByOne) {
  constexpr int kWidth = 60, kHeight = 52, kDraws = 24;
  std::mt19937 random(17);
  for (DWORD op : {D3DBLENDOP_MAX, D3DBLENDOP_MIN}) {
    SCOPED_TRACE(op == D3DBLENDOP_MAX ? "max" : "min");
    MemoryPtr chained = AllocateSurfaceMemory(*FindFormat(D3DFMT_A8R8G8B8), kWidth, kHeight);
    MemoryPtr oneByOne = AllocateSurfaceMemory(*FindFormat(D3DFMT_A8R8G8B8), kWidth, kHeight);
    for (uint8_t& b : chained->bytes) b = uint8_t(random());
    oneByOne->bytes = chained->bytes;
    PixelState state;
    state.blend = true;
    state.blendOp = op;
    DrawCommand draw;
    draw.state = std::make_shared<PixelState>(state);
    draw.targets.color[0] = chained;
    ASSERT_TRUE(ColorChain::Takes(draw));
    TileRect tile;
    tile.x0 = 0, tile.y0 = 0, tile.x1 = 64, tile.y1 = 64;
    ColorChain chain;
    chain.Begin(draw, tile);
    ASSERT_TRUE(chain.Continues(draw));
    for (int d = 0; d < kDraws; ++d) {
      const DWORD writeMask = 1u + uint32_t(random()) % 15u;
      constexpr int kMaxBlocks = 8;
      float color[4][16 * kMaxBlocks];
      float* const rows[4] = {color[0], color[1], color[2], color[3]};
      FillColors(random, rows, 16 * kMaxBlocks);
      const int blocks = 1 + d % kMaxBlocks;
      const int bx = int(random() % uint32_t(kWidth - 4 * blocks + 1)), by = int(random() % uint32_t(kHeight - 3));
      WriteColorSpan(state, *oneByOne, writeMask, bx, by, blocks, rows);
      chain.Span(writeMask, bx, by, blocks, rows);
      // A block of quads from scattered places, some of their pixels covered.
      QuadOrigins at;
      for (int q = 0; q < 4; ++q) {
        at.x[q] = int(random() % uint32_t(kWidth - 1));
        at.y[q] = int(random() % uint32_t(kHeight - 1));
      }
      uint32_t mask = uint32_t(random()) & 0xffffu;
      for (int q = 1; q < 4; ++q)  // quads of one block never share a pixel
        for (int p = 0; p < q; ++p)
          if (std::abs(at.x[q] - at.x[p]) < 2 && std::abs(at.y[q] - at.y[p]) < 2) mask &= ~(0xfu << (4 * q));
      float block[4][16];
      for (int c = 0; c < 4; ++c) std::memcpy(block[c], color[c], sizeof block[c]);
      WriteColorBlock(state, *oneByOne, writeMask, at, block, mask);
      chain.Block(writeMask, at, block, mask);
    }
    chain.Finish();
    EXPECT_FALSE(chain.active());
    for (int i = 0; i < kWidth * kHeight * 4; ++i)
      ASSERT_EQ(chained->bytes[size_t(i)], oneByOne->bytes[size_t(i)]) << "pixel " << i / 4 << " byte " << i % 4;
  }
  // Other blends and formats keep writing their targets draw by draw.
  DrawCommand other;
  PixelState add;
  add.blend = true;
  other.state = std::make_shared<PixelState>(add);
  other.targets.color[0] = AllocateSurfaceMemory(*FindFormat(D3DFMT_A8R8G8B8), 4, 4);
  EXPECT_FALSE(ColorChain::Takes(other));
  PixelState max;
  max.blend = true;
  max.blendOp = D3DBLENDOP_MAX;
  other.state = std::make_shared<PixelState>(max);
  other.targets.color[0] = AllocateSurfaceMemory(*FindFormat(D3DFMT_X8R8G8B8), 4, 4);
  EXPECT_FALSE(ColorChain::Takes(other));
}

}  // namespace
}  // namespace winlin::d3d9
