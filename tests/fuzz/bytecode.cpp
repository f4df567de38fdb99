// Raw shader bytecode, as a program hands it over: the input's words into
// D3DXGetShaderSize, the semantics, the constant table walked and set,
// D3DXDisassembleShader, and Create*Shader on the layer's device. These
// calls take no size: like the platform's they read up to the end token, so
// the words are followed by end tokens farther than a comment or an
// instruction can skip.
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput || size < 4) return 0;
  constexpr size_t kLongestSkip = 0x7FFF + 16;  // a comment's length field, an instruction's
  std::vector<DWORD> tokens(size / 4 + kLongestSkip, 0x0000FFFF);
  std::memcpy(tokens.data(), data, size / 4 * 4);
  const DWORD* code = tokens.data();
  D3DXGetShaderVersion(code);
  D3DXGetShaderSize(code);
  D3DXSEMANTIC semantics[MAXD3DDECLLENGTH];
  UINT count = MAXD3DDECLLENGTH;
  D3DXGetShaderInputSemantics(code, semantics, &count);
  count = MAXD3DDECLLENGTH;
  D3DXGetShaderOutputSemantics(code, semantics, &count);

  IDirect3DDevice9* device = fuzz::Device();
  ID3DXConstantTable* table = nullptr;
  if (D3DXGetShaderConstantTable(code, &table) == D3D_OK && table) {
    D3DXCONSTANTTABLE_DESC desc;
    if (table->GetDesc(&desc) == D3D_OK) {
      const float values[64] = {1, 2, 3, 4};
      for (UINT i = 0; i < desc.Constants && i < 1024; ++i) {
        D3DXHANDLE h = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC c[4];
        UINT n = 4;
        table->GetConstantDesc(h, c, &n);
        table->GetConstantByName(nullptr, "x");
        table->GetConstantElement(h, 1);
        table->GetSamplerIndex(h);
        table->SetFloatArray(device, h, values, 16);
      }
    }
    table->SetDefaults(device);
  }
  fuzz::Release(table);
  ID3DXBuffer* text = nullptr;
  D3DXDisassembleShader(code, FALSE, nullptr, &text);
  fuzz::Release(text);
  fuzz::CreateShader(code);
  return 0;
}
