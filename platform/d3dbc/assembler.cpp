// Shader assembly text to tokens, through the bytecode writer.
#include "d3dbc/assembler.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "d3dbc/opcodes.h"
#include "d3dbc/syntax.h"
#include "d3dbc/tokens.h"
#include "d3dbc/writer.h"
// The validator is still the device's (it moves into this library next).
#include "d3d9/shader/program.h"

namespace winlin::sh {
namespace {

struct Line {
  int number;
  std::string text;       // comments removed
  std::vector<int> cols;  // column of each character in the source line
};

// Splits the source into lines without comments (// ; and /* */).
std::vector<Line> SplitLines(std::string_view src) {
  std::vector<Line> lines;
  Line cur{1, {}, {}};
  int col = 1;
  bool block = false;
  for (size_t i = 0; i < src.size(); ++i) {
    char ch = src[i];
    if (ch == '\n') {
      lines.push_back(std::move(cur));
      cur = Line{int(lines.size()) + 1, {}, {}};
      col = 1;
      continue;
    }
    if (block) {
      if (ch == '*' && i + 1 < src.size() && src[i + 1] == '/') {
        block = false;
        ++i;
        col += 2;
      } else {
        ++col;
      }
      continue;
    }
    if (ch == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      block = true;
      ++i;
      col += 2;
      continue;
    }
    if ((ch == '/' && i + 1 < src.size() && src[i + 1] == '/') || ch == ';') {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
      continue;
    }
    if (ch == '\r') continue;
    cur.text += ch == '\t' ? ' ' : ch;
    cur.cols.push_back(col++);
  }
  lines.push_back(std::move(cur));
  return lines;
}

class Assembler {
 public:
  Assembler(std::vector<AsmDiagnostic>* diags) : diags_(diags) {}

  bool Run(std::string_view source, const AssembleOptions& options, std::vector<DWORD>* tokens);

 private:
  // A cursor over one line.
  struct Cursor {
    const Line* line;
    size_t pos = 0;
    void Skip() {
      while (pos < line->text.size() && line->text[pos] == ' ') ++pos;
    }
    bool AtEnd() {
      Skip();
      return pos >= line->text.size();
    }
    char Peek() {
      Skip();
      return pos < line->text.size() ? line->text[pos] : '\0';
    }
    bool Eat(char c) {
      if (Peek() != c) return false;
      ++pos;
      return true;
    }
    int Column() const {
      if (line->cols.empty()) return 1;
      return pos < line->cols.size() ? line->cols[pos] : line->cols.back() + 1;
    }
    std::string Word(bool underscore = true) {
      Skip();
      size_t start = pos;
      while (pos < line->text.size() && (std::isalnum(static_cast<unsigned char>(line->text[pos])) ||
                                         (underscore && line->text[pos] == '_')))
        ++pos;
      return line->text.substr(start, pos - start);
    }
  };

  bool Error(const Cursor& c, const std::string& message, const char* code = "X2000") {
    diags_->push_back(AsmDiagnostic{c.line->number, c.Column(), false, code, message});
    return false;
  }

  bool Statement(const Line& line);
  bool Instr(Cursor& c, const std::string& mnemonic, bool predicated, const SrcParam& predicate);
  bool ParseRegister(Cursor& c, DWORD* type, int* index, RelativeAddress* rel);
  bool ParseRelative(Cursor& c, int* index, RelativeAddress* rel);
  bool ParseSrc(Cursor& c, SrcParam* src);
  bool ParseDst(Cursor& c, DstParam* dst);
  bool ParseFloat(Cursor& c, float* v);
  bool ParseInt(Cursor& c, int* v);

  std::vector<AsmDiagnostic>* diags_;
  DWORD version_ = 0;
  bool coissue_ = false;  // the statement being read began with "+"
  BytecodeWriter* writer_ = nullptr;
  std::vector<std::pair<size_t, int>> lineOfToken_;  // token offset -> line number
};

bool Assembler::ParseInt(Cursor& c, int* v) {
  c.Skip();
  const std::string& t = c.line->text;
  size_t start = c.pos;
  if (c.pos < t.size() && (t[c.pos] == '-' || t[c.pos] == '+')) ++c.pos;
  while (c.pos < t.size() && std::isdigit(static_cast<unsigned char>(t[c.pos]))) ++c.pos;
  if (c.pos == start || (c.pos == start + 1 && !std::isdigit(static_cast<unsigned char>(t[start])))) {
    c.pos = start;
    return Error(c, "integer expected");
  }
  long value = std::strtol(t.c_str() + start, nullptr, 10);
  if (value < INT32_MIN || value > INT32_MAX) return Error(c, "integer out of range");
  *v = int(value);
  return true;
}

bool Assembler::ParseFloat(Cursor& c, float* v) {
  c.Skip();
  const std::string& t = c.line->text;
  const char* start = t.c_str() + c.pos;
  char* end = nullptr;
  errno = 0;
  float value = std::strtof(start, &end);
  if (end == start) return Error(c, "number expected");
  // strtof also reads "inf", "nan" and hexadecimal floats, which the
  // disassembler prints for values it cannot write otherwise.
  c.pos += size_t(end - start);
  if (c.pos < t.size() && (t[c.pos] == 'f' || t[c.pos] == 'F')) ++c.pos;
  *v = value;
  return true;
}

bool Assembler::ParseRelative(Cursor& c, int* index, RelativeAddress* rel) {
  // [a0.x + n], [n + a0.x], [aL], [aL + n], [n]
  rel->present = false;
  bool any = false;
  int sign = 1;
  for (;;) {
    char p = c.Peek();
    if (std::isdigit(static_cast<unsigned char>(p))) {
      int n;
      if (!ParseInt(c, &n)) return false;
      *index += sign * n;
      any = true;
    } else if (p == 'a') {
      std::string w = c.Word();
      if (rel->present) return Error(c, "two address registers");
      rel->present = true;
      if (w == "aL") {
        rel->regType = D3DSPR_LOOP;
        rel->index = 0;
        rel->component = 0;
      } else if (w == "a0") {
        rel->regType = D3DSPR_ADDR;
        rel->index = 0;
        rel->component = 0;
        if (c.Eat('.')) {
          std::string comp = c.Word();
          const char* kComps = "xyzw";
          const char* at = comp.size() == 1 ? std::strchr(kComps, comp[0]) : nullptr;
          if (!at) return Error(c, "address register component expected");
          rel->component = int(at - kComps);
        }
      } else {
        return Error(c, "address register expected, found '" + w + "'");
      }
      if (sign < 0) return Error(c, "address register cannot be subtracted");
      any = true;
    } else {
      return Error(c, "index expected");
    }
    if (c.Eat(']')) break;
    if (c.Eat('+')) sign = 1;
    else if (c.Eat('-')) sign = -1;
    else return Error(c, "']' expected");
  }
  if (!any) return Error(c, "empty index");
  return true;
}

bool Assembler::ParseRegister(Cursor& c, DWORD* type, int* index, RelativeAddress* rel) {
  c.Skip();
  size_t start = c.pos;
  std::string name = c.Word(false);
  bool hasIndex = false;
  if (name.empty() || !ParseRegisterName(version_, name, type, index, &hasIndex)) {
    c.pos = start;
    return Error(c, name.empty() ? "register expected" : "unknown register '" + name + "'");
  }
  *rel = RelativeAddress{};
  if (c.Eat('[')) {
    if (!ParseRelative(c, index, rel)) return false;
  } else if (!hasIndex) {
    c.pos = start;
    return Error(c, "register number expected");
  }
  if (*index < 0 || *index > 2047) {
    c.pos = start;
    return Error(c, "register number out of range");
  }
  return true;
}

bool Assembler::ParseSrc(Cursor& c, SrcParam* src) {
  *src = SrcParam{};
  bool neg = false, nott = false, comp = false;
  c.Skip();
  if (c.Eat('-')) neg = true;
  if (c.Eat('!')) nott = true;
  {
    // 1-r0 (complement of ps 1.x)
    size_t save = c.pos;
    if (c.Eat('1') && c.Eat('-')) comp = true;
    else c.pos = save;
  }
  if (!ParseRegister(c, &src->regType, &src->index, &src->relative)) return false;
  DWORD mod = kModNone;
  if (c.Peek() == '_') {
    ++c.pos;
    std::string m = c.Word();
    if (m == "abs") mod = neg ? kModAbsNeg : kModAbs;
    else if (m == "bias") mod = neg ? kModBiasNeg : kModBias;
    else if (m == "bx2") mod = neg ? kModSignNeg : kModSign;
    else if (m == "x2") mod = neg ? kModX2Neg : kModX2;
    else if (m == "dz" && !neg) mod = kModDz;
    else if (m == "dw" && !neg) mod = kModDw;
    else return Error(c, "unknown source modifier '_" + m + "'");
  } else if (neg) {
    mod = kModNeg;
  }
  if (nott) {
    if (neg || mod != kModNone) return Error(c, "'!' cannot be combined with other modifiers");
    mod = kModNot;
  }
  if (comp) {
    if (mod != kModNone) return Error(c, "'1-' cannot be combined with other modifiers");
    mod = kModComp;
  }
  src->modifier = mod;
  if (c.Eat('.')) {
    std::string s = c.Word();
    if (s.empty() || s.size() > 4) return Error(c, "invalid swizzle");
    int comps[4];
    for (size_t i = 0; i < s.size(); ++i) {
      const char* x = std::strchr("xyzw", s[i]);
      const char* r = std::strchr("rgba", s[i]);
      if (!x && !r) return Error(c, "invalid swizzle '" + s + "'");
      comps[i] = x ? int(x - "xyzw") : int(r - "rgba");
    }
    for (size_t i = s.size(); i < 4; ++i) comps[i] = comps[s.size() - 1];
    src->swizzle = Swizzle(comps[0], comps[1], comps[2], comps[3]);
  }
  return true;
}

bool Assembler::ParseDst(Cursor& c, DstParam* dst) {
  *dst = DstParam{};
  if (!ParseRegister(c, &dst->regType, &dst->index, &dst->relative)) return false;
  if (c.Eat('.')) {
    std::string s = c.Word();
    DWORD mask = 0;
    int last = -1;
    for (char ch : s) {
      const char* x = std::strchr("xyzw", ch);
      const char* r = std::strchr("rgba", ch);
      if (!x && !r) return Error(c, "invalid write mask '" + s + "'");
      int comp = x ? int(x - "xyzw") : int(r - "rgba");
      if (comp <= last) return Error(c, "write mask components must be in order");
      last = comp;
      mask |= 1u << comp;
    }
    if (!mask) return Error(c, "invalid write mask");
    dst->writeMask = mask;
  }
  return true;
}

bool Assembler::Instr(Cursor& c, const std::string& mnemonic, bool predicated, const SrcParam& predicate) {
  Instruction ins;
  ins.coissue = coissue_;
  ins.predicated = predicated;
  ins.predicate = predicate;
  // Split "name_mod_mod".
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= mnemonic.size(); ++i)
    if (i == mnemonic.size() || mnemonic[i] == '_') {
      parts.push_back(mnemonic.substr(start, i - start));
      start = i + 1;
    }
  std::string base = parts[0];
  size_t next = 1;
  DWORD dstMods = 0;
  int shift = 0;
  bool dcl = false;
  if (base == "dcl") {
    dcl = true;
    ins.opcode = D3DSIO_DCL;
    if (next < parts.size()) {
      const std::string& u = parts[next];
      if (u == "2d") ins.textureType = D3DSTT_2D, ++next;
      else if (u == "cube") ins.textureType = D3DSTT_CUBE, ++next;
      else if (u == "volume") ins.textureType = D3DSTT_VOLUME, ++next;
      else if (u != "pp" && u != "centroid" && u != "sat") {
        size_t d = u.size();
        while (d > 0 && std::isdigit(static_cast<unsigned char>(u[d - 1]))) --d;
        int usage = UsageFromName(u.substr(0, d));
        if (usage < 0 || u.size() - d > 2) return Error(c, "unknown declaration usage '" + u + "'");
        ins.usage = DWORD(usage);
        ins.usageIndex = d < u.size() ? DWORD(std::atoi(u.c_str() + d)) : 0;
        if (ins.usageIndex > 15) return Error(c, "usage index out of range");
        ++next;
      }
    }
  } else if (base == "texldp" || base == "texldb" || base == "texld") {
    ins.opcode = D3DSIO_TEX;
    ins.control = base == "texldp" ? (D3DSI_TEXLD_PROJECT >> 16) : base == "texldb" ? (D3DSI_TEXLD_BIAS >> 16) : 0;
  } else if ((base == "if" || base == "ifc" || base == "break" || base == "breakc" || base == "setp") &&
             next < parts.size() && ComparisonFromName(parts[next])) {
    // "break_ge" is the documented spelling; "breakc_ge" and "ifc_lt" are read too.
    ins.opcode = base[0] == 'i' ? D3DSIO_IFC : base[0] == 'b' ? D3DSIO_BREAKC : D3DSIO_SETP;
    ins.control = ComparisonFromName(parts[next++]);
  } else {
    const OpcodeInfo* info = FindOpcodeByName(base);
    if (!info || base == "dcl") return Error(c, "unknown instruction '" + base + "'");
    ins.opcode = info->opcode;
  }
  for (; next < parts.size(); ++next) {
    const std::string& m = parts[next];
    if (m == "sat") dstMods |= 1;
    else if (m == "pp") dstMods |= 2;
    else if (m == "centroid") dstMods |= 4;
    else if (m == "x2") shift = 1;
    else if (m == "x4") shift = 2;
    else if (m == "x8") shift = 3;
    else if (m == "d2") shift = -1;
    else if (m == "d4") shift = -2;
    else if (m == "d8") shift = -3;
    else return Error(c, "unknown instruction modifier '_" + m + "'");
  }
  ins.info = FindOpcode(ins.opcode);
  if (ins.opcode == D3DSIO_SETP && !ins.control) return Error(c, "setp needs a comparison (setp_gt ...)");
  if (ins.opcode == D3DSIO_IFC && !ins.control) return Error(c, "comparison expected");
  const unsigned v = VersionNumber(version_);
  const int special = SpecialParameterTokens(ins.opcode);
  bool expectDst = ins.info->dstCount > 0;
  int srcs = special > 0 ? 0 : SourceCount(*ins.info, v);
  if (expectDst) {
    ins.hasDst = true;
    if (!ParseDst(c, &ins.dst)) return false;
    ins.dst.modifiers = dstMods;
    ins.dst.shift = shift;
  } else if (dstMods || shift) {
    return Error(c, "instruction takes no result modifier");
  }
  if (dcl) {
    if (!c.AtEnd()) return Error(c, "end of line expected");
  } else if (ins.opcode == D3DSIO_DEF || ins.opcode == D3DSIO_DEFI) {
    for (int i = 0; i < 4; ++i) {
      if (!c.Eat(',')) return Error(c, "',' expected");
      if (ins.opcode == D3DSIO_DEF) {
        float f = 0.0f;
        if (!ParseFloat(c, &f)) return false;
        std::memcpy(&ins.values[i], &f, 4);
      } else {
        int n;
        if (!ParseInt(c, &n)) return false;
        ins.values[i] = DWORD(n);
      }
    }
  } else if (ins.opcode == D3DSIO_DEFB) {
    if (!c.Eat(',')) return Error(c, "',' expected");
    std::string w = c.Word();
    if (w == "true" || w == "1") ins.values[0] = 1;
    else if (w == "false" || w == "0") ins.values[0] = 0;
    else return Error(c, "true or false expected");
  } else {
    for (int i = 0; i < srcs; ++i) {
      if ((i > 0 || expectDst) && !c.Eat(',')) {
        return Error(c, std::string(OpcodeName(*ins.info, v)) + " takes " + std::to_string(srcs + (expectDst ? 1 : 0)) +
                            " operands");
      }
      if (!ParseSrc(c, &ins.src[i])) return false;
    }
    ins.srcCount = srcs;
  }
  if (!c.AtEnd()) return Error(c, c.Peek() == ',' ? "too many operands" : "unexpected text");
  lineOfToken_.push_back({writer_->size(), c.line->number});
  writer_->Add(ins);
  return true;
}

bool Assembler::Statement(const Line& line) {
  Cursor c{&line};
  if (c.AtEnd()) return true;
  if (!version_) {
    std::string w = c.Word();
    // The dotted form of the version line (vs.1.1, ps.1.4) names the same.
    while (c.Peek() == '.') {
      c.Eat('.');
      w += "_" + c.Word();
    }
    for (char& ch : w) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    DWORD v = VersionFromName(w);
    if (!v) return Error(c, w.empty() ? "shader version expected" : "unknown shader version '" + w + "'");
    if (!c.AtEnd()) return Error(c, "end of line expected");
    version_ = v;
    return true;
  }
  bool predicated = false;
  SrcParam predicate;
  // "+" issues the instruction with the one before (pixel shaders 1.x).
  coissue_ = c.Eat('+');
  if (c.Eat('(')) {
    if (!ParseSrc(c, &predicate)) return false;
    if (!c.Eat(')')) return Error(c, "')' expected");
    predicated = true;
  }
  std::string mnemonic = c.Word();
  if (mnemonic.empty()) return Error(c, "instruction expected");
  for (char& ch : mnemonic) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  if (VersionFromName(mnemonic)) return Error(c, "shader version given twice");
  return Instr(c, mnemonic, predicated, predicate);
}

bool Assembler::Run(std::string_view source, const AssembleOptions& options, std::vector<DWORD>* tokens) {
  std::vector<Line> lines = SplitLines(source);
  std::unique_ptr<BytecodeWriter> writer;
  bool ok = true;
  for (const Line& line : lines) {
    bool hadVersion = version_ != 0;
    if (!Statement(line)) {
      ok = false;
      if (!version_) break;  // nothing else can be read without a version
    }
    if (!hadVersion && version_) {
      writer = std::make_unique<BytecodeWriter>(version_);
      writer_ = writer.get();
    }
  }
  if (!version_) {
    if (ok) diags_->push_back(AsmDiagnostic{1, 1, false, "X2000", "shader version expected"});
    return false;
  }
  if (!ok) return false;
  std::vector<DWORD> out = writer_->Finish();
  if (options.validate) {
    TokenStream stream;
    std::string error;
    ShaderProgram program;
    size_t token = out.size();
    bool valid = SUCCEEDED(DecodeTokens(out.data(), out.size(), &stream, &error)) &&
                 BuildProgram(stream, &program, &error, &token);
    if (!valid) {
      int lineNumber = lines.empty() ? 1 : lines.back().number;
      for (const auto& [offset, number] : lineOfToken_)
        if (offset == token) lineNumber = number;
      // The validator's text starts with the token position; the line says it better.
      size_t colon = error.find("): ");
      std::string message = colon != std::string::npos ? error.substr(colon + 3) : error;
      diags_->push_back(AsmDiagnostic{lineNumber, 1, false, "X5000", message});
      return false;
    }
  }
  *tokens = std::move(out);
  return true;
}

}  // namespace

HRESULT Assemble(std::string_view source, const AssembleOptions& options, std::vector<DWORD>* tokens,
                 std::vector<AsmDiagnostic>* diagnostics) {
  std::vector<AsmDiagnostic> scratch;
  if (!diagnostics) diagnostics = &scratch;
  diagnostics->clear();
  if (!tokens) return D3DERR_INVALIDCALL;
  Assembler a(diagnostics);
  return a.Run(source, options, tokens) ? D3D_OK : E_FAIL;
}

std::string FormatDiagnostics(const std::vector<AsmDiagnostic>& diagnostics, std::string_view fileName) {
  std::string out;
  for (const AsmDiagnostic& d : diagnostics) {
    out += std::string(fileName) + "(" + std::to_string(d.line) + "," + std::to_string(d.column) +
           "): " + (d.warning ? "warning " : "error ") + d.code + ": " + d.message + "\n";
  }
  return out;
}

}  // namespace winlin::sh
