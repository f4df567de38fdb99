// A Win32 / Direct3D 9 program of one's own, built against the layer with
// pkg-config:
//   g++ -std=c++20 hello.cpp $(pkg-config --cflags --libs winlin) -o hello
// (PKG_CONFIG_PATH=<build>/pkgconfig from a build tree, or the installed
// prefix's lib/pkgconfig after `cmake --install`).
// It opens a window, clears the back buffer to a colour, presents it and
// prints the colour that the window's client area shows.
#include <windows.h>
#include <d3d9.h>

#include <stdio.h>

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.lpszClassName = "hello";
  if (!RegisterClassA(&wc)) return 1;
  RECT rect = {0, 0, 64, 48};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExA(0, "hello", "hello", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                rect.right - rect.left, rect.bottom - rect.top, NULL, NULL, instance, NULL);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return 1;
  D3DPRESENT_PARAMETERS pp = {};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  IDirect3DDevice9* device = NULL;
  HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &device);
  if (FAILED(hr)) {
    printf("CreateDevice failed: 0x%08X\n", (unsigned)hr);
    d3d->Release();
    return 1;
  }
  device->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x80, 0xC0), 1.0f, 0);
  device->Present(NULL, NULL, NULL, NULL);

  HDC dc = GetDC(window);
  COLORREF shown = GetPixel(dc, 10, 10);
  ReleaseDC(window, dc);
  char text[160];
  wsprintfA(text, "hello from WinMain: \"%s\", the window shows %02X%02X%02X", commandLine, GetRValue(shown),
            GetGValue(shown), GetBValue(shown));
  puts(text);

  device->Release();
  d3d->Release();
  DestroyWindow(window);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
