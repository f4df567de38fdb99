// Reading and writing the texels of a Direct3D surface through the public
// interfaces, with a system-memory copy where the surface cannot be locked
// (render targets and other default-pool surfaces).
#pragma once

#include <d3d9.h>

#include "d3dx9/com_ref.h"
#include "d3dx9/image/image.h"

namespace winlin::image {

template <typename T>
using ComRef = d3dx::ComRef<T>;

// A rectangle inside a surface; null stands for the whole surface.
HRESULT CheckRect(const RECT* rect, uint32_t width, uint32_t height, RECT* out);

// The texels of `rect` as colours.
HRESULT ReadSurfaceColours(IDirect3DSurface9* surface, const RECT* rect, pixels::Palette palette, Colours* out,
                           Failure* failure);
// The whole surface in its own format, rows tightly packed.
HRESULT ReadSurfaceLevel(IDirect3DSurface9* surface, Level* out, D3DSURFACE_DESC* desc, Failure* failure);

// Stores colours (exactly the rectangle's size) into `rect`; texels
// outside it keep their values.
HRESULT WriteSurfaceColours(IDirect3DSurface9* surface, const RECT& rect, const Colours& in, pixels::Palette palette,
                            Failure* failure);
// Stores a level of the surface's own format and size.
HRESULT WriteSurfaceLevel(IDirect3DSurface9* surface, const Level& level, Failure* failure);

// Sends a failure to the debugger output as "D3DX: <call>: <name>: <message>".
void ReportFailure(const char* call, const char* name, const Failure& failure);

// What an entry point answers when memory runs out (a huge image): the
// failure on the debugger output and E_OUTOFMEMORY.
HRESULT OutOfMemory(const char* call);

}  // namespace winlin::image
