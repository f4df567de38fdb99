// The displays the Direct3D object offers as adapters, and the window the
// device presents into. The only place that talks to the UI backend.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winlin::d3d9 {

struct DisplayInfo {
  std::string name;  // e.g. "\\\\.\\DISPLAY1"
  std::string description;
  UINT width = 1024;
  UINT height = 768;
  UINT refreshRate = 60;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  HMONITOR monitor = nullptr;
};

std::vector<DisplayInfo> QueryDisplays();

// Copies 32-bit X8R8G8B8 pixels into the window's client area, scaled to
// the client size when scale is set. False when the window is gone.
bool PresentToWindow(HWND window, const uint32_t* pixels, UINT width, UINT height, UINT pitch, bool scale);

// Whether the window is minimised (a fullscreen device then loses the screen).
bool WindowMinimized(HWND window);
bool WindowExists(HWND window);
// The window's client size; false when there is no such window.
bool WindowClientSize(HWND window, UINT* width, UINT* height);

// A fullscreen device's window covers its adapter's display (the back
// buffer is scaled to it when presented), as the platform sizes the focus
// window to the screen for a fullscreen device.
void CoverDisplay(HWND window, UINT adapter);

}  // namespace winlin::d3d9
