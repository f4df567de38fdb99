// Resource creation, copies between surfaces, render targets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/multisample.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

// Chooses the error by where the resource would have lived: only the default pool reports a lack
// of video memory.
HRESULT OutOfMemory(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY; }

// Relies on the four pools being consecutive values, from D3DPOOL_DEFAULT (0) to D3DPOOL_SCRATCH
// (3).
bool ValidPool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

// Checks texture arguments common to the three kinds.
HRESULT CheckTextureArguments(DWORD usage, D3DFORMAT format, D3DPOOL pool, bool cube) {
  const FormatInfo* info = FindFormat(format);
  if (!info || !ValidPool(pool)) return D3DERR_INVALIDCALL;
  if (info->uses & (kUseDepth | kUseBuffer)) return D3DERR_INVALIDCALL;
  // Scratch textures may use formats the device cannot sample; the other pools may not.
  if (pool != D3DPOOL_SCRATCH && !(info->uses & kUseTexture)) return D3DERR_INVALIDCALL;
  // A render target texture needs both the default pool and a format that can be drawn to.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !(info->uses & kUseRenderTarget)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Dynamic excludes the managed pool and render targets, whichever other usages are set.
  if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || (usage & D3DUSAGE_RENDERTARGET)))
    return D3DERR_INVALIDCALL;
  // Generated levels are refused in system memory and for block-compressed formats.
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (pool == D3DPOOL_SYSTEMMEM || info->block)) return D3DERR_INVALIDCALL;
  (void)cube;
  return D3D_OK;
}

// Finishes a Create call. Callers name T as the interface type, so the concrete texture pointer
// converts on the way in. No AddRef is made: the reference the object was created with passes to
// the application. On failure *out keeps the null the caller has already stored there.
template <typename T>
HRESULT Hand(T* object, HRESULT hr, T** out) {
  if (FAILED(hr)) return hr;
  *out = object;
  return D3D_OK;
}

// Copies a rectangle between two surfaces of the same format.
void CopyRect(const SurfaceMemory& src, const RECT& s, SurfaceMemory& dst, LONG dx, LONG dy) {
  // The source's format describes both sides, so the formats must match. Nothing is checked here:
  // callers must have made sure that both rectangles lie inside their surfaces and that source and
  // destination differ, since memcpy does not allow overlap.
  const FormatInfo& info = *src.info;
  dst.MarkChanged();
  if (info.block) {
    // Compressed formats are copied in blocks of 4x4 pixels, with sizes rounded up. A 6x6
    // rectangle gives (6 + 3) / 4 = 2 rows of 2 blocks, and a 2x2 mip level still copies its one
    // whole block.
    uint32_t rows = (uint32_t(s.bottom - s.top) + 3) / 4;
    uint32_t bytes = (uint32_t(s.right - s.left) + 3) / 4 * info.bytes;
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(dst.Row(uint32_t(dy) / 4 + r) + uint32_t(dx) / 4 * info.bytes,
                  src.Row(uint32_t(s.top) / 4 + r) + uint32_t(s.left) / 4 * info.bytes, bytes);
    return;
  }
  // Copying goes row by row through Row(), so the two surfaces may have different row lengths.
  size_t bytes = size_t(s.right - s.left) * info.bytes;
  for (LONG y = s.top; y < s.bottom; ++y)
    std::memcpy(dst.Row(uint32_t(dy + y - s.top)) + size_t(dx) * info.bytes,
                src.Row(uint32_t(y)) + size_t(s.left) * info.bytes, bytes);
}

// Right and bottom are exclusive: on a surface 64 wide, right = 64 passes and 65 does not. Empty
// and inverted rectangles are refused too, so callers can divide by the width and height
// afterwards.
bool RectInside(const RECT& r, UINT width, UINT height) {
  return r.left >= 0 && r.top >= 0 && r.right <= LONG(width) && r.bottom <= LONG(height) && r.left < r.right &&
         r.top < r.bottom;
}

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Shared handles are not supported by any of the creation calls here: a non-null one is refused.
  if (shared || width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  HRESULT hr = CheckTextureArguments(usage, format, pool, false);
  if (FAILED(hr)) return hr;
  // With generated mipmaps the caller may ask for 0 or 1 levels, but not for a chain of its own.
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
  Texture* texture = nullptr;
  hr = Texture::Create(this, width, height, levels, usage, format, pool, &texture);
  return Hand<IDirect3DTexture9>(texture, hr, out);
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Volumes have a fixed limit of 2048 on each side, where the other textures use the device caps.
  if (shared || !width || !height || !depth || width > 2048 || height > 2048 || depth > 2048)
    return D3DERR_INVALIDCALL;
  // These usages are refused for volumes whatever the format, before the common check, which would
  // let some of them through.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP)) return D3DERR_INVALIDCALL;
  HRESULT hr = CheckTextureArguments(usage, format, pool, false);
  if (FAILED(hr)) return hr;
  VolumeTexture* texture = nullptr;
  hr = VolumeTexture::Create(this, width, height, depth, levels, usage, format, pool, &texture);
  return Hand<IDirect3DVolumeTexture9>(texture, hr, out);
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Faces are square, so the edge is compared with the width limit alone.
  if (shared || edge == 0 || edge > caps_.MaxTextureWidth) return D3DERR_INVALIDCALL;
  HRESULT hr = CheckTextureArguments(usage, format, pool, true);
  if (FAILED(hr)) return hr;
  CubeTexture* texture = nullptr;
  hr = CubeTexture::Create(this, edge, levels, usage, format, pool, &texture);
  return Hand<IDirect3DCubeTexture9>(texture, hr, out);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared || length == 0 || !ValidPool(pool) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // An FVF of 0 means the buffer declares no vertex layout. Any other value must describe a vertex
  // with a nonzero stride.
  if (fvf && FvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  D3DVERTEXBUFFER_DESC desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
  auto* buffer = new (std::nothrow) VertexBuffer(this, D3DRTYPE_VERTEXBUFFER, desc);
  if (!buffer) return OutOfMemory(pool);
  // Construction and storage are separate steps. If the storage fails, Release drops the object's
  // first reference, and *out stays null.
  if (!buffer->Allocate()) {
    buffer->Release();
    return OutOfMemory(pool);
  }
  *out = buffer;
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared || length == 0 || !ValidPool(pool) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // The index width is fixed at creation, and the two index formats are the only ones accepted.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
  auto* buffer = new (std::nothrow) IndexBuffer(this, D3DRTYPE_INDEXBUFFER, desc);
  if (!buffer) return OutOfMemory(pool);
  if (!buffer->Allocate()) {
    // As with vertex buffers, the half-made object is given up through its reference count.
    buffer->Release();
    return OutOfMemory(pool);
  }
  *out = buffer;
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (shared || !width || !height || width > 16384 || height > 16384 || !info || !(info->uses & kUseRenderTarget))
    return D3DERR_INVALIDCALL;
  // Size and format are settled by now; whether the format supports the multisample type and
  // quality is decided in CreateSampledSurface.
  return CreateSampledSurface({format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                               quality, width, height},
                              lockable != FALSE, out);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD quality, BOOL, IDirect3DSurface9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (shared || !width || !height || width > 16384 || height > 16384 || !info || !(info->uses & kUseDepth))
    return D3DERR_INVALIDCALL;
  // The format alone decides whether a depth surface can be locked. The unnamed BOOL, the caller's
  // discard wish, is not used.
  bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
  return CreateSampledSurface({format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                               quality, width, height},
                              lockable, out);
}

// Shared by colour and depth targets. It expects the caller to have checked out, set it to null
// and validated the size and format.
HRESULT Device::CreateSampledSurface(const D3DSURFACE_DESC& desc, bool lockable, IDirect3DSurface9** out) {
  // The multisample type and quality must be ones the device reports for the format.
  DWORD levels = 0;
  // The call fills levels with the number of quality levels, and quality counts from 0: if 1 is
  // reported, only quality 0 passes. The failure test comes first, so levels is not relied on
  // after a failed query.
  if (FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, desc.Format, TRUE, desc.MultiSampleType, &levels)) ||
      desc.MultiSampleQuality >= levels)
    return D3DERR_INVALIDCALL;
  std::vector<MemoryPtr> planes = AllocateSamplePlanes(desc);
  // An empty list is how a failed allocation shows.
  if (planes.empty()) return D3DERR_OUTOFVIDEOMEMORY;
  auto* surface = new (std::nothrow) Surface(this, false, desc, std::move(planes), lockable);
  if (!surface) return D3DERR_OUTOFVIDEOMEMORY;
  *out = surface;
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Unlike a render target, a plain surface may have a format the device cannot draw to; only
  // depth and buffer formats are excluded.
  if (shared || !width || !height || width > 16384 || height > 16384 || !info || (info->uses & (kUseDepth | kUseBuffer)))
    return D3DERR_INVALIDCALL;
  // The managed pool is the one left out: plain surfaces cannot be managed.
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  MemoryPtr memory = AllocateSurfaceMemory(*info, width, height);
  if (!memory) return OutOfMemory(pool);
  D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  // Plain surfaces are lockable in every pool they can be created in.
  auto* surface = new (std::nothrow) Surface(this, false, desc, std::move(memory), true);
  if (!surface) return OutOfMemory(pool);
  *out = surface;
  return D3D_OK;
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                              CONST POINT* destPoint) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(dest);
  if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
  // The copy goes one way only, from system memory up to the default pool. GetRenderTargetData
  // covers the way back.
  if (src->desc().Pool != D3DPOOL_SYSTEMMEM || dst->desc().Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (src->desc().Format != dst->desc().Format || src->locked() || dst->locked()) return D3DERR_INVALIDCALL;
  if (dst->multisampled()) return D3DERR_INVALIDCALL;
  RECT r = sourceRect ? *sourceRect : RECT{0, 0, LONG(src->desc().Width), LONG(src->desc().Height)};
  POINT p = destPoint ? *destPoint : POINT{0, 0};
  if (!RectInside(r, src->desc().Width, src->desc().Height)) return D3DERR_INVALIDCALL;
  // The destination rectangle takes its size from the source, as this call never scales. Placing a
  // 64-wide rectangle at x = 10 on a surface 64 wide gives right = 74, which the next check
  // refuses.
  RECT d{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
  if (!RectInside(d, dst->desc().Width, dst->desc().Height)) return D3DERR_INVALIDCALL;
  WaitForMemory(nullptr);
  CopyRect(*src->memory(), r, *dst->memory(), p.x, p.y);
  dst->memory()->MarkChanged();
  return D3D_OK;
}

// Tries the pair as 2D textures, then cubes, then volumes. Each branch checks everything before
// its first copy, so a refused call changes nothing.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(dest);
  if (src && dst) {
    if (src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT || src->format() != dst->format())
      return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC s0 = src->level(0)->desc(), d0 = dst->level(0)->desc();
    // The source may have more levels than the destination, never fewer. Because the top levels
    // are equal in size, level i matches level i all the way down.
    if (s0.Width != d0.Width || s0.Height != d0.Height || src->levels() < dst->levels()) return D3DERR_INVALIDCALL;
    WaitForMemory(nullptr);
    for (UINT i = 0; i < dst->levels(); ++i) {
      const SurfaceMemory& from = *src->level(i)->memory();
      // The rectangle comes from the source memory's own size and covers the whole level; CopyRect
      // has no bounds check to fall back on.
      CopyRect(from, RECT{0, 0, LONG(from.width), LONG(from.height)}, *dst->level(i)->memory(), 0, 0);
      dst->level(i)->memory()->MarkChanged();
    }
    return D3D_OK;
  }
  auto* srcCube = dynamic_cast<CubeTexture*>(source);
  auto* dstCube = dynamic_cast<CubeTexture*>(dest);
  if (srcCube && dstCube) {
    // Comparing one width is enough for the size, as cube faces are square and alike.
    if (srcCube->pool() != D3DPOOL_SYSTEMMEM || dstCube->pool() != D3DPOOL_DEFAULT ||
        srcCube->format() != dstCube->format() || srcCube->levels() < dstCube->levels() ||
        srcCube->face(0, 0)->desc().Width != dstCube->face(0, 0)->desc().Width)
      return D3DERR_INVALIDCALL;
    WaitForMemory(nullptr);
    // Each of the six faces has its own chain of levels, and all are copied.
    for (UINT f = 0; f < 6; ++f) {
      for (UINT i = 0; i < dstCube->levels(); ++i) {
        const SurfaceMemory& from = *srcCube->face(f, i)->memory();
        CopyRect(from, RECT{0, 0, LONG(from.width), LONG(from.height)}, *dstCube->face(f, i)->memory(), 0, 0);
        dstCube->face(f, i)->memory()->MarkChanged();
      }
    }
    return D3D_OK;
  }
  auto* srcVolume = dynamic_cast<VolumeTexture*>(source);
  auto* dstVolume = dynamic_cast<VolumeTexture*>(dest);
  if (srcVolume && dstVolume) {
    const D3DVOLUME_DESC& s0 = srcVolume->level(0)->desc();
    const D3DVOLUME_DESC& d0 = dstVolume->level(0)->desc();
    if (srcVolume->pool() != D3DPOOL_SYSTEMMEM || dstVolume->pool() != D3DPOOL_DEFAULT ||
        srcVolume->format() != dstVolume->format() || srcVolume->levels() < dstVolume->levels() ||
        s0.Width != d0.Width || s0.Height != d0.Height || s0.Depth != d0.Depth)
      return D3DERR_INVALIDCALL;
    WaitForMemory(nullptr);
    // The levels' slices are stacked alike in both: one copy per level.
    for (UINT i = 0; i < dstVolume->levels(); ++i) {
      const SurfaceMemory& from = *srcVolume->level(i)->memory();
      // The memory's height covers all the slices of a level, so the depth does not appear in the
      // rectangle.
      CopyRect(from, RECT{0, 0, LONG(from.width), LONG(from.height)}, *dstVolume->level(i)->memory(), 0, 0);
      dstVolume->level(i)->memory()->MarkChanged();
    }
    return D3D_OK;
  }
  // Reached when the two textures are of different kinds, or when either is null or not one of
  // this device's classes.
  return D3DERR_INVALIDCALL;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  auto* src = dynamic_cast<Surface*>(renderTarget);
  auto* dst = dynamic_cast<Surface*>(dest);
  if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& s = src->desc();
  const D3DSURFACE_DESC& d = dst->desc();
  if (!(s.Usage & D3DUSAGE_RENDERTARGET) || d.Pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // Sizes must be equal because the whole surface is copied, with no rectangle and no scaling.
  if (s.Format != d.Format || s.Width != d.Width || s.Height != d.Height || dst->locked()) return D3DERR_INVALIDCALL;
  // A multisampled target is read by resolving it first (StretchRect).
  if (src->multisampled()) return D3DERR_INVALIDCALL;
  // Names the target's memory, where the copies that write to default-pool surfaces pass null.
  WaitForMemory(src->memory().get());
  CopyRect(*src->memory(), RECT{0, 0, LONG(s.Width), LONG(s.Height)}, *dst->memory(), 0, 0);
  return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* dest) {
  auto* dst = dynamic_cast<Surface*>(dest);
  if (swapChain != 0 || !dst) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = dst->desc();
  if (d.Format != D3DFMT_A8R8G8B8 || d.Pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // The destination may be larger than the front buffer. The image then goes to the top left
  // corner and the remaining pixels keep their contents.
  if (d.Width < frontWidth_ || d.Height < frontHeight_) return D3DERR_INVALIDCALL;
  SurfaceMemory& m = *dst->memory();
  // The front buffer is packed at frontWidth_ four-byte pixels per row, while the destination has
  // its own row length, so one big copy would not do.
  for (UINT y = 0; y < frontHeight_; ++y)
    std::memcpy(m.Row(y), &frontBuffer_[size_t(y) * frontWidth_], size_t(frontWidth_) * 4);
  m.MarkChanged();
  return D3D_OK;
}

// Handles three cases: a multisampled source is first resolved into temporary memory, depth and
// compressed surfaces are copied as raw data, and everything else is resampled pixel by pixel with
// format conversion.
HRESULT Device::StretchRect(IDirect3DSurface9* source, CONST RECT* sourceRect, IDirect3DSurface9* dest,
                            CONST RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(dest);
  if (!src || !dst) return D3DERR_INVALIDCALL;
  if (src->desc().Pool != D3DPOOL_DEFAULT || dst->desc().Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  // Samples resolve into a single-sample colour surface; nothing copies
  // into a multisampled one or out of a multisampled depth buffer.
  if (dst->multisampled() || (src->multisampled() && (src->desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  // Held as an owning pointer: after a resolve it is the only thing in this function that keeps
  // the temporary image alive while sm refers to it.
  MemoryPtr from = src->memory();
  if (src->multisampled()) {
    // The resolve reads the samples at once, so it needs its own wait ahead of the general one
    // below.
    WaitForMemory(nullptr);
    from = ResolveSamples(src->samples());
    if (!from) return D3DERR_OUTOFVIDEOMEMORY;
  }
  const SurfaceMemory& sm = *from;
  SurfaceMemory& dm = *dst->memory();
  RECT s = sourceRect ? *sourceRect : RECT{0, 0, LONG(sm.width), LONG(sm.height)};
  RECT d = destRect ? *destRect : RECT{0, 0, LONG(dm.width), LONG(dm.height)};
  if (!RectInside(s, sm.width, sm.height) || !RectInside(d, dm.width, dm.height)) return D3DERR_INVALIDCALL;
  bool depth = (sm.info->uses & kUseDepth) != 0;
  // Depth can only be copied to depth, and colour to colour.
  if (depth != ((dm.info->uses & kUseDepth) != 0)) return D3DERR_INVALIDCALL;
  if (src == dst) return D3DERR_INVALIDCALL;
  WaitForMemory(nullptr);
  if (depth || sm.info->block || dm.info->block) {
    // Depth and compressed surfaces copy whole, without scaling or conversion.
    if (sm.format != dm.format || s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)
      return D3DERR_INVALIDCALL;
    CopyRect(sm, s, dm, d.left, d.top);
    return D3D_OK;
  }
  // A destination format without a store function cannot be written, so the call stops before the
  // first pixel.
  StorePixelFn store = PixelStorer(dm.format);
  if (!store) return D3DERR_INVALIDCALL;
  // Source pixels per destination pixel: 100 source pixels drawn into 50 give 2.0. RectInside has
  // ruled out a zero width or height, so the divisions are sound.
  float sx = float(s.right - s.left) / float(d.right - d.left);
  float sy = float(s.bottom - s.top) / float(d.bottom - d.top);
  for (LONG y = d.top; y < d.bottom; ++y) {
    for (LONG x = d.left; x < d.right; ++x) {
      // The half moves the sample to the centre of the destination pixel. With a scale of 2 and
      // s.left = 0, the first pixel gets u = 1.0, the border between source pixels 0 and 1.
      float u = float(s.left) + (float(x - d.left) + 0.5f) * sx;
      float v = float(s.top) + (float(y - d.top) + 0.5f) * sy;
      float rgba[4];
      // Without scaling, the sample points fall exactly on source pixel centres, where blending
      // would return the same pixel; the single fetch below is enough.
      if (filter == D3DTEXF_LINEAR && (sx != 1.0f || sy != 1.0f)) {
        // Shifts from pixel edges to pixel centres, so the fraction becomes the blend weight. For
        // u = 1.0, fu is 0.5, x0 is 0 and a is 0.5: an even mix of pixels 0 and 1.
        float fu = u - 0.5f, fv = v - 0.5f;
        // Needs floor, as fu can be negative when enlarging. A plain cast would turn -0.25 into 0
        // instead of -1 and leave a negative weight.
        int x0 = int(std::floor(fu)), y0 = int(std::floor(fv));
        float a = fu - float(x0), b = fv - float(y0);
        // Clamped to the source rectangle, not to the surface, so that pixels just outside the
        // rectangle do not bleed into the edges.
        auto clampX = [&](int i) { return std::clamp(i, int(s.left), int(s.right) - 1); };
        auto clampY = [&](int i) { return std::clamp(i, int(s.top), int(s.bottom) - 1); };
        float t00[4], t10[4], t01[4], t11[4];
        FetchTexel(sm, clampX(x0), clampY(y0), t00);
        FetchTexel(sm, clampX(x0 + 1), clampY(y0), t10);
        FetchTexel(sm, clampX(x0), clampY(y0 + 1), t01);
        FetchTexel(sm, clampX(x0 + 1), clampY(y0 + 1), t11);
        for (int c = 0; c < 4; ++c) {
          float top = t00[c] + (t10[c] - t00[c]) * a, bottom = t01[c] + (t11[c] - t01[c]) * a;
          rgba[c] = top + (bottom - top) * b;
        }
      } else {
        // u and v are not negative here, so the cast rounds down. The minimum covers a float
        // result that rounds up onto the exclusive right or bottom edge.
        FetchTexel(sm, std::min(int(u), int(s.right) - 1), std::min(int(v), int(s.bottom) - 1), rgba);
      }
      // The fetched value is plain RGBA in floats; store turns it into the destination's format,
      // which is why the two formats may differ.
      store(dm.Row(uint32_t(y)) + size_t(x) * dm.info->bytes, rgba);
    }
  }
  dm.MarkChanged();
  return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, CONST RECT* rect, D3DCOLOR color) {
  auto* s = dynamic_cast<Surface*>(surface);
  if (!s || s->desc().Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  const SurfaceMemory& first = *s->memory();
  StorePixelFn store = PixelStorer(first.format);
  // Depth surfaces are refused even if their format has a store function.
  if (!store || (first.info->uses & kUseDepth)) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, LONG(first.width), LONG(first.height)};
  if (!RectInside(r, first.width, first.height)) return D3DERR_INVALIDCALL;
  WaitForMemory(nullptr);
  float rgba[4];
  UnpackArgb(color, rgba);
  // Sixteen bytes hold a pixel of four 32-bit floats.
  uint8_t pixel[16];
  // The colour is converted once; after that the fill only copies finished bytes.
  store(pixel, rgba);
  // Every sample of a multisampled surface.
  for (int i = 0; i < s->sampleCount(); ++i) {
    SurfaceMemory& m = *s->plane(i);
    // The rectangle was checked against the first plane only and is used for all of them, which
    // relies on the planes being equal in size.
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) std::memcpy(m.Row(uint32_t(y)) + size_t(x) * m.info->bytes, pixel, m.info->bytes);
    m.MarkChanged();
  }
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (index >= DWORD(caps_.NumSimultaneousRTs)) return D3DERR_INVALIDCALL;
  auto* s = dynamic_cast<Surface*>(surface);
  // The cast gives null both for a null argument and for a foreign object. Testing surface as well
  // separates a request to unbind from an error.
  if (surface && (!s || !(s->desc().Usage & D3DUSAGE_RENDERTARGET))) return D3DERR_INVALIDCALL;
  // Target 0 can be replaced but not unbound, so s is not null in the viewport code below.
  if (index == 0 && !s) return D3DERR_INVALIDCALL;
  renderTargets_[index] = BoundRef<Surface>(s);
  if (index == 0) {
    // A new first target resets the viewport and the scissor rectangle to its size.
    state_.viewport = {0, 0, s->desc().Width, s->desc().Height, 0.0f, 1.0f};
    state_.scissor = {0, 0, LONG(s->desc().Width), LONG(s->desc().Height)};
  }
  // Called after any binding change, including an unbind.
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= DWORD(caps_.NumSimultaneousRTs)) return D3DERR_INVALIDCALL;
  // An empty slot is reported as not found, with *surface already null. Otherwise the caller gets
  // a reference of its own and must release it.
  if (!renderTargets_[index]) return D3DERR_NOTFOUND;
  *surface = renderTargets_[index].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = dynamic_cast<Surface*>(surface);
  // Null is allowed and unbinds the depth surface, unlike render target 0.
  if (surface && (!s || !(s->desc().Usage & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  depthStencil_ = BoundRef<Surface>(s);
  Dirty();
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Having no depth surface bound is a normal state, which callers must tell apart from an invalid
  // call.
  if (!depthStencil_) return D3DERR_NOTFOUND;
  *surface = depthStencil_.get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = nullptr;
  std::vector<D3DVERTEXELEMENT9> list;
  HRESULT hr = ValidateDeclaration(elements, &list);
  if (FAILED(hr)) return hr;
  // Has to be worked out before the next statement, which moves the list into the new object.
  DWORD fvf = FvfFromDeclaration(list);
  auto* created = new (std::nothrow) VertexDeclaration(this, std::move(list), fvf);
  if (!created) return E_OUTOFMEMORY;
  *decl = created;
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(CONST DWORD* function, IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (!function) return D3DERR_INVALIDCALL;
  std::shared_ptr<const sh::ShaderProgram> program;
  // The flag selects the kind of shader expected: true for vertex, false for pixel, as in
  // CreatePixelShader.
  HRESULT hr = sh::ParseShader(function, true, &program);
  // Whatever error the parser gives, the application sees D3DERR_INVALIDCALL.
  if (FAILED(hr)) return D3DERR_INVALIDCALL;
  auto* created = new (std::nothrow) VertexShader(this, std::move(program), IID_IDirect3DVertexShader9);
  if (!created) return E_OUTOFMEMORY;
  *shader = created;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(CONST DWORD* function, IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (!function) return D3DERR_INVALIDCALL;
  std::shared_ptr<const sh::ShaderProgram> program;
  HRESULT hr = sh::ParseShader(function, false, &program);
  if (FAILED(hr)) return D3DERR_INVALIDCALL;
  // The parsed program moves into the shader object; the caller's token array is not handed on.
  auto* created = new (std::nothrow) PixelShader(this, std::move(program), IID_IDirect3DPixelShader9);
  if (!created) return E_OUTOFMEMORY;
  *shader = created;
  return D3D_OK;
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
  // The type is tested before the pointer, so an unsupported type gives D3DERR_NOTAVAILABLE even
  // when query is null.
  if (!Query::Supported(type)) {
    if (query) *query = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
  if (!query) return D3D_OK;  // the platform's way to ask whether a type is supported
  auto* created = new (std::nothrow) Query(this, type);
  if (!created) return E_OUTOFMEMORY;
  *query = created;
  return D3D_OK;
}

}  // namespace winlin::d3d9
