// The built-in control classes of dialogs: BUTTON, STATIC, COMBOBOX, EDIT,
// LISTBOX, and the dialog class itself.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "win32/user/window.h"

namespace winlin::user {

enum class ControlKind { Button, Static, ComboBox, Edit, ListBox, Other };

struct ControlData {
  ControlKind kind = ControlKind::Other;
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  std::vector<std::pair<std::string, LPARAM>> items;  // combo and list boxes
  int selection = -1;
  bool dropped = false;
  int droppedHeight = 0;  // combo boxes: the template's height with the list open
};

struct DialogData {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int defaultId = IDOK;
  HWND lastFocus = nullptr;
  int baseX = 6, baseY = 13;  // dialog base units of the template font, in pixels
  HFONT font = nullptr;
  bool ownsFont = false;
};

void EnsureControlClasses();

// WM_CTLCOLORMSGBOX ... WM_CTLCOLORSTATIC.
inline bool IsCtlColorMessage(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Draws a control in its window's client area (WM_PAINT of the controls).
void PaintControl(HWND control);

// Set by the dialog manager while it moves the focus with the arrow keys:
// an auto radio button reached that way becomes the checked one.
bool KeyboardFocusMove();
void SetKeyboardFocusMove(bool on);

// The control's kind of button (BS_ type bits), for buttons.
UINT ButtonType(const Window& w);
bool IsAutoRadio(const Window& w);

// What a user's click does to a button: radio buttons become the checked
// one of their group, check boxes toggle, and BN_CLICKED is sent.
void ClickControl(HWND control);
// A user's pick of a combo box item: the selection changes and
// CBN_SELCHANGE is sent (a program's CB_SETCURSEL sends nothing).
bool PickComboItem(HWND combo, int index);

// Dialogs keep their procedure, result and user value in the window's
// extra bytes (DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER).
size_t DialogExtraBytes();
LONG_PTR GetDialogLong(Window& w, int index);
LONG_PTR SetDialogLong(Window& w, int index, LONG_PTR value);

}  // namespace winlin::user
