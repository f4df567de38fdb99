// Device creation, reset and loss: the settings turned into a running
// device, the scene's resources brought up and down in step with it, and the
// fallback to the reference rasterizer in a window.
#include "shell/app_shell.h"

#include <string.h>

#include "util/device_cursor.h"
#include "util/media_search.h"

// Builds a Direct3D device from the chosen settings and keeps the scene's resources in step with
// it. InitializeDevice creates the device, then calls CreateDeviceResources and
// RestoreDeviceResources; ResetDevice repeats only the restore half around Reset; DestroyDevice
// undoes both halves in reverse. The flags resourcesCreated and resourcesRestored record which
// halves are up, so that each is taken down once. If a hardware device fails, InitializeDevice may
// start again with the reference rasterizer in a window.
void CAppShell::FillPresentParameters() {
  if (windowed) {
    presentParams.BackBufferWidth = (UINT)(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = (UINT)(clientRect.bottom - clientRect.top);
    // Direct3D requires a refresh rate of zero for a windowed device.
    presentParams.FullScreen_RefreshRateInHz = 0;
  } else {
    D3DDISPLAYMODE mode = settings.GetDisplayMode();
    presentParams.BackBufferWidth = mode.Width;
    presentParams.BackBufferHeight = mode.Height;
    presentParams.FullScreen_RefreshRateInHz = mode.RefreshRate;
  }
  presentParams.BackBufferFormat = settings.GetBackBufferFormat();
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = settings.GetMultisampleType();
  presentParams.MultiSampleQuality = settings.GetMultisampleQuality();
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.hDeviceWindow = window;
  presentParams.Windowed = settings.windowed ? TRUE : FALSE;
  presentParams.EnableAutoDepthStencil = enumerator.wantsDepthBuffer ? TRUE : FALSE;
  if (enumerator.wantsDepthBuffer) {
    presentParams.AutoDepthStencilFormat = settings.GetDepthStencilFormat();
    // With this flag the depth contents do not survive Present, so a frame cannot rely on depth
    // values from the one before.
    presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
  } else {
    presentParams.Flags = 0;
  }
  presentParams.PresentationInterval = settings.GetPresentInterval();
}

void CAppShell::ShowAtWindowBounds() {
  SetWindowPos(window, HWND_NOTOPMOST, windowBounds.left, windowBounds.top,
               windowBounds.right - windowBounds.left, windowBounds.bottom - windowBounds.top,
               SWP_SHOWWINDOW);
}

void CAppShell::ReadBackBufferDesc() {
  IDirect3DSurface9* pBackBuffer = NULL;
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)) &&
      pBackBuffer) {
    pBackBuffer->GetDesc(&backBufferDesc);
    // GetBackBuffer added a reference. Keeping it would make a later Reset fail and leave the
    // count above zero in DestroyDevice.
    pBackBuffer->Release();
  }
}

// The window class's cursor. 64-bit Windows keeps handle-sized class fields
// behind the pointer-sized call only.
static HCURSOR ClassCursor(HWND window) {
#if defined(_WIN64)
  return (HCURSOR)GetClassLongPtrA(window, GCLP_HCURSOR);
#else
  return (HCURSOR)(ULONG_PTR)GetClassLongA(window, GCL_HCURSOR);
#endif
}

void CAppShell::ApplyCursorOptions() {
  if (showCursorFullscreen && !windowed) {
    BuildDeviceCursor(device, ClassCursor(window), true);
    device->ShowCursor(TRUE);
  }
  if (clipCursorFullscreen) {
    if (!windowed) {
      RECT rcWindow;
      GetWindowRect(window, &rcWindow);
      ClipCursor(&rcWindow);
    } else {
      ClipCursor(NULL);
    }
  }
}

void CAppShell::BuildDeviceStats() {
  const DWORD kPure = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  CDeviceEntry* deviceEntry = settings.GetDevice();
  D3DDEVTYPE type = deviceEntry->deviceType;
  bool hal = type == D3DDEVTYPE_HAL;

  const CHAR* typeName = "";
  if (type == D3DDEVTYPE_HAL) typeName = "HAL";
  else if (type == D3DDEVTYPE_REF) typeName = "REF";
  else if (type == D3DDEVTYPE_SW) typeName = "SW";
  CopyStringCch(deviceStats, typeName, 90);

  const CHAR* note = "";
  // The pure case comes first and needs both bits: a pure device also has the hardware bit, so the
  // next test would accept it too.
  if ((behaviorFlags & kPure) == kPure)
    note = hal ? " (pure hw vp)" : " (simulated pure hw vp)";
  else if (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
    note = hal ? " (hw vp)" : " (simulated hw vp)";
  else if (behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
    note = hal ? " (mixed vp)" : " (simulated mixed vp)";
  else if (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
    note = " (sw vp)";
  // strncat's limit leaves out the terminator, hence 89 for a buffer of 90. After "HAL (hw vp)",
  // 11 characters, the separator may add up to 78 and the description up to 76.
  strncat(deviceStats, note, 89 - strlen(deviceStats));

  if (hal) {
    CHAR szDescription[512];
    CopyStringCch(szDescription, settings.GetAdapter()->identifier.Description, 512);
    strncat(deviceStats, ": ", 89 - strlen(deviceStats));
    strncat(deviceStats, szDescription, 89 - strlen(deviceStats));
  }
}

HRESULT CAppShell::InitializeDevice() {
  // A fatal report may already have taken the Direct3D object down (the
  // shutdown sequence ran); there is nothing left to create a device with.
  if (direct3d == NULL) return E_FAIL;

  CAdapterEntry* adapterEntry = settings.GetAdapter();
  CDeviceEntry* deviceEntry = settings.GetDevice();
  windowed = settings.windowed;
  // A half that no search filled has no combination to build a device from.
  if (adapterEntry == NULL || deviceEntry == NULL || settings.GetCombination() == NULL)
    return E_FAIL;

  FitWindowToMode();
  FillPresentParameters();

  if (deviceEntry->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
    ReportError(SHELLERR_NULL_REFERENCE_DEVICE, REPORT_WARNING);

  DWORD flags = BehaviorFlagsFor(settings.GetVertexProcessing());

  HRESULT hr = direct3d->CreateDevice(settings.GetAdapterOrdinal(), deviceEntry->deviceType,
                                      focusWindow, flags, &presentParams, &device);
  if (SUCCEEDED(hr)) {
    if (windowed) ShowAtWindowBounds();
    device->GetDeviceCaps(&deviceCaps);
    // Stored before BuildDeviceStats, which reads it to word the vertex processing note.
    behaviorFlags = flags;
    BuildDeviceStats();
    ReadBackBufferDesc();
    ApplyCursorOptions();

    hr = CreateDeviceResources();
    // Each failure undoes its own half directly, while that half's flag is still false, so
    // DestroyDevice does not repeat it. After a failed restore resourcesCreated is true, and
    // DestroyDevice removes the created half. The scene's cleanup therefore has to cope with
    // resources that were only partly made.
    if (FAILED(hr)) {
      DestroyDeviceResources();
    } else {
      resourcesCreated = true;
      hr = RestoreDeviceResources();
      if (FAILED(hr)) {
        InvalidateDeviceResources();
      } else {
        resourcesRestored = true;
        return S_OK;
      }
    }
    DestroyDevice();
    if (direct3d == NULL) return hr;  // the release was reported as fatal
  } else {
    device = NULL;
  }

  // A missing file would be missing on any device, so those codes skip the fallback. The retry
  // needs a hardware entry and selects a reference one, so the recursion goes one level deep at
  // most.
  if (hr != SHELLERR_MEDIA_NOT_FOUND && hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) &&
      deviceEntry->deviceType == D3DDEVTYPE_HAL && FindWindowedSettings(false, true)) {
    windowed = true;
    FitWindowToMode();
    ShowAtWindowBounds();
    ReportError(hr, REPORT_SWITCHED_TO_REF);
    return InitializeDevice();
  }
  return hr;
}

HRESULT CAppShell::ResetDevice() {
  if (device == NULL) return E_FAIL;
  if (resourcesRestored) {
    // Lowered before Reset is tried, so that if Reset fails a later DestroyDevice does not
    // invalidate the same resources again. The invalidation itself must come first, as Reset fails
    // while default-pool resources exist.
    resourcesRestored = false;
    InvalidateDeviceResources();
  }
  HRESULT hr = device->Reset(&presentParams);
  if (FAILED(hr)) return hr;

  ReadBackBufferDesc();
  ApplyCursorOptions();

  hr = RestoreDeviceResources();
  if (FAILED(hr)) {
    InvalidateDeviceResources();
    return hr;
  }
  resourcesRestored = true;

  // With animation off RenderNextFrame would skip UpdateFrame, so one update is requested for the
  // restored device. The start and stop pair leaves the timer stopped, as it was.
  if (!animate) {
    stepOnce = true;
    Timer(TimerStart);
    Timer(TimerStop);
  }
  return S_OK;
}

void CAppShell::DestroyDevice() {
  if (device == NULL) return;
  if (resourcesRestored) {
    resourcesRestored = false;
    InvalidateDeviceResources();
  }
  if (resourcesCreated) {
    resourcesCreated = false;
    DestroyDeviceResources();
  }
  ULONG references = device->Release();
  // Cleared before the report, because a fatal report can run the shutdown sequence, which calls
  // DestroyDevice again; that call then returns at its first test. A count above zero means
  // something still holds a reference to the device.
  device = NULL;
  if (references > 0) ReportError(SHELLERR_OBJECTS_NOT_RELEASED, REPORT_FATAL);
}
