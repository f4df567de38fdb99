// Picks the reader from the file's first bytes.
#include <cctype>
#include <cstring>

#include "d3dx9/image/image.h"

namespace winlin::image {

// The caller's image is cleared first, so levels from an earlier read do not survive even when
// this one fails. The signatures are tried before TGA, because the TGA test accepts anything of 18
// bytes or more with plausible values in its second and third bytes.
HRESULT ReadImage(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  *out = Image();
  if (!data || size == 0) return Fail(failure, D3DXERR_INVALIDDATA, "empty file");
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size is tested before the bytes are compared, so a file shorter than a signature falls
  // through to the later tests.
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return ReadDds(data, size, infoOnly, out, failure);
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ReadPng(data, size, infoOnly, out, failure);
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return ReadJpeg(data, size, infoOnly, out, failure);
  if (size >= 2 && data[0] == '#' && data[1] == '?') return ReadHdr(data, size, infoOnly, out, failure);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBmp(data, size, infoOnly, out, failure);
  // strchr also finds the terminating null of its list, so a zero second byte has to be ruled out
  // separately.
  if (size >= 3 && data[0] == 'P' && std::strchr("2356Ff", data[1]) && data[1] && std::isspace(data[2]))
    return ReadNetpbm(data, size, infoOnly, out, failure);
  // TGA has no signature: its header is checked field by field.
  if (size >= 18 && data[1] <= 1 && (data[2] == 1 || data[2] == 2 || data[2] == 3 || data[2] == 9 || data[2] == 10 ||
                                     data[2] == 11))
    return ReadTga(data, size, infoOnly, out, failure);
  return Fail(failure, D3DXERR_INVALIDDATA, "not an image file of a known format");
}

}  // namespace winlin::image
