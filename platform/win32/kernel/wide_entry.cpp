// WinMain for programs that have only wWinMain (Unicode builds). This unit
// holds nothing else, so that the linker takes it from the layer's archive
// only when the program defines no WinMain; a program's own WinMain always
// wins (in the shared library, the executable's definition comes first).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand)
    __attribute__((weak));

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  if (!wWinMain) return 1;  // neither entry: nothing to run
  static WCHAR wide[32768];
  if (!MultiByteToWideChar(CP_ACP, 0, commandLine, -1, wide, 32768)) wide[0] = 0;
  return wWinMain(instance, previous, wide, showCommand);
}
