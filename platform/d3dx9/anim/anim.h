// Animation sets and controllers, and the animation of a .X file.
#pragma once

#include <d3dx9.h>
#include <d3dx9anim.h>

#include <string>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::d3dx {

HRESULT CreateController(UINT outputs, UINT sets, UINT tracks, UINT events, ID3DXAnimationController** out);

// A controller for the AnimationSets of `document` (S_OK with *out null
// when it has none): one keyframed set for each, in file order, at the
// file's AnimTicksPerSecond (4800 when absent); each Animation names its
// frame by a reference and gives AnimationKeys of rotation (0), scale (1),
// translation (2) or matrices (4, taken apart into the three). The frames
// of `root` with names are the outputs; the first set plays on track 0.
// D3DXERR_INVALIDDATA with `error` set for broken keys.
HRESULT LoadAnimation(const xfile::XDocument& document, D3DXFRAME* root, ID3DXAnimationController** out,
                      std::string* error);

}  // namespace winlin::d3dx
