// The user interface backends (headless, gtk): one narrow interface of the
// hooks the window manager needs. The core owns windows, queues, focus and
// dialog results; a backend owns pixels on screen and native widgets.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win32/user/clipboard_image.h"
#include "win32/user/present.h"

namespace winlin::user {

struct Window;

// What the program put on the clipboard, for the desktop.
struct ClipboardOffer {
  bool hasText = false;
  std::string text;  // UTF-8
  RgbaImage image;   // width 0: none
  std::vector<std::pair<std::string, std::vector<uint8_t>>> named;  // registered formats
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual std::vector<DisplayDesc> Displays() = 0;

  // Top-level windows: made, changed by the program, destroyed.
  virtual void WindowCreated(Window& window) {}
  virtual void WindowChanged(Window& window) {}  // geometry, style, title, visibility
  virtual void MenuChanged(Window& window) {}
  virtual void WindowDestroyed(Window& window) {}
  // The client surface changed (called from any thread).
  virtual void ClientUpdated(HWND window) {}
  // GDI drawing on a window's DC ended (ReleaseDC, on the window's thread):
  // the client area is shown on screen now, even when the program does not
  // run its message loop for a while, and no window procedure is entered.
  virtual void ShowClientNow(HWND window) {}
  // A control of a dialog changed (text, items, selection, check, enable).
  virtual void ControlChanged(Window& control) {}
  // Alt plus a letter (or Alt alone, key 0): the native menu bar opens the
  // pop-up of that mnemonic (key 0: the first) and runs it with the user;
  // its WM_ENTERMENULOOP/WM_EXITMENULOOP then come as the user opens and
  // closes it. False when the backend has no native menu for it.
  virtual bool OpenMenu(HWND window, char key) { return false; }
  // A modal dialog starts or ends its loop.
  virtual void DialogShown(Window& dialog) {}
  virtual void DialogHidden(Window& dialog) {}

  // Handles pending desktop events without waiting.
  virtual void Pump() {}
  // Waits until a desktop event or Wake(), at most `milliseconds` (-1: no limit).
  virtual void Wait(int milliseconds) = 0;
  // Ends a Wait from any thread.
  virtual void Wake() = 0;

  // Whether a modal loop with nothing to do waits for the user (a desktop
  // is there) rather than giving up.
  virtual bool ModalLoopWaits() const { return true; }

  // Shows a message box and returns the button chosen.
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;

  // The cursor: visibility, clip rectangle and position.
  virtual void CursorChanged(bool visible) {}
  // The pointer is confined to `clip` (screen coordinates), or free (null).
  virtual void CursorClipChanged(const RECT* clip) {}
  virtual bool CursorPosition(POINT* screen) { return false; }
  // The program put the pointer there (SetCursorPos).
  virtual void MoveCursor(POINT screen) {}

  // The program put its text input at a client point of the window
  // (ImmSetCompositionWindow): the input method shows its composition and
  // candidates there.
  virtual void ImeSpotChanged(HWND window, POINT client) {}

  // The mouse capture went to a window (null: released): the desktop
  // sends the pointer's events to it wherever the pointer is.
  virtual void CaptureChanged(HWND window) {}

  // The desktop's clipboard: what the program put there, given as one
  // offer (false when the backend has no desktop clipboard), whether the
  // desktop still holds that offer, and what another program put there:
  // its text (UTF-8), its image, and the formats registered by name (with
  // a null output: only whether it is there).
  virtual bool OfferClipboard(const ClipboardOffer& offer) { return false; }
  virtual bool ClipboardIsOurs() { return true; }
  virtual bool ClipboardText(std::string* text) { return false; }
  virtual bool ClipboardImage(RgbaImage* image) { return false; }
  virtual bool ClipboardNamed(const std::string& name, std::vector<uint8_t>* bytes) { return false; }
};

// The backend chosen for the process (made at first use).
Backend& CurrentBackend();

// The table of backends: a name and a create function that returns null
// when the backend cannot run here.
struct BackendEntry {
  const char* name;
  Backend* (*create)();
};
Backend* CreateHeadlessBackend();
// The headless displays from a list like "1024x768@60,1280x1024@75", side
// by side from x = 0; entries that do not read are skipped (with a note on
// standard error), and an empty list gives one 1024 x 768 display at 60 Hz.
std::vector<DisplayDesc> ParseDisplayList(const char* setting);
Backend* CreateGtkBackend();

}  // namespace winlin::user
