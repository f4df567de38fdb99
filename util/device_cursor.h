// Turns a GDI cursor (or icon) into the hardware cursor of a device: its mask
// and colour bitmaps composed into a 32-bit image with alpha, optionally
// marked with a small pattern in the top-left corner.
#pragma once

#include <windows.h>
#include <d3d9.h>

// S_OK when the device accepted the cursor; otherwise E_FAIL (a GDI step
// failed) or the failing device call's code.
HRESULT BuildDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addWatermark);
