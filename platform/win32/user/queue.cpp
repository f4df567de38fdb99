// The message queue of each thread and the calls that post, send, take and
// dispatch messages.
#include "win32/user/queue.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/driver.h"
#include "win32/user/ime.h"
#include "win32/user/input.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// Made by CurrentQueue on first use. Windows hold a reference to their queue as well, which is how
// other threads post to it.
thread_local std::shared_ptr<MessageQueue> threadQueue;
thread_local int sendDepth = 0;
// Calls of window procedures on this thread: GetMessageA tells by it that
// the desktop delivered an event while it waited.
thread_local uint64_t procCalls = 0;
// The time and cursor position of the last message taken (GetMessageTime,
// GetMessagePos).
thread_local DWORD lastMessageTime = 0;
thread_local POINT lastMessagePos = {0, 0};
// A dead key's accent waiting for the next character.
thread_local char32_t pendingDead = 0;

// A window of -1 admits only messages without a window, null admits all, and a handle admits that
// window and its children. A range of 0 to 0 means no limit on the message.
bool InFilter(const MSG& m, HWND window, UINT first, UINT last) {
  if (window == (HWND)-1) {
    if (m.hwnd) return false;
  } else if (window && m.hwnd != window && !IsChild(window, m.hwnd)) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

void Stamp(MSG* m) {
  m->time = InputTime();
  GetCursorPos(&m->pt);
}

void Taken(const MSG& m) {
  lastMessageTime = m.time;
  lastMessagePos = m.pt;
}

// A dead key's accent and the letter after it as one character, or 0.
char32_t Compose(char32_t accent, char32_t letter) {
  struct Row {
    char32_t accent;
    const char* bases;
    const char32_t* composed;
  };
  static const Row kRows[] = {
      {U'`', "aeiouAEIOU", U"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
      {U'\u00B4', "aeiouyAEIOUY", U"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"},
      {U'\'', "aeiouyAEIOUY", U"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"},
      {U'^', "aeiouAEIOU", U"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
      {U'~', "anoANO", U"\u00E3\u00F1\u00F5\u00C3\u00D1\u00D5"},
      {U'\u00A8', "aeiouyAEIOU", U"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC"},
      {U'"', "aeiouyAEIOU", U"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC"},
      {U'\u00B8', "cC", U"\u00E7\u00C7"},
  };
  // An accent followed by a space gives the accent on its own.
  if (letter == U' ') return accent;
  // `bases` and `composed` run in parallel and must stay equally long: '^' with 'e' matches index
  // 1 and gives U+00EA.
  for (const Row& r : kRows) {
    if (r.accent != accent) continue;
    for (size_t i = 0; r.bases[i]; ++i)
      if ((char32_t)(unsigned char)r.bases[i] == letter) return r.composed[i];
  }
  // No such letter exists; TranslateMessage then sends the accent and the letter separately.
  return 0;
}

// Posts a character message right behind the key message it came from, in
// the window's encoding.
void PostCharacters(const MSG& key, UINT message, const std::u32string& text) {
  std::vector<WPARAM> units;
  for (char32_t c : text) {
    std::vector<WPARAM> more = CharacterUnits(key.hwnd, c);
    units.insert(units.end(), more.begin(), more.end());
  }
  // Each goes to the front: the last first.
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    // Copying the key message passes on its window, time, point and lParam, so the character
    // reports the same repeat count and scan code.
    MSG m = key;
    m.message = message;
    m.wParam = *it;
    // Placed ahead of keys already waiting, so the character is read before the next key press.
    PostInput(m, true);
  }
}
}  // namespace

// Gives the wParam values for one character message each; the result is empty when the window is
// gone.
std::vector<WPARAM> CharacterUnits(HWND window, char32_t c) {
  auto w = FindWindowObject(window);
  std::vector<WPARAM> units;
  if (!w) return units;
  if (w->unicode) {
    if (c >= 0x10000) {
      // A character above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600, whose top bits
      // give 0xD83D and low ten bits 0xDE00.
      units.push_back(0xD800 + ((c - 0x10000) >> 10));
      units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units.push_back(c);
    }
    return units;
  }
  WCHAR wide[2] = {(WCHAR)c, 0};
  char bytes[8];
  int n = WideCharToMultiByte(CP_ACP, 0, wide, 1, bytes, sizeof bytes, nullptr, nullptr);
  if (n <= 0) units.push_back('?');
  // The cast through unsigned char keeps high bytes from being sign-extended: 0xE9 stays 0xE9.
  // After a failed conversion the loop does not run and '?' stands alone.
  for (int i = 0; i < n; ++i) units.push_back((unsigned char)bytes[i]);
  return units;
}

uint64_t NowMilliseconds() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so timers keep their intervals.
  // Its origin is arbitrary; only differences mean anything.
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<MessageQueue> CurrentQueue() {
  if (!threadQueue) threadQueue = std::make_shared<MessageQueue>();
  return threadQueue;
}

void PostToQueue(MessageQueue& queue, const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.messages.push_back(msg);
    queue.newKinds |= KindOfMessage(msg.message);
  }
  // The mutex is already released here, so a woken thread can take it at once and the backend is
  // called without it.
  queue.posted.notify_all();
  CurrentBackend().Wake();
}

void ForgetWindow(HWND hwnd) {
  ForgetMouseWindow(hwnd);
  ForgetInputContext(hwnd);
  // Works on the calling thread's queue, so it must run on the thread whose queue the window uses
  // to find its messages and timers.
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& m = q->messages;
  m.erase(std::remove_if(m.begin(), m.end(), [hwnd](const MSG& x) { return x.hwnd == hwnd; }), m.end());
  auto& t = q->timers;
  // A timer left behind would go on producing WM_TIMER for a window that no longer exists.
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.window == hwnd; }), t.end());
}

void DiscardPostedMessages() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->messages.clear();
  // A pending quit is dropped with the messages, but the timers stay.
  q->quit = false;
}

bool PostInput(const MSG& msg, bool first) {
  auto w = FindWindowObject(msg.hwnd);
  if (!w) return false;
  MessageQueue& queue = *w->queue;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    auto& q = queue.messages;
    if (first) {
      q.push_front(msg);
    } else if (msg.message == WM_MOUSEMOVE && !q.empty() && q.back().message == WM_MOUSEMOVE &&
               q.back().hwnd == msg.hwnd && q.back().wParam == msg.wParam) {
      // Moves not taken yet merge into the newest, as the platform's do.
      q.back() = msg;
    } else {
      // Only a move directly behind another for the same window and held keys is merged; a button
      // message between them keeps both, so the place of a press is not lost.
      q.push_back(msg);
    }
    queue.newKinds |= KindOfMessage(msg.message);
  }
  queue.posted.notify_all();
  CurrentBackend().Wake();
  return true;
}

// Looks in a fixed order: posted messages, the quit flag, painting, then timers. The later kinds
// are made up on demand and never stored in the queue, so they come only when nothing earlier
// passes the filter.
bool TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  auto q = CurrentQueue();
  // Called before the lock is taken, since a due hover is posted to a queue. It can then be found
  // by the scan just below.
  CheckMouseHover();
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
      if (!InFilter(*it, window, first, last)) continue;
      *msg = *it;
      if (remove) {
        q->messages.erase(it);
        SyncKeyMessage(*msg);
        Taken(*msg);
      }
      return true;
    }
    // Only the message range can hold back WM_QUIT; the window filter does not.
    if (q->quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
      *msg = {};
      msg->message = WM_QUIT;
      msg->wParam = (WPARAM)q->quitCode;
      Stamp(msg);
      if (remove) q->quit = false;
      return true;
    }
  }
  // Windows that need painting get WM_PAINT once nothing is posted.
  if ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last)) {
    for (auto& w : AllWindows()) {
      // needsPaint is not cleared here even when `remove` is set, so WM_PAINT keeps coming until
      // the window has been painted or otherwise validated.
      if (!w->needsPaint || w->queue != q || w->destroying) continue;
      if (!IsWindowVisible(w->hwnd())) continue;
      MSG m = {w->hwnd(), WM_PAINT, 0, 0, 0, {0, 0}};
      if (!InFilter(m, window, first, last)) continue;
      Stamp(&m);
      *msg = m;
      return true;
    }
  }
  if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last)) {
    uint64_t now = NowMilliseconds();
    std::lock_guard<std::mutex> lock(q->mutex);
    for (auto& t : q->timers) {
      if (t.due > now) continue;
      MSG m = {t.window, WM_TIMER, t.id, (LPARAM)t.proc, 0, {0, 0}};
      if (!InFilter(m, window, first, last)) continue;
      // Counted from now, not from the missed time: a 100 ms timer taken 350 ms late fires once
      // and is next due in 100 ms, without a burst. A mere look leaves it due.
      if (remove) t.due = now + std::max<UINT>(t.interval, 10);
      *msg = m;
      msg->time = (DWORD)now;
      return true;
    }
  }
  return false;
}

void WaitForMessages() {
  auto q = CurrentQueue();
  // -1 means no limit. The shortest wait wins: timers due in 30 and 80 ms and a hover in 50 give
  // 30, and a waiting message or quit gives 0, which skips the wait.
  int wait = -1;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    uint64_t now = NowMilliseconds();
    for (auto& t : q->timers) {
      int left = t.due > now ? (int)(t.due - now) : 0;
      wait = wait < 0 ? left : std::min(wait, left);
    }
    if (!q->messages.empty() || q->quit) wait = 0;
  }
  // Outside the lock, because posting a due hover takes a queue mutex.
  int hover = CheckMouseHover();
  if (hover >= 0) wait = wait < 0 ? hover : std::min(wait, hover);
  if (wait != 0) CurrentBackend().Wait(wait);
}

void PumpBackend() { CurrentBackend().Pump(); }

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeping this reference for the whole call lets the window object outlive a procedure that
  // destroys its own window.
  auto w = FindWindowObject(hwnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  // GetMessageA compares this count before and after pumping to learn whether a procedure ran.
  ++procCalls;
  ++sendDepth;
  LRESULT r = proc(hwnd, message, wParam, lParam);
  --sendDepth;
  return r;
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

// Runs the window procedure directly on the calling thread, without the queue. A broadcast reaches
// every window without WS_CHILD and returns 0.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (auto& w : AllWindows())
      if (!(w->style & WS_CHILD)) CallProc(w->hwnd(), message, wParam, lParam);
    return 0;
  }
  if (!CheckedWindow(hwnd)) return 0;
  return CallProc(hwnd, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m = {hwnd, message, wParam, lParam, 0, {0, 0}};
  Stamp(&m);
  // Without a window the message goes to the caller's own queue, where the loop itself must handle
  // it: DispatchMessageA drops it unless it is a timer with a procedure.
  if (!hwnd) {
    PostToQueue(*CurrentQueue(), m);
    return TRUE;
  }
  if (hwnd == HWND_BROADCAST) {
    for (auto& w : AllWindows())
      if (!(w->style & WS_CHILD)) PostMessageA(w->hwnd(), message, wParam, lParam);
    return TRUE;
  }
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  PostToQueue(*w->queue, m);
  return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  // Desktop events have to be brought in before the look, or they would be missed until the next
  // call.
  PumpBackend();
  MarkQueueSeen();
  if (TakeMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  // A queued test action plays the user between two looks at the queue.
  if (RunQueuedAction()) {
    PumpBackend();
    return TakeMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
  }
  return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // -1 marks an error, since FALSE is kept for WM_QUIT.
    return -1;
  }
  if (hwnd && hwnd != (HWND)-1 && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // The desktop's events (the end of a drag, a menu closed, the focus)
  // reach window procedures from inside the wait. On the platform they come
  // with an input message that GetMessageA returns; here a WM_NULL stands
  // for it, so that a loop paused by the event's start sees it ended.
  uint64_t calls = procCalls;
  for (;;) {
    PumpBackend();
    MarkQueueSeen();
    if (TakeMessage(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
    if (procCalls != calls) {
      calls = procCalls;
      MSG null = {nullptr, WM_NULL, 0, 0, 0, {0, 0}};
      // WM_NULL is 0 and has no window, so a caller filtering by a real window or by a range
      // starting above 0 does not see it and the wait goes on.
      if (InFilter(null, hwnd, first, last)) {
        Stamp(&null);
        *msg = null;
        return TRUE;
      }
    }
    // An action may have posted something, so the queue is looked at again before the thread
    // sleeps.
    if (RunQueuedAction()) continue;
    WaitForMessages();
  }
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  PumpBackend();
  // Only looks and removes nothing, so the message is still there for the next GetMessageA or
  // PeekMessageA.
  if (!TakeMessage(&m, nullptr, 0, 0, false) && !RunQueuedAction()) WaitForMessages();
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  char32_t c;
  bool dead;
  if (!CharacterOfKeyMessage(*msg, &c, &dead)) return FALSE;
  bool sys = msg->message == WM_SYSKEYDOWN;
  if (dead) {
    PostCharacters(*msg, sys ? WM_SYSDEADCHAR : WM_DEADCHAR, std::u32string(1, c));
    // Kept until the next key that gives a character; a second dead key replaces it.
    pendingDead = c;
    return TRUE;
  }
  std::u32string text(1, c);
  if (pendingDead) {
    char32_t composed = Compose(pendingDead, c);
    // '^' then 'e' posts one character, U+00EA; '^' then 'x' has no composed form and posts '^'
    // and 'x' in that order.
    text = composed ? std::u32string(1, composed) : std::u32string{pendingDead, c};
    pendingDead = 0;
  }
  PostCharacters(*msg, sys ? WM_SYSCHAR : WM_CHAR, text);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // Tested before the window, because a timer with a procedure may have none. The procedure is
  // called in place of the window procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    ((TIMERPROC)msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd || !IsWindow(msg->hwnd)) return 0;
  LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return r;
}

void WINAPI PostQuitMessage(int code) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    // Only a flag is set; TakeMessage turns it into WM_QUIT once no posted message passes the
    // filter, so earlier messages are still delivered. A second call before that replaces the
    // code.
    q->quit = true;
    q->quitCode = code;
  }
  CurrentBackend().Wake();
}

BOOL WINAPI InSendMessage(void) { return FALSE; }
LONG WINAPI GetMessageTime(void) { return (LONG)lastMessageTime; }
DWORD WINAPI GetMessagePos(void) { return (DWORD)MAKELONG((short)lastMessagePos.x, (short)lastMessagePos.y); }

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT interval, TIMERPROC proc) {
  if (hwnd && !CheckedWindow(hwnd)) return 0;
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  static UINT_PTR nextId = 1;
  // Without a window the caller's id is ignored and a new one given out; KillTimer needs the
  // returned value.
  if (!hwnd) id = nextId++;
  // Intervals below 10 ms are raised to 10.
  interval = std::max<UINT>(interval, 10);
  for (auto& t : q->timers)
    if (t.window == hwnd && t.id == id) {
      // The same window and id re-arm the existing timer with a new due time instead of adding a
      // second one.
      t.interval = interval;
      t.proc = proc;
      t.due = NowMilliseconds() + interval;
      return id ? id : 1;
    }
  q->timers.push_back({hwnd, id, interval, proc, NowMilliseconds() + interval});
  // 0 would mean failure, so id 0 is reported as 1; the timer itself keeps id 0, both in its
  // messages and for KillTimer.
  return id ? id : 1;
}

// Searches the calling thread's timers only. As WM_TIMER is made on demand from this list, none is
// left waiting in the queue after the erase.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& t = q->timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == hwnd && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}

}  // extern "C"
