// The process-wide clock: application time (frozen while stopped), the time
// between frames and absolute time, on the performance counter or, where
// that is missing, on the multimedia millisecond clock.
#pragma once

#include <windows.h>

enum TimerCommand {
  TimerReset = 0,
  TimerStart = 1,
  TimerStop = 2,
  TimerAdvance = 3,
  TimerReadAbsolute = 4,
  TimerReadAppTime = 5,
  TimerReadElapsed = 6,
};

// Where the timer reads the time. The program uses the platform's clocks;
// tests install their own.
struct FrameTimerClock {
  BOOL(WINAPI* queryFrequency)(LARGE_INTEGER* frequency);
  BOOL(WINAPI* queryCounter)(LARGE_INTEGER* count);
  DWORD(WINAPI* readMilliseconds)(void);
};

class CFrameTimer {
 public:
  // Runs one command; returns seconds, 0.0 for the commands that only change
  // state, or -1.0 for a value outside the commands.
  static float Execute(TimerCommand command);

  // Replaces the clock and puts the timer back into its initial state (not
  // yet probed, stopped, every time zero).
  static void InstallClock(const FrameTimerClock& clock);
};
