// ID3DXEffect: built from an effect description on one device.
#pragma once

#include <deque>
#include <map>
#include <set>

#include "d3dx9/effect/effect_internal.h"
#include "win32/kernel/com.h"

namespace winlin::fx {

// Declares an ID3DXEffect implementation that holds parameters, techniques, passes and shaders and
// replays a pass's states on a Direct3D 9 device. The public interface covers parameter access,
// technique selection and the Begin, BeginPass, CommitChanges, EndPass, End cycle. Begin saves the
// device state the current technique will change, a pass sends its states and shader constants,
// and End puts the saved state back. Writes go through StateSink, which picks the state manager or
// the device, while reads go straight to the device. The containers own the objects, and the rest
// of the class refers to them by plain pointer.
class EffectPool;

// An object is ready for use only once Build has returned true. CreateEffect keeps to the order
// constructor, SetSkipConstants, Build, and releases the object when Build fails, so programs
// never receive a half-built effect from the D3DXCreateEffect functions.
class Effect final : public winlin::RefCounted<ID3DXEffect> {
 public:
  Effect(IDirect3DDevice9* device, EffectPool* pool);
  ~Effect() override;

  // Creates every shader on the device and resolves every state; false with
  // the reason in `error`.
  bool Build(std::shared_ptr<const EffectDesc> desc, std::string* error);
  // What the effect was built from (null before Build).
  const EffectDesc* Description() const { return desc_.get(); }
  // Parameters the shaders read but the effect does not send to the device:
  // the program keeps their registers itself. Set before Build.
  void SetSkipConstants(std::set<std::string> names) { skipConstants_ = std::move(names); }
  // The name of a parameter of the effect itself (not a member, element or
  // annotation) by handle or name; false for anything else.
  bool TopLevelName(D3DXHANDLE h, std::string* name);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;

  // ID3DXBaseEffect
  STDMETHODIMP GetDesc(D3DXEFFECT_DESC* desc) override;
  STDMETHODIMP GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* desc) override;
  STDMETHODIMP GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* desc) override;
  STDMETHODIMP GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* desc) override;
  STDMETHODIMP GetFunctionDesc(D3DXHANDLE h, D3DXFUNCTION_DESC* desc) override;
  STDMETHODIMP_(D3DXHANDLE) GetParameter(D3DXHANDLE parent, UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
  STDMETHODIMP_(D3DXHANDLE) GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override;
  STDMETHODIMP_(D3DXHANDLE) GetParameterElement(D3DXHANDLE parent, UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetTechnique(UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetTechniqueByName(LPCSTR name) override;
  STDMETHODIMP_(D3DXHANDLE) GetPass(D3DXHANDLE technique, UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetPassByName(D3DXHANDLE technique, LPCSTR name) override;
  STDMETHODIMP_(D3DXHANDLE) GetFunction(UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetFunctionByName(LPCSTR name) override;
  STDMETHODIMP_(D3DXHANDLE) GetAnnotation(D3DXHANDLE object, UINT index) override;
  STDMETHODIMP_(D3DXHANDLE) GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override;
  STDMETHODIMP SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) override;
  STDMETHODIMP GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) override;
  STDMETHODIMP SetBool(D3DXHANDLE h, BOOL b) override;
  STDMETHODIMP GetBool(D3DXHANDLE h, BOOL* b) override;
  STDMETHODIMP SetBoolArray(D3DXHANDLE h, const BOOL* b, UINT count) override;
  STDMETHODIMP GetBoolArray(D3DXHANDLE h, BOOL* b, UINT count) override;
  STDMETHODIMP SetInt(D3DXHANDLE h, INT n) override;
  STDMETHODIMP GetInt(D3DXHANDLE h, INT* n) override;
  STDMETHODIMP SetIntArray(D3DXHANDLE h, const INT* n, UINT count) override;
  STDMETHODIMP GetIntArray(D3DXHANDLE h, INT* n, UINT count) override;
  STDMETHODIMP SetFloat(D3DXHANDLE h, FLOAT f) override;
  STDMETHODIMP GetFloat(D3DXHANDLE h, FLOAT* f) override;
  STDMETHODIMP SetFloatArray(D3DXHANDLE h, const FLOAT* f, UINT count) override;
  STDMETHODIMP GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT count) override;
  STDMETHODIMP SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override;
  STDMETHODIMP GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override;
  STDMETHODIMP SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override;
  STDMETHODIMP GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) override;
  STDMETHODIMP SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override;
  STDMETHODIMP GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override;
  STDMETHODIMP SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override;
  STDMETHODIMP GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override;
  STDMETHODIMP SetMatrixPointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) override;
  STDMETHODIMP GetMatrixPointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override;
  STDMETHODIMP SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) override;
  STDMETHODIMP GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) override;
  STDMETHODIMP SetMatrixTransposeArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override;
  STDMETHODIMP GetMatrixTransposeArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override;
  STDMETHODIMP SetMatrixTransposePointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) override;
  STDMETHODIMP GetMatrixTransposePointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override;
  STDMETHODIMP SetString(D3DXHANDLE h, LPCSTR s) override;
  STDMETHODIMP GetString(D3DXHANDLE h, LPCSTR* s) override;
  STDMETHODIMP SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) override;
  STDMETHODIMP GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) override;
  STDMETHODIMP GetPixelShader(D3DXHANDLE h, IDirect3DPixelShader9** s) override;
  STDMETHODIMP GetVertexShader(D3DXHANDLE h, IDirect3DVertexShader9** s) override;
  STDMETHODIMP SetArrayRange(D3DXHANDLE h, UINT start, UINT end) override;

  // ID3DXEffect
  STDMETHODIMP GetPool(LPD3DXEFFECTPOOL* pool) override;
  STDMETHODIMP SetTechnique(D3DXHANDLE h) override;
  STDMETHODIMP_(D3DXHANDLE) GetCurrentTechnique() override;
  STDMETHODIMP ValidateTechnique(D3DXHANDLE h) override;
  STDMETHODIMP FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override;
  STDMETHODIMP_(BOOL) IsParameterUsed(D3DXHANDLE param, D3DXHANDLE technique) override;
  // Needs a current technique, otherwise it fails with a pass count of 0. It saves state but
  // applies nothing; the first pass does that. A second Begin without End first ends the earlier
  // one.
  STDMETHODIMP Begin(UINT* passes, DWORD flags) override;
  // Unlike BeginPass, this may be called while another pass is active, so a program can step from
  // pass to pass without EndPass.
  STDMETHODIMP Pass(UINT pass) override;
  // Fails while a pass started by BeginPass is still active, so EndPass has to come between two
  // passes.
  STDMETHODIMP BeginPass(UINT pass) override;
  // Sends what changed since the pass was applied. Outside a pass it does nothing and still
  // returns D3D_OK.
  STDMETHODIMP CommitChanges() override;
  // Leaves the device as the pass set it; only End restores.
  STDMETHODIMP EndPass() override;
  STDMETHODIMP End() override;
  STDMETHODIMP GetDevice(IDirect3DDevice9** device) override;
  STDMETHODIMP OnLostDevice() override;
  STDMETHODIMP OnResetDevice() override;
  STDMETHODIMP SetStateManager(ID3DXEffectStateManager* manager) override;
  STDMETHODIMP GetStateManager(ID3DXEffectStateManager** manager) override;
  STDMETHODIMP BeginParameterBlock() override;
  STDMETHODIMP_(D3DXHANDLE) EndParameterBlock() override;
  STDMETHODIMP ApplyParameterBlock(D3DXHANDLE block) override;
  STDMETHODIMP DeleteParameterBlock(D3DXHANDLE block) override;
  STDMETHODIMP CloneEffect(IDirect3DDevice9* device, ID3DXEffect** effect) override;
  STDMETHODIMP SetRawValue(D3DXHANDLE h, LPCVOID data, UINT offset, UINT bytes) override;

 private:
  // Build (effect_build.cpp).
  Param* MakeParam(const TypeDesc& type, std::shared_ptr<Storage> storage, size_t offset, Param* parent);
  std::vector<Param*> MakeAnnotations(const std::vector<ParamDesc>& list);
  bool MakeState(StateAssign* s, const StateDesc& d, std::string* error);
  std::shared_ptr<ShaderObject> Shader(int index, std::string* error);
  bool Inputs(PreshaderRun* run, std::string* error);
  Param* TopParam(const std::string& name);

  // Handles (effect_params.cpp).
  Param* FindParam(D3DXHANDLE h);
  TechniqueObject* FindTechnique(D3DXHANDLE h);
  PassObject* FindPass(D3DXHANDLE h);
  Param* LookupPath(const std::vector<Param*>& list, const std::string& path);
  void Changed(Param* p);
  // BOOL, INT and FLOAT are all four bytes wide, so one untyped pointer with a count can serve the
  // three of them, and the D3DXPARAMETER_TYPE argument tells them apart.
  HRESULT SetScalars(D3DXHANDLE h, const void* values, UINT count, D3DXPARAMETER_TYPE from);
  HRESULT GetScalars(D3DXHANDLE h, void* values, UINT count, D3DXPARAMETER_TYPE to);
  HRESULT SetMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose);
  HRESULT GetMatrices(D3DXHANDLE h, D3DXMATRIX* m, UINT count, bool transpose);

  // Passes and device state (effect_apply.cpp).
  HRESULT ApplyPass(PassObject* pass);
  // With `onlyChanging` set, constant states and shader assignments are skipped, which is what a
  // commit inside a running pass needs.
  void ApplyState(StateAssign* s, bool onlyChanging);
  // False means there is no value to apply, and callers then leave the device state alone.
  bool Evaluate(StateAssign* s, std::vector<float>* out);
  // `all` sends every constant and sampler; otherwise only those whose version differs from the
  // one last sent. A null shader is accepted and ignored.
  void Upload(ShaderObject* shader, bool all);
  // `stage` is the device's sampler number, so for vertex shaders the caller has already added
  // D3DVERTEXTEXTURESAMPLER0.
  void ApplySampler(Param* sampler, DWORD stage);
  // The element of a state's array of shaders at `index` (clamped).
  std::shared_ptr<ShaderObject> ChooseShader(StateAssign* s, float index);
  // Evaluates the choice of shader again; true when it changed.
  bool Rechoose(StateAssign* s);
  // Must run before any pass is applied, or it would record the effect's own values as the
  // program's.
  void SaveStates(TechniqueObject* t, DWORD flags);
  void RestoreStates();

  // Where a pass's state goes: the state manager when one is set, else the
  // device.
  class StateSink {
   public:
    // Keeps both pointers without counting references, so a sink should not outlive the call that
    // made it.
    StateSink(IDirect3DDevice9* d, ID3DXEffectStateManager* m) : d_(d), m_(m) {}
// Relies on both interfaces having setters of the same name and parameters. SetFVF, for example,
// becomes a method that returns m_->SetFVF(f) when m_ is set and d_->SetFVF(f) when it is not.
#define WINLIN_FX_FORWARD(name, params, args) \
  HRESULT name params { return m_ ? m_->name args : d_->name args; }
    // Setters alone are forwarded, as ID3DXEffectStateManager has no way to read state back.
    WINLIN_FX_FORWARD(SetRenderState, (D3DRENDERSTATETYPE s, DWORD v), (s, v))
    WINLIN_FX_FORWARD(SetSamplerState, (DWORD n, D3DSAMPLERSTATETYPE s, DWORD v), (n, s, v))
    WINLIN_FX_FORWARD(SetTextureStageState, (DWORD n, D3DTEXTURESTAGESTATETYPE s, DWORD v), (n, s, v))
    WINLIN_FX_FORWARD(SetTexture, (DWORD n, IDirect3DBaseTexture9* t), (n, t))
    WINLIN_FX_FORWARD(SetVertexShader, (IDirect3DVertexShader9* s), (s))
    WINLIN_FX_FORWARD(SetPixelShader, (IDirect3DPixelShader9* s), (s))
    WINLIN_FX_FORWARD(SetVertexShaderConstantF, (UINT r, const float* f, UINT n), (r, f, n))
    WINLIN_FX_FORWARD(SetPixelShaderConstantF, (UINT r, const float* f, UINT n), (r, f, n))
    WINLIN_FX_FORWARD(SetVertexShaderConstantB, (UINT r, const BOOL* b, UINT n), (r, b, n))
    WINLIN_FX_FORWARD(SetPixelShaderConstantB, (UINT r, const BOOL* b, UINT n), (r, b, n))
    WINLIN_FX_FORWARD(SetVertexShaderConstantI, (UINT r, const INT* i, UINT n), (r, i, n))
    WINLIN_FX_FORWARD(SetPixelShaderConstantI, (UINT r, const INT* i, UINT n), (r, i, n))
    WINLIN_FX_FORWARD(SetTransform, (D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m), (s, m))
    WINLIN_FX_FORWARD(SetMaterial, (const D3DMATERIAL9* m), (m))
    WINLIN_FX_FORWARD(SetLight, (DWORD n, const D3DLIGHT9* l), (n, l))
    WINLIN_FX_FORWARD(LightEnable, (DWORD n, BOOL e), (n, e))
    WINLIN_FX_FORWARD(SetFVF, (DWORD f), (f))
    WINLIN_FX_FORWARD(SetNPatchMode, (float n), (n))
#undef WINLIN_FX_FORWARD
   private:
    IDirect3DDevice9* d_;
    ID3DXEffectStateManager* m_;
  };
  // Built anew for each use, so a change of manager_ takes effect with the very next state.
  StateSink Sink() { return StateSink(device_, manager_); }

  // Current values are read from here even when a state manager receives the writes.
  IDirect3DDevice9* device_;
  // Null means that states go directly to the device.
  ID3DXEffectStateManager* manager_ = nullptr;
  EffectPool* pool_;
  std::shared_ptr<const EffectDesc> desc_;
  // A deque, because appending to it leaves existing elements where they are; top_ and the passes'
  // states point at Params, and a vector could move them while growing.
  std::deque<Param> params_;  // every parameter, member, element and annotation
  std::set<const void*> paramHandles_;
  std::vector<Param*> top_;
  // Deques for these three as well: current_ and activePass_ are addresses of techniques and
  // passes, and a pass lists its states by pointer.
  std::deque<TechniqueObject> techniques_;
  std::deque<PassObject> passes_;
  std::deque<StateAssign> states_;
  // Shared ownership, as a state assignment can hold the same shader, both as its present one and
  // among its choices.
  std::vector<std::shared_ptr<ShaderObject>> shaders_;  // by the description's numbers
  std::vector<std::string> functionNames_;
  std::set<std::string> skipConstants_;

  // The technique that Begin saves for and whose pass list bounds the index given to Pass and
  // BeginPass.
  TechniqueObject* current_ = nullptr;
  // True from the end of Begin's saving until End has restored.
  bool begun_ = false;
  // Set by ApplyPass and cleared by Begin, EndPass and End; null means CommitChanges has nothing
  // to do.
  PassObject* activePass_ = nullptr;
  // BeginPass also looks at it: an active pass blocks BeginPass only while this is false.
  bool immediate_ = false;  // Pass(n): parameter changes reach the device at once
  // Owned here, created by SaveStates and deleted by RestoreStates. Null means there is nothing to
  // restore, while an empty list means Begin was told not to save.
  std::vector<SavedState>* saved_ = nullptr;

  // Parameter blocks: the values set between BeginParameterBlock and
  // EndParameterBlock, applied again by ApplyParameterBlock.
  struct BlockValue {
    Param* param;
    std::vector<uint32_t> words;
    // A plain pointer: copying or destroying a BlockValue does not change the texture's reference
    // count.
    IDirect3DBaseTexture9* texture;
    std::string text;
  };
  struct ParamBlock {
    std::vector<BlockValue> values;
  };
  void Record(Param* p);
  void FreeBlock(ParamBlock* b);
  // A deque again, so that a pointer to one block, such as recording_, survives the adding of
  // others.
  std::deque<ParamBlock> blocks_;
  std::set<const void*> liveBlocks_;
  ParamBlock* recording_ = nullptr;
};

}  // namespace winlin::fx
