// .X files through the ID3DXFile API: the standard templates registered, the
// input registered as templates of its own (RegisterTemplates reads a whole
// file), then enumerated from memory, every object walked (names, ids,
// types, data, children, references).
#include <d3dx9xof.h>
#include <rmxftmpl.h>

#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

void Walk(ID3DXFileData* data, int depth) {
  char name[256];
  SIZE_T nameSize = sizeof name;
  data->GetName(name, &nameSize);
  GUID id, type;
  data->GetId(&id);
  data->GetType(&type);
  data->IsReference();
  SIZE_T bytes = 0;
  LPCVOID p = nullptr;
  if (data->Lock(&bytes, &p) == S_OK) {
    volatile uint8_t sum = 0;
    for (SIZE_T i = 0; i < bytes; i += 7) sum = uint8_t(sum + static_cast<const uint8_t*>(p)[i]);
    data->Unlock();
  }
  SIZE_T children = 0;
  if (depth > 64 || data->GetChildren(&children) != S_OK) return;
  for (SIZE_T i = 0; i < children && i < 4096; ++i) {
    ID3DXFileData* child = nullptr;
    if (data->GetChild(i, &child) == S_OK && child) {
      Walk(child, depth + 1);
      child->Release();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  ID3DXFile* file = nullptr;
  if (D3DXFileCreate(&file) != S_OK) return 0;
  file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  file->RegisterTemplates(data, size);
  D3DXF_FILELOADMEMORY memory = {data, size};
  ID3DXFileEnumObject* e = nullptr;
  if (file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &e) == S_OK) {
    SIZE_T count = 0;
    e->GetChildren(&count);
    for (SIZE_T i = 0; i < count && i < 4096; ++i) {
      ID3DXFileData* child = nullptr;
      if (e->GetChild(i, &child) == S_OK && child) {
        Walk(child, 0);
        child->Release();
      }
    }
    ID3DXFileData* named = nullptr;
    if (e->GetDataObjectByName("Mesh", &named) == S_OK) named->Release();
    // Templates of a file already parsed are registered on top.
    file->RegisterEnumTemplates(e);
    e->Release();
  }
  file->Release();
  return 0;
}
