// D3DXFillTexture: every texel of every level from a function of the
// texel's centre (in texture coordinates) and the texel's size.
#include <d3dx9tex.h>

#include <new>

#include "pixels/formats.h"
#include "d3dx9/image/surface.h"

namespace winlin::image {
namespace {

// Computes each level separately from the function instead of filtering it down from the level
// above. A failure part way leaves the earlier levels already filled.
HRESULT FillLevels(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data, Failure* failure) {
  if (!texture || !function) return Fail(failure, D3DERR_INVALIDCALL, "no texture or no function");
  for (DWORD i = 0; i < texture->GetLevelCount(); ++i) {
    ComRef<IDirect3DSurface9> surface;
    if (HRESULT hr = texture->GetSurfaceLevel(i, &surface.p); FAILED(hr))
      return Fail(failure, hr, "cannot get texture level " + std::to_string(i));
    D3DSURFACE_DESC desc;
    surface.p->GetDesc(&desc);
    // Checked before the buffer is allocated and the function is called for this level.
    if (!pixels::FindFormat(desc.Format))
      return Fail(failure, D3DERR_INVALIDCALL, "the texture's format holds no colour texels");
    Colours colours;
    colours.width = desc.Width;
    colours.height = desc.Height;
    colours.pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    // In a level 4 texels wide, size.x is 0.25 and the centres lie at 0.125, 0.375, 0.625 and
    // 0.875.
    const D3DXVECTOR2 size(1.0f / desc.Width, 1.0f / desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x) {
        const D3DXVECTOR2 centre((x + 0.5f) * size.x, (y + 0.5f) * size.y);
        // Zeroed for each texel, so a component the function leaves alone comes out as 0 and not
        // as its neighbour's value.
        D3DXVECTOR4 value(0, 0, 0, 0);
        function(&value, &centre, &size, data);
        colours.at(x, y) = {value.x, value.y, value.z, value.w};
      }
    const RECT all = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (HRESULT hr = WriteSurfaceColours(surface.p, all, colours, nullptr, failure); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace
}  // namespace winlin::image

// The try block covers the whole function: an exception from a buffer allocation must not escape
// through a C interface, so it becomes a result code.
extern "C" HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData) try {
  winlin::image::Failure failure;
  const HRESULT hr = winlin::image::FillLevels(pTexture, pFunction, pData, &failure);
  if (FAILED(hr)) winlin::image::ReportFailure("D3DXFillTexture", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXFillTexture");
}
