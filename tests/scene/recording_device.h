// A device that passes every call on to a real device of the layer and
// records what the program asked for: the name of every call, and the
// arguments of the draws and render states, for tests that count calls.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace scenetest {

// Stands between a program and a real Direct3D 9 device: each device method first notes its name
// in calls and then hands its arguments to the real device, whose result goes back unchanged.
// DrawPrimitive, DrawPrimitiveUP and SetRenderState also keep some arguments in lists of their
// own. DrawPrimitiveUP is the one method that may hold a call back, when passRayStep refuses it. A
// test wraps a device, gives the recorder to the code under test, calls the argument-free Clear
// before the part of interest and reads the lists afterwards. Objects created through the recorder
// are the real device's own, so calls made on them leave no trace here.
class RecordingDevice : public IDirect3DDevice9 {
 public:
  // Takes no reference on the device. The caller must pass a valid device and keep it alive for as
  // long as calls can arrive here, since every forwarded call goes through this pointer.
  explicit RecordingDevice(IDirect3DDevice9* device) : real(device) {}
  // Leaves the real device alone: no reference was taken, so none is given back.
  virtual ~RecordingDevice() = default;
  // Code under test holds this object's address as its device. A copy would have its own lists and
  // its own count, and calls would go on landing in the first one.
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  // Starts a new stretch of recording. It shares its name with the device's Clear but takes no
  // arguments, adds nothing to calls and does not touch the real device. The filter in passRayStep
  // and the reference count stay as they are, so a test can install a filter once and clear
  // between frames.
  void Clear() {
    calls.clear();
    draws.clear();
    upDraws.clear();
    renderStates.clear();
    // The filter's numbering starts again at 0 together with the lists, so an index means the
    // position since the last Clear.
    raySteps = 0;
  }
  // Walks the whole list and compares exactly, upper and lower case included. After Clear, SetFVF,
  // Clear the count of "Clear" is 2. A name that was not called gives 0, and so does a misspelled
  // one, so a test expecting 0 should take the spelling from the methods below.
  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
  }

  // Names in the order of the calls, which lets a test check sequence as well as number, for
  // instance that a draw stands between BeginScene and EndScene. AddRef, Release and
  // QueryInterface are not entered.
  std::vector<std::string> calls;
  // Primitive type and primitive count of DrawPrimitive alone. The start vertex is not kept, and
  // indexed draws show up by name only.
  std::vector<std::pair<D3DPRIMITIVETYPE, UINT>> draws;
  // The same pair for DrawPrimitiveUP, including draws that the filter held back. Its length is
  // therefore what the program asked for, not what the device drew.
  std::vector<std::pair<D3DPRIMITIVETYPE, UINT>> upDraws;
  // Every state and value asked for, repeated values included, in order. The entry is made before
  // the device answers, so a refused value is listed too.
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> renderStates;
  // Decides, by their order, which draws of 20-byte vertices (the ray
  // steps of the cover maps) reach the device; all of them when empty.
  // Every draw is recorded either way.
  std::function<bool(size_t index)> passRayStep;
  // The index the next 20-byte draw will get. It moves only while passRayStep is set; without a
  // filter it stays at 0 however many such draws pass.
  size_t raySteps = 0;

  // The recorder lives on the test's stack: its own count only keeps the
  // holders of references honest, it never deletes it.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // COM requires a place for the result; without one there is nothing to write, not even the
    // null of the failure path.
    if (ppv == NULL) return E_POINTER;
    // Answers for the base interface and for the device itself, in both cases with this object.
    // Handing the query to the real device would give the caller a pointer that goes past the
    // recorder.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice9)) {
      *ppv = this;
      // The pointer handed out counts as a new reference, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
  }
  // Counts on the recorder only; the real device's count does not move. The count starts at 1, so
  // the first AddRef returns 2.
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  // Reaching 0 has no effect beyond the returned number. A test can read references after the
  // shutdown and compare it with the value before, to see whether every holder let go.
  STDMETHOD_(ULONG, Release)() override { return --references; }

  // The pattern of all the device methods below: name first, then the call. Because the name is
  // entered before the device answers, failed calls count as well. The name is a literal that has
  // to agree with the method, since Count finds calls by that text alone.
  STDMETHOD(TestCooperativeLevel)() override { Called("TestCooperativeLevel"); return real->TestCooperativeLevel(); }
  STDMETHOD_(UINT, GetAvailableTextureMem)() override { Called("GetAvailableTextureMem"); return real->GetAvailableTextureMem(); }
  STDMETHOD(EvictManagedResources)() override { Called("EvictManagedResources"); return real->EvictManagedResources(); }
  // Gives out the object behind the real device. A device created from it would be a plain one,
  // without recording.
  STDMETHOD(GetDirect3D)(IDirect3D9** ppD3D9) override { Called("GetDirect3D"); return real->GetDirect3D(ppD3D9); }
  STDMETHOD(GetDeviceCaps)(D3DCAPS9* pCaps) override { Called("GetDeviceCaps"); return real->GetDeviceCaps(pCaps); }
  STDMETHOD(GetDisplayMode)(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { Called("GetDisplayMode"); return real->GetDisplayMode(iSwapChain, pMode); }
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { Called("GetCreationParameters"); return real->GetCreationParameters(pParameters); }
  STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override { Called("SetCursorProperties"); return real->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap); }
  // Methods without a result follow the same pattern, only with nothing to return.
  STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) override { Called("SetCursorPosition"); real->SetCursorPosition(X, Y, Flags); }
  STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) override { Called("ShowCursor"); return real->ShowCursor(bShow); }
  STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override { Called("CreateAdditionalSwapChain"); return real->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain); }
  // The swap chain belongs to the real device. A Present made on it does not appear in calls,
  // unlike the device's own Present below.
  STDMETHOD(GetSwapChain)(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override { Called("GetSwapChain"); return real->GetSwapChain(iSwapChain, pSwapChain); }
  STDMETHOD_(UINT, GetNumberOfSwapChains)() override { Called("GetNumberOfSwapChains"); return real->GetNumberOfSwapChains(); }
  // Resets the real device only. The lists, the filter and the ray step index live through it, so
  // calls before and after a reset stand in one sequence.
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override { Called("Reset"); return real->Reset(pPresentationParameters); }
  // One entry for each presented frame, so the count of "Present" is a count of frames, attempts
  // that fail included.
  STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { Called("Present"); return real->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion); }
  // The reference that comes with the surface is owed by the caller to the real object; the
  // recorder's count has no part in it.
  STDMETHOD(GetBackBuffer)(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override { Called("GetBackBuffer"); return real->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer); }
  STDMETHOD(GetRasterStatus)(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override { Called("GetRasterStatus"); return real->GetRasterStatus(iSwapChain, pRasterStatus); }
  STDMETHOD(SetDialogBoxMode)(BOOL bEnableDialogs) override { Called("SetDialogBoxMode"); return real->SetDialogBoxMode(bEnableDialogs); }
  STDMETHOD_(void, SetGammaRamp)(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) override { Called("SetGammaRamp"); real->SetGammaRamp(iSwapChain, Flags, pRamp); }
  STDMETHOD_(void, GetGammaRamp)(UINT iSwapChain, D3DGAMMARAMP* pRamp) override { Called("GetGammaRamp"); real->GetGammaRamp(iSwapChain, pRamp); }
  // Only the creation is noted. Locking the texture, or asking it for its levels, happens on the
  // real object. The size, format and usage are not kept either, so a test can count textures but
  // not tell them apart.
  STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override { Called("CreateTexture"); return real->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle); }
  STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override { Called("CreateVolumeTexture"); return real->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture, pSharedHandle); }
  STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override { Called("CreateCubeTexture"); return real->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle); }
  // Filling the buffer later through its Lock and Unlock leaves no entry; the draws that use it
  // do.
  STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override { Called("CreateVertexBuffer"); return real->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle); }
  STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override { Called("CreateIndexBuffer"); return real->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle); }
  STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { Called("CreateRenderTarget"); return real->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface, pSharedHandle); }
  STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { Called("CreateDepthStencilSurface"); return real->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard, ppSurface, pSharedHandle); }
  STDMETHOD(UpdateSurface)(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) override { Called("UpdateSurface"); return real->UpdateSurface(pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint); }
  STDMETHOD(UpdateTexture)(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override { Called("UpdateTexture"); return real->UpdateTexture(pSourceTexture, pDestinationTexture); }
  // A test that reads pixels back through the recorder adds this name to the list. Reading through
  // the real device keeps the record to what the program did.
  STDMETHOD(GetRenderTargetData)(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override { Called("GetRenderTargetData"); return real->GetRenderTargetData(pRenderTarget, pDestSurface); }
  STDMETHOD(GetFrontBufferData)(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override { Called("GetFrontBufferData"); return real->GetFrontBufferData(iSwapChain, pDestSurface); }
  // Surfaces go on untouched. They have to belong to the real device, which holds for those
  // created or fetched through this object.
  STDMETHOD(StretchRect)(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override { Called("StretchRect"); return real->StretchRect(pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter); }
  STDMETHOD(ColorFill)(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) override { Called("ColorFill"); return real->ColorFill(pSurface, pRect, color); }
  STDMETHOD(CreateOffscreenPlainSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { Called("CreateOffscreenPlainSurface"); return real->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle); }
  // The name alone is kept, not which target or surface. Its place in calls still shows between
  // which draws the target changed.
  STDMETHOD(SetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { Called("SetRenderTarget"); return real->SetRenderTarget(RenderTargetIndex, pRenderTarget); }
  STDMETHOD(GetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { Called("GetRenderTarget"); return real->GetRenderTarget(RenderTargetIndex, ppRenderTarget); }
  STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* pNewZStencil) override { Called("SetDepthStencilSurface"); return real->SetDepthStencilSurface(pNewZStencil); }
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** ppZStencilSurface) override { Called("GetDepthStencilSurface"); return real->GetDepthStencilSurface(ppZStencilSurface); }
  STDMETHOD(BeginScene)() override { Called("BeginScene"); return real->BeginScene(); }
  STDMETHOD(EndScene)() override { Called("EndScene"); return real->EndScene(); }
  // The device's Clear with six arguments, told apart from the argument-free one by its signature.
  // Count("Clear") counts these calls, not the restarts of the recording.
  STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { Called("Clear"); return real->Clear(Count, pRects, Flags, Color, Z, Stencil); }
  // The matrix is not kept. A test that needs it can ask GetTransform, which adds an entry of its
  // own to calls.
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { Called("SetTransform"); return real->SetTransform(State, pMatrix); }
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { Called("GetTransform"); return real->GetTransform(State, pMatrix); }
  STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { Called("MultiplyTransform"); return real->MultiplyTransform(State, pMatrix); }
  STDMETHOD(SetViewport)(CONST D3DVIEWPORT9* pViewport) override { Called("SetViewport"); return real->SetViewport(pViewport); }
  STDMETHOD(GetViewport)(D3DVIEWPORT9* pViewport) override { Called("GetViewport"); return real->GetViewport(pViewport); }
  STDMETHOD(SetMaterial)(CONST D3DMATERIAL9* pMaterial) override { Called("SetMaterial"); return real->SetMaterial(pMaterial); }
  STDMETHOD(GetMaterial)(D3DMATERIAL9* pMaterial) override { Called("GetMaterial"); return real->GetMaterial(pMaterial); }
  STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT9* pLight) override { Called("SetLight"); return real->SetLight(Index, pLight); }
  STDMETHOD(GetLight)(DWORD Index, D3DLIGHT9* pLight) override { Called("GetLight"); return real->GetLight(Index, pLight); }
  STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) override { Called("LightEnable"); return real->LightEnable(Index, Enable); }
  STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) override { Called("GetLightEnable"); return real->GetLightEnable(Index, pEnable); }
  STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) override { Called("SetClipPlane"); return real->SetClipPlane(Index, pPlane); }
  STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override { Called("GetClipPlane"); return real->GetClipPlane(Index, pPlane); }
  // Makes two entries, the name in calls and the pair in renderStates, so after a restart
  // Count("SetRenderState") equals the length of renderStates. Setting one state to 1, 0 and 1
  // leaves three pairs; nothing is merged, which lets a test find repeated settings.
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override { Called("SetRenderState"); renderStates.push_back({State, Value}); return real->SetRenderState(State, Value); }
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override { Called("GetRenderState"); return real->GetRenderState(State, pValue); }
  // Applying the block later is a call on the real object: the states it sets reach the device
  // without entries in renderStates.
  STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override { Called("CreateStateBlock"); return real->CreateStateBlock(Type, ppSB); }
  // Until EndStateBlock the real device collects the states set instead of putting them into
  // effect. The recorder makes no such difference and lists them in renderStates like the others.
  STDMETHOD(BeginStateBlock)() override { Called("BeginStateBlock"); return real->BeginStateBlock(); }
  STDMETHOD(EndStateBlock)(IDirect3DStateBlock9** ppSB) override { Called("EndStateBlock"); return real->EndStateBlock(ppSB); }
  STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS9* pClipStatus) override { Called("SetClipStatus"); return real->SetClipStatus(pClipStatus); }
  STDMETHOD(GetClipStatus)(D3DCLIPSTATUS9* pClipStatus) override { Called("GetClipStatus"); return real->GetClipStatus(pClipStatus); }
  STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { Called("GetTexture"); return real->GetTexture(Stage, ppTexture); }
  // Neither stage nor texture is kept. A null texture, which empties the stage, counts like any
  // other call.
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { Called("SetTexture"); return real->SetTexture(Stage, pTexture); }
  STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { Called("GetTextureStageState"); return real->GetTextureStageState(Stage, Type, pValue); }
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { Called("SetTextureStageState"); return real->SetTextureStageState(Stage, Type, Value); }
  STDMETHOD(GetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { Called("GetSamplerState"); return real->GetSamplerState(Sampler, Type, pValue); }
  // Unlike render states, sampler and texture stage states leave no values behind, only the number
  // of calls.
  STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { Called("SetSamplerState"); return real->SetSamplerState(Sampler, Type, Value); }
  STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override { Called("ValidateDevice"); return real->ValidateDevice(pNumPasses); }
  STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { Called("SetPaletteEntries"); return real->SetPaletteEntries(PaletteNumber, pEntries); }
  STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override { Called("GetPaletteEntries"); return real->GetPaletteEntries(PaletteNumber, pEntries); }
  STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override { Called("SetCurrentTexturePalette"); return real->SetCurrentTexturePalette(PaletteNumber); }
  STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override { Called("GetCurrentTexturePalette"); return real->GetCurrentTexturePalette(PaletteNumber); }
  STDMETHOD(SetScissorRect)(CONST RECT* pRect) override { Called("SetScissorRect"); return real->SetScissorRect(pRect); }
  STDMETHOD(GetScissorRect)(RECT* pRect) override { Called("GetScissorRect"); return real->GetScissorRect(pRect); }
  STDMETHOD(SetSoftwareVertexProcessing)(BOOL bSoftware) override { Called("SetSoftwareVertexProcessing"); return real->SetSoftwareVertexProcessing(bSoftware); }
  STDMETHOD_(BOOL, GetSoftwareVertexProcessing)() override { Called("GetSoftwareVertexProcessing"); return real->GetSoftwareVertexProcessing(); }
  STDMETHOD(SetNPatchMode)(float nSegments) override { Called("SetNPatchMode"); return real->SetNPatchMode(nSegments); }
  STDMETHOD_(float, GetNPatchMode)() override { Called("GetNPatchMode"); return real->GetNPatchMode(); }
  // Recorded before the call and passed on in every case: the ray step filter does not apply to
  // draws from vertex buffers, whatever their stride.
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { Called("DrawPrimitive"); draws.push_back({PrimitiveType, PrimitiveCount}); return real->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); }
  // Adds to calls but not to draws. A total of draw calls has to add Count of this name to the
  // lengths of draws and upDraws.
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { Called("DrawIndexedPrimitive"); return real->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex, primCount); }
  // Both entries come first, so a draw that is held back is still on record. The filter is asked
  // only for a stride of 20, and only then does raySteps advance. With a filter that accepts even
  // indexes and draws of stride 20, 24, 20, 20, the indexes are 0, none, 1 and 2: the third draw
  // is dropped, the other three reach the device and upDraws holds four. A dropped draw returns
  // S_OK, so the program goes on as if it had been drawn, while the real device does not hear of
  // it.
  STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { Called("DrawPrimitiveUP"); upDraws.push_back({PrimitiveType, PrimitiveCount}); if (VertexStreamZeroStride == 20 && passRayStep && !passRayStep(raySteps++)) return S_OK; return real->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride); }
  // Goes by neither the filter nor upDraws, even with 20-byte vertices; only its name is kept.
  STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { Called("DrawIndexedPrimitiveUP"); return real->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount, pIndexData, IndexDataFormat, pVertexStreamZeroData, VertexStreamZeroStride); }
  STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override { Called("ProcessVertices"); return real->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, pVertexDecl, Flags); }
  STDMETHOD(CreateVertexDeclaration)(CONST D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override { Called("CreateVertexDeclaration"); return real->CreateVertexDeclaration(pVertexElements, ppDecl); }
  // Declarations made through the recorder are real ones, so they can be passed straight back
  // without unwrapping.
  STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* pDecl) override { Called("SetVertexDeclaration"); return real->SetVertexDeclaration(pDecl); }
  STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** ppDecl) override { Called("GetVertexDeclaration"); return real->GetVertexDeclaration(ppDecl); }
  STDMETHOD(SetFVF)(DWORD FVF) override { Called("SetFVF"); return real->SetFVF(FVF); }
  STDMETHOD(GetFVF)(DWORD* pFVF) override { Called("GetFVF"); return real->GetFVF(pFVF); }
  STDMETHOD(CreateVertexShader)(CONST DWORD* pFunction, IDirect3DVertexShader9** ppShader) override { Called("CreateVertexShader"); return real->CreateVertexShader(pFunction, ppShader); }
  // A null shader, which turns back to the fixed pipeline, is recorded like the setting of a real
  // one.
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) override { Called("SetVertexShader"); return real->SetVertexShader(pShader); }
  STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** ppShader) override { Called("GetVertexShader"); return real->GetVertexShader(ppShader); }
  // One entry for each call, however many registers it fills: four vectors in one call count once,
  // in four calls four times. Registers and values are not kept.
  STDMETHOD(SetVertexShaderConstantF)(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { Called("SetVertexShaderConstantF"); return real->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
  STDMETHOD(GetVertexShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { Called("GetVertexShaderConstantF"); return real->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
  STDMETHOD(SetVertexShaderConstantI)(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { Called("SetVertexShaderConstantI"); return real->SetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount); }
  STDMETHOD(GetVertexShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { Called("GetVertexShaderConstantI"); return real->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount); }
  STDMETHOD(SetVertexShaderConstantB)(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { Called("SetVertexShaderConstantB"); return real->SetVertexShaderConstantB(StartRegister, pConstantData, BoolCount); }
  STDMETHOD(GetVertexShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { Called("GetVertexShaderConstantB"); return real->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount); }
  // The stride given here has no bearing on passRayStep, which looks only at the stride passed to
  // DrawPrimitiveUP.
  STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override { Called("SetStreamSource"); return real->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride); }
  STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override { Called("GetStreamSource"); return real->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride); }
  STDMETHOD(SetStreamSourceFreq)(UINT StreamNumber, UINT Setting) override { Called("SetStreamSourceFreq"); return real->SetStreamSourceFreq(StreamNumber, Setting); }
  STDMETHOD(GetStreamSourceFreq)(UINT StreamNumber, UINT* pSetting) override { Called("GetStreamSourceFreq"); return real->GetStreamSourceFreq(StreamNumber, pSetting); }
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* pIndexData) override { Called("SetIndices"); return real->SetIndices(pIndexData); }
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** ppIndexData) override { Called("GetIndices"); return real->GetIndices(ppIndexData); }
  STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, IDirect3DPixelShader9** ppShader) override { Called("CreatePixelShader"); return real->CreatePixelShader(pFunction, ppShader); }
  STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) override { Called("SetPixelShader"); return real->SetPixelShader(pShader); }
  STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** ppShader) override { Called("GetPixelShader"); return real->GetPixelShader(ppShader); }
  // Counted apart from the vertex shader constants, under its own name.
  STDMETHOD(SetPixelShaderConstantF)(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { Called("SetPixelShaderConstantF"); return real->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
  STDMETHOD(GetPixelShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { Called("GetPixelShaderConstantF"); return real->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
  STDMETHOD(SetPixelShaderConstantI)(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { Called("SetPixelShaderConstantI"); return real->SetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount); }
  STDMETHOD(GetPixelShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { Called("GetPixelShaderConstantI"); return real->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount); }
  STDMETHOD(SetPixelShaderConstantB)(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { Called("SetPixelShaderConstantB"); return real->SetPixelShaderConstantB(StartRegister, pConstantData, BoolCount); }
  STDMETHOD(GetPixelShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { Called("GetPixelShaderConstantB"); return real->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount); }
  // Patches, here and in the next method, are drawn without an entry in draws or upDraws.
  STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { Called("DrawRectPatch"); return real->DrawRectPatch(Handle, pNumSegs, pRectPatchInfo); }
  STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { Called("DrawTriPatch"); return real->DrawTriPatch(Handle, pNumSegs, pTriPatchInfo); }
  STDMETHOD(DeletePatch)(UINT Handle) override { Called("DeletePatch"); return real->DeletePatch(Handle); }
  // Issuing the query and fetching its data are calls on the real object and stay unrecorded. A
  // null ppQuery, the usual way to ask whether a query type is supported, is passed on as it is.
  STDMETHOD(CreateQuery)(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override { Called("CreateQuery"); return real->CreateQuery(Type, ppQuery); }

  // Starts at 1 for the test that owns the recorder. Public, so a test can compare it directly;
  // only AddRef and Release change it here.
  ULONG references = 1;

 private:
  // Copies the text into a string of its own, so the list grows by one string per device call
  // until the next restart. Neither this list nor the others are locked, which ties a recorder to
  // one thread at a time.
  void Called(const char* name) { calls.push_back(name); }
  // Borrowed, set once by the constructor and not replaced afterwards. Calls a test makes directly
  // on the device it passed in bypass the lists but act on the same state.
  IDirect3DDevice9* real;
};

}  // namespace scenetest
