// Shader assembly: D3DXAssembleShader of the input (the validator skipped
// for inputs of odd length), then the tokens disassembled and given to
// Create*Shader.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  const DWORD flags = (size & 1) ? D3DXSHADER_SKIPVALIDATION : 0;
  fuzz::MemoryInclude include("def c90, 1, 2, 3, 4\n");
  ID3DXBuffer *shader = nullptr, *errors = nullptr;
  if (D3DXAssembleShader(reinterpret_cast<const char*>(data), UINT(size), nullptr, &include, flags, &shader,
                         &errors) == D3D_OK &&
      shader) {
    const DWORD* tokens = static_cast<const DWORD*>(shader->GetBufferPointer());
    ID3DXBuffer* text = nullptr;
    D3DXDisassembleShader(tokens, FALSE, nullptr, &text);
    fuzz::Release(text);
    fuzz::CreateShader(tokens);
  }
  fuzz::Release(shader);
  fuzz::Release(errors);
  return 0;
}
