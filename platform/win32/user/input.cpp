// Keyboard state and key messages, the keyboard layout calls, and the
// desktop's modal moments (drags, menus).
#include "win32/user/input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/cursor.h"
#include "win32/user/menu.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {
// Turns the desktop's key events into window messages and answers the Win32 calls about key state
// and the US layout. KeyEvent updates the held and toggled tables at once, then records the key's
// text and posts a key message to the focus window, or to the active one. SyncKeyMessage later
// replays a key message into syncHeld, so GetKeyState follows the messages while GetAsyncKeyState
// reads held. CharacterOfKeyMessage pairs a message with its recorded text and falls back on
// CharacterOfKey. The scan code calls, VkKeyScan and the key names work from kKeys. Menu and
// sizing moments are passed on as plain window messages.
std::array<std::atomic<bool>, 256> held{};
// Lock states of Caps Lock, Num Lock and Scroll Lock, indexed by virtual key. KeyEvent flips them
// and ReleaseAllKeys leaves them as they are, so a lock outlives a loss of focus.
std::array<bool, 256> toggled{};
// Key state as far as the messages have been seen. It can lag behind held while key messages wait
// in the queue.
std::array<bool, 256> syncHeld{};
// Set by a fresh press of Alt and cleared by the press of another key or by ReleaseAllKeys. Alt's
// own release leaves it set, so it can still be asked about at that point.
bool altAlone = false;

// The keys of a US keyboard: virtual key, set-1 scan code, extended bit.
struct KeyEntry {
  UINT vk;
  UINT scan;
  bool extended;
};
// Lookups take the first match, so the order counts. The left modifiers stand before the generic
// ones that share their scan codes, and VK_OEM_5 stands before VK_OEM_102, so a backslash maps
// back to VK_OEM_5.
constexpr KeyEntry kKeys[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false}, {'4', 0x05, false},
    {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false}, {'8', 0x09, false}, {'9', 0x0A, false},
    {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false}, {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false}, {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_LCONTROL, 0x1D, false}, {VK_CONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false},
    {'D', 0x20, false}, {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false}, {VK_LSHIFT, 0x2A, false}, {VK_SHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false},
    {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false}, {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false}, {VK_LMENU, 0x38, false},
    {VK_MENU, 0x38, false}, {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false},
    {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false},
    {VK_F6, 0x40, false}, {VK_F7, 0x41, false}, {VK_F8, 0x42, false}, {VK_F9, 0x43, false},
    {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, true}, {VK_PAUSE, 0x45, false}, {VK_SCROLL, 0x46, false},
    {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false},
    {VK_NUMPAD3, 0x51, false}, {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false},
    {VK_OEM_102, 0x56, false}, {VK_F11, 0x57, false}, {VK_F12, 0x58, false}, {VK_CLEAR, 0x4C, false},
    {VK_F13, 0x64, false}, {VK_F14, 0x65, false}, {VK_F15, 0x66, false}, {VK_F16, 0x67, false},
    {VK_F17, 0x68, false}, {VK_F18, 0x69, false}, {VK_F19, 0x6A, false}, {VK_F20, 0x6B, false},
    {VK_F21, 0x6C, false}, {VK_F22, 0x6D, false}, {VK_F23, 0x6E, false}, {VK_F24, 0x76, false},
    // The extended keys.
    {VK_RCONTROL, 0x1D, true}, {VK_RMENU, 0x38, true}, {VK_DIVIDE, 0x35, true}, {VK_SNAPSHOT, 0x37, true},
    {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true}, {VK_LEFT, 0x4B, true},
    {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true},
    {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true}, {VK_RWIN, 0x5C, true},
    {VK_APPS, 0x5D, true}, {VK_VOLUME_MUTE, 0x20, true}, {VK_VOLUME_DOWN, 0x2E, true},
    {VK_VOLUME_UP, 0x30, true}, {VK_MEDIA_NEXT_TRACK, 0x19, true}, {VK_MEDIA_PREV_TRACK, 0x10, true},
    {VK_MEDIA_STOP, 0x24, true}, {VK_MEDIA_PLAY_PAUSE, 0x22, true}, {VK_BROWSER_BACK, 0x6A, true},
    {VK_BROWSER_FORWARD, 0x69, true}, {VK_BROWSER_REFRESH, 0x67, true}, {VK_BROWSER_STOP, 0x68, true},
    {VK_BROWSER_SEARCH, 0x65, true}, {VK_BROWSER_FAVORITES, 0x66, true}, {VK_BROWSER_HOME, 0x32, true},
    {VK_LAUNCH_MAIL, 0x6C, true}, {VK_LAUNCH_MEDIA_SELECT, 0x6D, true}, {VK_LAUNCH_APP1, 0x6B, true},
    {VK_LAUNCH_APP2, 0x21, true},
};

// Sets a key in a key table; a generic modifier (VK_SHIFT) and its left
// and right keys follow each other.
template <typename Table>
void SetKey(Table& table, UINT vk, bool down) {
  // Masking keeps the index inside the 256 entries of the table.
  vk &= 0xFF;
  table[vk] = down;
  auto side = [&](UINT generic, UINT left, UINT right) {
    if (vk == generic) table[left] = down;
    // The generic key stays down while either side is. With both Shift keys held, releasing the
    // left one clears VK_LSHIFT, but VK_SHIFT stays set because VK_RSHIFT is.
    if (vk == left || vk == right) table[generic] = table[left] || table[right];
  };
  side(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  side(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  side(VK_MENU, VK_LMENU, VK_RMENU);
}

// Drops the side of a modifier, as wParam of a key message carries only the generic key. Other
// keys pass through unchanged.
UINT GenericKey(UINT vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The characters the desktop gave (or not) for the key-down messages
// posted lately, by the message they belong to; each is taken once, the
// oldest first, so that equal messages of one millisecond keep theirs.
struct KeyText {
  HWND hwnd;
  WPARAM vk;
  LPARAM lParam;
  DWORD time;
  char32_t character;
  bool hasCharacter;
  bool dead;
  // Set once a message has claimed this text, so that a second message with equal fields goes on
  // to the next record.
  bool taken;
};
// Guards texts and nextText, which the recording and the reading side both use.
std::mutex textMutex;
// A ring of the last 64 key-downs. A 65th overwrites the oldest record, whether or not it was
// taken.
std::array<KeyText, 64> texts{};
// Counts up without being reset; its remainder by 64 is the slot to write next, which is also the
// oldest slot once the ring is full.
size_t nextText = 0;

// The window, key, lParam and time together identify the message later, so they must be the values
// that are posted.
void RecordKeyText(const MSG& m, const KeyStroke& key) {
  std::lock_guard<std::mutex> lock(textMutex);
  texts[nextText++ % texts.size()] = {m.hwnd, m.wParam, m.lParam, m.time, key.character, key.hasCharacter,
                                      key.dead, false};
}
}  // namespace

// Searches kKeys from the start. VK_LCONTROL and VK_RCONTROL both give 0x1D, and only the extended
// flag tells them apart. The `extended` pointer may be null; for an unknown key it receives false.
UINT ScanCodeOfKey(UINT vk, bool* extended) {
  for (const KeyEntry& k : kKeys)
    if (k.vk == vk) {
      if (extended) *extended = k.extended;
      return k.scan;
    }
  if (extended) *extended = false;
  return 0;
}

// The reverse search. Scan code 0x1D gives VK_LCONTROL without the extended bit and VK_RCONTROL
// with it, so modifiers come back by their side.
UINT KeyOfScanCode(UINT scan, bool extended) {
  for (const KeyEntry& k : kKeys) {
    // The generic modifiers and Clear share scan codes with keys listed first.
    if (k.vk == VK_CONTROL || k.vk == VK_SHIFT || k.vk == VK_MENU || k.vk == VK_CLEAR) continue;
    if (k.scan == scan && k.extended == extended) return k.vk;
  }
  return 0;
}

bool KeyHeld(UINT vk) { return held[vk & 0xFF]; }
bool KeyHeldSync(UINT vk) { return syncHeld[vk & 0xFF]; }

// Updates syncHeld from one key message and ignores other messages. As wParam holds only the
// generic modifier, the side has to be worked out again before SetKey is called.
void SyncKeyMessage(const MSG& msg) {
  bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (!down && !up) return;
  // The side of a modifier is in the scan code and the extended bit.
  UINT vk = (UINT)msg.wParam & 0xFF;
  // A key the input method took stands for the key itself, whose own
  // release comes later.
  if (vk == VK_PROCESSKEY) return;
  bool ext = (msg.lParam >> 24) & 1;
  UINT scan = (msg.lParam >> 16) & 0xFF;
  // Neither Shift key has the extended bit, so the scan code decides: 0x36 is the right one. Ctrl
  // and Alt share a scan code between their sides and are told apart by the extended bit.
  if (vk == VK_SHIFT) vk = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
  else if (vk == VK_CONTROL) vk = ext ? VK_RCONTROL : VK_LCONTROL;
  else if (vk == VK_MENU) vk = ext ? VK_RMENU : VK_LMENU;
  SetKey(syncHeld, vk, down);
}
bool AltPressedAlone() { return altAlone; }

// Sets both tables directly, so the two kinds of key state agree on mouse buttons without a key
// message in between.
void SetMouseButtonHeld(UINT vk, bool down) {
  held[vk & 0xFF] = down;
  syncHeld[vk & 0xFF] = down;
}

void ReleaseAllKeys() {
  // Atomics cannot be copied, which rules out fill() here; each one is stored on its own.
  for (auto& h : held) h = false;
  syncHeld.fill(false);
  altAlone = false;
}

// Reads only the generic modifiers in `state`, so a table that marks just VK_LSHIFT counts as
// unshifted. Bit 0x80 means held, and bit 1 of Caps Lock means switched on.
char CharacterOfKey(UINT vk, const BYTE* state) {
  bool shift = state[VK_SHIFT] & 0x80;
  bool ctrl = state[VK_CONTROL] & 0x80;
  // Ctrl with Alt is AltGr, which types nothing on the US layout.
  if (ctrl && (state[VK_MENU] & 0x80)) return 0;
  bool caps = state[VK_CAPITAL] & 1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl) return (char)(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, so with both active a letter comes out in lower case.
    bool upper = shift != caps;
    return (char)(upper ? vk : vk + ('a' - 'A'));
  }
  // Must come before the digits and signs below: with Ctrl held, keys outside this short list give
  // no character.
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_RETURN: return '\n';
      case VK_BACK: return 0x7F;
      case VK_ESCAPE: return 27;
      case VK_SPACE: return ' ';
      case VK_CANCEL: return 3;
      default: return 0;
    }
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    // Indexed by the digit: Shift+2 takes shifted[2], which is '@', and Shift+0 takes the ')' at
    // the front.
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
    case VK_OEM_5:
    case VK_OEM_102: return shift ? '|' : '\\';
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

// Takes the desktop's text for the message if a matching record is left. A record marked as having
// a character is final even when that character is 0, and then the result is false. With no
// record, or one without a character, the US layout decides from the state the messages have built
// up.
bool CharacterOfKeyMessage(const MSG& msg, char32_t* character, bool* dead) {
  *dead = false;
  {
    std::lock_guard<std::mutex> lock(textMutex);
    for (size_t i = 0; i < texts.size(); ++i) {
      // Starts at the oldest slot: with nextText at 70, the search begins at slot 6 and ends at
      // slot 5, the newest.
      KeyText& t = texts[(nextText + i) % texts.size()];
      if (t.taken || t.hwnd != msg.hwnd || t.vk != msg.wParam || t.lParam != msg.lParam || t.time != msg.time)
        continue;
      t.taken = true;
      // The record is used up, but the desktop gave no character, so the US layout below answers.
      if (!t.hasCharacter) break;
      *character = t.character;
      *dead = t.dead;
      return t.character != 0;
    }
  }
  BYTE state[256];
  GetKeyboardState(state);
  char c = CharacterOfKey((UINT)msg.wParam, state);
  *character = (unsigned char)c;
  return c != 0;
}

// Leaves the scan code at 0 and the character unset, which sends the other overload to kKeys and
// the text lookup to the US layout.
void KeyEvent(UINT vk, bool down) {
  KeyStroke key;
  key.virtualKey = vk;
  KeyEvent(key, down);
}

// Updates the key state first and then builds the message, so a key pressed with no window to
// receive it still counts as held.
void KeyEvent(const KeyStroke& key, bool down) {
  if (key.altGr) {
    KeyStroke alt = key;
    // Without clearing the flag the call below would come back into this branch without end.
    alt.altGr = false;
    // Ctrl goes down before Alt and up after it. With Ctrl held around it, Alt does not make
    // system key messages, so AltGr arrives as WM_KEYDOWN and WM_KEYUP.
    if (down) KeyEvent(VK_LCONTROL, true);
    KeyEvent(alt, down);
    if (!down) KeyEvent(VK_LCONTROL, false);
    return;
  }
  UINT vk = key.virtualKey & 0xFF;
  UINT generic = GenericKey(vk);
  // A generic modifier from the test driver is its left key.
  if (vk == VK_SHIFT) vk = VK_LSHIFT;
  else if (vk == VK_CONTROL) vk = VK_LCONTROL;
  else if (vk == VK_MENU) vk = VK_LMENU;
  bool extended = key.extended;
  UINT scan = key.scanCode;
  // A scan code from the desktop keeps its own extended flag; only the table lookup replaces it.
  if (!scan) scan = ScanCodeOfKey(vk, &extended);
  // Has to be read before SetKey below: it separates a first press from auto-repeat.
  bool wasDown = KeyHeld(vk);
  bool isAlt = generic == VK_MENU;
  // Only a fresh press flips a lock; the repeats of a key kept down do not.
  if (down && !wasDown && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) toggled[vk] = !toggled[vk];
  // Auto-repeat of Alt keeps the old answer. After Alt, then F, the flag is false, and a further
  // repeat of Alt does not set it again.
  if (down) altAlone = isAlt ? (!wasDown || altAlone) : false;
  // Taken before the key state changes, so the release of Alt itself still counts as with Alt and
  // becomes WM_SYSKEYUP. The second half covers its press, when Alt is not marked yet.
  bool alt = KeyHeld(VK_MENU) || (isAlt && down);
  SetKey(held, vk, down);
  // Taken after the change, unlike Alt: pressing Ctrl while Alt is held already gives WM_KEYDOWN.
  bool ctrl = KeyHeld(VK_CONTROL);
  HWND target = FocusWindow();
  if (!target) target = ActiveWindow();
  if (!target) return;
  bool sys = (alt && !ctrl) || generic == VK_F10;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1 in the low word and the scan code in bits 16 to 23. A first press of 'A' (scan
  // code 0x1E) gives 0x001E0001, and its release gives 0xC01E0001 once bits 30 and 31 are added
  // below.
  LPARAM lp = 1 | (LPARAM)((scan & 0xFF) << 16);
  if (extended) lp |= 1 << 24;
  // Bit 29 says that Alt was held. TranslateAcceleratorA reads it too.
  if (alt) lp |= 1 << 29;
  if (wasDown || !down) lp |= 1 << 30;
  if (!down) lp |= (LPARAM)1u << 31;
  lp &= 0xFFFFFFFF;
  MSG m = {target, message, generic, lp, key.time ? key.time : InputTime(), {0, 0}};
  GetCursorPos(&m.pt);
  // Done before posting, so that the thread taking the message finds its text already recorded.
  if (down) RecordKeyText(m, key);
  WINLIN_TRACE("user", "key 0x%02x %s -> %p message 0x%04x", generic, down ? "down" : "up", (void*)target, message);
  PostInput(m);
}

void SizeMoveLoop(HWND window, bool enter) {
  if (!IsWindow(window)) return;
  SendMessageA(window, enter ? WM_ENTERSIZEMOVE : WM_EXITSIZEMOVE, 0, 0);
}

// Sends the messages synchronously, so the program can update its menus before the call returns.
void MenuLoop(HWND window, bool enter) {
  if (!IsWindow(window)) return;
  if (enter) {
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    // Asked for only after WM_ENTERMENULOOP was handled, so a menu set by that handler is the one
    // used.
    HMENU menu = GetMenu(window);
    if (menu) {
      SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
      // The count is read again on each pass because a handler may change the menu. If the menu
      // was destroyed, the count is -1 and the loop ends.
      for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (HMENU sub = GetSubMenu(menu, i)) SendMessageA(window, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(i, FALSE));
    }
  } else {
    SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
  }
}

void MenuCommand(HWND window, UINT id) {
  if (!IsWindow(window)) return;
  // Posted rather than sent: the command waits in the queue, and this call does not wait for its
  // handler.
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace winlin::user

using namespace winlin::user;

namespace {
// The one keyboard layout of the layer: US English.
const HKL kUsLayout = (HKL)(uintptr_t)0x04090409;

// The virtual key and shift state that type an ASCII character on the US
// layout (VkKeyScan's answer), or -1.
SHORT KeyScanOf(unsigned char c) {
  BYTE state[256] = {};
  // Unshifted keys are tried first, so a space, which both passes would find, is reported without
  // Shift.
  for (int shift = 0; shift < 2; ++shift) {
    state[VK_SHIFT] = shift ? 0x80 : 0;
    for (const KeyEntry& k : kKeys) {
      // Leaves out the number pad, so characters map to the main keys: '*' gives Shift with 8
      // (0x138), not VK_MULTIPLY.
      if (k.vk == VK_SHIFT || k.vk == VK_CONTROL || k.vk == VK_MENU || (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE))
        continue;
      // The low byte is the key and 0x100 stands for Shift: 'a' gives 0x41 and 'A' gives 0x141.
      if ((unsigned char)CharacterOfKey(k.vk, state) == c) return (SHORT)(k.vk | (shift ? 0x100 : 0));
    }
  }
  // Reached by the control codes that no single key types, so 8, 9 and 13 were already answered as
  // Backspace, Tab and Enter. Code 3 gives 'C' with the Ctrl flag, 0x243.
  if (c >= 1 && c <= 26) return (SHORT)(('A' + c - 1) | 0x200);
  return -1;
}
}  // namespace

extern "C" {

SHORT WINAPI GetAsyncKeyState(int vk) {
  // KeyHeld masks its index, so without this check 256 would be answered as key 0.
  if (vk < 0 || vk > 255) return 0;
  return KeyHeld((UINT)vk) ? (SHORT)0x8000 : 0;
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  SHORT s = KeyHeldSync((UINT)vk) ? (SHORT)0x8000 : 0;
  // Indexes the table without a mask and relies on the range check above.
  if (toggled[vk]) s |= 1;
  return s;
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  for (int i = 0; i < 256; ++i) state[i] = (BYTE)((KeyHeldSync(i) ? 0x80 : 0) | (toggled[i] ? 1 : 0));
  return TRUE;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC:
    case MAPVK_VK_TO_VSC_EX: {
      bool ext = false;
      UINT scan = ScanCodeOfKey(code, &ext);
      // Without _EX the generic modifiers give the left key's code.
      if (type == MAPVK_VK_TO_VSC) return scan;
      // An extended key carries the prefix 0xE0 in the high byte: VK_RCONTROL gives 0xE01D.
      return scan && ext ? (0xE000 | scan) : scan;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      // Accepts the prefixed form that the _EX query above returns. 0xE01D finds VK_RCONTROL,
      // which the plain query then reduces to VK_CONTROL.
      bool ext = (code & 0xFF00) == 0xE000;
      UINT vk = KeyOfScanCode(code & 0xFF, ext);
      return type == MAPVK_VSC_TO_VK ? GenericKey(vk) : vk;
    }
    case MAPVK_VK_TO_CHAR: {
      BYTE state[256] = {};
      char c = CharacterOfKey(code, state);
      // The empty state would give the lower-case letter, while this query answers with the
      // capital.
      if (code >= 'A' && code <= 'Z') return code;
      return (unsigned char)c;
    }
    default: return 0;
  }
}

UINT WINAPI MapVirtualKeyExA(UINT code, UINT type, HKL layout) { return MapVirtualKeyA(code, type); }
UINT WINAPI MapVirtualKeyW(UINT code, UINT type) { return MapVirtualKeyA(code, type); }
UINT WINAPI MapVirtualKeyExW(UINT code, UINT type, HKL layout) { return MapVirtualKeyA(code, type); }

int WINAPI ToAsciiEx(UINT vk, UINT scan, const BYTE* state, LPWORD out, UINT flags, HKL layout) {
  // Bit 15 of the scan code marks a key going up, which types nothing.
  if (!state || !out || (scan & 0x8000)) return 0;
  char c = CharacterOfKey(vk, state);
  if (!c) return 0;
  *out = (WORD)(unsigned char)c;
  return 1;
}

int WINAPI ToAscii(UINT vk, UINT scan, const BYTE* state, LPWORD out, UINT flags) {
  return ToAsciiEx(vk, scan, state, out, flags, kUsLayout);
}

int WINAPI ToUnicodeEx(UINT vk, UINT scan, const BYTE* state, LPWSTR out, int size, UINT flags, HKL layout) {
  if (!state || !out || size <= 0 || (scan & 0x8000)) return 0;
  char c = CharacterOfKey(vk, state);
  if (!c) return 0;
  out[0] = (WCHAR)(unsigned char)c;
  // The terminator is written only if there is room; the returned count of 1 does not include it.
  if (size > 1) out[1] = 0;
  return 1;
}

int WINAPI ToUnicode(UINT vk, UINT scan, const BYTE* state, LPWSTR out, int size, UINT flags) {
  return ToUnicodeEx(vk, scan, state, out, size, flags, kUsLayout);
}

SHORT WINAPI VkKeyScanA(CHAR c) { return KeyScanOf((unsigned char)c); }
SHORT WINAPI VkKeyScanExA(CHAR c, HKL layout) { return KeyScanOf((unsigned char)c); }
// The limit must come before the cast, which would cut 0x0141 down to 0x41 and answer for 'A'.
SHORT WINAPI VkKeyScanW(WCHAR c) { return c < 0x80 ? KeyScanOf((unsigned char)c) : (SHORT)-1; }
SHORT WINAPI VkKeyScanExW(WCHAR c, HKL layout) { return VkKeyScanW(c); }

HKL WINAPI GetKeyboardLayout(DWORD thread) { return kUsLayout; }

int WINAPI GetKeyboardLayoutList(int count, HKL* list) {
  // The count returned is 1 even when nothing is stored, so a caller can ask for the size first.
  if (count > 0 && list) list[0] = kUsLayout;
  return 1;
}

BOOL WINAPI GetKeyboardLayoutNameA(LPSTR name) {
  if (!name) return FALSE;
  lstrcpynA(name, "00000409", KL_NAMELENGTH);
  return TRUE;
}

// Switches nothing and reports the one layout as the previous one.
HKL WINAPI ActivateKeyboardLayout(HKL layout, UINT flags) { return kUsLayout; }

// Looks for a name in three steps: the fixed names, then the function keys, then the character the
// key types. The result is cut to fit `size`; a scan code with no key leaves an empty string and
// returns 0.
int WINAPI GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  UINT vk = KeyOfScanCode((lParam >> 16) & 0xFF, (lParam >> 24) & 1);
  static const struct {
    UINT vk;
    const char* name;
  } kNames[] = {{VK_ESCAPE, "Esc"},   {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},       {VK_RETURN, "Enter"},
                {VK_LCONTROL, "Ctrl"}, {VK_RCONTROL, "Right Ctrl"}, {VK_LSHIFT, "Shift"}, {VK_RSHIFT, "Right Shift"},
                {VK_LMENU, "Alt"},    {VK_RMENU, "Right Alt"}, {VK_SPACE, "Space"},   {VK_CAPITAL, "Caps Lock"},
                {VK_UP, "Up"},        {VK_DOWN, "Down"},       {VK_LEFT, "Left"},     {VK_RIGHT, "Right"},
                {VK_HOME, "Home"},    {VK_END, "End"},         {VK_PRIOR, "Page Up"}, {VK_NEXT, "Page Down"},
                {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"},  {VK_NUMLOCK, "Num Lock"}, {VK_PAUSE, "Pause"}};
  std::string name;
  for (auto& n : kNames)
    if (n.vk == vk) name = n.name;
  // Counts from VK_F1, so VK_F13 becomes "F13".
  if (name.empty() && vk >= VK_F1 && vk <= VK_F24) name = "F" + std::to_string(vk - VK_F1 + 1);
  if (name.empty() && vk) {
    BYTE state[256] = {};
    char c = CharacterOfKey(vk, state);
    // Control characters and the space are no use as a name. Letters are shown as capitals, since
    // the empty state yields lower case.
    if (c > ' ') name = std::string(1, (char)toupper((unsigned char)c));
  }
  lstrcpynA(buffer, name.c_str(), size);
  return lstrlenA(buffer);
}

}  // extern "C"
