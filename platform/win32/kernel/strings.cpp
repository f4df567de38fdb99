// String helpers of the kernel with the platform's documented behaviour.
#include <windows.h>

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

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

// wsprintf: the integer, character and string conversions of the platform
// (no floating point), with 32-bit `l` arguments and at most 1024 characters
// written including the terminator.
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  constexpr int kLimit = 1024;
  int out = 0;
  auto put = [&](char c) {
    if (out < kLimit - 1) buffer[out++] = c;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      put('%');
      continue;
    }
    char conversion[32] = "%";
    int len = 1;
    while (*p == '-' || *p == '#' || *p == '0' || *p == '+' || *p == ' ') {
      if (len < 20) conversion[len++] = *p;
      ++p;
    }
    while (*p >= '0' && *p <= '9') {
      if (len < 24) conversion[len++] = *p;
      ++p;
    }
    if (*p == '.') {
      if (len < 25) conversion[len++] = *p;
      ++p;
      while (*p >= '0' && *p <= '9') {
        if (len < 29) conversion[len++] = *p;
        ++p;
      }
    }
    bool wide64 = false;
    if (*p == 'l' || *p == 'h') {
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      wide64 = true;
      p += 3;
    }
    char conv = *p;
    if (!conv) break;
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
          conversion[len++] = conv;
          conversion[len] = 0;
          std::snprintf(piece, sizeof piece, conversion, va_arg(args, long long));
        } else {
          conversion[len++] = conv;
          conversion[len] = 0;
          std::snprintf(piece, sizeof piece, conversion, va_arg(args, int));
        }
        break;
      case 'c':
        conversion[len++] = 'c';
        conversion[len] = 0;
        std::snprintf(piece, sizeof piece, conversion, va_arg(args, int));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        conversion[len++] = 's';
        conversion[len] = 0;
        std::snprintf(piece, sizeof piece, conversion, s ? s : "(null)");
        break;
      }
      case 'p':
        std::snprintf(piece, sizeof piece, "%08lX", (unsigned long)(uintptr_t)va_arg(args, void*));
        break;
      default:
        // Unknown conversions are copied as they stand.
        put(conv);
        continue;
    }
    for (const char* q = piece; *q; ++q) put(*q);
  }
  buffer[out] = 0;
  return out;
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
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
