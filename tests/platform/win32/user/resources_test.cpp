// The resource script reader: statements, styles and errors.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "win32/kernel/message_table.h"
#include "win32/resources/resources.h"

namespace {

using winlin::resources::ParseScript;

// Feeds small scripts to the resource script reader as strings and compares the parsed dialogs,
// menus, accelerators and error texts with exact values. Later tests leave the parser and ask for
// resources built into the test program, first through the lookup functions and then through
// LoadString and FormatMessage. The last one hands raw bytes straight to the message table search.
// The tests share no state, so they can run in any order, but those on built-in resources depend
// on the ids and texts the program was built with.
TEST(ResourceScript, DialogStylesAndControlDefaults) {
  auto s = ParseScript("t.rc", R"(
#define IDD_X 7
#define LABEL_ID (-1)
IDD_X DIALOGEX 10, 20, 100, 50
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "A ""quoted"" caption"
FONT 9, "Tahoma", 700, 1, 0
BEGIN
  LTEXT "&Name:", LABEL_ID, 1, 2, 30, 8
  PUSHBUTTON "Go", 5, 1, 12, 30, 14, NOT WS_TABSTOP | WS_DISABLED
  COMBOBOX 6, 1, 30, 30, 60, CBS_DROPDOWNLIST | WS_VSCROLL
  CONTROL "", 8, "msctls_progress32", 0x1, 1, 40, 30, 5, WS_EX_CLIENTEDGE
END
)");
  // The streamed operand is evaluated only when the assertion fails, so errors[0] is read only
  // when there is an entry to read.
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  ASSERT_EQ(s.dialogs.size(), 1u);
  auto& [name, d] = s.dialogs[0];
  EXPECT_EQ(name.id, 7);
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.cy, 50);
  // Inside a quoted script string, two quotes in a row stand for one.
  EXPECT_EQ(d.caption, "A \"quoted\" caption");
  // Compared for equality rather than by single bits, so a style the reader added on its own would
  // fail here.
  EXPECT_EQ(d.style, (DWORD)(DS_SETFONT | WS_POPUP | WS_CAPTION));
  EXPECT_EQ(d.exStyle, (DWORD)WS_EX_TOOLWINDOW);
  EXPECT_EQ(d.fontFace, "Tahoma");
  EXPECT_EQ(d.fontPoints, 9);
  EXPECT_EQ(d.fontWeight, 700);
  EXPECT_TRUE(d.fontItalic);
  ASSERT_EQ(d.controls.size(), 4u);
  EXPECT_EQ(d.controls[0].className, "STATIC");
  EXPECT_EQ(d.controls[0].id, -1);
  // LTEXT gave no style of its own, so this is the whole set of defaults for the statement.
  EXPECT_EQ(d.controls[0].style, (DWORD)(WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP));
  // A push button starts with WS_TABSTOP; NOT takes that bit away while WS_DISABLED is added to
  // the other defaults.
  EXPECT_EQ(d.controls[1].style, (DWORD)(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED));
  EXPECT_EQ(d.controls[2].className, "COMBOBOX");
  EXPECT_EQ(d.controls[2].style, (DWORD)(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  // The script has this class name in lower case; the reader gives class names in upper case.
  EXPECT_EQ(d.controls[3].className, "MSCTLS_PROGRESS32");
  EXPECT_EQ(d.controls[3].exStyle, (DWORD)WS_EX_CLIENTEDGE);
  // In a CONTROL statement the style comes before the rectangle, so 1, 40, 30, 5 are x, y, width
  // and height and the extended style follows.
  EXPECT_EQ(d.controls[3].cy, 5);
}

TEST(ResourceScript, ConditionalsAndSkippedBlocks) {
  // Of the three menus only number 2 may remain: 1 is in the branch not taken and 3 is under #if
  // 0. The version block has a nested BEGIN and END, so skipping it must match pairs and not stop
  // at the first END.
  auto s = ParseScript("t.rc", R"(
#ifdef NOT_DEFINED
1 MENU BEGIN MENUITEM "hidden", 1 END
#else
2 MENU BEGIN POPUP "&A" BEGIN MENUITEM "&B", 3, CHECKED MENUITEM SEPARATOR END END
#endif
1 VERSIONINFO FILEVERSION 1,0,0,1
BEGIN
  BLOCK "StringFileInfo" BEGIN VALUE "x", "y" END
END
#if 0
3 MENU BEGIN END
#elif defined(X) || 1
#endif
)");
  EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0]);
  ASSERT_EQ(s.menus.size(), 1u);
  EXPECT_EQ(s.menus[0].first.id, 2);
  const auto& popup = s.menus[0].second.children.at(0);
  EXPECT_EQ(popup.text, "&A");
  EXPECT_TRUE(popup.flags & MF_POPUP);
  ASSERT_EQ(popup.children.size(), 2u);
  EXPECT_EQ(popup.children[0].id, 3u);
  EXPECT_TRUE(popup.children[0].flags & MF_CHECKED);
  EXPECT_TRUE(popup.children[1].flags & MF_SEPARATOR);
}

TEST(ResourceScript, ErrorsNameTheLineAndParsingGoesOn) {
  auto s = ParseScript("bad.rc", "1 MENU\nBEGIN\n  MENUITEM \"x\", UNKNOWN_ID\nEND\n2 WIDGET 4\n"
                                 "3 ACCELERATORS BEGIN VK_F2, 5, VIRTKEY END\n");
  ASSERT_EQ(s.errors.size(), 2u);
  EXPECT_EQ(s.errors[0], "bad.rc(3): unknown name 'UNKNOWN_ID'");
  EXPECT_EQ(s.errors[1], "bad.rc(5): unknown resource type 'WIDGET'");
  ASSERT_EQ(s.accelerators.size(), 1u);
  EXPECT_EQ(s.accelerators[0].second.at(0).key, VK_F2);
}

TEST(ResourceScript, TheEmbeddedFixtureHasEveryResource) {
  EXPECT_TRUE(winlin::resources::ScriptErrors().empty());
  EXPECT_TRUE(winlin::resources::FindMenu(MAKEINTRESOURCE(141)));
  EXPECT_TRUE(winlin::resources::FindAccelerators(MAKEINTRESOURCE(113)));
  EXPECT_TRUE(winlin::resources::FindDialog(MAKEINTRESOURCE(144)));
  EXPECT_TRUE(winlin::resources::FindDialog("#144"));
  ASSERT_TRUE(winlin::resources::FindIconFile(MAKEINTRESOURCE(101)));
  ASSERT_TRUE(winlin::resources::FindString(1));
  EXPECT_EQ(*winlin::resources::FindString(1), "first \"quoted\" string");
  // Eight bytes hold seven characters and the terminator, so the text ends right after its first
  // quote mark.
  char text[8];
  EXPECT_EQ(LoadStringA(nullptr, 1, text, sizeof text), 7);  // cut to the buffer
  EXPECT_STREQ(text, "first \"");
  EXPECT_EQ(LoadStringA(nullptr, 2, text, sizeof text), 0);
  InitCommonControls();
  WNDCLASSA combo = {};
  EXPECT_TRUE(GetClassInfoA(nullptr, "COMBOBOX", &combo));
}

// FormatMessage finds the program's messages in its message table, ANSI
// and UTF-16 entries alike, with their inserts.
TEST(ResourceScript, FormatMessageReadsTheProgramsMessageTable) {
  char text[128];
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the last parameter points to an array of pointer-sized
  // values, not to a real va_list, hence the cast in the call.
  DWORD_PTR args[] = {(DWORD_PTR) "settings.ini"};
  // The count leaves out the terminator: 25 characters up to the full stop, plus the carriage
  // return and line feed, make 27.
  ASSERT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, 1, 0, text,
                           sizeof text, (va_list*)args),
            27u);
  EXPECT_STREQ(text, "Cannot open settings.ini.\r\n");
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleA(nullptr), 2,
                           0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "Second message.\r\n");
  WCHAR wide[128];
  DWORD_PTR count[] = {3};
  // The W call takes the buffer's size in characters, so 128 is passed here where the A calls pass
  // sizeof.
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, 0xC0040100, 0, wide,
                           128, (va_list*)count),
            0u);
  EXPECT_STREQ(wide, L"Caf\u00e9 \U0001F600 has 3 tables.\r\n");
  // An id the table lacks; with the system's messages asked for too, the
  // system's text.
  SetLastError(0);
  // The last error was set to 0 just before, so the code checked next must come from this call.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 3, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_ACCESS_DENIED, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "Access is denied.\r\n");
  // A system library of the layer has no table of its own.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleA("user32.dll"), 1, 0, text, sizeof text,
                           nullptr),
            0u);
}

// A table cut short or with a block past its end gives no message.
TEST(ResourceScript, MessageTablesCutShortGiveNothing) {
  const uint8_t table[] = {1, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0, 'o', 'k', 0, 0};
  std::string text;
  EXPECT_TRUE(winlin::FindInMessageTable(table, sizeof table, 5, &text));
  EXPECT_EQ(text, "ok");
  EXPECT_FALSE(winlin::FindInMessageTable(table, sizeof table, 6, &text));
  // The array is the same and just the size is smaller, so the result shows that the search keeps
  // to the size it is given.
  EXPECT_FALSE(winlin::FindInMessageTable(table, sizeof table - 6, 5, &text));
  const uint8_t tooManyBlocks[] = {9, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 16, 0, 0, 0};
  EXPECT_FALSE(winlin::FindInMessageTable(tooManyBlocks, sizeof tooManyBlocks, 5, &text));
  const uint8_t zeroLength[] = {1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(winlin::FindInMessageTable(zeroLength, sizeof zeroLength, 9, &text));
}

}  // namespace
