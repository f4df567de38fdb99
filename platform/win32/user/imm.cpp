// The input method manager: one input context for each window, holding
// where the program wants the composition and candidate windows (given to
// the desktop's input method by the backend) and the text of the last
// composition, which ImmGetCompositionString reads while the program
// handles its WM_IME_COMPOSITION.
#include <imm.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win32/kernel/codepage.h"
#include "win32/user/backend.h"
#include "win32/user/ime.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

struct InputContext {
  COMPOSITIONFORM composition = {};
  CANDIDATEFORM candidate[4] = {};
  bool open = true;
  std::u32string result;  // the last composition's text
};

std::mutex contextMutex;
// Contexts by handle; a window's default context has the window's handle.
std::map<HIMC, InputContext>& Contexts() {
  static auto* contexts = new std::map<HIMC, InputContext>;
  return *contexts;
}
std::map<HWND, HIMC>& Associations() {
  static auto* associations = new std::map<HWND, HIMC>;
  return *associations;
}

HIMC ContextOfWindow(HWND hwnd) {
  auto it = Associations().find(hwnd);
  if (it != Associations().end()) return it->second;
  // The default context of a window: made on first use.
  HIMC himc = (HIMC)hwnd;
  Contexts().try_emplace(himc);
  return himc;
}

InputContext* Find(HIMC himc) {
  auto it = Contexts().find(himc);
  return it == Contexts().end() ? nullptr : &it->second;
}

// The client point the program asked for, for the backend.
void TellBackend(HWND hwnd, const InputContext& c) {
  POINT at = c.composition.ptCurrentPos;
  if (c.composition.dwStyle == CFS_DEFAULT && c.candidate[0].dwStyle) at = c.candidate[0].ptCurrentPos;
  CurrentBackend().ImeSpotChanged(hwnd, at);
}

HWND WindowOf(HIMC himc) {
  for (auto& [hwnd, h] : Associations())
    if (h == himc) return hwnd;
  return IsWindow((HWND)himc) ? (HWND)himc : nullptr;
}

}  // namespace

void SetCompositionResult(HWND hwnd, const std::u32string& text) {
  std::lock_guard<std::mutex> lock(contextMutex);
  if (InputContext* c = Find(ContextOfWindow(hwnd))) c->result = text;
}

std::u32string CompositionResult(HWND hwnd) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(ContextOfWindow(hwnd));
  return c ? c->result : std::u32string();
}

void ForgetInputContext(HWND hwnd) {
  std::lock_guard<std::mutex> lock(contextMutex);
  Contexts().erase((HIMC)hwnd);
  Associations().erase(hwnd);
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

HIMC WINAPI ImmGetContext(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> lock(contextMutex);
  return ContextOfWindow(hwnd);
}

BOOL WINAPI ImmReleaseContext(HWND hwnd, HIMC himc) { return IsWindow(hwnd) && himc; }

HIMC WINAPI ImmCreateContext(void) {
  std::lock_guard<std::mutex> lock(contextMutex);
  static uintptr_t next = 0x7E000000;
  HIMC himc = (HIMC)next++;
  Contexts().try_emplace(himc);
  return himc;
}

BOOL WINAPI ImmDestroyContext(HIMC himc) {
  std::lock_guard<std::mutex> lock(contextMutex);
  return Contexts().erase(himc) != 0;
}

HIMC WINAPI ImmAssociateContext(HWND hwnd, HIMC himc) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> lock(contextMutex);
  HIMC old = ContextOfWindow(hwnd);
  Associations()[hwnd] = himc;
  return old;
}

BOOL WINAPI ImmAssociateContextEx(HWND hwnd, HIMC himc, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> lock(contextMutex);
  if (flags & IACE_DEFAULT) Associations().erase(hwnd);
  else Associations()[hwnd] = himc;
  return TRUE;
}

BOOL WINAPI ImmSetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form) {
  if (!form) return FALSE;
  HWND hwnd;
  InputContext copy;
  {
    std::lock_guard<std::mutex> lock(contextMutex);
    InputContext* c = Find(himc);
    if (!c) return FALSE;
    c->composition = *form;
    copy = *c;
    hwnd = WindowOf(himc);
  }
  if (hwnd) TellBackend(hwnd, copy);
  return TRUE;
}

BOOL WINAPI ImmGetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(himc);
  if (!c || !form) return FALSE;
  *form = c->composition;
  return TRUE;
}

BOOL WINAPI ImmSetCandidateWindow(HIMC himc, LPCANDIDATEFORM form) {
  if (!form || form->dwIndex >= 4) return FALSE;
  HWND hwnd;
  InputContext copy;
  {
    std::lock_guard<std::mutex> lock(contextMutex);
    InputContext* c = Find(himc);
    if (!c) return FALSE;
    c->candidate[form->dwIndex] = *form;
    copy = *c;
    hwnd = WindowOf(himc);
  }
  if (hwnd) TellBackend(hwnd, copy);
  return TRUE;
}

BOOL WINAPI ImmGetCandidateWindow(HIMC himc, DWORD index, LPCANDIDATEFORM form) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(himc);
  if (!c || !form || index >= 4) return FALSE;
  *form = c->candidate[index];
  return TRUE;
}

}  // extern "C"

namespace {
// The text ImmGetCompositionString asks for, or the error it returns
// (only the composition's result is kept; the text being composed is the
// input method's own and reads as empty).
LONG CompositionText(HIMC himc, DWORD index, std::u32string* text) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(himc);
  if (!c) return IMM_ERROR_GENERAL;
  if (index != GCS_RESULTSTR && index != GCS_RESULTREADSTR && index != GCS_COMPSTR) return IMM_ERROR_NODATA;
  if (index != GCS_COMPSTR) *text = c->result;
  return 0;
}

// The bytes of a text into a caller's buffer; their count alone without one.
LONG CopyBytes(const void* bytes, size_t count, size_t unit, LPVOID buffer, DWORD size) {
  if (!buffer || size == 0) return (LONG)count;
  size_t fit = std::min<size_t>(count, size / unit * unit);
  memcpy(buffer, bytes, fit);
  return (LONG)fit;
}
}  // namespace

extern "C" {

// The text of the composition in bytes: WCHARs of the W form (a character
// each, as the layer's wide strings hold them), the code page's bytes of
// the A form.
LONG WINAPI ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buffer, DWORD size) {
  std::u32string text;
  if (LONG error = CompositionText(himc, index, &text)) return error;
  std::wstring wide(text.begin(), text.end());
  return CopyBytes(wide.data(), wide.size() * sizeof(WCHAR), sizeof(WCHAR), buffer, size);
}

LONG WINAPI ImmGetCompositionStringA(HIMC himc, DWORD index, LPVOID buffer, DWORD size) {
  std::u32string text;
  if (LONG error = CompositionText(himc, index, &text)) return error;
  std::wstring wide(text.begin(), text.end());
  std::string ansi = Utf8ToAnsi(WideToUtf8(wide.c_str()));
  return CopyBytes(ansi.data(), ansi.size(), 1, buffer, size);
}

BOOL WINAPI ImmGetOpenStatus(HIMC himc) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(himc);
  return c && c->open;
}

BOOL WINAPI ImmSetOpenStatus(HIMC himc, BOOL open) {
  std::lock_guard<std::mutex> lock(contextMutex);
  InputContext* c = Find(himc);
  if (!c) return FALSE;
  c->open = open != 0;
  return TRUE;
}

// The input method's own window is the desktop's: none of the program's.
HWND WINAPI ImmGetDefaultIMEWnd(HWND hwnd) { return nullptr; }

}  // extern "C"
