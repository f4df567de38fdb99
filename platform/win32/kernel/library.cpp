// Modules: the system libraries the layer stands in for, by their
// platform names (d3d9.dll, d3dx9_43.dll, user32.dll, ...). LoadLibrary
// finds those (ignoring case, path and a missing ".dll") and no other;
// GetProcAddress gives the layer's function of that name when the module
// has it and the process has the layer's part that makes it, else NULL.
#include <windows.h>

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>

#include "win32/kernel/codepage.h"
#include "win32/kernel/exports.h"
#include "win32/kernel/library.h"

namespace winlin {

namespace {

struct Module {
  const char* name;
  ExportModule exports;
  bool loadedAtStart;  // in every process from its start (GetModuleHandle finds it)
  int references;
};

Module modules[] = {
    {"kernel32.dll", ExportModule::Kernel32, true, 0},   {"kernelbase.dll", ExportModule::Kernel32, true, 0},
    {"ntdll.dll", ExportModule::None, true, 0},          {"user32.dll", ExportModule::User32, true, 0},
    {"gdi32.dll", ExportModule::Gdi32, true, 0},         {"advapi32.dll", ExportModule::Advapi32, true, 0},
    {"winmm.dll", ExportModule::Winmm, false, 0},        {"comctl32.dll", ExportModule::Comctl32, false, 0},
    {"d3d9.dll", ExportModule::D3d9, false, 0},          {"xinput1_4.dll", ExportModule::Xinput, false, 0},
    {"xinput1_3.dll", ExportModule::Xinput, false, 0},   {"xinput1_2.dll", ExportModule::Xinput, false, 0},
    {"xinput1_1.dll", ExportModule::Xinput, false, 0},   {"xinput9_1_0.dll", ExportModule::Xinput, false, 0},
    {"dwmapi.dll", ExportModule::Dwmapi, false, 0},          {"imm32.dll", ExportModule::Imm32, true, 0},
};
// d3dx9_24.dll to d3dx9_43.dll: the D3DX versions of the SDKs.
constexpr int kFirstD3dx = 24, kLastD3dx = 43;
Module d3dxModules[kLastD3dx - kFirstD3dx + 1];
std::string d3dxNames[kLastD3dx - kFirstD3dx + 1];
std::mutex mutex;

// Functions some programs take by ordinal, at the ordinals the system's
// libraries keep for them across versions: comctl32's InitCommonControls
// (17), and XInput's state call with the guide button (100, exported by
// number only; its record begins as XINPUT_STATE does, and with no pads
// it answers as XInputGetState).
struct Ordinal {
  ExportModule module;
  WORD ordinal;
  const char* name;
};
constexpr Ordinal kOrdinals[] = {
    {ExportModule::Comctl32, 17, "InitCommonControls"},
    {ExportModule::Xinput, 100, "XInputGetState"},
};

void* FindOrdinal(ExportModule module, WORD ordinal) {
  for (const Ordinal& o : kOrdinals)
    if (o.module == module && o.ordinal == ordinal) return FindExport(module, o.name);
  return nullptr;
}

// The process itself (GetModuleHandle(NULL), the instance of WinMain).
int processModule;

void InitD3dx() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int v = kFirstD3dx; v <= kLastD3dx; ++v) {
      d3dxNames[v - kFirstD3dx] = "d3dx9_" + std::to_string(v) + ".dll";
      d3dxModules[v - kFirstD3dx] = {d3dxNames[v - kFirstD3dx].c_str(), ExportModule::D3dx9, false, 0};
    }
  });
}

// The module of a name: its file name part, ".dll" added when it has no
// extension.
Module* FindModule(const char* name) {
  if (!name) return nullptr;
  InitD3dx();
  std::string n = name;
  size_t slash = n.find_last_of("\\/");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  while (!n.empty() && n.back() == '.') n.pop_back();  // "name." means no extension
  if (n.find('.') == std::string::npos) n += ".dll";
  for (Module& m : modules)
    if (strcasecmp(m.name, n.c_str()) == 0) return &m;
  for (Module& m : d3dxModules)
    if (strcasecmp(m.name, n.c_str()) == 0) return &m;
  return nullptr;
}

Module* ModuleOf(HMODULE h) {
  InitD3dx();
  for (Module& m : modules)
    if ((HMODULE)&m == h) return &m;
  for (Module& m : d3dxModules)
    if ((HMODULE)&m == h) return &m;
  return nullptr;
}
}  // namespace

HMODULE ProcessModule() { return (HMODULE)&processModule; }

bool IsSystemModule(HMODULE module) {
  std::lock_guard<std::mutex> lock(mutex);
  return ModuleOf(module) != nullptr;
}

}  // namespace winlin

using namespace winlin;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  std::lock_guard<std::mutex> lock(mutex);
  Module* m = FindModule(name);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++m->references;
  return (HMODULE)m;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryA(WideToUtf8(name).c_str());
}

HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) { return LoadLibraryA(name); }
HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) { return LoadLibraryW(name); }

BOOL WINAPI FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(mutex);
  Module* m = ModuleOf(module);
  if (!m) {
    if (module == ProcessModule()) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m->references > 0) --m->references;
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return ProcessModule();
  std::lock_guard<std::mutex> lock(mutex);
  Module* m = FindModule(name);
  if (!m || (!m->loadedAtStart && m->references == 0)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return (HMODULE)m;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  if (!name) return ProcessModule();
  return GetModuleHandleA(WideToUtf8(name).c_str());
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? ProcessModule() : GetModuleHandleA(name);
  return *module != nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  Module* m = ModuleOf(module);
  if (!m && module != ProcessModule()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The program itself exports nothing.
  if (!m) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* f = IS_INTRESOURCE(name) ? FindOrdinal(m->exports, LOWORD((ULONG_PTR)name)) : FindExport(m->exports, name);
  if (!f) SetLastError(ERROR_PROC_NOT_FOUND);
  return (FARPROC)f;
}

}  // extern "C"
