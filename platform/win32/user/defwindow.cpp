// The default handling of window messages.
#include <algorithm>
#include <cstring>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/controls.h"
#include "win32/user/cursor.h"
#include "win32/user/ime.h"
#include "win32/user/input.h"
#include "win32/user/menu.h"
#include "win32/user/window.h"

namespace winlin::user {
// Gives the default answer to messages that a window's procedure passes on. DefWindowProcA finds
// the window, offers the message to DefaultTextMessage and then picks an answer by message. Many
// answers are further messages: Alt+F4 posts SC_CLOSE to the top-level window, SysCommand turns
// that into WM_CLOSE, and the default for WM_CLOSE destroys the window. Children hand cursor,
// wheel, activation and context menu messages to their parent first or instead.
void SendSizeAndMove(HWND hwnd, const WINDOWPOS& pos);

void SetWindowTextUtf8(Window& w, const std::string& text) {
  w.text = text;
  // The text is stored before the backend is told, as it gets the window itself. A child that is
  // not a control has no backend call and is only repainted.
  if (!(w.style & WS_CHILD)) CurrentBackend().WindowChanged(w);
  else if (w.control) CurrentBackend().ControlChanged(w);
  InvalidateRect(w.hwnd(), nullptr, TRUE);
}

namespace {

LRESULT HitTest(Window& w, POINT screen) {
  RECT wr;
  GetWindowRect(w.hwnd(), &wr);
  if (!PtInRect(&wr, screen)) return HTNOWHERE;
  POINT origin = ClientOrigin(w);
  RECT client = {origin.x, origin.y, origin.x + w.ClientWidth(), origin.y + w.ClientHeight()};
  if (PtInRect(&client, screen)) return HTCLIENT;
  // A child's frame is plain border here; the caption, menu and sizing zones below are for
  // top-level windows.
  if (w.style & WS_CHILD) return HTBORDER;
  RECT in = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
  int x = screen.x - wr.left, y = screen.y - wr.top;
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  bool left = x < in.left, right = x >= width - in.right;
  // The top uses the left inset as the frame's thickness, so the caption strip does not count as
  // top border.
  bool top = y < in.left, bottom = y >= height - in.bottom;
  if (w.style & WS_THICKFRAME) {
    // Corners come first, because a point in a corner also passes the tests for single edges.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  } else if (left || right || top || bottom) {
    return HTBORDER;
  }
  // WS_CAPTION is two bits, and a window with only one of them has no caption. With a left inset
  // of 4 the caption ends at 27: y = 26 is caption, y = 27 is menu or border.
  int captionBottom = in.left + (((w.style & WS_CAPTION) == WS_CAPTION) ? 23 : 0);
  if (y < captionBottom) {
    // The close button is the last 46 pixels before the right frame, and it is tested before the
    // system menu and the rest of the caption.
    if (x >= width - in.right - 46) return HTCLOSE;
    if (x < in.left + 20 && (w.style & WS_SYSMENU)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (w.menu) return HTMENU;
  return HTBORDER;
}

// Alt plus a letter: the menu bar's pop-up whose mnemonic it is opens.
bool MenuHasMnemonic(HMENU menu, char key) {
  // A null menu ends the loop at once, so it has no mnemonics.
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char text[256];
    if (GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION) <= 0) continue;
    const char* amp = strchr(text, '&');
    // Case does not matter: &File answers to both f and F.
    if (amp && amp[1] && tolower((unsigned char)amp[1]) == tolower((unsigned char)key)) return true;
  }
  return false;
}

LRESULT SysCommand(HWND hwnd, Window& w, WPARAM command, LPARAM lParam) {
  // The low four bits of a system command are for the system's own use, so they are cleared first:
  // 0xF012 is handled as SC_MOVE, 0xF010.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      if (w.cls && (w.cls->style & CS_NOCLOSE)) return 0;
      // Sent rather than destroying the window here, so the program's own procedure can refuse or
      // ask the user.
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE:
    case SC_SIZE:
      // The keyboard move or size loop: nothing moves until the user acts,
      // which the desktop does with its own drags; the loop is bracketed.
      SizeMoveLoop(hwnd, true);
      SizeMoveLoop(hwnd, false);
      return 0;
    case SC_KEYMENU: {
      HMENU menu = GetMenu(hwnd);
      if (!menu) return 0;
      char key = (char)lParam;
      // A letter that matches no pop-up does nothing; key 0, from Alt or F10 alone, goes on to the
      // menu bar itself.
      if (key && !MenuHasMnemonic(menu, key)) return 0;
      if (CurrentBackend().OpenMenu(hwnd, key)) return 0;
      // Reached when the backend opened no menu: the loop is entered and left at once, in that
      // order.
      MenuLoop(hwnd, true);
      MenuLoop(hwnd, false);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace
}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowObject(hwnd);
  if (!w) return 0;
  LRESULT text;
  // Runs before the switch, so a message it takes never reaches the cases below.
  if (DefaultTextMessage(hwnd, message, wParam, lParam, &text)) return text;
  switch (message) {
    case WM_NCCREATE: {
      // The text was set from the title when the window was made.
      return TRUE;
    }
    case WM_NCCALCSIZE: return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT:
      SetWindowTextUtf8(*w, lParam ? (const char*)lParam : "");
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // The buffer size is capped because lstrcpynA takes an int. The copy always ends in a null,
      // and the length returned leaves that null out.
      lstrcpynA((char*)lParam, w->text.c_str(), (int)std::min<WPARAM>(wParam, 0x7FFFFFFF));
      return lstrlenA((char*)lParam);
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_SETFONT: w->font = (HFONT)wParam; return 0;
    case WM_GETFONT: return (LRESULT)w->font;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the window as painted even though nothing is drawn; without it WM_PAINT
      // would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->background : nullptr;
      // 0 says that the background was not erased, which leaves it to the program's painting.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect((HDC)wParam, &r, brush);
      return 1;
    }
    case WM_WINDOWPOSCHANGED: SendSizeAndMove(hwnd, *(WINDOWPOS*)lParam); return 0;
    case WM_NCHITTEST:
      // The casts to short keep the sign, since a screen left of or above the primary one has
      // negative coordinates.
      return HitTest(*w, {(short)LOWORD(lParam), (short)HIWORD(lParam)});
    case WM_SETCURSOR: {
      // Children ask their parent first; the client area shows the class cursor.
      if ((w->style & WS_CHILD) && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(w->cls ? w->cls->cursor : nullptr);
        return TRUE;
      }
      // HTERROR is negative while the low word is unsigned, so it is cast to WORD for the
      // comparison to work.
      if (LOWORD(lParam) != (WORD)HTERROR) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      // A child lets its parent decide first.
      if ((w->style & WS_CHILD) && w->parent)
        if (LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The wheel a child does not take goes on to its parent.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, message, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      // The click arrives in client coordinates, but WM_CONTEXTMENU carries screen coordinates.
      ClientToScreen(hwnd, &p);
      SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM((short)p.x, (short)p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
      if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, message, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      // The focus moves here only if its present window is hidden or belongs to another top-level
      // window; a focus already set inside this one is kept.
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_CHILD) && !IsWindowVisible(FocusWindow()))
        SetFocusTo(hwnd);
      else if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_CHILD) && TopLevelOf(FocusWindow()) != hwnd)
        SetFocusTo(hwnd);
      return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_SYSCOMMAND: return SysCommand(hwnd, *w, wParam, lParam);
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held down.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = TopLevelOf(hwnd);
        // Posted rather than sent, so handling of the key ends before the window starts to close.
        PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      // Alt (or F10) released with no other key since: the menu bar's loop.
      if ((wParam == VK_MENU && AltPressedAlone()) || wParam == VK_F10)
        SendMessageA(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam != VK_RETURN && wParam != VK_ESCAPE && (lParam & (1 << 29))) {
        HWND top = TopLevelOf(hwnd);
        // The typed letter travels in lParam, where SysCommand reads it as the mnemonic.
        SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
      }
      return 0;
    case WM_GETMINMAXINFO: return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION: return TRUE;
    case WM_POWERBROADCAST: return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_GETICON: {
      // The window's own icon where one was set, else its class's.
      HICON own = wParam == ICON_BIG ? w->icon : w->smallIcon;
      if (own) return (LRESULT)own;
      return (LRESULT)(w->cls ? (wParam == ICON_BIG ? w->cls->icon : w->cls->smallIcon) : nullptr);
    }
    case WM_SETICON: {
      // A reference, so the assignment below changes the window's own field after the old icon has
      // been saved for the caller.
      HICON& slot = wParam == ICON_BIG ? w->icon : w->smallIcon;
      HICON old = slot;
      slot = (HICON)lParam;
      if (!(w->style & WS_CHILD)) CurrentBackend().WindowChanged(*w);
      return (LRESULT)old;
    }
    default:
      // Edit and list boxes get the window colour, the other controls and dialogs the button face.
      // These are system brushes, which the caller does not delete.
      if (IsCtlColorMessage(message))
        return (LRESULT)GetSysColorBrush(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                                    : COLOR_BTNFACE);
      return 0;
  }
}
