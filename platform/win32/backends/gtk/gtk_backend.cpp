// The gtk backend: top-level windows on X11 or Wayland whose client area
// shows the window's surface, a native menu bar, native message boxes and
// dialogs, keys and focus, fullscreen for popup windows, the minimum
// tracking size and the cursor. GTK is initialised only when this backend
// is chosen.
#include "win32/backends/gtk/gtk_backend.h"

#include <gdk/gdkkeysyms.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "win32/kernel/codepage.h"
#include "win32/kernel/log.h"
#include "win32/user/controls.h"
#include "win32/user/cursor.h"
#include "win32/user/input.h"
#include "win32/user/menu.h"

namespace winlin::user::gtk {

// One record for each live native window, built on first use. WindowCreated adds the entry and
// WindowDestroyed erases it before it deletes the record, so a pointer found here stays valid
// until then. GTK signal handlers get the record itself as their data, while work queued for later
// carries the handle and looks it up again. There is no lock: ClientUpdated, which may run on
// another thread, leaves the lookup to the GTK thread.
std::map<HWND, NativeWindow*>& NativeWindows() {
  static std::map<HWND, NativeWindow*> windows;
  return windows;
}

// Null for a handle with no record, for example a window destroyed while its redraw was still
// queued, so callers test the result. It uses find rather than operator[], which would insert null
// records that CursorChanged would then dereference.
NativeWindow* Native(HWND hwnd) {
  auto it = NativeWindows().find(hwnd);
  return it == NativeWindows().end() ? nullptr : it->second;
}

// Turns a Win32 label into a GTK mnemonic label and splits off the text after the tab.
// "&Save_As\tCtrl+S" gives "_Save__As" with "Ctrl+S" in shortcut, and "A && B" gives "A & B".
// shortcut may be null, and is set to empty when there is no tab.
std::string Mnemonic(const std::string& text, std::string* shortcut) {
  std::string out;
  size_t tab = text.find('\t');
  // Without a tab, tab is npos and substr takes the whole text.
  std::string body = text.substr(0, tab);
  if (shortcut) *shortcut = tab == std::string::npos ? "" : text.substr(tab + 1);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '&') {
      if (i + 1 < body.size() && body[i + 1] == '&') {
        out += '&';
        // Skips the second ampersand of the pair, which would otherwise be read as a mnemonic mark
        // of its own.
        ++i;
      } else {
        out += '_';
      }
    } else if (body[i] == '_') {
      // GTK takes a single underscore as the mnemonic mark, so a literal one has to be doubled.
      out += "__";
    } else {
      out += body[i];
    }
  }
  return out;
}

namespace {

// The input method's signals: text committed, composition begun and ended.
void OnImCommit(GtkIMContext*, const char* text, gpointer data) {
  auto* n = (NativeWindow*)data;
  if (n->filtering) {
    n->committed += text;
    return;
  }
  // Text that comes on its own (an input method that answers later).
  std::u32string chars;
  DecodeBytes(CP_UTF8, text, strlen(text), false, &chars);
  CommitText(chars);
}
void OnImPreeditStart(GtkIMContext*, gpointer data) { ((NativeWindow*)data)->composing = true; }
void OnImPreeditEnd(GtkIMContext*, gpointer data) { ((NativeWindow*)data)->composing = false; }

// Offers a key to the input method. A press it takes while composing
// (or that starts a composition, or commits other text than the key's own
// character) is the input method's: VK_PROCESSKEY and what it commits go
// to the program, as on the platform. A plain key it only echoes goes on
// as the key itself.
bool FilteredByInputMethod(NativeWindow* n, GdkEventKey* event, const KeyStroke& key, bool down) {
  bool wasComposing = n->composing;
  n->filtering = true;
  n->committed.clear();
  bool taken = gtk_im_context_filter_keypress(n->im, event);
  n->filtering = false;
  std::u32string chars;
  DecodeBytes(CP_UTF8, n->committed.data(), n->committed.size(), false, &chars);
  // The input method sees releases too (some end a composition on the
  // release of a modifier); the release itself still reaches the program.
  if (!down) {
    if (!chars.empty()) CommitText(chars);
    return false;
  }
  if (!taken) return false;
  std::string own;
  if (key.hasCharacter) {
    WCHAR wide[2] = {(WCHAR)key.character, 0};
    own = WideToUtf8(wide);
  }
  if (!wasComposing && !n->composing && (n->committed.empty() || n->committed == own)) return false;
  ImeKeyEvent(key);
  if (!chars.empty()) CommitText(chars);
  return true;
}

// A key through the core: its state changes and its message is posted; the
// generic modifier follows the left or right one.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* n = (NativeWindow*)data;
  if (event->type == GDK_KEY_PRESS && n->menuKeyReplayed && n->lastKeyPress &&
      n->lastKeyPress->key.keyval == event->keyval && n->lastKeyPress->key.time == event->time) {
    n->menuKeyReplayed = false;
    return FALSE;  // GTK's own handling opens the menu
  }
  if (event->type == GDK_KEY_PRESS) {
    if (n->lastKeyPress) gdk_event_free(n->lastKeyPress);
    n->lastKeyPress = gdk_event_copy((GdkEvent*)event);
  }
  KeyStroke key;
  if (!TranslateKey(event, &key)) return FALSE;
  UINT vk = key.virtualKey;
  bool down = event->type == GDK_KEY_PRESS;
  if (n->dialog) {
    // Native dialogs move the focus and press buttons themselves; Esc and
    // Enter keep their dialog meaning.
    if (down && (vk == VK_ESCAPE || vk == VK_RETURN)) {
      if (vk == VK_RETURN) {
        GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(n->window));
        if (w && GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w)) return FALSE;
      }
      int id = vk == VK_ESCAPE ? IDCANCEL : LOWORD(SendMessageA(n->hwnd, DM_GETDEFID, 0, 0));
      SendMessageA(n->hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(n->hwnd, id));
      return TRUE;
    }
    return FALSE;
  }
  if (n->im && !key.dead && FilteredByInputMethod(n, event, key, down)) return TRUE;
  KeyEvent(key, down);
  return TRUE;
}

// The client surface onto a cairo context whose origin is the client
// area's top-left corner.
bool PaintClient(const NativeWindow& n, cairo_t* cr) {
  auto w = FindWindowObject(n.hwnd);
  // A window without a surface, or with an empty one, paints nothing and reports false.
  if (!w || !w->surface) return false;
  // The cairo image below wraps the surface's pixels without copying them, so the lock is held
  // until cairo_paint has read them; otherwise another thread could resize or redraw the buffer
  // halfway. The row length is width * 4 because each pixel is one 32-bit word.
  std::lock_guard<std::mutex> lock(w->surface->mutex);
  int width = w->surface->width, height = w->surface->height;
  if (width <= 0 || height <= 0) return false;
  // The surface's 0x00RRGGBB words are cairo's RGB24 pixels.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      (unsigned char*)w->surface->pixels.data(), CAIRO_FORMAT_RGB24, width, height, width * 4);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  return true;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* n = (NativeWindow*)data;
  n->redrawQueued = false;
  // TRUE ends the draw signal here; FALSE, when there was nothing to paint, lets GTK carry on with
  // it.
  return PaintClient(*n, cr);
}

gboolean OnMapped(GtkWidget*, GdkEvent* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  n->onScreen = e->type == GDK_MAP;
  n->mappedOnce |= n->onScreen;
  // On screen for the first time (and its first picture shown): from now
  // on it is repainted while the program is busy.
  if (n->onScreen && !n->paintedWhileBusy) {
    n->paintedWhileBusy = true;
    PaintWhileBusy(*n);
  }
  return FALSE;
}

// Takes the desktop's events off GDK's queue until the window is mapped
// (at most `milliseconds`), then puts them back in order for the main loop:
// nothing is dispatched, so no window procedure runs meanwhile.
void WaitUntilMapped(NativeWindow& n, int milliseconds) {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* top = gtk_widget_get_window(n.window);
  if (!display || !top) return;
  gdk_display_flush(display);
  std::vector<GdkEvent*> held;
  // The monotonic clock counts microseconds: 1000 milliseconds become 1,000,000.
  gint64 deadline = g_get_monotonic_time() + (gint64)milliseconds * 1000;
  while (!n.onScreen && g_get_monotonic_time() < deadline) {
    GdkEvent* e = gdk_display_get_event(display);
    // An empty queue is polled again after 2 ms instead of spinning.
    if (!e) {
      g_usleep(2000);
      continue;
    }
    // The flags are set here directly, because OnMapped will not run until the main loop
    // dispatches the event later.
    if (e->type == GDK_MAP && e->any.window == top) n.onScreen = n.mappedOnce = true;
    held.push_back(e);
  }
  // Events go back only after the wait has ended, as the loop above would otherwise fetch them
  // again. gdk_display_put_event queues a copy, so each held event is still freed here.
  for (GdkEvent* e : held) {
    gdk_display_put_event(display, e);
    gdk_event_free(e);
  }
}

// The end of a burst of size or move changes that the desktop made.
gboolean OnSettled(gpointer data) {
  auto* n = (NativeWindow*)data;
  // Returning G_SOURCE_REMOVE drops this source, so its id is forgotten first; DesktopChange and
  // WindowDestroyed would otherwise try to remove a source that is gone.
  n->settleTimer = 0;
  if (n->inSizeMove) {
    // Cleared before the call, so that a change arriving during SizeMoveLoop starts a new burst.
    n->inSizeMove = false;
    SizeMoveLoop(n->hwnd, false);
  }
  return G_SOURCE_REMOVE;
}

// Brackets a run of desktop changes as one size or move loop. The first change starts the loop,
// and each change restarts the 300 ms timer whose expiry ends it: changes at 0, 100 and 250 ms end
// the loop at about 550 ms.
void DesktopChange(NativeWindow* n) {
  if (!n->inSizeMove) {
    n->inSizeMove = true;
    SizeMoveLoop(n->hwnd, true);
  }
  if (n->settleTimer) g_source_remove(n->settleTimer);
  n->settleTimer = g_timeout_add(300, OnSettled, n);
}

// The client area's size on screen made the window's, where it is not
// the echo of the program's own.
void TakeAreaSize(NativeWindow* n, int width, int height) {
  auto w = FindWindowObject(n->hwnd);
  if (!w || w->minimized) return;
  if (width == w->ClientWidth() && height == w->ClientHeight()) return;
  if (width == n->expectWidth && height == n->expectHeight) return;
  bool user = !w->maximized && !n->fullscreen;
  if (user) DesktopChange(n);
  RECT in = FrameInsets(w->style, w->exStyle, w->menu != nullptr);
  PlaceWindow(n->hwnd, nullptr, w->rect.left, w->rect.top, width + in.left + in.right, height + in.top + in.bottom,
              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE, true);
}

void StopLeavingFullscreen(NativeWindow& n) {
  n.leavingFullscreen = false;
  if (n.leaveTimer) g_source_remove(n.leaveTimer);
  n.leaveTimer = 0;
}

// A window manager that never brings the window to the program's size
// (or never says it left fullscreen) holds the window's size for a short
// while only; then the size on screen is the window's.
gboolean LeavingFullscreenTimedOut(gpointer hwnd) {
  NativeWindow* n = Native((HWND)hwnd);
  if (!n) return G_SOURCE_REMOVE;
  n->leaveTimer = 0;
  StopLeavingFullscreen(*n);
  if (!n->area) return G_SOURCE_REMOVE;
  GtkAllocation a;
  gtk_widget_get_allocation(n->area, &a);
  TakeAreaSize(n, a.width, a.height);
  return G_SOURCE_REMOVE;
}

// The wait is counted from when the program takes desktop events again: a
// program leaves fullscreen and then resets its device for seconds.
gboolean StartLeavingFullscreenWait(gpointer hwnd) {
  if (NativeWindow* n = Native((HWND)hwnd)) n->leaveTimer = g_timeout_add(1500, LeavingFullscreenTimedOut, hwnd);
  return G_SOURCE_REMOVE;
}

void OnAreaAllocate(GtkWidget*, GdkRectangle* a, gpointer data) {
  auto* n = (NativeWindow*)data;
  auto w = FindWindowObject(n->hwnd);
  if (!w || w->minimized) return;
  if (n->paintedWhileBusy) PaintWhileBusy(*n);  // the client area may have moved (a menu bar)
  if (n->maximizing) return;  // the maximized size is taken when it settles
  if (n->leavingFullscreen) {
    // Leaving fullscreen, the window manager passes the window through
    // sizes of its own (the one it kept from before, frame and all) on its
    // way to the program's; none of them is the program's, the program's
    // own ends the way out.
    if (a->width != n->expectWidth || a->height != n->expectHeight) return;
    StopLeavingFullscreen(*n);
  }
  TakeAreaSize(n, a->width, a->height);
}

// Whether a window manager runs (it draws frames and acts on requests to
// go fullscreen; a bare X server does neither).
bool WindowManagerRuns() {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gdk_screen_get_default();
  if (screen && GDK_IS_X11_SCREEN(screen))
    return g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "unknown") != 0;
#endif
  return true;
}

// Where the window is on the desktop, frame included: the window rectangle
// of the program is the frame's, as gtk_window_move places it.
void FramePosition(GtkWidget* window, int fallbackX, int fallbackY, int* x, int* y) {
  *x = fallbackX;
  *y = fallbackY;
  if (GdkWindow* gw = gtk_widget_get_window(window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    *x = frame.x;
    *y = frame.y;
  }
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  auto w = FindWindowObject(n->hwnd);
  if (!w || w->minimized || n->dialog) return FALSE;
  // Leaving fullscreen, the window manager puts the window back where it
  // was; the positions it passes through on the way are not the user's.
  if (n->leavingFullscreen) return FALSE;
  int x, y;
  FramePosition(n->window, e->x, e->y, &x, &y);
  if (n->lastX == INT32_MIN) {
    n->lastX = x;
    n->lastY = y;
    return FALSE;
  }
  if (x == n->lastX && y == n->lastY) return FALSE;
  n->lastX = x;
  n->lastY = y;
  if (x == w->rect.left && y == w->rect.top) return FALSE;
  if (!w->maximized && !n->fullscreen) DesktopChange(n);
  PlaceWindow(n->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, true);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* n = (NativeWindow*)data;
  // A normal window gets the close as a system command, so the program can handle SC_CLOSE before
  // any WM_CLOSE; a dialog gets WM_CLOSE directly.
  if (n->dialog) SendMessageA(n->hwnd, WM_CLOSE, 0, 0);
  else SendMessageA(n->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;  // the window goes when the program destroys it
}

gboolean FinishMaximize(gpointer data) {
  NativeWindow* n = Native((HWND)data);
  if (!n) return G_SOURCE_REMOVE;
  n->maximizing = false;
  auto w = FindWindowObject(n->hwnd);
  GdkWindow* gw = gtk_widget_get_window(n->window);
  if (!w || w->minimized || w->maximized || !gw || !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED))
    return G_SOURCE_REMOVE;
  GtkAllocation a;
  gtk_widget_get_allocation(n->area, &a);
  RECT in = FrameInsets(w->style, w->exStyle, w->menu != nullptr);
  int x, y;
  FramePosition(n->window, w->rect.left, w->rect.top, &x, &y);
  RECT placed = {x, y, x + a.width + in.left + in.right, y + a.height + in.top + in.bottom};
  n->lastX = x;
  n->lastY = y;
  ApplyShow(n->hwnd, SW_MAXIMIZE, true, &placed);
  return G_SOURCE_REMOVE;
}

int MenuHeight(const NativeWindow& n);

gboolean OnState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  auto w = FindWindowObject(n->hwnd);
  if (!w || n->dialog) return FALSE;
  if (n->leavingFullscreen && (e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
      !(e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN)) {
    // Out of fullscreen: the window goes to the program's placement (the
    // way out ends when it has the program's size).
    n->lastX = w->rect.left;
    n->lastY = w->rect.top;
    gtk_window_move(GTK_WINDOW(n->window), w->rect.left, w->rect.top);
    n->expectWidth = std::max(1, w->ClientWidth());
    n->expectHeight = std::max(1, w->ClientHeight());
    gtk_window_resize(GTK_WINDOW(n->window), n->expectWidth, n->expectHeight + MenuHeight(*n));
  }
  bool iconified = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  bool maximized = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    if (iconified && !w->minimized) ApplyShow(n->hwnd, SW_MINIMIZE, true);
    else if (!iconified && w->minimized) ApplyShow(n->hwnd, maximized ? SW_MAXIMIZE : SW_RESTORE, true);
  } else if (e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    if (maximized && !w->maximized && !n->maximizing) {
      // The desktop gives the maximized window its size in allocations
      // that follow: the program is told once, of the size they settle at.
      n->maximizing = true;
      g_timeout_add(150, FinishMaximize, (gpointer)n->hwnd);
    } else if (!maximized && w->maximized) {
      ApplyShow(n->hwnd, SW_RESTORE, true);
    }
  }
  return FALSE;
}

gboolean OnFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  if (n->im) {
    if (e->in) gtk_im_context_focus_in(n->im);
    else gtk_im_context_focus_out(n->im);
  }
  if (e->in) {
    if (!n->dialog) SetActive(n->hwnd, true);
  } else {
    // Keys held when the focus leaves are released for the program.
    ReleaseAllKeys();
    if (!n->dialog && ActiveWindow() == n->hwnd) SetActive(nullptr, true);
  }
  return FALSE;
}

void OnMenuItem(GtkMenuItem*, gpointer data) {
  // data is the menu item, not the window record as in the other handlers; FillMenu stored both
  // the record and the command identifier on it.
  auto* n = (NativeWindow*)g_object_get_data(G_OBJECT(data), "winlin-native");
  UINT id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(data), "winlin-command"));
  if (n) MenuCommand(n->hwnd, id);
}

// The keys go to the menu while it is open: none is held for the program.
void OnMenuShown(GtkWidget*, gpointer data) {
  ReleaseAllKeys();
  // FillMenu connects these two handlers to every pop-up, nested ones included, so opening a
  // submenu adds its own true and false pair inside the outer one.
  MenuLoop(((NativeWindow*)data)->hwnd, true);
}
void OnMenuHidden(GtkWidget*, gpointer data) {
  ReleaseAllKeys();
  MenuLoop(((NativeWindow*)data)->hwnd, false);
}

// Whether a menu bar item's label ("_File") has `key` as its mnemonic.
bool HasMnemonic(GtkWidget* bar, char key) {
  bool found = false;
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  for (GList* i = items; i && !found; i = i->next) {
    GtkWidget* item = (GtkWidget*)i->data;
    // A greyed item does not count, so its letter will not make OpenMenu claim the key.
    if (!GTK_IS_MENU_ITEM(item) || !gtk_widget_is_sensitive(item)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    // Only the first real mnemonic counts, and a doubled underscore is skipped as a literal: in
    // "A__B_c" the scan passes "__" and compares 'c'. Testing c[1] as well ends the loop before a
    // trailing underscore would be read as a mark.
    for (const char* c = label; c && c[0] && c[1]; ++c) {
      if (c[0] != '_') continue;
      if (c[1] == '_') {
        ++c;
        continue;
      }
      found = tolower((unsigned char)c[1]) == tolower((unsigned char)key);
      break;
    }
  }
  // The list belongs to the caller, while the widgets in it still belong to the bar.
  g_list_free(items);
  return found;
}

// "F2", "ESC", "Ctrl+S" as GTK's accelerator for display beside the item.
void ShowShortcut(GtkWidget* item, const std::string& text) {
  if (text.empty()) return;
  std::string t;
  for (char c : text) t += (char)toupper((unsigned char)c);
  GdkModifierType mods = (GdkModifierType)0;
  // Strips one prefix and records its modifier. The calls run in the order Ctrl, Alt, Shift, which
  // is the order the text has to use: "CTRL+SHIFT+S" leaves "S" with both masks set.
  auto take = [&](const char* prefix, GdkModifierType m) {
    if (t.rfind(prefix, 0) == 0) {
      t = t.substr(strlen(prefix));
      mods = (GdkModifierType)(mods | m);
    }
  };
  take("CTRL+", GDK_CONTROL_MASK);
  take("ALT+", GDK_MOD1_MASK);
  take("SHIFT+", GDK_SHIFT_MASK);
  guint key = 0;
  // Text that matches no case leaves key at 0 and shows no shortcut. For "F5" the number gives
  // GDK_KEY_F1 + 5 - 1, which is GDK_KEY_F5.
  if (t == "ESC") key = GDK_KEY_Escape;
  else if (t == "ENTER") key = GDK_KEY_Return;
  else if (t == "DEL") key = GDK_KEY_Delete;
  else if (t.size() > 1 && t[0] == 'F') key = GDK_KEY_F1 + atoi(t.c_str() + 1) - 1;
  else if (t.size() == 1) key = gdk_unicode_to_keyval((guint32)tolower((unsigned char)t[0]));
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  // Only the label learns of the key. No accelerator group is involved, so pressing it does not
  // activate the item through GTK.
  if (key && GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
}

void FillMenu(NativeWindow* n, GtkWidget* shell, HMENU menu) {
  // Builds the items in order and calls itself for each pop-up, so the whole tree exists before it
  // is shown. Checks, greying and text are read once here; a later change appears when MenuChanged
  // rebuilds the bar.
  auto m = FindMenuObject(menu);
  if (!m) return;
  for (const MenuItem& item : m->items) {
    GtkWidget* w;
    if (item.flags & MF_SEPARATOR) {
      w = gtk_separator_menu_item_new();
    } else {
      std::string shortcut;
      std::string label = Mnemonic(item.text, &shortcut);
      w = (item.flags & MF_CHECKED) ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                    : gtk_menu_item_new_with_mnemonic(label.c_str());
      // Setting the check emits "activate" on the item. The signal is connected further down, so
      // building the menu does not send the item's command to the program.
      if (item.flags & MF_CHECKED) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), TRUE);
      ShowShortcut(w, shortcut);
      if (item.flags & (MF_GRAYED | MF_DISABLED)) gtk_widget_set_sensitive(w, FALSE);
      if (item.popup) {
        GtkWidget* sub = gtk_menu_new();
        FillMenu(n, sub, item.popup);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
        g_signal_connect(sub, "show", G_CALLBACK(OnMenuShown), n);
        g_signal_connect(sub, "hide", G_CALLBACK(OnMenuHidden), n);
      } else {
        // The item borrows the record. This holds because WindowDestroyed destroys the window, and
        // the menu with it, before it deletes the record.
        g_object_set_data(G_OBJECT(w), "winlin-native", n);
        g_object_set_data(G_OBJECT(w), "winlin-command", GUINT_TO_POINTER(item.id));
        g_signal_connect(w, "activate", G_CALLBACK(OnMenuItem), w);
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
  }
}

// The menu bar's height on screen: the layer's own when GTK's fits in it.
int MenuHeight(const NativeWindow& n) {
  // Without a bar the height is 0, so Apply can add the result unconditionally.
  if (!n.menuBar) return 0;
  int min = 0, natural = 0;
  gtk_widget_get_preferred_height(n.menuBar, &min, &natural);
  return std::max(MenuBarHeight(), natural);
}

gboolean QueueRedraw(gpointer data) {
  HWND hwnd = (HWND)data;
  // The window may have been destroyed between ClientUpdated and this idle call. Looking it up by
  // handle turns that case into a no-op, where a stored record pointer would dangle.
  if (NativeWindow* n = Native(hwnd)) {
    if (n->area) gtk_widget_queue_draw(n->area);
    else n->redrawQueued = false;
  }
  return G_SOURCE_REMOVE;
}

// An icon as a pixbuf of `size` pixels square (0: its own size).
GdkPixbuf* IconPixbuf(HICON icon, int size) {
  int w = 0, h = 0;
  POINT hot;
  std::vector<uint32_t> px;
  if (!icon || !CursorImage((HCURSOR)icon, &w, &h, &hot, &px) || w <= 0 || h <= 0) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[(size_t)y * w + x];
      guchar* o = out + (size_t)y * stride + x * 4;
      o[0] = (p >> 16) & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = p & 0xFF;
      o[3] = p >> 24;
    }
  if (size > 0 && (w != size || h != size)) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    pixbuf = scaled;
  }
  return pixbuf;
}

// The icons the desktop shows for a window: its own (WM_SETICON), else its
// class's; a dialog shows its owner's. A missing small one is the large one
// made small, and the other way round.
void WindowIcons(const Window& w, HICON* big, HICON* small) {
  auto source = FindWindowObject(w.owner && (w.dialog || (w.cls && w.cls->name == "#32770")) ? TopLevelOf(w.owner)
                                                                                               : w.hwnd());
  *big = *small = nullptr;
  if (!source) return;
  *big = source->icon ? source->icon : source->cls ? source->cls->icon : nullptr;
  *small = source->smallIcon ? source->smallIcon : source->cls ? source->cls->smallIcon : nullptr;
  if (!*small) *small = *big;
  if (!*big) *big = *small;
}

// The buttons and functions the desktop gives the frame follow the
// window's style: a dialog frame (no minimize or maximize box) has
// neither button, a frame without a sizing border cannot be sized.
void ApplyFrame(NativeWindow& n, const Window& w, bool popup) {
  if (popup) {
    n.frameKey = -1;
    return;
  }
  int functions = GDK_FUNC_MOVE, decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
  if (w.style & WS_SYSMENU) {
    functions |= GDK_FUNC_CLOSE;
    decorations |= GDK_DECOR_MENU;
  }
  if (w.style & WS_MINIMIZEBOX) {
    functions |= GDK_FUNC_MINIMIZE;
    decorations |= GDK_DECOR_MINIMIZE;
  }
  if (w.style & WS_MAXIMIZEBOX) {
    functions |= GDK_FUNC_MAXIMIZE;
    decorations |= GDK_DECOR_MAXIMIZE;
  }
  if ((w.style & WS_THICKFRAME) && !n.dialog) {
    functions |= GDK_FUNC_RESIZE;
    decorations |= GDK_DECOR_RESIZEH;
  }
  int key = functions << 8 | decorations;
  if (key == n.frameKey) return;
  // The hints go on the desktop's window once it exists (see OnRealized).
  GdkWindow* gdkWindow = gtk_widget_get_realized(n.window) ? gtk_widget_get_window(n.window) : nullptr;
  if (!gdkWindow) return;
  n.frameKey = key;
  gdk_window_set_functions(gdkWindow, (GdkWMFunction)functions);
  gdk_window_set_decorations(gdkWindow, (GdkWMDecoration)decorations);
}

void OnRealized(GtkWidget*, gpointer data) {
  auto* n = (NativeWindow*)data;
  if (n->im) gtk_im_context_set_client_window(n->im, gtk_widget_get_window(n->window));
  auto w = FindWindowObject(n->hwnd);
  if (w) ApplyFrame(*n, *w, (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION);
}

class GtkBackend : public Backend {
 public:
  const char* Name() const override { return "gtk"; }

  std::vector<DisplayDesc> Displays() override {
    std::vector<DisplayDesc> out;
    GdkDisplay* display = gdk_display_get_default();
    int count = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < count; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle g;
      gdk_monitor_get_geometry(m, &g);
      int scale = gdk_monitor_get_scale_factor(m);
      DisplayDesc d = {};
      // GDK reports geometry in scaled units, so it is multiplied back to device pixels: 1920 by
      // 1080 at scale 2 becomes 3840 by 2160.
      d.x = g.x * scale;
      d.y = g.y * scale;
      d.width = g.width * scale;
      d.height = g.height * scale;
      int mhz = gdk_monitor_get_refresh_rate(m);
      // The rate comes in millihertz and is rounded: 59940 gives 60. An unknown rate, reported as
      // 0, also becomes 60.
      d.refreshRate = mhz > 0 ? (mhz + 500) / 1000 : 60;
      const char* model = gdk_monitor_get_model(m);
      snprintf(d.name, sizeof d.name, "\\\\.\\DISPLAY%d", i + 1);
      (void)model;
      // The primary monitor is display 0.
      if (gdk_monitor_is_primary(m)) out.insert(out.begin(), d);
      else out.push_back(d);
    }
    // Names are written again because inserting the primary at the front shifts the others: if the
    // second monitor is primary, it becomes DISPLAY1 and the first becomes DISPLAY2.
    for (size_t i = 0; i < out.size(); ++i) snprintf(out[i].name, sizeof out[i].name, "\\\\.\\DISPLAY%d", (int)i + 1);
    return out;
  }

  void WindowCreated(Window& w) override {
    auto* n = new NativeWindow;
    n->hwnd = w.hwnd();
    n->dialog = w.dialog != nullptr || (w.cls && w.cls->name == "#32770");
    NativeWindows()[n->hwnd] = n;
    w.native = n;
    n->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(n->window), w.text.c_str());
    n->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(n->window), n->box);
    if (n->dialog) {
      n->fixed = gtk_fixed_new();
      gtk_box_pack_start(GTK_BOX(n->box), n->fixed, TRUE, TRUE, 0);
      gtk_widget_set_size_request(n->fixed, w.ClientWidth(), w.ClientHeight());
      gtk_window_set_resizable(GTK_WINDOW(n->window), FALSE);
      gtk_window_set_type_hint(GTK_WINDOW(n->window), GDK_WINDOW_TYPE_HINT_DIALOG);
    } else {
      n->area = gtk_drawing_area_new();
      gtk_widget_set_can_focus(n->area, TRUE);
      gtk_widget_add_events(n->area, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
      ConnectPointer(*n);
      gtk_box_pack_end(GTK_BOX(n->box), n->area, TRUE, TRUE, 0);
      g_signal_connect(n->area, "draw", G_CALLBACK(OnDraw), n);
      g_signal_connect(n->window, "map-event", G_CALLBACK(OnMapped), n);
      g_signal_connect(n->window, "unmap-event", G_CALLBACK(OnMapped), n);
      g_signal_connect(n->area, "size-allocate", G_CALLBACK(OnAreaAllocate), n);
      gtk_window_set_default_size(GTK_WINDOW(n->window), std::max(1, w.ClientWidth()),
                                  std::max(1, w.ClientHeight()) + (w.menu ? MenuBarHeight() : 0));
    }
    if (w.owner)
      if (NativeWindow* o = Native(w.owner)) gtk_window_set_transient_for(GTK_WINDOW(n->window), GTK_WINDOW(o->window));
    gtk_widget_add_events(n->window, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK |
                                         GDK_STRUCTURE_MASK);
    g_signal_connect(n->window, "key-press-event", G_CALLBACK(OnKey), n);
    g_signal_connect(n->window, "key-release-event", G_CALLBACK(OnKey), n);
    if (!n->dialog) {
      n->im = gtk_im_multicontext_new();
      g_signal_connect(n->im, "commit", G_CALLBACK(OnImCommit), n);
      g_signal_connect(n->im, "preedit-start", G_CALLBACK(OnImPreeditStart), n);
      g_signal_connect(n->im, "preedit-end", G_CALLBACK(OnImPreeditEnd), n);
    }
    g_signal_connect(n->window, "delete-event", G_CALLBACK(OnDelete), n);
    g_signal_connect(n->window, "window-state-event", G_CALLBACK(OnState), n);
    g_signal_connect(n->window, "focus-in-event", G_CALLBACK(OnFocus), n);
    g_signal_connect(n->window, "focus-out-event", G_CALLBACK(OnFocus), n);
    g_signal_connect(n->window, "configure-event", G_CALLBACK(OnConfigure), n);
    g_signal_connect_after(n->window, "realize", G_CALLBACK(OnRealized), n);
    gtk_widget_show_all(n->box);
    MenuChanged(w);
    Apply(*n, w);
  }

  void WindowChanged(Window& w) override {
    if (NativeWindow* n = Native(w.hwnd())) Apply(*n, w);
  }

  void MenuChanged(Window& w) override {
    NativeWindow* n = Native(w.hwnd());
    if (!n || n->dialog) return;
    // The bar is rebuilt from scratch rather than updated, so no item keeps an old command or
    // state.
    if (n->menuBar) {
      gtk_widget_destroy(n->menuBar);
      n->menuBar = nullptr;
    }
    if (w.menu && IsMenu(w.menu)) {
      n->menuBar = gtk_menu_bar_new();
      FillMenu(n, n->menuBar, w.menu);
      gtk_box_pack_start(GTK_BOX(n->box), n->menuBar, FALSE, FALSE, 0);
      gtk_widget_show_all(n->menuBar);
      // The new bar changes the height needed for the same client area, so the size is applied
      // again.
      Apply(*n, w);
    }
  }

  void WindowDestroyed(Window& w) override {
    NativeWindow* n = Native(w.hwnd());
    if (!n) return;
    if (n->settleTimer) g_source_remove(n->settleTimer);
    StopLeavingFullscreen(*n);
    if (n->lastKeyPress) gdk_event_free(n->lastKeyPress);
    if (n->im) {
      gtk_im_context_set_client_window(n->im, nullptr);
      g_object_unref(n->im);
    }
    StopPaintingWhileBusy(*n);
    NativeWindows().erase(w.hwnd());
    w.native = nullptr;
    gtk_widget_destroy(n->window);
    delete n;
  }

  void ClientUpdated(HWND hwnd) override {
    // Any thread: the redraw is done by the GTK thread.
    g_idle_add(QueueRedraw, (gpointer)hwnd);
  }

  void ShowClientNow(HWND hwnd) override {
    NativeWindow* n = Native(hwnd);
    // Paints at once, without waiting for the main loop as ClientUpdated does. Dialogs have no
    // area and hidden windows have nothing to show, so both return here.
    if (!n || !n->area || !gtk_widget_get_visible(n->window)) return;
    // A window shown a moment ago is not on screen until the desktop maps
    // it; what is drawn before that is lost. One that was mapped and is not
    // now (minimized) shows its surface when it comes back.
    if (!n->onScreen && !n->mappedOnce) WaitUntilMapped(*n, 1000);
    GdkWindow* gw = gtk_widget_get_window(n->area);
    // Still not mapped after the wait, or minimized: give up, and let the next draw signal show
    // the surface.
    if (!n->onScreen || !gw) return;
    // The drawing area has its own GDK window, so the context's origin is the client corner that
    // PaintClient expects.
    cairo_rectangle_int_t all = {0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw)};
    cairo_region_t* region = cairo_region_create_rectangle(&all);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(gw, region);
    PaintClient(*n, gdk_drawing_context_get_cairo_context(context));
    gdk_window_end_draw_frame(gw, context);
    cairo_region_destroy(region);
    // Sends the frame to the display server now, as the main loop may not run again for a while.
    gdk_display_flush(gdk_window_get_display(gw));
  }

  void ControlChanged(Window& control) override {
    if (NativeWindow* n = Native(TopLevelOf(control.hwnd())))
      if (n->dialog) UpdateControl(*n, control);
  }

  bool OpenMenu(HWND hwnd, char key) override {
    NativeWindow* n = Native(hwnd);
    // Opens a pop-up only for a real key press that GTK can replay. On false nothing was opened
    // and no state was changed.
    if (!key || !n || !n->menuBar || !gtk_widget_get_visible(n->menuBar) || !n->lastKeyPress) return false;
    if (!(n->lastKeyPress->key.state & GDK_MOD1_MASK) || !HasMnemonic(n->menuBar, key)) return false;
    // The message may be handled after further keys were pressed. The stored press must still be
    // the key asked for, or replaying it would open a different menu.
    if (tolower((int)gdk_keyval_to_unicode(n->lastKeyPress->key.keyval)) != tolower((unsigned char)key)) return false;
    // The key press goes back to GTK, whose mnemonic handling opens the
    // pop-up in keyboard mode with that press as its trigger.
    n->menuKeyReplayed = true;
    // GDK queues a copy, so lastKeyPress stays owned by the record, and OnKey compares the
    // replayed event with it.
    gdk_display_put_event(gdk_window_get_display(n->lastKeyPress->key.window), n->lastKeyPress);
    return true;
  }

  void DialogShown(Window& dialog) override {
    NativeWindow* n = Native(dialog.hwnd());
    if (!n) return;
    // The controls are built before the window is shown, so the dialog appears complete.
    BuildDialog(*n, dialog);
    gtk_window_set_modal(GTK_WINDOW(n->window), TRUE);
    gtk_widget_show_all(n->window);
  }

  void DialogHidden(Window& dialog) override {
    // Only hides: the record and its widgets live on until WindowDestroyed.
    if (NativeWindow* n = Native(dialog.hwnd())) gtk_widget_hide(n->window);
  }

  void Pump() override {
    NoteResponsive(false);
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    NoteResponsive(false);
  }

  void Wait(int milliseconds) override {
    guint timer = 0;
    if (milliseconds >= 0) timer = g_timeout_add((guint)milliseconds, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    NoteResponsive(true);
    g_main_context_iteration(nullptr, TRUE);
    NoteResponsive(false);
    if (timer) {
      GSource* s = g_main_context_find_source_by_id(nullptr, timer);
      if (s) g_source_destroy(s);
    }
  }

  // Makes the blocking iteration in Wait return; GLib allows this call from another thread.
  void Wake() override { g_main_context_wakeup(nullptr); }

  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
    GtkMessageType kind = GTK_MESSAGE_OTHER;
    LPCSTR icon = nullptr;
    switch (type & MB_ICONMASK) {
      case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; icon = IDI_ERROR; break;
      case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; icon = IDI_WARNING; break;
      case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; icon = IDI_QUESTION; break;
      case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; icon = IDI_INFORMATION; break;
    }
    // The box opens centred on its owner; a box without one, on the
    // program's active window (else on the screen).
    NativeWindow* o = owner ? Native(owner) : nullptr;
    if (!o && ActiveWindow()) o = Native(ActiveWindow());
    if (o && !gtk_widget_get_visible(o->window)) o = nullptr;
    GtkWidget* box = gtk_message_dialog_new(o ? GTK_WINDOW(o->window) : nullptr, GTK_DIALOG_MODAL, kind,
                                            GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(box), o ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    // The icon its flags ask for, the layer's own picture of it.
    if (GdkPixbuf* picture = icon ? IconPixbuf(LoadIconA(nullptr, icon), 32) : nullptr) {
      GtkWidget* image = gtk_image_new_from_pixbuf(picture);
      g_object_unref(picture);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
      G_GNUC_END_IGNORE_DEPRECATIONS
      gtk_widget_show(image);
    }
    struct Button {
      const char* label;
      int id;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: buttons = {{"_OK", IDOK}, {"_Cancel", IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE: buttons = {{"_Abort", IDABORT}, {"_Retry", IDRETRY}, {"_Ignore", IDIGNORE}}; break;
      case MB_YESNOCANCEL: buttons = {{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}}; break;
      case MB_YESNO: buttons = {{"_Yes", IDYES}, {"_No", IDNO}}; break;
      case MB_RETRYCANCEL: buttons = {{"_Retry", IDRETRY}, {"_Cancel", IDCANCEL}}; break;
      case MB_CANCELTRYCONTINUE:
        buttons = {{"_Cancel", IDCANCEL}, {"_Try Again", IDTRYAGAIN}, {"C_ontinue", IDCONTINUE}};
        break;
      default: buttons = {{"_OK", IDOK}}; break;
    }
    for (auto& b : buttons) gtk_dialog_add_button(GTK_DIALOG(box), b.label, b.id);
    int def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
    if (def < (int)buttons.size()) gtk_dialog_set_default_response(GTK_DIALOG(box), buttons[def].id);
    // A message box's frame is a dialog frame: it can be moved and closed,
    // not minimized, maximized or sized.
    g_signal_connect_after(box, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
      GdkWindow* gw = gtk_widget_get_window(widget);
      gdk_window_set_functions(gw, (GdkWMFunction)(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
      gdk_window_set_decorations(gw, (GdkWMDecoration)(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    }), nullptr);
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    int answer = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    if (answer <= 0) {
      // Closed: Cancel when there is one, else the only button.
      answer = buttons.size() == 1 ? buttons[0].id : IDCANCEL;
      bool hasCancel = false;
      for (auto& b : buttons) hasCancel |= b.id == IDCANCEL;
      if (!hasCancel) answer = buttons[0].id;
    }
    return answer;
  }

  void CursorChanged(bool visible) override {
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* cursor = nullptr;
    if (!visible) {
      cursor = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    } else {
      int w, h;
      POINT hot;
      std::vector<uint32_t> px;
      // If there is no image, cursor stays null, and GDK then uses the parent window's cursor.
      if (CursorImage(CurrentCursor(), &w, &h, &hot, &px)) {
        // Cairo's ARGB32 wants premultiplied colour.
        for (auto& p : px) {
          uint32_t a = p >> 24;
          // Scales one channel by alpha and puts it back in place: with alpha 128, a red of 200
          // becomes 200 * 128 / 255 = 100.
          auto mul = [&](int s) { return (((p >> s) & 0xFF) * a / 255) << s; };
          p = (a << 24) | mul(16) | mul(8) | mul(0);
        }
        cairo_surface_t* s = cairo_image_surface_create_for_data((unsigned char*)px.data(), CAIRO_FORMAT_ARGB32, w,
                                                                 h, w * 4);
        // The surface wraps px without copying, so px has to stay alive and unchanged until the
        // cursor is made.
        cursor = gdk_cursor_new_from_surface(display, s, hot.x, hot.y);
        cairo_surface_destroy(s);
      }
    }
    for (auto& [hwnd, n] : NativeWindows()) {
      GtkWidget* target = n->area ? n->area : n->window;
      // A widget that has not been realized yet has no GDK window and is skipped.
      if (GdkWindow* gw = gtk_widget_get_window(target)) gdk_window_set_cursor(gw, cursor);
    }
    // Each GDK window keeps its own reference, so only the one from creation is dropped.
    if (cursor) g_object_unref(cursor);
  }

  void CursorClipChanged(const RECT* clip) override { ConfinePointer(clip); }
  bool OfferClipboard(const ClipboardOffer& offer) override { return OfferDesktopClipboard(offer); }
  bool ClipboardIsOurs() override { return DesktopClipboardIsOurs(); }
  bool ClipboardImage(RgbaImage* image) override { return DesktopClipboardImage(image); }
  bool ClipboardNamed(const std::string& name, std::vector<uint8_t>* bytes) override {
    return DesktopClipboardNamed(name, bytes);
  }
  void CaptureChanged(HWND hwnd) override { CapturePointer(hwnd ? Native(TopLevelOf(hwnd)) : nullptr); }
  bool ClipboardText(std::string* text) override { return DesktopClipboard(text); }
  void MoveCursor(POINT screen) override { WarpPointer(screen); }

  void ImeSpotChanged(HWND hwnd, POINT client) override {
    HWND top = TopLevelOf(hwnd);
    NativeWindow* n = Native(top);
    if (!n || !n->im || !n->area) return;
    MapWindowPoints(hwnd, top, &client, 1);
    // The input method's coordinates are those of the top-level window.
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(n->area, n->window, client.x, client.y, &x, &y);
    GdkRectangle spot = {x, y, 1, 16};
    gtk_im_context_set_cursor_location(n->im, &spot);
  }

  bool CursorPosition(POINT* screen) override {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Without a display, seat or pointer the caller's point is left untouched.
    if (!pointer) return false;
    int x, y;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    *screen = {x, y};
    return true;
  }

 private:
  // The program's placement, style, title and visibility on the native window.
  void Apply(NativeWindow& n, Window& w) {
    GtkWindow* gw = GTK_WINDOW(n.window);
    if (g_strcmp0(gtk_window_get_title(gw), w.text.c_str()) != 0) gtk_window_set_title(gw, w.text.c_str());
    bool popup = (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION;
    gtk_window_set_decorated(gw, !popup);
    ApplyFrame(n, w, popup);
    HICON big, small;
    WindowIcons(w, &big, &small);
    if (big != n.bigIcon || small != n.smallIcon) {
      n.bigIcon = big;
      n.smallIcon = small;
      GList* icons = nullptr;
      if (GdkPixbuf* p = IconPixbuf(small, 16)) icons = g_list_append(icons, p);
      if (GdkPixbuf* p = IconPixbuf(big, 0)) icons = g_list_append(icons, p);
      gtk_window_set_icon_list(gw, icons);
      g_list_free_full(icons, g_object_unref);
    }
    gtk_window_set_resizable(gw, !n.dialog && ((w.style & WS_THICKFRAME) || popup));
    // A popup window that covers a whole display is fullscreen there.
    bool covers = false;
    int monitor = 0;
    for (int i = 0; popup && i < GetDisplayCount(); ++i) {
      DisplayDesc d;
      GetDisplayDesc(i, &d);
      if (w.rect.left <= d.x && w.rect.top <= d.y && w.rect.right >= d.x + d.width &&
          w.rect.bottom >= d.y + d.height) {
        covers = true;
        monitor = i;
      }
    }
    if (covers != n.fullscreen) {
      n.fullscreen = covers;
      if (covers) {
        StopLeavingFullscreen(n);
        gtk_window_fullscreen_on_monitor(gw, gdk_screen_get_default(), monitor);
        DisplayDesc d;
        GetDisplayDesc(monitor, &d);
        n.expectWidth = d.width;
        n.expectHeight = d.height;
        gtk_widget_set_size_request(n.area, 1, 1);
        n.lastX = d.x;
        n.lastY = d.y;
        // Without a window manager (a bare X server) nobody acts on that
        // request: place the window over the display as well. With one,
        // the window keeps its placement for the way back.
        if (!WindowManagerRuns()) {
          gtk_window_move(gw, d.x, d.y);
          gtk_window_resize(gw, d.width, d.height);
        }
      } else {
        gtk_window_unfullscreen(gw);
        n.lastX = INT32_MIN;  // placed again below
        StopLeavingFullscreen(n);
        n.leavingFullscreen = WindowManagerRuns();
        if (n.leavingFullscreen) n.leaveTimer = g_idle_add(StartLeavingFullscreenWait, (gpointer)n.hwnd);
      }
    }
    if (!n.dialog && !w.minimized && !w.maximized && !covers) {
      int cw = std::max(1, w.ClientWidth()), ch = std::max(1, w.ClientHeight());
      n.expectWidth = cw;
      n.expectHeight = ch;
      gtk_widget_set_size_request(n.area, 1, 1);
      gtk_window_resize(gw, cw, ch + MenuHeight(n));
      // The desktop keeps the window at least the minimum tracking size.
      if (w.style & WS_THICKFRAME) {
        MINMAXINFO mmi = QueryMinMax(n.hwnd);
        RECT in = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
        GdkGeometry geo = {};
        geo.min_width = std::max(1, (int)mmi.ptMinTrackSize.x - (int)(in.left + in.right));
        geo.min_height = std::max(1, (int)mmi.ptMinTrackSize.y - (int)(in.top + in.bottom)) + MenuHeight(n);
        gtk_window_set_geometry_hints(gw, nullptr, &geo, GDK_HINT_MIN_SIZE);
      }
    }
    if (!w.minimized && !covers && (n.lastX != w.rect.left || n.lastY != w.rect.top)) {
      n.lastX = w.rect.left;
      n.lastY = w.rect.top;
      gtk_window_move(gw, w.rect.left, w.rect.top);
    }
    bool visible = (w.style & WS_VISIBLE) != 0;
    if (n.dialog) return;  // dialogs are shown with their controls
    if (visible && !gtk_widget_get_visible(n.window)) {
      gtk_widget_show(n.window);
      gtk_widget_grab_focus(n.area);
    } else if (!visible && gtk_widget_get_visible(n.window)) {
      gtk_widget_hide(n.window);
    }
    if (visible && w.minimized) gtk_window_iconify(gw);
    else if (visible && w.maximized) gtk_window_maximize(gw);
    else if (visible) {
      gtk_window_deiconify(gw);
      gtk_window_unmaximize(gw);
    }
  }
};

}  // namespace

}  // namespace winlin::user::gtk

namespace winlin::user {

// Returns null when no display can be used, the same answer as in a build without GTK. One
// non-empty variable, for X11 or Wayland, is enough to try. gtk_init_check reports failure where
// gtk_init would end the process, so the caller can go on without this backend.
Backend* CreateGtkBackend() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return nullptr;
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return new gtk::GtkBackend;
}

}  // namespace winlin::user
