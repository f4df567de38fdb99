// The performance counter, the millisecond clock and Sleep, on the
// monotonic clock.
#include <windows.h>
#include <mmsystem.h>

#include <ctime>

namespace {
constexpr LONGLONG kCounterFrequency = 1000000000;  // nanoseconds

LONGLONG MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (LONGLONG)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
}  // namespace

extern "C" {

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = MonotonicNanoseconds();
  return TRUE;
}

// Milliseconds on a 32-bit count that wraps, as the platform's does.
DWORD WINAPI timeGetTime(void) { return (DWORD)(MonotonicNanoseconds() / 1000000); }
DWORD WINAPI GetTickCount(void) { return timeGetTime(); }
MMRESULT WINAPI timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT WINAPI timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    for (;;) {
      timespec day{86400, 0};
      nanosleep(&day, nullptr);
    }
  }
  timespec ts{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // extern "C"
