// D3DXCreateEffect and its file and resource forms: a source is compiled
// into an effect description, a compiled effect (fx_2_0) read into one; the
// effect is built from the description.
#include <d3dx9.h>

#include <cstring>
#include <new>

#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/pool.h"
#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "d3dx9/fx/listing.h"
#include "win32/kernel/codepage.h"
#include "win32/kernel/files.h"
#include "win32/kernel/log.h"
#include "win32/resources/resources.h"

using namespace winlin;

namespace {

// Creates effects from memory, files and resources and turns an effect back into text. The
// exported functions reduce their input to a byte string with a name for messages and hand it to
// one CreateEffect, which reads a compiled effect or compiles source into an EffectDesc and then
// builds the Effect from it. The W forms convert names and call the A forms, and the forms without
// skipConstants pass null to the Ex forms. Messages travel back in an ID3DXBuffer that includes
// the terminating zero, so "abc" takes four bytes.
HRESULT TextBuffer(const std::string& text, ID3DXBuffer** out) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), out);
  if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), text.c_str(), text.size() + 1);
  return hr;
}

// `text` may be binary: it is a std::string only as a byte container, so zero bytes inside it are
// kept. `fileName` serves the messages and the compiler and need not name a real file. On failure
// *effect stays null, and on success the caller owns the new object.
HRESULT CreateEffect(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                     const D3DXMACRO* defines, ID3DXInclude* include, const char* skipConstants, DWORD flags,
                     ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  // Cleared before the first check, so the caller can test it for null whatever the outcome.
  if (errors) *errors = nullptr;
  if (!device || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  auto desc = std::make_shared<fx::EffectDesc>();
  std::string messages;
  // The content decides, not the file name or the entry point, so each creation function accepts
  // both source and compiled effects.
  if (fx::IsEffectBinary(text.data(), text.size())) {
    if (!fx::ReadEffectBinary(text.data(), text.size(), desc.get(), &messages)) {
      messages = fileName + ": the compiled effect is damaged: " + messages + "\n";
      // The return value is ignored: if the text cannot be allocated, the caller still gets the
      // real failure code.
      if (errors) TextBuffer(messages, errors);
      WINLIN_TRACE("effect", "D3DXCreateEffect(%s): %s", fileName.c_str(), messages.c_str());
      return D3DXERR_INVALIDDATA;
    }
  } else {
    fx::EffectSource source;
    source.text = text;
    source.fileName = fileName;
    source.defines = fx::MacroPairs(defines);
    source.include = include;
    source.flags = flags;
    source.skipConstants = fx::SplitNames(skipConstants);
    // `messages` can be filled even when this succeeds, and those warnings are kept for the steps
    // below.
    if (!fx::CompileEffect(source, desc.get(), &messages)) {
      if (errors) TextBuffer(messages, errors);
      WINLIN_TRACE("effect", "D3DXCreateEffect(%s) failed:\n%s", fileName.c_str(), messages.c_str());
      return D3DXERR_INVALIDDATA;
    }
  }
  // The cast to EffectPool does no check at run time, so a pool that is not null has to be this
  // library's own EffectPool.
  auto* object = new (std::nothrow) fx::Effect(device, static_cast<fx::EffectPool*>(pool));
  if (!object) return E_OUTOFMEMORY;
  // Has to come before Build. A compiled effect never passes through CompileEffect, so for that
  // path this is the only place where the names are handed over.
  object->SetSkipConstants(fx::SplitNames(skipConstants));
  std::string error;
  // The effect shares ownership of the description, which therefore outlives this function.
  if (!object->Build(desc, &error)) {
    std::string line = fileName + ": error X4600: " + error + "\n";
    // Compiler warnings come first and the build error after them, so the caller sees both; the
    // trace holds just the error.
    if (errors) TextBuffer(messages + line, errors);
    WINLIN_TRACE("effect", "D3DXCreateEffect(%s) failed:\n%s", fileName.c_str(), line.c_str());
    // Gives up the reference held here, through the same counting that a program would use.
    object->Release();
    return D3DXERR_INVALIDDATA;
  }
  // Without warnings *errors stays null, which programs commonly read as a compile with nothing to
  // report.
  if (errors && !messages.empty()) TextBuffer(messages, errors);  // warnings
  *effect = object;
  return D3D_OK;
}

// False for a null name or an unreadable file, and `text` is then left as it was. Bytes are copied
// unchanged, since the file may hold a compiled effect.
bool ReadFile(LPCSTR name, std::string* text) {
  std::vector<uint8_t> bytes;
  if (!name || !winlin::ReadWholeFile(name, &bytes)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

extern "C" {

HRESULT WINAPI D3DXCreateEffectEx(IDirect3DDevice9* device, LPCVOID data, UINT length, const D3DXMACRO* defines,
                                  LPD3DXINCLUDE include, LPCSTR skipConstants, DWORD flags, LPD3DXEFFECTPOOL pool,
                                  LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  if (!data) return D3DERR_INVALIDCALL;
  // The length alone sets the end, so the data needs no terminating zero. "memory" stands where
  // messages would show a file name.
  return CreateEffect(device, std::string(static_cast<const char*>(data), length), "memory", defines, include,
                      skipConstants, flags, pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT length, const D3DXMACRO* defines,
                                LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect,
                                LPD3DXBUFFER* errors) {
  return D3DXCreateEffectEx(device, data, length, defines, include, nullptr, flags, pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffectFromFileExA(IDirect3DDevice9* device, LPCSTR file, const D3DXMACRO* defines,
                                           LPD3DXINCLUDE include, LPCSTR skipConstants, DWORD flags, LPD3DXEFFECTPOOL pool,
                                           LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  // Both outputs are cleared before the arguments are checked, so a failed call leaves no stale
  // pointer, even when the file is missing and CreateEffect never runs.
  if (effect) *effect = nullptr;
  if (!device || !file || !effect) return D3DERR_INVALIDCALL;
  std::string text;
  // A missing file gives no error text, only the failure; the debugger
  // output names the file.
  if (!ReadFile(file, &text)) {
    OutputDebugStringA((std::string("D3DX: ") + file + ": cannot open the file\n").c_str());
    return D3DXERR_INVALIDDATA;
  }
  // The path goes along as the name, so messages begin with the file as the program spelled it.
  return CreateEffect(device, text, file, defines, include, skipConstants, flags, pool, effect, errors);
}

// The program's own resources: an RCDATA resource of its resource script.
HRESULT WINAPI D3DXCreateEffectFromResourceExA(IDirect3DDevice9* device, HMODULE module, LPCSTR resource,
                                               const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR skipConstants,
                                               DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect,
                                               LPD3DXBUFFER* errors) {
  if (errors) *errors = nullptr;
  if (effect) *effect = nullptr;
  if (!device || !resource || !effect) return D3DERR_INVALIDCALL;
  // Null when no such resource is found; that is reported as invalid data, with no error text.
  const std::vector<uint8_t>* bytes = winlin::resources::FindRcData(resource);
  if (!bytes) return D3DXERR_INVALIDDATA;
  // The resource bytes are copied, so neither compiling nor building touches the resource itself.
  return CreateEffect(device, std::string(bytes->begin(), bytes->end()), "resource", defines, include, skipConstants,
                      flags, pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffectFromResourceA(IDirect3DDevice9* device, HMODULE module, LPCSTR resource,
                                             const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                             LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  return D3DXCreateEffectFromResourceExA(device, module, resource, defines, include, nullptr, flags, pool, effect,
                                         errors);
}

HRESULT WINAPI D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR file, const D3DXMACRO* defines,
                                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  return D3DXCreateEffectFromFileExA(device, file, defines, include, nullptr, flags, pool, effect, errors);
}

// The effect as text, as fxc lists it; with `colorCode` as an HTML page.
HRESULT WINAPI D3DXDisassembleEffect(ID3DXEffect* effect, BOOL colorCode, LPD3DXBUFFER* disassembly) {
  if (disassembly) *disassembly = nullptr;
  // A null pointer or an ID3DXEffect of another class gives null here, and the check below rejects
  // it.
  auto* ours = dynamic_cast<winlin::fx::Effect*>(effect);
  // The listing is made from the description, which is null until Build has run.
  if (!ours || !disassembly || !ours->Description()) return D3DERR_INVALIDCALL;
  std::string text = winlin::fx::EffectListing(*ours->Description());
  if (colorCode) {
    std::string html = "<html><body><pre>";
    // Escapes the characters that HTML would take as markup. Going through the source text one
    // character at a time means an ampersand written by one replacement is not escaped again.
    for (char c : text) html += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    text = html + "</pre></body></html>\n";
  }
  return TextBuffer(text, disassembly);
}

// The W forms: file names in UTF-8 as the layer keeps them, resource
// names converted unless they are MAKEINTRESOURCE numbers.
HRESULT WINAPI D3DXCreateEffectFromFileExW(IDirect3DDevice9* device, LPCWSTR file, const D3DXMACRO* defines,
                                           LPD3DXINCLUDE include, LPCSTR skipConstants, DWORD flags, LPD3DXEFFECTPOOL pool,
                                           LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  // Checked here because the name is converted before the A form could test it for null.
  if (!file) {
    if (errors) *errors = nullptr;
    if (effect) *effect = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // The converted string is a temporary that lives until the end of this full expression, which
  // covers the whole call.
  return D3DXCreateEffectFromFileExA(device, winlin::WideToUtf8(file).c_str(), defines, include, skipConstants, flags,
                                     pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffectFromFileW(IDirect3DDevice9* device, LPCWSTR file, const D3DXMACRO* defines,
                                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  return D3DXCreateEffectFromFileExW(device, file, defines, include, nullptr, flags, pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffectFromResourceExW(IDirect3DDevice9* device, HMODULE module, LPCWSTR resource,
                                               const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR skipConstants,
                                               DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect,
                                               LPD3DXBUFFER* errors) {
  // A named local rather than a temporary, because `narrow` may point into it until the call
  // returns.
  std::string name = resource && !IS_INTRESOURCE(resource) ? winlin::WideToUtf8(resource) : std::string();
  // A numeric resource is a small integer in a pointer's place and must never be read as text:
  // MAKEINTRESOURCE(101) goes on as the pointer value 101. Null stays null, so the A form rejects
  // it.
  LPCSTR narrow = !resource ? nullptr : IS_INTRESOURCE(resource) ? reinterpret_cast<LPCSTR>(resource) : name.c_str();
  return D3DXCreateEffectFromResourceExA(device, module, narrow, defines, include, skipConstants, flags, pool, effect,
                                         errors);
}

HRESULT WINAPI D3DXCreateEffectFromResourceW(IDirect3DDevice9* device, HMODULE module, LPCWSTR resource,
                                             const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                             LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  return D3DXCreateEffectFromResourceExW(device, module, resource, defines, include, nullptr, flags, pool, effect,
                                         errors);
}

}  // extern "C"
