/*
 * Implements the Direct3D resource objects: surfaces, the three texture kinds, volumes, and the
 * private data attached to them. Each texture's Create builds its levels one by one, giving each
 * level a Container that points back at the texture, so reference counting and binding on a level
 * act on the texture. Locks check their arguments, wait on the device for the memory, then hand
 * out a pointer straight into it and set a flag that unlocking clears. Mipmap generation takes a
 * chain of the same memory blocks and filters each level from the one before it.
 */
#include "d3d9/resources.h"

#include <algorithm>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {

// Each interface listed gets the same pointer value, self. That holds only while the listed
// interfaces lie on one single-inheritance line, so their vtables share an address. An unlisted id
// leaves *out null and takes no reference.
HRESULT QueryChain(IUnknown* self, REFIID riid, void** out, std::initializer_list<const IID*> chain) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown) {
    // The caller owns the reference taken here and must release it. On a level this AddRef is
    // virtual and so lands on the texture.
    self->AddRef();
    *out = self;
    return S_OK;
  }
  for (const IID* iid : chain) {
    if (riid == *iid) {
      self->AddRef();
      *out = self;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------------------
// Private data
// ---------------------------------------------------------------------------

PrivateData::~PrivateData() {
  // Only entries set with D3DSPD_IUNKNOWN have an object. Each holds one reference from Set, given
  // back here.
  for (auto& [guid, entry] : entries_)
    if (entry.object) entry.object->Release();
}

// Builds the new entry completely before touching the old one, so a rejected call leaves the data
// stored under the guid as it was.
HRESULT PrivateData::Set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
  // Null data with size 0 passes this test and, without D3DSPD_IUNKNOWN, stores an empty entry
  // that Get finds with size 0.
  if (!data && size) return D3DERR_INVALIDCALL;
  Entry entry;
  if (flags & D3DSPD_IUNKNOWN) {
    // The data is the interface pointer itself, held until replaced or freed.
    if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
    entry.object = static_cast<IUnknown*>(const_cast<void*>(data));
    // The new reference is taken before Free drops the old one. If the same object is set again
    // under the same guid and the entry holds its last reference, the reverse order would destroy
    // it in between.
    entry.object->AddRef();
    // The bytes stored are the pointer value, not the object's contents, so Get can copy an
    // interface out just as it copies plain data.
    const BYTE* pointer = reinterpret_cast<const BYTE*>(&entry.object);
    entry.bytes.assign(pointer, pointer + sizeof(IUnknown*));
  } else {
    entry.bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  }
  // The result is ignored because a guid with no earlier entry is normal here.
  Free(guid);
  entries_[guid] = std::move(entry);
  return D3D_OK;
}

// A null data pointer asks only for the size. For a 16-byte entry, a buffer of 8 gets
// D3DERR_MOREDATA with *size set to 16 and nothing copied; a buffer of 32 succeeds and *size comes
// back as 16.
HRESULT PrivateData::Get(REFGUID guid, void* data, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  auto it = entries_.find(guid);
  if (it == entries_.end()) return D3DERR_NOTFOUND;
  DWORD needed = DWORD(it->second.bytes.size());
  if (!data) {
    *size = needed;
    return D3D_OK;
  }
  if (*size < needed) {
    *size = needed;
    return D3DERR_MOREDATA;
  }
  std::memcpy(data, it->second.bytes.data(), needed);
  // The caller now holds a copy of the interface pointer, so it gets a reference of its own to
  // release.
  if (it->second.object) it->second.object->AddRef();
  *size = needed;
  return D3D_OK;
}

HRESULT PrivateData::Free(REFGUID guid) {
  auto it = entries_.find(guid);
  if (it == entries_.end()) return D3DERR_NOTFOUND;
  // The reference goes back before the entry is erased, since erasing destroys only the bytes and
  // the raw pointer.
  if (it->second.object) it->second.object->Release();
  entries_.erase(it);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------

Surface::Surface(Device* device, bool owned, const D3DSURFACE_DESC& desc, MemoryPtr memory, bool lockable,
                 Container container)
    : Resource(device, owned || bool(container), D3DRTYPE_SURFACE, desc.Pool),
      desc_(desc),
      memory_(std::move(memory)),
      lockable_(lockable),
      container_(container) {
  // Levels of a texture and the device's own surfaces are left out; only a default-pool surface
  // that stands alone sets the flag.
  if (!owned && !container && desc.Pool == D3DPOOL_DEFAULT) blocksReset_ = true;
}

// planes must not be empty, as front() is read without a check. The delegated constructor gets a
// copy of the first plane, so the vector is still whole when the body moves it.
Surface::Surface(Device* device, bool owned, const D3DSURFACE_DESC& desc, std::vector<MemoryPtr> planes,
                 bool lockable)
    : Surface(device, owned, desc, planes.front(), lockable) {
  // A single plane leaves samples_ empty. multisampled(), sampleCount() and plane() all take an
  // empty vector to mean one sample.
  if (planes.size() > 1) samples_ = std::move(planes);
}

HRESULT Surface::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DResource9, &IID_IDirect3DSurface9});
}

// A level keeps no count of its own in use: both calls go to the texture, which owns the level
// through a unique_ptr. Counting here as well would let a level and its texture disagree about
// when to die.
ULONG Surface::AddRef() { return container_ ? container_.object->AddRef() : Resource::AddRef(); }
ULONG Surface::Release() { return container_ ? container_.object->Release() : Resource::Release(); }
// Binding follows the same rule as the reference counts, so binding a level holds the whole
// texture.
void Surface::Bind() {
  if (container_)
    container_.binding->Bind();
  else
    Resource::Bind();
}
void Surface::Unbind() {
  if (container_)
    container_.binding->Unbind();
  else
    Resource::Unbind();
}

HRESULT Surface::GetContainer(REFIID riid, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  // The texture decides which interfaces it answers for, and its QueryInterface takes the
  // reference.
  if (container_) return container_.object->QueryInterface(riid, out);
  // A surface of its own answers for the device.
  return DeviceInterface(device_)->QueryInterface(riid, out);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Returns a pointer into the surface's memory, not a copy. All checks come before the wait, so a
// refused call never waits, and both output fields are already cleared when it fails.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  locked->pBits = nullptr;
  locked->Pitch = 0;
  // Multisampled surfaces are never lockable.
  if (!lockable_ || locked_ || multisampled()) return D3DERR_INVALIDCALL;
  const FormatInfo& info = *memory_->info;
  LONG left = 0, top = 0;
  if (rect) {
    // An empty or inverted rectangle is refused as well as one outside the surface. The signed
    // fields need the explicit tests against zero.
    if (rect->left < 0 || rect->top < 0 || rect->right > LONG(desc_.Width) || rect->bottom > LONG(desc_.Height) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    // Compressed formats lock whole blocks: the rectangle starts on one and
    // ends on one or at the surface's edge.
    if (info.block && (((rect->left | rect->top) & 3) || ((rect->right & 3) && rect->right != LONG(desc_.Width)) ||
                       ((rect->bottom & 3) && rect->bottom != LONG(desc_.Height))))
      return D3DERR_INVALIDCALL;
    left = rect->left;
    top = rect->top;
  }
  // The wait must come before the pointer is handed out, because the caller may read or write
  // through it as soon as this returns.
  device_->WaitForMemory(memory_.get());
  // Compressed memory is addressed in 4x4 blocks. On a 10x10 compressed surface the rectangle (4,
  // 4)-(10, 8) is accepted, as 10 is the right edge, and starts at row 1 and one block's bytes
  // into it. Without compression the same corner is row 4, four texels in.
  uint32_t row = info.block ? uint32_t(top) / 4 : uint32_t(top);
  uint32_t column = info.block ? uint32_t(left) / 4 * info.bytes : uint32_t(left) * info.bytes;
  locked->pBits = memory_->Row(row) + column;
  locked->Pitch = INT(memory_->pitch);
  locked_ = true;
  // A read-only lock leaves the memory unmarked, so a program must not write through a pointer it
  // got that way.
  if (!(flags & D3DLOCK_READONLY)) memory_->MarkChanged();
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// GDI draws into a separate DIB section that starts as a copy of the pixels. Nothing drawn reaches
// the surface until ReleaseDC copies it back.
HRESULT Surface::GetDC(HDC* hdc) {
  if (!hdc) return D3DERR_INVALIDCALL;
  *hdc = nullptr;
  // The formats GDI draws into; a surface in use (locked, a DC out) refuses.
  if (desc_.Format != D3DFMT_X8R8G8B8 || locked_ || dc_ || multisampled()) return D3DERR_INVALIDCALL;
  // The usage is compared as a whole, so a surface that is not lockable passes only if render
  // target is its sole usage flag.
  if (!lockable_ && desc_.Usage != D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = LONG(desc_.Width);
  info.bmiHeader.biHeight = -LONG(desc_.Height);  // top-down, as the surface
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return D3DERR_INVALIDCALL;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Nothing has been stored in the members yet, so each failure path frees just its local handles
  // and the surface stays usable.
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return D3DERR_INVALIDCALL;
  }
  device_->WaitForMemory(memory_.get());
  const size_t row = size_t(desc_.Width) * 4;
  // Copied row by row because the surface's rows may be spaced differently. The DIB's rows are
  // exactly Width * 4 bytes apart: 32-bit pixels always meet its four-byte row alignment.
  for (UINT y = 0; y < desc_.Height; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * row, memory_->Row(y), row);
  // The DC's first bitmap is kept because ReleaseDC must select it back before the DIB section can
  // be deleted.
  dcOldBitmap_ = SelectObject(dc, bitmap);
  dc_ = dc;
  dcBitmap_ = bitmap;
  dcBits_ = bits;
  // The flag is shared with LockRect, which refuses while it is set.
  locked_ = true;
  *hdc = dc;
  return D3D_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
  if (!dc_ || hdc != dc_) return D3DERR_INVALIDCALL;
  // GDI may batch drawing calls, so they are flushed before the bits are read directly; otherwise
  // the last strokes could be missing from the copy.
  GdiFlush();
  const size_t row = size_t(desc_.Width) * 4;
  for (UINT y = 0; y < desc_.Height; ++y) std::memcpy(memory_->Row(y), static_cast<uint8_t*>(dcBits_) + y * row, row);
  memory_->MarkChanged();
  // The order matters: a bitmap still selected into a DC cannot be deleted, so the old one goes
  // back first, then the bitmap and the DC are freed.
  SelectObject(dc_, dcOldBitmap_);
  DeleteObject(dcBitmap_);
  DeleteDC(dc_);
  dc_ = nullptr;
  dcBitmap_ = nullptr;
  dcOldBitmap_ = nullptr;
  dcBits_ = nullptr;
  locked_ = false;
  return D3D_OK;
}

// Changes the pixels inside the same object, so interface pointers the program holds stay valid.
// planes must have at least one entry, and its first is copied before the vector is moved.
void Surface::Replace(const D3DSURFACE_DESC& desc, std::vector<MemoryPtr> planes) {
  desc_ = desc;
  memory_ = planes.front();
  // Cleared even when one plane follows, so a surface that was multisampled becomes single-sample.
  samples_.clear();
  if (planes.size() > 1) samples_ = std::move(planes);
}

// ---------------------------------------------------------------------------
// Mipmaps
// ---------------------------------------------------------------------------

void GenerateMips(const std::vector<MemoryPtr>& chain) {
  if (chain.empty()) return;
  LoadPixelFn load = PixelLoader(chain[0]->format);
  StorePixelFn store = PixelStorer(chain[0]->format);
  // A format without both a loader and a storer leaves the smaller levels untouched, and the
  // caller is not told.
  if (!load || !store) return;
  uint32_t bpp = chain[0]->info->bytes;
  // Levels must be filled in ascending order, since each reads the finished pixels of the one
  // above it.
  for (size_t level = 1; level < chain.size(); ++level) {
    const SurfaceMemory& src = *chain[level - 1];
    SurfaceMemory& dst = *chain[level];
    for (uint32_t y = 0; y < dst.height; ++y) {
      for (uint32_t x = 0; x < dst.width; ++x) {
        float sum[4] = {0, 0, 0, 0};
        int count = 0;
        for (uint32_t dy = 0; dy < 2; ++dy) {
          for (uint32_t dx = 0; dx < 2; ++dx) {
            // Clamping covers a side that has already shrunk to 1. Going from 4x1 to 2x1, both
            // values of dy read row 0, so each texel counts twice and the average over four is
            // still right.
            uint32_t sx = std::min(src.width - 1, x * 2 + dx), sy = std::min(src.height - 1, y * 2 + dy);
            float texel[4];
            load(src.Row(sy) + sx * bpp, texel);
            for (int c = 0; c < 4; ++c) sum[c] += texel[c];
            ++count;
          }
        }
        for (float& c : sum) c /= float(count);
        store(dst.Row(y) + x * bpp, sum);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

namespace {

D3DSURFACE_DESC LevelDesc(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width, UINT height) {
  D3DSURFACE_DESC desc{};
  desc.Format = format;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  desc.MultiSampleQuality = 0;
  desc.Width = width;
  desc.Height = height;
  return desc;
}

// Levels the program may lock: everything but default-pool textures that
// are neither dynamic nor (for read-back through GetRenderTargetData) plain.
bool LevelsLockable(D3DPOOL pool, DWORD usage) {
  if (pool != D3DPOOL_DEFAULT) return true;
  return (usage & D3DUSAGE_DYNAMIC) != 0;
}

// If the full chain has 7 levels, a request for 0 gives 7, for 3 gives 3 and for 20 gives 7. With
// automatic mipmaps the request is ignored and the result is 7.
UINT LevelCount(UINT levels, DWORD usage, UINT width, UINT height, UINT depth = 1) {
  UINT full = FullMipCount(width, height, depth);
  if (usage & D3DUSAGE_AUTOGENMIPMAP) return full;
  return levels == 0 ? full : std::min(levels, full);
}

}  // namespace

HRESULT Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** out) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return D3DERR_INVALIDCALL;
  UINT count = LevelCount(levels, usage, width, height);
  Texture* texture = new (std::nothrow) Texture(device, D3DRTYPE_TEXTURE, pool, usage, format, count);
  if (!texture) return E_OUTOFMEMORY;
  bool lockable = LevelsLockable(pool, usage);
  for (UINT i = 0; i < count; ++i) {
    // Each side halves, rounding down, and stops at 1: an 8x2 texture has levels 8x2, 4x1, 2x1 and
    // 1x1.
    UINT w = std::max(1u, width >> i), h = std::max(1u, height >> i);
    MemoryPtr memory = AllocateSurfaceMemory(*info, w, h);
    // The container holds plain pointers and takes no reference on the texture. A counted one
    // would form a cycle, as the texture owns the surface, and neither would ever be freed.
    Surface* surface = memory ? new (std::nothrow) Surface(device, true, LevelDesc(format, usage, pool, w, h),
                                                           std::move(memory), lockable, Container{static_cast<IDirect3DTexture9*>(texture), texture})
                              : nullptr;
    if (!surface) {
      // Gives up the half-built texture through its reference count; *out is not written on
      // failure.
      texture->Release();
      return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    texture->surfaces_.emplace_back(surface);
  }
  *out = texture;
  return D3D_OK;
}

HRESULT Texture::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9});
}

void Texture::GenerateMipSubLevels() {
  // The wait comes first because the filter reads and writes the levels' memory directly on this
  // thread.
  device_->WaitForMemory(nullptr);
  GenerateMips(Chain());
}

std::vector<MemoryPtr> Texture::Chain() const {
  std::vector<MemoryPtr> chain;
  for (const auto& surface : surfaces_) chain.push_back(surface->memory());
  return chain;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels_ || !desc) return D3DERR_INVALIDCALL;
  return surfaces_[level]->GetDesc(desc);
}

// The reference added to the returned surface is forwarded to the texture, so releasing the
// surface later releases the texture's count.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels_) return D3DERR_INVALIDCALL;
  *surface = surfaces_[level].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  HRESULT hr = surfaces_[level]->UnlockRect();
  // Only a successful unlock of the largest level triggers the rebuild, as the other levels are
  // derived from it.
  if (SUCCEEDED(hr) && level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP)) GenerateMips(Chain());
  return hr;
}

// The rectangle is ignored and the call always succeeds.
HRESULT Texture::AddDirtyRect(CONST RECT*) { return D3D_OK; }

HRESULT CubeTexture::Create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** out) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return D3DERR_INVALIDCALL;
  UINT count = LevelCount(levels, usage, edge, edge);
  CubeTexture* texture = new (std::nothrow) CubeTexture(device, D3DRTYPE_CUBETEXTURE, pool, usage, format, count);
  if (!texture) return E_OUTOFMEMORY;
  bool lockable = LevelsLockable(pool, usage);
  // Faces are the outer loop because face() finds a surface at face * levels_ + level. With 3
  // levels, face 2 level 1 is entry 7; swapping the loops would break that lookup.
  for (UINT face = 0; face < 6; ++face) {
    for (UINT i = 0; i < count; ++i) {
      UINT size = std::max(1u, edge >> i);
      MemoryPtr memory = AllocateSurfaceMemory(*info, size, size);
      Surface* surface = memory ? new (std::nothrow) Surface(device, true, LevelDesc(format, usage, pool, size, size),
                                                             std::move(memory), lockable,
                                                             Container{static_cast<IDirect3DCubeTexture9*>(texture), texture})
                                : nullptr;
      if (!surface) {
        texture->Release();
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
      }
      texture->surfaces_.emplace_back(surface);
    }
  }
  *out = texture;
  return D3D_OK;
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out,
                    {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DCubeTexture9});
}

void CubeTexture::GenerateMipSubLevels() {
  device_->WaitForMemory(nullptr);
  // Each face is its own chain, so filtering never blends texels across a cube edge.
  for (UINT f = 0; f < 6; ++f) GenerateMips(Chain(f));
}

std::vector<MemoryPtr> CubeTexture::Chain(UINT f) const {
  std::vector<MemoryPtr> chain;
  for (UINT i = 0; i < levels_; ++i) chain.push_back(face(f, i)->memory());
  return chain;
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels_ || !desc) return D3DERR_INVALIDCALL;
  // Face 0 answers for all six, since Create gives every face the same size and format at a given
  // level.
  return face(0, level)->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES f, UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The cast turns a negative face value into a large unsigned one, so a single comparison rejects
  // both ends.
  if (UINT(f) >= 6 || level >= levels_) return D3DERR_INVALIDCALL;
  *surface = face(f, level);
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES f, UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect,
                              DWORD flags) {
  if (UINT(f) >= 6 || level >= levels_) return D3DERR_INVALIDCALL;
  return face(f, level)->LockRect(locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES f, UINT level) {
  if (UINT(f) >= 6 || level >= levels_) return D3DERR_INVALIDCALL;
  return face(f, level)->UnlockRect();
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES, CONST RECT*) { return D3D_OK; }

// ---------------------------------------------------------------------------
// Volumes
// ---------------------------------------------------------------------------

Volume::Volume(Device* device, Container container, const D3DVOLUME_DESC& desc)
    : device_(device), container_(container), desc_(desc) {
  // The format must be a known one, as the result is used without a null test;
  // VolumeTexture::Create checks it first.
  const FormatInfo* info = FindFormat(desc.Format);
  // LockBox finds texels with these pitches, so they must agree with how memory_ lays out its
  // rows.
  rowPitch_ = RowPitch(*info, desc.Width);
  slicePitch_ = rowPitch_ * RowCount(*info, desc.Height);
  // Compressed slices start on a row of blocks.
  sliceRows_ = info->block ? (desc.Height + 3) / 4 * 4 : desc.Height;
  // The slices are stacked into one tall image: a compressed level 6 high and 3 deep has
  // sliceRows_ 8 and an image 24 rows high. A failed allocation leaves memory_ null, which Create
  // detects through ok().
  memory_ = AllocateSurfaceMemory(*info, desc.Width, sliceRows_ * desc.Depth);
}

HRESULT Volume::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DVolume9});
}

HRESULT Volume::GetContainer(REFIID riid, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  return container_.object->QueryInterface(riid, out);
}

HRESULT Volume::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = DeviceInterface(device_);
  (*device)->AddRef();
  return D3D_OK;
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT Volume::LockBox(D3DLOCKED_BOX* locked, CONST D3DBOX* box, DWORD flags) {
  if (!locked || locked_) return D3DERR_INVALIDCALL;
  const FormatInfo* info = FindFormat(desc_.Format);
  size_t offset = 0;
  if (box) {
    // The fields are unsigned, so a start below its end and an end within the level are enough to
    // bound both, and empty boxes are refused.
    if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back || box->Right > desc_.Width ||
        box->Bottom > desc_.Height || box->Back > desc_.Depth)
      return D3DERR_INVALIDCALL;
    // With 4-byte texels, a row pitch of 64 and a slice pitch of 1024, the corner Left 5, Top 3,
    // Front 2 lies at 2048 + 192 + 20 = 2260. For compressed formats Top and Left count in blocks
    // of four, while Front still counts single slices.
    offset = size_t(box->Front) * slicePitch_ + size_t(info->block ? box->Top / 4 : box->Top) * rowPitch_ +
             (info->block ? box->Left / 4 : box->Left) * info->bytes;
  }
  device_->WaitForMemory(memory_.get());
  if (!(flags & D3DLOCK_READONLY)) memory_->MarkChanged();
  locked->pBits = memory_->bytes.data() + offset;
  locked->RowPitch = INT(rowPitch_);
  locked->SlicePitch = INT(slicePitch_);
  locked_ = true;
  return D3D_OK;
}

HRESULT Volume::UnlockBox() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT VolumeTexture::Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, VolumeTexture** out) {
  const FormatInfo* info = FindFormat(format);
  if (!info || (info->uses & (kUseDepth | kUseBuffer))) return D3DERR_INVALIDCALL;
  // The automatic mipmap flag is masked out so the requested level count is honoured;
  // GenerateMipSubLevels does nothing for volume textures.
  UINT count = LevelCount(levels, usage & ~DWORD(D3DUSAGE_AUTOGENMIPMAP), width, height, depth);
  auto* texture = new (std::nothrow) VolumeTexture(device, D3DRTYPE_VOLUMETEXTURE, pool, usage, format, count);
  if (!texture) return E_OUTOFMEMORY;
  for (UINT i = 0; i < count; ++i) {
    D3DVOLUME_DESC desc{format, D3DRTYPE_VOLUME, usage, pool, std::max(1u, width >> i), std::max(1u, height >> i),
                        std::max(1u, depth >> i)};
    auto* volume = new (std::nothrow)
        Volume(device, Container{static_cast<IDirect3DVolumeTexture9*>(texture), texture}, desc);
    if (!volume || !volume->ok()) {
      // The volume is not in volumes_ yet, so releasing the texture would not free it. Its own
      // Release cannot be used, because that forwards to the texture. Deleting null is harmless
      // when the allocation itself failed.
      delete volume;
      texture->Release();
      return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    texture->volumes_.emplace_back(volume);
  }
  *out = texture;
  return D3D_OK;
}

HRESULT VolumeTexture::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out,
                    {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DVolumeTexture9});
}

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  if (level >= levels_ || !desc) return D3DERR_INVALIDCALL;
  return volumes_[level]->GetDesc(desc);
}

// As with surfaces, the reference taken on the returned volume is counted by the texture.
HRESULT VolumeTexture::GetVolumeLevel(UINT level, IDirect3DVolume9** volume) {
  if (!volume) return D3DERR_INVALIDCALL;
  *volume = nullptr;
  if (level >= levels_) return D3DERR_INVALIDCALL;
  *volume = volumes_[level].get();
  (*volume)->AddRef();
  return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, CONST D3DBOX* box, DWORD flags) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return volumes_[level]->LockBox(locked, box, flags);
}

HRESULT VolumeTexture::UnlockBox(UINT level) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return volumes_[level]->UnlockBox();
}

HRESULT VolumeTexture::AddDirtyBox(CONST D3DBOX*) { return D3D_OK; }

// ---------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DResource9, &IID_IDirect3DVertexBuffer9});
}

// Locking and storage come from the Buffer template shared with vertex buffers; only the interface
// id answered for differs.
HRESULT IndexBuffer::QueryInterface(REFIID riid, void** out) {
  return QueryChain(this, riid, out, {&IID_IDirect3DResource9, &IID_IDirect3DIndexBuffer9});
}

}  // namespace winlin::d3d9
