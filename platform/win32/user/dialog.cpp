// Dialogs: creation from templates (dialog units from the template's font),
// the modal loop, the dialog manager's keyboard handling and the calls on
// dialog items.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "win32/kernel/log.h"
#include "win32/resources/resources.h"
#include "win32/user/backend.h"
#include "win32/user/controls.h"
#include "win32/user/driver.h"
#include "win32/user/queue.h"

namespace winlin::user {

// Builds dialogs from resource templates, runs the modal ones in their own message loop and gives
// dialogs their keyboard behaviour. A template is turned into a window plus its controls, with
// sizes scaled by the measured font, and WM_INITDIALOG is sent before anything is shown.
// DialogBoxParamA then pumps messages through IsDialogMessageA until EndDialog sets the ended
// flag, while CreateDialogParamA returns at once and leaves the loop to its caller. The state they
// share is the window's DialogData: procedure, result, default button, last focus, font and base
// units. DefDlgProcA offers each message to the dialog procedure first and supplies the defaults.
size_t DialogExtraBytes() { return DWLP_USER + sizeof(LONG_PTR); }

// The caller must know that the window has dialog data, as w.dialog is used without a test. An
// index other than the three offsets reads as 0.
LONG_PTR GetDialogLong(Window& w, int index) {
  if (index == (int)DWLP_MSGRESULT) return w.dialog->msgResult;
  if (index == (int)DWLP_DLGPROC) return (LONG_PTR)w.dialog->proc;
  if (index == (int)DWLP_USER) return w.dialog->user;
  return 0;
}

// The old value is read before the write because it is the return value. An unknown index stores
// nothing and returns 0.
LONG_PTR SetDialogLong(Window& w, int index, LONG_PTR value) {
  LONG_PTR old = GetDialogLong(w, index);
  if (index == (int)DWLP_MSGRESULT) w.dialog->msgResult = value;
  else if (index == (int)DWLP_DLGPROC) w.dialog->proc = (DLGPROC)value;
  else if (index == (int)DWLP_USER) w.dialog->user = value;
  return old;
}

namespace {

bool IsClass(const Window& w, const char* name) { return w.cls && strcasecmp(w.cls->name.c_str(), name) == 0; }

// Returns a copy, so callers can go on walking the list while the messages they send create or
// destroy controls.
std::vector<HWND> Children(HWND dialog) {
  auto d = FindWindowObject(dialog);
  return d ? d->children : std::vector<HWND>{};
}

// Looks only at the control's own style bits; a hidden or disabled parent is not considered.
bool Usable(HWND h) {
  auto w = FindWindowObject(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Where '&' marks a mnemonic in a control's text, the letter after it.
char Mnemonic(const std::string& text) {
  // A doubled '&' is a literal one and is stepped over: "Save && E&xit" skips the pair and yields
  // 'x'. The bound keeps i + 1 inside the text, so a lone '&' at the end marks nothing.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return (char)tolower((unsigned char)text[i + 1]);
  }
  return 0;
}


// Moves the focus the way the keyboard does: to a control, selecting an
// edit's text and making the focused push button the default one.
void FocusControl(HWND dialog, HWND control, bool byArrows) {
  if (!control) return;
  // The flag is up only during SetFocus, so code run by the focus change can tell an arrow key
  // move from the others.
  SetKeyboardFocusMove(byArrows);
  SetFocus(control);
  SetKeyboardFocusMove(false);
  // The dialog is looked up after the focus has moved, because handlers run by SetFocus may have
  // destroyed it.
  if (auto d = FindWindowObject(dialog))
    if (d->dialog) d->dialog->lastFocus = control;
}

void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // A disabled button swallows the press, but a missing one does not: the command is still sent
  // with a null handle. That is how Escape reaches a dialog that has no Cancel button.
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

bool HandleMnemonic(HWND dialog, char key) {
  key = (char)tolower((unsigned char)key);
  std::vector<HWND> kids = Children(dialog);
  for (size_t i = 0; i < kids.size(); ++i) {
    auto w = FindWindowObject(kids[i]);
    if (!w || Mnemonic(w->text) != key) continue;
    // Labels and group boxes cannot take the focus themselves, so the mnemonic is passed on to a
    // later control in creation order.
    if (IsClass(*w, "STATIC") || (IsClass(*w, "BUTTON") && ButtonType(*w) == BS_GROUPBOX)) {
      // A label gives the focus to the next control that can take it.
      for (size_t j = i + 1; j < kids.size(); ++j) {
        auto n = FindWindowObject(kids[j]);
        if (!n || IsClass(*n, "STATIC") || !Usable(kids[j])) continue;
        if (IsClass(*n, "BUTTON") && ButtonType(*n) == BS_GROUPBOX) continue;
        FocusControl(dialog, kids[j], false);
        return true;
      }
      // The first label with this letter decides; when nothing usable follows it, later controls
      // with the same mnemonic are not tried.
      return false;
    }
    // A hidden or disabled control is passed over, so another one with the same letter can still
    // answer.
    if (!Usable(kids[i])) continue;
    if (IsClass(*w, "BUTTON")) {
      FocusControl(dialog, kids[i], false);
      UINT type = ButtonType(*w);
      // Push buttons go through PressButton, which sends WM_COMMAND straight to the dialog; check
      // boxes, radio buttons and the like need a real click to change their state.
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) PressButton(dialog, w->id);
      else ClickControl(kids[i]);
      return true;
    }
    FocusControl(dialog, kids[i], false);
    return true;
  }
  return false;
}

// Dialog base units of a font: the average width of its alphabet and its
// cell height, as the platform measures them.
bool FontBaseUnits(HFONT font, int* baseX, int* baseY) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {0, 0};
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  TEXTMETRICA tm = {};
  bool measured = GetTextExtentPoint32A(dc, alphabet, 52, &size) && GetTextMetricsA(dc, &tm) && size.cx > 0 &&
                  tm.tmHeight > 0;
  // The 52 letters' width over 26 is twice the average, and adding 1 before halving rounds it: 312
  // gives 12, then 13 / 2 = 6, while 338 gives 13, then 14 / 2 = 7. On failure the caller's values
  // stay as they were.
  if (measured) {
    *baseX = (int)((size.cx / 26 + 1) / 2);
    *baseY = (int)tm.tmHeight;
  }
  // The font must be out of the device context before that is deleted, and before the font's owner
  // can delete the font.
  SelectObject(dc, old);
  DeleteDC(dc);
  return measured;
}

// The system's dialog base units: those of the font dialogs are shown in
// when their template names none, the system's dialog font ("MS Shell Dlg"
// 8 points). Measured once; the fonts do not change while a program runs.
void SystemBaseUnits(int* baseX, int* baseY) {
  static const std::pair<int, int> units = [] {
    // These values stand if the font cannot be measured, so the units are never zero.
    int x = 6, y = 12;
    FontBaseUnits((HFONT)GetStockObject(DEFAULT_GUI_FONT), &x, &y);
    return std::pair<int, int>(x, y);
  }();
  *baseX = units.first;
  *baseY = units.second;
}

// The system's units are stored first and replaced only if the template's font is made and
// measured. The caller owns the returned font; null means that the template names none or that it
// could not be created.
HFONT TemplateFont(const resources::DialogTemplate& t, int* baseX, int* baseY) {
  SystemBaseUnits(baseX, baseY);
  if (t.fontFace.empty() || t.fontPoints <= 0) return nullptr;
  // A negative height asks for the character height rather than the cell height. At 96 dots per
  // inch 8 points become 8 * 96 / 72 = 10.67, rounded to -11.
  HFONT font = CreateFontA(-MulDiv(t.fontPoints, 96, 72), 0, 0, 0, t.fontWeight, t.fontItalic, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, t.fontFace.c_str());
  if (font) FontBaseUnits(font, baseX, baseY);
  return font;
}

HWND CreateFromTemplate(HINSTANCE instance, const resources::DialogTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
  int baseX, baseY;
  HFONT font = TemplateFont(t, &baseX, &baseY);
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. With a base of 6 by 13, 50 units across are 75 pixels and 16 units down are 26.
  auto du = [&](int v, bool horizontal) { return MulDiv(v, horizontal ? baseX : baseY, horizontal ? 4 : 8); };
  // The window starts hidden whatever the template says, so that WM_INITDIALOG can fill the
  // controls before the dialog is seen.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  if (!(style & WS_CHILD)) style |= WS_CLIPSIBLINGS;
  // The template gives the size of the client area; the frame and caption are added around it.
  RECT r = {0, 0, du(t.cx, true), du(t.cy, false)};
  AdjustWindowRectEx(&r, style | ((t.style & DS_MODALFRAME) ? WS_DLGFRAME : 0), FALSE, exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x, y;
  HWND top = owner ? TopLevelOf(owner) : nullptr;
  // Centring uses the display the owner is on, or display 0 without an owner, and ignores the
  // template's position.
  if (t.style & (DS_CENTER | DS_CENTERMOUSE)) {
    DisplayDesc d = {};
    GetDisplayDesc(top ? GetDisplayOfWindow(top) : 0, &d);
    x = d.x + (d.width - width) / 2;
    y = d.y + (d.height - height) / 2;
  } else {
    // Otherwise the position counts from the owner's client corner, or from the screen's origin
    // when there is no owner.
    POINT o = {0, 0};
    if (top) ClientToScreen(top, &o);
    x = o.x + du(t.x, true);
    y = o.y + du(t.y, false);
  }
  const char* cls = t.className.empty() ? "#32770" : t.className.c_str();
  HWND dialog = CreateWindowExA(exStyle, cls, t.caption.c_str(), style, x, y, width, height, top, nullptr,
                                instance, nullptr);
  if (!dialog) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto w = FindWindowObject(dialog);
  // The dialog data is attached only once CreateWindowExA has returned. Messages sent during
  // creation therefore find none, which is why DefDlgProcA tests for it before calling the
  // procedure.
  w->dialog = std::make_unique<DialogData>();
  w->dialog->proc = proc;
  w->dialog->modal = modal;
  w->dialog->baseX = baseX;
  w->dialog->baseY = baseY;
  w->dialog->font = font;
  w->dialog->ownsFont = font != nullptr;
  w->font = font;
  if (!t.menu.empty()) SetMenu(dialog, LoadMenuA(instance, t.menu.c_str()));

  HWND firstTab = nullptr;
  for (const auto& c : t.controls) {
    int cy = du(c.cy, false);
    int dropped = 0;
    // The low two style bits hold the combo box's type. A simple one shows its list permanently
    // and so keeps the full height.
    if (strcasecmp(c.className.c_str(), "COMBOBOX") == 0 && (c.style & 3) != CBS_SIMPLE) {
      // The template's height is the open list's; closed, a combo box is one
      // line of its font high.
      dropped = cy;
      // With a base height of 13, a template height of 64 units is 104 pixels: the closed box gets
      // min(104, 21) = 21, and 104 is kept as droppedHeight for the list.
      cy = std::min(cy, baseY + 8);
    }
    std::string text = c.text;
    // For a child window the menu argument carries the control's id, which GetDlgItem later
    // searches for.
    HWND control = CreateWindowExA(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), text.c_str(),
                                   c.style | WS_CHILD, du(c.x, true), du(c.y, false), du(c.cx, true), cy, dialog,
                                   (HMENU)(intptr_t)c.id, instance, nullptr);
    // One control that fails does not stop the dialog; it is simply absent, and GetDlgItem returns
    // null for its id.
    if (!control) {
      WINLIN_TRACE("user", "dialog control of class \"%s\" could not be made", c.className.c_str());
      continue;
    }
    auto cw = FindWindowObject(control);
    // The control's class may already have made this data while the window was created, and
    // replacing it would lose that state.
    if (!cw->control) cw->control = std::make_unique<ControlData>();
    cw->control->droppedHeight = dropped;
    if (font) SendMessageA(control, WM_SETFONT, (WPARAM)font, FALSE);
    // With several default buttons in a template, the last one wins.
    if (IsClass(*cw, "BUTTON") && ButtonType(*cw) == BS_DEFPUSHBUTTON) w->dialog->defaultId = c.id;
    if (!firstTab && (c.style & WS_TABSTOP) && !(c.style & WS_DISABLED)) firstTab = control;
  }
  if (font) SendMessageA(dialog, WM_SETFONT, (WPARAM)font, FALSE);
  // TRUE from the procedure asks for the focus to be set here; FALSE means that it has placed the
  // focus itself. The procedure may also have destroyed the dialog, hence the IsWindow tests here
  // and below.
  if (CallProc(dialog, WM_INITDIALOG, (WPARAM)firstTab, param) && IsWindow(dialog)) {
    HWND focus = firstTab ? firstTab : GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (focus) FocusControl(dialog, focus, false);
  }
  if (!IsWindow(dialog)) return nullptr;
  // A modal dialog is shown even if its template lacks WS_VISIBLE, since its loop would otherwise
  // wait on a window nobody sees. One already ended during WM_INITDIALOG is never shown.
  if ((t.style & WS_VISIBLE) || modal) {
    if (!w->dialog->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return dialog;
}

// Runs until the dialog is ended or destroyed, then cleans up and returns its result. The owner
// passed in is null if it was disabled beforehand, so that this function does not enable a window
// it must leave disabled.
INT_PTR RunModal(HWND dialog, HWND owner) {
  auto w = FindWindowObject(dialog);
  if (!w) return -1;
  auto queue = CurrentQueue();
  ++queue->modalDepth;
  NoteDialogStarted();
  if (!w->dialog->ended) CurrentBackend().DialogShown(*w);
  bool quit = false;
  int quitCode = 0;
  // EndDialog only sets the flag and leaves a modal window standing, while a procedure may also
  // call DestroyWindow itself; either way the loop must stop.
  while (IsWindow(dialog) && !w->dialog->ended) {
    PumpBackend();
    MSG msg;
    // No window filter is given, so the thread's other windows keep receiving their messages while
    // the dialog is up.
    if (TakeMessage(&msg, nullptr, 0, 0, true)) {
      if (msg.message == WM_QUIT) {
        // The quit message ends the dialog and goes on to the outer loop.
        quit = true;
        quitCode = (int)msg.wParam;
        break;
      }
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      // Everything below is idle work, reached only when the queue has nothing more to give.
      continue;
    }
    if (owner && !(w->style & DS_NOIDLEMSG)) SendMessageA(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, (LPARAM)dialog);
    // The owner's WM_ENTERIDLE handler may have ended the dialog; without this test the loop could
    // go on to wait for a message that never comes.
    if (w->dialog->ended) break;
    if (DialogLoopIdle(dialog)) continue;
    if (!CurrentBackend().ModalLoopWaits()) {
      // Nobody is there to answer the dialog: it is cancelled.
      WINLIN_TRACE("user", "dialog %p left idle with nobody to act: cancelled", (void*)dialog);
      EndDialog(dialog, IDCANCEL);
      break;
    }
    WaitForMessages();
  }
  --queue->modalDepth;
  // The result has to be read before the window is destroyed below. A dialog that destroyed itself
  // counts as cancelled.
  INT_PTR result = IsWindow(dialog) ? w->dialog->result : IDCANCEL;
  if (IsWindow(dialog)) CurrentBackend().DialogHidden(*w);
  // The owner is enabled before the dialog goes away; while disabled it could not be activated,
  // and the activation would pass to some other window.
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The handle is saved now because the dialog data goes with the window, and deleted only after
  // DestroyWindow because the controls use the font until then.
  HFONT font = w->dialog && w->dialog->ownsFont ? w->dialog->font : nullptr;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (font) DeleteObject(font);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  // Posted again last, after the cleanup has sent its messages, so that the outer loop is the one
  // to receive it.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace
}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const resources::DialogTemplate* t = resources::FindDialog(name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  HWND owner = parent ? TopLevelOf(parent) : nullptr;
  // Only an owner that was enabled is disabled here and enabled again later, which keeps nested
  // dialogs from reviving a window that an outer one holds disabled.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  HWND dialog = CreateFromTemplate(instance, *t, owner, proc, param, true);
  // Null also comes back when the procedure destroyed the dialog during WM_INITDIALOG, so the
  // owner must be restored here too.
  if (!dialog) {
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    return -1;
  }
  return RunModal(dialog, ownerWasEnabled ? owner : nullptr);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const resources::DialogTemplate* t = resources::FindDialog(name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateFromTemplate(instance, *t, parent, proc, param, false);
}

// Records the result and lets RunModal destroy the window once its loop sees the flag, so a
// procedure can carry on after the call. A modeless dialog is only hidden and still has to be
// destroyed by its creator. The backend is woken so that a waiting loop notices.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto w = CheckedWindow(dialog);
  if (!w || !w->dialog) return FALSE;
  w->dialog->ended = true;
  w->dialog->result = result;
  if (!w->dialog->modal) {
    ShowWindow(dialog, SW_HIDE);
  }
  CurrentBackend().Wake();
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(dialog);
  if (!w) return 0;
  if (w->dialog && w->dialog->proc) {
    // Cleared before each call, so that a value left by an earlier message is not returned for
    // this one.
    w->dialog->msgResult = 0;
    INT_PTR handled = w->dialog->proc(dialog, msg, wp, lp);
    // These messages return the procedure's own result; the others the
    // value it left in DWLP_MSGRESULT.
    if (msg == WM_INITDIALOG || (IsCtlColorMessage(msg) && handled)) return handled;
    // The procedure may have destroyed the dialog, so its data is tested again before the result
    // is read.
    if (handled) return IsWindow(dialog) && w->dialog ? w->dialog->msgResult : 0;
    if (!IsWindow(dialog)) return 0;
  }
  switch (msg) {
    case WM_CLOSE:
      // The close button is Cancel.
      PressButton(dialog, IDCANCEL);
      return 0;
    case DM_GETDEFID:
      // The id is in the low word and the marker in the high one; IsDialogMessageA takes the low
      // word alone.
      return w->dialog ? MAKELONG(w->dialog->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (w->dialog) {
        // The old button loses its default look before the new one gains it, so two are never
        // marked at once.
        HWND old = GetDlgItem(dialog, w->dialog->defaultId);
        if (old) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        w->dialog->defaultId = (int)wp;
        HWND now = GetDlgItem(dialog, (int)wp);
        if (now) SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    case WM_NEXTDLGCTL: {
      // A nonzero lp means that wp is the control's handle; otherwise wp is a direction, nonzero
      // for the previous tab stop.
      HWND next = lp ? (HWND)wp : GetNextDlgTabItem(dialog, GetFocus(), wp != 0);
      FocusControl(dialog, next, false);
      return 0;
    }
    case WM_SETFOCUS:
      // When the dialog itself gets the focus, it hands it back to the control that FocusControl
      // last recorded.
      if (w->dialog && IsWindow(w->dialog->lastFocus)) SetFocus(w->dialog->lastFocus);
      return 0;
    case WM_INITDIALOG: return FALSE;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      FillRect((HDC)wp, &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProcA(dialog, msg, wp, lp);
  }
}

// TRUE means that the message has been dealt with, including being dispatched at the end of this
// function, so the caller must not dispatch it again. FALSE is returned for messages to windows
// outside the dialog.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  // The focused control says which keys it wants for itself. With no focus the code is 0 and the
  // dialog takes them all.
  LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg->wParam, (LPARAM)msg) : 0;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_TAB:
        // Leaving the switch sends the key on to the control through the dispatch at the end; the
        // cases below do the same.
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        FocusControl(dialog, GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0), false);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        FocusControl(dialog, GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP),
                     true);
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        auto f = FindWindowObject(focus);
        int id = IDOK;
        // A focused push button answers Enter itself; from other controls the key goes to the
        // dialog's default button.
        if (f && IsClass(*f, "BUTTON") && (ButtonType(*f) == BS_PUSHBUTTON || ButtonType(*f) == BS_DEFPUSHBUTTON))
          id = f->id;
        else
          id = LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0));
        PressButton(dialog, id);
        return TRUE;
      }
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        PressButton(dialog, IDCANCEL);
        return TRUE;
      default: break;
    }
  }
  // Alt with a letter is tried as a mnemonic whatever the control wants; a plain letter only if
  // the control does not take characters.
  if (msg->message == WM_SYSCHAR || (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)))) {
    if (HandleMnemonic(dialog, (char)msg->wParam)) return TRUE;
    // An unmatched plain character ends here, while an unmatched WM_SYSCHAR is still dispatched.
    if (msg->message == WM_CHAR) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

// Searches direct children only and returns the first with the id, so duplicates further on are
// not found.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  auto d = CheckedWindow(dialog);
  if (!d) return nullptr;
  for (HWND c : d->children) {
    auto w = FindWindowObject(c);
    if (w && w->id == id) return c;
  }
  SetLastError(1421 /* ERROR_CONTROL_ID_NOT_FOUND */);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, msg, wp, lp) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // The buffer is made an empty string, which GetDlgItemInt relies on: it parses the text
    // without checking that the item exists.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextA(item, buffer, size);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  wsprintfA(text, isSigned ? "%d" : "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
  char text[32];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  char* end = nullptr;
  long v = isSigned ? strtol(text, &end, 10) : (long)strtoul(text, &end, 10);
  // The whole text must be a number: "12" passes, "12a" stops at the 'a' and fails, and an empty
  // text leaves end at its start and fails.
  bool good = end && end != text && *end == 0;
  if (ok) *ok = good;
  return good ? (UINT)v : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? (UINT)SendMessageA(item, BM_GETCHECK, 0, 0) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!CheckedWindow(dialog)) return FALSE;
  // Both ends are included, and ids without a control are skipped. A check value outside the range
  // clears the whole set.
  for (int id = first; id <= last; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (item) SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// The next (or previous) control with WS_TABSTOP that is visible and
// enabled, wrapping around; from null, the first.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> kids = Children(dialog);
  if (kids.empty()) return nullptr;
  int n = (int)kids.size();
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == control) start = i;
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative, so n is added before the second one: of four
    // controls, back from 0 gives (-1 + 4) % 4 = 3, and forward from 3 gives 0. Without a start
    // the walk begins at the first or the last control.
    int i = start < 0 ? (previous ? n - k : k - 1) : ((start + (previous ? -k : k)) % n + n) % n;
    auto w = FindWindowObject(kids[i]);
    if (w && (w->style & WS_TABSTOP) && Usable(kids[i])) return kids[i];
  }
  return control;
}

// The next (or previous) usable control of the same group: groups start at
// a control with WS_GROUP and run to the next one.
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> kids = Children(dialog);
  int n = (int)kids.size();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == control) at = i;
  if (at < 0) return n ? kids[0] : nullptr;
  auto group = [&](int i) {
    auto w = FindWindowObject(kids[i]);
    return w && (w->style & WS_GROUP);
  };
  // The group is the half-open range from first to last. A list whose first control lacks WS_GROUP
  // still forms a group starting at 0.
  int first = at;
  while (first > 0 && !group(first)) --first;
  int last = at + 1;
  while (last < n && !group(last)) ++last;
  int size = last - first;
  for (int k = 1; k < size; ++k) {
    // Wraps inside the group: for controls 2 to 4, size is 3, so forward from 4 gives 2 + 3 % 3 =
    // 2, and back from 2 gives 2 + (-1 + 3) % 3 = 4.
    int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
    if (Usable(kids[i])) return kids[i];
  }
  return control;
}

// Uses the units stored when this dialog was created, so the result matches how its own controls
// were laid out.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  auto w = CheckedWindow(dialog);
  if (!w || !w->dialog || !rect) return FALSE;
  rect->left = MulDiv(rect->left, w->dialog->baseX, 4);
  rect->right = MulDiv(rect->right, w->dialog->baseX, 4);
  rect->top = MulDiv(rect->top, w->dialog->baseY, 8);
  rect->bottom = MulDiv(rect->bottom, w->dialog->baseY, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
  int x, y;
  SystemBaseUnits(&x, &y);
  return MAKELONG(x, y);
}

}  // extern "C"
