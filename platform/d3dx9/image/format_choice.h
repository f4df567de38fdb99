// Picking the texture format the device supports that is nearest to the
// format a picture wants.
#pragma once

#include <d3d9.h>

#include <functional>

namespace winlin::image {

// Formats by how closely they keep the wanted format's channels: every
// channel kept with at least its bits first, fewer wasted bits next. The
// wanted format itself comes first. `supported` says whether the device
// takes a format.
D3DFORMAT NearestFormat(D3DFORMAT wanted, const std::function<bool(D3DFORMAT)>& supported);

}  // namespace winlin::image
