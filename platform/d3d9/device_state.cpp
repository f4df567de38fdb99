// States as the program sets and reads them, and state blocks. While a
// state block is being recorded, Set... calls go into the block instead of
// the device.
#include <cstring>

#include "d3d9/device.h"

namespace winlin::d3d9 {
namespace {

// Checks and stores the state a program sets, reads it back, and saves or replays groups of it as
// state blocks. A typical setter checks its arguments, writes to target(), marks the field in
// mask() if a block is being recorded, and calls Dirty. Getters read state_, so during a recording
// they still show the device's own values. BeginStateBlock and EndStateBlock enclose a recording.
// CaptureStateBlock copies the masked fields from the device into a block, and ApplyStateBlock
// sends them back through the public setters, so replayed values pass the same checks and marks.
template <typename T>
HRESULT CopyOut(const T& value, T* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = value;
  return D3D_OK;
}

// Returns a bound object with a reference added for the caller. An empty binding counts as success
// and yields null, unlike the render target getters, which report it as not found.
template <typename Shader, typename Interface>
HRESULT GetBound(const BoundRef<Shader>& bound, Interface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = bound.get();
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Transforms, viewport, material, lights, clip planes
// ---------------------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, CONST D3DMATRIX* matrix) {
  // TransformSlot turns the widely spaced transform types into a dense array index; a negative
  // result means the type is unknown. ApplyStateBlock holds the reverse mapping, so the two must
  // change together.
  int slot = TransformSlot(type);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  target().transforms[slot] = *matrix;
  // mask() is null unless a block is being recorded. The bit is what later tells capture and apply
  // that this field belongs to the block.
  if (StateMask* m = mask()) m->transforms.set(size_t(slot));
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  int slot = TransformSlot(type);
  if (slot < 0) return D3DERR_INVALIDCALL;
  // The null check on the output is left to CopyOut, as in the other getters that end with it.
  return CopyOut(state_.transforms[slot], matrix);
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, CONST D3DMATRIX* matrix) {
  int slot = TransformSlot(type);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  // The given matrix is the left operand and the stored one the right. Matrix products depend on
  // order, so swapping them would give a different transform. The result goes through
  // SetTransform, which takes care of the mask and Dirty.
  D3DMATRIX product = Multiply(*matrix, state_.transforms[slot]);
  return SetTransform(type, &product);
}

HRESULT Device::SetViewport(CONST D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  const Surface* rt = renderTargets_[0].get();
  // The viewport has to be non-empty and lie within target 0 when one is bound. The sums are made
  // in 64 bits because 32 would wrap: X = 0xffffffff with Width 2 would come out as 1 and pass.
  if (rt && (viewport->Width == 0 || viewport->Height == 0 ||
             uint64_t(viewport->X) + viewport->Width > rt->desc().Width ||
             uint64_t(viewport->Y) + viewport->Height > rt->desc().Height))
    return D3DERR_INVALIDCALL;
  // The condition is written as a negated "all true" so that a NaN depth, for which comparisons
  // are false, is refused. MinZ equal to MaxZ is allowed.
  if (!(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ))
    return D3DERR_INVALIDCALL;
  target().viewport = *viewport;
  if (StateMask* m = mask()) m->viewport = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) { return CopyOut(state_.viewport, viewport); }

HRESULT Device::SetMaterial(CONST D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  target().material = *material;
  if (StateMask* m = mask()) m->material = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) { return CopyOut(state_.material, material); }

HRESULT Device::SetLight(DWORD index, CONST D3DLIGHT9* light) {
  if (!light) return D3DERR_INVALIDCALL;
  // Point, spot and directional are consecutive values in Direct3D 9, so a range test covers the
  // type.
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Range is only checked for lights that have a position; a directional light may hold anything
  // there.
  if (light->Type != D3DLIGHT_DIRECTIONAL && light->Range < 0.0f) return D3DERR_INVALIDCALL;
  // The inner cone must not be wider than the outer one, and the outer one may reach at most pi.
  // Theta 0.5 with Phi 1.0 passes, Theta 1.2 with Phi 1.0 does not.
  if (light->Type == D3DLIGHT_SPOT && (light->Theta < 0.0f || light->Phi < light->Theta || light->Phi > 3.14159266f))
    return D3DERR_INVALIDCALL;
  // Only the light's description is replaced, so a light that was already enabled stays enabled.
  // Lights live in a map, so any index works and an unseen one gets a new slot.
  target().lights[index].light = *light;
  // True marks the whole light as part of the block, where false would mean just its enable flag.
  if (StateMask* m = mask()) m->lights[index] = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  auto it = state_.lights.find(index);
  // A light that was neither set nor enabled has no slot, and reading it is an error.
  if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
  return CopyOut(it->second.light, light);
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  DeviceState& t = target();
  auto it = t.lights.find(index);
  // Disabling an unknown light also creates the slot, as the flag needs somewhere to be stored.
  if (it == t.lights.end()) {
    // Enabling a light that was never set gives it the default light: white, directional, down +z.
    LightSlot slot{};
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    it = t.lights.emplace(index, slot).first;
    if (StateMask* m = mask()) m->lights[index] = true;
  }
  it->second.enabled = enable != FALSE;
  // emplace leaves an existing entry alone, so an index already marked true for the whole light is
  // not reduced to the flag. A plain assignment of false here would lose that.
  if (StateMask* m = mask()) m->lights.emplace(index, false);
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  if (it == state_.lights.end() || !enable) return D3DERR_INVALIDCALL;
  // The platform returns 128 for an enabled light, not 1.
  *enable = it->second.enabled ? 128 : FALSE;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, CONST float* plane) {
  if (index >= DWORD(kClipPlanes) || !plane) return D3DERR_INVALIDCALL;
  // A plane is four floats, copied as they are without normalizing.
  std::memcpy(target().clipPlanes[index], plane, 4 * sizeof(float));
  if (StateMask* m = mask()) m->clipPlanes.set(index);
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (index >= DWORD(kClipPlanes) || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state_.clipPlanes[index], 4 * sizeof(float));
  return D3D_OK;
}

HRESULT Device::SetClipStatus(CONST D3DCLIPSTATUS9* status) {
  if (!status) return D3DERR_INVALIDCALL;
  // The clip status sits in a member of its own outside DeviceState, so it is written to the
  // device directly and is never part of a state block.
  clipStatus_ = *status;
  return D3D_OK;
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS9* status) { return CopyOut(clipStatus_, status); }

// ---------------------------------------------------------------------------
// Render, texture-stage and sampler states
// ---------------------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The state's number is the array index itself, so this bound is what keeps the write inside the
  // array. The value is stored without a check.
  if (DWORD(state) >= DWORD(kRenderStates)) return D3DERR_INVALIDCALL;
  target().renderStates[state] = value;
  if (StateMask* m = mask()) m->renderStates.set(size_t(state));
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (DWORD(state) >= DWORD(kRenderStates)) return D3DERR_INVALIDCALL;
  return CopyOut(state_.renderStates[state], value);
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Type 0 is refused because the stage state types start at 1, which leaves the first entry of
  // each row unused.
  if (stage >= DWORD(kStages) || DWORD(type) >= DWORD(kStageStates) || type == 0) return D3DERR_INVALIDCALL;
  target().stageStates[stage][type] = value;
  // The mask is one flat row of bits over stages and types. D3DTSS_COLOROP is 1, so for stage 2
  // the bit is 2 * kStageStates + 1; capture and apply split it again by division and remainder.
  if (StateMask* m = mask()) m->stageStates.set(stage * kStageStates + type);
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= DWORD(kStages) || DWORD(type) >= DWORD(kStageStates) || type == 0) return D3DERR_INVALIDCALL;
  return CopyOut(state_.stageStates[stage][type], value);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // Sampler numbers have a gap between the pixel samplers and those starting at D3DDMAPSAMPLER.
  // SamplerSlot closes it, and a negative slot means there is no such sampler.
  int slot = SamplerSlot(sampler);
  if (slot < 0 || DWORD(type) >= DWORD(kSamplerStates) || type == 0) return D3DERR_INVALIDCALL;
  target().samplerStates[slot][type] = value;
  // Uses the same flat numbering as the stage states, but with the dense slot and not the sampler
  // number the program passed.
  if (StateMask* m = mask()) m->samplerStates.set(size_t(slot * kSamplerStates + type));
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  int slot = SamplerSlot(sampler);
  if (slot < 0 || DWORD(type) >= DWORD(kSamplerStates) || type == 0) return D3DERR_INVALIDCALL;
  return CopyOut(state_.samplerStates[slot][type], value);
}

HRESULT Device::SetScissorRect(CONST RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  // The rectangle is stored as given and is not compared with the render target.
  target().scissor = *rect;
  if (StateMask* m = mask()) m->scissor = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) { return CopyOut(state_.scissor, rect); }

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (passes) *passes = 1;
  const DeviceState& s = state_;
  for (int i = 0; i < kStages; ++i) {
    DWORD op = s.stageStates[i][D3DTSS_COLOROP];
    if (op == D3DTOP_DISABLE) break;
    // A bump-mapping stage perturbs the next stage's coordinates: one must follow.
    if ((op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE) &&
        (i + 1 == kStages || s.stageStates[i + 1][D3DTSS_COLOROP] == D3DTOP_DISABLE))
      return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (op < D3DTOP_DISABLE || op > D3DTOP_LERP) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    DWORD aop = s.stageStates[i][D3DTSS_ALPHAOP];
    if (aop < D3DTOP_DISABLE || aop > D3DTOP_LERP || aop == D3DTOP_BUMPENVMAP || aop == D3DTOP_BUMPENVMAPLUMINANCE)
      return D3DERR_UNSUPPORTEDALPHAOPERATION;
  }
  return D3D_OK;
}

// Palettes are not supported, so the four palette calls report an error and change no device
// state.
HRESULT Device::SetPaletteEntries(UINT, CONST PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT Device::SetCurrentTexturePalette(UINT) { return D3DERR_INVALIDCALL; }
HRESULT Device::GetCurrentTexturePalette(UINT* palette) {
  // The output still gets a fixed value, so a caller that ignores the error does not read an
  // uninitialized variable.
  if (palette) *palette = 0xffff;
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
  // Only a device created with mixed vertex processing can switch.
  if (!(behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
  // Written to a member of the device and not to target(), so the switch takes effect at once even
  // while a block is being recorded.
  softwareVertexProcessing_ = software != FALSE;
  return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() { return softwareVertexProcessing_; }

HRESULT Device::SetNPatchMode(float segments) {
  if (segments < 0.0f) return D3DERR_INVALIDCALL;
  nPatchSegments_ = segments;
  return D3D_OK;
}

float Device::GetNPatchMode() { return nPatchSegments_; }

// ---------------------------------------------------------------------------
// Textures, streams, declarations, shaders and their constants
// ---------------------------------------------------------------------------

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  // Null unbinds the slot. Anything else must also implement Bindable, which keeps out texture
  // objects of a foreign class.
  if (texture && !dynamic_cast<Bindable*>(texture)) return D3DERR_INVALIDCALL;
  target().textures[slot] = BoundRef<IDirect3DBaseTexture9>(texture);
  if (StateMask* m = mask()) m->textures.set(size_t(slot));
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  return GetBound(state_.textures[slot], texture);
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  // The offset must be a multiple of 4: 12 passes, 14 fails because 14 & 3 is 2. These checks also
  // apply when the buffer is null.
  if (stream >= UINT(kStreams) || stride > caps_.MaxStreamStride || (offset & 3)) return D3DERR_INVALIDCALL;
  auto* vb = dynamic_cast<VertexBuffer*>(buffer);
  if (buffer && !vb) return D3DERR_INVALIDCALL;
  StreamBinding& s = target().streams[stream];
  s.buffer = BoundRef<VertexBuffer>(vb);
  // Unbinding a stream clears its offset and stride too, so no old values remain beside an empty
  // buffer. The frequency is a separate setting and is left as it was.
  s.offset = vb ? offset : 0;
  s.stride = vb ? stride : 0;
  if (StateMask* m = mask()) m->streams.set(stream);
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  // The three outputs are required together and checked first, so a refused call writes none of
  // them.
  if (stream >= UINT(kStreams) || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  const StreamBinding& s = state_.streams[stream];
  *offset = s.offset;
  *stride = s.stride;
  return GetBound(s.buffer, buffer);
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting) {
  if (stream >= UINT(kStreams)) return D3DERR_INVALIDCALL;
  // Instancing: the geometry's stream counts the instances, each stream of
  // instance data advances once every divisor instances (never stream 0).
  const UINT kinds = setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
  const UINT count = setting & ~UINT(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
  if (kinds == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA) || count == 0) return D3DERR_INVALIDCALL;
  if (stream == 0 && kinds == D3DSTREAMSOURCE_INSTANCEDATA) return D3DERR_INVALIDCALL;
  target().streams[stream].frequency = setting;
  if (StateMask* m = mask()) m->streamFrequencies.set(stream);
  return D3D_OK;
}

HRESULT Device::GetStreamSourceFreq(UINT stream, UINT* setting) {
  if (stream >= UINT(kStreams)) return D3DERR_INVALIDCALL;
  return CopyOut(state_.streams[stream].frequency, setting);
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices) {
  auto* ib = dynamic_cast<IndexBuffer*>(indices);
  // A null pointer unbinds the index buffer; a non-null one that is not the device's own class is
  // refused.
  if (indices && !ib) return D3DERR_INVALIDCALL;
  target().indices = BoundRef<IndexBuffer>(ib);
  if (StateMask* m = mask()) m->indices = true;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices) { return GetBound(state_.indices, indices); }

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  auto* d = dynamic_cast<VertexDeclaration*>(decl);
  if (decl && !d) return D3DERR_INVALIDCALL;
  DeviceState& t = target();
  t.declaration = BoundRef<VertexDeclaration>(d);
  // The FVF code follows the declaration, so GetFVF agrees with what is bound; null resets it to
  // 0. One mask bit stands for the pair.
  t.fvf = d ? d->fvf() : 0;
  if (StateMask* m = mask()) m->declaration = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) { return GetBound(state_.declaration, decl); }

HRESULT Device::SetFVF(DWORD fvf) {
  // An FVF sets the declaration it stands for, one per FVF, kept by the device.
  VertexDeclaration* implicit = nullptr;
  if (fvf) {
    auto it = fvfDeclarations_.find(fvf);
    if (it != fvfDeclarations_.end()) {
      implicit = it->second;
    } else {
      std::vector<D3DVERTEXELEMENT9> elements;
      if (!DeclarationFromFvf(fvf, &elements)) return D3DERR_INVALIDCALL;
      implicit = new (std::nothrow) VertexDeclaration(this, std::move(elements), fvf, true);
      if (!implicit) return E_OUTOFMEMORY;
      fvfDeclarations_[fvf] = implicit;
    }
  }
  DeviceState& t = target();
  t.fvf = fvf;
  t.declaration = BoundRef<VertexDeclaration>(implicit);
  if (StateMask* m = mask()) m->declaration = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) { return CopyOut(state_.fvf, fvf); }

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  auto* s = dynamic_cast<VertexShader*>(shader);
  if (shader && !s) return D3DERR_INVALIDCALL;
  // Null is accepted and leaves no vertex shader bound.
  target().vertexShader = BoundRef<VertexShader>(s);
  if (StateMask* m = mask()) m->vertexShader = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) { return GetBound(state_.vertexShader, shader); }

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  auto* s = dynamic_cast<PixelShader*>(shader);
  if (shader && !s) return D3DERR_INVALIDCALL;
  // Handled like the vertex shader, with null leaving no pixel shader bound.
  target().pixelShader = BoundRef<PixelShader>(s);
  if (StateMask* m = mask()) m->pixelShader = true;
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) { return GetBound(state_.pixelShader, shader); }

namespace {

// Writes count registers of Width values each, and marks them if a block is being recorded. The
// sizes are deduced from the array itself, so the limits cannot drift from its declaration.
template <typename T, size_t N, size_t Width, typename Bits>
HRESULT SetConstants(T (&registers)[N][Width], Bits* bits, UINT start, const T* data, UINT count) {
  // The test subtracts because start + count could wrap: with 256 registers, start 250 and count
  // 0xffffffff would add up to 249 in 32 bits, while 256 - 250 = 6 refuses it. start > N comes
  // first to keep the subtraction from going below zero. A count of 0 is accepted.
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  std::memcpy(registers[start], data, size_t(count) * Width * sizeof(T));
  if (bits)
    for (UINT i = 0; i < count; ++i) bits->set(start + i);
  return D3D_OK;
}

// The reading counterpart, with the same limits; it copies whole registers out of the device's own
// state.
template <typename T, size_t N, size_t Width>
HRESULT GetConstants(const T (&registers)[N][Width], UINT start, T* data, UINT count) {
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, registers[start], size_t(count) * Width * sizeof(T));
  return D3D_OK;
}

// Boolean registers are plain values and not rows, so they have their own helper. Each nonzero
// input is stored as TRUE, so a program that wrote 5 reads back 1.
template <size_t N, typename Bits>
HRESULT SetBools(BOOL (&registers)[N], Bits* bits, UINT start, const BOOL* data, UINT count) {
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) {
    registers[start + i] = data[i] ? TRUE : FALSE;
    if (bits) bits->set(start + i);
  }
  return D3D_OK;
}

template <size_t N>
HRESULT GetBools(const BOOL (&registers)[N], UINT start, BOOL* data, UINT count) {
  if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
  // No conversion is needed on the way out, since SetBools has already reduced the values to TRUE
  // or FALSE.
  std::memcpy(data, registers + start, count * sizeof(BOOL));
  return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, CONST float* data, UINT count) {
  StateMask* m = mask();
  // The mask is fetched first so that its bit set can be passed along; outside a recording null
  // goes in its place and no bits are set.
  HRESULT hr = SetConstants(target().vsConstF, m ? &m->vsConstF : nullptr, start, data, count);
  return hr;
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(state_.vsConstF, start, data, count);
}
HRESULT Device::SetVertexShaderConstantI(UINT start, CONST int* data, UINT count) {
  StateMask* m = mask();
  return SetConstants(target().vsConstI, m ? &m->vsConstI : nullptr, start, data, count);
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(state_.vsConstI, start, data, count);
}
HRESULT Device::SetVertexShaderConstantB(UINT start, CONST BOOL* data, UINT count) {
  StateMask* m = mask();
  return SetBools(target().vsConstB, m ? &m->vsConstB : nullptr, start, data, count);
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetBools(state_.vsConstB, start, data, count);
}

HRESULT Device::SetPixelShaderConstantF(UINT start, CONST float* data, UINT count) {
  StateMask* m = mask();
  HRESULT hr = SetConstants(target().psConstF, m ? &m->psConstF : nullptr, start, data, count);
  // Only a write that reached the device counts. Constants recorded into a block leave the device
  // as it was, and come through here again when the block is applied.
  if (SUCCEEDED(hr) && !m) {
    constantsDirty_ = true;
    // Keeps the highest register end written so far: start 4 with count 3 gives 7. A later write
    // to lower registers does not reduce it.
    psConstantsUsed_ = std::max(psConstantsUsed_, int(start + count));
  }
  return hr;
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(state_.psConstF, start, data, count);
}
HRESULT Device::SetPixelShaderConstantI(UINT start, CONST int* data, UINT count) {
  StateMask* m = mask();
  HRESULT hr = SetConstants(target().psConstI, m ? &m->psConstI : nullptr, start, data, count);
  // Integer constants raise the same flag as the float ones, but do not count towards
  // psConstantsUsed_.
  if (SUCCEEDED(hr) && !m) constantsDirty_ = true;
  return hr;
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(state_.psConstI, start, data, count);
}
HRESULT Device::SetPixelShaderConstantB(UINT start, CONST BOOL* data, UINT count) {
  StateMask* m = mask();
  HRESULT hr = SetBools(target().psConstB, m ? &m->psConstB : nullptr, start, data, count);
  // As for the integer constants, a failed or recorded write leaves the flag alone.
  if (SUCCEEDED(hr) && !m) constantsDirty_ = true;
  return hr;
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetBools(state_.psConstB, start, data, count);
}

// ---------------------------------------------------------------------------
// State blocks
// ---------------------------------------------------------------------------

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
  if (!block) return D3DERR_INVALIDCALL;
  *block = nullptr;
  if (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
  // A block cannot be created while another is being recorded; EndStateBlock has to be called
  // first.
  if (recording_) return D3DERR_INVALIDCALL;
  // The type and the device's current state decide which fields the block covers, and that choice
  // is fixed in its mask.
  auto* created = new (std::nothrow) StateBlock(this, MaskForType(type, state_));
  if (!created) return E_OUTOFMEMORY;
  // The values are captured before the block is handed out, so it can be applied right away and
  // restores the state of this moment.
  CaptureStateBlock(*created);
  *block = created;
  return D3D_OK;
}

HRESULT Device::BeginStateBlock() {
  if (recording_) return D3DERR_INVALIDCALL;
  // The block starts with an empty mask, and each setter adds its own field. If the allocation
  // fails, recording_ stays null and the setters keep writing to the device.
  recording_ = new (std::nothrow) StateBlock(this, StateMask());
  if (!recording_) return E_OUTOFMEMORY;
  return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** block) {
  // With a null output the recording goes on, so the block is not lost and the call can be
  // repeated.
  if (!block || !recording_) return D3DERR_INVALIDCALL;
  *block = recording_;
  // The device gives its pointer to the caller without adding a reference. Clearing it is what
  // sends later setters back to the device state.
  recording_ = nullptr;
  return D3D_OK;
}

// Refreshes the fields the block already covers from state_, and leaves both the mask and the
// unmasked fields as they are. Reading state_ directly means that values just being recorded
// elsewhere are not picked up.
void Device::CaptureStateBlock(StateBlock& block) {
  const StateMask& m = block.mask();
  DeviceState& s = block.state();
  for (int i = 0; i < kRenderStates; ++i)
    if (m.renderStates.test(size_t(i))) s.renderStates[i] = state_.renderStates[i];
  // Undoes the flat numbering of SetTextureStageState: the quotient is the stage and the remainder
  // the type.
  for (int i = 0; i < kStages * kStageStates; ++i)
    if (m.stageStates.test(size_t(i))) s.stageStates[i / kStageStates][i % kStageStates] = state_.stageStates[i / kStageStates][i % kStageStates];
  for (int i = 0; i < kSamplers * kSamplerStates; ++i)
    if (m.samplerStates.test(size_t(i)))
      s.samplerStates[i / kSamplerStates][i % kSamplerStates] = state_.samplerStates[i / kSamplerStates][i % kSamplerStates];
  for (int i = 0; i < kTransforms; ++i)
    if (m.transforms.test(size_t(i))) s.transforms[i] = state_.transforms[i];
  if (m.viewport) s.viewport = state_.viewport;
  if (m.material) s.material = state_.material;
  if (m.scissor) s.scissor = state_.scissor;
  for (int i = 0; i < kClipPlanes; ++i)
    if (m.clipPlanes.test(size_t(i))) std::memcpy(s.clipPlanes[i], state_.clipPlanes[i], sizeof s.clipPlanes[i]);
  // full tells whether the whole light was recorded or just its on/off flag. In the second case
  // only enabled is copied, and the block's description of the light stays as it was.
  for (const auto& [index, full] : m.lights) {
    auto it = state_.lights.find(index);
    if (it == state_.lights.end()) continue;
    if (full)
      s.lights[index] = it->second;
    else
      s.lights[index].enabled = it->second.enabled;
  }
  for (int i = 0; i < kSamplers; ++i)
    if (m.textures.test(size_t(i))) s.textures[i] = state_.textures[i];
  // The buffer with its offset and stride has one bit and the frequency another, so either can be
  // captured without the other.
  for (int i = 0; i < kStreams; ++i) {
    if (m.streams.test(size_t(i))) {
      s.streams[i].buffer = state_.streams[i].buffer;
      s.streams[i].offset = state_.streams[i].offset;
      s.streams[i].stride = state_.streams[i].stride;
    }
    if (m.streamFrequencies.test(size_t(i))) s.streams[i].frequency = state_.streams[i].frequency;
  }
  if (m.indices) s.indices = state_.indices;
  // Both members are copied under one bit, because the FVF code and the declaration only make
  // sense together.
  if (m.declaration) {
    s.declaration = state_.declaration;
    s.fvf = state_.fvf;
  }
  if (m.vertexShader) s.vertexShader = state_.vertexShader;
  if (m.pixelShader) s.pixelShader = state_.pixelShader;
  // Constants are masked one register at a time, so a block that covers registers 2 and 7 leaves
  // those between them untouched.
  for (int i = 0; i < kVsConstantsF; ++i)
    if (m.vsConstF.test(size_t(i))) std::memcpy(s.vsConstF[i], state_.vsConstF[i], sizeof s.vsConstF[i]);
  for (int i = 0; i < kPsConstantsF; ++i)
    if (m.psConstF.test(size_t(i))) std::memcpy(s.psConstF[i], state_.psConstF[i], sizeof s.psConstF[i]);
  for (int i = 0; i < kConstantsI; ++i) {
    if (m.vsConstI.test(size_t(i))) std::memcpy(s.vsConstI[i], state_.vsConstI[i], sizeof s.vsConstI[i]);
    if (m.psConstI.test(size_t(i))) std::memcpy(s.psConstI[i], state_.psConstI[i], sizeof s.psConstI[i]);
  }
  for (int i = 0; i < kConstantsB; ++i) {
    if (m.vsConstB.test(size_t(i))) s.vsConstB[i] = state_.vsConstB[i];
    if (m.psConstB.test(size_t(i))) s.psConstB[i] = state_.psConstB[i];
  }
}

void Device::ApplyStateBlock(const StateBlock& constBlock) {
  // The cast gives access to the block's mask and state accessors; both results are then held as
  // const references, so the block is only read.
  auto& block = const_cast<StateBlock&>(constBlock);
  const StateMask& m = block.mask();
  const DeviceState& s = block.state();
  for (int i = 0; i < kRenderStates; ++i)
    if (m.renderStates.test(size_t(i))) SetRenderState(D3DRENDERSTATETYPE(i), s.renderStates[i]);
  for (int i = 0; i < kStages * kStageStates; ++i)
    if (m.stageStates.test(size_t(i)))
      SetTextureStageState(DWORD(i / kStageStates), D3DTEXTURESTAGESTATETYPE(i % kStageStates),
                           s.stageStates[i / kStageStates][i % kStageStates]);
  for (int i = 0; i < kSamplers * kSamplerStates; ++i) {
    if (!m.samplerStates.test(size_t(i))) continue;
    int slot = i / kSamplerStates;
    // Turns the dense slot back into the number SetSamplerState expects: slots below
    // kPixelSamplers are used as they are, and slot kPixelSamplers + 1 becomes D3DDMAPSAMPLER + 1.
    DWORD sampler = slot < kPixelSamplers ? DWORD(slot) : DWORD(D3DDMAPSAMPLER + (slot - kPixelSamplers));
    SetSamplerState(sampler, D3DSAMPLERSTATETYPE(i % kSamplerStates), s.samplerStates[slot][i % kSamplerStates]);
  }
  for (int i = 0; i < kTransforms; ++i) {
    if (!m.transforms.test(size_t(i))) continue;
    // Reverses TransformSlot. View and projection are tested first, so what remains below
    // kWorldSlot0 is a texture matrix: kTextureSlot0 + 2 becomes D3DTS_TEXTURE2. Slots from
    // kWorldSlot0 upwards are world matrices.
    D3DTRANSFORMSTATETYPE type = i == kViewSlot         ? D3DTS_VIEW
                                 : i == kProjectionSlot ? D3DTS_PROJECTION
                                 : i < kWorldSlot0      ? D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + (i - kTextureSlot0))
                                                        : D3DTS_WORLDMATRIX(i - kWorldSlot0);
    SetTransform(type, &s.transforms[i]);
  }
  // SetViewport compares the saved viewport with the render target bound now, not with the one
  // from the time of capture.
  if (m.viewport) SetViewport(&s.viewport);
  if (m.material) SetMaterial(&s.material);
  if (m.scissor) SetScissorRect(&s.scissor);
  for (int i = 0; i < kClipPlanes; ++i)
    if (m.clipPlanes.test(size_t(i))) SetClipPlane(DWORD(i), s.clipPlanes[i]);
  for (const auto& [index, full] : m.lights) {
    auto it = s.lights.find(index);
    if (it == s.lights.end()) continue;
    // The description goes in before the flag. In the other order LightEnable would first create a
    // default light for an index the device does not know.
    if (full) SetLight(index, &it->second.light);
    LightEnable(index, it->second.enabled);
  }
  for (int i = 0; i < kSamplers; ++i) {
    if (!m.textures.test(size_t(i))) continue;
    // Textures share the slot layout of the sampler states, so the same reverse mapping applies.
    DWORD stage = i < kPixelSamplers ? DWORD(i) : DWORD(D3DDMAPSAMPLER + (i - kPixelSamplers));
    SetTexture(stage, s.textures[i].get());
  }
  for (int i = 0; i < kStreams; ++i)
    if (m.streams.test(size_t(i)))
      SetStreamSource(UINT(i), s.streams[i].buffer.get(), s.streams[i].offset, s.streams[i].stride);
  if (m.indices) SetIndices(s.indices.get());
  if (m.declaration) {
    // With a declaration present, setting it also restores the FVF code from it. Without one the
    // code must go through SetFVF, since SetVertexDeclaration(nullptr) would reset it to 0.
    if (s.declaration)
      SetVertexDeclaration(s.declaration.get());
    else
      SetFVF(s.fvf);
  }
  if (m.vertexShader) SetVertexShader(s.vertexShader.get());
  if (m.pixelShader) SetPixelShader(s.pixelShader.get());
  // Each marked register is sent by itself with a count of 1, so unmarked neighbours in the device
  // keep their values.
  for (int i = 0; i < kVsConstantsF; ++i)
    if (m.vsConstF.test(size_t(i))) SetVertexShaderConstantF(UINT(i), s.vsConstF[i], 1);
  // Going through the setter also keeps the pixel constant tracking right: applying register 9
  // raises psConstantsUsed_ to at least 10.
  for (int i = 0; i < kPsConstantsF; ++i)
    if (m.psConstF.test(size_t(i))) SetPixelShaderConstantF(UINT(i), s.psConstF[i], 1);
  for (int i = 0; i < kConstantsI; ++i) {
    if (m.vsConstI.test(size_t(i))) SetVertexShaderConstantI(UINT(i), s.vsConstI[i], 1);
    if (m.psConstI.test(size_t(i))) SetPixelShaderConstantI(UINT(i), s.psConstI[i], 1);
  }
  for (int i = 0; i < kConstantsB; ++i) {
    if (m.vsConstB.test(size_t(i))) SetVertexShaderConstantB(UINT(i), &s.vsConstB[i], 1);
    if (m.psConstB.test(size_t(i))) SetPixelShaderConstantB(UINT(i), &s.psConstB[i], 1);
  }
}

}  // namespace winlin::d3d9
