// The process entry of a Win32 program on the layer: hands the command line
// after the program's name to WinMain, as the platform's start-up code does.
// WinMain is referenced as any other function, so that the linker takes it
// from the program's own libraries; a Unicode program's wWinMain is reached
// through the layer's WinMain (wide_entry.cpp), which is linked only where
// the program has no WinMain of its own.
#include <windows.h>

#include "win32/kernel/process.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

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
  return WinMain(GetModuleHandleA(nullptr), nullptr, line, 10 /* SW_SHOWDEFAULT */);
}
