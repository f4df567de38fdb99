// The modules of the process: the program itself and the system libraries
// the layer stands in for.
#pragma once

#include <windows.h>

namespace winlin {

// The program's own module (GetModuleHandle(NULL), WinMain's instance).
HMODULE ProcessModule();
// Whether a handle is one of the system libraries LoadLibrary gives.
bool IsSystemModule(HMODULE module);

}  // namespace winlin
