// The compiler's driver: preprocess, parse, then for each requested entry
// point lower, optimise, legalise, allocate and write. Shared by the shader
// API (D3DXCompileShader) and by the effect compiler.
#pragma once

#include <d3dx9shader.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d3dx9/hlsl/ast.h"
#include "d3dx9/hlsl/diagnostics.h"
#include "d3dx9/hlsl/preprocessor.h"

namespace winlin::hlsl {

struct SourceRequest {
  std::string text;
  std::string fileName;  // shown in messages; its folder is where "..." includes are looked for
  std::vector<std::pair<std::string, std::string>> defines;
  ID3DXInclude* include = nullptr;
  DWORD flags = 0;  // D3DXSHADER_*
  bool effect = false;  // an fx_2_0 effect: later effect models' syntax is refused
};

// The parsed source of one compilation.
struct ParsedSource {
  Module module;
  Diagnostics diags;
  std::vector<Token> tokens;
  bool ok = false;
};

// Preprocesses and parses. `result->ok` is false when any error was reported.
void ParseSource(const SourceRequest& request, ParsedSource* result);

struct UniformArithmetic;

// Compiles one function for a profile. `args` binds leading uniform
// parameters (from `compile` in an effect). Errors go to diags. With
// `uniformCode` (an effect's shaders), arithmetic on uniforms only is taken
// out into it, unless the shader does not fit the profile that way.
bool CompileFunction(ParsedSource& source, Function* entry, const std::vector<Expr*>& args,
                     const std::string& profileName, DWORD flags, const SourceLoc& where, std::vector<DWORD>* tokens,
                     UniformArithmetic* uniformCode = nullptr);

// Finds the function by name (the one with a body, or the only one).
Function* FindEntryPoint(Module& module, const std::string& name);

// Copies a text into a new ID3DXBuffer (with a terminating zero).
HRESULT TextBuffer(const std::string& text, ID3DXBuffer** out);
HRESULT TokenBuffer(const std::vector<DWORD>& tokens, ID3DXBuffer** out);

// The D3DXMACRO list as name/definition pairs (null-terminated array).
std::vector<std::pair<std::string, std::string>> MacroList(const D3DXMACRO* defines);

}  // namespace winlin::hlsl
