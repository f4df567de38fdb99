// The shell's life: construction, creation, the message loop with its idle
// frame step, pausing and the shutdown sequence.
#include "shell/app_shell.h"

#include <string.h>

#include "resources/resource.h"

// Carries an application from construction to exit. Create sets up the Direct3D object, the
// enumeration, the window, the settings, the scene and the device, each step needing the ones
// before it. Run then handles messages and, when the queue is empty and the shell is active, has
// RenderNextFrame update, draw and present one frame. Pause keeps the `active` flag that both
// depend on, and RunShutdownSequence takes everything down in reverse, ending with the quit
// message that stops Run.
ShellPlatform shellPlatform = {Direct3DCreate9, CFrameTimer::Execute};

CAppShell* appInstance = NULL;
INT pauseCount = 0;

CAppShell::CAppShell() {
  // The static window procedure and caps callback have no object argument and reach the shell
  // through this pointer, so it is set before Create can trigger either.
  appInstance = this;

  windowed = true;
  active = false;
  deviceLost = false;
  minimized = false;
  maximized = false;
  ignoreSizeChange = false;
  resourcesCreated = false;
  resourcesRestored = false;
  animate = true;
  stepOnce = false;
  memset(&presentParams, 0, sizeof(presentParams));
  window = NULL;
  focusWindow = NULL;
  savedMenu = NULL;
  direct3d = NULL;
  device = NULL;
  memset(&deviceCaps, 0, sizeof(deviceCaps));
  memset(&backBufferDesc, 0, sizeof(backBufferDesc));
  behaviorFlags = 0;
  windowStyle = 0;
  memset(&windowBounds, 0, sizeof(windowBounds));
  memset(&clientRect, 0, sizeof(clientRect));
  time = 0.0f;
  elapsedTime = 0.0f;
  framesPerSecond = 0.0f;
  deviceStats[0] = '\0';
  frameStats[0] = '\0';
  windowTitle = "D3D9 Application";
  createWidth = 400;
  createHeight = 300;
  showCursorFullscreen = false;
  startFullscreen = false;

  // Raises pauseCount from 0 to 1, which holds the shell inactive until the matching Pause(false)
  // at the end of Create. Pause reads `animate`, so that field has to be set first.
  Pause(true);

  clipCursorFullscreen = false;
}

CAppShell::~CAppShell() {}

bool CAppShell::StaticCheckDeviceCaps(const D3DCAPS9* caps, VertexProcessingType type,
                                      D3DFORMAT backBufferFormat) {
  return SUCCEEDED(appInstance->CheckDeviceCaps(caps, BehaviorFlagsFor(type), backBufferFormat));
}

LRESULT CALLBACK CAppShell::StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  return appInstance->HandleMessage(hWnd, message, wParam, lParam);
}

HRESULT CAppShell::Create(HINSTANCE instance) {
  // Every failure releases the Direct3D object and is reported as fatal.
  auto fail = [this](HRESULT code) {
    // Cleared before the fatal report, because the shutdown sequence such a report may run would
    // otherwise release the object a second time.
    if (direct3d) {
      direct3d->Release();
      direct3d = NULL;
    }
    return ReportError(code, REPORT_FATAL);
  };

  direct3d = shellPlatform.createDirect3D(D3D_SDK_VERSION);
  if (direct3d == NULL) return ReportError(SHELLERR_NO_DIRECT3D, REPORT_FATAL);

  enumerator.SetDirect3D(direct3d);
  enumerator.capsCallback = StaticCheckDeviceCaps;
  HRESULT hr = enumerator.Enumerate();
  if (FAILED(hr)) return fail(hr);

  if (window == NULL) {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.style = 0;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP_ICON));
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = "D3D Window";
    RegisterClassA(&windowClass);

    windowStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT rc;
    SetRect(&rc, 0, 0, (int)createWidth, (int)createHeight);
    // Grows the wanted client area to the outer window size, with TRUE reserving room for the menu
    // bar. Left and top become negative, hence the subtractions in the call below.
    AdjustWindowRect(&rc, windowStyle, TRUE);
    window = CreateWindowExA(0, "D3D Window", windowTitle, windowStyle, CW_USEDEFAULT,
                             CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL,
                             LoadMenuA(instance, MAKEINTRESOURCEA(IDM_APP_MENU)), instance, NULL);
  }
  if (focusWindow == NULL) focusWindow = window;

  // Read back from the window itself, since it may have existed before Create and CW_USEDEFAULT
  // leaves the placement to Windows. The settings search and the back buffer size both use
  // clientRect.
  windowStyle = (DWORD)GetWindowLongA(window, GWL_STYLE);
  GetWindowRect(window, &windowBounds);
  GetClientRect(window, &clientRect);

  hr = ChooseInitialSettings();
  if (FAILED(hr)) return fail(hr);

  Timer(TimerStart);

  hr = InitScene();
  if (FAILED(hr)) return fail(hr);

  hr = InitializeDevice();
  if (FAILED(hr)) return fail(hr);

  Pause(false);
  return S_OK;
}

INT CAppShell::Run() {
  HACCEL accelerators = LoadAcceleratorsA(NULL, MAKEINTRESOURCEA(IDA_APP_ACCELERATORS));

  MSG msg;
  memset(&msg, 0, sizeof(msg));
  msg.message = WM_NULL;
  // Looks without removing anything. If the message found is already WM_QUIT, the loop below is
  // never entered.
  PeekMessageA(&msg, NULL, 0U, 0U, PM_NOREMOVE);

  while (msg.message != WM_QUIT) {
    bool gotMessage;
    // An active shell polls so that idle time goes to frames; a paused one blocks in GetMessageA
    // and uses no processor time.
    if (active)
      gotMessage = PeekMessageA(&msg, NULL, 0U, 0U, PM_REMOVE) != 0;
    else
      gotMessage = GetMessageA(&msg, NULL, 0U, 0U) != 0;

    if (gotMessage) {
      if (accelerators == NULL || window == NULL ||
          TranslateAcceleratorA(window, accelerators, &msg) == 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else {
      // Limits the checks on a lost device to about ten a second.
      if (deviceLost) Sleep(100);
      if (active && FAILED(RenderNextFrame())) SendMessageA(window, WM_CLOSE, 0, 0);
    }
  }

  if (accelerators) DestroyAcceleratorTable(accelerators);
  return (INT)msg.wParam;
}

HRESULT CAppShell::RenderNextFrame() {
  // Without a device (it was taken down by a fatal report) there is nothing
  // to draw: the failure closes the window.
  if (device == NULL) return E_FAIL;
  if (deviceLost) {
    HRESULT hr = device->TestCooperativeLevel();
    if (FAILED(hr)) {
      // Still lost and not yet resettable: success is returned because a failure would make Run
      // close the window.
      if (hr == D3DERR_DEVICELOST) return S_OK;
      if (hr == D3DERR_DEVICENOTRESET) {
        if (windowed) {
          CAdapterEntry* adapter = settings.GetAdapter();
          direct3d->GetAdapterDisplayMode(adapter ? adapter->adapterOrdinal : D3DADAPTER_DEFAULT,
                                          &settings.windowedDisplayMode);
          presentParams.BackBufferFormat = settings.windowedDisplayMode.Format;
        }
        // deviceLost stays set here. The next step finds the device usable again, clears the flag
        // and draws.
        return ResetDevice();
      }
      return hr;
    }
    deviceLost = false;
  }

  float appTime = Timer(TimerReadAppTime);
  float elapsed = Timer(TimerReadElapsed);
  if (elapsed == 0.0f && animate) return S_OK;

  // With `animate` off the scene is still drawn but not updated, except for one update when
  // stepOnce is set. The flag is cleared only after that update succeeds.
  if (animate || stepOnce) {
    time = appTime;
    elapsedTime = elapsed;
    HRESULT hr = UpdateFrame();
    if (FAILED(hr)) return hr;
    stepOnce = false;
  }

  HRESULT hr = RenderFrame();
  if (FAILED(hr)) return hr;

  UpdateStatistics();

  if (device->Present(NULL, NULL, NULL, NULL) == D3DERR_DEVICELOST) deviceLost = true;
  return S_OK;
}

// Pauses nest: from 0, two Pause(true) calls give 2, one Pause(false) gives 1 and the shell stays
// inactive, and a second gives 0 and resumes it. The timer stops only on the step from 0 to 1, so
// inner pauses leave it alone.
void CAppShell::Pause(bool pause) {
  pauseCount += pause ? 1 : -1;
  active = pauseCount == 0;
  if (pause && pauseCount == 1 && animate) Timer(TimerStop);
  if (pauseCount == 0 && animate) Timer(TimerStart);
}

void CAppShell::RunShutdownSequence(HWND hWnd) {
  DestroyDevice();
  if (direct3d) {
    direct3d->Release();
    direct3d = NULL;
  }
  ShutdownScene();
  HMENU menu = GetMenu(hWnd);
  if (menu) DestroyMenu(menu);
  DestroyWindow(hWnd);
  PostQuitMessage(0);
  window = NULL;
}
