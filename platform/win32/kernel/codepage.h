// Text between code pages and the wide form, for the layer's A and W calls.
#pragma once

#include <windows.h>

#include <string>

namespace winlin {

// The code page CP_ACP stands for (from the locale), and a code page with
// CP_ACP, CP_OEMCP and CP_THREAD_ACP resolved.
UINT AnsiCodePage();
UINT ResolveCodePage(UINT codePage);
bool IsKnownCodePage(UINT codePage);

// Bytes of a code page to characters (false on a byte that does not
// convert when `strict`, or an unknown code page).
bool DecodeBytes(UINT codePage, const char* bytes, size_t size, bool strict, std::u32string* out);
// One character appended in a code page; false when it has none for it.
bool EncodeCharacter(UINT codePage, char32_t character, std::string* out);
// Wide strings (surrogate pairs joined) as characters.
std::u32string WideToCharacters(const WCHAR* text, size_t size);

// The layer keeps its texts in UTF-8: conversions for the W calls (size -1:
// up to the terminator) and for the A calls' code page.
std::string WideToUtf8(const WCHAR* text, int size = -1);
std::wstring Utf8ToWide(const char* text, int size = -1);
std::string AnsiToUtf8(const char* text);
std::string Utf8ToAnsi(const std::string& text);

}  // namespace winlin
