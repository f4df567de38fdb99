// Code pages: text between the wide form (one WCHAR per character; WCHAR
// is the compiler's 32-bit wchar_t, and surrogate pairs read as the
// character they encode) and byte strings of a code page. CP_ACP is the
// code page of the locale's character set (LC_ALL, LC_CTYPE, LANG), UTF-8
// when it names none of the single-byte sets; UTF-8 is done here, other
// code pages through iconv.
#include "win32/kernel/codepage.h"

#include <windows.h>

#include <iconv.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

namespace winlin {

namespace {

// Picks the process's ANSI code page and converts text between it, UTF-8 and wide strings.
// Conversions pass through a std::u32string of code points: the decoders fill one and the encoders
// append its characters to a byte string. ResolveCodePage turns the placeholder values into the
// locale's page, which is worked out once and shared by the whole process. The exported calls
// check their arguments and the code page first, convert into a temporary, and touch the caller's
// buffer only when the whole result fits.
UINT LocaleCodePage() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string locale;
  for (const char* n : names) {
    const char* v = getenv(n);
    if (v && *v) {
      // The first variable that is set and not empty decides, even if it names no character set;
      // the later ones are then not consulted.
      locale = v;
      break;
    }
  }
  size_t dot = locale.find('.');
  if (dot == std::string::npos) return CP_UTF8;
  // The set lies between the dot and an optional '@' modifier: "de_DE.ISO-8859-15@euro" gives
  // "ISO-8859-15", which becomes "ISO885915" below and so code page 28605.
  std::string set = locale.substr(dot + 1, locale.find('@') == std::string::npos ? std::string::npos
                                                                                 : locale.find('@') - dot - 1);
  std::string s;
  for (char c : set)
    if (c != '-' && c != '_') s += (char)toupper((unsigned char)c);
  if (s.rfind("ISO8859", 0) == 0) {
    int part = atoi(s.c_str() + 7);
    if (part >= 1 && part <= 16) return 28590 + part;
  }
  // A number under 874, as in "CP437", is not accepted here and falls through to UTF-8.
  if (s.rfind("CP", 0) == 0 && atoi(s.c_str() + 2) >= 874) return (UINT)atoi(s.c_str() + 2);
  if (s == "KOI8R") return 20866;
  if (s == "EUCJP") return 20932;
  if (s == "GBK" || s == "GB2312") return 936;
  if (s == "BIG5") return 950;
  return CP_UTF8;
}

// iconv's name of a code page, or "" for none it can know.
std::string IconvName(UINT cp) {
  // UTF-8 has no name here and would yield "", so callers must handle CP_UTF8 before asking.
  if (cp >= 28591 && cp <= 28606) return "ISO-8859-" + std::to_string(cp - 28590);
  switch (cp) {
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    default: break;
  }
  // The range also covers numbers that are no code page; iconv_open refuses those, which
  // Converter::ok reports.
  if ((cp >= 437 && cp <= 1258) || cp == 874) return "CP" + std::to_string(cp);
  return "";
}

// Converts with iconv, one character at a time so that each one that does
// not convert is known.
struct Converter {
  iconv_t cd = (iconv_t)-1;
  explicit Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
  ~Converter() {
    if (cd != (iconv_t)-1) iconv_close(cd);
  }
  bool ok() const { return cd != (iconv_t)-1; }
};

// Appends c without checking it, so EncodeCharacter and WideToUtf8 filter out surrogates and
// values above 0x10FFFF first. U+20AC takes the three-byte branch and becomes E2 82 AC.
void PutUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += (char)c;
  } else if (c < 0x800) {
    *out += (char)(0xC0 | (c >> 6));
    *out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += (char)(0xE0 | (c >> 12));
    *out += (char)(0x80 | ((c >> 6) & 0x3F));
    *out += (char)(0x80 | (c & 0x3F));
  } else {
    *out += (char)(0xF0 | (c >> 18));
    *out += (char)(0x80 | ((c >> 12) & 0x3F));
    *out += (char)(0x80 | ((c >> 6) & 0x3F));
    *out += (char)(0x80 | (c & 0x3F));
  }
}

// UTF-8 to characters; a byte that starts no valid sequence is U+FFFD
// (false with `strict`).
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, std::u32string* out) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte or one from F8 up gives 0 and counts as bad.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // The length test must come before the loop, which would otherwise read past the end on a
    // sequence cut short.
    bool good = len > 0 && i + len <= n;
    for (int k = 1; good && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) good = false;
      else c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are errors.
    if (good && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) ||
                 (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
      good = false;
    if (!good) {
      if (strict) return false;
      out->push_back(0xFFFD);
      // Only one byte is skipped, so the bytes after it are examined afresh: C3 41 gives U+FFFD
      // and then 'A'.
      ++i;
      continue;
    }
    out->push_back(c);
    i += len;
  }
  return true;
}
}  // namespace

UINT AnsiCodePage() {
  // The static is initialised once, so changing the locale variables after the first call has no
  // effect.
  static const UINT cp = LocaleCodePage();
  return cp;
}

UINT ResolveCodePage(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP || cp == CP_OEMCP || cp == CP_MACCP) return AnsiCodePage();
  return cp;
}

bool DecodeBytes(UINT cp, const char* s, size_t n, bool strict, std::u32string* out) {
  cp = ResolveCodePage(cp);
  out->clear();
  if (cp == CP_UTF8) return DecodeUtf8((const unsigned char*)s, n, strict, out);
  std::string name = IconvName(cp);
  if (name.empty()) return false;
  // Naming the byte order keeps iconv from writing a byte order mark, which would come out as a
  // first character.
  Converter conv("UTF-32LE", name.c_str());
  if (!conv.ok()) return false;
  char* in = const_cast<char*>(s);
  size_t left = n;
  while (left > 0) {
    char32_t c = 0;
    char* o = (char*)&c;
    // There is room for a single character, so iconv stops with an error after writing one when
    // input remains. An untouched room is what tells a real failure from that stop.
    size_t room = sizeof c;
    size_t r = iconv(conv.cd, &in, &left, &o, &room);
    if (r == (size_t)-1 && room == sizeof c) {
      if (strict) return false;
      out->push_back(0xFFFD);
      ++in;
      --left;
      // Puts the converter back in its initial state, so that the bad byte does not affect how the
      // next one is read.
      iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    if (room == 0) out->push_back(c);
  }
  return true;
}

// On failure nothing has been appended to out, so the caller can add its own substitute.
bool EncodeCharacter(UINT cp, char32_t c, std::string* out) {
  cp = ResolveCodePage(cp);
  if (cp == CP_UTF8) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    PutUtf8(c, out);
    return true;
  }
  // ASCII skips the costly iconv_open below. UTF-7 (65000) is excluded because it does not write
  // every ASCII character as itself; '+' starts an encoded run.
  if (c < 0x80 && cp != 65000) {
    *out += (char)c;
    return true;
  }
  std::string name = IconvName(cp);
  if (name.empty()) return false;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  Converter conv(name.c_str(), "UTF-32LE");
  if (!conv.ok()) return false;
  char* in = (char*)&c;
  size_t left = sizeof c;
  char buf[8];
  char* o = buf;
  size_t room = sizeof buf;
  if (iconv(conv.cd, &in, &left, &o, &room) == (size_t)-1) return false;
  out->append(buf, sizeof buf - room);
  return true;
}

bool IsKnownCodePage(UINT cp) {
  cp = ResolveCodePage(cp);
  if (cp == CP_UTF8) return true;
  std::string name = IconvName(cp);
  if (name.empty()) return false;
  Converter conv("UTF-32LE", name.c_str());
  return conv.ok();
}

std::u32string WideToCharacters(const WCHAR* s, size_t n) {
  std::u32string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = (char32_t)s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && (char32_t)s[i + 1] >= 0xDC00 && (char32_t)s[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
      // surrogate without its partner is passed on unchanged for the encoder to reject.
      c = 0x10000 + ((c - 0xD800) << 10) + ((char32_t)s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::string WideToUtf8(const WCHAR* s, int n) {
  if (!s) return "";
  std::u32string chars = WideToCharacters(s, n < 0 ? wcslen(s) : (size_t)n);
  std::string out;
  for (char32_t c : chars) PutUtf8((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? 0xFFFD : c, &out);
  return out;
}

std::wstring Utf8ToWide(const char* s, int n) {
  std::u32string chars;
  if (s) DecodeUtf8((const unsigned char*)s, n < 0 ? strlen(s) : (size_t)n, false, &chars);
  return std::wstring(chars.begin(), chars.end());
}

std::string AnsiToUtf8(const char* s) {
  if (!s) return "";
  // In a UTF-8 locale the bytes are returned as they are, without a check that they are valid.
  if (AnsiCodePage() == CP_UTF8) return s;
  std::u32string chars;
  DecodeBytes(CP_ACP, s, strlen(s), false, &chars);
  std::string out;
  for (char32_t c : chars) PutUtf8(c, &out);
  return out;
}

std::string Utf8ToAnsi(const std::string& s) {
  if (AnsiCodePage() == CP_UTF8) return s;
  std::u32string chars;
  DecodeUtf8((const unsigned char*)s.data(), s.size(), false, &chars);
  std::string out;
  for (char32_t c : chars)
    if (!EncodeCharacter(CP_ACP, c, &out)) out += '?';
  return out;
}

}  // namespace winlin

using namespace winlin;

extern "C" {

UINT WINAPI GetACP(void) { return AnsiCodePage(); }
UINT WINAPI GetOEMCP(void) { return AnsiCodePage(); }
// The two placeholders are turned away first, because IsKnownCodePage would resolve them to the
// locale's page and accept them.
BOOL WINAPI IsValidCodePage(UINT cp) { return cp != CP_ACP && cp != CP_OEMCP && IsKnownCodePage(cp); }

BOOL WINAPI GetCPInfo(UINT cp, LPCPINFO info) {
  if (!info || !IsKnownCodePage(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(info, 0, sizeof *info);
  UINT real = ResolveCodePage(cp);
  info->MaxCharSize = real == CP_UTF8 ? 4 : (real == 932 || real == 936 || real == 949 || real == 950) ? 2 : 1;
  info->DefaultChar[0] = '?';
  return TRUE;
}

int WINAPI MultiByteToWideChar(UINT cp, DWORD flags, LPCCH source, int sourceLength, LPWSTR dest, int destLength) {
  if (!source || sourceLength == 0 || destLength < 0 || (dest && destLength && (const void*)dest == source)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With unknown pages ruled out here, a failure of DecodeBytes below can be reported as
  // untranslatable input.
  if (!IsKnownCodePage(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length takes in the terminator, so "abc" with -1 yields 4 characters. With length 3
  // it yields 3, and no terminator is written.
  size_t n = sourceLength < 0 ? strlen(source) + 1 : (size_t)sourceLength;
  std::u32string chars;
  if (!DecodeBytes(cp, source, n, (flags & MB_ERR_INVALID_CHARS) != 0, &chars)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // A destLength of 0 asks for the required size, so dest may be null.
  if (destLength == 0) return (int)chars.size();
  if (!dest || chars.size() > (size_t)destLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < chars.size(); ++i) dest[i] = (WCHAR)chars[i];
  return (int)chars.size();
}

int WINAPI WideCharToMultiByte(UINT cp, DWORD flags, LPCWCH source, int sourceLength, LPSTR dest, int destLength,
                               LPCCH defaultChar, LPBOOL usedDefault) {
  if (!source || sourceLength == 0 || destLength < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT real = ResolveCodePage(cp);
  // UTF-8 can encode every valid character, so a default character or a request to report its use
  // is refused as a bad argument.
  if (!IsKnownCodePage(cp) || (real == CP_UTF8 && (defaultChar || usedDefault))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = sourceLength < 0 ? wcslen(source) + 1 : (size_t)sourceLength;
  std::u32string chars = WideToCharacters(source, n);
  std::string out;
  bool used = false;
  for (char32_t c : chars) {
    if (EncodeCharacter(cp, c, &out)) continue;
    if (real == CP_UTF8) {
      if (flags & WC_ERR_INVALID_CHARS) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      // Without WC_ERR_INVALID_CHARS, a lone surrogate or out-of-range value becomes U+FFFD, which
      // takes three bytes in the count.
      EncodeCharacter(CP_UTF8, 0xFFFD, &out);
      continue;
    }
    used = true;
    out += defaultChar ? *defaultChar : '?';
  }
  // Set before the size query returns, so a caller that only measures also learns whether a
  // substitute was needed.
  if (usedDefault) *usedDefault = used;
  if (destLength == 0) return (int)out.size();
  if (!dest || out.size() > (size_t)destLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dest, out.data(), out.size());
  return (int)out.size();
}

}  // extern "C"
