#include "d3d9/direct3d.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "d3d9/device.h"
#include "d3d9/formats.h"
#include "d3d9/multisample.h"
#include "d3d9/raster/pipeline.h"
#include "d3d9/raster/rasterizer.h"
#include "win32/kernel/log.h"

namespace winlin::d3d9 {
namespace {

// The identifier of our device; the same on every adapter.
constexpr GUID kDeviceIdentifier = {0x5d3e9a41, 0x7c2b, 0x4f0e, {0x9b, 0x61, 0x2a, 0x84, 0xc3, 0x1f, 0x70, 0xd2}};

// Formats a display mode may have. The ones with one or eight bits of alpha are left out: they can
// only be back buffers, which MatchesDisplay pairs with their X counterparts.
bool IsDisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A2R10G10B10;
}

// A back buffer of format b may be shown on a display of format d in full screen.
bool MatchesDisplay(D3DFORMAT d, D3DFORMAT b) {
  // Apart from equal formats, only an alpha back buffer over the X format of the same layout
  // passes. R5G6B5 and A2R10G10B10 match nothing but themselves.
  if (b == d) return true;
  return (d == D3DFMT_X8R8G8B8 && b == D3DFMT_A8R8G8B8) || (d == D3DFMT_X1R5G5B5 && b == D3DFMT_A1R5G5B5);
}

// A format FindFormat doesn't know gives null and counts as unusable, so callers may pass any
// value, D3DFMT_UNKNOWN included.
bool IsBackBufferFormat(D3DFORMAT f) {
  const FormatInfo* info = FindFormat(f);
  return info && (info->uses & kUseDisplay);
}

struct ModeSize {
  UINT width, height;
};
// Candidate sizes for Modes, which drops those larger than the display and sorts the rest. A new
// size can go anywhere in the table, but a duplicate would be listed twice.
constexpr ModeSize kUsualSizes[] = {{640, 480},   {720, 480},   {720, 576},   {800, 600},   {1024, 768},
                                    {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},
                                    {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050}, {1440, 900},
                                    {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
                                    {2048, 1536}, {2560, 1440}, {2560, 1600}, {3840, 2160}};

}  // namespace

// Both accepted types get the same capabilities apart from the DeviceType field; software and null
// reference devices are refused.
bool SupportedDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

void FillDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* c) {
  std::memset(c, 0, sizeof *c);
  c->DeviceType = type;
  c->AdapterOrdinal = adapter;
  c->Caps = D3DCAPS_READ_SCANLINE;
  c->Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_CANMANAGERESOURCE |
             D3DCAPS2_FULLSCREENGAMMA;
  c->Caps3 = D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c->CursorCaps = D3DCURSORCAPS_COLOR;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
               D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
               D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
               D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
               D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                         D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_PERSTAGECONSTANT |
                         D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                         D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
  c->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_COLORPERSPECTIVE |
                  D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS |
                  D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG |
                  D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_MULTISAMPLE_TOGGLE | D3DPRASTERCAPS_ANISOTROPY;
  c->ZCmpCaps = c->AlphaCmpCaps = 0xff;  // all eight comparisons
  c->SrcBlendCaps = c->DestBlendCaps = 0x3fff;  // ZERO .. BLENDFACTOR
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                   D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                   D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_NOPROJECTEDBUMPENV;
  DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c->CubeTextureFilterCaps = c->VolumeTextureFilterCaps = filters;
  // Anisotropic filtering of 2-D textures.
  c->TextureFilterCaps = filters | D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c->VertexTextureFilterCaps = filters;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c->VolumeTextureAddressCaps = c->TextureAddressCaps;
  c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  c->MaxTextureWidth = c->MaxTextureHeight = 8192;
  c->MaxVolumeExtent = 2048;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = 8192;
  c->MaxAnisotropy = kMaxAnisotropy;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = c->GuardBandTop = -8192.0f;
  c->GuardBandRight = c->GuardBandBottom = 8192.0f;
  c->StencilCaps = 0x1ff;  // every operation, two-sided
  c->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c->TextureOpCaps = 0x03ffffff;  // DISABLE .. LERP, the bump-mapping operations included
  c->MaxTextureBlendStages = 8;
  c->MaxSimultaneousTextures = 8;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
  c->MaxActiveLights = 8;
  c->MaxUserClipPlanes = 6;
  c->MaxPointSize = kMaxPointSize;
  c->MaxPrimitiveCount = 0xfffff;
  c->MaxVertexIndex = 0xffffff;
  c->MaxStreams = 16;
  c->MaxStreamStride = 508;
  c->VertexShaderVersion = D3DVS_VERSION(3, 0);
  c->MaxVertexShaderConst = 256;
  c->PixelShaderVersion = D3DPS_VERSION(3, 0);
  c->PixelShader1xMaxValue = 8.0f;
  c->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
  c->MasterAdapterOrdinal = adapter;
  c->AdapterOrdinalInGroup = 0;
  c->NumberOfAdaptersInGroup = 1;
  c->DeclTypes = 0x3ff;  // UBYTE4 .. FLOAT16_4
  c->NumSimultaneousRTs = 4;
  c->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR;
  c->VS20Caps = {D3DVS20CAPS_PREDICATION, D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH, D3DVS20_MAX_NUMTEMPS,
                 D3DVS20_MAX_STATICFLOWCONTROLDEPTH};
  c->PS20Caps = {D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                     D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT,
                 D3DPS20_MAX_DYNAMICFLOWCONTROLDEPTH, D3DPS20_MAX_NUMTEMPS, D3DPS20_MAX_STATICFLOWCONTROLDEPTH,
                 D3DPS20_MAX_NUMINSTRUCTIONSLOTS};
  c->MaxVShaderInstructionsExecuted = 65535;
  c->MaxPShaderInstructionsExecuted = 65535;
  c->MaxVertexShader30InstructionSlots = D3DMAX30SHADERINSTRUCTIONS;
  c->MaxPixelShader30InstructionSlots = D3DMAX30SHADERINSTRUCTIONS;
}

Direct3D::Direct3D(bool ex) : displays_(QueryDisplays()), ex_(ex) {}

HRESULT Direct3D::QueryInterface(REFIID riid, void** out) {
  if (ex_ && out && riid == IID_IDirect3D9Ex) {
    AddRef();
    *out = static_cast<IDirect3D9Ex*>(this);
    return S_OK;
  }
  return QueryThis(riid, IID_IDirect3D9, out);
}

HRESULT Direct3D::RegisterSoftwareDevice(void*) { return D3DERR_NOTAVAILABLE; }

UINT Direct3D::GetAdapterCount() { return UINT(displays_.size()); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) {
  if (!ValidAdapter(adapter) || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof *id);
  std::snprintf(id->Driver, sizeof id->Driver, "winlin_d3d9");
  std::snprintf(id->Description, sizeof id->Description, "winlin Direct3D 9 software rasterizer (%d threads)",
                RasterThreadCount());
  // The name is passed as an argument and not as the format, so a percent sign in it does no harm;
  // a name too long for the field is cut and still terminated.
  std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", displays_[adapter].name.c_str());
  // Four 16-bit parts packed from the top down: 9, 0, 1, 0, which reads as version 9.0.1.0. The
  // first part is widened to 64 bits before the shift by 48, which an int could not hold.
  id->DriverVersion.QuadPart = (int64_t(9) << 48) | (int64_t(0) << 32) | (1 << 16) | 0;
  id->VendorId = 0;
  id->DeviceId = 0;
  id->SubSysId = 0;
  id->Revision = 1;
  id->DeviceIdentifier = kDeviceIdentifier;
  id->WHQLLevel = (flags & D3DENUM_WHQL_LEVEL) ? 0 : 0;
  return D3D_OK;
}

// Builds the list anew on each call. A bad adapter or a format no display uses gives an empty
// list, which GetAdapterModeCount turns into 0 and EnumAdapterModes into D3DERR_NOTAVAILABLE.
// Otherwise there is at least one mode, the display's own size.
std::vector<D3DDISPLAYMODE> Direct3D::Modes(UINT adapter, D3DFORMAT format) const {
  std::vector<D3DDISPLAYMODE> modes;
  if (!ValidAdapter(adapter) || !IsDisplayFormat(format)) return modes;
  const DisplayInfo& d = displays_[adapter];
  bool own = false;
  for (const ModeSize& size : kUsualSizes) {
    // Both sides must fit: on a 1920x1080 display 1600x900 stays, but 1600x1200 is dropped for its
    // height. Such a display ends up with 18 modes.
    if (size.width > d.width || size.height > d.height) continue;
    own |= size.width == d.width && size.height == d.height;
    modes.push_back({size.width, size.height, d.refreshRate, format});
  }
  // A display whose size isn't in the table, such as 1536x864, still gets its own size, and the
  // flag keeps a size from the table from being added twice.
  if (!own) modes.push_back({d.width, d.height, d.refreshRate, format});
  // Orders by width, then by height. EnumAdapterModes picks by index from a freshly built list, so
  // the order must be the same on every call.
  std::sort(modes.begin(), modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
  });
  return modes;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) { return UINT(Modes(adapter, format).size()); }

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  if (!out || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  std::vector<D3DDISPLAYMODE> modes = Modes(adapter, format);
  // An empty list is told apart from an index past the end: the first means the format has no
  // modes, the second that the caller has counted too far.
  if (modes.empty()) return D3DERR_NOTAVAILABLE;
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (!ValidAdapter(adapter) || !mode) return D3DERR_INVALIDCALL;
  const DisplayInfo& d = displays_[adapter];
  *mode = {d.width, d.height, d.refreshRate, d.format};
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // The two cases differ in how strict they are. With an X8R8G8B8 desktop, an R5G6B5 back buffer
  // can pass in a window if its entry has kUseDisplay, but fails in full screen because
  // MatchesDisplay wants the same layout.
  if (windowed) {
    // A window shows the desktop's format; any format we present converts.
    if (adapterFormat != displays_[adapter].format) return D3DERR_NOTAVAILABLE;
    // An unknown format stands for the desktop's own in a window. ValidatePresentParameters
    // replaces it before calling, so this serves direct callers.
    if (backBufferFormat == D3DFMT_UNKNOWN) return D3D_OK;
    return IsBackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (!IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  return MatchesDisplay(adapterFormat, backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT format) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(format);
  if (!info) return D3DERR_NOTAVAILABLE;
  switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
      break;
    case D3DRTYPE_VOLUMETEXTURE:
    case D3DRTYPE_VOLUME:
      if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_NOTAVAILABLE;
      break;
    case D3DRTYPE_VERTEXBUFFER:
      return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_INVALIDCALL;
  }
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    if (!(info->uses & kUseDepth) || resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  if (info->uses & (kUseDepth | kUseBuffer)) return D3DERR_NOTAVAILABLE;
  if (resourceType != D3DRTYPE_SURFACE && !(info->uses & kUseTexture)) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && !(info->uses & kUseRenderTarget)) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_QUERY_FILTER) && !(info->uses & kUseFilter)) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !(info->uses & kUseBlend)) return D3DERR_NOTAVAILABLE;
  // Vertex shaders read every format a texture can have.
  if ((usage & D3DUSAGE_QUERY_VERTEXTEXTURE) && !(info->uses & kUseTexture)) return D3DERR_NOTAVAILABLE;
  // The formats the bump-mapping stages read du and dv (and l) from.
  const bool bumpMap = format == D3DFMT_V8U8 || format == D3DFMT_L6V5U5 || format == D3DFMT_X8L8V8U8 ||
                       format == D3DFMT_Q8W8V8U8 || format == D3DFMT_V16U16;
  if ((usage & D3DUSAGE_QUERY_LEGACYBUMPMAP) && !bumpMap) return D3DERR_NOTAVAILABLE;
  if (usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_DMAP)) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_AUTOGENMIPMAP) return info->block ? D3DOK_NOAUTOGEN : D3D_OK;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                             D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
  if (qualityLevels) *qualityLevels = 0;
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  if (multiSample < D3DMULTISAMPLE_NONE || multiSample > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  const FormatInfo* info = FindFormat(surfaceFormat);
  if (!info || !(info->uses & (kUseRenderTarget | kUseDepth))) return D3DERR_NOTAVAILABLE;
  // Every render-target and depth format has every count but the lockable
  // depth formats (multisampled surfaces are never locked).
  const bool lockableDepth = surfaceFormat == D3DFMT_D16_LOCKABLE || surfaceFormat == D3DFMT_D32F_LOCKABLE;
  if (multiSample != D3DMULTISAMPLE_NONE && lockableDepth) return D3DERR_NOTAVAILABLE;
  if (qualityLevels) *qualityLevels = MultisampleQualityLevels(multiSample);
  return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type) || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* rt = FindFormat(renderTargetFormat);
  const FormatInfo* ds = FindFormat(depthStencilFormat);
  // Any render target format goes with any depth format; the two are checked separately and their
  // bit depths are not compared.
  if (!rt || !(rt->uses & kUseRenderTarget) || !ds || !(ds->uses & kUseDepth)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* s = FindFormat(source);
  const FormatInfo* t = FindFormat(target);
  if (!s || !t || !(s->uses & kUseRenderTarget) || !(t->uses & kUseRenderTarget)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (!ValidAdapter(adapter) || !caps) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  FillDeviceCaps(adapter, type, caps);
  return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  return ValidAdapter(adapter) ? displays_[adapter].monitor : nullptr;
}

HRESULT Direct3D::ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                            D3DPRESENT_PARAMETERS* pp) const {
  const DisplayInfo& display = displays_[adapter];
  HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
  if (!window) return D3DERR_INVALIDCALL;
  // 9Ex allows more back buffers and the FLIPEX swap effect.
  const UINT maxBackBuffers = ex_ ? D3DPRESENT_BACK_BUFFERS_MAX_EX : D3DPRESENT_BACK_BUFFERS_MAX;
  if (pp->BackBufferCount > maxBackBuffers) {
    pp->BackBufferCount = maxBackBuffers;
    return D3DERR_INVALIDCALL;
  }
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  const bool flipEx = ex_ && pp->SwapEffect == D3DSWAPEFFECT_FLIPEX;
  if ((pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) && !flipEx)
    return D3DERR_INVALIDCALL;
  if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount > 1) return D3DERR_INVALIDCALL;
  // A multisampled back buffer: only with D3DSWAPEFFECT_DISCARD, never lockable.
  if (SampleCount(pp->MultiSampleType, pp->MultiSampleQuality) == 0) return D3DERR_INVALIDCALL;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE &&
      (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
    return D3DERR_INVALIDCALL;
  if (pp->Windowed) {
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = display.format;
    // Zero sizes take the window's client area (the display's size when it has none).
    UINT clientWidth = display.width, clientHeight = display.height;
    WindowClientSize(window, &clientWidth, &clientHeight);
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = clientWidth;
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = clientHeight;
    if (pp->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
  } else {
    bool found = false;
    D3DFORMAT displayFormat = pp->BackBufferFormat == D3DFMT_A8R8G8B8   ? D3DFMT_X8R8G8B8
                              : pp->BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                       : pp->BackBufferFormat;
    for (const D3DDISPLAYMODE& m : Modes(adapter, displayFormat))
      found |= m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
               (pp->FullScreen_RefreshRateInHz == 0 || pp->FullScreen_RefreshRateInHz == m.RefreshRate);
    if (!found) return D3DERR_INVALIDCALL;
  }
  if (pp->BackBufferWidth > 16384 || pp->BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
  D3DFORMAT adapterFormat = pp->Windowed ? display.format
                            : pp->BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8
                            : pp->BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                     : pp->BackBufferFormat;
  Direct3D* self = const_cast<Direct3D*>(this);
  if (FAILED(self->CheckDeviceType(adapter, type, adapterFormat, pp->BackBufferFormat, pp->Windowed)))
    return D3DERR_INVALIDCALL;
  if (pp->EnableAutoDepthStencil) {
    const FormatInfo* ds = FindFormat(pp->AutoDepthStencilFormat);
    if (!ds || !(ds->uses & kUseDepth)) return D3DERR_INVALIDCALL;
    if (FAILED(self->CheckDeviceMultiSampleType(adapter, type, pp->AutoDepthStencilFormat, pp->Windowed,
                                                pp->MultiSampleType, nullptr)))
      return D3DERR_INVALIDCALL;
  }
  switch (pp->PresentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case D3DPRESENT_INTERVAL_IMMEDIATE: break;
    default: return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  Device* created = nullptr;
  HRESULT hr = Create(adapter, type, focusWindow, flags, parameters, false, &created);
  if (SUCCEEDED(hr)) *device = created;
  return hr;
}

HRESULT Direct3D::Create(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, bool ex, Device** device) {
  if (!ValidAdapter(adapter) || !parameters) return D3DERR_INVALIDCALL;
  if (!SupportedDeviceType(type)) return D3DERR_NOTAVAILABLE;
  DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                      D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
  if (!focusWindow && !parameters->hDeviceWindow) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS pp = *parameters;
  HRESULT hr = ValidatePresentParameters(adapter, type, focusWindow, &pp);
  *parameters = pp;
  if (FAILED(hr)) return hr;
  Device* created = new (std::nothrow) Device(this, adapter, type, focusWindow, flags, ex);
  if (!created) return E_OUTOFMEMORY;
  hr = created->Initialize(pp);
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  WINLIN_TRACE("d3d9", "CreateDevice%s(adapter %u, type %d, %ux%u %s, %s) -> device %p", ex ? "Ex" : "", adapter,
               int(type), pp.BackBufferWidth, pp.BackBufferHeight, FormatName(pp.BackBufferFormat),
               pp.Windowed ? "windowed" : "fullscreen", static_cast<void*>(created));
  *device = created;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// IDirect3D9Ex
// ---------------------------------------------------------------------------

namespace {

// A filter passes the modes of its format; every mode is progressive.
bool FilterValid(const D3DDISPLAYMODEFILTER* filter) {
  return filter && filter->Size == sizeof(D3DDISPLAYMODEFILTER);
}

bool FilterPassesScanLines(const D3DDISPLAYMODEFILTER& filter) {
  return filter.ScanLineOrdering != D3DSCANLINEORDERING_INTERLACED;
}

D3DDISPLAYMODEEX ModeEx(const D3DDISPLAYMODE& mode) {
  return {sizeof(D3DDISPLAYMODEEX), mode.Width, mode.Height, mode.RefreshRate, mode.Format,
          D3DSCANLINEORDERING_PROGRESSIVE};
}

}  // namespace

UINT Direct3D::GetAdapterModeCountEx(UINT adapter, CONST D3DDISPLAYMODEFILTER* filter) {
  if (!FilterValid(filter) || !FilterPassesScanLines(*filter)) return 0;
  return GetAdapterModeCount(adapter, filter->Format);
}

HRESULT Direct3D::EnumAdapterModesEx(UINT adapter, CONST D3DDISPLAYMODEFILTER* filter, UINT mode,
                                     D3DDISPLAYMODEEX* out) {
  if (!out || out->Size != sizeof(D3DDISPLAYMODEEX) || !FilterValid(filter) || !ValidAdapter(adapter))
    return D3DERR_INVALIDCALL;
  if (!FilterPassesScanLines(*filter)) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE plain;
  HRESULT hr = EnumAdapterModes(adapter, filter->Format, mode, &plain);
  if (FAILED(hr)) return hr;
  *out = ModeEx(plain);
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayModeEx(UINT adapter, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) {
  if (!ValidAdapter(adapter) || (mode && mode->Size != sizeof(D3DDISPLAYMODEEX))) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE plain;
  GetAdapterDisplayMode(adapter, &plain);
  if (mode) *mode = ModeEx(plain);
  if (rotation) *rotation = D3DDISPLAYROTATION_IDENTITY;
  return D3D_OK;
}

HRESULT Direct3D::CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                                 D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* fullscreenMode,
                                 IDirect3DDevice9Ex** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!parameters) return D3DERR_INVALIDCALL;
  // The full-screen mode is given for a full-screen device only, and is the back buffer's.
  if (parameters->Windowed ? fullscreenMode != nullptr
                           : !fullscreenMode || !FullscreenModeMatches(*fullscreenMode, *parameters))
    return D3DERR_INVALIDCALL;
  Device* created = nullptr;
  HRESULT hr = Create(adapter, type, focusWindow, flags, parameters, true, &created);
  if (SUCCEEDED(hr)) *device = created;
  return hr;
}

HRESULT Direct3D::GetAdapterLUID(UINT adapter, LUID* luid) {
  if (!ValidAdapter(adapter) || !luid) return D3DERR_INVALIDCALL;
  // Unique within the machine for as long as it runs: the adapter's place.
  *luid = {0x5d3e0000u + adapter, 0};
  return D3D_OK;
}

bool FullscreenModeMatches(const D3DDISPLAYMODEEX& mode, const D3DPRESENT_PARAMETERS& pp) {
  return mode.Size == sizeof(D3DDISPLAYMODEEX) && mode.Width == pp.BackBufferWidth &&
         mode.Height == pp.BackBufferHeight && mode.RefreshRate == pp.FullScreen_RefreshRateInHz &&
         (mode.Format == pp.BackBufferFormat || pp.BackBufferFormat == D3DFMT_UNKNOWN ||
          (mode.Format == D3DFMT_X8R8G8B8 && pp.BackBufferFormat == D3DFMT_A8R8G8B8) ||
          (mode.Format == D3DFMT_X1R5G5B5 && pp.BackBufferFormat == D3DFMT_A1R5G5B5));
}

}  // namespace winlin::d3d9

namespace {
bool KnownSdkVersion(UINT sdkVersion) {
  UINT version = sdkVersion & 0x7fffffff;  // the debug runtime's bit
  return version == D3D_SDK_VERSION || version == 31;
}
}  // namespace

extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
  if (!KnownSdkVersion(sdkVersion)) return nullptr;
  return new (std::nothrow) winlin::d3d9::Direct3D();
}

extern "C" HRESULT WINAPI Direct3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  *d3d = nullptr;
  if (!KnownSdkVersion(sdkVersion)) return D3DERR_NOTAVAILABLE;
  *d3d = new (std::nothrow) winlin::d3d9::Direct3D(true);
  return *d3d ? S_OK : E_OUTOFMEMORY;
}

namespace {
std::atomic<int> perfEventLevel{0};
}  // namespace

extern "C" int WINAPI D3DPERF_BeginEvent(D3DCOLOR, LPCWSTR) { return perfEventLevel.fetch_add(1); }

extern "C" int WINAPI D3DPERF_EndEvent(void) {
  int level = perfEventLevel.load();
  do {
    if (level == 0) return -1;
  } while (!perfEventLevel.compare_exchange_weak(level, level - 1));
  return level - 1;
}

extern "C" void WINAPI D3DPERF_SetMarker(D3DCOLOR, LPCWSTR) {}
extern "C" void WINAPI D3DPERF_SetRegion(D3DCOLOR, LPCWSTR) {}
extern "C" BOOL WINAPI D3DPERF_QueryRepeatFrame(void) { return FALSE; }
extern "C" void WINAPI D3DPERF_SetOptions(DWORD) {}
extern "C" DWORD WINAPI D3DPERF_GetStatus(void) { return 0; }
