// ID3DXSkinInfo: the bones of a skinned mesh (names, offset matrices and
// the weighted vertices each moves), made by D3DXCreateSkinInfo* or from
// the XSkinMeshHeader and SkinWeights of a .X file's mesh, and software
// skinning of vertices with it.
#include "d3dx9/mesh/skin_info.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "d3dx9/mesh/x_mesh_builder.h"
#include "win32/kernel/com.h"

namespace winlin::d3dx {
namespace {

struct Bone {
  std::string name;
  // Separates a bone that was never named, for which GetBoneName returns null, from one whose name
  // is an empty string.
  bool named = false;
  D3DXMATRIX offset;
  // Runs parallel to weights: entry i of both describes one influence, so the two must always
  // change length together.
  std::vector<DWORD> vertices;
  std::vector<float> weights;
};

class SkinInfo final : public RefCounted<ID3DXSkinInfo> {
 public:
  // D3DXMATRIX leaves its elements unset by default, so each offset starts as the identity until
  // SetBoneOffsetMatrix replaces it.
  SkinInfo(DWORD vertexCount, DWORD boneCount) : vertexCount_(vertexCount), bones_(boneCount) {
    for (Bone& b : bones_) D3DXMatrixIdentity(&b.offset);
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXSkinInfo, out); }

  // Replaces the bone's whole list; it doesn't add to it. A count of 0 empties the bone, and the
  // arrays may then be null.
  STDMETHODIMP SetBoneInfluence(DWORD bone, DWORD count, CONST DWORD* vertices, CONST FLOAT* weights) override {
    if (bone >= bones_.size() || (count && (!vertices || !weights))) return D3DERR_INVALIDCALL;
    // All vertex numbers are checked before anything is stored, so a refused call leaves the bone
    // as it was.
    for (DWORD i = 0; i < count; ++i)
      if (vertices[i] >= vertexCount_) return D3DERR_INVALIDCALL;
    bones_[bone].vertices.assign(vertices, vertices + count);
    bones_[bone].weights.assign(weights, weights + count);
    return D3D_OK;
  }
  // `influence` is a place in the bone's list, not a vertex number; FindBoneVertexInfluenceIndex
  // turns a vertex into such a place.
  STDMETHODIMP SetBoneVertexInfluence(DWORD bone, DWORD influence, float weight) override {
    if (bone >= bones_.size() || influence >= bones_[bone].weights.size()) return D3DERR_INVALIDCALL;
    bones_[bone].weights[influence] = weight;
    return D3D_OK;
  }
  STDMETHODIMP_(DWORD) GetNumBoneInfluences(DWORD bone) override {
    return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
  }
  // Copies the full list without a size check, so the caller's arrays need room for
  // GetNumBoneInfluences entries. The weights may be left out, the vertices may not.
  STDMETHODIMP GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
    if (bone >= bones_.size() || !vertices) return D3DERR_INVALIDCALL;
    const Bone& b = bones_[bone];
    std::copy(b.vertices.begin(), b.vertices.end(), vertices);
    if (weights) std::copy(b.weights.begin(), b.weights.end(), weights);
    return D3D_OK;
  }
  STDMETHODIMP GetBoneVertexInfluence(DWORD bone, DWORD influence, float* weight, DWORD* vertex) override {
    if (bone >= bones_.size() || !weight || !vertex || influence >= bones_[bone].vertices.size())
      return D3DERR_INVALIDCALL;
    *weight = bones_[bone].weights[influence];
    *vertex = bones_[bone].vertices[influence];
    return D3D_OK;
  }
  STDMETHODIMP GetMaxVertexInfluences(DWORD* most) override {
    if (!most) return D3DERR_INVALIDCALL;
    // Counts influences per vertex and takes the largest count. Weights must lie above the
    // minimum, not on it, so with the default of 0 a zero weight isn't counted.
    std::vector<DWORD> count(vertexCount_, 0);
    for (const Bone& b : bones_)
      for (size_t i = 0; i < b.vertices.size(); ++i)
        if (b.weights[i] > minInfluence_ && b.vertices[i] < vertexCount_) ++count[b.vertices[i]];
    *most = count.empty() ? 0 : *std::max_element(count.begin(), count.end());
    return D3D_OK;
  }
  STDMETHODIMP_(DWORD) GetNumBones() override { return static_cast<DWORD>(bones_.size()); }
  STDMETHODIMP FindBoneVertexInfluenceIndex(DWORD bone, DWORD vertex, DWORD* index) override {
    if (bone >= bones_.size() || !index) return D3DERR_INVALIDCALL;
    const std::vector<DWORD>& v = bones_[bone].vertices;
    auto it = std::find(v.begin(), v.end(), vertex);
    if (it == v.end()) return D3DERR_INVALIDCALL;
    *index = static_cast<DWORD>(it - v.begin());
    return D3D_OK;
  }
  // The most bones any face's three vertices are moved by together.
  STDMETHODIMP GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 indexBuffer, DWORD faceCount, DWORD* most) override {
    if (!indexBuffer || !most) return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC desc;
    if (FAILED(indexBuffer->GetDesc(&desc))) return D3DERR_INVALIDCALL;
    // The index width comes from the buffer's own format, and the size check below depends on it:
    // 100 faces of 16-bit indices need 600 bytes.
    const size_t indexSize = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    if (size_t{faceCount} * 3 * indexSize > desc.Size) return D3DERR_INVALIDCALL;
    void* data = nullptr;
    if (HRESULT hr = indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY); FAILED(hr)) return hr;
    // The bone lists turned round, so that each face can look up its three corners directly
    // instead of searching every bone.
    std::vector<std::vector<DWORD>> bonesOf(vertexCount_);
    for (DWORD b = 0; b < bones_.size(); ++b)
      for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
        if (bones_[b].weights[i] > minInfluence_ && bones_[b].vertices[i] < vertexCount_)
          bonesOf[bones_[b].vertices[i]].push_back(b);
    DWORD result = 0;
    for (DWORD f = 0; f < faceCount; ++f) {
      // A set, because a bone that moves two corners of a face counts once. Corners with bones {0,
      // 1}, {1} and {1, 2} give 3.
      std::set<DWORD> face;
      for (int k = 0; k < 3; ++k) {
        const size_t at = size_t{f} * 3 + k;
        const DWORD v = indexSize == 4 ? static_cast<const DWORD*>(data)[at] : static_cast<const WORD*>(data)[at];
        // An index beyond the skin's vertices adds no bones and doesn't fail the call.
        if (v < vertexCount_) face.insert(bonesOf[v].begin(), bonesOf[v].end());
      }
      result = std::max(result, static_cast<DWORD>(face.size()));
    }
    indexBuffer->Unlock();
    *most = result;
    return D3D_OK;
  }
  // The limit steers the two maximum queries and BlendedMesh. The stored weights stay as they are,
  // and UpdateSkinnedMesh applies them whatever the limit.
  STDMETHODIMP SetMinBoneInfluence(FLOAT least) override {
    minInfluence_ = least;
    return D3D_OK;
  }
  STDMETHODIMP_(FLOAT) GetMinBoneInfluence() override { return minInfluence_; }
  STDMETHODIMP SetBoneName(DWORD bone, LPCSTR name) override {
    if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
    bones_[bone].name = name;
    bones_[bone].named = true;
    return D3D_OK;
  }
  // The pointer leads into the bone's own string, so it lasts only until the name is set again or
  // the skin goes away.
  STDMETHODIMP_(LPCSTR) GetBoneName(DWORD bone) override {
    return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
  }
  STDMETHODIMP SetBoneOffsetMatrix(DWORD bone, CONST D3DXMATRIX* offset) override {
    if (bone >= bones_.size() || !offset) return D3DERR_INVALIDCALL;
    bones_[bone].offset = *offset;
    return D3D_OK;
  }
  // Returns the stored matrix itself, not a copy, so writing through the pointer changes the bone.
  STDMETHODIMP_(LPD3DXMATRIX) GetBoneOffsetMatrix(DWORD bone) override {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
  }
  STDMETHODIMP Clone(ID3DXSkinInfo** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    // Made with no bones, since the assignment below replaces the list anyway. Bones are held by
    // value, so the copy shares nothing with this skin.
    auto* copy = new (std::nothrow) SkinInfo(vertexCount_, 0);
    if (!copy) return E_OUTOFMEMORY;
    copy->bones_ = bones_;
    copy->minInfluence_ = minInfluence_;
    std::memcpy(copy->declaration_, declaration_, sizeof declaration_);
    copy->fvf_ = fvf_;
    *out = copy;
    return D3D_OK;
  }
  // remap[new] is the old vertex the new one is: each influence goes to
  // every new vertex made from its old one.
  STDMETHODIMP Remap(DWORD count, DWORD* remap) override {
    if (!remap) return D3DERR_INVALIDCALL;
    // Maps each old vertex to all the new ones made from it. For remap {2, 2, 0}, an influence on
    // old vertex 2 goes to new vertices 0 and 1, one on old vertex 0 goes to new vertex 2, and
    // those on old vertex 1 are dropped.
    std::multimap<DWORD, DWORD> newOf;
    for (DWORD n = 0; n < count; ++n) {
      // Tested before the range check, which would otherwise refuse the marker for a new vertex
      // without an old one.
      if (remap[n] == UNUSED32) continue;
      if (remap[n] >= vertexCount_) return D3DERR_INVALIDCALL;
      newOf.emplace(remap[n], n);
    }
    // Reached once every entry has been checked, so a bad remap changes no bone. The new lists are
    // built apart because one old entry may become none or several.
    for (Bone& b : bones_) {
      std::vector<DWORD> vertices;
      std::vector<float> weights;
      for (size_t i = 0; i < b.vertices.size(); ++i)
        for (auto [it, end] = newOf.equal_range(b.vertices[i]); it != end; ++it) {
          vertices.push_back(it->second);
          weights.push_back(b.weights[i]);
        }
      b.vertices = std::move(vertices);
      b.weights = std::move(weights);
    }
    vertexCount_ = count;
    return D3D_OK;
  }
  STDMETHODIMP SetFVF(DWORD fvf) override {
    // Filled as a local first, so that an FVF without a declaration leaves the current layout in
    // place.
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration); FAILED(hr)) return hr;
    std::memcpy(declaration_, declaration, sizeof declaration_);
    fvf_ = fvf;
    return D3D_OK;
  }
  STDMETHODIMP SetDeclaration(CONST D3DVERTEXELEMENT9* declaration) override {
    if (!declaration) return D3DERR_INVALIDCALL;
    const UINT length = D3DXGetDeclLength(declaration);
    // The length leaves out the end marker, which needs a place too; hence a length equal to
    // MAX_FVF_DECL_SIZE is already too long.
    if (length >= MAX_FVF_DECL_SIZE) return D3DERR_INVALIDCALL;
    std::memcpy(declaration_, declaration, (length + 1) * sizeof(D3DVERTEXELEMENT9));
    DWORD fvf = 0;
    // A declaration that no FVF can express is still accepted, and GetFVF then returns 0.
    fvf_ = SUCCEEDED(D3DXFVFFromDeclarator(declaration, &fvf)) ? fvf : 0;
    return D3D_OK;
  }
  STDMETHODIMP_(DWORD) GetFVF() override { return fvf_; }
  STDMETHODIMP GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
    if (!declaration) return D3DERR_INVALIDCALL;
    // Copies up to and including the end marker. Before a layout is set, that is the marker alone.
    std::memcpy(declaration, declaration_, (D3DXGetDeclLength(declaration_) + 1) * sizeof(D3DVERTEXELEMENT9));
    return D3D_OK;
  }

  // Each influenced vertex's position becomes the weighted sum of its
  // position through each bone's matrix, its normal likewise through the
  // inverse transposes (or the matrices themselves); the rest of every
  // vertex is copied.
  STDMETHODIMP UpdateSkinnedMesh(CONST D3DXMATRIX* transforms, CONST D3DXMATRIX* inverseTransposes,
                                 LPCVOID source, PVOID dest) override {
    if (!transforms || !source || !dest) return D3DERR_INVALIDCALL;
    const UINT stride = D3DXGetDeclVertexSize(declaration_, 0);
    int position = -1, normal = -1;
    // Looks through stream 0 for the first position and normal sets stored as three floats; 0xff
    // is the stream number of the end marker.
    for (const D3DVERTEXELEMENT9* e = declaration_; e->Stream != 0xff; ++e) {
      if (e->Stream != 0 || e->Type != D3DDECLTYPE_FLOAT3 || e->UsageIndex != 0) continue;
      if (e->Usage == D3DDECLUSAGE_POSITION) position = e->Offset;
      if (e->Usage == D3DDECLUSAGE_NORMAL) normal = e->Offset;
    }
    // Also the way out for a skin whose declaration was never set, as its list holds no position.
    if (position < 0 || stride == 0) return D3DERR_INVALIDCALL;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(dest);
    // Copies whole vertices first, which carries over colours, texture coordinates and vertices
    // without a bone. With source and dest equal there is nothing to copy.
    if (src != dst) std::memmove(dst, src, size_t{stride} * vertexCount_);
    auto vec = [](uint8_t* vertex, int offset) { return reinterpret_cast<D3DXVECTOR3*>(vertex + offset); };
    // The sums start from zero where a bone moves the vertex.
    std::vector<bool> moved(vertexCount_, false);
    for (const Bone& b : bones_)
      for (DWORD v : b.vertices)
        if (v < vertexCount_) moved[v] = true;
    // The sums gather outside the vertex buffers and are written after the last bone has read its
    // source, which is what lets source and dest be the same buffer.
    std::vector<D3DXVECTOR3> positions(vertexCount_, D3DXVECTOR3(0, 0, 0)), normals(vertexCount_, D3DXVECTOR3(0, 0, 0));
    for (size_t b = 0; b < bones_.size(); ++b) {
      // `transforms` is indexed by bone number, so it needs one matrix for each bone. The stored
      // offset matrices aren't applied here; the caller must have multiplied them in.
      const D3DXMATRIX& m = transforms[b];
      const D3DXMATRIX& n = inverseTransposes ? inverseTransposes[b] : transforms[b];
      for (size_t i = 0; i < bones_[b].vertices.size(); ++i) {
        const DWORD v = bones_[b].vertices[i];
        if (v >= vertexCount_) continue;
        const float w = bones_[b].weights[i];
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, reinterpret_cast<const D3DXVECTOR3*>(src + size_t{v} * stride + position), &m);
        // The sum isn't divided by the total weight, so a vertex's weights are expected to add up
        // to 1. With 0.25 and 0.75, positions x = 4 and x = 8 give 7.
        positions[v] += w * p;
        if (normal >= 0) {
          D3DXVECTOR3 q;
          // TransformNormal leaves out the translation, as a direction needs. The summed normal
          // isn't brought back to unit length.
          D3DXVec3TransformNormal(&q, reinterpret_cast<const D3DXVECTOR3*>(src + size_t{v} * stride + normal), &n);
          normals[v] += w * q;
        }
      }
    }
    // Vertices in no bone's list keep the copied values; their sums are still zero and would put
    // them at the origin.
    for (DWORD v = 0; v < vertexCount_; ++v) {
      if (!moved[v]) continue;
      *vec(dst + size_t{v} * stride, position) = positions[v];
      if (normal >= 0) *vec(dst + size_t{v} * stride, normal) = normals[v];
    }
    return D3D_OK;
  }

  STDMETHODIMP ConvertToBlendedMesh(LPD3DXMESH mesh, DWORD options, CONST DWORD* adjacencyIn, LPDWORD adjacencyOut,
                                    DWORD* faceRemap, LPD3DXBUFFER* vertexRemap, DWORD* maxFaceInfluences,
                                    DWORD* combinationCount, LPD3DXBUFFER* combinations,
                                    LPD3DXMESH* out) override {
    // A palette size of 0 selects the form without matrix indices, in which weight j belongs to
    // bone j of the combination.
    return BlendedMesh(mesh, options, 0, adjacencyIn, adjacencyOut, faceRemap, vertexRemap, maxFaceInfluences,
                       combinationCount, combinations, out);
  }
  STDMETHODIMP ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize,
                                           CONST DWORD* adjacencyIn, LPDWORD adjacencyOut, DWORD* faceRemap,
                                           LPD3DXBUFFER* vertexRemap, DWORD* maxVertexInfluences,
                                           DWORD* combinationCount, LPD3DXBUFFER* combinations,
                                           LPD3DXMESH* out) override {
    if (out) *out = nullptr;
    // Zero would silently select the other form in BlendedMesh, so it is refused here.
    if (!paletteSize) return D3DERR_INVALIDCALL;
    return BlendedMesh(mesh, options, paletteSize, adjacencyIn, adjacencyOut, faceRemap, vertexRemap,
                       maxVertexInfluences, combinationCount, combinations, out);
  }

  // The fixed-function vertex blender's form of the mesh: faces grouped,
  // material by material, into bone combinations of at most the most bones
  // any face needs (with a palette: of at most `palette` bones); each
  // vertex copied for each combination that uses it, with its weights in the
  // combination's bone order (with a palette: its own bones' weights and
  // their places in the palette, packed in a UBYTE4); the last weight is
  // left for the device to make up, so weights are scaled to sum to 1.
  // Faces keep their order within a material; the new mesh's attribute of a
  // face is its combination. `most` is the most bones of a face, or with a
  // palette of a vertex.
  HRESULT BlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD palette, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                      DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* mostOut, DWORD* combinationCount,
                      ID3DXBuffer** combinations, ID3DXMesh** out) {
    if (out) *out = nullptr;
    if (vertexRemap) *vertexRemap = nullptr;
    if (combinations) *combinations = nullptr;
    if (!mesh || !out || !combinations || !combinationCount) return D3DERR_INVALIDCALL;
    const DWORD fvf = mesh->GetFVF();
    // The new weights go in right behind a plain 12-byte position, so other position types can't
    // be converted. A mesh whose declaration has no FVF reports 0 and fails the same test.
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || mesh->GetNumVertices() != vertexCount_) return D3DERR_INVALIDCALL;
    const DWORD faces = mesh->GetNumFaces(), stride = mesh->GetNumBytesPerVertex();
    // Each vertex's bones and weights, scaled to sum to 1.
    std::vector<std::vector<std::pair<DWORD, float>>> influences(vertexCount_);
    for (DWORD b = 0; b < bones_.size(); ++b)
      for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
        if (bones_[b].weights[i] > minInfluence_ && bones_[b].vertices[i] < vertexCount_)
          influences[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
    for (auto& list : influences) {
      // Scaling comes after the small weights have been dropped, so what is left makes up for
      // them: 0.5 and 0.3 become 0.625 and 0.375. The test on the sum avoids dividing by zero.
      float sum = 0;
      for (auto& [b, w] : list) sum += w;
      if (sum > 0)
        for (auto& [b, w] : list) w /= sum;
    }
    // Copies of the mesh contents, so that no lock is held during the work below and all indices
    // are 32-bit from here on.
    std::vector<uint32_t> indices(size_t{faces} * 3);
    std::vector<DWORD> attributes(faces);
    std::vector<uint8_t> vertices(size_t{stride} * vertexCount_);
    {
      void* data = nullptr;
      if (HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data); FAILED(hr)) return hr;
      for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<const DWORD*>(data)[i]
                                                            : static_cast<const WORD*>(data)[i];
      mesh->UnlockIndexBuffer();
      DWORD* attr = nullptr;
      if (HRESULT hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr); FAILED(hr)) return hr;
      std::copy(attr, attr + faces, attributes.begin());
      mesh->UnlockAttributeBuffer();
      if (HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data); FAILED(hr)) return hr;
      std::memcpy(vertices.data(), data, vertices.size());
      mesh->UnlockVertexBuffer();
    }
    // Checked once here because later steps use the indices to address influences and vertices
    // directly.
    for (uint32_t i : indices)
      if (i >= vertexCount_) return D3DERR_INVALIDCALL;
    // The bones of a face's three corners together, each once and in ascending order.
    auto faceBones = [&](DWORD f) {
      std::set<DWORD> set;
      for (int k = 0; k < 3; ++k)
        for (auto& [b, w] : influences[indices[size_t{f} * 3 + k]]) set.insert(b);
      return set;
    };
    // Starting at 1 keeps most - 1 from wrapping below zero when no vertex has a bone.
    DWORD faceMost = 1, vertexMost = 1;
    for (DWORD f = 0; f < faces; ++f) faceMost = std::max<DWORD>(faceMost, static_cast<DWORD>(faceBones(f).size()));
    for (const auto& list : influences) vertexMost = std::max<DWORD>(vertexMost, static_cast<DWORD>(list.size()));
    // The vertex blender takes four matrices a vertex; a palette must hold
    // every face's bones.
    const DWORD most = palette ? vertexMost : faceMost;
    if (most > 4 || (palette && faceMost > palette)) return D3DERR_INVALIDCALL;
    // Without a palette a combination holds as many bones as the neediest face; with one, it may
    // fill the whole palette.
    const DWORD capacity = palette ? palette : most;  // bones a combination holds

    // Faces in material order, then gathered into combinations.
    std::vector<DWORD> order(faces);
    for (DWORD f = 0; f < faces; ++f) order[f] = f;
    // The stable sort keeps faces of one material in their old order.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    struct Combination {
      DWORD attribute;
      std::vector<DWORD> bones, faces;
    };
    std::vector<Combination> groups;
    for (DWORD f : order) {
      const std::set<DWORD> need = faceBones(f);
      // Only the latest combination is tried, so faces stay in sorted order. With a capacity of 3,
      // {0, 1} and a face needing {1, 2} join to {0, 1, 2}; a following face that needs bone 3
      // would make four and opens a new combination.
      if (!groups.empty() && groups.back().attribute == attributes[f]) {
        std::set<DWORD> joined(groups.back().bones.begin(), groups.back().bones.end());
        joined.insert(need.begin(), need.end());
        if (joined.size() <= capacity) {
          // Adding a bone can shift the places of the others, as the list stays sorted. That is
          // why weights and places are written in a later pass, when the lists are final.
          groups.back().bones.assign(joined.begin(), joined.end());
          groups.back().faces.push_back(f);
          continue;
        }
      }
      groups.push_back({attributes[f], std::vector<DWORD>(need.begin(), need.end()), {f}});
    }

    // The new vertices, combination by combination.
    const DWORD weights = most - 1, betas = weights + (palette ? 1 : 0);
    // The FVF position codes from XYZB1 upwards lie 2 apart, so 2 betas give D3DFVF_XYZB1 + 2,
    // which is D3DFVF_XYZB2. With no betas the plain XYZ form stays.
    const DWORD blendedFvf = (fvf & ~DWORD{D3DFVF_POSITION_MASK}) |
                             (betas ? D3DFVF_XYZB1 + 2 * (betas - 1) : D3DFVF_XYZ) |
                             (palette ? D3DFVF_LASTBETA_UBYTE4 : 0);
    const DWORD newStride = stride + 4 * betas;
    std::vector<uint8_t> newVertices;
    std::vector<DWORD> fromVertex, newIndices, newAttributes, fromFace;
    std::vector<D3DXATTRIBUTERANGE> table;
    for (DWORD g = 0; g < groups.size(); ++g) {
      // Starts empty for each combination: a vertex is shared by the faces within one but copied
      // again for the next, where its weights may stand in another order.
      std::map<uint32_t, DWORD> copies;
      const DWORD firstVertex = static_cast<DWORD>(fromVertex.size()), firstFace = static_cast<DWORD>(fromFace.size());
      for (DWORD f : groups[g].faces) {
        for (int k = 0; k < 3; ++k) {
          const uint32_t v = indices[size_t{f} * 3 + k];
          auto [it, added] = copies.try_emplace(v, static_cast<DWORD>(fromVertex.size()));
          if (added) {
            fromVertex.push_back(v);
            const uint8_t* src = vertices.data() + size_t{v} * stride;
            const size_t at = newVertices.size();
            newVertices.resize(at + newStride);
            std::memcpy(&newVertices[at], src, 12);
            const std::vector<DWORD>& bones = groups[g].bones;
            uint8_t places[4] = {0, 0, 0, 0};
            // Runs one step past the stored weights because, with a palette, the last influence
            // still needs its place recorded even though its weight is left to the device.
            for (DWORD j = 0; j < weights + 1; ++j) {
              float w = 0;
              if (palette) {
                if (j < influences[v].size()) {
                  w = influences[v][j].second;
                  // The search finds the bone, since the combination includes every bone of the
                  // faces that use this vertex. For bones {2, 5, 7}, bone 5 has place 1.
                  places[j] = static_cast<uint8_t>(std::find(bones.begin(), bones.end(), influences[v][j].first) -
                                                   bones.begin());
                }
              } else if (j < bones.size()) {
                // Follows the combination's bones, and one that doesn't move this vertex gets 0.
                // For bones {2, 5, 7} and a vertex with 0.25 on 5 and 0.75 on 7, the stored
                // weights are 0 and 0.25, and the device makes up 0.75.
                for (auto& [b, bw] : influences[v])
                  if (b == bones[j]) w = bw;
              }
              if (j < weights) std::memcpy(&newVertices[at + 12 + 4 * j], &w, 4);
            }
            if (palette) std::memcpy(&newVertices[at + 12 + 4 * weights], places, 4);
            // The rest of the old vertex follows the betas unchanged. A vertex of 32 bytes with 2
            // betas becomes 12 + 8 + 20 = 40 bytes.
            std::memcpy(&newVertices[at + 12 + 4 * betas], src + 12, stride - 12);
          }
          newIndices.push_back(it->second);
        }
        newAttributes.push_back(g);
        fromFace.push_back(f);
      }
      // Faces and vertices were appended combination by combination, so each range is one unbroken
      // run and needs just its start and the growth since then.
      table.push_back({g, firstFace, static_cast<DWORD>(fromFace.size()) - firstFace, firstVertex,
                       static_cast<DWORD>(fromVertex.size()) - firstVertex});
    }

    IDirect3DDevice9* device = nullptr;
    if (HRESULT hr = mesh->GetDevice(&device); FAILED(hr)) return hr;
    DWORD meshOptions = options & ~DWORD{D3DXMESH_32BIT};
    // Copying can push a mesh past the reach of 16-bit indices although the source fitted: 40000
    // vertices used by two combinations become 80000.
    if ((options & D3DXMESH_32BIT) || fromVertex.size() > 0xffff) meshOptions |= D3DXMESH_32BIT;
    ComRef<ID3DXMesh> blended;
    HRESULT hr = D3DXCreateMeshFVF(faces, static_cast<DWORD>(fromVertex.size()), meshOptions, blendedFvf, device,
                                   &blended.p);
    // GetDevice added a reference, which is given back before the result is looked at so that both
    // paths do it.
    device->Release();
    if (FAILED(hr)) return hr;
    void* data = nullptr;
    if (FAILED(hr = blended.p->LockVertexBuffer(0, &data))) return hr;
    std::memcpy(data, newVertices.data(), newVertices.size());
    blended.p->UnlockVertexBuffer();
    if (FAILED(hr = blended.p->LockIndexBuffer(0, &data))) return hr;
    for (size_t i = 0; i < newIndices.size(); ++i) {
      if (meshOptions & D3DXMESH_32BIT)
        static_cast<DWORD*>(data)[i] = newIndices[i];
      else
        static_cast<WORD*>(data)[i] = static_cast<WORD>(newIndices[i]);
    }
    blended.p->UnlockIndexBuffer();
    DWORD* attr = nullptr;
    if (FAILED(hr = blended.p->LockAttributeBuffer(0, &attr))) return hr;
    std::copy(newAttributes.begin(), newAttributes.end(), attr);
    blended.p->UnlockAttributeBuffer();
    if (FAILED(hr = blended.p->SetAttributeTable(table.data(), static_cast<DWORD>(table.size())))) return hr;

    // The bone combination table: the records, then each one's bone ids.
    ComRef<ID3DXBuffer> table_;
    // Each combination gets a fixed block of `capacity` ids behind the records. BoneId points into
    // this same buffer, so the ids live exactly as long as the table.
    const size_t records = groups.size() * sizeof(D3DXBONECOMBINATION);
    if (FAILED(hr = D3DXCreateBuffer(static_cast<DWORD>(records + groups.size() * capacity * sizeof(DWORD)),
                                     &table_.p)))
      return hr;
    auto* bytes = static_cast<uint8_t*>(table_.p->GetBufferPointer());
    auto* record = reinterpret_cast<D3DXBONECOMBINATION*>(bytes);
    auto* ids = reinterpret_cast<DWORD*>(bytes + records);
    for (size_t g = 0; g < groups.size(); ++g) {
      record[g] = {groups[g].attribute, table[g].FaceStart, table[g].FaceCount, table[g].VertexStart,
                   table[g].VertexCount, ids + g * capacity};
      // Slots without a bone hold UINT_MAX, so a reader can tell them from bone 0.
      for (DWORD j = 0; j < capacity; ++j)
        ids[g * capacity + j] = j < groups[g].bones.size() ? groups[g].bones[j] : UINT_MAX;
    }
    if (vertexRemap) {
      // The last step whose failure is checked. The caller's mesh and table pointers are still
      // null here, so a failure hands out nothing.
      if (FAILED(hr = D3DXCreateBuffer(static_cast<DWORD>(fromVertex.size() * sizeof(DWORD)), vertexRemap))) return hr;
      std::copy(fromVertex.begin(), fromVertex.end(), static_cast<DWORD*>((*vertexRemap)->GetBufferPointer()));
    }
    if (faceRemap) std::copy(fromFace.begin(), fromFace.end(), faceRemap);
    if (adjacencyOut) {
      // Turns fromFace round, from old face to new. For fromFace {2, 0, 1}, old face 2 is new face
      // 0, old face 0 is new face 1 and old face 1 is new face 2.
      std::vector<DWORD> newFace(faces);
      for (DWORD f = 0; f < faces; ++f) newFace[fromFace[f]] = f;
      for (DWORD f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
          // Reads by old face while the output is written by new face, so the two adjacency arrays
          // must be separate ones.
          const DWORD n = adjacencyIn ? adjacencyIn[size_t{fromFace[f]} * 3 + k] : UNUSED32;
          // Neighbours are renumbered too. The UNUSED32 of an open edge isn't below the face count
          // and so stays UNUSED32.
          adjacencyOut[size_t{f} * 3 + k] = n < faces ? newFace[n] : UNUSED32;
        }
    }
    if (mostOut) *mostOut = most;
    *combinationCount = static_cast<DWORD>(groups.size());
    *combinations = table_.p;
    // The table and the mesh pass to the caller; clearing the holders keeps them from giving up
    // those references.
    table_.p = nullptr;
    *out = blended.p;
    blended.p = nullptr;
    return D3D_OK;
  }

 private:
  // The bound for vertex numbers and the size of the per-vertex arrays. Remap changes it to the
  // count of new vertices.
  DWORD vertexCount_;
  std::vector<Bone> bones_;
  float minInfluence_ = 0;
  // Holds just the end marker until a layout is set, so it can be measured and copied at any time.
  D3DVERTEXELEMENT9 declaration_[MAX_FVF_DECL_SIZE] = {D3DDECL_END()};
  DWORD fvf_ = 0;
};

// The new skin has no vertex layout yet. D3DXCreateSkinInfo follows up with SetDeclaration and
// BuildSkinInfo with SetFVF.
HRESULT NewSkinInfo(DWORD vertexCount, DWORD boneCount, ID3DXSkinInfo** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* skin = new (std::nothrow) SkinInfo(vertexCount, boneCount);
  if (!skin) return E_OUTOFMEMORY;
  *out = skin;
  return D3D_OK;
}


}  // namespace

HRESULT BuildSkinInfo(const xfile::XDocument& document, const xfile::XDataObject& mesh,
                      const std::vector<uint32_t>& sourceVertices, DWORD fvf, ID3DXSkinInfo** out,
                      std::string* error) {
  *out = nullptr;
  std::vector<const xfile::XDataObject*> weights;
  // The order of the SkinWeights children becomes the bone numbering.
  for (const xfile::XChild& child : mesh.children) {
    const xfile::XDataObject* c = xfile::ResolveChild(document, child);
    if (c && xfile::SameName(c->templateName, "SkinWeights")) weights.push_back(c);
  }
  // Success with a null skin tells the caller that the mesh isn't skinned; D3DXLoadSkinMeshFromXof
  // then makes an empty one.
  if (weights.empty()) return S_OK;
  // Each mesh vertex under the file vertex it was made from.
  std::multimap<uint32_t, DWORD> meshVertices;
  // One file vertex can have become several mesh vertices. With sourceVertices {0, 1, 1, 2}, file
  // vertex 1 leads to mesh vertices 1 and 2.
  for (size_t v = 0; v < sourceVertices.size(); ++v) meshVertices.emplace(sourceVertices[v], static_cast<DWORD>(v));

  ComRef<ID3DXSkinInfo> skin;
  if (HRESULT hr = NewSkinInfo(static_cast<DWORD>(sourceVertices.size()), static_cast<DWORD>(weights.size()), &skin.p);
      FAILED(hr))
    return hr;
  skin.p->SetFVF(fvf);
  for (DWORD bone = 0; bone < weights.size(); ++bone) {
    const xfile::XDataObject& w = *weights[bone];
    XValues r(w);
    std::string name;
    uint32_t count = 0;
    // Asks for all the values that the count promises before the arrays are sized by it, so an
    // absurd count ends in an error and not in a huge allocation. A count of 10 needs 10 vertices,
    // 10 weights and 16 matrix elements: 36. The 64-bit sum can't wrap.
    if (!r.Text(&name) || !r.Count(&count) || !r.Has(uint64_t{count} * 2 + 16, 1)) {
      *error = "SkinWeights '" + w.name + "': expected a frame name, a count, vertices, weights and a matrix";
      return D3DXERR_INVALIDDATA;
    }
    std::vector<uint32_t> fileVertices(count);
    std::vector<float> fileWeights(count);
    // All vertex numbers come first and all weights after them, not in pairs, so the two loops
    // can't be merged.
    for (uint32_t& v : fileVertices)
      if (!r.Count(&v)) {
        *error = "SkinWeights for '" + name + "': expected a vertex index";
        return D3DXERR_INVALIDDATA;
      }
    for (float& f : fileWeights)
      if (!r.Real(&f)) {
        *error = "SkinWeights for '" + name + "': expected a weight";
        return D3DXERR_INVALIDDATA;
      }
    D3DXMATRIX offset;
    // The matrix is stored row by row: value 6 goes to row 1, column 2.
    for (int i = 0; i < 16; ++i)
      if (!r.Real(&offset.m[i / 4][i % 4])) {
        *error = "SkinWeights for '" + name + "': expected the offset matrix";
        return D3DXERR_INVALIDDATA;
      }
    std::vector<DWORD> vertices;
    std::vector<float> influence;
    for (uint32_t i = 0; i < count; ++i) {
      // Every mesh vertex made from the file vertex gets the full weight. They are copies of one
      // point, so splitting the weight between them would tear the surface apart.
      auto [it, end] = meshVertices.equal_range(fileVertices[i]);
      if (it == end) {
        *error = "SkinWeights for '" + name + "': vertex " + std::to_string(fileVertices[i]) + " is not in the mesh";
        return D3DXERR_INVALIDDATA;
      }
      for (; it != end; ++it) {
        vertices.push_back(it->second);
        influence.push_back(fileWeights[i]);
      }
    }
    skin.p->SetBoneName(bone, name.c_str());
    skin.p->SetBoneOffsetMatrix(bone, &offset);
    // Uses the expanded lists, which can be longer than the file's count.
    if (HRESULT hr = skin.p->SetBoneInfluence(bone, static_cast<DWORD>(vertices.size()), vertices.data(),
                                              influence.data());
        FAILED(hr))
      return hr;
  }
  *out = skin.p;
  // Hands the finished skin to the caller. Every error return above leaves *out null.
  skin.p = nullptr;
  return S_OK;
}

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXCreateSkinInfo(DWORD vertexCount, CONST D3DVERTEXELEMENT9* declaration, DWORD boneCount,
                                             LPD3DXSKININFO* out) {
  // `out` is cleared even when the declaration is what's missing, so a caller that passed one
  // never keeps a stale pointer.
  if (!declaration || !out) {
    if (out) *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  if (HRESULT hr = winlin::d3dx::NewSkinInfo(vertexCount, boneCount, out); FAILED(hr)) return hr;
  // A skin with an unusable layout isn't handed out: it is released and the caller's pointer
  // cleared again.
  if (HRESULT hr = (*out)->SetDeclaration(declaration); FAILED(hr)) {
    (*out)->Release();
    *out = nullptr;
    return hr;
  }
  return D3D_OK;
}

extern "C" HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD vertexCount, DWORD fvf, DWORD boneCount, LPD3DXSKININFO* out) {
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  // Converts the FVF before anything is created. A null `out` gets through to here and is refused
  // by D3DXCreateSkinInfo, which also works the FVF code back out of the declaration.
  if (HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration); FAILED(hr)) {
    if (out) *out = nullptr;
    return hr;
  }
  return D3DXCreateSkinInfo(vertexCount, declaration, boneCount, out);
}
