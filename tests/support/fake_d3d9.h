// A scripted stand-in for the Direct3D object and its device, for tests of
// programs written against Direct3D 9: the test says which adapters, display
// modes, capabilities and format checks the object reports, which creations,
// resets, cooperative-level tests and presents fail, how many references a
// device is still held by at its final release, and reads back every call
// the program made, in order, from one log that the tests' own code can
// write to as well.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d9.h>

namespace fake {

// A list of calls in the order they happened, each one a plain string with a prefix that tells who
// recorded it, such as "d3d." or "surface.". Several objects write to the same log through
// pointers, which lets a test check the order of calls across them. The log must outlive every
// object that still records into it.
class CallLog {
 public:
  // Repeated calls are kept as separate entries, so a test can tell one call from two.
  void Add(const std::string& call) { calls.push_back(call); }
  // Empties the entries only. The objects keep their pointers and go on recording here, but
  // positions found earlier no longer apply.
  void Clear() { calls.clear(); }
  // The calls that start with one of the prefixes, in order.
  std::vector<std::string> Filter(std::initializer_list<std::string> prefixes) const;
  size_t Count(const std::string& call) const;
  // Built on Count, so the two agree on what matches. Use Count itself when a call must have
  // happened an exact number of times.
  bool Contains(const std::string& call) const { return Count(call) > 0; }
  // Position of the first call equal to `call` at or after `from`; npos if none.
  size_t Find(const std::string& call, size_t from = 0) const;
  std::string Joined() const;  // for failure messages

  // Public, so that a position from Find can be used as an index. Check for npos first, since it
  // lies beyond any real entry.
  std::vector<std::string> calls;
};

// The arguments follow the order of the fields in D3DDISPLAYMODE. Declared ahead of Adapter, whose
// default desktop mode is made with it.
D3DDISPLAYMODE Mode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format);

// Capabilities of a capable device of the type: hardware transform and
// lighting, pure device, vs_3_0 and ps_3_0, every present interval.
D3DCAPS9 CapableCaps(D3DDEVTYPE type);

// Plain data that a test edits to describe one display adapter. Made by default it has a desktop
// mode but no mode list and no device types, so a useful adapter usually starts from
// StandardAdapter.
struct Adapter {
  std::string description = "Fake Adapter";
  // Independent of the list below: changing the desktop mode does not add it to the modes, and
  // changing the list leaves the desktop as it is.
  D3DDISPLAYMODE desktop = Mode(1024, 768, 60, D3DFMT_X8R8G8B8);
  // A mode carries a single format and rate, so each combination needs its own entry. The standard
  // adapter's 3 sizes, 2 rates and 2 formats make 12.
  std::vector<D3DDISPLAYMODE> modes;
  // A device type is offered when it has capabilities here.
  std::vector<std::pair<D3DDEVTYPE, D3DCAPS9>> devices;
};

// A hardware and a reference device on a 1024 x 768 X8R8G8B8 desktop at
// 60 Hz, with modes 640x480, 800x600 and 1024x768 at 60 and 75 Hz in
// X8R8G8B8 and R5G6B5.
Adapter StandardAdapter();

// A surface kept in ordinary memory, with a description, lockable pixels and a scripted lock
// result. Most other methods only record their name and refuse. Its reference count is bookkeeping
// and deletes nothing: the surfaces a device makes are owned by FakeDevice::surfaces, so a test
// can still look at one that the program has released.
class FakeSurface final : public IDirect3DSurface9 {
 public:
  // The log is borrowed from the caller. No device is passed in, which is why GetDevice has
  // nothing to hand back.
  FakeSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage, CallLog* log);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Stops at 0 instead of wrapping round. From the initial count of 1, the first call returns 0
  // and an extra one returns 0 again.
  ULONG STDMETHODCALLTYPE Release() override { return refs ? --refs : 0; }
  // This and the similar one-line methods below record their name and fail without touching their
  // output parameters. A program that starts to depend on one of them gets an error, and the log
  // shows which call it was.
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override { Record("GetDevice"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) override { Record("SetPrivateData"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override { Record("GetPrivateData"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) override { Record("FreePrivateData"); return D3DERR_INVALIDCALL; }
  // The return type is a priority and not an HRESULT, so no failure can be reported. The log entry
  // is the only trace that the call was made.
  DWORD STDMETHODCALLTYPE SetPriority(DWORD PriorityNew) override { Record("SetPriority"); return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { Record("GetPriority"); return 0; }
  void STDMETHODCALLTYPE PreLoad() override { Record("PreLoad"); }
  // Answered correctly and without a log entry, like the reference counting above.
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override { Record("GetContainer"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) override { Record("GetDC"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) override { Record("ReleaseDC"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
  // Fails when lockResult says so. For surfaces made by a device, the test chooses that result
  // beforehand through FakeDevice::surfaceLockResult.
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  // The prefix keeps these apart from calls of the same name on other objects: "GetDC" is logged
  // as "surface.GetDC".
  void Record(const char* call) { log->Add(std::string("surface.") + call); }

  D3DSURFACE_DESC desc;
  // One DWORD holds one pixel, hence the limit. A 32 x 32 surface needs 1024 of them.
  std::vector<DWORD> pixels;  // 32-bit formats only
  // A single value and not a queue: once set to a failure it stays in force until it is changed.
  HRESULT lockResult = S_OK;
  // Starts at 1 for the pointer the program receives, following the COM rule that a created object
  // comes with one reference.
  ULONG refs = 1;
  CallLog* log;
};

// The device points to its owner and the owner holds its devices, so one of the two classes has to
// be announced before it is defined.
class FakeDirect3D;

// The device double. Cooperative-level tests, resets, presents, surface creation and the cursor
// follow what the test scripted and leave their parameters in public fields. The drawing, state
// and resource methods are stubs that record their name and fail, or return zero or nothing where
// there is no HRESULT. FakeDirect3D owns each device, so a test can inspect one after the program
// has let it go.
class FakeDevice final : public IDirect3DDevice9 {
 public:
  // Takes the arguments of CreateDevice plus the object that creates it, which gives the device
  // its way to the shared log.
  FakeDevice(FakeDirect3D* owner, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
             const D3DPRESENT_PARAMETERS& params);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Works together with FakeDirect3D::leakedReferences, which lets a test pretend that the program
  // still holds references at the final release. The outcome stays readable in `released`, because
  // the owner keeps the object in its list.
  ULONG STDMETHODCALLTYPE Release() override;

  // Its answers come from cooperativeResults, one per call, so a test can walk a program through
  // losing a device and getting it back.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** direct3d) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
  // What the program passes can be read back from the cursor fields below. Direct3D 9 wants an
  // A8R8G8B8 bitmap here, which fits the 32-bit pixels of FakeSurface.
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
  void STDMETHODCALLTYPE SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL show) override;
  // Takes its result from resetResults. Direct3D 9 expects a program to release its default-pool
  // resources before this call, and LiveSurfaces lets a test see which surfaces are still held.
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* params) override;
  // Takes its result from presentResults. In Direct3D 9 a D3DERR_DEVICELOST from here is the usual
  // way for a program to learn that its device is gone.
  HRESULT STDMETHODCALLTYPE Present(CONST RECT* source, CONST RECT* dest, HWND window,
                                    CONST RGNDATA* dirtyRegion) override;
  // As in Direct3D 9, the caller receives a reference that it has to release. One that is
  // forgotten shows up in LiveSurfaces.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                          IDirect3DSurface9** backBuffer) override;
  // A failure in createSurfaceResult refuses the surface. To let the creation succeed and the
  // later lock fail, set surfaceLockResult before this call.
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DPOOL pool, IDirect3DSurface9** surface,
                                                        HANDLE* sharedHandle) override;
  // From here to GetCurrentTexturePalette's neighbours and on to CreateQuery the methods are
  // stubs. Where the result is a number, zero stands in for the error code that cannot be
  // returned.
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { Record("GetAvailableTextureMem"); return 0; }
  HRESULT STDMETHODCALLTYPE EvictManagedResources() override { Record("EvictManagedResources"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { Record("GetDisplayMode"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { Record("GetCreationParameters"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override { Record("CreateAdditionalSwapChain"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override { Record("GetSwapChain"); return D3DERR_INVALIDCALL; }
  UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override { Record("GetNumberOfSwapChains"); return 0; }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override { Record("GetRasterStatus"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL bEnableDialogs) override { Record("SetDialogBoxMode"); return D3DERR_INVALIDCALL; }
  // Without a return value the program cannot notice that nothing happened; only the log shows the
  // call.
  void STDMETHODCALLTYPE SetGammaRamp(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) override { Record("SetGammaRamp"); }
  void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override { Record("GetGammaRamp"); }
  // The creation methods refuse and leave the output pointer as it was, so a caller must check the
  // result before it uses the pointer. A scene that needs real textures or buffers cannot run on
  // this device.
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override { Record("CreateTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override { Record("CreateVolumeTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override { Record("CreateCubeTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override { Record("CreateVertexBuffer"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override { Record("CreateIndexBuffer"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { Record("CreateRenderTarget"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { Record("CreateDepthStencilSurface"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) override { Record("UpdateSurface"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override { Record("UpdateTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override { Record("GetRenderTargetData"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override { Record("GetFrontBufferData"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override { Record("StretchRect"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) override { Record("ColorFill"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { Record("SetRenderTarget"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { Record("GetRenderTarget"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override { Record("SetDepthStencilSurface"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override { Record("GetDepthStencilSurface"); return D3DERR_INVALIDCALL; }
  // Fails like its neighbours, so a program that draws only after a successful BeginScene skips
  // its drawing here.
  HRESULT STDMETHODCALLTYPE BeginScene() override { Record("BeginScene"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndScene() override { Record("EndScene"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { Record("Clear"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { Record("SetTransform"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { Record("GetTransform"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { Record("MultiplyTransform"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT9* pViewport) override { Record("SetViewport"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override { Record("GetViewport"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL9* pMaterial) override { Record("SetMaterial"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) override { Record("GetMaterial"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT9* pLight) override { Record("SetLight"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* pLight) override { Record("GetLight"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override { Record("LightEnable"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override { Record("GetLightEnable"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) override { Record("SetClipPlane"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override { Record("GetClipPlane"); return D3DERR_INVALIDCALL; }
  // Only the method name is logged, without the state or the value. A test can count how often
  // states were set, but not tell which ones. The same holds for the other setters among the
  // stubs.
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { Record("SetRenderState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { Record("GetRenderState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override { Record("CreateStateBlock"); return D3DERR_INVALIDCALL; }
  // No recording of a state block begins, and EndStateBlock fails as well, so its output pointer
  // stays unset.
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { Record("BeginStateBlock"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) override { Record("EndStateBlock"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS9* pClipStatus) override { Record("SetClipStatus"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override { Record("GetClipStatus"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { Record("GetTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { Record("SetTexture"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { Record("GetTextureStageState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { Record("SetTextureStageState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { Record("GetSamplerState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { Record("SetSamplerState"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override { Record("ValidateDevice"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { Record("SetPaletteEntries"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { Record("GetPaletteEntries"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override { Record("SetCurrentTexturePalette"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override { Record("GetCurrentTexturePalette"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetScissorRect(CONST RECT* pRect) override { Record("SetScissorRect"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override { Record("GetScissorRect"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL bSoftware) override { Record("SetSoftwareVertexProcessing"); return D3DERR_INVALIDCALL; }
  // Reports FALSE whatever SetSoftwareVertexProcessing was given, because the stub setter stores
  // nothing.
  BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override { Record("GetSoftwareVertexProcessing"); return 0; }
  HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) override { Record("SetNPatchMode"); return D3DERR_INVALIDCALL; }
  float STDMETHODCALLTYPE GetNPatchMode() override { Record("GetNPatchMode"); return 0; }
  // The draw calls fail too. A program that adds up or returns their results will see an error,
  // even though the log holds the call.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { Record("DrawPrimitive"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { Record("DrawIndexedPrimitive"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { Record("DrawPrimitiveUP"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { Record("DrawIndexedPrimitiveUP"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override { Record("ProcessVertices"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override { Record("CreateVertexDeclaration"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override { Record("SetVertexDeclaration"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override { Record("GetVertexDeclaration"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override { Record("SetFVF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) override { Record("GetFVF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pFunction, IDirect3DVertexShader9** ppShader) override { Record("CreateVertexShader"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override { Record("SetVertexShader"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) override { Record("GetVertexShader"); return D3DERR_INVALIDCALL; }
  // The constants are not kept, so the matching getter cannot return them and leaves the caller's
  // buffer unchanged.
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { Record("SetVertexShaderConstantF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { Record("GetVertexShaderConstantF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { Record("SetVertexShaderConstantI"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { Record("GetVertexShaderConstantI"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { Record("SetVertexShaderConstantB"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { Record("GetVertexShaderConstantB"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override { Record("SetStreamSource"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override { Record("GetStreamSource"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override { Record("SetStreamSourceFreq"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override { Record("GetStreamSourceFreq"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) override { Record("SetIndices"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { Record("GetIndices"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* pFunction, IDirect3DPixelShader9** ppShader) override { Record("CreatePixelShader"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) override { Record("SetPixelShader"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) override { Record("GetPixelShader"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { Record("SetPixelShaderConstantF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { Record("GetPixelShaderConstantF"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { Record("SetPixelShaderConstantI"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { Record("GetPixelShaderConstantI"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { Record("SetPixelShaderConstantB"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { Record("GetPixelShaderConstantB"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { Record("DrawRectPatch"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { Record("DrawTriPatch"); return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override { Record("DeletePatch"); return D3DERR_INVALIDCALL; }
  // In Direct3D 9 a null ppQuery asks only whether the query type is supported. The failure then
  // reads as a plain no.
  HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override { Record("CreateQuery"); return D3DERR_INVALIDCALL; }
  // Has no body here because the device has no log of its own: it reaches one through its owner,
  // whose class is still incomplete at this point. It takes a std::string, so a call's arguments
  // can be made part of the text.
  void Record(const std::string& call);
  // Surfaces the device handed out that are still referenced.
  int LiveSurfaces() const;

  // Not a counted reference. The owner holds this device in a unique_ptr, so it has to live at
  // least as long.
  FakeDirect3D* owner;
  UINT adapter;
  D3DDEVTYPE type;
  HWND focusWindow;
  DWORD behaviorFlags;
  D3DPRESENT_PARAMETERS params;                // as created, then as last reset
  std::vector<D3DPRESENT_PARAMETERS> resets;  // every Reset's parameters
  ULONG refs = 1;
  // Kept apart from refs, so that a test can ask whether the final release happened without
  // working it out from the count.
  bool released = false;  // the count reached 0

  // Scripted results, taken from the front; S_OK once empty.
  std::deque<HRESULT> resetResults;
  // With D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET queued, the first call reports the device as
  // lost, the second as ready for a Reset, and the third returns S_OK.
  std::deque<HRESULT> cooperativeResults;
  std::deque<HRESULT> presentResults;
  // This and the two results below are single values that apply until changed, unlike the queues
  // above, where each entry serves one call.
  HRESULT createSurfaceResult = S_OK;
  HRESULT surfaceLockResult = S_OK;  // what LockRect of the surfaces it makes returns
  HRESULT cursorResult = S_OK;

  // The cursor the program last set.
  UINT cursorHotX = 0, cursorHotY = 0, cursorWidth = 0, cursorHeight = 0;
  // One 32-bit value per pixel, so a cursor of 32 x 32 fills 1024 entries.
  std::vector<DWORD> cursorPixels;
  int cursorShows = 0;

  // Owns the surfaces the device hands out, including those already released. Holding them by
  // unique_ptr keeps their addresses fixed while the vector grows, which matters because the
  // program keeps plain pointers to them.
  std::vector<std::unique_ptr<FakeSurface>> surfaces;
};

// The Direct3D object double and the root of the others: it owns the devices, and they own their
// surfaces. A test describes the machine in `adapters`, replaces the check functions to refuse
// combinations, and queues creation results before the program runs. Afterwards it reads the log
// and the devices. Set these up before the program enumerates, since what it has already asked is
// not asked again by the double.
class FakeDirect3D : public IDirect3D9 {
 public:
  FakeDirect3D();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // The test that declares the object owns it, as the fixtures do with a plain member, so the
  // program's last Release must not be taken as the end of its life.
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* initialize) override;
  UINT STDMETHODCALLTYPE GetAdapterCount() override;
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                 D3DADAPTER_IDENTIFIER9* identifier) override;
  // In Direct3D 9 modes are counted per format. Of the standard adapter's 12 modes, 6 are X8R8G8B8
  // and 6 are R5G6B5.
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  // The index runs over the modes of the given format only, as in Direct3D 9. For X8R8G8B8 on the
  // standard adapter the valid values are 0 to 5, not positions in the full list.
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                                             D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  // Put to deviceTypeCheck, which answers yes or no; the program sees that answer as an HRESULT.
  // The other format questions have hooks of their own below.
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                            D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                              DWORD usage, D3DRESOURCETYPE resourceType,
                                              D3DFORMAT checkFormat) override;
  // The hook behind this returns an HRESULT itself and receives the qualityLevels pointer, which
  // Direct3D 9 allows to be null. A replacement has to test it before writing.
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                                       D3DFORMAT surfaceFormat, BOOL windowed,
                                                       D3DMULTISAMPLE_TYPE multiSample,
                                                       DWORD* qualityLevels) override;
  // A separate question from CheckDeviceFormat: a depth format can be supported by itself and
  // still not go with a certain render target.
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type,
                                                   D3DFORMAT adapterFormat,
                                                   D3DFORMAT renderTargetFormat,
                                                   D3DFORMAT depthStencilFormat) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type,
                                                        D3DFORMAT source, D3DFORMAT target) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override;
  // Each call uses up one entry of createResults, so a single queued failure lets a test see
  // whether the program tries again with other settings. A device that was created can be reached
  // through LastDevice.
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                         DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                         IDirect3DDevice9** device) override;

  // Looks in `adapters`, which a test may edit at any time, so do not keep the pointer across a
  // change to that list.
  const D3DCAPS9* CapsOf(UINT adapter, D3DDEVTYPE type) const;
  // Null until a device has been created. Later it gives the newest one, even if the program has
  // released it. The pointer is borrowed and must not be deleted.
  FakeDevice* LastDevice() const { return devices.empty() ? nullptr : devices.back().get(); }

  // The position in this list is the adapter number the program uses. Add a second
  // StandardAdapter() to model two adapters, or clear the list for a machine without any.
  std::vector<Adapter> adapters{StandardAdapter()};

  // Format checks: each answers whether the combination is supported.
  // The defaults accept every device type and depth-stencil question.
  std::function<bool(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                     BOOL windowed)>
      deviceTypeCheck;
  // Gets the usage and resource type as well, so a replacement can refuse a format for one
  // purpose, such as depth-stencil surfaces, and accept it for others.
  std::function<bool(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                     D3DRESOURCETYPE, D3DFORMAT)>
      deviceFormatCheck;
  // To refuse one pairing, compare both formats. Testing depthStencil alone refuses that depth
  // format for every render target.
  std::function<bool(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                     D3DFORMAT depthStencil)>
      depthStencilCheck;
  // Answers a multisample question; the default supports only
  // D3DMULTISAMPLE_NONE, with one quality level.
  std::function<HRESULT(UINT adapter, D3DDEVTYPE, D3DFORMAT surface, BOOL windowed,
                        D3DMULTISAMPLE_TYPE, DWORD* qualityLevels)>
      multisampleCheck;

  // CreateDevice results, taken from the front; success once empty.
  std::deque<HRESULT> createResults;
  // References the program still holds on a device at its final release,
  // applied to every device created from now on.
  ULONG leakedReferences = 0;

  // Owns every device created, in order of creation. Members are destroyed from last to first, so
  // ownLog is gone before these devices are; a destructor added to FakeDevice or FakeSurface must
  // therefore not record anything.
  std::vector<std::unique_ptr<FakeDevice>> devices;
  ULONG refs = 1;
  // Lets the object record without any setup. It goes unused once `log` points somewhere else.
  CallLog ownLog;
  // Point this at another log to mix these calls with the test's own. Do so before any surfaces
  // are made, because a FakeSurface keeps its own copy of the pointer and would go on writing to
  // the old log.
  CallLog* log = &ownLog;

  // Adds the prefix, so "CreateDevice" is stored as "d3d.CreateDevice" and Filter({"d3d."}) picks
  // out these calls.
  void Record(const std::string& call) { log->Add("d3d." + call); }
};

}  // namespace fake
