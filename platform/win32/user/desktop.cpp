// The desktop window manager's calls and the game controllers, as a
// desktop with composition and no controllers answers them; the desktop's
// settings programs ask for.
#include <windows.h>

#include <dwmapi.h>
#include <xinput.h>

#include <cstring>

extern "C" {

// Answers queries about window composition, game controllers and desktop settings with mostly
// fixed results. The composition calls check their arguments and then report success without
// changing anything, and the controller calls accept a valid slot but report it as not connected.
// Settings reads write a constant through the caller's pointer; only the window bounds and the
// work area are looked up live. The one piece of state kept here is the message extra info, which
// its setter swaps.
HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return E_INVALIDARG;
  *enabled = TRUE;
  return S_OK;
}

HRESULT WINAPI DwmEnableComposition(UINT action) { return S_OK; }

HRESULT WINAPI DwmEnableBlurBehindWindow(HWND hwnd, const DWM_BLURBEHIND* blur) {
  if (!IsWindow(hwnd) || !blur) return E_INVALIDARG;
  return S_OK;
}

HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) {
  if (!IsWindow(hwnd) || !margins) return E_INVALIDARG;
  return S_OK;
}

HRESULT WINAPI DwmGetColorizationColor(DWORD* color, BOOL* opaque) {
  if (!color || !opaque) return E_INVALIDARG;
  *color = 0xC40078D7;
  *opaque = FALSE;
  return S_OK;
}

HRESULT WINAPI DwmSetWindowAttribute(HWND hwnd, DWORD attribute, LPCVOID value, DWORD size) {
  return IsWindow(hwnd) && value ? S_OK : E_INVALIDARG;
}

HRESULT WINAPI DwmGetWindowAttribute(HWND hwnd, DWORD attribute, PVOID value, DWORD size) {
  if (!IsWindow(hwnd) || !value) return E_INVALIDARG;
  // A buffer too small for the attribute falls past both tests and gets E_INVALIDARG, as an
  // unknown attribute does, so nothing is written beyond the given size.
  if (attribute == DWMWA_EXTENDED_FRAME_BOUNDS && size >= sizeof(RECT)) {
    GetWindowRect(hwnd, (RECT*)value);
    return S_OK;
  }
  if (attribute == DWMWA_CLOAKED && size >= sizeof(DWORD)) {
    *(DWORD*)value = 0;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT WINAPI DwmFlush(void) { return S_OK; }

DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE* state) {
  // A slot number out of range or a null pointer is a caller's error; a valid slot is merely
  // empty. The buffer is left untouched in both cases.
  if (user >= XUSER_MAX_COUNT || !state) return ERROR_BAD_ARGUMENTS;
  return ERROR_DEVICE_NOT_CONNECTED;
}

DWORD WINAPI XInputSetState(DWORD user, XINPUT_VIBRATION* vibration) {
  if (user >= XUSER_MAX_COUNT || !vibration) return ERROR_BAD_ARGUMENTS;
  return ERROR_DEVICE_NOT_CONNECTED;
}

DWORD WINAPI XInputGetCapabilities(DWORD user, DWORD flags, XINPUT_CAPABILITIES* caps) {
  if (user >= XUSER_MAX_COUNT || !caps) return ERROR_BAD_ARGUMENTS;
  return ERROR_DEVICE_NOT_CONNECTED;
}

DWORD WINAPI XInputGetBatteryInformation(DWORD user, BYTE type, XINPUT_BATTERY_INFORMATION* info) {
  if (user >= XUSER_MAX_COUNT || !info) return ERROR_BAD_ARGUMENTS;
  return ERROR_DEVICE_NOT_CONNECTED;
}

void WINAPI XInputEnable(BOOL enable) {}

}  // extern "C"

// --- Settings of the desktop the program asks for ------------------------------

namespace {
LPARAM extraInfo = 0;
}

extern "C" {

LPARAM WINAPI GetMessageExtraInfo(void) { return extraInfo; }

// Returns the previous value so that a caller can put it back afterwards.
LPARAM WINAPI SetMessageExtraInfo(LPARAM info) {
  LPARAM old = extraInfo;
  extraInfo = info;
  return old;
}

// The action decides which type is written through pvParam, so each case casts to its own. A null
// pointer fails without touching the last error; only an unknown action sets it.
BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni) {
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!pvParam) return FALSE;
      // GetMonitorInfoA needs the structure's size filled in before the call.
      MONITORINFO mi = {sizeof mi};
      GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
      *(RECT*)pvParam = mi.rcWork;
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      if (!pvParam) return FALSE;
      *(UINT*)pvParam = 3;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!pvParam) return FALSE;
      *(UINT*)pvParam = 400;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (!pvParam) return FALSE;
      *(UINT*)pvParam = 4;
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
      if (!pvParam) return FALSE;
      *(int*)pvParam = 1;
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      if (!pvParam) return FALSE;
      *(DWORD*)pvParam = 31;
      return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETDRAGFULLWINDOWS:
      // One expression serves both actions: FALSE for the screen saver, TRUE for dragging full
      // windows.
      if (!pvParam) return FALSE;
      *(BOOL*)pvParam = action == SPI_GETDRAGFULLWINDOWS;
      return TRUE;
    // Accepted but not stored, so a later SPI_GETSCREENSAVEACTIVE still answers FALSE.
    case SPI_SETSCREENSAVEACTIVE: return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

// Forwarding works because no action handled above carries text; one that did would need
// converting here.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni) {
  return SystemParametersInfoA(action, uiParam, pvParam, winIni);
}

}  // extern "C"
