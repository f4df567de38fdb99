// The modal "Direct3D Settings" dialog. It edits a private copy of the
// shell's settings, offering only what the enumeration tree says works
// together; OK hands the copy back, Cancel throws it away. Its combo boxes
// form a cascade: each is refilled when the box above it changes, and every
// programmatic selection posts the change notification, so the next box is
// refilled from the dialog's queue as if the user had chosen the item.
#pragma once

#include <windows.h>

#include "devices/device_enumerator.h"
#include "devices/device_settings.h"

class CSettingsDialog {
 public:
  CSettingsDialog(CDeviceEnumerator* enumerator, CDeviceSettings* settings);

  // Shows dialog 144 modally over `parent`: IDOK or IDCANCEL.
  INT_PTR RunModal(HWND parent);
  void GetSettings(CDeviceSettings* target) const { *target = settings; }

  static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam);

 private:
  INT_PTR HandleDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Combo-box helpers, each on the control with the given id.
  void AddItem(int id, DWORD_PTR data, const CHAR* text);
  void SelectByData(int id, DWORD_PTR data);
  void SelectByIndex(int id, int index);
  DWORD_PTR GetSelectedData(int id);
  bool HasSelection(int id);
  int GetItemCount(int id);
  void ClearItems(int id);
  bool ContainsText(int id, const CHAR* text);
  void SelectFirstWhenNone(int id);

  void OnAdapterChanged();
  void OnDeviceChanged();
  void OnWindowedFullscreenChanged();
  void OnAdapterFormatChanged();
  void OnResolutionChanged();
  void OnRefreshRateChanged();
  void OnBackBufferFormatChanged();
  void OnDepthStencilFormatChanged();
  void OnMultisampleTypeChanged();
  void OnMultisampleQualityChanged();
  void OnVertexProcessingChanged();
  void OnPresentIntervalChanged();

  void KeepHalvesWhole();
  void SetActiveAdapter(CAdapterEntry* adapter);
  void SetActiveDevice(CDeviceEntry* device);
  void SetActiveCombination(CDeviceCombination* combination);

  HWND dialogWindow;
  CDeviceEnumerator* enumerator;
  CDeviceSettings settings;
};

// The dialog being shown; the static dialog procedure reaches it through this.
extern CSettingsDialog* activeSettingsDialog;
