// The W forms of the file and folder calls: names in UTF-8 for the A ones.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "win32/kernel/codepage.h"

using namespace winlin;

namespace {
// Copies a UTF-8 result into a wide buffer with the A call's conventions:
// the length without the terminator when it fits, else the size needed.
DWORD WideResult(const char* text, DWORD size, LPWSTR buffer) {
  // The size is judged on the converted text, since one wide character may stand for several UTF-8
  // bytes. For a text of 5 characters, a size of 5 returns 6 and copies nothing; a size of 6
  // copies text and terminator and returns 5.
  std::wstring wide = Utf8ToWide(text);
  if (!buffer || size <= wide.size()) return (DWORD)wide.size() + 1;
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return (DWORD)wide.size();
}

// Zeroing the record first leaves the fields not set here at 0 and the short name empty. A name of
// MAX_PATH or more wide characters is cut to MAX_PATH - 1.
void WideFindData(const WIN32_FIND_DATAA& a, LPWIN32_FIND_DATAW w) {
  memset(w, 0, sizeof *w);
  w->dwFileAttributes = a.dwFileAttributes;
  w->ftCreationTime = a.ftCreationTime;
  w->ftLastAccessTime = a.ftLastAccessTime;
  w->ftLastWriteTime = a.ftLastWriteTime;
  w->nFileSizeHigh = a.nFileSizeHigh;
  w->nFileSizeLow = a.nFileSizeLow;
  lstrcpynW(w->cFileName, Utf8ToWide(a.cFileName).c_str(), MAX_PATH);
}
}  // namespace

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The temporary string lives until the full expression ends, so its pointer is valid for the
  // whole A call.
  return CreateFileA(WideToUtf8(name).c_str(), access, share, attributes, disposition, flags, templateFile);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesA(WideToUtf8(name).c_str());
}

DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  char full[MAX_PATH * 4];
  if (!GetFullPathNameA(WideToUtf8(name).c_str(), sizeof full, full, nullptr)) return 0;
  DWORD n = WideResult(full, size, buffer);
  // When nothing was copied, WideResult returns more than `size`, so this test keeps the search
  // off an unfilled buffer, and `filePart` is left as it was. The A call gets no file part
  // pointer, because the result must point into the caller's wide buffer. "/a/b.txt" gives
  // "b.txt"; a path ending in '/' gives null.
  if (buffer && n < size && filePart) {
    WCHAR* slash = wcsrchr(buffer, L'/');
    *filePart = slash && slash[1] ? slash + 1 : nullptr;
  }
  return n;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char dir[MAX_PATH * 4];
  if (!GetCurrentDirectoryA(sizeof dir, dir)) return 0;
  return WideResult(dir, size, buffer);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name) { return name && SetCurrentDirectoryA(WideToUtf8(name).c_str()); }

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0) return 0;
  std::wstring wide = Utf8ToWide(path);
  // Unlike WideResult, this copies what fits. With 10 characters and a size of 8, the buffer gets
  // 7 and a terminator, and 8 is returned. A path of exactly `size` characters is cut too, as the
  // terminator needs a place.
  lstrcpynW(buffer, wide.c_str(), (int)size);
  if (wide.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return (DWORD)wide.size();
}

LPWSTR WINAPI GetCommandLineW(void) {
  // Converted once, at the first call; a command line recorded later does not show here. The
  // static string owns the buffer, so callers share it and must not free it.
  static std::wstring line = Utf8ToWide(GetCommandLineA());
  return line.data();
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAA a;
  HANDLE h = FindFirstFileA(WideToUtf8(pattern).c_str(), &a);
  // The caller's record is written only on success. The handle is the A call's own, so either form
  // of FindNextFile can continue the listing.
  if (h != INVALID_HANDLE_VALUE) WideFindData(a, data);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  WIN32_FIND_DATAA a;
  // A null `data` stops before the A call, so no entry of the listing is used up.
  if (!data || !FindNextFileA(find, &a)) return FALSE;
  WideFindData(a, data);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR name) { return name && RemoveDirectoryA(WideToUtf8(name).c_str()); }

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (text) OutputDebugStringA(WideToUtf8(text).c_str());
}

}  // extern "C"
