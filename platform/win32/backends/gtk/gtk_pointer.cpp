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

#include "win32/backends/gtk/gtk_backend.h"
#include "win32/kernel/log.h"
#include "win32/user/cursor.h"

namespace winlin::user::gtk {

#ifdef WINLIN_CONFINE_X11
namespace {
::Window confineWindow = 0;
bool grabbed = false;
}  // namespace
#endif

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
    if (clip) {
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

namespace {
bool captured = false;
}

void CapturePointer(NativeWindow* n) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (!seat) return;
  if (captured) {
    gdk_seat_ungrab(seat);
    captured = false;
    // The ungrab ends a confinement as well: it is made again.
    RECT clip;
    if (CursorClip(&clip)) ConfinePointer(&clip);
  }
  GdkWindow* target = n && n->area ? gtk_widget_get_window(n->area) : nullptr;
  if (!target) return;
  // The program's own windows still get the events over them.
  GdkGrabStatus status =
      gdk_seat_grab(seat, target, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr, nullptr);
  captured = status == GDK_GRAB_SUCCESS;
  if (!captured) WINLIN_TRACE("user", "the pointer could not be captured (grab status %d)", (int)status);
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
