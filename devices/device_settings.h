// The device configuration the application runs with: a complete windowed
// half, a complete fullscreen half, and the selector between them, so that
// switching between windowed and fullscreen only flips the selector. A plain
// value record, copied whole; its pointers point into the enumeration tree
// and own nothing. A half that was never filled holds null pointers.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "devices/device_enumerator.h"

class CDeviceSettings {
 public:
  CDeviceSettings();

  // Whether the half selected by `windowedHalf` holds a combination.
  bool HasHalf(bool windowedHalf) const {
    return windowedHalf ? windowedCombination != NULL : fullscreenCombination != NULL;
  }

  // Accessors of the active half.
  CAdapterEntry* GetAdapter() const { return windowed ? windowedAdapter : fullscreenAdapter; }
  CDeviceEntry* GetDevice() const { return windowed ? windowedDevice : fullscreenDevice; }
  CDeviceCombination* GetCombination() const {
    return windowed ? windowedCombination : fullscreenCombination;
  }
  UINT GetAdapterOrdinal() const;
  D3DDEVTYPE GetDeviceType() const;
  D3DFORMAT GetBackBufferFormat() const;
  D3DDISPLAYMODE GetDisplayMode() const {
    return windowed ? windowedDisplayMode : fullscreenDisplayMode;
  }
  D3DFORMAT GetDepthStencilFormat() const {
    return windowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat;
  }
  void SetDepthStencilFormat(D3DFORMAT format) {
    (windowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat) = format;
  }
  D3DMULTISAMPLE_TYPE GetMultisampleType() const {
    return windowed ? windowedMultisampleType : fullscreenMultisampleType;
  }
  void SetMultisampleType(D3DMULTISAMPLE_TYPE type) {
    (windowed ? windowedMultisampleType : fullscreenMultisampleType) = type;
  }
  DWORD GetMultisampleQuality() const {
    return windowed ? windowedMultisampleQuality : fullscreenMultisampleQuality;
  }
  void SetMultisampleQuality(DWORD quality) {
    (windowed ? windowedMultisampleQuality : fullscreenMultisampleQuality) = quality;
  }
  VertexProcessingType GetVertexProcessing() const {
    return windowed ? windowedVertexProcessing : fullscreenVertexProcessing;
  }
  void SetVertexProcessing(VertexProcessingType type) {
    (windowed ? windowedVertexProcessing : fullscreenVertexProcessing) = type;
  }
  UINT GetPresentInterval() const {
    return windowed ? windowedPresentInterval : fullscreenPresentInterval;
  }
  void SetPresentInterval(UINT interval) {
    (windowed ? windowedPresentInterval : fullscreenPresentInterval) = interval;
  }

  bool windowed;
  CAdapterEntry* windowedAdapter;
  CDeviceEntry* windowedDevice;
  CDeviceCombination* windowedCombination;
  D3DDISPLAYMODE windowedDisplayMode;
  D3DFORMAT windowedDepthStencilFormat;
  D3DMULTISAMPLE_TYPE windowedMultisampleType;
  DWORD windowedMultisampleQuality;
  VertexProcessingType windowedVertexProcessing;
  UINT windowedPresentInterval;
  int windowedWidth;
  int windowedHeight;
  CAdapterEntry* fullscreenAdapter;
  CDeviceEntry* fullscreenDevice;
  CDeviceCombination* fullscreenCombination;
  D3DDISPLAYMODE fullscreenDisplayMode;
  D3DFORMAT fullscreenDepthStencilFormat;
  D3DMULTISAMPLE_TYPE fullscreenMultisampleType;
  DWORD fullscreenMultisampleQuality;
  VertexProcessingType fullscreenVertexProcessing;
  UINT fullscreenPresentInterval;
};
