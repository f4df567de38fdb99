// Message boxes: modal, answered by the backend (a native box on a desktop,
// the test driver's script on the headless backend).
#include "win32/kernel/log.h"
#include "win32/user/backend.h"
#include "win32/user/queue.h"
#include "win32/user/window.h"

using namespace winlin;
using namespace winlin::user;

extern "C" {

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  WINLIN_TRACE("user", "MessageBox(\"%s\", \"%s\", 0x%x)", c.c_str(), t.c_str(), type);
  HWND top = owner ? TopLevelOf(owner) : nullptr;
  bool disabled = top && IsWindowEnabled(top);
  if (disabled) EnableWindow(top, FALSE);
  auto q = CurrentQueue();
  ++q->modalDepth;
  int answer = CurrentBackend().MessageBox(top, t, c, type);
  --q->modalDepth;
  if (disabled && IsWindow(top)) {
    EnableWindow(top, TRUE);
    SetActiveWindow(top);
  }
  return answer;
}

BOOL WINAPI MessageBeep(UINT type) { return TRUE; }

}  // extern "C"
