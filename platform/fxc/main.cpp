// fxc: the offline shader and effect compiler, with the reference
// command-line compiler's options, for the targets of Direct3D 9:
//   fxc /T fx_2_0 /Fo effect.fxo effect.fx
//   fxc /T vs_2_0 /E MainVS /Fh vs.h /D LIGHTS=2 /I include shader.hlsl
// Messages are "file(line,col): error Xnnnn: text"; the exit code is 0 when
// the output was written, 1 otherwise.
#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "d3dx9/fx/listing.h"

namespace {

// Printed to stdout by /? and /help. Nothing ties it to the chain of option tests in main, so an
// option added there must be added here by hand.
const char kUsage[] =
    "Usage: fxc <options> <file>\n"
    "\n"
    "   /?, /help           print this message\n"
    "   /T <profile>        target profile: fx_2_0, vs_1_1, vs_2_0, vs_2_a, vs_2_sw, vs_3_0,\n"
    "                       ps_2_0, ps_2_a, ps_2_b, ps_2_sw, ps_3_0\n"
    "   /E <name>           entry point of a shader (default main)\n"
    "   /Fo <file>          output object file\n"
    "   /Fc <file>          output assembly listing\n"
    "   /Fh <file>          output header file with the object's bytes\n"
    "   /Vn <name>          name of the variable in the header (default g_<entry>)\n"
    "   /D <name>=<value>   define a macro\n"
    "   /I <dir>            add a folder to the include path\n"
    "   /Zpr                pack matrices in row-major order\n"
    "   /Zpc                pack matrices in column-major order\n"
    "   /Gpp                force partial precision\n"
    "   /Gfa                avoid flow control constructs\n"
    "   /Gfp                prefer flow control constructs\n"
    "   /Od                 disable optimizations\n"
    "   /Op                 disable preshaders (uniform arithmetic stays in the shaders)\n"
    "   /O0 /O1 /O2 /O3     optimization level (1 is the default)\n"
    "   /Zi                 enable debugging information\n"
    "   /dumpbin            read a compiled object (an effect or a shader) instead of a source\n"
    "   /WX                 treat warnings as errors\n"
    "   /nologo             suppress the copyright message\n";

// Reads in binary mode so that compiled objects arrive byte for byte. An empty file gives true
// with an empty vector; a file that cannot be opened gives false and leaves *out as it was.
bool ReadFile(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// A bare name such as "a.fx" gives ".". For "/a.fx" the slash is at 0 and the result is empty,
// which still works because Includes::Open joins with "/" and gets "/b.fxh" again.
std::string Folder(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// #include "..." from the including file's folder, then the /I folders;
// <...> from the /I folders only.
class Includes : public ID3DXInclude {
 public:
  // mainFolder stands in for the including file's folder whenever Open does not know the parent
  // buffer, as with includes written in the main source.
  Includes(std::string mainFolder, std::vector<std::string> dirs) : main_(std::move(mainFolder)), dirs_(std::move(dirs)) {}
  STDMETHODIMP Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes) override {
    std::vector<std::string> where;
    if (type == D3DXINC_LOCAL) {
      // The compiler hands back, as parent, the buffer an earlier Open returned for the including
      // file, so the pointer itself is the key to that file's folder.
      auto it = folders_.find(parent);
      where.push_back(it != folders_.end() ? it->second : main_);
      // A nested include also falls back to the main file's folder. With main folder "fx" and a
      // parent in "fx/lib", "c.fxh" is tried as "fx/lib/c.fxh", then "fx/c.fxh", then in the /I
      // folders.
      if (it != folders_.end() && it->second != main_) where.push_back(main_);
    }
    where.insert(where.end(), dirs_.begin(), dirs_.end());
    // Works on a copy because name belongs to the caller. Turning backslashes into slashes lets
    // sources written with Windows paths, such as "lib\b.fxh", resolve here.
    std::string n = name;
    for (char& c : n)
      if (c == '\\') c = '/';
    for (const std::string& dir : where) {
      // An absolute name ignores the folder, so each round of the loop tries the same path.
      std::string path = n[0] == '/' ? n : dir + "/" + n;
      std::vector<char> text;
      if (!ReadFile(path, &text)) continue;
      // The compiler keeps using the text after Open returns, so it gets a heap buffer of its own
      // that lives until Close. The extra byte holds a terminating zero, which *bytes does not
      // count.
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = 0;
      // Records where the file was found, not where it was asked for, so that its own quoted
      // includes start from there.
      folders_[copy] = Folder(path);
      *data = copy;
      *bytes = static_cast<UINT>(text.size());
      return S_OK;
    }
    return E_FAIL;
  }
  STDMETHODIMP Close(LPCVOID data) override {
    // The entry must go along with the buffer: a later allocation may reuse the address, and would
    // then inherit the wrong folder.
    folders_.erase(data);
    delete[] static_cast<const char*>(data);
    return S_OK;
  }

 private:
  std::string main_;
  std::vector<std::string> dirs_;
  // Keys are the buffers handed out by Open and not yet closed.
  std::map<LPCVOID, std::string> folders_;
};

// Writes the bytes as a C array, 16 to a row. With 17 bytes, i = 15 ends the first row with a
// comma and newline, i = 16 starts the second with the indent, and being last it gets no comma.
std::string Header(const std::string& name, const void* data, size_t size) {
  std::string out = "#if 0\n// compiled by fxc\n#endif\n\nconst BYTE " + name + "[] =\n{\n";
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    // The longest piece is three spaces, three digits and the terminator, 7 characters, so it
    // fits.
    char t[8];
    std::snprintf(t, sizeof t, "%s%3u", i % 16 == 0 ? "   " : "", b[i]);
    out += t;
    out += i + 1 < size ? (i % 16 == 15 ? ",\n" : ", ") : "\n";
  }
  return out + "};\n";
}

// With /WX a warning fails the compilation as an error does.
const char kWarningsFailed[] = "compilation failed; warnings are treated as errors (/WX); no code produced";
// Relies on the message form "file(line,col): warning Xnnnn: text"; a change to that form would
// make /WX stop noticing warnings.
bool HasWarning(const std::string& messages) { return messages.find(": warning X") != std::string::npos; }

// Returns the exit code for failure, so that main can print and leave with a single return
// statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

}  // namespace

// Parses the options, then fills object and listing by one of three routes (/dumpbin, effect,
// shader), and only then writes the files. A failed compilation therefore leaves existing output
// files untouched.
int main(int argc, char** argv) {
  std::string target, entry = "main", fo, fc, fh, vn, input;
  std::vector<std::string> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;
  DWORD flags = 0;
  bool logo = true, dumpbin = false, warningsAreErrors = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // On this system a path may start with '/': an existing file is the input.
    std::ifstream probe(a);
    // "/home/me/a.fx" has a second slash and exists, so it is the input. "/I/usr/include" has one
    // too, but no file of that name exists, so it stays an option.
    bool file = a[0] == '/' && a.find('/', 1) != std::string::npos && probe.good();
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-') || file) {
      if (!input.empty()) return Fail("error X1000: only one input file may be given ('" + a + "' and '" + input + "')");
      input = a;
      continue;
    }
    std::string opt = a.substr(1);
    // Options that take a value: "/T fx_2_0" or "/Tfx_2_0".
    bool missing = false;
    // Matches by prefix and takes the rest of the argument, or else the next one, advancing the
    // loop's i. It returns true even when the value is missing, so the chain stops at this option
    // and its branch reports the error.
    auto value = [&](const char* name, std::string* out) -> bool {
      size_t n = std::strlen(name);
      if (opt.compare(0, n, name) != 0) return false;
      if (opt.size() > n) *out = opt.substr(n);
      else if (i + 1 < argc) *out = argv[++i];
      else missing = true;
      return true;
    };
    std::string v;
    if (opt == "?" || opt == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (opt == "nologo") {
      logo = false;
    } else if (opt == "dumpbin") {
      dumpbin = true;
    } else if (opt == "Zpr") {
      flags |= D3DXSHADER_PACKMATRIX_ROWMAJOR;
    } else if (opt == "Zpc") {
      flags |= D3DXSHADER_PACKMATRIX_COLUMNMAJOR;
    } else if (opt == "Gpp") {
      flags |= D3DXSHADER_PARTIALPRECISION;
    } else if (opt == "Gfa") {
      // Avoid and prefer exclude each other, so each option clears the other's bit and the last
      // one given wins.
      flags = (flags & ~DWORD(D3DXSHADER_PREFER_FLOW_CONTROL)) | D3DXSHADER_AVOID_FLOW_CONTROL;
    } else if (opt == "Gfp") {
      flags = (flags & ~DWORD(D3DXSHADER_AVOID_FLOW_CONTROL)) | D3DXSHADER_PREFER_FLOW_CONTROL;
    } else if (opt == "WX") {
      warningsAreErrors = true;
    } else if (opt == "Od") {
      flags |= D3DXSHADER_SKIPOPTIMIZATION;
    } else if (opt == "Op") {
      flags |= D3DXSHADER_NO_PRESHADER;
    } else if (opt == "Zi") {
      flags |= D3DXSHADER_DEBUG;
    } else if (opt == "O0" || opt == "O1" || opt == "O2" || opt == "O3") {
      static const DWORD levels[] = {D3DXSHADER_OPTIMIZATION_LEVEL0, D3DXSHADER_OPTIMIZATION_LEVEL1,
                                     D3DXSHADER_OPTIMIZATION_LEVEL2, D3DXSHADER_OPTIMIZATION_LEVEL3};
      // The level is a two-bit field, not a set of separate flags, so the old value is cleared
      // first. Level 1 is zero in D3DX: after "/O3 /O1" the field is 0, the same as with no
      // option.
      flags = (flags & ~DWORD(0xC000)) | levels[opt[1] - '0'];
    } else if (value("Fo", &fo) || value("Fc", &fc) || value("Fh", &fh) || value("Vn", &vn) || value("T", &target) ||
               value("E", &entry)) {
      if (missing) return Fail("error X1000: option '" + a + "' needs a value");
    } else if (value("D", &v)) {
      size_t eq = v.find('=');
      // "LIGHTS=2" gives LIGHTS and 2, "LIGHTS" alone gives the value 1, and "LIGHTS=" gives an
      // empty value.
      defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
      if (missing || v.empty()) return Fail("error X1000: option '" + a + "' needs a value");
    } else if (value("I", &v)) {
      if (missing) return Fail("error X1000: option '" + a + "' needs a value");
      includeDirs.push_back(v);
    } else {
      return Fail("error X1000: unknown option '" + a + "'");
    }
  }
  // The banner goes to stderr, which keeps stdout to the listing when /dumpbin prints there.
  if (logo) std::fprintf(stderr, "winlin HLSL compiler for Direct3D 9 targets\n\n");
  if (input.empty()) return Fail("error X1000: no input file given (fxc /? lists the options)");
  std::vector<char> text;
  if (!dumpbin && target.empty()) return Fail("error X1000: no target profile given (/T)");
  if (!ReadFile(input, &text)) return Fail(input + ": error X1505: cannot open the file");
  std::vector<D3DXMACRO> macros;
  // The macros only point into the strings of defines, so defines must not change or go away while
  // macros is in use.
  for (const auto& d : defines) macros.push_back({d.first.c_str(), d.second.c_str()});
  // D3DX takes no count; a pair of null pointers ends the list.
  macros.push_back({nullptr, nullptr});
  Includes includes(Folder(input), includeDirs);

  std::vector<uint8_t> object;
  std::string listing;
  if (dumpbin) {
    // The input bytes become the object unchanged, so /Fo and /Fh work with /dumpbin as well.
    object.assign(text.begin(), text.end());
    if (winlin::fx::IsEffectBinary(object.data(), object.size())) {
      winlin::fx::EffectDesc desc;
      std::string why;
      if (!winlin::fx::ReadEffectBinary(object.data(), object.size(), &desc, &why))
        return Fail(input + ": error X1000: not a valid effect binary: " + why);
      listing = winlin::fx::EffectListing(desc);
    } else {
      // Shader code is a run of 32-bit tokens. Copying into DWORDs gives the alignment they need,
      // and up to three trailing bytes are dropped.
      std::vector<DWORD> tokens(object.size() / 4);
      if (!tokens.empty()) std::memcpy(tokens.data(), object.data(), tokens.size() * 4);
      if (tokens.empty() || !D3DXGetShaderSize(tokens.data()) || D3DXGetShaderSize(tokens.data()) > object.size())
        return Fail(input + ": error X1000: neither an effect binary nor a shader");
      listing = winlin::fx::ShaderListing(tokens.data(), tokens.size());
    }
    // Without an output file the listing goes to the console.
    if (fo.empty() && fc.empty() && fh.empty()) {
      std::fputs(listing.c_str(), stdout);
      return 0;
    }
  } else if (target == "fx_2_0") {
    winlin::fx::EffectSource source;
    source.text.assign(text.begin(), text.end());
    source.fileName = input;
    source.defines = defines;
    source.include = &includes;
    source.flags = flags;
    winlin::fx::EffectDesc desc;
    std::string messages;
    bool ok = winlin::fx::CompileEffect(source, &desc, &messages);
    // Messages are printed on success too, since they may hold warnings.
    if (!messages.empty()) std::fputs(messages.c_str(), stderr);
    if (!ok) return Fail("compilation failed; no code produced");
    if (warningsAreErrors && HasWarning(messages)) return Fail(kWarningsFailed);
    object = winlin::fx::WriteEffectBinary(desc);
    if (!fc.empty()) listing = winlin::fx::EffectListing(desc);
  } else if (target.size() >= 6 && (target.compare(0, 3, "vs_") == 0 || target.compare(0, 3, "ps_") == 0)) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // D3DX opens the input again by name; the text read earlier only showed that it could be
    // opened. The final null says that no constant table is wanted.
    HRESULT hr = D3DXCompileShaderFromFileA(input.c_str(), macros.data(), &includes, entry.c_str(), target.c_str(),
                                            flags, &code, &errors, nullptr);
    // The messages are copied out because their buffer is released on the next line, while /WX
    // still has to search them.
    std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    std::fputs(messages.c_str(), stderr);
    if (FAILED(hr) || !code) return Fail("compilation failed; no code produced");
    if (warningsAreErrors && HasWarning(messages)) {
      code->Release();
      return Fail(kWarningsFailed);
    }
    // This pointer is valid only until code is released, hence the copy into object first.
    const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
    object.assign(bytes, bytes + code->GetBufferSize());
    code->Release();
    if (!fc.empty()) listing = winlin::fx::ShaderListing(reinterpret_cast<const DWORD*>(object.data()), object.size() / 4);
  } else {
    return Fail("error X1000: unknown target profile '" + target + "'");
  }
  // Files are written in the order /Fo, /Fc, /Fh, and the first failure ends the run; those
  // written before it stay.
  if (!fo.empty() && !WriteFile(fo, object.data(), object.size())) return Fail(fo + ": error X1506: cannot write the file");
  if (!fc.empty() && !WriteFile(fc, listing.data(), listing.size())) return Fail(fc + ": error X1506: cannot write the file");
  if (!fh.empty()) {
    // Without /Vn, an effect gets g_Effect because it has no single entry point, and a shader with
    // /E MainVS gets g_MainVS.
    std::string header = Header(vn.empty() ? "g_" + (target == "fx_2_0" ? std::string("Effect") : entry) : vn,
                                object.data(), object.size());
    if (!WriteFile(fh, header.data(), header.size())) return Fail(fh + ": error X1506: cannot write the file");
  }
  // Having no output file is not an error: the run then serves as a check of the source and exits
  // with 0.
  if (fo.empty() && fc.empty() && fh.empty()) std::fprintf(stderr, "compilation succeeded; no output file given\n");
  return 0;
}
