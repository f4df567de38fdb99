// The desktop window manager's calls and the game controllers, as a
// desktop with composition and no controllers answers them.
#include <windows.h>

#include <dwmapi.h>
#include <xinput.h>

#include <cstring>

extern "C" {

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
