// Keys and the mouse on the headless backend, as tables of what the user
// does and the input messages the window's procedure receives.
#include <functional>

#include "recorder.h"

namespace {

using winlin::testing::Button;
namespace drv = winlin::testing;

// Drives the headless window backend with simulated keys and mouse events and compares what a
// window procedure then gets with written-out expectations. Driver calls queue the input, pumping
// delivers it, the recording procedure writes it to the shared log, and ExpectSequence compares
// the input messages of one window with a table. Because the log is shared by all windows and
// keeps growing, a step pumps what is pending and clears the log before the input it wants to
// judge. Time moves through PassTime, so double clicks and hovering need no real waiting. Other
// tests look at the queue, the capture, mouse tracking and the keyboard layout functions directly.
struct Expected {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;  // kAnyLParam: not compared
};
// Wider than 32 bits on purpose: ExpectSequence tests for it before masking, so no 32-bit lParam
// written in a table can be mistaken for it.
constexpr LPARAM kAnyLParam = (LPARAM)0x7FFFFFFFFFFFLL;

// Key messages, client and non-client mouse messages, and three that lie outside those ranges.
// WM_NCHITTEST and WM_SETCURSOR are not among them, so the tables need not list the queries that
// come with a mouse event.
bool IsInput(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) || m == WM_MOUSEHOVER || m == WM_MOUSELEAVE ||
         m == WM_CAPTURECHANGED;
}

// Keeps the log's order but drops other windows' messages, so a message that went to the wrong
// window does not show up here and has to be checked on that window.
std::vector<Received> InputMessages(HWND h) {
  std::vector<Received> out;
  for (auto& r : Log())
    if (r.hwnd == h && IsInput(r.message)) out.push_back(r);
  return out;
}

std::string Describe(const std::vector<Received>& got) {
  std::string s;
  char line[96];
  for (auto& r : got) {
    // The lParam is cut to 32 bits as in the comparison, so the printed values can be held
    // directly against the table.
    snprintf(line, sizeof line, "  0x%04x w=0x%llx l=0x%llx\n", r.message, (unsigned long long)r.wParam,
             (unsigned long long)(r.lParam & 0xFFFFFFFF));
    s += line;
  }
  return s;
}

// The whole sequence must match, in order and with nothing extra. A mismatch is reported without
// ending the test, so the remaining cases of a table still run.
void ExpectSequence(HWND h, const std::vector<Expected>& expected, const char* name) {
  auto got = InputMessages(h);
  // Comparing the sizes first also keeps the index into expected within range in the loop.
  bool same = got.size() == expected.size();
  for (size_t i = 0; same && i < got.size(); ++i) {
    // Only the low 32 bits of lParam count. A key-up written as 0xC01E0001 is positive in a 64-bit
    // LPARAM, while the same bits sign-extended would be 0xFFFFFFFFC01E0001; masking makes the two
    // equal.
    same = got[i].message == expected[i].message && got[i].wParam == expected[i].wParam &&
           (expected[i].lParam == kAnyLParam || (got[i].lParam & 0xFFFFFFFF) == (expected[i].lParam & 0xFFFFFFFF));
  }
  EXPECT_TRUE(same) << name << ": got\n" << Describe(got);
}

const char* DoubleClickClass() {
  // The static initializer registers the class once per process, since registering the same name
  // again would fail. If the registration fails, each call gives nullptr.
  static bool registered = [] {
    WNDCLASSA wc = {};
    // Without this style a window gets a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "RecorderDoubleClicks";
    return RegisterClassA(&wc) != 0;
  }();
  return registered ? "RecorderDoubleClicks" : nullptr;
}

class InputTest : public UserTest {
 protected:
  // Makes a visible, focused window of the given class with a 300 by 200 client area and leaves
  // the log empty, so that a test sees only what it causes itself.
  HWND MakeOf(const char* cls) {
    RECT rc = {0, 0, 300, 200};
    // Grows the client rectangle by the frame, which moves left and top below zero; the window's
    // size is therefore right - left and bottom - top, not right and bottom.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND h = CreateWindowExA(0, cls, "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    // Keys go to the window with the focus, so without this the key tests would have no receiver.
    SetFocus(h);
    // Pumping comes before clearing: messages still queued from creation and focus would otherwise
    // land in the log of the first check.
    drv::PumpMessages();
    Log().clear();
    return h;
  }
  // Wheel messages carry screen coordinates while the button messages carry client ones, so a
  // wheel expectation is converted here from the client point given to the driver.
  LPARAM Screen(HWND h, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(h, &p);
    return MAKELPARAM(p.x, p.y);
  }
};

// The lParam holds the repeat count in bits 0-15, the scan code in 16-23, the extended flag in bit
// 24, Alt in bit 29, the previous state in bit 30 and the release in bit 31. For 'A', 0x001E0001
// is scan code 0x1E pressed once; its release adds bits 30 and 31 and gives 0xC01E0001. A repeat
// has bit 30 alone, as in 0x40100001 for a held Q.
TEST_F(InputTest, KeysGiveTheirVirtualKeyScanCodeAndCharacter) {
  HWND h = MakeOf(TestClass());
  auto press = [](UINT vk) { return [vk] { drv::KeyPress(vk); }; };
  // Both Enter keys share VK_RETURN and scan code 0x1C and differ only in the extended flag, so a
  // virtual key alone cannot name the keypad's; the scan code and flag are passed explicitly,
  // giving 0x011C0001.
  auto keypad = [](UINT vk, UINT scan) {
    return [vk, scan] {
      drv::KeyWithCode(vk, true, scan, true);
      drv::KeyWithCode(vk, false, scan, true);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<Expected> messages;
  } cases[] = {
      {"a letter", press('A'),
       {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_CHAR, 'a', 0x001E0001}, {WM_KEYUP, 'A', (LPARAM)0xC01E0001}}},
      {"Shift+1 types !", [] { drv::KeyChord({VK_SHIFT}, '1'); },
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_KEYDOWN, '1', 0x00020001},
        {WM_CHAR, '!', 0x00020001},
        {WM_KEYUP, '1', (LPARAM)0xC0020001},
        {WM_KEYUP, VK_SHIFT, (LPARAM)0xC02A0001}}},
      {"the right Shift", [] { drv::KeyChord({VK_RSHIFT}, VK_OEM_1); },
       {{WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {WM_KEYDOWN, VK_OEM_1, 0x00270001},
        {WM_CHAR, ':', 0x00270001},
        {WM_KEYUP, VK_OEM_1, (LPARAM)0xC0270001},
        {WM_KEYUP, VK_SHIFT, (LPARAM)0xC0360001}}},
      {"punctuation", press(VK_OEM_7),
       {{WM_KEYDOWN, VK_OEM_7, 0x00280001}, {WM_CHAR, '\'', 0x00280001}, {WM_KEYUP, VK_OEM_7, (LPARAM)0xC0280001}}},
      {"an arrow is extended", press(VK_RIGHT),
       {{WM_KEYDOWN, VK_RIGHT, 0x014D0001}, {WM_KEYUP, VK_RIGHT, (LPARAM)0xC14D0001}}},
      {"Delete is extended", press(VK_DELETE),
       {{WM_KEYDOWN, VK_DELETE, 0x01530001}, {WM_KEYUP, VK_DELETE, (LPARAM)0xC1530001}}},
      {"the right Ctrl is extended", press(VK_RCONTROL),
       {{WM_KEYDOWN, VK_CONTROL, 0x011D0001}, {WM_KEYUP, VK_CONTROL, (LPARAM)0xC11D0001}}},
      {"the keypad's Enter", keypad(VK_RETURN, 0x1C),
       {{WM_KEYDOWN, VK_RETURN, 0x011C0001}, {WM_CHAR, '\r', 0x011C0001}, {WM_KEYUP, VK_RETURN, (LPARAM)0xC11C0001}}},
      {"the keypad's Divide", press(VK_DIVIDE),
       {{WM_KEYDOWN, VK_DIVIDE, 0x01350001}, {WM_CHAR, '/', 0x01350001}, {WM_KEYUP, VK_DIVIDE, (LPARAM)0xC1350001}}},
      {"F12 and F13", [] { drv::KeyPress(VK_F12); drv::KeyPress(VK_F13); },
       {{WM_KEYDOWN, VK_F12, 0x00580001},
        {WM_KEYUP, VK_F12, (LPARAM)0xC0580001},
        {WM_KEYDOWN, VK_F13, 0x00640001},
        {WM_KEYUP, VK_F13, (LPARAM)0xC0640001}}},
      {"a held key repeats", [] { drv::KeyDown('Q'); drv::KeyDown('Q'); drv::KeyUp('Q'); },
       {{WM_KEYDOWN, 'Q', 0x00100001},
        {WM_CHAR, 'q', 0x00100001},
        {WM_KEYDOWN, 'Q', 0x40100001},
        {WM_CHAR, 'q', 0x40100001},
        {WM_KEYUP, 'Q', (LPARAM)0xC0100001}}},
      {"Ctrl+C gives the control character", [] { drv::KeyChord({VK_CONTROL}, 'C'); },
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, 'C', 0x002E0001},
        {WM_CHAR, 3, 0x002E0001},
        {WM_KEYUP, 'C', (LPARAM)0xC02E0001},
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC01D0001}}},
      {"Alt+X is a system key", [] { drv::KeyChord({VK_MENU}, 'X'); },
       {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_SYSCHAR, 'x', 0x202D0001},
        {WM_SYSKEYUP, 'X', (LPARAM)0xE02D0001},
        {WM_SYSKEYUP, VK_MENU, kAnyLParam}}},
      {"Ctrl+Alt+K is no system key and types nothing here",
       [] {
         // Ctrl goes down before Alt and up after it, so it is held for the whole chord. That
         // turns the WM_SYSKEY messages of Alt+X into plain WM_KEY ones, though bit 29 still tells
         // that Alt is down: 0x20250001 for K.
         drv::KeyDown(VK_CONTROL);
         drv::KeyChord({VK_MENU}, 'K');
         drv::KeyUp(VK_CONTROL);
       },
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, VK_MENU, 0x20380001},
        {WM_KEYDOWN, 'K', 0x20250001},
        {WM_KEYUP, 'K', (LPARAM)0xE0250001},
        {WM_KEYUP, VK_MENU, (LPARAM)0xE0380001},
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC01D0001}}},
      {"F10 is a system key", press(VK_F10),
       {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, (LPARAM)0xC0440001}}},
  };
  for (auto& c : cases) {
    // Each row is compared with the entire log, so the messages of the row before must go. Rows
    // release each key they press, which keeps modifiers from leaking into the next one.
    Log().clear();
    c.act();
    // The WM_CHAR entries come into being here, when the pump translates the key-downs that act
    // queued.
    drv::PumpMessages();
    ExpectSequence(h, c.messages, c.name);
  }
}

// The character comes right behind its key even when the key is already
// up in the queue: a program sees it before the key-up.
TEST_F(InputTest, TheCharacterIsTakenBeforeTheKeyUpAlreadyQueued) {
  HWND h = MakeOf(TestClass());
  // Puts key-down and key-up in the queue before either is taken, which is the situation under
  // test.
  drv::KeyPress('K');
  MSG m;
  // Messages are taken one by one instead of with PumpMessages, because the order in which the
  // queue hands them out is what matters.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
  // This makes the WM_CHAR. If it were simply added at the end of the queue, the next peek would
  // find the key-up first.
  EXPECT_TRUE(TranslateMessage(&m));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_CHAR);
  EXPECT_EQ(m.wParam, (WPARAM)'k');
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_KEYUP);
  EXPECT_FALSE(TranslateMessage(&m));
  (void)h;
}

// Each row runs on a window with or without CS_DBLCLKS. The low word of wParam gives the buttons
// and modifiers as they are after the event, so a press includes its own button and a release no
// longer does.
TEST_F(InputTest, ButtonsAndTheWheelGiveTheirMessagesWithKeyFlags) {
  HWND dbl = MakeOf(DoubleClickClass());
  HWND plain = MakeOf(TestClass());
  // One millisecond past the limit, enough to keep two clicks from pairing.
  const UINT slow = GetDoubleClickTime() + 1;
  // The expected messages are a function of the window because the screen coordinates of the wheel
  // rows are known only once the window exists.
  struct Case {
    const char* name;
    HWND* window;
    std::function<void(HWND)> act;
    std::function<std::vector<Expected>(HWND)> messages;
  } cases[] = {
      {"left click", &plain, [](HWND h) { drv::Click(h, 10, 20); },
       [](HWND) {
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)}};
       }},
      {"double click", &dbl, [](HWND h) { drv::Click(h, 10, 20); drv::Click(h, 11, 21); },
       [](HWND) {
         // The second click is one pixel off each way and still pairs. The double click replaces
         // the second button-down, carries its own position and is followed by a normal button-up.
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(11, 21)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(11, 21)}};
       }},
      {"a third click starts again", &dbl,
       [](HWND h) { drv::Click(h, 10, 20); drv::Click(h, 10, 20); drv::Click(h, 10, 20); },
       [](HWND) {
         LPARAM p = MAKELPARAM(10, 20);
         // A double click uses up its pair: the third press counts as a first click again, not as
         // the partner of the second.
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p},
                                      {WM_LBUTTONDBLCLK, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p},
                                      {WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p}};
       }},
      {"no double clicks without CS_DBLCLKS", &plain, [](HWND h) { drv::Click(h, 10, 20); drv::Click(h, 10, 20); },
       [](HWND) {
         LPARAM p = MAKELPARAM(10, 20);
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p},
                                      {WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p}};
       }},
      {"too slow for a double click", &dbl,
       [slow](HWND h) { drv::Click(h, 10, 20); drv::PassTime(slow); drv::Click(h, 10, 20); },
       [](HWND) {
         LPARAM p = MAKELPARAM(10, 20);
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p},
                                      {WM_LBUTTONDOWN, MK_LBUTTON, p}, {WM_LBUTTONUP, 0, p}};
       }},
      {"too far for a double click", &dbl, [](HWND h) { drv::Click(h, 10, 20); drv::Click(h, 13, 20); },
       [](HWND) {
         // Three pixels to the side is outside the double-click area, where one pixel was still
         // inside.
         return std::vector<Expected>{{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(13, 20)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(13, 20)}};
       }},
      {"right and middle buttons held together", &dbl,
       [](HWND h) {
         drv::MouseDown(h, 5, 6, Button::Right);
         drv::MouseDown(h, 5, 6, Button::Middle);
         drv::MouseUp(h, 5, 6, Button::Right);
         drv::MouseUp(h, 5, 6, Button::Middle);
       },
       [](HWND) {
         LPARAM p = MAKELPARAM(5, 6);
         // The flags follow the held buttons through the four steps: right, right and middle,
         // middle, none.
         return std::vector<Expected>{{WM_RBUTTONDOWN, MK_RBUTTON, p},
                                      {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, p},
                                      {WM_RBUTTONUP, MK_MBUTTON, p},
                                      {WM_MBUTTONUP, 0, p}};
       }},
      {"the X buttons", &dbl,
       [](HWND h) { drv::Click(h, 7, 8, Button::X1); drv::Click(h, 7, 8, Button::X2); },
       [](HWND) {
         LPARAM p = MAKELPARAM(7, 8);
         // The high word names the X button and the low word holds the flags, so the release still
         // tells which button it was although its flags are 0.
         return std::vector<Expected>{{WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), p},
                                      {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), p},
                                      {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), p},
                                      {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), p}};
       }},
      {"Shift and Ctrl in the flags", &plain,
       [](HWND h) {
         drv::KeyDown(VK_SHIFT);
         drv::KeyDown(VK_CONTROL);
         drv::Click(h, 1, 2);
         drv::KeyUp(VK_CONTROL);
         drv::KeyUp(VK_SHIFT);
       },
       [](HWND) {
         LPARAM p = MAKELPARAM(1, 2);
         // The key messages reach the same window and must be listed, but their lParam is left to
         // the key test.
         return std::vector<Expected>{{WM_KEYDOWN, VK_SHIFT, kAnyLParam},
                                      {WM_KEYDOWN, VK_CONTROL, kAnyLParam},
                                      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, p},
                                      {WM_LBUTTONUP, MK_SHIFT | MK_CONTROL, p},
                                      {WM_KEYUP, VK_CONTROL, kAnyLParam},
                                      {WM_KEYUP, VK_SHIFT, kAnyLParam}};
       }},
      {"the wheel, in screen coordinates", &plain,
       [](HWND h) {
         drv::MouseWheel(h, 30, 40, WHEEL_DELTA);
         drv::MouseWheel(h, 30, 40, -2 * WHEEL_DELTA);
         drv::MouseWheel(h, 30, 40, WHEEL_DELTA, true);
       },
       [this](HWND h) {
         LPARAM p = Screen(h, 30, 40);
         // The high word is the signed distance: two notches back are -240, stored as the WORD
         // 0xFF10. The last call asks for the horizontal wheel, which has a message of its own.
         return std::vector<Expected>{{WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), p},
                                      {WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(-2 * WHEEL_DELTA)), p},
                                      {WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), p}};
       }},
      {"the wheel with a button held", &plain,
       [](HWND h) {
         drv::MouseDown(h, 30, 40, Button::Right);
         drv::MouseWheel(h, 30, 40, WHEEL_DELTA);
         drv::MouseUp(h, 30, 40, Button::Right);
       },
       [this](HWND h) {
         LPARAM p = MAKELPARAM(30, 40);
         // Only the wheel message in the middle uses screen coordinates; the button messages
         // around it stay in client coordinates.
         return std::vector<Expected>{{WM_RBUTTONDOWN, MK_RBUTTON, p},
                                      {WM_MOUSEWHEEL, MAKEWPARAM(MK_RBUTTON, WHEEL_DELTA), Screen(h, 30, 40)},
                                      {WM_RBUTTONUP, 0, p}};
       }},
  };
  for (auto& c : cases) {
    drv::PassTime(slow);  // no double click with the case before
    HWND h = *c.window;
    // The rows switch between two windows, and the one with Shift and Ctrl needs the focus for its
    // key messages. The pump and clear that follow remove what the focus change caused.
    SetFocus(h);
    drv::PumpMessages();
    Log().clear();
    c.act(h);
    drv::PumpMessages();
    ExpectSequence(h, c.messages(h), c.name);
  }
}

TEST_F(InputTest, AClickAsksForTheHitAndCursorAndSetsTheMessagePosition) {
  HWND h = MakeOf(TestClass());
  drv::MouseDown(h, 10, 20);
  // Nothing has been pumped yet: the two queries reach the procedure during MouseDown itself,
  // while the button message waits in the queue.
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR}));
  // Log()[1] is the WM_SETCURSOR, whose lParam holds the hit-test result in the low word and the
  // mouse message that caused it in the high word.
  EXPECT_EQ(HIWORD(Log()[1].lParam), (WORD)WM_LBUTTONDOWN);
  EXPECT_EQ(LOWORD(Log()[1].lParam), (WORD)HTCLIENT);
  // The asynchronous state changes with the input itself, before its message is taken.
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, h, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_LBUTTONDOWN);
  POINT screen = {10, 20};
  ClientToScreen(h, &screen);
  // The message's pt is in screen coordinates although its lParam is in client ones; GetMessagePos
  // and GetMessageTime repeat the values of the message last taken.
  EXPECT_EQ(m.pt.x, screen.x);
  EXPECT_EQ(GetMessagePos(), (DWORD)MAKELONG(screen.x, screen.y));
  EXPECT_EQ((DWORD)GetMessageTime(), m.time);
  drv::MouseUp(h, 10, 20);
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);

  CURSORINFO info = {sizeof info};
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, (DWORD)CURSOR_SHOWING);
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(info.ptScreenPos.x, screen.x);
  EXPECT_EQ(info.ptScreenPos.y, screen.y);
  // The size field must be set by the caller; a wrong size makes the call fail.
  info.cbSize = 0;
  EXPECT_FALSE(GetCursorInfo(&info));
}

// The capture window takes the mouse wherever the pointer is, and hears
// when it loses the capture.
TEST_F(InputTest, TheCaptureTakesTheMouseUntilReleased) {
  HWND a = MakeOf(TestClass());
  HWND b = MakeOf(TestClass());
  // SetCapture returns the previous owner, which is none at first.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  drv::MouseMove(b, 5, 5);  // over the other window
  drv::MouseDown(b, 5, 5);
  drv::PumpMessages();
  POINT p = {5, 5};
  // The events were aimed at a point of b, but the window with the capture gets them in its own
  // client coordinates.
  MapWindowPoints(b, a, &p, 1);
  ExpectSequence(a,
                 {{WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)}, {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)}},
                 "captured");
  // ExpectSequence above looked only at a, so b has to be checked separately for stray messages.
  EXPECT_TRUE(InputMessages(b).empty());
  EXPECT_EQ(Count(WM_SETCURSOR), 0);
  Log().clear();
  EXPECT_EQ(SetCapture(b), a);
  // The loser hears of the change within SetCapture, without pumping, and lParam names the new
  // owner. After ReleaseCapture it is 0.
  ExpectSequence(a, {{WM_CAPTURECHANGED, 0, (LPARAM)b}}, "taken by another");
  Log().clear();
  EXPECT_TRUE(ReleaseCapture());
  ExpectSequence(b, {{WM_CAPTURECHANGED, 0, 0}}, "released");
  EXPECT_EQ(GetCapture(), nullptr);
  // Ends the press begun above, so the left button does not stay down.
  drv::MouseUp(b, 5, 5);
  SetCapture(a);
  // Destroying the window with the capture must give it up; otherwise GetCapture would return a
  // dead handle.
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, TrackingReportsTheLeaveOnceAndTheHoverAfterItsTime) {
  HWND a = MakeOf(TestClass());
  HWND b = MakeOf(TestClass());
  // Not over the window: the leave comes at once.
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, a, 0};
  EXPECT_TRUE(TrackMouseEvent(&t));
  drv::PumpMessages();
  ExpectSequence(a, {{WM_MOUSELEAVE, 0, 0}}, "not over it");

  drv::MouseMove(a, 50, 50);
  t.dwFlags = TME_LEAVE | TME_HOVER;
  t.dwHoverTime = HOVER_DEFAULT;
  EXPECT_TRUE(TrackMouseEvent(&t));
  // A query changes nothing and fills in the window and flags being tracked.
  TRACKMOUSEEVENT q = {sizeof q, TME_QUERY};
  EXPECT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.hwndTrack, a);
  EXPECT_EQ(q.dwFlags, (DWORD)(TME_LEAVE | TME_HOVER));
  // Clears away the move to (50, 50), so the next check sees only the second move and the hover.
  drv::PumpMessages();
  Log().clear();
  drv::PassTime(300);
  drv::MouseMove(a, 51, 51);  // within the hover rectangle
  // 300 + 150 ms exceeds the default hover time of 400 ms. Had the one-pixel move restarted the
  // wait, only 150 ms would count and no hover would come.
  drv::PassTime(150);
  drv::PumpMessages();
  ExpectSequence(a, {{WM_MOUSEMOVE, 0, MAKELPARAM(51, 51)}, {WM_MOUSEHOVER, 0, MAKELPARAM(51, 51)}}, "hover");
  Log().clear();
  // The hover is reported once per request, so another second brings no second one, while the
  // leave request is still active. Two moves over b then give a single leave.
  drv::PassTime(1000);
  drv::MouseMove(b, 5, 5);
  drv::MouseMove(b, 6, 6);
  drv::PumpMessages();
  ExpectSequence(a, {{WM_MOUSELEAVE, 0, 0}}, "left once");

  // A move out of the hover rectangle starts the wait again.
  drv::MouseMove(a, 10, 10);
  t.dwFlags = TME_HOVER;
  t.dwHoverTime = 100;
  TrackMouseEvent(&t);
  drv::PassTime(80);
  drv::MouseMove(a, 20, 10);
  // 160 ms have passed since the request but only 80 since the move, fewer than the 100 asked for.
  // The 30 ms below bring it to 110.
  drv::PassTime(80);
  drv::PumpMessages();
  EXPECT_EQ(Count(WM_MOUSEHOVER), 0);
  drv::PassTime(30);
  drv::PumpMessages();
  EXPECT_EQ(Count(WM_MOUSEHOVER), 1);
  // Cancelled tracking reports nothing.
  t.dwFlags = TME_LEAVE;
  TrackMouseEvent(&t);
  t.dwFlags = TME_LEAVE | TME_CANCEL;
  TrackMouseEvent(&t);
  Log().clear();
  drv::MouseLeave();
  drv::PumpMessages();
  EXPECT_EQ(Count(WM_MOUSELEAVE), 0);
}

TEST_F(InputTest, TheKeyboardLayoutCalls) {
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
  // The _EX form puts 0xE0 before the scan code of an extended key; both Ctrl keys share 0x1D.
  EXPECT_EQ(MapVirtualKeyA(VK_RCONTROL, MAPVK_VK_TO_VSC_EX), 0xE01Du);
  EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
  EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), (UINT)'A');
  // The plain form folds the right Shift into VK_SHIFT, the _EX form keeps the side.
  EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK), (UINT)VK_SHIFT);
  EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), (UINT)VK_RSHIFT);
  EXPECT_EQ(MapVirtualKeyA(0xE038, MAPVK_VSC_TO_VK_EX), (UINT)VK_RMENU);
  // Scan code 0x4B belongs to both the left arrow and the keypad's 4; the 0xE0 prefix decides.
  EXPECT_EQ(MapVirtualKeyA(0xE04B, MAPVK_VSC_TO_VK_EX), (UINT)VK_LEFT);
  EXPECT_EQ(MapVirtualKeyA(0x4B, MAPVK_VSC_TO_VK_EX), (UINT)VK_NUMPAD4);
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_CHAR), (UINT)'A');
  EXPECT_EQ(MapVirtualKeyA(VK_OEM_1, MAPVK_VK_TO_CHAR), (UINT)';');
  BYTE state[256] = {};
  WORD c = 0;
  EXPECT_EQ(ToAscii('A', 0x1E, state, &c, 0), 1);
  EXPECT_EQ(c, 'a');
  // The high bit of a state byte marks the key as down, so '2' becomes '@' on the US layout.
  state[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToAsciiEx('2', 0x03, state, &c, 0, GetKeyboardLayout(0)), 1);
  EXPECT_EQ(c, '@');
  // An arrow key has no character, hence a count of 0.
  EXPECT_EQ(ToAscii(VK_LEFT, 0x4B, state, &c, 0), 0);
  EXPECT_EQ(VkKeyScanA('a'), (SHORT)'A');
  // The low byte is the virtual key and the high byte the modifiers, with 1 for Shift: 'A' gives
  // 0x141, 'a' only 0x41.
  EXPECT_EQ(VkKeyScanA('A'), (SHORT)(0x100 | 'A'));
  EXPECT_EQ(VkKeyScanA('!'), (SHORT)(0x100 | '1'));
  EXPECT_EQ(VkKeyScanA('/'), (SHORT)VK_OEM_2);
  EXPECT_EQ(LOWORD((uintptr_t)GetKeyboardLayout(0)), 0x0409);

  HWND h = MakeOf(TestClass());
  drv::KeyDown(VK_RSHIFT);
  // GetKeyboardState follows the messages taken from the queue, so the key-down must be pumped
  // before it shows.
  drv::PumpMessages();
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  EXPECT_TRUE(keys[VK_SHIFT] & 0x80);
  EXPECT_TRUE(keys[VK_RSHIFT] & 0x80);
  EXPECT_FALSE(keys[VK_LSHIFT] & 0x80);
  drv::KeyUp(VK_RSHIFT);
  drv::PumpMessages();
  (void)h;
}

}  // namespace
