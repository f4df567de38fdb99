// .X files into meshes: D3DXLoadMeshFromXInMemory on the layer's device,
// then the mesh's buffers read back as a program would; and the same file
// as a frame hierarchy with its skins and animation controller, played and
// skinned.
#include <d3dx9anim.h>

#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

// The least allocator: frames and containers that keep the mesh and skin.
class Allocator : public ID3DXAllocateHierarchy {
 public:
  // The braces zero the frame, so its sibling, child and container links start as null and a walk
  // can end on them.
  STDMETHOD(CreateFrame)(LPCSTR, LPD3DXFRAME* out) override {
    *out = new D3DXFRAME{};
    return S_OK;
  }
  // Copying MeshData copies only the pointer, so the container takes its own reference to the
  // mesh, and to the skin when there is one. DestroyMeshContainer gives both back.
  STDMETHOD(CreateMeshContainer)(LPCSTR, CONST D3DXMESHDATA* data, CONST D3DXMATERIAL*, CONST D3DXEFFECTINSTANCE*,
                                 DWORD, CONST DWORD*, LPD3DXSKININFO skin, LPD3DXMESHCONTAINER* out) override {
    auto* c = new D3DXMESHCONTAINER{};
    c->MeshData = *data;
    data->pMesh->AddRef();
    c->pSkinInfo = skin;
    if (skin) skin->AddRef();
    *out = c;
    return S_OK;
  }
  STDMETHOD(DestroyFrame)(LPD3DXFRAME frame) override {
    delete frame;
    return S_OK;
  }
  STDMETHOD(DestroyMeshContainer)(LPD3DXMESHCONTAINER c) override {
    c->MeshData.pMesh->Release();
    if (c->pSkinInfo) c->pSkinInfo->Release();
    delete c;
    return S_OK;
  }
};

// Each skinned container's vertices moved by identity bones.
void Skin(LPD3DXFRAME frame) {
  // Siblings are handled by the loop and children by recursion, so the stack grows with the depth
  // of the tree and not with its width. A null frame ends the walk.
  for (; frame; frame = frame->pFrameSibling) {
    for (LPD3DXMESHCONTAINER c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      ID3DXSkinInfo* skin = c->pSkinInfo;
      ID3DXMesh* mesh = c->MeshData.pMesh;
      if (!skin) continue;  // made from this mesh: the same vertices and format
      std::vector<D3DXMATRIX> bones(skin->GetNumBones());
      for (D3DXMATRIX& m : bones) D3DXMatrixIdentity(&m);
      // Widening the count first makes the product a size_t, not a 32-bit one.
      std::vector<uint8_t> out(size_t{mesh->GetNumVertices()} * mesh->GetNumBytesPerVertex());
      void* v = nullptr;
      if (mesh->LockVertexBuffer(D3DLOCK_READONLY, &v) == D3D_OK) {
        // Reads the locked vertices and writes to out, so the mesh itself stays unchanged and a
        // read-only lock is enough.
        skin->UpdateSkinnedMesh(bones.data(), nullptr, v, out.data());
        mesh->UnlockVertexBuffer();
      }
      DWORD most = 0;
      skin->GetMaxVertexInfluences(&most);
    }
    Skin(frame->pFrameFirstChild);
  }
}

void LoadHierarchy(const uint8_t* data, size_t size, IDirect3DDevice9* device) {
  Allocator alloc;
  LPD3DXFRAME root = nullptr;
  ID3DXAnimationController* controller = nullptr;
  if (D3DXLoadMeshHierarchyFromXInMemory(data, DWORD(size), D3DXMESH_MANAGED, device, &alloc, nullptr, &root,
                                         &controller) != D3D_OK)
    return;
  if (controller) {
    // One small step, then a jump far along the time line; the controller adds them up.
    controller->AdvanceTime(0.25, nullptr);
    controller->AdvanceTime(1e6, nullptr);
    controller->Release();
  }
  Skin(root);
  // Frames and containers came from alloc, so the same object has to delete them, after Skin is
  // done with the tree.
  D3DXFrameDestroy(root, &alloc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  IDirect3DDevice9* device = fuzz::Device();
  ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *effects = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  // The last byte is also part of the file: an odd one asks for 32-bit indices in system memory,
  // an even one, such as a final newline (10), for the managed pool. Testing size first keeps an
  // empty input from being read.
  const DWORD options = size && (data[size - 1] & 1) ? D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
  if (D3DXLoadMeshFromXInMemory(data, DWORD(size), options, device, &adjacency, &materials, &effects, &count,
                                &mesh) == D3D_OK) {
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    void* v = nullptr;
    if (mesh->LockVertexBuffer(D3DLOCK_READONLY, &v) == D3D_OK) {
      volatile uint8_t sum = 0;
      // Touches one byte in 16; volatile keeps the compiler from dropping the reads.
      for (DWORD i = 0; i < vertices * stride; i += 16) sum = uint8_t(sum + static_cast<uint8_t*>(v)[i]);
      mesh->UnlockVertexBuffer();
    }
    if (materials && count) {
      auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
      // strlen reads each name up to its terminator, which shows whether the whole string can be
      // read.
      for (DWORD i = 0; i < count; ++i)
        if (m[i].pTextureFilename) (void)std::strlen(m[i].pTextureFilename);
    }
    if (adjacency && faces) {
      // Adjacency has one entry per triangle edge, so 12 faces need 36.
      std::vector<DWORD> out(size_t(faces) * 3);
      mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT,
                            static_cast<DWORD*>(adjacency->GetBufferPointer()), out.data(), nullptr, nullptr);
    }
    DWORD attributes = 0;
    // With a null table the call only reports the number of entries.
    mesh->GetAttributeTable(nullptr, &attributes);
  }
  fuzz::Release(mesh);
  fuzz::Release(adjacency);
  fuzz::Release(materials);
  fuzz::Release(effects);
  // Runs even when the plain mesh load failed, so the hierarchy loader sees every input that gets
  // this far.
  LoadHierarchy(data, size, device);
  return 0;
}
