// ID3DXMesh: a vertex buffer and an index buffer on a device, a face
// attribute buffer in CPU memory, and the attribute table that groups the
// faces into subsets.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

#include "win32/kernel/com.h"

namespace winlin::d3dx {

class Mesh final : public RefCounted<ID3DXMesh> {
 public:
  // D3DXCreateMesh: checks the arguments and makes the device buffers.
  static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                        IDirect3DDevice9* device, Mesh** out);
  ~Mesh() override;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;

  // ID3DXBaseMesh
  STDMETHODIMP DrawSubset(DWORD attribId) override;
  STDMETHODIMP_(DWORD) GetNumFaces() override { return numFaces_; }
  STDMETHODIMP_(DWORD) GetNumVertices() override { return numVertices_; }
  STDMETHODIMP_(DWORD) GetFVF() override { return fvf_; }
  STDMETHODIMP GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
  STDMETHODIMP_(DWORD) GetNumBytesPerVertex() override { return stride_; }
  STDMETHODIMP_(DWORD) GetOptions() override { return options_; }
  STDMETHODIMP GetDevice(IDirect3DDevice9** device) override;
  STDMETHODIMP CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override;
  STDMETHODIMP CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                         ID3DXMesh** clone) override;
  STDMETHODIMP GetVertexBuffer(IDirect3DVertexBuffer9** vb) override;
  STDMETHODIMP GetIndexBuffer(IDirect3DIndexBuffer9** ib) override;
  STDMETHODIMP LockVertexBuffer(DWORD flags, LPVOID* data) override;
  STDMETHODIMP UnlockVertexBuffer() override;
  STDMETHODIMP LockIndexBuffer(DWORD flags, LPVOID* data) override;
  STDMETHODIMP UnlockIndexBuffer() override;
  STDMETHODIMP GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override;
  STDMETHODIMP ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override;
  STDMETHODIMP ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override;
  STDMETHODIMP GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override;
  STDMETHODIMP UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;

  // ID3DXMesh
  STDMETHODIMP LockAttributeBuffer(DWORD flags, DWORD** data) override;
  STDMETHODIMP UnlockAttributeBuffer() override;
  STDMETHODIMP Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                        LPD3DXBUFFER* vertexRemap, ID3DXMesh** optimized) override;
  STDMETHODIMP OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                               LPD3DXBUFFER* vertexRemap) override;
  STDMETHODIMP SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override;

  // For the layer's own callers (loader, normals, clone): whole copies of
  // the buffers, and writes of whole new contents.
  HRESULT ReadVertices(std::vector<uint8_t>* bytes);
  HRESULT ReadIndices(std::vector<uint32_t>* indices);
  HRESULT WriteVertices(const uint8_t* bytes);
  HRESULT WriteIndices(const uint32_t* indices);
  std::vector<DWORD>& attributes() { return attributes_; }
  const D3DVERTEXELEMENT9* declaration() const { return decl_; }
  std::vector<D3DXATTRIBUTERANGE>& attributeTable() { return table_; }
  // Point representatives by position, coincident within `epsilon`.
  HRESULT PointRepsByPosition(float epsilon, std::vector<uint32_t>* reps);

 private:
  Mesh() = default;
  HRESULT MakeBuffers();
  // Replaces the contents with new vertices, faces and attributes (sizes
  // may change); the buffers are remade when they do.
  HRESULT Replace(DWORD numFaces, DWORD numVertices, const uint8_t* vertices, const uint32_t* indices,
                  const DWORD* attributes);
  friend class MeshOptimizer;

  IDirect3DDevice9* device_ = nullptr;
  DWORD options_ = 0;
  DWORD fvf_ = 0;
  D3DVERTEXELEMENT9 decl_[MAX_FVF_DECL_SIZE] = {};
  UINT stride_ = 0;
  DWORD numFaces_ = 0;
  DWORD numVertices_ = 0;
  IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
  IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
  IDirect3DVertexDeclaration9* vertexDeclaration_ = nullptr;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  int attributeLocks_ = 0;
};

// Options of the vertex and index buffers that a mesh's options ask for.
void BufferUsageAndPool(DWORD meshOptions, bool vertexBuffer, DWORD* usage, D3DPOOL* pool);

}  // namespace winlin::d3dx
