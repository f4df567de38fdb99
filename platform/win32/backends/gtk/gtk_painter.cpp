// Keeps top-level windows painted while the program's thread is busy and
// takes no desktop events (a device reset computing for seconds): a thread
// of its own, with its own connection to the X server, answers the X
// server's requests to repaint a top-level window by drawing the window's
// last picture where its client area lies. While the program's thread takes its events, GTK paints as
// usual and this thread stands back. X11 only; elsewhere nothing is done.
#include <gdk/gdk.h>
#if defined(GDK_WINDOWING_X11) && defined(WINLIN_HAVE_XLIB)
#define WINLIN_PAINTER_X11 1
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/backends/gtk/gtk_backend.h"
#include "win32/kernel/log.h"

namespace winlin::user::gtk {

#ifdef WINLIN_PAINTER_X11
namespace {

// How long the program's thread may leave a repaint unanswered before this
// thread answers it.
constexpr gint64 kPatienceMicroseconds = 100 * 1000;

struct Painter {
  std::mutex mutex;  // guards the maps; held while a window is painted
  Display* x = nullptr;
  int wake[2] = {-1, -1};
  struct Area {
    HWND hwnd;
    int x, y;  // where the client area lies in the top-level X window
  };
  std::map<::Window, Area> windows;
  std::vector<::Window> toSelect;
  std::map<::Window, gint64> exposed;  // when the X server asked for a repaint
};

std::atomic<gint64> lastResponsive{0};
std::atomic<bool> waiting{false};

// The window's surface onto its X window, as much as both have.
void PaintNow(Painter& p, ::Window xid) {
  auto found = p.windows.find(xid);
  if (found == p.windows.end()) return;
  std::shared_ptr<gdi::PixelSurface> surface;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (auto w = FindWindowObject(found->second.hwnd)) surface = w->surface;
  }
  if (!surface) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(p.x, xid, &attributes) || !attributes.visual) return;
  if ((attributes.depth != 24 && attributes.depth != 32) || attributes.visual->red_mask != 0xFF0000) return;
  std::vector<uint32_t> pixels;
  int width, height;
  {
    std::lock_guard<std::mutex> lock(surface->mutex);
    width = std::min(surface->width, attributes.width - found->second.x);
    height = std::min(surface->height, attributes.height - found->second.y);
    if (width <= 0 || height <= 0) return;
    pixels.resize((size_t)width * height);
    for (int y = 0; y < height; ++y)
      std::copy_n(&surface->pixels[(size_t)y * surface->width], width, &pixels[(size_t)y * width]);
  }
  XImage* image = XCreateImage(p.x, attributes.visual, (unsigned)attributes.depth, ZPixmap, 0, (char*)pixels.data(),
                               (unsigned)width, (unsigned)height, 32, width * 4);
  if (!image) return;
  GC gc = XCreateGC(p.x, xid, 0, nullptr);
  XPutImage(p.x, xid, gc, image, 0, 0, found->second.x, found->second.y, (unsigned)width, (unsigned)height);
  XFreeGC(p.x, gc);
  image->data = nullptr;  // ours
  XDestroyImage(image);
  XSync(p.x, False);
}

Painter* ThePainter() {
  static Painter* painter = [] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return (Painter*)nullptr;
    auto* p = new Painter;
    p->x = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(display)));
    if (!p->x || pipe(p->wake) != 0) {
      WINLIN_TRACE("user", "no second connection to the X server: windows are not repainted while busy");
      if (p->x) XCloseDisplay(p->x);
      delete p;
      return (Painter*)nullptr;
    }
    std::thread([p] {
      for (;;) {
        pollfd fds[2] = {{ConnectionNumber(p->x), POLLIN, 0}, {p->wake[0], POLLIN, 0}};
        poll(fds, 2, 50);
        if (fds[1].revents & POLLIN) {
          char drain[64];
          (void)!read(p->wake[0], drain, sizeof drain);
        }
        std::lock_guard<std::mutex> lock(p->mutex);
        for (::Window w : p->toSelect) XSelectInput(p->x, w, ExposureMask);
        p->toSelect.clear();
        while (XPending(p->x)) {
          XEvent e;
          XNextEvent(p->x, &e);
          if (e.type == Expose && p->windows.count(e.xexpose.window) && !p->exposed.count(e.xexpose.window))
            p->exposed[e.xexpose.window] = g_get_monotonic_time();
        }
        gint64 now = g_get_monotonic_time();
        for (auto it = p->exposed.begin(); it != p->exposed.end();) {
          bool answered = waiting || lastResponsive.load() >= it->second;
          if (answered) {
            it = p->exposed.erase(it);
          } else if (now - it->second >= kPatienceMicroseconds) {
            PaintNow(*p, it->first);
            it = p->exposed.erase(it);
          } else {
            ++it;
          }
        }
      }
    }).detach();
    return p;
  }();
  return painter;
}

}  // namespace

void PaintWhileBusy(NativeWindow& n) {
  Painter* p = ThePainter();
  GdkWindow* top = gtk_widget_get_window(n.window);
  if (!p || !top || !n.area) return;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(n.area, n.window, 0, 0, &x, &y);
  ::Window xid = gdk_x11_window_get_xid(top);
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    bool known = p->windows.count(xid) != 0;
    p->windows[xid] = {n.hwnd, std::max(0, x), std::max(0, y)};
    if (!known) p->toSelect.push_back(xid);
  }
  (void)!write(p->wake[1], "w", 1);
}

void StopPaintingWhileBusy(NativeWindow& n) {
  Painter* p = ThePainter();
  if (!p) return;
  std::lock_guard<std::mutex> lock(p->mutex);
  for (auto it = p->windows.begin(); it != p->windows.end();) {
    if (it->second.hwnd == n.hwnd) {
      p->exposed.erase(it->first);
      it = p->windows.erase(it);
    } else {
      ++it;
    }
  }
}

void NoteResponsive(bool inWait) {
  lastResponsive = g_get_monotonic_time();
  waiting = inWait;
}

#else

void PaintWhileBusy(NativeWindow&) {}
void StopPaintingWhileBusy(NativeWindow&) {}
void NoteResponsive(bool) {}

#endif

}  // namespace winlin::user::gtk
