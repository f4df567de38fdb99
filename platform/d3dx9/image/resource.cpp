// Images from the program's resources: an RCDATA resource holds any image
// file, a BITMAP resource a .bmp. The calls read the resource's bytes and
// go on as their FromFileInMemory forms do.
#include <d3dx9tex.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win32/kernel/codepage.h"
#include "win32/resources/resources.h"

namespace {

// The resource's bytes: RCDATA first, then BITMAP; null when neither is
// there. The module is the program's own: the layer keeps one set of
// resources.
const std::vector<uint8_t>* FindImageResource(LPCSTR name) {
  if (!name) return nullptr;
  // RCDATA wins when both kinds hold the same name, since BITMAP is asked only after RCDATA has
  // nothing. The result points at bytes the resource store keeps, so the callers only read through
  // it and free nothing.
  if (const std::vector<uint8_t>* bytes = winlin::resources::FindRcData(name)) return bytes;
  // A null from this second lookup goes straight back, and the callers turn it into
  // D3DXERR_INVALIDDATA.
  return winlin::resources::FindBitmapFile(name);
}

// A wide resource name as the narrow form the lookups take; a number
// (MAKEINTRESOURCE) passes as it is.
struct NarrowName {
  // The test comes before any conversion because a MAKEINTRESOURCE value is a small number in a
  // pointer's clothes, and reading it as a string would touch an invalid address. A null name
  // counts as not text, so it stays null and the narrow call it is passed to refuses it with
  // D3DERR_INVALIDCALL.
  explicit NarrowName(LPCWSTR name) : isText(name && !IS_INTRESOURCE(name)) {
    // For example, L"logo" is text and is stored as the UTF-8 string "logo", while
    // MAKEINTRESOURCEW(101) is the pointer value 101 and is kept as the same value in an LPCSTR.
    if (isText)
      text = winlin::WideToUtf8(name);
    else
      number = reinterpret_cast<LPCSTR>(name);
  }
  // For a text name the pointer leads into this object's own string, so it is good only while the
  // object lives. The wide calls below use a temporary inside the call's argument list; it lasts
  // until the whole call has returned. Keeping the pointer in a variable past that statement would
  // leave it dangling.
  LPCSTR get() const { return isText ? text.c_str() : number; }
  // Tells which of the two members below holds the name; it is set in the initialiser list because
  // the constructor body branches on it.
  bool isText;
  // The resource number, or null when the wide name was null; it also stays null for a text name,
  // where get() does not look at it.
  LPCSTR number = nullptr;
  // Owns the converted characters; empty when the name is a number or null.
  std::string text;
};

// The in-memory calls take their length as a UINT while a vector counts in size_t, so the
// narrowing is written once here.
UINT Size(const std::vector<uint8_t>& bytes) { return static_cast<UINT>(bytes.size()); }

}  // namespace

// The module parameter has no name because the lookup has no use for it.
extern "C" HRESULT WINAPI D3DXGetImageInfoFromResourceA(HMODULE, LPCSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo) {
  // The two errors are kept apart: a null name is a wrong call, D3DERR_INVALIDCALL, while a name
  // that finds no resource gives D3DXERR_INVALIDDATA.
  if (!pSrcResource) return D3DERR_INVALIDCALL;
  const std::vector<uint8_t>* bytes = FindImageResource(pSrcResource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  // pSrcInfo is handed on unchecked, so the in-memory call decides what a null one means.
  return D3DXGetImageInfoFromFileInMemory(bytes->data(), Size(*bytes), pSrcInfo);
}

// The wide form does no checks of its own: a null name reaches the narrow form as null and is
// refused there.
extern "C" HRESULT WINAPI D3DXGetImageInfoFromResourceW(HMODULE module, LPCWSTR pSrcResource,
                                                        D3DXIMAGE_INFO* pSrcInfo) {
  return D3DXGetImageInfoFromResourceA(module, NarrowName(pSrcResource).get(), pSrcInfo);
}

// Loads a resource into a surface that already exists; nothing is created here, so there is no
// output pointer to clear on failure.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromResourceA(LPDIRECT3DSURFACE9 pDestSurface,
                                                       CONST PALETTEENTRY* pDestPalette, CONST RECT* pDestRect,
                                                       HMODULE, LPCSTR pSrcResource, CONST RECT* pSrcRect,
                                                       DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
  // Only the surface and the name are checked here. The rectangles, palette, filter and colour key
  // pass through as given, for the in-memory call to judge.
  if (!pDestSurface || !pSrcResource) return D3DERR_INVALIDCALL;
  const std::vector<uint8_t>* bytes = FindImageResource(pSrcResource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  return D3DXLoadSurfaceFromFileInMemory(pDestSurface, pDestPalette, pDestRect, bytes->data(), Size(*bytes), pSrcRect,
                                         Filter, ColorKey, pSrcInfo);
}

// Converts the name and leaves the rest to the narrow form, so both forms return the same errors
// for the same faults.
extern "C" HRESULT WINAPI D3DXLoadSurfaceFromResourceW(LPDIRECT3DSURFACE9 pDestSurface,
                                                       CONST PALETTEENTRY* pDestPalette, CONST RECT* pDestRect,
                                                       HMODULE module, LPCWSTR pSrcResource, CONST RECT* pSrcRect,
                                                       DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
  return D3DXLoadSurfaceFromResourceA(pDestSurface, pDestPalette, pDestRect, module, NarrowName(pSrcResource).get(),
                                      pSrcRect, Filter, ColorKey, pSrcInfo);
}

// 2-D textures

extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE, LPCSTR pSrcResource,
                                                           UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                           D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                           DWORD MipFilter, D3DCOLOR ColorKey,
                                                           D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                           LPDIRECT3DTEXTURE9* ppTexture) {
  // Cleared before the other arguments are checked, so that a caller who ignores the result finds
  // null and not an old pointer, even when the device or the name was the thing missing.
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !pSrcResource || !ppTexture) return D3DERR_INVALIDCALL;
  // The lookup comes after the argument checks, so a null device is reported as D3DERR_INVALIDCALL
  // even if the resource does not exist either.
  const std::vector<uint8_t>* bytes = FindImageResource(pSrcResource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes->data(), Size(*bytes), Width, Height, MipLevels, Usage,
                                             Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
}

// ppTexture is not looked at here; the narrow form clears and checks it.
extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                           LPCWSTR pSrcResource, UINT Width, UINT Height,
                                                           UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                           D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                           LPDIRECT3DTEXTURE9* ppTexture) {
  return D3DXCreateTextureFromResourceExA(pDevice, module, NarrowName(pSrcResource).get(), Width, Height, MipLevels,
                                          Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                          ppTexture);
}

// The short form is the Ex form with its defaults: size, mip levels and both filters are
// D3DX_DEFAULT, usage is 0, the format is left to the file with D3DFMT_UNKNOWN, and the texture
// goes into the managed pool. The colour key of 0 turns keying off, and the two nulls mean that
// neither image info nor palette is wanted.
extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                         LPCSTR pSrcResource, LPDIRECT3DTEXTURE9* ppTexture) {
  return D3DXCreateTextureFromResourceExA(pDevice, module, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                          nullptr, ppTexture);
}

// Goes through the narrow short form, so the defaults are written in one place for both character
// widths.
extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                         LPCWSTR pSrcResource, LPDIRECT3DTEXTURE9* ppTexture) {
  return D3DXCreateTextureFromResourceA(pDevice, module, NarrowName(pSrcResource).get(), ppTexture);
}

// Cube textures

extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE,
                                                               LPCSTR pSrcResource, UINT Size, UINT MipLevels,
                                                               DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                               DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                               D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                               LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  // The same order as for 2-D textures: clear the output, check the arguments, then look for the
  // resource.
  if (ppCubeTexture) *ppCubeTexture = nullptr;
  if (!pDevice || !pSrcResource || !ppCubeTexture) return D3DERR_INVALIDCALL;
  const std::vector<uint8_t>* bytes = FindImageResource(pSrcResource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  // The parameter Size, the edge length of the cube, hides the helper of the same name. The
  // leading :: reaches past it to the function at file scope; without it the line would try to
  // call a UINT and not compile.
  return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, bytes->data(), ::Size(*bytes), Size, MipLevels, Usage,
                                                 Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                 ppCubeTexture);
}

// Here Size is only the edge length passed along, so no :: is needed.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                               LPCWSTR pSrcResource, UINT Size, UINT MipLevels,
                                                               DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                               DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                               D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                               LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  return D3DXCreateCubeTextureFromResourceExA(pDevice, module, NarrowName(pSrcResource).get(), Size, MipLevels, Usage,
                                              Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                              ppCubeTexture);
}

// One D3DX_DEFAULT fewer than for a 2-D texture, because a cube has a single edge length in place
// of width and height: the first is the size, the second the mip levels.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                             LPCSTR pSrcResource,
                                                             LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  return D3DXCreateCubeTextureFromResourceExA(pDevice, module, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                              nullptr, ppCubeTexture);
}

// The chain is wide short form, narrow short form, narrow Ex form; the resource is looked up only
// in the last.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                             LPCWSTR pSrcResource,
                                                             LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  return D3DXCreateCubeTextureFromResourceA(pDevice, module, NarrowName(pSrcResource).get(), ppCubeTexture);
}

// Volume textures

extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromResourceExA(
    LPDIRECT3DDEVICE9 pDevice, HMODULE, LPCSTR pSrcResource, UINT Width, UINT Height, UINT Depth, UINT MipLevels,
    DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  // The output is cleared first here as well, so each failure below leaves null behind.
  if (ppVolumeTexture) *ppVolumeTexture = nullptr;
  if (!pDevice || !pSrcResource || !ppVolumeTexture) return D3DERR_INVALIDCALL;
  const std::vector<uint8_t>* bytes = FindImageResource(pSrcResource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  // Depth stands between Height and MipLevels. All of these are UINT, so a swapped pair would
  // compile without complaint.
  return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, bytes->data(), Size(*bytes), Width, Height, Depth,
                                                   MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey,
                                                   pSrcInfo, pPalette, ppVolumeTexture);
}

// The converted name must outlive the whole creation call, which it does as a temporary of this
// one statement.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromResourceExW(
    LPDIRECT3DDEVICE9 pDevice, HMODULE module, LPCWSTR pSrcResource, UINT Width, UINT Height, UINT Depth,
    UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  return D3DXCreateVolumeTextureFromResourceExA(pDevice, module, NarrowName(pSrcResource).get(), Width, Height, Depth,
                                                MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo,
                                                pPalette, ppVolumeTexture);
}

// The four D3DX_DEFAULT values before the usage of 0 are width, height, depth and mip levels; the
// two after the pool are the filter and the mip filter.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                               LPCSTR pSrcResource,
                                                               LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  return D3DXCreateVolumeTextureFromResourceExA(pDevice, module, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}

// Only the name changes form; a null device or output pointer is caught by the narrow Ex form at
// the end of the chain.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE module,
                                                               LPCWSTR pSrcResource,
                                                               LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  return D3DXCreateVolumeTextureFromResourceA(pDevice, module, NarrowName(pSrcResource).get(), ppVolumeTexture);
}
