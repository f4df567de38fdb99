// D3DXLoadMeshHierarchyFromX with a program's allocator, the way programs of
// the era load animated models, and D3DXFrameDestroy / D3DXFrameFind.
#include <d3dx9.h>
#include <d3dx9anim.h>
#include <d3dx9xof.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    auto* c = new D3DXMESHCONTAINER{};
    c->pSkinInfo = skin;  // the container's own reference
    if (skin) skin->AddRef();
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
    if (c->pSkinInfo) c->pSkinInfo->Release();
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
    EXPECT_EQ(c->pSkinInfo, nullptr);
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

namespace {

// The weights a skin gives a bone, by mesh vertex.
std::vector<std::pair<DWORD, float>> Influences(ID3DXSkinInfo* skin, DWORD bone) {
  const DWORD n = skin->GetNumBoneInfluences(bone);
  std::vector<DWORD> vertices(n);
  std::vector<float> weights(n);
  EXPECT_EQ(skin->GetBoneInfluence(bone, vertices.data(), weights.data()), D3D_OK);
  std::vector<std::pair<DWORD, float>> out;
  for (DWORD i = 0; i < n; ++i) out.push_back({vertices[i], weights[i]});
  return out;
}

struct Loaded {
  LPD3DXFRAME root = nullptr;
  ID3DXAnimationController* controller = nullptr;
};

}  // namespace

// skinned.x: the mesh container gets the skin of its SkinWeights, bone by
// bone in file order; a vertex split for its second normal keeps the
// weights of the file vertex it came from.
TEST(LoadMeshHierarchyFromX, SkinWeightsBecomeTheContainersSkinInfo) {
  FakeDevice device;
  Allocator alloc;
  for (const char* file : {"skinned.x", "skinned_bin.x"}) {
    SCOPED_TRACE(file);
    LPD3DXFRAME root = nullptr;
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath(file).c_str(), D3DXMESH_MANAGED, &device, &alloc, nullptr,
                                          &root, nullptr),
              D3D_OK);
    LPD3DXMESHCONTAINER c = root->pMeshContainer;
    ASSERT_NE(c, nullptr);
    ID3DXSkinInfo* skin = c->pSkinInfo;
    ASSERT_NE(skin, nullptr);
    ID3DXMesh* mesh = c->MeshData.pMesh;
    ASSERT_EQ(mesh->GetNumVertices(), 6u);  // vertices 0 and 2 once more, as 4 and 5
    ASSERT_EQ(skin->GetNumBones(), 2u);
    EXPECT_STREQ(skin->GetBoneName(0), "Bone1");
    EXPECT_STREQ(skin->GetBoneName(1), "Bone2");
    EXPECT_EQ(skin->GetBoneName(2), nullptr);
    EXPECT_FLOAT_EQ(skin->GetBoneOffsetMatrix(1)->_42, -2);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(2), nullptr);
    EXPECT_EQ(skin->GetFVF(), mesh->GetFVF());
    EXPECT_EQ(Influences(skin, 0),
              (std::vector<std::pair<DWORD, float>>{{0, 1.0f}, {4, 1.0f}, {1, 0.5f}, {2, 1.0f}, {5, 1.0f}}));
    EXPECT_EQ(Influences(skin, 1), (std::vector<std::pair<DWORD, float>>{{1, 0.5f}, {3, 1.0f}}));
    DWORD most = 0;
    EXPECT_EQ(skin->GetMaxVertexInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 2u);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(mesh->GetIndexBuffer(&indices), D3D_OK);
    EXPECT_EQ(skin->GetMaxFaceInfluences(indices, mesh->GetNumFaces(), &most), D3D_OK);
    EXPECT_EQ(most, 2u);
    indices->Release();
    DWORD index = 0;
    EXPECT_EQ(skin->FindBoneVertexInfluenceIndex(0, 2, &index), D3D_OK);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(skin->FindBoneVertexInfluenceIndex(1, 0, &index), D3DERR_INVALIDCALL);

    // Software skinning: Bone1 moves 10 along x, Bone2 5 along z.
    D3DXMATRIX bones[2];
    D3DXMatrixTranslation(&bones[0], 10, 0, 0);
    D3DXMatrixTranslation(&bones[1], 0, 0, 5);
    const DWORD stride = mesh->GetNumBytesPerVertex();
    void* source = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &source), D3D_OK);
    std::vector<uint8_t> moved(size_t{stride} * 6);
    EXPECT_EQ(skin->UpdateSkinnedMesh(bones, nullptr, source, moved.data()), D3D_OK);
    mesh->UnlockVertexBuffer();
    auto at = [&](DWORD v) { return *reinterpret_cast<const D3DXVECTOR3*>(moved.data() + v * stride); };
    EXPECT_EQ(at(0), D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(at(1), D3DXVECTOR3(6, 0, 2.5f));  // half of each
    EXPECT_EQ(at(3), D3DXVECTOR3(0, 1, 5));
    EXPECT_EQ(at(5), D3DXVECTOR3(11, 1, 0));
    // The normal (after the position) is turned, not moved.
    EXPECT_EQ(*reinterpret_cast<const D3DXVECTOR3*>(moved.data() + 4 * stride + 12), D3DXVECTOR3(0, 0, -1));

    // For the vertex blender: both faces need both bones, so one
    // combination of bones 0 and 1 and one weight per vertex (that of bone
    // 0; the device makes up the rest).
    ID3DXMesh* blended = nullptr;
    ID3DXBuffer *table = nullptr, *remap = nullptr;
    DWORD influences = 0, combinations = 0, faceRemap[2] = {9, 9};
    ASSERT_EQ(skin->ConvertToBlendedMesh(mesh, D3DXMESH_MANAGED, c->pAdjacency, nullptr, faceRemap, &remap,
                                         &influences, &combinations, &table, &blended),
              D3D_OK);
    EXPECT_EQ(influences, 2u);
    ASSERT_EQ(combinations, 1u);
    const auto* combination = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
    EXPECT_EQ(combination->FaceCount, 2u);
    EXPECT_EQ(combination->BoneId[0], 0u);
    EXPECT_EQ(combination->BoneId[1], 1u);
    EXPECT_EQ(blended->GetFVF(), DWORD{D3DFVF_XYZB1 | D3DFVF_NORMAL});
    EXPECT_EQ(faceRemap[0], 0u);
    EXPECT_EQ(faceRemap[1], 1u);
    const DWORD* from = static_cast<const DWORD*>(remap->GetBufferPointer());
    void* bv = nullptr;
    ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, &bv), D3D_OK);
    const DWORD blendedStride = blended->GetNumBytesPerVertex();
    EXPECT_EQ(blendedStride, stride + 4);
    for (DWORD v = 0; v < blended->GetNumVertices(); ++v) {
      const float weight = *reinterpret_cast<const float*>(static_cast<const uint8_t*>(bv) + v * blendedStride + 12);
      EXPECT_EQ(weight, from[v] == 1 ? 0.5f : from[v] == 3 ? 0.0f : 1.0f) << v;
    }
    blended->UnlockVertexBuffer();
    blended->Release();
    table->Release();
    remap->Release();

    // With a matrix palette of 2: each vertex its own weights and its bones'
    // places in the palette (a UBYTE4 after the weights).
    ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(mesh, D3DXMESH_MANAGED, 2, c->pAdjacency, nullptr, nullptr, &remap,
                                                &influences, &combinations, &table, &blended),
              D3D_OK);
    EXPECT_EQ(influences, 2u);  // vertex 1's two bones
    EXPECT_EQ(combinations, 1u);
    EXPECT_EQ(blended->GetFVF(), DWORD{D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL});
    from = static_cast<const DWORD*>(remap->GetBufferPointer());
    ASSERT_EQ(blended->LockVertexBuffer(D3DLOCK_READONLY, &bv), D3D_OK);
    for (DWORD v = 0; v < blended->GetNumVertices(); ++v) {
      const auto* vertex = static_cast<const uint8_t*>(bv) + v * blended->GetNumBytesPerVertex();
      const float weight = *reinterpret_cast<const float*>(vertex + 12);
      const uint8_t* places = vertex + 16;
      if (from[v] == 1) {
        EXPECT_EQ(weight, 0.5f);
        EXPECT_EQ(places[0], 0);
        EXPECT_EQ(places[1], 1);
      } else if (from[v] == 3) {
        EXPECT_EQ(weight, 1.0f);
        EXPECT_EQ(places[0], 1);  // bone 1 alone
      }
    }
    blended->UnlockVertexBuffer();
    blended->Release();
    table->Release();
    remap->Release();
    EXPECT_EQ(skin->ConvertToIndexedBlendedMesh(mesh, D3DXMESH_MANAGED, 1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, &combinations, &table, &blended),
              D3DERR_INVALIDCALL);  // a face needs two bones
    EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
  }
  EXPECT_EQ(device.live, 0);
}

// A skin made by the program: influences set and read back, remapped to a
// new vertex order, cloned, and its errors.
TEST(SkinInfo, CreatedSetRemappedAndCloned) {
  ID3DXSkinInfo* skin = nullptr;
  ASSERT_EQ(D3DXCreateSkinInfoFVF(3, D3DFVF_XYZ | D3DFVF_NORMAL, 2, &skin), D3D_OK);
  EXPECT_EQ(skin->GetFVF(), DWORD{D3DFVF_XYZ | D3DFVF_NORMAL});
  EXPECT_EQ(skin->GetNumBones(), 2u);
  EXPECT_EQ(skin->GetBoneName(0), nullptr);
  EXPECT_EQ(*skin->GetBoneOffsetMatrix(0), D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  const DWORD vertices[] = {0, 2};
  const float weights[] = {0.25f, 0.75f};
  EXPECT_EQ(skin->SetBoneInfluence(1, 2, vertices, weights), D3D_OK);
  EXPECT_EQ(skin->SetBoneInfluence(2, 2, vertices, weights), D3DERR_INVALIDCALL);
  const DWORD outside[] = {3};
  EXPECT_EQ(skin->SetBoneInfluence(0, 1, outside, weights), D3DERR_INVALIDCALL);
  EXPECT_EQ(skin->SetBoneVertexInfluence(1, 1, 0.5f), D3D_OK);
  float w = 0;
  DWORD v = 0;
  EXPECT_EQ(skin->GetBoneVertexInfluence(1, 1, &w, &v), D3D_OK);
  EXPECT_EQ(w, 0.5f);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(skin->SetBoneName(0, "Arm"), D3D_OK);
  EXPECT_STREQ(skin->GetBoneName(0), "Arm");

  // New vertex n is old vertex remap[n]: old 2 is now 0, old 0 is 1 and 2.
  DWORD remap[] = {2, 0, 0};
  ID3DXSkinInfo* copy = nullptr;
  ASSERT_EQ(skin->Clone(&copy), D3D_OK);
  EXPECT_EQ(skin->Remap(3, remap), D3D_OK);
  EXPECT_EQ(Influences(skin, 1), (std::vector<std::pair<DWORD, float>>{{1, 0.25f}, {2, 0.25f}, {0, 0.5f}}));
  EXPECT_EQ(Influences(copy, 1), (std::vector<std::pair<DWORD, float>>{{0, 0.25f}, {2, 0.5f}}));
  EXPECT_STREQ(copy->GetBoneName(0), "Arm");
  DWORD bad[] = {7};
  EXPECT_EQ(skin->Remap(1, bad), D3DERR_INVALIDCALL);
  ID3DXMesh* blended = reinterpret_cast<ID3DXMesh*>(1);
  DWORD combinations = 0;
  ID3DXBuffer* table = nullptr;
  EXPECT_EQ(skin->ConvertToBlendedMesh(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &combinations, &table,
                                       &blended),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(blended, nullptr);
  copy->Release();
  EXPECT_EQ(skin->Release(), 0u);
  EXPECT_EQ(D3DXCreateSkinInfo(3, nullptr, 1, &skin), D3DERR_INVALIDCALL);
}

namespace {

// The translation and the first two rows of a frame's matrix.
void ExpectPose(const D3DXFRAME* frame, D3DXVECTOR3 translation, float xx, float yy, float yz) {
  SCOPED_TRACE(frame->Name);
  const D3DXMATRIX& m = frame->TransformationMatrix;
  EXPECT_NEAR(m._41, translation.x, 1e-5f);
  EXPECT_NEAR(m._42, translation.y, 1e-5f);
  EXPECT_NEAR(m._43, translation.z, 1e-5f);
  EXPECT_NEAR(m._11, xx, 1e-5f);
  EXPECT_NEAR(m._22, yy, 1e-5f);
  EXPECT_NEAR(m._23, yz, 1e-5f);
}

}  // namespace

// skinned.x's two animation sets on the controller the loader makes: the
// first plays on track 0 and moves the named frames as time advances,
// looping; sets change and blend on tracks.
TEST(LoadMeshHierarchyFromX, AnimationSetsPlayOnTheController) {
  FakeDevice device;
  Allocator alloc;
  for (const char* file : {"skinned.x", "skinned_bin.x"}) {
    SCOPED_TRACE(file);
    LPD3DXFRAME root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(FixturePath(file).c_str(), D3DXMESH_MANAGED, &device, &alloc, nullptr,
                                          &root, &controller),
              D3D_OK);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetNumAnimationSets(), 2u);
    EXPECT_EQ(controller->GetMaxNumAnimationOutputs(), 3u);  // Root, Bone1, Bone2
    ID3DXAnimationSet* walk = nullptr;
    ASSERT_EQ(controller->GetTrackAnimationSet(0, &walk), D3D_OK);
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->GetName(), "Walk");
    EXPECT_DOUBLE_EQ(walk->GetPeriod(), 2.0);  // 200 ticks at 100 a second
    EXPECT_DOUBLE_EQ(walk->GetPeriodicPosition(2.5), 0.5);
    ID3DXKeyframedAnimationSet* keyframed = nullptr;
    ASSERT_EQ(walk->QueryInterface(IID_ID3DXKeyframedAnimationSet, reinterpret_cast<void**>(&keyframed)), D3D_OK);
    EXPECT_DOUBLE_EQ(keyframed->GetSourceTicksPerSecond(), 100);
    UINT bone1 = 0;
    ASSERT_EQ(keyframed->GetAnimationIndexByName("Bone1", &bone1), D3D_OK);
    ASSERT_EQ(keyframed->GetNumRotationKeys(bone1), 2u);
    D3DXKEY_QUATERNION turn;
    ASSERT_EQ(keyframed->GetRotationKey(bone1, 1, &turn), D3D_OK);
    EXPECT_FLOAT_EQ(turn.Time, 100);
    EXPECT_FLOAT_EQ(turn.Value.x, 0.7071068f);  // written w first
    EXPECT_FLOAT_EQ(turn.Value.w, 0.7071068f);
    UINT bone2 = 0;
    ASSERT_EQ(keyframed->GetAnimationIndexByName("Bone2", &bone2), D3D_OK);
    EXPECT_EQ(keyframed->GetNumScaleKeys(bone2), 2u);  // from the matrix keys
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    ASSERT_EQ(keyframed->GetSRT(1.5, bone2, &s, &r, &t), D3D_OK);
    EXPECT_NEAR(s.x, 1.75f, 1e-5f);
    EXPECT_NEAR(t.x, 3.0f, 1e-5f);
    EXPECT_EQ(keyframed->GetSRT(0, 9, &s, &r, &t), D3DERR_INVALIDCALL);
    keyframed->Release();

    // Half a second in: Bone1 an eighth turn and at 2; Bone2 1.25 times its
    // size and 1 along x; Root has no animation and keeps its matrix.
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    const LPD3DXFRAME b1 = D3DXFrameFind(root, "Bone1"), b2 = D3DXFrameFind(root, "Bone2");
    const float c45 = std::cos(D3DX_PI / 4), s45 = std::sin(D3DX_PI / 4);
    ExpectPose(b1, D3DXVECTOR3(0, 2, 0), 1, c45, s45);
    ExpectPose(b2, D3DXVECTOR3(1, 0, 0), 1.25f, 1.25f, 0);
    ExpectPose(root, D3DXVECTOR3(0, 0, 0), 1, 1, 0);
    EXPECT_DOUBLE_EQ(controller->GetTime(), 0.5);
    // Two seconds later the set has looped back to the same place.
    ASSERT_EQ(controller->AdvanceTime(2.0, nullptr), D3D_OK);
    ExpectPose(b1, D3DXVECTOR3(0, 2, 0), 1, c45, s45);

    // Idle on track 1 as well, both of weight 1: Bone1 halfway between.
    ID3DXAnimationSet* idle = nullptr;
    ASSERT_EQ(controller->GetAnimationSetByName("Idle", &idle), D3D_OK);
    ASSERT_EQ(controller->SetTrackAnimationSet(1, idle), D3D_OK);
    ASSERT_EQ(controller->SetTrackPosition(0, 1.0), D3D_OK);
    ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
    const D3DXMATRIX& m1 = b1->TransformationMatrix;
    EXPECT_NEAR(m1._42, 1.5f, 1e-5f);  // 3 and 0
    EXPECT_NEAR(m1._11, 1.5f, 1e-5f);  // 1 and 2
    // Track 0 off: Idle alone.
    ASSERT_EQ(controller->SetTrackEnable(0, FALSE), D3D_OK);
    ASSERT_EQ(controller->AdvanceTime(0, nullptr), D3D_OK);
    ExpectPose(b1, D3DXVECTOR3(0, 0, 0), 2, 2, 0);
    D3DXTRACK_DESC desc;
    ASSERT_EQ(controller->GetTrackDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Enable, FALSE);
    EXPECT_DOUBLE_EQ(desc.Position, 1.0);
    EXPECT_EQ(controller->GetTrackDesc(2, &desc), D3DERR_INVALIDCALL);
    idle->Release();
    walk->Release();
    EXPECT_EQ(controller->Release(), 0u);
    EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
  }
  EXPECT_EQ(device.live, 0);
}

namespace {

class CountingHandler : public ID3DXAnimationCallbackHandler {
 public:
  STDMETHOD(HandleCallback)(UINT track, LPVOID data) override {
    calls.push_back({track, static_cast<int>(reinterpret_cast<intptr_t>(data))});
    return S_OK;
  }
  std::vector<std::pair<UINT, int>> calls;
};

}  // namespace

// A program's own set and output: keys registered, played once or looped,
// callback keys called as the track passes them, and events keyed on the
// global time.
TEST(AnimationController, KeyframedSetsOutputsCallbacksAndEvents) {
  const D3DXKEY_CALLBACK callbacks[] = {{10, reinterpret_cast<void*>(intptr_t{1})},
                                        {30, reinterpret_cast<void*>(intptr_t{2})}};
  ID3DXKeyframedAnimationSet* set = nullptr;
  ASSERT_EQ(D3DXCreateKeyframedAnimationSet("Slide", 10, D3DXPLAY_ONCE, 1, 2, callbacks, &set), D3D_OK);
  const D3DXKEY_VECTOR3 moves[] = {{40, D3DXVECTOR3(4, 0, 0)}, {0, D3DXVECTOR3(0, 0, 0)}};  // sorted on the way in
  DWORD index = 9;
  ASSERT_EQ(set->RegisterAnimationSRTKeys("Box", 0, 0, 2, nullptr, nullptr, moves, &index), D3D_OK);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(set->RegisterAnimationSRTKeys("More", 0, 0, 2, nullptr, nullptr, moves, &index), D3DERR_INVALIDCALL);
  EXPECT_DOUBLE_EQ(set->GetPeriod(), 4.0);
  EXPECT_DOUBLE_EQ(set->GetPeriodicPosition(9.0), 4.0);  // played once: held at the end
  double when = 0;
  void* data = nullptr;
  EXPECT_EQ(set->GetCallback(1.0, 0, &when, &data), D3D_OK);
  EXPECT_DOUBLE_EQ(when, 1.0);
  EXPECT_EQ(set->GetCallback(1.0, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, &when, &data), D3D_OK);
  EXPECT_DOUBLE_EQ(when, 3.0);
  EXPECT_EQ(set->GetCallback(3.5, 0, &when, &data), D3DERR_NOTFOUND);

  ID3DXAnimationController* controller = nullptr;
  ASSERT_EQ(D3DXCreateAnimationController(1, 1, 1, 4, &controller), D3D_OK);
  D3DXVECTOR3 position(-1, -1, -1), scale;
  D3DXQUATERNION rotation;
  ASSERT_EQ(controller->RegisterAnimationOutput("Box", nullptr, &scale, &rotation, &position), D3D_OK);
  EXPECT_EQ(controller->RegisterAnimationOutput("Other", nullptr, &scale, nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(controller->SetTrackAnimationSet(0, set), D3D_OK);  // registers it
  EXPECT_EQ(controller->GetNumAnimationSets(), 1u);
  CountingHandler handler;
  ASSERT_EQ(controller->AdvanceTime(2.0, &handler), D3D_OK);
  EXPECT_EQ(position, D3DXVECTOR3(2, 0, 0));
  EXPECT_EQ(scale, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(handler.calls, (std::vector<std::pair<UINT, int>>{{0, 1}}));

  // From time 3 the track runs at half speed; from 3 it is at 0.
  EXPECT_NE(controller->KeyTrackSpeed(0, 0.5f, 3.0, 0, D3DXTRANSITION_LINEAR), 0u);
  const D3DXEVENTHANDLE jump = controller->KeyTrackPosition(0, 0.0, 3.0);
  EXPECT_NE(jump, 0u);
  D3DXEVENT_DESC event;
  ASSERT_EQ(controller->GetEventDesc(jump, &event), D3D_OK);
  EXPECT_EQ(event.Type, D3DXEVENT_TRACKPOSITION);
  EXPECT_EQ(controller->GetUpcomingTrackEvent(0, 0), controller->GetUpcomingTrackEvent(0, 0));
  EXPECT_EQ(controller->KeyTrackWeight(5, 0, 0, 0, D3DXTRANSITION_LINEAR), 0u);  // no such track
  ASSERT_EQ(controller->AdvanceTime(1.0, &handler), D3D_OK);  // time 3: 3 s in, then moved to 0
  EXPECT_EQ(handler.calls, (std::vector<std::pair<UINT, int>>{{0, 1}, {0, 2}}));
  EXPECT_EQ(controller->ValidateEvent(jump), D3DERR_INVALIDCALL);  // done
  ASSERT_EQ(controller->AdvanceTime(2.0, nullptr), D3D_OK);
  EXPECT_EQ(position, D3DXVECTOR3(1, 0, 0));  // 1 s of track time at half speed
  D3DXTRACK_DESC desc;
  controller->GetTrackDesc(0, &desc);
  EXPECT_FLOAT_EQ(desc.Speed, 0.5f);

  ID3DXAnimationController* clone = nullptr;
  ASSERT_EQ(controller->CloneAnimationController(1, 2, 3, 4, &clone), D3D_OK);
  EXPECT_EQ(clone->GetMaxNumTracks(), 3u);
  EXPECT_EQ(clone->GetNumAnimationSets(), 1u);
  clone->Release();
  EXPECT_EQ(controller->UnregisterAnimationSet(set), D3D_OK);
  ID3DXAnimationSet* none = reinterpret_cast<ID3DXAnimationSet*>(1);
  EXPECT_EQ(controller->GetTrackAnimationSet(0, &none), D3D_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(controller->Release(), 0u);
  EXPECT_EQ(set->Release(), 0u);
}
