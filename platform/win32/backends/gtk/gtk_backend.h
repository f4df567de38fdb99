// The gtk backend's shared parts: its record of each native window and the
// helpers its files use.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "win32/user/backend.h"
#include "win32/user/input.h"
#include "win32/user/window.h"

namespace winlin::user::gtk {

struct NativeWindow {
  HWND hwnd = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menuBar = nullptr;
  GtkWidget* area = nullptr;   // the client area
  GtkWidget* fixed = nullptr;  // dialogs: the controls' container
  bool dialog = false;
  bool fullscreen = false;
  bool redrawQueued = false;
  bool onScreen = false;    // the desktop has the window mapped now
  bool mappedOnce = false;  // and did at least once
  // The last key press, given back to GTK when it turns out to be the
  // mnemonic of the menu bar (GTK then opens the menu as for its own).
  GdkEvent* lastKeyPress = nullptr;
  bool menuKeyReplayed = false;
  // The desktop's input method: the text it commits while composing (or
  // for a key it took) reaches the program as WM_IME_CHAR.
  GtkIMContext* im = nullptr;
  bool composing = false;  // between its preedit-start and preedit-end
  bool filtering = false;  // inside gtk_im_context_filter_keypress
  std::string committed;   // what it committed while filtering
  // Size and place the program asked for last, to tell the desktop's own
  // changes (a user's drag) from the echo of ours.
  int expectWidth = -1, expectHeight = -1;
  int lastX = INT32_MIN, lastY = INT32_MIN;
  guint settleTimer = 0;  // the end of a burst of desktop size or move changes
  bool inSizeMove = false;
  bool leavingFullscreen = false;  // asked the window manager, not yet at the program's size
  guint leaveTimer = 0;            // the longest wait for that
  bool paintedWhileBusy = false;   // its client area is known to the painter
  bool maximizing = false;         // the desktop maximized it; the size is settling
  std::map<HWND, GtkWidget*> controls;
  // What the desktop was last told of the frame's buttons and the icons.
  int frameKey = -1;
  HICON bigIcon = nullptr, smallIcon = nullptr;
};

NativeWindow* Native(HWND hwnd);
// Native windows by handle (the backend's thread only).
std::map<HWND, NativeWindow*>& NativeWindows();
// "&File" → "_File" (and "&&" → "&"); the part after a tab is dropped.
std::string Mnemonic(const std::string& text, std::string* shortcut = nullptr);

// The pointer (gtk_pointer.cpp): confined to a screen rectangle or freed
// (null), and moved.
void ConfinePointer(const RECT* clip);
// The pointer's events go to the window's client area wherever the
// pointer is (null: no longer).
void CapturePointer(NativeWindow* n);
// While the pointer is captured, a move out of the ClipCursor rectangle
// puts it back at the rectangle's nearest point.
void KeepPointerInClip(POINT screen);
void WarpPointer(POINT screen);

// Repaints while the program's thread is busy (gtk_painter.cpp): a client
// area is answered from another thread when the X server asks for it and
// the program's thread has taken no desktop events for a while. Called
// again when the client area moves in its window.
void PaintWhileBusy(NativeWindow& n);
void StopPaintingWhileBusy(NativeWindow& n);
// The program's thread takes desktop events now (and waits for them when
// `inWait`).
void NoteResponsive(bool inWait);

// Keys and the pointer (gtk_input.cpp): a key event as the core's key
// stroke (false for keys without a virtual key), and the client area's
// pointer events connected to the core.
bool TranslateKey(const GdkEventKey* event, KeyStroke* key);
void ConnectPointer(NativeWindow& n);

// The desktop's clipboard (gtk_input.cpp): the program's offer, whether
// the desktop still holds it, and what another program put there.
bool OfferDesktopClipboard(const ClipboardOffer& offer);
bool DesktopClipboardIsOurs();
bool DesktopClipboard(std::string* text);
bool DesktopClipboardImage(RgbaImage* image);
bool DesktopClipboardNamed(const std::string& name, std::vector<uint8_t>* bytes);

// Dialogs (gtk_dialog.cpp).
void BuildDialog(NativeWindow& n, Window& dialog);
void UpdateControl(NativeWindow& n, Window& control);

}  // namespace winlin::user::gtk
