// Keyboard state and key messages, the cursor position, and the desktop's
// modal moments (drags, menus).
#include "win32/user/input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/cursor.h"
#include "win32/user/menu.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// Turns key, mouse, sizing and menu events into window messages and answers the Win32 key and
// cursor queries. Two key tables run side by side: held changes at once in KeyEvent, while
// syncHeld changes when SyncKeyMessage is given a key message, so a program working through its
// queue sees the modifiers that go with the message in hand. Key messages and menu commands are
// posted; mouse and modal messages are sent directly. The cursor position is stored by
// SetCursorScreenPos, after clipping, under cursorMutex.
std::array<std::atomic<bool>, 256> held{};
std::array<bool, 256> toggled{};
std::array<bool, 256> syncHeld{};
bool altAlone = false;
std::mutex cursorMutex;
POINT cursorPos = {0, 0};

UINT ScanCode(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return 0x10 + (vk - 'A');
  switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_RETURN: return 0x1C;
    case VK_SPACE: return 0x39;
    case VK_MENU: return 0x38;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_TAB: return 0x0F;
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    // F1 to F10 are consecutive, so F3 gives 0x3B + 2 = 0x3D. Keys without an entry give 0.
    default: return (vk >= VK_F1 && vk <= VK_F10) ? 0x3B + (vk - VK_F1) : 0;
  }
}

// Sets a key in a key table; a generic modifier (VK_SHIFT) and its left
// and right keys follow each other.
template <typename Table>
void SetKey(Table& table, UINT vk, bool down) {
  vk &= 0xFF;
  table[vk] = down;
  auto side = [&](UINT generic, UINT left, UINT right) {
    if (vk == generic) table[left] = down;
    // Releasing one side must not release the generic key while the other is down: with both
    // Shifts held, letting go of VK_LSHIFT leaves VK_SHIFT set through VK_RSHIFT. This relies on
    // table[vk] having been written first.
    if (vk == left || vk == right) table[generic] = table[left] || table[right];
  };
  side(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  side(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  side(VK_MENU, VK_LMENU, VK_RMENU);
}

void SetHeld(UINT vk, bool down) { SetKey(held, vk, down); }
}  // namespace

bool KeyHeld(UINT vk) { return held[vk & 0xFF]; }
bool KeyHeldSync(UINT vk) { return syncHeld[vk & 0xFF]; }

void SyncKeyMessage(const MSG& msg) {
  bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (!down && !up) return;
  SetKey(syncHeld, (UINT)msg.wParam, down);
}
bool AltPressedAlone() { return altAlone; }

// Clears both tables but not toggled, so Caps Lock survives. No key-up messages are posted.
void ReleaseAllKeys() {
  for (auto& h : held) h = false;
  syncHeld.fill(false);
  altAlone = false;
}

char CharacterOfKey(UINT vk) {
  bool shift = KeyHeldSync(VK_SHIFT);
  // Ctrl with Alt is how AltGr arrives, so the pair does not count as Ctrl and makes no control
  // character.
  bool ctrl = KeyHeldSync(VK_CONTROL) && !KeyHeldSync(VK_MENU);
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (ctrl) return (char)(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: both on gives lower case.
    bool upper = shift != toggled[VK_CAPITAL];
    return (char)(upper ? vk : vk + ('a' - 'A'));
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : (char)vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (char)('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return 0;
  }
}

void KeyEvent(UINT vk, bool down) {
  vk &= 0xFF;
  // Read before SetHeld overwrites it; it tells an auto-repeat from a fresh press.
  bool wasDown = KeyHeld(vk);
  if (down && !wasDown && vk == VK_CAPITAL) toggled[VK_CAPITAL] = !toggled[VK_CAPITAL];
  // A fresh Alt press sets the flag, an Alt repeat keeps it and any other key press clears it.
  // Releases leave it alone, so it can still be read when Alt comes up. Alt, F, then an Alt repeat
  // stays false.
  if (down) altAlone = (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) ? (!wasDown || altAlone) : false;
  // Taken before the table changes, so that releasing Alt itself still counts as an Alt key and
  // posts WM_SYSKEYUP.
  bool alt = KeyHeld(VK_MENU) || ((vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) && down);
  SetHeld(vk, down);
  bool ctrl = KeyHeld(VK_CONTROL);
  HWND target = FocusWindow();
  if (!target) target = ActiveWindow();
  if (!target) return;
  bool sys = (alt && !ctrl) || vk == VK_F10;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The lParam layout: repeat count 1, scan code from bit 16, bit 29 for Alt, bit 30 for
  // previously down, bit 31 for a release. Space pressed gives 0x00390001 and released gives
  // 0xC0390001.
  LPARAM lp = 1 | (LPARAM)(ScanCode(vk) << 16);
  if (alt) lp |= 1 << 29;
  if (wasDown || !down) lp |= 1 << 30;
  if (!down) lp |= (LPARAM)1u << 31;
  lp &= 0xFFFFFFFF;
  WINLIN_TRACE("user", "key 0x%02x %s -> %p message 0x%04x", vk, down ? "down" : "up", (void*)target, message);
  PostMessageA(target, message, vk, lp);
}

void SetCursorScreenPos(POINT screen) {
  RECT clip;
  if (CursorClip(&clip)) {
    // The right and bottom edges are exclusive: a clip from 0 to 800 lets x reach 799.
    screen.x = std::clamp<LONG>(screen.x, clip.left, clip.right - 1);
    screen.y = std::clamp<LONG>(screen.y, clip.top, clip.bottom - 1);
  }
  std::lock_guard<std::mutex> lock(cursorMutex);
  cursorPos = screen;
}

void MouseMoveEvent(HWND window, POINT screen) {
  SetCursorScreenPos(screen);
  if (!IsWindow(window)) return;
  POINT client = screen;
  ScreenToClient(window, &client);
  // The hit test comes first because its result goes into WM_SETCURSOR and decides between the
  // client and non-client move message. The casts to short keep the low 16 bits of negative
  // coordinates, as on a monitor left of the primary one.
  LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM((short)screen.x, (short)screen.y));
  SendMessageA(window, WM_SETCURSOR, (WPARAM)window, MAKELPARAM((WORD)hit, WM_MOUSEMOVE));
  WPARAM keys = (KeyHeld(VK_LBUTTON) ? MK_LBUTTON : 0) | (KeyHeld(VK_RBUTTON) ? MK_RBUTTON : 0) |
                (KeyHeld(VK_SHIFT) ? MK_SHIFT : 0) | (KeyHeld(VK_CONTROL) ? MK_CONTROL : 0);
  if (hit == HTCLIENT) SendMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM((short)client.x, (short)client.y));
  else SendMessageA(window, WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM((short)screen.x, (short)screen.y));
}

void SizeMoveLoop(HWND window, bool enter) {
  if (!IsWindow(window)) return;
  SendMessageA(window, enter ? WM_ENTERSIZEMOVE : WM_EXITSIZEMOVE, 0, 0);
}

void MenuLoop(HWND window, bool enter) {
  if (!IsWindow(window)) return;
  if (enter) {
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    HMENU menu = GetMenu(window);
    if (menu) {
      SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
      // The count is read again on each pass, since a WM_INITMENUPOPUP handler may change the
      // menu. Only direct pop-ups of the bar are announced.
      for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (HMENU sub = GetSubMenu(menu, i)) SendMessageA(window, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(i, FALSE));
    }
  } else {
    SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
  }
}

void MenuCommand(HWND window, UINT id) {
  if (!IsWindow(window)) return;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace winlin::user

using namespace winlin::user;

extern "C" {

SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return KeyHeld((UINT)vk) ? (SHORT)0x8000 : 0;
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  SHORT s = KeyHeldSync((UINT)vk) ? (SHORT)0x8000 : 0;
  // KeyEvent flips only VK_CAPITAL, so the low bit stays 0 for the other keys.
  if (toggled[vk]) s |= 1;
  return s;
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  for (int i = 0; i < 256; ++i) state[i] = (BYTE)((KeyHeldSync(i) ? 0x80 : 0) | (toggled[i] ? 1 : 0));
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  POINT p;
  // Must run before the lock below: SetCursorScreenPos takes the same non-recursive mutex. Without
  // a backend position the last stored one is returned.
  if (CurrentBackend().CursorPosition(&p)) SetCursorScreenPos(p);
  std::lock_guard<std::mutex> lock(cursorMutex);
  *point = cursorPos;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  SetCursorScreenPos({x, y});
  POINT p;
  {
    // Reads back the clipped position so the backend moves to the same point, and drops the lock
    // before calling it.
    std::lock_guard<std::mutex> lock(cursorMutex);
    p = cursorPos;
  }
  CurrentBackend().MoveCursor(p);
  return TRUE;
}

}  // extern "C"
