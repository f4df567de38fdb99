// What the Direct3D 9 device needs of the user interface: the displays and a
// way to show a finished image in a window's client area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace winlin {

struct DisplayDesc {
  int x, y, width, height, refreshRate;
  char name[64];
};

int GetDisplayCount();  // at least 1
bool GetDisplayDesc(int index, DisplayDesc* desc);
int GetDisplayOfWindow(HWND window);  // the display the window is mostly on

// Copies a 32-bit image (bytes B,G,R,X per pixel, rows `pitch` bytes apart,
// top row first) into the window's client area, scaled to fill it when the
// sizes differ; false if the window is gone. Thread-safe (the device may
// present from any thread).
bool PresentToWindow(HWND window, const void* pixels, int width, int height, int pitch);

// What the client area shows now, as 0x00RRGGBB values, top row first
// (tests, screenshots).
bool ReadWindowClient(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace winlin
