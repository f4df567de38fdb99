// D3DXCreateEffect and its file forms.
#include <d3dx9.h>

#include <cstring>
#include <new>

#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/pool.h"
#include "win32/kernel/files.h"
#include "win32/kernel/log.h"

using namespace winlin;

namespace {

HRESULT CreateEffect(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                     const D3DXMACRO* defines, ID3DXInclude* include, const char* skipConstants, DWORD flags,
                     ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!device || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  hlsl::SourceRequest request;
  request.text = text;
  request.fileName = fileName;
  request.defines = hlsl::MacroList(defines);
  request.include = include;
  request.flags = flags;
  if (text.size() >= 4) {
    DWORD tag;
    std::memcpy(&tag, text.data(), 4);
    if (tag == 0xFEFF0901 || tag == 0xFEFF0902) {
      hlsl::Diagnostics d;
      d.ErrorNoLoc(3000, fileName + ": compiled effect binaries are not supported; give the effect's source");
      if (errors) hlsl::TextBuffer(d.Text(), errors);
      return D3DXERR_INVALIDDATA;
    }
  }
  auto source = std::make_shared<hlsl::ParsedSource>();
  hlsl::ParseSource(request, source.get());
  if (!source->ok) {
    if (errors) hlsl::TextBuffer(source->diags.Text(), errors);
    return D3DXERR_INVALIDDATA;
  }
  auto* object = new (std::nothrow) fx::Effect(device, static_cast<fx::EffectPool*>(pool));
  if (!object) return E_OUTOFMEMORY;
  object->SetSkipConstants(skipConstants);
  if (!object->Build(source, request)) {
    if (errors) hlsl::TextBuffer(source->diags.Text(), errors);
    WINLIN_TRACE("effect", "D3DXCreateEffect(%s) failed:\n%s", fileName.c_str(), source->diags.Text().c_str());
    object->Release();
    return D3DXERR_INVALIDDATA;
  }
  if (errors && !source->diags.Lines().empty()) hlsl::TextBuffer(source->diags.Text(), errors);  // warnings
  *effect = object;
  return D3D_OK;
}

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
  if (effect) *effect = nullptr;
  if (!device || !file || !effect) return D3DERR_INVALIDCALL;
  std::string text;
  // A missing file gives no error text, only the failure; the debugger
  // output names the file.
  if (!ReadFile(file, &text)) {
    OutputDebugStringA((std::string("D3DX: ") + file + ": cannot open the file\n").c_str());
    return D3DXERR_INVALIDDATA;
  }
  return CreateEffect(device, text, file, defines, include, skipConstants, flags, pool, effect, errors);
}

HRESULT WINAPI D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR file, const D3DXMACRO* defines,
                                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
  return D3DXCreateEffectFromFileExA(device, file, defines, include, nullptr, flags, pool, effect, errors);
}

}  // extern "C"
