// One message queue per thread: posted messages, the quit flag, timers, and
// the synthesized WM_PAINT of invalidated windows.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace winlin::user {

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  uint64_t due;  // milliseconds of the monotonic clock
};

struct MessageQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<MSG> messages;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  int modalDepth = 0;  // dialogs and message boxes running their own loop
  // QS_* kinds posted since the thread last looked at its queue
  // (GetMessage, PeekMessage, GetQueueStatus, MsgWaitForMultipleObjects).
  UINT newKinds = 0;
};

// The QS_* kind of a posted message (input by its message, others
// QS_POSTMESSAGE | QS_ALLPOSTMESSAGE).
UINT KindOfMessage(UINT message);
// The kinds the calling thread's queue holds now: posted messages and
// input, WM_QUIT, due timers and windows to paint.
UINT QueueKinds();
// Marks what the queue holds as seen.
void MarkQueueSeen();

// The calling thread's queue (made on first use).
std::shared_ptr<MessageQueue> CurrentQueue();

// Posts to a queue and wakes whoever waits on it.
void PostToQueue(MessageQueue& queue, const MSG& msg);
// Posts input the desktop made (its time and cursor position kept) to the
// queue of the message's window; at the front when `first` (the characters
// TranslateMessage makes come right behind their key).
bool PostInput(const MSG& msg, bool first = false);

// A character in a window's encoding: UTF-16 units (two surrogates beyond
// the first plane) for a Unicode window, the ANSI code page's bytes for
// the others ('?' when it has none).
std::vector<WPARAM> CharacterUnits(HWND window, char32_t character);

// Takes (or peeks at) the next message of the calling thread that matches
// the filter: posted messages first, then WM_QUIT, then WM_PAINT, then timers.
bool TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove);

// Waits until something may have arrived (a post, a backend event, a timer).
void WaitForMessages();

// Handles the backend's pending desktop events (without waiting).
void PumpBackend();

uint64_t NowMilliseconds();

// Removes a destroyed window's posted messages and timers.
void ForgetWindow(HWND hwnd);

// Drops every message posted to this thread, and a posted quit.
void DiscardPostedMessages();

}  // namespace winlin::user
