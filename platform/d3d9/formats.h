// What the device knows about each D3DFORMAT: memory layout (bytes per
// pixel or per 4x4 block) and what the format may be used for.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

namespace winlin::d3d9 {

enum FormatUse : uint32_t {
  kUseTexture = 1u << 0,       // can be sampled
  kUseRenderTarget = 1u << 1,  // can be drawn into
  kUseDepth = 1u << 2,         // depth-stencil format
  kUseDisplay = 1u << 3,       // can be a back buffer we present
  kUseBlend = 1u << 4,         // post-pixel-shader blending on this target
  kUseFilter = 1u << 5,        // linear filtering when sampled
  kUseBuffer = 1u << 6,        // index or vertex data
};

struct FormatInfo {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  uint32_t bytes = 0;   // per pixel, or per 4x4 block when block is true; 0 for D3DFMT_A1 (a bit)
  bool block = false;   // DXT compressed: 4x4 blocks
  bool alpha = false;   // has an alpha channel
  uint32_t uses = 0;    // FormatUse bits
  uint32_t depthBits = 0;
  uint32_t stencilBits = 0;
  const char* name = "";
};

// Null for a format the device does not know.
const FormatInfo* FindFormat(D3DFORMAT format);

// Bytes of one row of pixels (or of 4x4 blocks) and of a whole level.
uint32_t RowPitch(const FormatInfo& info, uint32_t width);
uint32_t RowCount(const FormatInfo& info, uint32_t height);
size_t LevelSize(const FormatInfo& info, uint32_t width, uint32_t height);

// The number of mip levels of a full chain down to 1x1.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

// The printable name of a format, for traces.
const char* FormatName(D3DFORMAT format);

}  // namespace winlin::d3d9
