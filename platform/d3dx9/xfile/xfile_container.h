// The 16-byte .X header and the MSZIP container of the compressed
// variants: "xof 0303tzip0032", a DWORD with the size of the whole
// uncompressed file (header included), then blocks of at most 32 KiB, each
// a WORD with its uncompressed size, a WORD with its compressed size
// (counting the "CK" signature), "CK", and raw deflate data that uses the
// previous block's output as its dictionary.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

constexpr size_t kHeaderSize = 16;
constexpr size_t kMszipBlockSize = 32768;

struct XHeader {
  uint16_t majorVersion = 3;
  uint16_t minorVersion = 3;
  XFormat format = XFormat::Text;
  uint32_t floatBits = 32;
};

// Checks the header; on failure a D3DXFERR_ code and `error`.
HRESULT ReadHeader(const uint8_t* data, size_t size, XHeader* header, std::string* error);
std::string WriteHeader(const XHeader& header);

// Inflates the MSZIP body that follows the header. On failure a
// D3DXFERR_ code, `error`, and the byte offset in the file of the bad block.
HRESULT InflateMszip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* error,
                     size_t* errorOffset);
// Compresses `body` into the MSZIP container (without the header); false
// when zlib fails.
bool DeflateMszip(const uint8_t* body, size_t size, std::vector<uint8_t>* out);

}  // namespace winlin::xfile
