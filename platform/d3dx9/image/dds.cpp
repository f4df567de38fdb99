// DirectDraw surface files: the 128-byte header, then every face's mip
// chain in the file's own pixel format (DXT1 to DXT5, RGB(A) by masks,
// luminance, alpha, and the float formats by their D3D format number).
#include <algorithm>
#include <cstring>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {
namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
// The four magic bytes, then a header of 124 bytes that counts its own size field but not the
// magic.
constexpr size_t kHeaderSize = 4 + 124;

constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                   kMipMapCount = 0x20000, kLinearSize = 0x80000, kDepth = 0x800000;
// Flags of the pixel format's own flags field, not of the header's, so kAlphaPixels can share the
// value 0x1 with kCaps.
constexpr uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xfc00, kCaps2Volume = 0x200000;

// Fields stand in file order, after the structure's own size field. ReadDds and WriteDds fill them
// by position, so reordering them would silently mix up the masks.
struct PixelFormat {
  uint32_t flags, fourCC, bits, r, g, b, a;
};

struct MaskFormat {
  uint32_t flags, bits, r, g, b, a;
  D3DFORMAT format;
};

// Serves both directions: FormatOf looks a row up by flags, bit count and masks, WriteDds by
// D3DFORMAT. No two rows share either key, so the order of rows does not matter; a new row has to
// keep it that way. For example, 16 bits with masks 0xf800, 0x07e0 and 0x001f give R5G6B5, while
// 0x7c00, 0x03e0 and 0x001f give X1R5G5B5.
const MaskFormat kMaskFormats[] = {
    {kRgb | kAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000, D3DFMT_A8R8G8B8},
    {kRgb, 32, 0xff0000, 0xff00, 0xff, 0, D3DFMT_X8R8G8B8},
    {kRgb | kAlphaPixels, 32, 0xff, 0xff00, 0xff0000, 0xff000000, D3DFMT_A8B8G8R8},
    {kRgb, 32, 0xff, 0xff00, 0xff0000, 0, D3DFMT_X8B8G8R8},
    {kRgb, 24, 0xff0000, 0xff00, 0xff, 0, D3DFMT_R8G8B8},
    {kRgb, 16, 0xf800, 0x07e0, 0x001f, 0, D3DFMT_R5G6B5},
    {kRgb, 16, 0x7c00, 0x03e0, 0x001f, 0, D3DFMT_X1R5G5B5},
    {kRgb | kAlphaPixels, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, D3DFMT_A1R5G5B5},
    {kRgb | kAlphaPixels, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, D3DFMT_A4R4G4B4},
    {kRgb, 16, 0x0f00, 0x00f0, 0x000f, 0, D3DFMT_X4R4G4B4},
    {kRgb, 8, 0xe0, 0x1c, 0x03, 0, D3DFMT_R3G3B2},
    {kRgb | kAlphaPixels, 16, 0xe0, 0x1c, 0x03, 0xff00, D3DFMT_A8R3G3B2},
    {kRgb | kAlphaPixels, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, D3DFMT_A2R10G10B10},
    {kRgb | kAlphaPixels, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000, D3DFMT_A2B10G10R10},
    {kRgb, 32, 0xffff, 0xffff0000, 0, 0, D3DFMT_G16R16},
    {kLuminance, 8, 0xff, 0, 0, 0, D3DFMT_L8},
    {kLuminance, 16, 0xffff, 0, 0, 0, D3DFMT_L16},
    {kLuminance | kAlphaPixels, 16, 0xff, 0, 0, 0xff00, D3DFMT_A8L8},
    {kLuminance | kAlphaPixels, 8, 0x0f, 0, 0, 0xf0, D3DFMT_A4L4},
    {kAlpha, 8, 0, 0, 0, 0xff, D3DFMT_A8},
};

// The block formats, whose four-character codes are their D3D numbers.
bool BlockFourCC(uint32_t fourCC) {
  return fourCC == MAKEFOURCC('D', 'X', 'T', '1') || fourCC == MAKEFOURCC('D', 'X', 'T', '2') ||
         fourCC == MAKEFOURCC('D', 'X', 'T', '3') || fourCC == MAKEFOURCC('D', 'X', 'T', '4') ||
         fourCC == MAKEFOURCC('D', 'X', 'T', '5');
}

// Formats carried in the four-character code as their D3D number. The code
// comes from the file: it is compared as a number and only becomes a
// D3DFORMAT once it is known to name one.
bool NumberedFormat(uint32_t fourCC) {
  // WriteDds asks the same question to decide between a code and masks, so a format added here
  // changes both reading and writing.
  switch (fourCC) {
    case D3DFMT_A16B16G16R16:
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
      return true;
    default:
      return false;
  }
}

std::string FourCCText(uint32_t fourCC) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(fourCC >> (8 * i));
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

// Tries the four-character code first and ignores the masks when that flag is set; otherwise
// searches kMaskFormats. *format is written only on success.
HRESULT FormatOf(const PixelFormat& pf, D3DFORMAT* format, Failure* failure) {
  if (pf.flags & kFourCC) {
    if (BlockFourCC(pf.fourCC) || NumberedFormat(pf.fourCC)) {
      *format = static_cast<D3DFORMAT>(pf.fourCC);
      return S_OK;
    }
    if (pf.fourCC == MAKEFOURCC('D', 'X', '1', '0'))
      return Fail(failure, D3DXERR_INVALIDDATA, "DDS files with the DX10 header are not Direct3D 9 files");
    return Fail(failure, D3DXERR_INVALIDDATA, "unsupported DDS four-character code '" + FourCCText(pf.fourCC) + "'");
  }
  // Unrelated flag bits are dropped and the rest has to match a row exactly. A 32-bit file with
  // the alpha flag therefore becomes A8R8G8B8 and one without it X8R8G8B8, whatever its alpha mask
  // field holds.
  const uint32_t kind = pf.flags & (kRgb | kLuminance | kAlpha | kAlphaPixels);
  for (const MaskFormat& m : kMaskFormats) {
    // Colour masks mean nothing in an alpha-only file, so they are not compared for the A8 row.
    const bool alphaOnly = m.flags == kAlpha;
    if (kind == m.flags && pf.bits == m.bits && (alphaOnly || (pf.r == m.r && pf.g == m.g && pf.b == m.b)) &&
        ((m.flags & (kAlphaPixels | kAlpha)) ? pf.a == m.a : true)) {
      *format = m.format;
      return S_OK;
    }
  }
  return Fail(failure, D3DXERR_INVALIDDATA, "unsupported DDS pixel format (" + std::to_string(pf.bits) + " bits)");
}

// The next mip size, which stops at 1 rather than reaching 0: 5, 2, 1, 1. The shorter side of a
// long texture stays at 1 while the other keeps shrinking.
uint32_t Half(uint32_t v) { return std::max(1u, v / 2); }

}  // namespace

// Checks the whole header before filling in out->info, then copies the levels out face by face
// without converting them. The level data is left unchecked when only the information is wanted.
HRESULT ReadDds(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  if (size < kHeaderSize || Le32(data) != kMagic) return Fail(failure, D3DXERR_INVALIDDATA, "truncated DDS header");
  // Header offsets below count from the size field, just past the magic, so height at 8 is byte 12
  // of the file.
  const uint8_t* h = data + 4;
  if (Le32(h) != 124) return Fail(failure, D3DXERR_INVALIDDATA, "bad DDS header size");
  const uint32_t flags = Le32(h + 4), height = Le32(h + 8), width = Le32(h + 12);
  const uint32_t depthField = Le32(h + 20), mipField = Le32(h + 24);
  // Seven 4-byte fields and eleven reserved ones come before the pixel format: 18 x 4 = 72. Its
  // own size field is skipped, hence the reads from offset 4.
  const uint8_t* pfp = h + 72;
  const PixelFormat pf = {Le32(pfp + 4), Le32(pfp + 8), Le32(pfp + 12), Le32(pfp + 16),
                          Le32(pfp + 20), Le32(pfp + 24), Le32(pfp + 28)};
  const uint32_t caps2 = Le32(h + 108);
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
    return Fail(failure, D3DXERR_INVALIDDATA, "bad DDS size " + std::to_string(width) + " x " + std::to_string(height));
  D3DFORMAT format;
  if (HRESULT hr = FormatOf(pf, &format, failure); FAILED(hr)) return hr;

  const bool cube = caps2 & kCaps2CubeMap;
  // A volume needs the capability bit, the depth flag and more than one slice; with a depth of 1
  // the file is read as a plain texture.
  const bool volume = (caps2 & kCaps2Volume) && (flags & kDepth) && depthField > 1;
  const uint32_t depth = volume ? depthField : 1;
  if (depth > kMaxDimension) return Fail(failure, D3DXERR_INVALIDDATA, "bad DDS depth " + std::to_string(depth));
  uint32_t maxLevels = 1;
  // Counts the halvings until all sides are 1. An 8 x 4 texture goes 8 x 4, 4 x 2, 2 x 1, 1 x 1,
  // so it may have 4 levels.
  for (uint32_t w = width, hgt = height, d = depth; w > 1 || hgt > 1 || d > 1; w = Half(w), hgt = Half(hgt), d = Half(d))
    ++maxLevels;
  // A count without its flag, or a count of zero, means just the top level.
  uint32_t levels = (flags & kMipMapCount) && mipField ? mipField : 1;
  if (levels > maxLevels)
    return Fail(failure, D3DXERR_INVALIDDATA,
                "DDS file claims " + std::to_string(levels) + " mip levels, more than its size allows");
  int faceCount = 1;
  if (cube) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
      return Fail(failure, D3DXERR_INVALIDDATA, "DDS cube map without all six faces");
    if (width != height) return Fail(failure, D3DXERR_INVALIDDATA, "DDS cube map with faces that are not square");
    faceCount = 6;
  }
  out->info = {width, height, depth, levels, format,
               cube ? D3DRTYPE_CUBETEXTURE : volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE, D3DXIFF_DDS};
  if (infoOnly) return S_OK;

  size_t offset = kHeaderSize;
  // A face's whole mip chain comes before the next face starts, with no padding between levels.
  for (int face = 0; face < faceCount; ++face) {
    std::vector<Level> chain;
    uint32_t w = width, hgt = height, d = depth;
    for (uint32_t level = 0; level < levels; ++level) {
      // Depth halves along with the other sides: a volume of 4 slices has 2 in its second level
      // and 1 in its third.
      const size_t bytes = static_cast<size_t>(pixels::ImageSize(format, w, hgt)) * d;
      // offset never passes size, because each level is checked before it is added, so the
      // subtraction cannot wrap as a sum of offset and bytes might.
      if (size - offset < bytes)
        return Fail(failure, D3DXERR_INVALIDDATA,
                    "truncated DDS data: level " + std::to_string(level) + (cube ? " of face " + std::to_string(face) : "") +
                        " needs " + std::to_string(bytes) + " bytes at offset " + std::to_string(offset) + ", the file has " +
                        std::to_string(size - offset));
      Level l;
      l.width = w;
      l.height = hgt;
      l.depth = d;
      l.data.assign(data + offset, data + offset + bytes);
      chain.push_back(std::move(l));
      offset += bytes;
      w = Half(w);
      hgt = Half(hgt);
      d = Half(d);
    }
    out->faces.push_back(std::move(chain));
  }
  // For a cube map the first face is held twice, as levels and as faces[0]. Other textures leave
  // faces empty.
  out->levels = out->faces[0];
  if (!cube) out->faces.clear();
  return S_OK;
}

// Settles the pixel format before touching *out, so a refused format leaves the buffer as it was.
// Level bytes are copied as they are, so image.info has to describe them correctly.
HRESULT WriteDds(const Image& image, std::vector<uint8_t>* out, Failure* failure) {
  const D3DFORMAT format = image.info.Format;
  const pixels::FormatInfo* info = pixels::FindFormat(format);
  if (!info || info->encoding == pixels::Encoding::kPalette)
    return Fail(failure, D3DERR_INVALIDCALL, "no DDS pixel format for this surface format");
  PixelFormat pf = {};
  // Block and numbered formats go out as a four-character code with all masks zero; the others
  // need a row in kMaskFormats.
  if (info->encoding == pixels::Encoding::kBlock || NumberedFormat(format)) {
    pf.flags = kFourCC;
    pf.fourCC = static_cast<uint32_t>(format);
  } else {
    const MaskFormat* mask = nullptr;
    for (const MaskFormat& m : kMaskFormats)
      if (m.format == format) mask = &m;
    if (!mask) return Fail(failure, D3DERR_INVALIDCALL, "no DDS pixel format for this surface format");
    pf = {mask->flags, 0, mask->bits, mask->r, mask->g, mask->b, mask->a};
  }
  const bool cube = image.info.ResourceType == D3DRTYPE_CUBETEXTURE;
  const bool volume = image.info.ResourceType == D3DRTYPE_VOLUMETEXTURE;
  // One count serves the whole file, so each face of a cube map needs a chain as long as
  // image.levels.
  const uint32_t levels = static_cast<uint32_t>(image.levels.size());
  uint32_t flags = kCaps | kHeight | kWidth | kPixelFormat;
  if (levels > 1) flags |= kMipMapCount;
  if (volume) flags |= kDepth;
  const bool block = info->encoding == pixels::Encoding::kBlock;
  flags |= block ? kLinearSize : kPitch;
  out->clear();
  PutLe32(out, kMagic);
  PutLe32(out, 124);
  PutLe32(out, flags);
  PutLe32(out, image.info.Height);
  PutLe32(out, image.info.Width);
  // The size of the whole top level for block formats, the bytes of one row for others, in line
  // with the flag set above. ReadDds does not use this field.
  PutLe32(out, block ? pixels::ImageSize(format, image.info.Width, image.info.Height)
                     : pixels::RowPitch(format, image.info.Width));
  PutLe32(out, volume ? image.info.Depth : 0);
  PutLe32(out, levels);
  // These reserved fields bring the pixel format to offset 72, where ReadDds looks for it; the
  // three zeros after the capabilities complete the 124 bytes.
  for (int i = 0; i < 11; ++i) PutLe32(out, 0);
  PutLe32(out, 32);
  PutLe32(out, pf.flags);
  PutLe32(out, pf.fourCC);
  PutLe32(out, pf.bits);
  PutLe32(out, pf.r);
  PutLe32(out, pf.g);
  PutLe32(out, pf.b);
  PutLe32(out, pf.a);
  uint32_t caps = kCapsTexture;
  if (levels > 1) caps |= kCapsComplex | kCapsMipMap;
  if (cube || volume) caps |= kCapsComplex;
  PutLe32(out, caps);
  PutLe32(out, cube ? kCaps2CubeMap | kCaps2AllFaces : volume ? kCaps2Volume : 0);
  for (int i = 0; i < 3; ++i) PutLe32(out, 0);
  // Cube maps are written from faces alone, since levels repeats the first face.
  if (cube) {
    for (const std::vector<Level>& face : image.faces)
      for (const Level& l : face) out->insert(out->end(), l.data.begin(), l.data.end());
  } else {
    for (const Level& l : image.levels) out->insert(out->end(), l.data.begin(), l.data.end());
  }
  return S_OK;
}

}  // namespace winlin::image
