// A small scene of the tests' own on the shell: every operation the shell
// calls on it is logged ("scene.CreateDeviceResources") in the same log as
// the Direct3D double's calls and the timer commands ("timer.Start"), and
// each can be scripted to fail.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "shell/app_shell.h"
#include "tests/support/fake_d3d9.h"

// The timer as the shell sees it: every command is logged, reads return
// scripted values.
struct ScriptedTimer {
  static fake::CallLog* log;
  static float appTime;
  static float absoluteTime;
  static float elapsed;                   // what elapsed-time reads return ...
  static std::deque<float> elapsedReads;  // ... once these are used up
  static float Execute(TimerCommand command);
};

// Puts the doubles in the shell's place before the shell is constructed
// (its constructor already talks to the timer).
// The shell's process-wide state starts afresh with each scene, so that the
// tests also run one after the other in one process.
struct ShellDoubles {
  explicit ShellDoubles(fake::FakeDirect3D* d3d);
  ~ShellDoubles();
  static fake::FakeDirect3D* direct3d;  // what the factory hands out; null: creation fails
  static IDirect3D9* WINAPI CreateDirect3D(UINT sdkVersion);
  static UINT sdkVersionAsked;
};

class TestScene : private ShellDoubles, public CAppShell {
 public:
  explicit TestScene(fake::FakeDirect3D* d3d);

  // Without a window: the Direct3D object, the enumeration and the initial
  // settings, as Create does them, for a client area of the given size.
  HRESULT PrepareSettings(int clientWidth = 512, int clientHeight = 512);

  HRESULT CheckDeviceCaps(const D3DCAPS9* caps, DWORD flags, D3DFORMAT backBuffer) override;
  HRESULT InitScene() override { return Call("InitScene", initSceneResults); }
  HRESULT CreateDeviceResources() override { return Call("CreateDeviceResources", createResults); }
  HRESULT RestoreDeviceResources() override { return Call("RestoreDeviceResources", restoreResults); }
  HRESULT UpdateFrame() override { return Call("UpdateFrame", updateResults); }
  HRESULT RenderFrame() override { return Call("RenderFrame", renderResults); }
  HRESULT InvalidateDeviceResources() override { return Call("InvalidateDeviceResources", none); }
  HRESULT DestroyDeviceResources() override { return Call("DestroyDeviceResources", none); }
  HRESULT ShutdownScene() override { return Call("ShutdownScene", none); }
  HRESULT FitWindowToMode() override;
  void UpdateStatistics() override;
  LRESULT HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  using CAppShell::ChangeDeviceFromDialog;
  using CAppShell::ChooseInitialSettings;
  using CAppShell::CheckClientResize;
  using CAppShell::DestroyDevice;
  using CAppShell::FillPresentParameters;
  using CAppShell::FindFullscreenSettings;
  using CAppShell::FindWindowedSettings;
  using CAppShell::InitializeDevice;
  using CAppShell::RenderNextFrame;
  using CAppShell::ReportError;
  using CAppShell::ResetDevice;
  using CAppShell::ToggleWindowMode;

  using CAppShell::active;
  using CAppShell::animate;
  using CAppShell::backBufferDesc;
  using CAppShell::behaviorFlags;
  using CAppShell::clientRect;
  using CAppShell::clipCursorFullscreen;
  using CAppShell::createHeight;
  using CAppShell::createWidth;
  using CAppShell::device;
  using CAppShell::deviceCaps;
  using CAppShell::deviceLost;
  using CAppShell::deviceStats;
  using CAppShell::direct3d;
  using CAppShell::elapsedTime;
  using CAppShell::enumerator;
  using CAppShell::focusWindow;
  using CAppShell::frameStats;
  using CAppShell::framesPerSecond;
  using CAppShell::ignoreSizeChange;
  using CAppShell::maximized;
  using CAppShell::minimized;
  using CAppShell::presentParams;
  using CAppShell::resourcesCreated;
  using CAppShell::resourcesRestored;
  using CAppShell::savedMenu;
  using CAppShell::settings;
  using CAppShell::showCursorFullscreen;
  using CAppShell::startFullscreen;
  using CAppShell::stepOnce;
  using CAppShell::time;
  using CAppShell::window;
  using CAppShell::windowBounds;
  using CAppShell::windowed;
  using CAppShell::windowStyle;
  using CAppShell::windowTitle;

  // Scripted results, taken from the front; S_OK once empty.
  std::deque<HRESULT> initSceneResults, createResults, restoreResults, updateResults,
      renderResults, none;
  // Runs inside the named operation (after it is logged), e.g. to act on
  // the device the way a real scene would.
  std::function<void(const std::string& operation)> during;
  // Decides the device check; the default accepts everything.
  std::function<HRESULT(const D3DCAPS9*, DWORD, D3DFORMAT)> deviceCheck;
  int deviceChecks = 0;
  // Messages the window procedure brought while `window` was still null.
  std::vector<UINT> messagesBeforeWindow;
  // Log every message that reaches the scene's handler ("message.0x0005").
  bool logMessages = false;

  fake::CallLog* log;

 private:
  HRESULT Call(const char* name, std::deque<HRESULT>& results);
};
