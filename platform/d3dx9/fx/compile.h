// The effect compiler: an effect source into an effect description (its
// parameters with their values, shaders compiled by the HLSL compiler,
// states resolved, state expressions turned into preshaders).
#pragma once

#include <d3dx9.h>

#include <set>
#include <string>

#include "d3dx9/fx/description.h"

namespace winlin::fx {

struct EffectSource {
  std::string text;
  std::string fileName;  // shown in messages; its folder is where "..." includes are looked for
  const D3DXMACRO* defines = nullptr;
  ID3DXInclude* include = nullptr;
  DWORD flags = 0;  // D3DXSHADER_*
  // Parameters the program keeps in registers itself (D3DXCreateEffectEx).
  std::set<std::string> skipConstants;
};

// False with the errors in `messages` ("file(line,col): error Xnnnn: text",
// one per line); on success `messages` holds the warnings.
bool CompileEffect(const EffectSource& source, EffectDesc* out, std::string* messages);

// The names of a list separated by ';' (D3DXCreateEffectEx's skipped
// constants).
std::set<std::string> SplitNames(const char* names);

}  // namespace winlin::fx
