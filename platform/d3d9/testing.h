// Hooks for tests of programs that run on the layer: situations a real
// machine produces (a fullscreen window losing the screen) forced on demand.
#pragma once

#include <d3d9.h>

namespace winlin::d3d9::testing {

// The device behaves as if its window lost the screen (lost) or got it back:
// Present and TestCooperativeLevel report D3DERR_DEVICELOST while lost, and
// D3DERR_DEVICENOTRESET afterwards until a Reset succeeds. False for an
// object that is not one of our devices.
bool SetScreenLost(IDirect3DDevice9* device, bool lost);

// The threads the device's rasterizer uses (1 for the reference device).
int RasterThreads(IDirect3DDevice9* device);

}  // namespace winlin::d3d9::testing
