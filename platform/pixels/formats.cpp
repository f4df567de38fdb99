/*
 * Describes the pixel formats as a constant table and derives image sizes from it. Each lookup
 * scans the table by D3DFORMAT, and the row pitch comes from the entry found. Image size is the
 * pitch times the number of rows, both counted in blocks for the DXT formats. Nothing here changes
 * after start-up, so calls need no order.
 */
#include "pixels/formats.h"

namespace winlin::pixels {
namespace {

// Keeps the table rows short; the offset is a bit position, so it reaches 96 for the alpha of a
// 128-bit pixel.
constexpr Field F(uint8_t offset, uint8_t bits) { return {offset, bits}; }
// Zero bits marks the channel as absent; offset 0 alone does not, since real channels start there
// too.
constexpr Field kNone = {0, 0};

// The four fields stand in the order r, g, b, a, whatever order the format's name uses: A8B8G8R8
// has red at bit 0, A8R8G8B8 at bit 16. Palette entries describe only alpha, as the index is not a
// channel, and block entries have no fields.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", Encoding::kUnorm, 3, F(16, 8), F(8, 8), F(0, 8), kNone, false},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", Encoding::kUnorm, 4, F(16, 8), F(8, 8), F(0, 8), F(24, 8), false},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", Encoding::kUnorm, 4, F(16, 8), F(8, 8), F(0, 8), kNone, false},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", Encoding::kUnorm, 2, F(11, 5), F(5, 6), F(0, 5), kNone, false},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5", Encoding::kUnorm, 2, F(10, 5), F(5, 5), F(0, 5), kNone, false},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5", Encoding::kUnorm, 2, F(10, 5), F(5, 5), F(0, 5), F(15, 1), false},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", Encoding::kUnorm, 2, F(8, 4), F(4, 4), F(0, 4), F(12, 4), false},
    {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4", Encoding::kUnorm, 2, F(8, 4), F(4, 4), F(0, 4), kNone, false},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2", Encoding::kUnorm, 1, F(5, 3), F(2, 3), F(0, 2), kNone, false},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2", Encoding::kUnorm, 2, F(5, 3), F(2, 3), F(0, 2), F(8, 8), false},
    {D3DFMT_A8, "D3DFMT_A8", Encoding::kUnorm, 1, kNone, kNone, kNone, F(0, 8), false},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10", Encoding::kUnorm, 4, F(0, 10), F(10, 10), F(20, 10), F(30, 2), false},
    {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10", Encoding::kUnorm, 4, F(20, 10), F(10, 10), F(0, 10), F(30, 2), false},
    {D3DFMT_A8B8G8R8, "D3DFMT_A8B8G8R8", Encoding::kUnorm, 4, F(0, 8), F(8, 8), F(16, 8), F(24, 8), false},
    {D3DFMT_X8B8G8R8, "D3DFMT_X8B8G8R8", Encoding::kUnorm, 4, F(0, 8), F(8, 8), F(16, 8), kNone, false},
    {D3DFMT_G16R16, "D3DFMT_G16R16", Encoding::kUnorm, 4, F(0, 16), F(16, 16), kNone, kNone, false},
    {D3DFMT_A16B16G16R16, "D3DFMT_A16B16G16R16", Encoding::kUnorm, 8, F(0, 16), F(16, 16), F(32, 16), F(48, 16), false},
    {D3DFMT_L8, "D3DFMT_L8", Encoding::kUnorm, 1, F(0, 8), kNone, kNone, kNone, true},
    {D3DFMT_A8L8, "D3DFMT_A8L8", Encoding::kUnorm, 2, F(0, 8), kNone, kNone, F(8, 8), true},
    {D3DFMT_A4L4, "D3DFMT_A4L4", Encoding::kUnorm, 1, F(0, 4), kNone, kNone, F(4, 4), true},
    {D3DFMT_L16, "D3DFMT_L16", Encoding::kUnorm, 2, F(0, 16), kNone, kNone, kNone, true},
    {D3DFMT_P8, "D3DFMT_P8", Encoding::kPalette, 1, kNone, kNone, kNone, kNone, false},
    {D3DFMT_A8P8, "D3DFMT_A8P8", Encoding::kPalette, 2, kNone, kNone, kNone, F(8, 8), false},
    {D3DFMT_R16F, "D3DFMT_R16F", Encoding::kFloat16, 2, F(0, 16), kNone, kNone, kNone, false},
    {D3DFMT_G16R16F, "D3DFMT_G16R16F", Encoding::kFloat16, 4, F(0, 16), F(16, 16), kNone, kNone, false},
    {D3DFMT_A16B16G16R16F, "D3DFMT_A16B16G16R16F", Encoding::kFloat16, 8, F(0, 16), F(16, 16), F(32, 16), F(48, 16), false},
    {D3DFMT_R32F, "D3DFMT_R32F", Encoding::kFloat32, 4, F(0, 32), kNone, kNone, kNone, false},
    {D3DFMT_G32R32F, "D3DFMT_G32R32F", Encoding::kFloat32, 8, F(0, 32), F(32, 32), kNone, kNone, false},
    {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F", Encoding::kFloat32, 16, F(0, 32), F(32, 32), F(64, 32), F(96, 32), false},
    {D3DFMT_DXT1, "D3DFMT_DXT1", Encoding::kBlock, 8, kNone, kNone, kNone, kNone, false},
    {D3DFMT_DXT2, "D3DFMT_DXT2", Encoding::kBlock, 16, kNone, kNone, kNone, kNone, false},
    {D3DFMT_DXT3, "D3DFMT_DXT3", Encoding::kBlock, 16, kNone, kNone, kNone, kNone, false},
    {D3DFMT_DXT4, "D3DFMT_DXT4", Encoding::kBlock, 16, kNone, kNone, kNone, kNone, false},
    {D3DFMT_DXT5, "D3DFMT_DXT5", Encoding::kBlock, 16, kNone, kNone, kNone, kNone, false},
};

}  // namespace

// The pointer leads into the static table, so callers must not free it and may keep it.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

uint32_t RowPitch(D3DFORMAT format, uint32_t width) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return 0;
  // A partly filled block still takes its full bytes: a DXT1 row 5 pixels wide is (5 + 3) / 4 = 2
  // blocks, 16 bytes.
  if (info->encoding == Encoding::kBlock) return ((width + 3) / 4) * info->bytes;
  return width * info->bytes;
}

// An unknown format gives the height unchanged, not 0. IsBlockFormat must name the same formats
// that the table marks kBlock, or pitch and row count would use different units.
uint32_t RowCount(D3DFORMAT format, uint32_t height) { return IsBlockFormat(format) ? (height + 3) / 4 : height; }

// An unknown format gives 0 through its pitch. A 5x5 DXT5 image is 32 bytes by 2 block rows, 64
// bytes.
uint32_t ImageSize(D3DFORMAT format, uint32_t width, uint32_t height) {
  return RowPitch(format, width) * RowCount(format, height);
}

}  // namespace winlin::pixels
