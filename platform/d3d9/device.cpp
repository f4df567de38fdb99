// The device itself: reference counts, presentation, device loss and
// reset, the cursor.
#include "d3d9/device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "d3d9/display.h"
#include "d3d9/multisample.h"
#include "d3d9/raster/texel.h"
#include "d3d9/testing.h"
#include "win32/kernel/log.h"
#include "win32/user/present.h"

namespace winlin::d3d9 {

// Each call must be matched by a ReleaseDevice with the same blocksReset value. A mismatch would
// leave the count of reset blockers wrong, and Reset decides by that count.
void AcquireDevice(Device* device, bool blocksReset) { device->AcquireByChild(blocksReset); }
void ReleaseDevice(Device* device, bool blocksReset) { device->ReleaseByChild(blocksReset); }
IDirect3DDevice9* DeviceInterface(Device* device) { return device; }

namespace {

// Taken from the steady clock, which never runs backwards, so differences between two readings can
// pace frames and drive the scan line.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Sets up the fixed properties but makes no buffers, so Initialize has to succeed before the
// device can draw or present. A reference device gets a single raster thread; other types get what
// RasterThreadCount returns.
Device::Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags, bool ex)
    : d3d_(d3d),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      ex_(ex),
      softwareVertexProcessing_((behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0),
      raster_(type == D3DDEVTYPE_REF ? 1 : RasterThreadCount()) {
  // Keeps the Direct3D object alive for as long as the device, which calls it for validation and
  // display data. The destructor gives this reference back as its last step.
  d3d_->AddRef();
  FillDeviceCaps(adapter, type, &caps_);
  // The ramp starts as identity: times 257 spreads 0..255 over the whole 16-bit range, so 128
  // becomes 32896 (0x8080) and 255 becomes 65535. The high byte is then the index itself, which is
  // what IdentityRamp tests for.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 257);
}

Device::~Device() {
  // Queued draws may still read or write the surfaces that are let go below, so the queue is
  // emptied before anything else.
  raster_.Flush();
  if (recording_) {
    recording_->Release();
    recording_ = nullptr;
  }
  // The bindings are dropped before the device lets go of its own buffers, declarations and swap
  // chain.
  state_ = DeviceState();
  for (auto& rt : renderTargets_) rt = BoundRef<Surface>();
  depthStencil_ = BoundRef<Surface>();
  if (backBuffer_) backBuffer_->Unbind();
  if (autoDepth_) autoDepth_->Unbind();
  if (swapChain_) swapChain_->Unbind();
  for (auto& [fvf, declaration] : fvfDeclarations_) declaration->Unbind();
  d3d_->Release();
}

// The order matters: ResetState binds the back buffer and depth buffer and sizes the viewport from
// present_, all of which CreateSwapChainBuffers fills. On failure, whatever was already made stays
// in the members for the destructor to unbind.
HRESULT Device::Initialize(const D3DPRESENT_PARAMETERS& parameters) {
  swapChain_ = new (std::nothrow) SwapChain(this);
  if (!swapChain_) return E_OUTOFMEMORY;
  HRESULT hr = CreateSwapChainBuffers(parameters);
  if (FAILED(hr)) return hr;
  ResetState();
  if (!parameters.Windowed) CoverDisplay(parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow_, adapter_);
  return D3D_OK;
}

// Shared by Initialize and Reset. All sample planes are allocated before any member changes, so
// running out of video memory leaves the previous buffers and present_ as they were. The new
// parameters are recorded in present_ only once every buffer exists.
HRESULT Device::CreateSwapChainBuffers(const D3DPRESENT_PARAMETERS& pp) {
  D3DSURFACE_DESC desc{pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       pp.MultiSampleType, pp.MultiSampleQuality, pp.BackBufferWidth, pp.BackBufferHeight};
  std::vector<MemoryPtr> color = AllocateSamplePlanes(desc);
  if (color.empty()) return D3DERR_OUTOFVIDEOMEMORY;
  // The depth buffer has the back buffer's samples.
  D3DSURFACE_DESC depthDesc{pp.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                            pp.MultiSampleType, pp.MultiSampleQuality, pp.BackBufferWidth, pp.BackBufferHeight};
  std::vector<MemoryPtr> depth;
  if (pp.EnableAutoDepthStencil) {
    depth = AllocateSamplePlanes(depthDesc);
    if (depth.empty()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  // On a reset the Surface object stays and merely receives new memory, so its address does not
  // change. The depth surface below is instead replaced by a new object.
  if (backBuffer_) {
    backBuffer_->Replace(desc, std::move(color));
  } else {
    backBuffer_ = new (std::nothrow) Surface(this, true, desc, std::move(color), lockable);
    if (!backBuffer_) return E_OUTOFMEMORY;
  }
  // The old depth surface goes even when the new parameters ask for none. A null autoDepth_ then
  // tells ResetState to start with depth testing off.
  if (autoDepth_) {
    autoDepth_->Unbind();
    autoDepth_ = nullptr;
  }
  if (!depth.empty()) {
    bool lockableDepth = pp.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE ||
                         pp.AutoDepthStencilFormat == D3DFMT_D32F_LOCKABLE;
    autoDepth_ = new (std::nothrow) Surface(this, true, depthDesc, std::move(depth), lockableDepth);
    if (!autoDepth_) return E_OUTOFMEMORY;
  }
  present_ = pp;
  return D3D_OK;
}

// Puts the device in its starting state, with the back buffer as render target 0 and the other
// targets empty. It reads backBuffer_, autoDepth_ and present_, so it must run after
// CreateSwapChainBuffers.
void Device::ResetState() {
  state_ = DeviceState();
  for (auto& rt : renderTargets_) rt = BoundRef<Surface>();
  renderTargets_[0] = BoundRef<Surface>(backBuffer_);
  depthStencil_ = BoundRef<Surface>(autoDepth_);
  // The default for depth testing depends on whether the device was given an automatic depth
  // buffer.
  state_.renderStates[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
  state_.viewport = {0, 0, present_.BackBufferWidth, present_.BackBufferHeight, 0.0f, 1.0f};
  state_.scissor = {0, 0, LONG(present_.BackBufferWidth), LONG(present_.BackBufferHeight)};
  psConstantsUsed_ = 0;
  inScene_ = false;
  cursorVisible_ = false;
  Dirty();
  constantsDirty_ = true;
}

HRESULT Device::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // The class implements the Ex interface in every case, but a device not created as Ex must not
  // admit to it, so that identifier is matched only when ex_ is set.
  if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9 || (ex_ && riid == IID_IDirect3DDevice9Ex)) {
    AddRef();
    *out = static_cast<IDirect3DDevice9Ex*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

// The compare-and-exchange loop lowers the count only while it is above zero, so it cannot wrap
// around. The thread that takes it from 1 to 0 deletes the device; a Release that arrives while
// the destructor runs finds 0 and does not delete a second time.
ULONG Device::Release() {
  ULONG current = refs_.load();
  do {
    if (current == 0) return 0;
  } while (!refs_.compare_exchange_weak(current, current - 1));
  ULONG now = current - 1;
  if (now == 0) delete this;
  return now;
}

// Every child holds a reference that keeps the device alive. Those that also block a reset are
// counted separately, and Reset refuses while that count is above zero on a device that is not Ex.
void Device::AcquireByChild(bool blocksReset) {
  if (blocksReset) ++resetBlockers_;
  AddRef();
}

void Device::ReleaseByChild(bool blocksReset) {
  // The blocker count has to be lowered first, because Release may delete this object.
  if (blocksReset) --resetBlockers_;
  Release();
}

// Queued draws may write the memory or read it as a texture, so anything the
// program is about to read or change waits for the whole queue.
void Device::WaitForMemory(const SurfaceMemory*) {
  if (!raster_.empty()) raster_.Flush();
}

// ---------------------------------------------------------------------------
// Loss, reset, presentation
// ---------------------------------------------------------------------------

void Device::UpdateLoss() {
  HWND window = present_.hDeviceWindow ? present_.hDeviceWindow : focusWindow_;
  bool minimized = !present_.Windowed && WindowMinimized(window);
  // screenLost_ follows the present situation, while needsReset_ latches. When a full-screen
  // window is minimized both become true; when it is restored screenLost_ clears but needsReset_
  // stays, so TestCooperativeLevel moves from D3DERR_DEVICELOST to D3DERR_DEVICENOTRESET until a
  // Reset succeeds.
  screenLost_ = forcedLoss_ || minimized;
  // An Ex device's window is only occluded: nothing is lost.
  if (screenLost_ && !needsReset_ && !ex_) {
    WINLIN_TRACE("d3d9", "device %p lost", static_cast<void*>(this));
    needsReset_ = true;
  }
}

HRESULT Device::TestCooperativeLevel() {
  if (ex_) return D3D_OK;
  UpdateLoss();
  // Loss is tested before the pending reset because both flags are set while the screen is gone,
  // and a Reset would be refused at that point.
  if (screenLost_) return D3DERR_DEVICELOST;
  if (needsReset_) return D3DERR_DEVICENOTRESET;
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  // The loss state is brought up to date here, so a program may call Reset without first asking
  // TestCooperativeLevel.
  UpdateLoss();
  if (screenLost_ && !ex_) return D3DERR_DEVICELOST;
  // Draws still in the queue may use the buffers that are about to be replaced.
  raster_.Flush();
  if (recording_) {
    recording_->Release();
    recording_ = nullptr;
  }
  // The program must have released every default-pool resource and state
  // block (an Ex device keeps them).
  if (resetBlockers_ > 0 && !ex_) {
    WINLIN_TRACE("d3d9", "Reset refused: %d default-pool objects still held", int(resetBlockers_));
    // A refused Reset leaves the device unusable for presenting: PresentFrame answers
    // D3DERR_DEVICELOST until a later Reset goes through.
    needsReset_ = true;
    return D3DERR_INVALIDCALL;
  }
  // Validation works on a copy that may be adjusted. It is written back before the result is
  // checked, so the caller sees the adjusted values after a failure too.
  D3DPRESENT_PARAMETERS pp = *parameters;
  HRESULT hr = d3d_->ValidatePresentParameters(adapter_, type_, focusWindow_, &pp);
  *parameters = pp;
  if (FAILED(hr)) {
    needsReset_ = true;
    return hr;
  }
  // Nothing may stay bound to the old buffers while they are replaced. If creating the new ones
  // fails, the device is left without a render target and with needsReset_ set.
  state_ = DeviceState();
  for (auto& rt : renderTargets_) rt = BoundRef<Surface>();
  depthStencil_ = BoundRef<Surface>();
  hr = CreateSwapChainBuffers(pp);
  if (FAILED(hr)) {
    needsReset_ = true;
    return hr;
  }
  ResetState();
  // Cleared only after the buffers and the state are both in place, which lets presentation
  // resume.
  needsReset_ = false;
  if (!pp.Windowed) CoverDisplay(pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow_, adapter_);
  WINLIN_TRACE("d3d9", "Reset(%ux%u %s, %s)", pp.BackBufferWidth, pp.BackBufferHeight,
               FormatName(pp.BackBufferFormat), pp.Windowed ? "windowed" : "fullscreen");
  return D3D_OK;
}

std::vector<uint32_t> Device::SurfacePixels(const Surface& surface, UINT* width, UINT* height) {
  // A multisampled back buffer shows its samples resolved.
  // (its first sample when memory for the resolve is short).
  MemoryPtr resolved = surface.multisampled() ? ResolveSamples(surface.samples()) : surface.memory();
  // From here on, whichever memory was chosen is turned into rows of 32-bit pixels without
  // padding, with red in bits 16 to 23, blue in the lowest byte and alpha forced to 255.
  if (!resolved) resolved = surface.memory();
  const SurfaceMemory& m = *resolved;
  *width = m.width;
  *height = m.height;
  std::vector<uint32_t> pixels(size_t(m.width) * m.height);
  // These two formats already have the packed layout, so whole rows are copied and only the top
  // byte is overwritten. X8R8G8B8 keeps no meaningful value there.
  if (m.format == D3DFMT_X8R8G8B8 || m.format == D3DFMT_A8R8G8B8) {
    for (UINT y = 0; y < m.height; ++y) {
      std::memcpy(&pixels[size_t(y) * m.width], m.Row(y), size_t(m.width) * 4);
      for (UINT x = 0; x < m.width; ++x) pixels[size_t(y) * m.width + x] |= 0xff000000u;
    }
    return pixels;
  }
  // Other formats go through a per-pixel loader to floats and back. If there is no loader for the
  // format, the initial values remain and the image comes out opaque black.
  LoadPixelFn load = PixelLoader(m.format);
  for (UINT y = 0; y < m.height; ++y) {
    for (UINT x = 0; x < m.width; ++x) {
      float rgba[4] = {0, 0, 0, 1};
      if (load) load(m.Row(y) + size_t(x) * m.info->bytes, rgba);
      rgba[3] = 1.0f;
      pixels[size_t(y) * m.width + x] = PackArgb(rgba);
    }
  }
  return pixels;
}

// Blends the cursor into a copy of the frame, never into the back buffer. The pixels must hold
// width times height entries. Parts of the cursor outside the frame are skipped pixel by pixel, so
// it may hang over any edge.
void Device::DrawCursor(std::vector<uint32_t>& pixels, UINT width, UINT height) {
  if (!cursorVisible_ || cursorPixels_.empty()) return;
  // The hot spot, not the corner, lies on the cursor position: at (10, 5) with hot spot (3, 2) the
  // image starts at (7, 3). The signed conversion lets the start become negative near the left and
  // top edges.
  int left = cursorX_ - int(cursorHotX_), top = cursorY_ - int(cursorHotY_);
  for (UINT y = 0; y < cursorHeight_; ++y) {
    int py = top + int(y);
    if (py < 0 || py >= int(height)) continue;
    for (UINT x = 0; x < cursorWidth_; ++x) {
      int px = left + int(x);
      if (px < 0 || px >= int(width)) continue;
      uint32_t c = cursorPixels_[size_t(y) * cursorWidth_ + x];
      uint32_t a = c >> 24;
      if (a == 0) continue;
      uint32_t& d = pixels[size_t(py) * width + size_t(px)];
      if (a == 255) {
        d = c | 0xff000000u;
        continue;
      }
      uint32_t out = 0xff000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (c >> shift) & 255, dc = (d >> shift) & 255;
        // Blends with unpremultiplied alpha, and adding 127 rounds to the nearest value. With
        // source 200, destination 100 and alpha 128 this is (25600 + 12700 + 127) / 255 = 150.
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
      }
      d = out;
    }
  }
}

namespace {

// Compares high bytes only, since ShowFrame uses nothing else of the ramp. An entry of 0x80FF at
// index 128 therefore still counts as identity.
bool IdentityRamp(const D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i)
    if ((ramp.red[i] >> 8) != i || (ramp.green[i] >> 8) != i || (ramp.blue[i] >> 8) != i) return false;
  return true;
}

// Shows a frame in a window: through the gamma ramp in full screen, the
// source rectangle over the destination one when there are rectangles.
HRESULT ShowFrame(const std::vector<uint32_t>& pixels, UINT width, UINT height, const D3DPRESENT_PARAMETERS& pp,
                  const D3DGAMMARAMP& gamma, CONST RECT* source, CONST RECT* dest, HWND target) {
  std::vector<uint32_t> shown;
  // Points at the caller's pixels unless a corrected copy is needed. The original is left without
  // gamma, and that is what the callers keep as their front buffer.
  const std::vector<uint32_t>* out = &pixels;
  if (!pp.Windowed && !IdentityRamp(gamma)) {
    shown = pixels;
    for (uint32_t& p : shown)
      p = 0xff000000u | uint32_t(gamma.red[(p >> 16) & 255] >> 8) << 16 |
          uint32_t(gamma.green[(p >> 8) & 255] >> 8) << 8 | uint32_t(gamma.blue[p & 255] >> 8);
    out = &shown;
  }
  // If the client size cannot be had, the rectangles are passed over and the whole frame is shown
  // by the other branch.
  UINT clientWidth = 0, clientHeight = 0;
  if ((source || dest) && WindowClientSize(target, &clientWidth, &clientHeight)) {
    // The rest of the client area stays as it was.
    RECT from = source ? *source : RECT{0, 0, LONG(width), LONG(height)};
    RECT to = dest ? *dest : RECT{0, 0, LONG(clientWidth), LONG(clientHeight)};
    // The source must lie inside the frame because it is used to index the pixels. The destination
    // only has to be non-empty; it may reach beyond the client area, since the loops below clip
    // it.
    if (from.left < 0 || from.top < 0 || from.right > LONG(width) || from.bottom > LONG(height) ||
        from.left >= from.right || from.top >= from.bottom || to.left >= to.right || to.top >= to.bottom)
      return D3DERR_INVALIDCALL;
    // The current window contents are the starting image, so that pixels outside the destination
    // survive. If they cannot be read, or the window changed size in between, the surroundings
    // start as zero.
    std::vector<uint32_t> client;
    int shownWidth = 0, shownHeight = 0;
    if (!winlin::ReadWindowClient(target, &client, &shownWidth, &shownHeight) || UINT(shownWidth) != clientWidth ||
        UINT(shownHeight) != clientHeight)
      client.assign(size_t(clientWidth) * clientHeight, 0);
    // Picks the nearest source pixel for each destination pixel. Positions are measured from the
    // unclipped rectangle, so clipping does not change the scale: with a source of 0..100 and a
    // destination of -50..150, client column 0 reads source column 50 * 100 / 200 = 25.
    for (LONG y = std::max<LONG>(0, to.top); y < std::min(LONG(clientHeight), to.bottom); ++y) {
      LONG sy = from.top + (y - to.top) * (from.bottom - from.top) / (to.bottom - to.top);
      for (LONG x = std::max<LONG>(0, to.left); x < std::min(LONG(clientWidth), to.right); ++x) {
        LONG sx = from.left + (x - to.left) * (from.right - from.left) / (to.right - to.left);
        client[size_t(y) * clientWidth + size_t(x)] = (*out)[size_t(sy) * width + size_t(sx)] | 0xff000000u;
      }
    }
    PresentToWindow(target, client.data(), clientWidth, clientHeight, clientWidth * 4, false);
  } else {
    PresentToWindow(target, out->data(), width, height, width * 4, !pp.Windowed);
  }
  return D3D_OK;
}

}  // namespace

HRESULT Device::PresentFrame(CONST RECT* source, CONST RECT* dest, HWND window) {
  // Rectangles need a copying swap effect.
  if ((source || dest) && present_.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  UpdateLoss();
  // This tests the latched flag, so presenting keeps failing after the window is back until Reset
  // succeeds.
  if (needsReset_) return D3DERR_DEVICELOST;
  // S_PRESENT_OCCLUDED is a success code: the caller sees no failure, yet no frame is shown and
  // the front buffer keeps the previous one.
  if (ex_ && screenLost_) return S_PRESENT_OCCLUDED;
  // The back buffer is complete only when every queued draw has run.
  raster_.Flush();
  UINT width, height;
  std::vector<uint32_t> pixels = SurfacePixels(*backBuffer_, &width, &height);
  // The cursor goes into the copied pixels, so the back buffer stays clean for further drawing
  // while the kept front buffer includes the cursor.
  DrawCursor(pixels, width, height);
  HWND target = window ? window : (present_.hDeviceWindow ? present_.hDeviceWindow : focusWindow_);
  HRESULT hr = ShowFrame(pixels, width, height, present_, gamma_, source, dest, target);
  if (FAILED(hr)) return hr;
  frontBuffer_ = std::move(pixels);
  frontWidth_ = width;
  frontHeight_ = height;

  // Intervals DEFAULT and ONE wait for the display's next refresh.
  if (present_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
    UINT hz = std::max(1u, d3d_->display(adapter_).refreshRate);
    int64_t period = 1000000000LL / hz;
    int64_t now = NowNs();
    // At 60 Hz the period is 16666666 ns: a frame 5 ms after the last one sleeps about 11.7 ms.
    // The planned time is stored, not the time of waking, so oversleeping does not add up. A late
    // frame stores now, so no burst of frames follows to catch up. A zero lastPresentNs_ means
    // there was no earlier frame to wait for.
    int64_t next = lastPresentNs_ + period;
    if (lastPresentNs_ && now < next) std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
    lastPresentNs_ = std::max(now, next);
  }
  return D3D_OK;
}

HRESULT Device::Present(CONST RECT* source, CONST RECT* dest, HWND window, CONST RGNDATA*) {
  // A frame cannot be presented while a scene is still open.
  if (inScene_) return D3DERR_INVALIDCALL;
  return PresentFrame(source, dest, window);
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Chain 0 is the device's own; chain n above 0 is entry n - 1 of the additional chains, which
  // answers for itself.
  if (swapChain > 0 && swapChain <= additionalChains_.size())
    return additionalChains_[swapChain - 1]->GetBackBuffer(index, type, surface);
  // The device keeps a single back buffer, so each index below BackBufferCount yields the same
  // surface. The caller receives a reference it must release.
  if (swapChain != 0 || index >= present_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  *surface = backBuffer_;
  backBuffer_->AddRef();
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) {
  if (swapChain > additionalChains_.size() || !status) return D3DERR_INVALIDCALL;
  // The scan line of a display refreshing at its rate from the clock's
  // epoch: its rows, then a blank of kBlankRows in which ScanLine reads 0.
  constexpr uint64_t kBlankRows = 45;
  // With 1080 rows at 60 Hz there are 1125 lines in a period of 16666666 ns. Halfway through, the
  // line is 562; at 16000000 ns it reaches 1080, so the blank has begun. Taking the remainder
  // before multiplying keeps the product small, and both max calls guard against a display that
  // reports zero.
  const DisplayInfo& d = d3d_->display(adapter_);
  const uint64_t period = 1000000000ull / std::max(1u, d.refreshRate);
  const uint64_t rows = std::max(1u, d.height) + kBlankRows;
  const uint64_t line = uint64_t(NowNs()) % period * rows / period;
  status->InVBlank = line >= d.height;
  status->ScanLine = status->InVBlank ? 0 : UINT(line);
  return D3D_OK;
}

// Checks the precondition, a lockable back buffer, and stores nothing. Switching the mode off
// succeeds in every case.
HRESULT Device::SetDialogBoxMode(BOOL enable) {
  if (enable && !(present_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// The ramp is only stored here; ShowFrame applies it at the next full-screen presentation. There
// is no result to return, so a null ramp or another chain is silently ignored.
void Device::SetGammaRamp(UINT swapChain, DWORD, CONST D3DGAMMARAMP* ramp) {
  if (swapChain == 0 && ramp) gamma_ = *ramp;
}

void Device::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  if (swapChain == 0 && ramp) *ramp = gamma_;
}

// Presents a given surface under its own parameters. Unlike PresentFrame it draws no cursor, does
// not wait for a refresh, and falls back to the focus window without looking at pp.hDeviceWindow,
// so a caller wanting that window must pass it. The front image is replaced only on success.
HRESULT Device::PresentSurface(const Surface& back, const D3DPRESENT_PARAMETERS& pp, CONST RECT* source,
                               CONST RECT* dest, HWND window, std::vector<uint32_t>* front) {
  if ((source || dest) && pp.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  UpdateLoss();
  if (needsReset_) return D3DERR_DEVICELOST;
  raster_.Flush();
  UINT width, height;
  std::vector<uint32_t> pixels = SurfacePixels(back, &width, &height);
  HWND target = window ? window : focusWindow_;
  HRESULT hr = ShowFrame(pixels, width, height, pp, gamma_, source, dest, target);
  if (SUCCEEDED(hr)) *front = std::move(pixels);
  return hr;
}

// Additional swap chains: windowed, each with its own back buffer, shown in
// its own window (or the one Present names).
HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) {
  if (!swapChain) return D3DERR_INVALIDCALL;
  *swapChain = nullptr;
  if (!parameters || !parameters->Windowed) return D3DERR_INVALIDCALL;
  // Works on a copy that reaches the caller only when the chain has been created, so a failure
  // leaves the caller's parameters unchanged.
  D3DPRESENT_PARAMETERS pp = *parameters;
  HRESULT hr = d3d_->ValidatePresentParameters(adapter_, type_, focusWindow_, &pp);
  if (FAILED(hr)) return hr;
  if (pp.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;  // a chain has no depth buffer of its own
  D3DSURFACE_DESC desc{pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       pp.MultiSampleType, pp.MultiSampleQuality, pp.BackBufferWidth, pp.BackBufferHeight};
  std::vector<MemoryPtr> color = AllocateSamplePlanes(desc);
  if (color.empty()) return D3DERR_OUTOFVIDEOMEMORY;
  auto* back = new (std::nothrow)
      Surface(this, true, desc, std::move(color), (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  if (!back) return E_OUTOFMEMORY;
  auto* chain = new (std::nothrow) SwapChain(this, pp, back);
  if (!chain) {
    // Until a chain exists nothing else will let go of the new back buffer, so it has to be done
    // here.
    back->Unbind();
    return E_OUTOFMEMORY;
  }
  // The list adds no reference of its own at this point, so a chain must be taken out through
  // ForgetSwapChain before it goes away.
  additionalChains_.push_back(chain);
  *parameters = pp;
  *swapChain = chain;
  return D3D_OK;
}

// Removing a chain moves the later ones down by one index: after chain 1 of three is forgotten,
// the former chain 2 answers to index 1. A chain that is not in the list changes nothing.
void Device::ForgetSwapChain(SwapChain* chain) {
  additionalChains_.erase(std::remove(additionalChains_.begin(), additionalChains_.end(), chain),
                          additionalChains_.end());
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  if (!swapChain) return D3DERR_INVALIDCALL;
  *swapChain = nullptr;
  // Index 0 is the device's own chain, so the highest valid index equals the number of additional
  // chains.
  if (index > additionalChains_.size()) return D3DERR_INVALIDCALL;
  *swapChain = index == 0 ? swapChain_ : additionalChains_[index - 1];
  (*swapChain)->AddRef();
  return D3D_OK;
}

UINT Device::GetNumberOfSwapChains() { return UINT(1 + additionalChains_.size()); }

// ---------------------------------------------------------------------------
// The device's own information
// ---------------------------------------------------------------------------

UINT Device::GetAvailableTextureMem() { return 1024u * 1024u * 1024u; }

HRESULT Device::EvictManagedResources() { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  *d3d = d3d_;
  d3d_->AddRef();
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain > additionalChains_.size() || !mode) return D3DERR_INVALIDCALL;
  // Additional chains are windowed: they show on the desktop's mode.
  if (swapChain > 0 || present_.Windowed) return d3d_->GetAdapterDisplayMode(adapter_, mode);
  // In full screen the mode is derived from the presentation parameters. A display format has no
  // alpha, so the alpha formats are reported as their X counterparts, and a requested rate of 0
  // gives the display's own rate.
  const DisplayInfo& d = d3d_->display(adapter_);
  D3DFORMAT format = present_.BackBufferFormat == D3DFMT_A8R8G8B8   ? D3DFMT_X8R8G8B8
                     : present_.BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                   : present_.BackBufferFormat;
  *mode = {present_.BackBufferWidth, present_.BackBufferHeight,
           present_.FullScreen_RefreshRateInHz ? present_.FullScreen_RefreshRateInHz : d.refreshRate, format};
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = {adapter_, type_, focusWindow_, behaviorFlags_};
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// The cursor, drawn over the presented image
// ---------------------------------------------------------------------------

HRESULT Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* bitmap) {
  // The cast yields null both for a null bitmap and for a surface of another implementation, so
  // one test rejects both.
  auto* surface = dynamic_cast<Surface*>(bitmap);
  if (!surface) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& desc = surface->desc();
  if (desc.Format != D3DFMT_A8R8G8B8 || hotX >= desc.Width || hotY >= desc.Height) return D3DERR_INVALIDCALL;
  if (desc.Width > present_.BackBufferWidth || desc.Height > present_.BackBufferHeight) return D3DERR_INVALIDCALL;
  // A queued draw may still be writing this surface, so its pixels are copied only after the queue
  // has run.
  WaitForMemory(surface->memory().get());
  const SurfaceMemory& m = *surface->memory();
  // The device keeps its own copy of the image, so later changes to the bitmap do not show until
  // the properties are set again.
  cursorPixels_.resize(size_t(m.width) * m.height);
  for (UINT y = 0; y < m.height; ++y) std::memcpy(&cursorPixels_[size_t(y) * m.width], m.Row(y), size_t(m.width) * 4);
  cursorWidth_ = m.width;
  cursorHeight_ = m.height;
  cursorHotX_ = hotX;
  cursorHotY_ = hotY;
  return D3D_OK;
}

// Takes effect with the next presented frame. The position is in back-buffer pixels, because
// DrawCursor works on the frame before it is stretched to the window.
void Device::SetCursorPosition(int x, int y, DWORD) {
  cursorX_ = x;
  cursorY_ = y;
}

// Returns the previous visibility. ResetState hides the cursor but leaves its image and position,
// so after a Reset a program only needs to show it again.
BOOL Device::ShowCursor(BOOL show) {
  BOOL was = cursorVisible_;
  cursorVisible_ = show != FALSE;
  return was;
}

// ---------------------------------------------------------------------------
// Testing hooks
// ---------------------------------------------------------------------------

namespace testing {

// Returns false for a null device or one of another implementation, in which case nothing is
// changed.
bool SetScreenLost(IDirect3DDevice9* device, bool lost) {
  auto* ours = dynamic_cast<Device*>(device);
  if (!ours) return false;
  ours->SetScreenLost(lost);
  return true;
}

// Gives 0 when the device is not one of this implementation.
int RasterThreads(IDirect3DDevice9* device) {
  auto* ours = dynamic_cast<Device*>(device);
  return ours ? ours->rasterThreads() : 0;
}

}  // namespace testing

}  // namespace winlin::d3d9
