// The Direct3D object: adapters from the UI backend's displays, their
// modes, the device capabilities and the format checks, all answered from
// one table of what the device supports.
#pragma once

#include <d3d9.h>

#include <vector>

#include "d3d9/display.h"
#include "win32/kernel/com.h"

namespace winlin::d3d9 {

class Device;

// One class serves Direct3DCreate9 and Direct3DCreate9Ex: only the
// latter's object answers for IDirect3D9Ex.
class Direct3D final : public RefCounted<IDirect3D9Ex> {
 public:
  explicit Direct3D(bool ex = false);

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP RegisterSoftwareDevice(void* initialize) override;
  STDMETHODIMP_(UINT) GetAdapterCount() override;
  STDMETHODIMP GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  STDMETHODIMP_(UINT) GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  STDMETHODIMP EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  STDMETHODIMP GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  STDMETHODIMP CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                               BOOL windowed) override;
  STDMETHODIMP CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                 D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
  STDMETHODIMP CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                          D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
  STDMETHODIMP CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  STDMETHODIMP CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                           D3DFORMAT target) override;
  STDMETHODIMP GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  STDMETHODIMP_(HMONITOR) GetAdapterMonitor(UINT adapter) override;
  STDMETHODIMP CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                            D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  // IDirect3D9Ex
  STDMETHODIMP_(UINT) GetAdapterModeCountEx(UINT adapter, CONST D3DDISPLAYMODEFILTER* filter) override;
  STDMETHODIMP EnumAdapterModesEx(UINT adapter, CONST D3DDISPLAYMODEFILTER* filter, UINT mode,
                                  D3DDISPLAYMODEEX* out) override;
  STDMETHODIMP GetAdapterDisplayModeEx(UINT adapter, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) override;
  STDMETHODIMP CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                              D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* fullscreenMode,
                              IDirect3DDevice9Ex** device) override;
  STDMETHODIMP GetAdapterLUID(UINT adapter, LUID* luid) override;

  const DisplayInfo& display(UINT adapter) const { return displays_[adapter]; }
  bool ex() const { return ex_; }
  // Checks present parameters for a device on this adapter and fills in
  // the defaults (sizes, format, back-buffer count) as the platform does.
  HRESULT ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                    D3DPRESENT_PARAMETERS* parameters) const;

 private:
  ~Direct3D() override = default;
  std::vector<D3DDISPLAYMODE> Modes(UINT adapter, D3DFORMAT format) const;
  bool ValidAdapter(UINT adapter) const { return adapter < displays_.size(); }
  // CreateDevice and CreateDeviceEx: an Ex device when ex.
  HRESULT Create(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                 bool ex, Device** device);

  std::vector<DisplayInfo> displays_;
  bool ex_;
};

// Whether a full-screen display mode given to CreateDeviceEx or ResetEx is
// the one the present parameters ask for.
bool FullscreenModeMatches(const D3DDISPLAYMODEEX& mode, const D3DPRESENT_PARAMETERS& pp);

// The capabilities of our device (HAL and REF alike).
void FillDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
bool SupportedDeviceType(D3DDEVTYPE type);

}  // namespace winlin::d3d9
