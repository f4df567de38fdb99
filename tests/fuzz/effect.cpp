// Effects: D3DXCreateEffect on the layer's device from source text (the
// whole input), or, when the first byte is 1, from a compiled effect binary
// (the rest of the input behind the binary's tag). A created effect is walked: parameters with
// their values and annotations, every technique validated, every pass of
// the first valid one begun and ended.
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

void Parameters(ID3DXEffect* effect, D3DXHANDLE parent, UINT count, int depth) {
  for (UINT i = 0; i < count && i < 1024; ++i) {
    D3DXHANDLE p = effect->GetParameter(parent, i);
    D3DXPARAMETER_DESC desc;
    if (!p || effect->GetParameterDesc(p, &desc) != D3D_OK) continue;
    if (desc.Bytes && desc.Bytes <= 65536) {
      std::vector<uint8_t> value(desc.Bytes);
      effect->GetValue(p, value.data(), desc.Bytes);
      effect->SetValue(p, value.data(), desc.Bytes);
    }
    for (UINT a = 0; a < desc.Annotations; ++a) {
      D3DXHANDLE h = effect->GetAnnotation(p, a);
      LPCSTR text = nullptr;
      if (h) effect->GetString(h, &text);
    }
    if (depth < 8 && desc.StructMembers) Parameters(effect, p, desc.StructMembers, depth + 1);
    if (depth < 8 && desc.Elements) effect->GetParameterElement(p, desc.Elements - 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput || size < 1) return 0;
  IDirect3DDevice9* device = fuzz::Device();
  std::vector<uint8_t> text;
  if (data[0] == 1) {
    const DWORD tag = 0xFEFF0901;
    text.resize(4);
    std::memcpy(text.data(), &tag, 4);
    text.insert(text.end(), data + 1, data + size);
  } else {
    text.assign(data, data + size);
  }
  fuzz::MemoryInclude include;
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  if (D3DXCreateEffect(device, text.data(), UINT(text.size()), nullptr, &include, 0, nullptr, &effect, &errors) ==
      D3D_OK) {
    D3DXEFFECT_DESC desc;
    if (effect->GetDesc(&desc) == D3D_OK) {
      Parameters(effect, nullptr, desc.Parameters, 0);
      for (UINT t = 0; t < desc.Techniques && t < 64; ++t) effect->ValidateTechnique(effect->GetTechnique(t));
    }
    D3DXHANDLE technique = nullptr;
    if (effect->FindNextValidTechnique(nullptr, &technique) == D3D_OK && technique &&
        effect->SetTechnique(technique) == D3D_OK) {
      UINT passes = 0;
      if (effect->Begin(&passes, 0) == D3D_OK) {
        for (UINT p = 0; p < passes && p < 64; ++p) {
          if (effect->BeginPass(p) == D3D_OK) effect->EndPass();
        }
        effect->End();
      }
    }
  }
  fuzz::Release(effect);
  fuzz::Release(errors);
  return 0;
}
