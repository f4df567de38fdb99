// Picks the reader from the file's first bytes.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "d3dx9/image/image.h"

namespace winlin::image {

namespace {

HRESULT ReadAnyImage(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  *out = Image();
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return ReadDds(data, size, infoOnly, out, failure);
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ReadPng(data, size, infoOnly, out, failure);
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return ReadJpeg(data, size, infoOnly, out, failure);
  if (size >= 2 && data[0] == '#' && data[1] == '?') return ReadHdr(data, size, infoOnly, out, failure);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBmp(data, size, infoOnly, out, failure);
  if (size >= 3 && data[0] == 'P' && std::strchr("2356Ff", data[1]) && data[1] && std::isspace(data[2]))
    return ReadNetpbm(data, size, infoOnly, out, failure);
  // TGA has no signature: its header is checked field by field.
  if (size >= 18 && data[1] <= 1 && (data[2] == 1 || data[2] == 2 || data[2] == 3 || data[2] == 9 || data[2] == 10 ||
                                     data[2] == 11))
    return ReadTga(data, size, infoOnly, out, failure);
  return Fail(failure, D3DXERR_INVALIDDATA, "not an image file of a known format");
}

}  // namespace

// The header is read first: a file is decoded only when what it declares
// fits in the largest texture a device makes, so that a few bytes of
// header cannot ask for gigabytes.
HRESULT ReadImage(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  *out = Image();
  if (!data || size == 0) return Fail(failure, D3DXERR_INVALIDDATA, "empty file");
  if (HRESULT hr = ReadAnyImage(data, size, true, out, failure); FAILED(hr) || infoOnly) return hr;
  const D3DXIMAGE_INFO& info = out->info;
  const uint64_t texels = uint64_t{info.Width} * info.Height * std::max<UINT>(1, info.Depth);
  if (texels > kMaxImageTexels)
    return Fail(failure, E_OUTOFMEMORY,
                "the image of " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
                    (info.Depth > 1 ? " x " + std::to_string(info.Depth) : std::string()) +
                    " texels is larger than any texture a device holds");
  return ReadAnyImage(data, size, false, out, failure);
}

}  // namespace winlin::image
