// The rows of blocks the setup hands to the pixel loop: the blocks it takes
// as wholly inside a triangle must be exactly those the per-block coverage
// finds whole, and no covered block may lie outside a row's columns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "d3d9/raster/triangle.h"

namespace winlin::d3d9 {
namespace {

struct Vertex {
  float x, y, z = 0.5f, rhw = 1.0f;
};

struct TriangleCase {
  const char* name;
  Vertex v[3];
};

// Checks every row of blocks of one triangle within one tile; returns the
// number of whole blocks seen (so that a case can tell it reached some).
int CheckRows(const Vertex* v, const TileRect& tile, const RECT& clip) {
  Triangle t;
  if (!SetupEdges(&v[0].x, &v[1].x, &v[2].x, D3DCULL_NONE, false, clip, tile, &t)) return 0;
  int whole = 0;
  for (int by = (t.minY & ~3) - 4; by <= t.maxY + 4; by += 4) {
    int bx0 = 0, bx1 = -4, x0 = 0, x1 = -1;
    const bool interior = InteriorBlocks(t, by, &bx0, &bx1);
    const bool row = RowOfBlocks(t, by, &x0, &x1);
    for (int bx = (tile.x0 & ~3) - 8; bx <= tile.x1 + 8; bx += 4) {
      const uint32_t coverage = BlockCoverage(t, bx, by);
      const bool inRange = interior && bx >= bx0 && bx <= bx1;
      EXPECT_EQ(coverage == 0xffffu, inRange) << "block " << bx << "," << by << " coverage " << std::hex << coverage;
      if (coverage) {
        EXPECT_TRUE(row && bx + 3 >= x0 && bx <= x1) << "block " << bx << "," << by << " beside the row's columns";
      }
      whole += coverage == 0xffffu;
    }
    if (interior) {
      EXPECT_EQ(bx0 % 4, 0);
      EXPECT_EQ(bx1 % 4, 0);
    }
  }
  return whole;
}

TEST(TriangleRows, WholeBlocksAreThoseTheBlockTestFindsWhole) {
  const TriangleCase cases[] = {
      // Edges through pixel centres: the top-left rule decides the rows and
      // columns they touch.
      {"right angle on centres", {{4, 4}, {60, 4}, {4, 60}}},
      {"right angle, other winding", {{4, 4}, {4, 60}, {60, 4}}},
      {"diagonal on centres", {{0, 0}, {64, 64}, {0, 64}}},
      {"diagonal, other half", {{0, 0}, {64, 0}, {64, 64}}},
      {"slope two", {{1, 3}, {33, 67}, {-20, 70}}},
      {"horizontal bottom edge on a block row", {{-5, -5}, {70, 8}, {-5, 8}}},
      {"vertical right edge on a block column", {{-3, 1}, {12, 1}, {12, 63}}},
      // Slivers: one pixel or less across.
      {"horizontal sliver", {{-10, 10.5f}, {80, 11.25f}, {-10, 11.5f}}},
      {"vertical sliver", {{20.1f, -3}, {21.2f, -3}, {20.6f, 90}}},
      {"steep sliver", {{3, 0}, {4.5f, 0}, {40, 64}}},
      // Quarter and odd sub-pixel positions.
      {"fractional", {{2.25f, 1.75f}, {61.5f, 9.125f}, {17.0625f, 58.3f}}},
      // Far beyond the tile: edges too long for the 32-bit block test.
      {"huge", {{-9000.5f, -7000.25f}, {8000.75f, -300}, {-200, 9000}}},
      {"huge, other winding", {{-9000.5f, -7000.25f}, {-200, 9000}, {8000.75f, -300}}},
  };
  const TileRect tiles[] = {{0, 0, 64, 64}, {32, 16, 64, 48}, {16, 32, 32, 48}};
  const RECT clips[] = {{0, 0, 96, 80}, {5, 7, 59, 61}};
  for (const TriangleCase& c : cases) {
    SCOPED_TRACE(c.name);
    int whole = 0;
    for (const TileRect& tile : tiles)
      for (const RECT& clip : clips) whole += CheckRows(c.v, tile, clip);
    if (std::string(c.name).find("sliver") == std::string::npos) {
      EXPECT_GT(whole, 0);
    }
  }
}

TEST(TriangleRows, RandomTrianglesAgreeWithTheBlockTest) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coord(-40.0f, 110.0f);
  std::uniform_int_distribution<int> grid(-40, 110);
  const TileRect tile{32, 32, 96, 96};
  const RECT clip{0, 0, 128, 128};
  int whole = 0;
  for (int i = 0; i < 400; ++i) {
    Vertex v[3];
    for (Vertex& p : v) {
      // Half on whole pixels, where edges meet pixel centres most often.
      if (i % 2) {
        p.x = coord(random), p.y = coord(random);
      } else {
        p.x = float(grid(random)), p.y = float(grid(random));
      }
    }
    whole += CheckRows(v, tile, clip);
  }
  EXPECT_GT(whole, 1000);
}

}  // namespace
}  // namespace winlin::d3d9
