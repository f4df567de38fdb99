/*
 * Stands in for Direct3D 9 without drawing anything: calls are written to a shared log and
 * answered from scripted results, replaceable check functions or a table of adapters. FakeDirect3D
 * creates devices and devices create surfaces; each creator keeps what it made in a list of
 * unique_ptr, so a test can still inspect an object whose last reference has been released. Calls
 * that are logged are logged before their result is decided, so failures show up too. Queued
 * results are used up one per call, and an empty queue means success.
 */
#include "tests/support/fake_d3d9.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace fake {

namespace {

// Each call consumes one entry. With {D3DERR_DEVICELOST} the first call fails and the later ones
// return S_OK.
HRESULT TakeFront(std::deque<HRESULT>& results) {
  if (results.empty()) return S_OK;
  HRESULT hr = results.front();
  results.pop_front();
  return hr;
}

// Declared separately because GCC does not accept the attribute in this place on a definition. It
// makes the compiler check the arguments against the format, as it does for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Bounded by the buffer: text beyond 255 characters is cut off, and the result is still
  // terminated.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

}  // namespace

// Keeps the order of the calls, not that of the prefixes. A call shorter than a prefix does not
// match it, and an empty prefix matches everything.
std::vector<std::string> CallLog::Filter(std::initializer_list<std::string> prefixes) const {
  std::vector<std::string> result;
  for (const std::string& call : calls)
    for (const std::string& prefix : prefixes)
      if (call.compare(0, prefix.size(), prefix) == 0) {
        result.push_back(call);
        // A call that fits several prefixes is listed once.
        break;
      }
  return result;
}

// Compares whole entries: "device.ShowCursor" does not count "device.ShowCursor(1)". Use Filter
// for calls logged with arguments.
size_t CallLog::Count(const std::string& call) const {
  return (size_t)std::count(calls.begin(), calls.end(), call);
}

// The search includes `from` itself, so looking for the next occurrence means passing the last
// result plus one. A call that is not found gives npos, which is greater than any real index.
size_t CallLog::Find(const std::string& call, size_t from) const {
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i] == call) return i;
  return std::string::npos;
}

// Each entry ends in a newline, the last one too; an empty log gives an empty string.
std::string CallLog::Joined() const {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}

D3DDISPLAYMODE Mode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format) {
  D3DDISPLAYMODE mode;
  mode.Width = width;
  mode.Height = height;
  mode.RefreshRate = refreshRate;
  mode.Format = format;
  return mode;
}

D3DCAPS9 CapableCaps(D3DDEVTYPE type) {
  D3DCAPS9 caps;
  // Whatever is not set below reads as zero, that is, as not supported.
  memset(&caps, 0, sizeof(caps));
  caps.DeviceType = type;
  // Both bits together allow a pure hardware device, the combination behind the flags 0x50 in the
  // window tests.
  caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE |
                               D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                               D3DPRESENT_INTERVAL_FOUR;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
  return caps;
}

// Gives 2 formats x 3 sizes x 2 rates = 12 modes, six per format, grouped by format and then by
// size. Within a format, index 0 is 640x480 at 60 Hz and index 5 is 1024x768 at 75 Hz.
Adapter StandardAdapter() {
  Adapter adapter;
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    for (auto size : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
      for (UINT rate : {60u, 75u}) adapter.modes.push_back(Mode(size.first, size.second, rate, format));
  // The same capabilities for both types; only DeviceType differs.
  adapter.devices.push_back({D3DDEVTYPE_HAL, CapableCaps(D3DDEVTYPE_HAL)});
  adapter.devices.push_back({D3DDEVTYPE_REF, CapableCaps(D3DDEVTYPE_REF)});
  return adapter;
}

// FakeSurface ---------------------------------------------------------------

FakeSurface::FakeSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                         CallLog* log)
    : log(log) {
  memset(&desc, 0, sizeof(desc));
  desc.Format = format;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.Width = width;
  desc.Height = height;
  // One 32-bit value per pixel whatever the format, matching the pitch in LockRect. The non-zero
  // filler makes pixels that nobody wrote stand out. Casting first keeps the product from wrapping
  // in 32 bits.
  pixels.assign((size_t)width * height, 0xDEADBEEF);
}

// COM wants the out pointer null when an interface is refused. The queries are not logged, here or
// in the device and Direct3D doubles.
HRESULT FakeSurface::QueryInterface(REFIID riid, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT FakeSurface::GetDesc(D3DSURFACE_DESC* target) {
  Record("GetDesc");
  *target = desc;
  return S_OK;
}

HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) {
  Record("LockRect");
  // On a scripted failure the caller's structure is left as it was.
  if (FAILED(lockResult)) return lockResult;
  // Four bytes per pixel with no padding: a surface 32 wide has a pitch of 128. The pointer is to
  // the first pixel of the whole surface, whatever rectangle was asked for.
  locked->Pitch = (INT)(desc.Width * 4);
  locked->pBits = pixels.data();
  return S_OK;
}

HRESULT FakeSurface::UnlockRect() {
  Record("UnlockRect");
  return S_OK;
}

// FakeDevice ----------------------------------------------------------------

FakeDevice::FakeDevice(FakeDirect3D* owner, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                       DWORD flags, const D3DPRESENT_PARAMETERS& params)
    : owner(owner), adapter(adapter), type(type), focusWindow(focusWindow), behaviorFlags(flags),
      params(params) {
  // One reference for the caller plus any the test wants to appear leaked. With one leaked, the
  // caller's Release returns 1 and `released` stays false.
  refs = 1 + owner->leakedReferences;
}

void FakeDevice::Record(const std::string& call) { owner->log->Add("device." + call); }

// Released surfaces stay in the list, so they are told apart by their reference count; each
// comparison adds 0 or 1.
int FakeDevice::LiveSurfaces() const {
  int live = 0;
  for (const auto& surface : surfaces) live += surface->refs > 0;
  return live;
}

HRESULT FakeDevice::QueryInterface(REFIID riid, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeDevice::Release() {
  Record("Release");
  // A surplus Release is logged but does not wrap the unsigned count around.
  if (refs == 0) return 0;
  // Only marks the device; its memory stays with the Direct3D double, so `released` and `params`
  // can be read afterwards.
  if (--refs == 0) released = true;
  return refs;
}

HRESULT FakeDevice::TestCooperativeLevel() {
  Record("TestCooperativeLevel");
  return TakeFront(cooperativeResults);
}

HRESULT FakeDevice::GetDirect3D(IDirect3D9** direct3d) {
  Record("GetDirect3D");
  // The pointer handed out carries its own reference, as COM requires, so the caller has to
  // release it.
  owner->AddRef();
  *direct3d = owner;
  return S_OK;
}

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS9* caps) {
  Record("GetDeviceCaps");
  // Looked up in the owner's table at each call. CreateDevice does not consult that table, so a
  // device can exist without an entry, and this is where it fails.
  const D3DCAPS9* own = owner->CapsOf(adapter, type);
  if (own == nullptr) return D3DERR_INVALIDCALL;
  *caps = *own;
  return S_OK;
}

HRESULT FakeDevice::SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) {
  Record("SetCursorProperties");
  // On failure the recorded cursor stays as it was, so a width still at its initial value means
  // that no cursor was accepted.
  if (FAILED(cursorResult)) return cursorResult;
  // Valid only for surfaces made by this double; no check is made at run time.
  FakeSurface* surface = static_cast<FakeSurface*>(bitmap);
  cursorHotX = x;
  cursorHotY = y;
  cursorWidth = surface->desc.Width;
  cursorHeight = surface->desc.Height;
  cursorPixels = surface->pixels;
  return S_OK;
}

void FakeDevice::SetCursorPosition(int x, int y, DWORD flags) {
  Record(Format("SetCursorPosition(%d,%d,%u)", x, y, (unsigned)flags));
}

BOOL FakeDevice::ShowCursor(BOOL show) {
  Record(Format("ShowCursor(%d)", show));
  // Counts requests to show the cursor, not to hide it; the log holds both with their argument.
  if (show) ++cursorShows;
  return FALSE;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* newParams) {
  Record("Reset");
  // Holds the parameters of every attempt, failed ones included, whereas `params` changes only on
  // success and so describes what the device is running with.
  resets.push_back(*newParams);
  HRESULT hr = TakeFront(resetResults);
  if (SUCCEEDED(hr)) params = *newParams;
  return hr;
}

HRESULT FakeDevice::Present(CONST RECT* source, CONST RECT* dest, HWND window,
                            CONST RGNDATA* dirtyRegion) {
  // Logged without its arguments, so Count can find it by the plain name.
  Record("Present");
  return TakeFront(presentResults);
}

HRESULT FakeDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** backBuffer) {
  Record(Format("GetBackBuffer(%u,%u,%d)", swapChain, index, (int)type));
  // A new surface for each call, sized from the current parameters: after a successful reset to
  // 640x480 it is 640x480. Growing the list moves only the unique_ptrs, so earlier surface
  // pointers stay good.
  surfaces.push_back(std::make_unique<FakeSurface>(params.BackBufferWidth, params.BackBufferHeight,
                                                   params.BackBufferFormat, D3DPOOL_DEFAULT,
                                                   D3DUSAGE_RENDERTARGET, owner->log));
  *backBuffer = surfaces.back().get();
  return S_OK;
}

HRESULT FakeDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DSurface9** surface,
                                                HANDLE* sharedHandle) {
  Record(Format("CreateOffscreenPlainSurface(%u,%u,%d,%d)", width, height, (int)format, (int)pool));
  // The caller's pointer is not written when creation fails.
  if (FAILED(createSurfaceResult)) return createSurfaceResult;
  surfaces.push_back(std::make_unique<FakeSurface>(width, height, format, pool, 0, owner->log));
  // Passed on from the device so that a test can script a failing lock before the surface exists.
  surfaces.back()->lockResult = surfaceLockResult;
  *surface = surfaces.back().get();
  return S_OK;
}

// FakeDirect3D --------------------------------------------------------------

FakeDirect3D::FakeDirect3D() {
  // The defaults accept everything except multisampling. A test narrows them by assigning another
  // function before the shell enumerates.
  deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) { return true; };
  deviceFormatCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) {
    return true;
  };
  depthStencilCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) { return true; };
  multisampleCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                        DWORD* qualityLevels) -> HRESULT {
    // The quality count is left unwritten on refusal, so callers have to look at the result first.
    if (type != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    // Callers may pass null when they only want to know whether the type is supported.
    if (qualityLevels) *qualityLevels = 1;
    return S_OK;
  };
}

HRESULT FakeDirect3D::QueryInterface(REFIID riid, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeDirect3D::Release() {
  Record("Release");
  // Stays at zero on a surplus Release.
  return refs ? --refs : 0;
}

HRESULT FakeDirect3D::RegisterSoftwareDevice(void* initialize) {
  Record("RegisterSoftwareDevice");
  return D3DERR_INVALIDCALL;
}

UINT FakeDirect3D::GetAdapterCount() {
  Record("GetAdapterCount");
  return (UINT)adapters.size();
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                           D3DADAPTER_IDENTIFIER9* identifier) {
  Record(Format("GetAdapterIdentifier(%u,%u)", adapter, (unsigned)flags));
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  // Clears the fields that are not filled in below, so that callers never read leftover memory.
  memset(identifier, 0, sizeof(*identifier));
  // Cut to the size of the field if the description is longer.
  snprintf(identifier->Description, sizeof(identifier->Description), "%s",
           adapters[adapter].description.c_str());
  snprintf(identifier->Driver, sizeof(identifier->Driver), "fake");
  return S_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  Record(Format("GetAdapterModeCount(%u,%d)", adapter, (int)format));
  if (adapter >= adapters.size()) return 0;
  UINT count = 0;
  // Adds 0 or 1 per mode; the count is the upper limit for the index in EnumAdapterModes.
  for (const D3DDISPLAYMODE& mode : adapters[adapter].modes) count += mode.Format == format;
  return count;
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                                       D3DDISPLAYMODE* mode) {
  Record(Format("EnumAdapterModes(%u,%d,%u)", adapter, (int)format, index));
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  for (const D3DDISPLAYMODE& candidate : adapters[adapter].modes) {
    if (candidate.Format != format) continue;
    // The index counts only modes of the requested format, since others are skipped before it is
    // decremented. With the standard adapter and D3DFMT_X8R8G8B8, index 2 passes 640x480 at 60 and
    // 75 Hz and returns 800x600 at 60 Hz. An index past the last match ends in D3DERR_INVALIDCALL.
    if (index-- == 0) {
      *mode = candidate;
      return S_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  Record(Format("GetAdapterDisplayMode(%u)", adapter));
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  *mode = adapters[adapter].desktop;
  return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, BOOL windowed) {
  Record(Format("CheckDeviceType(%u,%d,%d,%d,%d)", adapter, (int)type, (int)adapterFormat,
                (int)backBufferFormat, windowed));
  // A device type the adapter does not list is an invalid call, and the check function is not
  // asked; a refused format gives D3DERR_NOTAVAILABLE instead.
  if (CapsOf(adapter, type) == nullptr) return D3DERR_INVALIDCALL;
  return deviceTypeCheck(adapter, type, adapterFormat, backBufferFormat, windowed)
             ? S_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                        DWORD usage, D3DRESOURCETYPE resourceType,
                                        D3DFORMAT checkFormat) {
  // Unlike CheckDeviceType, this does not look at the adapter table: the check function alone
  // decides, even for an unknown adapter.
  Record(Format("CheckDeviceFormat(%u,%d,%d,%u,%d,%d)", adapter, (int)type, (int)adapterFormat,
                (unsigned)usage, (int)resourceType, (int)checkFormat));
  return deviceFormatCheck(adapter, type, adapterFormat, usage, resourceType, checkFormat)
             ? S_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                                 D3DFORMAT surfaceFormat, BOOL windowed,
                                                 D3DMULTISAMPLE_TYPE multiSample,
                                                 DWORD* qualityLevels) {
  Record(Format("CheckDeviceMultiSampleType(%u,%d,%d,%d,%d)", adapter, (int)type,
                (int)surfaceFormat, windowed, (int)multiSample));
  // This check function returns the HRESULT itself and not a bool, so a test can choose the error
  // code.
  return multisampleCheck(adapter, type, surfaceFormat, windowed, multiSample, qualityLevels);
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type,
                                             D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                             D3DFORMAT depthStencilFormat) {
  Record(Format("CheckDepthStencilMatch(%u,%d,%d,%d,%d)", adapter, (int)type, (int)adapterFormat,
                (int)renderTargetFormat, (int)depthStencilFormat));
  // Asked with the adapter, render target and depth formats together, so a test can refuse one
  // particular pairing.
  return depthStencilCheck(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat)
             ? S_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                                  D3DFORMAT target) {
  Record("CheckDeviceFormatConversion");
  return D3DERR_NOTAVAILABLE;
}

// Null for an unknown adapter or an unlisted type. The pointer leads into the adapter table, so it
// must not be kept across changes to the table.
const D3DCAPS9* FakeDirect3D::CapsOf(UINT adapter, D3DDEVTYPE type) const {
  if (adapter >= adapters.size()) return nullptr;
  for (const auto& entry : adapters[adapter].devices)
    if (entry.first == type) return &entry.second;
  return nullptr;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  Record(Format("GetDeviceCaps(%u,%d)", adapter, (int)type));
  const D3DCAPS9* own = CapsOf(adapter, type);
  // The same gap in the table yields D3DERR_INVALIDCALL when asked through a device.
  if (own == nullptr) return D3DERR_NOTAVAILABLE;
  *caps = *own;
  return S_OK;
}

HMONITOR STDMETHODCALLTYPE FakeDirect3D::GetAdapterMonitor(UINT adapter) {
  Record("GetAdapterMonitor");
  return nullptr;
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                   DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                   IDirect3DDevice9** device) {
  Record(Format("CreateDevice(%u,%d,0x%x)", adapter, (int)type, (unsigned)behaviorFlags));
  // Taken before anything is built, so a failed attempt appears in the log but not in `devices`,
  // whose size therefore counts successful creations.
  HRESULT hr = TakeFront(createResults);
  if (FAILED(hr)) {
    *device = nullptr;
    return hr;
  }
  // Device pointers given out earlier stay valid as the list grows, because each device is
  // allocated on its own.
  devices.push_back(
      std::make_unique<FakeDevice>(this, adapter, type, focusWindow, behaviorFlags, *params));
  *device = devices.back().get();
  return S_OK;
}

}  // namespace fake
