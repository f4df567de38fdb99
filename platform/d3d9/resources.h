// Surfaces, textures, volumes and buffers. A texture owns its level
// surfaces: they share the texture's reference counts, so a surface handed
// out by GetSurfaceLevel keeps the whole texture alive.
#pragma once

#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "d3d9/memory.h"
#include "d3d9/object.h"

namespace winlin::d3d9 {

// The texture a level belongs to: its reference counts stand for the level's.
struct Container {
  // Null for a resource that stands alone. The bool test looks at this pointer and not at binding,
  // so a container with a binding but no object counts as none.
  IUnknown* object = nullptr;
  Bindable* binding = nullptr;
  explicit operator bool() const { return object != nullptr; }
};

class Surface final : public Resource<IDirect3DSurface9> {
 public:
  // container: the texture the surface is a level of, or null.
  Surface(Device* device, bool owned, const D3DSURFACE_DESC& desc, MemoryPtr memory, bool lockable,
          Container container = {});
  // A surface of the device's own or the program's with one plane per
  // sample (planes from AllocateSamplePlanes).
  Surface(Device* device, bool owned, const D3DSURFACE_DESC& desc, std::vector<MemoryPtr> planes, bool lockable);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  void Bind() override;
  void Unbind() override;

  STDMETHODIMP GetContainer(REFIID riid, void** container) override;
  STDMETHODIMP GetDesc(D3DSURFACE_DESC* desc) override;
  STDMETHODIMP LockRect(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) override;
  STDMETHODIMP UnlockRect() override;
  STDMETHODIMP GetDC(HDC* hdc) override;
  STDMETHODIMP ReleaseDC(HDC hdc) override;

  const D3DSURFACE_DESC& desc() const { return desc_; }
  // The pixels; of a multisampled surface, its first sample's.
  const MemoryPtr& memory() const { return memory_; }
  // A multisampled surface's planes, one per sample (the first is
  // memory()); empty for a single-sample surface.
  const std::vector<MemoryPtr>& samples() const { return samples_; }
  bool multisampled() const { return !samples_.empty(); }
  int sampleCount() const { return samples_.empty() ? 1 : int(samples_.size()); }
  // The plane of sample i (memory() when single-sample).
  const MemoryPtr& plane(int i) const { return samples_.empty() ? memory_ : samples_[size_t(i)]; }
  bool locked() const { return locked_; }
  // Replaces the pixels (a Reset with a new back-buffer size).
  void Replace(const D3DSURFACE_DESC& desc, std::vector<MemoryPtr> planes);

 private:
  D3DSURFACE_DESC desc_;
  MemoryPtr memory_;
  std::vector<MemoryPtr> samples_;
  bool lockable_;
  bool locked_ = false;
  Container container_;
  // GetDC: a memory DC on a copy of the pixels, written back by ReleaseDC.
  HDC dc_ = nullptr;
  HBITMAP dcBitmap_ = nullptr;
  HGDIOBJ dcOldBitmap_ = nullptr;
  void* dcBits_ = nullptr;
};

// What textures of all three kinds share: levels, LOD, mipmap generation.
template <typename Interface>
class TextureBase : public Resource<Interface> {
 public:
  // levels must be at least 1: SetLOD clamps to levels_ - 1, which would wrap to a huge value for
  // 0.
  TextureBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage, D3DFORMAT format, UINT levels)
      : Resource<Interface>(device, false, type, pool), usage_(usage), format_(format), levels_(levels) {}

  STDMETHODIMP_(DWORD) SetLOD(DWORD lod) override {
    DWORD old = lod_;
    // Outside the managed pool the request is ignored and the unchanged LOD is returned. In it,
    // the value is clamped to the last level: with 4 levels, SetLOD(9) stores 3.
    if (this->pool_ == D3DPOOL_MANAGED) lod_ = lod < levels_ ? lod : levels_ - 1;
    return old;
  }
  STDMETHODIMP_(DWORD) GetLOD() override { return lod_; }
  STDMETHODIMP_(DWORD) GetLevelCount() override { return (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? 1 : levels_; }
  STDMETHODIMP SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override {
    // A rejected filter leaves the earlier choice in place.
    if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filter;
    return D3D_OK;
  }
  STDMETHODIMP_(D3DTEXTUREFILTERTYPE) GetAutoGenFilterType() override { return autoGenFilter_; }

  DWORD usage() const { return usage_; }
  D3DFORMAT format() const { return format_; }
  UINT levels() const { return levels_; }
  DWORD lod() const { return lod_; }

 protected:
  DWORD usage_;
  D3DFORMAT format_;
  UINT levels_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

// Fills the smaller levels of a chain from the largest (a box filter).
void GenerateMips(const std::vector<MemoryPtr>& chain);

class Texture final : public TextureBase<IDirect3DTexture9> {
 public:
  static HRESULT Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** out);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(void) GenerateMipSubLevels() override;
  STDMETHODIMP GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  STDMETHODIMP GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  STDMETHODIMP LockRect(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) override;
  STDMETHODIMP UnlockRect(UINT level) override;
  STDMETHODIMP AddDirtyRect(CONST RECT* rect) override;

  // No range check: i must be below the number of surfaces. The pointer is borrowed and takes no
  // reference, so it lives as long as the texture does.
  Surface* level(UINT i) const { return surfaces_[i].get(); }
  std::vector<MemoryPtr> Chain() const;

 private:
  using TextureBase::TextureBase;
  // Private, so outside code can neither place a texture on the stack nor delete it through a
  // Texture pointer. Destruction goes through the virtual destructor of the base, and surfaces_
  // then frees the levels.
  ~Texture() override = default;
  std::vector<std::unique_ptr<Surface>> surfaces_;
  friend class CubeTexture;
};

class CubeTexture final : public TextureBase<IDirect3DCubeTexture9> {
 public:
  static HRESULT Create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        CubeTexture** out);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(void) GenerateMipSubLevels() override;
  STDMETHODIMP GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  STDMETHODIMP GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
  STDMETHODIMP LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect,
                        DWORD flags) override;
  STDMETHODIMP UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  STDMETHODIMP AddDirtyRect(D3DCUBEMAP_FACES face, CONST RECT* rect) override;

  // Faces lie one after another, with all levels of a face together: with 3 levels, face 2 level 1
  // is entry 2 * 3 + 1 = 7. The stride is levels_, since GetLevelCount may report 1 and would
  // select the wrong surface. Neither argument is checked.
  Surface* face(UINT face, UINT level) const { return surfaces_[face * levels_ + level].get(); }
  std::vector<MemoryPtr> Chain(UINT face) const;

 private:
  using TextureBase::TextureBase;
  ~CubeTexture() override = default;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

// A 3-D level: slices of 2-D memory.
class Volume final : public IDirect3DVolume9 {
 public:
  // Needs a container with a non-null object, because AddRef and Release forward to it without a
  // test. A volume has no count of its own.
  Volume(Device* device, Container container, const D3DVOLUME_DESC& desc);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return container_.object->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_.object->Release(); }
  STDMETHODIMP GetDevice(IDirect3DDevice9** device) override;
  STDMETHODIMP SetPrivateData(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override {
    // Private data belongs to this level, although its lifetime is that of the texture: two levels
    // can hold different data under the same GUID.
    return private_.Set(guid, data, size, flags);
  }
  STDMETHODIMP GetPrivateData(REFGUID guid, void* data, DWORD* size) override {
    return private_.Get(guid, data, size);
  }
  STDMETHODIMP FreePrivateData(REFGUID guid) override { return private_.Free(guid); }
  STDMETHODIMP GetContainer(REFIID riid, void** container) override;
  STDMETHODIMP GetDesc(D3DVOLUME_DESC* desc) override;
  STDMETHODIMP LockBox(D3DLOCKED_BOX* locked, CONST D3DBOX* box, DWORD flags) override;
  STDMETHODIMP UnlockBox() override;

  const D3DVOLUME_DESC& desc() const { return desc_; }
  std::vector<uint8_t>& bytes() { return memory_->bytes; }
  uint32_t rowPitch() const { return rowPitch_; }
  uint32_t slicePitch() const { return slicePitch_; }
  bool ok() const { return memory_ != nullptr; }
  // The slices stacked as one surface, sliceRows() rows of pixels apart.
  const MemoryPtr& memory() const { return memory_; }
  uint32_t sliceRows() const { return sliceRows_; }

 private:
  Device* device_;
  Container container_;
  D3DVOLUME_DESC desc_;
  uint32_t rowPitch_ = 0, slicePitch_ = 0, sliceRows_ = 0;
  MemoryPtr memory_;
  bool locked_ = false;
  PrivateData private_;
};

class VolumeTexture final : public TextureBase<IDirect3DVolumeTexture9> {
 public:
  static HRESULT Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, VolumeTexture** out);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  // Does nothing for volumes: the smaller levels keep whatever was written to them.
  STDMETHODIMP_(void) GenerateMipSubLevels() override {}
  STDMETHODIMP GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  STDMETHODIMP GetVolumeLevel(UINT level, IDirect3DVolume9** volume) override;
  STDMETHODIMP LockBox(UINT level, D3DLOCKED_BOX* locked, CONST D3DBOX* box, DWORD flags) override;
  STDMETHODIMP UnlockBox(UINT level) override;
  STDMETHODIMP AddDirtyBox(CONST D3DBOX* box) override;

  Volume* level(UINT i) const { return volumes_[i].get(); }

 private:
  using TextureBase::TextureBase;
  ~VolumeTexture() override = default;
  std::vector<std::unique_ptr<Volume>> volumes_;
};

// Vertex and index buffers: plain bytes.
template <typename Interface, typename Desc>
class Buffer : public Resource<Interface> {
 public:
  // Stores the description but reserves no memory. Allocate must succeed before the first Lock,
  // which checks its range against desc_.Size and not against the size of bytes_.
  Buffer(Device* device, D3DRESOURCETYPE type, const Desc& desc)
      : Resource<Interface>(device, false, type, desc.Pool), desc_(desc) {}

  STDMETHODIMP Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Testing the offset first keeps the subtraction from wrapping, whereas offset + size could
    // overflow and slip through. With Size 100 and offset 90, a size of 20 fails because 20 > 10.
    // A size of 0 skips the length test, and an offset equal to Size yields a pointer one past the
    // end. On failure the caller's pointer is already null.
    if (offset > desc_.Size || (size && size > desc_.Size - offset)) return D3DERR_INVALIDCALL;
    // Draws copy what they read when they are recorded, so the contents may
    // change at once, with or without D3DLOCK_DISCARD / NOOVERWRITE.
    *data = bytes_.data() + offset;
    // A count rather than a flag, so locks may overlap or nest. Every successful Lock needs its
    // own Unlock, and one Unlock too many is refused.
    ++locks_;
    return D3D_OK;
  }
  STDMETHODIMP Unlock() override {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
  }
  STDMETHODIMP GetDesc(Desc* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
  }

  const Desc& desc() const { return desc_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  bool Allocate() {
    try {
      bytes_.assign(desc_.Size, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

 protected:
  Desc desc_;
  std::vector<uint8_t> bytes_;
  int locks_ = 0;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC> {
 public:
  using Buffer::Buffer;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC> {
 public:
  using Buffer::Buffer;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
};

// Answers QueryInterface for an object with the given chain of interfaces.
HRESULT QueryChain(IUnknown* self, REFIID riid, void** out, std::initializer_list<const IID*> chain);

}  // namespace winlin::d3d9
