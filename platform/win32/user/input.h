// Input as the desktop (a backend or the test driver) delivers it: keys,
// the mouse, and the window manager's modal moments (sizing, menus).
#pragma once

#include <windows.h>

#include <string>

namespace winlin::user {

// --- Keyboard ----------------------------------------------------------------
// One key going down or up as the desktop reports it.
struct KeyStroke {
  // The key's virtual key; modifiers by their side (VK_LSHIFT, VK_RCONTROL,
  // VK_RMENU), which the key messages report as the generic key.
  UINT virtualKey = 0;
  // The set-1 scan code and its extended bit; 0 takes them from the
  // layer's table of the key.
  UINT scanCode = 0;
  bool extended = false;
  // The character the desktop's keyboard layout gives for the key with the
  // modifiers held (0: none, or not known: the layer's US layout decides).
  char32_t character = 0;
  bool hasCharacter = false;
  bool dead = false;  // a dead key: `character` is its accent
  // AltGr: the right Alt with the left Ctrl held around it, as the
  // platform reports it for layouts that have it.
  bool altGr = false;
  // The desktop's time of the event in milliseconds (0: now).
  DWORD time = 0;
};
void KeyEvent(const KeyStroke& key, bool down);
// The same with the layer's table for the scan code and its US layout.
void KeyEvent(UINT virtualKey, bool down);

// The set-1 scan code of a virtual key (US layout) and whether it is an
// extended key; 0 for keys without one.
UINT ScanCodeOfKey(UINT virtualKey, bool* extended);
// The virtual key of a set-1 scan code (US layout), 0 when none.
UINT KeyOfScanCode(UINT scanCode, bool extended);

// The character a key gives on the US layout with these keys held (a
// GetKeyboardState table), or 0.
char CharacterOfKey(UINT virtualKey, const BYTE* state);
// The character the key message stands for: the desktop's when it gave
// one, else the US layout's with the keys as the thread's messages saw
// them. False when the key gives none.
bool CharacterOfKeyMessage(const MSG& msg, char32_t* character, bool* dead);

// The key as the thread's messages have seen it so far (GetKeyState): set
// when its key message is taken from the queue. KeyHeld is the state now
// (GetAsyncKeyState).
bool KeyHeld(UINT virtualKey);
bool KeyHeldSync(UINT virtualKey);
void SyncKeyMessage(const MSG& msg);
// A mouse button's key (VK_LBUTTON...) goes down or up.
void SetMouseButtonHeld(UINT virtualKey, bool down);
// Forgets held keys and buttons (focus lost, test reset).
void ReleaseAllKeys();
// True while Alt was pressed and no other key since (Alt alone opens the
// menu when it is released).
bool AltPressedAlone();

// --- Text of an input method ---------------------------------------------------
// The input method took a key press for its composition: WM_KEYDOWN with
// VK_PROCESSKEY (and the key's scan code) goes to the focus window; the
// key's state is not changed, its release comes as the key's own.
void ImeKeyEvent(const KeyStroke& key);
// The input method committed text: the focus window gets
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION with GCS_RESULTSTR and
// WM_IME_ENDCOMPOSITION; DefWindowProc makes WM_IME_CHAR of the first for
// each character (a UTF-16 unit each for a Unicode window, the code page's
// bytes of the character in one wParam, first byte highest, for the
// others), and WM_CHAR of those.
void CommitText(const std::u32string& text);

// --- Mouse -------------------------------------------------------------------
enum class MouseButton { Left, Right, Middle, X1, X2 };

// The cursor moved to a screen point over a top-level window of the
// program (null: over no window of it).
void MouseMoveEvent(HWND window, POINT screen, DWORD time = 0);
// A button went down or up with the pointer at a screen point over a
// top-level window.
void MouseButtonEvent(HWND window, POINT screen, MouseButton button, bool down, DWORD time = 0);
// The wheel turned by `delta` (WHEEL_DELTA per notch; positive: away from
// the user, or to the right for the horizontal wheel).
void MouseWheelEvent(HWND window, POINT screen, int delta, bool horizontal, DWORD time = 0);
// The pointer left the program's windows.
void MouseLeftWindows(DWORD time = 0);
void SetCursorScreenPos(POINT screen);
// The MK_ flags of the buttons and keys held now.
WPARAM MouseKeyFlags();
// A window goes away: its capture and mouse tracking end.
void ForgetMouseWindow(HWND window);
// Posts a due WM_MOUSEHOVER; returns the milliseconds until the next one
// is due (-1: none tracked).
int CheckMouseHover();
// The input clock (milliseconds), which the test driver can move on.
DWORD InputTime();
void AdvanceInputTime(DWORD milliseconds);

// --- The desktop's modal moments ---------------------------------------------
// WM_ENTERSIZEMOVE / WM_EXITSIZEMOVE around a user's drag.
void SizeMoveLoop(HWND window, bool enter);
// WM_ENTERMENULOOP (with WM_INITMENU, WM_INITMENUPOPUP) / WM_EXITMENULOOP.
void MenuLoop(HWND window, bool enter);
// A menu item chosen: WM_COMMAND posted with the item id (high word 0).
void MenuCommand(HWND window, UINT id);

}  // namespace winlin::user
