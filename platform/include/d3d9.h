// Direct3D 9: result codes, the Direct3D object and the device.
// The types live in d3d9types.h and the capabilities in d3d9caps.h.
#pragma once
#include "windows.h"

#ifndef DIRECT3D_VERSION
// A program that defines this before including the header keeps its own value. The high byte is
// the major version and the low byte the minor, so 0x0900 stands for 9.0.
#define DIRECT3D_VERSION 0x0900
#endif
// Programs compile this number in and pass it to Direct3DCreate9 or Direct3DCreate9Ex, which check
// it. Changing it here alone would make the creation fail, and programs already built would go on
// passing the old number.
#define D3D_SDK_VERSION 32

#include "d3d9types.h"
#include "d3d9caps.h"

// The facility field of Direct3D's result codes, which keeps them apart from those of other COM
// components that use the same low 16 bits.
#define _FACD3D 0x876
// Severity 1 sets the top bit, which makes the value negative and FAILED true. For
// D3DERR_INVALIDCALL, 2156 is 0x86C, and the whole code is 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Severity 0 makes a code that still counts as success. For D3DOK_NOAUTOGEN, 2159 is 0x86F and the
// code is 0x0876086F, so SUCCEEDED is true and a caller who cares must compare with the exact
// value.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)

// Plain success is zero, but it is not the only success code here. Testing with SUCCEEDED accepts
// the D3DSTATUS values below as well, while a comparison with D3D_OK would take them for failures.
#define D3D_OK S_OK
// The codes from here to D3DERR_CONFLICTINGTEXTUREPALETTE tell why a combination of texture stage,
// blend and filter states cannot be drawn; ValidateDevice is where a program meets them. The
// numbers are part of the binary interface, so the gaps between them must stay.
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
// GetPrivateData gives this when nothing is stored under the GUID, so it is often an ordinary
// answer and not a fault.
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
// The caller's buffer is too small. GetPrivateData then writes the size it needs through
// pSizeOfData, so the caller can allocate that much and ask again.
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// The device cannot draw and cannot be reset yet. A program polls TestCooperativeLevel until the
// answer changes to D3DERR_DEVICENOTRESET.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
// The lost device can now be restored. Resources in D3DPOOL_DEFAULT, extra swap chains and state
// blocks must be released before Reset, or Reset fails; they are created again afterwards.
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
// The request is well formed but this device or adapter does not support it, unlike
// D3DERR_INVALIDCALL, which points to a mistake in the parameters or in the state of the call.
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// Numbered apart from its neighbours: 380 is 0x17C, giving 0x8876017C. It concerns video memory;
// running out of system memory is reported as E_OUTOFMEMORY.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
// An answer to callers who asked not to wait, for example with D3DPRESENT_DONOTWAIT. FAILED is
// true for it (540 is 0x21C, so 0x8876021C), yet the right reaction is to try again later, not to
// give up.
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
// The texture was created, but its mipmap levels will not be generated automatically. The returned
// interface is valid and must be released as usual.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)
// The adapter itself is gone, so resetting the device does not help; a new device has to be
// created.
#define D3DERR_DEVICEREMOVED MAKE_D3DHRESULT(2160)
#define D3DERR_DEVICEHUNG MAKE_D3DHRESULT(2164)
// This and the next code are answers of CheckResourceResidency. Both pass SUCCEEDED, so a program
// that wants to know whether using the resources may stall has to compare values.
#define S_NOT_RESIDENT MAKE_D3DSTATUS(2165)
#define S_RESIDENT_IN_SHARED_MEMORY MAKE_D3DSTATUS(2166)
// Presentation worked, but the desktop mode has changed since the swap chain was set up, so
// presenting may now need a conversion. It is a hint to reset, not a failure.
#define S_PRESENT_MODE_CHANGED MAKE_D3DSTATUS(2167)
// The window is covered or otherwise not visible. A program can stop drawing and poll
// CheckDeviceState until this code (0x08760878) no longer comes back.
#define S_PRESENT_OCCLUDED MAKE_D3DSTATUS(2168)
#define D3DERR_UNSUPPORTEDOVERLAY MAKE_D3DHRESULT(2171)
#define D3DERR_UNSUPPORTEDOVERLAYFORMAT MAKE_D3DHRESULT(2172)
#define D3DERR_CANNOTPROTECTCONTENT MAKE_D3DHRESULT(2173)
#define D3DERR_UNSUPPORTEDCRYPTO MAKE_D3DHRESULT(2174)
#define D3DERR_PRESENT_STATISTICS_DISJOINT MAKE_D3DHRESULT(2180)

// The D3DCREATE values are bits for the BehaviorFlags of CreateDevice. Without this one the device
// may switch the x87 unit to single precision, which changes the results of the program's own
// double arithmetic on that thread.
#define D3DCREATE_FPU_PRESERVE 0x00000002
// Makes the device guard its calls with a lock, at some cost per call. Without it, calls from
// several threads at once are not allowed.
#define D3DCREATE_MULTITHREADED 0x00000004
// Works only together with hardware vertex processing: 0x40 | 0x10 is 0x50. In return for less
// overhead, the Get methods for state that a state block can hold are not available, so the
// program must remember such values itself.
#define D3DCREATE_PUREDEVICE 0x00000010
// Exactly one of this, D3DCREATE_HARDWARE_VERTEXPROCESSING and D3DCREATE_MIXED_VERTEXPROCESSING
// must be given; CreateDevice rejects none or more than one.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040
// With a mixed device the program chooses between the two ways at run time through
// SetSoftwareVertexProcessing.
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT 0x00000100
// One device then drives all heads of the adapter, and pPresentationParameters points to an array
// with one element for each head instead of to a single structure.
#define D3DCREATE_ADAPTERGROUP_DEVICE 0x00000200
// Like the flag without EX, this moves resource management from the driver to the runtime, but
// running short of video memory is then reported to the program.
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX 0x00000400
#define D3DCREATE_NOWINDOWCHANGES 0x00000800
#define D3DCREATE_DISABLE_PSGP_THREADING 0x00002000
// This flag and the two after it belong to devices made through CreateDeviceEx.
#define D3DCREATE_ENABLE_PRESENTSTATS 0x00004000
#define D3DCREATE_DISABLE_PRINTSCREEN 0x00008000
#define D3DCREATE_SCREENSAVER 0x10000000

// Adapters are numbered from 0 to GetAdapterCount() - 1, and 0 is the primary one.
#define D3DADAPTER_DEFAULT 0
// A flag for GetAdapterIdentifier, not for the enumeration of modes as the prefix might suggest.
#define D3DENUM_WHQL_LEVEL 0x00000002
// A flag for SetPrivateData: pData is then an IUnknown pointer itself and SizeOfData is the size
// of a pointer. The resource holds a reference and releases it when the data is freed or replaced,
// or when the resource is destroyed.
#define D3DSPD_IUNKNOWN 0x00000001

// For calls that take present flags, such as IDirect3DSwapChain9::Present and PresentEx. When the
// hardware is still busy, the call returns D3DERR_WASSTILLDRAWING at once instead of blocking.
#define D3DPRESENT_DONOTWAIT 0x00000001
#define D3DPRESENT_LINEAR_CONTENT 0x00000002
// A limit for BackBufferCount and not a flag, in spite of the prefix. Passed as a flag, 3 would
// read as D3DPRESENT_DONOTWAIT | D3DPRESENT_LINEAR_CONTENT.
#define D3DPRESENT_BACK_BUFFERS_MAX 3
// The higher limit for 9Ex devices; like the value above it is a count and must not be combined
// with the flags around it.
#define D3DPRESENT_BACK_BUFFERS_MAX_EX 30
// PresentEx flags.
#define D3DPRESENT_DONOTFLIP 0x00000004
// Each flag has its own bit, so they combine with the two general ones above: D3DPRESENT_DONOTWAIT
// | D3DPRESENT_FLIPRESTART is 0x09.
#define D3DPRESENT_FLIPRESTART 0x00000008
#define D3DPRESENT_VIDEO_RESTRICT_TO_MONITOR 0x00000010
#define D3DPRESENT_UPDATEOVERLAYONLY 0x00000020
#define D3DPRESENT_HIDEOVERLAY 0x00000040
#define D3DPRESENT_UPDATECOLORKEY 0x00000080
#define D3DPRESENT_FORCEIMMEDIATE 0x00000100

// Values for the Flags of SetGammaRamp. Zero sends the ramp to the display as given;
// D3DSGR_CALIBRATE lets a calibrator adjust it first, where the system has one.
#define D3DSGR_NO_CALIBRATION 0x00000000
#define D3DSGR_CALIBRATE 0x00000001

// For the Flags of SetCursorPosition: asks for the cursor to be moved at once instead of at a time
// that suits the device.
#define D3DCURSOR_IMMEDIATE_UPDATE 0x00000001

// GDI records that some methods take; wingdi.h gives their layout.
struct tagPALETTEENTRY;
// The incomplete type is enough here because the methods only take pointers to it. Code that fills
// in entries needs the full definition. C++ allows the same typedef twice, so this does not clash
// with a matching one in wingdi.h.
typedef struct tagPALETTEENTRY PALETTEENTRY;
struct _RGNDATA;
// Incomplete like PALETTEENTRY. Present takes a pointer to it, and a program that passes null for
// the dirty region never needs the full type.
typedef struct _RGNDATA RGNDATA;

// ---------------------------------------------------------------------------
// Interface identifiers
// ---------------------------------------------------------------------------

DEFINE_GUID(IID_IDirect3D9, 0x81bdcbca, 0x64d4, 0x426d, 0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c);
// An identifier is the contract between programs and the implementation: QueryInterface compares
// all 16 bytes. Written as text, these arguments read D0223B96-BF7A-43FD-92BD-A43B0D82B9EB, where
// the last eight single bytes form the final two groups. One changed digit makes the interface
// impossible to find.
DEFINE_GUID(IID_IDirect3DDevice9, 0xd0223b96, 0xbf7a, 0x43fd, 0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb);
// Resource and base texture are abstract bases, yet they have identifiers of their own, so that a
// program holding some texture or buffer can ask for the common part without knowing the exact
// kind.
DEFINE_GUID(IID_IDirect3DResource9, 0x05eec05d, 0x8f7d, 0x4362, 0xb9, 0x99, 0xd1, 0xba, 0xf3, 0x57, 0xc7, 0x04);
DEFINE_GUID(IID_IDirect3DBaseTexture9, 0x580ca87e, 0x1d3c, 0x4d54, 0x99, 0x1d, 0xb7, 0xd3, 0xe3, 0xc2, 0x98, 0xce);
DEFINE_GUID(IID_IDirect3DTexture9, 0x85c31227, 0x3de5, 0x4f00, 0x9b, 0x3a, 0xf1, 0x1a, 0xc3, 0x8c, 0x18, 0xb5);
DEFINE_GUID(IID_IDirect3DCubeTexture9, 0xfff32f81, 0xd953, 0x473a, 0x92, 0x23, 0x93, 0xd6, 0x52, 0xab, 0xa9, 0x3f);
DEFINE_GUID(IID_IDirect3DVolumeTexture9, 0x2518526c, 0xe789, 0x4111, 0xa7, 0xb9, 0x47, 0xef, 0x32, 0x8d, 0x13, 0xe6);
DEFINE_GUID(IID_IDirect3DVertexBuffer9, 0xb64bb1b5, 0xfd70, 0x4df6, 0xbf, 0x91, 0x19, 0xd0, 0xa1, 0x24, 0x55, 0xe3);
DEFINE_GUID(IID_IDirect3DIndexBuffer9, 0x7c9dd65e, 0xd3f7, 0x4529, 0xac, 0xee, 0x78, 0x58, 0x30, 0xac, 0xde, 0x35);
DEFINE_GUID(IID_IDirect3DSurface9, 0x0cfbaf3a, 0x9ff6, 0x429a, 0x99, 0xb3, 0xa2, 0x79, 0x6a, 0xf8, 0xb8, 0x9b);
DEFINE_GUID(IID_IDirect3DVolume9, 0x24f416e6, 0x1f67, 0x4aa7, 0xb8, 0x8e, 0xd3, 0x3f, 0x6f, 0x31, 0x28, 0xa1);
DEFINE_GUID(IID_IDirect3DSwapChain9, 0x794950f2, 0xadfc, 0x458a, 0x90, 0x5e, 0x10, 0xa1, 0x0b, 0x0b, 0x50, 0x3b);
DEFINE_GUID(IID_IDirect3DVertexDeclaration9, 0xdd13c59c, 0x36fa, 0x4098, 0xa8, 0xfb, 0xc7, 0xed, 0x39, 0xdc, 0x85, 0x46);
DEFINE_GUID(IID_IDirect3DVertexShader9, 0xefc5557e, 0x6265, 0x4613, 0x8a, 0x94, 0x43, 0x85, 0x78, 0x89, 0xeb, 0x36);
DEFINE_GUID(IID_IDirect3DPixelShader9, 0x6d3bdbdc, 0x5b02, 0x4415, 0xb8, 0x52, 0xce, 0x5e, 0x8b, 0xcc, 0xb2, 0x89);
DEFINE_GUID(IID_IDirect3DStateBlock9, 0xb07c4fe5, 0x310d, 0x4ba8, 0xa2, 0x3c, 0x4f, 0x0f, 0x20, 0x6f, 0x21, 0x8b);
// The two 9Ex identifiers stay outside the D3D_DISABLE_9EX guard, so they can be named even in a
// build where the interfaces themselves are not declared.
DEFINE_GUID(IID_IDirect3D9Ex, 0x02177241, 0x69fc, 0x400c, 0x8f, 0xf1, 0x93, 0xa4, 0x4d, 0xf6, 0x86, 0x1d);
DEFINE_GUID(IID_IDirect3DDevice9Ex, 0xb18b10ce, 0x2649, 0x405a, 0x87, 0x0f, 0x95, 0xf7, 0x77, 0xd4, 0x31, 0x3a);
DEFINE_GUID(IID_IDirect3DQuery9, 0xd9771460, 0xa695, 0x4f26, 0xbb, 0xd3, 0x27, 0xb8, 0x40, 0xb5, 0x41, 0xcc);

// The interfaces refer to each other in a circle: CreateDevice of IDirect3D9 returns an
// IDirect3DDevice9, whose GetDirect3D returns an IDirect3D9. These declarations let each
// definition use pointers to the ones that come later.
interface IDirect3D9;
interface IDirect3DDevice9;
interface IDirect3DResource9;
interface IDirect3DBaseTexture9;
interface IDirect3DTexture9;
interface IDirect3DCubeTexture9;
interface IDirect3DVolumeTexture9;
interface IDirect3DSurface9;
interface IDirect3DVolume9;
interface IDirect3DVertexBuffer9;
interface IDirect3DIndexBuffer9;
interface IDirect3DVertexDeclaration9;
interface IDirect3DVertexShader9;
interface IDirect3DPixelShader9;
interface IDirect3DStateBlock9;
interface IDirect3DSwapChain9;
interface IDirect3DQuery9;

// ---------------------------------------------------------------------------
// The Direct3D object
// ---------------------------------------------------------------------------

interface IDirect3D9 : public IUnknown {
  STDMETHOD(RegisterSoftwareDevice)(void* pInitializeFunction) PURE;
  STDMETHOD_(UINT, GetAdapterCount)(THIS) PURE;
  STDMETHOD(GetAdapterIdentifier)(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) PURE;
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT Adapter, D3DFORMAT Format) PURE;
  STDMETHOD(EnumAdapterModes)(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(CheckDeviceType)(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                             BOOL bWindowed) PURE;
  STDMETHOD(CheckDeviceFormat)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                               D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) PURE;
  STDMETHOD(CheckDeviceMultiSampleType)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                        D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) PURE;
  STDMETHOD(CheckDepthStencilMatch)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) PURE;
  STDMETHOD(CheckDeviceFormatConversion)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                         D3DFORMAT TargetFormat) PURE;
  STDMETHOD(GetDeviceCaps)(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) PURE;
  STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT Adapter) PURE;
  STDMETHOD(CreateDevice)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                          D3DPRESENT_PARAMETERS* pPresentationParameters,
                          IDirect3DDevice9** ppReturnedDeviceInterface) PURE;
};
// The order of the methods above is binary interface, because callers reach them by position in
// the vtable. IUnknown takes slots 0 to 2, RegisterSoftwareDevice is 3 and CreateDevice is 16.
// Adding, removing or moving a method breaks programs already built. The typedefs are plain
// pointers, so copying one adds no reference.
typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3D9* PDIRECT3D9;

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

interface IDirect3DDevice9 : public IUnknown {
  STDMETHOD(TestCooperativeLevel)(THIS) PURE;
  STDMETHOD_(UINT, GetAvailableTextureMem)(THIS) PURE;
  STDMETHOD(EvictManagedResources)(THIS) PURE;
  STDMETHOD(GetDirect3D)(IDirect3D9** ppD3D9) PURE;
  STDMETHOD(GetDeviceCaps)(D3DCAPS9* pCaps) PURE;
  STDMETHOD(GetDisplayMode)(UINT iSwapChain, D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) PURE;
  STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) PURE;
  STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) PURE;
  STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) PURE;
  STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                       IDirect3DSwapChain9** pSwapChain) PURE;
  STDMETHOD(GetSwapChain)(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) PURE;
  STDMETHOD_(UINT, GetNumberOfSwapChains)(THIS) PURE;
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
  STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                     CONST RGNDATA* pDirtyRegion) PURE;
  STDMETHOD(GetBackBuffer)(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                           IDirect3DSurface9** ppBackBuffer) PURE;
  STDMETHOD(GetRasterStatus)(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) PURE;
  STDMETHOD(SetDialogBoxMode)(BOOL bEnableDialogs) PURE;
  STDMETHOD_(void, SetGammaRamp)(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) PURE;
  STDMETHOD_(void, GetGammaRamp)(UINT iSwapChain, D3DGAMMARAMP* pRamp) PURE;
  STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                           IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                 D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                 HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                               IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                               IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                       DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                       HANDLE* pSharedHandle) PURE;
  STDMETHOD(UpdateSurface)(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                           IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) PURE;
  STDMETHOD(UpdateTexture)(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) PURE;
  STDMETHOD(GetRenderTargetData)(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) PURE;
  STDMETHOD(GetFrontBufferData)(UINT iSwapChain, IDirect3DSurface9* pDestSurface) PURE;
  STDMETHOD(StretchRect)(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                         CONST RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) PURE;
  STDMETHOD(ColorFill)(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) PURE;
  STDMETHOD(CreateOffscreenPlainSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                         IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
  STDMETHOD(SetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) PURE;
  STDMETHOD(GetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) PURE;
  STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* pNewZStencil) PURE;
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** ppZStencilSurface) PURE;
  STDMETHOD(BeginScene)(THIS) PURE;
  STDMETHOD(EndScene)(THIS) PURE;
  STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) PURE;
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
  STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
  STDMETHOD(SetViewport)(CONST D3DVIEWPORT9* pViewport) PURE;
  STDMETHOD(GetViewport)(D3DVIEWPORT9* pViewport) PURE;
  STDMETHOD(SetMaterial)(CONST D3DMATERIAL9* pMaterial) PURE;
  STDMETHOD(GetMaterial)(D3DMATERIAL9* pMaterial) PURE;
  STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT9* pLight) PURE;
  STDMETHOD(GetLight)(DWORD Index, D3DLIGHT9* pLight) PURE;
  STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) PURE;
  STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) PURE;
  STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) PURE;
  STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) PURE;
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) PURE;
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
  STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) PURE;
  STDMETHOD(BeginStateBlock)(THIS) PURE;
  STDMETHOD(EndStateBlock)(IDirect3DStateBlock9** ppSB) PURE;
  STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS9* pClipStatus) PURE;
  STDMETHOD(GetClipStatus)(D3DCLIPSTATUS9* pClipStatus) PURE;
  STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture9** ppTexture) PURE;
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) PURE;
  STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(GetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) PURE;
  STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(ValidateDevice)(DWORD* pNumPasses) PURE;
  STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) PURE;
  STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) PURE;
  STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) PURE;
  STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) PURE;
  STDMETHOD(SetScissorRect)(CONST RECT* pRect) PURE;
  STDMETHOD(GetScissorRect)(RECT* pRect) PURE;
  STDMETHOD(SetSoftwareVertexProcessing)(BOOL bSoftware) PURE;
  STDMETHOD_(BOOL, GetSoftwareVertexProcessing)(THIS) PURE;
  STDMETHOD(SetNPatchMode)(float nSegments) PURE;
  STDMETHOD_(float, GetNPatchMode)(THIS) PURE;
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                  UINT NumVertices, UINT startIndex, UINT primCount) PURE;
  STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                             CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
  STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                    UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat,
                                    CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
  STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                             IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                             DWORD Flags) PURE;
  STDMETHOD(CreateVertexDeclaration)(CONST D3DVERTEXELEMENT9* pVertexElements,
                                     IDirect3DVertexDeclaration9** ppDecl) PURE;
  STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* pDecl) PURE;
  STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** ppDecl) PURE;
  STDMETHOD(SetFVF)(DWORD FVF) PURE;
  STDMETHOD(GetFVF)(DWORD* pFVF) PURE;
  STDMETHOD(CreateVertexShader)(CONST DWORD* pFunction, IDirect3DVertexShader9** ppShader) PURE;
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) PURE;
  STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** ppShader) PURE;
  STDMETHOD(SetVertexShaderConstantF)(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(GetVertexShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(SetVertexShaderConstantI)(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) PURE;
  STDMETHOD(GetVertexShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
  STDMETHOD(SetVertexShaderConstantB)(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) PURE;
  STDMETHOD(GetVertexShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
  STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                             UINT Stride) PURE;
  STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                             UINT* pStride) PURE;
  STDMETHOD(SetStreamSourceFreq)(UINT StreamNumber, UINT Setting) PURE;
  STDMETHOD(GetStreamSourceFreq)(UINT StreamNumber, UINT* pSetting) PURE;
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* pIndexData) PURE;
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** ppIndexData) PURE;
  STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, IDirect3DPixelShader9** ppShader) PURE;
  STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) PURE;
  STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** ppShader) PURE;
  STDMETHOD(SetPixelShaderConstantF)(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(GetPixelShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(SetPixelShaderConstantI)(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) PURE;
  STDMETHOD(GetPixelShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) PURE;
  STDMETHOD(SetPixelShaderConstantB)(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) PURE;
  STDMETHOD(GetPixelShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) PURE;
  STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) PURE;
  STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) PURE;
  STDMETHOD(DeletePatch)(UINT Handle) PURE;
  STDMETHOD(CreateQuery)(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) PURE;
};
// CreateQuery is the last method, in slot 118, and IDirect3DDevice9Ex continues from there, so
// nothing may be inserted or appended above. Getters that hand out an interface, such as
// GetRenderTarget, GetTexture or GetBackBuffer, add a reference that the caller must release; a
// forgotten one keeps the resource alive and can make Reset fail.
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DDevice9* PDIRECT3DDEVICE9;

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

interface IDirect3DResource9 : public IUnknown {
  // IDirect3DResource9
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
  STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(FreePrivateData)(REFGUID refguid) PURE;
  STDMETHOD_(DWORD, SetPriority)(DWORD PriorityNew) PURE;
  STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
  STDMETHOD_(void, PreLoad)(THIS) PURE;
  STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
};
// With IUnknown's three methods in front, GetDevice is slot 3 and GetType is slot 10. Textures,
// surfaces and both kinds of buffer start with this same block, so they can all be used through an
// LPDIRECT3DRESOURCE9.
typedef IDirect3DResource9* LPDIRECT3DRESOURCE9;
typedef IDirect3DResource9* PDIRECT3DRESOURCE9;

// What the three kinds of texture share, in slots 11 to 16. SetTexture and UpdateTexture take this
// type, so one method serves flat, cube and volume textures; GetType tells which one a pointer
// really is.
interface IDirect3DBaseTexture9 : public IDirect3DResource9 {
  STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) PURE;
  STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
  STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
  STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE FilterType) PURE;
  STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)(THIS) PURE;
  STDMETHOD_(void, GenerateMipSubLevels)(THIS) PURE;
};
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DBaseTexture9* PDIRECT3DBASETEXTURE9;

// Level 0 is the largest image and each further level halves both sides, down to 1. Every LockRect
// needs an UnlockRect for the same level before the texture is used for drawing. The pointer in
// the locked rectangle is valid only between the two, and rows are Pitch bytes apart, which can be
// more than the width needs.
interface IDirect3DTexture9 : public IDirect3DBaseTexture9 {
  STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) PURE;
  STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface9** ppSurfaceLevel) PURE;
  STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(UINT Level) PURE;
  STDMETHOD(AddDirtyRect)(CONST RECT* pDirtyRect) PURE;
};
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DTexture9* PDIRECT3DTEXTURE9;

// The same five operations as for a flat texture, in the same slots 17 to 21, but four of them
// take a face as well. GetLevelDesc does not, because all six faces have the same size and format
// at a given level.
interface IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
  STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) PURE;
  STDMETHOD(GetCubeMapSurface)(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) PURE;
  STDMETHOD(LockRect)(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect,
                      DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(D3DCUBEMAP_FACES FaceType, UINT Level) PURE;
  STDMETHOD(AddDirtyRect)(D3DCUBEMAP_FACES FaceType, CONST RECT* pDirtyRect) PURE;
};
typedef IDirect3DCubeTexture9* LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DCubeTexture9* PDIRECT3DCUBETEXTURE9;

// The levels are boxes and not rectangles, so a locked box carries two distances, from row to row
// and from slice to slice. Slots 17 to 21 match the other textures in position but not in
// signature, so a cast to the wrong kind compiles and then fails at run time.
interface IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
  STDMETHOD(GetLevelDesc)(UINT Level, D3DVOLUME_DESC* pDesc) PURE;
  STDMETHOD(GetVolumeLevel)(UINT Level, IDirect3DVolume9** ppVolumeLevel) PURE;
  STDMETHOD(LockBox)(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) PURE;
  STDMETHOD(UnlockBox)(UINT Level) PURE;
  STDMETHOD(AddDirtyBox)(CONST D3DBOX* pDirtyBox) PURE;
};
typedef IDirect3DVolumeTexture9* LPDIRECT3DVOLUMETEXTURE9;
typedef IDirect3DVolumeTexture9* PDIRECT3DVOLUMETEXTURE9;

// One image: a level of a texture, a face of a cube, a back buffer, or a surface of its own.
// GetContainer leads back to the owner. GetDC must be paired with ReleaseDC, and in between the
// surface must not be locked or drawn to.
interface IDirect3DSurface9 : public IDirect3DResource9 {
  STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) PURE;
  STDMETHOD(GetDesc)(D3DSURFACE_DESC* pDesc) PURE;
  STDMETHOD(LockRect)(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(THIS) PURE;
  STDMETHOD(GetDC)(HDC* phdc) PURE;
  STDMETHOD(ReleaseDC)(HDC hdc) PURE;
};
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DSurface9* PDIRECT3DSURFACE9;

// Derives from IUnknown and not from IDirect3DResource9, so it repeats the private data methods
// but has no priority, PreLoad or GetType. GetContainer is therefore slot 7 here, while it is slot
// 11 in a surface.
interface IDirect3DVolume9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
  STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(FreePrivateData)(REFGUID refguid) PURE;
  STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) PURE;
  STDMETHOD(GetDesc)(D3DVOLUME_DESC* pDesc) PURE;
  STDMETHOD(LockBox)(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) PURE;
  STDMETHOD(UnlockBox)(THIS) PURE;
};
typedef IDirect3DVolume9* LPDIRECT3DVOLUME9;
typedef IDirect3DVolume9* PDIRECT3DVOLUME9;

// Lock takes its offset and size in bytes, not vertices, and a size of 0 means the whole buffer.
// The pointer it gives must not be used after Unlock.
interface IDirect3DVertexBuffer9 : public IDirect3DResource9 {
  STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(D3DVERTEXBUFFER_DESC* pDesc) PURE;
};
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DVertexBuffer9* PDIRECT3DVERTEXBUFFER9;

// Has the layout of the vertex buffer, but GetDesc fills another structure, which holds the index
// format. An index takes 2 or 4 bytes, so index number 100 of a 16-bit buffer is at byte offset
// 200.
interface IDirect3DIndexBuffer9 : public IDirect3DResource9 {
  STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(D3DINDEXBUFFER_DESC* pDesc) PURE;
};
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DIndexBuffer9* PDIRECT3DINDEXBUFFER9;

// ---------------------------------------------------------------------------
// Declarations, shaders, state blocks, swap chains, queries
// ---------------------------------------------------------------------------

interface IDirect3DVertexDeclaration9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) PURE;
};
// GetDeclaration with a null pElement gives just the number of elements, which includes the
// closing D3DDECL_END entry. A caller asks once for the count, allocates, and asks again.
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexDeclaration9* PDIRECT3DVERTEXDECLARATION9;

// GetFunction works in two steps like GetDeclaration, but its size is in bytes although the code
// is made of DWORD tokens: a shader of 50 tokens reports 200.
interface IDirect3DVertexShader9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) PURE;
};
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DVertexShader9* PDIRECT3DVERTEXSHADER9;

// Has the same methods as the vertex shader interface but is a separate type with its own
// identifier, so the compiler stops a program from setting one kind in place of the other.
interface IDirect3DPixelShader9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) PURE;
};
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;
typedef IDirect3DPixelShader9* PDIRECT3DPIXELSHADER9;

// Holds a chosen set of device states, fixed when the block is made by CreateStateBlock or
// recorded between BeginStateBlock and EndStateBlock. Capture refreshes the stored values of that
// set from the device; Apply writes them back. Neither one widens the set.
interface IDirect3DStateBlock9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(Capture)(THIS) PURE;
  STDMETHOD(Apply)(THIS) PURE;
};
typedef IDirect3DStateBlock9* LPDIRECT3DSTATEBLOCK9;
typedef IDirect3DStateBlock9* PDIRECT3DSTATEBLOCK9;

// These methods repeat those of the device without the iSwapChain argument, since the object is
// the chain itself. Present has the extra dwFlags, which is how D3DPRESENT_DONOTWAIT can be used
// on a device without 9Ex.
interface IDirect3DSwapChain9 : public IUnknown {
  STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                     CONST RGNDATA* pDirtyRegion, DWORD dwFlags) PURE;
  STDMETHOD(GetFrontBufferData)(IDirect3DSurface9* pDestSurface) PURE;
  STDMETHOD(GetBackBuffer)(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) PURE;
  STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) PURE;
  STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(GetPresentParameters)(D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
};
typedef IDirect3DSwapChain9* LPDIRECT3DSWAPCHAIN9;
typedef IDirect3DSwapChain9* PDIRECT3DSWAPCHAIN9;

// The hardware answers later than it is asked: after Issue, GetData returns S_FALSE until the
// result is there. S_FALSE counts as success, so a polling loop must compare with S_OK and not use
// SUCCEEDED. GetDataSize tells how large pData has to be.
interface IDirect3DQuery9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD_(D3DQUERYTYPE, GetType)(THIS) PURE;
  STDMETHOD_(DWORD, GetDataSize)(THIS) PURE;
  STDMETHOD(Issue)(DWORD dwIssueFlags) PURE;
  STDMETHOD(GetData)(void* pData, DWORD dwSize, DWORD dwGetDataFlags) PURE;
};
typedef IDirect3DQuery9* LPDIRECT3DQUERY9;
typedef IDirect3DQuery9* PDIRECT3DQUERY9;

// ---------------------------------------------------------------------------
// Direct3D 9Ex: the Direct3D object and the device with their additions
// ---------------------------------------------------------------------------
#if !defined(D3D_DISABLE_9EX)

interface IDirect3DDevice9Ex;

// Extends the plain interface, so its methods take slots 17 to 21 and a pointer to it works
// wherever an IDirect3D9 is expected. This is also why nothing may be added at the end of
// IDirect3D9.
interface IDirect3D9Ex : public IDirect3D9 {
  STDMETHOD_(UINT, GetAdapterModeCountEx)(UINT Adapter, CONST D3DDISPLAYMODEFILTER* pFilter) PURE;
  STDMETHOD(EnumAdapterModesEx)(UINT Adapter, CONST D3DDISPLAYMODEFILTER* pFilter, UINT Mode,
                                D3DDISPLAYMODEEX* pMode) PURE;
  STDMETHOD(GetAdapterDisplayModeEx)(UINT Adapter, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) PURE;
  STDMETHOD(CreateDeviceEx)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                            D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode,
                            IDirect3DDevice9Ex** ppReturnedDeviceInterface) PURE;
  STDMETHOD(GetAdapterLUID)(UINT Adapter, LUID* pLUID) PURE;
};
typedef IDirect3D9Ex* LPDIRECT3D9EX;
typedef IDirect3D9Ex* PDIRECT3D9EX;

// Continues after the 119 slots of the plain device: SetConvolutionMonoKernel is 119 and
// GetDisplayModeEx is 133. The three creation methods ending in Ex repeat the parameters of their
// plain forms in the same order and add Usage at the end.
interface IDirect3DDevice9Ex : public IDirect3DDevice9 {
  STDMETHOD(SetConvolutionMonoKernel)(UINT width, UINT height, float* rows, float* columns) PURE;
  STDMETHOD(ComposeRects)(IDirect3DSurface9* pSrc, IDirect3DSurface9* pDst, IDirect3DVertexBuffer9* pSrcRectDescs,
                          UINT NumRects, IDirect3DVertexBuffer9* pDstRectDescs, D3DCOMPOSERECTSOP Operation,
                          int Xoffset, int Yoffset) PURE;
  STDMETHOD(PresentEx)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                       CONST RGNDATA* pDirtyRegion, DWORD dwFlags) PURE;
  STDMETHOD(GetGPUThreadPriority)(INT* pPriority) PURE;
  STDMETHOD(SetGPUThreadPriority)(INT Priority) PURE;
  STDMETHOD(WaitForVBlank)(UINT iSwapChain) PURE;
  STDMETHOD(CheckResourceResidency)(IDirect3DResource9** pResourceArray, UINT32 NumResources) PURE;
  STDMETHOD(SetMaximumFrameLatency)(UINT MaxLatency) PURE;
  STDMETHOD(GetMaximumFrameLatency)(UINT* pMaxLatency) PURE;
  STDMETHOD(CheckDeviceState)(HWND hDestinationWindow) PURE;
  STDMETHOD(CreateRenderTargetEx)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                  DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                  HANDLE* pSharedHandle, DWORD Usage) PURE;
  STDMETHOD(CreateOffscreenPlainSurfaceEx)(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle, DWORD Usage) PURE;
  STDMETHOD(CreateDepthStencilSurfaceEx)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                         DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                         HANDLE* pSharedHandle, DWORD Usage) PURE;
  STDMETHOD(ResetEx)(D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode) PURE;
  STDMETHOD(GetDisplayModeEx)(UINT iSwapChain, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) PURE;
};
typedef IDirect3DDevice9Ex* LPDIRECT3DDEVICE9EX;
typedef IDirect3DDevice9Ex* PDIRECT3DDEVICE9EX;

#endif  // !D3D_DISABLE_9EX

// The entry point: the Direct3D object for programs built with this
// D3D_SDK_VERSION; null when the version does not match.
extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
#if !defined(D3D_DISABLE_9EX)
// The same with the 9Ex additions; D3DERR_NOTAVAILABLE when the version
// does not match.
extern "C" HRESULT WINAPI Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D);
#endif

// Events and markers for a profiler. Without one attached they only keep
// the nesting: D3DPERF_BeginEvent returns the level the event starts in,
// D3DPERF_EndEvent the level that remains (-1 when no event was open).
extern "C" int WINAPI D3DPERF_BeginEvent(D3DCOLOR col, LPCWSTR wszName);
// Each end closes the innermost open event, so it must pair with one D3DPERF_BeginEvent on every
// path out of the marked code, early returns included. A missed one leaves all later events nested
// too deep.
extern "C" int WINAPI D3DPERF_EndEvent(void);
// Marks a single moment, so unlike an event it opens no level and needs no matching call.
extern "C" void WINAPI D3DPERF_SetMarker(D3DCOLOR col, LPCWSTR wszName);
extern "C" void WINAPI D3DPERF_SetRegion(D3DCOLOR col, LPCWSTR wszName);
// A profiler answers TRUE when it wants the same frame once more. The program then draws again
// without advancing its time or animation, so that both passes issue the same calls.
extern "C" BOOL WINAPI D3DPERF_QueryRepeatFrame(void);
extern "C" void WINAPI D3DPERF_SetOptions(DWORD dwOptions);
// Nonzero while a profiler is attached, so a program can skip the work of building event names
// when nobody reads them.
extern "C" DWORD WINAPI D3DPERF_GetStatus(void);
