// Unicode windows: the W calls, the translation of text messages between
// A and W procedures, characters in UTF-16, and dynamic loading of the
// system libraries.
#include <cwchar>
#include <string>

#include <commctrl.h>
#include <imm.h>
#include <xinput.h>

#include "recorder.h"

namespace {

namespace drv = winlin::testing;

// Checks how text passes between wide and ANSI windows, with one recorder on each side. WideProc
// writes messages, characters and texts into a single static log, while windows from Make() record
// into the log of the base fixture. A test usually creates a window, pumps away the messages of
// its creation, clears the log, acts, and then compares what was recorded. The subclass tests also
// keep the replaced procedure in a global, which their own procedure calls on to. Expected ANSI
// text is computed at run time, so no test fixes the code page.
struct WideLog {
  std::vector<UINT> messages;
  std::vector<WPARAM> chars;
  std::wstring createName, setText;
};
WideLog& Wide() {
  static WideLog log;
  return log;
}

// Everything is passed on to DefWindowProcW after recording, so the window really stores its title
// and dead keys, input method characters and WM_UNICHAR get their default handling.
LRESULT CALLBACK WideProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  WideLog& log = Wide();
  log.messages.push_back(m);
  // The strings are copied here, because the pointers in a message need not outlive it.
  if (m == WM_NCCREATE) log.createName = ((const CREATESTRUCTW*)l)->lpszName;
  if (m == WM_SETTEXT) log.setText = (LPCWSTR)l;
  // Dead characters share the list with ordinary ones, so a test sees their order relative to each
  // other.
  if (m == WM_CHAR || m == WM_DEADCHAR) log.chars.push_back(w);
  return DefWindowProcW(h, m, w, l);
}

// The static initializer registers the class once per process, since registering the same name
// again would fail. If registration failed, the result is null.
const WCHAR* WideClass() {
  static bool registered = [] {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = WideProc;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"WideRecorder";
    return RegisterClassExW(&wc) != 0;
  }();
  return registered ? L"WideRecorder" : nullptr;
}

// The base SetUp clears Log() and Handler() but not Wide(), so a test that reads the wide log must
// reset it itself.
class UnicodeTest : public UserTest {
 protected:
  // The title must not be null, because WideProc copies it into a std::wstring during creation.
  // The handle is kept even if creation failed; TearDown skips it with IsWindow.
  HWND MakeWide(const WCHAR* title) {
    HWND h = CreateWindowExW(0, WideClass(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    made_.push_back(h);
    return h;
  }
  // With a length of -1 the terminator is converted too, so the buffer can be returned as a C
  // string. A failed conversion, including one that does not fit 256 bytes, gives 0 and so an
  // empty string.
  std::string Ansi(const WCHAR* text) {
    char out[256];
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? out : "";
  }
};

TEST_F(UnicodeTest, WideWindowsGetWideTextsAndAnsiCallersTheirCodePage) {
  Wide() = {};
  HWND h = MakeWide(L"Gr\u00FC\u00DFe");
  ASSERT_TRUE(h);
  EXPECT_TRUE(IsWindowUnicode(h));
  EXPECT_EQ(Wide().createName, L"Gr\u00FC\u00DFe");
  WCHAR wide[32];
  EXPECT_EQ(GetWindowTextW(h, wide, 32), 5);
  EXPECT_STREQ(wide, L"Gr\u00FC\u00DFe");
  EXPECT_EQ(GetWindowTextLengthW(h), 5);
  char narrow[32];
  GetWindowTextA(h, narrow, sizeof narrow);
  EXPECT_EQ(narrow, Ansi(L"Gr\u00FC\u00DFe"));
  // An A caller's text reaches the W procedure as a wide string.
  EXPECT_TRUE(SetWindowTextA(h, "plain"));
  EXPECT_EQ(Wide().setText, L"plain");
  EXPECT_TRUE(SetWindowTextW(h, L"\u2603 snow"));
  EXPECT_EQ(GetWindowTextW(h, wide, 32), 6);
  EXPECT_STREQ(wide, L"\u2603 snow");
  // Cut to the buffer, terminated.
  EXPECT_EQ(GetWindowTextW(h, wide, 3), 2);
  // Room for three characters means two of text, the snowman and the space, and the terminator.
  EXPECT_STREQ(wide, L"\u2603 ");
  WCHAR cls[32];
  EXPECT_EQ(GetClassNameW(h, cls, 32), 12);
  EXPECT_STREQ(cls, L"WideRecorder");
  EXPECT_EQ(FindWindowW(L"WideRecorder", L"\u2603 snow"), h);

  // A W sender to an A window: the A procedure gets the A form.
  HWND a = Make();
  EXPECT_FALSE(IsWindowUnicode(a));
  Log().clear();
  std::string seen;
  // Returning false lets DefWindowProcA store the text, which GetWindowTextW reads back below. The
  // lambda refers to a local of this test, so TearDown has to clear the handler before it destroys
  // the window.
  Handler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_SETTEXT) seen = (const char*)l;
    return false;
  };
  EXPECT_TRUE(SendMessageW(a, WM_SETTEXT, 0, (LPARAM)L"from W"));
  EXPECT_EQ(seen, "from W");
  EXPECT_EQ(GetWindowTextW(a, wide, 32), 6);
  EXPECT_STREQ(wide, L"from W");
  // The procedure's form follows the call that set it.
  SetWindowLongPtrW(a, GWLP_WNDPROC, (LONG_PTR)WideProc);
  EXPECT_TRUE(IsWindowUnicode(a));
  SetWindowLongPtrA(a, GWLP_WNDPROC, (LONG_PTR)RecordingProc);
  EXPECT_FALSE(IsWindowUnicode(a));
}

TEST_F(UnicodeTest, CharactersReachUnicodeWindowsInUtf16) {
  HWND h = MakeWide(L"chars");
  SetFocus(h);
  drv::PumpMessages();
  // Reset after the pump, so that nothing from creation or the focus change is counted.
  Wide() = {};
  drv::KeyPress('A');
  drv::KeyWithCode('E', true, 0, false, U'\u00E9');
  drv::KeyWithCode('E', false, 0, false);
  // This character lies above 0xFFFF and needs a surrogate pair: 0x1F600 - 0x10000 is 0xF600,
  // whose upper bits give 0xD83D and whose low ten bits give 0xDE00.
  drv::KeyWithCode('Q', true, 0, false, U'\U0001F600');
  drv::KeyWithCode('Q', false, 0, false);
  // A dead key's accent, then the letter it goes on, and one it does not.
  drv::KeyWithCode(VK_OEM_6, true, 0, false, U'\u00B4', true);
  drv::KeyWithCode(VK_OEM_6, false, 0, false);
  drv::KeyPress('E');
  drv::KeyWithCode(VK_OEM_6, true, 0, false, U'\u00B4', true);
  drv::KeyWithCode(VK_OEM_6, false, 0, false);
  drv::KeyPress('X');
  drv::PumpMessages();
  // The accent 0xB4 appears three times: once as the dead key before E, which then yields 0xE9,
  // once as the dead key before X, and once as an ordinary character, because it cannot combine
  // with x.
  EXPECT_EQ(Wide().chars, (std::vector<WPARAM>{'a', 0xE9, 0xD83D, 0xDE00, 0xB4, 0xE9, 0xB4, 0xB4, 'x'}));
  int dead = 0;
  for (UINT m : Wide().messages) dead += m == WM_DEADCHAR;
  EXPECT_EQ(dead, 2);
}

TEST_F(UnicodeTest, AnAnsiWindowGetsTheCodePagesBytes) {
  HWND h = Make();
  SetFocus(h);
  drv::PumpMessages();
  Log().clear();
  drv::KeyWithCode('E', true, 0, false, U'\u00E9');
  drv::KeyWithCode('E', false, 0, false);
  drv::PumpMessages();
  std::string expected = Ansi(L"\u00E9");
  std::string got;
  // The bytes of all WM_CHAR messages are joined before comparing, so the check holds whether the
  // code page needs one byte for this letter or several.
  for (auto& r : Log())
    if (r.message == WM_CHAR) got += (char)r.wParam;
  EXPECT_EQ(got, expected);
}

TEST_F(UnicodeTest, MessageBoxWShowsTheTextsAsUtf8) {
  // The answer has to be ready before the call, because MessageBoxW does not return until it has
  // one.
  drv::ScriptMessageBoxReplies({IDNO});
  EXPECT_EQ(MessageBoxW(nullptr, L"Caf\u00E9?", L"\u2603", MB_YESNO), IDNO);
  ASSERT_EQ(drv::MessageBoxes().size(), 1u);
  EXPECT_EQ(drv::MessageBoxes()[0].text, "Caf\xC3\xA9?");
  EXPECT_EQ(drv::MessageBoxes()[0].caption, "\xE2\x98\x83");
}

// The layer's system libraries by their names: what they have is found,
// the rest is NULL.
TEST_F(UnicodeTest, SystemLibrariesLoadByNameAndGiveTheirFunctions) {
  // This must come before the library is loaded further down, since GetModuleHandle finds only
  // modules that are already loaded.
  EXPECT_EQ(GetModuleHandleA("d3d9.dll"), nullptr);
  HMODULE user = LoadLibraryA("USER32.DLL");
  ASSERT_TRUE(user);
  // Letter case, a missing extension and a full path make no difference: all three spellings give
  // one handle.
  EXPECT_EQ(GetModuleHandleW(L"user32"), user);
  EXPECT_EQ(LoadLibraryW(L"C:\\Windows\\System32\\user32.dll"), user);
  EXPECT_EQ((void*)GetProcAddress(user, "CreateWindowExW"), (void*)&CreateWindowExW);
  EXPECT_EQ((void*)GetProcAddress(user, "TrackMouseEvent"), (void*)&TrackMouseEvent);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(user, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_TRUE(kernel);
  EXPECT_EQ(GetProcAddress(kernel, "GetProductInfo"), nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "CreateWindowExW"), nullptr);  // not kernel32's
  EXPECT_EQ((void*)GetProcAddress(kernel, "MultiByteToWideChar"), (void*)&MultiByteToWideChar);
  EXPECT_EQ(GetProcAddress(kernel, MAKEINTRESOURCEA(1)), nullptr);
  // By ordinal: the numbers the system's libraries keep for them.
  HMODULE comctl = LoadLibraryA("comctl32.dll");
  EXPECT_EQ((void*)GetProcAddress(comctl, MAKEINTRESOURCEA(17)), (void*)&InitCommonControls);
  EXPECT_EQ(GetProcAddress(comctl, MAKEINTRESOURCEA(18)), nullptr);
  HMODULE xinput = LoadLibraryA("xinput1_3.dll");
  auto getStateEx = (DWORD(WINAPI*)(DWORD, XINPUT_STATE*))(void*)GetProcAddress(xinput, MAKEINTRESOURCEA(100));
  // An assertion that stops the test, because the pointer is called next and would be null if the
  // ordinal were not found.
  ASSERT_EQ((void*)getStateEx, (void*)&XInputGetState);
  XINPUT_STATE state;
  EXPECT_EQ(getStateEx(0, &state), (DWORD)ERROR_DEVICE_NOT_CONNECTED);
  HMODULE d3d = LoadLibraryA("d3d9.dll");
  EXPECT_TRUE(d3d);
  EXPECT_EQ(GetModuleHandleA("D3D9"), d3d);
  EXPECT_TRUE(LoadLibraryA("d3dx9_43.dll"));
  EXPECT_TRUE(LoadLibraryA("xinput1_4.dll"));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("d3d11.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // Number 43 of this library loads and 44 does not, so a matching start of the name is not
  // enough.
  EXPECT_EQ(LoadLibraryA("d3dx9_44.dll"), nullptr);
  EXPECT_TRUE(FreeLibrary(d3d));
  EXPECT_TRUE(FreeLibrary(user));
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));
}

// A Unicode program's subclass of a control: its W procedure sees wide
// texts, and the control's own procedure, reached by CallWindowProcW,
// still gets the A form.
WNDPROC buttonProc = nullptr;
std::wstring subclassSaw;
// The null check is needed because a std::wstring cannot be assigned from a null pointer.
// buttonProc must hold the button's former procedure before messages are passed on.
LRESULT CALLBACK WideSubclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT && l) subclassSaw = (LPCWSTR)l;
  return CallWindowProcW(buttonProc, h, m, w, l);
}

TEST_F(UnicodeTest, SubclassingAControlWithAWideProcedureKeepsItsText) {
  HWND parent = Make();
  // For a child window the menu parameter carries the control's id, here 7.
  HWND button = CreateWindowExA(0, "BUTTON", "old", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent, (HMENU)7, nullptr,
                                nullptr);
  ASSERT_TRUE(button);
  // Setting the procedure with the W call is what turns the button into a Unicode window; the
  // return value is the procedure it replaces.
  buttonProc = (WNDPROC)SetWindowLongPtrW(button, GWLP_WNDPROC, (LONG_PTR)WideSubclass);
  ASSERT_TRUE(buttonProc);
  EXPECT_TRUE(IsWindowUnicode(button));
  EXPECT_TRUE(SetWindowTextW(button, L"Gr\u00FC\u00DFe"));
  EXPECT_EQ(subclassSaw, L"Gr\u00FC\u00DFe");
  WCHAR wide[32];
  EXPECT_EQ(GetWindowTextW(button, wide, 32), 5);
  EXPECT_STREQ(wide, L"Gr\u00FC\u00DFe");
  char narrow[32];
  GetWindowTextA(button, narrow, sizeof narrow);
  EXPECT_EQ(narrow, Ansi(L"Gr\u00FC\u00DFe"));
}

// The other way round: a W window subclassed with an A procedure; its W
// procedure, reached by CallWindowProcA, still gets W texts.
WNDPROC wideProc = nullptr;
std::string narrowSaw;
// The mirror image of WideSubclass: text arrives as bytes and CallWindowProcA does the conversion
// for the wide procedure behind it.
LRESULT CALLBACK NarrowSubclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT && l) narrowSaw = (const char*)l;
  return CallWindowProcA(wideProc, h, m, w, l);
}

TEST_F(UnicodeTest, SubclassingAWideWindowWithAnAnsiProcedureKeepsItsText) {
  HWND h = MakeWide(L"wide");
  Wide() = {};
  wideProc = (WNDPROC)SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)NarrowSubclass);
  ASSERT_EQ(wideProc, WideProc);
  EXPECT_FALSE(IsWindowUnicode(h));
  // Built from the wide text, because the bytes of these letters depend on the code page in use.
  std::string text = Ansi(L"Gr\u00FC\u00DFe");
  EXPECT_TRUE(SetWindowTextA(h, text.c_str()));
  EXPECT_EQ(narrowSaw, text);
  // The same text was seen twice on its way: first as bytes by NarrowSubclass, then as a wide
  // string by WideProc.
  EXPECT_EQ(Wide().setText, L"Gr\u00FC\u00DFe");
  WCHAR wide[32];
  EXPECT_EQ(GetWindowTextW(h, wide, 32), 5);
  EXPECT_STREQ(wide, L"Gr\u00FC\u00DFe");
}

// Closes with the id of the button as the result, which is how the modal call below comes to
// return IDOK. TRUE for WM_INITDIALOG leaves the initial focus to the system.
INT_PTR CALLBACK WideDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// The W dialog calls: the template by a wide name or number, the texts and
// the combo box's strings as wide strings.
TEST_F(UnicodeTest, WideDialogCallsReachTheControlsWithWideTexts) {
  HWND owner = Make();
  // DialogBoxParamW does not return while the dialog is open, so the checks run inside this hook,
  // and its last step presses OK to end the dialog.
  drv::SetDialogHook([](HWND dlg) {
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_ADDSTRING, 0, (LPARAM)L"Caf\u00E9"), 0);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_ADDSTRING, 0, (LPARAM)L"\u2603 snow"), 1);
    // The length is in UTF-16 units: 4 for this text, although it takes 5 bytes in UTF-8.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_GETLBTEXTLEN, 0, 0), 4);
    WCHAR wide[32];
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_GETLBTEXT, 1, (LPARAM)wide), 6);
    EXPECT_STREQ(wide, L"\u2603 snow");
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_GETLBTEXT, 5, (LPARAM)wide), CB_ERR);
    // A start index of -1 searches from the first item. This message needs the whole string to
    // match, whereas CB_SELECTSTRING below is content with the beginning, so "Caf" selects item 0.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)L"\u2603 snow"), 1);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)L"Caf"), 0);
    char narrow[32];
    SendDlgItemMessageA(dlg, 1001, CB_GETLBTEXT, 0, (LPARAM)narrow);
    EXPECT_STREQ(narrow, "Caf\xC3\xA9");  // kept in UTF-8
    EXPECT_TRUE(SetDlgItemTextW(dlg, IDOK, L"\u00DCbernehmen"));
    EXPECT_EQ(GetDlgItemTextW(dlg, IDOK, wide, 32), 10u);
    EXPECT_STREQ(wide, L"\u00DCbernehmen");
    EXPECT_EQ(GetDlgItemTextW(dlg, 4242, wide, 32), 0u);  // no such control
    // The buffer held the previous text, so the failed call must have emptied it.
    EXPECT_STREQ(wide, L"");
    drv::ClickButton(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(144), owner, WideDialogProc, 0), IDOK);
  // Removed before the modeless dialog is created, so that the checks and the click on OK are not
  // run on that one too.
  drv::SetDialogHook(nullptr);
  HWND modeless = CreateDialogParamW(nullptr, L"#144", owner, WideDialogProc, 0);
  ASSERT_TRUE(modeless);
  EXPECT_TRUE(GetDlgItem(modeless, 1001));
  DestroyWindow(modeless);
  EXPECT_EQ(CreateDialogParamW(nullptr, L"NoSuchDialog", owner, WideDialogProc, 0), nullptr);
  // A missing template gives -1 from the modal call but a null handle from the modeless one.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner, WideDialogProc, 0), -1);
}


// WM_UNICHAR: DefWindowProc answers UNICODE_NOCHAR with FALSE and gives a
// character as WM_CHAR in the window's encoding.
TEST_F(UnicodeTest, UnicharIsAnsweredAndBecomesCharacters) {
  HWND h = MakeWide(L"unichar");
  Wide() = {};
  EXPECT_EQ(SendMessageW(h, WM_UNICHAR, UNICODE_NOCHAR, 0), FALSE);
  EXPECT_TRUE(Wide().chars.empty());
  SendMessageW(h, WM_UNICHAR, 0x1F600, 0);
  // Nothing is pumped between sending and checking, so both halves of the pair must arrive before
  // SendMessageW returns.
  EXPECT_EQ(Wide().chars, (std::vector<WPARAM>{0xD83D, 0xDE00}));
  HWND a = Make();
  Log().clear();
  EXPECT_EQ(SendMessageA(a, WM_UNICHAR, UNICODE_NOCHAR, 0), FALSE);
  SendMessageA(a, WM_UNICHAR, 0xE9, 0);
  std::string got;
  for (auto& r : Log())
    if (r.message == WM_CHAR) got += (char)r.wParam;
  EXPECT_EQ(got, Ansi(L"\u00E9"));
}

// An input method's text: its keys are VK_PROCESSKEY, its characters
// WM_IME_CHAR, and DefWindowProc gives them as WM_CHAR.
TEST_F(UnicodeTest, InputMethodTextComesAsImeCharactersThenCharacters) {
  HWND h = MakeWide(L"ime");
  SetFocus(h);
  drv::PumpMessages();
  Wide() = {};
  drv::ImeKey('N');
  drv::CommitText("\xE6\x97\xA5\xF0\x9F\x98\x80");  // U+65E5, U+1F600
  drv::PumpMessages();
  std::vector<UINT> kinds;
  for (UINT m : Wide().messages)
    if (m == WM_KEYDOWN || m == WM_IME_CHAR || m == WM_CHAR) kinds.push_back(m);
  // One key, then three pairs: one for U+65E5 and two for the halves of U+1F600. Each WM_CHAR
  // comes before the next WM_IME_CHAR, so the default handling must deliver it at once and not
  // behind the messages already waiting.
  EXPECT_EQ(kinds, (std::vector<UINT>{WM_KEYDOWN, WM_IME_CHAR, WM_CHAR, WM_IME_CHAR, WM_CHAR, WM_IME_CHAR, WM_CHAR}));
  EXPECT_EQ(Wide().chars, (std::vector<WPARAM>{0x65E5, 0xD83D, 0xDE00}));
  EXPECT_FALSE(GetKeyState(VK_PROCESSKEY) & 0x8000);  // its state is not the key's

  HWND a = Make();
  SetFocus(a);
  drv::PumpMessages();
  Log().clear();
  drv::CommitText("\xC3\xA9");
  drv::PumpMessages();
  std::vector<WPARAM> ime, chars;
  for (auto& r : Log()) {
    if (r.message == WM_IME_CHAR) ime.push_back(r.wParam);
    if (r.message == WM_CHAR) chars.push_back(r.wParam);
  }
  std::string ansi = Ansi(L"\u00E9");
  WPARAM packed = 0;
  std::vector<WPARAM> bytes;
  // The bytes are read as unsigned char, since a negative char would spread its sign over the
  // upper bits of packed.
  for (unsigned char c : ansi) {
    // An ANSI window gets the character's bytes in one WM_IME_CHAR, first byte highest, and then a
    // WM_CHAR for each byte. If the code page gave C3 A9, packed would be 0xC3A9 and two
    // characters would follow.
    packed = packed << 8 | c;
    bytes.push_back(c);
  }
  EXPECT_EQ(ime, (std::vector<WPARAM>{packed}));
  EXPECT_EQ(chars, bytes);
}

// The input context: where the program puts the composition window, and
// the composed text it reads while it handles WM_IME_COMPOSITION.
TEST_F(UnicodeTest, TheInputContextKeepsTheSpotAndGivesTheComposedText) {
  HWND h = Make();
  SetFocus(h);
  drv::PumpMessages();
  HIMC himc = ImmGetContext(h);
  ASSERT_TRUE(himc);
  COMPOSITIONFORM form = {CFS_FORCE_POSITION, {40, 50}, {0, 0, 0, 0}};
  EXPECT_TRUE(ImmSetCompositionWindow(himc, &form));
  COMPOSITIONFORM got = {};
  EXPECT_TRUE(ImmGetCompositionWindow(himc, &got));
  EXPECT_EQ(got.ptCurrentPos.x, 40);
  EXPECT_EQ(got.dwStyle, (DWORD)CFS_FORCE_POSITION);
  EXPECT_TRUE(ImmReleaseContext(h, himc));
  std::wstring read;
  // Starts at -1, so a handler that never ran cannot be mistaken for an empty result.
  LONG size = -1;
  std::vector<UINT> order;
  Handler() = [&](HWND hwnd, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_IME_STARTCOMPOSITION || m == WM_IME_COMPOSITION || m == WM_IME_ENDCOMPOSITION) order.push_back(m);
    if (m == WM_IME_COMPOSITION && (l & GCS_RESULTSTR)) {
      HIMC c = ImmGetContext(hwnd);
      // With no buffer the call gives the size needed, in bytes even for the W form; two
      // characters are therefore expected as 2 * sizeof(WCHAR).
      size = ImmGetCompositionStringW(c, GCS_RESULTSTR, nullptr, 0);
      // Zeroed first, so the text is terminated even if the call writes nothing but the
      // characters.
      WCHAR text[16] = {};
      ImmGetCompositionStringW(c, GCS_RESULTSTR, text, sizeof text);
      read = text;
      ImmReleaseContext(hwnd, c);
    }
    return false;
  };
  drv::CommitText("\xE6\x97\xA5\xE6\x9C\xAC");  // U+65E5 U+672C
  drv::PumpMessages();
  EXPECT_EQ(order, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(read, L"\u65E5\u672C");
  EXPECT_EQ(size, (LONG)(2 * sizeof(WCHAR)));
  EXPECT_EQ(ImmGetContext((HWND)(uintptr_t)0x4321), nullptr);
}

}  // namespace
