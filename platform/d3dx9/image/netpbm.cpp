// Portable pixmaps (PPM P3/P6, grey P2/P5) and portable float maps (PF
// colour, Pf grey), read and written.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {
namespace {

// Reads the next whitespace-separated number of a header, skipping
// comments; false at the end of the data or on anything else.
bool NextNumber(const uint8_t* data, size_t size, size_t* offset, uint64_t* value) {
  // The scan runs on a copy of the offset, so on failure neither `*offset` nor `*value` has
  // changed.
  size_t i = *offset;
  while (i < size) {
    // The skip stops at the newline itself, which the next turn of the loop takes as whitespace.
    if (data[i] == '#') {
      while (i < size && data[i] != '\n') ++i;
    } else if (std::isspace(data[i])) {
      ++i;
    } else {
      break;
    }
  }
  if (i >= size || !std::isdigit(data[i])) return false;
  uint64_t v = 0;
  while (i < size && std::isdigit(data[i])) {
    v = v * 10 + (data[i] - '0');
    // Checking after each digit keeps v within 32 bits before the next multiplication by ten, so
    // the 64-bit sum cannot wrap however many digits follow.
    if (v > 0xffffffffull) return false;
    ++i;
  }
  *value = v;
  *offset = i;
  return true;
}

// A decimal number with sign and fraction, as the float maps' scale.
bool NextFloat(const uint8_t* data, size_t size, size_t* offset, double* value) {
  // Unlike NextNumber, this does not skip comments: a '#' here makes the number fail.
  size_t i = *offset;
  while (i < size && std::isspace(data[i])) ++i;
  const size_t start = i;
  while (i < size && (std::isdigit(data[i]) || data[i] == '-' || data[i] == '+' || data[i] == '.' || data[i] == 'e' ||
                      data[i] == 'E'))
    ++i;
  if (i == start) return false;
  // strtod, not stod: a malformed number ("-e", ".") is refused, not thrown.
  const std::string text(reinterpret_cast<const char*>(data) + start, i - start);
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // The whole run of characters must be one number: for "1.0-2" strtod stops after "1.0", and the
  // text is refused.
  if (end != text.c_str() + text.size()) return false;
  *offset = i;
  return true;
}

}  // namespace

// The second byte selects the variant, and all variants are brought to floats, then to colours,
// then to the output format. With infoOnly only the header is parsed and `out->levels` stays as it
// was.
HRESULT ReadNetpbm(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  if (size < 3 || data[0] != 'P') return Fail(failure, D3DXERR_INVALIDDATA, "not a portable pixmap");
  const char kind = static_cast<char>(data[1]);
  const bool floatMap = kind == 'F' || kind == 'f';
  const bool grey = kind == '2' || kind == '5' || kind == 'f';
  const bool ascii = kind == '2' || kind == '3';
  if (!floatMap && kind != '2' && kind != '3' && kind != '5' && kind != '6')
    return Fail(failure, D3DXERR_INVALIDDATA, "unsupported portable pixmap kind P" + std::string(1, kind));
  size_t offset = 2;
  uint64_t width = 0, height = 0, max = 255;
  // The sign of a float map's scale gives the byte order: positive means big-endian, negative
  // little-endian.
  double scale = -1.0;
  const bool ok = NextNumber(data, size, &offset, &width) && NextNumber(data, size, &offset, &height) &&
                  (floatMap ? NextFloat(data, size, &offset, &scale) : NextNumber(data, size, &offset, &max));
  // Exactly one whitespace byte is consumed after the header. In the binary kinds the next byte is
  // already a sample, and one with the value 10 or 32 would be lost if whitespace were skipped
  // freely.
  if (!ok || offset >= size || !std::isspace(data[offset]))
    return Fail(failure, D3DXERR_INVALIDDATA, "broken portable pixmap header");
  ++offset;  // the single whitespace before the samples
  // A maximum of 0 would divide by zero below, and one above 65535 would not fit the two bytes of
  // a binary sample.
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension || (!floatMap && (max == 0 || max > 65535)))
    return Fail(failure, D3DXERR_INVALIDDATA, "bad portable pixmap size or range");
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // Samples with a maximum above 255 also end up in 8-bit channels. Colour float maps get a fourth
  // channel, which is set to 1 below.
  const D3DFORMAT format = floatMap ? (grey ? D3DFMT_R32F : D3DFMT_A32B32G32R32F) : (grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8);
  out->info = {w, h, 1, 1, format, D3DRTYPE_TEXTURE, floatMap ? D3DXIFF_PFM : D3DXIFF_PPM};
  if (infoOnly) return S_OK;

  const uint32_t channels = grey ? 1 : 3;
  const size_t samples = static_cast<size_t>(w) * h * channels;
  std::vector<float> values(samples);
  if (floatMap) {
    // Dividing the bytes left, rather than multiplying the sample count, avoids overflow. `offset`
    // is at most `size` here, so the subtraction cannot wrap.
    if ((size - offset) / 4 < samples) return Fail(failure, D3DXERR_INVALIDDATA, "truncated float map data");
    const bool bigEndian = scale > 0;
    for (size_t i = 0; i < samples; ++i) {
      uint8_t b[4];
      std::memcpy(b, data + offset + 4 * i, 4);
      if (bigEndian) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
      std::memcpy(&values[i], b, 4);
    }
  } else if (ascii) {
    for (size_t i = 0; i < samples; ++i) {
      uint64_t v;
      if (!NextNumber(data, size, &offset, &v)) return Fail(failure, D3DXERR_INVALIDDATA, "truncated pixmap samples");
      // Samples above the maximum are clamped to it, so values stay within 0 to 1: with a maximum
      // of 15, a sample of 20 becomes 1.
      values[i] = static_cast<float>(std::min<uint64_t>(v, max)) / static_cast<float>(max);
    }
  } else {
    const size_t bytes = max > 255 ? 2 : 1;
    if ((size - offset) / bytes < samples) return Fail(failure, D3DXERR_INVALIDDATA, "truncated pixmap samples");
    for (size_t i = 0; i < samples; ++i) {
      const uint8_t* p = data + offset + bytes * i;
      // The bytes 0x01 0x02 give 258.
      const uint32_t v = bytes == 2 ? (p[0] << 8) | p[1] : p[0];  // most significant byte first
      values[i] = static_cast<float>(std::min<uint32_t>(v, static_cast<uint32_t>(max))) / static_cast<float>(max);
    }
  }
  // Float maps run from the bottom row up.
  std::vector<pixels::Color> colours(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // In a float map 4 rows high, output row 0 takes stored row 3.
      const size_t row = floatMap ? h - 1 - y : y;
      const float* v = &values[(row * w + x) * channels];
      colours[static_cast<size_t>(y) * w + x] = grey ? pixels::Color{v[0], v[0], v[0], 1} : pixels::Color{v[0], v[1], v[2], 1};
    }
  Level level;
  level.width = w;
  level.height = h;
  level.data.resize(pixels::ImageSize(format, w, h));
  pixels::EncodeImage(format, colours.data(), w, h, nullptr, level.data.data(), pixels::RowPitch(format, w));
  out->levels.push_back(std::move(level));
  return S_OK;
}

void WritePpm(const Picture& picture, std::vector<uint8_t>* out) {
  const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  out->assign(header.begin(), header.end());
  for (const pixels::Color& c : picture.pixels) {
    uint8_t bgr[3];
    // D3DFMT_R8G8B8 is stored blue first, while a pixmap wants red first, so the three bytes are
    // appended in reverse.
    pixels::EncodeRow(D3DFMT_R8G8B8, &c, 1, nullptr, bgr);
    out->push_back(bgr[2]);
    out->push_back(bgr[1]);
    out->push_back(bgr[0]);
  }
}

// The scale of -1.0 in the header declares little-endian samples, matching the floats' bytes,
// which are copied as they lie in memory. Alpha is not written.
void WritePfm(const Picture& picture, std::vector<uint8_t>* out) {
  const std::string header = "PF\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n-1.0\n";
  out->assign(header.begin(), header.end());
  // Bottom row first, as float maps require. The test before the decrement lets the unsigned
  // counter end at 0 and skips a picture of no height.
  for (uint32_t y = picture.height; y-- > 0;)
    for (uint32_t x = 0; x < picture.width; ++x) {
      const pixels::Color& c = picture.at(x, y);
      for (float v : {c.r, c.g, c.b}) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        out->insert(out->end(), bytes, bytes + 4);
      }
    }
}

}  // namespace winlin::image
