// The effect object: descriptions, techniques, the device, cloning.
#include "d3dx9/effect/effect.h"

#include <new>

#include "d3dx9/effect/pool.h"
#include "win32/kernel/log.h"

namespace winlin::fx {

// Manages an effect's references, descriptions, techniques and recorded parameter values.
// Technique and block handles are the addresses of elements in techniques_ and blocks_, so those
// containers must not move their elements once a handle is out. A parameter's value lives in a
// Storage that may be shared through the pool, and code that replaces a value here calls Changed
// afterwards. While recording_ is set, Record copies values into the open block; EndParameterBlock
// turns that block into a handle which ApplyParameterBlock and DeleteParameterBlock accept. The
// device and pool are referenced from construction to destruction.
Effect::Effect(IDirect3DDevice9* device, EffectPool* pool) : device_(device), pool_(pool) {
  if (device_) device_->AddRef();
  if (pool_) pool_->AddRef();
}

Effect::~Effect() {
  // An open Begin is closed first, while the shaders, state manager and device are all still
  // there.
  if (begun_) End();
  for (ParamBlock& b : blocks_) FreeBlock(&b);
  delete saved_;
  // Shaders are let go before the device reference is dropped at the end.
  shaders_.clear();
  for (Param& p : params_) p.shader.reset();
  params_.clear();
  states_.clear();
  if (manager_) manager_->Release();
  if (pool_) pool_->Release();
  if (device_) device_->Release();
}

STDMETHODIMP Effect::QueryInterface(REFIID riid, void** out) {
  // QueryThis is handed just the full effect interface's id, so the base interface is answered
  // here.
  if (out && riid == IID_ID3DXBaseEffect) {
    AddRef();
    *out = static_cast<ID3DXBaseEffect*>(this);
    return S_OK;
  }
  return QueryThis(riid, IID_ID3DXEffect, out);
}

STDMETHODIMP Effect::GetDesc(D3DXEFFECT_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  // The strings in this and the other descriptions belong to the effect; callers must not free
  // them or use them after it is gone. An empty creator is reported as null.
  desc->Creator = desc_ && !desc_->creator.empty() ? desc_->creator.c_str() : nullptr;
  desc->Parameters = static_cast<UINT>(top_.size());
  desc->Techniques = static_cast<UINT>(techniques_.size());
  desc->Functions = static_cast<UINT>(functionNames_.size());
  return D3D_OK;
}

STDMETHODIMP Effect::GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* desc) {
  TechniqueObject* t = FindTechnique(h);
  if (!t || !desc) return D3DERR_INVALIDCALL;
  desc->Name = t->name.c_str();
  desc->Passes = static_cast<UINT>(t->passes.size());
  desc->Annotations = static_cast<UINT>(t->annotations.size());
  return D3D_OK;
}

STDMETHODIMP Effect::GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* desc) {
  PassObject* p = FindPass(h);
  if (!p || !desc) return D3DERR_INVALIDCALL;
  desc->Name = p->name.c_str();
  desc->Annotations = static_cast<UINT>(p->annotations.size());
  // Points at the shader's own tokens, or is null when the pass sets no such shader.
  desc->pVertexShaderFunction = p->vs ? p->vs->tokens.data() : nullptr;
  desc->pPixelShaderFunction = p->ps ? p->ps->tokens.data() : nullptr;
  return D3D_OK;
}

STDMETHODIMP Effect::GetPool(LPD3DXEFFECTPOOL* pool) {
  if (!pool) return D3DERR_INVALIDCALL;
  *pool = pool_;
  // The caller gets a reference to release. An effect without a pool succeeds with null.
  if (pool_) pool_->AddRef();
  return D3D_OK;
}

STDMETHODIMP Effect::SetTechnique(D3DXHANDLE h) {
  TechniqueObject* t = FindTechnique(h);
  // A bad handle leaves the current technique as it was.
  if (!t) return D3DERR_INVALIDCALL;
  current_ = t;
  return D3D_OK;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetCurrentTechnique() { return reinterpret_cast<D3DXHANDLE>(current_); }

STDMETHODIMP Effect::ValidateTechnique(D3DXHANDLE h) {
  TechniqueObject* t = FindTechnique(h);
  if (!t) return D3DERR_INVALIDCALL;
  // Every shader compiled and was accepted by the device when the effect
  // was made; the device must still support the shader versions.
  D3DCAPS9 caps;
  if (FAILED(device_->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
  for (PassObject* p : t->passes) {
    // Version tokens grow with the version, so a 3.0 shader, 0xFFFE0300, is refused by a device
    // reporting 0xFFFE0200. A device that reports vertex version 0 is not held to this test.
    if (p->vs && p->vs->tokens[0] > caps.VertexShaderVersion && !(caps.VertexShaderVersion == 0)) return D3DERR_INVALIDCALL;
    // The low 16 bits hold the version: 0x0300 against 0x0200 fails.
    if (p->ps && (p->ps->tokens[0] & 0xFFFF) > (caps.PixelShaderVersion & 0xFFFF)) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// Searches onward from the technique after h, or from the first when h is null, and does not wrap.
// At the end it returns S_FALSE, which passes SUCCEEDED, so callers should test the handle.
STDMETHODIMP Effect::FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) {
  if (!next) return D3DERR_INVALIDCALL;
  *next = nullptr;
  size_t start = 0;
  if (h) {
    TechniqueObject* t = FindTechnique(h);
    if (!t) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < techniques_.size(); ++i)
      if (&techniques_[i] == t) start = i + 1;
  }
  for (size_t i = start; i < techniques_.size(); ++i) {
    D3DXHANDLE c = reinterpret_cast<D3DXHANDLE>(&techniques_[i]);
    if (SUCCEEDED(ValidateTechnique(c))) {
      *next = c;
      return D3D_OK;
    }
  }
  return S_FALSE;
}

STDMETHODIMP_(BOOL) Effect::IsParameterUsed(D3DXHANDLE param, D3DXHANDLE technique) {
  Param* p = FindParam(param);
  TechniqueObject* t = FindTechnique(technique);
  if (!p || !t) return FALSE;
  // All comparisons below are made with the root, so a question about part of a parameter is
  // answered for the whole.
  const Param* root = p->Root();
  // Read by a preshader: a shader's or a state value's.
  auto computes = [root](const PreshaderRun* run) {
    if (run)
      for (const Param* in : run->inputs)
        if (in == root) return true;
    return false;
  };
  // A shader reads a parameter through its preshader, by a direct binding, or through a bound
  // sampler whose state refers to it, as a texture does.
  auto reads = [&](const ShaderObject* s) {
    if (!s) return false;
    if (computes(s->preshader.get())) return true;
    for (const Binding& b : s->bindings) {
      if (b.param == root) return true;
      for (StateAssign* st : b.param->samplerStates)
        if (st->object == root) return true;
    }
    return false;
  };
  for (PassObject* pass : t->passes) {
    if (reads(pass->vs) || reads(pass->ps)) return TRUE;
    for (StateAssign* s : pass->states) {
      if (s->object == root || computes(&s->expression) || reads(s->shader.get())) return TRUE;
      // Every shader the state can choose from counts, whichever one would be picked when drawing.
      for (const std::shared_ptr<ShaderObject>& choice : s->choices)
        if (reads(choice.get())) return TRUE;
    }
  }
  return FALSE;
}

STDMETHODIMP Effect::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  // The caller owns this reference and must release it.
  device_->AddRef();
  return D3D_OK;
}

// The effect keeps no default-pool resources: nothing to release or remake.
namespace {

// The pool of the memory a texture lives in.
D3DPOOL PoolOf(IDirect3DBaseTexture9* texture) {
  switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
      D3DSURFACE_DESC d{};
      if (SUCCEEDED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &d))) return d.Pool;
      break;
    }
    case D3DRTYPE_CUBETEXTURE: {
      D3DSURFACE_DESC d{};
      if (SUCCEEDED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &d))) return d.Pool;
      break;
    }
    case D3DRTYPE_VOLUMETEXTURE: {
      D3DVOLUME_DESC d{};
      if (SUCCEEDED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &d))) return d.Pool;
      break;
    }
    default: break;
  }
  return D3DPOOL_MANAGED;
}

}  // namespace

// The device is about to be reset: references to video-memory resources go,
// so that the reset is not refused for them. Textures of the default pool
// that parameters hold are let go (the parameter reads null until set again).
STDMETHODIMP Effect::OnLostDevice() {
  for (Param& p : params_) {
    Storage* s = p.storage.get();
    // Parameters that share a storage are handled once: after the first clears the texture, the
    // others find null and skip, so it is not released twice.
    if (!s || !s->texture || PoolOf(s->texture) != D3DPOOL_DEFAULT) continue;
    s->texture->Release();
    s->texture = nullptr;
    Changed(&p);
  }
  return D3D_OK;
}
STDMETHODIMP Effect::OnResetDevice() { return D3D_OK; }

STDMETHODIMP Effect::SetStateManager(ID3DXEffectStateManager* manager) {
  // The new manager is referenced before the old one is released; in the other order, setting the
  // same manager again could destroy it. Null removes the manager.
  if (manager) manager->AddRef();
  if (manager_) manager_->Release();
  manager_ = manager;
  return D3D_OK;
}

STDMETHODIMP Effect::GetStateManager(ID3DXEffectStateManager** manager) {
  if (!manager) return D3DERR_INVALIDCALL;
  *manager = manager_;
  if (manager_) manager_->AddRef();
  return D3D_OK;
}

// Saves the parameter's present value in the open block, so it has to run after the new value is
// stored. Outside a recording it does nothing.
void Effect::Record(Param* p) {
  if (!recording_) return;
  BlockValue v{p, {}, nullptr, p->storage->text};
  // Copies just this parameter's slice of the storage: offset 4 and count 4 take words 4 to 7.
  v.words.assign(p->storage->words.begin() + static_cast<long>(p->offset),
                 p->storage->words.begin() + static_cast<long>(p->offset + p->count));
  v.texture = p->storage->texture;
  if (v.texture) v.texture->AddRef();
  // A block holds one entry per parameter. A repeated set replaces the earlier entry and gives
  // back its texture reference.
  for (BlockValue& old : recording_->values)
    if (old.param == p) {
      if (old.texture) old.texture->Release();
      old = std::move(v);
      return;
    }
  recording_->values.push_back(std::move(v));
}

void Effect::FreeBlock(ParamBlock* b) {
  for (BlockValue& v : b->values)
    if (v.texture) v.texture->Release();
  // Clearing the list makes a second call harmless, as when the destructor reaches a block that
  // was already deleted.
  b->values.clear();
}

STDMETHODIMP Effect::BeginParameterBlock() {
  // Recordings do not nest; the open one must be ended first.
  if (recording_) return D3DERR_INVALIDCALL;
  blocks_.emplace_back();
  recording_ = &blocks_.back();
  return D3D_OK;
}

STDMETHODIMP_(D3DXHANDLE) Effect::EndParameterBlock() {
  if (!recording_) return nullptr;
  ParamBlock* b = recording_;
  recording_ = nullptr;
  // From here on the handle is accepted. A block still being recorded is not in this set and
  // cannot be applied or deleted.
  liveBlocks_.insert(b);
  return reinterpret_cast<D3DXHANDLE>(b);
}

STDMETHODIMP Effect::ApplyParameterBlock(D3DXHANDLE h) {
  // The handle is looked up before it is dereferenced, so a deleted or foreign one is refused
  // without touching its memory.
  if (!h || !liveBlocks_.count(h)) return D3DERR_INVALIDCALL;
  auto* b = const_cast<ParamBlock*>(reinterpret_cast<const ParamBlock*>(h));
  for (BlockValue& v : b->values) {
    Param* p = v.param;
    std::copy(v.words.begin(), v.words.end(), p->storage->words.begin() + static_cast<long>(p->offset));
    // Referenced before the old one is released, since both may be the same texture. The block
    // keeps its own reference and can be applied again.
    if (v.texture) v.texture->AddRef();
    if (p->storage->texture) p->storage->texture->Release();
    p->storage->texture = v.texture;
    p->storage->text = v.text;
    Changed(p);
  }
  return D3D_OK;
}

STDMETHODIMP Effect::DeleteParameterBlock(D3DXHANDLE h) {
  if (!h || !liveBlocks_.count(h)) return D3DERR_INVALIDCALL;
  liveBlocks_.erase(h);
  // Only the contents are freed; the empty entry stays in blocks_ until the effect is destroyed.
  FreeBlock(const_cast<ParamBlock*>(reinterpret_cast<const ParamBlock*>(h)));
  return D3D_OK;
}

STDMETHODIMP Effect::CloneEffect(IDirect3DDevice9* device, ID3DXEffect** effect) {
  if (!device || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  // The same description, built again for the new device, with the values
  // of this effect's parameters.
  auto* clone = new (std::nothrow) Effect(device, pool_);
  if (!clone) return E_OUTOFMEMORY;
  clone->skipConstants_ = skipConstants_;
  std::string error;
  if (!clone->Build(desc_, &error)) {
    clone->Release();
    return D3DXERR_INVALIDDATA;
  }
  // Both effects are built from the same description, so equal positions in top_ mean the same
  // parameter.
  for (size_t i = 0; i < top_.size() && i < clone->top_.size(); ++i) {
    Param* from = top_[i];
    Param* to = clone->top_[i];
    if (from->storage == to->storage) continue;  // shared through the pool
    to->storage->words = from->storage->words;
    to->storage->text = from->storage->text;
    if (from->storage->texture) {
      // Both effects end up holding a reference to the same texture; the texture itself is not
      // copied.
      from->storage->texture->AddRef();
      if (to->storage->texture) to->storage->texture->Release();
      to->storage->texture = from->storage->texture;
    }
  }
  // The current technique is carried over by position, because the clone's techniques have
  // addresses of their own. With the second one current here, the clone also starts on its second.
  if (current_)
    for (size_t i = 0; i < techniques_.size(); ++i)
      if (&techniques_[i] == current_) clone->current_ = &clone->techniques_[i];
  *effect = clone;
  return D3D_OK;
}

}  // namespace winlin::fx
