// Lets the desktop map, draw and deliver its events for a while, with the
// thread's messages dispatched meanwhile.
#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

inline void Settle(int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
