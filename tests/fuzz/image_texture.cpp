// Image files decoded into textures: D3DXCreateTextureFromFileInMemoryEx on
// the layer's device, with the format, the size and the filter chosen by the
// input's last byte, then the top level read back.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput || size < 1) return 0;
  IDirect3DDevice9* device = fuzz::Device();
  const uint8_t choice = data[size - 1];
  static const D3DFORMAT kFormats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_DXT1,
                                       D3DFMT_R5G6B5,  D3DFMT_A16B16G16R16F, D3DFMT_L8, D3DFMT_DXT5};
  const D3DFORMAT format = kFormats[choice & 7];
  const UINT side = (choice & 8) ? 16 : D3DX_DEFAULT;
  const DWORD filter = (choice & 16) ? D3DX_FILTER_POINT : D3DX_DEFAULT;
  const D3DCOLOR key = (choice & 32) ? 0xFF000000 : 0;
  D3DXIMAGE_INFO info;
  PALETTEENTRY palette[256];
  IDirect3DTexture9* texture = nullptr;
  if (D3DXCreateTextureFromFileInMemoryEx(device, data, UINT(size), side, side, D3DX_DEFAULT, 0, format,
                                          D3DPOOL_MANAGED, filter, D3DX_DEFAULT, key, &info, palette,
                                          &texture) == D3D_OK) {
    D3DLOCKED_RECT locked;
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK) texture->UnlockRect(0);
  }
  fuzz::Release(texture);
  return 0;
}
