// Text from an input method: the keys it takes for its composition and the
// text it commits, as WM_IME_CHAR, and the default handling of WM_IME_CHAR
// and WM_UNICHAR that turns them into WM_CHAR.
#include "win32/user/ime.h"

#include <imm.h>

#include "win32/user/input.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

HWND InputTarget() {
  HWND target = FocusWindow();
  return target ? target : ActiveWindow();
}

MSG InputMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m = {target, message, wParam, lParam, InputTime(), {0, 0}};
  GetCursorPos(&m.pt);
  return m;
}

// Sends each code unit of a character to the window as WM_CHAR.
void SendCharacterUnits(HWND hwnd, const std::vector<WPARAM>& units, LPARAM lParam) {
  for (WPARAM unit : units) CallProc(hwnd, WM_CHAR, unit, lParam);
}

}  // namespace

void ImeKeyEvent(const KeyStroke& key) {
  HWND target = InputTarget();
  if (!target) return;
  bool extended = key.extended;
  UINT scan = key.scanCode ? key.scanCode : ScanCodeOfKey(key.virtualKey & 0xFF, &extended);
  LPARAM lp = 1 | (LPARAM)((scan & 0xFF) << 16);
  if (extended) lp |= 1 << 24;
  PostInput(InputMessage(target, WM_KEYDOWN, VK_PROCESSKEY, lp));
}

void CommitText(const std::u32string& text) {
  HWND target = InputTarget();
  if (!target || text.empty()) return;
  // A composition's end as the platform's input method gives it: the text
  // in the window's input context, read by ImmGetCompositionString while
  // WM_IME_COMPOSITION is handled, which by default makes its WM_IME_CHAR.
  SetCompositionResult(target, text);
  WPARAM last = CharacterUnits(target, text.back()).front();
  PostInput(InputMessage(target, WM_IME_STARTCOMPOSITION, 0, 0));
  PostInput(InputMessage(target, WM_IME_COMPOSITION, last, GCS_RESULTSTR | GCS_RESULTREADSTR));
  PostInput(InputMessage(target, WM_IME_ENDCOMPOSITION, 0, 0));
}

namespace {

void PostImeCharacters(HWND target, const std::u32string& text) {
  bool unicode = IsWindowUnicode(target);
  for (char32_t c : text) {
    std::vector<WPARAM> units = CharacterUnits(target, c);
    if (unicode) {
      for (WPARAM unit : units) PostInput(InputMessage(target, WM_IME_CHAR, unit, 1));
      continue;
    }
    // A double-byte character has its lead byte in the high byte; longer
    // sequences (UTF-8) go on in the same way.
    WPARAM packed = 0;
    for (WPARAM byte : units) packed = packed << 8 | byte;
    PostInput(InputMessage(target, WM_IME_CHAR, packed, 1));
  }
}

}  // namespace

bool DefaultTextMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION: *result = 0; return true;
    case WM_IME_COMPOSITION:
      *result = 0;
      if (lParam & GCS_RESULTSTR) PostImeCharacters(hwnd, CompositionResult(hwnd));
      return true;
    case WM_UNICHAR:
      // UNICODE_NOCHAR asks whether the window takes WM_UNICHAR: the
      // default handling does not; a character becomes WM_CHAR in the
      // window's encoding.
      *result = FALSE;
      if (wParam != UNICODE_NOCHAR && wParam <= 0x10FFFF)
        SendCharacterUnits(hwnd, CharacterUnits(hwnd, (char32_t)wParam), lParam);
      return true;
    case WM_IME_CHAR: {
      *result = 0;
      if (IsWindowUnicode(hwnd)) {
        CallProc(hwnd, WM_CHAR, wParam, lParam);
        return true;
      }
      std::vector<WPARAM> bytes;
      for (WPARAM rest = wParam; rest; rest >>= 8) bytes.insert(bytes.begin(), rest & 0xFF);
      SendCharacterUnits(hwnd, bytes, lParam);
      return true;
    }
    default: return false;
  }
}

}  // namespace winlin::user
