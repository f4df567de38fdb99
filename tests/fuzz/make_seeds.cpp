// Seeds for the bytecode target: every assembly seed assembled (validated and
// not) and every HLSL seed compiled, their token streams written to OUTDIR.
// Usage: fuzz_make_seeds OUTDIR FILE...  (.asm files, and HLSL seeds whose
// first byte is the hlsl target's selector).
#include <d3dx9.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Write(const std::filesystem::path& out, ID3DXBuffer* b) {
  std::ofstream(out, std::ios::binary).write(static_cast<const char*>(b->GetBufferPointer()), b->GetBufferSize());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) return 2;
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  static const char* const kProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0",
                                          "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path src = argv[i];
    std::ifstream in(src, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ID3DXBuffer *shader = nullptr, *errors = nullptr;
    const std::string stem = src.stem().string();
    if (src.extension() == ".asm") {
      for (DWORD flags : {DWORD{0}, DWORD{D3DXSHADER_SKIPVALIDATION}}) {
        if (D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr, flags, &shader, &errors) == D3D_OK) {
          Write(dir / (stem + (flags ? "_raw" : "") + ".bin"), shader);
          ++written;
        }
        if (shader) shader->Release();
        if (errors) errors->Release();
        shader = errors = nullptr;
      }
    } else if (!text.empty()) {
      const uint8_t sel = uint8_t(text[0]);
      const char* entry = (sel & 8) ? "VS" : (sel & 16) ? "PS" : "main";
      if (D3DXCompileShader(text.data() + 1, UINT(text.size() - 1), nullptr, nullptr, entry, kProfiles[sel & 7], 0,
                            &shader, &errors, nullptr) == D3D_OK) {
        Write(dir / (stem + ".bin"), shader);
        ++written;
      }
      if (shader) shader->Release();
      if (errors) errors->Release();
    }
  }
  std::printf("%d bytecode seeds in %s\n", written, dir.c_str());
  return written ? 0 : 1;
}
