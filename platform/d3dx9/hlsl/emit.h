// The bytecode writer stage: places uniforms and literals in constant
// registers, checks the profile's limits, and encodes the allocated program
// (declarations, definitions, the constant table and the instructions)
// through the shader module's BytecodeWriter.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>
#include <d3dx9shader.h>

#include "d3dx9/hlsl/lower.h"
#include "d3dx9/hlsl/passes.h"

namespace winlin::hlsl {

struct EmitInput {
  Module* module = nullptr;
  const Profile* profile = nullptr;
  LowerResult* lowered = nullptr;  // program already allocated
  int tempsUsed = 0;
  SourceLoc entryLoc;
};

// The parameter type of values of a base type, in constant tables and in
// effects (structs and void: D3DXPT_VOID).
D3DXPARAMETER_TYPE ParameterType(Base b);

// Encodes the shader; false with errors in diags when it does not fit.
bool EmitShader(const EmitInput& in, std::vector<DWORD>* tokens, Diagnostics& diags);

}  // namespace winlin::hlsl
