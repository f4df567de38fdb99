// A device that keeps the state an effect sets (render, sampler and
// texture-stage states, textures, shaders, float constants) so that tests
// can read it back, and that validates the shaders it is given.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3d9.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "d3d9/shader/shader.h"
#include "tests/platform/d3dx9/mesh/null_device.h"

namespace fxtest {

// Stands in for a Direct3D 9 device by storing what is set and giving it back on the matching get.
// Shader code goes through the parser on creation and becomes a FakeShader, which holds its tokens
// so that tests can build a constant table from whatever is bound. The device owns a reference to
// each bound shader, taken in Swap and given up on the next swap or in the destructor, while
// textures are kept as plain pointers. Constants lie in arrays indexed by register, open to direct
// reading.
template <typename I>
class FakeShader : public I {
 public:
  // The parameter hides the member of the same name, so the move takes from the parameter.
  explicit FakeShader(std::vector<DWORD> tokens) : tokens(std::move(tokens)) {}
  virtual ~FakeShader() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs no longer exists once the object has deleted
    // itself.
    ULONG r = --refs;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFunction(void*, UINT*) override { return D3DERR_INVALIDCALL; }
  std::vector<DWORD> tokens;
  // Starts at one, the reference that Create hands to its caller.
  ULONG refs = 1;
};

class StateDevice : public NullDevice {
 public:
  std::map<DWORD, DWORD> render;
  // Keyed by sampler or stage number first, then by state type.
  std::map<std::pair<DWORD, DWORD>, DWORD> sampler, stage;
  // No reference is taken here, unlike for shaders, so a texture has to stay alive for as long as
  // its entry is used.
  std::map<DWORD, IDirect3DBaseTexture9*> textures;
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  // One row per register of four floats: 256 rows for vertex shaders, 224 for pixel shaders.
  float vsConst[256][4] = {};
  float psConst[224][4] = {};
  BOOL vsBool[16] = {};
  int psInt[16][4] = {};
  // These count calls, not registers: one call that uploads eight registers adds one.
  int vsConstCalls = 0, psConstCalls = 0;
  int shadersCreated = 0;

  ~StateDevice() override {
    if (vs) vs->Release();
    if (ps) ps->Release();
  }

  // Reports shader model 3.0 for both stages and zero in the other fields, so code that asks for
  // any other capability finds it absent.
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override {
    *caps = {};
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    render[s] = v;
    return D3D_OK;
  }
  // A state that was never set reads as 0, not as the Direct3D default. The count test also keeps
  // operator[] from adding an entry, so the map lists just the states that were really set.
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
    *v = render.count(s) ? render[s] : 0;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD n, D3DSAMPLERSTATETYPE t, DWORD v) override {
    sampler[{n, t}] = v;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD n, D3DSAMPLERSTATETYPE t, DWORD* v) override {
    *v = sampler.count({n, t}) ? sampler[{n, t}] : 0;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD n, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
    stage[{n, t}] = v;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD n, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
    *v = stage.count({n, t}) ? stage[{n, t}] : 0;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD n, IDirect3DBaseTexture9* t) override {
    textures[n] = t;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD n, IDirect3DBaseTexture9** t) override {
    *t = textures.count(n) ? textures[n] : nullptr;
    // The caller gets its own reference, as with a real device, and has to release it.
    if (*t) (*t)->AddRef();
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* f, IDirect3DVertexShader9** out) override {
    return Create<IDirect3DVertexShader9>(f, true, out);
  }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* f, IDirect3DPixelShader9** out) override {
    return Create<IDirect3DPixelShader9>(f, false, out);
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* s) override { return Swap(&vs, s); }
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** s) override { return Get(vs, s); }
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* s) override { return Swap(&ps, s); }
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** s) override { return Get(ps, s); }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT r, CONST float* d, UINT n) override {
    ++vsConstCalls;
    // n counts registers of four floats, 16 bytes each: r = 3 with n = 2 copies 32 bytes into rows
    // 3 and 4.
    std::memcpy(vsConst[r], d, n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT r, CONST float* d, UINT n) override {
    ++psConstCalls;
    std::memcpy(psConst[r], d, n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT r, float* d, UINT n) override {
    // The last register may be included: r = 255 with n = 1 passes, n = 2 fails and leaves d
    // untouched.
    if (r + n > 256) return D3DERR_INVALIDCALL;
    std::memcpy(d, vsConst[r], n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT r, float* d, UINT n) override {
    if (r + n > 224) return D3DERR_INVALIDCALL;
    std::memcpy(d, psConst[r], n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT r, CONST BOOL* d, UINT n) override {
    // Here n counts single BOOLs, not groups of four as for the float and int registers.
    for (UINT k = 0; k < n; ++k) vsBool[r + k] = d[k];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT r, BOOL* d, UINT n) override {
    for (UINT k = 0; k < n; ++k) d[k] = vsBool[r + k];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT r, CONST int* d, UINT n) override {
    std::memcpy(psInt[r], d, n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT r, int* d, UINT n) override {
    std::memcpy(d, psInt[r], n * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD) override { return D3D_OK; }

  // The tokens of the shader now set.
  const std::vector<DWORD>* VertexTokens() const {
    // The cast holds because shaders bound here come from Create, which makes nothing but
    // FakeShader objects; a shader of another class must not be set. The pointer is into the
    // shader and lasts no longer than it does.
    return vs ? &static_cast<FakeShader<IDirect3DVertexShader9>*>(vs)->tokens : nullptr;
  }
  const std::vector<DWORD>* PixelTokens() const {
    return ps ? &static_cast<FakeShader<IDirect3DPixelShader9>*>(ps)->tokens : nullptr;
  }

 private:
  // Parses the code for the wanted stage and wraps the parsed tokens in a new shader. Code that
  // does not parse, or belongs to the other stage, gives D3DERR_INVALIDCALL, with out unwritten
  // and shadersCreated unchanged.
  template <typename I>
  HRESULT Create(const DWORD* f, bool vertex, I** out) {
    std::shared_ptr<const winlin::sh::ShaderProgram> program;
    if (FAILED(winlin::sh::ParseShader(f, winlin::sh::kMaxShaderTokens, vertex, &program))) return D3DERR_INVALIDCALL;
    *out = new FakeShader<I>(program->tokens);
    ++shadersCreated;
    return D3D_OK;
  }
  template <typename I>
  HRESULT Swap(I** slot, I* s) {
    // The new shader is referenced before the old one is released. If both are the same object
    // with a count of one, the other order would delete it and then store a dead pointer. Null
    // simply unbinds.
    if (s) s->AddRef();
    if (*slot) (*slot)->Release();
    *slot = s;
    return D3D_OK;
  }
  template <typename I>
  HRESULT Get(I* cur, I** out) {
    *out = cur;
    // The reference belongs to the caller, so a shader that is saved this way survives a later
    // Swap until the caller releases it.
    if (cur) cur->AddRef();
    return D3D_OK;
  }
};

}  // namespace fxtest
