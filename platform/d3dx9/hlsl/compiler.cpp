/*
 * Drives a compilation from source text to shader tokens. ParseSource preprocesses and parses into
 * a ParsedSource, FindEntryPoint picks a function from its module, and CompileFunction lowers that
 * function, runs the passes over it, allocates registers and emits tokens. One ParsedSource can
 * serve several CompileFunction calls, which share its diagnostics. The remaining helpers convert
 * macro lists and copy results into D3DX buffers.
 */
#include "d3dx9/hlsl/compiler.h"

#include <cstring>
#include <map>

#include "d3dx9/hlsl/emit.h"
#include "d3dx9/hlsl/lower.h"
#include "d3dx9/hlsl/parser.h"
#include "d3dx9/hlsl/passes.h"
#include "d3dx9/hlsl/profile.h"
#include "d3dx9/hlsl/uniform_split.h"
#include "win32/kernel/files.h"
#include "win32/kernel/log.h"

namespace winlin::hlsl {

namespace {

// Keeps the trailing slash so that a name can be appended directly: "fx/a.fx" gives "fx/", and
// "a.fx" gives an empty string.
std::string Folder(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// #include through the program's ID3DXInclude, or relative to the including
// file (then to the current folder).
class Includes : public IncludeSource {
 public:
  explicit Includes(ID3DXInclude* handler) : handler_(handler) {}
  ~Includes() override {
    // Buffers stay open until here because a nested include hands its parent's data back to the
    // handler. The handler must outlive this object.
    for (LPCVOID data : opened_) handler_->Close(data);
  }

  bool Open(bool system, const std::string& name, const std::string& includingFile, std::string* text,
            std::string* shownName) override {
    if (handler_) {
      LPCVOID parent = nullptr;
      auto it = dataOf_.find(includingFile);
      // A file that the handler did not open has no entry and passes a null parent.
      if (it != dataOf_.end()) parent = it->second;
      LPCVOID data = nullptr;
      UINT bytes = 0;
      if (FAILED(handler_->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), parent, &data, &bytes)) || !data)
        return false;
      opened_.push_back(data);
      // The length comes from the handler, so its data needs no terminating NUL.
      text->assign(static_cast<const char*>(data), bytes);
      *shownName = name;
      dataOf_[name] = data;
      return true;
    }
    std::vector<std::string> candidates;
    std::string folder = Folder(includingFile);
    // For "common.fxh" included from "fx/main.fx", this tries "fx/common.fxh" first and then
    // "common.fxh". The system flag makes no difference on this path.
    if (!folder.empty()) candidates.push_back(folder + name);
    candidates.push_back(name);
    for (const std::string& c : candidates) {
      std::vector<uint8_t> bytes;
      if (winlin::ReadWholeFile(c.c_str(), &bytes)) {
        text->assign(bytes.begin(), bytes.end());
        *shownName = c;
        return true;
      }
    }
    return false;
  }

 private:
  ID3DXInclude* handler_;
  std::vector<LPCVOID> opened_;
  std::map<std::string, LPCVOID> dataOf_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> MacroList(const D3DXMACRO* defines) {
  std::vector<std::pair<std::string, std::string>> list;
  // The list ends at the first null name; a null definition becomes an empty one.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m) list.push_back({m->Name, m->Definition ? m->Definition : ""});
  return list;
}

void ParseSource(const SourceRequest& request, ParsedSource* result) {
  Includes includes(request.include);
  // Text after a NUL is not part of the source.
  std::string text = request.text;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  PreprocessResult pre = Preprocess(text, request.fileName, request.defines, &includes, result->diags);
  result->tokens = pre.tokens;
  result->module.defaultRowMajor = (request.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
  result->module.effect = request.effect;
  ParseModule(result->tokens, result->module, result->diags);
  // Done after parsing, so it overrides whatever value the module holds by then. If both packing
  // flags are set, CompileFunction sees column major.
  if (request.flags & D3DXSHADER_PACKMATRIX_COLUMNMAJOR) result->module.defaultRowMajor = false;
  result->ok = !result->diags.HasErrors();
}

// Matches by name alone. A prototype is taken only while nothing else has been found, and a later
// function with a body replaces an earlier match, so the result may still have a null body if only
// prototypes exist.
Function* FindEntryPoint(Module& module, const std::string& name) {
  Function* found = nullptr;
  for (Function* f : module.functions)
    if (f->name == name && (!found || f->body)) found = f;
  return found;
}

bool CompileFunction(ParsedSource& source, Function* entry, const std::vector<Expr*>& args,
                     const std::string& profileName, DWORD flags, const SourceLoc& where, std::vector<DWORD>* tokens,
                     UniformArithmetic* uniformCode) {
  Diagnostics& diags = source.diags;
  Profile profile;
  if (!LookupProfile(profileName, &profile)) {
    diags.Error(where, 3501, "invalid target profile '" + profileName +
                                 "' (vs_1_1, vs_2_0, vs_2_a, vs_3_0, ps_2_0, ps_2_a, ps_2_b, ps_3_0)");
    return false;
  }
  // The diagnostics may already hold errors from earlier work on this source, so failure is judged
  // by growth of the count, not by its being nonzero.
  int errorsBefore = diags.ErrorCount();
  // D3DXSHADER_DEBUG asks for debugging information (source lines and
  // symbols for a shader debugger) beside the same code: none is written,
  // and the code does not change.
  LowerOptions options;
  options.skipOptimization = (flags & D3DXSHADER_SKIPOPTIMIZATION) != 0;
  // Packing was settled by ParseSource; the packing bits in flags are not consulted here.
  options.rowMajorDefault = source.module.defaultRowMajor;
  options.avoidFlowControl = (flags & D3DXSHADER_AVOID_FLOW_CONTROL) != 0;
  options.preferFlowControl = (flags & D3DXSHADER_PREFER_FLOW_CONTROL) != 0;
  options.partialPrecision = (flags & D3DXSHADER_PARTIALPRECISION) != 0;
  LowerResult lowered;
  if (!LowerEntryPoint(source.module, entry, args, profile, options, &lowered, diags) ||
      diags.ErrorCount() > errorsBefore)
    return false;
  ir::Program& p = lowered.program;
  if (!options.skipOptimization) PropagateCopies(p);
  // Runs even when optimization is skipped, unlike the copy propagation before it.
  RemoveDeadCode(p);
  if (uniformCode) SplitUniformArithmetic(p, lowered.uniforms, uniformCode);
  // Remembered now because it decides how emission failures are handled: with nothing split off,
  // there is no fallback and errors go straight to the caller's diagnostics.
  bool split = uniformCode && !uniformCode->code.empty();
  Legalize(p, profile);
  if (!options.skipOptimization) {
    RemoveDeadCode(p);
    WriteOutputsDirectly(p, profile);
  }
  EmitInput in;
  in.module = &source.module;
  in.profile = &profile;
  in.lowered = &lowered;
  // Comes after the last pass that changes the program, as the emitter needs the final register
  // assignment and the count of temporaries.
  in.tempsUsed = AllocateRegisters(p);
  in.entryLoc = entry->loc;
  if (split) {
    // The computed registers may not fit beside the shader's own: then the
    // arithmetic stays in the shader.
    Diagnostics scratch;
    // Errors go to the scratch diagnostics, so a failed attempt does not count against the
    // compilation when the retry succeeds.
    if (!EmitShader(in, tokens, scratch)) {
      *uniformCode = UniformArithmetic{uniformCode->readable, {}, {}, {}, {}};
      // Starts again from the syntax tree, because the split has already altered this lowered
      // program. The null argument turns splitting off, so the recursion goes one level deep and
      // reports its errors normally.
      return CompileFunction(source, entry, args, profileName, flags, where, tokens, nullptr);
    }
    // The results name their uniform by its position in lowered.uniforms; the register is copied
    // from there once the emitter has succeeded.
    for (UniformArithmetic::Result& r : uniformCode->results)
      r.reg = lowered.uniforms[static_cast<size_t>(r.uniform)].placed;
  } else if (!EmitShader(in, tokens, diags)) {
    return false;
  }
  WINLIN_TRACE("hlsl", "compiled %s for %s: %zu tokens, %d temporaries", entry->name.c_str(), profileName.c_str(),
               tokens->size(), in.tempsUsed);
  // An error reported during emission fails the compilation even if EmitShader returned true.
  return diags.ErrorCount() == errorsBefore;
}

// The size includes the terminating NUL, so the buffer reads as a C string: "abc" takes 4 bytes.
// On success the caller owns the buffer's reference.
HRESULT TextBuffer(const std::string& text, ID3DXBuffer** out) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), out);
  if (FAILED(hr)) return hr;
  std::memcpy((*out)->GetBufferPointer(), text.c_str(), text.size() + 1);
  return S_OK;
}

HRESULT TokenBuffer(const std::vector<DWORD>& tokens, ID3DXBuffer** out) {
  // The size is in bytes, not tokens, and nothing is appended: 10 tokens take 40 bytes.
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tokens.size() * sizeof(DWORD)), out);
  if (FAILED(hr)) return hr;
  std::memcpy((*out)->GetBufferPointer(), tokens.data(), tokens.size() * sizeof(DWORD));
  return S_OK;
}

}  // namespace winlin::hlsl
