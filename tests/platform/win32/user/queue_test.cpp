// The thread's message queue: posting, peeking, sending, painting, quitting.
#include <atomic>
#include <thread>

#include "recorder.h"

namespace {

// Exercises the thread's message queue: posted and sent messages, filters, quitting, painting,
// keyboard state and waiting. Tests put work in through Win32 calls, driver input or queued
// actions, take it out with PeekMessageA, GetMessageA or PumpMessages, and compare it with the log
// of the recording window procedure. Showing a window leaves a first paint pending, so most tests
// pump once before they look at the queue.
TEST_F(UserTest, PostedMessagesArriveInOrderAndPeekCanLeaveThem) {
  HWND h = Make();
  winlin::testing::PumpMessages();  // the first paint
  PostMessageA(h, WM_USER + 1, 1, 2);
  PostMessageA(h, WM_USER + 2, 3, 4);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, (WPARAM)1);
  // A filter skips what does not match.
  PostMessageA(h, WM_USER + 3, 0, 0);
  // Takes the third message past the second, which stays queued for the unfiltered call below.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 3);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER + 2);
  DispatchMessageA(&m);
  EXPECT_EQ(Log().back().message, (UINT)WM_USER + 2);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND h = Make();
  PostMessageA(h, WM_USER, 0, 0);
  PostQuitMessage(7);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  // GetMessageA returns zero for WM_QUIT but still fills in the message, with the exit code in
  // wParam.
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, (WPARAM)7);
  // A window filter that is no window is an error, not a wait.
  EXPECT_EQ(GetMessageA(&m, (HWND)(uintptr_t)0x4242, 0, 0), -1);
}

// A test starts like a new program: what an earlier one posted and never
// took, a quit among it, is gone after Reset.
TEST_F(UserTest, ResetDropsPostedMessagesAndAPostedQuit) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  PostMessageA(h, WM_USER, 0, 0);
  PostQuitMessage(3);
  winlin::testing::Reset();
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Reset leaves the window alive, so the old handle can still receive messages.
  PostMessageA(h, WM_USER + 1, 0, 0);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
}

TEST_F(UserTest, SendMessageIsSynchronousAndReentrant) {
  HWND h = Make();
  Handler() = [h](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    *r = w == 0 ? 1 : (LRESULT)w * SendMessageA(h, WM_USER, w - 1, 0);
    return true;
  };
  EXPECT_EQ(SendMessageA(h, WM_USER, 5, 0), 120);
  // Sending to a handle that is no window returns 0.
  EXPECT_EQ(SendMessageA((HWND)(uintptr_t)0x1234, WM_USER, 0, 0), 0);
}

TEST_F(UserTest, InvalidationMakesOnePaintThatDefaultHandlingValidates) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  Log().clear();
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(h, nullptr, TRUE);
  // The second call asks for no erase but does not cancel the first one's request; the single
  // paint still erases once.
  InvalidateRect(h, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  DispatchMessageA(&m);
  EXPECT_EQ(Count(WM_ERASEBKGND), 1);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// Showing a window erases it at once: what is drawn on it before its first
// WM_PAINT survives that paint's default handling.
TEST_F(UserTest, AShownWindowIsErasedAtOnceAndItsFirstPaintKeepsWhatWasDrawn) {
  HWND h = Make();
  EXPECT_EQ(Count(WM_ERASEBKGND), 1) << "erased while it was shown";
  HDC dc = GetDC(h);
  RECT dot = {10, 10, 20, 20};
  FillRect(dc, &dot, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  // Sent directly, not taken from the queue. No erase is pending any more, so the count stays at 1
  // and the black square survives.
  SendMessageA(h, WM_PAINT, 0, 0);
  EXPECT_EQ(Count(WM_ERASEBKGND), 1);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(winlin::testing::ReadClient(h, &pixels, &width, &height));
  EXPECT_EQ(pixels[15 * (size_t)width + 15] & 0xFFFFFF, 0u);
  // A point outside the square shows the white background brush of the window class.
  EXPECT_EQ(pixels[30 * (size_t)width + 30] & 0xFFFFFF, 0xFFFFFFu);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) << "the paint validated the window";

  // A window shown with the erase deferred is erased by its first paint.
  Log().clear();
  // The window must be hidden first, or SWP_SHOWWINDOW below would have nothing to show.
  ShowWindow(h, SW_HIDE);
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_DEFERERASE);
  EXPECT_EQ(Count(WM_ERASEBKGND), 0);
  winlin::testing::PumpMessages();
  EXPECT_EQ(Count(WM_ERASEBKGND), 1);
}

TEST_F(UserTest, GetMessageWaitsForAPostFromAnotherThread) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  std::atomic<bool> posted{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the post, so the flag is sure to be true once the message has arrived.
    posted = true;
    PostMessageA(h, WM_USER + 9, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_TRUE(posted);
  EXPECT_EQ(m.message, (UINT)WM_USER + 9);
  other.join();
}

TEST_F(UserTest, QueuedActionsRunWhenTheQueueIsEmpty) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  int ran = 0;
  winlin::testing::QueueAction([&] {
    ++ran;
    PostMessageA(h, WM_USER, 0, 0);
  });
  MSG m;
  PostMessageA(h, WM_USER + 1, 0, 0);
  // A posted message is waiting, so this call returns it and leaves the action alone. The next
  // call finds the queue empty, runs the action and returns the message the action posted.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  EXPECT_EQ(ran, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  EXPECT_EQ(ran, 1);
}

TEST_F(UserTest, KeysArePostedToTheFocusAndTranslatedToCharacters) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  Log().clear();
  winlin::testing::KeyDown('Z');
  // The asynchronous state follows the key at once, while GetKeyState follows the messages the
  // thread has taken.
  EXPECT_TRUE(GetAsyncKeyState('Z') & 0x8000);
  EXPECT_FALSE(GetKeyState('Z') & 0x8000);  // not until its message is taken
  winlin::testing::PumpMessages();
  EXPECT_TRUE(GetKeyState('Z') & 0x8000);
  winlin::testing::KeyUp('Z');
  EXPECT_FALSE(GetAsyncKeyState('Z') & 0x8000);
  winlin::testing::PumpMessages();
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  for (auto& r : Log()) {
    if (r.message == WM_CHAR) {
      // Shift is not down, so the key 'Z' gives a lower-case character.
      EXPECT_EQ(r.wParam, (WPARAM)'z');
    }
  }
  Log().clear();
  winlin::testing::KeyChord({VK_MENU}, VK_RETURN);
  winlin::testing::PumpMessages();
  std::vector<UINT> m = Messages(h);
  ASSERT_GE(m.size(), 2u);
  // With Alt held, both Alt itself and Enter arrive as system keys; bit 29 of lParam tells that
  // Alt was down.
  EXPECT_EQ(m[0], (UINT)WM_SYSKEYDOWN);
  EXPECT_EQ(m[1], (UINT)WM_SYSKEYDOWN);
  EXPECT_TRUE(Log()[1].lParam & (1 << 29));
}

}  // namespace

// A game loop pauses between WM_ENTERxxx and WM_EXITxxx and then waits in
// GetMessageA. When the desktop ends the bracket while the loop waits there
// (the end of a drag, a menu closed), GetMessageA must come back so that
// the loop sees it runs again.
TEST_F(UserTest, GetMessageReturnsWhenADesktopEventReachedAWindowWhileItWaited) {
  namespace wt = winlin::testing;
  struct Case {
    const char* what;
    std::function<void(HWND)> begin, end;
  };
  const Case cases[] = {
      {"menu", [](HWND h) { wt::OpenMenu(h); }, [](HWND h) { wt::CloseMenu(h); }},
      {"minimize", [](HWND h) { wt::Minimize(h); }, [](HWND h) { wt::Restore(h); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = Make();
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 100, "&Item");
    SetMenu(h, menu);
    wt::PumpMessages();
    // Counts the open brackets, as a game loop would; the loop below runs frames only while it is
    // 0.
    int paused = 0;
    Handler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
      if (m == WM_ENTERMENULOOP) ++paused;
      if (m == WM_EXITMENULOOP) --paused;
      if (m == WM_SIZE && w == SIZE_MINIMIZED) ++paused;
      // A restored size also arrives without a minimize before it, so the count drops only when
      // something is paused.
      if (m == WM_SIZE && w == SIZE_RESTORED && paused) --paused;
      return false;
    };
    int frames = 0, framesAtFirstLook = -1, framesAtSecondLook = -1;
    // Actions run in this order, each when the queue is empty. The first pauses the loop, which
    // then waits in GetMessageA, and the second ends the pause during that wait. If GetMessageA
    // did not return then, both looks would run inside the same wait and see the same frame count.
    wt::QueueAction([&] { c.begin(h); });
    wt::QueueAction([&] { c.end(h); });
    wt::QueueAction([&] { framesAtFirstLook = frames; });
    wt::QueueAction([&] { framesAtSecondLook = frames; });
    wt::QueueAction([] { PostQuitMessage(0); });
    // Zeroed because the loop condition reads the message before the first call fills it in.
    MSG m = {};
    while (m.message != WM_QUIT) {
      bool got = paused == 0 ? PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&m, nullptr, 0, 0);
      if (got) DispatchMessageA(&m);
      else if (paused == 0) ++frames;
    }
    EXPECT_EQ(paused, 0);
    EXPECT_GT(framesAtSecondLook, framesAtFirstLook);
    // The handler refers to this pass's locals, so it must go before they do.
    Handler() = nullptr;
    DestroyWindow(h);
    DestroyMenu(menu);
  }
}

namespace {

// The queue's kinds: GetQueueStatus gives what is there (high word) and
// what came since the last look (low word).
TEST_F(UserTest, QueueStatusTellsTheKindsThereAndTheNewOnes) {
  HWND h = Make();
  SetFocus(h);
  winlin::testing::PumpMessages();
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessageA(h, WM_USER, 0, 0);
  winlin::testing::KeyDown('A');
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), (WORD)(QS_POSTMESSAGE | QS_KEY));
  EXPECT_EQ(LOWORD(status), HIWORD(status));
  status = GetQueueStatus(QS_ALLINPUT);  // seen now: nothing new
  EXPECT_EQ(LOWORD(status), 0u);
  EXPECT_EQ(HIWORD(status), (WORD)(QS_POSTMESSAGE | QS_KEY));
  EXPECT_EQ(GetQueueStatus(QS_KEY), MAKELONG(0, QS_KEY));  // by the mask
  EXPECT_EQ(GetQueueStatus(QS_ALLPOSTMESSAGE), MAKELONG(0, QS_ALLPOSTMESSAGE));
  EXPECT_TRUE(GetInputState());
  winlin::testing::KeyUp('A');
}

DWORD WINAPI SetLater(LPVOID event) {
  Sleep(30);
  SetEvent((HANDLE)event);
  return 0;
}

DWORD WINAPI PostLater(LPVOID window) {
  Sleep(30);
  PostMessageA((HWND)window, WM_USER + 9, 0, 0);
  return 0;
}

TEST_F(UserTest, MsgWaitWakesForObjectsAndForMessagesOfTheMask) {
  HWND h = Make();
  SetFocus(h);
  winlin::testing::PumpMessages();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Nothing: the wait times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);
  // An object set by another thread ends it with its index.
  HANDLE setter = CreateThread(nullptr, 0, SetLater, event, 0, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  WaitForSingleObject(setter, INFINITE);
  CloseHandle(setter);
  // A message posted from another thread ends it with the count.
  HANDLE poster = CreateThread(nullptr, 0, PostLater, h, 0, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);
  // Once the wait returned for it, the message is no longer new: the next
  // wait sleeps, unless it asks for input that is there.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_POSTMESSAGE), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 10, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
  // Input outside the mask does not end the wait; input in it does.
  winlin::testing::KeyDown('B');
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_MOUSE, 0), (DWORD)WAIT_TIMEOUT);
  winlin::testing::KeyUp('B');
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_KEY, 0), WAIT_OBJECT_0);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // A due timer of the mask ends it.
  SetTimer(h, 5, 20, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 5000, QS_TIMER, 0), WAIT_OBJECT_0);
  KillTimer(h, 5);
  // Waiting for all: the objects alone are not enough.
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, TRUE, 10, QS_POSTMESSAGE), (DWORD)WAIT_TIMEOUT);
  PostMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, TRUE, 10, QS_POSTMESSAGE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT);  // taken by the wait
  EXPECT_EQ(MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, &event, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  CloseHandle(event);
}

}  // namespace
