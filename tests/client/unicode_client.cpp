// A small program of the kind the layer runs, built outside the tree with
// the README's pkg-config recipe: a Unicode build (UNICODE, _UNICODE) with
// <windowsx.h> and <tchar.h>, a W window that takes a typed character and
// a click, the system libraries loaded by name (Direct3D 9, XInput, a
// function the layer lacks) and the clipboard. It prints what it found on
// one line.
#define UNICODE
#define _UNICODE
#include <windows.h>
#include <windowsx.h>
#include <tchar.h>
#include <d3d9.h>
#include <dwmapi.h>
#include <xinput.h>

#include <cstdio>
#include <cstring>

#include "winlin/testing.h"

static WCHAR typed = 0;
static int clickX = -1, clickY = -1;

static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CHAR: typed = (WCHAR)wParam; return 0;
    case WM_LBUTTONDOWN:
      clickX = GET_X_LPARAM(lParam);
      clickY = GET_Y_LPARAM(lParam);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

typedef IDirect3D9*(WINAPI* CreateFn)(UINT);
typedef DWORD(WINAPI* XInputGetStateFn)(DWORD, XINPUT_STATE*);

int WINAPI _tWinMain(HINSTANCE instance, HINSTANCE, LPTSTR, int) {
  WNDCLASSEX wc = {sizeof wc, CS_DBLCLKS, Proc, 0, 0, instance, nullptr, LoadCursor(nullptr, IDC_ARROW),
                   nullptr, nullptr, _T("UnicodeClient"), nullptr};
  if (!RegisterClassEx(&wc)) return 1;
  HWND hwnd = CreateWindow(wc.lpszClassName, _T("Caf\u00E9"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                           nullptr, nullptr, instance, nullptr);
  if (!hwnd || !IsWindowUnicode(hwnd)) return 2;
  TCHAR title[32];
  GetWindowText(hwnd, title, 32);

  // The user types an "é" and clicks.
  winlin::testing::KeyWithCode('E', true, 0x12, false, U'\u00E9');
  winlin::testing::KeyWithCode('E', false, 0x12, false);
  winlin::testing::Click(hwnd, 12, 34);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }

  HMODULE d3d9 = LoadLibrary(_T("d3d9.dll"));
  CreateFn create = d3d9 ? (CreateFn)GetProcAddress(d3d9, "Direct3DCreate9") : nullptr;
  IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
  UINT adapters = d3d ? d3d->GetAdapterCount() : 0;
  if (d3d) d3d->Release();
  HMODULE xinput = LoadLibrary(_T("xinput1_4.dll"));
  XInputGetStateFn getState = xinput ? (XInputGetStateFn)GetProcAddress(xinput, "XInputGetState") : nullptr;
  XINPUT_STATE state;
  DWORD pad = getState ? getState(0, &state) : 0;
  FARPROC missing = GetProcAddress(GetModuleHandle(_T("kernel32.dll")), "GetProductInfo");
  BOOL composed = FALSE;
  DwmIsCompositionEnabled(&composed);

  // Text copied in the wide form and pasted in the ANSI one.
  const WCHAR copied[] = L"copied text";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof copied);
  memcpy(GlobalLock(block), copied, sizeof copied);
  GlobalUnlock(block);
  char pasted[32] = "";
  if (OpenClipboard(hwnd)) {
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
  }
  if (IsClipboardFormatAvailable(CF_TEXT) && OpenClipboard(hwnd)) {
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      lstrcpynA(pasted, (const char*)GlobalLock(h), sizeof pasted);
      GlobalUnlock(h);
    }
    CloseClipboard();
  }

  char narrow[64];
  WideCharToMultiByte(CP_UTF8, 0, title, -1, narrow, sizeof narrow, nullptr, nullptr);
  printf("title \"%s\", typed U+%04X, click %d,%d, %u adapter(s), pad %s, GetProductInfo %s, composition %s, "
         "pasted \"%s\"\n",
         narrow, (unsigned)typed, clickX, clickY, adapters,
         pad == ERROR_DEVICE_NOT_CONNECTED ? "not connected" : "?", missing ? "found" : "missing",
         composed ? "on" : "off", pasted);
  DestroyWindow(hwnd);
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  FreeLibrary(d3d9);
  FreeLibrary(xinput);
  return (int)msg.wParam;
}
