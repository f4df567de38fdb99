// The functions of each system library the layer stands in for, by name.
#pragma once

namespace winlin {

enum class ExportModule { None, Kernel32, User32, Gdi32, Advapi32, Winmm, Comctl32, D3d9, D3dx9, Xinput, Dwmapi, Imm32 };

// The layer's function of that name in the module, or null when the module
// has none of that name or the process lacks the part of the layer that
// makes it.
void* FindExport(ExportModule module, const char* name);

}  // namespace winlin
