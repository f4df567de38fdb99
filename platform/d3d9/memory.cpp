/*
 * Allocates the zeroed pixels of a surface and, for DXT formats, unpacks the blocks into a plain
 * array of 32-bit texels for sampling.
 */
#include "d3d9/memory.h"

#include <new>

#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {

SurfaceMemory::SurfaceMemory(const FormatInfo& info, uint32_t width, uint32_t height)
    : info(&info),
      format(info.format),
      width(width),
      height(height),
      pitch(RowPitch(info, width)),
      rows(RowCount(info, height)) {}

void SurfaceMemory::RefreshDecoded() {
  if (!info->block || !decodedStale) return;
  decoded.assign(size_t(width) * height, 0);
  uint32_t texels[16];
  for (uint32_t by = 0; by < rows; ++by) {
    for (uint32_t bx = 0; bx < pitch / info->bytes; ++bx) {
      DecodeDxtBlock(format, Row(by) + bx * info->bytes, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        // Blocks cover whole 4x4 cells, so the last ones may reach past the level: with width 6,
        // columns 6 and 7 of the second block are dropped.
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
  // The nothrow new covers the struct alone; the vector reports failure by throwing, which becomes
  // null here.
  try {
    memory->bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return memory;
}

}  // namespace winlin::d3d9
