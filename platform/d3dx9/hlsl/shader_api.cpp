// The D3DX shader entry points: compile, preprocess, assemble, disassemble,
// and the readers of compiled bytecode.
#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>

#include "d3dbc/assembler.h"
#include "d3d9/shader/shader.h"
#include "d3dbc/tokens.h"
#include "d3dbc/writer.h"
#include "d3dx9/hlsl/compiler.h"
#include "d3dx9/hlsl/constant_table.h"
#include "win32/kernel/files.h"

using namespace winlin::hlsl;

namespace {

// Clears an optional out pointer before any work, so that a caller who releases whatever it got
// back after a failure finds null there.
void SetOut(ID3DXBuffer** out) {
  if (out) *out = nullptr;
}

// Serves both failure stages of Compile, parsing and code generation. The buffer is made just when
// the caller asked for it and there is text, so a failing call can still leave *errors null.
HRESULT ReportErrors(const Diagnostics& diags, ID3DXBuffer** errors) {
  if (errors && !diags.Lines().empty()) TextBuffer(diags.Text(), errors);
  return D3DXERR_INVALIDDATA;
}

// Shared by the memory and file entry points. The outputs are cleared first, then the stages run
// in order: parse, find the entry function, generate tokens, build the constant table from those
// tokens. Each stage needs the result of the one before, and the first failure ends the call.
HRESULT Compile(const std::string& text, const std::string& fileName, const D3DXMACRO* defines, ID3DXInclude* include,
                LPCSTR function, LPCSTR profile, DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                ID3DXConstantTable** table) {
  SetOut(shader);
  SetOut(errors);
  if (table) *table = nullptr;
  if (!function || !profile) return D3DERR_INVALIDCALL;
  SourceRequest request;
  request.text = text;
  request.fileName = fileName;
  request.defines = MacroList(defines);
  request.include = include;
  request.flags = flags;
  ParsedSource source;
  ParseSource(request, &source);
  if (!source.ok) return ReportErrors(source.diags, errors);
  Function* entry = FindEntryPoint(source.module, function);
  if (!entry) {
    // The parse went well here, so the message is added to the diagnostics of the source. That way
    // it comes out together with the warnings already gathered there.
    source.diags.ErrorNoLoc(3501, std::string("'") + function + "': entrypoint not found");
    return ReportErrors(source.diags, errors);
  }
  std::vector<DWORD> tokens;
  if (!CompileFunction(source, entry, {}, profile, flags, entry->loc, &tokens)) return ReportErrors(source.diags, errors);
  // Success can fill *errors too, so a caller must judge by the HRESULT and not by whether this
  // buffer exists.
  if (errors && !source.diags.Lines().empty()) TextBuffer(source.diags.Text(), errors);  // warnings
  if (shader) {
    HRESULT hr = TokenBuffer(tokens, shader);
    if (FAILED(hr)) return hr;
  }
  if (table) {
    // The table is read back from the finished bytecode, not from the parsed source, so it
    // describes what the shader really contains.
    HRESULT hr = CreateConstantTable(tokens.data(), table);
    if (FAILED(hr)) {
      // The shader buffer was already handed out above. A failed call must not leave the caller
      // owning it, so it is released and the pointer cleared.
      if (shader && *shader) {
        (*shader)->Release();
        *shader = nullptr;
      }
      return hr;
    }
  }
  return D3D_OK;
}

// Copies the bytes as they are, with no newline or encoding conversion. A null name fails like an
// unreadable file, so after success callers may use `file` as a string.
bool ReadSourceFile(LPCSTR file, std::string* text) {
  std::vector<uint8_t> bytes;
  if (!file || !winlin::ReadWholeFile(file, &bytes)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// No source was parsed yet, so the message needs a Diagnostics of its own. A null name is printed
// as ''. The code differs from the D3DXERR_INVALIDDATA given for source that was read but has
// errors.
HRESULT MissingFile(LPCSTR file, ID3DXBuffer** errors) {
  Diagnostics d;
  d.ErrorNoLoc(1507, std::string("failed to open source file: '") + (file ? file : "") + "'");
  if (errors) TextBuffer(d.Text(), errors);
  return D3DERR_INVALIDCALL;
}

}  // namespace

extern "C" {

HRESULT WINAPI D3DXCompileShader(LPCSTR src, UINT len, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                 LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table) {
  // A null source returns before Compile, so on this path the caller's output pointers are left
  // untouched.
  if (!src) return D3DERR_INVALIDCALL;
  return Compile(std::string(src, len), "memory", defines, include, function, profile, flags, shader, errors, table);
}

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                          LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                          LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table) {
  // Compile clears these as well, but a file that can't be read returns before Compile is reached.
  SetOut(shader);
  SetOut(errors);
  if (table) *table = nullptr;
  std::string text;
  if (!ReadSourceFile(file, &text)) return MissingFile(file, errors);
  return Compile(text, file, defines, include, function, profile, flags, shader, errors, table);
}

// Runs the full ParseSource, as compiling does, and then uses just the token list that it keeps.
// Source that is not valid HLSL can therefore still be preprocessed.
HRESULT WINAPI D3DXPreprocessShader(LPCSTR src, UINT len, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                    LPD3DXBUFFER* text, LPD3DXBUFFER* errors) {
  SetOut(text);
  SetOut(errors);
  if (!src) return D3DERR_INVALIDCALL;
  SourceRequest request;
  request.text.assign(src, len);
  request.fileName = "memory";
  request.defines = MacroList(defines);
  request.include = include;
  ParsedSource parsed;
  ParseSource(request, &parsed);
  // Parse errors do not matter for preprocessing; only preprocessor errors
  // (codes below 2000) do.
  Diagnostics pp;
  // The code is matched as text: ": error X1507" counts as a preprocessor error, ": error X3020"
  // does not. `pp` serves just as a flag; the text for the caller is put together from the
  // original lines below, without a second prefix.
  for (const std::string& line : parsed.diags.Lines())
    if (line.find(": error X1") != std::string::npos) pp.ErrorNoLoc(1000, line);
  if (pp.HasErrors()) {
    if (errors) {
      std::string all;
      for (const std::string& line : parsed.diags.Lines())
        if (line.find(": error X1") != std::string::npos) all += line + "\n";
      TextBuffer(all, errors);
    }
    return D3DXERR_INVALIDDATA;
  }
  if (text) return TextBuffer(TokensToText(parsed.tokens), text);
  return D3D_OK;
}

HRESULT WINAPI D3DXPreprocessShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                             LPD3DXBUFFER* text, LPD3DXBUFFER* errors) {
  SetOut(text);
  SetOut(errors);
  std::string src;
  if (!ReadSourceFile(file, &src)) return MissingFile(file, errors);
  return D3DXPreprocessShader(src.c_str(), static_cast<UINT>(src.size()), defines, include, text, errors);
}

// Assembles in up to three steps: preprocess if needed, drop the #line markers, then assemble.
// Plain assembly without macros or '#' goes to the assembler unchanged.
HRESULT WINAPI D3DXAssembleShader(LPCSTR src, UINT len, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                  LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
  SetOut(shader);
  SetOut(errors);
  if (!src) return D3DERR_INVALIDCALL;
  std::string text(src, len);
  // `len` may count a terminator or bytes behind it; the text ends at the first NUL.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (defines || text.find('#') != std::string::npos) {
    // Macros and #include first; the assembler reads the result.
    ID3DXBuffer* pre = nullptr;
    ID3DXBuffer* preErrors = nullptr;
    HRESULT hr = D3DXPreprocessShader(text.c_str(), static_cast<UINT>(text.size()), defines, include, &pre, &preErrors);
    if (FAILED(hr)) {
      // Ownership of the error buffer passes to the caller here; if the caller wants none, it has
      // to be released.
      if (errors) *errors = preErrors;
      else if (preErrors) preErrors->Release();
      return hr;
    }
    if (preErrors) preErrors->Release();
    // Read as a C string, so this relies on the buffer ending in NUL. The copy must be made before
    // Release frees the memory.
    text = static_cast<const char*>(pre->GetBufferPointer());
    pre->Release();
    // The #line markers of the preprocessor are not assembly.
    std::string clean;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a newline runs to the end of the text. `at` then becomes size + 1,
      // which ends the loop.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.rfind("#line", 0) != 0) clean += line + "\n";
      at = end + 1;
    }
    text = clean;
  }
  winlin::sh::AssembleOptions options;
  options.validate = !(flags & D3DXSHADER_SKIPVALIDATION);
  std::vector<DWORD> tokens;
  std::vector<winlin::sh::AsmDiagnostic> diags;
  HRESULT hr = winlin::sh::Assemble(text, options, &tokens, &diags);
  // Written before the result is tested, so warnings of a successful assembly reach the caller as
  // well as errors.
  if (errors && !diags.empty()) TextBuffer(winlin::sh::FormatDiagnostics(diags, "memory"), errors);
  if (FAILED(hr)) return D3DXERR_INVALIDDATA;
  if (shader) return TokenBuffer(tokens, shader);
  return D3D_OK;
}

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                           LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
  SetOut(shader);
  SetOut(errors);
  std::string src;
  if (!ReadSourceFile(file, &src)) return MissingFile(file, errors);
  return D3DXAssembleShader(src.c_str(), static_cast<UINT>(src.size()), defines, include, flags, shader, errors);
}

HRESULT WINAPI D3DXDisassembleShader(const DWORD* tokens, BOOL colorCode, LPCSTR comments, LPD3DXBUFFER* out) {
  SetOut(out);
  if (!tokens || !out) return D3DERR_INVALIDCALL;
  winlin::sh::DisassembleOptions options;
  std::string text;
  HRESULT hr = winlin::sh::Disassemble(tokens, winlin::sh::kMaxShaderTokens, options, &text);
  if (FAILED(hr)) return hr;
  // Put in front before the HTML step, so that '<', '>' and '&' in the caller's comment are
  // escaped too.
  if (comments) text = std::string("// ") + comments + "\n" + text;
  if (colorCode) {
    std::string html = "<html><body><pre>";
    for (char c : text) html += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    text = html + "</pre></body></html>\n";
  }
  return TextBuffer(text, out);
}

// The high word tells the kind, 0xFFFE for vertex and 0xFFFF for pixel shaders, and the low word
// holds major and minor: vs_2_0 is 0xFFFE0200. Other values and null give 0, which the functions
// below use as their validity test.
DWORD WINAPI D3DXGetShaderVersion(const DWORD* tokens) {
  if (!tokens) return 0;
  DWORD v = tokens[0];
  DWORD kind = v & 0xFFFF0000;
  return kind == 0xFFFE0000 || kind == 0xFFFF0000 ? v : 0;
}

// The bytecode carries no length, so the stream is decoded up to its end to count the tokens. The
// size is in bytes: 10 tokens give 40. Anything that can't be decoded gives 0.
UINT WINAPI D3DXGetShaderSize(const DWORD* tokens) {
  if (!D3DXGetShaderVersion(tokens)) return 0;
  winlin::sh::TokenStream stream;
  std::string error;
  if (FAILED(winlin::sh::DecodeTokens(tokens, winlin::sh::kMaxShaderTokens, &stream, &error))) return 0;
  return static_cast<UINT>(stream.tokenCount * sizeof(DWORD));
}

// Returns the first comment whose first DWORD is `fourcc`. *data points into the caller's own
// tokens, so it is valid as long as they are and must not be freed.
HRESULT WINAPI D3DXFindShaderComment(const DWORD* tokens, DWORD fourcc, LPCVOID* data, UINT* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!D3DXGetShaderVersion(tokens)) return D3DERR_INVALIDCALL;
  winlin::sh::TokenStream stream;
  std::string error;
  if (FAILED(winlin::sh::DecodeTokens(tokens, winlin::sh::kMaxShaderTokens, &stream, &error))) return D3DERR_INVALIDCALL;
  for (const winlin::sh::Instruction& in : stream.instructions) {
    if (in.opcode != D3DSIO_COMMENT || in.comment.empty() || in.comment[0] != fourcc) continue;
    // Skips two DWORDs, the comment token and the fourcc. The size leaves out the fourcc too: a
    // comment of 5 DWORDs gives 16 bytes.
    if (data) *data = tokens + in.tokenOffset + 2;
    if (size) *size = static_cast<UINT>((in.comment.size() - 1) * sizeof(DWORD));
    return D3D_OK;
  }
  // Not found is a success code, so SUCCEEDED() alone does not tell a caller that there is data.
  return S_FALSE;
}

HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* tokens, LPD3DXCONSTANTTABLE* table) {
  if (!table) return D3DERR_INVALIDCALL;
  return CreateConstantTable(tokens, table);
}

// Works for both directions. With a null `out` it just counts, so a caller can ask for the count
// first and then pass an array of at least that many entries; *count is not read as a capacity.
static HRESULT Semantics(const DWORD* tokens, bool inputs, D3DXSEMANTIC* out, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  std::shared_ptr<const winlin::sh::ShaderProgram> program;
  DWORD v = D3DXGetShaderVersion(tokens);
  if (!v) return D3DERR_INVALIDCALL;
  // The third argument says whether this is a vertex shader, taken from the high word of the
  // version.
  if (FAILED(winlin::sh::ParseShader(tokens, winlin::sh::kMaxShaderTokens, (v & 0xFFFF0000) == 0xFFFE0000, &program)))
    return D3DERR_INVALIDCALL;
  const auto& list = inputs ? program->inputs : program->outputs;
  UINT n = 0;
  for (const auto& d : list) {
    if (out) out[n] = {d.usage, d.usageIndex};
    ++n;
  }
  *count = n;
  return D3D_OK;
}

HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* tokens, D3DXSEMANTIC* semantics, UINT* count) {
  return Semantics(tokens, true, semantics, count);
}

HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* tokens, D3DXSEMANTIC* semantics, UINT* count) {
  return Semantics(tokens, false, semantics, count);
}

LPCSTR WINAPI D3DXGetVertexShaderProfile(IDirect3DDevice9* device) {
  D3DCAPS9 caps;
  if (!device || FAILED(device->GetDeviceCaps(&caps))) return nullptr;
  // Drops the kind word, leaving major << 8 | minor: 0xFFFE0300 becomes 0x300. The tests go from
  // high to low so that the best profile wins. The names are literals, which the caller must not
  // free.
  DWORD v = caps.VertexShaderVersion & 0xFFFF;
  if (v >= 0x300) return "vs_3_0";
  if (v >= 0x201) return "vs_2_a";
  if (v >= 0x200) return "vs_2_0";
  if (v >= 0x101) return "vs_1_1";
  return nullptr;
}

LPCSTR WINAPI D3DXGetPixelShaderProfile(IDirect3DDevice9* device) {
  D3DCAPS9 caps;
  if (!device || FAILED(device->GetDeviceCaps(&caps))) return nullptr;
  // As for vertex shaders, but below 2.0 there is no profile to offer and the result is null.
  DWORD v = caps.PixelShaderVersion & 0xFFFF;
  if (v >= 0x300) return "ps_3_0";
  if (v >= 0x201) return "ps_2_a";
  if (v >= 0x200) return "ps_2_0";
  return nullptr;
}

}  // extern "C"
