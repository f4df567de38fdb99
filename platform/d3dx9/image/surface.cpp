#include "d3dx9/image/surface.h"

#include <algorithm>
#include <cstring>

#include "pixels/formats.h"

namespace winlin::image {
namespace {

// A surface locked whole for reading or writing. When the surface itself
// cannot be locked, a system-memory surface of the same size and format
// stands in: filled from a render target for reading, sent back with
// UpdateSurface after writing.
class Mapping {
 public:
  Mapping(IDirect3DSurface9* surface, bool write) : surface_(surface), write_(write) {}
  ~Mapping() {
    Unmap();
    if (staging_) staging_->Release();
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  HRESULT Map(Failure* failure) {
    HRESULT hr = surface_->GetDesc(&desc_);
    if (FAILED(hr)) return Fail(failure, hr, "cannot describe the surface");
    if (!pixels::FindFormat(desc_.Format))
      return Fail(failure, D3DERR_INVALIDCALL, "the surface's format holds no colour texels");
    // The direct lock is tried first because it needs no copy. `hr` keeps its error, so that if no
    // device can be had either, the reason given is the failed lock.
    hr = surface_->LockRect(&locked_, nullptr, write_ ? 0 : D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
      lockedSurface_ = surface_;
      return S_OK;
    }
    IDirect3DDevice9* device = nullptr;
    if (FAILED(surface_->GetDevice(&device)) || !device) return Fail(failure, hr, "cannot lock the surface");
    // GetDevice adds a reference to the device, which is handed to the ComRef for the rest of the
    // function.
    ComRef<IDirect3DDevice9> deviceRef(device);
    hr = device->CreateOffscreenPlainSurface(desc_.Width, desc_.Height, desc_.Format, D3DPOOL_SYSTEMMEM, &staging_,
                                             nullptr);
    if (FAILED(hr)) return Fail(failure, hr, "cannot make a system-memory copy of the surface");
    // Reading needs the surface's texels; so does writing part of it.
    if (desc_.Usage & D3DUSAGE_RENDERTARGET) {
      // GetRenderTargetData demands a system-memory surface of the same size and format, which is
      // just what was made above.
      hr = device->GetRenderTargetData(surface_, staging_);
      if (FAILED(hr)) return Fail(failure, hr, "cannot read back the render target");
    } else if (!write_) {
      return Fail(failure, D3DERR_INVALIDCALL, "the surface is in the default pool and cannot be read");
    }
    hr = staging_->LockRect(&locked_, nullptr, 0);
    if (FAILED(hr)) return Fail(failure, hr, "cannot lock the system-memory copy");
    lockedSurface_ = staging_;
    return S_OK;
  }

  // Unlocks; a system-memory stand-in written to goes back to the surface,
  // only its `written` part (null: all of it), since outside it the
  // stand-in may hold nothing of the surface's.
  HRESULT Finish(Failure* failure, const RECT* written = nullptr) {
    // Comes first because UpdateSurface cannot work on a locked surface. Unmap forgets the surface
    // it unlocked, so the destructor's second call does nothing.
    Unmap();
    if (staging_ && write_) {
      IDirect3DDevice9* device = nullptr;
      surface_->GetDevice(&device);
      ComRef<IDirect3DDevice9> deviceRef(device);
      RECT part = {};
      POINT at = {};
      if (written) {
        part = *written;
        // UpdateSurface takes only whole blocks, so the part grows outwards to multiples of 4 and
        // is then held to the surface's edge. From 5 to 10 in a 16-wide surface becomes 4 to 12; a
        // right side of 9 in a 10-wide one would become 12 and is cut to 10.
        if (pixels::IsBlockFormat(desc_.Format)) {  // whole blocks
          part.left &= ~3;
          part.top &= ~3;
          part.right = std::min<LONG>((part.right + 3) & ~3, static_cast<LONG>(desc_.Width));
          part.bottom = std::min<LONG>((part.bottom + 3) & ~3, static_cast<LONG>(desc_.Height));
        }
        at = {part.left, part.top};
      }
      const HRESULT hr = device ? device->UpdateSurface(staging_, written ? &part : nullptr, surface_,
                                                        written ? &at : nullptr)
                                : D3DERR_INVALIDCALL;
      if (FAILED(hr)) return Fail(failure, hr, "cannot copy the texels to the surface");
    }
    return S_OK;
  }

  const D3DSURFACE_DESC& desc() const { return desc_; }
  uint8_t* bits() const { return static_cast<uint8_t*>(locked_.pBits); }
  uint32_t pitch() const { return static_cast<uint32_t>(locked_.Pitch); }

 private:
  void Unmap() {
    if (lockedSurface_) lockedSurface_->UnlockRect();
    lockedSurface_ = nullptr;
  }

  IDirect3DSurface9* surface_;
  bool write_;
  D3DSURFACE_DESC desc_ = {};
  D3DLOCKED_RECT locked_ = {};
  IDirect3DSurface9* staging_ = nullptr;
  // The surface that holds the lock at present, either surface_ or staging_; null when nothing is
  // locked.
  IDirect3DSurface9* lockedSurface_ = nullptr;
};

}  // namespace

// A null rectangle means the whole area. Empty and reversed ones are refused, and as left is at
// least 0 and right lies beyond it, the casts to unsigned below cannot meet a negative number.
HRESULT CheckRect(const RECT* rect, uint32_t width, uint32_t height, RECT* out) {
  if (!rect) {
    *out = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return S_OK;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      static_cast<uint32_t>(rect->right) > width || static_cast<uint32_t>(rect->bottom) > height)
    return D3DERR_INVALIDCALL;
  *out = *rect;
  return S_OK;
}

HRESULT ReadSurfaceColours(IDirect3DSurface9* surface, const RECT* rect, pixels::Palette palette, Colours* out,
                           Failure* failure) {
  Mapping map(surface, false);
  if (HRESULT hr = map.Map(failure); FAILED(hr)) return hr;
  const D3DSURFACE_DESC& d = map.desc();
  RECT r;
  if (FAILED(CheckRect(rect, d.Width, d.Height, &r)))
    return Fail(failure, D3DERR_INVALIDCALL, "the source rectangle is not inside the surface");
  // The whole surface is decoded and the rectangle cut out afterwards, so a rectangle may start in
  // the middle of a block. In an 8-wide surface a rectangle at (2, 1) begins at index 1 * 8 + 2 =
  // 10.
  std::vector<pixels::Color> all(static_cast<size_t>(d.Width) * d.Height);
  pixels::DecodeImage(d.Format, map.bits(), map.pitch(), d.Width, d.Height, palette, all.data());
  out->width = static_cast<uint32_t>(r.right - r.left);
  out->height = static_cast<uint32_t>(r.bottom - r.top);
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  for (uint32_t y = 0; y < out->height; ++y)
    std::copy_n(&all[static_cast<size_t>(r.top + y) * d.Width + r.left], out->width, &out->at(0, y));
  return map.Finish(failure);
}

HRESULT ReadSurfaceLevel(IDirect3DSurface9* surface, Level* out, D3DSURFACE_DESC* desc, Failure* failure) {
  Mapping map(surface, false);
  if (HRESULT hr = map.Map(failure); FAILED(hr)) return hr;
  const D3DSURFACE_DESC& d = map.desc();
  *desc = d;
  const uint32_t rowBytes = pixels::RowPitch(d.Format, d.Width), rows = pixels::RowCount(d.Format, d.Height);
  out->width = d.Width;
  out->height = d.Height;
  out->depth = 1;
  out->data.resize(static_cast<size_t>(rowBytes) * rows);
  // Row by row, because the mapped pitch may be wider than the packed rows stored in the level.
  // For block formats a row is a row of blocks.
  for (uint32_t y = 0; y < rows; ++y) std::memcpy(&out->data[y * rowBytes], map.bits() + y * map.pitch(), rowBytes);
  return map.Finish(failure);
}

// `r` is not checked here: it must lie inside the surface and be as large as `in`, since the plain
// path takes only its corner from `r` and its size from `in`.
HRESULT WriteSurfaceColours(IDirect3DSurface9* surface, const RECT& r, const Colours& in, pixels::Palette palette,
                            Failure* failure) {
  Mapping map(surface, true);
  if (HRESULT hr = map.Map(failure); FAILED(hr)) return hr;
  const D3DSURFACE_DESC& d = map.desc();
  const D3DFORMAT f = d.Format;
  if (pixels::IsBlockFormat(f)) {
    // Decode the blocks the rectangle touches, patch them, encode them again;
    // blocks outside it keep their bits.
    const uint32_t bx0 = static_cast<uint32_t>(r.left) / 4, by0 = static_cast<uint32_t>(r.top) / 4;
    // Rounded up, so a partly covered last block is included: from 5 to 10 gives blocks 1 and 2,
    // which are texels 4 to 11.
    const uint32_t bx1 = (static_cast<uint32_t>(r.right) + 3) / 4, by1 = (static_cast<uint32_t>(r.bottom) + 3) / 4;
    const uint32_t blockBytes = pixels::FindFormat(f)->bytes;
    pixels::Color block[16];
    for (uint32_t by = by0; by < by1; ++by)
      for (uint32_t bx = bx0; bx < bx1; ++bx) {
        uint8_t* bits = map.bits() + by * map.pitch() + bx * blockBytes;
        pixels::DecodeImage(f, bits, blockBytes, 4, 4, palette, block);
        for (uint32_t y = 0; y < 4; ++y)
          for (uint32_t x = 0; x < 4; ++x) {
            const LONG sx = static_cast<LONG>(bx * 4 + x), sy = static_cast<LONG>(by * 4 + y);
            // Replaces only texels inside the rectangle; in that example 4, 10 and 11 keep their
            // decoded colours and are encoded again with the block.
            if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom)
              block[y * 4 + x] = in.at(static_cast<uint32_t>(sx - r.left), static_cast<uint32_t>(sy - r.top));
          }
        pixels::EncodeImage(f, block, 4, 4, palette, bits, blockBytes);
      }
  } else {
    const uint32_t bytes = pixels::FindFormat(f)->bytes;
    for (uint32_t y = 0; y < in.height; ++y)
      pixels::EncodeRow(f, &in.at(0, y), in.width, palette,
                        map.bits() + static_cast<size_t>(r.top + y) * map.pitch() + r.left * bytes);
  }
  return map.Finish(failure, &r);
}

HRESULT WriteSurfaceLevel(IDirect3DSurface9* surface, const Level& level, Failure* failure) {
  Mapping map(surface, true);
  if (HRESULT hr = map.Map(failure); FAILED(hr)) return hr;
  const D3DSURFACE_DESC& d = map.desc();
  // The copy below trusts these sizes. The level's bytes must already be in the surface's format,
  // with packed rows.
  if (d.Width != level.width || d.Height != level.height)
    return Fail(failure, D3DERR_INVALIDCALL, "level size does not match the surface");
  const uint32_t rowBytes = pixels::RowPitch(d.Format, d.Width), rows = pixels::RowCount(d.Format, d.Height);
  for (uint32_t y = 0; y < rows; ++y) std::memcpy(map.bits() + y * map.pitch(), &level.data[y * rowBytes], rowBytes);
  return map.Finish(failure);
}

// Writes one line, such as "D3DX: D3DXSaveSurfaceToFileA: out.tga: cannot create the file"; a null
// name drops its part.
void ReportFailure(const char* call, const char* name, const Failure& failure) {
  std::string line = std::string("D3DX: ") + call;
  if (name) line += std::string(": ") + name;
  line += ": " + failure.message + "\n";
  OutputDebugStringA(line.c_str());
}

// Returns the error as well as reporting it, so a catch handler can be a single return.
HRESULT OutOfMemory(const char* call) {
  Failure failure;
  Fail(&failure, E_OUTOFMEMORY, "out of memory");
  ReportFailure(call, nullptr, failure);
  return E_OUTOFMEMORY;
}

}  // namespace winlin::image
