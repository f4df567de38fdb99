// The test driver: plays the user on the headless backend.
#include "winlin/testing.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "win32/kernel/codepage.h"
#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/controls.h"
#include "win32/user/cursor.h"
#include "win32/user/driver.h"
#include "win32/user/input.h"
#include "win32/user/menu.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// The script and the record of one test run: what the driver still has to play, and what boxes and
// dialogs have appeared so far. No lock guards it, so the functions that touch it belong on one
// thread.
struct DriverState {
  std::deque<std::function<void()>> actions;
  std::deque<int> replies;
  // Asked first about each message box; a result of 0 leaves the answer to the replies and then to
  // the default.
  std::function<int(const testing::MessageBoxRecord&)> boxHook;
  std::vector<testing::MessageBoxRecord> boxes;
  std::function<void(HWND)> dialogHook;
  int dialogsStarted = 0;
  // Set while dialogHook runs, so that a loop started from inside the hook does not call it again.
  bool inDialogHook = false;
};

// Made on first use and never deleted, so it stays usable while other statics are destroyed at
// exit.
DriverState& Driver() {
  static DriverState* s = new DriverState;
  return *s;
}

// Counts posted messages only; the quit flag, timers and pending paints live elsewhere and do not
// show here.
size_t QueueSize() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  return q->messages.size();
}
}  // namespace

// Plays the oldest action. It is moved out and popped before it runs, because the action may queue
// others or enter a loop that calls this again, and that inner call must find the next action, not
// the same one. True tells the caller to look at its queue again before sleeping.
bool RunQueuedAction() {
  DriverState& d = Driver();
  if (d.actions.empty()) return false;
  auto action = std::move(d.actions.front());
  d.actions.pop_front();
  action();
  return true;
}

void NoteDialogStarted() { ++Driver().dialogsStarted; }

bool DialogLoopIdle(HWND dialog) {
  DriverState& d = Driver();
  if (!d.dialogHook || d.inDialogHook) return false;
  d.inDialogHook = true;
  d.dialogHook(dialog);
  d.inDialogHook = false;
  // The hook acted when it left something to do (a message, an ended
  // dialog); otherwise nobody will.
  auto w = FindWindowObject(dialog);
  // The window is looked up only after the hook, which may have destroyed it; a window that is
  // gone counts as ended.
  bool ended = !w || !w->dialog || w->dialog->ended;
  return ended || QueueSize() > 0;
}

// The mask drops the icon and default-button bits: MB_YESNO | MB_ICONQUESTION is 0x24, masked to
// 4, and gives IDYES. MB_OK and MB_OKCANCEL both fall to the default.
int DefaultMessageBoxAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    default: return IDOK;
  }
}

// Zero means "not answered yet", which works because no button id is 0. With replies {IDNO} and a
// hook that returns IDYES, the answer is IDYES and IDNO stays for a later box; a hook that returns
// 0 uses IDNO up.
int ScriptedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  DriverState& d = Driver();
  // The caption comes before the text here, the reverse of the parameters; both are strings, so a
  // swap would compile unnoticed.
  testing::MessageBoxRecord record = {owner, caption, text, type, 0};
  int answer = 0;
  if (d.boxHook) answer = d.boxHook(record);
  if (!answer && !d.replies.empty()) {
    answer = d.replies.front();
    d.replies.pop_front();
  }
  if (!answer) answer = DefaultMessageBoxAnswer(type);
  record.answer = answer;
  d.boxes.push_back(record);
  fprintf(stderr, "winlin: message box \"%s\": %s -> %d\n", caption.c_str(), text.c_str(), answer);
  return answer;
}

}  // namespace winlin::user

namespace winlin::testing {

using namespace winlin::user;

bool IsHeadless() { return std::string(CurrentBackend().Name()) == "headless"; }

void Reset() {
  DriverState& d = Driver();
  d.actions.clear();
  d.replies.clear();
  d.boxHook = nullptr;
  d.boxes.clear();
  d.dialogHook = nullptr;
  d.dialogsStarted = 0;
  // Keys go up before the discard below, so that anything their release posts is dropped too.
  ReleaseAllKeys();
  // What a program posted and never took (a quit after a failed start, for
  // one) would otherwise reach the next test's loop.
  DiscardPostedMessages();
}

void QueueAction(std::function<void()> action) { Driver().actions.push_back(std::move(action)); }
size_t PendingActions() { return Driver().actions.size(); }

// Runs until neither a message nor an action is left, and returns how many messages were
// dispatched. An action plays only once no message can be taken, so each one meets a program that
// has handled the effects of the one before.
int PumpMessages() {
  int count = 0;
  MSG msg;
  for (;;) {
    PumpBackend();
    if (TakeMessage(&msg, nullptr, 0, 0, true)) {
      if (msg.message == WM_QUIT) {
        // TakeMessage removed the quit, so it is posted again for the program's own loop to find.
        // It is not counted.
        PostQuitMessage((int)msg.wParam);
        return count;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      ++count;
      continue;
    }
    if (!RunQueuedAction()) return count;
  }
}

void KeyDown(UINT vk) { KeyEvent(vk, true); }
void KeyUp(UINT vk) { KeyEvent(vk, false); }
void KeyPress(UINT vk) {
  KeyEvent(vk, true);
  KeyEvent(vk, false);
}
// Modifiers are released in reverse order: {VK_CONTROL, VK_SHIFT} with 'S' gives Ctrl down, Shift
// down, S down, S up, Shift up, Ctrl up.
void KeyChord(std::initializer_list<UINT> modifiers, UINT vk) {
  for (UINT m : modifiers) KeyEvent(m, true);
  KeyPress(vk);
  std::vector<UINT> rev(modifiers);
  std::reverse(rev.begin(), rev.end());
  for (UINT m : rev) KeyEvent(m, false);
}
bool IsKeyHeld(UINT vk) { return KeyHeld(vk); }

void KeyWithCode(UINT vk, bool down, UINT scan, bool extended, char32_t character, bool dead) {
  KeyStroke key;
  key.virtualKey = vk;
  key.scanCode = scan;
  key.extended = extended;
  key.character = character;
  // A character of 0 stands for a key that makes none.
  key.hasCharacter = character != 0;
  key.dead = dead;
  KeyEvent(key, down);
}

void ImeKey(UINT vk) {
  KeyStroke key;
  key.virtualKey = vk;
  ImeKeyEvent(key);
}

void CommitText(const char* utf8) {
  std::u32string text;
  if (utf8) DecodeBytes(CP_UTF8, utf8, strlen(utf8), false, &text);
  // The qualifier is needed: this function's own name hides the one in winlin::user.
  user::CommitText(text);
}

namespace {
POINT ScreenPoint(HWND window, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(window, &p);
  return p;
}

MouseButton CoreButton(Button b) {
  switch (b) {
    case Button::Left: return MouseButton::Left;
    case Button::Right: return MouseButton::Right;
    case Button::Middle: return MouseButton::Middle;
    case Button::X1: return MouseButton::X1;
    default: return MouseButton::X2;
  }
}
}  // namespace

// The coordinates are relative to the client area of the given window, even a child, while the
// event goes to its top-level window with a screen point.
void MouseMove(HWND window, int x, int y) { MouseMoveEvent(TopLevelOf(window), ScreenPoint(window, x, y)); }

void MouseDown(HWND window, int x, int y, Button button) {
  MouseButtonEvent(TopLevelOf(window), ScreenPoint(window, x, y), CoreButton(button), true);
}

void MouseUp(HWND window, int x, int y, Button button) {
  MouseButtonEvent(TopLevelOf(window), ScreenPoint(window, x, y), CoreButton(button), false);
}

void Click(HWND window, int x, int y, Button button) {
  MouseDown(window, x, y, button);
  MouseUp(window, x, y, button);
}

void MouseWheel(HWND window, int x, int y, int delta, bool horizontal) {
  MouseWheelEvent(TopLevelOf(window), ScreenPoint(window, x, y), delta, horizontal);
}

void MouseLeave() { MouseLeftWindows(); }
void PassTime(DWORD milliseconds) { AdvanceInputTime(milliseconds); }

// Drags the bottom right corner until the client area has the given size. Each step is worked out
// from the starting size, so a step the window altered does not shift later ones: a width going
// from 300 to 400 in 4 steps asks for 325, 350, 375 and 400.
void ResizeDrag(HWND window, int clientWidth, int clientHeight, int steps) {
  auto w = FindWindowObject(window);
  if (!w) return;
  steps = std::max(1, steps);
  SizeMoveLoop(window, true);
  RECT start;
  GetWindowRect(window, &start);
  // What the frame adds around the client area, measured once, turns the wanted client size into a
  // window size.
  int frameW = (start.right - start.left) - w->ClientWidth();
  int frameH = (start.bottom - start.top) - w->ClientHeight();
  int w0 = start.right - start.left, h0 = start.bottom - start.top;
  int w1 = clientWidth + frameW, h1 = clientHeight + frameH;
  // Handlers run during each step and may destroy the window, hence the check every time round.
  for (int i = 1; i <= steps && IsWindow(window); ++i) {
    int cx = w0 + (w1 - w0) * i / steps, cy = h0 + (h1 - h0) * i / steps;
    RECT r = {start.left, start.top, start.left + cx, start.top + cy};
    SendMessageA(window, WM_SIZING, 8 /* WMSZ_BOTTOMRIGHT */, (LPARAM)&r);
    MINMAXINFO mmi = QueryMinMax(window);
    // The size is read back from r, since the WM_SIZING handler may have changed it. std::clamp
    // needs its lower bound not above the upper, so a maximum below the minimum is raised to it:
    // 200 and 150 give 200.
    cx = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    cy = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    PlaceWindow(window, nullptr, r.left, r.top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE, false);
  }
  SizeMoveLoop(window, false);
}

// Moves the window's top left corner to x, y in screen coordinates.
void MoveDrag(HWND window, int x, int y, int steps) {
  if (!IsWindow(window)) return;
  steps = std::max(1, steps);
  SizeMoveLoop(window, true);
  RECT start;
  GetWindowRect(window, &start);
  for (int i = 1; i <= steps && IsWindow(window); ++i) {
    // Starts again from the first rectangle because the offset is the whole distance so far: from
    // 100 to 200 in 4 steps it is 25, 50, 75, 100.
    RECT r = start;
    OffsetRect(&r, (x - start.left) * i / steps, (y - start.top) * i / steps);
    SendMessageA(window, WM_MOVING, 9 /* WMSZ_BOTTOM + 3: a move */, (LPARAM)&r);
    PlaceWindow(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
  }
  SizeMoveLoop(window, false);
}

void Minimize(HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); }
void Maximize(HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }
void Restore(HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0); }
void CloseButton(HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }
void Deactivate(HWND window) {
  if (ActiveWindow() == window) SetActive(nullptr, true);
}
void Activate(HWND window) { SetActive(window, true); }

void OpenMenu(HWND window) { MenuLoop(window, true); }
void CloseMenu(HWND window) { MenuLoop(window, false); }

bool ChooseMenuItem(HWND window, UINT id) {
  HMENU menu = GetMenu(window);
  // Decided before the menu loop is entered, so changes a handler makes to the menu meanwhile do
  // not alter the result. The loop is entered and left even when the item is missing; the command
  // follows only after it has closed.
  bool found = menu && FindMenuCommand(menu, id);
  MenuLoop(window, true);
  MenuLoop(window, false);
  if (found) MenuCommand(window, id);
  return found;
}

// Replaces replies not yet used; they are taken in order, one for each box the hook leaves
// unanswered.
void ScriptMessageBoxReplies(std::vector<int> replies) {
  Driver().replies.assign(replies.begin(), replies.end());
}
void SetMessageBoxHook(std::function<int(const MessageBoxRecord&)> hook) { Driver().boxHook = std::move(hook); }
// Refers to the live list: later boxes, ClearMessageBoxes and Reset change it, so copy what must
// be kept.
const std::vector<MessageBoxRecord>& MessageBoxes() { return Driver().boxes; }
void ClearMessageBoxes() { Driver().boxes.clear(); }

void SetDialogHook(std::function<void(HWND)> hook) { Driver().dialogHook = std::move(hook); }

// Refuses a disabled or hidden combo box, which a user could not operate either.
bool ChooseComboItem(HWND dialog, int id, int index) {
  HWND combo = GetDlgItem(dialog, id);
  if (!combo || !IsWindowEnabled(combo) || !IsWindowVisible(combo)) return false;
  SetFocus(combo);
  return PickComboItem(combo, index);
}

bool ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  auto w = FindWindowObject(button);
  if (!w || !w->control || w->control->kind != ControlKind::Button) return false;
  if (!IsWindowEnabled(button) || !IsWindowVisible(button)) return false;
  // Focus moves first, so the control that loses it can react before the click arrives.
  SetFocus(button);
  ClickControl(button);
  return true;
}

// An empty result can mean a missing control as well as one without items.
std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> out;
  auto w = FindWindowObject(GetDlgItem(dialog, id));
  if (!w || !w->control) return out;
  for (auto& item : w->control->items) out.push_back(item.first);
  return out;
}

// Null also when the dialog itself has the focus, as IsChild does not count a window as its own
// child.
HWND DialogFocus(HWND dialog) {
  HWND f = GetFocus();
  return f && IsChild(dialog, f) ? f : nullptr;
}

int DialogsStarted() { return Driver().dialogsStarted; }

bool ReadClient(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
  return ReadWindowClient(window, pixels, width, height);
}

bool IsCursorShown() { return CursorVisible(); }
bool GetCursorClip(RECT* clip) { return CursorClip(clip); }

}  // namespace winlin::testing
