// The W forms of the dialog calls. Dialogs are made from the program's
// templates as the A calls make them; the W calls convert the names and
// texts, and the text messages reach the controls through the W message
// calls, translated for them.
#include "win32/kernel/codepage.h"
#include "win32/user/window.h"

namespace {

// A template name: a number passes as it is.
struct TemplateName {
  explicit TemplateName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) number = (LPCSTR)name;
    else text = winlin::WideToUtf8(name);
  }
  LPCSTR get() const { return number ? number : text.c_str(); }
  LPCSTR number = nullptr;
  std::string text;
};

}  // namespace

extern "C" {

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(instance, TemplateName(name).get(), parent, proc, param);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateDialogParamA(instance, TemplateName(name).get(), parent, proc, param);
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextW(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextW(control, buffer, size);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

}  // extern "C"
