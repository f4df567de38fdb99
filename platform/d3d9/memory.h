// The pixels of one surface (a texture level or face, a render target, a
// depth buffer). Shared between the resource that owns it and the draws
// still waiting in the rasterizer's queue, so that releasing a resource
// never frees memory a pending draw reads or writes.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/formats.h"

namespace winlin::d3d9 {

struct TexelPlanes;

struct SurfaceMemory {
  SurfaceMemory(const FormatInfo& info, uint32_t width, uint32_t height);

  const FormatInfo* info;
  D3DFORMAT format;
  uint32_t width;
  uint32_t height;
  uint32_t pitch;      // bytes per row (of pixels, or of 4x4 blocks)
  uint32_t rows;       // rows of pixels or of blocks
  std::vector<uint8_t> bytes;

  uint8_t* Row(uint32_t y) { return bytes.data() + size_t(y) * pitch; }
  const uint8_t* Row(uint32_t y) const { return bytes.data() + size_t(y) * pitch; }

  // Compressed levels, and the 8-bit formats that only textures use (L8,
  // A8L8, A8), are sampled from an A8R8G8B8 copy, rebuilt before the next
  // draw that reads the level after the program changed it. Those formats are
  // never render targets, so only the program's own writes make it stale.
  std::vector<uint32_t> decoded;
  bool decodedStale = true;
  void RefreshDecoded();
  bool HasDecodedCopy() const;

  // Counts the changes of the contents: the program's writes, copies into
  // the memory and each flush of draws into it. MarkChanged also makes the
  // decoded copy stale.
  uint64_t version = 0;
  void MarkChanged() {
    decodedStale = true;
    ++version;
  }
  // The float planes of one version (see raster/sampler_planes.h), and the
  // draws recorded so far that read the current version.
  std::shared_ptr<const TexelPlanes> planes;
  uint64_t planeReadsOf = 0, planeReadsFlush = 0;
  int planeReads = 0;

  // Set while queued rasterizer work writes this memory; the device flushes
  // the queue before anything else reads or writes it.
  bool pendingWrite = false;
};

using MemoryPtr = std::shared_ptr<SurfaceMemory>;

// A pixel of a D3DFMT_A1 surface: eight to a byte, the leftmost in the
// highest bit.
inline bool A1Pixel(const SurfaceMemory& m, uint32_t x, uint32_t y) { return (m.Row(y)[x / 8] >> (7 - x % 8)) & 1; }
inline void SetA1Pixel(SurfaceMemory& m, uint32_t x, uint32_t y, bool on) {
  uint8_t& byte = m.Row(y)[x / 8];
  const uint8_t bit = uint8_t(0x80u >> (x % 8));
  byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

// Null when the allocation fails.
MemoryPtr AllocateSurfaceMemory(const FormatInfo& info, uint32_t width, uint32_t height);

}  // namespace winlin::d3d9
