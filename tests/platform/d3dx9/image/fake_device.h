// A small Direct3D 9 device in system memory for the D3DX texture tests:
// textures and surfaces that lock like the real ones (default-pool ones do
// not), and caps and formats the test chooses, so that device rules the
// real device does not have (powers of two, no mipmaps, missing formats)
// can be tried.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "pixels/formats.h"
#include "stub_d3d9.h"

namespace fake {

// As a static inside an inline function, the count is shared by all source files that include this
// header. DeviceTest compares it before and after a test to find leaks.
inline int& LiveObjects() {
  static int count = 0;
  return count;
}

// Reference counting for the fake objects. A new object starts with one reference, owned by
// whoever created it, and deletes itself when the last one is released.
template <typename Base>
class Counted : public Base {
 public:
  Counted() { ++LiveObjects(); }
  // Virtual because Release deletes through this class, and the derived destructors must run too.
  virtual ~Counted() { --LiveObjects(); }
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The result is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

 private:
  ULONG refs_ = 1;
};

class Device;

class Direct3D : public Counted<StubDirect3D> {
 public:
  // Tests may add or remove entries to change what the device supports. Both CheckDeviceFormat and
  // Device::CreateTexture consult this set.
  std::set<D3DFORMAT> formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_L8,
                                 D3DFMT_A8L8,     D3DFMT_DXT1,     D3DFMT_DXT5,   D3DFMT_R32F};
  STDMETHODIMP GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return S_OK;
  }
  STDMETHODIMP CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT adapter, DWORD, D3DRESOURCETYPE,
                                 D3DFORMAT format) override {
    // Only the format that GetAdapterDisplayMode reports is accepted as the adapter format.
    if (adapter != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    return formats.count(format) ? S_OK : D3DERR_NOTAVAILABLE;
  }
};

// Either a level of a texture, with the texture as its container, or a surface on its own with a
// null container. Reference calls go to the container when there is one, so the texture's
// unique_ptr and not Release destroys a level.
class Surface : public Counted<StubSurface> {
 public:
  Surface(Device* device, IUnknown* container, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage)
      : device_(device), container_(container), desc_{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                                      width, height} {
    // Rows padded past their bytes, as devices may do: pitches are honoured.
    pitch_ = winlin::pixels::RowPitch(format, width) + 12;
    // The texels start as zeros. For block formats the row count is in rows of blocks, matching
    // how Row indexes them.
    bits_.assign(static_cast<size_t>(pitch_) * winlin::pixels::RowCount(format, height), 0);
  }
  // A texture's levels live as long as their texture.
  STDMETHODIMP_(ULONG) AddRef() override { return container_ ? container_->AddRef() : Counted::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return container_ ? container_->Release() : Counted::Release(); }
  STDMETHODIMP GetDevice(IDirect3DDevice9** out) override;
  STDMETHODIMP GetDesc(D3DSURFACE_DESC* desc) override {
    *desc = desc_;
    return S_OK;
  }
  STDMETHODIMP LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (locked_ || rect) return D3DERR_INVALIDCALL;  // D3DX locks whole surfaces here
    // Default-pool surfaces refuse a lock unless they are dynamic, so code under test has to fill
    // them through UpdateSurface or UpdateTexture.
    if (desc_.Pool == D3DPOOL_DEFAULT && !(desc_.Usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    locked_ = true;
    locked->pBits = bits_.data();
    locked->Pitch = static_cast<INT>(pitch_);
    return S_OK;
  }
  STDMETHODIMP UnlockRect() override {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return S_OK;
  }
  // Copies the whole store, padding included, so both surfaces must have the same format and size.
  // It bypasses the pool rule of LockRect.
  void CopyFrom(const Surface& other) { bits_ = other.bits_; }
  // The texels of `rect` of another surface of the same format, to `at`.
  void CopyRect(const Surface& other, const RECT& rect, POINT at) {
    const uint32_t bytes = winlin::pixels::FindFormat(desc_.Format)->bytes;
    const bool block = winlin::pixels::IsBlockFormat(desc_.Format);
    // Positions are divided by this unit to count in blocks, so for block formats the left and top
    // edges and the target point must be multiples of 4. The width is rounded up: 6 texels give (6
    // + 3) / 4 = 2 blocks.
    const LONG unit = block ? 4 : 1;
    for (LONG y = rect.top; y < rect.bottom; y += unit)
      std::memcpy(Row(static_cast<UINT>((at.y + y - rect.top) / unit)) + (at.x / unit) * bytes,
                  other.Row(static_cast<UINT>(y / unit)) + (rect.left / unit) * bytes,
                  static_cast<size_t>((rect.right - rect.left + unit - 1) / unit) * bytes);
  }
  // The texel bytes of row y (of blocks, for block formats).
  const uint8_t* Row(UINT y) const { return &bits_[static_cast<size_t>(y) * pitch_]; }
  uint8_t* Row(UINT y) { return &bits_[static_cast<size_t>(y) * pitch_]; }
  const D3DSURFACE_DESC& desc() const { return desc_; }
  bool locked() const { return locked_; }

 private:
  // Neither pointer holds a reference, so the device must outlive its surfaces.
  Device* device_;
  IUnknown* container_;
  D3DSURFACE_DESC desc_;
  uint32_t pitch_;
  std::vector<uint8_t> bits_;
  bool locked_ = false;
};

class Texture : public Counted<StubTexture> {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    // Each side halves separately and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
    for (UINT i = 0; i < levels; ++i) {
      levels_.push_back(std::make_unique<Surface>(device, this, width, height, format, pool, usage));
      width = std::max(1u, width / 2);
      height = std::max(1u, height / 2);
    }
  }
  STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return D3DRTYPE_TEXTURE; }
  STDMETHODIMP_(DWORD) GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  STDMETHODIMP GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    return level < levels_.size() ? levels_[level]->GetDesc(desc) : D3DERR_INVALIDCALL;
  }
  STDMETHODIMP GetSurfaceLevel(UINT level, IDirect3DSurface9** out) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The reference is taken on the texture, and releasing the returned surface gives it back
    // there.
    AddRef();
    *out = levels_[level].get();
    return S_OK;
  }
  // Direct access to a level for tests, whatever its pool. No reference is added, and an index out
  // of range throws.
  Surface& level(UINT i) { return *levels_.at(i); }

 private:
  std::vector<std::unique_ptr<Surface>> levels_;
};

class Device : public Counted<StubDevice> {
 public:
  explicit Device(Direct3D* d3d) : d3d_(d3d) {
    // The device keeps its Direct3D object alive until its own destructor runs.
    d3d_->AddRef();
    caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  }
  ~Device() override { d3d_->Release(); }

  // Tests may change these before calling D3DX. By default mipmaps are supported and any size up
  // to 4096 is reported.
  D3DCAPS9 caps = {};
  // updates counts UpdateSurface and UpdateTexture calls; GetRenderTargetData is not included.
  int texturesCreated = 0, updates = 0;
  // Valid only while someone else still holds the texture.
  IDirect3DTexture9* lastTexture = nullptr;  // not held

  STDMETHODIMP GetDirect3D(IDirect3D9** out) override {
    d3d_->AddRef();
    *out = d3d_;
    return S_OK;
  }
  STDMETHODIMP GetDeviceCaps(D3DCAPS9* out) override {
    *out = caps;
    return S_OK;
  }
  STDMETHODIMP GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override {
    *p = {0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING};
    return S_OK;
  }
  STDMETHODIMP CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             IDirect3DTexture9** out, HANDLE*) override {
    if (!out || !width || !height || !d3d_->formats.count(format)) return D3DERR_INVALIDCALL;
    // n & (n - 1) is zero only for powers of two: 8 & 7 is 0, but 12 & 11 is 8.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && ((width & (width - 1)) || (height & (height - 1))))
      return D3DERR_INVALIDCALL;
    UINT full = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
    // Zero asks for the full chain, and a larger count is cut to it. For 8 x 2 the loop above
    // gives 4.
    if (levels == 0 || levels > full) levels = full;
    auto* texture = new Texture(this, width, height, levels, usage, format, pool);
    ++texturesCreated;
    lastTexture = texture;
    *out = texture;
    return S_OK;
  }
  STDMETHODIMP CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DSurface9** out, HANDLE*) override {
    *out = new Surface(this, nullptr, width, height, format, pool, 0);
    return S_OK;
  }
  STDMETHODIMP UpdateSurface(IDirect3DSurface9* from, const RECT* rect, IDirect3DSurface9* to,
                              const POINT* at) override {
    auto* source = static_cast<Surface*>(from);
    // Without a rectangle the whole surface is copied; without a target point the texels keep
    // their position.
    if (rect)
      static_cast<Surface*>(to)->CopyRect(*source, *rect, at ? *at : POINT{rect->left, rect->top});
    else
      static_cast<Surface*>(to)->CopyFrom(*source);
    ++updates;
    return S_OK;
  }
  STDMETHODIMP GetRenderTargetData(IDirect3DSurface9* from, IDirect3DSurface9* to) override {
    static_cast<Surface*>(to)->CopyFrom(*static_cast<Surface*>(from));
    return S_OK;
  }
  STDMETHODIMP UpdateTexture(IDirect3DBaseTexture9* from, IDirect3DBaseTexture9* to) override {
    auto* a = static_cast<Texture*>(from);
    auto* b = static_cast<Texture*>(to);
    // Levels are copied pairwise, so the chains must be equally long, and their sizes and formats
    // must match for CopyFrom.
    if (a->GetLevelCount() != b->GetLevelCount()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < a->GetLevelCount(); ++i) b->level(i).CopyFrom(a->level(i));
    ++updates;
    return S_OK;
  }

 private:
  Direct3D* d3d_;
};

// Defined down here because AddRef needs the complete Device class, which is only declared ahead
// of Surface. The caller receives a reference to release.
inline STDMETHODIMP Surface::GetDevice(IDirect3DDevice9** out) {
  device_->AddRef();
  *out = device_;
  return S_OK;
}

// A test with a fresh fake device, checking that every object made during
// the test is released by its end.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Measuring from the current count keeps objects left by an earlier test from being blamed on
    // this one.
    baseline_ = LiveObjects();
    d3d_ = new Direct3D;
    device_ = new Device(d3d_);
  }
  void TearDown() override {
    device_->Release();
    d3d_->Release();
    // Reached after the fixture's own references are gone, so a higher count means that the test
    // or the code it called still holds something.
    EXPECT_EQ(LiveObjects(), baseline_) << "objects left alive";
  }
  int baseline_ = 0;
  Direct3D* d3d_ = nullptr;
  Device* device_ = nullptr;
};

}  // namespace fake
