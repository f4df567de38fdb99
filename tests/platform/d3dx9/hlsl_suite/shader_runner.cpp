// Runs the data-driven HLSL tests (*.shader_test of ../shared/corpus/
// hlsl-tests) on the real software device through the public Direct3D 9
// and D3DX 9 entry points: the shader model 2 and 3 part of the format.
//
// Each file is read as sections. [require] selects the shader models a part
// applies to; [pixel shader], [vertex shader] and [effect] (with `fail` and
// `fail(condition)` marks) are compiled with ps_/vs_2_0 and 3_0 (fx_2_0) and
// must compile, or fail where marked; [preproc] must preprocess to text that
// says `pass` and not `fail`; [srv n] / [texture n], [sampler n],
// [input layout], [vb n] and [rtv n] describe resources; [test] sets uniforms
// (`uniform OFFSET TYPE values`, registers counted in floats), clears,
// draws (`draw quad`, `draw triangle list|strip N`) and probes pixels of the
// render target (`probe (x, y[, w, h])|all rgba|rg|r (values) [ulps]`).
// `todo` marks are the suite's own implementation's: the expectation is the
// reference's all the same. `if(condition)` lines run only where it holds.
//
// A block is one shader section or one [test] section for one shader model.
// Failing blocks must be listed in the known-failures file (which may only
// shrink); a failure not listed, or a crash, fails the run.
//
// Usage: hlsl_shader_runner [--corpus DIR] [--known FILE] [--update] [--verbose] [FILE...]
// Exits 77 (skipped) when the corpus is absent.
#include <d3d9.h>
#include <d3dx9.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads test files, compiles and draws what their sections describe, and compares the outcome with
// a list of known failures. main hands each file to RunIsolated, whose child process builds a
// Runner, walks the sections in file order once per shader model and sends result lines back
// through a pipe. Shader and resource sections leave their content in Runner's members, and a
// [test] section draws with whatever stands there at that moment, so section order matters. Keys
// made of file, line and model tie the results to the known-failures list.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// compare cuts the count to the length of s, so a string shorter than the prefix is simply unequal
// and nothing is read past its end.
bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// --- conditions: sm<4, glsl | msl, sm>=4 & sm<6, !d3d9 ----------------------

struct Env {
  int sm = 20;  // shader model times ten
};

// A recursive-descent evaluator that computes while it reads: Or calls And, And calls Unary, and a
// parenthesis leads back to Or. So & binds tighter than |, and ! tightest. With sm 30, "sm>=4 &
// sm<6" becomes 30 >= 40 and 30 < 60, which is false. Text left over after a complete condition is
// ignored.
class Cond {
 public:
  Cond(const std::string& text, const Env& env) : s_(text), env_(env) {}
  bool Eval() {
    bool v = Or();
    return v;
  }

 private:
  void Skip() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  // One bar and two bars mean the same here, as one and two ampersands do in And.
  bool Or() {
    bool v = And();
    for (Skip(); p_ < s_.size() && s_[p_] == '|'; Skip()) {
      ++p_;
      if (p_ < s_.size() && s_[p_] == '|') ++p_;
      // The right side is evaluated into its own variable first. Written as v || And(), a true v
      // would skip the call and leave p_ in front of an operand that was never read.
      bool r = And();
      v = v || r;
    }
    return v;
  }
  bool And() {
    bool v = Unary();
    for (Skip(); p_ < s_.size() && s_[p_] == '&'; Skip()) {
      ++p_;
      if (p_ < s_.size() && s_[p_] == '&') ++p_;
      // As in Or, the operand has to be consumed even when v is already false.
      bool r = Unary();
      v = v && r;
    }
    return v;
  }
  bool Unary() {
    Skip();
    if (p_ < s_.size() && s_[p_] == '!') {
      ++p_;
      // The negation covers the next unary term, which includes a whole comparison: "!sm<4" is the
      // opposite of "sm<4", while "!d3d9 | glsl" negates d3d9 alone.
      return !Unary();
    }
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      bool v = Or();
      Skip();
      if (p_ < s_.size() && s_[p_] == ')') ++p_;
      return v;
    }
    std::string word;
    // The word ends at the first operator or blank, so "sm>=4" yields "sm". Hyphens belong to a
    // word, so that hyphenated names are read in one piece.
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_' || s_[p_] == '-'))
      word += s_[p_++];
    if (word == "sm") {
      Skip();
      std::string op;
      while (p_ < s_.size() && std::strchr("<>=!", s_[p_])) op += s_[p_++];
      Skip();
      size_t used = 0;
      // used tells how many characters the number took, so that p_ lands right behind it. stod
      // throws when no number stands there.
      double v = std::stod(s_.substr(p_), &used);
      p_ += used;
      // Brings the version to the scale of Env::sm, 4 becoming 40. Rounding keeps a product that
      // lies just beside a whole number from being cut to the one below.
      int m = static_cast<int>(std::lround(v * 10));
      if (op == "<") return env_.sm < m;
      if (op == "<=") return env_.sm <= m;
      if (op == ">") return env_.sm > m;
      if (op == ">=") return env_.sm >= m;
      if (op == "==") return env_.sm == m;
      if (op == "!=") return env_.sm != m;
      return false;
    }
    // Backends and drivers: we are d3d9.
    return word == "d3d9";
  }

  // Both members are references, so a Cond must not outlive the text and Env it was built from.
  // EvalCond uses it within a single expression for that reason.
  const std::string& s_;
  const Env& env_;
  size_t p_ = 0;
};

bool EvalCond(const std::string& text, const Env& env) { return Cond(text, env).Eval(); }

// Takes the leading `word` or `word(cond)` off `line`.
bool TakeMark(std::string& line, const char* word, std::string* cond) {
  // line changes only when the mark is taken. Callers rely on this to try one mark after another
  // on the same text.
  std::string w = word;
  if (!StartsWith(line, w)) return false;
  size_t p = w.size();
  if (p < line.size() && line[p] == '(') {
    // Parentheses are counted because a condition may contain its own: "if(!(sm<4)) draw quad"
    // gives the condition "!(sm<4)" and leaves "draw quad".
    int depth = 0;
    size_t q = p;
    for (; q < line.size(); ++q) {
      if (line[q] == '(') ++depth;
      if (line[q] == ')' && --depth == 0) break;
    }
    // An opening parenthesis without its partner makes this no mark at all, and line stays as it
    // was.
    if (q >= line.size()) return false;
    *cond = line.substr(p + 1, q - p - 1);
    line = Trim(line.substr(q + 1));
    return true;
  }
  // The word has to end here, so "iffy" is not taken for "if". A mark without parentheses gives an
  // empty condition, which callers treat as unconditional.
  if (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p]))) return false;
  *cond = "";
  line = Trim(line.substr(p));
  return true;
}

// --- sections -------------------------------------------------------------------

struct Section {
  std::string header;  // inside the brackets
  // Counted from 1 and part of the result key, so inserting lines above a section in a test file
  // changes its key in the known-failures list.
  int line = 0;
  std::vector<std::pair<int, std::string>> lines;  // raw lines with numbers
  std::string Text() const {
    std::string t;
    // Lines starting with % are the suite's comments, in shaders too.
    for (const auto& l : lines) t += (!l.second.empty() && l.second[0] == '%' ? "" : l.second) + "\n";
    return t;
  }
};

// A section begins where '[' stands in the first column and a ']' follows on the same line. An
// HLSL attribute such as [loop] must therefore be indented, or it would start a section of its
// own. A file that cannot be opened gives an empty list.
std::vector<Section> ReadSections(const std::string& path) {
  std::ifstream f(path);
  std::vector<Section> out;
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    ++n;
    // getline leaves the carriage return of files with Windows line ends. It would otherwise
    // become part of the shader text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
      Section s;
      s.header = line.substr(1, line.find(']') - 1);
      s.line = n;
      out.push_back(s);
      continue;
    }
    // Text before the first header belongs to no section and is dropped.
    if (out.empty()) continue;
    out.back().lines.push_back({n, line});
  }
  return out;
}

// Data lines of a resource section: without comments and blanks.
std::vector<std::string> DataLines(const Section& s) {
  // The '%' is looked for after trimming, so indented comments are dropped too, whereas
  // Section::Text recognises it only in the first column.
  std::vector<std::string> r;
  for (const auto& l : s.lines) {
    std::string t = Trim(l.second);
    if (t.empty() || t[0] == '%') continue;
    r.push_back(t);
  }
  return r;
}

// Reads numbers until something else turns up and returns what it has by then. Blanks, commas and
// parentheses separate, and the suffixes f, u and l are passed over: "(1.0, 0x10, 3u)" gives 1, 16
// and 3.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  const char* p = text.c_str();
  while (*p) {
    while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',' || *p == '(' || *p == ')')) ++p;
    if (!*p) break;
    char* end = nullptr;
    double d;
    // A hexadecimal number counts as an integer value and not as the bits of a float: 0x3f800000
    // gives 1065353216, not 1.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) d = static_cast<double>(std::strtoull(p, &end, 16));
    else d = std::strtod(p, &end);
    // No progress means no number. Without this exit the loop would stay on the same character for
    // ever.
    if (end == p) break;
    v.push_back(d);
    p = end;
    while (*p && (*p == 'f' || *p == 'u' || *p == 'l')) ++p;
  }
  return v;
}

// --- the device ----------------------------------------------------------------------

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// data holds the texels of one level after the other, row by row, with comps floats each. Draw
// puts 0 where the list runs short and leaves a texture with supported false unbound.
struct Texture {
  int width = 1, height = 1, levels = 1;
  D3DFORMAT format = D3DFMT_A32B32G32R32F;
  int comps = 4;
  std::vector<float> data;
  bool supported = true;
};

// The defaults also serve sampler stages for which the file has no [sampler] section. A mip filter
// of NONE means that only the top level is read.
struct SamplerDesc {
  DWORD minF = D3DTEXF_POINT, magF = D3DTEXF_POINT, mipF = D3DTEXF_NONE;
  DWORD address[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
};

// One line of [input layout]. The type D3DDECLTYPE_UNUSED marks a format or semantic that
// ParseLayout does not know, and Draw fails on it. size is what the element adds to the offset of
// the next one in its slot.
struct Element {
  int slot = 0;
  BYTE type = D3DDECLTYPE_FLOAT4;
  int size = 16;
  BYTE usage = D3DDECLUSAGE_POSITION;
  BYTE index = 0;
};

// A block with applicable false gives no result line at all and so counts neither as passed nor as
// failed. why ends up behind "fail" in the line.
struct Outcome {
  bool applicable = true;
  bool pass = true;
  std::string why;
};

// Holds one Direct3D 9 device and the state that the sections build up. Init has to succeed before
// RunFile, because effects and tests use dev_ without checking it.
class Runner {
 public:
  explicit Runner(bool verbose) : verbose_(verbose) {}
  ~Runner() { Release(); }

  bool Init() {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_) return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A made-up handle that is not null. No window is opened here: results are read from a render
    // target, never from the screen.
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = TRUE;
    if (FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_)))
      return false;
    return true;
  }

  // Runs one file; prints one line per applicable block.
  void RunFile(const std::string& path, const std::string& name, std::vector<std::string>* results) {
    // The file is read once and its sections are replayed for both models. ResetState comes first
    // in each pass, so nothing compiled or parsed for model 2 reaches model 3.
    std::vector<Section> sections = ReadSections(path);
    for (int sm : {20, 30}) {
      Env env;
      env.sm = sm;
      ResetState();
      bool required = true;
      DWORD flags = 0;
      for (const Section& s : sections) {
        std::string h = Trim(s.header);
        if (h == "require") {
          // Holds until the next [require], which replaces both the answer and the compile flags
          // instead of adding to them.
          required = Require(s, env, &flags);
          continue;
        }
        std::string key = name + ":" + std::to_string(s.line) + ":sm" + std::to_string(sm / 10);
        auto report = [&](const Outcome& o) {
          if (!o.applicable) return;
          results->push_back(key + " " + (o.pass ? "pass" : "fail") + (o.pass || o.why.empty() ? "" : " " + o.why));
        };
        // Resource sections under an unmet [require] are passed over as well, so the state keeps
        // what earlier sections left in it.
        if (!required) continue;
        std::string kind, marks;
        if (ShaderHeader(h, &kind, &marks)) {
          bool expectFail = false, known = true;
          std::string rest = marks;
          while (!rest.empty()) {
            std::string cond;
            // Several fail marks are joined by "or". "fail(sm<3)" expects a refusal in the pass
            // with sm 20 and a successful compile in the one with 30.
            if (TakeMark(rest, "fail", &cond)) expectFail = expectFail || cond.empty() || EvalCond(cond, env);
            else if (TakeMark(rest, "todo", &cond) || TakeMark(rest, "notimpl", &cond)) continue;
            else {
              known = false;
              break;
            }
          }
          // A mark that the loop does not recognise leaves the whole section uncompiled and
          // unreported, since its expectation is not understood.
          if (!known) continue;
          if (kind == "pixel shader" || kind == "vertex shader") {
            if (kind == "pixel shader" && sm == 20 && preprocOnly_) continue;
            report(CompileShader(s, kind == "pixel shader", env, flags, expectFail));
          } else if (kind == "effect") {
            report(CompileEffect(s, env, flags, expectFail));
          } else if (kind == "preproc") {
            // Preprocessing involves no profile, so one run is enough, and it is reported under
            // the key of model 2.
            if (sm == 20) report(Preprocess(s, expectFail));
          } else {
            // Other stages (compute, hull, domain, geometry) are of later models.
            ps_.reset();
            continue;
          }
          continue;
        }
        if (StartsWith(h, "srv ") || StartsWith(h, "texture ")) {
          ParseTexture(s);
        } else if (StartsWith(h, "sampler ")) {
          ParseSampler(s);
        } else if (h == "input layout") {
          ParseLayout(s);
        } else if (StartsWith(h, "vb ") || StartsWith(h, "vertex buffer ")) {
          int slot = std::atoi(h.substr(h.find(' ') + 1).c_str());
          std::vector<float> v;
          for (const std::string& l : DataLines(s))
            for (double d : Numbers(l)) v.push_back(static_cast<float>(d));
          // A later section for the same slot replaces the earlier data. Values are kept as floats
          // whatever the layout says, and Draw works out the stride from the layout.
          vb_[slot] = v;
        } else if (StartsWith(h, "rtv ") || StartsWith(h, "render target ")) {
          ParseTarget(s);
        } else if (h == "test") {
          report(Test(s, env));
        }
      }
    }
  }

  bool preprocOnly_ = false;

 private:
  // Splits "pixel shader fail(sm<3)" into the kind and the marks behind it. The kind must be the
  // whole header or be followed by a blank.
  static bool ShaderHeader(const std::string& h, std::string* kind, std::string* marks) {
    for (const char* k : {"pixel shader", "vertex shader", "effect", "preproc", "compute shader", "hull shader",
                          "domain shader", "geometry shader"}) {
      if (StartsWith(h, k) && (h.size() == std::strlen(k) || h[std::strlen(k)] == ' ')) {
        *kind = k;
        *marks = Trim(h.substr(std::strlen(k)));
        return true;
      }
    }
    return false;
  }

  // Every data line has to be met, and a line of unknown form counts as unmet. This is how parts
  // that need features of later models drop out.
  bool Require(const Section& s, const Env& env, DWORD* flags) {
    *flags = 0;
    bool ok = true;
    for (const std::string& l : DataLines(s)) {
      if (StartsWith(l, "shader model")) {
        std::string rest = Trim(l.substr(12));
        std::string op;
        while (!rest.empty() && std::strchr("<>=", rest[0])) op += rest[0], rest.erase(0, 1);
        int m = static_cast<int>(std::lround(std::atof(rest.c_str()) * 10));
        // A line without an operator, such as "shader model 3.0", falls through to equality.
        bool sat = op == ">=" ? env.sm >= m : op == "<" ? env.sm < m : op == ">" ? env.sm > m : op == "<=" ? env.sm <= m
                                                                                                            : env.sm == m;
        ok = ok && sat;
      } else if (StartsWith(l, "options:")) {
        std::string o = l.substr(8);
        if (o.find("row-major") != std::string::npos) *flags |= D3DXSHADER_PACKMATRIX_ROWMAJOR;
        if (o.find("column-major") != std::string::npos) *flags |= D3DXSHADER_PACKMATRIX_COLUMNMAJOR;
        if (o.find("backcompat") != std::string::npos) *flags |= D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY;
        if (o.find("unbounded") != std::string::npos) ok = false;
      } else {
        ok = false;  // features of later models (float64, uav formats, wave ops...)
      }
    }
    return ok;
  }

  void ResetState() {
    ps_.reset();
    vs_.reset();
    textures_.clear();
    samplers_.clear();
    layout_.clear();
    vb_.clear();
    rtFormat_ = D3DFMT_A32B32G32R32F;
    rtWidth_ = 640;
    rtHeight_ = 480;
    rtSupported_ = true;
    // True beside a null ps_ or vs_ means that no such section has come yet. Draw reads this state
    // of the vertex shader as a request for its default one.
    psOk_ = vsOk_ = true;
    lastExpectedFail_ = false;
  }

  static std::string Profile(bool pixel, const Env& env) {
    return std::string(pixel ? "ps_" : "vs_") + (env.sm >= 30 ? "3_0" : "2_0");
  }

  struct Code {
    std::vector<DWORD> tokens;
  };

  // Compiles main of one section and keeps the bytecode for the tests that follow. After a failure
  // the stored shader is null, so a later draw cannot go on with the shader of an earlier section.
  Outcome CompileShader(const Section& s, bool pixel, const Env& env, DWORD flags, bool expectFail) {
    std::string src = s.Text();
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* err = nullptr;
    std::string profile = Profile(pixel, env);
    HRESULT hr = D3DXCompileShader(src.c_str(), static_cast<UINT>(src.size()), nullptr, nullptr, "main",
                                   profile.c_str(), flags, &code, &err, nullptr);
    // A successful compile can bring messages too, namely warnings, so the buffer is read and
    // released on both paths.
    std::string messages = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    Outcome o;
    std::shared_ptr<Code> c;
    if (SUCCEEDED(hr)) {
      c = std::make_shared<Code>();
      const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
      // The buffer's size is in bytes and a token is a DWORD of four. The tokens are copied
      // because the buffer is released right after.
      c->tokens.assign(t, t + code->GetBufferSize() / 4);
      code->Release();
    }
    if (pixel) {
      ps_ = c;
      psOk_ = SUCCEEDED(hr);
    } else {
      vs_ = c;
      vsOk_ = SUCCEEDED(hr);
    }
    // A [test] after a shader the reference refuses does not apply.
    lastExpectedFail_ = expectFail;
    if (expectFail) {
      // Any refusal counts as the expected one; the message is not compared.
      o.pass = FAILED(hr);
      if (!o.pass) o.why = "compiled; the reference refuses it";
    } else {
      o.pass = SUCCEEDED(hr);
      if (!o.pass) o.why = "refused: " + FirstLine(messages);
    }
    if (verbose_ && !o.pass) std::fprintf(stderr, "%s\n%s\n", src.c_str(), messages.c_str());
    return o;
  }

  // Drops the place in front of "error" and cuts the text to 100 characters. It has to be a single
  // line, because the child sends its results line by line and a newline would split one in two.
  static std::string FirstLine(const std::string& m) {
    std::string t = m.substr(0, m.find('\n'));
    size_t e = t.find("error");
    if (e != std::string::npos) t = t.substr(e);
    return t.substr(0, 100);
  }

  // Checks only whether the effect can be created. It is released at once and leaves nothing
  // behind for a [test].
  Outcome CompileEffect(const Section& s, const Env&, DWORD flags, bool expectFail) {
    std::string src = s.Text();
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffect(dev_, src.c_str(), static_cast<UINT>(src.size()), nullptr, nullptr, flags, nullptr,
                                  &fx, &err);
    std::string messages = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    if (fx) fx->Release();
    Outcome o;
    o.pass = expectFail ? FAILED(hr) : SUCCEEDED(hr);
    if (!o.pass) o.why = expectFail ? "compiled; the reference refuses it" : "refused: " + FirstLine(messages);
    if (verbose_ && !o.pass) std::fprintf(stderr, "%s\n%s\n", src.c_str(), messages.c_str());
    return o;
  }

  Outcome Preprocess(const Section& s, bool expectFail) {
    std::string src = s.Text();
    ID3DXBuffer* out = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXPreprocessShader(src.c_str(), static_cast<UINT>(src.size()), nullptr, nullptr, &out, &err);
    std::string text = out ? static_cast<const char*>(out->GetBufferPointer()) : "";
    std::string messages = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (out) out->Release();
    if (err) err->Release();
    Outcome o;
    if (expectFail) {
      o.pass = FAILED(hr);
      if (!o.pass) o.why = "preprocessed; the reference refuses it";
    } else if (FAILED(hr)) {
      o.pass = false;
      o.why = "refused: " + FirstLine(messages);
    } else {
      // The words of the output, outside #line directives.
      bool pass = false, fail = false;
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        if (Trim(line).rfind("#", 0) == 0) continue;
        std::string word;
        // Runs one step past the end with a pretended blank, which closes a word standing last on
        // the line. Only whole words count, so "passed" or "pass_1" is not "pass".
        for (size_t i = 0; i <= line.size(); ++i) {
          char ch = i < line.size() ? line[i] : ' ';
          if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
            word += ch;
          } else {
            if (word == "pass") pass = true;
            if (word == "fail") fail = true;
            word.clear();
          }
        }
      }
      o.pass = pass && !fail;
      if (!o.pass) o.why = fail ? "output says fail" : "output lacks pass";
    }
    if (verbose_ && !o.pass) std::fprintf(stderr, "%s\n--- gave:\n%s\n%s\n", src.c_str(), text.c_str(), messages.c_str());
    return o;
  }

  // Sets format and component count together through the comma operator, whose last operand, true,
  // is the result. An unknown name leaves both untouched.
  static bool FormatOf(const std::string& f, D3DFORMAT* fmt, int* comps) {
    if (f == "r32g32b32a32-float" || f == "r32g32b32a32_float") return *fmt = D3DFMT_A32B32G32R32F, *comps = 4, true;
    if (f == "r32g32-float") return *fmt = D3DFMT_G32R32F, *comps = 2, true;
    if (f == "r32-float") return *fmt = D3DFMT_R32F, *comps = 1, true;
    return false;
  }

  void ParseTexture(const Section& s) {
    int slot = std::atoi(s.header.substr(s.header.find(' ') + 1).c_str());
    Texture t;
    for (const std::string& l : DataLines(s)) {
      if (StartsWith(l, "size")) {
        std::string inside = l.substr(l.find('(') + 1);
        inside = inside.substr(0, inside.find(')'));
        std::vector<std::string> parts;
        std::stringstream ss(inside);
        std::string p;
        while (std::getline(ss, p, ',')) parts.push_back(Trim(p));
        if (!parts.empty() && !std::isdigit(static_cast<unsigned char>(parts[0][0]))) {
          if (parts[0] != "2d") t.supported = false;
          parts.erase(parts.begin());
        }
        if (parts.size() >= 2) t.width = std::atoi(parts[0].c_str()), t.height = std::atoi(parts[1].c_str());
      } else if (StartsWith(l, "format")) {
        // A format outside FormatOf's list does not fail the section; it only marks the texture as
        // one that Draw leaves out.
        if (!FormatOf(Trim(l.substr(6)), &t.format, &t.comps)) t.supported = false;
      } else if (StartsWith(l, "levels")) {
        t.levels = std::atoi(l.substr(6).c_str());
      } else {
        // A line that is no known setting is texel data, appended in file order.
        for (double d : Numbers(l)) t.data.push_back(static_cast<float>(d));
      }
    }
    textures_[slot] = t;
  }

  void ParseSampler(const Section& s) {
    int slot = std::atoi(s.header.substr(s.header.find(' ') + 1).c_str());
    SamplerDesc d;
    for (const std::string& l : DataLines(s)) {
      std::istringstream in(l);
      std::string what;
      in >> what;
      if (what == "filter") {
        std::string f[3];
        in >> f[0] >> f[1] >> f[2];
        // The three words stand for the min, mag and mip filters in this order. Anything but
        // "linear", even a missing word, is point, so a filter line also replaces the mip default
        // of NONE.
        auto of = [](const std::string& x) { return x == "linear" ? D3DTEXF_LINEAR : D3DTEXF_POINT; };
        d.minF = of(f[0]);
        d.magF = of(f[1]);
        d.mipF = of(f[2]);
      } else if (what == "address") {
        // The words belong to u, v and w in turn, and an unknown or missing one means wrap.
        for (DWORD& a : d.address) {
          std::string x;
          in >> x;
          a = x == "clamp" ? D3DTADDRESS_CLAMP : x == "border" ? D3DTADDRESS_BORDER : x == "mirror" ? D3DTADDRESS_MIRROR
                                                                                                    : D3DTADDRESS_WRAP;
        }
      }
    }
    samplers_[slot] = d;
  }

  // Each layout section replaces the one before. "0 r32g32-float texcoord 1" becomes slot 0,
  // FLOAT2 of 8 bytes, usage TEXCOORD with index 1.
  void ParseLayout(const Section& s) {
    layout_.clear();
    for (const std::string& l : DataLines(s)) {
      std::istringstream in(l);
      Element e;
      std::string format, semantic;
      int index = 0;
      in >> e.slot >> format >> semantic;
      // The semantic's index may be left out and is then 0.
      if (!(in >> index)) index = 0;
      if (format == "r32-float") e.type = D3DDECLTYPE_FLOAT1, e.size = 4;
      else if (format == "r32g32-float") e.type = D3DDECLTYPE_FLOAT2, e.size = 8;
      else if (format == "r32g32b32-float") e.type = D3DDECLTYPE_FLOAT3, e.size = 12;
      else if (format == "r32g32b32a32-float") e.type = D3DDECLTYPE_FLOAT4, e.size = 16;
      else e.type = D3DDECLTYPE_UNUSED;
      std::string up;
      // HLSL semantics do not depend on case, so the name is raised to capitals before it is
      // looked up in the table.
      for (char ch : semantic) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      static const std::pair<const char*, BYTE> names[] = {
          {"POSITION", D3DDECLUSAGE_POSITION}, {"SV_POSITION", D3DDECLUSAGE_POSITION}, {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
          {"COLOR", D3DDECLUSAGE_COLOR},       {"NORMAL", D3DDECLUSAGE_NORMAL},         {"PSIZE", D3DDECLUSAGE_PSIZE},
          {"TANGENT", D3DDECLUSAGE_TANGENT},   {"BINORMAL", D3DDECLUSAGE_BINORMAL},     {"FOG", D3DDECLUSAGE_FOG},
          {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES}};
      bool found = false;
      for (const auto& n : names)
        if (up == n.first) e.usage = n.second, found = true;
      if (!found) e.type = D3DDECLTYPE_UNUSED;
      e.index = static_cast<BYTE>(index);
      layout_.push_back(e);
    }
  }

  void ParseTarget(const Section& s) {
    int slot = std::atoi(s.header.substr(s.header.find(' ') + 1).c_str());
    // Tests draw to target 0 alone. A section for another target switches off the tests for the
    // rest of this model's pass, since only ResetState sets the flag back.
    if (slot != 0) {
      rtSupported_ = false;
      return;
    }
    for (const std::string& l : DataLines(s)) {
      if (StartsWith(l, "format")) {
        int comps;
        if (!FormatOf(Trim(l.substr(6)), &rtFormat_, &comps)) rtSupported_ = false;
      } else if (StartsWith(l, "size")) {
        std::string inside = l.substr(l.find('(') + 1);
        if (!StartsWith(inside, "2d,")) rtSupported_ = false;
        // For "size (2d, 640, 480)" inside is "2d, 640, 480)". Skipping three characters keeps the
        // 2 of "2d" from being read as the width.
        std::vector<double> n = Numbers(inside.substr(3));
        if (n.size() >= 2) rtWidth_ = static_cast<int>(n[0]), rtHeight_ = static_cast<int>(n[1]);
      }
    }
  }

  // --- [test] ---------------------------------------------------------------------

  struct Frame {
    // Created by Test and released by it at the end. Draw, ReadBack and Probe only borrow it.
    IDirect3DSurface9* rt = nullptr;
    std::vector<float> pixels;  // read back, 4 floats a pixel
    // Reset by a draw or a clear, so that probes in a row share one copy of the target and the
    // next probe after a change fetches a new one.
    bool read = false;
  };

  // Runs the lines in order against a fresh render target. Uniforms and the alpha test stay in
  // force from one draw to the next. A failed draw or probe does not end the block, but a command
  // that does not apply does, and it withdraws the whole block along with failures already noted.
  // Such lines leave by break, not return, so the target is still released.
  Outcome Test(const Section& s, const Env& env) {
    Outcome o;
    if (!rtSupported_ || lastExpectedFail_) {
      o.applicable = false;
      return o;
    }
    // 256 registers of four floats, which is the 1024 that bounds the index where uniforms are
    // stored.
    float uniforms[256 * 4] = {};
    int uniformCount = 0;
    Frame frame;
    if (FAILED(dev_->CreateRenderTarget(static_cast<UINT>(rtWidth_), static_cast<UINT>(rtHeight_), rtFormat_,
                                        D3DMULTISAMPLE_NONE, 0, FALSE, &frame.rt, nullptr))) {
      o.pass = false;
      o.why = "no render target";
      return o;
    }
    dev_->SetRenderTarget(0, frame.rt);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    DWORD alphaFunc = 0;
    float alphaRef = 0;
    bool alphaTest = false;
    bool anyProbe = false;
    for (const auto& raw : s.lines) {
      std::string line = Trim(raw.second);
      if (line.empty() || line[0] == '%') continue;
      // Leading marks.
      bool run = true;
      // Marks can stand one behind another, so they are peeled off until the command itself is in
      // front. Only "if" decides whether the line runs; the rest are taken off without effect.
      for (;;) {
        std::string cond;
        if (TakeMark(line, "if", &cond)) {
          run = run && EvalCond(cond, env);
        } else if (TakeMark(line, "todo", &cond) || TakeMark(line, "bug", &cond) || TakeMark(line, "flaky", &cond) ||
                   TakeMark(line, "notimpl", &cond)) {
        } else if (TakeMark(line, "fail", &cond)) {
        } else {
          break;
        }
      }
      if (!run) continue;
      std::string fail;
      if (StartsWith(line, "uniform ")) {
        std::istringstream in(line.substr(8));
        int offset;
        std::string type;
        in >> offset >> type;
        std::string rest;
        std::getline(in, rest);
        std::vector<double> v = Numbers(rest);
        // The float registers filled here have no room for 64-bit values, so the block does not
        // apply.
        if (type.find("64") != std::string::npos || type.find("double") != std::string::npos) {
          o.applicable = false;
          break;
        }
        // The offset counts floats: "uniform 4 float4 1 2 3 4" fills entries 4 to 7, which is
        // register c1, and raises uniformCount to 8.
        for (size_t i = 0; i < v.size() && offset + static_cast<int>(i) < 1024; ++i) {
          double x = v[i];
          // Integers reach the shader as floats, after wrapping to 32 bits as their type demands:
          // an int of 4294967295 becomes -1, and a uint of -1 becomes 4294967295.
          if (type.rfind("int", 0) == 0) x = static_cast<double>(static_cast<int32_t>(static_cast<int64_t>(x)));
          if (type.rfind("uint", 0) == 0) x = static_cast<double>(static_cast<uint32_t>(static_cast<int64_t>(x)));
          uniforms[offset + static_cast<int>(i)] = static_cast<float>(x);
        }
        uniformCount = std::max(uniformCount, offset + static_cast<int>(v.size()));
      } else if (StartsWith(line, "draw ")) {
        frame.read = false;
        if (!Draw(line.substr(5), uniforms, uniformCount, alphaTest, alphaFunc, alphaRef, env, &fail)) {
          o.pass = false;
          // The first reason is kept, as later failures often follow from it.
          if (o.why.empty()) o.why = fail;
        }
      } else if (StartsWith(line, "probe ")) {
        std::string what = Trim(line.substr(6));
        if (StartsWith(what, "uav") || StartsWith(what, "dsv") || StartsWith(what, "rtv 1") || StartsWith(what, "rtv 2") ||
            StartsWith(what, "rtv 3")) {
          o.applicable = false;
          break;
        }
        if (StartsWith(what, "rtv 0")) what = Trim(what.substr(5));
        anyProbe = true;
        if (!Probe(what, &frame, &fail)) {
          o.pass = false;
          if (o.why.empty()) o.why = fail;
        }
      } else if (StartsWith(line, "clear rtv")) {
        std::vector<double> v = Numbers(line.substr(9));
        if (v.size() >= 5) {
          D3DCOLOR unused = 0;
          (void)unused;
          // Float targets: clear through a colour (0..1 per channel) is all
          // the API has; the suite clears with values in that range.
          auto c = [&](size_t i) { return static_cast<DWORD>(std::lround(std::clamp(v[i], 0.0, 1.0) * 255)); };
          // In "clear rtv 0 r g b a" the first number is the target, so the channels are v[1] to
          // v[4]. The macro wants alpha first.
          dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(c(4), c(1), c(2), c(3)), 1.0f, 0);
          frame.read = false;
        }
      } else if (StartsWith(line, "alpha test")) {
        std::istringstream in(line.substr(10));
        std::string w1, w2;
        in >> w1;
        static const std::pair<const char*, DWORD> funcs[] = {
            {"never", D3DCMP_NEVER},        {"less", D3DCMP_LESS},     {"equal", D3DCMP_EQUAL},
            {"greater", D3DCMP_GREATER},    {"always", D3DCMP_ALWAYS}, {"not", D3DCMP_NOTEQUAL}};
        alphaTest = true;
        // A comparison word missing from the table leaves the test at "always", which lets each
        // pixel pass.
        alphaFunc = D3DCMP_ALWAYS;
        for (const auto& f : funcs)
          if (w1 == f.first) alphaFunc = f.second;
        std::string next;
        // Remembers the place behind the first word. In "less equal 0.5" the next word belongs to
        // the comparison, while in "greater 0.5" it is already the reference value and has to be
        // read again.
        std::streampos at = in.tellg();
        if (in >> next) {
          if (next == "equal" && (alphaFunc == D3DCMP_LESS || alphaFunc == D3DCMP_GREATER || alphaFunc == D3DCMP_NOTEQUAL)) {
            alphaFunc = alphaFunc == D3DCMP_LESS ? D3DCMP_LESSEQUAL : alphaFunc == D3DCMP_GREATER ? D3DCMP_GREATEREQUAL
                                                                                                   : D3DCMP_NOTEQUAL;
          } else {
            // Reading the last word of the line sets the end-of-file state, which is cleared
            // before the stream moves back.
            in.clear();
            in.seekg(at);
          }
        }
        double ref = 0;
        in >> ref;
        alphaRef = static_cast<float>(ref);
      } else {
        // Commands of later models (dispatch, depth, sample masks...).
        o.applicable = false;
        break;
      }
    }
    dev_->SetRenderTarget(0, nullptr);
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference, which is given back once the device has taken the surface as
    // its target.
    if (SUCCEEDED(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      dev_->SetRenderTarget(0, back);
      back->Release();
    }
    frame.rt->Release();
    if (!anyProbe && o.pass) o.applicable = o.applicable && true;
    return o;
  }

  // Builds the device objects for one draw from the stored sections, draws, and releases them
  // again. On false, fail holds the reason.
  bool Draw(const std::string& what, const float* uniforms, int uniformCount, bool alphaTest, DWORD alphaFunc,
            float alphaRef, const Env& env, std::string* fail) {
    if (!psOk_ || !ps_) {
      *fail = "no pixel shader";
      return false;
    }
    if (!vsOk_) {
      *fail = "no vertex shader";
      return false;
    }
    std::vector<DWORD> vsTokens;
    if (vs_) {
      vsTokens = vs_->tokens;
    } else {
      // Used when the file has no vertex shader. It passes positions through as clip coordinates,
      // which suits the corners of "draw quad" at -1 and 1.
      static const char kVs[] = "float4 main(float4 pos : position) : position { return pos; }";
      ID3DXBuffer* code = nullptr;
      if (FAILED(D3DXCompileShader(kVs, sizeof kVs - 1, nullptr, nullptr, "main", Profile(false, env).c_str(), 0, &code,
                                   nullptr, nullptr))) {
        *fail = "default vertex shader";
        return false;
      }
      const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
      vsTokens.assign(t, t + code->GetBufferSize() / 4);
      code->Release();
    }
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    if (FAILED(dev_->CreateVertexShader(vsTokens.data(), &vs))) {
      *fail = "CreateVertexShader refused the bytecode";
      return false;
    }
    if (FAILED(dev_->CreatePixelShader(ps_->tokens.data(), &ps))) {
      vs->Release();
      *fail = "CreatePixelShader refused the bytecode";
      return false;
    }
    dev_->SetVertexShader(vs);
    dev_->SetPixelShader(ps);
    // Rounds up to whole registers: 5 floats take 2. Both stages get the same values from c0 on,
    // the pixel stage at most 224 registers, the number ps_3_0 has.
    int regs = (uniformCount + 3) / 4;
    if (regs > 0) {
      dev_->SetVertexShaderConstantF(0, uniforms, static_cast<UINT>(std::min(regs, 256)));
      dev_->SetPixelShaderConstantF(0, uniforms, static_cast<UINT>(std::min(regs, 224)));
    }
    // With culling and depth off, neither the winding nor the depth order of a test's triangles
    // can hide pixels.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest ? TRUE : FALSE);
    if (alphaTest) {
      dev_->SetRenderState(D3DRS_ALPHAFUNC, alphaFunc);
      // The render state takes the reference as an integer from 0 to 255, so 0.5 becomes 128.
      dev_->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(std::lround(std::clamp(alphaRef, 0.0f, 1.0f) * 255)));
    }
    std::vector<IDirect3DTexture9*> textures;
    for (const auto& [slot, t] : textures_) {
      if (!t.supported) continue;
      IDirect3DTexture9* tex = nullptr;
      if (FAILED(dev_->CreateTexture(static_cast<UINT>(t.width), static_cast<UINT>(t.height), static_cast<UINT>(t.levels),
                                     0, t.format, D3DPOOL_MANAGED, &tex, nullptr)))
        continue;
      // Runs on through the levels, as the data lists them one behind the other.
      size_t at = 0;
      for (int level = 0; level < t.levels; ++level) {
        // Each level halves the size but never goes below 1: a 4x2 texture has the levels 4x2, 2x1
        // and 1x1.
        int w = std::max(1, t.width >> level), h = std::max(1, t.height >> level);
        D3DLOCKED_RECT lr;
        if (FAILED(tex->LockRect(static_cast<UINT>(level), &lr, nullptr, 0))) continue;
        for (int y = 0; y < h; ++y) {
          // Pitch is in bytes and may be larger than the row, so the row's address is worked out
          // on a byte pointer.
          float* row = reinterpret_cast<float*>(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch);
          for (int x = 0; x < w * t.comps; ++x) row[x] = at < t.data.size() ? t.data[at++] : 0.0f;
        }
        tex->UnlockRect(static_cast<UINT>(level));
      }
      dev_->SetTexture(static_cast<DWORD>(slot), tex);
      textures.push_back(tex);
    }
    // All 16 stages are written for each draw, so settings from an earlier test cannot linger on a
    // stage this one leaves out.
    for (DWORD i = 0; i < 16; ++i) {
      SamplerDesc d;
      auto it = samplers_.find(static_cast<int>(i));
      if (it != samplers_.end()) d = it->second;
      dev_->SetSamplerState(i, D3DSAMP_MINFILTER, d.minF);
      dev_->SetSamplerState(i, D3DSAMP_MAGFILTER, d.magF);
      dev_->SetSamplerState(i, D3DSAMP_MIPFILTER, d.mipF);
      dev_->SetSamplerState(i, D3DSAMP_ADDRESSU, d.address[0]);
      dev_->SetSamplerState(i, D3DSAMP_ADDRESSV, d.address[1]);
      dev_->SetSamplerState(i, D3DSAMP_ADDRESSW, d.address[2]);
    }
    bool ok = true;
    std::istringstream in(what);
    std::string kind;
    in >> kind;
    dev_->BeginScene();
    if (kind == "quad") {
      static const D3DVERTEXELEMENT9 elements[] = {
          {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
      IDirect3DVertexDeclaration9* decl = nullptr;
      dev_->CreateVertexDeclaration(elements, &decl);
      dev_->SetVertexDeclaration(decl);
      // Four corners of a strip, two floats or 8 bytes each. A FLOAT2 position is completed with z
      // = 0 and w = 1, so the quad covers the whole target.
      static const float quad[] = {-1, -1, -1, 1, 1, -1, 1, 1};
      ok = SUCCEEDED(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 8));
      if (decl) decl->Release();
    } else if (kind == "triangle" || kind == "point") {
      std::string topo;
      int count = 0;
      if (kind == "triangle") in >> topo;
      else in >> topo;  // "list"
      in >> count;
      std::vector<D3DVERTEXELEMENT9> elements;
      std::map<int, int> stride;
      for (const Element& e : layout_) {
        if (e.type == D3DDECLTYPE_UNUSED) {
          *fail = "vertex format of a later model";
          ok = false;
          break;
        }
        // The offset is what the slot has gathered so far, so elements are packed without gaps in
        // layout order. A float4 followed by a float2 in slot 0 gives offsets 0 and 16 and a
        // stride of 24.
        elements.push_back({static_cast<WORD>(e.slot), static_cast<WORD>(stride[e.slot]), e.type, D3DDECLMETHOD_DEFAULT,
                            e.usage, e.index});
        stride[e.slot] += e.size;
      }
      elements.push_back(D3DDECL_END());
      IDirect3DVertexDeclaration9* decl = nullptr;
      std::vector<IDirect3DVertexBuffer9*> buffers;
      if (ok && SUCCEEDED(dev_->CreateVertexDeclaration(elements.data(), &decl))) {
        dev_->SetVertexDeclaration(decl);
        for (const auto& [slot, data] : vb_) {
          IDirect3DVertexBuffer9* vb = nullptr;
          // A slot without data still gets 4 bytes, so the requested length is never zero.
          UINT bytes = static_cast<UINT>(std::max<size_t>(4, data.size() * 4));
          if (FAILED(dev_->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb, nullptr))) continue;
          void* p = nullptr;
          vb->Lock(0, 0, &p, 0);
          if (!data.empty()) std::memcpy(p, data.data(), data.size() * 4);
          vb->Unlock();
          dev_->SetStreamSource(static_cast<UINT>(slot), vb, 0, static_cast<UINT>(stride[slot]));
          buffers.push_back(vb);
        }
        D3DPRIMITIVETYPE type = kind == "point" ? D3DPT_POINTLIST : topo == "strip" ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST;
        // The count in the file is of vertices, while the device wants primitives: 4 vertices make
        // 2 triangles as a strip, and 6 make 2 as a list.
        UINT prims = type == D3DPT_POINTLIST ? static_cast<UINT>(count)
                     : type == D3DPT_TRIANGLESTRIP ? static_cast<UINT>(std::max(0, count - 2))
                                                   : static_cast<UINT>(count / 3);
        ok = SUCCEEDED(dev_->DrawPrimitive(type, 0, prims));
        // The streams are unbound before the buffers are released, and a later draw that uses
        // fewer slots finds none of them still set.
        for (UINT i = 0; i < 16; ++i) dev_->SetStreamSource(i, nullptr, 0, 0);
        for (IDirect3DVertexBuffer9* b : buffers) b->Release();
        decl->Release();
      } else if (ok) {
        *fail = "CreateVertexDeclaration";
        ok = false;
      }
    } else {
      *fail = "draw " + what;
      ok = false;
    }
    // No path returns between BeginScene and here, so a refused draw closes its scene too.
    dev_->EndScene();
    if (!ok && fail->empty()) *fail = "draw failed";
    dev_->SetVertexShader(nullptr);
    dev_->SetPixelShader(nullptr);
    vs->Release();
    ps->Release();
    for (DWORD i = 0; i < 16; ++i) dev_->SetTexture(i, nullptr);
    for (IDirect3DTexture9* t : textures) t->Release();
    return ok;
  }

  // The target was created as not lockable, so its content goes through a system memory surface of
  // the same size and format.
  bool ReadBack(Frame* f) {
    if (f->read) return true;
    D3DSURFACE_DESC desc;
    f->rt->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(dev_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
      return false;
    if (FAILED(dev_->GetRenderTargetData(f->rt, copy))) {
      copy->Release();
      return false;
    }
    D3DLOCKED_RECT lr;
    copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    int comps = desc.Format == D3DFMT_R32F ? 1 : desc.Format == D3DFMT_G32R32F ? 2 : 4;
    f->pixels.assign(size_t(desc.Width) * desc.Height * 4, 0.0f);
    for (UINT y = 0; y < desc.Height; ++y) {
      const float* row = reinterpret_cast<const float*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
      // Channels the format lacks are filled in as 0 for green and blue and 1 for alpha: an R32F
      // pixel of 0.5 reads (0.5, 0, 0, 1). Probes can thus work on four floats per pixel for each
      // format.
      for (UINT x = 0; x < desc.Width; ++x)
        for (int c = 0; c < 4; ++c)
          f->pixels[(size_t(y) * desc.Width + x) * 4 + size_t(c)] = c < comps ? row[x * size_t(comps) + size_t(c)]
                                                                             : (c == 3 ? 1.0f : 0.0f);
    }
    copy->UnlockRect();
    copy->Release();
    f->read = true;
    return true;
  }

  // Counts the representable floats between the two values. With ulps 0 the bits must match,
  // except that -0 equals +0.
  static bool CompareFloat(float got, float want, unsigned ulps) {
    int32_t x, y;
    std::memcpy(&x, &got, 4);
    std::memcpy(&y, &want, 4);
    // Negative floats have bit patterns that grow away from zero. Mirroring them puts the integers
    // in the order of the floats: -0 becomes 0 and the smallest negative value becomes -1.
    if (x < 0) x = INT_MIN - x;
    if (y < 0) y = INT_MIN - y;
    // Two values far apart with opposite signs differ by more than 32 bits can hold.
    int64_t d = static_cast<int64_t>(x) - static_cast<int64_t>(y);
    return (d < 0 ? -d : d) <= static_cast<int64_t>(ulps);
  }

  // Takes "all rgba (...)" or "(x, y, w, h) rgba (...) 2". Width and height default to 1, and the
  // number behind the values is the tolerance in ulps, 0 if absent.
  bool Probe(const std::string& what, Frame* f, std::string* fail) {
    int x0 = 0, y0 = 0, w = 1, h = 1;
    std::string rest;
    if (StartsWith(what, "all")) {
      w = rtWidth_;
      h = rtHeight_;
      rest = Trim(what.substr(3));
    } else if (!what.empty() && what[0] == '(') {
      size_t close = what.find(')');
      std::vector<double> v = Numbers(what.substr(1, close - 1));
      if (v.size() >= 2) x0 = static_cast<int>(v[0]), y0 = static_cast<int>(v[1]);
      if (v.size() >= 4) w = static_cast<int>(v[2]), h = static_cast<int>(v[3]);
      rest = Trim(what.substr(close + 1));
    } else {
      *fail = "probe syntax";
      return false;
    }
    std::string channels = rest.substr(0, rest.find_first_of(" ("));
    if (channels != "rgba" && channels != "rgb" && channels != "rg" && channels != "r") {
      *fail = "probe of " + channels;
      return false;
    }
    size_t open = rest.find('('), close = rest.find(')');
    std::vector<double> want = Numbers(rest.substr(open + 1, close - open - 1));
    std::vector<double> tail = Numbers(rest.substr(close + 1));
    unsigned ulps = tail.empty() ? 0 : static_cast<unsigned>(tail[0]);
    if (!ReadBack(f)) {
      *fail = "read back";
      return false;
    }
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        if (x < 0 || y < 0 || x >= rtWidth_ || y >= rtHeight_) continue;
        const float* p = &f->pixels[(size_t(y) * size_t(rtWidth_) + size_t(x)) * 4];
        // The number of expected values decides how many channels are compared, starting with red;
        // the channel word is only checked for its spelling.
        for (size_t c = 0; c < want.size() && c < 4; ++c)
          if (!CompareFloat(p[c], static_cast<float>(want[c]), ulps)) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "probe (%d,%d) got (%g, %g, %g, %g) want %s", x, y, p[0], p[1], p[2], p[3],
                          rest.substr(open, close - open + 1).c_str());
            *fail = buf;
            // The first pixel that differs, in row order, ends the probe, so one message stands
            // for the whole area.
            return false;
          }
      }
    return true;
  }

  void Release() {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    dev_ = nullptr;
    d3d_ = nullptr;
  }

  bool verbose_;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  std::shared_ptr<Code> ps_, vs_;
  // Kept apart from the pointers, because a null pointer alone does not tell a missing section
  // from one that failed to compile.
  bool psOk_ = true, vsOk_ = true;
  // What the latest pixel or vertex shader section was expected to do, not what it did. Test reads
  // it to skip blocks that have no defined result.
  bool lastExpectedFail_ = false;
  std::map<int, Texture> textures_;
  std::map<int, SamplerDesc> samplers_;
  std::vector<Element> layout_;
  std::map<int, std::vector<float>> vb_;
  D3DFORMAT rtFormat_ = D3DFMT_A32B32G32R32F;
  int rtWidth_ = 640, rtHeight_ = 480;
  bool rtSupported_ = true;
};

// Opening the directory is the check, so a plain file and a directory that cannot be read both
// give false.
bool IsDir(const std::string& p) {
  DIR* d = opendir(p.c_str());
  if (!d) return false;
  closedir(d);
  return true;
}

// Looks in the directory and its hlsl folder, no deeper. Names stay relative to dir, and they are
// sorted because readdir promises no order.
std::vector<std::string> ListTests(const std::string& dir) {
  std::vector<std::string> out;
  for (const char* sub : {"", "hlsl/"}) {
    std::string d = dir + "/" + sub;
    DIR* h = opendir(d.c_str());
    if (!h) continue;
    while (dirent* e = readdir(h)) {
      std::string n = e->d_name;
      // The suffix has 12 characters, and a name made of nothing else is left out.
      if (n.size() > 12 && n.compare(n.size() - 12, 12, ".shader_test") == 0) out.push_back(std::string(sub) + n);
    }
    closedir(h);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs one file in a child process (a crash or a hang is that file's).
bool RunIsolated(const std::string& dir, const std::string& name, bool verbose, std::vector<std::string>* results,
                 std::string* crash) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The signal ends a child that hangs for 120 seconds, and the parent then reports it like any
    // other crash.
    alarm(120);
    Runner r(verbose);
    std::vector<std::string> lines;
    // Results are collected first and sent after the whole file is done, so a file that crashes
    // delivers none of its blocks.
    if (r.Init()) r.RunFile(dir + "/" + name, name, &lines);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    size_t off = 0;
    // write may take only part of the data, so the rest is sent in further rounds.
    while (off < all.size()) {
      ssize_t n = write(fds[1], all.data() + off, all.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    close(fds[1]);
    std::fflush(stderr);
    // Leaves without flushing stdio buffers copied from the parent by fork. A normal exit could
    // print the parent's pending output a second time.
    _exit(0);
  }
  // The parent has to close its own writing end, or read would never see the end of the data.
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading. The other way round, a child with more output than the pipe can
  // hold would block in write while the parent waited for it to end.
  waitpid(pid, &status, 0);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) results->push_back(line);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *crash = WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status)) : "exit status";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus, known, sourceDir;
  bool update = false, verbose = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--corpus" && i + 1 < argc) corpus = argv[++i];
    else if (a == "--source-dir" && i + 1 < argc) sourceDir = argv[++i];
    else if (a == "--known" && i + 1 < argc) known = argv[++i];
    else if (a == "--update") update = true;
    else if (a == "--verbose") verbose = true;
    else only.push_back(a);
  }
  // The corpus is looked for in a fixed order: --corpus, then the environment variable, then a
  // search starting from --source-dir.
  if (corpus.empty()) {
    if (const char* e = std::getenv("HLSL_TESTS_DIR")) corpus = e;
  }
  if (corpus.empty() && !sourceDir.empty()) {
    // ../shared/corpus/hlsl-tests beside the clone (or beside a parent).
    std::string d = sourceDir;
    // Tries the source directory itself and its three nearest parents, and stops at the first hit.
    for (int up = 0; up < 4 && corpus.empty(); ++up) {
      std::string c = d + "/../shared/corpus/hlsl-tests";
      if (IsDir(c)) corpus = c;
      d += "/..";
    }
  }
  if (corpus.empty() || !IsDir(corpus)) {
    std::printf("SKIP: the HLSL test corpus (../shared/corpus/hlsl-tests) is absent\n");
    return 77;
  }
  std::vector<std::string> files = only.empty() ? ListTests(corpus) : only;
  std::set<std::string> knownFailures;
  std::vector<std::string> knownLines;  // as they stand, for --update
  if (!known.empty()) {
    std::ifstream f(known);
    std::string line;
    while (std::getline(f, line)) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      // Only the part before the first blank is the key, so an entry may carry a reason behind it,
      // like the result lines themselves.
      knownFailures.insert(line.substr(0, line.find(' ')));
      knownLines.push_back(line);
    }
  }
  int pass = 0, failed = 0, unexpected = 0, crashes = 0;
  std::vector<std::string> fixed;
  for (const std::string& name : files) {
    std::vector<std::string> results;
    std::string crash;
    // A crash is counted beside the results; lines that did arrive are still evaluated below.
    if (!RunIsolated(corpus, name, verbose, &results, &crash)) {
      std::printf("CRASH %s: %s\n", name.c_str(), crash.c_str());
      ++crashes;
    }
    for (const std::string& r : results) {
      std::string key = r.substr(0, r.find(' '));
      bool ok = r.compare(key.size(), 5, " pass") == 0;
      if (ok) {
        ++pass;
        if (knownFailures.count(key)) fixed.push_back(key);
      } else {
        ++failed;
        if (!knownFailures.count(key)) {
          ++unexpected;
          std::printf("UNEXPECTED FAILURE %s\n", r.c_str());
        } else if (verbose) {
          std::printf("known failure %s\n", r.c_str());
        }
      }
    }
  }
  for (const std::string& k : fixed) std::printf("now passes (remove from the known failures): %s\n", k.c_str());
  if (update && !known.empty()) {
    // Only blocks that now pass leave the list: a new failure is a
    // regression to fix, never to list, and blocks of files not run stay.
    std::set<std::string> passing(fixed.begin(), fixed.end());
    // Opening the file empties it, which is possible because its entries already sit in
    // knownLines. Comment lines were not kept, so the fixed header takes their place.
    std::ofstream f(known);
    f << "# Blocks of ../shared/corpus/hlsl-tests that fail on our compiler and device: file:line:model.\n"
         "# The list may only shrink (tests/platform/d3dx9/hlsl_suite/shader_runner.cpp; --update removes the\n"
         "# blocks that now pass).\n";
    for (const std::string& l : knownLines)
      if (!passing.count(l.substr(0, l.find(' ')))) f << l << "\n";
  }
  int total = pass + failed;
  std::printf("HLSL suite (shader models 2 and 3): %d blocks, %d pass (%.1f%%), %d known failures, %d unexpected, %d "
              "crashes\n",
              total, pass, total ? 100.0 * pass / total : 0.0, failed - unexpected, unexpected, crashes);
  // This line leaves known failures out of both numbers, unlike the summary above it.
  std::printf("%d passed, %d failed\n", pass, unexpected + crashes);
  // An entry that now passes does not fail the run by itself; only new failures and crashes do.
  return unexpected || crashes ? 1 : 0;
}
