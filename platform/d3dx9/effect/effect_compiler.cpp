// ID3DXEffectCompiler: an effect source held with its parameters, compiled
// into an fx_2_0 binary or one of its functions into a shader, with the
// parameters marked literal folded into the shaders as constants.
#include <d3dx9.h>

#include <cstring>
#include <new>

#include "d3dx9/effect/effect.h"
#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "win32/kernel/com.h"
#include "win32/kernel/codepage.h"
#include "win32/kernel/files.h"
#include "win32/resources/resources.h"

namespace winlin::fx {

namespace {

// Keeps an effect's source beside an Effect built from it, so that the source can be compiled
// again with the values and literal marks the caller has set since. The creation functions get the
// text from memory, a file or a resource and pass it to CreateCompiler, which compiles it once,
// builds the inner Effect and hands both to an EffectCompiler. Handle lookups and values go to the
// inner Effect; CompileEffect and CompileShader start from a copy of the source that Source()
// fills with the literals' current values.
HRESULT Text(const std::string& text, ID3DXBuffer** out) {
  if (!out) return D3D_OK;
  *out = nullptr;
  // No text leaves a null buffer, so a caller can test the pointer to learn whether there were
  // messages.
  if (text.empty()) return D3D_OK;
  // The size counts the ending zero, so the buffer can be read as a C string: "abc" takes 4 bytes.
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), out);
  if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), text.c_str(), text.size() + 1);
  return hr;
}

// Unlike Text, this needs a non-null `out`. An empty input still makes a buffer but skips the
// copy, as its data pointer may be null.
HRESULT Bytes(const void* data, size_t size, ID3DXBuffer** out) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), out);
  if (SUCCEEDED(hr) && size) std::memcpy((*out)->GetBufferPointer(), data, size);
  return hr;
}

// Owns one reference to `inner_`, taken over from the creator without an AddRef and given back in
// the destructor. Literal marks are kept here by name and only take part when Source() is called.
class EffectCompiler final : public winlin::RefCounted<ID3DXEffectCompiler> {
 public:
  EffectCompiler(EffectSource source, Effect* inner) : source_(std::move(source)), inner_(inner) {}
  ~EffectCompiler() override { inner_->Release(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    // The base interface is answered here because QueryThis is given only the IID of
    // ID3DXEffectCompiler. As COM asks, the caller gets its own reference.
    if (out && riid == IID_ID3DXBaseEffect) {
      AddRef();
      *out = static_cast<ID3DXBaseEffect*>(this);
      return S_OK;
    }
    return QueryThis(riid, IID_ID3DXEffectCompiler, out);
  }

  // ID3DXBaseEffect: the parameters and descriptions of the effect.
#define WINLIN_FX_BASE(ret, name, params, args) \
  ret name params override { return inner_->name args; }
  // Each line expands to an override that passes its arguments straight to the inner effect.
  // Handles given out are therefore the inner effect's own, and a value set here is the one the
  // next compilation reads.
  WINLIN_FX_BASE(STDMETHODIMP, GetDesc, (D3DXEFFECT_DESC* d), (d))
  WINLIN_FX_BASE(STDMETHODIMP, GetParameterDesc, (D3DXHANDLE h, D3DXPARAMETER_DESC* d), (h, d))
  WINLIN_FX_BASE(STDMETHODIMP, GetTechniqueDesc, (D3DXHANDLE h, D3DXTECHNIQUE_DESC* d), (h, d))
  WINLIN_FX_BASE(STDMETHODIMP, GetPassDesc, (D3DXHANDLE h, D3DXPASS_DESC* d), (h, d))
  WINLIN_FX_BASE(STDMETHODIMP, GetFunctionDesc, (D3DXHANDLE h, D3DXFUNCTION_DESC* d), (h, d))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetParameter, (D3DXHANDLE h, UINT i), (h, i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetParameterByName, (D3DXHANDLE h, LPCSTR n), (h, n))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetParameterBySemantic, (D3DXHANDLE h, LPCSTR s), (h, s))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetParameterElement, (D3DXHANDLE h, UINT i), (h, i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetTechnique, (UINT i), (i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetTechniqueByName, (LPCSTR n), (n))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetPass, (D3DXHANDLE h, UINT i), (h, i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetPassByName, (D3DXHANDLE h, LPCSTR n), (h, n))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetFunction, (UINT i), (i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetFunctionByName, (LPCSTR n), (n))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetAnnotation, (D3DXHANDLE h, UINT i), (h, i))
  WINLIN_FX_BASE(STDMETHODIMP_(D3DXHANDLE), GetAnnotationByName, (D3DXHANDLE h, LPCSTR n), (h, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetValue, (D3DXHANDLE h, LPCVOID d, UINT b), (h, d, b))
  WINLIN_FX_BASE(STDMETHODIMP, GetValue, (D3DXHANDLE h, LPVOID d, UINT b), (h, d, b))
  WINLIN_FX_BASE(STDMETHODIMP, SetBool, (D3DXHANDLE h, BOOL b), (h, b))
  WINLIN_FX_BASE(STDMETHODIMP, GetBool, (D3DXHANDLE h, BOOL* b), (h, b))
  WINLIN_FX_BASE(STDMETHODIMP, SetBoolArray, (D3DXHANDLE h, const BOOL* b, UINT n), (h, b, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetBoolArray, (D3DXHANDLE h, BOOL* b, UINT n), (h, b, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetInt, (D3DXHANDLE h, INT n), (h, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetInt, (D3DXHANDLE h, INT* n), (h, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetIntArray, (D3DXHANDLE h, const INT* v, UINT n), (h, v, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetIntArray, (D3DXHANDLE h, INT* v, UINT n), (h, v, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetFloat, (D3DXHANDLE h, FLOAT f), (h, f))
  WINLIN_FX_BASE(STDMETHODIMP, GetFloat, (D3DXHANDLE h, FLOAT* f), (h, f))
  WINLIN_FX_BASE(STDMETHODIMP, SetFloatArray, (D3DXHANDLE h, const FLOAT* f, UINT n), (h, f, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetFloatArray, (D3DXHANDLE h, FLOAT* f, UINT n), (h, f, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetVector, (D3DXHANDLE h, const D3DXVECTOR4* v), (h, v))
  WINLIN_FX_BASE(STDMETHODIMP, GetVector, (D3DXHANDLE h, D3DXVECTOR4* v), (h, v))
  WINLIN_FX_BASE(STDMETHODIMP, SetVectorArray, (D3DXHANDLE h, const D3DXVECTOR4* v, UINT n), (h, v, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetVectorArray, (D3DXHANDLE h, D3DXVECTOR4* v, UINT n), (h, v, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrix, (D3DXHANDLE h, const D3DXMATRIX* m), (h, m))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrix, (D3DXHANDLE h, D3DXMATRIX* m), (h, m))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrixArray, (D3DXHANDLE h, const D3DXMATRIX* m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrixArray, (D3DXHANDLE h, D3DXMATRIX* m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrixPointerArray, (D3DXHANDLE h, const D3DXMATRIX** m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrixPointerArray, (D3DXHANDLE h, D3DXMATRIX** m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrixTranspose, (D3DXHANDLE h, const D3DXMATRIX* m), (h, m))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrixTranspose, (D3DXHANDLE h, D3DXMATRIX* m), (h, m))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrixTransposeArray, (D3DXHANDLE h, const D3DXMATRIX* m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrixTransposeArray, (D3DXHANDLE h, D3DXMATRIX* m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetMatrixTransposePointerArray, (D3DXHANDLE h, const D3DXMATRIX** m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, GetMatrixTransposePointerArray, (D3DXHANDLE h, D3DXMATRIX** m, UINT n), (h, m, n))
  WINLIN_FX_BASE(STDMETHODIMP, SetString, (D3DXHANDLE h, LPCSTR s), (h, s))
  WINLIN_FX_BASE(STDMETHODIMP, GetString, (D3DXHANDLE h, LPCSTR* s), (h, s))
  WINLIN_FX_BASE(STDMETHODIMP, SetTexture, (D3DXHANDLE h, IDirect3DBaseTexture9* t), (h, t))
  WINLIN_FX_BASE(STDMETHODIMP, GetTexture, (D3DXHANDLE h, IDirect3DBaseTexture9** t), (h, t))
  WINLIN_FX_BASE(STDMETHODIMP, GetPixelShader, (D3DXHANDLE h, IDirect3DPixelShader9** s), (h, s))
  WINLIN_FX_BASE(STDMETHODIMP, GetVertexShader, (D3DXHANDLE h, IDirect3DVertexShader9** s), (h, s))
  WINLIN_FX_BASE(STDMETHODIMP, SetArrayRange, (D3DXHANDLE h, UINT a, UINT b), (h, a, b))
#undef WINLIN_FX_BASE

  // Only parameters of the effect itself (not members, elements or
  // annotations) can be literal.
  STDMETHODIMP SetLiteral(D3DXHANDLE h, BOOL literal) override {
    // The mark is stored under the parameter's own name, so setting it by handle and clearing it
    // by name reach the same entry. Marking twice or clearing an unmarked parameter changes
    // nothing and still succeeds.
    std::string name;
    if (!TopLevel(h, &name)) return D3DERR_INVALIDCALL;
    if (literal) literals_.insert(name);
    else literals_.erase(name);
    return D3D_OK;
  }
  STDMETHODIMP GetLiteral(D3DXHANDLE h, BOOL* literal) override {
    std::string name;
    if (!literal || !TopLevel(h, &name)) return D3DERR_INVALIDCALL;
    *literal = literals_.count(name) ? TRUE : FALSE;
    return D3D_OK;
  }

  // Compiles the whole source anew. The outputs are cleared first, so after a failed compilation
  // the caller finds no effect, only the messages.
  STDMETHODIMP CompileEffect(DWORD flags, ID3DXBuffer** effect, ID3DXBuffer** errors) override {
    if (errors) *errors = nullptr;
    if (!effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    EffectSource source = Source(flags);
    EffectDesc desc;
    std::string messages;
    // The `fx::` is needed: inside this member the bare name would find the member itself and not
    // the free function.
    if (!fx::CompileEffect(source, &desc, &messages)) {
      Text(messages, errors);
      return D3DXERR_INVALIDDATA;
    }
    // The values set on the compiler are the binary's initial values.
    for (ParamDesc& p : desc.params) {
      if (!p.type.IsNumeric() && p.type.cls != D3DXPC_STRUCT) continue;
      std::vector<uint32_t> words(p.type.Words());
      // The lookup goes by name because `desc` is a fresh compilation that shares no handles with
      // the inner effect. A failed read leaves the compiled value in place.
      if (SUCCEEDED(inner_->GetValue(p.type.name.c_str(), words.data(), static_cast<UINT>(words.size() * 4))))
        p.words = words;
    }
    std::vector<uint8_t> bytes = WriteEffectBinary(desc);
    Text(messages, errors);
    return Bytes(bytes.data(), bytes.size(), effect);
  }

  // Compiles one function for a target such as "vs_2_0". The function handle is passed on as it
  // came: the inner effect gives out a function's name as its handle, so a handle and a name are
  // the same thing here.
  STDMETHODIMP CompileShader(D3DXHANDLE function, LPCSTR target, DWORD flags, ID3DXBuffer** shader,
                             ID3DXBuffer** errors, ID3DXConstantTable** table) override {
    if (errors) *errors = nullptr;
    if (table) *table = nullptr;
    if (!function || !target || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::vector<DWORD> tokens;
    std::string messages;
    if (!CompileEffectFunction(Source(flags), function, target, &tokens, &messages)) {
      Text(messages, errors);
      return D3DXERR_INVALIDDATA;
    }
    Text(messages, errors);
    HRESULT hr = Bytes(tokens.data(), tokens.size() * 4, shader);
    if (SUCCEEDED(hr) && table) hr = D3DXGetShaderConstantTable(tokens.data(), table);
    return hr;
  }

 private:
  bool TopLevel(D3DXHANDLE h, std::string* name) { return inner_->TopLevelName(h, name); }
  // Makes the input of one compilation. Working on a copy keeps one call's flags and literals out
  // of the next. Values are read at call time, so a parameter changed after SetLiteral is folded
  // in with its newer value.
  EffectSource Source(DWORD flags) {
    EffectSource s = source_;
    // Flags given at creation are always added: a call can set more but cannot clear them.
    // Creation flags 1 and call flags 2 give 3.
    s.flags = flags | source_.flags;
    for (const std::string& name : literals_) {
      D3DXPARAMETER_DESC d;
      // Objects have no scalar value to fold, so a literal mark on a texture or string is accepted
      // but changes nothing here.
      if (FAILED(inner_->GetParameterDesc(name.c_str(), &d)) || d.Class == D3DXPC_OBJECT) continue;
      std::vector<uint32_t> words(d.Bytes / 4);
      inner_->GetValue(name.c_str(), words.data(), d.Bytes);
      s.literals[name] = words;
    }
    return s;
  }

  EffectSource source_;
  Effect* inner_;
  std::set<std::string> literals_;
};

// Shared end of the creation functions. Compiling here makes errors in the source show up at
// creation and gives the description from which the inner effect is built. `compiler` is set only
// at the end, so a failure leaves it null.
HRESULT CreateCompiler(const std::string& text, const std::string& fileName, const D3DXMACRO* defines,
                       ID3DXInclude* include, DWORD flags, ID3DXEffectCompiler** compiler, ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!compiler) return D3DERR_INVALIDCALL;
  *compiler = nullptr;
  EffectSource source;
  source.text = text;
  source.fileName = fileName;
  source.flags = flags;
  // The macros are copied: the compiler outlives the caller's array. The
  // include handler is kept for later compilations, as the caller's.
  auto desc = std::make_shared<EffectDesc>();
  std::string messages;
  source.defines = MacroPairs(defines);
  source.include = include;
  if (!fx::CompileEffect(source, desc.get(), &messages)) {
    Text(messages, errors);
    return D3DXERR_INVALIDDATA;
  }
  auto* inner = new (std::nothrow) Effect(nullptr, nullptr);
  if (!inner) return E_OUTOFMEMORY;
  std::string error;
  // A source can compile and still fail to build into an effect. The inner effect is not owned by
  // a compiler yet, so it must be released here.
  if (!inner->Build(desc, &error)) {
    inner->Release();
    Text(messages + fileName + ": error X4600: " + error + "\n", errors);
    return D3DXERR_INVALIDDATA;
  }
  // From here the compiler owns `inner`; if it cannot be allocated, its destructor never runs and
  // the reference must be dropped by hand.
  auto* c = new (std::nothrow) EffectCompiler(std::move(source), inner);
  if (!c) {
    inner->Release();
    return E_OUTOFMEMORY;
  }
  Text(messages, errors);
  *compiler = c;
  return D3D_OK;
}

}  // namespace

}  // namespace winlin::fx

extern "C" {

// The text is taken by length, so it need not end in a zero. "memory" stands in for the file name
// in the build error.
HRESULT WINAPI D3DXCreateEffectCompiler(LPCSTR data, UINT length, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                        DWORD flags, LPD3DXEFFECTCOMPILER* compiler, LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  if (!data) return D3DERR_INVALIDCALL;
  return winlin::fx::CreateCompiler(std::string(data, length), "memory", defines, include, flags, compiler, errors);
}

HRESULT WINAPI D3DXCreateEffectCompilerFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                 DWORD flags, LPD3DXEFFECTCOMPILER* compiler, LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  if (compiler) *compiler = nullptr;
  std::vector<uint8_t> bytes;
  if (!file || !compiler) return D3DERR_INVALIDCALL;
  if (!winlin::ReadWholeFile(file, &bytes)) return D3DXERR_INVALIDDATA;
  return winlin::fx::CreateCompiler(std::string(bytes.begin(), bytes.end()), file, defines, include, flags, compiler,
                                    errors);
}

HRESULT WINAPI D3DXCreateEffectCompilerFromResourceA(HMODULE module, LPCSTR resource, const D3DXMACRO* defines,
                                                     LPD3DXINCLUDE include, DWORD flags,
                                                     LPD3DXEFFECTCOMPILER* compiler, LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  if (compiler) *compiler = nullptr;
  const std::vector<uint8_t>* bytes = resource ? winlin::resources::FindRcData(resource) : nullptr;
  if (!compiler) return D3DERR_INVALIDCALL;
  if (!bytes) return D3DXERR_INVALIDDATA;
  return winlin::fx::CreateCompiler(std::string(bytes->begin(), bytes->end()), "resource", defines, include, flags,
                                    compiler, errors);
}

HRESULT WINAPI D3DXCreateEffectCompilerFromFileW(LPCWSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                 DWORD flags, LPD3DXEFFECTCOMPILER* compiler, LPD3DXBUFFER* errors) {
  // Null is dealt with here, before the conversion, and the outputs are cleared as the A version
  // would.
  if (!file) {
    if (errors) *errors = nullptr;
    if (compiler) *compiler = nullptr;
    return D3DERR_INVALIDCALL;
  }
  return D3DXCreateEffectCompilerFromFileA(winlin::WideToUtf8(file).c_str(), defines, include, flags, compiler, errors);
}

HRESULT WINAPI D3DXCreateEffectCompilerFromResourceW(HMODULE module, LPCWSTR resource, const D3DXMACRO* defines,
                                                     LPD3DXINCLUDE include, DWORD flags,
                                                     LPD3DXEFFECTCOMPILER* compiler, LPD3DXBUFFER* errors) {
  // A resource may be an integer id held in the pointer, as MAKEINTRESOURCE makes it. Id 101 is
  // the pointer value 101 and must not be read as text.
  std::string name = resource && !IS_INTRESOURCE(resource) ? winlin::WideToUtf8(resource) : std::string();
  // Null is tested first because IS_INTRESOURCE also holds for it. `name` has to outlive the call,
  // since `narrow` may point into it.
  LPCSTR narrow = !resource ? nullptr : IS_INTRESOURCE(resource) ? reinterpret_cast<LPCSTR>(resource) : name.c_str();
  return D3DXCreateEffectCompilerFromResourceA(module, narrow, defines, include, flags, compiler, errors);
}

}  // extern "C"
