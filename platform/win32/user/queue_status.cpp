// What a thread's queue holds, by the QS_* kinds: GetQueueStatus and the
// waits for objects or messages (MsgWaitForMultipleObjects).
#include <algorithm>
#include <chrono>

#include "win32/kernel/waits.h"
#include "win32/user/backend.h"
#include "win32/user/driver.h"
#include "win32/user/input.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {

UINT KindOfMessage(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
      (message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK))
    return QS_MOUSEBUTTON;
  if (message == WM_HOTKEY) return QS_HOTKEY | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

UINT QueueKinds() {
  auto q = CurrentQueue();
  UINT kinds = 0;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    for (const MSG& m : q->messages) kinds |= KindOfMessage(m.message);
    if (q->quit) kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    uint64_t now = NowMilliseconds();
    for (const Timer& t : q->timers)
      if (t.due <= now) kinds |= QS_TIMER;
  }
  for (auto& w : AllWindows())
    if (w->needsPaint && w->queue == q && !w->destroying && IsWindowVisible(w->hwnd())) kinds |= QS_PAINT;
  return kinds;
}

void MarkQueueSeen() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->newKinds = 0;
}

namespace {

// The kinds a wait for messages answers to: new input and posts, and the
// states of timers and painting as they are.
UINT NewKinds() {
  auto q = CurrentQueue();
  UINT now = QueueKinds();
  std::lock_guard<std::mutex> lock(q->mutex);
  return (now & q->newKinds) | (now & (QS_TIMER | QS_PAINT));
}

// How long the wait may sleep before a timer of the wake mask falls due or
// the hover time passes (-1: no limit).
int NextDue(UINT mask) {
  int wait = -1;
  if (mask & QS_TIMER) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    uint64_t now = NowMilliseconds();
    for (const Timer& t : q->timers) {
      int left = t.due > now ? (int)(t.due - now) : 0;
      wait = wait < 0 ? left : std::min(wait, left);
    }
  }
  int hover = CheckMouseHover();
  if (hover >= 0) wait = wait < 0 ? hover : std::min(wait, hover);
  return wait;
}

void WakeMessageWait() { CurrentBackend().Wake(); }

}  // namespace

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

DWORD WINAPI GetQueueStatus(UINT flags) {
  // Desktop input reaches the queue when the backend is pumped.
  PumpBackend();
  UINT now = QueueKinds() & flags;
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  UINT added = now & (q->newKinds | QS_TIMER | QS_PAINT);
  q->newKinds = 0;
  return MAKELONG(added, now);
}

BOOL WINAPI GetInputState(void) {
  PumpBackend();
  return (QueueKinds() & (QS_KEY | QS_MOUSEBUTTON)) != 0;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD mask,
                                         DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles) ||
      (flags & ~(MWMO_WAITALL | MWMO_ALERTABLE | MWMO_INPUTAVAILABLE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  bool all = (flags & MWMO_WAITALL) != 0;
  // Objects signalled on other threads end the backend's wait.
  SetSignalListener(&WakeMessageWait);
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpBackend();
    UINT kinds = ((flags & MWMO_INPUTAVAILABLE) ? QueueKinds() : NewKinds()) & mask;
    if (all) {
      // Every object and input, at the same time.
      if (kinds || count == 0) {
        DWORD r = count ? WaitForMultipleObjects(count, handles, TRUE, 0) : WAIT_OBJECT_0;
        if (r == WAIT_FAILED) return r;
        if (r == WAIT_OBJECT_0 && kinds) {
          MarkQueueSeen();
          return WAIT_OBJECT_0;
        }
      }
    } else {
      if (count) {
        DWORD r = WaitForMultipleObjects(count, handles, FALSE, 0);
        if (r != WAIT_TIMEOUT) return r;
      }
      if (kinds) {
        // The input counts as seen: the next wait sleeps until more comes.
        MarkQueueSeen();
        return WAIT_OBJECT_0 + count;
      }
    }
    // A queued test action plays the user while the program waits.
    if (RunQueuedAction()) continue;
    int left = -1;
    if (milliseconds != INFINITE) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (elapsed.count() >= milliseconds) return WAIT_TIMEOUT;
      left = (int)(milliseconds - elapsed.count());
    }
    int due = NextDue(mask);
    int wait = left < 0 ? due : due < 0 ? left : std::min(left, due);
    if (wait != 0) CurrentBackend().Wait(wait);
  }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                       DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, mask, waitAll ? MWMO_WAITALL : 0);
}

}  // extern "C"
