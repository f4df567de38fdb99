// Every method of the Direct3D 9 interfaces that the D3DX image code uses,
// answering E_NOTIMPL (or zero); the fakes of fake_device.h override what
// they implement. Written from the method lists of d3d9.h.
#pragma once

#include <d3d9.h>

namespace fake {

// Gives a fake device a base in which a call it does not implement fails with an HRESULT instead
// of leaving the class impossible to instantiate. QueryInterface, AddRef and Release are left
// pure, so this class stays abstract: a concrete fake must supply those three and so decides its
// own reference counting and lifetime. There are no data members, so nothing passed to a setter
// can be read back through the matching getter. Each `override` makes the compiler reject a
// signature that differs from d3d9.h, even by a CONST.
class StubDevice : public IDirect3DDevice9 {
 public:
  // E_NOTIMPL is a failure code but neither D3DERR_DEVICELOST nor D3DERR_DEVICENOTRESET, so code
  // that switches on those two lands in its general error branch, not in its reset path.
  STDMETHODIMP_(HRESULT) TestCooperativeLevel() override { return E_NOTIMPL; }
  // Methods that return a plain value have no way to signal failure. `return {}` value-initialises
  // the return type, here 0 bytes, which a caller can't tell from a real answer of zero.
  STDMETHODIMP_(UINT) GetAvailableTextureMem() override { return {}; }
  STDMETHODIMP_(HRESULT) EvictManagedResources() override { return E_NOTIMPL; }
  // An image routine that starts from a device reaches the IDirect3D9 format queries through here.
  // The stub leaves *ppD3D9 as the caller had it, so the result must be tested before the pointer
  // is used. A fake that overrides this has to hand out a counted reference, since the caller
  // releases it.
  STDMETHODIMP_(HRESULT) GetDirect3D(IDirect3D9** ppD3D9) override { return E_NOTIMPL; }
  // The structure is not cleared on failure. A caller that ignores the result reads whatever its
  // own D3DCAPS9 held, so a test about texture limits needs an override that fills in the fields
  // it depends on.
  STDMETHODIMP_(HRESULT) GetDeviceCaps(D3DCAPS9* pCaps) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override { return E_NOTIMPL; }
  // A void method with an empty body: the call is dropped without a trace, unlike the HRESULT
  // methods, where a caller can notice that nothing happened.
  STDMETHODIMP_(void) SetCursorPosition(int X, int Y, DWORD Flags) override {}
  // Direct3D returns the previous visibility here, so the stub reports FALSE each time, even after
  // an earlier call with TRUE.
  STDMETHODIMP_(BOOL) ShowCursor(BOOL bShow) override { return {}; }
  STDMETHODIMP_(HRESULT) CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override { return E_NOTIMPL; }
  // With a count of 0, a loop over the swap chains has no iterations and never gets as far as the
  // failing GetSwapChain.
  STDMETHODIMP_(UINT) GetNumberOfSwapChains() override { return {}; }
  // Fails without looking at the parameters, so pPresentationParameters is not updated with the
  // back buffer size or format that a successful reset would fill in.
  STDMETHODIMP_(HRESULT) Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetDialogBoxMode(BOOL bEnableDialogs) override { return E_NOTIMPL; }
  STDMETHODIMP_(void) SetGammaRamp(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
  // Returns nothing and writes nothing: *pRamp keeps its old contents and the caller gets no sign
  // of it. An override is needed before a test may look at the ramp.
  STDMETHODIMP_(void) GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override {}
  // The creation methods share one failure contract: no object is made, the output pointer is not
  // written, not even with null, and the arguments are not checked. A caller that releases its
  // pointer after a failure must therefore have set it to null beforehand. A fake that overrides
  // one of them returns an object whose first reference belongs to the caller.
  STDMETHODIMP_(HRESULT) CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  // The two update calls are Direct3D's usual way from system memory to default-pool resources.
  // Both fail here without touching either argument, so a test of an upload by that route needs a
  // fake that does the copy.
  STDMETHODIMP_(HRESULT) UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override { return E_NOTIMPL; }
  // The destination surface stays unchanged, so a readback that ignores the result would go on
  // with the old texels.
  STDMETHODIMP_(HRESULT) GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override { return E_NOTIMPL; }
  // A scaling or converting copy fails whatever the filter or formats are. Code with a software
  // path can be steered into it by leaving this method alone.
  STDMETHODIMP_(HRESULT) StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) ColorFill(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) override { return E_NOTIMPL; }
  // Image code often makes its lockable staging surface with this call. Until a derived class
  // overrides it, such a path ends here, before any LockRect on the surface.
  STDMETHODIMP_(HRESULT) CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return E_NOTIMPL; }
  // No pointer is stored and no reference is taken, so the caller's count on the surface is
  // unaffected and GetRenderTarget has nothing to return.
  STDMETHODIMP_(HRESULT) SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override { return E_NOTIMPL; }
  // Since this fails, code that pairs scenes correctly does not go on to EndScene. A fake that
  // overrides one of the two should override both.
  STDMETHODIMP_(HRESULT) BeginScene() override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) EndScene() override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  // Like the other getters with an output structure, it leaves *pMatrix as it was and does not
  // supply an identity matrix.
  STDMETHODIMP_(HRESULT) GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetViewport(CONST D3DVIEWPORT9* pViewport) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetViewport(D3DVIEWPORT9* pViewport) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetMaterial(CONST D3DMATERIAL9* pMaterial) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetMaterial(D3DMATERIAL9* pMaterial) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetLight(DWORD Index, CONST D3DLIGHT9* pLight) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetLight(DWORD Index, D3DLIGHT9* pLight) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) LightEnable(DWORD Index, BOOL Enable) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetLightEnable(DWORD Index, BOOL* pEnable) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetClipPlane(DWORD Index, CONST float* pPlane) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetClipPlane(DWORD Index, float* pPlane) override { return E_NOTIMPL; }
  // The value is discarded. Code that saves a state, changes it and restores it gets a failure at
  // each of the three steps, and the saved variable is never written.
  STDMETHODIMP_(HRESULT) SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) BeginStateBlock() override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) EndStateBlock(IDirect3DStateBlock9** ppSB) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetClipStatus(CONST D3DCLIPSTATUS9* pClipStatus) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { return E_NOTIMPL; }
  // The texture is neither stored nor referenced, so binding it can't prolong its life and a later
  // GetTexture won't return it.
  STDMETHODIMP_(HRESULT) SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) ValidateDevice(DWORD* pNumPasses) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPaletteEntries(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  // The entries are left unwritten, so a test of palettised formats that fetches its palette from
  // the device has to override this along with the setter.
  STDMETHODIMP_(HRESULT) GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetCurrentTexturePalette(UINT PaletteNumber) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetCurrentTexturePalette(UINT* PaletteNumber) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetScissorRect(CONST RECT* pRect) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetScissorRect(RECT* pRect) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetSoftwareVertexProcessing(BOOL bSoftware) override { return E_NOTIMPL; }
  // FALSE, which in Direct3D means hardware vertex processing, whatever
  // SetSoftwareVertexProcessing was given.
  STDMETHODIMP_(BOOL) GetSoftwareVertexProcessing() override { return {}; }
  STDMETHODIMP_(HRESULT) SetNPatchMode(float nSegments) override { return E_NOTIMPL; }
  // 0.0f, the value with which Direct3D says that N-patches are off.
  STDMETHODIMP_(float) GetNPatchMode() override { return {}; }
  // Drawing fails at once and no vertex or index memory is read, so the user-pointer variants
  // below may be called with any pointers.
  STDMETHODIMP_(HRESULT) DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetFVF(DWORD FVF) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetFVF(DWORD* pFVF) override { return E_NOTIMPL; }
  // The token stream behind pFunction is not examined, so valid and malformed byte code fail
  // alike.
  STDMETHODIMP_(HRESULT) CreateVertexShader(CONST DWORD* pFunction, IDirect3DVertexShader9** ppShader) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetVertexShader(IDirect3DVertexShader9* pShader) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetVertexShader(IDirect3DVertexShader9** ppShader) override { return E_NOTIMPL; }
  // The constants are not copied. The registers have no storage behind them, so the matching
  // getter leaves the caller's buffer unchanged.
  STDMETHODIMP_(HRESULT) SetVertexShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetVertexShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetVertexShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetIndices(IDirect3DIndexBuffer9* pIndexData) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CreatePixelShader(CONST DWORD* pFunction, IDirect3DPixelShader9** ppShader) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPixelShader(IDirect3DPixelShader9* pShader) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPixelShader(IDirect3DPixelShader9** ppShader) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPixelShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPixelShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPixelShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DrawRectPatch(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DrawTriPatch(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) DeletePatch(UINT Handle) override { return E_NOTIMPL; }
  // Direct3D lets a caller pass a null ppQuery to ask whether a query type is supported. Here that
  // question also gets a failure, which reads as unsupported for each type.
  STDMETHODIMP_(HRESULT) CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override { return E_NOTIMPL; }
};

// Base for the object that a fake device can return from GetDirect3D. It answers as a system with
// no adapters and no usable formats, and a fake overrides just the queries its test is about. As
// in StubDevice, the three IUnknown methods remain pure and no state is kept.
class StubDirect3D : public IDirect3D9 {
 public:
  STDMETHODIMP_(HRESULT) RegisterSoftwareDevice(void* pInitializeFunction) override { return E_NOTIMPL; }
  // Zero adapters, so an enumeration loop ends before its first pass. The other methods don't
  // check their Adapter argument and fail for adapter 0 as well.
  STDMETHODIMP_(UINT) GetAdapterCount() override { return {}; }
  STDMETHODIMP_(HRESULT) GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override { return E_NOTIMPL; }
  // Zero modes for each format, which agrees with EnumAdapterModes failing for each index.
  STDMETHODIMP_(UINT) GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override { return {}; }
  STDMETHODIMP_(HRESULT) EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat, BOOL bWindowed) override { return E_NOTIMPL; }
  // To a caller that tests with FAILED or SUCCEEDED, each format looks unsupported for each usage
  // and resource type. A caller that compares with D3DERR_NOTAVAILABLE sees a different code. A
  // test of format fallback overrides this to accept a chosen set; without that, a search through
  // candidate formats runs to its end with no match.
  STDMETHODIMP_(HRESULT) CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat, D3DFORMAT TargetFormat) override { return E_NOTIMPL; }
  // A separate method from the device's GetDeviceCaps, with adapter and device type as extra
  // arguments. Overriding one has no effect on the other, so a fake that supports both should give
  // the same limits in each.
  STDMETHODIMP_(HRESULT) GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override { return E_NOTIMPL; }
  // A null HMONITOR, which is the handle's only way to say there is no monitor.
  STDMETHODIMP_(HMONITOR) GetAdapterMonitor(UINT Adapter) override { return {}; }
  // Writes neither the device pointer nor the presentation parameters, so a fake device has to be
  // constructed directly or returned by an override.
  STDMETHODIMP_(HRESULT) CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice9** ppReturnedDeviceInterface) override { return E_NOTIMPL; }
};

// Base for fake textures. Its methods come from three levels of interface: GetDevice to GetType
// from IDirect3DResource9, SetLOD to GenerateMipSubLevels from IDirect3DBaseTexture9, and the rest
// from IDirect3DTexture9. The IUnknown methods stay pure. The level methods are independent of one
// another here, so a fake that stores texels must itself keep the level count, descriptions,
// surfaces and locks consistent.
class StubTexture : public IDirect3DTexture9 {
 public:
  // Code that holds just a texture gets back to its device this way. A fake that overrides it must
  // add a reference for the caller to release.
  STDMETHODIMP_(HRESULT) GetDevice(IDirect3DDevice9** ppDevice) override { return E_NOTIMPL; }
  // The data is not copied, and with D3DSPD_IUNKNOWN no reference is taken on the object passed
  // in, so there is nothing for FreePrivateData to let go.
  STDMETHODIMP_(HRESULT) SetPrivateData(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) FreePrivateData(REFGUID refguid) override { return E_NOTIMPL; }
  // The return value stands for the previous priority, so it is 0 even when an earlier call passed
  // something else.
  STDMETHODIMP_(DWORD) SetPriority(DWORD PriorityNew) override { return {}; }
  STDMETHODIMP_(DWORD) GetPriority() override { return {}; }
  STDMETHODIMP_(void) PreLoad() override {}
  // Value 0 matches no D3DRESOURCETYPE enumerator; a real texture answers D3DRTYPE_TEXTURE. Code
  // that branches on the type takes none of its cases until this is overridden.
  STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return {}; }
  STDMETHODIMP_(DWORD) SetLOD(DWORD LODNew) override { return {}; }
  STDMETHODIMP_(DWORD) GetLOD() override { return {}; }
  // Zero levels, which no real texture has. A loop over the mip chain does nothing, and an
  // expression such as GetLevelCount() - 1 wraps round to 0xffffffff because DWORD is unsigned.
  STDMETHODIMP_(DWORD) GetLevelCount() override { return {}; }
  STDMETHODIMP_(HRESULT) SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override { return E_NOTIMPL; }
  // Zero is D3DTEXF_NONE, whatever filter SetAutoGenFilterType was given.
  STDMETHODIMP_(D3DTEXTUREFILTERTYPE) GetAutoGenFilterType() override { return {}; }
  // Does nothing and can't report it, so the lower levels keep their contents. A test that expects
  // generated mip levels must not rely on this call.
  STDMETHODIMP_(void) GenerateMipSubLevels() override {}
  // *pDesc is not filled in, so size and format have to come from an override before a caller can
  // work out how many rows to copy.
  STDMETHODIMP_(HRESULT) GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override { return E_NOTIMPL; }
  // A fake that overrides this returns a counted reference, and the surface should describe and
  // lock the same texels as GetLevelDesc and LockRect do for that level.
  STDMETHODIMP_(HRESULT) GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override { return E_NOTIMPL; }
  // pBits and Pitch are left as they were, so texels may be touched only after a successful
  // result. An override has to honour pRect as well: a null rectangle means the whole level,
  // otherwise pBits points at the rectangle's top left corner.
  STDMETHODIMP_(HRESULT) LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) UnlockRect(UINT Level) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) AddDirtyRect(CONST RECT* pDirtyRect) override { return E_NOTIMPL; }
};

// Base for fake surfaces, whether they stand alone or are handed out by a texture's
// GetSurfaceLevel. It repeats the IDirect3DResource9 methods of StubTexture because each stub
// implements its own interface and shares no base class with the others. The IUnknown methods are
// again left to the concrete fake.
class StubSurface : public IDirect3DSurface9 {
 public:
  STDMETHODIMP_(HRESULT) GetDevice(IDirect3DDevice9** ppDevice) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) SetPrivateData(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) FreePrivateData(REFGUID refguid) override { return E_NOTIMPL; }
  STDMETHODIMP_(DWORD) SetPriority(DWORD PriorityNew) override { return {}; }
  STDMETHODIMP_(DWORD) GetPriority() override { return {}; }
  STDMETHODIMP_(void) PreLoad() override {}
  // Again 0, not the D3DRTYPE_SURFACE of a real surface.
  STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return {}; }
  // Fails for each riid, so a surface looks as if it had no parent texture that could be asked
  // for. *ppContainer is not written.
  STDMETHODIMP_(HRESULT) GetContainer(REFIID riid, void** ppContainer) override { return E_NOTIMPL; }
  // Image code needs the format, width and height from here before it can convert texels, so a
  // fake surface that takes part in loading or saving has to override it.
  STDMETHODIMP_(HRESULT) GetDesc(D3DSURFACE_DESC* pDesc) override { return E_NOTIMPL; }
  // Takes no level, unlike the texture's LockRect, since a surface is a single image. It should be
  // overridden together with UnlockRect, because a caller that checks both results would otherwise
  // see the unlock fail after a good lock.
  STDMETHODIMP_(HRESULT) LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) UnlockRect() override { return E_NOTIMPL; }
  // *phdc is not written, so there is no device context to draw with or to pass to ReleaseDC.
  STDMETHODIMP_(HRESULT) GetDC(HDC* phdc) override { return E_NOTIMPL; }
  STDMETHODIMP_(HRESULT) ReleaseDC(HDC hdc) override { return E_NOTIMPL; }
};

}  // namespace fake
