// The window manager's own records: classes, windows, and the handle table
// that gives every user object (window, menu, accelerator table, cursor) a
// small handle value, as the platform's 32-bit-significant handles are.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/gdi/surface.h"

namespace winlin::user {

struct MessageQueue;
struct ControlData;
struct DialogData;

enum class ObjectKind { Window, Menu, Accelerators, Cursor };

struct UserObject {
  virtual ~UserObject() = default;
  ObjectKind kind;
  uintptr_t handle = 0;
};

// One lock over the window manager's records. Window procedures are always
// called with it released.
std::recursive_mutex& Lock();

uintptr_t AddObject(std::shared_ptr<UserObject> object);
std::shared_ptr<UserObject> FindObject(uintptr_t handle, ObjectKind kind);
void RemoveObject(uintptr_t handle);

struct WindowClass {
  std::string name;  // as registered
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  ATOM atom = 0;
  bool system = false;  // the built-in control classes
  bool unicode = false;  // registered with the W call: its windows take UTF-16 text
  std::vector<char> extra;
};

WindowClass* FindClass(const char* name, HINSTANCE instance);
ATOM RegisterClassRecord(const WNDCLASSEXA& wc, bool system);

struct Window : UserObject {
  HWND hwnd() const { return (HWND)handle; }

  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;  // the procedure takes W messages (IsWindowUnicode)
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows owned by another
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;   // top-level: the menu bar
  HICON icon = nullptr, smallIcon = nullptr;  // set with WM_SETICON (else the class's)
  int id = 0;             // children: the control id
  LONG_PTR userData = 0;
  std::vector<char> extra;
  std::vector<HWND> children;  // in creation (z and tab) order

  // Geometry: the window rectangle in screen coordinates (children: in
  // their parent's client coordinates) and the client size.
  RECT rect = {0, 0, 0, 0};
  RECT clientInWindow = {0, 0, 0, 0};  // client area relative to `rect`
  RECT normalRect = {0, 0, 0, 0};      // placement kept while minimized or maximized
  bool minimized = false;
  bool maximized = false;

  std::shared_ptr<MessageQueue> queue;
  DWORD threadId = 0;  // GetCurrentThreadId of the thread that made it
  bool destroying = false;
  bool creating = true;

  // Painting
  bool needsPaint = false;
  bool needsErase = false;
  RECT updateRect = {0, 0, 0, 0};
  std::shared_ptr<gdi::PixelSurface> surface;  // top-level windows: the client pixels

  // Controls and dialogs
  std::unique_ptr<ControlData> control;
  std::unique_ptr<DialogData> dialog;
  HFONT font = nullptr;

  // Backend's own record of the native window.
  void* native = nullptr;

  int ClientWidth() const { return clientInWindow.right - clientInWindow.left; }
  int ClientHeight() const { return clientInWindow.bottom - clientInWindow.top; }
};

std::shared_ptr<Window> FindWindowObject(HWND hwnd);
// Sets ERROR_INVALID_WINDOW_HANDLE when the handle is not a live window.
std::shared_ptr<Window> CheckedWindow(HWND hwnd);
std::vector<std::shared_ptr<Window>> AllWindows();
HWND TopLevelOf(HWND hwnd);
// The screen position of a window's client area.
POINT ClientOrigin(const Window& window);

// Frame metrics: how much the style, the extended style and a menu add
// around the client area.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu);
int MenuBarHeight();
// Recomputes the client area from the window rectangle, style and menu.
void UpdateClientArea(Window& window);

// Moves and sizes a window as SetWindowPos does, sending WM_WINDOWPOSCHANGING
// and WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE and WM_SIZE).
// `fromBackend` is set when the desktop changed the native window already.
bool PlaceWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool fromBackend);

// The window's minimum and maximum tracking sizes, asked with WM_GETMINMAXINFO.
MINMAXINFO QueryMinMax(HWND hwnd);

// Sends a message to a window's procedure (re-entrant); texts in the
// message are UTF-8 (the layer's own form).
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same from a sender of the A (UTF-8) or W (wide) form: text messages
// are translated when the window's procedure takes the other form.
LRESULT CallProcFrom(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide);
// A Unicode window's procedure replaced by an A one: CallWindowProcA gives
// it W messages.
void RememberWideProc(WNDPROC proc);

// CreateWindowEx with the title in UTF-8.
HWND CreateWindowUtf8(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// A window's text changes (WM_SETTEXT's default handling).
void SetWindowTextUtf8(Window& window, const std::string& text);

// Focus and activation (per process: one desktop).
HWND FocusWindow();
HWND ActiveWindow();
void SetActive(HWND hwnd, bool fromBackend);
void SetFocusTo(HWND hwnd);

// Shows, hides, minimizes, maximizes or restores as ShowWindow does.
// `fromBackend` is set when the desktop did it to the native window already.
// A desktop that maximized the window itself passes the window rectangle it
// gave it (`placed`), which then stands for the one of the minimum and
// maximum tracking sizes: the program sees one size change, the real one.
bool ApplyShow(HWND hwnd, int command, bool fromBackend, const RECT* placed = nullptr);

}  // namespace winlin::user
