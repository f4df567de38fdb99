// ID3DXConstantTable over the "CTAB" block of compiled bytecode.
#pragma once

#include <d3dx9shader.h>

namespace winlin::hlsl {

// Reads the table of a token stream; D3DXERR_INVALIDDATA when it has none.
HRESULT CreateConstantTable(const DWORD* tokens, ID3DXConstantTable** out);

}  // namespace winlin::hlsl
