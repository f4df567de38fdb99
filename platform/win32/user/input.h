// Input as the desktop (a backend or the test driver) delivers it: keys,
// the mouse, and the window manager's modal moments (sizing, menus).
#pragma once

#include <windows.h>

namespace winlin::user {

// The character a key gives with the keys held now, or 0.
char CharacterOfKey(UINT virtualKey);
// A key goes down or up: the key state changes and WM_(SYS)KEYDOWN/UP is
// posted to the focus window (the active window when nothing has focus).
void KeyEvent(UINT virtualKey, bool down);
// The key as the thread's messages have seen it so far (GetKeyState): set
// when its key message is taken from the queue. KeyHeld is the state now
// (GetAsyncKeyState).
bool KeyHeld(UINT virtualKey);
bool KeyHeldSync(UINT virtualKey);
void SyncKeyMessage(const MSG& msg);
// Forgets held keys (focus lost, test reset).
void ReleaseAllKeys();
// True while Alt was pressed and no other key since (Alt alone opens the
// menu when it is released).
bool AltPressedAlone();

// The cursor moved to a screen point over a window.
void MouseMoveEvent(HWND window, POINT screen);
void SetCursorScreenPos(POINT screen);

// WM_ENTERSIZEMOVE / WM_EXITSIZEMOVE around a user's drag.
void SizeMoveLoop(HWND window, bool enter);
// WM_ENTERMENULOOP (with WM_INITMENU, WM_INITMENUPOPUP) / WM_EXITMENULOOP.
void MenuLoop(HWND window, bool enter);
// A menu item chosen: WM_COMMAND posted with the item id (high word 0).
void MenuCommand(HWND window, UINT id);

}  // namespace winlin::user
