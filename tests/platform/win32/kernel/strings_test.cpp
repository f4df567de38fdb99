/*
 * Checks the small string and arithmetic helpers: bounded copying, printf-style formatting in
 * narrow and wide form, scaled integer division and comparison. The tests share no state, so they
 * can run in any order, and they compare exact text, counts or signs.
 */
#include <windows.h>

#include <gtest/gtest.h>

TEST(Strings, LstrcpynCopiesAtMostOneLessThanTheLimitAndTerminates) {
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  lstrcpynA(buffer, "abcdefghij", 5);
  EXPECT_STREQ(buffer, "abcd");
  lstrcpynA(buffer, "ab", 5);
  EXPECT_STREQ(buffer, "ab");
}

TEST(Strings, WsprintfTakes32BitLongArgumentsAndNoFloats) {
  char buffer[1100];
  LONG negative = -5;
  DWORD big = 0xFFFFFFFFu;
  wsprintfA(buffer, "%ld|%lu|%08lX|%s|%c|%5d|%-3d|", negative, big, big, "str", 'q', 42, 7);
  EXPECT_STREQ(buffer, "-5|4294967295|FFFFFFFF|str|q|   42|7  |");
  // The output is cut at 1024 characters with the terminator, so 2000 letters give a count of 1023
  // and the 1100-byte buffer is large enough.
  std::string longText(2000, 'a');
  EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
}

TEST(Strings, WsprintfWTakesWideTextAndSwapsKindsWithCapitals) {
  WCHAR wide[1100];
  EXPECT_EQ(wsprintfW(wide, L"%s|%S|%c|%C|%hs|%ls|%-4s|%3.2s|%d|%04X", L"caf\u00e9", "narrow", L'\u00e9', 'n', "h",
                      L"l", L"ab", L"xyz", -3, 0xBEEF),
            36);
  EXPECT_STREQ(wide, L"caf\u00e9|narrow|\u00e9|n|h|l|ab  | xy|-3|BEEF");
  // The A form takes wide text by %S and gives it in the code page (UTF-8
  // in the tests' locale), and narrow text as its bytes.
  char narrow[64];
  wsprintfA(narrow, "%S|%s|%C", L"caf\u00e9", "\xff\xfe", (int)L'x');
  if (GetACP() == CP_UTF8) {
    EXPECT_STREQ(narrow, "caf\xc3\xa9|\xff\xfe|x");
  }
  std::wstring longText(2000, L'a');
  EXPECT_EQ(wsprintfW(wide, L"%s", longText.c_str()), 1023);
  EXPECT_EQ(wsprintfW(wide, L"%s", (const WCHAR*)nullptr), 6);
  EXPECT_STREQ(wide, L"(null)");
}

TEST(Strings, MulDivRoundsAndReportsOverflow) {
  // Halves round away from zero: 10*1/4 is 2.5 and gives 3, -2.5 gives -3. A zero divisor and
  // 0x7fffffff*4/2, whose result passes 32 bits, both give -1.
  struct Case {
    int n, num, den, expected;
  } cases[] = {{10, 1, 3, 3}, {10, 1, 4, 3}, {-10, 1, 4, -3}, {7, 2, 0, -1}, {0x7fffffff, 4, 2, -1}, {12, 96, 72, 16}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << "*" << c.num << "/" << c.den;
}

TEST(Strings, ComparisonsAreSigned) {
  EXPECT_LT(lstrcmpA("a", "b"), 0);
  EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
}
