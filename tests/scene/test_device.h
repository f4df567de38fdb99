// A real device of the layer on the headless backend for the program's tests:
// a hidden window, a windowed device with a back buffer of the given size
// and a depth buffer, and read-back of render targets.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace scenetest {

// Owns the window, the Direct3D object and the device, and so cannot be copied. The constructor
// reports no error; if it fails, d3d or device stays NULL, and a test should check device before
// it reads anything back.
class TestDevice {
 public:
  TestDevice(UINT width = 512, UINT height = 512) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "SceneTestWindow";
    // Registering the same class name again fails for a second TestDevice in the process. The
    // result is ignored because the class from the first registration still serves.
    RegisterClassA(&wc);
    // Width and height are the outer size here, so the client area is smaller. The back buffer
    // gets its size from the explicit fields below.
    window = CreateWindowExA(0, "SceneTestWindow", "test", WS_OVERLAPPEDWINDOW, 0, 0, (int)width, (int)height, NULL,
                             NULL, wc.hInstance, NULL);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == NULL) return;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // Copied before CreateDevice, which takes pp by pointer and may change it, so this keeps the
    // values as requested.
    presentParams = pp;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
  }
  ~TestDevice() {
    // Releases in reverse order of creation, so the window outlives the device that presents to
    // it.
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  // The pixels of a render-target surface, 0xAARRGGBB, top row first.
  std::vector<uint32_t> Read(IDirect3DSurface9* target, UINT* width = nullptr, UINT* height = nullptr) {
    std::vector<uint32_t> pixels;
    D3DSURFACE_DESC desc;
    if (target == NULL || FAILED(target->GetDesc(&desc))) return pixels;
    // A render target usually cannot be locked directly. GetRenderTargetData needs a system-memory
    // surface of the same size and format, which is then locked instead.
    IDirect3DSurface9* copy = NULL;
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  NULL)))
      return pixels;
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&lr, NULL, D3DLOCK_READONLY))) {
      pixels.resize((size_t)desc.Width * desc.Height);
      for (UINT y = 0; y < desc.Height; y++) {
        // Pitch may be larger than Width * 4, so each row is found by its byte offset. The cast
        // expects four bytes per pixel.
        const uint32_t* row = (const uint32_t*)((const BYTE*)lr.pBits + (size_t)y * lr.Pitch);
        for (UINT x = 0; x < desc.Width; x++) pixels[(size_t)y * desc.Width + x] = row[x];
      }
      copy->UnlockRect();
    }
    copy->Release();
    // Written even if the copy or the lock failed, in which case the pixels are empty; the earlier
    // returns leave the caller's values alone.
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
    return pixels;
  }
  std::vector<uint32_t> ReadBackBuffer(UINT* width = nullptr, UINT* height = nullptr) {
    IDirect3DSurface9* back = NULL;
    std::vector<uint32_t> pixels;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      pixels = Read(back, width, height);
      back->Release();
    }
    return pixels;
  }
  std::vector<uint32_t> ReadTexture(IDirect3DTexture9* texture, UINT* width = nullptr, UINT* height = nullptr) {
    IDirect3DSurface9* level = NULL;
    std::vector<uint32_t> pixels;
    // GetSurfaceLevel adds a reference, which is released after reading. The texture must have
    // been created as a render target for Read to work.
    if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, &level))) {
      pixels = Read(level, width, height);
      level->Release();
    }
    return pixels;
  }

  HWND window = NULL;
  IDirect3D9* d3d = NULL;
  IDirect3DDevice9* device = NULL;
  D3DPRESENT_PARAMETERS presentParams = {};
};

}  // namespace scenetest
