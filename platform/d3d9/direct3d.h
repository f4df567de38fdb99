// The Direct3D object: adapters from the UI backend's displays, their
// modes, the device capabilities and the format checks, all answered from
// one table of what the device supports.
#pragma once

#include <d3d9.h>

#include <vector>

#include "d3d9/display.h"
#include "win32/kernel/com.h"

namespace winlin::d3d9 {

class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  Direct3D();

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

  const DisplayInfo& display(UINT adapter) const { return displays_[adapter]; }
  // Checks present parameters for a device on this adapter and fills in
  // the defaults (sizes, format, back-buffer count) as the platform does.
  HRESULT ValidatePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                    D3DPRESENT_PARAMETERS* parameters) const;

 private:
  ~Direct3D() override = default;
  std::vector<D3DDISPLAYMODE> Modes(UINT adapter, D3DFORMAT format) const;
  bool ValidAdapter(UINT adapter) const { return adapter < displays_.size(); }

  std::vector<DisplayInfo> displays_;
};

// The capabilities of our device (HAL and REF alike).
void FillDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
bool SupportedDeviceType(D3DDEVTYPE type);

}  // namespace winlin::d3d9
