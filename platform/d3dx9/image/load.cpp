// D3DXGetImageInfo and D3DXLoadSurface: files and memory into surfaces,
// converted to the surface's format and scaled with the chosen filter.
#include <d3dx9tex.h>

#include <cstring>
#include <new>

#include "d3dx9/image/load.h"
#include "pixels/formats.h"
#include "d3dx9/image/resample.h"
#include "d3dx9/image/surface.h"
#include "win32/kernel/files.h"

namespace winlin::image {

// The whole file is read into memory even when infoOnly is set; the flag only makes ReadImage stop
// once `out->info` is filled. If the read yields no bytes, ReadImage refuses them as an empty
// file, so no size check is needed here.
HRESULT ReadImageFile(const char* name, bool infoOnly, Image* out, Failure* failure) {
  if (!name) return Fail(failure, D3DERR_INVALIDCALL, "no file name");
  std::string path;
  // Looking the file up first gives a missing file a different message from one that exists but
  // cannot be read. Both return the same error code.
  if (!winlin::ResolveExistingPath(name, &path)) return Fail(failure, D3DXERR_INVALIDDATA, "file not found");
  std::vector<uint8_t> bytes;
  if (!winlin::ReadWholeFile(name, &bytes)) return Fail(failure, D3DXERR_INVALIDDATA, "cannot read the file");
  return ReadImage(bytes.data(), bytes.size(), infoOnly, out, failure);
}

// The level must belong to `image`, because the format and the palette are taken from the image
// while the size and the bytes come from the level. On failure `out` may already have been
// resized, so callers must not use it then.
HRESULT LevelColours(const Image& image, const Level& level, Colours* out, Failure* failure) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and slip under the
  // limit.
  if (uint64_t{level.width} * level.height > kMaxColourTexels)
    return Fail(failure, E_OUTOFMEMORY,
                "a picture of " + std::to_string(level.width) + " x " + std::to_string(level.height) +
                    " texels is too large to convert");
  out->width = level.width;
  out->height = level.height;
  out->pixels.resize(static_cast<size_t>(level.width) * level.height);
  const D3DFORMAT f = image.info.Format;
  // The pitch passed is that of tightly packed rows, so a reader has to store its levels without
  // padding between them. An image without a palette passes null rather than a pointer to an empty
  // array.
  if (!pixels::DecodeImage(f, level.data.data(), pixels::RowPitch(f, level.width), level.width, level.height,
                           image.palette.empty() ? nullptr : image.palette.data(), out->pixels.data()))
    return Fail(failure, D3DERR_INVALIDCALL, "the image's format holds no colour texels");
  return S_OK;
}

// Last stage shared by the load functions below. `source` is taken by value because the colour key
// is applied to it in place; callers move their picture in to avoid a copy. Nothing is written to
// the surface until all the checks have passed.
HRESULT LoadColours(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect, Colours source,
                    DWORD filter, D3DCOLOR colorKey, Failure* failure) {
  if (!dest) return Fail(failure, D3DERR_INVALIDCALL, "no destination surface");
  // D3DX_DEFAULT has all its bits set, so it must be replaced before ValidFilter, which would
  // refuse its low byte of 255. The default also turns dithering on.
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  if (!ValidFilter(filter)) return Fail(failure, D3DERR_INVALIDCALL, "unknown filter " + std::to_string(filter));
  D3DSURFACE_DESC desc;
  if (HRESULT hr = dest->GetDesc(&desc); FAILED(hr)) return Fail(failure, hr, "cannot describe the surface");
  RECT r;
  if (FAILED(CheckRect(destRect, desc.Width, desc.Height, &r)))
    return Fail(failure, D3DERR_INVALIDCALL, "the destination rectangle is not inside the surface");
  // The key is compared with the unscaled texels. After filtering, keyed texels would be blended
  // with their neighbours and no longer equal the key.
  ApplyColorKey(&source, colorKey);
  Colours scaled =
      Resample(source, static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top), filter);
  // Dithering comes after scaling, since it adjusts the final texels to the precision of the
  // surface's format. The rectangle's corner is passed so that the pattern is fixed to the
  // surface: texel (5, 2) gets the same threshold whichever rectangle covers it.
  if (filter & D3DX_FILTER_DITHER) Dither(&scaled, desc.Format, static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top));
  return WriteSurfaceColours(dest, r, scaled, reinterpret_cast<pixels::Palette>(destPalette), failure);
}

// `out` must not be the same picture as `all`: its size and pixels are overwritten before the
// source texels are read.
HRESULT CropColours(const Colours& all, const RECT* rect, Colours* out, Failure* failure) {
  RECT r;
  if (FAILED(CheckRect(rect, all.width, all.height, &r)))
    return Fail(failure, D3DERR_INVALIDCALL, "the source rectangle is not inside the image");
  out->width = static_cast<uint32_t>(r.right - r.left);
  out->height = static_cast<uint32_t>(r.bottom - r.top);
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  // A rectangle from (2, 1) to (5, 3) gives a 3 x 2 picture whose texel (0, 0) is texel (2, 1) of
  // the source. Right and bottom are exclusive.
  for (uint32_t y = 0; y < out->height; ++y)
    for (uint32_t x = 0; x < out->width; ++x) out->at(x, y) = all.at(r.left + x, r.top + y);
  return S_OK;
}

namespace {

// Needs an image read with infoOnly false, because level 0 is used without checking that there is
// one. Only that level is loaded; further levels are ignored.
HRESULT LoadFromImage(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                      const Image& image, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey, Failure* failure) {
  Colours all, part;
  if (HRESULT hr = LevelColours(image, image.levels[0], &all, failure); FAILED(hr)) return hr;
  // Without a source rectangle the decoded picture is moved on whole, which saves the copy that
  // CropColours would make.
  if (!srcRect) return LoadColours(dest, destPalette, destRect, std::move(all), filter, colorKey, failure);
  if (HRESULT hr = CropColours(all, srcRect, &part, failure); FAILED(hr)) return hr;
  return LoadColours(dest, destPalette, destRect, std::move(part), filter, colorKey, failure);
}

}  // namespace

}  // namespace winlin::image

using winlin::image::Failure;
using winlin::image::Image;
using winlin::image::ReportFailure;

// The function-level try turns a failed allocation into an HRESULT, as a C++ exception must not
// leave a function with a C interface. The other entry points do the same.
extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) try {
  if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  // infoOnly is true, so no pixels are decoded. The caller's structure is written only on success
  // and keeps its old contents otherwise.
  if (HRESULT hr = winlin::image::ReadImageFile(pSrcFile, true, &image, &failure); FAILED(hr)) {
    ReportFailure("D3DXGetImageInfoFromFileA", pSrcFile, failure);
    return hr;
  }
  *pSrcInfo = image.info;
  return S_OK;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXGetImageInfoFromFileA");
}

// Same path as the file variant, but starting from the caller's bytes. There is no file name to
// report, so ReportFailure gets null.
extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize,
                                                           D3DXIMAGE_INFO* pSrcInfo) try {
  if (!pSrcData || !SrcDataSize || !pSrcInfo) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  if (HRESULT hr = winlin::image::ReadImage(static_cast<const uint8_t*>(pSrcData), SrcDataSize, true, &image, &failure);
      FAILED(hr)) {
    ReportFailure("D3DXGetImageInfoFromFileInMemory", nullptr, failure);
    return hr;
  }
  *pSrcInfo = image.info;
  return S_OK;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXGetImageInfoFromFileInMemory");
}

// Reads and decodes the image, then loads level 0 into the surface. Null or empty arguments return
// at once without a report; later failures are reported with the message left in `failure`.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 pDestSurface,
                                                          CONST PALETTEENTRY* pDestPalette, CONST RECT* pDestRect,
                                                          LPCVOID pSrcData, UINT SrcDataSize, CONST RECT* pSrcRect,
                                                          DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) try {
  if (!pDestSurface || !pSrcData || !SrcDataSize) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImage(static_cast<const uint8_t*>(pSrcData), SrcDataSize, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::LoadFromImage(pDestSurface, pDestPalette, pDestRect, image, pSrcRect, Filter, ColorKey, &failure);
  if (FAILED(hr)) {
    ReportFailure("D3DXLoadSurfaceFromFileInMemory", nullptr, failure);
    return hr;
  }
  // Filled in only after the surface has been written. It describes the whole image as stored, not
  // the source rectangle or the surface.
  if (pSrcInfo) *pSrcInfo = image.info;
  return S_OK;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXLoadSurfaceFromFileInMemory");
}

// Differs from the in-memory variant only in where the bytes come from and in naming the file when
// a failure is reported.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                                   CONST RECT* pDestRect, LPCSTR pSrcFile, CONST RECT* pSrcRect,
                                                   DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) try {
  if (!pDestSurface || !pSrcFile) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImageFile(pSrcFile, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::LoadFromImage(pDestSurface, pDestPalette, pDestRect, image, pSrcRect, Filter, ColorKey, &failure);
  if (FAILED(hr)) {
    ReportFailure("D3DXLoadSurfaceFromFileA", pSrcFile, failure);
    return hr;
  }
  if (pSrcInfo) *pSrcInfo = image.info;
  return S_OK;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXLoadSurfaceFromFileA");
}

// The source rectangle is required: it gives the size of the memory image.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                                    CONST RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat,
                                                    UINT SrcPitch, CONST PALETTEENTRY* pSrcPalette,
                                                    CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey) try {
  Failure failure;
  HRESULT hr = S_OK;
  // The order of these tests matters: the rectangle is dereferenced only once it is known not to
  // be null, and its sides are known to be positive before they are cast to unsigned. The first
  // test that fails sets the message.
  if (!pDestSurface || !pSrcMemory || !pSrcRect) {
    hr = winlin::image::Fail(&failure, D3DERR_INVALIDCALL, "no destination, source or source rectangle");
  } else if (!winlin::pixels::FindFormat(SrcFormat)) {
    hr = winlin::image::Fail(&failure, D3DERR_INVALIDCALL, "the source format holds no colour texels");
  } else if (pSrcRect->left < 0 || pSrcRect->top < 0 || pSrcRect->right <= pSrcRect->left ||
             pSrcRect->bottom <= pSrcRect->top) {
    hr = winlin::image::Fail(&failure, D3DERR_INVALIDCALL, "empty source rectangle");
  } else if (SrcPitch < winlin::pixels::RowPitch(SrcFormat, static_cast<uint32_t>(pSrcRect->right))) {
    // Rows are measured from the left edge of the memory image, so the pitch has to cover `right`
    // texels and not just the rectangle's width.
    hr = winlin::image::Fail(&failure, D3DERR_INVALIDCALL, "the source pitch is shorter than the rectangle's rows");
  }
  if (SUCCEEDED(hr)) {
    // Decode the image up to the rectangle's far corner, then crop it.
    const uint32_t width = static_cast<uint32_t>(pSrcRect->right), height = static_cast<uint32_t>(pSrcRect->bottom);
    // `pSrcMemory` points at texel (0, 0) of the image, not at the rectangle's corner. For a
    // rectangle from (2, 1) to (6, 3), 6 x 3 texels are decoded and the crop keeps 4 x 2 of them.
    winlin::image::Colours all, part;
    all.width = width;
    all.height = height;
    all.pixels.resize(static_cast<size_t>(width) * height);
    winlin::pixels::DecodeImage(SrcFormat, static_cast<const uint8_t*>(pSrcMemory), SrcPitch, width, height,
                                reinterpret_cast<winlin::pixels::Palette>(pSrcPalette), all.pixels.data());
    hr = winlin::image::CropColours(all, pSrcRect, &part, &failure);
    if (SUCCEEDED(hr))
      hr = winlin::image::LoadColours(pDestSurface, pDestPalette, pDestRect, std::move(part), Filter, ColorKey, &failure);
  }
  // The argument errors found above end up here too, so unlike in the file functions they are
  // reported.
  if (FAILED(hr)) ReportFailure("D3DXLoadSurfaceFromMemory", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXLoadSurfaceFromMemory");
}

// The source rectangle goes to ReadSurfaceColours together with the source palette, so no separate
// crop follows. What it returns then takes the same path through LoadColours as a decoded image.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                                     CONST RECT* pDestRect, LPDIRECT3DSURFACE9 pSrcSurface,
                                                     CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect,
                                                     DWORD Filter, D3DCOLOR ColorKey) try {
  Failure failure;
  HRESULT hr = S_OK;
  winlin::image::Colours source;
  if (!pDestSurface || !pSrcSurface)
    hr = winlin::image::Fail(&failure, D3DERR_INVALIDCALL, "no destination or source surface");
  else
    hr = winlin::image::ReadSurfaceColours(pSrcSurface, pSrcRect, reinterpret_cast<winlin::pixels::Palette>(pSrcPalette),
                                           &source, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::LoadColours(pDestSurface, pDestPalette, pDestRect, std::move(source), Filter, ColorKey, &failure);
  if (FAILED(hr)) ReportFailure("D3DXLoadSurfaceFromSurface", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXLoadSurfaceFromSurface");
}
