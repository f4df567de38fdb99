// Input methods: the text of a window's composition, and the default
// handling (DefWindowProc) of their messages and of WM_UNICHAR.
#pragma once

#include <windows.h>

#include <string>

namespace winlin::user {

// The text of a window's last composition, in its input context
// (ImmGetCompositionString), and the context forgotten with the window.
void SetCompositionResult(HWND hwnd, const std::u32string& text);
std::u32string CompositionResult(HWND hwnd);
void ForgetInputContext(HWND hwnd);

// WM_UNICHAR and WM_IME_CHAR as DefWindowProc handles them: true with the
// result when `message` is one of them.
bool DefaultTextMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace winlin::user
