// Image files in memory: the decoded form every reader produces and every
// writer takes, and the readers and writers of each file format.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/convert.h"

namespace winlin::image {

// One mip level of one face (or of one volume), rows tightly packed in the
// image's format, from the top; slices of a volume follow one another.
struct Level {
  uint32_t width = 0, height = 0, depth = 1;
  std::vector<uint8_t> data;
};

struct Image {
  D3DXIMAGE_INFO info = {};
  std::vector<uint8_t> palette;  // 256 entries of red, green, blue, alpha for P8 and A8P8
  // The levels of the first face (of a cube map) or of the texture; empty
  // when only the information was asked for.
  std::vector<Level> levels;
  // Every face of a cube map, each its own mip chain, in the order
  // +X, -X, +Y, -Y, +Z, -Z (the first is `levels`).
  std::vector<std::vector<Level>> faces;
};

// A reader's or writer's failure: the result code and what went wrong, for
// the debugger output.
struct Failure {
  HRESULT hr = S_OK;
  std::string message;
};

inline HRESULT Fail(Failure* failure, HRESULT hr, std::string message) {
  failure->hr = hr;
  failure->message = std::move(message);
  return hr;
}

// Recognises the file format from its first bytes and reads the file.
// With infoOnly only the information is filled in.
HRESULT ReadImage(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);

HRESULT ReadBmp(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadTga(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadPng(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadJpeg(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadDds(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadNetpbm(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);
HRESULT ReadHdr(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure);

// A picture as colours: what filters work on and colour files are written from.
struct Colours {
  uint32_t width = 0, height = 0;
  std::vector<pixels::Color> pixels;  // rows from the top

  pixels::Color& at(uint32_t x, uint32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const pixels::Color& at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What the writers of colour files take.
struct Picture : Colours {
  bool hasAlpha = false;  // whether alpha is worth keeping
};

HRESULT WriteBmp(const Picture& picture, std::vector<uint8_t>* out, Failure* failure);
HRESULT WriteTga(const Picture& picture, std::vector<uint8_t>* out, Failure* failure);
HRESULT WritePng(const Picture& picture, std::vector<uint8_t>* out, Failure* failure);
HRESULT WriteJpeg(const Picture& picture, std::vector<uint8_t>* out, Failure* failure);
// Binary PPM (8-bit RGB) and little-endian PF float maps.
void WritePpm(const Picture& picture, std::vector<uint8_t>* out);
void WritePfm(const Picture& picture, std::vector<uint8_t>* out);
// Radiance RGBE, flat rows from the top.
void WriteHdr(const Picture& picture, std::vector<uint8_t>* out);
// A DDS file keeps the image's own format and every level (and face).
HRESULT WriteDds(const Image& image, std::vector<uint8_t>* out, Failure* failure);

// Little-endian reads from a byte buffer whose bounds the caller checked.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, v >> 16);
}

// The largest image a reader accepts, in pixels per side; larger sizes in a
// header are taken as a broken file rather than an allocation to attempt.
constexpr uint32_t kMaxDimension = 16384;

// The texels of the largest texture a device makes (8192 x 8192): a file
// that declares more (over all slices of a volume) is not decoded.
constexpr uint64_t kMaxImageTexels = uint64_t{8192} * 8192;

// The most texels turned into colours at once for conversion and scaling:
// at 16 bytes a colour, as many bytes as that largest texture holds in
// 32-bit texels. Larger pictures fail with E_OUTOFMEMORY.
constexpr uint64_t kMaxColourTexels = kMaxImageTexels * 4 / sizeof(pixels::Color);

}  // namespace winlin::image
