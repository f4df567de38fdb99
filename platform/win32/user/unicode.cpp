// The W forms of the window calls. The layer keeps window and class texts
// in UTF-8; a window whose class was registered with a W call (or whose
// procedure was set with SetWindowLongPtrW) is a Unicode window: its
// procedure gets the texts of its messages as wide strings and its
// characters in UTF-16, and the text messages between it and A callers
// are translated.
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>

#include "win32/kernel/codepage.h"
#include "win32/user/backend.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

// A class or resource name: an atom or integer passes as it is.
struct Name {
  // IS_INTRESOURCE is true for a value below 0x10000, null included, so such a value is kept as a
  // pointer and its bytes are never read.
  explicit Name(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) atom = (LPCSTR)name;
    else text = WideToUtf8(name);
  }
  // The pointer is good only while this Name lives. The calls below build one inside the argument
  // list, and that temporary lasts until the whole call has returned. A null name gives an empty
  // string here, not null, so a caller for whom null has a meaning has to test for it first.
  LPCSTR get() const { return atom ? atom : text.c_str(); }
  LPCSTR atom = nullptr;
  std::string text;
};

// The result points into `keep` unless the name is an atom, so `keep` has to outlive each use of
// the pointer. A null name comes back as null.
LPCWSTR WideOrAtom(LPCSTR name, std::wstring* keep) {
  if (IS_INTRESOURCE(name)) return (LPCWSTR)name;
  *keep = Utf8ToWide(name);
  return keep->c_str();
}

LPCSTR NarrowOrAtom(LPCWSTR name, std::string* keep) {
  if (IS_INTRESOURCE(name)) return (LPCSTR)name;
  *keep = WideToUtf8(name);
  return keep->c_str();
}

// The narrow registration has no field for the kind of text, so the class is looked up again by
// its new atom and flagged afterwards. CreateWindowUtf8 copies the flag into each window it makes.
void MarkUnicode(ATOM atom) {
  if (!atom) return;
  if (WindowClass* c = FindClass(MAKEINTATOM(atom), nullptr)) c->unicode = true;
}

// Copies a text into a caller's buffer of `size` units, cut to fit and
// terminated; returns the units copied.
template <typename Char>
LRESULT CopyOut(const std::basic_string<Char>& text, Char* buffer, WPARAM size) {
  // `size` counts the terminator, so a size of 0 leaves no room even for that, and size - 1 below
  // would wrap.
  if (!buffer || size == 0) return 0;
  // With a size of 5 and a text of 8 units, 4 units are copied, the fifth place takes the
  // terminator and 4 is returned.
  size_t n = std::min<size_t>(text.size(), size - 1);
  memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return (LRESULT)n;
}
}  // namespace

namespace {

// Whether a combo box keeps texts (not owner-drawn without CBS_HASSTRINGS):
// its string messages carry texts to translate.
bool KeepsTexts(HWND hwnd) {
  // The window's own class record decides, so a window of another class that handles CB_ messages
  // gets them untranslated.
  auto w = FindWindowObject(hwnd);
  if (!w || !w->cls || lstrcmpiA(w->cls->name.c_str(), "COMBOBOX") != 0) return false;
  return !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w->style & CBS_HASSTRINGS);
}

// A message from a caller of one kind of text (`wide`) to a procedure of
// the other, its texts converted on the way in and out; `call` reaches the
// procedure.
template <typename Call>
LRESULT Translated(const Call& call, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  // The combo box's string messages, from a W caller.
  if (wide && KeepsTexts(hwnd)) {
    switch (message) {
      case CB_ADDSTRING:
      case CB_INSERTSTRING:
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
      case CB_SELECTSTRING:
      case CB_DIR: {
        // The break leaves only this inner switch. The message then reaches the second one, whose
        // default passes it on unchanged.
        if (!lParam) break;
        std::string text = WideToUtf8((LPCWSTR)lParam);
        return call(message, wParam, (LPARAM)text.c_str());
      }
      case CB_GETLBTEXT:
      case CB_GETLBTEXTLEN: {
        // The narrow length sizes the buffer, and it is asked for even when the caller wants only
        // the length: UTF-16 units can be counted only from the converted text. A negative answer,
        // such as CB_ERR, goes back before the caller's buffer is touched.
        LRESULT n = call(CB_GETLBTEXTLEN, wParam, 0);
        if (n < 0) return n;
        std::string buffer((size_t)n + 1, '\0');
        call(CB_GETLBTEXT, wParam, (LPARAM)buffer.data());
        std::wstring text = Utf8ToWide(buffer.c_str());
        // The caller sized its buffer by CB_GETLBTEXTLEN.
        if (message == CB_GETLBTEXT && lParam) wmemcpy((WCHAR*)lParam, text.c_str(), text.size() + 1);
        return (LRESULT)text.size();
      }
      default: break;
    }
  }
  switch (message) {
    case WM_SETTEXT: {
      // A null text stays null, so the procedure can still tell it from an empty one.
      if (!lParam) return call(message, wParam, 0);
      if (wide) {
        // The converted text lives only until the call returns. A procedure that wants to keep it
        // has to copy it.
        std::string text = WideToUtf8((LPCWSTR)lParam);
        return call(message, wParam, (LPARAM)text.c_str());
      }
      std::wstring text = Utf8ToWide((LPCSTR)lParam);
      return call(message, wParam, (LPARAM)text.c_str());
    }
    case WM_GETTEXT: {
      // Without a buffer, or with no room in it, the procedure is not called at all.
      if (!lParam || !wParam) return 0;
      if (wide) {
        // One UTF-16 unit never needs more than 3 bytes of UTF-8, so 4 for each unit is ample. A
        // caller with room for 10 units gets a 41 byte buffer here, and CopyOut then cuts the
        // converted text to 9 units and a terminator.
        std::string buffer(wParam * 4 + 1, '\0');
        call(message, buffer.size(), (LPARAM)buffer.data());
        return CopyOut(Utf8ToWide(buffer.c_str()), (WCHAR*)lParam, wParam);
      }
      // One UTF-16 unit becomes at least one byte of UTF-8, so `wParam` units are enough to fill
      // the caller's `wParam` bytes. The spare unit is not announced to the procedure and stays
      // zero, which keeps the text terminated.
      std::wstring buffer(wParam + 1, L'\0');
      call(message, wParam, (LPARAM)buffer.data());
      return CopyOut(WideToUtf8(buffer.c_str()), (char*)lParam, wParam);
    }
    case WM_GETTEXTLENGTH: {
      // The other form's length: the text is asked for and measured.
      LRESULT n = call(message, 0, 0);
      // The procedure counts in its own units, so its answer serves only to size the buffer. A
      // text of one "é" is 2 bytes to a narrow procedure, and a wide caller is told 1. The
      // procedure sees a WM_GETTEXT for each such question.
      if (wide) {
        std::string buffer(n + 1, '\0');
        call(WM_GETTEXT, buffer.size(), (LPARAM)buffer.data());
        return (LRESULT)Utf8ToWide(buffer.c_str()).size();
      }
      std::wstring buffer(n + 1, L'\0');
      call(WM_GETTEXT, buffer.size(), (LPARAM)buffer.data());
      return (LRESULT)WideToUtf8(buffer.c_str()).size();
    }
    case WM_NCCREATE:
    case WM_CREATE: {
      if (!lParam) return call(message, wParam, lParam);
      if (wide) {
        CREATESTRUCTA cs;
        // The two structures differ only in the type of their string pointers, so a plain copy
        // carries the other fields over and just the two names are replaced. The procedure works
        // on this copy: what it writes there does not reach the caller's structure.
        memcpy(&cs, (const void*)lParam, sizeof cs);
        std::string name, cls;
        auto* csw = (const CREATESTRUCTW*)lParam;
        // The name and class strings are locals of this case, so the pointers in the structure
        // hold only while the message is being handled.
        cs.lpszName = csw->lpszName ? NarrowOrAtom(csw->lpszName, &name) : nullptr;
        cs.lpszClass = NarrowOrAtom(csw->lpszClass, &cls);
        return call(message, wParam, (LPARAM)&cs);
      }
      CREATESTRUCTW cs;
      memcpy(&cs, (const void*)lParam, sizeof cs);
      std::wstring name, cls;
      auto* csa = (const CREATESTRUCTA*)lParam;
      // This is the direction CreateWindowUtf8 uses for a window of a Unicode class, since it
      // always sends the narrow structure.
      cs.lpszName = csa->lpszName ? WideOrAtom(csa->lpszName, &name) : nullptr;
      cs.lpszClass = WideOrAtom(csa->lpszClass, &cls);
      return call(message, wParam, (LPARAM)&cs);
    }
    default: return call(message, wParam, lParam);
  }
}

// Procedures a window had before a Unicode program put its own in their
// place (SetWindowLongPtrW, subclassing a control): CallWindowProcW
// reaches them with the texts translated, as the platform's does.
std::mutex subclassMutex;
// Both sets are keyed by the procedure's address alone and serve all windows. Nothing here takes
// an entry out, so a procedure remembered once keeps its kind.
std::set<WNDPROC> narrowProcs, wideProcs;

bool IsNarrowProc(WNDPROC proc) {
  std::lock_guard<std::mutex> lock(subclassMutex);
  return narrowProcs.count(proc) != 0;
}

bool IsWideProc(WNDPROC proc) {
  std::lock_guard<std::mutex> lock(subclassMutex);
  return wideProcs.count(proc) != 0;
}

}  // namespace

// SetWindowLongPtrA calls this for the procedure it takes off a Unicode window, so that
// CallWindowProcA knows later to hand it wide texts.
void RememberWideProc(WNDPROC proc) {
  std::lock_guard<std::mutex> lock(subclassMutex);
  wideProcs.insert(proc);
}

// `wide` tells what the caller's texts are, and the window's `unicode` flag what its procedure
// takes. Only when they differ does the message go through Translated, which may send more than
// one message for it. A window that is gone, or has no procedure, answers 0.
LRESULT CallProcFrom(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  auto w = FindWindowObject(hwnd);
  if (!w || !w->proc) return 0;
  if (w->unicode == wide) return CallProc(hwnd, message, wParam, lParam);
  auto call = [hwnd](UINT m, WPARAM wp, LPARAM lp) { return CallProc(hwnd, m, wp, lp); };
  return Translated(call, hwnd, message, wParam, lParam, wide);
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  // The size is that of the W structure. The A structure built below carries its own, because
  // RegisterClassExA makes the same test.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // These strings have to live until RegisterClassExA returns. RegisterClassRecord copies the
  // names into the class record, so they are not needed after that.
  std::string cls, menu;
  WNDCLASSEXA a = {sizeof a,          wc->style,         wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,    wc->hInstance,     wc->hIcon,         wc->hCursor,
                   wc->hbrBackground, nullptr,           nullptr,           wc->hIconSm};
  a.lpszMenuName = wc->lpszMenuName ? NarrowOrAtom(wc->lpszMenuName, &menu) : nullptr;
  // A null class name is passed on as null, and RegisterClassRecord refuses it with
  // ERROR_INVALID_PARAMETER. The atom is then 0, which MarkUnicode ignores.
  a.lpszClassName = wc->lpszClassName ? NarrowOrAtom(wc->lpszClassName, &cls) : nullptr;
  ATOM atom = RegisterClassExA(&a);
  MarkUnicode(atom);
  return atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The older structure has no small icon, so that field is null and the rest goes through the Ex
  // form.
  WNDCLASSEXW ex = {sizeof ex,       wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                    wc->cbWndExtra,  wc->hInstance,     wc->hIcon,        wc->hCursor,
                    wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return UnregisterClassA(Name(name).get(), instance); }

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out) {
  WNDCLASSA a;
  if (!out || !GetClassInfoA(instance, Name(name).get(), &a)) return FALSE;
  *out = {a.style, a.lpfnWndProc, a.cbClsExtra, a.cbWndExtra, a.hInstance, a.hIcon, a.hCursor, a.hbrBackground,
          nullptr, name};
  return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The title goes to CreateWindowUtf8 in UTF-8 and skips the ANSI conversion of CreateWindowExA,
  // so no character is lost to the code page. For a Unicode class CallProcFrom widens it again in
  // the creation messages.
  std::string title = windowName ? WideToUtf8(windowName) : "";
  return CreateWindowUtf8(exStyle, Name(className).get(), windowName ? title.c_str() : nullptr, style, x, y, width,
                          height, parent, menu, instance, param);
}

// The answer belongs to the window and not to its class: setting a procedure through either form
// of SetWindowLongPtr changes it.
BOOL WINAPI IsWindowUnicode(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->unicode;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // AllWindows returns a snapshot of owning pointers, so a procedure may destroy windows during
    // the loop. CallProcFrom returns 0 for one that has gone. The answers are dropped.
    for (auto& w : AllWindows())
      if (!(w->style & WS_CHILD)) CallProcFrom(w->hwnd(), message, wParam, lParam, true);
    return 0;
  }
  if (!CheckedWindow(hwnd)) return 0;
  return CallProcFrom(hwnd, message, wParam, lParam, true);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  if (hwnd != HWND_BROADCAST && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Every window of the layer is the caller's own: the call returns when
  // the procedure does.
  LRESULT r = SendMessageA(hwnd, message, wParam, lParam);
  // The procedure's answer travels through `result`, since the return value only says that the
  // message was delivered.
  if (result) *result = (DWORD_PTR)r;
  return 1;
}

LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  if (hwnd != HWND_BROADCAST && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT r = SendMessageW(hwnd, message, wParam, lParam);
  if (result) *result = (DWORD_PTR)r;
  return 1;
}

// The message is sent at once and its answer dropped, so the procedure has already run when this
// returns.
BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  SendMessageA(hwnd, message, wParam, lParam);
  return TRUE;
}

BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  SendMessageW(hwnd, message, wParam, lParam);
  return TRUE;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(hwnd, message, wParam, lParam);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  return PeekMessageA(msg, hwnd, first, last, remove);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last) { return GetMessageA(msg, hwnd, first, last); }

LRESULT WINAPI DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  // A procedure found in both sets counts as narrow, here and in CallWindowProcW. One found in
  // neither is called directly, with the texts as the caller gave them.
  if (!IsWideProc(proc) || IsNarrowProc(proc)) return proc(hwnd, message, wParam, lParam);
  auto call = [proc, hwnd](UINT m, WPARAM wp, LPARAM lp) { return proc(hwnd, m, wp, lp); };
  return Translated(call, hwnd, message, wParam, lParam, false);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  if (!IsNarrowProc(proc)) return proc(hwnd, message, wParam, lParam);
  // The procedure is called directly and not through the window, whose current procedure is
  // usually the very one making this call.
  auto call = [proc, hwnd](UINT m, WPARAM wp, LPARAM lp) { return proc(hwnd, m, wp, lp); };
  return Translated(call, hwnd, message, wParam, lParam, true);
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowObject(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = (const CREATESTRUCTW*)lParam;
      // The name from the creation structure becomes the window's text, stored in UTF-8. An atom
      // in its place is no string and is left alone.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetWindowTextUtf8(*w, WideToUtf8(cs->lpszName));
      // CreateWindowUtf8 destroys the window when WM_NCCREATE answers 0.
      return TRUE;
    }
    case WM_SETTEXT:
      SetWindowTextUtf8(*w, lParam ? WideToUtf8((LPCWSTR)lParam) : "");
      return TRUE;
    // The stored text is UTF-8, so lengths and cuts are worked out after widening: "naïve" is 6
    // bytes in the store and 5 units to the caller.
    case WM_GETTEXT: return CopyOut(Utf8ToWide(w->text.c_str()), (WCHAR*)lParam, wParam);
    case WM_GETTEXTLENGTH: return (LRESULT)Utf8ToWide(w->text.c_str()).size();
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!CheckedWindow(hwnd)) return FALSE;
  static const WCHAR empty[1] = {0};
  // A null text is sent as an empty string, so a procedure gets a valid pointer from this call.
  return (BOOL)CallProcFrom(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : empty), true);
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  // A negative size has to stop here: as a WPARAM it would turn into a huge buffer length.
  if (!CheckedWindow(hwnd) || !buffer || size <= 0) return 0;
  return (int)CallProcFrom(hwnd, WM_GETTEXT, size, (LPARAM)buffer, true);
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!CheckedWindow(hwnd)) return 0;
  return (int)CallProcFrom(hwnd, WM_GETTEXTLENGTH, 0, 0, true);
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = FindWindowObject(hwnd);
  // This has to be read before the A call, which clears the flag whenever it sets a procedure.
  bool wasNarrow = w && !w->unicode;
  LONG_PTR old = SetWindowLongPtrA(hwnd, index, value);
  // A procedure set through the W call takes W messages; the one it
  // replaces keeps taking A messages through CallWindowProcW.
  if (index == GWLP_WNDPROC && w) {
    w->unicode = true;
    if (wasNarrow && old) {
      std::lock_guard<std::mutex> lock(subclassMutex);
      // Say a narrow window with procedure P is given Q through this call. P goes into the set and
      // the window becomes Unicode, so when Q passes a message on with CallWindowProcW, P gets its
      // texts in UTF-8.
      narrowProcs.insert((WNDPROC)old);
    }
  }
  return old;
}

// A dialog's default handling for a W caller (a dialog class of the
// program's own): the texts as for DefWindowProcW.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Translated expects something that reaches a narrow procedure, and here that is DefDlgProcA
  // itself and not the dialog's own procedure.
  auto call = [dialog](UINT m, WPARAM wp, LPARAM lp) { return DefDlgProcA(dialog, m, wp, lp); };
  return Translated(call, dialog, message, wParam, lParam, true);
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) { return (LONG)GetWindowLongPtrW(hwnd, index); }
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Style words are widened without a sign, so 0x80000000 stays that value. Other values keep
  // theirs, so -1 stays -1.
  LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? (LONG_PTR)(DWORD)value : (LONG_PTR)value;
  return (LONG)SetWindowLongPtrW(hwnd, index, v);
}
ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) { return GetClassLongPtrA(hwnd, index); }
ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetClassLongPtrA(hwnd, index, value);
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  auto w = CheckedWindow(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // The returned count is that of the units copied after the cut, without the terminator.
  return (int)CopyOut(Utf8ToWide(w->cls->name.c_str()), buffer, (WPARAM)size);
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::string title = windowName ? WideToUtf8(windowName) : "";
  // A null class or title means that it does not matter. Both have to stay null here, because Name
  // would turn a null class into an empty string.
  return FindWindowA(className ? Name(className).get() : nullptr, windowName ? title.c_str() : nullptr);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::string t = text ? WideToUtf8(text) : "", c = caption ? WideToUtf8(caption) : "Error";
  return MessageBoxA(owner, t.c_str(), c.c_str(), type);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) { return LoadCursorA(instance, Name(name).get()); }
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadIconA(instance, Name(name).get()); }
HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) { return LoadMenuA(instance, Name(name).get()); }
HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  return LoadAcceleratorsA(instance, Name(name).get());
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  char text[4096];
  // The string passes through a UTF-8 buffer of 4096 bytes first, so that bounds its length before
  // the caller's `size` does. LoadStringA's count says how many of the bytes are converted.
  int n = LoadStringA(instance, id, text, sizeof text);
  if (!buffer || size <= 0) return 0;
  return (int)CopyOut(Utf8ToWide(text, n), buffer, (WPARAM)size);
}

int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) { return TranslateAcceleratorA(hwnd, table, msg); }

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) { return IsDialogMessageA(dialog, msg); }

}  // extern "C"
