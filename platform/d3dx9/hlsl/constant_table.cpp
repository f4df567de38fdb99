#include "d3dx9/hlsl/constant_table.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d9/shader/shader.h"
#include "d3dbc/writer.h"
#include "win32/kernel/com.h"

namespace winlin::hlsl {

namespace {

// One constant, a struct member or an array element; handles point at these.
struct Entry {
  std::string name;
  D3DXCONSTANT_DESC desc{};
  // Both lists point into entries_ and own nothing. An array of structs has both: its own members,
  // laid out at the first element, and a further set under each element.
  std::vector<Entry*> members;   // struct members
  std::vector<Entry*> elements;  // array elements
  std::vector<float> defaults;
};

class ConstantTable final : public winlin::RefCounted<ID3DXConstantTable> {
 public:
  bool Init(const DWORD* tokens) {
    DWORD version = tokens[0];
    vertex_ = (version & 0xFFFF0000) == 0xFFFE0000;
    size_t count = 0;
    const DWORD* payload = sh::FindConstantTable(tokens, sh::kMaxShaderTokens, &count);
    if (!payload) return false;
    raw_.assign(reinterpret_cast<const uint8_t*>(payload + 1), reinterpret_cast<const uint8_t*>(payload + count));
    sh::ConstantTableDesc table;
    if (!sh::DecodeConstantTable(payload, count, &table)) return false;
    creator_ = table.creator;
    version_ = version;
    for (const sh::CtabConstant& c : table.constants) {
      Entry* e = Build(c.name, c.type, c.registerSet, c.registerIndex, c.registerCount);
      if (!e) return false;
      e->defaults = c.defaultValue;
      e->desc.DefaultValue = e->defaults.empty() ? nullptr : e->defaults.data();
      top_.push_back(e);
    }
    return true;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out && riid == IID_ID3DXBuffer) {
      AddRef();
      *out = static_cast<ID3DXBuffer*>(this);
      return S_OK;
    }
    return QueryThis(riid, IID_ID3DXConstantTable, out);
  }
  STDMETHODIMP_(LPVOID) GetBufferPointer() override { return raw_.data(); }
  STDMETHODIMP_(DWORD) GetBufferSize() override { return static_cast<DWORD>(raw_.size()); }

  STDMETHODIMP GetDesc(D3DXCONSTANTTABLE_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Creator = creator_.c_str();
    desc->Version = version_;
    desc->Constants = static_cast<UINT>(top_.size());
    return D3D_OK;
  }
  STDMETHODIMP GetConstantDesc(D3DXHANDLE h, D3DXCONSTANT_DESC* desc, UINT* count) override {
    Entry* e = Find(h);
    if (!e) return D3DERR_INVALIDCALL;
    if (count && desc && *count >= 1) *desc = e->desc;
    if (count) *count = 1;
    return D3D_OK;
  }
  STDMETHODIMP_(UINT) GetSamplerIndex(D3DXHANDLE h) override {
    Entry* e = Find(h);
    if (!e || e->desc.RegisterSet != D3DXRS_SAMPLER) return static_cast<UINT>(-1);
    return e->desc.RegisterIndex;
  }
  STDMETHODIMP_(D3DXHANDLE) GetConstant(D3DXHANDLE parent, UINT index) override {
    if (!parent) return index < top_.size() ? Handle(top_[index]) : nullptr;
    Entry* e = Find(parent);
    if (!e || index >= e->members.size()) return nullptr;
    return Handle(e->members[index]);
  }
  // Resolves a path one step at a time: the part before the first '.' or '[' is matched in the
  // current list, and the rest is looked up from there by recursion. For "a[2].b" cut is 1 and
  // close is 3, so element 2 of a becomes the parent for "b".
  STDMETHODIMP_(D3DXHANDLE) GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
    if (!name) return nullptr;
    const std::vector<Entry*>* list = &top_;
    if (parent) {
      Entry* e = Find(parent);
      if (!e) return nullptr;
      list = &e->members;
    }
    std::string n = name;
    // "a.b" and "a[2]" paths.
    size_t cut = n.find_first_of(".[");
    std::string head = n.substr(0, cut);
    for (Entry* e : *list) {
      if (e->name != head) continue;
      if (cut == std::string::npos) return Handle(e);
      if (n[cut] == '.') return GetConstantByName(Handle(e), n.c_str() + cut + 1);
      size_t close = n.find(']', cut);
      if (close == std::string::npos) return nullptr;
      UINT i = static_cast<UINT>(std::atoi(n.c_str() + cut + 1));
      D3DXHANDLE el = GetConstantElement(Handle(e), i);
      // After the bracket the path may end or go on with a '.'; anything else, such as a second
      // '[', gives null.
      if (!el || close + 1 >= n.size()) return el;
      if (n[close + 1] == '.') return GetConstantByName(el, n.c_str() + close + 2);
      return nullptr;
    }
    return nullptr;
  }
  STDMETHODIMP_(D3DXHANDLE) GetConstantElement(D3DXHANDLE h, UINT index) override {
    Entry* e = Find(h);
    if (!e) return nullptr;
    // A constant that is no array counts as its own element 0, so "a[0]" works on it too.
    if (e->elements.empty()) return index == 0 ? h : nullptr;
    return index < e->elements.size() ? Handle(e->elements[index]) : nullptr;
  }

  STDMETHODIMP SetDefaults(IDirect3DDevice9* device) override {
    if (!device) return D3DERR_INVALIDCALL;
    // Defaults are the registers' contents: floats, or the bits of ints.
    for (Entry* e : top_) {
      if (e->defaults.empty()) continue;
      const UINT count = std::min<UINT>(e->desc.RegisterCount, static_cast<UINT>(e->defaults.size() / 4));
      if (e->desc.RegisterSet == D3DXRS_FLOAT4) {
        SetF(device, e->desc.RegisterIndex, e->defaults.data(), count);
      } else if (e->desc.RegisterSet == D3DXRS_INT4) {
        std::vector<INT> ints(count * 4u);
        std::memcpy(ints.data(), e->defaults.data(), ints.size() * sizeof(INT));
        SetI(device, e->desc.RegisterIndex, ints.data(), count);
      }
    }
    return D3D_OK;
  }
  STDMETHODIMP SetValue(IDirect3DDevice9* device, D3DXHANDLE h, LPCVOID data, UINT bytes) override {
    Entry* e = Find(h);
    if (!e || !device || !data) return D3DERR_INVALIDCALL;
    // The bytes are values of the constant's own type.
    const UINT n = bytes / 4;
    if (e->desc.Type == D3DXPT_BOOL) return SetScalars(device, e, Scalars(static_cast<const BOOL*>(data), n, Source::Bool));
    if (e->desc.Type == D3DXPT_INT) return SetScalars(device, e, Scalars(static_cast<const INT*>(data), n, Source::Int));
    return SetScalars(device, e, Scalars(static_cast<const float*>(data), n));
  }
  STDMETHODIMP SetBool(IDirect3DDevice9* d, D3DXHANDLE h, BOOL b) override { return SetBoolArray(d, h, &b, 1); }
  STDMETHODIMP SetBoolArray(IDirect3DDevice9* d, D3DXHANDLE h, const BOOL* b, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !b) return D3DERR_INVALIDCALL;
    return SetScalars(d, e, Scalars(b, count, Source::Bool));
  }
  STDMETHODIMP SetInt(IDirect3DDevice9* d, D3DXHANDLE h, INT n) override { return SetIntArray(d, h, &n, 1); }
  STDMETHODIMP SetIntArray(IDirect3DDevice9* d, D3DXHANDLE h, const INT* n, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !n) return D3DERR_INVALIDCALL;
    return SetScalars(d, e, Scalars(n, count, Source::Int));
  }
  STDMETHODIMP SetFloat(IDirect3DDevice9* d, D3DXHANDLE h, FLOAT f) override { return SetFloatArray(d, h, &f, 1); }
  STDMETHODIMP SetFloatArray(IDirect3DDevice9* d, D3DXHANDLE h, const FLOAT* f, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !f) return D3DERR_INVALIDCALL;
    return SetScalars(d, e, Scalars(f, count));
  }
  STDMETHODIMP SetVector(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXVECTOR4* v) override {
    return SetVectorArray(d, h, v, 1);
  }
  // Vectors fill the elements in turn, each with as many of its components
  // as an element has.
  STDMETHODIMP SetVectorArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !v) return D3DERR_INVALIDCALL;
    const UINT per = std::min<UINT>(4, std::max<UINT>(1, e->desc.Rows * e->desc.Columns));
    std::vector<float> f;
    for (UINT i = 0; i < count; ++i)
      for (UINT k = 0; k < per; ++k) f.push_back(reinterpret_cast<const float*>(&v[i])[k]);
    return SetScalars(d, e, Scalars(f.data(), static_cast<UINT>(f.size())));
  }
  STDMETHODIMP SetMatrix(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m) override {
    return SetMatrixArray(d, h, m, 1);
  }
  STDMETHODIMP SetMatrixArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return Matrices(d, h, m, count, false);
  }
  STDMETHODIMP SetMatrixPointerArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX** m, UINT count) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> copy;
    for (UINT i = 0; i < count; ++i) copy.push_back(*m[i]);
    return Matrices(d, h, copy.data(), count, false);
  }
  STDMETHODIMP SetMatrixTranspose(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m) override {
    return Matrices(d, h, m, 1, true);
  }
  STDMETHODIMP SetMatrixTransposeArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return Matrices(d, h, m, count, true);
  }
  STDMETHODIMP SetMatrixTransposePointerArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX** m,
                                              UINT count) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> copy;
    for (UINT i = 0; i < count; ++i) copy.push_back(*m[i]);
    return Matrices(d, h, copy.data(), count, true);
  }

 private:
  D3DXHANDLE Handle(Entry* e) const { return reinterpret_cast<D3DXHANDLE>(e); }
  Entry* Find(D3DXHANDLE h) {
    if (!h) return nullptr;
    if (auto it = handles_.find(h); it != handles_.end()) return it->second;
    // A name also works as a handle.
    for (Entry* e : top_)
      if (e->name == h) return e;
    return nullptr;
  }

  // The registers a value of the type takes in the register set: a row or
  // a column of a matrix each, one for a vector or scalar, one for each
  // component of a boolean; structs their members' in turn.
  uint32_t RegistersOf(const sh::CtabType& t, WORD set) {
    if (work_) --work_;
    uint32_t per = 0;
    if (!t.members.empty()) {
      for (const auto& m : t.members) per = std::min<uint32_t>(per + RegistersOf(m.type, set), 0xFFFF);
    } else if (set == D3DXRS_BOOL) {
      per = uint32_t{t.rows} * t.columns;
    } else {
      per = t.typeClass == D3DXPC_MATRIX_ROWS ? t.rows : t.typeClass == D3DXPC_MATRIX_COLUMNS ? t.columns : 1;
    }
    return std::min<uint32_t>(std::max<uint32_t>(per, 1) * std::max<WORD>(t.elements, 1), 0xFFFF);
  }

  // The entry of a constant, with one entry for each of its array elements
  // and struct members, recursively; null when the table would need more
  // entries than kMaxEntries.
  Entry* Build(const std::string& name, const sh::CtabType& t, WORD set, WORD reg, WORD count) {
    if (entries_.size() >= kMaxEntries || !work_) return nullptr;
    entries_.emplace_back();
    Entry* e = &entries_.back();
    handles_[Handle(e)] = e;
    e->name = name;
    e->desc.Name = e->name.c_str();
    e->desc.RegisterSet = static_cast<D3DXREGISTER_SET>(set);
    e->desc.RegisterIndex = reg;
    e->desc.RegisterCount = count;
    e->desc.Class = static_cast<D3DXPARAMETER_CLASS>(t.typeClass);
    e->desc.Type = static_cast<D3DXPARAMETER_TYPE>(t.type);
    e->desc.Rows = t.rows;
    e->desc.Columns = t.columns;
    e->desc.Elements = t.elements;
    e->desc.StructMembers = static_cast<UINT>(t.members.size());
    e->desc.Bytes = 4u * t.rows * t.columns * t.elements;
    // Elements and members get the registers their types take, as far as
    // the constant's registers go (the compiler leaves out unused ones at
    // the end).
    const uint32_t end = uint32_t{reg} + count;
    auto span = [end](uint32_t at, uint32_t want) {
      return static_cast<WORD>(at >= end ? 0 : std::min(want, end - at));
    };
    if (t.elements > 1 && count) {
      sh::CtabType one = t;
      one.elements = 1;
      const uint32_t per = RegistersOf(one, set);
      for (WORD i = 0; i < t.elements; ++i) {
        const uint32_t at = std::min<uint32_t>(reg + uint32_t{i} * per, 0xFFFF);
        Entry* element = Build(name, one, set, static_cast<WORD>(at), span(at, per));
        if (!element) return nullptr;
        e->elements.push_back(element);
      }
    }
    uint32_t at = reg;
    for (const auto& m : t.members) {
      const uint32_t n = RegistersOf(m.type, set);
      Entry* member = Build(m.name, m.type, set, static_cast<WORD>(std::min<uint32_t>(at, 0xFFFF)), span(at, n));
      if (!member) return nullptr;
      e->members.push_back(member);
      at += n;
    }
    return e;
  }

  // A value as the caller gave it; the register set decides what it becomes.
  enum class Source { Float, Int, Bool };
  struct Scalar {
    Source kind;
    float f;
    INT i;
  };
  static std::vector<Scalar> Scalars(const float* f, UINT n) {
    std::vector<Scalar> out(n);
    for (UINT k = 0; k < n; ++k) out[k] = {Source::Float, f[k], 0};
    return out;
  }
  static std::vector<Scalar> Scalars(const INT* v, UINT n, Source kind) {
    std::vector<Scalar> out(n);
    for (UINT k = 0; k < n; ++k) out[k] = {kind, 0.0f, v[k]};
    return out;
  }
  // Float registers take ints as their value and booleans as 0 or 1; int
  // registers take floats rounded to the nearest integer (halves away from
  // zero); bool registers take anything non-zero as TRUE.
  static float AsFloat(const Scalar& s) {
    return s.kind == Source::Float ? s.f : s.kind == Source::Int ? static_cast<float>(s.i) : (s.i ? 1.0f : 0.0f);
  }
  static INT AsInt(const Scalar& s) {
    if (s.kind == Source::Bool) return s.i ? 1 : 0;
    if (s.kind == Source::Int) return s.i;
    const float clamped = std::clamp(s.f, -2147483520.0f, 2147483520.0f);
    return s.f != s.f ? 0 : static_cast<INT>(std::lround(clamped));
  }
  static BOOL AsBool(const Scalar& s) { return s.kind == Source::Float ? s.f != 0.0f : s.i != 0; }

  void SetF(IDirect3DDevice9* d, UINT reg, const float* data, UINT count) {
    if (vertex_) d->SetVertexShaderConstantF(reg, data, count);
    else d->SetPixelShaderConstantF(reg, data, count);
  }
  void SetI(IDirect3DDevice9* d, UINT reg, const INT* data, UINT count) {
    if (vertex_) d->SetVertexShaderConstantI(reg, data, count);
    else d->SetPixelShaderConstantI(reg, data, count);
  }
  void SetB(IDirect3DDevice9* d, UINT reg, const BOOL* data, UINT count) {
    if (vertex_) d->SetVertexShaderConstantB(reg, data, count);
    else d->SetPixelShaderConstantB(reg, data, count);
  }

  HRESULT SetScalars(IDirect3DDevice9* d, Entry* e, const std::vector<Scalar>& values) {
    if (e->desc.RegisterSet == D3DXRS_SAMPLER) return D3DERR_INVALIDCALL;
    size_t pos = 0;
    Place(d, e, values, &pos);
    return D3D_OK;
  }

  // Values in the constant's own order (elements in turn, struct members
  // in turn, matrices row by row), each into its register and component.
  void Place(IDirect3DDevice9* d, Entry* e, const std::vector<Scalar>& values, size_t* pos) {
    if (!e->elements.empty()) {
      for (Entry* element : e->elements)
        if (*pos < values.size()) Place(d, element, values, pos);
      return;
    }
    if (!e->members.empty()) {
      for (Entry* member : e->members)
        if (*pos < values.size()) Place(d, member, values, pos);
      return;
    }
    const D3DXCONSTANT_DESC& c = e->desc;
    const UINT rows = std::max<UINT>(1, c.Rows), cols = std::max<UINT>(1, c.Columns);
    const UINT n = static_cast<UINT>(std::min<size_t>(rows * cols, values.size() - *pos));
    const Scalar* v = values.data() + *pos;
    *pos += rows * cols;
    if (c.RegisterSet == D3DXRS_BOOL) {
      std::vector<BOOL> regs;
      for (UINT k = 0; k < n && k < c.RegisterCount; ++k) regs.push_back(AsBool(v[k]));
      if (!regs.empty()) SetB(d, c.RegisterIndex, regs.data(), static_cast<UINT>(regs.size()));
      return;
    }
    // A register a row (row-major matrices) or a column (column-major
    // ones); vectors and scalars in one register.
    std::vector<float> floats(c.RegisterCount * 4u, 0.0f);
    std::vector<INT> ints(c.RegisterCount * 4u, 0);
    UINT used = 0;
    for (UINT k = 0; k < n; ++k) {
      const UINT r = k / cols, col = k % cols;
      UINT reg = 0, comp = k;
      if (c.Class == D3DXPC_MATRIX_COLUMNS) reg = col, comp = r;
      else if (c.Class == D3DXPC_MATRIX_ROWS) reg = r, comp = col;
      if (reg >= c.RegisterCount || comp >= 4) continue;
      floats[reg * 4 + comp] = AsFloat(v[k]);
      ints[reg * 4 + comp] = AsInt(v[k]);
      used = std::max(used, reg + 1);
    }
    if (!used) return;
    if (c.RegisterSet == D3DXRS_INT4) SetI(d, c.RegisterIndex, ints.data(), used);
    else SetF(d, c.RegisterIndex, floats.data(), used);
  }

  // The matrices' rows and columns as the constant has them (the upper
  // left of each 4 x 4 matrix), row by row; transposed first if asked.
  HRESULT Matrices(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose) {
    Entry* e = Find(h);
    if (!e || !d || !m) return D3DERR_INVALIDCALL;
    std::vector<float> f;
    const Entry* leaf = e;
    while (!leaf->elements.empty()) leaf = leaf->elements[0];
    const UINT rows = std::clamp<UINT>(leaf->desc.Rows, 1, 4), cols = std::clamp<UINT>(leaf->desc.Columns, 1, 4);
    for (UINT i = 0; i < count; ++i) {
      const float* src = reinterpret_cast<const float*>(&m[i]);
      for (UINT r = 0; r < rows; ++r)
        for (UINT c = 0; c < cols; ++c) f.push_back(transpose ? src[c * 4 + r] : src[r * 4 + c]);
    }
    return SetScalars(d, e, Scalars(f.data(), static_cast<UINT>(f.size())));
  }

  // Elements times members, over the whole table: as many as the registers
  // a register index can name, each constant taking at least one.
  static constexpr size_t kMaxEntries = 65536;
  // Type records visited while the entries are laid out, over the whole
  // table: members of members are visited again for every element.
  size_t work_ = size_t{1} << 22;

  bool vertex_ = false;
  DWORD version_ = 0;
  std::string creator_;
  std::vector<uint8_t> raw_;
  std::deque<Entry> entries_;
  std::unordered_map<D3DXHANDLE, Entry*> handles_;
  std::vector<Entry*> top_;
};

}  // namespace

HRESULT CreateConstantTable(const DWORD* tokens, ID3DXConstantTable** out) {
  if (!tokens || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* table = new (std::nothrow) ConstantTable();
  if (!table) return E_OUTOFMEMORY;
  // Bytecode without a table ends here; the new object is given up and *out stays null.
  if (!table->Init(tokens)) {
    table->Release();
    return D3DXERR_INVALIDDATA;
  }
  *out = table;
  return D3D_OK;
}

}  // namespace winlin::hlsl

extern "C" HRESULT WINAPI D3DXGetShaderConstantTableEx(const DWORD* pFunction, DWORD Flags,
                                                       LPD3DXCONSTANTTABLE* ppConstantTable) {
  // D3DXCONSTTABLE_LARGEADDRESSAWARE changes nothing here: handles are
  // pointers whatever the address space.
  (void)Flags;
  if (!ppConstantTable) return D3DERR_INVALIDCALL;
  return winlin::hlsl::CreateConstantTable(pFunction, ppConstantTable);
}

// The names of the samplers the shader's constant table lists, in table
// order; the names point into the shader's own bytes.
extern "C" HRESULT WINAPI D3DXGetShaderSamplers(const DWORD* pFunction, LPCSTR* pSamplers, UINT* pCount) {
  if (pCount) *pCount = 0;
  if (!pFunction) return D3DERR_INVALIDCALL;
  size_t count = 0;
  const DWORD* payload = winlin::sh::FindConstantTable(pFunction, winlin::sh::kMaxShaderTokens, &count);
  winlin::sh::ConstantTableDesc table;
  if (!payload || !winlin::sh::DecodeConstantTable(payload, count, &table)) return D3D_OK;  // no samplers
  // The table was checked while decoding: its constant records and names
  // lie inside the block.
  const char* blob = reinterpret_cast<const char*>(payload + 1);
  DWORD infos;
  std::memcpy(&infos, blob + 16, 4);
  UINT n = 0;
  for (size_t i = 0; i < table.constants.size(); ++i) {
    if (table.constants[i].registerSet != D3DXRS_SAMPLER) continue;
    DWORD name;
    std::memcpy(&name, blob + infos + i * 20, 4);
    if (pSamplers) pSamplers[n] = blob + name;
    ++n;
  }
  if (pCount) *pCount = n;
  return D3D_OK;
}
