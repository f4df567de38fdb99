// The pieces of surface loading that texture creation shares.
#pragma once

#include <d3d9.h>

#include "d3dx9/image/image.h"

namespace winlin::image {

// Reads a file named the Windows way (backslashes, any case).
HRESULT ReadImageFile(const char* name, bool infoOnly, Image* out, Failure* failure);

// One level of a decoded image as colours (the first slice of a volume);
// E_OUTOFMEMORY for pictures of more than kMaxColourTexels.
HRESULT LevelColours(const Image& image, const Level& level, Colours* out, Failure* failure);

// The part of a picture inside `rect` (null: all of it).
HRESULT CropColours(const Colours& all, const RECT* rect, Colours* out, Failure* failure);

// Colour key, then scaling to the destination rectangle with the filter
// (D3DX_DEFAULT: triangle), then conversion into the surface.
HRESULT LoadColours(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect, Colours source,
                    DWORD filter, D3DCOLOR colorKey, Failure* failure);

}  // namespace winlin::image
