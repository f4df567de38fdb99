// Shared pieces of the fuzz targets: one headless device for the whole run,
// an include handler that answers from memory (never from real files), and
// a reader that splits an input into a selector byte and the rest.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

// The layer on its headless backend, one device thread: the machine that
// fuzzes runs several targets at once.
inline void Environment() {
  setenv("WINLIN_BACKEND", "headless", 0);
  setenv("WINLIN_THREADS", "1", 0);
}

// A 64 x 64 windowed device, made once and kept for every input.
inline IDirect3DDevice9* Device() {
  static IDirect3DDevice9* device = [] {
    Environment();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) std::abort();
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x1000));
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* d = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d) != D3D_OK)
      std::abort();
    d3d->Release();
    return d;
  }();
  return device;
}

// #include answers: every name opens the same short text, an include of an
// include nests until the compiler's own depth limit. Nothing touches disk.
class MemoryInclude : public ID3DXInclude {
 public:
  explicit MemoryInclude(std::string text = "#define FUZZ_INCLUDED 1\nfloat4 fuzzIncluded;\n") : text_(std::move(text)) {}
  STDMETHOD(Open)(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    if (!name || !data || !bytes) return E_FAIL;
    if (std::strcmp(name, "missing.fxh") == 0) return E_FAIL;
    *data = text_.data();
    *bytes = UINT(text_.size());
    return S_OK;
  }
  STDMETHOD(Close)(LPCVOID) override { return S_OK; }

 private:
  std::string text_;
};

// Releases a COM object if there is one.
template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Create*Shader on the device for a token stream, by its version token.
inline void CreateShader(const DWORD* tokens) {
  IDirect3DDevice9* device = Device();
  if ((tokens[0] & 0xFFFF0000) == 0xFFFE0000) {
    IDirect3DVertexShader9* vs = nullptr;
    device->CreateVertexShader(tokens, &vs);
    Release(vs);
  } else {
    IDirect3DPixelShader9* ps = nullptr;
    device->CreatePixelShader(tokens, &ps);
    Release(ps);
  }
}

// Bounds shared by the targets: inputs larger than this are passed over (the
// formats' interesting structure fits well within it).
constexpr size_t kMaxInput = 1 << 20;

}  // namespace fuzz
