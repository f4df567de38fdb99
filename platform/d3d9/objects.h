// The device's other objects: vertex declarations, shaders, state blocks,
// the implicit swap chain and queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/object.h"
#include "d3d9/shader/shader.h"
#include "d3d9/state.h"

namespace winlin::d3d9 {

class Surface;

// A vertex layout that no method changes after construction, so pretransformed_, worked out once
// from the elements in the constructor, stays in step with them.
class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9> {
 public:
  // elements without the end marker; fvf is the FVF it was made from, or 0.
  VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf, bool owned = false);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
  DWORD fvf() const { return fvf_; }
  // Whether the declaration carries pretransformed positions (POSITIONT).
  bool pretransformed() const { return pretransformed_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
  DWORD fvf_;
  bool pretransformed_ = false;
};

// Checks a declaration (types, usages, streams, offsets, duplicates).
HRESULT ValidateDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);
// The declaration an FVF stands for; false for an invalid FVF.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out);
// The FVF a declaration stands for, or 0 when none gives exactly it.
DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements);
// The vertex size an FVF stands for.
UINT FvfStride(DWORD fvf);
// Bytes of one element of a declaration type.
UINT DeclTypeSize(BYTE type);

// The common part of vertex and pixel shaders, which differ only in their interface and the IID
// passed in. The object starts with one program reference and so keeps the device referenced from
// the start.
template <typename Interface>
class Shader : public DeviceChild<Interface> {
 public:
  Shader(Device* device, std::shared_ptr<const sh::ShaderProgram> program, const IID& iid)
      : DeviceChild<Interface>(device, false), program_(std::move(program)), iid_(iid) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      this->AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Meant for two calls: null data reports the size in bytes, then a buffer of at least that size
  // receives the tokens. A buffer that is too small fails and leaves *size as it was.
  STDMETHODIMP GetFunction(void* data, UINT* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    UINT bytes = UINT(program_->SizeInBytes());
    if (!data) {
      *size = bytes;
      return D3D_OK;
    }
    if (*size < bytes) return D3DERR_INVALIDCALL;
    std::copy(program_->tokens.begin(), program_->tokens.end(), static_cast<DWORD*>(data));
    *size = bytes;
    return D3D_OK;
  }

  const std::shared_ptr<const sh::ShaderProgram>& program() const { return program_; }

 private:
  // Shared and const, so whoever copies the pointer from program() can go on using the tokens
  // after the shader object is deleted.
  std::shared_ptr<const sh::ShaderProgram> program_;
  // A reference, not a copy: the IID given to the constructor must outlive the shader, as the
  // global IID_ constants do.
  const IID& iid_;
};

class VertexShader final : public Shader<IDirect3DVertexShader9> {
 public:
  using Shader::Shader;
};
class PixelShader final : public Shader<IDirect3DPixelShader9> {
 public:
  using Shader::Shader;
};

// Saved device state together with the mask that goes with it. The constructor stores the mask and
// leaves state_ at its defaults. It also passes blocksReset as true, so a block the program still
// holds counts among the objects to release before a Reset.
class StateBlock final : public DeviceChild<IDirect3DStateBlock9> {
 public:
  StateBlock(Device* device, StateMask mask);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP Capture() override;
  STDMETHODIMP Apply() override;

  // Both accessors give out mutable references, because Capture and Apply pass the block itself to
  // the device, which works on these members from outside.
  DeviceState& state() { return state_; }
  StateMask& mask() { return mask_; }

 private:
  DeviceState state_;
  StateMask mask_;
};

class Surface;

// The device's own swap chain (its methods are the device's for chain 0),
// or an additional one with its own back buffer and window; an additional
// chain holds up a Reset while the program has it.
class SwapChain final : public DeviceChild<IDirect3DSwapChain9> {
 public:
  explicit SwapChain(Device* device) : DeviceChild(device, true) {}
  SwapChain(Device* device, const D3DPRESENT_PARAMETERS& parameters, Surface* backBuffer);
  ~SwapChain() override;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP Present(CONST RECT* source, CONST RECT* dest, HWND window, CONST RGNDATA* dirty,
                       DWORD flags) override;
  STDMETHODIMP GetFrontBufferData(IDirect3DSurface9* dest) override;
  STDMETHODIMP GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  STDMETHODIMP GetRasterStatus(D3DRASTER_STATUS* status) override;
  STDMETHODIMP GetDisplayMode(D3DDISPLAYMODE* mode) override;
  STDMETHODIMP GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

 private:
  D3DPRESENT_PARAMETERS present_{};
  Surface* backBuffer_ = nullptr;  // additional chains only; one device reference
  std::vector<uint32_t> front_;
};

// Queries: events, occlusion (the samples the draws between Issue(BEGIN)
// and Issue(END) passed), timestamps (nanoseconds of a steady clock at the
// Issue), their frequency and disjointness, the vertex cache's shape.
class Query final : public DeviceChild<IDirect3DQuery9> {
 public:
  Query(Device* device, D3DQUERYTYPE type) : DeviceChild(device, false), type_(type) {}
  ~Query() override;

  // The types the device answers.
  static bool Supported(D3DQUERYTYPE type);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(D3DQUERYTYPE) GetType() override { return type_; }
  STDMETHODIMP_(DWORD) GetDataSize() override;
  STDMETHODIMP Issue(DWORD flags) override;
  STDMETHODIMP GetData(void* data, DWORD size, DWORD flags) override;

 private:
  D3DQUERYTYPE type_;
  bool issued_ = false;
  bool begun_ = false;
  uint64_t timestamp_ = 0;
  std::shared_ptr<std::atomic<uint64_t>> samples_;
};

}  // namespace winlin::d3d9
