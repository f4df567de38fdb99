#include "d3dx9/hlsl/constant_table.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d9/shader/shader.h"
#include "d3d9/shader/writer.h"
#include "win32/kernel/com.h"

namespace winlin::hlsl {

namespace {

// One constant, a struct member or an array element; handles point at these.
struct Entry {
  std::string name;
  D3DXCONSTANT_DESC desc{};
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
      if (!el || close + 1 >= n.size()) return el;
      if (n[close + 1] == '.') return GetConstantByName(el, n.c_str() + close + 2);
      return nullptr;
    }
    return nullptr;
  }
  STDMETHODIMP_(D3DXHANDLE) GetConstantElement(D3DXHANDLE h, UINT index) override {
    Entry* e = Find(h);
    if (!e) return nullptr;
    if (e->elements.empty()) return index == 0 ? h : nullptr;
    return index < e->elements.size() ? Handle(e->elements[index]) : nullptr;
  }

  STDMETHODIMP SetDefaults(IDirect3DDevice9* device) override {
    if (!device) return D3DERR_INVALIDCALL;
    for (Entry* e : top_)
      if (!e->defaults.empty() && e->desc.RegisterSet == D3DXRS_FLOAT4)
        SetF(device, e->desc.RegisterIndex, e->defaults.data(),
             std::min<UINT>(e->desc.RegisterCount, static_cast<UINT>(e->defaults.size() / 4)));
    return D3D_OK;
  }
  STDMETHODIMP SetValue(IDirect3DDevice9* device, D3DXHANDLE h, LPCVOID data, UINT bytes) override {
    Entry* e = Find(h);
    if (!e || !device || !data) return D3DERR_INVALIDCALL;
    return SetFloats(device, e, static_cast<const float*>(data), bytes / 4, false);
  }
  STDMETHODIMP SetBool(IDirect3DDevice9* d, D3DXHANDLE h, BOOL b) override { return SetBoolArray(d, h, &b, 1); }
  STDMETHODIMP SetBoolArray(IDirect3DDevice9* d, D3DXHANDLE h, const BOOL* b, UINT count) override {
    if (!b) return D3DERR_INVALIDCALL;
    std::vector<float> f(count);
    for (UINT i = 0; i < count; ++i) f[i] = b[i] ? 1.0f : 0.0f;
    return SetFloatArray(d, h, f.data(), count);
  }
  STDMETHODIMP SetInt(IDirect3DDevice9* d, D3DXHANDLE h, INT n) override { return SetIntArray(d, h, &n, 1); }
  STDMETHODIMP SetIntArray(IDirect3DDevice9* d, D3DXHANDLE h, const INT* n, UINT count) override {
    if (!n) return D3DERR_INVALIDCALL;
    std::vector<float> f(count);
    for (UINT i = 0; i < count; ++i) f[i] = static_cast<float>(n[i]);
    return SetFloatArray(d, h, f.data(), count);
  }
  STDMETHODIMP SetFloat(IDirect3DDevice9* d, D3DXHANDLE h, FLOAT f) override { return SetFloatArray(d, h, &f, 1); }
  STDMETHODIMP SetFloatArray(IDirect3DDevice9* d, D3DXHANDLE h, const FLOAT* f, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !f) return D3DERR_INVALIDCALL;
    return SetFloats(d, e, f, count, false);
  }
  STDMETHODIMP SetVector(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXVECTOR4* v) override {
    return SetVectorArray(d, h, v, 1);
  }
  STDMETHODIMP SetVectorArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
    Entry* e = Find(h);
    if (!e || !d || !v) return D3DERR_INVALIDCALL;
    // Vectors fill the elements in turn, each with its own components.
    UINT per = std::max<UINT>(1, e->desc.Rows * e->desc.Columns);
    std::vector<float> f;
    for (UINT i = 0; i < count; ++i)
      for (UINT k = 0; k < per && k < 4; ++k) f.push_back(reinterpret_cast<const float*>(&v[i])[k]);
    return SetFloats(d, e, f.data(), static_cast<UINT>(f.size()), false);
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

  // The entry of a constant, with one entry for each of its array elements
  // and struct members, recursively; null when the table would need more
  // entries than kMaxEntries.
  Entry* Build(const std::string& name, const sh::CtabType& t, WORD set, WORD reg, WORD count) {
    if (entries_.size() >= kMaxEntries) return nullptr;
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
    if (t.elements > 1 && count) {
      WORD per = static_cast<WORD>(std::max(1, count / t.elements));
      sh::CtabType one = t;
      one.elements = 1;
      for (WORD i = 0; i < t.elements; ++i) {
        Entry* element = Build(name, one, set, static_cast<WORD>(reg + i * per), per);
        if (!element) return nullptr;
        e->elements.push_back(element);
      }
    }
    WORD at = reg;
    for (const auto& m : t.members) {
      WORD n = static_cast<WORD>(std::max<WORD>(1, static_cast<WORD>(m.type.typeClass == D3DXPC_MATRIX_ROWS ? m.type.rows * m.type.elements
                                                               : m.type.typeClass == D3DXPC_MATRIX_COLUMNS ? m.type.columns * m.type.elements
                                                                                                           : m.type.elements)));
      Entry* member = Build(m.name, m.type, set, at, n);
      if (!member) return nullptr;
      e->members.push_back(member);
      at = static_cast<WORD>(at + n);
    }
    return e;
  }

  void SetF(IDirect3DDevice9* d, UINT reg, const float* data, UINT count) {
    if (vertex_) d->SetVertexShaderConstantF(reg, data, count);
    else d->SetPixelShaderConstantF(reg, data, count);
  }

  // Values in the constant's own order (row by row for matrices), placed
  // into its registers.
  HRESULT SetFloats(IDirect3DDevice9* d, Entry* e, const float* f, UINT count, bool) {
    const D3DXCONSTANT_DESC& c = e->desc;
    if (c.RegisterSet != D3DXRS_FLOAT4) return D3DERR_INVALIDCALL;
    std::vector<float> regs(c.RegisterCount * 4u, 0.0f);
    UINT rows = c.Rows, cols = c.Columns;
    UINT per = rows * cols;
    UINT elements = std::max<UINT>(1, c.Elements);
    UINT perRegs = c.RegisterCount / elements;
    if (!perRegs) perRegs = 1;
    UINT written = 0;
    for (UINT el = 0; el < elements && written < count; ++el) {
      for (UINT k = 0; k < per && written < count; ++k, ++written) {
        UINT r = k / cols, col = k % cols;
        UINT reg, comp;
        if (c.Class == D3DXPC_MATRIX_COLUMNS) reg = col, comp = r;
        else if (c.Class == D3DXPC_MATRIX_ROWS) reg = r, comp = col;
        else reg = 0, comp = k;
        if (reg >= perRegs) continue;
        regs[(el * perRegs + reg) * 4 + comp] = f[written];
      }
    }
    UINT used = std::min<UINT>(c.RegisterCount, (written + per - 1) / std::max<UINT>(per, 1) * perRegs);
    if (!used) used = 1;
    SetF(d, c.RegisterIndex, regs.data(), std::min<UINT>(used, c.RegisterCount));
    return D3D_OK;
  }

  HRESULT Matrices(IDirect3DDevice9* d, D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose) {
    Entry* e = Find(h);
    if (!e || !d || !m) return D3DERR_INVALIDCALL;
    std::vector<float> f;
    UINT rows = std::max<UINT>(1, e->desc.Rows), cols = std::max<UINT>(1, e->desc.Columns);
    for (UINT i = 0; i < count; ++i) {
      const float* src = reinterpret_cast<const float*>(&m[i]);
      for (UINT r = 0; r < rows; ++r)
        for (UINT c = 0; c < cols; ++c) f.push_back(transpose ? src[c * 4 + r] : src[r * 4 + c]);
    }
    return SetFloats(d, e, f.data(), static_cast<UINT>(f.size()), false);
  }

  // Elements times members, over the whole table: as many as the registers
  // a register index can name, each constant taking at least one.
  static constexpr size_t kMaxEntries = 65536;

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
  if (!table->Init(tokens)) {
    table->Release();
    return D3DXERR_INVALIDDATA;
  }
  *out = table;
  return D3D_OK;
}

}  // namespace winlin::hlsl
