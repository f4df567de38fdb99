// ID3DXMesh: creation, the buffers, locks, subsets and drawing.
#include "d3dx9/mesh/mesh.h"

#include <cstring>
#include <new>

#include "d3dx9/mesh/vertex_format.h"
#include "win32/kernel/log.h"

namespace winlin::d3dx {

namespace {

// Builds a triangle mesh on a Direct3D 9 device and manages its buffers, per-face attributes and
// subset table. Create checks the request and stores layout and sizes, then MakeBuffers allocates
// from those stored members, so they must be set before it runs. The Read and Write methods copy
// whole buffers under a lock, and Replace uses the writers to install new contents. A nonzero fvf_
// means the format is set by FVF; zero means vertexDeclaration_ carries it. DrawSubset follows
// table_ when it has entries and otherwise scans attributes_.
constexpr DWORD kKnownOptions = D3DXMESH_32BIT | D3DXMESH_DONOTCLIP | D3DXMESH_POINTS | D3DXMESH_RTPATCHES |
                                D3DXMESH_NPATCHES | D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED |
                                D3DXMESH_VB_WRITEONLY | D3DXMESH_VB_DYNAMIC | D3DXMESH_VB_SOFTWAREPROCESSING |
                                D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED | D3DXMESH_IB_WRITEONLY |
                                D3DXMESH_IB_DYNAMIC | D3DXMESH_IB_SOFTWAREPROCESSING | D3DXMESH_VB_SHARE |
                                D3DXMESH_USEHWONLY;

// Nulling the pointer after the release lets MakeBuffers and the destructor run over members that
// are already empty or were never filled.
template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// Translates one mesh option word into creation arguments for one of the two buffers. The vertex
// and index bits are independent: with D3DXMESH_VB_MANAGED and D3DXMESH_IB_DYNAMIC, the vertex
// buffer gets the managed pool and no usage, while the index buffer gets the default pool and
// D3DUSAGE_DYNAMIC. If both pool bits are set, system memory wins over managed.
void BufferUsageAndPool(DWORD options, bool vertexBuffer, DWORD* usage, D3DPOOL* pool) {
  const DWORD systemMem = vertexBuffer ? D3DXMESH_VB_SYSTEMMEM : D3DXMESH_IB_SYSTEMMEM;
  const DWORD managed = vertexBuffer ? D3DXMESH_VB_MANAGED : D3DXMESH_IB_MANAGED;
  const DWORD writeOnly = vertexBuffer ? D3DXMESH_VB_WRITEONLY : D3DXMESH_IB_WRITEONLY;
  const DWORD dynamic = vertexBuffer ? D3DXMESH_VB_DYNAMIC : D3DXMESH_IB_DYNAMIC;
  const DWORD software = vertexBuffer ? D3DXMESH_VB_SOFTWAREPROCESSING : D3DXMESH_IB_SOFTWAREPROCESSING;
  *pool = (options & systemMem) ? D3DPOOL_SYSTEMMEM : (options & managed) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
  *usage = 0;
  if (options & writeOnly) *usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) *usage |= D3DUSAGE_DYNAMIC;
  if (options & software) *usage |= D3DUSAGE_SOFTWAREPROCESSING;
  // From here on the bits have no separate vertex and index forms, so they apply to both buffers.
  if (options & D3DXMESH_DONOTCLIP) *usage |= D3DUSAGE_DONOTCLIP;
  if (options & D3DXMESH_POINTS) *usage |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_RTPATCHES) *usage |= D3DUSAGE_RTPATCHES;
  if (options & D3DXMESH_NPATCHES) *usage |= D3DUSAGE_NPATCHES;
}

// Validates first, then fills a new mesh and lets MakeBuffers allocate. On failure *out stays null
// and the half-built mesh is released, so the caller has nothing to free.
HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                     IDirect3DDevice9* device, Mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // An option bit outside kKnownOptions is refused rather than ignored.
  if (!device || !decl || numFaces == 0 || numVertices == 0 || (options & ~kKnownOptions)) return D3DERR_INVALIDCALL;
  const int count = CountElements(decl);
  if (count <= 0) return D3DERR_INVALIDCALL;
  // With 16-bit indices 65535 vertices is the most allowed. Their indices run from 0 to 65534,
  // which leaves 0xFFFF free as the unused marker that ReadIndices recognises.
  if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
  const UINT stride = D3DXGetDeclVertexSize(decl, 0);
  // The sizes are computed in 64 bits because the device takes 32-bit byte counts. With 32-bit
  // indices a face takes 12 bytes, so 357913941 faces still fit, while one more gives 4294967304
  // bytes and is refused.
  const uint64_t indexBytes = uint64_t{numFaces} * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2);
  if (stride == 0 || uint64_t{numVertices} * stride > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;

  Mesh* mesh = new (std::nothrow) Mesh();
  if (!mesh) return E_OUTOFMEMORY;
  mesh->device_ = device;
  // The mesh holds its own device reference, which the destructor gives back.
  device->AddRef();
  // Only a clone shares a vertex buffer (CloneMesh sets the bit then).
  mesh->options_ = options & ~static_cast<DWORD>(D3DXMESH_VB_SHARE);
  // The extra element is the end marker, which CountElements leaves out of its count.
  std::memcpy(mesh->decl_, decl, sizeof(D3DVERTEXELEMENT9) * (count + 1));
  // Not every layout has an FVF equivalent. Zero records that, and makes MakeBuffers create a
  // vertex declaration instead.
  if (FAILED(D3DXFVFFromDeclarator(decl, &mesh->fvf_))) mesh->fvf_ = 0;
  mesh->stride_ = stride;
  mesh->numFaces_ = numFaces;
  mesh->numVertices_ = numVertices;
  HRESULT hr = mesh->MakeBuffers();
  if (FAILED(hr)) {
    // Some buffers may exist at this point and others not; SafeRelease in the destructor copes
    // with both.
    mesh->Release();
    return hr;
  }
  *out = mesh;
  return D3D_OK;
}

// The device goes last, after the objects that were created on it.
Mesh::~Mesh() {
  SafeRelease(vertexDeclaration_);
  SafeRelease(indexBuffer_);
  SafeRelease(vertexBuffer_);
  SafeRelease(device_);
}

// Drops the old device objects and creates new ones from the current counts, stride, options and
// format. The new buffers hold no mesh data yet, the table is emptied and every face gets
// attribute 0, so callers must fill in contents and table afterwards. A failure can leave some of
// the buffers null.
HRESULT Mesh::MakeBuffers() {
  SafeRelease(vertexDeclaration_);
  SafeRelease(indexBuffer_);
  SafeRelease(vertexBuffer_);
  table_.clear();
  attributes_.assign(numFaces_, 0);
  DWORD usage;
  D3DPOOL pool;
  BufferUsageAndPool(options_, true, &usage, &pool);
  HRESULT hr = device_->CreateVertexBuffer(numVertices_ * stride_, usage, fvf_, pool, &vertexBuffer_, nullptr);
  if (FAILED(hr)) return hr;
  BufferUsageAndPool(options_, false, &usage, &pool);
  const bool wide = options_ & D3DXMESH_32BIT;
  hr = device_->CreateIndexBuffer(numFaces_ * 3 * (wide ? 4 : 2), usage, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool,
                                  &indexBuffer_, nullptr);
  if (FAILED(hr)) return hr;
  // A layout with an FVF needs no declaration object, so vertexDeclaration_ stays null in that
  // case.
  if (fvf_ == 0) {
    hr = device_->CreateVertexDeclaration(decl_, &vertexDeclaration_);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

STDMETHODIMP Mesh::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh) {
    AddRef();
    *out = static_cast<ID3DXMesh*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Draws through the attribute table if there is one, otherwise by scanning the faces. An attribute
// that no face has draws nothing and still returns D3D_OK.
STDMETHODIMP Mesh::DrawSubset(DWORD attribId) {
  // The mesh's format, streams and indices; whatever shaders and states
  // the caller bound stay as they are.
  HRESULT hr = fvf_ ? device_->SetFVF(fvf_) : device_->SetVertexDeclaration(vertexDeclaration_);
  if (FAILED(hr)) return hr;
  hr = device_->SetStreamSource(0, vertexBuffer_, 0, stride_);
  if (FAILED(hr)) return hr;
  hr = device_->SetIndices(indexBuffer_);
  if (FAILED(hr)) return hr;
  if (!table_.empty()) {
    for (const D3DXATTRIBUTERANGE& range : table_) {
      // The search goes on after a match, so several ranges with the same AttribId are all drawn.
      if (range.AttribId != attribId || range.FaceCount == 0) continue;
      // FaceStart counts faces, while the call wants a position in the index buffer, hence the
      // factor of three.
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                         range.FaceStart * 3, range.FaceCount);
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }
  // No table yet: draw each run of faces with this attribute.
  for (DWORD face = 0; face < numFaces_;) {
    if (attributes_[face] != attribId) {
      ++face;
      continue;
    }
    // Neighbouring faces are merged into one draw call. For attributes {0, 1, 1, 0} and attribId
    // 1, face is 1 and end stops at 3, giving one call from index 3 with two triangles.
    DWORD end = face;
    while (end < numFaces_ && attributes_[end] == attribId) ++end;
    // The vertices used by a run are not known here, so the full vertex range is passed.
    hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices_, face * 3, end - face);
    if (FAILED(hr)) return hr;
    face = end;
  }
  return D3D_OK;
}

// The array must have room for the end marker as well, which is copied along with the elements.
STDMETHODIMP Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
  if (!declaration) return D3DERR_INVALIDCALL;
  const int count = CountElements(decl_);
  std::memcpy(declaration, decl_, sizeof(D3DVERTEXELEMENT9) * (count + 1));
  return D3D_OK;
}

STDMETHODIMP Mesh::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and has to release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

STDMETHODIMP Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** vb) {
  if (!vb) return D3DERR_INVALIDCALL;
  // The added reference keeps this buffer alive even if MakeBuffers later gives the mesh a
  // different one.
  vertexBuffer_->AddRef();
  *vb = vertexBuffer_;
  return D3D_OK;
}

STDMETHODIMP Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** ib) {
  if (!ib) return D3DERR_INVALIDCALL;
  indexBuffer_->AddRef();
  *ib = indexBuffer_;
  return D3D_OK;
}

STDMETHODIMP Mesh::LockVertexBuffer(DWORD flags, LPVOID* data) {
  if (!data) return D3DERR_INVALIDCALL;
  // Offset and size of zero lock the whole buffer.
  return vertexBuffer_->Lock(0, 0, data, flags);
}
STDMETHODIMP Mesh::UnlockVertexBuffer() { return vertexBuffer_->Unlock(); }
STDMETHODIMP Mesh::LockIndexBuffer(DWORD flags, LPVOID* data) {
  if (!data) return D3DERR_INVALIDCALL;
  return indexBuffer_->Lock(0, 0, data, flags);
}
STDMETHODIMP Mesh::UnlockIndexBuffer() { return indexBuffer_->Unlock(); }

// Hands out the vector's own storage, so writes take effect at once and Unlock copies nothing
// back. The flags are not used, and an existing attribute table is left as it was.
STDMETHODIMP Mesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  ++attributeLocks_;
  *data = attributes_.data();
  return D3D_OK;
}

STDMETHODIMP Mesh::UnlockAttributeBuffer() {
  // The counter's purpose here is to refuse an unlock that has no matching lock.
  if (attributeLocks_ == 0) return D3DERR_INVALIDCALL;
  --attributeLocks_;
  return D3D_OK;
}

// A null table asks for the size alone. Otherwise the whole table is copied, so the array must
// hold that many entries; the incoming value of *size is not read.
STDMETHODIMP Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
  if (!size) return D3DERR_INVALIDCALL;
  if (table) std::memcpy(table, table_.data(), table_.size() * sizeof(D3DXATTRIBUTERANGE));
  *size = static_cast<DWORD>(table_.size());
  return D3D_OK;
}

STDMETHODIMP Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
  if (size && !table) return D3DERR_INVALIDCALL;
  // All ranges are checked before the old table is touched, so a bad entry leaves it in place. The
  // sums use 64 bits so that a large start plus count cannot wrap round to a small value.
  for (DWORD i = 0; i < size; ++i) {
    const D3DXATTRIBUTERANGE& r = table[i];
    if (uint64_t{r.FaceStart} + r.FaceCount > numFaces_ || uint64_t{r.VertexStart} + r.VertexCount > numVertices_)
      return D3DERR_INVALIDCALL;
  }
  table_.assign(table, table + size);
  return D3D_OK;
}

// The new declaration object is made before any member changes, so a failure leaves the mesh with
// its old format. The vertex bytes are not converted.
STDMETHODIMP Mesh::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
  // New meanings for the same bytes: the layout's size must not change.
  const int count = CountElements(declaration);
  if (count <= 0 || D3DXGetDeclVertexSize(declaration, 0) != stride_) return D3DERR_INVALIDCALL;
  IDirect3DVertexDeclaration9* newDeclaration = nullptr;
  DWORD fvf = 0;
  if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf))) fvf = 0;
  if (fvf == 0) {
    HRESULT hr = device_->CreateVertexDeclaration(declaration, &newDeclaration);
    if (FAILED(hr)) return hr;
  }
  SafeRelease(vertexDeclaration_);
  // This is null when the new layout has an FVF, which keeps fvf_ and vertexDeclaration_ in
  // agreement for DrawSubset.
  vertexDeclaration_ = newDeclaration;
  fvf_ = fvf;
  std::memcpy(decl_, declaration, sizeof(D3DVERTEXELEMENT9) * (count + 1));
  return D3D_OK;
}

HRESULT Mesh::ReadVertices(std::vector<uint8_t>* bytes) {
  void* data = nullptr;
  HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The copy must be finished before Unlock, because the locked pointer is not valid after it.
  bytes->assign(p, p + size_t{numVertices_} * stride_);
  return vertexBuffer_->Unlock();
}

// Gives 32-bit indices whatever the buffer's width, so callers need one code path.
HRESULT Mesh::ReadIndices(std::vector<uint32_t>* indices) {
  void* data = nullptr;
  HRESULT hr = indexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const size_t n = size_t{numFaces_} * 3;
  indices->resize(n);
  if (options_ & D3DXMESH_32BIT) {
    std::memcpy(indices->data(), data, n * 4);
  } else {
    const uint16_t* p = static_cast<const uint16_t*>(data);
    // The unused marker has to be widened by value: a plain conversion of 0xFFFF would give 65535,
    // which no longer equals UNUSED32.
    for (size_t i = 0; i < n; ++i) (*indices)[i] = p[i] == 0xFFFF ? UNUSED32 : p[i];
  }
  return indexBuffer_->Unlock();
}

HRESULT Mesh::WriteVertices(const uint8_t* bytes) {
  void* data = nullptr;
  HRESULT hr = vertexBuffer_->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  std::memcpy(data, bytes, size_t{numVertices_} * stride_);
  return vertexBuffer_->Unlock();
}

// The array must hold three indices for each of the mesh's current faces.
HRESULT Mesh::WriteIndices(const uint32_t* indices) {
  void* data = nullptr;
  HRESULT hr = indexBuffer_->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  const size_t n = size_t{numFaces_} * 3;
  if (options_ & D3DXMESH_32BIT) {
    std::memcpy(data, indices, n * 4);
  } else {
    uint16_t* p = static_cast<uint16_t*>(data);
    // Narrowing keeps the low 16 bits, so UNUSED32 becomes 0xFFFF, the marker ReadIndices turns
    // back.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(indices[i]);
  }
  return indexBuffer_->Unlock();
}

// The input arrays must match the new counts and must not point into attributes_, which
// MakeBuffers overwrites. The table is not rebuilt here, so the caller sets it afterwards.
HRESULT Mesh::Replace(DWORD numFaces, DWORD numVertices, const uint8_t* vertices, const uint32_t* indices,
                      const DWORD* attributes) {
  if (numFaces == 0 || numVertices == 0) return D3DXERR_INVALIDMESH;
  if (numFaces != numFaces_ || numVertices != numVertices_) {
    // The counts change first because MakeBuffers sizes the buffers from them.
    numFaces_ = numFaces;
    numVertices_ = numVertices;
    HRESULT hr = MakeBuffers();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = WriteVertices(vertices);
  if (SUCCEEDED(hr)) hr = WriteIndices(indices);
  if (FAILED(hr)) return hr;
  attributes_.assign(attributes, attributes + numFaces);
  return D3D_OK;
}

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                                         const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                                         LPD3DXMESH* mesh) {
  winlin::d3dx::Mesh* created = nullptr;
  HRESULT hr = winlin::d3dx::Mesh::Create(numFaces, numVertices, options, declaration, device, &created);
  // Create nulls its result before it checks anything, so a failure hands the caller a null mesh.
  if (mesh) *mesh = created;
  WINLIN_TRACE("d3dx9", "D3DXCreateMesh(%lu faces, %lu vertices, options 0x%lx) -> 0x%08lx", (unsigned long)numFaces,
               (unsigned long)numVertices, (unsigned long)options, (unsigned long)hr);
  return hr;
}

extern "C" HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                            IDirect3DDevice9* device, LPD3DXMESH* mesh) {
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  // Cleared here because a failed FVF conversion returns before D3DXCreateMesh could do it.
  if (mesh) *mesh = nullptr;
  HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
  if (FAILED(hr)) return hr;
  return D3DXCreateMesh(numFaces, numVertices, options, declaration, device, mesh);
}
