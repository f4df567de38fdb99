// A Win32 program of one's own, built against the layer with pkg-config:
//   g++ -std=c++20 hello.cpp $(pkg-config --cflags --libs winlin) -o hello
// (PKG_CONFIG_PATH=<build>/pkgconfig from a build tree, or the installed
// prefix's lib/pkgconfig after `cmake --install`).
#include <windows.h>

#include <stdio.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  char text[128];
  wsprintfA(text, "hello from WinMain: \"%s\", counter at %lu Hz", commandLine, (DWORD)frequency.QuadPart);
  puts(text);
  return instance != NULL ? 0 : 1;
}
