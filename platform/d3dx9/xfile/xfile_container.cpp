// The .X header and the MSZIP container, on zlib's raw deflate.
#include "d3dx9/xfile/xfile_container.h"

#include <d3dx9xof.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace winlin::xfile {

namespace {

// Translates between the bytes of a .X file and the pair of a parsed header and a plain body.
// ReadHeader and WriteHeader handle the fixed 16 bytes at the front; InflateMszip and DeflateMszip
// handle what follows them, so offsets into their data lag file offsets by kHeaderSize. Both
// directions run one zlib stream that is reset for each block and primed with the preceding
// block's plain bytes, which is why blocks must be handled strictly in file order.
bool TwoDigits(const uint8_t* s, uint16_t* value) {
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  *value = static_cast<uint16_t>((s[0] - '0') * 10 + (s[1] - '0'));
  return true;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

// The checks run in file order and stop at the first failure, so `header` may be partly filled
// when an error code comes back.
HRESULT ReadHeader(const uint8_t* data, size_t size, XHeader* header, std::string* error) {
  if (size < kHeaderSize) {
    *error = "the file is shorter than the 16-byte .X header";
    return D3DXFERR_BADFILE;
  }
  if (std::memcmp(data, "xof ", 4) != 0) {
    *error = "expected \"xof \" at the start of the file";
    return D3DXFERR_BADFILETYPE;
  }
  if (!TwoDigits(data + 4, &header->majorVersion) || !TwoDigits(data + 6, &header->minorVersion) ||
      header->majorVersion != 3 || header->minorVersion < 1 || header->minorVersion > 3) {
    *error = "unsupported .X version (expected 0301, 0302 or 0303)";
    return D3DXFERR_BADFILEVERSION;
  }
  const char* kind = reinterpret_cast<const char*>(data + 8);
  if (std::memcmp(kind, "txt ", 4) == 0) {
    header->format = XFormat::Text;
  } else if (std::memcmp(kind, "bin ", 4) == 0) {
    header->format = XFormat::Binary;
  } else if (std::memcmp(kind, "tzip", 4) == 0) {
    header->format = XFormat::TextCompressed;
  } else if (std::memcmp(kind, "bzip", 4) == 0) {
    header->format = XFormat::BinaryCompressed;
  } else {
    *error = "unknown .X format (expected \"txt \", \"bin \", \"tzip\" or \"bzip\")";
    return D3DXFERR_BADFILETYPE;
  }
  if (std::memcmp(data + 12, "0032", 4) == 0) {
    header->floatBits = 32;
  } else if (std::memcmp(data + 12, "0064", 4) == 0) {
    header->floatBits = 64;
  } else {
    *error = "unsupported float size (expected 0032 or 0064)";
    return D3DXFERR_BADFILEFLOATSIZE;
  }
  return S_OK;
}

std::string WriteHeader(const XHeader& header) {
  // Indexed by the numeric value of XFormat, so the order here must follow the enum.
  static const char* const kinds[] = {"txt ", "bin ", "tzip", "bzip"};
  char text[17];
  // The fields add up to exactly 16 characters, as in "xof 0303txt 0032", and the 17th byte of
  // `text` holds the terminator. The % 100 keeps each version part to two digits.
  std::snprintf(text, sizeof text, "xof %02u%02u%s%04u", header.majorVersion % 100u, header.minorVersion % 100u,
                kinds[static_cast<int>(header.format)], header.floatBits);
  return std::string(text, kHeaderSize);
}

HRESULT InflateMszip(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* error,
                     size_t* errorOffset) {
  out->clear();
  *errorOffset = kHeaderSize;
  // `data` starts right after the header, so these four bytes are the stated total size.
  if (size < 4) {
    *error = "file ends before the size of the compressed data";
    return D3DXFERR_BADFILE;
  }
  uint32_t total;
  std::memcpy(&total, data, 4);
  // The size counts the 16-byte header that the body does not repeat;
  // files whose writers left the header out of the count read as well.
  if (total < kHeaderSize) {
    *error = "the uncompressed size is smaller than the header";
    return D3DXFERR_BADFILE;
  }
  const size_t expected = total;
  // Reserve only what the input could possibly hold, not what it claims.
  out->reserve(std::min<size_t>(expected, size * 64 + kMszipBlockSize));

  z_stream z{};
  // Negative window bits select raw deflate, without the zlib header and checksum that these
  // blocks do not carry.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    *error = "cannot start the decompressor";
    return E_OUTOFMEMORY;
  }
  size_t pos = 4;
  HRESULT hr = S_OK;
  size_t previousStart = 0, previousSize = 0;
  while (pos < size) {
    *errorOffset = kHeaderSize + pos;
    // Six bytes are the two WORDs plus "CK". pos stays below size here, so the subtraction cannot
    // wrap.
    if (size - pos < 6) {
      *error = "file ends inside the header of a compressed block";
      hr = D3DXFERR_BADFILE;
      break;
    }
    const uint16_t blockSize = Get16(data + pos);
    const uint16_t packedSize = Get16(data + pos + 2);
    if (data[pos + 4] != 'C' || data[pos + 5] != 'K') {
      *error = "expected \"CK\" at the start of a compressed block";
      hr = D3DXFERR_BADFILE;
      break;
    }
    // Also keeps packedSize - 2u further down from wrapping around.
    if (packedSize < 2) {
      *error = "compressed block is shorter than its signature";
      hr = D3DXFERR_BADFILE;
      break;
    }
    // Bounds the output before it grows, so a block can never push it past the stated total.
    if (blockSize == 0 || blockSize > kMszipBlockSize || out->size() + blockSize > expected) {
      *error = "compressed block has a bad uncompressed size";
      hr = D3DXFERR_BADFILE;
      break;
    }
    // The reset drops the window, so the history has to be supplied again for each block after the
    // first. This must happen before the resize below, which may move the output buffer.
    if (inflateReset(&z) != Z_OK ||
        (previousSize && inflateSetDictionary(&z, out->data() + previousStart, static_cast<uInt>(previousSize)) != Z_OK)) {
      *error = "cannot set the dictionary of a compressed block";
      hr = D3DXFERR_BADFILE;
      break;
    }
    const size_t start = out->size();
    out->resize(start + blockSize);
    // The deflate data ends itself; the stated size only says where the
    // next block starts (counting "CK", or, from some writers, not).
    z.next_in = const_cast<Bytef*>(data + pos + 6);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size - pos - 6, 0xFFFFFFFFu));
    z.next_out = out->data() + start;
    z.avail_out = blockSize;
    // One call has to finish the block: the output space is exactly blockSize, so both a stream
    // that wants more room and one that leaves room unused are rejected.
    int rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END || z.avail_out != 0) {
      *error = rc == Z_DATA_ERROR ? "corrupt deflate data in a compressed block"
                                  : "compressed block does not inflate to its stated size";
      hr = D3DXFERR_BADFILE;
      break;
    }
    // inflateReset zeroes total_in, so this counts the current block only.
    const size_t consumed = z.total_in;
    previousStart = start;
    previousSize = blockSize;
    // With 100 bytes of deflate data, a stated size of 102 counts "CK" and gives 4 + 102 = 106; a
    // stated size of 100 does not, since 98 < 100, and gives 6 + 100 = 106. Either way pos lands
    // on the next block.
    pos += packedSize - 2u >= consumed ? 4u + packedSize : 6u + consumed;
    if (pos > size) {
      *errorOffset = kHeaderSize + size;
      *error = "compressed block runs past the end of the file";
      hr = D3DXFERR_BADFILE;
      break;
    }
  }
  inflateEnd(&z);
  // For a stated total of 40016, a body of 40000 bytes (header counted) or 40016 bytes (header not
  // counted) is accepted.
  if (SUCCEEDED(hr) && out->size() != expected - kHeaderSize && out->size() != expected) {
    *errorOffset = kHeaderSize + size;
    *error = "compressed data ends before the stated uncompressed size";
    hr = D3DXFERR_BADFILE;
  }
  // A failed call leaves no partial body behind.
  if (FAILED(hr)) out->clear();
  return hr;
}

// A body of 40000 bytes becomes blocks of 32768 and 7232 bytes; an empty body yields just the size
// field, holding 16. The contents of `out` are meaningful only when the result is true.
bool DeflateMszip(const uint8_t* body, size_t size, std::vector<uint8_t>* out) {
  out->clear();
  const uint32_t total = static_cast<uint32_t>(size + kHeaderSize);
  out->resize(4);
  std::memcpy(out->data(), &total, 4);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = true;
  // deflateBound needs the initialised stream. Sizing for a full block lets one Z_FINISH call
  // complete any block.
  std::vector<uint8_t> packed(deflateBound(&z, kMszipBlockSize) + 16);
  for (size_t pos = 0; pos < size && ok; pos += kMszipBlockSize) {
    const size_t n = std::min(kMszipBlockSize, size - pos);
    ok = deflateReset(&z) == Z_OK;
    // The dictionary has to be set after the reset and before the first deflate call. Only the
    // last block can be short, so the one before pos is always a full kMszipBlockSize.
    if (ok && pos) ok = deflateSetDictionary(&z, body + pos - kMszipBlockSize, kMszipBlockSize) == Z_OK;
    z.next_in = const_cast<Bytef*>(body + pos);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    const size_t packedSize = packed.size() - z.avail_out;
    // The packed size plus "CK" must fit the block's 16-bit size field.
    ok = ok && packedSize + 2 <= 0xFFFF;
    if (!ok) break;
    Put16(out, static_cast<uint16_t>(n));
    Put16(out, static_cast<uint16_t>(packedSize + 2));
    out->push_back('C');
    out->push_back('K');
    out->insert(out->end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  }
  deflateEnd(&z);
  return ok;
}

}  // namespace winlin::xfile
