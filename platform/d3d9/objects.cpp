/*
 * Converts between FVF codes and lists of vertex elements, and implements the declaration, state
 * block, swap chain and query objects. The two conversions lean on each other: the way from
 * elements to an FVF is checked by running the FVF back through the other way, so a change to one
 * has to be matched in the other. State blocks and swap chains pass their work to the device, and
 * a swap chain without a back buffer of its own stands for the device's chain 0. A query keeps a
 * small state between Issue and GetData, and GetData waits for the device before it reports a
 * result.
 */
#include "d3d9/objects.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "d3d9/device.h"

namespace winlin::d3d9 {

// ---------------------------------------------------------------------------
// Vertex declarations
// ---------------------------------------------------------------------------

UINT DeclTypeSize(BYTE type) {
  // An unknown type gives 0, so callers adding sizes up get no error from it.
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
  }
}

// Copies the elements into out without the end marker. On failure out keeps the elements accepted
// so far, so callers must go by the result.
HRESULT ValidateDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out) {
  if (!elements) return D3DERR_INVALIDCALL;
  out->clear();
  for (int i = 0;; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    // The marker is looked for before the length is checked, so a declaration of exactly
    // MAXD3DDECLLENGTH elements followed by its marker passes. An array with no marker is read one
    // element past that limit at most.
    if (e.Stream == 0xFF) break;
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    // Offsets have to be multiples of 4: 12 passes, 14 has bit 1 set and is refused.
    if (e.Stream >= 16 || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex > MAXD3DDECLUSAGEINDEX || (e.Offset & 3))
      return D3DERR_INVALIDCALL;
    // A usage and index pair may appear once in the whole declaration, even across different
    // streams.
    for (const D3DVERTEXELEMENT9& seen : *out)
      if (seen.Usage == e.Usage && seen.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    out->push_back(e);
  }
  return D3D_OK;
}

// The stride is the furthest end of an element: XYZ, DIFFUSE and one two-float texture set end at
// 12, 16 and 24, giving 24. An invalid FVF gives 0, as does one with no elements.
UINT FvfStride(DWORD fvf) {
  std::vector<D3DVERTEXELEMENT9> elements;
  if (!DeclarationFromFvf(fvf, &elements)) return 0;
  UINT stride = 0;
  for (const D3DVERTEXELEMENT9& e : elements) stride = std::max<UINT>(stride, e.Offset + DeclTypeSize(e.Type));
  return stride;
}

// Elements are appended in the fixed order an FVF vertex has in memory, each at the running
// offset, so the order of the steps below is the vertex layout. When the result is false, out may
// already hold some elements.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out) {
  out->clear();
  WORD offset = 0;
  auto add = [&](BYTE type, BYTE usage, BYTE index) {
    out->push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = WORD(offset + DeclTypeSize(type));
  };
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  int weights = 0;
  switch (position) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1: weights = 1; break;
    case D3DFVF_XYZB2: weights = 2; break;
    case D3DFVF_XYZB3: weights = 3; break;
    case D3DFVF_XYZB4: weights = 4; break;
    case D3DFVF_XYZB5: weights = 5; break;
    default: return false;
  }
  // The last beta can hold packed blend indices instead of a weight. XYZB4 with LASTBETA_UBYTE4
  // gives the position at 0, three float weights at 12 and the indices at 24, so the next element
  // starts at 28.
  if (weights) {
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    int plain = lastIndices ? weights - 1 : weights;
    // Relies on FLOAT1 to FLOAT4 being consecutive values: three weights give FLOAT1 + 2, which is
    // FLOAT3.
    if (plain > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + std::min(plain, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
    if (lastIndices)
      add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold up to 15, but the two size bits per set, starting at bit 16, run out
  // after eight sets.
  if (sets > 8) return false;
  for (int i = 0; i < sets; ++i) {
    // The size code is not the number of floats: 0 means two, 1 three, 2 four and 3 one, which is
    // the order of kTypes.
    DWORD size = (fvf >> (16 + 2 * i)) & 3;
    static constexpr BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                       D3DDECLTYPE_FLOAT1};
    add(kTypes[size], D3DDECLUSAGE_TEXCOORD, BYTE(i));
  }
  return true;
}

DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
  // A guess from the usages, kept only when its declaration is this one.
  DWORD fvf = 0, position = 0, lastBeta = 0;
  int weights = 0, sets = 0;
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Stream != 0 || e.Method != D3DDECLMETHOD_DEFAULT) return 0;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
        position = e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
        break;
      case D3DDECLUSAGE_POSITIONT: position = D3DFVF_XYZRHW; break;
      case D3DDECLUSAGE_BLENDWEIGHT:
        if (e.Type > D3DDECLTYPE_FLOAT4) return 0;
        // A FLOAT3 weight element counts as three betas; blend indices add one more below.
        weights += e.Type - D3DDECLTYPE_FLOAT1 + 1;
        break;
      case D3DDECLUSAGE_BLENDINDICES:
        ++weights;
        lastBeta = e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
        break;
      case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
      case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
      case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
      case D3DDECLUSAGE_TEXCOORD: {
        if (e.UsageIndex >= 8 || e.Type > D3DDECLTYPE_FLOAT4) return 0;
        // The inverse of kTypes in DeclarationFromFvf; the two tables must change together.
        static constexpr DWORD kSizeBits[4] = {3, 0, 1, 2};  // FLOAT1 .. FLOAT4
        fvf |= kSizeBits[e.Type] << (16 + 2 * e.UsageIndex);
        // The highest index sets the count. With only set 1 present, sets becomes 2, the rebuilt
        // declaration gains a set 0, and the comparison below returns 0.
        sets = std::max(sets, int(e.UsageIndex) + 1);
        break;
      }
      default: return 0;
    }
  }
  if (weights > 0) {
    if (position != D3DFVF_XYZ || weights > 5) return 0;
    // The XYZB codes are 2 apart, so four betas give XYZB1 + 6, which is XYZB4.
    position = DWORD(D3DFVF_XYZB1 + 2 * (weights - 1)) | lastBeta;
  }
  fvf |= position | (DWORD(sets) << D3DFVF_TEXCOUNT_SHIFT);
  std::vector<D3DVERTEXELEMENT9> made;
  if (!fvf || !DeclarationFromFvf(fvf, &made) || made.size() != elements.size()) return 0;
  // Comparing whole elements also catches offsets, types and an order that the guess ignored. The
  // bytes can be compared because the structure has no padding.
  for (size_t i = 0; i < made.size(); ++i)
    if (std::memcmp(&made[i], &elements[i], sizeof made[i]) != 0) return 0;
  return fvf;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf, bool owned)
    : DeviceChild(device, owned), elements_(std::move(elements)), fvf_(fvf) {
  // Reads the member, since the parameter has been moved from by now.
  for (const D3DVERTEXELEMENT9& e : elements_)
    if (e.Usage == D3DDECLUSAGE_POSITIONT) pretransformed_ = true;
}

HRESULT VertexDeclaration::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DVertexDeclaration9});
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  // The count includes the end marker. A null array asks for the count alone; otherwise the
  // caller's array must have room for that many, as the incoming count is not read.
  UINT needed = UINT(elements_.size()) + 1;
  if (elements) {
    std::copy(elements_.begin(), elements_.end(), elements);
    elements[elements_.size()] = D3DDECL_END();
  }
  *count = needed;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// State blocks
// ---------------------------------------------------------------------------

StateBlock::StateBlock(Device* device, StateMask mask) : DeviceChild(device, false, true), mask_(std::move(mask)) {}

HRESULT StateBlock::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DStateBlock9});
}

HRESULT StateBlock::Capture() {
  device_->CaptureStateBlock(*this);
  return D3D_OK;
}

HRESULT StateBlock::Apply() {
  device_->ApplyStateBlock(*this);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// The implicit swap chain
// ---------------------------------------------------------------------------

HRESULT SwapChain::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DSwapChain9});
}

// Takes over a device reference the caller already holds on the back buffer: nothing is bound
// here, yet the destructor unbinds.
SwapChain::SwapChain(Device* device, const D3DPRESENT_PARAMETERS& parameters, Surface* backBuffer)
    : DeviceChild(device, false, true), present_(parameters), backBuffer_(backBuffer) {}

SwapChain::~SwapChain() {
  if (!backBuffer_) return;
  device_->ForgetSwapChain(this);
  // Comes last, because giving up this reference may delete the surface.
  backBuffer_->Unbind();
}

HRESULT SwapChain::Present(CONST RECT* source, CONST RECT* dest, HWND window, CONST RGNDATA*, DWORD) {
  if (!backBuffer_) return device_->PresentFrame(source, dest, window);
  // A window passed to the call overrides the one the chain was created with.
  HWND target = window ? window : present_.hDeviceWindow;
  return device_->PresentSurface(*backBuffer_, present_, source, dest, target, &front_);
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* dest) {
  if (!backBuffer_) return device_->GetFrontBufferData(0, dest);
  return D3DERR_INVALIDCALL;
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
  if (!backBuffer_) return device_->GetBackBuffer(0, index, type, surface);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // A BackBufferCount of 0 counts as 1. Every index in range gives the same surface, as the chain
  // keeps just one.
  if (index >= std::max(1u, present_.BackBufferCount) || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  *surface = backBuffer_;
  backBuffer_->AddRef();
  return D3D_OK;
}

HRESULT SwapChain::GetRasterStatus(D3DRASTER_STATUS* status) { return device_->GetRasterStatus(0, status); }

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode) { return device_->GetDisplayMode(0, mode); }

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = backBuffer_ ? present_ : device_->presentParameters();
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Queries: events (the rasterizer's queue has run)
// ---------------------------------------------------------------------------

HRESULT Query::QueryInterface(REFIID riid, void** out) { return QueryChain(this, riid, out, {&IID_IDirect3DQuery9}); }

// A query can be destroyed between its beginning and its end, so the device is told here to stop
// counting for it.
Query::~Query() { device_->EndOcclusion(samples_); }

bool Query::Supported(D3DQUERYTYPE type) {
  switch (type) {
    case D3DQUERYTYPE_EVENT:
    case D3DQUERYTYPE_OCCLUSION:
    case D3DQUERYTYPE_TIMESTAMP:
    case D3DQUERYTYPE_TIMESTAMPDISJOINT:
    case D3DQUERYTYPE_TIMESTAMPFREQ:
    case D3DQUERYTYPE_VCACHE: return true;
    default: return false;
  }
}

DWORD Query::GetDataSize() {
  switch (type_) {
    case D3DQUERYTYPE_OCCLUSION: return sizeof(DWORD);
    case D3DQUERYTYPE_TIMESTAMP:
    case D3DQUERYTYPE_TIMESTAMPFREQ: return sizeof(UINT64);
    case D3DQUERYTYPE_VCACHE: return sizeof(D3DDEVINFO_VCACHE);
    default: return sizeof(BOOL);
  }
}

HRESULT Query::Issue(DWORD flags) {
  // Only occlusion and disjointness have a beginning.
  const bool bracketed = type_ == D3DQUERYTYPE_OCCLUSION || type_ == D3DQUERYTYPE_TIMESTAMPDISJOINT;
  // Refused before any state changes, so an earlier result stays readable.
  if ((flags & D3DISSUE_BEGIN) && !bracketed) return D3DERR_INVALIDCALL;
  if (flags & D3DISSUE_BEGIN) {
    begun_ = true;
    issued_ = false;
    if (type_ == D3DQUERYTYPE_OCCLUSION) {
      device_->EndOcclusion(samples_);
      // A new counter rather than a cleared one: whoever still shares the old one goes on adding
      // to that, not to this count.
      samples_ = std::make_shared<std::atomic<uint64_t>>(0);
      device_->BeginOcclusion(samples_);
    }
  }
  if (flags & D3DISSUE_END) {
    if (type_ == D3DQUERYTYPE_OCCLUSION && !begun_) {
      // An end without a beginning counts nothing.
      samples_ = std::make_shared<std::atomic<uint64_t>>(0);
    }
    device_->EndOcclusion(samples_);
    // Clearing this makes a second end in a row start from a fresh zero counter.
    begun_ = false;
    issued_ = true;
    if (type_ == D3DQUERYTYPE_TIMESTAMP)
      timestamp_ = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
  }
  return D3D_OK;
}

HRESULT Query::GetData(void* data, DWORD size, DWORD) {
  // Between a beginning and its end the result is pending; a query that was never issued is an
  // error.
  if (!issued_) return begun_ ? S_FALSE : D3DERR_INVALIDCALL;
  // A size of 0 passes, since such a call only asks whether the query is done.
  if (data && size < GetDataSize() && size != 0) return D3DERR_INVALIDCALL;
  // Everything issued before is done once the queue has run.
  device_->WaitForMemory(nullptr);
  if (!data || size == 0) return S_OK;
  switch (type_) {
    case D3DQUERYTYPE_OCCLUSION: {
      // Capped rather than truncated: a count of 0x100000005 would otherwise read as 5.
      DWORD count = DWORD(std::min<uint64_t>(samples_ ? samples_->load() : 0, 0xffffffffu));
      std::memcpy(data, &count, sizeof count);
      break;
    }
    case D3DQUERYTYPE_TIMESTAMP: std::memcpy(data, &timestamp_, sizeof timestamp_); break;
    case D3DQUERYTYPE_TIMESTAMPFREQ: {
      // Matches the nanoseconds Issue stores: two timestamps 2,500,000 apart are 2.5 ms.
      UINT64 frequency = 1000000000u;
      std::memcpy(data, &frequency, sizeof frequency);
      break;
    }
    case D3DQUERYTYPE_VCACHE: {
      // The vertex stage shades each vertex of a draw once: any order is as good.
      D3DDEVINFO_VCACHE cache{MAKEFOURCC('C', 'A', 'C', 'H'), 0, 0, 0};
      std::memcpy(data, &cache, sizeof cache);
      break;
    }
    case D3DQUERYTYPE_TIMESTAMPDISJOINT: {
      // The steady clock does not jump, so timestamps remain comparable.
      BOOL disjoint = FALSE;
      std::memcpy(data, &disjoint, sizeof disjoint);
      break;
    }
    default: {
      // The wait above has returned by now, so an event is done.
      BOOL done = TRUE;
      std::memcpy(data, &done, sizeof done);
      break;
    }
  }
  return S_OK;
}

}  // namespace winlin::d3d9
