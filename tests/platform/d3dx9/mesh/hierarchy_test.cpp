// D3DXLoadMeshHierarchyFromX with a program's allocator, the way programs of
// the era load animated models, and D3DXFrameDestroy / D3DXFrameFind.
#include <d3dx9.h>
#include <d3dx9anim.h>
#include <d3dx9xof.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_device.h"

namespace {

std::string FixturePath(const char* name) { return std::string(FIXTURES_DIR) + "/xfile/" + name; }

char* CopyName(LPCSTR name) {
  if (!name) return nullptr;
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

// An allocator as the SDK's samples write one: it copies the names and the
// materials and keeps its own reference to the mesh.
class Allocator : public ID3DXAllocateHierarchy {
 public:
  STDMETHOD(CreateFrame)(LPCSTR name, LPD3DXFRAME* out) override {
    auto* frame = new D3DXFRAME{};
    frame->Name = CopyName(name);
    *out = frame;
    ++frames;
    return S_OK;
  }
  STDMETHOD(CreateMeshContainer)(LPCSTR name, CONST D3DXMESHDATA* data, CONST D3DXMATERIAL* materials,
                                 CONST D3DXEFFECTINSTANCE* effects, DWORD count, CONST DWORD* adjacency,
                                 LPD3DXSKININFO skin, LPD3DXMESHCONTAINER* out) override {
    if (failContainers) return E_OUTOFMEMORY;
    EXPECT_EQ(data->Type, D3DXMESHTYPE_MESH);
    EXPECT_NE(effects, nullptr);
    EXPECT_EQ(skin, nullptr);
    auto* c = new D3DXMESHCONTAINER{};
    c->Name = CopyName(name);
    c->MeshData = *data;
    data->pMesh->AddRef();
    c->NumMaterials = count;
    c->pMaterials = new D3DXMATERIAL[count];
    std::memcpy(c->pMaterials, materials, count * sizeof(D3DXMATERIAL));
    for (DWORD i = 0; i < count; ++i) c->pMaterials[i].pTextureFilename = CopyName(materials[i].pTextureFilename);
    const DWORD faces = data->pMesh->GetNumFaces();
    c->pAdjacency = new DWORD[faces * 3];
    std::memcpy(c->pAdjacency, adjacency, faces * 3 * sizeof(DWORD));
    *out = c;
    ++containers;
    return S_OK;
  }
  STDMETHOD(DestroyFrame)(LPD3DXFRAME frame) override {
    delete[] frame->Name;
    delete frame;
    --frames;
    return S_OK;
  }
  STDMETHOD(DestroyMeshContainer)(LPD3DXMESHCONTAINER c) override {
    delete[] c->Name;
    for (DWORD i = 0; i < c->NumMaterials; ++i) delete[] c->pMaterials[i].pTextureFilename;
    delete[] c->pMaterials;
    delete[] c->pAdjacency;
    c->MeshData.pMesh->Release();
    delete c;
    --containers;
    return S_OK;
  }

  int frames = 0, containers = 0;
  bool failContainers = false;
};

std::vector<float> Positions(ID3DXMesh* mesh) {
  void* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  const DWORD stride = mesh->GetNumBytesPerVertex();
  std::vector<float> out;
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    const float* p = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) + v * stride);
    out.insert(out.end(), p, p + 3);
  }
  mesh->UnlockVertexBuffer();
  return out;
}

}  // namespace

// nested.x has one frame at the top: it is the root. Each frame keeps its own
// matrix and its meshes their own coordinates; a vertex's place in the world
// is the frame matrices combined child times parent.
TEST(LoadMeshHierarchyFromX, FramesAndMeshContainersThroughTheAllocator) {
  FakeDevice device;
  Allocator alloc;
  for (const char* file : {"nested.x", "nested_bin2.x", "nested_bzip2.x"}) {
    LPD3DXFRAME root = nullptr;
    ID3DXAnimationController* controller = reinterpret_cast<ID3DXAnimationController*>(1);
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath(file).c_str(), D3DXMESH_MANAGED, &device, &alloc, nullptr,
                                          &root, &controller),
              D3D_OK)
        << file;
    EXPECT_EQ(controller, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name, "Outer");
    EXPECT_EQ(root->pFrameSibling, nullptr);
    EXPECT_EQ(root->pMeshContainer, nullptr);
    EXPECT_FLOAT_EQ(root->TransformationMatrix._41, 10);
    LPD3DXFRAME inner = root->pFrameFirstChild;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(D3DXFrameFind(root, "Inner"), inner);
    EXPECT_EQ(D3DXFrameFind(root, "Outer"), root);
    EXPECT_EQ(D3DXFrameFind(root, "Elsewhere"), nullptr);
    EXPECT_FLOAT_EQ(inner->TransformationMatrix._11, 2);
    EXPECT_FLOAT_EQ(inner->TransformationMatrix._42, 5);
    LPD3DXMESHCONTAINER c = inner->pMeshContainer;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name, "Triangle");
    EXPECT_EQ(c->pNextMeshContainer, nullptr);
    EXPECT_EQ(Positions(c->MeshData.pMesh), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(c->MeshData.pMesh->GetOptions(), DWORD{D3DXMESH_MANAGED});
    ASSERT_EQ(c->NumMaterials, 1u);
    EXPECT_FLOAT_EQ(c->pMaterials[0].MatD3D.Diffuse.r, 0.5f);
    const D3DXMATRIX world = inner->TransformationMatrix * root->TransformationMatrix;
    D3DXVECTOR3 corner(1, 0, 0), placed;
    D3DXVec3TransformCoord(&placed, &corner, &world);
    EXPECT_EQ(placed, D3DXVECTOR3(12, 5, 0));
    EXPECT_EQ(alloc.frames, 2);
    EXPECT_EQ(alloc.containers, 1);
    EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
  }
  EXPECT_EQ(device.live, 0);
}

// scene.x has a frame and a mesh at the top: an unnamed root holds the mesh
// and the frame, in file order; a frame's meshes chain in file order too.
TEST(LoadMeshHierarchyFromX, SeveralTopLevelObjectsGetAnUnnamedRoot) {
  FakeDevice device;
  Allocator alloc;
  LPD3DXFRAME root = nullptr;
  ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath("scene.x").c_str(), D3DXMESH_SYSTEMMEM, &device, &alloc, nullptr,
                                        &root, nullptr),
            D3D_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Name, "");
  EXPECT_TRUE(D3DXMatrixIsIdentity(&root->TransformationMatrix));
  ASSERT_NE(root->pMeshContainer, nullptr);
  EXPECT_STREQ(root->pMeshContainer->Name, "Loose");
  ASSERT_NE(root->pFrameFirstChild, nullptr);
  EXPECT_STREQ(root->pFrameFirstChild->Name, "Root");
  LPD3DXFRAME child = D3DXFrameFind(root, "Child");
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->pMeshContainer, nullptr);
  EXPECT_STREQ(child->pMeshContainer->Name, "Quad");
  EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
  EXPECT_EQ(alloc.frames, 0);
  EXPECT_EQ(alloc.containers, 0);
  EXPECT_EQ(device.live, 0);
}

// A failure part-way gives nothing back and frees what was made.
TEST(LoadMeshHierarchyFromX, FailuresLeaveNothingBehind) {
  FakeDevice device;
  Allocator alloc;
  LPD3DXFRAME root = reinterpret_cast<LPD3DXFRAME>(1);
  const std::string broken =
      "xof 0303txt 0032\nFrame A { Frame B { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; } } }";
  EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(broken.data(), static_cast<DWORD>(broken.size()), D3DXMESH_SYSTEMMEM,
                                               &device, &alloc, nullptr, &root, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(alloc.frames, 0);

  alloc.failContainers = true;
  root = reinterpret_cast<LPD3DXFRAME>(1);
  EXPECT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath("nested.x").c_str(), D3DXMESH_SYSTEMMEM, &device, &alloc, nullptr,
                                        &root, nullptr),
            E_OUTOFMEMORY);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(alloc.frames, 0);
  EXPECT_EQ(device.live, 0);

  EXPECT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath("nested.x").c_str(), 0, &device, nullptr, nullptr, &root, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath("missing.x").c_str(), 0, &device, &alloc, nullptr, &root, nullptr),
            D3DXFERR_FILENOTFOUND);
  EXPECT_EQ(D3DXFrameDestroy(nullptr, &alloc), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFrameFind(nullptr, "A"), nullptr);
}
