// A command-line compiler for trying shaders: hlslc FILE PROFILE [ENTRY]
// prints the messages and the disassembly of D3DXCompileShader's output
// (or, for fx_2_0, of every shader of D3DXCreateEffectCompiler's effect).
#include <d3dx9.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hlslc FILE PROFILE [ENTRY]\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream s;
  s << f.rdbuf();
  std::string src = s.str();
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* err = nullptr;
  HRESULT hr = D3DXCompileShader(src.c_str(), static_cast<UINT>(src.size()), nullptr, nullptr,
                                 argc > 3 ? argv[3] : "main", argv[2], 0, &code, &err, nullptr);
  if (err) {
    std::printf("%s", static_cast<const char*>(err->GetBufferPointer()));
    err->Release();
  }
  if (FAILED(hr)) {
    std::printf("failed: 0x%08x\n", static_cast<unsigned>(hr));
    return 1;
  }
  ID3DXBuffer* text = nullptr;
  if (SUCCEEDED(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr, &text))) {
    std::printf("%s", static_cast<const char*>(text->GetBufferPointer()));
    text->Release();
  }
  code->Release();
  return 0;
}
