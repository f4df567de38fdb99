// String helpers of the kernel with the platform's documented behaviour.
#include <windows.h>

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>

#include "win32/kernel/codepage.h"

extern "C" {

// Copies at most iMaxLength - 1 characters and always terminates.
LPSTR WINAPI lstrcpynA(LPSTR dest, LPCSTR src, int maxLength) {
  if (!dest || !src || maxLength <= 0) return dest && maxLength > 0 ? dest : nullptr;
  int i = 0;
  for (; i < maxLength - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src) {
  if (!dest || !src) return nullptr;
  return std::strcpy(dest, src);
}

LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src) {
  if (!dest || !src) return nullptr;
  return std::strcat(dest, src);
}

// Null strings compare lower than any other string, as on the platform.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  int c = ::strcasecmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int WINAPI lstrlenA(LPCSTR s) { return s ? (int)std::strlen(s) : 0; }

// number * numerator / denominator with a 64-bit intermediate, rounded
// half away from zero; -1 when the denominator is 0 or the result overflows.
int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = (long long)number * numerator;
  long long quotient = product / denominator;
  long long remainder = product % denominator;
  if (2 * std::llabs(remainder) >= std::llabs((long long)denominator))
    quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  if (quotient > 0x7fffffffLL || quotient < -0x7fffffffLL - 1) return -1;
  return (int)quotient;
}

}  // extern "C"

namespace {

// wsprintf: the integer, character and string conversions of the platform
// (no floating point), with 32-bit `l` arguments and at most 1024 units
// written including the terminator. %s and %c take the call's own kind of
// text, %S and %C the other kind (`h` asks for narrow, `l`/`w` for wide).
template <typename Char>
int FormatWs(Char* buffer, const Char* format, va_list args) {
  constexpr int kLimit = 1024;
  int out = 0;
  auto put = [&](char32_t c) {
    if (out < kLimit - 1) buffer[out++] = (Char)c;
  };
  // A narrow (code page) or wide text into the output, at most
  // `precision` units of the source, padded to `width`.
  auto putText = [&](const char* narrow, const WCHAR* wide, int width, int precision, bool left) {
    size_t n = narrow ? std::strlen(narrow) : std::wcslen(wide);
    if (precision >= 0) n = std::min<size_t>(n, (size_t)precision);
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 1) {
      text = narrow ? std::string(narrow, n) : winlin::Utf8ToAnsi(winlin::WideToUtf8(wide, (int)n));
    } else {
      text = wide ? std::wstring(wide, n) : winlin::Utf8ToWide(winlin::AnsiToUtf8(std::string(narrow, n).c_str()).c_str());
    }
    int pad = width > (int)text.size() ? width - (int)text.size() : 0;
    if (!left)
      for (int i = 0; i < pad; ++i) put(' ');
    for (Char c : text) put((char32_t)(std::make_unsigned_t<Char>)c);
    if (left)
      for (int i = 0; i < pad; ++i) put(' ');
  };
  for (const Char* p = format; *p; ++p) {
    if (*p != '%') {
      put((char32_t)*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      put('%');
      continue;
    }
    char conversion[32] = "%";
    int len = 1;
    bool left = false;
    while (*p == '-' || *p == '#' || *p == '0' || *p == '+' || *p == ' ') {
      if (*p == '-') left = true;
      if (len < 20) conversion[len++] = (char)*p;
      ++p;
    }
    int width = 0, precision = -1;
    while (*p >= '0' && *p <= '9') {
      width = std::min(width * 10 + (int)(*p - '0'), kLimit);
      if (len < 24) conversion[len++] = (char)*p;
      ++p;
    }
    if (*p == '.') {
      precision = 0;
      if (len < 25) conversion[len++] = '.';
      ++p;
      while (*p >= '0' && *p <= '9') {
        precision = std::min(precision * 10 + (int)(*p - '0'), kLimit);
        if (len < 29) conversion[len++] = (char)*p;
        ++p;
      }
    }
    bool wide64 = false;
    int size = 0;  // -1 narrow (h), 1 wide (l, w)
    if (*p == 'h') {
      size = -1;
      ++p;
    } else if (*p == 'l' || *p == 'w') {
      size = 1;
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      wide64 = true;
      p += 3;
    }
    Char conv = *p;
    if (!conv) break;
    // Whether a %c/%s argument is wide: the call's kind, turned by S/C and
    // by an h or l size.
    bool upper = conv == 'S' || conv == 'C';
    bool wideText = size != 0 ? size > 0 : (sizeof(Char) != 1) != upper;
    char piece[kLimit];
    piece[0] = 0;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        if (wide64) {
          conversion[len++] = 'l';
          conversion[len++] = 'l';
          conversion[len++] = (char)conv;
          conversion[len] = 0;
          std::snprintf(piece, sizeof piece, conversion, va_arg(args, long long));
        } else {
          conversion[len++] = (char)conv;
          conversion[len] = 0;
          std::snprintf(piece, sizeof piece, conversion, va_arg(args, int));
        }
        break;
      case 'c':
      case 'C': {
        int c = va_arg(args, int);
        // A narrow character is a byte of the code page; a wide one a unit.
        char narrow[2] = {(char)c, 0};
        WCHAR wide[2] = {(WCHAR)c, 0};
        putText(wideText ? nullptr : narrow, wideText ? wide : nullptr, width, -1, left);
        continue;
      }
      case 's':
      case 'S': {
        const void* s = va_arg(args, const void*);
        if (!s) putText("(null)", nullptr, width, precision, left);
        else putText(wideText ? nullptr : (const char*)s, wideText ? (const WCHAR*)s : nullptr, width, precision, left);
        continue;
      }
      case 'p':
        std::snprintf(piece, sizeof piece, "%08lX", (unsigned long)(uintptr_t)va_arg(args, void*));
        break;
      default:
        // Unknown conversions are copied as they stand.
        put((char32_t)conv);
        continue;
    }
    for (const char* q = piece; *q; ++q) put((unsigned char)*q);
  }
  buffer[out] = 0;
  return out;
}

}  // namespace

extern "C" {

int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) { return FormatWs(buffer, format, args); }
int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) { return FormatWs(buffer, format, args); }

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}

int WINAPIV wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(buffer, format, args);
  va_end(args);
  return n;
}

// The debugger output is standard error here.
void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void WINAPI DebugBreak(void) { __builtin_trap(); }

BOOL WINAPI IsDebuggerPresent(void) { return FALSE; }

}  // extern "C"

// The wide forms, on the compiler's wchar_t.
#include <cwchar>
#include <cwctype>

extern "C" {

LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int maxLength) {
  if (!dest || !src || maxLength <= 0) return dest && maxLength > 0 ? dest : nullptr;
  int i = 0;
  for (; i < maxLength - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPWSTR WINAPI lstrcpyW(LPWSTR dest, LPCWSTR src) { return dest && src ? std::wcscpy(dest, src) : nullptr; }
LPWSTR WINAPI lstrcatW(LPWSTR dest, LPCWSTR src) { return dest && src ? std::wcscat(dest, src) : nullptr; }

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  int c = std::wcscmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (;; ++a, ++b) {
    wint_t x = std::towlower((wint_t)*a), y = std::towlower((wint_t)*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

int WINAPI lstrlenW(LPCWSTR s) { return s ? (int)std::wcslen(s) : 0; }

}  // extern "C"
