// D3DXSaveSurfaceToFile and D3DXSaveTextureToFile: BMP (and DIB), TGA,
// PNG, JPG, PPM and PFM from the colours, DDS in the surface's own format
// with every level and face of a texture.
#include <d3dx9tex.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pixels/formats.h"
#include "d3dx9/image/surface.h"
#include "win32/kernel/com.h"
#include "win32/kernel/files.h"

namespace winlin::image {
namespace {

// Decides whether the picture is marked as having alpha. For plain formats the layout settles it,
// even if every texel is opaque; a format that is not in the table counts as having none.
bool HasAlpha(D3DFORMAT format, const Colours& colours) {
  const pixels::FormatInfo* info = pixels::FindFormat(format);
  if (!info) return false;
  // A block format is not judged by its bit counts but by its decoded texels, so a picture that
  // uses no transparency is saved as opaque.
  if (!pixels::IsBlockFormat(format)) return info->a.bits > 0;
  // Only the texels being saved are looked at: with a source rectangle, a transparent texel
  // outside it does not count. One alpha below 1 is enough.
  for (const pixels::Color& c : colours.pixels)
    if (c.a < 1.0f) return true;
  return false;
}

// Picks the writer by file format. DDS is not among the cases because both callers handle it
// before they turn anything into colours; if it came here it would be refused like any other
// unlisted format.
HRESULT EncodeColours(D3DXIMAGE_FILEFORMAT fileFormat, Picture picture, std::vector<uint8_t>* out, Failure* failure) {
  switch (fileFormat) {
    case D3DXIFF_BMP:
    case D3DXIFF_DIB:
      return WriteBmp(picture, out, failure);
    case D3DXIFF_TGA:
      return WriteTga(picture, out, failure);
    case D3DXIFF_PNG:
      return WritePng(picture, out, failure);
    case D3DXIFF_JPG:
      return WriteJpeg(picture, out, failure);
    // The PPM, PFM and HDR writers are called without a failure record or a result, so these cases
    // report success themselves.
    case D3DXIFF_PPM:
      WritePpm(picture, out);
      return S_OK;
    case D3DXIFF_PFM:
      WritePfm(picture, out);
      return S_OK;
    case D3DXIFF_HDR:
      WriteHdr(picture, out);
      return S_OK;
    default:
      return Fail(failure, D3DERR_INVALIDCALL, "cannot write image files of format " + std::to_string(fileFormat));
  }
}

// The surface (or its rectangle) as a one-level image in its own format.
HRESULT SurfaceImage(IDirect3DSurface9* surface, const RECT* rect, pixels::Palette palette, Image* out,
                     Failure* failure) {
  D3DSURFACE_DESC desc;
  Level whole;
  // The whole level is read even for a small rectangle; its description also supplies the size the
  // rectangle is checked against.
  if (HRESULT hr = ReadSurfaceLevel(surface, &whole, &desc, failure); FAILED(hr)) return hr;
  RECT r;
  if (FAILED(CheckRect(rect, desc.Width, desc.Height, &r)))
    return Fail(failure, D3DERR_INVALIDCALL, "the source rectangle is not inside the surface");
  const uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
  // Width and height are those of the rectangle, not of the surface; the two ones are depth and
  // level count.
  out->info = {w, h, 1, 1, desc.Format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
  // A checked rectangle as large as the surface can only start at 0, 0, so the bytes already read
  // are moved over and no copy is made.
  if (w == desc.Width && h == desc.Height) {
    out->levels.push_back(std::move(whole));
    return S_OK;
  }
  Level part;
  part.width = w;
  part.height = h;
  part.data.resize(pixels::ImageSize(desc.Format, w, h));
  // Blocks can be copied only if the rectangle starts on a block and ends on one or at the
  // surface's edge. From 8 to 24 in a 64-wide surface passes; so does 8 to 10 in a 10-wide one,
  // since the last block is taken whole there. From 2 to 10 starts inside a block and does not
  // pass.
  const bool aligned = !pixels::IsBlockFormat(desc.Format) || (r.left % 4 == 0 && r.top % 4 == 0 &&
                                                                (w % 4 == 0 || r.right == static_cast<LONG>(desc.Width)) &&
                                                                (h % 4 == 0 || r.bottom == static_cast<LONG>(desc.Height)));
  if (aligned) {  // whole texels or whole blocks: copied as they are
    const bool block = pixels::IsBlockFormat(desc.Format);
    // The bytes of one texel, or of one 4 x 4 block for block formats; x0 and y0 below count in
    // the same units.
    const uint32_t unit = pixels::FindFormat(desc.Format)->bytes;
    const uint32_t srcPitch = pixels::RowPitch(desc.Format, desc.Width), dstPitch = pixels::RowPitch(desc.Format, w);
    const uint32_t x0 = block ? static_cast<uint32_t>(r.left) / 4 : static_cast<uint32_t>(r.left);
    const uint32_t y0 = block ? static_cast<uint32_t>(r.top) / 4 : static_cast<uint32_t>(r.top);
    // Runs over rows of texels or rows of blocks. With 4 bytes a texel and a 64-wide surface the
    // source pitch is 256, so a rectangle at (8, 2) starts at byte 2 * 256 + 8 * 4 = 544.
    for (uint32_t y = 0; y < pixels::RowCount(desc.Format, h); ++y)
      std::memcpy(&part.data[y * dstPitch], &whole.data[(y0 + y) * srcPitch + x0 * unit], dstPitch);
  } else {  // a rectangle across blocks: compressed again
    Colours colours;
    // Decodes the surface afresh, with the palette, and cuts out the rectangle; the bytes in
    // `whole` are not used on this path.
    if (HRESULT hr = ReadSurfaceColours(surface, &r, palette, &colours, failure); FAILED(hr)) return hr;
    pixels::EncodeImage(desc.Format, colours.pixels.data(), w, h, palette, part.data.data(),
                        pixels::RowPitch(desc.Format, w));
  }
  out->levels.push_back(std::move(part));
  return S_OK;
}

HRESULT EncodeSurface(D3DXIMAGE_FILEFORMAT fileFormat, IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                      const RECT* rect, std::vector<uint8_t>* out, Failure* failure) {
  if (!surface) return Fail(failure, D3DERR_INVALIDCALL, "no source surface");
  // A reinterpretation of the caller's pointer, not a copy, so the palette must stay valid during
  // the call; null stays null.
  const auto pal = reinterpret_cast<pixels::Palette>(palette);
  // DDS keeps the surface's own bytes where it can, so it branches off before any decoding to
  // colours.
  if (fileFormat == D3DXIFF_DDS) {
    Image image;
    if (HRESULT hr = SurfaceImage(surface, rect, pal, &image, failure); FAILED(hr)) return hr;
    return WriteDds(image, out, failure);
  }
  Picture picture;
  if (HRESULT hr = ReadSurfaceColours(surface, rect, pal, &picture, failure); FAILED(hr)) return hr;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  // Needs both the format and the decoded colours, so it can be set only after the read above.
  picture.hasAlpha = HasAlpha(desc.Format, picture);
  return EncodeColours(fileFormat, std::move(picture), out, failure);
}

// Every level (and face) of a texture, for DDS.
HRESULT TextureImage(IDirect3DBaseTexture9* texture, Image* out, Failure* failure) {
  const D3DRESOURCETYPE type = texture->GetType();
  const DWORD levels = texture->GetLevelCount();
  D3DSURFACE_DESC desc = {};
  // Reads the levels from the largest down into one chain. The getter is a parameter so that 2-D
  // textures and cube faces share the loop. `desc` is overwritten at each level, and in the end
  // only its format is used, which is the same for all levels of a texture.
  auto readChain = [&](auto getSurface, std::vector<Level>* chain) -> HRESULT {
    for (DWORD i = 0; i < levels; ++i) {
      ComRef<IDirect3DSurface9> surface;
      if (HRESULT hr = getSurface(i, &surface.p); FAILED(hr)) return Fail(failure, hr, "cannot get a texture level");
      Level level;
      if (HRESULT hr = ReadSurfaceLevel(surface.p, &level, &desc, failure); FAILED(hr)) return hr;
      chain->push_back(std::move(level));
    }
    return S_OK;
  };
  if (type == D3DRTYPE_TEXTURE) {
    auto* t = static_cast<IDirect3DTexture9*>(texture);
    if (HRESULT hr = readChain([t](DWORD i, IDirect3DSurface9** s) { return t->GetSurfaceLevel(i, s); }, &out->levels);
        FAILED(hr))
      return hr;
  } else if (type == D3DRTYPE_CUBETEXTURE) {
    auto* t = static_cast<IDirect3DCubeTexture9*>(texture);
    // The faces are read in the order of D3DCUBEMAP_FACES, +X, -X, +Y, -Y, +Z, -Z, and are stored
    // in that order.
    for (int face = 0; face < 6; ++face) {
      std::vector<Level> chain;
      auto get = [t, face](DWORD i, IDirect3DSurface9** s) {
        return t->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, s);
      };
      if (HRESULT hr = readChain(get, &chain); FAILED(hr)) return hr;
      out->faces.push_back(std::move(chain));
    }
    // For a cube, `levels` repeats the first face, so the size can be taken from levels[0] below
    // for both kinds of texture.
    out->levels = out->faces[0];
  } else {
    return Fail(failure, D3DERR_INVALIDCALL, "only 2-D and cube textures can be saved");
  }
  // The size comes from the top level because `desc` now describes the last one read: for a 256 x
  // 256 texture with a full chain that would be 1 x 1.
  out->info = {out->levels[0].width, out->levels[0].height, 1, levels, desc.Format, type, D3DXIFF_DDS};
  return S_OK;
}

HRESULT EncodeTexture(D3DXIMAGE_FILEFORMAT fileFormat, IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette,
                      std::vector<uint8_t>* out, Failure* failure) {
  if (!texture) return Fail(failure, D3DERR_INVALIDCALL, "no source texture");
  if (fileFormat == D3DXIFF_DDS) {
    Image image;
    if (HRESULT hr = TextureImage(texture, &image, failure); FAILED(hr)) return hr;
    return WriteDds(image, out, failure);
  }
  // Colour files hold the top level (of the first face).
  ComRef<IDirect3DSurface9> top;
  // Stays in force when the texture is neither 2-D nor a cube, so a volume texture fails at the
  // check below.
  HRESULT hr = D3DERR_INVALIDCALL;
  if (texture->GetType() == D3DRTYPE_TEXTURE)
    hr = static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &top.p);
  else if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
    hr = static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &top.p);
  if (FAILED(hr)) return Fail(failure, hr, "cannot get the texture's top level");
  // From here on it is an ordinary surface save; the null rectangle means the whole level.
  return EncodeSurface(fileFormat, top.p, palette, nullptr, out, failure);
}

HRESULT WriteFile(const char* name, const std::vector<uint8_t>& bytes, Failure* failure) {
  const std::string path = winlin::ToPosixSeparators(name);
  // Opening with "wb" empties an existing file. The callers encode first and come here only on
  // success, so a picture that cannot be encoded leaves the old file as it was.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Fail(failure, D3DERR_INVALIDCALL, "cannot create the file");
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is tested first so that it runs whether or not the write succeeded. Its result matters
  // too, since buffered bytes may fail to reach the disk only at this point.
  if (std::fclose(f) != 0 || !ok) return Fail(failure, D3DERR_INVALIDCALL, "cannot write the whole file");
  return S_OK;
}

// Copies the bytes into a new D3DX buffer that the caller must release; *out is set only on
// success.
HRESULT ToBuffer(const std::vector<uint8_t>& bytes, LPD3DXBUFFER* out, Failure* failure) {
  LPD3DXBUFFER buffer = nullptr;
  if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes.size()), &buffer); FAILED(hr))
    return Fail(failure, hr, "out of memory for the file");
  std::memcpy(buffer->GetBufferPointer(), bytes.data(), bytes.size());
  *out = buffer;
  return S_OK;
}

}  // namespace
}  // namespace winlin::image

using winlin::image::Failure;
using winlin::image::ReportFailure;

extern "C" HRESULT WINAPI D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                                        LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                                        CONST RECT* pSrcRect) try {
  // Checked first, since the next line writes through the pointer. After that, every failure
  // leaves the caller with null.
  if (!ppDestBuf) return D3DERR_INVALIDCALL;
  *ppDestBuf = nullptr;
  Failure failure;
  std::vector<uint8_t> bytes;
  HRESULT hr = winlin::image::EncodeSurface(DestFormat, pSrcSurface, pSrcPalette, pSrcRect, &bytes, &failure);
  if (SUCCEEDED(hr)) hr = winlin::image::ToBuffer(bytes, ppDestBuf, &failure);
  // The one place where this call reports: the helpers only fill in `failure`. The name is null
  // because there is no file.
  if (FAILED(hr)) ReportFailure("D3DXSaveSurfaceToFileInMemory", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  // The handler covers the whole body, so a failed allocation in any helper becomes an HRESULT and
  // does not leave a C function as an exception.
  return winlin::image::OutOfMemory("D3DXSaveSurfaceToFileInMemory");
}

extern "C" HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                                 LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                                 CONST RECT* pSrcRect) try {
  if (!pDestFile) return D3DERR_INVALIDCALL;
  Failure failure;
  std::vector<uint8_t> bytes;
  HRESULT hr = winlin::image::EncodeSurface(DestFormat, pSrcSurface, pSrcPalette, pSrcRect, &bytes, &failure);
  // Encoding is finished in memory before the file is touched.
  if (SUCCEEDED(hr)) hr = winlin::image::WriteFile(pDestFile, bytes, &failure);
  if (FAILED(hr)) ReportFailure("D3DXSaveSurfaceToFileA", pDestFile, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXSaveSurfaceToFileA");
}

extern "C" HRESULT WINAPI D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                                        LPDIRECT3DBASETEXTURE9 pSrcTexture,
                                                        CONST PALETTEENTRY* pSrcPalette) try {
  if (!ppDestBuf) return D3DERR_INVALIDCALL;
  *ppDestBuf = nullptr;
  Failure failure;
  std::vector<uint8_t> bytes;
  // The same frame as the surface calls, with EncodeTexture in the middle: DDS takes every level
  // and face, other formats the top level only.
  HRESULT hr = winlin::image::EncodeTexture(DestFormat, pSrcTexture, pSrcPalette, &bytes, &failure);
  if (SUCCEEDED(hr)) hr = winlin::image::ToBuffer(bytes, ppDestBuf, &failure);
  if (FAILED(hr)) ReportFailure("D3DXSaveTextureToFileInMemory", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXSaveTextureToFileInMemory");
}

extern "C" HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                                 LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette) try {
  // Refused without a report, as in the other calls, because it comes before there is a failure to
  // describe.
  if (!pDestFile) return D3DERR_INVALIDCALL;
  Failure failure;
  std::vector<uint8_t> bytes;
  HRESULT hr = winlin::image::EncodeTexture(DestFormat, pSrcTexture, pSrcPalette, &bytes, &failure);
  if (SUCCEEDED(hr)) hr = winlin::image::WriteFile(pDestFile, bytes, &failure);
  if (FAILED(hr)) ReportFailure("D3DXSaveTextureToFileA", pDestFile, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXSaveTextureToFileA");
}
