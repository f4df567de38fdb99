// Shared by the image tests: the fixture pattern, file reading and texel
// comparison.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx9/image/image.h"
#include "pixels/convert.h"
#include "pixels/formats.h"

namespace image_test {

using winlin::pixels::Color;

// The pattern that tools/make_image_fixtures.py writes: 8 x 6 texels (8 x 8
// in the files with mip levels).
constexpr uint32_t kWidth = 8, kHeight = 6;
inline Color Texel(uint32_t x, uint32_t y) {
  return {32 * x / 255.0f, 36 * y / 255.0f, (255 - 30 * x) / 255.0f, (255 - 36 * y) / 255.0f};
}

inline std::string FixturePath(const std::string& name) { return std::string(FIXTURES_DIR) + "/image/" + name; }

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Level 0 of a decoded image as colours.
inline std::vector<Color> Colours(const winlin::image::Image& image, size_t level = 0) {
  const winlin::image::Level& l = image.levels.at(level);
  std::vector<Color> out(static_cast<size_t>(l.width) * l.height);
  const D3DFORMAT f = image.info.Format;
  EXPECT_TRUE(winlin::pixels::DecodeImage(f, l.data.data(), winlin::pixels::RowPitch(f, l.width), l.width, l.height,
                                          image.palette.empty() ? nullptr : image.palette.data(), out.data()));
  return out;
}

// Compares the channels named in `channels` ("rgba" or a part of it) with
// the pattern, within `tolerance`.
inline ::testing::AssertionResult MatchesPattern(const std::vector<Color>& got, const char* channels, float tolerance,
                                                 uint32_t width = kWidth, uint32_t height = kHeight,
                                                 Color (*texel)(uint32_t, uint32_t) = Texel) {
  if (got.size() != static_cast<size_t>(width) * height)
    return ::testing::AssertionFailure() << "size " << got.size();
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const Color e = texel(x, y), g = got[y * width + x];
      const float pairs[4][2] = {{g.r, e.r}, {g.g, e.g}, {g.b, e.b}, {g.a, e.a}};
      for (const char* c = channels; *c; ++c) {
        const int i = *c == 'r' ? 0 : *c == 'g' ? 1 : *c == 'b' ? 2 : 3;
        if (std::fabs(pairs[i][0] - pairs[i][1]) > tolerance)
          return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") channel " << *c << " is "
                                               << pairs[i][0] * 255 << ", expected " << pairs[i][1] * 255;
      }
    }
  return ::testing::AssertionSuccess();
}

// A DDS file of `faces` chains (6 for a cube map) or one volume, texel
// values counting up so that every face, slice and level differs.
inline std::vector<uint8_t> MakeDds(D3DRESOURCETYPE type, uint32_t size, uint32_t depth, uint32_t levels) {
  winlin::image::Image image;
  image.info = {size, size, depth, levels, D3DFMT_A8R8G8B8, type, D3DXIFF_DDS};
  uint8_t next = 1;
  const int faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
  for (int f = 0; f < faces; ++f) {
    std::vector<winlin::image::Level> chain;
    for (uint32_t i = 0, s = size, d = depth; i < levels; ++i, s = std::max(1u, s / 2), d = std::max(1u, d / 2)) {
      winlin::image::Level l;
      l.width = l.height = s;
      l.depth = d;
      l.data.resize(size_t{s} * s * d * 4);
      for (size_t k = 0; k < l.data.size(); k += 4) {
        l.data[k] = next++;
        l.data[k + 3] = 0xff;
      }
      chain.push_back(std::move(l));
    }
    image.faces.push_back(chain);
  }
  image.levels = image.faces[0];
  if (type != D3DRTYPE_CUBETEXTURE) image.faces.clear();
  std::vector<uint8_t> file;
  winlin::image::Failure failure;
  EXPECT_EQ(winlin::image::WriteDds(image, &file, &failure), S_OK) << failure.message;
  return file;
}

}  // namespace image_test
