#include "tests/shell/test_scene.h"

#include <stdio.h>

fake::CallLog* ScriptedTimer::log = nullptr;
float ScriptedTimer::appTime = 0.0f;
float ScriptedTimer::absoluteTime = 0.0f;
float ScriptedTimer::elapsed = 0.016f;
std::deque<float> ScriptedTimer::elapsedReads;

float ScriptedTimer::Execute(TimerCommand command) {
  static const char* const kNames[] = {"Reset",        "Start",       "Stop",   "Advance",
                                       "ReadAbsolute", "ReadAppTime", "ReadElapsed"};
  // The names must stay in the order of TimerCommand. The unsigned cast sends negative values to
  // "?" as well as those of 7 and above.
  if (log) log->Add(std::string("timer.") + ((UINT)command < 7 ? kNames[command] : "?"));
  switch (command) {
    case TimerReadAbsolute: return absoluteTime;
    case TimerReadAppTime: return appTime;
    case TimerReadElapsed:
      // Scripted readings are used up first, one per call; after them the fixed value is returned
      // again.
      if (!elapsedReads.empty()) {
        float value = elapsedReads.front();
        elapsedReads.pop_front();
        return value;
      }
      return elapsed;
    default: return 0.0f;
  }
}

fake::FakeDirect3D* ShellDoubles::direct3d = nullptr;
UINT ShellDoubles::sdkVersionAsked = 0;

ShellDoubles::ShellDoubles(fake::FakeDirect3D* d3d) {
  direct3d = d3d;
  ScriptedTimer::log = d3d->log;
  ScriptedTimer::appTime = 0.0f;
  ScriptedTimer::absoluteTime = 0.0f;
  ScriptedTimer::elapsed = 0.016f;
  ScriptedTimer::elapsedReads.clear();
  // Installed before the shell's own constructor runs, so that the pause made there is already
  // logged.
  shellPlatform.createDirect3D = CreateDirect3D;
  shellPlatform.executeTimer = ScriptedTimer::Execute;
  // The shell keeps these as globals, so values left by an earlier test would otherwise carry
  // over.
  pauseCount = 0;
  fatalReported = false;
  lastStatsTime = 0.0f;
  framesSinceStats = 0;
}

ShellDoubles::~ShellDoubles() {
  shellPlatform.createDirect3D = Direct3DCreate9;
  shellPlatform.executeTimer = CFrameTimer::Execute;
  // The log and the fake belong to the test, so no pointer to them may stay behind.
  ScriptedTimer::log = nullptr;
  direct3d = nullptr;
}

IDirect3D9* WINAPI ShellDoubles::CreateDirect3D(UINT sdkVersion) {
  // Noted before the null check, so it is known even when creation is made to fail.
  sdkVersionAsked = sdkVersion;
  if (direct3d == nullptr) return nullptr;
  direct3d->Record("Direct3DCreate9");
  return direct3d;
}

TestScene::TestScene(fake::FakeDirect3D* d3d) : ShellDoubles(d3d), log(d3d->log) {}

// Does the part of Create that needs no window or device. The enumerator must have Direct3D and
// the callback before it runs, and the choice of settings needs its results and the client size.
HRESULT TestScene::PrepareSettings(int clientWidth, int clientHeight) {
  direct3d = ShellDoubles::direct3d;
  enumerator.SetDirect3D(direct3d);
  enumerator.capsCallback = StaticCheckDeviceCaps;
  HRESULT hr = enumerator.Enumerate();
  if (FAILED(hr)) return hr;
  SetRect(&clientRect, 0, 0, clientWidth, clientHeight);
  return ChooseInitialSettings();
}

// Logs the call, runs the test's hook, then takes the next scripted result. With {E_FAIL} the
// first call fails and later ones return S_OK. The hook runs before the queue is read, so it can
// still change this call's result.
HRESULT TestScene::Call(const char* name, std::deque<HRESULT>& results) {
  log->Add(std::string("scene.") + name);
  if (during) during(name);
  if (results.empty()) return S_OK;
  HRESULT hr = results.front();
  results.pop_front();
  return hr;
}

HRESULT TestScene::CheckDeviceCaps(const D3DCAPS9* caps, DWORD flags, D3DFORMAT backBuffer) {
  ++deviceChecks;
  return deviceCheck ? deviceCheck(caps, flags, backBuffer) : S_OK;
}

// Passes through to the real shell code, so its result is not scripted.
HRESULT TestScene::FitWindowToMode() {
  log->Add("scene.FitWindowToMode");
  return CAppShell::FitWindowToMode();
}

void TestScene::UpdateStatistics() {
  log->Add("scene.UpdateStatistics");
  CAppShell::UpdateStatistics();
}

LRESULT TestScene::HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Noted before the shell handles the message, which may itself change the window member.
  if (window == NULL) messagesBeforeWindow.push_back(message);
  if (logMessages) {
    char text[32];
    snprintf(text, sizeof(text), "message.0x%04x", message);
    log->Add(text);
  }
  return CAppShell::HandleMessage(hWnd, message, wParam, lParam);
}
