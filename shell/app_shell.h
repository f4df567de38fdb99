// The application base object: the main window, the Direct3D object and
// device, the device enumeration and the chosen settings, the message loop
// with its idle frame step, pausing, device creation, reset and loss,
// windowed/fullscreen switching, frame statistics and error messages.
// A scene derives from it and overrides the operations it needs; the shell
// calls them at fixed points of the program's and the device's life.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "devices/device_enumerator.h"
#include "devices/device_settings.h"
#include "util/frame_timer.h"

// The framework's own failure codes (severity set, facility 0x200).
#define SHELLERR_NO_DIRECT3D ((HRESULT)0x82000001L)
#define SHELLERR_NO_COMPATIBLE_DEVICES ((HRESULT)0x82000003L)
#define SHELLERR_DESKTOP_MODE_UNUSABLE ((HRESULT)0x82000004L)
#define SHELLERR_NO_HARDWARE_DEVICE ((HRESULT)0x82000005L)
#define SHELLERR_HARDWARE_LACKS_FEATURES ((HRESULT)0x82000006L)
#define SHELLERR_HARDWARE_CANNOT_WINDOW ((HRESULT)0x82000007L)
#define SHELLERR_HARDWARE_CANNOT_WINDOW_IN_MODE ((HRESULT)0x82000008L)
#define SHELLERR_HARDWARE_LACKS_FEATURES_IN_MODE ((HRESULT)0x82000009L)
#define SHELLERR_OBJECTS_NOT_RELEASED ((HRESULT)0x8200000AL)
#define SHELLERR_MEDIA_NOT_FOUND ((HRESULT)0x8200000BL)
#define SHELLERR_RESET_FAILED ((HRESULT)0x8200000CL)
#define SHELLERR_NULL_REFERENCE_DEVICE ((HRESULT)0x8200000DL)

enum ReportKind {
  REPORT_WARNING = 0,
  REPORT_FATAL = 1,
  REPORT_SWITCHED_TO_REF = 2,
};

// What the shell takes from the platform where a test substitutes its own:
// the Direct3D object's factory and the timer.
struct ShellPlatform {
  IDirect3D9*(WINAPI* createDirect3D)(UINT sdkVersion);
  float (*executeTimer)(TimerCommand command);
};
extern ShellPlatform shellPlatform;

class CAppShell {
 public:
  CAppShell();

  // The virtual operations, in their slot order.
  virtual HRESULT FitWindowToMode();
  virtual void UpdateStatistics();
  virtual HRESULT CheckDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags,
                                  D3DFORMAT backBufferFormat) { return S_OK; }
  virtual HRESULT InitScene() { return S_OK; }
  virtual HRESULT CreateDeviceResources() { return S_OK; }
  virtual HRESULT RestoreDeviceResources() { return S_OK; }
  virtual HRESULT UpdateFrame() { return S_OK; }
  virtual HRESULT RenderFrame() { return S_OK; }
  virtual HRESULT InvalidateDeviceResources() { return S_OK; }
  virtual HRESULT DestroyDeviceResources() { return S_OK; }
  virtual HRESULT ShutdownScene() { return S_OK; }
  virtual HRESULT Create(HINSTANCE instance);
  virtual INT Run();
  virtual LRESULT HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void Pause(bool pause);
  virtual ~CAppShell();

  CAppShell(const CAppShell&) = delete;
  CAppShell& operator=(const CAppShell&) = delete;

  static LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                           LPARAM lParam);
  static bool StaticCheckDeviceCaps(const D3DCAPS9* caps, VertexProcessingType type,
                                    D3DFORMAT backBufferFormat);

 protected:
  // Device creation, reset and loss.
  void FillPresentParameters();
  HRESULT InitializeDevice();
  HRESULT ResetDevice();
  void DestroyDevice();
  void ReadBackBufferDesc();
  void ApplyCursorOptions();
  void BuildDeviceStats();

  // The idle frame step.
  HRESULT RenderNextFrame();

  // Window messages and display-mode switching.
  HRESULT CheckClientResize();
  HRESULT ToggleWindowMode();
  HRESULT ChangeDeviceFromDialog();
  void OnSize(WPARAM sizeType);
  void ShowAtWindowBounds();
  void LeaveFullscreenAfterFailure();
  void RunShutdownSequence(HWND hWnd);

  // Initial settings.
  bool FindWindowedSettings(bool requireHal, bool requireRef);
  bool FindFullscreenSettings(bool requireHal, bool requireRef);
  HRESULT ChooseInitialSettings();

  // Messages to the user.
  HRESULT ReportError(HRESULT code, ReportKind kind);

  static float Timer(TimerCommand command) { return shellPlatform.executeTimer(command); }

  CDeviceEnumerator enumerator;
  CDeviceSettings settings;
  bool windowed;
  bool active;
  bool deviceLost;
  bool minimized;
  bool maximized;
  bool ignoreSizeChange;
  bool resourcesCreated;
  bool resourcesRestored;
  bool animate;
  bool stepOnce;
  D3DPRESENT_PARAMETERS presentParams;
  HWND window;
  HWND focusWindow;
  HMENU savedMenu;
  IDirect3D9* direct3d;
  IDirect3DDevice9* device;
  D3DCAPS9 deviceCaps;
  D3DSURFACE_DESC backBufferDesc;
  DWORD behaviorFlags;
  DWORD windowStyle;
  RECT windowBounds;
  RECT clientRect;
  float time;
  float elapsedTime;
  float framesPerSecond;
  CHAR deviceStats[90];
  CHAR frameStats[90];
  const CHAR* windowTitle;
  DWORD createWidth;
  DWORD createHeight;
  bool showCursorFullscreen;
  bool clipCursorFullscreen;
  bool startFullscreen;
};

// Process-wide state of the shell.
extern CAppShell* appInstance;
extern INT pauseCount;
extern bool fatalReported;
extern float lastStatsTime;
extern DWORD framesSinceStats;
