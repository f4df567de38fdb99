// The main window's message handler and the operations behind it: the pause
// count kept in step with what the user does to the window, the device kept
// the size of the client area, windowed/fullscreen switching and the
// settings dialog.
#include "shell/app_shell.h"

#include "devices/settings_dialog.h"
#include "resources/resource.h"

// SetWindowLongA replaces the whole style, so WS_VISIBLE has to be part of it or the window would
// lose its visible bit.
static const DWORD kFullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

// Running out of video memory keeps its code because ErrorText has a message for it; other
// failures become the general reset failure.
static HRESULT ResetFailureCode(HRESULT hr) {
  return hr == D3DERR_OUTOFVIDEOMEMORY ? hr : SHELLERR_RESET_FAILED;
}

// A case that breaks still goes through DefWindowProcA; one that returns keeps the message from
// it. Each Pause(true) made for an enter message is undone by the matching exit message.
LRESULT CAppShell::HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (device && !active && windowed && resourcesCreated && resourcesRestored) {
        RenderFrame();
        device->Present(NULL, NULL, NULL, NULL);
      }
      // DefWindowProcA must still see WM_PAINT: it validates the update region, without which
      // Windows would keep sending the message.
      break;

    case WM_GETMINMAXINFO:
      ((MINMAXINFO*)lParam)->ptMinTrackSize.x = 100;
      ((MINMAXINFO*)lParam)->ptMinTrackSize.y = 100;
      break;

    case WM_ENTERSIZEMOVE:
      Pause(true);
      break;

    case WM_EXITSIZEMOVE:
      Pause(false);
      // Sizes passed through while dragging are ignored by OnSize, so the device is reset once,
      // for the final size.
      CheckClientResize();
      break;

    case WM_ENTERMENULOOP:
      Pause(true);
      break;

    case WM_EXITMENULOOP:
      Pause(false);
      break;

    case WM_SIZE:
      OnSize(wParam);
      break;

    case WM_SETCURSOR:
      if (active && !windowed) {
        SetCursor(NULL);
        if (showCursorFullscreen && device) device->ShowCursor(TRUE);
        // TRUE ends the processing here; DefWindowProcA would put the class cursor back.
        return TRUE;
      }
      break;

    case WM_MOUSEMOVE:
      if (active && device) {
        POINT ptCursor;
        GetCursorPos(&ptCursor);
        if (!windowed) ScreenToClient(window, &ptCursor);
        device->SetCursorPosition(ptCursor.x, ptCursor.y, 0);
      }
      break;

    case WM_NCHITTEST:
      if (!windowed) return HTCLIENT;
      break;

    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;

    case WM_SYSCOMMAND:
      if (!windowed && (wParam == SC_MOVE || wParam == SC_SIZE || wParam == SC_MAXIMIZE ||
                        wParam == SC_KEYMENU || wParam == SC_MONITORPOWER))
        return 1;
      break;

    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_CHANGE_DEVICE:
          Pause(true);
          ChangeDeviceFromDialog();
          Pause(false);
          return 0;
        case IDM_TOGGLE_FULLSCREEN:
          Pause(true);
          // ToggleWindowMode has already reported its own failure, so this second fatal report
          // returns at once without a box.
          if (FAILED(ToggleWindowMode())) ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL);
          Pause(false);
          return 0;
        case IDM_EXIT:
          SendMessageA(hWnd, WM_CLOSE, 0, 0);
          return 0;
      }
      break;

    case WM_CLOSE:
      RunShutdownSequence(hWnd);
      // Returning here leaves the closing to RunShutdownSequence; DefWindowProcA would destroy the
      // window itself.
      return 0;
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Keeps minimized, maximized and the pause count in step: minimizing takes a pause, and the next
// maximize or restore gives it back.
void CAppShell::OnSize(WPARAM sizeType) {
  // Remembers the style for FitWindowToMode. ToggleWindowMode clears windowed before changing the
  // style, so the fullscreen style is not stored here.
  if (windowed && window) windowStyle = (DWORD)GetWindowLongA(window, GWL_STYLE);

  if (sizeType == SIZE_MINIMIZED) {
    if (clipCursorFullscreen && !windowed) ClipCursor(NULL);
    Pause(true);
    minimized = true;
    maximized = false;
  } else if (sizeType == SIZE_MAXIMIZED) {
    // A minimized window can go straight to maximized, and then its pause has to end here.
    if (minimized) Pause(false);
    minimized = false;
    maximized = true;
    CheckClientResize();
  } else if (sizeType == SIZE_RESTORED) {
    // Coming from maximized no pause is held. If neither flag is set, the size is changing by
    // dragging or by code, and nothing is done.
    if (maximized) {
      maximized = false;
      CheckClientResize();
    } else if (minimized) {
      Pause(false);
      minimized = false;
      CheckClientResize();
    }
  }
}

// Resets the device only if the client size changed. A move updates windowBounds and stops there;
// growing from 800x600 to 1024x768 goes on to the reset.
HRESULT CAppShell::CheckClientResize() {
  RECT rcClientOld = clientRect;
  // Leaves before the rectangles are read, so a mode switch in progress alters neither
  // windowBounds nor clientRect.
  if (ignoreSizeChange) return S_OK;

  GetWindowRect(window, &windowBounds);
  GetClientRect(window, &clientRect);
  if (rcClientOld.right - rcClientOld.left == clientRect.right - clientRect.left &&
      rcClientOld.bottom - rcClientOld.top == clientRect.bottom - clientRect.top)
    return S_OK;

  Pause(true);
  presentParams.BackBufferWidth = (UINT)(clientRect.right - clientRect.left);
  presentParams.BackBufferHeight = (UINT)(clientRect.bottom - clientRect.top);

  HRESULT hr = S_OK;
  // Without a device the new back buffer size is just stored.
  if (device) {
    hr = ResetDevice();
    if (FAILED(hr)) {
      hr = ResetFailureCode(hr);
      ReportError(hr, REPORT_FATAL);
    }
  }
  Pause(false);
  return hr;
}

// Follows windowed, which callers set first. A non-null savedMenu means that the menu is detached
// at present.
HRESULT CAppShell::FitWindowToMode() {
  if (windowed) {
    SetWindowLongA(window, GWL_STYLE, (LONG)windowStyle);
    if (savedMenu) {
      SetMenu(window, savedMenu);
      savedMenu = NULL;
    }
  } else {
    SetWindowLongA(window, GWL_STYLE, (LONG)kFullscreenStyle);
    // A repeated call while fullscreen must not overwrite the saved handle. SetMenu with NULL
    // detaches the menu without destroying it, so the handle stays usable.
    if (savedMenu == NULL) {
      savedMenu = GetMenu(window);
      SetMenu(window, NULL);
    }
  }
  return S_OK;
}

void CAppShell::LeaveFullscreenAfterFailure() {
  // Both flags have to agree, and FitWindowToMode reads the first, so they are set before it.
  windowed = true;
  settings.windowed = true;
  FitWindowToMode();
  ShowAtWindowBounds();
}

HRESULT CAppShell::ToggleWindowMode() {
  // A half that the search at start could not fill cannot be switched to:
  // the program stays as it is.
  if (!settings.HasHalf(!windowed)) return S_OK;

  // Read before settings.windowed changes, to compare them with what the other mode uses.
  UINT oldOrdinal = settings.GetAdapterOrdinal();
  D3DDEVTYPE oldType = settings.GetDeviceType();

  Pause(true);
  ignoreSizeChange = true;

  windowed = !windowed;
  settings.windowed = windowed;
  FitWindowToMode();

  HRESULT hr;
  // A Direct3D 9 reset cannot move a device to another adapter or type, so a difference in either
  // needs a new device.
  if (settings.GetAdapterOrdinal() == oldOrdinal && settings.GetDeviceType() == oldType) {
    FillPresentParameters();
    hr = ResetDevice();
  } else {
    DestroyDevice();
    hr = InitializeDevice();
  }

  if (FAILED(hr)) {
    hr = ResetFailureCode(hr);
    ignoreSizeChange = false;
    if (!windowed) LeaveFullscreenAfterFailure();
    return ReportError(hr, REPORT_FATAL);
  }

  ignoreSizeChange = false;
  if (windowed) ShowAtWindowBounds();
  Pause(false);
  return S_OK;
}

HRESULT CAppShell::ChangeDeviceFromDialog() {
  if (!windowed && FAILED(ToggleWindowMode())) {
    ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL);
    return E_FAIL;
  }

  CSettingsDialog settingsDialog(&enumerator, &settings);
  // Cancelling keeps the settings, but a switch out of fullscreen made above is not undone.
  if (settingsDialog.RunModal(window) != IDOK) return S_OK;

  // A half that was never filled has no combination to build a device from;
  // accepting it would only lose the running device, so nothing changes.
  CDeviceSettings chosen;
  // Taken into a copy, so the live settings stay untouched until the choice has been checked.
  settingsDialog.GetSettings(&chosen);
  if (!chosen.HasHalf(chosen.windowed)) return S_OK;
  settings = chosen;
  windowed = settings.windowed;

  // An accepted choice always rebuilds the device, even when the same one was chosen again.
  DestroyDevice();
  HRESULT hr = InitializeDevice();
  if (FAILED(hr)) {
    hr = ResetFailureCode(hr);
    if (!windowed) LeaveFullscreenAfterFailure();
    return ReportError(hr, REPORT_FATAL);
  }

  // With animation off, a single step is requested and the timer ends up stopped again.
  if (!animate) {
    stepOnce = true;
    Timer(TimerStart);
    Timer(TimerStop);
  }
  return S_OK;
}
