// Window classes, the handle table, window creation and destruction, and
// the per-window data calls.
#include "win32/user/window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "win32/kernel/codepage.h"
#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/controls.h"
#include "win32/user/menu.h"
#include "win32/user/queue.h"

namespace winlin::user {

namespace {

// The process-wide tables behind all handles and classes. They are read and changed under Lock().
struct Tables {
  // The map owns its objects: taking an entry out ends the object once no caller holds a pointer
  // to it. It is ordered by handle, which is also the order of creation.
  std::map<uintptr_t, std::shared_ptr<UserObject>> objects;
  std::vector<std::shared_ptr<WindowClass>> classes;
  uintptr_t nextHandle = 0x00010002;
  // Atoms start high but fit in 16 bits, so IS_INTRESOURCE can tell one from a pointer to a name.
  // An atom is not given back when its class is unregistered.
  ATOM nextAtom = 0xC000;
};

Tables& State() {
  static Tables* tables = new Tables;  // lives to the end of the process
  return *tables;
}

// The focus and active handles may outlive their windows. Read them through FocusWindow() and
// ActiveWindow(), which turn a dead handle into null.
HWND focusWindow = nullptr;
HWND activeWindow = nullptr;
int defaultPlacements = 0;

// A COLORREF has red in its low byte, while the surface fill wants it in the high one: RGB(1, 2,
// 3) is 0x030201 and becomes 0x010203. A brush without a plain color gives white.
uint32_t BackgroundColor(HBRUSH brush) {
  COLORREF color = 0xFFFFFF;
  if (!gdi::BrushColor(brush, &color)) color = RGB(255, 255, 255);
  return (uint32_t)(GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color));
}

}  // namespace

// The mutex is recursive, so a thread that holds it may call the lookups, which take it again. In
// this file it is not held while a window procedure runs; keep it so, since a procedure may call
// anything and may take long.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// The object's `kind` has to be set before this call, as FindObject compares it. Handles go up in
// twos, 0x10002 and then 0x10004, and are not used again, so an old handle cannot come to mean a
// newer object.
uintptr_t AddObject(std::shared_ptr<UserObject> object) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Tables& t = State();
  object->handle = t.nextHandle;
  t.nextHandle += 2;
  t.objects[object->handle] = object;
  return object->handle;
}

// A handle of another kind, such as a menu's where a window is asked for, is treated as unknown.
// The returned pointer keeps the object alive even if it is removed from the table meanwhile.
std::shared_ptr<UserObject> FindObject(uintptr_t handle, ObjectKind kind) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = State().objects.find(handle);
  if (it == State().objects.end() || it->second->kind != kind) return nullptr;
  return it->second;
}

void RemoveObject(uintptr_t handle) {
  // Declared before the lock, so it is destroyed after it. If this was the last reference, the
  // object's destructor runs with the mutex already released.
  std::shared_ptr<UserObject> keep;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = State().objects.find(handle);
  if (it != State().objects.end()) {
    keep = it->second;
    State().objects.erase(it);
  }
}

std::shared_ptr<Window> FindWindowObject(HWND hwnd) {
  // The cast needs no check at run time because FindObject has already compared the kind.
  return std::static_pointer_cast<Window>(FindObject((uintptr_t)hwnd, ObjectKind::Window));
}

// For the public calls that must report a bad handle. FindWindowObject is the quiet form and
// leaves the last error as it was.
std::shared_ptr<Window> CheckedWindow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// A snapshot in order of creation. Callers can send messages while they walk it, but a window in
// it may have been destroyed by the time its turn comes.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [h, o] : State().objects)
    if (o->kind == ObjectKind::Window) out.push_back(std::static_pointer_cast<Window>(o));
  return out;
}

HWND TopLevelOf(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  // The climb ends at the first window without WS_CHILD. Owners are not followed, and if a parent
  // is gone the last window found is the answer.
  while (w && (w->style & WS_CHILD) && w->parent) {
    auto p = FindWindowObject(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd() : nullptr;
}

// A child's rectangle is relative to its parent's client area, so the origins add up along the
// chain. With a top-level window at (100, 50) whose client area starts at (8, 31), a frameless
// child at (10, 20) has its origin at (118, 101).
POINT ClientOrigin(const Window& window) {
  POINT p = {window.rect.left + window.clientInWindow.left, window.rect.top + window.clientInWindow.top};
  if ((window.style & WS_CHILD) && window.parent) {
    if (auto parent = FindWindowObject(window.parent)) {
      POINT o = ClientOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

WindowClass* FindClass(const char* name, HINSTANCE instance) {
  // This comes first so that the control classes can be found even when the program has registered
  // nothing yet.
  EnsureControlClasses();
  std::lock_guard<std::recursive_mutex> lock(Lock());
  for (auto& c : State().classes) {
    // A null name also takes this branch, as atom 0, and matches nothing because atoms start at
    // 0xC000. Names are compared without regard to case, and the instance plays no part in the
    // match.
    if (IS_INTRESOURCE(name)) {
      if (c->atom == (ATOM)(uintptr_t)name) return c.get();
    } else if (strcasecmp(c->name.c_str(), name) == 0) {
      return c.get();
    }
  }
  return nullptr;
}

// FindClass gives a bare pointer. This finds the owning one for the same record, so that a window
// can hold its class. No match, or a class removed between the two steps, gives null.
static std::shared_ptr<WindowClass> FindClassShared(const char* name) {
  WindowClass* c = FindClass(name, nullptr);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  for (auto& s : State().classes)
    if (s.get() == c) return s;
  return nullptr;
}

ATOM RegisterClassRecord(const WNDCLASSEXA& wc, bool system) {
  if (!wc.lpszClassName || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  for (auto& c : State().classes) {
    // Only names given as strings are checked for duplicates, and without regard to case:
    // "MyClass" and "MYCLASS" are one class. The control classes take part, so a program cannot
    // register one of their names again.
    if (!IS_INTRESOURCE(wc.lpszClassName) && strcasecmp(c->name.c_str(), wc.lpszClassName) == 0) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = IS_INTRESOURCE(wc.lpszClassName) ? "" : wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  // Negative sizes count as none. Otherwise they would turn into huge lengths when the extra bytes
  // are allocated.
  c->classExtra = std::max(0, wc.cbClsExtra);
  c->windowExtra = std::max(0, wc.cbWndExtra);
  // One zeroed block for the whole class, shared by its windows. The bytes of each window are
  // allocated in CreateWindowUtf8.
  c->extra.assign(c->classExtra, 0);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->smallIcon = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // The name is copied because the caller's string may go once the class is registered. A numbered
  // menu such as 101 is kept as "#101", and CreateWindowUtf8 turns that back into a number.
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
  else if (wc.lpszMenuName) c->menuName = "#" + std::to_string((uintptr_t)wc.lpszMenuName);
  c->atom = State().nextAtom++;
  c->system = system;
  State().classes.push_back(c);
  WINLIN_TRACE("user", "RegisterClass(\"%s\") -> atom 0x%04x", c->name.c_str(), c->atom);
  return c->atom;
}

// How far the client area lies inside the window on each side. A sizable window with a caption
// gets 8 on the left, right and bottom and 8 + 23 = 31 on top, or 51 with a menu bar.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r = {0, 0, 0, 0};
  int frame = 0;
  // The widest frame is tested first and only one of them counts. WS_CAPTION is made of two bits,
  // WS_BORDER and WS_DLGFRAME, so it needs the full comparison: a window with just a border would
  // pass a plain test.
  if (style & WS_THICKFRAME) frame = 8;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) frame = 3;
  else if (style & WS_BORDER) frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  r.left = r.right = r.bottom = frame;
  r.top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += (exStyle & WS_EX_TOOLWINDOW) ? 17 : 23;
  // A child has no menu bar. What it was given as a menu is its id.
  if (hasMenu && !(style & WS_CHILD)) r.top += MenuBarHeight();
  return r;
}

int MenuBarHeight() { return 20; }

void UpdateClientArea(Window& w) {
  // A minimized top-level window has an empty client area. The early return leaves its surface at
  // the size it had.
  if (w.minimized && !(w.style & WS_CHILD)) {
    w.clientInWindow = {0, 0, 0, 0};
    return;
  }
  RECT in = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  // The limits keep the rectangle from turning inside out. A window 10 wide with a frame of 8 gets
  // left 8 and right max(8, 2) = 8, so a client width of 0 and not a negative one.
  w.clientInWindow.left = std::min<LONG>(in.left, width);
  w.clientInWindow.top = std::min<LONG>(in.top, height);
  w.clientInWindow.right = std::max<LONG>(w.clientInWindow.left, width - in.right);
  w.clientInWindow.bottom = std::max<LONG>(w.clientInWindow.top, height - in.bottom);
  // Only top-level windows are given a surface. It is not resized to an empty area, and `fill` is
  // the background color of the class.
  if (w.surface && w.ClientWidth() > 0 && w.ClientHeight() > 0) {
    uint32_t fill = BackgroundColor(w.cls ? w.cls->background : nullptr);
    w.surface->Resize(w.ClientWidth(), w.ClientHeight(), fill);
  }
}

MINMAXINFO QueryMinMax(HWND hwnd) {
  MINMAXINFO mmi = {};
  auto w = FindWindowObject(hwnd);
  DisplayDesc d = {};
  GetDisplayDesc(w ? GetDisplayOfWindow(hwnd) : 0, &d);
  RECT in = w ? FrameInsets(w->style, w->exStyle, false) : RECT{0, 0, 0, 0};
  // Maximized, the frame and caption lie outside the display and the client area fills it. On a
  // 1920 by 1080 display with insets of 8 and a top of 31 the window is 1936 by 1119 at (-8, -31).
  mmi.ptMaxSize = {d.width + in.left + in.right, d.height + in.top + in.bottom};
  mmi.ptMaxPosition = {-in.left, -in.top};
  mmi.ptMinTrackSize = {136, 39};
  mmi.ptMaxTrackSize = {d.width * 2 + 40, d.height * 2 + 40};
  // The defaults are filled in first because the procedure may change any of them in place.
  // Children are not asked.
  if (w && !(w->style & WS_CHILD)) CallProc(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  return mmi;
}

HWND FocusWindow() { return IsWindow(focusWindow) ? focusWindow : nullptr; }
HWND ActiveWindow() { return IsWindow(activeWindow) ? activeWindow : nullptr; }

void SetFocusTo(HWND hwnd) {
  HWND old = FocusWindow();
  if (old == hwnd) return;
  // The new focus is stored before any message goes out, so a procedure that calls GetFocus while
  // handling WM_KILLFOCUS already sees it.
  focusWindow = hwnd;
  if (old) CallProc(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  // The handler of WM_KILLFOCUS may have moved the focus elsewhere. The second test keeps
  // WM_SETFOCUS from a window that no longer has it.
  if (hwnd && focusWindow == hwnd) CallProc(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  if (auto w = FindWindowObject(hwnd))
    if (w->control) CurrentBackend().ControlChanged(*w);
}

// The old window is told first, then the new one. WM_ACTIVATEAPP goes out only when activity
// enters or leaves the program: to the old window if there is no new one, to the new one if there
// was no old one.
void SetActive(HWND hwnd, bool fromBackend) {
  HWND old = ActiveWindow();
  if (old == hwnd) return;
  activeWindow = hwnd;
  if (old) {
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    CallProc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)hwnd);
    if (!hwnd) {
      // The pointer is not held for a program that lost the focus.
      ClipCursor(nullptr);
      CallProc(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    // The focus leaves the old window before the new one hears of its activation, so a focus that
    // the new window sets while handling WM_ACTIVATE is not taken away again here.
    if (focusWindow && (focusWindow == old || IsChild(old, focusWindow))) SetFocusTo(nullptr);
  }
  if (hwnd) {
    if (!old) CallProc(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    CallProc(hwnd, WM_NCACTIVATE, TRUE, 0);
    CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)old);
  }
}

// Sends WM_DESTROY from the parent down and lists the handles from the children up. For a parent P
// with children A and B the messages go to P, A, B and the list is A, B, P, the order in which
// DestroyWindow removes them.
static void DestroyRecursive(HWND hwnd, std::vector<HWND>* order) {
  auto w = FindWindowObject(hwnd);
  if (!w || w->destroying) return;
  // Set before the message, so a procedure that calls DestroyWindow on the same window while
  // handling WM_DESTROY gets TRUE at once and nothing runs twice.
  w->destroying = true;
  CallProc(hwnd, WM_DESTROY, 0, 0);
  // A copy taken after WM_DESTROY: the procedure may have destroyed some children itself, and
  // later ones may change the list during the loop.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyRecursive(c, order);
  order->push_back(hwnd);
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The control classes have to be registered first, so that their names are taken when the
  // duplicate test runs.
  EnsureControlClasses();
  WNDCLASSEXA ex = {sizeof(ex),         wc->style,         wc->lpfnWndProc,   wc->cbClsExtra,
                    wc->cbWndExtra,     wc->hInstance,     wc->hIcon,         wc->hCursor,
                    wc->hbrBackground,  wc->lpszMenuName,  wc->lpszClassName, nullptr};
  return RegisterClassRecord(ex, false);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureControlClasses();
  return RegisterClassRecord(*wc, false);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
  WindowClass* c = FindClass(name, instance);
  // Classes registered by the layer itself cannot be removed by a program.
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // A class stays while a window still uses it. The records are compared by address, so the name's
  // spelling does not matter.
  for (auto& o : State().objects)
    if (o.second->kind == ObjectKind::Window && static_cast<Window*>(o.second.get())->cls.get() == c) {
      SetLastError(1412 /* ERROR_CLASS_HAS_WINDOWS */);
      return FALSE;
    }
  auto& v = State().classes;
  v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
  return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
  WindowClass* c = FindClass(name, instance);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = {c->style, c->proc, c->classExtra, c->windowExtra, c->instance, c->icon, c->cursor, c->background,
          nullptr, name};
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // In a UTF-8 code page the title is already in the layer's form, and a null title has to stay
  // null. The class name is passed on as it is.
  if (!windowName || AnsiCodePage() == CP_UTF8)
    return CreateWindowUtf8(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
  std::string title = AnsiToUtf8(windowName);
  return CreateWindowUtf8(exStyle, className, title.c_str(), style, x, y, width, height, parent, menu, instance,
                          param);
}

}  // extern "C"

// The creation path shared by the A and W calls, with texts in UTF-8. The window is filled in and
// entered in the table before its procedure gets a message, since messages find it by handle. The
// procedure may refuse or destroy the window on the way, so the handle is checked again before it
// is returned.
HWND winlin::user::CreateWindowUtf8(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                    LPVOID param) {
  auto cls = FindClassShared(className ? className : "");
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  std::shared_ptr<Window> parentWindow;
  // HWND_MESSAGE is a marker and no window of the table, so it is not looked up. A child needs a
  // real parent and is refused with it.
  if (parent && parent != HWND_MESSAGE) {
    parentWindow = FindWindowObject(parent);
    if (!parentWindow) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  } else if (child) {
    SetLastError(1406 /* ERROR_TLW_WITH_WSCHILD */);
    return nullptr;
  }

  auto w = std::make_shared<Window>();
  w->kind = ObjectKind::Window;
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  // The window starts hidden whatever the style says. ShowWindow sets the visible bit at the end,
  // once the procedure has handled WM_CREATE.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->text = windowName ? windowName : "";
  w->instance = instance;
  w->extra.assign(cls->windowExtra, 0);
  w->queue = CurrentQueue();
  w->threadId = GetCurrentThreadId();
  if (child) {
    w->parent = parent;
    // For a child the menu argument carries the control id.
    w->id = (int)(intptr_t)menu;
  } else {
    // An owner is always a top-level window: when a child is named, the window it stands in
    // becomes the owner.
    w->owner = parentWindow ? TopLevelOf(parent) : nullptr;
    w->menu = IsMenu(menu) ? menu : nullptr;
    // The class menu is used only if the call gave no valid one. A name kept as "#101" is loaded
    // by the number 101.
    if (!w->menu && !cls->menuName.empty()) {
      const char* name = cls->menuName.c_str();
      w->menu = cls->menuName[0] == '#' ? LoadMenuA(instance, MAKEINTRESOURCE(atoi(name + 1)))
                                        : LoadMenuA(instance, name);
    }
    // A window that is neither a child nor a popup has a caption even if the program did not ask
    // for one, as with a style of 0.
    if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
  }

  // Default placement of overlapped windows: cascaded from the primary
  // display's corner, three quarters of its size.
  if (!child) {
    DisplayDesc d = {};
    GetDisplayDesc(0, &d);
    if (x == CW_USEDEFAULT) {
      // The steps run from 0 to 7 and start over. The third window placed this way is offset by 26
      // + 52 = 78 from the display's corner. The given y is ignored, as only x is tested.
      int step = 26 * (defaultPlacements++ % 8);
      x = d.x + 26 + step;
      y = d.y + 26 + step;
    }
    if (width == CW_USEDEFAULT) {
      // On a 1920 by 1080 display this gives 1440 by 810.
      width = d.width * 3 / 4;
      height = d.height * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  w->rect = {x, y, x + width, y + height};
  if (!child) w->surface = std::make_shared<gdi::PixelSurface>();
  HWND hwnd = (HWND)AddObject(w);
  if (w->surface) {
    // The callback holds the handle and not the window. An owning pointer here would make the
    // window keep itself alive through its own surface.
    w->surface->changed = [hwnd] { CurrentBackend().ClientUpdated(hwnd); };
  }
  if (parentWindow) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    parentWindow->children.push_back(hwnd);
  }
  WINLIN_TRACE("user", "CreateWindowEx(\"%s\", \"%s\", style 0x%08x, %d,%d %dx%d) -> %p",
               cls->name.c_str(), w->text.c_str(), style, x, y, width, height, (void*)hwnd);

  // Overlapped and sizable windows honour the tracking sizes from the start.
  if (!child && (style & (WS_THICKFRAME | WS_CAPTION))) {
    MINMAXINFO mmi = QueryMinMax(hwnd);
    // std::clamp needs an upper bound no smaller than the lower, and the procedure may have set
    // them the other way round; the inner max settles that. With the default minimum of 136 a
    // width of 100 becomes 136.
    int cx = std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    int cy = std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    w->rect.right = w->rect.left + cx;
    w->rect.bottom = w->rect.top + cy;
  }
  // This has to follow the final size and precede WM_NCCREATE, so the procedure can already ask
  // for its client area.
  UpdateClientArea(*w);

  // Size and position come from the fitted rectangle, not from the arguments, so CW_USEDEFAULT is
  // not seen by the procedure. The style is the one the caller gave, WS_VISIBLE included.
  CREATESTRUCTA cs = {param, instance, menu, parent, (int)(w->rect.bottom - w->rect.top),
                      (int)(w->rect.right - w->rect.left), (int)w->rect.top, (int)w->rect.left, (LONG)style,
                      windowName, className, exStyle};
  // The structure is the narrow one, hence `false`: CallProcFrom widens the names for a Unicode
  // window. An answer of 0 refuses the creation.
  if (!CallProcFrom(hwnd, WM_NCCREATE, 0, (LPARAM)&cs, false)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  RECT calc = w->rect;
  CallProc(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&calc);
  // Here only -1 refuses the window. An answer of 0 means success, unlike for WM_NCCREATE.
  if (CallProcFrom(hwnd, WM_CREATE, 0, (LPARAM)&cs, false) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE. `w` still holds the object
  // then, but the handle is dead.
  if (!IsWindow(hwnd)) return nullptr;
  w->creating = false;
  // The backend learns of a top-level window only after its procedure has accepted it.
  if (!child) CurrentBackend().WindowCreated(*w);

  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
  POINT origin = ClientOrigin(*w);
  if (child && parentWindow) {
    POINT po = ClientOrigin(*parentWindow);
    // WM_MOVE gives a child's position relative to its parent's client area, so the parent's
    // origin is taken off again.
    origin.x -= po.x;
    origin.y -= po.y;
  }
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM((short)origin.x, (short)origin.y));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (child && w->control) CurrentBackend().ControlChanged(*w);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

extern "C" {

// Works in two passes: WM_DESTROY to the whole tree first, then WM_NCDESTROY and removal from the
// children up. During the first pass the handles of the tree still work, so a parent can read its
// controls while handling WM_DESTROY.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  WINLIN_TRACE("user", "DestroyWindow(%p)", (void*)hwnd);
  // Owned windows go first, as the platform destroys them with their owner.
  for (auto& other : AllWindows())
    if (other->owner == hwnd && !other->destroying) DestroyWindow(other->hwnd());
  if (!(w->style & WS_CHILD)) {
    if (w->style & WS_VISIBLE) {
      w->style &= ~WS_VISIBLE;
      CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
    }
    // The window gives up activation and focus while it is still whole, so its procedure gets
    // those messages before WM_DESTROY.
    if (ActiveWindow() == hwnd) SetActive(nullptr, false);
  }
  if (FocusWindow() == hwnd || IsChild(hwnd, FocusWindow())) SetFocusTo(nullptr);
  std::vector<HWND> order;
  DestroyRecursive(hwnd, &order);
  // WM_NCDESTROY goes to children before their parent.
  for (HWND h : order) {
    CallProc(h, WM_NCDESTROY, 0, 0);
    // Looked up again after the message, as the procedure may have run anything. An object no
    // longer in the table is skipped.
    auto d = FindWindowObject(h);
    if (!d) continue;
    if (!(d->style & WS_CHILD)) {
      CurrentBackend().WindowDestroyed(*d);
      // A top-level window owns its menu, which goes with it. A program that wants to keep the
      // menu has to take it off the window first.
      if (d->menu) DestroyMenu(d->menu);
    }
    if (d->parent) {
      if (auto p = FindWindowObject(d->parent)) {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        auto& kids = p->children;
        kids.erase(std::remove(kids.begin(), kids.end(), h), kids.end());
      }
    }
    ForgetWindow(h);
    // The last step: from here on IsWindow is false for the handle.
    RemoveObject((uintptr_t)h);
  }
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return hwnd && FindWindowObject(hwnd) ? TRUE : FALSE; }

// A child is visible only if all its parents are too. The owner of a top-level window does not
// count, and a chain that breaks off at a missing parent gives FALSE.
BOOL WINAPI IsWindowVisible(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD) || !w->parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

// Only the window's own style is tested. A control in a disabled dialog still counts as enabled.
BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->minimized;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->maximized;
}

// True at any depth, but a window is not its own child. A null or dead `hwnd` gives FALSE, so
// callers may pass FocusWindow() without a test.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // Both sides are 0 or 1, so equality means that the state did not change, and no message goes
  // out. Disabling a disabled window compares 1 with 1.
  if (wasDisabled == !enable) return wasDisabled;
  // A disabled window cannot keep the focus, and it loses it before it hears WM_ENABLE.
  if (!enable && FocusWindow() == hwnd) SetFocusTo(nullptr);
  CallProc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  if (w->control) CurrentBackend().ControlChanged(*w);
  return wasDisabled;
}

HWND WINAPI GetParent(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  if (!w) return nullptr;
  // A child answers with its parent, another window with its owner, which may be null.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// A fixed value just below the first handle given out, so it cannot meet a real window's. It has
// no entry in the table, and IsWindow is false for it.
HWND WINAPI GetDesktopWindow(void) { return (HWND)(uintptr_t)0x00010000; }
HWND WINAPI GetActiveWindow(void) { return ActiveWindow(); }
HWND WINAPI GetForegroundWindow(void) { return ActiveWindow(); }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = ActiveWindow();
  auto w = CheckedWindow(hwnd);
  if (!w) return nullptr;
  // Only top-level windows become active, so a child stands for the window it is in.
  SetActive(TopLevelOf(hwnd), false);
  return old;
}

// SetActiveWindow returns the window that was active before, which is null when there was none.
// The second test recognises success in that case.
BOOL WINAPI SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || ActiveWindow() == TopLevelOf(hwnd); }

HWND WINAPI GetFocus(void) { return FocusWindow(); }

HWND WINAPI SetFocus(HWND hwnd) {
  HWND old = FocusWindow();
  if (hwnd) {
    auto w = CheckedWindow(hwnd);
    if (!w || (w->style & WS_DISABLED)) return nullptr;
    HWND top = TopLevelOf(hwnd);
    // Activation comes before the focus, because SetActive clears a focus that lies in the window
    // losing activation, and handlers of its messages may set one of their own. The focus asked
    // for here is set last.
    if (ActiveWindow() != top) SetActive(top, false);
  }
  SetFocusTo(hwnd);
  return old;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (auto& w : AllWindows()) {
    if (w->style & WS_CHILD) continue;
    if (className && !IS_INTRESOURCE(className) && strcasecmp(w->cls->name.c_str(), className) != 0) continue;
    // The title has to match exactly, case included, while the class name is compared without
    // case. Of several matches the oldest window wins.
    if (windowName && w->text != windowName) continue;
    return w->hwnd();
  }
  return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!CheckedWindow(hwnd)) return FALSE;
  // WM_SETTEXT carries UTF-8 inside the layer, so the text is converted from the ANSI code page
  // first. A null text clears the title.
  std::string utf8 = AnsiToUtf8(text ? text : "");
  return (BOOL)CallProcFrom(hwnd, WM_SETTEXT, 0, (LPARAM)utf8.c_str(), false);
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!CheckedWindow(hwnd) || !buffer || size <= 0) return 0;
  if (AnsiCodePage() == CP_UTF8) return (int)CallProcFrom(hwnd, WM_GETTEXT, size, (LPARAM)buffer, false);
  // The text is fetched in UTF-8, which may take more bytes than the caller's code page, so the
  // buffer is larger: 41 bytes for a size of 10. The cut to `size` is made after the conversion.
  std::string utf8(size * 4 + 1, '\0');
  CallProcFrom(hwnd, WM_GETTEXT, utf8.size(), (LPARAM)utf8.data(), false);
  lstrcpynA(buffer, Utf8ToAnsi(utf8.c_str()).c_str(), size);
  return lstrlenA(buffer);
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!CheckedWindow(hwnd)) return 0;
  return (int)CallProcFrom(hwnd, WM_GETTEXTLENGTH, 0, 0, false);
}

// Checks that `size` bytes from `index` lie inside the extra bytes: with 8 bytes, index 4 takes a
// 4 byte value but not an 8 byte one. `out` is set only on success.
static bool ExtraSlot(std::vector<char>& extra, int index, size_t size, char** out) {
  if (index < 0 || (size_t)index + size > extra.size()) {
    SetLastError(1413 /* ERROR_INVALID_INDEX */);
    return false;
  }
  *out = extra.data() + index;
  return true;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  auto w = CheckedWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: {
      // The minimized and maximized states are kept as flags of their own and not in the style
      // word, so they are added for the caller here.
      DWORD s = w->style;
      if (w->minimized) s |= WS_MINIMIZE;
      if (w->maximized) s |= WS_MAXIMIZE;
      return (LONG)s;
    }
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    default: {
      // In a dialog the low indexes belong to the dialog's own data and hide the window's extra
      // bytes there.
      if (w->dialog && index >= 0 && (size_t)index < DialogExtraBytes()) return GetDialogLong(*w, index);
      char* p;
      // Takes a pointer-sized value where one fits and a LONG otherwise. With 12 extra bytes on a
      // 64-bit build, index 4 reads 8 bytes, while index 8 has room for 4 only.
      if (!ExtraSlot(w->extra, index, sizeof(LONG_PTR), &p) && !ExtraSlot(w->extra, index, sizeof(LONG), &p))
        return 0;
      if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        memcpy(&v, p, sizeof v);
        return v;
      }
      LONG v;
      memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = CheckedWindow(hwnd);
  if (!w) return 0;
  // Read before anything changes, since it is what the call returns.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      // The procedure gets the structure while the change is still open and may alter `styleNew`.
      // The value it leaves there is the one stored.
      STYLESTRUCT ss = {w->style, (DWORD)value};
      CallProc(hwnd, WM_STYLECHANGING, GWL_STYLE, (LPARAM)&ss);
      DWORD keepVisible = w->style & WS_VISIBLE;
      // Minimized, maximized and visible are not changed by writing the word. Visibility keeps its
      // old value here and goes through ShowWindow below, so that the window is really shown or
      // hidden.
      w->style = (ss.styleNew & ~(WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE)) | keepVisible;
      CallProc(hwnd, WM_STYLECHANGED, GWL_STYLE, (LPARAM)&ss);
      // The frame follows at the next SetWindowPos, as on the platform; the
      // desktop learns of the change (decorations, fullscreen) now.
      if (!(w->style & WS_CHILD)) CurrentBackend().WindowChanged(*w);
      if ((ss.styleNew & WS_VISIBLE) && !keepVisible) ShowWindow(hwnd, SW_SHOWNA);
      if (!(ss.styleNew & WS_VISIBLE) && keepVisible) ShowWindow(hwnd, SW_HIDE);
      return old;
    }
    case GWL_EXSTYLE: {
      STYLESTRUCT ss = {w->exStyle, (DWORD)value};
      CallProc(hwnd, WM_STYLECHANGING, GWL_EXSTYLE, (LPARAM)&ss);
      w->exStyle = ss.styleNew;
      CallProc(hwnd, WM_STYLECHANGED, GWL_EXSTYLE, (LPARAM)&ss);
      return old;
    }
    case GWLP_WNDPROC:
      // The procedure it replaces keeps taking W messages through
      // CallWindowProcA.
      if (w->unicode && w->proc) RememberWideProc(w->proc);
      w->proc = (WNDPROC)value;
      w->unicode = false;  // SetWindowLongPtrW marks it again
      return old;
    case GWLP_HINSTANCE: w->instance = (HINSTANCE)value; return old;
    case GWLP_ID: w->id = (int)value; return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) w->parent = (HWND)value;
      else w->owner = (HWND)value;
      return old;
    default: {
      if (w->dialog && index >= 0 && (size_t)index < DialogExtraBytes()) return SetDialogLong(*w, index, value);
      char* p;
      // The test of `index` matters although the sum looks sufficient: -4 turned into a size_t
      // plus 8 wraps round to 4 and would pass the first comparison.
      if ((size_t)index + sizeof(LONG_PTR) <= w->extra.size() && index >= 0) {
        memcpy(w->extra.data() + index, &value, sizeof value);
      } else if (ExtraSlot(w->extra, index, sizeof(LONG), &p)) {
        LONG v = (LONG)value;
        memcpy(p, &v, sizeof v);
      } else {
        return 0;
      }
      return old;
    }
  }
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) { return (LONG)GetWindowLongPtrA(hwnd, index); }
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  // The style words are unsigned 32-bit values.
  LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? (LONG_PTR)(DWORD)value : (LONG_PTR)value;
  return (LONG)SetWindowLongPtrA(hwnd, index, v);
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
  auto w = CheckedWindow(hwnd);
  if (!w) return 0;
  // The record is shared by all windows of the class, and these values are the class's own:
  // GCLP_WNDPROC gives the procedure of the class even when this window has another.
  WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HCURSOR: return (ULONG_PTR)c.cursor;
    case GCLP_HICON: return (ULONG_PTR)c.icon;
    case GCLP_HICONSM: return (ULONG_PTR)c.smallIcon;
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)c.background;
    case GCLP_HMODULE: return (ULONG_PTR)c.instance;
    case GCLP_WNDPROC: return (ULONG_PTR)c.proc;
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return (ULONG_PTR)c.windowExtra;
    case GCL_CBCLSEXTRA: return (ULONG_PTR)c.classExtra;
    case GCW_ATOM: return c.atom;
    default:
      if (index >= 0 && (size_t)index + sizeof(LONG) <= c.extra.size()) {
        LONG v;
        memcpy(&v, c.extra.data() + index, sizeof v);
        // Extra class bytes are read as one 32-bit value and widened without a sign.
        return (ULONG_PTR)(DWORD)v;
      }
      SetLastError(1413);
      return 0;
  }
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = CheckedWindow(hwnd);
  if (!w) return 0;
  // For an index that is not known or lies outside the extra bytes, this call has already set the
  // last error and gives 0. The write below then does nothing.
  ULONG_PTR old = GetClassLongPtrA(hwnd, index);
  WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HCURSOR: c.cursor = (HCURSOR)value; break;
    case GCLP_HICON: c.icon = (HICON)value; break;
    case GCLP_HICONSM: c.smallIcon = (HICON)value; break;
    case GCLP_HBRBACKGROUND: c.background = (HBRUSH)value; break;
    // Windows that exist keep the procedure they copied at creation. Only windows made later get
    // this one. The cursor, icons and background are read from the class, so a change there
    // reaches existing windows too.
    case GCLP_WNDPROC: c.proc = (WNDPROC)value; break;
    case GCL_STYLE: c.style = (UINT)value; break;
    default:
      if (index >= 0 && (size_t)index + sizeof(LONG) <= c.extra.size()) {
        LONG v = (LONG)value;
        memcpy(c.extra.data() + index, &v, sizeof v);
      }
      break;
  }
  return old;
}

DWORD WINAPI GetClassLongA(HWND hwnd, int index) { return (DWORD)GetClassLongPtrA(hwnd, index); }
DWORD WINAPI SetClassLongA(HWND hwnd, int index, LONG value) {
  return (DWORD)SetClassLongPtrA(hwnd, index, (LONG_PTR)(ULONG_PTR)(DWORD)value);
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  auto w = CheckedWindow(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // `size` counts the terminator, so a longer name is cut to size - 1 bytes and the length after
  // the cut is returned.
  lstrcpynA(buffer, w->cls->name.c_str(), size);
  return lstrlenA(buffer);
}

}  // extern "C"
