// .X files into meshes: D3DXLoadMeshFromXInMemory on the layer's device,
// then the mesh's buffers read back as a program would.
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  IDirect3DDevice9* device = fuzz::Device();
  ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *effects = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  const DWORD options = size && (data[size - 1] & 1) ? D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
  if (D3DXLoadMeshFromXInMemory(data, DWORD(size), options, device, &adjacency, &materials, &effects, &count,
                                &mesh) == D3D_OK) {
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    void* v = nullptr;
    if (mesh->LockVertexBuffer(D3DLOCK_READONLY, &v) == D3D_OK) {
      volatile uint8_t sum = 0;
      for (DWORD i = 0; i < vertices * stride; i += 16) sum = uint8_t(sum + static_cast<uint8_t*>(v)[i]);
      mesh->UnlockVertexBuffer();
    }
    if (materials && count) {
      auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
      for (DWORD i = 0; i < count; ++i)
        if (m[i].pTextureFilename) (void)std::strlen(m[i].pTextureFilename);
    }
    if (adjacency && faces) {
      std::vector<DWORD> out(size_t(faces) * 3);
      mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT,
                            static_cast<DWORD*>(adjacency->GetBufferPointer()), out.data(), nullptr, nullptr);
    }
    DWORD attributes = 0;
    mesh->GetAttributeTable(nullptr, &attributes);
  }
  fuzz::Release(mesh);
  fuzz::Release(adjacency);
  fuzz::Release(materials);
  fuzz::Release(effects);
  return 0;
}
