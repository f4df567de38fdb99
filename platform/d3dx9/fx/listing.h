// Listings: a compiled effect or shader as assembly text (fxc /Fc and
// /dumpbin, D3DXDisassembleEffect).
#pragma once

#include <windows.h>

#include <string>

#include "d3dx9/fx/description.h"

namespace winlin::fx {

// A shader's disassembly, its preshader (if it has one) first.
std::string ShaderListing(const DWORD* tokens, size_t count);

// The effect: parameters, techniques, passes with their states (and the
// programs of state values), and each shader's listing.
std::string EffectListing(const EffectDesc& desc);

}  // namespace winlin::fx
