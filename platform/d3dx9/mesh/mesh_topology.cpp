// ID3DXMesh: clones, optimisation and adjacency.
#include <cstring>
#include <new>

#include "d3dx9/mesh/adjacency.h"
#include "d3dx9/mesh/mesh.h"
#include "d3dx9/mesh/optimize.h"
#include "d3dx9/mesh/vertex_format.h"

namespace winlin::d3dx {

namespace {

// Derives new meshes and face adjacency from an existing mesh, working on CPU copies of its
// buffers. The adjacency methods read the indices and pass them to helpers together with point
// representatives, which give one vertex number for each vertex. CloneMesh either shares the
// vertex buffer or converts the vertices to a new layout. OptimizeInplace gets a plan of
// new-to-old face and vertex orders, builds the reordered arrays and installs them with Replace;
// Optimize does the same on a clone.
constexpr DWORD kKnownOptimizeFlags = D3DXMESHOPT_DEVICEINDEPENDENT | D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT |
                                      D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS |
                                      D3DXMESHOPT_DONOTSPLIT;

}  // namespace

// Reads all vertices back and groups them by position. The result holds vertex numbers of this
// mesh, ready for AdjacencyFromPointReps.
HRESULT Mesh::PointRepsByPosition(float epsilon, std::vector<uint32_t>* reps) {
  // Pretransformed vertices are compared by their screen position.
  const D3DVERTEXELEMENT9* position = FindElement(decl_, D3DDECLUSAGE_POSITION, 0);
  if (!position) position = FindElement(decl_, D3DDECLUSAGE_POSITIONT, 0);
  // The bytes are handed on as floats, so packed or shorter position types are refused.
  if (!position || (position->Type != D3DDECLTYPE_FLOAT3 && position->Type != D3DDECLTYPE_FLOAT4))
    return D3DERR_INVALIDCALL;
  std::vector<uint8_t> vertices;
  HRESULT hr = ReadVertices(&vertices);
  if (FAILED(hr)) return hr;
  *reps = PointRepsFromPositions(reinterpret_cast<const float*>(vertices.data() + position->Offset), stride_,
                                 numVertices_, epsilon);
  return D3D_OK;
}

// Works in two steps: positions give point representatives, then those and the indices give three
// neighbour entries per face. The array must hold three times the face count.
STDMETHODIMP Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) {
  if (!adjacency) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> reps, indices;
  HRESULT hr = PointRepsByPosition(epsilon, &reps);
  if (SUCCEEDED(hr)) hr = ReadIndices(&indices);
  if (FAILED(hr)) return hr;
  AdjacencyFromPointReps(indices.data(), numFaces_, numVertices_, reps.data(), adjacency);
  return D3D_OK;
}

STDMETHODIMP Mesh::ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) {
  if (!adjacency) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> indices;
  HRESULT hr = ReadIndices(&indices);
  if (FAILED(hr)) return hr;
  // Each representative must itself be a vertex number of this mesh. The check runs before the
  // output is written.
  if (pointReps)
    for (DWORD v = 0; v < numVertices_; ++v)
      if (pointReps[v] >= numVertices_) return D3DERR_INVALIDCALL;
  AdjacencyFromPointReps(indices.data(), numFaces_, numVertices_, pointReps, adjacency);
  return D3D_OK;
}

STDMETHODIMP Mesh::ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) {
  if (!adjacency || !pointReps) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> indices;
  HRESULT hr = ReadIndices(&indices);
  if (FAILED(hr)) return hr;
  PointRepsFromAdjacency(indices.data(), numFaces_, numVertices_, adjacency, pointReps);
  return D3D_OK;
}

// Turns the FVF into a declaration and leaves the rest to CloneMesh.
STDMETHODIMP Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) {
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  if (clone) *clone = nullptr;
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
  if (FAILED(hr)) return hr;
  return CloneMesh(options, declaration, device, clone);
}

// Create supplies a mesh with the same counts, then the contents are filled in. *clone is set at
// the very end, so it stays null on any failure.
STDMETHODIMP Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                             ID3DXMesh** clone) {
  if (!clone) return D3DERR_INVALIDCALL;
  *clone = nullptr;
  if (!declaration || !device) return D3DERR_INVALIDCALL;
  // Sharing the vertex buffer needs the same device and the same layout.
  const bool share = options & D3DXMESH_VB_SHARE;
  if (share) {
    const int count = CountElements(declaration);
    // The counts are compared first, so the byte comparison runs over two layouts of equal length.
    // It includes the end marker.
    if (device != device_ || count != CountElements(decl_) ||
        std::memcmp(declaration, decl_, sizeof(D3DVERTEXELEMENT9) * (count + 1)) != 0)
      return D3DERR_INVALIDCALL;
  }
  Mesh* copy = nullptr;
  HRESULT hr = Create(numFaces_, numVertices_, options & ~DWORD{D3DXMESH_VB_SHARE}, declaration, device, &copy);
  if (FAILED(hr)) return hr;
  if (share) {
    // Only the vertex buffer is shared. The index buffer is the copy's own and may have another
    // width, so the indices go through the 32-bit form.
    std::vector<uint32_t> indices;
    hr = ReadIndices(&indices);
    if (SUCCEEDED(hr)) hr = copy->WriteIndices(indices.data());
    if (FAILED(hr)) {
      copy->Release();
      return hr;
    }
    // Create gave the copy a vertex buffer of its own. That one is dropped and replaced by this
    // mesh's buffer, with a reference added because both destructors will release it.
    copy->vertexBuffer_->Release();
    copy->vertexBuffer_ = vertexBuffer_;
    vertexBuffer_->AddRef();
    // Set on the copy once the buffer really is shared; OptimizeInplace tests this bit.
    copy->options_ |= D3DXMESH_VB_SHARE;
    copy->attributes_ = attributes_;
    copy->table_ = table_;
    *clone = copy;
    return D3D_OK;
  }
  // The target is sized with the copy's stride, which can differ from this mesh's.
  std::vector<uint8_t> from, to(size_t{numVertices_} * copy->stride_);
  std::vector<uint32_t> indices;
  hr = ReadVertices(&from);
  if (SUCCEEDED(hr)) hr = ReadIndices(&indices);
  if (SUCCEEDED(hr)) {
    ConvertVertices(decl_, stride_, from.data(), copy->decl_, copy->stride_, to.data(), numVertices_);
    hr = copy->WriteVertices(to.data());
  }
  if (SUCCEEDED(hr)) hr = copy->WriteIndices(indices.data());
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  // Faces and vertices keep their numbers in a clone, so attributes and table ranges apply
  // unchanged.
  copy->attributes_ = attributes_;
  copy->table_ = table_;
  *clone = copy;
  return D3D_OK;
}

// Plans first, then builds all new arrays in memory, and only then writes to the mesh. Bad flags,
// a failed read, a failed plan or a failed remap allocation therefore leave the mesh as it was.
STDMETHODIMP Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                   LPD3DXBUFFER* vertexRemap) {
  // Cleared before the first check so that an early return does not leave a stale pointer with the
  // caller.
  if (vertexRemap) *vertexRemap = nullptr;
  if (flags & ~kKnownOptimizeFlags) return D3DERR_INVALIDCALL;
  // Moving the vertices of a shared buffer would scramble the other mesh.
  if ((options_ & D3DXMESH_VB_SHARE) && !(flags & D3DXMESHOPT_IGNOREVERTS) &&
      (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)))
    return D3DERR_INVALIDCALL;
  // Reordering for strips walks the adjacency, which the caller gives.
  if ((flags & D3DXMESHOPT_STRIPREORDER) && !(flags & D3DXMESHOPT_VERTEXCACHE) && !adjacencyIn)
    return D3DERR_INVALIDCALL;
  std::vector<uint8_t> vertices;
  std::vector<uint32_t> indices;
  HRESULT hr = ReadVertices(&vertices);
  if (SUCCEEDED(hr)) hr = ReadIndices(&indices);
  if (FAILED(hr)) return hr;
  MeshOrdering plan;
  if (!PlanOptimization(flags, indices.data(), attributes_.data(), numFaces_, numVertices_, adjacencyIn, &plan))
    return D3DXERR_INVALIDMESH;
  LPD3DXBUFFER remapBuffer = nullptr;
  if (vertexRemap) {
    // Allocated before the mesh changes, and kept in a local until Replace has succeeded.
    hr = D3DXCreateBuffer(static_cast<DWORD>(plan.vertexRemap.size() * sizeof(DWORD)), &remapBuffer);
    if (FAILED(hr)) return hr;
  }

  const size_t newVertices = plan.vertexRemap.size();
  // plan.vertexRemap maps new to old, while the indices need old to new. With four vertices and a
  // remap of {3, 1}, newIndex[3] becomes 0, newIndex[1] becomes 1, and vertices 0 and 2 keep
  // UNUSED32 because they are dropped.
  std::vector<uint32_t> newIndex(numVertices_, UNUSED32);
  for (size_t v = 0; v < newVertices; ++v) newIndex[plan.vertexRemap[v]] = static_cast<uint32_t>(v);
  std::vector<uint8_t> outVertices(newVertices * stride_);
  for (size_t v = 0; v < newVertices; ++v)
    std::memcpy(&outVertices[v * stride_], &vertices[size_t{plan.vertexRemap[v]} * stride_], stride_);
  std::vector<uint32_t> outIndices(size_t{numFaces_} * 3);
  std::vector<DWORD> outAttributes(numFaces_);
  // Each new face takes its corners in the same order from its old face, which preserves the
  // winding, and its attribute moves with it.
  for (size_t f = 0; f < numFaces_; ++f) {
    const uint32_t old = plan.faceRemap[f];
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = indices[size_t{old} * 3 + k];
      // An unused corner has no entry in newIndex, so it is passed through before the lookup.
      outIndices[f * 3 + k] = v == UNUSED32 ? UNUSED32 : newIndex[v];
    }
    outAttributes[f] = attributes_[old];
  }
  // The adjacency is read before the mesh changes: it may be the same array.
  std::vector<uint32_t> oldToNewFace(numFaces_);
  // The inverse of plan.faceRemap. A remap of {2, 0, 1} gives {1, 2, 0}: old face 2 is now face 0,
  // and old face 0 is now face 1.
  for (size_t f = 0; f < numFaces_; ++f) oldToNewFace[plan.faceRemap[f]] = static_cast<uint32_t>(f);
  std::vector<uint32_t> newAdjacency;
  if (adjacencyOut && adjacencyIn) {
    newAdjacency.resize(size_t{numFaces_} * 3);
    for (size_t f = 0; f < numFaces_; ++f)
      for (int e = 0; e < 3; ++e) {
        const uint32_t g = adjacencyIn[size_t{plan.faceRemap[f]} * 3 + e];
        // Both the row and the neighbour stored in it need renumbering. A value that is not a face
        // number, such as UNUSED32 for an open edge, becomes UNUSED32.
        newAdjacency[f * 3 + e] = g < numFaces_ ? oldToNewFace[g] : UNUSED32;
      }
  }

  hr = Replace(numFaces_, static_cast<DWORD>(newVertices), outVertices.data(), outIndices.data(), outAttributes.data());
  if (FAILED(hr)) {
    if (remapBuffer) remapBuffer->Release();
    return hr;
  }
  // Must follow Replace, since a changed vertex count goes through MakeBuffers, which clears the
  // table.
  table_ = plan.table;
  // The caller gets the plan's direction: entry f is the old number of new face f.
  if (faceRemap) std::memcpy(faceRemap, plan.faceRemap.data(), plan.faceRemap.size() * sizeof(DWORD));
  if (remapBuffer) {
    std::memcpy(remapBuffer->GetBufferPointer(), plan.vertexRemap.data(), plan.vertexRemap.size() * sizeof(DWORD));
    *vertexRemap = remapBuffer;
  }
  if (adjacencyOut) {
    if (adjacencyIn) {
      std::memcpy(adjacencyOut, newAdjacency.data(), newAdjacency.size() * sizeof(DWORD));
    } else {
      // With no input to renumber, adjacency is computed from the mesh as it now stands, using an
      // epsilon of zero.
      hr = GenerateAdjacency(0.0f, adjacencyOut);
      if (FAILED(hr)) return hr;
    }
  }
  return D3D_OK;
}

// Clones with the mesh's own options, layout and device, then optimises the clone, so this mesh
// keeps its order. The caller owns the mesh returned in *optimized.
STDMETHODIMP Mesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            LPD3DXBUFFER* vertexRemap, ID3DXMesh** optimized) {
  if (vertexRemap) *vertexRemap = nullptr;
  if (!optimized) return D3DERR_INVALIDCALL;
  *optimized = nullptr;
  ID3DXMesh* copy = nullptr;
  HRESULT hr = CloneMesh(options_, decl_, device_, &copy);
  if (FAILED(hr)) return hr;
  hr = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  *optimized = copy;
  return D3D_OK;
}

}  // namespace winlin::d3dx
