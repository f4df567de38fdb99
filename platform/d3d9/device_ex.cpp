// The IDirect3DDevice9Ex additions: presentation with flags and the
// device's state checks, frame latency and thread priority, the Ex
// creation calls, ResetEx, and ComposeRects on one-bit surfaces.
#include <chrono>
#include <thread>

#include "d3d9/device.h"

namespace winlin::d3d9 {
namespace {

// The usages a render target or plain surface of an Ex device may add:
// content protection and text.
constexpr DWORD kExSurfaceUsages = D3DUSAGE_RESTRICTED_CONTENT | D3DUSAGE_RESTRICT_SHARED_RESOURCE_DRIVER |
                                   D3DUSAGE_RESTRICT_SHARED_RESOURCE | D3DUSAGE_NONSECURE | D3DUSAGE_TEXTAPI;

}  // namespace

// The kernel pointers are never read, so null rows or columns pass as long as both sizes are from
// 1 up to their maximum.
HRESULT Device::SetConvolutionMonoKernel(UINT width, UINT height, float* rows, float* columns) {
  // Kept for a filter the device does not offer (no D3DPTFILTERCAPS_CONVOLUTIONMONO);
  // only the sizes are checked.
  if (width == 0 || height == 0 || width > D3DCONVOLUTIONMONO_MAXWIDTH || height > D3DCONVOLUTIONMONO_MAXHEIGHT)
    return D3DERR_INVALIDCALL;
  (void)rows;
  (void)columns;
  return D3D_OK;
}

// Works in two passes: the first checks every rectangle the call uses, the second combines pixels
// one at a time. A refused call therefore leaves the destination untouched, and nothing after the
// wait can fail.
HRESULT Device::ComposeRects(IDirect3DSurface9* source, IDirect3DSurface9* dest, IDirect3DVertexBuffer9* sourceRects,
                             UINT count, IDirect3DVertexBuffer9* destRects, D3DCOMPOSERECTSOP operation, int offsetX,
                             int offsetY) {
  auto* src = dynamic_cast<Surface*>(source);
  auto* dst = dynamic_cast<Surface*>(dest);
  auto* srcBuffer = dynamic_cast<VertexBuffer*>(sourceRects);
  auto* dstBuffer = dynamic_cast<VertexBuffer*>(destRects);
  if (!src || !dst || !srcBuffer || !dstBuffer || src == dst) return D3DERR_INVALIDCALL;
  if (src->desc().Format != D3DFMT_A1 || dst->desc().Format != D3DFMT_A1) return D3DERR_INVALIDCALL;
  if (operation < D3DCOMPOSERECTS_COPY || operation > D3DCOMPOSERECTS_NEG) return D3DERR_INVALIDCALL;
  // The count is bounded before it is multiplied. A destination entry takes 8 bytes, so a count of
  // 100 needs a buffer of at least 800 bytes.
  if (count > D3DCOMPOSERECTS_MAXNUMRECTS || size_t(count) * sizeof(D3DCOMPOSERECTDESTINATION) > dstBuffer->desc().Size)
    return D3DERR_INVALIDCALL;
  if (src->locked() || dst->locked()) return D3DERR_INVALIDCALL;
  // Only whole descriptors count. At 8 bytes each, a 20-byte buffer holds two, so a SrcRectIndex
  // of 2 is refused below.
  const size_t sourceCount = srcBuffer->desc().Size / sizeof(D3DCOMPOSERECTDESC);
  const auto* rects = reinterpret_cast<const D3DCOMPOSERECTDESC*>(srcBuffer->data());
  const auto* places = reinterpret_cast<const D3DCOMPOSERECTDESTINATION*>(dstBuffer->data());
  const SurfaceMemory& from = *src->memory();
  SurfaceMemory& to = *dst->memory();
  // Every rectangle is checked before any is drawn.
  for (UINT i = 0; i < count; ++i) {
    if (places[i].SrcRectIndex >= sourceCount) return D3DERR_INVALIDCALL;
    const D3DCOMPOSERECTDESC& r = rects[places[i].SrcRectIndex];
    // The descriptor fields are 16 bits wide; summing them as 32-bit values keeps X + Width from
    // wrapping past the edge test.
    if (uint32_t(r.X) + r.Width > from.width || uint32_t(r.Y) + r.Height > from.height) return D3DERR_INVALIDCALL;
  }
  WaitForMemory(nullptr);
  to.MarkChanged();
  for (UINT i = 0; i < count; ++i) {
    const D3DCOMPOSERECTDESC& r = rects[places[i].SrcRectIndex];
    // 64-bit sums cannot overflow whatever offset the caller gives. With X = 10 and offsetX = -15,
    // x0 is -5: the rectangle's first five columns are skipped and its sixth lands in column 0.
    const int64_t x0 = int64_t(places[i].X) + offsetX, y0 = int64_t(places[i].Y) + offsetY;
    // What falls outside the destination is left out.
    for (uint32_t y = 0; y < r.Height; ++y) {
      const int64_t ty = y0 + y;
      if (ty < 0 || ty >= int64_t(to.height)) continue;
      for (uint32_t x = 0; x < r.Width; ++x) {
        const int64_t tx = x0 + x;
        if (tx < 0 || tx >= int64_t(to.width)) continue;
        const bool s = A1Pixel(from, r.X + x, r.Y + y);
        // The destination is read back for each pixel, so where two rectangles overlap, the later
        // one combines with the result of the earlier one.
        const bool d = A1Pixel(to, uint32_t(tx), uint32_t(ty));
        // D3DCOMPOSERECTS_COPY has no case of its own: it falls to the default and keeps this
        // value.
        bool out = s;
        switch (operation) {
          case D3DCOMPOSERECTS_OR: out = s || d; break;
          case D3DCOMPOSERECTS_AND: out = s && d; break;
          case D3DCOMPOSERECTS_NEG: out = !s; break;
          default: break;
        }
        SetA1Pixel(to, uint32_t(tx), uint32_t(ty), out);
      }
    }
  }
  return D3D_OK;
}

HRESULT Device::PresentEx(CONST RECT* source, CONST RECT* dest, HWND window, CONST RGNDATA*, DWORD flags) {
  if (inScene_) return D3DERR_INVALIDCALL;
  // D3DPRESENT_DONOTWAIT never applies: a present never waits for a busy
  // queue. D3DPRESENT_FORCEIMMEDIATE skips the wait for the refresh.
  if (flags & D3DPRESENT_FORCEIMMEDIATE) {
    // PresentFrame takes no flags, so the immediate interval is passed through present_ for the
    // length of this one call.
    const UINT interval = present_.PresentationInterval;
    present_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    HRESULT hr = PresentFrame(source, dest, window);
    // Restored whether or not the present succeeded; otherwise one forced present would change the
    // pacing of all later ones.
    present_.PresentationInterval = interval;
    return hr;
  }
  return PresentFrame(source, dest, window);
}

HRESULT Device::GetGPUThreadPriority(INT* priority) {
  if (!priority) return D3DERR_INVALIDCALL;
  *priority = gpuThreadPriority_;
  return D3D_OK;
}

// Both ends of the range, -7 and 7, are accepted. A refused value leaves the earlier priority in
// place.
HRESULT Device::SetGPUThreadPriority(INT priority) {
  if (priority < -7 || priority > 7) return D3DERR_INVALIDCALL;
  gpuThreadPriority_ = priority;
  return D3D_OK;
}

HRESULT Device::WaitForVBlank(UINT swapChain) {
  // Index 0 is the device's own chain and the additional ones follow it. With two additional
  // chains, 0 to 2 are valid, hence the comparison with > and not >=.
  if (swapChain > additionalChains_.size()) return D3DERR_INVALIDCALL;
  // The display's refreshes are counted from the clock's epoch.
  const int64_t period = 1000000000LL / std::max(1u, d3d_->display(adapter_).refreshRate);
  const int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  // Sleeps to the next multiple of the period. At 60 Hz the period is 16,666,666 ns; if now is
  // 40,000,000, the remainder is 6,666,668 and the sleep 9,999,998 ns. Exactly on a multiple it
  // sleeps one full period, never zero. A reported rate of 0 is raised to 1 above, which avoids a
  // division by zero.
  std::this_thread::sleep_for(std::chrono::nanoseconds(period - now % period));
  return D3D_OK;
}

HRESULT Device::CheckResourceResidency(IDirect3DResource9** resources, UINT32 count) {
  // A null array is accepted only together with a count of 0.
  if (count > 65535 || (count && !resources)) return D3DERR_INVALIDCALL;
  for (UINT32 i = 0; i < count; ++i)
    if (!resources[i]) return D3DERR_INVALIDCALL;
  return D3D_OK;  // everything lives in the memory the device draws from
}

// The default is stored as its real value, so after setting 0 GetMaximumFrameLatency reports 3.
HRESULT Device::SetMaximumFrameLatency(UINT latency) {
  if (latency > 16) return D3DERR_INVALIDCALL;
  maximumFrameLatency_ = latency == 0 ? 3 : latency;  // 0: the default
  return D3D_OK;
}

HRESULT Device::GetMaximumFrameLatency(UINT* latency) {
  if (!latency) return D3DERR_INVALIDCALL;
  *latency = maximumFrameLatency_;
  return D3D_OK;
}

HRESULT Device::CheckDeviceState(HWND) {
  // Runs before the two flags are read. A needed reset takes precedence over a lost screen.
  UpdateLoss();
  if (needsReset_) return D3DERR_DEVICELOST;
  // S_PRESENT_OCCLUDED is a success code: a caller testing with FAILED does not see it.
  return screenLost_ ? S_PRESENT_OCCLUDED : D3D_OK;
}

HRESULT Device::CreateRenderTargetEx(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared,
                                     DWORD usage) {
  // Cleared before the usage check, because CreateRenderTarget clears the pointer only once it is
  // reached.
  if (surface) *surface = nullptr;
  // The usage is only tested here; CreateRenderTarget has no parameter for it and sets
  // D3DUSAGE_RENDERTARGET itself.
  if (usage & ~kExSurfaceUsages) return D3DERR_INVALIDCALL;
  return CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, shared);
}

HRESULT Device::CreateOffscreenPlainSurfaceEx(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* shared, DWORD usage) {
  if (surface) *surface = nullptr;
  if (usage & ~kExSurfaceUsages) return D3DERR_INVALIDCALL;
  return CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
}

HRESULT Device::CreateDepthStencilSurfaceEx(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                            IDirect3DSurface9** surface, HANDLE* shared, DWORD usage) {
  if (surface) *surface = nullptr;
  // The one usage allowed is the one CreateDepthStencilSurface sets anyway, so passing it or 0
  // gives the same surface.
  if (usage & ~DWORD(D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  return CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface, shared);
}

HRESULT Device::ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* fullscreenMode) {
  if (!parameters) return D3DERR_INVALIDCALL;
  // A windowed reset must come without a mode, a fullscreen one with a mode that agrees with the
  // parameters. The null test stands before the dereference and has to stay there.
  if (parameters->Windowed ? fullscreenMode != nullptr
                           : !fullscreenMode || !FullscreenModeMatches(*fullscreenMode, *parameters))
    return D3DERR_INVALIDCALL;
  return Reset(parameters);
}

HRESULT Device::GetDisplayModeEx(UINT swapChain, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) {
  // The caller must fill in Size beforehand. Both outputs are optional, and on any failure neither
  // is written.
  if (mode && mode->Size != sizeof(D3DDISPLAYMODEEX)) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE plain;
  HRESULT hr = GetDisplayMode(swapChain, &plain);
  if (FAILED(hr)) return hr;
  if (mode) *mode = {sizeof(D3DDISPLAYMODEEX), plain.Width, plain.Height, plain.RefreshRate, plain.Format,
                     D3DSCANLINEORDERING_PROGRESSIVE};
  if (rotation) *rotation = D3DDISPLAYROTATION_IDENTITY;
  return D3D_OK;
}

}  // namespace winlin::d3d9
