/*
 * Answers questions about pixel formats from one constant table: what a format may be used for,
 * and how much memory its rows and levels take. FindFormat turns a D3DFORMAT into a table entry,
 * and the caller passes that entry to the size functions, which do not search again. LevelSize is
 * the product of RowPitch and RowCount, so a change to the block rounding in either one changes
 * the allocation sizes too. Nothing here is modified after start-up.
 */
#include "d3d9/formats.h"

#include <algorithm>
#include <iterator>

namespace winlin::d3d9 {
namespace {

// The full set for colour formats that can be sampled with filtering, drawn into and blended. The
// table spells out its own bits where a format has only some of these.
constexpr uint32_t kColor = kUseTexture | kUseRenderTarget | kUseBlend | kUseFilter;
// Adds presenting to kColor, so a display format is also a texture and a render target.
constexpr uint32_t kDisplay = kColor | kUseDisplay;
// For formats that are only read by draws: without the render-target bit they cannot be drawn
// into.
constexpr uint32_t kSampled = kUseTexture | kUseFilter;

// One table for the whole device: the Direct3D object's format checks and
// the resource creation both read it.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, 3, false, false, kSampled, 0, 0, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, 4, false, true, kDisplay, 0, 0, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, 4, false, false, kDisplay, 0, 0, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, 2, false, false, kDisplay, 0, 0, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, 2, false, false, kDisplay, 0, 0, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, 2, false, true, kDisplay, 0, 0, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, 2, false, true, kColor, 0, 0, "D3DFMT_A4R4G4B4"},
    {D3DFMT_X4R4G4B4, 2, false, false, kColor, 0, 0, "D3DFMT_X4R4G4B4"},
    {D3DFMT_R3G3B2, 1, false, false, kSampled, 0, 0, "D3DFMT_R3G3B2"},
    {D3DFMT_A8R3G3B2, 2, false, true, kSampled, 0, 0, "D3DFMT_A8R3G3B2"},
    {D3DFMT_A8, 1, false, true, kSampled, 0, 0, "D3DFMT_A8"},
    {D3DFMT_A2B10G10R10, 4, false, true, kColor, 0, 0, "D3DFMT_A2B10G10R10"},
    {D3DFMT_A8B8G8R8, 4, false, true, kColor, 0, 0, "D3DFMT_A8B8G8R8"},
    {D3DFMT_X8B8G8R8, 4, false, false, kColor, 0, 0, "D3DFMT_X8B8G8R8"},
    {D3DFMT_G16R16, 4, false, false, kColor, 0, 0, "D3DFMT_G16R16"},
    {D3DFMT_A2R10G10B10, 4, false, true, kDisplay, 0, 0, "D3DFMT_A2R10G10B10"},
    {D3DFMT_A16B16G16R16, 8, false, true, kColor, 0, 0, "D3DFMT_A16B16G16R16"},
    {D3DFMT_L8, 1, false, false, kSampled, 0, 0, "D3DFMT_L8"},
    {D3DFMT_A8L8, 2, false, true, kSampled, 0, 0, "D3DFMT_A8L8"},
    {D3DFMT_A4L4, 1, false, true, kSampled, 0, 0, "D3DFMT_A4L4"},
    {D3DFMT_L16, 2, false, false, kSampled, 0, 0, "D3DFMT_L16"},
    {D3DFMT_V8U8, 2, false, false, kSampled, 0, 0, "D3DFMT_V8U8"},
    {D3DFMT_Q8W8V8U8, 4, false, false, kSampled, 0, 0, "D3DFMT_Q8W8V8U8"},
    {D3DFMT_X8L8V8U8, 4, false, false, kSampled, 0, 0, "D3DFMT_X8L8V8U8"},
    {D3DFMT_L6V5U5, 2, false, false, kSampled, 0, 0, "D3DFMT_L6V5U5"},
    {D3DFMT_V16U16, 4, false, false, kSampled, 0, 0, "D3DFMT_V16U16"},
    {D3DFMT_DXT1, 8, true, true, kSampled, 0, 0, "D3DFMT_DXT1"},
    {D3DFMT_DXT2, 16, true, true, kSampled, 0, 0, "D3DFMT_DXT2"},
    {D3DFMT_DXT3, 16, true, true, kSampled, 0, 0, "D3DFMT_DXT3"},
    {D3DFMT_DXT4, 16, true, true, kSampled, 0, 0, "D3DFMT_DXT4"},
    {D3DFMT_DXT5, 16, true, true, kSampled, 0, 0, "D3DFMT_DXT5"},
    {D3DFMT_D16_LOCKABLE, 2, false, false, kUseDepth, 16, 0, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D32, 4, false, false, kUseDepth, 32, 0, "D3DFMT_D32"},
    {D3DFMT_D15S1, 2, false, false, kUseDepth, 15, 1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, 4, false, false, kUseDepth, 24, 8, "D3DFMT_D24S8"},
    {D3DFMT_D24X8, 4, false, false, kUseDepth, 24, 0, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, 4, false, false, kUseDepth, 24, 4, "D3DFMT_D24X4S4"},
    {D3DFMT_D16, 2, false, false, kUseDepth, 16, 0, "D3DFMT_D16"},
    {D3DFMT_D32F_LOCKABLE, 4, false, false, kUseDepth, 32, 0, "D3DFMT_D32F_LOCKABLE"},
    {D3DFMT_D24FS8, 4, false, false, kUseDepth, 24, 8, "D3DFMT_D24FS8"},
    // One bit per pixel, for ComposeRects only.
    {D3DFMT_A1, 0, false, true, 0, 0, 0, "D3DFMT_A1"},
    {D3DFMT_VERTEXDATA, 1, false, false, kUseBuffer, 0, 0, "D3DFMT_VERTEXDATA"},
    {D3DFMT_INDEX16, 2, false, false, kUseBuffer, 0, 0, "D3DFMT_INDEX16"},
    {D3DFMT_INDEX32, 4, false, false, kUseBuffer, 0, 0, "D3DFMT_INDEX32"},
    // Floating-point targets: no blending and no filtering, as on the
    // hardware of the time that the program's enumeration expects.
    {D3DFMT_R16F, 2, false, false, kUseTexture | kUseRenderTarget, 0, 0, "D3DFMT_R16F"},
    {D3DFMT_G16R16F, 4, false, false, kUseTexture | kUseRenderTarget, 0, 0, "D3DFMT_G16R16F"},
    {D3DFMT_A16B16G16R16F, 8, false, true, kUseTexture | kUseRenderTarget | kUseFilter | kUseBlend, 0, 0,
     "D3DFMT_A16B16G16R16F"},
    {D3DFMT_R32F, 4, false, false, kUseTexture | kUseRenderTarget, 0, 0, "D3DFMT_R32F"},
    {D3DFMT_G32R32F, 8, false, false, kUseTexture | kUseRenderTarget, 0, 0, "D3DFMT_G32R32F"},
    {D3DFMT_A32B32G32R32F, 16, false, true, kUseTexture | kUseRenderTarget, 0, 0, "D3DFMT_A32B32G32R32F"},
};

}  // namespace

// Scans the table from the top and returns the entry itself, not a copy. The table is static, so
// the pointer stays valid for the whole run and SurfaceMemory can keep it.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

// Block formats round up to whole blocks: DXT1 at width 5 has (5 + 3) / 4 = 2 blocks of 8 bytes,
// so 16. The minimum of 1 matters only for width 0, which still gets one block.
uint32_t RowPitch(const FormatInfo& info, uint32_t width) {
  if (info.block) return std::max<uint32_t>(1, (width + 3) / 4) * info.bytes;
  // Must come before the general product, since bytes is 0 for this format and the pitch would be
  // 0. Nine pixels take (9 + 7) / 8 = 2 bytes.
  if (info.format == D3DFMT_A1) return (width + 7) / 8;
  return width * info.bytes;
}

// Counts the rows that RowPitch measures: a block format of height 6 has (6 + 3) / 4 = 2 rows, any
// other format has 6.
uint32_t RowCount(const FormatInfo& info, uint32_t height) {
  return info.block ? std::max<uint32_t>(1, (height + 3) / 4) : height;
}

size_t LevelSize(const FormatInfo& info, uint32_t width, uint32_t height) {
  // The cast comes before the multiplication, so the product is formed in size_t.
  return size_t(RowPitch(info, width)) * RowCount(info, height);
}

// Only the largest dimension counts, since the smaller ones reach 1 earlier. 256 x 64 gives 9
// levels, and 5 x 1 gives 3 (5, 2, 1). All zeros still give 1.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max({width, height, depth});
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

const char* FormatName(D3DFORMAT format) {
  // Tested first because the table has no entry for it, and the lookup would report it as an
  // unknown format.
  if (format == D3DFMT_UNKNOWN) return "D3DFMT_UNKNOWN";
  const FormatInfo* info = FindFormat(format);
  return info ? info->name : "(unknown format)";
}

}  // namespace winlin::d3d9
