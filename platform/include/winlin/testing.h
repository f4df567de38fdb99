// The test driver of the layer's headless user-interface backend: it plays
// the user (keys, window drags, menus, dialog controls), answers message
// boxes from a script and records them, and reads what windows show.
//
// Everything here runs on the thread that owns the windows. Actions that a
// program's own message loop must see while it runs (Run() of an
// application) are queued with QueueAction: the headless backend runs one
// queued action each time the thread's message queue is found empty, as a
// user acting between frames would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace winlin::testing {

// True when the headless backend runs (the one these calls drive).
bool IsHeadless();

// Forgets hooks, scripted replies, records, queued actions, held keys and
// the messages posted to this thread (a posted quit among them), so that a
// test starts like a new program.
void Reset();

// --- Acting between frames -------------------------------------------------
// Runs `action` when the queue is next found empty (one action per empty
// queue, in the order queued).
void QueueAction(std::function<void()> action);
size_t PendingActions();
// Dispatches every message waiting for this thread (posted, paint, timers)
// and runs queued actions until none is left; returns the number of
// messages dispatched. For tests without a message loop of their own.
int PumpMessages();

// --- Keyboard (posted to the focus window, as the desktop would) ----------
// WM_KEYDOWN, or WM_SYSKEYDOWN while Alt is held or for Alt and F10;
// GetAsyncKeyState reflects the key at once.
void KeyDown(UINT virtualKey);
void KeyUp(UINT virtualKey);
// Down then up (the program's TranslateMessage makes the WM_CHAR).
void KeyPress(UINT virtualKey);
// Holds the modifiers (VK_MENU, VK_CONTROL, VK_SHIFT) around a key press.
void KeyChord(std::initializer_list<UINT> modifiers, UINT virtualKey);
bool IsKeyHeld(UINT virtualKey);
// A key with the scan code and extended bit the desktop gives (0: the
// layer's US table) and, when `character` is set, the character a
// keyboard layout makes of it (TranslateMessage then posts that one;
// `dead` makes it a dead key's accent).
void KeyWithCode(UINT virtualKey, bool down, UINT scanCode, bool extended, char32_t character = 0,
                 bool dead = false);
// An input method at work: a key it takes for its composition (posted as
// VK_PROCESSKEY), and the text it commits (UTF-8), which reaches the focus
// window as WM_IME_CHAR and, through DefWindowProc, WM_CHAR.
void ImeKey(UINT virtualKey);
void CommitText(const char* utf8);

// --- Mouse -----------------------------------------------------------------
// Moves the cursor to a client point of the window: WM_NCHITTEST,
// WM_SETCURSOR, then WM_MOUSEMOVE, sent to the window.
void MouseMove(HWND window, int clientX, int clientY);
// A button goes down or up with the cursor at a client point of the window
// (points outside the client area hit its frame): WM_NCHITTEST and
// WM_SETCURSOR are sent, the button message is posted to the window under
// the cursor (or the capture window), a double click for a class with
// CS_DBLCLKS when the second press is within GetDoubleClickTime and the
// double-click rectangle of the first.
enum class Button { Left, Right, Middle, X1, X2 };
void MouseDown(HWND window, int clientX, int clientY, Button button = Button::Left);
void MouseUp(HWND window, int clientX, int clientY, Button button = Button::Left);
void Click(HWND window, int clientX, int clientY, Button button = Button::Left);
// The wheel turns by `delta` (WHEEL_DELTA a notch) with the cursor at a
// client point: WM_MOUSEWHEEL (WM_MOUSEHWHEEL) to the focus window.
void MouseWheel(HWND window, int clientX, int clientY, int delta, bool horizontal = false);
// The pointer leaves the program's windows.
void MouseLeave();
// The input clock moves on (double clicks, hover times) without waiting.
void PassTime(DWORD milliseconds);

// --- Window events (sent synchronously, as in the desktop's own loops) ----
// A user's drag of the bottom-right border until the client area has this
// size, in `steps` size changes between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE;
// the minimum tracking size of WM_GETMINMAXINFO holds.
void ResizeDrag(HWND window, int clientWidth, int clientHeight, int steps = 3);
// A drag of the caption that moves the window's top-left corner to (x, y).
void MoveDrag(HWND window, int x, int y, int steps = 3);
void Minimize(HWND window);
void Maximize(HWND window);
void Restore(HWND window);
// The close button (WM_SYSCOMMAND SC_CLOSE, which DefWindowProc turns into
// WM_CLOSE).
void CloseButton(HWND window);
// Another window (of another program) takes the focus, or this one gets it.
void Deactivate(HWND window);
void Activate(HWND window);

// --- Menus -----------------------------------------------------------------
// Opening sends WM_ENTERMENULOOP, WM_INITMENU and WM_INITMENUPOPUP; closing
// WM_EXITMENULOOP. Choosing an item opens the menu, closes it and posts
// WM_COMMAND with the item's id; false when the window's menu has no
// enabled item of that id (the menu is then opened and closed anyway).
void OpenMenu(HWND window);
void CloseMenu(HWND window);
bool ChooseMenuItem(HWND window, UINT commandId);

// --- Message boxes -----------------------------------------------------------
struct MessageBoxRecord {
  HWND owner;
  std::string caption;
  std::string text;
  UINT type;   // MB_ flags as passed
  int answer;  // what MessageBoxA returned
};
// Replies, in order, for the next boxes; when none is left the box is
// answered with its first button (IDOK for MB_OK).
void ScriptMessageBoxReplies(std::vector<int> replies);
// Called while a box is up (after it is recorded); may act on other windows.
// Returns the reply, or 0 to take the scripted or default one.
void SetMessageBoxHook(std::function<int(const MessageBoxRecord&)> hook);
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();

// --- Modal dialogs ------------------------------------------------------------
// Called each time a modal dialog's nested loop finds its queue empty (the
// first time right after WM_INITDIALOG and the notifications it posted were
// handled). The hook acts like a user (the calls below, KeyPress, EndDialog);
// when it leaves the dialog open with nothing to do, the dialog is cancelled
// (IDCANCEL) instead of waiting forever. Without a hook, dialogs are
// cancelled at once.
void SetDialogHook(std::function<void(HWND dialog)> hook);
// The user picks item `index` of a drop-down list: the selection changes
// and CBN_SELCHANGE is sent to the dialog. False for a missing, disabled or
// non-combo control or a bad index.
bool ChooseComboItem(HWND dialog, int controlId, int index);
// The user clicks a button: an auto radio button becomes the checked one of
// its group, an auto check box toggles, and BN_CLICKED is sent. False for a
// missing or disabled control.
bool ClickButton(HWND dialog, int controlId);
// The texts of a combo box's items, in order.
std::vector<std::string> ComboItems(HWND dialog, int controlId);
// The control that has the keyboard focus in the dialog, or null.
HWND DialogFocus(HWND dialog);
// How many modal dialogs were started since Reset.
int DialogsStarted();

// --- Reading what windows show -----------------------------------------------
// The client area's pixels as 0x00RRGGBB, top row first.
bool ReadClient(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);
// The cursor as the program left it: visible (ShowCursor count >= 0 and a
// cursor set) and the confining rectangle (false when not clipped).
bool IsCursorShown();
bool GetCursorClip(RECT* clip);

}  // namespace winlin::testing
