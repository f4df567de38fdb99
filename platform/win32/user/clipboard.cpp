// The clipboard: the formats a program put there (memory blocks the
// clipboard owns from then on), with its text also given to the desktop's
// clipboard; text from the desktop (another program's) comes back as
// CF_TEXT in the ANSI code page and CF_UNICODETEXT.
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include "win32/kernel/codepage.h"
#include "win32/user/backend.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

struct Clipboard {
  bool open = false;
  HWND openBy = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;  // what the program set, or what was made for it
  std::string text;              // the text the layer gave the desktop (UTF-8)
  bool ownsText = false;
  std::map<std::string, UINT> names;
  UINT nextFormat = 0xC000;
};

Clipboard& State() {
  static Clipboard* c = new Clipboard;
  return *c;
}
std::recursive_mutex mutex;

bool IsText(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

void Forget(Clipboard& c) {
  for (auto& [format, h] : c.data) GlobalFree(h);
  c.data.clear();
}

// The text of a block of a text format, in UTF-8.
std::string TextOf(UINT format, HGLOBAL h) {
  size_t size = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (!p) return "";
  std::string out;
  if (format == CF_UNICODETEXT) out = WideToUtf8((const WCHAR*)p, (int)wcsnlen((const WCHAR*)p, size / sizeof(WCHAR)));
  else out = AnsiToUtf8(std::string((const char*)p, strnlen((const char*)p, size)).c_str());
  GlobalUnlock(h);
  return out;
}

HGLOBAL BlockOf(UINT format, const std::string& utf8) {
  HGLOBAL h;
  if (format == CF_UNICODETEXT) {
    std::wstring wide = Utf8ToWide(utf8.c_str());
    h = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(WCHAR));
    if (h) wmemcpy((WCHAR*)GlobalLock(h), wide.c_str(), wide.size() + 1);
  } else {
    std::string ansi = Utf8ToAnsi(utf8);
    h = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    if (h) memcpy(GlobalLock(h), ansi.c_str(), ansi.size() + 1);
  }
  if (h) GlobalUnlock(h);
  return h;
}

// The desktop's text now; whether another program put it there (the
// layer's own blocks no longer stand).
bool DesktopText(Clipboard& c, std::string* text) {
  if (!CurrentBackend().ClipboardText(text)) {
    // No desktop clipboard: the layer's own is the only one.
    *text = c.text;
    return c.ownsText;
  }
  if (c.ownsText && *text != c.text) {
    c.ownsText = false;
    for (auto it = c.data.begin(); it != c.data.end();) {
      if (IsText(it->first)) {
        GlobalFree(it->second);
        it = c.data.erase(it);
      } else {
        ++it;
      }
    }
  }
  return !text->empty() || c.ownsText;
}

bool CheckOpen(Clipboard& c) {
  if (!c.open) SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return c.open;
}
}  // namespace

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

BOOL WINAPI OpenClipboard(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (c.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openBy = hwnd;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return FALSE;
  c.open = false;
  c.openBy = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return FALSE;
  Forget(c);
  c.owner = c.openBy;
  c.text.clear();
  c.ownsText = false;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return nullptr;
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != data) GlobalFree(it->second);
  if (!data) {
    c.data.erase(format);
    return nullptr;
  }
  c.data[format] = data;
  if (IsText(format)) {
    // The other text formats are made again from this one when asked.
    for (UINT other : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
      if (other != format && c.data.count(other)) {
        GlobalFree(c.data[other]);
        c.data.erase(other);
      }
    c.text = TextOf(format, data);
    c.ownsText = true;
    CurrentBackend().SetClipboardText(c.text);
  }
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return nullptr;
  if (!IsText(format)) {
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
  }
  std::string text;
  bool has = DesktopText(c, &text);
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  if (!has) return nullptr;
  HGLOBAL h = BlockOf(format, text);
  if (h) c.data[format] = h;
  return h;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (IsText(format)) {
    std::string text;
    return DesktopText(c, &text);
  }
  return c.data.count(format) != 0;
}

int WINAPI CountClipboardFormats(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  std::string text;
  int n = 0;
  for (auto& [format, h] : c.data) n += !IsText(format);
  return n + (DesktopText(c, &text) ? 3 : 0);
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return 0;
  std::vector<UINT> formats;
  std::string text;
  if (DesktopText(c, &text)) formats = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
  for (auto& [f, h] : c.data)
    if (!IsText(f)) formats.push_back(f);
  SetLastError(NO_ERROR);
  if (format == 0) return formats.empty() ? 0 : formats[0];
  for (size_t i = 0; i + 1 < formats.size(); ++i)
    if (formats[i] == format) return formats[i + 1];
  return 0;
}

HWND WINAPI GetClipboardOwner(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return IsWindow(State().owner) ? State().owner : nullptr;
}

HWND WINAPI GetOpenClipboardWindow(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return State().open ? State().openBy : nullptr;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  std::string key = name;
  for (char& ch : key) ch = (char)tolower((unsigned char)ch);
  auto it = c.names.find(key);
  if (it != c.names.end()) return it->second;
  return c.names[key] = c.nextFormat++;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR name) {
  return name ? RegisterClipboardFormatA(WideToUtf8(name).c_str()) : 0;
}

}  // extern "C"
