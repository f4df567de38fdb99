/*
 * Runs a modal dialog that edits a private copy of the device settings. The boxes form a cascade:
 * adapter, device, windowed or fullscreen, display format, then the resolution and back-buffer
 * format and what hangs on them. A handler stores its choice in the active half, refills the boxes
 * that depend on it from the enumeration tree, and selects the stored value again or else the
 * first item. Selecting from code posts the change message a user's choice would cause, so the
 * next handler runs from the message loop once the current one has returned.
 */
#include "devices/settings_dialog.h"

#include <stdio.h>
#include <string.h>

#include "devices/value_names.h"
#include "resources/resource.h"
#include "util/media_search.h"

// The dialog that receives the messages. A dialog procedure is a plain function without an object,
// so the constructor leaves its object here before any window exists.
CSettingsDialog* activeSettingsDialog = NULL;

namespace {

// For lists that store values: At gives the address of the element, which is read as T, so T must
// be the element type noted beside the list's declaration. Lists of owned pointers are cast
// straight from At instead.
template <typename T>
T EntryAt(CGrowArray* list, UINT index) {
  return *(T*)list->At(index);
}

// Item texts of the resolution and refresh-rate boxes, in 50-byte buffers.
void FormatResolution(CHAR (&strResolution)[50], UINT width, UINT height) {
  // Two numbers of at most 11 characters, " by " and the terminator need 27 bytes, so the text is
  // never cut. That matters because ContainsText tells resolutions apart by their text alone.
  snprintf(strResolution, 50, "%d by %d", (int)width, (int)height);
  strResolution[49] = '\0';
}

void FormatRefreshRate(CHAR (&strRefreshRate)[50], UINT rate) {
  // A display mode with refresh rate 0 means the adapter's default rate, so it gets words instead
  // of "0 Hz".
  if (rate == 0)
    CopyStringCch(strRefreshRate, "Default Rate", 50);
  else
    snprintf(strRefreshRate, 50, "%d Hz", (int)rate);
  strRefreshRate[49] = '\0';
}

}  // namespace

// The caller's record is copied, so it must not be null, and edits made here do not reach it. The
// enumerator is kept as a pointer: its tree must outlive the dialog, because box items and
// settings point into it.
CSettingsDialog::CSettingsDialog(CDeviceEnumerator* enumerator, CDeviceSettings* settings)
    : dialogWindow(NULL), enumerator(enumerator), settings(*settings) {
  activeSettingsDialog = this;
}

// Blocks until EndDialog and returns the value given there, IDOK or IDCANCEL, or -1 when the
// dialog could not be created. The null instance makes Windows look for the template in the
// executable itself.
INT_PTR CSettingsDialog::RunModal(HWND parent) {
  return DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_DEVICE_SETTINGS), parent, StaticDialogProc, 0);
}

// Windows already sends messages before WM_INITDIALOG, so the object has to be known from
// construction on and could not be picked up only when that message arrives.
INT_PTR CALLBACK CSettingsDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  return activeSettingsDialog->HandleDialogMessage(window, message, wParam, lParam);
}

// Combo-box helpers ---------------------------------------------------------

void CSettingsDialog::AddItem(int id, DWORD_PTR data, const CHAR* text) {
  HWND combo = GetDlgItem(dialogWindow, id);
  // The returned index is where the item landed. In a sorted box that need not be the end, so the
  // data is attached through this index and not through the item count.
  LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  SendMessageA(combo, CB_SETITEMDATA, (WPARAM)index, (LPARAM)data);
}

// Selects the item carrying this data and starts its handler. When no item carries it, nothing is
// selected or posted, and callers fall back on SelectFirstWhenNone.
void CSettingsDialog::SelectByData(int id, DWORD_PTR data) {
  HWND combo = GetDlgItem(dialogWindow, id);
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if ((DWORD_PTR)SendMessageA(combo, CB_GETITEMDATA, (WPARAM)i, 0) == data) {
      SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
      // CB_SETCURSEL raises no CBN_SELCHANGE by itself, so without this message the dependent
      // boxes would keep their old contents. It is posted, not sent: callers select in the middle
      // of a fill loop, and the handler must wait until that loop is done.
      PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
      return;
    }
  }
}

// Used for the first item and for boxes with a single fixed item. It posts the change message even
// if that item was already selected, so the cascade goes on.
void CSettingsDialog::SelectByIndex(int id, int index) {
  HWND combo = GetDlgItem(dialogWindow, id);
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
  PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// Returns 0 without a selection, which cannot be told from an item whose data is 0, such as
// SOFTWARE_VP or quality level 0. Handlers that expect a pointer test for null; use HasSelection
// where the difference matters.
DWORD_PTR CSettingsDialog::GetSelectedData(int id) {
  HWND combo = GetDlgItem(dialogWindow, id);
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
  if (index < 0) return 0;
  return (DWORD_PTR)SendMessageA(combo, CB_GETITEMDATA, (WPARAM)index, 0);
}

bool CSettingsDialog::HasSelection(int id) {
  return SendMessageA(GetDlgItem(dialogWindow, id), CB_GETCURSEL, 0, 0) >= 0;
}

int CSettingsDialog::GetItemCount(int id) {
  return (int)SendMessageA(GetDlgItem(dialogWindow, id), CB_GETCOUNT, 0, 0);
}

void CSettingsDialog::ClearItems(int id) {
  SendMessageA(GetDlgItem(dialogWindow, id), CB_RESETCONTENT, 0, 0);
}

// Keeps a box free of repeated entries while it is filled. It compares what the user sees, not the
// item data, so two values with the same name become one item and the first one added stays.
bool CSettingsDialog::ContainsText(int id, const CHAR* text) {
  HWND combo = GetDlgItem(dialogWindow, id);
  CHAR strItem[200];
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. The count leaves out the
    // terminator: 199 characters still fit into the 200 bytes, and longer texts are passed over as
    // no match.
    if (length < 0 || length >= 200) continue;
    SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)strItem);
    if (lstrcmpA(strItem, text) == 0) return true;
  }
  return false;
}

// Called after a fill loop: a stored value that was found again stays selected, otherwise the
// first item is taken. An empty box posts nothing, so the cascade stops there.
void CSettingsDialog::SelectFirstWhenNone(int id) {
  if (!HasSelection(id) && GetItemCount(id) > 0) SelectByIndex(id, 0);
}

// The active half's pointers ------------------------------------------------

void CSettingsDialog::SetActiveAdapter(CAdapterEntry* adapter) {
  (settings.windowed ? settings.windowedAdapter : settings.fullscreenAdapter) = adapter;
}

// Writes to the half that settings.windowed names at this moment, so a handler that switches
// halves has to set the flag before later steps store anything.
void CSettingsDialog::SetActiveDevice(CDeviceEntry* device) {
  (settings.windowed ? settings.windowedDevice : settings.fullscreenDevice) = device;
}

// The combination is replaced late in the cascade, by the back-buffer handler. Until then the
// getters for device type and back-buffer format still describe the previous choice, which lets
// the handlers before it select the same values again.
void CSettingsDialog::SetActiveCombination(CDeviceCombination* combination) {
  (settings.windowed ? settings.windowedCombination : settings.fullscreenCombination) =
      combination;
}

// Choosing a device stores it in the active half before the radio buttons
// may move to the other half, so a half can be left naming a device that
// is not the one its combination belongs to. Each half is made whole again
// from its combination, which is what device creation builds on.
void CSettingsDialog::KeepHalvesWhole() {
  // Takes the half's adapter and device fields by reference and overwrites them with the pair that
  // owns the combination. A half without a combination is left as it is.
  auto mend = [this](CDeviceCombination* combination, CAdapterEntry*& adapter,
                     CDeviceEntry*& device) {
    if (combination == NULL || enumerator->adapters == NULL) return;
    for (UINT a = 0; a < enumerator->adapters->Count(); ++a) {
      CAdapterEntry* candidate = (CAdapterEntry*)enumerator->adapters->At(a);
      for (UINT d = 0; d < candidate->devices->Count(); ++d) {
        CDeviceEntry* entry = (CDeviceEntry*)candidate->devices->At(d);
        // A combination is owned by one device entry, so the first list that holds it settles both
        // pointers and the search can end.
        if (entry->combinations->HasEntry(combination)) {
          adapter = candidate;
          device = entry;
          return;
        }
      }
    }
  };
  // Both halves are mended, not just the active one, because the user may have moved between them
  // while the dialog was open.
  mend(settings.windowedCombination, settings.windowedAdapter, settings.windowedDevice);
  mend(settings.fullscreenCombination, settings.fullscreenAdapter, settings.fullscreenDevice);
}

// Messages ------------------------------------------------------------------

INT_PTR CSettingsDialog::HandleDialogMessage(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    dialogWindow = window;
    CGrowArray* adapters = enumerator->adapters;
    UINT adapterCount = adapters ? adapters->Count() : 0;
    // The dialog's window is known from here on, which the box helpers rely on. Only the adapter
    // box is filled directly; the others follow through the posted messages.
    for (UINT a = 0; a < adapterCount; ++a) {
      CAdapterEntry* adapter = (CAdapterEntry*)adapters->At(a);
      CHAR strDescription[512];
      CopyStringCch(strDescription, adapter->identifier.Description, 512);
      AddItem(IDC_ADAPTER_COMBO, (DWORD_PTR)adapter, strDescription);
      // Adapters are matched by ordinal through the active combination. With no combination the
      // ordinal reads as 0, so adapter 0 is selected if it is listed.
      if (adapter->adapterOrdinal == settings.GetAdapterOrdinal())
        SelectByData(IDC_ADAPTER_COMBO, (DWORD_PTR)adapter);
    }
    SelectFirstWhenNone(IDC_ADAPTER_COMBO);
    return TRUE;
  }
  // FALSE leaves the message to the default dialog handling.
  if (message != WM_COMMAND) return FALSE;

  // A combo box also reports events such as gaining focus or dropping down. Only a changed
  // selection may run a handler, since most of them clear and refill other boxes.
  bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // Must come before the dialog closes, so that each filled half names the adapter and device
      // its combination belongs to. Cancelling skips it.
      KeepHalvesWhole();
      EndDialog(window, IDOK);
      break;
    case IDCANCEL: EndDialog(window, IDCANCEL); break;
    case IDC_ADAPTER_COMBO: if (selectionChanged) OnAdapterChanged(); break;
    case IDC_DEVICE_COMBO: if (selectionChanged) OnDeviceChanged(); break;
    case IDC_ADAPTER_FORMAT_COMBO: if (selectionChanged) OnAdapterFormatChanged(); break;
    case IDC_RESOLUTION_COMBO: if (selectionChanged) OnResolutionChanged(); break;
    case IDC_REFRESH_RATE_COMBO: if (selectionChanged) OnRefreshRateChanged(); break;
    case IDC_BACK_BUFFER_FORMAT_COMBO: if (selectionChanged) OnBackBufferFormatChanged(); break;
    case IDC_DEPTH_STENCIL_COMBO: if (selectionChanged) OnDepthStencilFormatChanged(); break;
    case IDC_MULTISAMPLE_TYPE_COMBO: if (selectionChanged) OnMultisampleTypeChanged(); break;
    case IDC_MULTISAMPLE_QUALITY_COMBO: if (selectionChanged) OnMultisampleQualityChanged(); break;
    case IDC_VERTEX_PROCESSING_COMBO: if (selectionChanged) OnVertexProcessingChanged(); break;
    case IDC_PRESENT_INTERVAL_COMBO: if (selectionChanged) OnPresentIntervalChanged(); break;
    case IDC_WINDOWED_RADIO:
    case IDC_FULLSCREEN_RADIO: OnWindowedFullscreenChanged(); break;
  }
  return TRUE;
}

// The cascade ---------------------------------------------------------------

void CSettingsDialog::OnAdapterChanged() {
  CAdapterEntry* adapter = (CAdapterEntry*)GetSelectedData(IDC_ADAPTER_COMBO);
  if (adapter == NULL) return;
  SetActiveAdapter(adapter);

  ClearItems(IDC_DEVICE_COMBO);
  for (UINT d = 0; d < adapter->devices->Count(); ++d) {
    CDeviceEntry* device = (CDeviceEntry*)adapter->devices->At(d);
    AddItem(IDC_DEVICE_COMBO, (DWORD_PTR)device, DeviceTypeName(device->deviceType));
    // The type comes from the active combination, which still belongs to the previous adapter.
    // Moving from one adapter's hardware device to another adapter thus selects the hardware
    // device there too, if it has one.
    if (device->deviceType == settings.GetDeviceType())
      SelectByData(IDC_DEVICE_COMBO, (DWORD_PTR)device);
  }
  SelectFirstWhenNone(IDC_DEVICE_COMBO);
}

void CSettingsDialog::OnDeviceChanged() {
  CDeviceEntry* device = (CDeviceEntry*)GetSelectedData(IDC_DEVICE_COMBO);
  if (device == NULL) return;
  SetActiveDevice(device);

  // The device's combinations decide which of the two radio buttons can be used.
  bool hasWindowed = false, hasFullscreen = false;
  for (UINT c = 0; c < device->combinations->Count(); ++c) {
    CDeviceCombination* combination = (CDeviceCombination*)device->combinations->At(c);
    if (combination->windowed) hasWindowed = true;
    else hasFullscreen = true;
  }
  EnableWindow(GetDlgItem(dialogWindow, IDC_WINDOWED_RADIO), hasWindowed);
  EnableWindow(GetDlgItem(dialogWindow, IDC_FULLSCREEN_RADIO), hasFullscreen);
  // Windowed stays checked only if the active half is windowed and the device can do it. With
  // settings.windowed true and only fullscreen combinations, the fullscreen button is checked.
  CheckRadioButton(dialogWindow, IDC_WINDOWED_RADIO, IDC_FULLSCREEN_RADIO,
                   settings.windowed && hasWindowed ? IDC_WINDOWED_RADIO : IDC_FULLSCREEN_RADIO);
  // CheckRadioButton sends no click notification, so the handler is called directly.
  OnWindowedFullscreenChanged();
}

// Goes by the radio buttons, not by settings.windowed, and sets that flag to match. The adapter
// and device shown in the boxes are stored into the half being entered, so they carry over when
// the user switches.
void CSettingsDialog::OnWindowedFullscreenChanged() {
  CAdapterEntry* adapter = (CAdapterEntry*)GetSelectedData(IDC_ADAPTER_COMBO);
  CDeviceEntry* device = (CDeviceEntry*)GetSelectedData(IDC_DEVICE_COMBO);
  if (adapter == NULL || device == NULL) return;

  if (IsDlgButtonChecked(dialogWindow, IDC_WINDOWED_RADIO) == BST_CHECKED) {
    settings.windowed = true;
    settings.windowedAdapter = adapter;
    settings.windowedDevice = device;
    // In a window the display mode is not a choice: the stored mode is shown as a single item in
    // three disabled boxes, and nothing in this dialog changes it.
    const D3DDISPLAYMODE& mode = settings.windowedDisplayMode;

    ClearItems(IDC_ADAPTER_FORMAT_COMBO);
    AddItem(IDC_ADAPTER_FORMAT_COMBO, (DWORD_PTR)mode.Format, FormatName(mode.Format, true));
    // Still needed although the box gets disabled: the posted message goes to the dialog, and
    // OnAdapterFormatChanged then fills the back-buffer formats for windowed use.
    SelectByIndex(IDC_ADAPTER_FORMAT_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_ADAPTER_FORMAT_COMBO), FALSE);

    CHAR strResolution[50];
    FormatResolution(strResolution, mode.Width, mode.Height);
    ClearItems(IDC_RESOLUTION_COMBO);
    AddItem(IDC_RESOLUTION_COMBO, (DWORD_PTR)MAKELONG(mode.Width, mode.Height), strResolution);
    SelectByIndex(IDC_RESOLUTION_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_RESOLUTION_COMBO), FALSE);

    CHAR strRefreshRate[50];
    FormatRefreshRate(strRefreshRate, mode.RefreshRate);
    ClearItems(IDC_REFRESH_RATE_COMBO);
    AddItem(IDC_REFRESH_RATE_COMBO, (DWORD_PTR)mode.RefreshRate, strRefreshRate);
    SelectByIndex(IDC_REFRESH_RATE_COMBO, 0);
    EnableWindow(GetDlgItem(dialogWindow, IDC_REFRESH_RATE_COMBO), FALSE);
  } else {
    settings.windowed = false;
    settings.fullscreenAdapter = adapter;
    settings.fullscreenDevice = device;

    ClearItems(IDC_ADAPTER_FORMAT_COMBO);
    for (UINT c = 0; c < device->combinations->Count(); ++c) {
      CDeviceCombination* combination = (CDeviceCombination*)device->combinations->At(c);
      const CHAR* name = FormatName(combination->adapterFormat, true);
      // Several combinations can share a display format and differ in back-buffer format, so each
      // format name is added once.
      if (ContainsText(IDC_ADAPTER_FORMAT_COMBO, name)) continue;
      AddItem(IDC_ADAPTER_FORMAT_COMBO, (DWORD_PTR)combination->adapterFormat, name);
      if (combination->adapterFormat == settings.fullscreenDisplayMode.Format)
        SelectByData(IDC_ADAPTER_FORMAT_COMBO, (DWORD_PTR)combination->adapterFormat);
    }
    SelectFirstWhenNone(IDC_ADAPTER_FORMAT_COMBO);
    EnableWindow(GetDlgItem(dialogWindow, IDC_ADAPTER_FORMAT_COMBO), TRUE);
    EnableWindow(GetDlgItem(dialogWindow, IDC_RESOLUTION_COMBO), TRUE);
    EnableWindow(GetDlgItem(dialogWindow, IDC_REFRESH_RATE_COMBO), TRUE);
  }
}

void CSettingsDialog::OnAdapterFormatChanged() {
  // Only fullscreen offers a choice of resolution. The back-buffer formats further down are
  // refilled in both cases.
  if (IsDlgButtonChecked(dialogWindow, IDC_WINDOWED_RADIO) != BST_CHECKED) {
    CAdapterEntry* adapter = (CAdapterEntry*)GetSelectedData(IDC_ADAPTER_COMBO);
    D3DFORMAT format = (D3DFORMAT)GetSelectedData(IDC_ADAPTER_FORMAT_COMBO);
    settings.fullscreenDisplayMode.Format = format;

    ClearItems(IDC_RESOLUTION_COMBO);
    if (adapter) {
      for (UINT m = 0; m < adapter->displayModes->Count(); ++m) {
        const D3DDISPLAYMODE* mode = (const D3DDISPLAYMODE*)adapter->displayModes->At(m);
        if (mode->Format != format) continue;
        CHAR strResolution[50];
        FormatResolution(strResolution, mode->Width, mode->Height);
        // The same size occurs once per refresh rate: 1024 by 768 at 60 and at 75 Hz are two modes
        // but one item here. The rates are separated again in OnResolutionChanged.
        if (ContainsText(IDC_RESOLUTION_COMBO, strResolution)) continue;
        // Width goes into the low 16 bits and height into the high 16: 1024 by 768 becomes
        // 0x03000400.
        DWORD_PTR data = (DWORD_PTR)MAKELONG(mode->Width, mode->Height);
        AddItem(IDC_RESOLUTION_COMBO, data, strResolution);
        if (mode->Width == settings.fullscreenDisplayMode.Width &&
            mode->Height == settings.fullscreenDisplayMode.Height)
          SelectByData(IDC_RESOLUTION_COMBO, data);
      }
    }
    SelectFirstWhenNone(IDC_RESOLUTION_COMBO);
  }

  CDeviceEntry* device = (CDeviceEntry*)GetSelectedData(IDC_DEVICE_COMBO);
  if (device == NULL) return;
  // In fullscreen this is the format stored a few lines up, in a window the fixed display format,
  // so one loop serves both halves.
  D3DFORMAT displayFormat = settings.GetDisplayMode().Format;
  ClearItems(IDC_BACK_BUFFER_FORMAT_COMBO);
  for (UINT c = 0; c < device->combinations->Count(); ++c) {
    CDeviceCombination* combination = (CDeviceCombination*)device->combinations->At(c);
    if (combination->windowed != settings.windowed) continue;
    if (combination->adapterFormat != displayFormat) continue;
    const CHAR* name = FormatName(combination->backBufferFormat, true);
    if (ContainsText(IDC_BACK_BUFFER_FORMAT_COMBO, name)) continue;
    AddItem(IDC_BACK_BUFFER_FORMAT_COMBO, (DWORD_PTR)combination->backBufferFormat, name);
    // Compares with the combination chosen before, so the back-buffer format survives a change of
    // device or display format whenever it is still offered.
    if (combination->backBufferFormat == settings.GetBackBufferFormat())
      SelectByData(IDC_BACK_BUFFER_FORMAT_COMBO, (DWORD_PTR)combination->backBufferFormat);
  }
  SelectFirstWhenNone(IDC_BACK_BUFFER_FORMAT_COMBO);
}

void CSettingsDialog::OnResolutionChanged() {
  // The windowed branch posts this message too, for its fixed item. Without this return the
  // windowed size would overwrite the fullscreen one.
  if (settings.windowed) return;
  CAdapterEntry* adapter = (CAdapterEntry*)GetSelectedData(IDC_ADAPTER_COMBO);
  if (adapter == NULL) return;

  DWORD size = (DWORD)GetSelectedData(IDC_RESOLUTION_COMBO);
  // Unpacks the item data: 0x03000400 gives width 1024 and height 768. The size is stored before
  // the loop because the loop filters the modes by it.
  settings.fullscreenDisplayMode.Width = LOWORD(size);
  settings.fullscreenDisplayMode.Height = HIWORD(size);
  D3DFORMAT format = (D3DFORMAT)GetSelectedData(IDC_ADAPTER_FORMAT_COMBO);

  ClearItems(IDC_REFRESH_RATE_COMBO);
  for (UINT m = 0; m < adapter->displayModes->Count(); ++m) {
    const D3DDISPLAYMODE* mode = (const D3DDISPLAYMODE*)adapter->displayModes->At(m);
    if (mode->Format != format || mode->Width != settings.fullscreenDisplayMode.Width ||
        mode->Height != settings.fullscreenDisplayMode.Height)
      continue;
    CHAR strRefreshRate[50];
    FormatRefreshRate(strRefreshRate, mode->RefreshRate);
    if (ContainsText(IDC_REFRESH_RATE_COMBO, strRefreshRate)) continue;
    AddItem(IDC_REFRESH_RATE_COMBO, (DWORD_PTR)mode->RefreshRate, strRefreshRate);
    if (mode->RefreshRate == settings.fullscreenDisplayMode.RefreshRate)
      SelectByData(IDC_REFRESH_RATE_COMBO, (DWORD_PTR)mode->RefreshRate);
  }
  SelectFirstWhenNone(IDC_REFRESH_RATE_COMBO);
}

void CSettingsDialog::OnRefreshRateChanged() {
  // Keeps the rate shown for the windowed half out of the fullscreen mode.
  if (settings.windowed) return;
  settings.fullscreenDisplayMode.RefreshRate = (UINT)GetSelectedData(IDC_REFRESH_RATE_COMBO);
}

// Turns the choices made so far into one combination and refills the boxes whose contents come
// from its lists: depth-stencil format, vertex processing and present interval.
void CSettingsDialog::OnBackBufferFormatChanged() {
  CDeviceEntry* device = (CDeviceEntry*)GetSelectedData(IDC_DEVICE_COMBO);
  if (device == NULL) return;
  D3DFORMAT displayFormat = (D3DFORMAT)GetSelectedData(IDC_ADAPTER_FORMAT_COMBO);
  D3DFORMAT backBufferFormat = (D3DFORMAT)GetSelectedData(IDC_BACK_BUFFER_FORMAT_COMBO);

  CDeviceCombination* found = NULL;
  for (UINT c = 0; c < device->combinations->Count() && found == NULL; ++c) {
    CDeviceCombination* combination = (CDeviceCombination*)device->combinations->At(c);
    // Windowed flag, display format and back-buffer format identify a combination within a device;
    // the first match is taken.
    if (combination->windowed == settings.windowed &&
        combination->adapterFormat == displayFormat &&
        combination->backBufferFormat == backBufferFormat)
      found = combination;
  }
  // Without a match the previous combination and the boxes filled from it stay as they are.
  if (found == NULL) return;
  SetActiveCombination(found);

  ClearItems(IDC_DEPTH_STENCIL_COMBO);
  if (enumerator->wantsDepthBuffer) {
    EnableWindow(GetDlgItem(dialogWindow, IDC_DEPTH_STENCIL_COMBO), TRUE);
    for (UINT i = 0; i < found->depthStencilFormats->Count(); ++i) {
      D3DFORMAT format = EntryAt<D3DFORMAT>(found->depthStencilFormats, i);
      AddItem(IDC_DEPTH_STENCIL_COMBO, (DWORD_PTR)format, FormatName(format, true));
      if (format == settings.GetDepthStencilFormat())
        SelectByData(IDC_DEPTH_STENCIL_COMBO, (DWORD_PTR)format);
    }
    SelectFirstWhenNone(IDC_DEPTH_STENCIL_COMBO);
  } else {
    EnableWindow(GetDlgItem(dialogWindow, IDC_DEPTH_STENCIL_COMBO), FALSE);
    // The placeholder is selected like a real item because its posted message is what gets the
    // multisample types filled when no depth buffer is wanted.
    AddItem(IDC_DEPTH_STENCIL_COMBO, 0, "(not used)");
    SelectByIndex(IDC_DEPTH_STENCIL_COMBO, 0);
  }

  ClearItems(IDC_VERTEX_PROCESSING_COMBO);
  for (UINT i = 0; i < found->vertexProcessingTypes->Count(); ++i) {
    VertexProcessingType type = EntryAt<VertexProcessingType>(found->vertexProcessingTypes, i);
    AddItem(IDC_VERTEX_PROCESSING_COMBO, (DWORD_PTR)type, VertexProcessingName(type));
    if (type == settings.GetVertexProcessing())
      SelectByData(IDC_VERTEX_PROCESSING_COMBO, (DWORD_PTR)type);
  }
  SelectFirstWhenNone(IDC_VERTEX_PROCESSING_COMBO);

  ClearItems(IDC_PRESENT_INTERVAL_COMBO);
  for (UINT i = 0; i < found->presentIntervals->Count(); ++i) {
    UINT interval = EntryAt<UINT>(found->presentIntervals, i);
    AddItem(IDC_PRESENT_INTERVAL_COMBO, (DWORD_PTR)interval, PresentIntervalName(interval));
    if (interval == settings.GetPresentInterval())
      SelectByData(IDC_PRESENT_INTERVAL_COMBO, (DWORD_PTR)interval);
  }
  SelectFirstWhenNone(IDC_PRESENT_INTERVAL_COMBO);
}

void CSettingsDialog::OnDepthStencilFormatChanged() {
  D3DFORMAT format = (D3DFORMAT)GetSelectedData(IDC_DEPTH_STENCIL_COMBO);
  // Without a depth buffer the box holds only the placeholder's 0, so the stored format is left
  // alone.
  if (enumerator->wantsDepthBuffer) settings.SetDepthStencilFormat(format);
  CDeviceCombination* combination = settings.GetCombination();
  if (combination == NULL) return;

  ClearItems(IDC_MULTISAMPLE_TYPE_COMBO);
  for (UINT i = 0; i < combination->multisampleTypes->Count(); ++i) {
    D3DMULTISAMPLE_TYPE type = EntryAt<D3DMULTISAMPLE_TYPE>(combination->multisampleTypes, i);
    bool conflicting = false;
    for (UINT k = 0; k < combination->conflicts->Count() && !conflicting; ++k) {
      const DSMSConflict* conflict = (const DSMSConflict*)combination->conflicts->At(k);
      // A conflict rules out one pair only. If it names D3DFMT_D16 with four samples, that type is
      // left out while D3DFMT_D16 is selected and offered again with another depth format, unless
      // that pair is listed as well.
      conflicting = conflict->depthStencilFormat == format && conflict->multisampleType == type;
    }
    if (conflicting) continue;
    AddItem(IDC_MULTISAMPLE_TYPE_COMBO, (DWORD_PTR)type, MultisampleTypeName(type));
    if (type == settings.GetMultisampleType())
      SelectByData(IDC_MULTISAMPLE_TYPE_COMBO, (DWORD_PTR)type);
  }
  SelectFirstWhenNone(IDC_MULTISAMPLE_TYPE_COMBO);
}

void CSettingsDialog::OnMultisampleTypeChanged() {
  D3DMULTISAMPLE_TYPE type = (D3DMULTISAMPLE_TYPE)GetSelectedData(IDC_MULTISAMPLE_TYPE_COMBO);
  settings.SetMultisampleType(type);
  CDeviceCombination* combination = settings.GetCombination();
  if (combination == NULL) return;

  DWORD count = 0;
  for (UINT i = 0; i < combination->multisampleTypes->Count(); ++i) {
    if (EntryAt<D3DMULTISAMPLE_TYPE>(combination->multisampleTypes, i) == type) {
      // The two lists run in parallel, so the index of the type also finds its number of quality
      // levels. A type that is not in the list leaves the count at 0 and the quality box empty.
      count = EntryAt<DWORD>(combination->multisampleQualities, i);
      break;
    }
  }

  ClearItems(IDC_MULTISAMPLE_QUALITY_COMBO);
  // Levels count from zero: a count of 3 offers 0, 1 and 2.
  for (DWORD level = 0; level < count; ++level) {
    CHAR strLevel[16];
    snprintf(strLevel, sizeof(strLevel), "%d", (int)level);
    AddItem(IDC_MULTISAMPLE_QUALITY_COMBO, (DWORD_PTR)level, strLevel);
    if (level == settings.GetMultisampleQuality())
      SelectByData(IDC_MULTISAMPLE_QUALITY_COMBO, (DWORD_PTR)level);
  }
  SelectFirstWhenNone(IDC_MULTISAMPLE_QUALITY_COMBO);
}

// Ends this branch of the cascade: it stores the level in the active half and refills nothing.
void CSettingsDialog::OnMultisampleQualityChanged() {
  settings.SetMultisampleQuality((DWORD)GetSelectedData(IDC_MULTISAMPLE_QUALITY_COMBO));
}

// No other box depends on this choice, so it is only stored; the same holds for the present
// interval.
void CSettingsDialog::OnVertexProcessingChanged() {
  settings.SetVertexProcessing(
      (VertexProcessingType)GetSelectedData(IDC_VERTEX_PROCESSING_COMBO));
}

void CSettingsDialog::OnPresentIntervalChanged() {
  settings.SetPresentInterval((UINT)GetSelectedData(IDC_PRESENT_INTERVAL_COMBO));
}
