// The clipboard: the formats a program put there (memory blocks, and
// bitmaps for CF_BITMAP, that the clipboard owns from then on), offered to
// the desktop's clipboard as text, an image (CF_DIB or CF_BITMAP) and the
// registered formats by their names. What another program put there comes
// back as CF_TEXT in the ANSI code page and CF_UNICODETEXT, CF_DIB and
// CF_BITMAP, and the registered formats of the same names.
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include "win32/kernel/codepage.h"
#include "win32/user/backend.h"
#include "win32/user/clipboard_image.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

struct Clipboard {
  bool open = false;
  HWND openBy = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // what the program set, or what was made for it
  std::string text;             // the text the layer gave the desktop (UTF-8)
  bool ownsText = false;
  bool ownsDesktop = false;     // the desktop holds the program's offer
  std::map<std::string, UINT> names;   // by lower-case name
  std::map<UINT, std::string> spelled; // the name as first registered
  UINT nextFormat = 0xC000;
};

Clipboard& State() {
  static Clipboard* c = new Clipboard;
  return *c;
}
std::recursive_mutex mutex;

bool IsText(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

bool IsImage(UINT format) { return format == CF_DIB || format == CF_BITMAP; }
bool IsRegistered(UINT format) { return format >= 0xC000 && format <= 0xFFFF; }

// CF_BITMAP holds a bitmap; the other formats memory blocks.
void FreeData(UINT format, HANDLE h) {
  if (format == CF_BITMAP || format == CF_PALETTE) DeleteObject(h);
  else GlobalFree(h);
}

void Forget(Clipboard& c) {
  for (auto& [format, h] : c.data) FreeData(format, h);
  c.data.clear();
}

HGLOBAL BlockOfBytes(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!h) return nullptr;
  if (!bytes.empty()) memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::vector<uint8_t> BytesOf(HGLOBAL h) {
  const uint8_t* p = (const uint8_t*)GlobalLock(h);
  std::vector<uint8_t> bytes;
  if (p) bytes.assign(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return bytes;
}

// The image of the program's own formats as a packed DIB: CF_DIB's block,
// or CF_BITMAP's pixels.
std::vector<uint8_t> OwnDib(const Clipboard& c) {
  auto dib = c.data.find(CF_DIB);
  if (dib != c.data.end()) return BytesOf(dib->second);
  auto bitmap = c.data.find(CF_BITMAP);
  if (bitmap != c.data.end()) return BitmapToDib((HBITMAP)bitmap->second);
  return {};
}

// Everything the program put there, to the desktop.
void Offer(Clipboard& c) {
  ClipboardOffer offer;
  offer.hasText = c.ownsText;
  offer.text = c.text;
  std::vector<uint8_t> dib = OwnDib(c);
  if (!dib.empty()) DibToRgba(dib.data(), dib.size(), &offer.image);
  for (auto& [format, h] : c.data)
    if (IsRegistered(format) && c.spelled.count(format)) offer.named.push_back({c.spelled[format], BytesOf(h)});
  c.ownsDesktop = CurrentBackend().OfferClipboard(offer);
}

// Another program took the desktop's clipboard: the program's own formats
// are gone from it.
void Refresh(Clipboard& c) {
  if (!c.ownsDesktop || CurrentBackend().ClipboardIsOurs()) return;
  Forget(c);
  c.ownsDesktop = false;
  c.ownsText = false;
  c.text.clear();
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

// The clipboard's text now, the program's own or the desktop's; false when
// there is none.
bool DesktopText(Clipboard& c, std::string* text) {
  Refresh(c);
  if (c.ownsText) {
    *text = c.text;
    return true;
  }
  if (c.ownsDesktop || !CurrentBackend().ClipboardText(text)) return false;
  return !text->empty();
}

// A format the program did not put there itself: made from one it did
// (CF_DIB from CF_BITMAP and back), or read from another program's.
HANDLE MadeFormat(Clipboard& c, UINT format) {
  if (IsImage(format)) {
    std::vector<uint8_t> dib = OwnDib(c);
    if (dib.empty() && !c.ownsDesktop) {
      RgbaImage image;
      if (CurrentBackend().ClipboardImage(&image)) dib = RgbaToDib(image);
    }
    if (dib.empty()) return nullptr;
    return format == CF_DIB ? (HANDLE)BlockOfBytes(dib) : (HANDLE)DibToBitmap(dib.data(), dib.size());
  }
  if (IsRegistered(format) && !c.ownsDesktop && c.spelled.count(format)) {
    std::vector<uint8_t> bytes;
    if (CurrentBackend().ClipboardNamed(c.spelled[format], &bytes)) return BlockOfBytes(bytes);
  }
  return nullptr;
}

// Whether such a format can be had without making it.
bool CanMake(Clipboard& c, UINT format) {
  if (IsImage(format)) {
    if (c.data.count(CF_DIB) || c.data.count(CF_BITMAP)) return true;
    return !c.ownsDesktop && CurrentBackend().ClipboardImage(nullptr);
  }
  if (IsRegistered(format) && !c.ownsDesktop && c.spelled.count(format))
    return CurrentBackend().ClipboardNamed(c.spelled[format], nullptr);
  return false;
}

bool CheckOpen(Clipboard& c) {
  if (!c.open) SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return c.open;
}
}  // namespace

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

namespace {
// The formats there now: the texts, the image in both forms, the others.
std::vector<UINT> FormatsNow(Clipboard& c) {
  std::vector<UINT> formats;
  std::string text;
  if (DesktopText(c, &text)) formats = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
  if (CanMake(c, CF_DIB)) formats.insert(formats.end(), {CF_DIB, CF_BITMAP});
  for (auto& [f, h] : c.data)
    if (!IsText(f) && !IsImage(f)) formats.push_back(f);
  if (!c.ownsDesktop)
    for (auto& [f, name] : c.spelled)
      if (!c.data.count(f) && CanMake(c, f)) formats.push_back(f);
  return formats;
}
}  // namespace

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
  Offer(c);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return nullptr;
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != data) FreeData(format, it->second);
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
  }
  // One image: the other form is made again from this one when asked.
  if (IsImage(format)) {
    UINT other = format == CF_DIB ? CF_BITMAP : CF_DIB;
    if (c.data.count(other)) {
      FreeData(other, c.data[other]);
      c.data.erase(other);
    }
  }
  Offer(c);
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return nullptr;
  Refresh(c);
  if (!IsText(format)) {
    auto it = c.data.find(format);
    if (it != c.data.end()) return it->second;
    HANDLE made = MadeFormat(c, format);
    if (made) c.data[format] = made;
    return made;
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
  Refresh(c);
  return c.data.count(format) != 0 || CanMake(c, format);
}


int WINAPI CountClipboardFormats(void) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return (int)FormatsNow(State()).size();
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Clipboard& c = State();
  if (!CheckOpen(c)) return 0;
  std::vector<UINT> formats = FormatsNow(c);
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
  c.spelled[c.nextFormat] = name;
  return c.names[key] = c.nextFormat++;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR name) {
  return name ? RegisterClipboardFormatA(WideToUtf8(name).c_str()) : 0;
}

}  // extern "C"
