// The pointer on the desktop: moved by the program, and confined to a
// rectangle of the screen. On X11 the confinement is the X server's own: a
// pointer grab whose confine-to window is an input-only window over the
// rectangle, kept below every other window so that it takes no input. GTK
// offers no confinement on other desktops (Wayland): there the rectangle is
// only recorded by the core.
#include <gdk/gdk.h>
#if defined(GDK_WINDOWING_X11) && defined(WINLIN_HAVE_XLIB)
#define WINLIN_CONFINE_X11 1
#include <gdk/gdkx.h>
#endif

#include <algorithm>

#include "win32/backends/gtk/gtk_backend.h"
#include "win32/kernel/log.h"
#include "win32/user/cursor.h"

namespace winlin::user::gtk {

namespace {
#ifdef WINLIN_CONFINE_X11
::Window confineWindow = 0;
bool grabbed = false;
#endif
// The capture's grab: while it stands, the desktop has only one grab for
// the program, so the rectangle is kept by moving the pointer back.
bool captured = false;
}  // namespace

void ConfinePointer(const RECT* clip) {
  GdkDisplay* display = gdk_display_get_default();
#ifdef WINLIN_CONFINE_X11
  if (display && GDK_IS_X11_DISPLAY(display)) {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    ::Window root = DefaultRootWindow(x);
    if (grabbed) XUngrabPointer(x, CurrentTime);
    if (confineWindow) XDestroyWindow(x, confineWindow);
    grabbed = false;
    confineWindow = 0;
    // A grab of its own would end the capture's; the capture confines.
    if (clip && !captured) {
      XSetWindowAttributes a = {};
      a.override_redirect = True;
      a.event_mask = 0;
      confineWindow = XCreateWindow(x, root, clip->left, clip->top, (unsigned)(clip->right - clip->left),
                                    (unsigned)(clip->bottom - clip->top), 0, 0, InputOnly, CopyFromParent,
                                    CWOverrideRedirect | CWEventMask, &a);
      XMapWindow(x, confineWindow);
      XLowerWindow(x, confineWindow);
      // Events over the program's own windows are reported to them as usual.
      int result = XGrabPointer(x, root, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                GrabModeAsync, GrabModeAsync, confineWindow, None, CurrentTime);
      grabbed = result == GrabSuccess;
      if (!grabbed) WINLIN_TRACE("user", "the pointer could not be confined (X grab status %d)", result);
    }
    XFlush(x);
    return;
  }
#endif
  if (clip) WINLIN_TRACE("user", "this desktop does not let the pointer be confined");
}

void KeepPointerInClip(POINT screen) {
  RECT clip;
  if (!captured || !CursorClip(&clip)) return;
  POINT inside = {std::clamp<LONG>(screen.x, clip.left, clip.right - 1),
                  std::clamp<LONG>(screen.y, clip.top, clip.bottom - 1)};
  if (inside.x != screen.x || inside.y != screen.y) WarpPointer(inside);
}

void CapturePointer(NativeWindow* n) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (!seat) return;
  if (captured) {
    gdk_seat_ungrab(seat);
    captured = false;
  }
  RECT clip;
  bool clipped = CursorClip(&clip);
  GdkWindow* target = n && n->area ? gtk_widget_get_window(n->area) : nullptr;
  if (target) {
    // The capture's grab takes the place of the confinement's: that one
    // is let go first.
    captured = true;
    if (clipped) ConfinePointer(&clip);
    // The program's own windows still get the events over them.
    GdkGrabStatus status =
        gdk_seat_grab(seat, target, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr, nullptr);
    captured = status == GDK_GRAB_SUCCESS;
    if (!captured) WINLIN_TRACE("user", "the pointer could not be captured (grab status %d)", (int)status);
  }
  // Without a capture the X server confines the pointer again.
  if (!captured && clipped) ConfinePointer(&clip);
}

void WarpPointer(POINT screen) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  gdk_device_warp(pointer, gdk_display_get_default_screen(display), screen.x, screen.y);
  gdk_display_flush(display);
}

}  // namespace winlin::user::gtk
