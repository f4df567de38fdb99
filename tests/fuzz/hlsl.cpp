// HLSL: D3DXCompileShader of the input for the profile and entry point its
// first byte picks, then what a program does with the result: disassembly,
// the constant table, and Create*Shader on the layer's device.
#include "tests/fuzz/fuzz_support.h"

namespace {

// Borrows the buffer: the tokens point into it, so the caller releases it only after this returns.
void UseShader(ID3DXBuffer* shader) {
  const DWORD* tokens = static_cast<const DWORD*>(shader->GetBufferPointer());
  ID3DXBuffer* text = nullptr;
  D3DXDisassembleShader(tokens, FALSE, nullptr, &text);
  fuzz::Release(text);
  ID3DXConstantTable* table = nullptr;
  if (D3DXGetShaderConstantTable(tokens, &table) == D3D_OK && table) {
    D3DXCONSTANTTABLE_DESC desc;
    if (table->GetDesc(&desc) == D3D_OK) {
      // The cap bounds the time one input can take. n is set again for each constant because the
      // call takes the room in c through it and writes back a count.
      for (UINT i = 0; i < desc.Constants && i < 1024; ++i) {
        D3DXCONSTANT_DESC c[4];
        UINT n = 4;
        table->GetConstantDesc(table->GetConstant(nullptr, i), c, &n);
      }
    }
    table->SetDefaults(fuzz::Device());
  }
  fuzz::Release(table);
  fuzz::CreateShader(tokens);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput || size < 1) return 0;
  static const char* const kProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0",
                                          "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
  // The low three bits pick the profile and the next ones the entry point and flag: 0x2D gives
  // ps_2_a, "VS" and no optimization. Entry and profile may disagree on purpose of coverage.
  // make_seeds.cpp keeps an equal table, so a new order must be made in both.
  const char* profile = kProfiles[data[0] & 7];
  const char* entry = (data[0] & 8) ? "VS" : (data[0] & 16) ? "PS" : "main";
  const DWORD flags = (data[0] & 32) ? D3DXSHADER_SKIPOPTIMIZATION : 0;
  const D3DXMACRO defines[] = {{"FUZZ", "1"}, {nullptr, nullptr}};
  fuzz::MemoryInclude include;
  ID3DXBuffer *shader = nullptr, *errors = nullptr;
  ID3DXConstantTable* table = nullptr;
  if (D3DXCompileShader(reinterpret_cast<const char*>(data + 1), UINT(size - 1), defines, &include, entry, profile,
                        flags, &shader, &errors, &table) == D3D_OK &&
      shader)
    UseShader(shader);
  // Released whatever the result, since a failed compile can still leave messages in errors.
  fuzz::Release(shader);
  fuzz::Release(errors);
  fuzz::Release(table);
  return 0;
}
