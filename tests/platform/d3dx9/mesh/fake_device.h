// A device double for the mesh tests: buffers in CPU memory, and a log of
// the state and draw calls the mesh makes.
#pragma once

#include <d3d9.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "null_device.h"

// Reference counting of the doubles' objects; they answer no QueryInterface.
template <typename Interface>
class Counted : public Interface {
 public:
  // Virtual so that the delete in Release reaches the derived destructor, which is what lowers the
  // live count.
  virtual ~Counted() = default;
  // Every interface is refused, and the out pointer is nulled first so that a caller ignoring the
  // result holds no stale pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count is copied to a local because refs_ no longer exists after the delete. Objects must
  // come from new, as the device's create calls make them.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1 for the creator's reference, so a create call hands the object over without an
  // AddRef.
  ULONG refs_ = 1;
};

// One body serves vertex and index buffers, since their interfaces differ only in the type of
// description GetDesc fills in.
template <typename Interface, typename Desc>
class CpuBuffer final : public Counted<Interface> {
 public:
  CpuBuffer(UINT length, const Desc& desc, int* live) : bytes(length), desc_(desc), live_(live) { ++*live_; }
  ~CpuBuffer() { --*live_; }

  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return desc_.Type; }
  // The size and flags are ignored: the caller gets a pointer into the whole block, even for a
  // read-only lock. The vector is not resized here, so pointers from nested locks stay valid
  // together.
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT, void** data, DWORD) override {
    if (offset > bytes.size()) return D3DERR_INVALIDCALL;
    ++locks;
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  // An Unlock without a matching Lock fails, which keeps the count from going below zero.
  HRESULT STDMETHODCALLTYPE Unlock() override {
    if (locks == 0) return D3DERR_INVALIDCALL;
    --locks;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDesc(Desc* desc) override {
    *desc = desc_;
    return D3D_OK;
  }

  std::vector<uint8_t> bytes;
  int locks = 0;

 private:
  Desc desc_;
  // Points at the device's counter, so the device must outlive each buffer it made.
  int* live_;
};

using CpuVertexBuffer = CpuBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using CpuIndexBuffer = CpuBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class CpuDeclaration final : public Counted<IDirect3DVertexDeclaration9> {
 public:
  CpuDeclaration(const D3DVERTEXELEMENT9* elements, int* live) : live_(live) {
    ++*live_;
    // Copies up to the end marker, the element with stream 0xFF, and leaves the marker out. An
    // array without one would be read past its end.
    for (int i = 0; elements[i].Stream != 0xFF; ++i) this->elements.push_back(elements[i]);
  }
  ~CpuDeclaration() { --*live_; }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9*, UINT*) override { return D3DERR_INVALIDCALL; }
  std::vector<D3DVERTEXELEMENT9> elements;

 private:
  int* live_;
};

// Create calls return working CPU objects, while state and draw calls only write a line to the
// log. Tests compare those lines as literal text, so a changed format string here breaks them.
class FakeDevice final : public NullDevice {
 public:
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9** out, HANDLE*) override {
    // Tested before anything is made or logged, so a refused create leaves the live count, the log
    // and the out pointer as they were.
    if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
    D3DVERTEXBUFFER_DESC desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    *out = new CpuVertexBuffer(length, desc, &live);
    // For example, 4 vertices of 32 bytes in system memory log "CreateVertexBuffer 128 usage=0x0
    // pool=2".
    Log("CreateVertexBuffer %u usage=0x%lx pool=%d", length, (unsigned long)usage, (int)pool);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer9** out, HANDLE*) override {
    if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
    D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    *out = new CpuIndexBuffer(length, desc, &live);
    Log("CreateIndexBuffer %u usage=0x%lx format=%s pool=%d", length, (unsigned long)usage,
        format == D3DFMT_INDEX32 ? "32" : "16", (int)pool);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* elements,
                                                    IDirect3DVertexDeclaration9** out) override {
    *out = new CpuDeclaration(elements, &live);
    Log("CreateVertexDeclaration");
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override {
    Log("SetFVF 0x%lx", (unsigned long)fvf);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override {
    // Pointers are logged as set or null because addresses differ from run to run.
    Log("SetVertexDeclaration %s", decl ? "set" : "null");
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) override {
    Log("SetStreamSource %u %s %u %u", stream, vb ? "vb" : "null", offset, stride);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* ib) override {
    Log("SetIndices %s", ib ? "ib" : "null");
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT numVertices,
                                                 UINT startIndex, UINT primitives) override {
    Log("Draw %d base=%d min=%u count=%u start=%u prims=%u", (int)type, base, minIndex, numVertices, startIndex,
        primitives);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9*) override {
    Log("SetVertexShader");
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9*) override {
    Log("SetPixelShader");
    return D3D_OK;
  }

  // The log since the last call, then cleared.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands over the lines and clears the member in one step.
    out.swap(log);
    return out;
  }

  std::vector<std::string> log;
  int live = 0;  // buffers and declarations not yet released
  // Makes both buffer creates fail until it is cleared; declarations are still created.
  bool failCreate = false;

 private:
  // The attribute counts the hidden this as argument 1, so the format is 2 and the first value 3.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 255 characters rather than overrunning the array.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log.push_back(text);
  }
};
