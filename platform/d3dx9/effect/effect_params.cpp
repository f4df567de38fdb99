// Handles and parameter values of an effect: lookup by handle, name,
// semantic, element and annotation; every Set/Get converts between the
// caller's type and the parameter's.
#include <cstring>

#include "d3dx9/effect/effect.h"

namespace winlin::fx {

namespace {

// Turns handles and names into parameters, techniques and passes, and moves values between the
// caller's types and the stored 4-byte words. A handle is the address of one of the effect's
// objects or, where names are accepted, a plain string; FindParam and FindTechnique tell the two
// apart before any text is read. The typed setters and getters flatten vectors and matrices into
// scalars and meet in SetScalars and GetScalars, which convert and clip. Every write ends in
// Changed, which raises the storage version. Objects must keep their addresses while handles to
// them are in use.
D3DXHANDLE H(const void* p) { return reinterpret_cast<D3DXHANDLE>(p); }

}  // namespace

// Resolves a handle or a name. Known addresses are checked first, because a D3DXHANDLE is declared
// as a string pointer and the bytes of a Param must never be read as text. What is left is taken
// as a path from the top-level parameters.
Param* Effect::FindParam(D3DXHANDLE h) {
  if (!h) return nullptr;
  if (paramHandles_.count(h)) return const_cast<Param*>(reinterpret_cast<const Param*>(h));
  // A technique or pass handle is not a parameter (nor a name to read).
  for (const TechniqueObject& t : techniques_)
    if (reinterpret_cast<D3DXHANDLE>(&t) == h) return nullptr;
  for (const PassObject& p : passes_)
    if (reinterpret_cast<D3DXHANDLE>(&p) == h) return nullptr;
  // Not one of ours: a name.
  return LookupPath(top_, h);
}

// Takes one step of the path per call and recurses with the rest. In "lights[1].color" the cut is
// at 6 and the closing bracket at 8, so element 1 of "lights" is taken and "color" is looked up
// among its members. The first parameter with a matching name decides.
Param* Effect::LookupPath(const std::vector<Param*>& list, const std::string& path) {
  size_t cut = path.find_first_of(".[");
  std::string head = path.substr(0, cut);
  for (Param* p : list) {
    if (p->name != head) continue;
    if (cut == std::string::npos) return p;
    if (path[cut] == '.') return LookupPath(p->members, path.substr(cut + 1));
    size_t close = path.find(']', cut);
    if (close == std::string::npos) return nullptr;
    size_t i = static_cast<size_t>(std::atoi(path.c_str() + cut + 1));
    if (i >= p->elements.size()) return nullptr;
    Param* e = p->elements[i];
    if (close + 1 == path.size()) return e;
    // After the bracket only the end or a member may follow, so a second index as in "a[1][2]"
    // finds nothing.
    if (path[close + 1] == '.') return LookupPath(e->members, path.substr(close + 2));
    return nullptr;
  }
  return nullptr;
}

// Gives the name of a top-level parameter, for the effect compiler's literal marks. Comparing
// pointers against `top_` turns away members, elements and annotations, which FindParam finds too.
bool Effect::TopLevelName(D3DXHANDLE h, std::string* name) {
  Param* p = FindParam(h);
  for (Param* t : top_)
    if (t == p) {
      *name = t->name;
      return true;
    }
  return false;
}

// Finds by handle or by name. Names are compared only after parameter and pass addresses are ruled
// out, for the comparison reads `h` as a string.
TechniqueObject* Effect::FindTechnique(D3DXHANDLE h) {
  if (!h) return nullptr;
  for (TechniqueObject& t : techniques_)
    if (H(&t) == h) return &t;
  if (paramHandles_.count(h)) return nullptr;
  for (const PassObject& p : passes_)
    if (H(&p) == h) return nullptr;
  for (TechniqueObject& t : techniques_)
    if (t.name == h) return &t;
  return nullptr;
}

PassObject* Effect::FindPass(D3DXHANDLE h) {
  if (!h) return nullptr;
  for (PassObject& p : passes_)
    if (H(&p) == h) return &p;
  return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameter(D3DXHANDLE parent, UINT index) {
  if (!parent) return index < top_.size() ? H(top_[index]) : nullptr;
  Param* p = FindParam(parent);
  if (!p || index >= p->members.size()) return nullptr;
  return H(p->members[index]);
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
  // No name means the parent itself, even when that is null.
  if (!name) return parent;
  if (!parent) return H(LookupPath(top_, name));
  Param* p = FindParam(parent);
  return p ? H(LookupPath(p->members, name)) : nullptr;
}

// Only the one list is searched, not the members below it, and the first match wins. Case is
// ignored, so "WORLD" finds "World"; parameters with no semantic are passed over.
STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
  if (!semantic) return nullptr;
  const std::vector<Param*>* list = &top_;
  if (parent) {
    Param* p = FindParam(parent);
    if (!p) return nullptr;
    list = &p->members;
  }
  for (Param* p : *list)
    if (!p->semantic.empty() && strcasecmp(p->semantic.c_str(), semantic) == 0) return H(p);
  return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterElement(D3DXHANDLE parent, UINT index) {
  Param* p = FindParam(parent);
  if (!p || index >= p->elements.size()) return nullptr;
  return H(p->elements[index]);
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechnique(UINT index) {
  return index < techniques_.size() ? H(&techniques_[index]) : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechniqueByName(LPCSTR name) {
  if (!name) return nullptr;
  for (TechniqueObject& t : techniques_)
    if (t.name == name) return H(&t);
  return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPass(D3DXHANDLE technique, UINT index) {
  TechniqueObject* t = FindTechnique(technique);
  if (!t || index >= t->passes.size()) return nullptr;
  return H(t->passes[index]);
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPassByName(D3DXHANDLE technique, LPCSTR name) {
  TechniqueObject* t = FindTechnique(technique);
  if (!t || !name) return nullptr;
  for (PassObject* p : t->passes)
    if (p->name == name) return H(p);
  return nullptr;
}

// The handle of a function is the text of its name, which is why the effect compiler can pass it
// on as a name.
STDMETHODIMP_(D3DXHANDLE) Effect::GetFunction(UINT index) {
  return index < functionNames_.size() ? functionNames_[index].c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetFunctionByName(LPCSTR name) {
  if (!name) return nullptr;
  for (const std::string& f : functionNames_)
    if (f == name) return f.c_str();
  return nullptr;
}

STDMETHODIMP Effect::GetFunctionDesc(D3DXHANDLE h, D3DXFUNCTION_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  for (const std::string& f : functionNames_)
    if (f.c_str() == h || (h && f == h)) {
      desc->Name = f.c_str();
      desc->Annotations = 0;
      return D3D_OK;
    }
  return D3DERR_INVALIDCALL;
}

// Techniques are tried first, then passes, then parameters. A name shared by a technique and a
// parameter therefore means the technique, while a pass must be given by handle.
STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotation(D3DXHANDLE object, UINT index) {
  const std::vector<Param*>* list = nullptr;
  if (TechniqueObject* t = FindTechnique(object)) list = &t->annotations;
  else if (PassObject* p = FindPass(object)) list = &p->annotations;
  else if (Param* q = FindParam(object)) list = &q->annotations;
  if (!list || index >= list->size()) return nullptr;
  return H((*list)[index]);
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotationByName(D3DXHANDLE object, LPCSTR name) {
  if (!name) return nullptr;
  const std::vector<Param*>* list = nullptr;
  if (TechniqueObject* t = FindTechnique(object)) list = &t->annotations;
  else if (PassObject* p = FindPass(object)) list = &p->annotations;
  else if (Param* q = FindParam(object)) list = &q->annotations;
  if (!list) return nullptr;
  for (Param* a : *list)
    if (a->name == name) return H(a);
  return nullptr;
}

STDMETHODIMP Effect::GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* desc) {
  Param* p = FindParam(h);
  if (!p || !desc) return D3DERR_INVALIDCALL;
  *desc = p->desc;
  return D3D_OK;
}

// --- values -----------------------------------------------------------------

void Effect::Changed(Param* p) {
  ++p->storage->version;
  Record(p);
  // With `immediate_` set and a pass active the change is committed at once; outside a pass there
  // is nothing to update yet.
  if (begun_ && activePass_ && immediate_) CommitChanges();
}

// Converts `count` 4-byte scalars of type `from` and stores them. Extra input is dropped: 6 floats
// for a float4 store 4. Fewer than the parameter holds is fine too and leaves the rest as it was.
HRESULT Effect::SetScalars(D3DXHANDLE h, const void* values, UINT count, D3DXPARAMETER_TYPE from) {
  Param* p = FindParam(h);
  if (!p || !values || p->desc.Class == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
  D3DXPARAMETER_TYPE to = p->ScalarType();
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->count));
  const uint32_t* in = static_cast<const uint32_t*>(values);
  for (UINT i = 0; i < n; ++i) {
    float f = WordToFloat(in[i], from);
    // Equal types copy the bits, so a large INT keeps digits that a float would lose: 16777217
    // would come back as 16777216.
    uint32_t w = from == to ? in[i] : FloatToWord(f, to);
    // BOOL is stored as 0 or 1, even from BOOL input, so 5 becomes 1. The extra float test catches
    // -0.0, whose bits are not zero though its value is.
    if (to == D3DXPT_BOOL) w = in[i] != 0 && (from != D3DXPT_FLOAT || f != 0) ? 1u : 0u;
    p->storage->words[p->offset + i] = w;
  }
  Changed(p);
  return D3D_OK;
}

// Mirror of SetScalars, with no change mark. Output beyond the parameter's size is left untouched,
// so asking for 6 values of a float4 writes 4.
HRESULT Effect::GetScalars(D3DXHANDLE h, void* values, UINT count, D3DXPARAMETER_TYPE to) {
  Param* p = FindParam(h);
  if (!p || !values || p->desc.Class == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
  D3DXPARAMETER_TYPE from = p->ScalarType();
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->count));
  uint32_t* out = static_cast<uint32_t*>(values);
  for (UINT i = 0; i < n; ++i) {
    uint32_t w = p->storage->words[p->offset + i];
    out[i] = from == to ? w : FloatToWord(WordToFloat(w, from), to);
    if (to == D3DXPT_BOOL) out[i] = WordToFloat(w, from) != 0 ? 1u : 0u;
  }
  return D3D_OK;
}

// Copies raw words with no conversion, so numeric data must already be in the parameter's own
// type. Partial data is allowed and rounded down to whole words: 10 bytes set 2 words.
STDMETHODIMP Effect::SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) {
  Param* p = FindParam(h);
  if (!p || !data) return D3DERR_INVALIDCALL;
  if (p->type.IsTexture()) {
    if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture9* t;
    std::memcpy(&t, data, sizeof t);
    return SetTexture(h, t);
  }
  if (p->desc.Class == D3DXPC_OBJECT) {
    if (p->IsString() && bytes >= sizeof(char*)) {
      const char* s;
      std::memcpy(&s, data, sizeof s);
      return SetString(h, s);
    }
    return D3DERR_INVALIDCALL;
  }
  size_t n = std::min<size_t>(bytes / 4, p->count);
  std::memcpy(p->storage->words.data() + p->offset, data, n * 4);
  Changed(p);
  return D3D_OK;
}

// Stricter than SetValue: the buffer must take the whole value, so 12 bytes for a float4 fail and
// nothing is written. A texture comes back with a reference the caller must release.
STDMETHODIMP Effect::GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) {
  Param* p = FindParam(h);
  if (!p || !data) return D3DERR_INVALIDCALL;
  if (p->type.IsTexture()) {
    IDirect3DBaseTexture9* t = nullptr;
    HRESULT hr = GetTexture(h, &t);
    if (FAILED(hr) || bytes < sizeof t) return D3DERR_INVALIDCALL;
    std::memcpy(data, &t, sizeof t);
    return D3D_OK;
  }
  if (p->desc.Class == D3DXPC_OBJECT) {
    if (p->IsString() && bytes >= sizeof(char*)) {
      const char* s = p->storage->text.c_str();
      std::memcpy(data, &s, sizeof s);
      return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
  }
  if (bytes < p->count * 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, p->storage->words.data() + p->offset, p->count * 4);
  return D3D_OK;
}

STDMETHODIMP Effect::SetBool(D3DXHANDLE h, BOOL b) { return SetScalars(h, &b, 1, D3DXPT_BOOL); }
STDMETHODIMP Effect::GetBool(D3DXHANDLE h, BOOL* b) { return GetScalars(h, b, 1, D3DXPT_BOOL); }
STDMETHODIMP Effect::SetBoolArray(D3DXHANDLE h, const BOOL* b, UINT n) { return SetScalars(h, b, n, D3DXPT_BOOL); }
STDMETHODIMP Effect::GetBoolArray(D3DXHANDLE h, BOOL* b, UINT n) { return GetScalars(h, b, n, D3DXPT_BOOL); }
STDMETHODIMP Effect::SetInt(D3DXHANDLE h, INT n) { return SetScalars(h, &n, 1, D3DXPT_INT); }
STDMETHODIMP Effect::GetInt(D3DXHANDLE h, INT* n) { return GetScalars(h, n, 1, D3DXPT_INT); }
STDMETHODIMP Effect::SetIntArray(D3DXHANDLE h, const INT* n, UINT c) { return SetScalars(h, n, c, D3DXPT_INT); }
STDMETHODIMP Effect::GetIntArray(D3DXHANDLE h, INT* n, UINT c) { return GetScalars(h, n, c, D3DXPT_INT); }
STDMETHODIMP Effect::SetFloat(D3DXHANDLE h, FLOAT f) { return SetScalars(h, &f, 1, D3DXPT_FLOAT); }
STDMETHODIMP Effect::GetFloat(D3DXHANDLE h, FLOAT* f) { return GetScalars(h, f, 1, D3DXPT_FLOAT); }
STDMETHODIMP Effect::SetFloatArray(D3DXHANDLE h, const FLOAT* f, UINT c) { return SetScalars(h, f, c, D3DXPT_FLOAT); }
STDMETHODIMP Effect::GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT c) { return GetScalars(h, f, c, D3DXPT_FLOAT); }

STDMETHODIMP Effect::SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) { return SetVectorArray(h, v, 1); }
STDMETHODIMP Effect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v) { return GetVectorArray(h, v, 1); }

STDMETHODIMP Effect::SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) {
  Param* p = FindParam(h);
  if (!p || !v || p->desc.Class == D3DXPC_OBJECT || p->desc.Class == D3DXPC_STRUCT) return D3DERR_INVALIDCALL;
  // Each vector fills one element (or the whole parameter) with as many
  // components as it has.
  size_t per = p->elements.empty() ? p->count : p->elements[0]->count;
  // For a float3[2], `per` is 3: the vectors (1,2,3,9) and (4,5,6,9) flatten to 1 to 6, and each
  // fourth component is dropped. At most 4 components come from one vector.
  std::vector<float> flat;
  for (UINT i = 0; i < count; ++i)
    for (size_t k = 0; k < per && k < 4; ++k) flat.push_back(reinterpret_cast<const float*>(&v[i])[k]);
  return SetScalars(h, flat.data(), static_cast<UINT>(flat.size()), D3DXPT_FLOAT);
}

STDMETHODIMP Effect::GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) {
  Param* p = FindParam(h);
  if (!p || !v || p->desc.Class == D3DXPC_OBJECT || p->desc.Class == D3DXPC_STRUCT) return D3DERR_INVALIDCALL;
  size_t per = p->elements.empty() ? p->count : p->elements[0]->count;
  std::vector<float> flat(p->count);
  GetScalars(h, flat.data(), static_cast<UINT>(flat.size()), D3DXPT_FLOAT);
  for (UINT i = 0; i < count; ++i) {
    float* out = reinterpret_cast<float*>(&v[i]);
    // Components the element lacks and vectors past the end of the array are written as zero. For
    // a float3[2], vector 1 starts at scalar 3 and its w is 0.
    for (size_t k = 0; k < 4; ++k) {
      size_t at = i * per + k;
      out[k] = k < per && at < flat.size() ? flat[at] : 0.0f;
    }
  }
  return D3D_OK;
}

HRESULT Effect::SetMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose) {
  Param* p = FindParam(h);
  if (!p || !m || p->desc.Class == D3DXPC_OBJECT || p->desc.Class == D3DXPC_STRUCT) return D3DERR_INVALIDCALL;
  int rows = static_cast<int>(p->type.rows), cols = static_cast<int>(p->type.cols);
  std::vector<float> flat;
  for (UINT i = 0; i < count; ++i) {
    const float* src = reinterpret_cast<const float*>(&m[i]);
    // Only the parameter's own rows and columns are taken, row by row. For a float3x4, row 1
    // column 2 comes from src[6], or from src[9] when transposed. Surplus matrices are cut off in
    // SetScalars.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) flat.push_back(transpose ? src[c * 4 + r] : src[r * 4 + c]);
  }
  return SetScalars(h, flat.data(), static_cast<UINT>(flat.size()), D3DXPT_FLOAT);
}

HRESULT Effect::GetMatrices(D3DXHANDLE h, D3DXMATRIX* m, UINT count, bool transpose) {
  Param* p = FindParam(h);
  if (!p || !m || p->desc.Class == D3DXPC_OBJECT || p->desc.Class == D3DXPC_STRUCT) return D3DERR_INVALIDCALL;
  int rows = static_cast<int>(p->type.rows), cols = static_cast<int>(p->type.cols);
  std::vector<float> flat(p->count);
  GetScalars(h, flat.data(), static_cast<UINT>(flat.size()), D3DXPT_FLOAT);
  size_t at = 0;
  for (UINT i = 0; i < count; ++i) {
    float* out = reinterpret_cast<float*>(&m[i]);
    // Cells outside the parameter's rows and columns stay zero, not identity: a float3x3 comes
    // back with 0 in the last corner. Matrices past the end of the array are all zero.
    for (int k = 0; k < 16; ++k) out[k] = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c, ++at)
        if (at < flat.size()) (transpose ? out[c * 4 + r] : out[r * 4 + c]) = flat[at];
  }
  return D3D_OK;
}

STDMETHODIMP Effect::SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) { return SetMatrices(h, m, 1, false); }
STDMETHODIMP Effect::GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) { return GetMatrices(h, m, 1, false); }
STDMETHODIMP Effect::SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT c) { return SetMatrices(h, m, c, false); }
STDMETHODIMP Effect::GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT c) { return GetMatrices(h, m, c, false); }
STDMETHODIMP Effect::SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) { return SetMatrices(h, m, 1, true); }
STDMETHODIMP Effect::GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) { return GetMatrices(h, m, 1, true); }
STDMETHODIMP Effect::SetMatrixTransposeArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT c) { return SetMatrices(h, m, c, true); }
STDMETHODIMP Effect::GetMatrixTransposeArray(D3DXHANDLE h, D3DXMATRIX* m, UINT c) { return GetMatrices(h, m, c, true); }

// The matrices are gathered into one block for SetMatrices. A null entry is found before anything
// is stored, so the parameter is then unchanged.
STDMETHODIMP Effect::SetMatrixPointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) {
  if (!m) return D3DERR_INVALIDCALL;
  std::vector<D3DXMATRIX> copy;
  for (UINT i = 0; i < count; ++i) {
    if (!m[i]) return D3DERR_INVALIDCALL;
    copy.push_back(*m[i]);
  }
  return SetMatrices(h, copy.data(), count, false);
}

STDMETHODIMP Effect::GetMatrixPointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) {
  if (!m) return D3DERR_INVALIDCALL;
  std::vector<D3DXMATRIX> copy(count);
  HRESULT hr = GetMatrices(h, copy.data(), count, false);
  if (FAILED(hr)) return hr;
  // Null entries are skipped here, whereas the setter refuses them.
  for (UINT i = 0; i < count; ++i)
    if (m[i]) *m[i] = copy[i];
  return D3D_OK;
}

STDMETHODIMP Effect::SetMatrixTransposePointerArray(D3DXHANDLE h, const D3DXMATRIX** m, UINT count) {
  if (!m) return D3DERR_INVALIDCALL;
  std::vector<D3DXMATRIX> copy;
  for (UINT i = 0; i < count; ++i) {
    if (!m[i]) return D3DERR_INVALIDCALL;
    copy.push_back(*m[i]);
  }
  return SetMatrices(h, copy.data(), count, true);
}

STDMETHODIMP Effect::GetMatrixTransposePointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) {
  if (!m) return D3DERR_INVALIDCALL;
  std::vector<D3DXMATRIX> copy(count);
  HRESULT hr = GetMatrices(h, copy.data(), count, true);
  if (FAILED(hr)) return hr;
  for (UINT i = 0; i < count; ++i)
    if (m[i]) *m[i] = copy[i];
  return D3D_OK;
}

STDMETHODIMP Effect::SetString(D3DXHANDLE h, LPCSTR s) {
  Param* p = FindParam(h);
  if (!p || !s || !p->IsString()) return D3DERR_INVALIDCALL;
  p->storage->text = s;
  Changed(p);
  return D3D_OK;
}

STDMETHODIMP Effect::GetString(D3DXHANDLE h, LPCSTR* s) {
  Param* p = FindParam(h);
  if (!p || !s || !p->IsString()) return D3DERR_INVALIDCALL;
  *s = p->storage->text.c_str();
  return D3D_OK;
}

STDMETHODIMP Effect::SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t) {
  Param* p = FindParam(h);
  if (!p || !p->type.IsTexture()) return D3DERR_INVALIDCALL;
  // The new texture is referenced before the old one is released, so setting the same texture
  // again cannot destroy it in between. Null clears the parameter.
  if (t) t->AddRef();
  if (p->storage->texture) p->storage->texture->Release();
  p->storage->texture = t;
  Changed(p);
  return D3D_OK;
}

STDMETHODIMP Effect::GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t) {
  Param* p = FindParam(h);
  if (!p || !t || !p->type.IsTexture()) return D3DERR_INVALIDCALL;
  *t = p->storage->texture;
  if (*t) (*t)->AddRef();
  return D3D_OK;
}

STDMETHODIMP Effect::GetPixelShader(D3DXHANDLE h, IDirect3DPixelShader9** s) {
  Param* p = FindParam(h);
  // A parameter holding a vertex shader is refused, which also makes the cast below right: `pixel`
  // tells which interface `object` is.
  if (!p || !s || !p->shader || !p->shader->pixel) return D3DERR_INVALIDCALL;
  *s = static_cast<IDirect3DPixelShader9*>(p->shader->object);
  if (*s) (*s)->AddRef();
  return D3D_OK;
}

STDMETHODIMP Effect::GetVertexShader(D3DXHANDLE h, IDirect3DVertexShader9** s) {
  Param* p = FindParam(h);
  if (!p || !s || !p->shader || p->shader->pixel) return D3DERR_INVALIDCALL;
  *s = static_cast<IDirect3DVertexShader9*>(p->shader->object);
  if (*s) (*s)->AddRef();
  return D3D_OK;
}

STDMETHODIMP Effect::SetArrayRange(D3DXHANDLE h, UINT, UINT) { return FindParam(h) ? D3D_OK : D3DERR_INVALIDCALL; }

// Writes raw bytes at a byte offset in the value, without conversion. Unlike SetValue, which
// clips, a range past the end fails: offset 12 with 8 bytes does not fit the 16 bytes of a float4.
STDMETHODIMP Effect::SetRawValue(D3DXHANDLE h, LPCVOID data, UINT offset, UINT bytes) {
  Param* p = FindParam(h);
  if (!p || !data || p->desc.Class == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
  if (offset + bytes > p->count * 4) return D3DERR_INVALIDCALL;
  std::memcpy(reinterpret_cast<uint8_t*>(p->storage->words.data() + p->offset) + offset, data, bytes);
  Changed(p);
  return D3D_OK;
}

}  // namespace winlin::fx
