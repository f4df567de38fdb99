/*
 * Answers every timer command from one shared state, which lives as long as the program. The first
 * Execute asks the clock once whether a performance counter exists, and that answer selects the
 * counter or the millisecond path until InstallClock resets the state. Both paths work alike:
 * application time is now minus a base, a stop freezes now, and a start moves the base forward by
 * the length of the pause. Nothing here locks the state.
 */
#include "util/frame_timer.h"

#include <mmsystem.h>

namespace {

DWORD WINAPI PlatformMilliseconds(void) { return timeGetTime(); }

// The two paths keep separate fields in different units, and only the path chosen by the probe
// uses its own.
struct TimerState {
  FrameTimerClock clock = {QueryPerformanceFrequency, QueryPerformanceCounter, PlatformMilliseconds};
  bool probed = false;
  bool useCounter = false;
  LONGLONG frequency = 0;
  // Counter path: counts.
  LONGLONG stopMoment = 0;
  // Moment of the last elapsed read, reset, start or effective stop; the next elapsed read
  // measures from here.
  LONGLONG elapsedMark = 0;
  LONGLONG appBase = 0;
  // Millisecond-clock path: seconds.
  double stopSeconds = 0.0;
  double elapsedSeconds = 0.0;
  double appBaseSeconds = 0.0;
  bool stopped = true;
};

TimerState& State() {
  static TimerState state;
  return state;
}

// A read of now that is not frozen at the stop moment.
bool ReadsFresh(TimerCommand command) { return command == TimerStart || command == TimerReadAbsolute; }

float ExecuteOnCounter(TimerState& s, TimerCommand command) {
  LONGLONG now;
  // A stop moment of zero means that no time is frozen. Start needs the real time even while
  // stopped, to measure the pause.
  if (s.stopMoment != 0 && !ReadsFresh(command)) {
    now = s.stopMoment;
  } else {
    LARGE_INTEGER count;
    count.QuadPart = 0;
    s.clock.queryCounter(&count);
    now = count.QuadPart;
  }
  switch (command) {
    case TimerReset:
      s.appBase = now;
      s.elapsedMark = now;
      s.stopMoment = 0;
      s.stopped = false;
      return 0.0f;
    case TimerStart:
      // Shifting the base hides the pause. With 1000 counts a second, reset at 5000, stop at 8000
      // and start at 10000, the base becomes 7000, so a read at 10500 gives 3.5 seconds.
      if (s.stopped) s.appBase += now - s.stopMoment;
      s.stopMoment = 0;
      s.elapsedMark = now;
      s.stopped = false;
      return 0.0f;
    case TimerStop:
      // A second stop keeps the first stop moment, so application time stays where it froze.
      if (!s.stopped) {
        s.stopMoment = now;
        s.elapsedMark = now;
        s.stopped = true;
      }
      return 0.0f;
    case TimerAdvance:
      // While stopped, this moves the frozen time on by a tenth of a second, in whole counts.
      s.stopMoment += s.frequency / 10;
      return 0.0f;
    case TimerReadAbsolute: return (float)((double)now / (double)s.frequency);
    // The subtraction is done in whole counts and narrowed to float last, so a large counter value
    // costs no precision.
    case TimerReadAppTime: return (float)((double)(now - s.appBase) / (double)s.frequency);
    case TimerReadElapsed: {
      double elapsed = (double)(now - s.elapsedMark) / (double)s.frequency;
      // Moving the mark makes successive reads cover adjoining intervals, so a second reader would
      // shorten what the first one sees.
      s.elapsedMark = now;
      return (float)elapsed;
    }
  }
  return -1.0f;
}

float ExecuteOnMilliseconds(TimerState& s, TimerCommand command) {
  double now;
  if (s.stopSeconds != 0.0 && !ReadsFresh(command))
    now = s.stopSeconds;
  else
    now = (double)s.clock.readMilliseconds() * 0.001;
  switch (command) {
    case TimerReset:
      s.appBaseSeconds = now;
      s.elapsedSeconds = now;
      s.stopSeconds = 0.0;
      s.stopped = false;
      return 0.0f;
    case TimerStart:
      if (s.stopped) s.appBaseSeconds += now - s.stopSeconds;
      s.stopSeconds = 0.0;
      s.elapsedSeconds = now;
      s.stopped = false;
      return 0.0f;
    case TimerStop:
      if (!s.stopped) {
        s.stopSeconds = now;
        s.elapsedSeconds = now;
        s.stopped = true;
      }
      return 0.0f;
    case TimerAdvance:
      // The single-precision tenth, widened.
      s.stopSeconds += (double)0.1f;
      return 0.0f;
    case TimerReadAbsolute: return (float)now;
    case TimerReadAppTime: return (float)(now - s.appBaseSeconds);
    case TimerReadElapsed: {
      double elapsed = now - s.elapsedSeconds;
      s.elapsedSeconds = now;
      return (float)elapsed;
    }
  }
  return -1.0f;
}

}  // namespace

float CFrameTimer::Execute(TimerCommand command) {
  TimerState& s = State();
  if (!s.probed) {
    s.probed = true;
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    s.useCounter = s.clock.queryFrequency(&frequency) != FALSE;
    if (s.useCounter) s.frequency = frequency.QuadPart;
  }
  if ((int)command < TimerReset || (int)command > TimerReadElapsed) return -1.0f;
  return s.useCounter ? ExecuteOnCounter(s, command) : ExecuteOnMilliseconds(s, command);
}

void CFrameTimer::InstallClock(const FrameTimerClock& clock) {
  TimerState& s = State();
  // The clock is assigned after the reset, because a fresh state carries the platform's functions.
  s = TimerState();
  s.clock = clock;
}
