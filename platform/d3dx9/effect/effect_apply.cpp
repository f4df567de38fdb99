// Passes on the device: state assignments, shaders with the parameters they
// read, samplers with their textures, and the device state that Begin saves
// and End puts back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "d3dx9/effect/effect.h"

namespace winlin::fx {

namespace {

// Applies passes to the device and undoes them. Begin has SaveStates record what the technique can
// change, ApplyPass then sends each state assignment and uploads the shaders' constants and
// samplers, CommitChanges repeats the parts that may have changed, and End calls RestoreStates.
// State values start as lists of floats, constant or computed from parameters by Evaluate, and are
// converted to the form each device call wants. Version numbers on parameter storage let Upload
// skip what the device already has. Reads use the device and writes go through Sink().
bool IsFloatRenderState(DWORD rs) {
  switch (rs) {
    case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY: case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
    case D3DRS_TWEENFACTOR: case D3DRS_SLOPESCALEDEPTHBIAS: case D3DRS_DEPTHBIAS: return true;
    default: return false;
  }
}

// Packs red, green, blue, alpha floats as ARGB. Missing green and blue count as 0 and missing
// alpha as 1, so (1, 0.5, 0) gives 0xFFFF8000. The list must not be empty, as v[0] is read without
// a check.
DWORD ToColor(const std::vector<float>& v) {
  // Clamping to 0..1 keeps a component from spilling into its neighbour's byte; adding 0.5 rounds
  // to nearest, so 0.5 becomes 128.
  auto c = [](float f) { return static_cast<DWORD>((f < 0 ? 0 : f > 1 ? 1 : f) * 255.0f + 0.5f); };
  return c(v.size() > 3 ? v[3] : 1) << 24 | c(v[0]) << 16 | c(v.size() > 1 ? v[1] : 0) << 8 | c(v.size() > 2 ? v[2] : 0);
}

// The same number has two encodings: 1.0 becomes 0x3F800000 for a state that takes float bits, and
// 1 for an integer state. Three or more components for an integer state are taken as a colour;
// with one or two the first is used.
DWORD ToDword(const std::vector<float>& v, bool floatState) {
  if (v.empty()) return 0;
  if (floatState) {
    // Direct3D takes float states as the float's bit pattern in a DWORD, and memcpy copies it
    // without breaking aliasing rules.
    DWORD d;
    std::memcpy(&d, &v[0], 4);
    return d;
  }
  if (v.size() >= 3) return ToColor(v);
  // Goes through int64_t because converting a negative float directly to an unsigned type is
  // undefined; this way -1 becomes 0xFFFFFFFF.
  return static_cast<DWORD>(static_cast<int64_t>(v[0]));
}

}  // namespace

// Constants are copied, other values are computed from the parameters on each call, so the result
// follows their present values.
bool Effect::Evaluate(StateAssign* s, std::vector<float>* out) {
  if (s->isConst) {
    *out = s->constant;
    return true;
  }
  if (!s->expression.program) return false;
  s->expression.Run(out);
  // Fixes the length to what the state declares: extra results are cut off and missing ones become
  // 0.
  out->resize(s->width);
  return true;
}

// Sends the sampler's texture and its sampler states to one stage. States that cannot be evaluated
// are passed over, so the stage keeps its former value for them.
void Effect::ApplySampler(Param* sampler, DWORD stage) {
  for (StateAssign* s : sampler->samplerStates) {
    if (s->info->kind == StateKind::Texture) {
      // Looked up at the time of binding, so a texture set on the parameter later is picked up by
      // the next call.
      IDirect3DBaseTexture9* t = s->object ? s->object->storage->texture : nullptr;
      Sink().SetTexture(stage, s->null ? nullptr : t);
      continue;
    }
    std::vector<float> v;
    if (!Evaluate(s, &v)) continue;
    // The level-of-detail bias is the one sampler state here that is sent as float bits.
    Sink().SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s->info->index),
                             ToDword(v, s->info->index == D3DSAMP_MIPMAPLODBIAS));
  }
}

namespace {

// What a sampler binding depends on: the sampler itself and the textures its
// states name (a texture set after the pass began must reach the device at
// the next commit) and the parameters its expressions read.
uint64_t SamplerVersion(Param* sampler) {
  // A sum of versions, so one number stands for all the inputs and Upload can compare it with a
  // single stored value.
  uint64_t version = sampler->storage->version;
  auto add = [&version](Param* one) -> bool {
    for (StateAssign* s : one->samplerStates) {
      if (s->info->kind == StateKind::Texture) {
        if (s->object) version += s->object->storage->version;
      } else if (!s->isConst) {
        version += s->expression.Version();
      }
    }
    return true;
  };
  if (sampler->elements.empty()) return add(sampler) ? version : 0;
  // For an array of samplers the elements carry the states, so each of them is added.
  for (Param* element : sampler->elements)
    if (!add(element)) return 0;
  return version;
}

}  // namespace

// Skips work by comparing versions, which is valid only while the device registers still hold what
// this shader sent. Callers pass `all` when that is no longer certain, such as at the start of a
// pass or after a change of shader.
void Effect::Upload(ShaderObject* shader, bool all) {
  if (!shader) return;
  // The constants its preshader computes from the parameters.
  if (shader->preshader) {
    // One version covers the preshader's inputs, so a change in any of them runs it again and
    // sends every register it writes.
    uint64_t version = shader->preshader->Version();
    if (all || version != shader->preshaderUploaded) {
      shader->preshaderUploaded = version;
      std::vector<float> out;
      shader->preshader->Run(&out);
      for (UINT r : shader->written) {
        // Output is indexed by register, four floats each: register 3 needs floats 12 to 15, so it
        // is skipped when fewer than 16 came back.
        if (size_t(r) * 4 + 4 > out.size()) continue;
        if (shader->pixel) Sink().SetPixelShaderConstantF(r, &out[size_t(r) * 4], 1);
        else Sink().SetVertexShaderConstantF(r, &out[size_t(r) * 4], 1);
      }
    }
  }
  for (Binding& b : shader->bindings) {
    Param* p = b.param;
    // A sampler also depends on its textures and expressions, so its own storage version would not
    // be enough.
    uint64_t version = b.sampler ? SamplerVersion(p) : p->storage->version;
    // Version 0 never counts as up to date; such a binding is sent every time.
    if (!all && version != 0 && b.uploaded == version) continue;
    b.uploaded = version;
    if (b.sampler) {
      // Direct3D 9 numbers vertex texture samplers from D3DVERTEXTEXTURESAMPLER0, apart from the
      // pixel samplers that start at 0.
      DWORD base = shader->pixel ? 0 : D3DVERTEXTEXTURESAMPLER0;
      if (p->elements.empty()) ApplySampler(p, base + static_cast<DWORD>(b.reg));
      else
        for (int i = 0; i < b.count && static_cast<size_t>(i) < p->elements.size(); ++i)
          ApplySampler(p->elements[static_cast<size_t>(i)], base + static_cast<DWORD>(b.reg + i));
      continue;
    }
    // Scalars into float4 registers as the shader's table lays them out.
    std::vector<float> regs(static_cast<size_t>(b.count) * 4, 0.0f);
    D3DXPARAMETER_TYPE type = p->ScalarType();
    // A copy, because the shader's table may store the matrix in the other major order and the
    // parameter's own type must stay as declared.
    TypeDesc layout = p->type;
    if (layout.cls == D3DXPC_MATRIX_ROWS || layout.cls == D3DXPC_MATRIX_COLUMNS)
      layout.cls = b.rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS;
    for (size_t k = 0; k < p->count; ++k) {
      size_t reg, comp;
      layout.Component(k, &reg, &comp);
      // The shader may use fewer registers than the parameter fills. If a 4x4 matrix is bound with
      // a count of 3, the components that fall into the fourth register are dropped instead of
      // running past `regs`.
      if (reg >= static_cast<size_t>(b.count)) continue;
      // The parameter is a slice of storage that others may share, so its components start at its
      // offset. The scalar type tells how to read each raw word as a float.
      regs[reg * 4 + comp] = WordToFloat(p->storage->words[p->offset + k], type);
    }
    if (shader->pixel) Sink().SetPixelShaderConstantF(static_cast<UINT>(b.reg), regs.data(), static_cast<UINT>(b.count));
    else Sink().SetVertexShaderConstantF(static_cast<UINT>(b.reg), regs.data(), static_cast<UINT>(b.count));
  }
}

// With no array of choices the state has one fixed shader, and the index is ignored.
std::shared_ptr<ShaderObject> Effect::ChooseShader(StateAssign* s, float index) {
  if (s->choices.empty()) return s->shader;
  // Not-a-number becomes 0, since it would pass through clamp. Other values are clamped before
  // rounding: with three choices, -4 gives 0, 1.5 gives 2 and 7.2 gives 2.
  long i = index != index ? 0 : std::lround(std::clamp(index, 0.0f, static_cast<float>(s->choices.size() - 1)));
  return s->choices[static_cast<size_t>(i)];
}

// Updates the assignment only; setting the shader on the device is left to the caller. If the
// index cannot be evaluated, the former choice stays.
bool Effect::Rechoose(StateAssign* s) {
  if (s->choices.empty()) return false;
  std::vector<float> index;
  if (!Evaluate(s, &index) || index.empty()) return false;
  std::shared_ptr<ShaderObject> chosen = ChooseShader(s, index[0]);
  if (chosen == s->shader) return false;
  s->shader = chosen;
  return true;
}

// Kinds that carry an object (shader, texture, sampler) are handled first and return. The others
// need numbers, so they are evaluated and then converted by kind. Results of the device calls are
// ignored, so one rejected state does not stop the rest of the pass.
void Effect::ApplyState(StateAssign* s, bool onlyChanging) {
  const StateInfo* info = s->info;
  if (onlyChanging && s->isConst) return;
  switch (info->kind) {
    case StateKind::VertexShader:
      // During a commit, CommitChanges itself detects a changed choice and calls back with
      // `onlyChanging` false, so there is nothing to do here.
      if (onlyChanging) return;
      Rechoose(s);
      // A null shader is a real setting: it returns vertex processing to the fixed function
      // pipeline.
      Sink().SetVertexShader(s->null || !s->shader ? nullptr : static_cast<IDirect3DVertexShader9*>(s->shader->object));
      return;
    case StateKind::PixelShader:
      if (onlyChanging) return;
      Rechoose(s);
      Sink().SetPixelShader(s->null || !s->shader ? nullptr : static_cast<IDirect3DPixelShader9*>(s->shader->object));
      return;
    case StateKind::Texture:
      Sink().SetTexture(static_cast<DWORD>(s->index), s->null || !s->object ? nullptr : s->object->storage->texture);
      return;
    case StateKind::SamplerBind:
      if (s->object) ApplySampler(s->object, static_cast<DWORD>(s->index));
      return;
    default: break;
  }
  std::vector<float> v;
  // The cases below read v[0] freely, which this check makes possible.
  if (!Evaluate(s, &v) || v.empty()) return;
  DWORD n = static_cast<DWORD>(s->index);
  switch (info->kind) {
    case StateKind::Render:
      Sink().SetRenderState(static_cast<D3DRENDERSTATETYPE>(info->index), ToDword(v, IsFloatRenderState(info->index)));
      break;
    case StateKind::Sampler:
      Sink().SetSamplerState(n, static_cast<D3DSAMPLERSTATETYPE>(info->index), ToDword(v, info->index == D3DSAMP_MIPMAPLODBIAS));
      break;
    case StateKind::TextureStage: {
      // The four bump matrix entries have consecutive numbers, so a range test covers them; with
      // the two luminance values they are the stage states sent as float bits.
      bool f = info->index >= D3DTSS_BUMPENVMAT00 && info->index <= D3DTSS_BUMPENVMAT11;
      f = f || info->index == D3DTSS_BUMPENVLSCALE || info->index == D3DTSS_BUMPENVLOFFSET;
      Sink().SetTextureStageState(n, static_cast<D3DTEXTURESTAGESTATETYPE>(info->index), ToDword(v, f));
      break;
    }
    case StateKind::Transform: {
      // Starts zeroed, so a value with fewer than 16 numbers leaves the remaining entries 0.
      D3DMATRIX m{};
      for (size_t i = 0; i < 16 && i < v.size(); ++i) reinterpret_cast<float*>(&m)[i] = v[i];
      // The state's index is added to the base transform: D3DTS_TEXTURE0 with index 3 addresses
      // D3DTS_TEXTURE3.
      Sink().SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(info->index + n), &m);
      break;
    }
    case StateKind::LightEnable: Sink().LightEnable(n, v[0] != 0); break;
    case StateKind::Light: {
      D3DLIGHT9 l{};
      // SetLight replaces the whole light while the state names one field, so the present light is
      // read, changed and written back. It is zeroed first, so its fields have defined values even
      // if GetLight writes nothing.
      device_->GetLight(n, &l);
      auto color = [&](D3DCOLORVALUE* c) {
        c->r = v[0];
        c->g = v.size() > 1 ? v[1] : 0;
        c->b = v.size() > 2 ? v[2] : 0;
        c->a = v.size() > 3 ? v[3] : 0;
      };
      auto vec = [&](D3DVECTOR* d) {
        d->x = v[0];
        d->y = v.size() > 1 ? v[1] : 0;
        d->z = v.size() > 2 ? v[2] : 0;
      };
      switch (info->index) {
        case 0: l.Type = static_cast<D3DLIGHTTYPE>(static_cast<int>(v[0])); break;
        case 1: color(&l.Diffuse); break;
        case 2: color(&l.Specular); break;
        case 3: color(&l.Ambient); break;
        case 4: vec(&l.Position); break;
        case 5: vec(&l.Direction); break;
        case 6: l.Range = v[0]; break;
        case 7: l.Falloff = v[0]; break;
        case 8: l.Attenuation0 = v[0]; break;
        case 9: l.Attenuation1 = v[0]; break;
        case 10: l.Attenuation2 = v[0]; break;
        case 11: l.Theta = v[0]; break;
        case 12: l.Phi = v[0]; break;
      }
      Sink().SetLight(n, &l);
      break;
    }
    case StateKind::Material: {
      D3DMATERIAL9 m{};
      // The same read, change and write as for lights: assigning one field must not reset the rest
      // of the material.
      device_->GetMaterial(&m);
      D3DCOLORVALUE c{v[0], v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0, v.size() > 3 ? v[3] : 0};
      switch (info->index) {
        case 0: m.Diffuse = c; break;
        case 1: m.Ambient = c; break;
        case 2: m.Specular = c; break;
        case 3: m.Emissive = c; break;
        case 4: m.Power = v[0]; break;
      }
      Sink().SetMaterial(&m);
      break;
    }
    case StateKind::Fvf: Sink().SetFVF(static_cast<DWORD>(v[0])); break;
    case StateKind::NPatchMode: Sink().SetNPatchMode(v[0]); break;
    case StateKind::VertexConstant:
    case StateKind::PixelConstant: {
      std::vector<float> regs = v;
      // A nonzero info->index is a count of registers, to which the data is padded with zeros or
      // cut. Otherwise the length is rounded up to whole registers: 5 floats become 8, which is 2
      // registers.
      regs.resize(info->index ? info->index * 4 : (regs.size() + 3) / 4 * 4, 0.0f);
      UINT count = static_cast<UINT>(regs.size() / 4);
      if (info->kind == StateKind::VertexConstant) Sink().SetVertexShaderConstantF(n, regs.data(), count);
      else Sink().SetPixelShaderConstantF(n, regs.data(), count);
      break;
    }
    case StateKind::VertexConstantB:
    case StateKind::PixelConstantB: {
      // BOOL is a 32-bit integer, so this vector is a plain array whose data() can go to the
      // device, which std::vector<bool> could not offer.
      std::vector<BOOL> bools;
      for (float f : v) bools.push_back(f != 0 ? TRUE : FALSE);
      UINT count = static_cast<UINT>(bools.size());
      if (info->kind == StateKind::VertexConstantB) Sink().SetVertexShaderConstantB(n, bools.data(), count);
      else Sink().SetPixelShaderConstantB(n, bools.data(), count);
      break;
    }
    case StateKind::VertexConstantI:
    case StateKind::PixelConstantI: {
      std::vector<INT> ints;
      for (float f : v) ints.push_back(static_cast<INT>(f));
      // Integer registers hold four values each, so 5 integers are padded with zeros to 8 and sent
      // as 2 registers.
      ints.resize((ints.size() + 3) / 4 * 4, 0);
      UINT count = static_cast<UINT>(ints.size() / 4);
      if (info->kind == StateKind::VertexConstantI) Sink().SetVertexShaderConstantI(n, ints.data(), count);
      else Sink().SetPixelShaderConstantI(n, ints.data(), count);
      break;
    }
    default: break;
  }
}

// The shaders a pass sets now (a choice from an array may have changed).
static void PassShaders(PassObject* pass) {
  // Takes plain pointers from the assignments' shared ones, so it has to run again after any
  // Rechoose. A pass without an assignment of one kind keeps its earlier pointer, and with several
  // the last wins.
  for (StateAssign* s : pass->states) {
    if (s->info->kind == StateKind::VertexShader) pass->vs = s->null ? nullptr : s->shader.get();
    if (s->info->kind == StateKind::PixelShader) pass->ps = s->null ? nullptr : s->shader.get();
  }
}

HRESULT Effect::ApplyPass(PassObject* pass) {
  // States go first because applying them can choose other shaders. PassShaders then picks those
  // up, and the uploads that follow win over a constant state that writes the same register.
  for (StateAssign* s : pass->states) ApplyState(s, false);
  PassShaders(pass);
  // Everything is sent, because other passes or the program may have overwritten the registers
  // since this shader's last upload.
  Upload(pass->vs, true);
  Upload(pass->ps, true);
  activePass_ = pass;
  return D3D_OK;
}

// Evaluates the pass's non-constant states again and sends shader data whose version moved. States
// that are constant were sent by ApplyPass and are not repeated.
STDMETHODIMP Effect::CommitChanges() {
  if (!begun_ || !activePass_) return D3D_OK;
  bool newShader = false;
  for (StateAssign* s : activePass_->states) {
    if (!s->isConst && Rechoose(s)) {
      newShader = true;
      // A full apply, so that the newly chosen shader is really set; the Rechoose inside it then
      // finds no further change.
      ApplyState(s, false);
    } else {
      ApplyState(s, true);
    }
  }
  PassShaders(activePass_);
  // A shader that was just switched in may have old versions noted as uploaded while its registers
  // were since reused, so one switch forces a full upload for both shaders.
  Upload(activePass_->vs, newShader);
  Upload(activePass_->ps, newShader);
  return D3D_OK;
}

// Walks all passes of the technique, not just the first, because Begin saves once for the whole
// cycle. No pass has been applied yet, so each value read is the one the program had, and an entry
// recorded twice would hold the same value.
void Effect::SaveStates(TechniqueObject* t, DWORD flags) {
  delete saved_;
  saved_ = new std::vector<SavedState>();
  // The list exists but stays empty, so End still works and restores nothing.
  if (flags & D3DXFX_DONOTSAVESTATE) return;
  bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
  bool samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
  // Tells whether an entry with this key is already stored. Keys have to be formed as in the
  // entries: kinds without a stage or index use 0 for it.
  auto have = [&](StateKind k, DWORD stage, DWORD index) {
    for (const SavedState& s : *saved_)
      if (s.kind == k && s.stage == stage && s.index == index) return true;
    return false;
  };
  // The DONOTSAVESAMPLERSTATE flag holds back the sampler states only; the texture of the stage is
  // saved in either case.
  auto saveSampler = [&](Param* sampler, DWORD stage) {
    for (StateAssign* s : sampler->samplerStates) {
      if (s->info->kind == StateKind::Texture) {
        if (have(StateKind::Texture, stage, 0)) continue;
        SavedState sv{StateKind::Texture};
        sv.stage = stage;
        IDirect3DBaseTexture9* tex = nullptr;
        // GetTexture adds a reference, which the saved entry now owns until RestoreStates releases
        // it.
        device_->GetTexture(stage, &tex);
        sv.object = tex;
        saved_->push_back(sv);
      } else if (samplers && !have(StateKind::Sampler, stage, s->info->index)) {
        SavedState sv{StateKind::Sampler};
        sv.stage = stage;
        sv.index = s->info->index;
        device_->GetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(sv.index), &sv.value);
        saved_->push_back(sv);
      }
    }
  };
  // Shader constant registers the passes set (vertex, pixel), saved below
  // in runs of consecutive registers.
  std::set<DWORD> constantRegs[2];
  // Collects register numbers in a set, so registers shared by several shaders or passes are saved
  // once. Does nothing when shader state is not to be saved.
  auto saveConstants = [&](bool pixel, DWORD first, DWORD count) {
    if (!shaders) return;
    for (DWORD r = first; r < first + count; ++r) constantRegs[pixel].insert(r);
  };
  auto saveShaderConstants = [&](const ShaderObject* shader) {
    if (!shader) return;
    for (const Binding& b : shader->bindings)
      if (!b.sampler) saveConstants(shader->pixel, static_cast<DWORD>(b.reg), static_cast<DWORD>(b.count));
    for (UINT r : shader->written) saveConstants(shader->pixel, r, 1);
  };
  for (PassObject* pass : t->passes) {
    saveShaderConstants(pass->vs);
    saveShaderConstants(pass->ps);
    // Every shader of an array counts, as the index may pick another one while the technique is
    // running.
    for (StateAssign* s : pass->states)
      for (const auto& choice : s->choices) saveShaderConstants(choice.get());
    for (StateAssign* s : pass->states) {
      const StateInfo* info = s->info;
      DWORD n = static_cast<DWORD>(s->index);
      SavedState sv{info->kind};
      sv.stage = n;
      sv.index = info->index;
      // A `continue` in these cases moves on to the next state and so skips the push_back after
      // the switch; `break` leads to it.
      switch (info->kind) {
        case StateKind::Render:
          if (have(info->kind, 0, info->index)) continue;
          sv.stage = 0;
          device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(info->index), &sv.value);
          break;
        case StateKind::Sampler:
          if (!samplers || have(info->kind, n, info->index)) continue;
          device_->GetSamplerState(n, static_cast<D3DSAMPLERSTATETYPE>(info->index), &sv.value);
          break;
        case StateKind::TextureStage:
          if (have(info->kind, n, info->index)) continue;
          device_->GetTextureStageState(n, static_cast<D3DTEXTURESTAGESTATETYPE>(info->index), &sv.value);
          break;
        case StateKind::Texture: {
          if (have(info->kind, n, 0)) continue;
          sv.index = 0;
          IDirect3DBaseTexture9* tex = nullptr;
          device_->GetTexture(n, &tex);
          sv.object = tex;
          break;
        }
        case StateKind::SamplerBind:
          if (s->object) saveSampler(s->object, n);
          continue;
        case StateKind::VertexShader: {
          if (!shaders || have(info->kind, 0, 0)) continue;
          sv.stage = sv.index = 0;
          IDirect3DVertexShader9* vs = nullptr;
          device_->GetVertexShader(&vs);
          sv.object = vs;
          if (pass->vs)
            for (const Binding& b : pass->vs->bindings)
              if (b.sampler) saveSampler(b.param, D3DVERTEXTEXTURESAMPLER0 + static_cast<DWORD>(b.reg));
          break;
        }
        case StateKind::PixelShader: {
          if (!shaders || have(info->kind, 0, 0)) continue;
          sv.stage = sv.index = 0;
          IDirect3DPixelShader9* ps = nullptr;
          device_->GetPixelShader(&ps);
          sv.object = ps;
          break;
        }
        case StateKind::Transform:
          // Keyed by the final transform number, the same sum that ApplyState uses, so different
          // ways to reach one matrix share an entry.
          if (have(info->kind, 0, info->index + n)) continue;
          sv.stage = 0;
          sv.index = info->index + n;
          device_->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(sv.index), &sv.matrix);
          break;
        case StateKind::LightEnable:
        case StateKind::Light:
          // Both light kinds share one entry with the light and its enabled flag, because
          // restoring writes the two together.
          if (have(StateKind::Light, n, 0)) continue;
          sv.kind = StateKind::Light;
          sv.index = 0;
          device_->GetLight(n, &sv.light);
          device_->GetLightEnable(n, &sv.enabled);
          break;
        case StateKind::Material:
          if (have(info->kind, 0, 0)) continue;
          sv.stage = sv.index = 0;
          device_->GetMaterial(&sv.material);
          break;
        case StateKind::Fvf:
          if (have(info->kind, 0, 0)) continue;
          sv.stage = sv.index = 0;
          device_->GetFVF(&sv.value);
          break;
        case StateKind::VertexConstant:
        case StateKind::PixelConstant: {
          std::vector<float> v;
          // Evaluated just to learn how many registers the state will cover, when its kind gives
          // no fixed count.
          if (Evaluate(s, &v))
            saveConstants(info->kind == StateKind::PixelConstant, n,
                          info->index ? info->index : static_cast<DWORD>((v.size() + 3) / 4));
          continue;
        }
        case StateKind::VertexConstantB:
        case StateKind::PixelConstantB:
        case StateKind::VertexConstantI:
        case StateKind::PixelConstantI: {
          std::vector<float> v;
          if (!shaders || !Evaluate(s, &v) || v.empty()) continue;
          bool bools = info->kind == StateKind::VertexConstantB || info->kind == StateKind::PixelConstantB;
          bool pixel = info->kind == StateKind::PixelConstantB || info->kind == StateKind::PixelConstantI;
          // Boolean registers hold one value and integer registers four: 5 values are 5 registers
          // as booleans, but 2 registers and 8 stored numbers as integers.
          UINT count = static_cast<UINT>(bools ? v.size() : (v.size() + 3) / 4);
          sv.integers.assign(bools ? count : count * 4, 0);
          HRESULT hr;
          if (bools) hr = pixel ? device_->GetPixelShaderConstantB(n, sv.integers.data(), count)
                                : device_->GetVertexShaderConstantB(n, sv.integers.data(), count);
          else hr = pixel ? device_->GetPixelShaderConstantI(n, sv.integers.data(), count)
                          : device_->GetVertexShaderConstantI(n, sv.integers.data(), count);
          // A failed read is not stored, otherwise End would overwrite the registers with zeros.
          if (FAILED(hr)) continue;
          break;
        }
        default: continue;
      }
      saved_->push_back(sv);
    }
    // Samplers the pixel shader reads get their states from sampler_state.
    if (pass->ps)
      for (const Binding& b : pass->ps->bindings)
        if (b.sampler) {
          if (b.param->elements.empty()) saveSampler(b.param, static_cast<DWORD>(b.reg));
          else
            for (size_t i = 0; i < b.param->elements.size(); ++i) saveSampler(b.param->elements[i], static_cast<DWORD>(b.reg) + static_cast<DWORD>(i));
        }
  }
  for (bool pixel : {false, true}) {
    const std::set<DWORD>& regs = constantRegs[pixel];
    // The set is sorted, so neighbours can be read with one call: registers 0, 1, 2 and 5 give a
    // run of 3 from 0 and a run of 1 from 5.
    for (auto it = regs.begin(); it != regs.end();) {
      DWORD first = *it, count = 0;
      while (it != regs.end() && *it == first + count) ++it, ++count;
      SavedState sv{pixel ? StateKind::PixelConstant : StateKind::VertexConstant};
      sv.stage = first;
      sv.constants.assign(count * 4, 0.0f);
      HRESULT hr = pixel ? device_->GetPixelShaderConstantF(first, sv.constants.data(), count)
                         : device_->GetVertexShaderConstantF(first, sv.constants.data(), count);
      if (SUCCEEDED(hr)) saved_->push_back(sv);
    }
  }
}

// Sends the saved values through the sink, so a state manager sees the restoring as well as the
// pass. Afterwards saved_ is null, and calling it again does nothing.
void Effect::RestoreStates() {
  if (!saved_) return;
  for (SavedState& s : *saved_) {
    switch (s.kind) {
      case StateKind::Render: Sink().SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.index), s.value); break;
      case StateKind::Sampler:
        Sink().SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.index), s.value);
        break;
      case StateKind::TextureStage:
        Sink().SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.index), s.value);
        break;
      case StateKind::Texture: Sink().SetTexture(s.stage, static_cast<IDirect3DBaseTexture9*>(s.object)); break;
      case StateKind::VertexShader: Sink().SetVertexShader(static_cast<IDirect3DVertexShader9*>(s.object)); break;
      case StateKind::PixelShader: Sink().SetPixelShader(static_cast<IDirect3DPixelShader9*>(s.object)); break;
      case StateKind::Transform: Sink().SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s.index), &s.matrix); break;
      case StateKind::Light:
        Sink().SetLight(s.stage, &s.light);
        Sink().LightEnable(s.stage, s.enabled);
        break;
      case StateKind::Material: Sink().SetMaterial(&s.material); break;
      case StateKind::Fvf: Sink().SetFVF(s.value); break;
      case StateKind::VertexConstant:
        Sink().SetVertexShaderConstantF(s.stage, s.constants.data(), static_cast<UINT>(s.constants.size() / 4));
        break;
      case StateKind::PixelConstant:
        Sink().SetPixelShaderConstantF(s.stage, s.constants.data(), static_cast<UINT>(s.constants.size() / 4));
        break;
      case StateKind::VertexConstantB:
        Sink().SetVertexShaderConstantB(s.stage, s.integers.data(), static_cast<UINT>(s.integers.size()));
        break;
      case StateKind::PixelConstantB:
        Sink().SetPixelShaderConstantB(s.stage, s.integers.data(), static_cast<UINT>(s.integers.size()));
        break;
      case StateKind::VertexConstantI:
        Sink().SetVertexShaderConstantI(s.stage, s.integers.data(), static_cast<UINT>(s.integers.size() / 4));
        break;
      case StateKind::PixelConstantI:
        Sink().SetPixelShaderConstantI(s.stage, s.integers.data(), static_cast<UINT>(s.integers.size() / 4));
        break;
      default: break;
    }
    // Drops the reference taken by the Get call in SaveStates. It comes after the Set call, so the
    // object is still alive when it is handed back.
    if (s.object) s.object->Release();
  }
  delete saved_;
  saved_ = nullptr;
}

STDMETHODIMP Effect::Begin(UINT* passes, DWORD flags) {
  // Zeroed first, so a loop over the passes runs no times when Begin fails.
  if (passes) *passes = 0;
  if (!current_) return D3DERR_INVALIDCALL;
  // The earlier cycle is undone before saving; otherwise the effect's own states would be recorded
  // as the program's.
  if (begun_) End();
  SaveStates(current_, flags);
  begun_ = true;
  activePass_ = nullptr;
  if (passes) *passes = static_cast<UINT>(current_->passes.size());
  return D3D_OK;
}

STDMETHODIMP Effect::Pass(UINT pass) {
  if (!begun_ || !current_ || pass >= current_->passes.size()) return D3DERR_INVALIDCALL;
  // Set before the pass is applied and left on until BeginPass or End, which also lets BeginPass
  // follow without EndPass.
  immediate_ = true;
  return ApplyPass(current_->passes[pass]);
}

STDMETHODIMP Effect::BeginPass(UINT pass) {
  // With two passes the valid indexes are 0 and 1. The last condition refuses a BeginPass nested
  // in another, but allows one after Pass.
  if (!begun_ || !current_ || pass >= current_->passes.size() || (activePass_ && !immediate_)) return D3DERR_INVALIDCALL;
  immediate_ = false;
  return ApplyPass(current_->passes[pass]);
}

STDMETHODIMP Effect::EndPass() {
  if (!begun_ || !activePass_) return D3DERR_INVALIDCALL;
  // Only the marker is cleared: device states remain until the next pass or End, and CommitChanges
  // does nothing from here on.
  activePass_ = nullptr;
  return D3D_OK;
}

STDMETHODIMP Effect::End() {
  if (!begun_) return D3DERR_INVALIDCALL;
  // Also valid while a pass is still active, as the saved list does not depend on EndPass having
  // been called.
  RestoreStates();
  begun_ = false;
  activePass_ = nullptr;
  immediate_ = false;
  return D3D_OK;
}

}  // namespace winlin::fx
