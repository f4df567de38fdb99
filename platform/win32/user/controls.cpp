// Window procedures of the built-in controls. They keep the control's state
// (check, items, selection) and notify the parent as the platform's
// controls do; the backend shows them.
#include "win32/user/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "win32/user/backend.h"

namespace winlin::user {

namespace {

// Each window procedure fetches its ControlData here, created by the first message that reaches
// the control, and then reads or changes it. A change the user should see goes through Changed,
// which tells the backend and asks for a repaint; Notify then reports to the parent where the
// platform expects it. User actions run through ClickControl and PickComboItem, which store the
// new state before they notify, so a parent that queries the control in its handler gets the new
// value. Program messages such as BM_SETCHECK and CB_SETCURSEL change the state without notifying.
ControlData* Data(HWND hwnd, ControlKind kind) {
  auto w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  if (!w->control) {
    w->control = std::make_unique<ControlData>();
    w->control->kind = kind;
  }
  return w->control.get();
}

// The backend hears of the change at once, while the layer's own drawing waits for the WM_PAINT
// that the invalidation leads to. Call it after the state is stored, since the backend is handed
// the window to read.
void Changed(HWND hwnd) {
  if (auto w = FindWindowObject(hwnd)) {
    CurrentBackend().ControlChanged(*w);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// Sends WM_COMMAND with the control's id in the low word, the code in the high word and the
// control's handle in lParam. The send is synchronous: the parent's handler has run by the time
// this returns, and may itself have sent messages to the control. A control without a parent
// notifies no one.
void Notify(HWND hwnd, WORD code) {
  auto w = FindWindowObject(hwnd);
  if (!w || !w->parent) return;
  SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), (LPARAM)hwnd);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlData* d = Data(hwnd, ControlKind::Button);
  auto w = FindWindowObject(hwnd);
  if (!d || !w) return 0;
  UINT type = ButtonType(*w);
  switch (msg) {
    case BM_GETCHECK: return d->check;
    case BM_SETCHECK: {
      bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                       type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
      // Push buttons and group boxes have no check state, so the message leaves them alone.
      if (!checkable) return 0;
      UINT v = (UINT)wp & 3;
      // Two-state types cannot show the third state, so a request for 2 is stored as 1.
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      // Checking a radio button makes it the group's tab stop.
      if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
        if (v == BST_CHECKED) w->style |= WS_TABSTOP;
        else w->style &= ~WS_TABSTOP;
      }
      // Only a real change reaches the backend. The tab stop above is updated either way, so
      // unchecking a radio button that is already unchecked still clears its WS_TABSTOP.
      if (d->check != v) {
        d->check = v;
        Changed(hwnd);
      }
      return 0;
    }
    // Combines the stored state with the live focus: a checked button that has the focus gives 1 |
    // 8 = 9.
    case BM_GETSTATE: return d->check | (d->pushed ? BST_PUSHED : 0) | (FocusWindow() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE: d->pushed = wp != 0; return 0;
    case BM_SETSTYLE:
      // Replaces the type bits only; WS_DISABLED, WS_TABSTOP and the other style bits survive a
      // change such as push button to default push button.
      w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
      Changed(hwnd);
      return 0;
    case BM_CLICK: ClickControl(hwnd); return 0;
    case WM_GETDLGCODE: {
      // A dialog manager reads these codes to find the default button and to tell radio buttons
      // from others, so they follow the current type, including one set by BM_SETSTYLE.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_KEYUP:
      // The click comes on release, so holding the space bar down and repeating WM_KEYDOWN does
      // not click again.
      if (wp == VK_SPACE) ClickControl(hwnd);
      return 0;
    case WM_SETFOCUS:
      // An auto radio button reached with the keyboard becomes the checked one.
      if (type == BS_AUTORADIOBUTTON && KeyboardFocusMove() && d->check != BST_CHECKED) ClickControl(hwnd);
      Changed(hwnd);
      return 0;
    case WM_KILLFOCUS: Changed(hwnd); return 0;
    case WM_ENABLE: Changed(hwnd); return 0;
    case WM_PAINT: PaintControl(hwnd); return 0;
    // Reports the background as erased, since PaintControl fills what it needs; erasing first
    // would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Called for its effect alone: it makes the ControlData with its kind, although a static keeps
  // no further state there.
  Data(hwnd, ControlKind::Static);
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  // Lets the mouse through to the window beneath, so a label does not take clicks meant for its
  // parent.
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  if (msg == WM_PAINT) {
    PaintControl(hwnd);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_SETTEXT) {
    // The default procedure stores the new text first; the repaint asked for next then shows it.
    LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Searches the items after `start`, wraps round and tests `start` itself last. With 3 items and
// start 1 the order is 2, 0, 1; a negative start searches from the top. Case is ignored, and
// `exact` chooses between the whole string and a prefix. An empty list skips the loop, so the
// remainder is not taken with n = 0.
int FindItem(const ControlData& d, int start, const char* text, bool exact) {
  if (!text) return CB_ERR;
  int n = (int)d.items.size();
  size_t len = strlen(text);
  for (int k = 0; k < n; ++k) {
    int i = (start + 1 + k) % n;
    if (start < 0) i = k;
    const std::string& s = d.items[i].first;
    if (exact ? strcasecmp(s.c_str(), text) == 0 : strncasecmp(s.c_str(), text, len) == 0) return i;
  }
  return CB_ERR;
}

// Combo boxes and list boxes share their item list; the messages differ only
// in numbers (LB_ values are given where they differ).
LRESULT ListMessage(HWND hwnd, ControlData* d, DWORD style, UINT msg, WPARAM wp, LPARAM lp, bool combo) {
  // The sort bit differs between the two classes, so the caller says which one the style belongs
  // to.
  const bool sorted = combo ? (style & CBS_SORT) != 0 : (style & 0x0002 /* LBS_SORT */) != 0;
  switch (msg) {
    case CB_ADDSTRING: {
      std::string s = lp ? (const char*)lp : "";
      int at = (int)d->items.size();
      // Finds the first item that sorts after the new one, so equal strings keep the order they
      // were added in. This relies on the list being in order already.
      if (sorted) {
        at = 0;
        while (at < (int)d->items.size() && strcasecmp(d->items[at].first.c_str(), s.c_str()) <= 0) ++at;
      }
      d->items.insert(d->items.begin() + at, {s, 0});
      // Keeps the same item selected when one goes in at or before it: with "a", "c" and selection
      // 1, adding "b" to a sorted list puts it at 1 and moves the selection to 2. A selection of
      // -1 stays as it is, because `at` is not negative.
      if (d->selection >= at) ++d->selection;
      Changed(hwnd);
      return at;
    }
    case CB_INSERTSTRING: {
      int at = (int)(intptr_t)wp;
      // An index of -1 appends. The position given is used even in a sorted list, and an index
      // equal to the count is still valid.
      if (at < 0) at = (int)d->items.size();
      if (at > (int)d->items.size()) return CB_ERR;
      d->items.insert(d->items.begin() + at, {lp ? (const char*)lp : "", 0});
      if (d->selection >= at) ++d->selection;
      Changed(hwnd);
      return at;
    }
    case CB_DELETESTRING: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size()) return CB_ERR;
      d->items.erase(d->items.begin() + at);
      // Deleting the selected item leaves nothing selected; deleting one before it moves the index
      // down, so the same item stays selected.
      if (d->selection == at) d->selection = -1;
      else if (d->selection > at) --d->selection;
      Changed(hwnd);
      return (LRESULT)d->items.size();
    }
    case CB_GETCOUNT: return (LRESULT)d->items.size();
    case CB_GETCURSEL: return d->selection;
    case CB_SETCURSEL: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size()) {
        // An index out of range clears the selection. CB_ERR is returned even when the caller
        // passed -1 to do just that.
        d->selection = -1;
        Changed(hwnd);
        return CB_ERR;
      }
      d->selection = at;
      Changed(hwnd);
      return at;
    }
    case CB_GETITEMDATA: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size()) return CB_ERR;
      return d->items[at].second;
    }
    case CB_SETITEMDATA: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size()) return CB_ERR;
      d->items[at].second = lp;
      return TRUE;
    }
    case CB_RESETCONTENT:
      d->items.clear();
      d->selection = -1;
      Changed(hwnd);
      return CB_OKAY;
    case CB_GETLBTEXT: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size() || !lp) return CB_ERR;
      const std::string& s = d->items[at].first;
      // Copies the text with its terminator and has no buffer size to check, so the caller must
      // provide CB_GETLBTEXTLEN plus one bytes.
      memcpy((char*)lp, s.c_str(), s.size() + 1);
      return (LRESULT)s.size();
    }
    case CB_GETLBTEXTLEN: {
      int at = (int)(intptr_t)wp;
      if (at < 0 || at >= (int)d->items.size()) return CB_ERR;
      return (LRESULT)d->items[at].first.size();
    }
    case CB_FINDSTRING: return FindItem(*d, (int)(intptr_t)wp, (const char*)lp, false);
    case CB_FINDSTRINGEXACT: return FindItem(*d, (int)(intptr_t)wp, (const char*)lp, true);
    case CB_SELECTSTRING: {
      int at = FindItem(*d, (int)(intptr_t)wp, (const char*)lp, false);
      if (at == CB_ERR) return CB_ERR;
      d->selection = at;
      Changed(hwnd);
      return at;
    }
    // Differs from CB_ERR (-1) and CB_ERRSPACE (-2), so the callers can tell an unhandled message
    // from a failed one.
    default: return -3;  // not a list message
  }
}

// List box message numbers, mapped to the combo box ones they mirror.
UINT ListBoxToCombo(UINT msg) {
  switch (msg) {
    case 0x0180: return CB_ADDSTRING;      // LB_ADDSTRING
    case 0x0181: return CB_INSERTSTRING;   // LB_INSERTSTRING
    case 0x0182: return CB_DELETESTRING;   // LB_DELETESTRING
    case 0x0184: return CB_RESETCONTENT;   // LB_RESETCONTENT
    case 0x0186: return CB_SETCURSEL;      // LB_SETCURSEL
    case 0x0188: return CB_GETCURSEL;      // LB_GETCURSEL
    case 0x0189: return CB_GETLBTEXT;      // LB_GETTEXT
    case 0x018A: return CB_GETLBTEXTLEN;   // LB_GETTEXTLEN
    case 0x018B: return CB_GETCOUNT;       // LB_GETCOUNT
    case 0x018C: return CB_SELECTSTRING;   // LB_SELECTSTRING
    case 0x018F: return CB_FINDSTRING;     // LB_FINDSTRING
    case 0x0199: return CB_GETITEMDATA;    // LB_GETITEMDATA
    case 0x019A: return CB_SETITEMDATA;    // LB_SETITEMDATA
    case 0x01A2: return CB_FINDSTRINGEXACT;  // LB_FINDSTRINGEXACT
    // Zero is WM_NULL and no combo box message, so ListBoxProc can use it as "not mapped" and
    // carry on with its own handling.
    default: return 0;
  }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlData* d = Data(hwnd, ControlKind::ComboBox);
  auto w = FindWindowObject(hwnd);
  if (!d || !w) return 0;
  // List messages are tried first; only those that are not list messages reach the switch below.
  LRESULT r = ListMessage(hwnd, d, w->style, msg, wp, lp, true);
  if (r != -3) return r;
  switch (msg) {
    case CB_SHOWDROPDOWN:
      // Asking for the state it is already in sends nothing, so the parent sees CBN_DROPDOWN and
      // CBN_CLOSEUP only on real changes.
      if (d->dropped != (wp != 0)) {
        d->dropped = wp != 0;
        Notify(hwnd, d->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        Changed(hwnd);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return d->dropped;
    case CB_GETITEMHEIGHT: return 15;
    case CB_SETITEMHEIGHT: return 0;
    case CB_LIMITTEXT: return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_GETTEXT: {
      if (!lp || !wp) return 0;
      // The text of a combo box is its selected item, not the window text. The copy is cut to wp -
      // 1 characters plus the terminator, and the length returned is that of the cut copy.
      std::string s = d->selection >= 0 ? d->items[d->selection].first : "";
      lstrcpynA((char*)lp, s.c_str(), (int)wp);
      return lstrlenA((char*)lp);
    }
    case WM_GETTEXTLENGTH: return d->selection >= 0 ? (LRESULT)d->items[d->selection].first.size() : 0;
    case WM_KEYDOWN: {
      // The arrows step through the list as a user's choice.
      int n = (int)d->items.size();
      if (!n) return 0;
      int next = d->selection;
      // Both ends are clamped. With 3 items, Down from 2 stays at 2, and from no selection (-1)
      // either Down or Up gives 0.
      if (wp == VK_DOWN || wp == VK_RIGHT) next = std::min(n - 1, d->selection + 1);
      else if (wp == VK_UP || wp == VK_LEFT) next = std::max(0, d->selection - 1);
      else if (wp == VK_HOME) next = 0;
      else if (wp == VK_END) next = n - 1;
      else if (wp == VK_F4) {
        SendMessageA(hwnd, CB_SHOWDROPDOWN, !d->dropped, 0);
        return 0;
      }
      // At the end of the list the index does not move, so the parent gets no CBN_SELCHANGE for
      // that key.
      if (next != d->selection) PickComboItem(hwnd, next);
      return 0;
    }
    case WM_CHAR: {
      // A letter picks the next item that starts with it.
      char text[2] = {(char)wp, 0};
      if ((unsigned char)wp < 32) return 0;
      // The search starts after the selection, so repeating a letter cycles: with "Low", "Lower",
      // "High" and selection 0, "l" picks 1 and then 0 again.
      int at = FindItem(*d, d->selection, text, false);
      if (at != CB_ERR && at != d->selection) PickComboItem(hwnd, at);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: Changed(hwnd); return 0;
    case WM_PAINT: PaintControl(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlData* d = Data(hwnd, ControlKind::ListBox);
  auto w = FindWindowObject(hwnd);
  if (!d || !w) return 0;
  // The mapped number lets list boxes share ListMessage; wp and lp pass through unchanged because
  // both message sets lay them out alike.
  if (UINT cb = ListBoxToCombo(msg)) {
    LRESULT r = ListMessage(hwnd, d, w->style, cb, wp, lp, false);
    return r == -3 ? 0 : r;
  }
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (msg == WM_PAINT) {
    PaintControl(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Data(hwnd, ControlKind::Edit);
  auto w = FindWindowObject(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR:
      if (w->style & ES_READONLY) return 0;
      // Backspace arrives as character 8 and removes the last byte; typed characters go at the
      // end, as no caret position is kept. Other control characters are ignored without notifying.
      if (wp == 8) {
        if (!w->text.empty()) w->text.pop_back();
      } else if ((unsigned char)wp >= 32) {
        w->text += (char)wp;
      } else {
        return 0;
      }
      Changed(hwnd);
      Notify(hwnd, 0x0300 /* EN_CHANGE */);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      Changed(hwnd);
      return r;
    }
    case WM_PAINT: PaintControl(hwnd); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

// One flag for all windows, read by ButtonProc during WM_SETFOCUS. It has to be on while a
// keyboard focus move is delivered and off otherwise, or any focus change would check an auto
// radio button.
static bool keyboardFocusMove = false;
bool KeyboardFocusMove() { return keyboardFocusMove; }
void SetKeyboardFocusMove(bool on) { keyboardFocusMove = on; }

UINT ButtonType(const Window& w) { return w.style & BS_TYPEMASK; }
// The class is tested first because the same low style bits mean other things in other classes.
bool IsAutoRadio(const Window& w) { return w.cls && strcasecmp(w.cls->name.c_str(), "BUTTON") == 0 && ButtonType(w) == BS_AUTORADIOBUTTON; }

// Carries out a click from the space bar, BM_CLICK or a keyboard move onto a radio button. A
// disabled control neither changes nor notifies. Auto types update their check through
// BM_SETCHECK, so the rules there apply; the remaining types only notify and leave any change to
// the parent.
void ClickControl(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w || (w->style & WS_DISABLED)) return;
  UINT type = ButtonType(*w);
  if (type == BS_AUTOCHECKBOX) {
    SendMessageA(hwnd, BM_SETCHECK, w->control && w->control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTO3STATE) {
    UINT c = w->control ? w->control->check : 0;
    // Steps through unchecked, checked and indeterminate: 0, 1, 2 and back to 0.
    SendMessageA(hwnd, BM_SETCHECK, (c + 1) % 3, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    // Uncheck the other auto radio buttons of the group.
    HWND dialog = w->parent;
    HWND item = hwnd;
    // The body runs before the test, so the clicked button is checked first, even when it is alone
    // in its group. The walk ends when it comes back to that button or finds no next item.
    do {
      auto other = FindWindowObject(item);
      if (other && IsAutoRadio(*other)) SendMessageA(item, BM_SETCHECK, item == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
      item = GetNextDlgGroupItem(dialog, item, FALSE);
    } while (item && item != hwnd);
  }
  // Sent last, so the parent's handler already sees the new check state of the whole group.
  Notify(hwnd, BN_CLICKED);
}

// Makes a choice on the user's behalf, so unlike CB_SETCURSEL it sends CBN_SELCHANGE. It returns
// false, with nothing changed, for a window that is not a combo box or an index outside the list.
// It does not compare with the current selection; callers that want no repeat notification must do
// so.
bool PickComboItem(HWND combo, int index) {
  auto w = FindWindowObject(combo);
  if (!w || !w->control || w->control->kind != ControlKind::ComboBox) return false;
  if (index < 0 || index >= (int)w->control->items.size()) return false;
  w->control->selection = index;
  Changed(combo);
  Notify(combo, CBN_SELCHANGE);
  return true;
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcA(hwnd, msg, wp, lp); }

void EnsureControlClasses() {
  static std::once_flag once;
  // Further calls do nothing, so each entry point that needs the classes can call this.
  std::call_once(once, [] {
    struct {
      const char* name;
      WNDPROC proc;
    } classes[] = {{"BUTTON", ButtonProc},   {"STATIC", StaticProc}, {"COMBOBOX", ComboProc},
                   {"LISTBOX", ListBoxProc}, {"EDIT", EditProc},     {"#32770", DialogClassProc}};
    for (auto& c : classes) {
      WNDCLASSEXA wc = {};
      wc.cbSize = sizeof wc;
      wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
      wc.lpfnWndProc = c.proc;
      wc.lpszClassName = c.name;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      // Only dialogs get a background brush; the controls draw their own background in
      // PaintControl.
      wc.hbrBackground = strcmp(c.name, "#32770") == 0 ? GetSysColorBrush(COLOR_BTNFACE) : nullptr;
      RegisterClassRecord(wc, true);
    }
  });
}

}  // namespace winlin::user

extern "C" {

// The common controls the layer has are the built-in ones; initialising
// them registers their classes.
void WINAPI InitCommonControls(void) { winlin::user::EnsureControlClasses(); }

// The size must match exactly. The class flags in the structure are not read: any valid call
// registers all the built-in classes.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  winlin::user::EnsureControlClasses();
  return TRUE;
}

}  // extern "C"
