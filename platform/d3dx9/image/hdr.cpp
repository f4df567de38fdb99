// Radiance RGBE pictures (.hdr): a text header, then rows of shared-
// exponent texels, flat or run-length encoded; read into 32-bit floats and
// written flat.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {
namespace {

// Takes one line without its newline and moves the offset past it. Fails if the data ends before a
// newline, or if the line grows past the limit, which stops binary data from being gathered as
// text.
bool ReadLine(const uint8_t* data, size_t size, size_t* offset, std::string* line) {
  line->clear();
  while (*offset < size) {
    const char c = static_cast<char>(data[(*offset)++]);
    if (c == '\n') return true;
    if (line->size() > 4096) return false;
    line->push_back(c);
  }
  return false;
}

// The three colour bytes share the exponent in the fourth, which is biased by 128; the further 8
// divides the bytes by 256. The added half puts the value in the middle of its step: byte 128 with
// exponent 129 gives 128.5 / 128, about 1.004. Exponent 0 is black.
pixels::Color FromRgbe(const uint8_t* p) {
  if (p[3] == 0) return {0, 0, 0, 1};
  const float scale = std::ldexp(1.0f, static_cast<int>(p[3]) - (128 + 8));
  return {(p[0] + 0.5f) * scale, (p[1] + 0.5f) * scale, (p[2] + 0.5f) * scale, 1};
}

// One row of RGBE: the run-length form (2, 2, width) with each of the four
// channels run-length coded on its own, or plain texels.
bool ReadRow(const uint8_t* data, size_t size, size_t* offset, uint32_t width, uint8_t* row) {
  size_t o = *offset;
  // The width is stored high byte first, so a row of 512 texels starts 2, 2, 2, 0. Anything that
  // does not match is read as plain texels.
  const bool encoded = width >= 8 && width < 32768 && size - o >= 4 && data[o] == 2 && data[o + 1] == 2 &&
                       ((data[o + 2] << 8) | data[o + 3]) == static_cast<int>(width);
  if (!encoded) {
    if ((size - o) / 4 < width) return false;
    std::memcpy(row, data + o, static_cast<size_t>(width) * 4);
    *offset = o + static_cast<size_t>(width) * 4;
    return true;
  }
  o += 4;
  // All of one channel comes before the next, and each value is stored 4 bytes apart to rebuild
  // whole texels.
  for (int channel = 0; channel < 4; ++channel) {
    uint32_t x = 0;
    while (x < width) {
      if (o >= size) return false;
      uint32_t count = data[o++];
      // A count of 131 repeats the next byte 3 times, while 128 still means 128 literal values.
      // Neither kind may run past the end of the row.
      if (count > 128) {  // a run of one value
        count -= 128;
        if (o >= size || x + count > width) return false;
        for (uint32_t i = 0; i < count; ++i) row[4 * (x + i) + channel] = data[o];
        ++o;
      } else {  // literal values
        if (count == 0 || x + count > width || size - o < count) return false;
        for (uint32_t i = 0; i < count; ++i) row[4 * (x + i) + channel] = data[o + i];
        o += count;
      }
      x += count;
    }
  }
  *offset = o;
  return true;
}

}  // namespace

HRESULT ReadHdr(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  size_t offset = 0;
  std::string line;
  if (!ReadLine(data, size, &offset, &line) || (line != "#?RADIANCE" && line != "#?RGBE"))
    return Fail(failure, D3DXERR_INVALIDDATA, "not a Radiance picture");
  // Header lines up to an empty one; only the RGBE format is read.
  while (true) {
    if (!ReadLine(data, size, &offset, &line)) return Fail(failure, D3DXERR_INVALIDDATA, "truncated Radiance header");
    if (line.empty()) break;
    if (line.rfind("FORMAT=", 0) == 0 && line != "FORMAT=32-bit_rle_rgbe")
      return Fail(failure, D3DXERR_INVALIDDATA, "unsupported Radiance format " + line.substr(7));
  }
  unsigned width = 0, height = 0;
  char extra = 0;
  // The extra %c catches trailing text: sscanf returns 2 only if nothing follows the width.
  if (!ReadLine(data, size, &offset, &line) || std::sscanf(line.c_str(), "-Y %u +X %u%c", &height, &width, &extra) != 2)
    return Fail(failure, D3DXERR_INVALIDDATA, "unsupported Radiance orientation (only -Y H +X W)");
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return Fail(failure, D3DXERR_INVALIDDATA, "bad Radiance size");
  out->info = {width, height, 1, 1, D3DFMT_A32B32G32R32F, D3DRTYPE_TEXTURE, D3DXIFF_HDR};
  if (infoOnly) return S_OK;
  // Run-length rows hold at least a byte for every 127 values.
  if (static_cast<uint64_t>(width) * height / 128 > size)
    return Fail(failure, D3DXERR_INVALIDDATA, "Radiance data far too short for the picture it claims");
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  // The check above ties this allocation to the file's size: a 1000 x 1000 picture needs a file of
  // at least 7812 bytes to get here.
  std::vector<pixels::Color> colours(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    if (!ReadRow(data, size, &offset, width, row.data()))
      return Fail(failure, D3DXERR_INVALIDDATA, "truncated or broken Radiance row " + std::to_string(y));
    for (uint32_t x = 0; x < width; ++x) colours[static_cast<size_t>(y) * width + x] = FromRgbe(&row[4 * x]);
  }
  Level level;
  level.width = width;
  level.height = height;
  level.data.resize(pixels::ImageSize(D3DFMT_A32B32G32R32F, width, height));
  pixels::EncodeImage(D3DFMT_A32B32G32R32F, colours.data(), width, height, nullptr, level.data.data(),
                      pixels::RowPitch(D3DFMT_A32B32G32R32F, width));
  out->levels.push_back(std::move(level));
  return S_OK;
}

// Replaces what *out held and drops alpha, which the format has no room for.
void WriteHdr(const Picture& picture, std::vector<uint8_t>* out) {
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(picture.height) + " +X " +
                             std::to_string(picture.width) + "\n";
  out->assign(header.begin(), header.end());
  for (const pixels::Color& c : picture.pixels) {
    const float largest = std::max({c.r, c.g, c.b});
    uint8_t rgbe[4] = {0, 0, 0, 0};
    // Darker texels stay all zero, which reads back as black, and the division below never meets a
    // zero.
    if (largest > 1e-32f) {
      int exponent;
      // For a largest value of 1, frexp gives 0.5 and exponent 1, so the scale is 128 and the
      // texel stores byte 128 with exponent 129. As the largest byte is at least 128, a texel
      // starting 2, 2 has a third byte too high for the run-length marker, and ReadRow reads the
      // row as plain.
      const float scale = std::frexp(largest, &exponent) * 256.0f / largest;  // largest maps into [128, 256)
      // Negative channels are stored as 0, since the bytes carry no sign.
      rgbe[0] = static_cast<uint8_t>(std::max(0.0f, c.r * scale));
      rgbe[1] = static_cast<uint8_t>(std::max(0.0f, c.g * scale));
      rgbe[2] = static_cast<uint8_t>(std::max(0.0f, c.b * scale));
      rgbe[3] = static_cast<uint8_t>(exponent + 128);
    }
    out->insert(out->end(), rgbe, rgbe + 4);
  }
}

}  // namespace winlin::image
