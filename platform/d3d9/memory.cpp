/*
 * Allocates the pixels of a surface and keeps the A8R8G8B8 copy that some formats are sampled
 * from. AllocateSurfaceMemory sizes and zeroes the bytes; RefreshDecoded later rebuilds the copy,
 * but only when it is marked stale.
 */
#include "d3d9/memory.h"

#include <new>

#include "pixels/dxt.h"

namespace winlin::d3d9 {

// Sets the layout only; bytes stays empty until AllocateSurfaceMemory fills it. The address of
// info is kept, so the entry must outlive the surface.
SurfaceMemory::SurfaceMemory(const FormatInfo& info, uint32_t width, uint32_t height)
    : info(&info),
      format(info.format),
      width(width),
      height(height),
      pitch(RowPitch(info, width)),
      rows(RowCount(info, height)) {}

bool SurfaceMemory::HasDecodedCopy() const {
  return info->block || format == D3DFMT_L8 || format == D3DFMT_A8L8 || format == D3DFMT_A8;
}

void SurfaceMemory::RefreshDecoded() {
  if (!decodedStale || !HasDecodedCopy()) return;
  decoded.assign(size_t(width) * height, 0);
  if (!info->block) {
    // The channels as the pixel loader gives them: luminance in red, green
    // and blue, alpha 1 where the format has none, and A8's colour 0.
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = Row(y);
      uint32_t* out = &decoded[size_t(y) * width];
      for (uint32_t x = 0; x < width; ++x) {
        switch (format) {
          // The multiplication repeats the byte in three channels: 0x80 becomes 0xff808080.
          case D3DFMT_L8: out[x] = 0xff000000u | row[x] * 0x010101u; break;
          case D3DFMT_A8L8: out[x] = uint32_t(row[2 * x + 1]) << 24 | row[2 * x] * 0x010101u; break;
          default: out[x] = uint32_t(row[x]) << 24; break;  // A8
        }
      }
    }
    decodedStale = false;
    return;
  }
  uint32_t texels[16];
  for (uint32_t by = 0; by < rows; ++by) {
    for (uint32_t bx = 0; bx < pitch / info->bytes; ++bx) {
      pixels::DecodeBlockArgb(format, Row(by) + bx * info->bytes, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        // Edge blocks reach past the level. At width 6 the second block covers x 4 to 7, and 6 and
        // 7 must be dropped or they would land in the next row.
        if (x < width && y < height) decoded[size_t(y) * width + x] = texels[i];
      }
    }
  }
  decodedStale = false;
}

MemoryPtr AllocateSurfaceMemory(const FormatInfo& info, uint32_t width, uint32_t height) {
  auto memory = std::shared_ptr<SurfaceMemory>(new (std::nothrow) SurfaceMemory(info, width, height));
  if (!memory) return nullptr;
  size_t size = size_t(memory->pitch) * memory->rows;
  try {
    memory->bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return memory;
}

}  // namespace winlin::d3d9
