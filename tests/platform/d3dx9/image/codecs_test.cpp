/*
 * Checks ReadImage and the BMP, TGA, PNG, JPEG and DDS writers against pictures whose texels are
 * known in advance. Input comes from fixture files on disk, from small files that helper functions
 * assemble byte by byte, and from pictures written out and read back. The decoded result is turned
 * into float colours and compared with a pattern, a reference picture or literal values. The
 * kFixtures table is constant and drives the decoding, random damage and truncation tests, so a
 * row added there is also damaged and cut short. Broken input must fail with D3DXERR_INVALIDDATA
 * rather than some other error.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image_test_util.h"

using namespace image_test;
using winlin::image::Failure;
using winlin::image::Image;

namespace {

// One fixture and what the reader must report for it. The last two members have defaults, so most
// rows stop at mipLevels; a row that needs upsideDown has to spell out the height before it.
struct FixtureCase {
  const char* file;
  D3DXIMAGE_FILEFORMAT fileFormat;
  D3DFORMAT format;
  const char* channels;  // compared with the pattern
  // Largest difference allowed, on a scale where 1.0 is full intensity. 0.5f / 255 is half an
  // 8-bit step, so lossless files must land on the same 8-bit value; the JPEG rows allow six
  // steps. One 5-bit step is 255 / 31, about 8.23, hence 8.3 for the 5:6:5 bitmap.
  float tolerance;
  uint32_t mipLevels;
  uint32_t height = kHeight;
  bool upsideDown = false;
};

// Files written by another encoder (ImageMagick), decoded to the pattern's texels.
const FixtureCase kFixtures[] = {
    {"rgba.png", D3DXIFF_PNG, D3DFMT_A8R8G8B8, "rgba", 0.5f / 255, 1},
    {"rgb.png", D3DXIFF_PNG, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"interlaced.png", D3DXIFF_PNG, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"rgb16.png", D3DXIFF_PNG, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"palette.png", D3DXIFF_PNG, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"baseline.jpg", D3DXIFF_JPG, D3DFMT_X8R8G8B8, "rgb", 6.0f / 255, 1},
    {"progressive.jpg", D3DXIFF_JPG, D3DFMT_X8R8G8B8, "rgb", 6.0f / 255, 1},
    {"cmyk.jpg", D3DXIFF_JPG, D3DFMT_X8R8G8B8, "rgb", 6.0f / 255, 1},  // Adobe's inverted CMYK
    {"rgb24.bmp", D3DXIFF_BMP, D3DFMT_R8G8B8, "rgb", 0.5f / 255, 1},
    {"argb32.bmp", D3DXIFF_BMP, D3DFMT_A8R8G8B8, "rgba", 0.5f / 255, 1},
    {"palette8.bmp", D3DXIFF_BMP, D3DFMT_P8, "rgb", 0.5f / 255, 1},
    {"rle8.bmp", D3DXIFF_BMP, D3DFMT_P8, "rgb", 0.5f / 255, 1},
    {"os2.bmp", D3DXIFF_BMP, D3DFMT_P8, "rgb", 0.5f / 255, 1},  // core header, 3-byte palette entries
    {"rgb565.bmp", D3DXIFF_BMP, D3DFMT_R5G6B5, "rgb", 8.3f / 255, 1},  // one 5-bit step: that encoder truncates
    {"argb32.tga", D3DXIFF_TGA, D3DFMT_A8R8G8B8, "rgba", 0.5f / 255, 1},
    {"rgb24.tga", D3DXIFF_TGA, D3DFMT_R8G8B8, "rgb", 0.5f / 255, 1, kHeight, true},
    {"rle32.tga", D3DXIFF_TGA, D3DFMT_A8R8G8B8, "rgba", 0.5f / 255, 1},
    {"rgb.ppm", D3DXIFF_PPM, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"ascii.ppm", D3DXIFF_PPM, D3DFMT_X8R8G8B8, "rgb", 0.5f / 255, 1},
    {"rgb.pfm", D3DXIFF_PFM, D3DFMT_A32B32G32R32F, "rgb", 0.5f / 255, 1},
    {"rgbe.hdr", D3DXIFF_HDR, D3DFMT_A32B32G32R32F, "rgb", 1.5f / 255, 1},  // 8-bit mantissas
    {"argb_mips.dds", D3DXIFF_DDS, D3DFMT_A8R8G8B8, "rgba", 0.5f / 255, 4, 8},
    // Block compression is lossy: compared below with the encoder's own decoding.
    {"dxt1.dds", D3DXIFF_DDS, D3DFMT_DXT1, "", 0, 1},
    {"dxt5_mips.dds", D3DXIFF_DDS, D3DFMT_DXT5, "", 0, 4, 8},
};

// Reads each fixture twice, first for the header alone and then in full, so that both paths must
// accept the same bytes.
TEST(ImageFiles, FixturesDecodeToThePattern) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ReadFixture(c.file);
    Image info, image;
    Failure failure;
    // With true as the third argument only the description is filled in; the check below that
    // levels is empty holds the reader to that.
    ASSERT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), true, &info, &failure), S_OK) << failure.message;
    EXPECT_EQ(info.info.Width, kWidth);
    EXPECT_EQ(info.info.Height, c.height);
    EXPECT_EQ(info.info.Depth, 1u);
    EXPECT_EQ(info.info.Format, c.format);
    EXPECT_EQ(info.info.ImageFileFormat, c.fileFormat);
    EXPECT_EQ(info.info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.info.MipLevels, c.mipLevels);
    EXPECT_TRUE(info.levels.empty());
    ASSERT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure), S_OK) << failure.message;
    ASSERT_EQ(image.levels.size(), c.mipLevels);
    std::vector<Color> texels = Colours(image);
    // Swaps row y with row height - 1 - y to bring the texels into the pattern's order. The loop
    // has to stop at half the height: going on would swap every pair back again.
    if (c.upsideDown)
      for (uint32_t y = 0; y < c.height / 2; ++y)
        std::swap_ranges(texels.begin() + y * kWidth, texels.begin() + (y + 1) * kWidth,
                         texels.begin() + (c.height - 1 - y) * kWidth);
    EXPECT_TRUE(MatchesPattern(texels, c.channels, c.tolerance, kWidth, c.height));
    // Level 0 is covered by the checks above. The sizes assume an 8 x 8 top level, giving 4, 2 and
    // 1 for levels 1 to 3, so a new row with mipmaps must be 8 x 8 or this has to change.
    for (uint32_t level = 1; level < c.mipLevels; ++level) {
      EXPECT_EQ(image.levels[level].width, 8u >> level);
      EXPECT_EQ(image.levels[level].height, 8u >> level);
    }
  }
}

// Compares the block-compressed fixtures with PNG files that hold the encoder's own decoding,
// since the compressed texels differ from the pattern itself.
TEST(ImageFiles, CompressedFilesDecodeAsTheirEncoderDecodesThem) {
  const std::pair<const char*, const char*> pairs[] = {{"dxt1.dds", "dxt1_reference.png"},
                                                       {"dxt5_mips.dds", "dxt5_reference.png"}};
  for (const auto& [compressed, reference] : pairs) {
    SCOPED_TRACE(compressed);
    Image a, b;
    Failure failure;
    const std::vector<uint8_t> x = ReadFixture(compressed), y = ReadFixture(reference);
    ASSERT_EQ(winlin::image::ReadImage(x.data(), x.size(), false, &a, &failure), S_OK) << failure.message;
    ASSERT_EQ(winlin::image::ReadImage(y.data(), y.size(), false, &b, &failure), S_OK) << failure.message;
    const std::vector<Color> ours = Colours(a), theirs = Colours(b);
    // Must stop the test on a mismatch, because the loop indexes both vectors with the same i. The
    // DXT5 file has four levels and its reference is a plain PNG, so the sizes agree only if
    // Colours covers the top level alone.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      // Interpolated palette entries may round either way.
      EXPECT_NEAR(ours[i].r, theirs[i].r, 1.5f / 255) << i;
      // 1.5f / 255 lets a channel be one 8-bit step off but not two.
      EXPECT_NEAR(ours[i].g, theirs[i].g, 1.5f / 255) << i;
      EXPECT_NEAR(ours[i].b, theirs[i].b, 1.5f / 255) << i;
      EXPECT_NEAR(ours[i].a, theirs[i].a, 1.5f / 255) << i;
    }
  }
}

TEST(ImageFiles, GreyAndLowDepthFiles) {
  Failure failure;
  for (const char* name : {"grey.png", "grey.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadFixture(name);
    Image image;
    ASSERT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure), S_OK) << failure.message;
    EXPECT_EQ(image.info.Format, D3DFMT_L8);
    // The grey files hold the pattern's green channel.
    std::vector<Color> c = Colours(image);
    // Puts the decoded grey, taken from red, where the "g" comparison looks, so the check does not
    // depend on what Colours stores in green for an L8 image.
    for (Color& p : c) p.g = p.r;
    // The JPEG may be three 8-bit steps off; the PNG has to match to half a step.
    EXPECT_TRUE(MatchesPattern(c, "g", std::string(name).find("jpg") != std::string::npos ? 3.0f / 255 : 0.5f / 255));
  }
  // 16 colours in a 4-bit palette.
  std::vector<uint8_t> bytes = ReadFixture("palette4.bmp");
  Image image;
  ASSERT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.Format, D3DFMT_P8);
  // This fixture has its own 4 x 4 pattern. Steps of 85 give 0, 85, 170 and 255, so 4 x 4 texels
  // make exactly 16 colours: x = 1, y = 2 is (85, 170, 170). The arithmetic is unsigned, so 255 -
  // 85 * x is only valid up to x = 3.
  EXPECT_TRUE(MatchesPattern(Colours(image), "rgb", 0.5f / 255, 4, 4, [](uint32_t x, uint32_t y) {
    return Color{85 * x / 255.0f, 85 * y / 255.0f, (255 - 85 * x) / 255.0f, 1.0f};
  }));
  // 1 bit: the threshold leaves black and white.
  bytes = ReadFixture("mono1.bmp");
  ASSERT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure), S_OK) << failure.message;
  // Both values must come out exact, since black and white need no rounding; which pixels are
  // which is not checked.
  for (const Color& c : Colours(image)) EXPECT_TRUE(c.r == 0.0f || c.r == 1.0f);
}

// Small files built here for the variants the fixtures do not cover.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                         const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> f;
  // Pixels start right after the 14-byte file header, the 40-byte info header and the palette.
  // Four palette entries take 16 bytes, so the offset is then 70.
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
  f.push_back('B');
  f.push_back('M');
  winlin::image::PutLe32(&f, offset + static_cast<uint32_t>(pixels.size()));
  winlin::image::PutLe32(&f, 0);
  winlin::image::PutLe32(&f, offset);
  winlin::image::PutLe32(&f, 40);
  winlin::image::PutLe32(&f, static_cast<uint32_t>(width));
  // The sign survives the cast as two's complement: -2 is stored as 0xfffffffe, which marks the
  // rows as stored top to bottom.
  winlin::image::PutLe32(&f, static_cast<uint32_t>(height));
  winlin::image::PutLe16(&f, 1);
  winlin::image::PutLe16(&f, bits);
  winlin::image::PutLe32(&f, compression);
  winlin::image::PutLe32(&f, static_cast<uint32_t>(pixels.size()));
  winlin::image::PutLe32(&f, 0);
  winlin::image::PutLe32(&f, 0);
  // Palette entries take four bytes each, in the order blue, green, red, unused, so 16 bytes count
  // as 4 entries.
  winlin::image::PutLe32(&f, static_cast<uint32_t>(palette.size() / 4));
  winlin::image::PutLe32(&f, 0);
  f.insert(f.end(), palette.begin(), palette.end());
  // Pixels are copied as given. The caller has to pad each uncompressed row to a multiple of four
  // bytes.
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

TEST(ImageFiles, BmpTopDownRle4And16Bit) {
  Failure failure;
  Image image;
  // 2 x 2 top-down 24-bit: rows padded to 8 bytes; first row red, blue.
  const std::vector<uint8_t> rows = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
  // Pixels are stored blue first, so 0, 0, 255 is red. The negative height makes the first stored
  // row the top one.
  std::vector<uint8_t> file = Bmp(2, -2, 24, 0, {}, rows);
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  std::vector<Color> c = Colours(image);
  EXPECT_EQ(c[0].r, 1.0f);  // top left red
  EXPECT_EQ(c[1].b, 1.0f);  // top right blue
  EXPECT_EQ(c[2].g, 1.0f);  // bottom left green
  // The same rows bottom-up come out flipped.
  file = Bmp(2, 2, 24, 0, {}, rows);
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK);
  // Green begins the second stored row, which is the top row once the height is positive.
  EXPECT_EQ(Colours(image)[0].g, 1.0f);

  // RLE4, 4 x 2: bottom row a run of four pixels alternating 1 and 2, top
  // row three literal pixels 3, 1, 2 and then the end of the bitmap.
  const std::vector<uint8_t> palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // black, red, green, blue
  // 4, 0x12 repeats the nibbles 1, 2 over four pixels, and 0, 0 ends the row. 0, 3 announces three
  // literal pixels held in 0x31, 0x20, where the last nibble is filler; those two bytes already
  // end on a 16-bit boundary, so no padding follows. 0, 1 ends the bitmap.
  const std::vector<uint8_t> rle = {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1};
  // The third argument is 4 bits a pixel, the fourth is compression 2, which is RLE4.
  file = Bmp(4, 2, 4, 2, palette, rle);
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  c = Colours(image);
  EXPECT_EQ(c[4].r, 1.0f);  // bottom row: red, green, red, green
  EXPECT_EQ(c[5].g, 1.0f);
  EXPECT_EQ(c[6].r, 1.0f);
  EXPECT_EQ(c[0].b, 1.0f);  // top row: blue, red, green, then untouched (index 0, black)
  EXPECT_EQ(c[1].r, 1.0f);
  EXPECT_EQ(c[2].g, 1.0f);
  // Channels are not negative here, so a sum of zero means that all three are zero.
  EXPECT_EQ(c[3].r + c[3].g + c[3].b, 0.0f);

  // 16-bit without masks is 5:5:5.
  file = Bmp(1, 1, 16, 0, {}, {0x00, 0x7c, 0, 0});
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK);
  EXPECT_EQ(image.info.Format, D3DFMT_X1R5G5B5);
  // The stored bytes 0x00, 0x7c are 0x7c00 in little-endian order: all five red bits set and
  // nothing else. Full red must expand to exactly 1.0.
  EXPECT_EQ(Colours(image)[0].r, 1.0f);
}

std::vector<uint8_t> Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
                         const std::vector<uint8_t>& body) {
  // The zeroed 18-byte header means no ID field and no colour map, so the body follows it
  // directly.
  std::vector<uint8_t> f(18, 0);
  f[2] = type;
  // Only the low bytes of width and height are written, and the high ones at 13 and 15 stay zero.
  // Sizes passed to this helper must therefore be below 256.
  f[12] = static_cast<uint8_t>(width);
  f[14] = static_cast<uint8_t>(height);
  f[16] = bits;
  // The low four bits count the alpha bits, 0x10 stores rows right to left and 0x20 stores them
  // top to bottom. Without 0x20 the first stored row is the bottom one.
  f[17] = descriptor;
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST(ImageFiles, TgaOriginsGreyAnd16Bit) {
  Failure failure;
  Image image;
  // 2 x 1 grey, right to left.
  std::vector<uint8_t> file = Tga(3, 2, 1, 8, 0x10, {10, 200});
  // Type 3 is uncompressed grey. The stored order 10, 200 must come out mirrored as 200, 10.
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.Format, D3DFMT_L8);
  EXPECT_EQ(image.levels[0].data, (std::vector<uint8_t>{200, 10}));
  // 16-bit with one alpha bit, bottom-up: the first stored row is the bottom one.
  file = Tga(2, 1, 2, 16, 0x01, {0x00, 0x7c, 0x1f, 0x80});  // red transparent, then blue opaque
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK);
  EXPECT_EQ(image.info.Format, D3DFMT_A1R5G5B5);
  std::vector<Color> c = Colours(image);
  // Blue was stored second as 0x801f, with the top bit as its alpha, and belongs to the top row.
  // Red, 0x7c00 with that bit clear, moves to the bottom with alpha 0.
  EXPECT_EQ(c[0].b, 1.0f);
  EXPECT_EQ(c[0].a, 1.0f);
  EXPECT_EQ(c[1].r, 1.0f);
  EXPECT_EQ(c[1].a, 0.0f);
  // RLE grey: a run of 3 then a literal of 1.
  file = Tga(11, 4, 1, 8, 0x20, {0x82, 7, 0x00, 9});
  // In 0x82 the high bit marks a run and the low seven bits hold the count less one, so 2 means
  // three pixels of value 7. 0x00 is a literal packet of one pixel.
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK);
  EXPECT_EQ(image.levels[0].data, (std::vector<uint8_t>{7, 7, 7, 9}));
}

std::vector<uint8_t> Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t pfFlags, uint32_t fourCC,
                         uint32_t bits, const uint32_t masks[4], uint32_t caps2, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f;
  // The magic number is "DDS " read as a little-endian integer. With the 124 bytes that follow,
  // the body starts at byte 128, so the fields below must keep their order and number.
  winlin::image::PutLe32(&f, 0x20534444);
  winlin::image::PutLe32(&f, 124);
  // 0x1007 declares the caps, height, width and pixel format fields. The mip count flag 0x20000 is
  // added only when mips is not zero, so 0 describes a file without a mip chain.
  winlin::image::PutLe32(&f, 0x1007 | (mips ? 0x20000 : 0));
  winlin::image::PutLe32(&f, height);
  winlin::image::PutLe32(&f, width);
  winlin::image::PutLe32(&f, 0);
  winlin::image::PutLe32(&f, 0);
  winlin::image::PutLe32(&f, mips);
  for (int i = 0; i < 11; ++i) winlin::image::PutLe32(&f, 0);
  winlin::image::PutLe32(&f, 32);
  winlin::image::PutLe32(&f, pfFlags);
  winlin::image::PutLe32(&f, fourCC);
  winlin::image::PutLe32(&f, bits);
  // Formats named by a four-character code need no masks; the caller passes null and four zeros
  // are written.
  for (int i = 0; i < 4; ++i) winlin::image::PutLe32(&f, masks ? masks[i] : 0);
  winlin::image::PutLe32(&f, 0x1000);
  winlin::image::PutLe32(&f, caps2);
  for (int i = 0; i < 3; ++i) winlin::image::PutLe32(&f, 0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST(ImageFiles, DdsLuminanceFloatAndCubeMaps) {
  Failure failure;
  Image image;
  const uint32_t lumMasks[4] = {0xff, 0, 0, 0};
  std::vector<uint8_t> file = Dds(2, 1, 0, 0x20000, 0, 8, lumMasks, 0, {0, 255});
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.Format, D3DFMT_L8);
  EXPECT_EQ(image.levels[0].data, (std::vector<uint8_t>{0, 255}));

  const float value = 2.5f;
  std::vector<uint8_t> floatBody(4);
  // Copies the bits of the float, which the file stores raw. A value above 1 also shows that the
  // reader does not clamp to the 0 to 1 range.
  std::memcpy(floatBody.data(), &value, 4);
  // Flag 0x4 says that the code field identifies the format; for the float formats that field
  // holds the D3DFORMAT number itself.
  file = Dds(1, 1, 0, 0x4, D3DFMT_R32F, 0, nullptr, 0, floatBody);
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.Format, D3DFMT_R32F);
  EXPECT_EQ(Colours(image)[0].r, 2.5f);

  // A cube map of six 2 x 2 A8 faces with two levels each: face f is filled with f.
  std::vector<uint8_t> body;
  // Five bytes a face: four for the 2 x 2 level and one for the 1 x 1 level, 30 bytes in all. Each
  // face is stored with its whole mip chain before the next.
  for (uint8_t face = 0; face < 6; ++face) body.insert(body.end(), 5, face);
  const uint32_t alphaMasks[4] = {0, 0, 0, 0xff};
  // 0x200 marks a cube map, and 0xfc00 is six bits, one for each face present.
  file = Dds(2, 2, 2, 0x2, 0, 8, alphaMasks, 0x200 | 0xfc00, body);
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.ResourceType, D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(image.info.Format, D3DFMT_A8);
  ASSERT_EQ(image.faces.size(), 6u);
  EXPECT_EQ(image.faces[5][1].data, std::vector<uint8_t>{5});
  // For a cube map, levels is expected to hold the first face, here four bytes of 0.
  EXPECT_EQ(image.levels[0].data, std::vector<uint8_t>(4, 0));
}

// Deterministic random damage to every fixture: bytes overwritten at
// random places. Each read either succeeds or fails with
// D3DXERR_INVALIDDATA; the sanitizer build checks that nothing reads or
// writes out of bounds.
TEST(ImageFiles, RandomlyDamagedFilesNeverCrash) {
  // The fixed seed makes a failing round repeat exactly. The sequence runs on from one fixture to
  // the next, so adding or reordering rows in kFixtures changes the damage done to the later
  // files.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const FixtureCase& c : kFixtures) {
    const std::vector<uint8_t> original = ReadFixture(c.file);
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> bytes = original;
      const int damage = 1 + next() % 4;
      for (int i = 0; i < damage; ++i) {
        // Mostly the header, where the sizes and offsets are.
        const size_t span = (next() % 3) ? std::min<size_t>(bytes.size(), 160) : bytes.size();
        bytes[next() % span] = static_cast<uint8_t>(next() >> 24);
      }
      // A new Image each round, so that levels left from an earlier read cannot satisfy the size
      // check.
      Image image;
      Failure failure;
      const HRESULT hr = winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure);
      if (FAILED(hr)) {
        ASSERT_EQ(hr, D3DXERR_INVALIDDATA) << c.file << " round " << round;
      } else {
        // What reads must be whole: every level holds its bytes.
        for (const winlin::image::Level& level : image.levels)
          ASSERT_GE(level.data.size(), winlin::pixels::ImageSize(image.info.Format, level.width, level.height))
              << c.file << " round " << round;
      }
    }
  }
}

// The CRC that PNG chunks carry, computed bit by bit. It starts from all ones and is inverted at
// the end, so no input at all gives 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Headers that claim huge pictures over a few bytes of data are broken
// files: rejected before any picture-sized allocation.
TEST(ImageFiles, HugeClaimsInSmallFilesAreRejected) {
  std::vector<uint8_t> png = ReadFixture("rgb.png");
  // IHDR: width and height at 16 and 20, its CRC at 29 over bytes 12..28.
  const uint8_t size[8] = {0, 0, 0x20, 0, 0, 0, 0x20, 0};  // 8192 x 8192, as large as a texture gets
  std::copy(size, size + 8, png.begin() + 16);
  // 17 bytes are the four of the chunk type and the 13 of IHDR data; the length before them is not
  // part of the CRC. It must be computed after the new size is in place, or the file would be
  // rejected for its checksum instead of its claim.
  const uint32_t crc = Crc32(&png[12], 17);
  // PNG stores integers with the high byte first, so the shifts run 24, 16, 8, 0.
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  Image image;
  Failure failure;
  EXPECT_EQ(winlin::image::ReadImage(png.data(), png.size(), true, &image, &failure), S_OK);  // the header is valid
  EXPECT_EQ(image.info.Width, 8192u);
  EXPECT_EQ(winlin::image::ReadImage(png.data(), png.size(), false, &image, &failure), D3DXERR_INVALIDDATA);
  // Pins the reason for the failure, not just the code. Rewording that message in the reader means
  // changing this text too.
  EXPECT_NE(failure.message.find("far smaller"), std::string::npos) << failure.message;

  std::vector<uint8_t> tga(18, 0);
  tga[2] = 10;  // run-length true colour
  // These are the high bytes of width and height, so each is 0x2000, or 8192.
  tga[13] = tga[15] = 0x20;
  tga[16] = 32;
  // One packet: a run of 128 pixels in one colour. The header claims 67,108,864 pixels, which
  // would take 524,288 such packets even if every run had full length.
  tga.insert(tga.end(), {0xff, 1, 2, 3, 4});
  EXPECT_EQ(winlin::image::ReadImage(tga.data(), tga.size(), false, &image, &failure), D3DXERR_INVALIDDATA);
}

// Round trips through our writers.
TEST(ImageFiles, WritersReadBackTheirPictures) {
  winlin::image::Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) picture.pixels.push_back(Texel(x, y));
  struct Writer {
    // All the picture writers share this signature, which lets one loop run them. WriteDds takes
    // an Image instead and is tested separately below.
    HRESULT (*write)(const winlin::image::Picture&, std::vector<uint8_t>*, Failure*);
    bool alpha;
    float tolerance;
    D3DXIMAGE_FILEFORMAT format;
  };
  const Writer writers[] = {
      {winlin::image::WriteBmp, false, 0.5f / 255, D3DXIFF_BMP}, {winlin::image::WriteBmp, true, 0.5f / 255, D3DXIFF_BMP},
      {winlin::image::WriteTga, false, 0.5f / 255, D3DXIFF_TGA}, {winlin::image::WriteTga, true, 0.5f / 255, D3DXIFF_TGA},
      {winlin::image::WritePng, false, 0.5f / 255, D3DXIFF_PNG}, {winlin::image::WritePng, true, 0.5f / 255, D3DXIFF_PNG},
      {winlin::image::WriteJpeg, false, 8.0f / 255, D3DXIFF_JPG},
  };
  for (const Writer& w : writers) {
    // Packs format and alpha into one number for the failure output: PNG is 3, so 31 means PNG
    // with alpha.
    SCOPED_TRACE(w.format * 10 + w.alpha);
    // Only this flag changes between runs, not the pixels, so a writer has to leave the alpha out
    // by itself when it is false. The loop below then expects every texel to read back opaque.
    picture.hasAlpha = w.alpha;
    std::vector<uint8_t> file;
    Failure failure;
    ASSERT_EQ(w.write(picture, &file, &failure), S_OK) << failure.message;
    Image image;
    ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
    EXPECT_EQ(image.info.ImageFileFormat, w.format);
    EXPECT_TRUE(MatchesPattern(Colours(image), w.alpha ? "rgba" : "rgb", w.tolerance));
    if (!w.alpha) {
      for (const Color& c : Colours(image)) ASSERT_EQ(c.a, 1.0f);
    }
  }
  // DDS keeps the format and all levels byte for byte.
  const std::vector<uint8_t> original = ReadFixture("dxt5_mips.dds");
  Image image;
  Failure failure;
  ASSERT_EQ(winlin::image::ReadImage(original.data(), original.size(), false, &image, &failure), S_OK);
  std::vector<uint8_t> file;
  ASSERT_EQ(winlin::image::WriteDds(image, &file, &failure), S_OK) << failure.message;
  Image again;
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &again, &failure), S_OK) << failure.message;
  EXPECT_EQ(again.info.Format, D3DFMT_DXT5);
  ASSERT_EQ(again.levels.size(), 4u);
  // The levels are compared as raw blocks, with no tolerance: decoding and compressing again would
  // not be expected to preserve them.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again.levels[i].data, image.levels[i].data);
}

// Every fixture cut short at many lengths, and a set of corrupted headers:
// each gives D3DXERR_INVALIDDATA and a message, and nothing crashes (the
// sanitizer build watches the reads).
TEST(ImageFiles, TruncatedAndCorruptedFilesFailCleanly) {
  for (const FixtureCase& c : kFixtures) {
    const std::vector<uint8_t> bytes = ReadFixture(c.file);
    // Tries each length up to 64, where the headers lie, then every seventh: 64, 71, 78 and so on.
    // The length stays below the full size, so every file really is cut.
    for (size_t length = 0; length < bytes.size(); length += (length < 64 ? 1 : 7)) {
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);  // its own allocation: reads past it are caught
      Image image;
      Failure failure;
      const HRESULT hr = winlin::image::ReadImage(cut.data(), cut.size(), false, &image, &failure);
      // A cut that leaves only unused trailing bytes (padding, end markers) may still read.
      if (FAILED(hr)) {
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << c.file << " cut at " << length;
        EXPECT_FALSE(failure.message.empty()) << c.file << " cut at " << length;
      } else {
        // A successful read is accepted only when more than three quarters of the file is left:
        // for 400 bytes, a cut at 300 must fail and one at 301 may pass.
        EXPECT_GT(length, bytes.size() * 3 / 4) << c.file << " cut at " << length << " read as a whole image";
      }
    }
  }
  // One edit to a fixture: the bytes replace those at the offset, and the file keeps its length.
  struct Corruption {
    const char* file;
    long offset;  // from the end when negative
    std::vector<uint8_t> bytes;
    const char* what;
  };
  // Multi-byte values for BMP, TGA and DDS are little-endian, so {0, 2, 0, 0} is 512 and {0, 0, 1,
  // 0} is 65536. An 8 x 8 picture has at most four levels (8, 4, 2, 1), which makes 5 invalid. The
  // row at offset 80 sets the pixel format flags to 4 and puts the code in the next field.
  const Corruption corruptions[] = {
      {"rgb24.bmp", 18, {0xff, 0xff, 0xff, 0x7f}, "width of 2^31"},
      {"rgb24.bmp", 22, {0, 0, 0, 0}, "height 0"},
      {"rgb24.bmp", 28, {13, 0}, "13 bits a pixel"},
      {"rgb24.bmp", 30, {9, 0, 0, 0}, "unknown compression"},
      {"rgb24.bmp", 10, {0xff, 0xff, 0, 0}, "pixel data past the end"},
      {"rgb24.bmp", 14, {200, 0, 0, 0}, "header size"},
      {"palette8.bmp", 46, {0, 2, 0, 0}, "512 palette entries"},
      {"rle8.bmp", -2, {0, 200}, "literal run past the data"},
      {"rgb24.tga", 2, {7}, "image type"},
      {"rgb24.tga", 16, {12}, "12-bit pixels"},
      {"argb32.tga", 12, {0, 0}, "width 0"},
      {"argb_mips.dds", 28, {5, 0, 0, 0}, "5 mip levels for 8 x 8"},
      {"argb_mips.dds", 80, {4, 0, 0, 0, 'A', 'B', 'C', 'D'}, "unknown four-character code"},
      {"argb_mips.dds", 88, {7, 0, 0, 0}, "7 bits a pixel"},
      {"argb_mips.dds", 4, {100, 0, 0, 0}, "header size"},
      {"argb_mips.dds", 16, {0, 0, 1, 0}, "width 65536"},
      {"rgb.png", 16, {0, 0, 0, 0}, "width 0 in IHDR"},
      {"rgb.png", 40, {0x12, 0x34}, "damaged IDAT (CRC)"},
      {"baseline.jpg", 2, {0xff, 0xd9}, "end of image straight after the start"},
  };
  for (const Corruption& k : corruptions) {
    std::vector<uint8_t> bytes = ReadFixture(k.file);
    // A negative offset counts back from the end: -2 in a file of 1000 bytes gives 998.
    const size_t at = k.offset < 0 ? bytes.size() - static_cast<size_t>(-k.offset) : static_cast<size_t>(k.offset);
    // Has to come before the copy, which would otherwise write past the vector if a fixture were
    // replaced by a shorter one.
    ASSERT_LE(at + k.bytes.size(), bytes.size()) << k.what;
    std::copy(k.bytes.begin(), k.bytes.end(), bytes.begin() + static_cast<long>(at));
    Image image;
    Failure failure;
    EXPECT_EQ(winlin::image::ReadImage(bytes.data(), bytes.size(), false, &image, &failure), D3DXERR_INVALIDDATA)
        << k.file << ": " << k.what;
    EXPECT_FALSE(failure.message.empty()) << k.what;
  }
  Image image;
  Failure failure;
  const uint8_t junk[] = "this is not an image at all";
  // sizeof counts the terminating zero as well, so the reader gets 28 bytes.
  EXPECT_EQ(winlin::image::ReadImage(junk, sizeof junk, false, &image, &failure), D3DXERR_INVALIDDATA);
  // Empty input with a null pointer must be reported as bad data like any other.
  EXPECT_EQ(winlin::image::ReadImage(nullptr, 0, false, &image, &failure), D3DXERR_INVALIDDATA);
}

}  // namespace

namespace {

// 1-bit bitmaps: the most significant bit is the leftmost pixel, rows are
// padded to 4 bytes, the two colours come from the palette.
TEST(ImageFiles, OneBitBitmapsTakeTheirPaletteBitByBit) {
  const std::vector<uint8_t> palette = {255, 0, 0, 0, 0, 255, 255, 0};  // blue, yellow
  // 10 x 2, bottom row 1010000011, top row 0000000001 (the last pixel only).
  const std::vector<uint8_t> rows = {0xA0, 0xC0, 0, 0, 0x00, 0x40, 0, 0};
  // Ten pixels need two bytes, padded to four. 0xA0, 0xC0 is 10100000 11000000, of which the first
  // ten bits count. The height is positive, so the first stored row is the bottom one.
  const std::vector<uint8_t> file = Bmp(10, 2, 1, 0, palette, rows);
  Image image;
  Failure failure;
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  EXPECT_EQ(image.info.Format, D3DFMT_P8);
  const std::vector<Color> c = Colours(image);
  // The two literals join into one string of 20 characters, where index i is y * 10 + x.
  const char* expected = "BBBBBBBBBY" "YBYBBBBBYY";  // top row first
  for (int i = 0; i < 20; ++i) {
    const bool yellow = expected[i] == 'Y';
    EXPECT_EQ(c[i].r, yellow ? 1.0f : 0.0f) << i;
    EXPECT_EQ(c[i].b, yellow ? 0.0f : 1.0f) << i;
    // The fourth byte of both palette entries is 0, yet the pixels must be opaque: that byte is
    // not alpha.
    EXPECT_EQ(c[i].a, 1.0f);
  }
}

// The DDS pixel formats, each described in the header as the format's
// documentation gives it (masks, or the format's number as the code), read
// as that format with its texels as they are.
TEST(ImageFiles, DdsPixelFormatsByTheirHeaders) {
  struct Case {
    D3DFORMAT format;
    uint32_t flags, fourCC, bits, r, g, b, a;
  };
  // Pixel format flags. alpha goes together with rgb or lum when there is an alpha mask as well;
  // alphaOnly stands alone; four makes the code field decide and leaves the masks at zero.
  const uint32_t rgb = 0x40, alpha = 0x1, alphaOnly = 0x2, lum = 0x20000, four = 0x4;
  // Some rows differ only by a mask or flag: A8R8G8B8 and X8R8G8B8 share their colour masks and
  // are told apart by alpha. The plain numbers 36 and 111 to 116 are the D3DFORMAT values of their
  // formats.
  const Case cases[] = {
      {D3DFMT_A1R5G5B5, rgb | alpha, 0, 16, 0x7c00, 0x3e0, 0x1f, 0x8000},
      {D3DFMT_A4R4G4B4, rgb | alpha, 0, 16, 0xf00, 0xf0, 0xf, 0xf000},
      {D3DFMT_R5G6B5, rgb, 0, 16, 0xf800, 0x7e0, 0x1f, 0},
      {D3DFMT_X1R5G5B5, rgb, 0, 16, 0x7c00, 0x3e0, 0x1f, 0},
      {D3DFMT_L8, lum, 0, 8, 0xff, 0, 0, 0},
      {D3DFMT_A8L8, lum | alpha, 0, 16, 0xff, 0, 0, 0xff00},
      {D3DFMT_A8, alphaOnly, 0, 8, 0, 0, 0, 0xff},
      {D3DFMT_L16, lum, 0, 16, 0xffff, 0, 0, 0},
      {D3DFMT_G16R16, rgb, 0, 32, 0xffff, 0xffff0000, 0, 0},
      {D3DFMT_A8R8G8B8, rgb | alpha, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000},
      {D3DFMT_X8R8G8B8, rgb, 0, 32, 0xff0000, 0xff00, 0xff, 0},
      {D3DFMT_A16B16G16R16, four, 36, 0, 0, 0, 0, 0},
      {D3DFMT_R16F, four, 111, 0, 0, 0, 0, 0},
      {D3DFMT_G16R16F, four, 112, 0, 0, 0, 0, 0},
      {D3DFMT_A16B16G16R16F, four, 113, 0, 0, 0, 0, 0},
      {D3DFMT_R32F, four, 114, 0, 0, 0, 0, 0},
      {D3DFMT_G32R32F, four, 115, 0, 0, 0, 0, 0},
      {D3DFMT_A32B32G32R32F, four, 116, 0, 0, 0, 0, 0},
      {D3DFMT_DXT1, four, MAKEFOURCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0},
      {D3DFMT_DXT3, four, MAKEFOURCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = {'D', 'D', 'S', ' '};
    // Header size, flags, height, width, pitch, depth and mip count. The 44 zero bytes after them
    // are the eleven reserved fields, and with the two groups below the header comes to 128 bytes.
    for (uint32_t v : {124u, 0x1007u, 4u, 4u, 0u, 0u, 0u}) winlin::image::PutLe32(&f, v);
    f.insert(f.end(), 44, 0);
    for (uint32_t v : {32u, c.flags, c.fourCC, c.bits, c.r, c.g, c.b, c.a}) winlin::image::PutLe32(&f, v);
    for (uint32_t v : {0x1000u, 0u, 0u, 0u, 0u}) winlin::image::PutLe32(&f, v);
    // The body size follows the format: 4 x 4 texels take 64 bytes in A8R8G8B8 but a single 8-byte
    // block in DXT1. Zero would mean that there is nothing to compare, so the test stops.
    const uint32_t bytes = winlin::pixels::ImageSize(c.format, 4, 4);
    ASSERT_GT(bytes, 0u) << c.format;
    // The values run 1, 8, 15 and so on, modulo 256. As 7 is odd, none repeats within 256 bytes,
    // the size of the largest body here, so shifted or swapped bytes show up.
    for (uint32_t i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(i * 7 + 1));
    Image image;
    Failure failure;
    ASSERT_EQ(winlin::image::ReadImage(f.data(), f.size(), false, &image, &failure), S_OK)
        << c.format << ": " << failure.message;
    EXPECT_EQ(image.info.Format, c.format);
    ASSERT_EQ(image.levels.size(), 1u);
    // The body is the tail of the file, so the level must equal its last bytes with no conversion
    // or reordering.
    EXPECT_TRUE(std::equal(image.levels[0].data.begin(), image.levels[0].data.end(), f.end() - bytes)) << c.format;
  }
}

}  // namespace
