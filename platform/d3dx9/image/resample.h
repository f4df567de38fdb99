// Scaling pictures of colours with the D3DX filters, and the colour key.
#pragma once

#include "d3dx9/image/image.h"

namespace winlin::image {

// Whether the low byte of a D3DX filter value names a filter (none, point,
// linear, triangle or box).
bool ValidFilter(DWORD filter);

// Scales to width x height with the filter (a D3DX_FILTER_ value with its
// mirror and sRGB flags). Point takes the nearest texel, linear blends the
// four nearest, triangle and box average every source texel under the
// destination texel (so exact halving is a 2 x 2 box), each falling back
// to linear weights where the picture grows. Texels off an edge wrap
// around, or mirror with the mirror flags. With D3DX_FILTER_NONE nothing
// is scaled: the picture is cut or padded with transparent black.
Colours Resample(const Colours& source, uint32_t width, uint32_t height, DWORD filter);

// Scales a volume, its slices from the front, to width x height x depth:
// each slice as Resample does, then across the slices with the same
// filter's weights (mirrored at the ends with D3DX_FILTER_MIRROR_W). With
// D3DX_FILTER_NONE slices are cut or padded with transparent black.
std::vector<Colours> ResampleVolume(const std::vector<Colours>& slices, uint32_t width, uint32_t height,
                                    uint32_t depth, DWORD filter);

// Ordered (4 x 4 Bayer) dithering for a format with fewer than 8 bits in
// a channel: each texel is moved by less than half a step of that
// channel, so that the rounding of a smooth gradient spreads into a
// pattern instead of bands; colours exactly on a step are kept. (x, y) is
// where the picture starts in the surface, so patterns of neighbouring
// rectangles line up.
void Dither(Colours* picture, D3DFORMAT format, uint32_t x, uint32_t y);

// Texels equal to the key (as 8-bit A8R8G8B8) become transparent black; a
// key of 0 changes nothing.
void ApplyColorKey(Colours* picture, D3DCOLOR key);

}  // namespace winlin::image
