// The process entry of a Win32 program on the layer: hands the command line
// after the program's name to WinMain, as the platform's start-up code does.
#include <windows.h>

#include "win32/kernel/process.h"

// The program has one of the two: WinMain, or wWinMain in a Unicode build.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) __attribute__((weak));
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand)
    __attribute__((weak));

int main(int argc, char** argv) {
  winlin::SetCommandLine(argc, argv);
  char* line = GetCommandLineA();
  // Skip the program's own name (quoted or not) and the blanks after it.
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  if (!WinMain && wWinMain) {
    WCHAR wide[32768];
    if (!MultiByteToWideChar(CP_ACP, 0, line, -1, wide, 32768)) wide[0] = 0;
    return wWinMain(GetModuleHandleA(nullptr), nullptr, wide, 10 /* SW_SHOWDEFAULT */);
  }
  return WinMain(GetModuleHandleA(nullptr), nullptr, line, 10 /* SW_SHOWDEFAULT */);
}
