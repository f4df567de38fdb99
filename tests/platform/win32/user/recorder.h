// A window class whose procedure records every message it receives, for
// checking the order and content of messages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "winlin/testing.h"

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

// Called for each message before the default handling; return true to
// stop there with `result`.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Handler() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> h;
  return h;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Log().push_back({hwnd, msg, wp, lp});
  LRESULT r = 0;
  if (Handler() && Handler()(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

inline std::vector<UINT> Messages(HWND hwnd = nullptr) {
  std::vector<UINT> out;
  for (auto& r : Log())
    if (!hwnd || r.hwnd == hwnd) out.push_back(r.message);
  return out;
}

inline int Count(UINT message) {
  int n = 0;
  for (auto& r : Log()) n += r.message == message;
  return n;
}

inline const char* TestClass() {
  static bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Recorder";
    return RegisterClassA(&wc) != 0;
  }();
  return registered ? "Recorder" : nullptr;
}

// Windows made by a test are destroyed and the driver reset at its end.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winlin::testing::Reset();
    Log().clear();
    Handler() = nullptr;
  }
  void TearDown() override {
    Handler() = nullptr;
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    winlin::testing::Reset();
  }
  HWND Make(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int w = 512, int h = 512, HMENU menu = nullptr) {
    RECT rc = {0, 0, w, h};
    AdjustWindowRect(&rc, style, menu != nullptr);
    HWND hwnd = CreateWindowExA(0, TestClass(), "main", style, CW_USEDEFAULT, CW_USEDEFAULT, rc.right - rc.left,
                                rc.bottom - rc.top, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};
