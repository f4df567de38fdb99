// The effect compiler: an effect source into an effect description (its
// parameters with their values, shaders compiled by the HLSL compiler,
// states resolved, state expressions turned into preshaders).
#pragma once

#include <d3dx9.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d3dx9/fx/description.h"

namespace winlin::fx {

struct EffectSource {
  std::string text;
  std::string fileName;  // shown in messages; its folder is where "..." includes are looked for
  std::vector<std::pair<std::string, std::string>> defines;
  ID3DXInclude* include = nullptr;
  DWORD flags = 0;  // D3DXSHADER_*
  // Parameters the program keeps in registers itself (D3DXCreateEffectEx).
  std::set<std::string> skipConstants;
  // Parameters whose values are folded into the shaders as constants
  // (ID3DXEffectCompiler::SetLiteral): their words.
  std::map<std::string, std::vector<uint32_t>> literals;
};

// The D3DXMACRO list (terminated by a null name) as name/definition pairs.
std::vector<std::pair<std::string, std::string>> MacroPairs(const D3DXMACRO* defines);

// False with the errors in `messages` ("file(line,col): error Xnnnn: text",
// one per line); on success `messages` holds the warnings.
bool CompileEffect(const EffectSource& source, EffectDesc* out, std::string* messages);

// One function of an effect source compiled for a profile.
bool CompileEffectFunction(const EffectSource& source, const std::string& function, const std::string& profile,
                           std::vector<DWORD>* tokens, std::string* messages);

// The names of a list separated by ';' (D3DXCreateEffectEx's skipped
// constants).
std::set<std::string> SplitNames(const char* names);

}  // namespace winlin::fx
