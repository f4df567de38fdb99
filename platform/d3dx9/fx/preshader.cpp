/*
 * Reads, checks, runs, writes and prints the small register programs of effects. Parsing splits
 * the token stream into tagged blocks that fill the inputs, literals and code, then checks every
 * operand, which also sets how large the output and temporary files must be. Running depends on
 * those sizes, so a program built by hand has to pass the check first. The writer emits the same
 * layout the parser reads, and any change to the operand or block format must be made on both
 * sides.
 */
#include "d3dx9/fx/preshader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3dbc/writer.h"

namespace winlin::fx {

namespace {

// Low 16 bits of a block's first token; the high 16 bits give the number of words after it.
// 0x0003FFFE thus opens a block of three words.
constexpr DWORD kCommentOp = 0xFFFE;
// Outputs and temporaries a program may have (components): far more than
// the 256 constant registers of a shader.
constexpr uint64_t kMaxComponents = 4096;
constexpr DWORD kEndToken = 0x0000FFFF;

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// Operands an operation reads, 0 when the operation is unknown.
int Arity(uint32_t op) {
  switch (op) {
    case kOpMov: case kOpNeg: case kOpRcp: case kOpFrc: case kOpExp: case kOpLog: case kOpRsq:
    case kOpSin: case kOpCos: case kOpAsin: case kOpAcos: case kOpAtan: return 1;
    case kOpMin: case kOpMax: case kOpLt: case kOpGe: case kOpAdd: case kOpMul: case kOpAtan2: case kOpDiv:
    case kOpMinScalar: case kOpMaxScalar: case kOpLtScalar: case kOpGeScalar: case kOpAddScalar:
    case kOpMulScalar: case kOpAtan2Scalar: case kOpDivScalar: case kOpDot: return 2;
    case kOpCmp: case kOpMovc: return 3;
    default: return 0;
  }
}

// Relies on the scalar forms being numbered as one range. Numbers inside the range that name no
// operation are turned away earlier by Arity.
bool ScalarFirst(uint32_t op) { return op >= kOpMinScalar && op <= kOpDivScalar; }

// Components an operand of an instruction covers.
uint32_t OperandWidth(const PreshaderInstruction& in, size_t operand) {
  // The index just past the inputs stands for the output. A dot product reads all its components
  // but writes one, so its output is narrower than its operands.
  if (operand == in.inputs.size()) return in.op == kOpDot ? 1 : in.components;  // the output
  if (operand == 0 && ScalarFirst(in.op)) return 1;
  return in.components;
}

}  // namespace

std::string PreshaderOpName(uint32_t op) {
  struct Named {
    uint32_t op;
    const char* name;
  };
  static const Named names[] = {
      {kOpMov, "mov"},   {kOpNeg, "neg"},   {kOpRcp, "rcp"},     {kOpFrc, "frc"},     {kOpExp, "exp"},
      {kOpLog, "log"},   {kOpRsq, "rsq"},   {kOpSin, "sin"},     {kOpCos, "cos"},     {kOpAsin, "asin"},
      {kOpAcos, "acos"}, {kOpAtan, "atan"}, {kOpMin, "min"},     {kOpMax, "max"},     {kOpLt, "lt"},
      {kOpGe, "ge"},     {kOpAdd, "add"},   {kOpMul, "mul"},     {kOpAtan2, "atan2"}, {kOpDiv, "div"},
      {kOpCmp, "cmp"},   {kOpMovc, "movc"}, {kOpDot, "dot"},     {kOpMinScalar, "min (scalar)"},
      {kOpMaxScalar, "max (scalar)"}, {kOpLtScalar, "lt (scalar)"}, {kOpGeScalar, "ge (scalar)"},
      {kOpAddScalar, "add (scalar)"}, {kOpMulScalar, "mul (scalar)"}, {kOpAtan2Scalar, "atan2 (scalar)"},
      {kOpDivScalar, "div (scalar)"}};
  for (const Named& n : names)
    if (n.op == op) return n.name;
  return "op " + Hex(op);
}

namespace {

// A bounded cursor over the code block. The position stops at the end, and a failed Get leaves the
// caller's variable as it was.
class CodeReader {
 public:
  CodeReader(const DWORD* words, size_t count) : w_(words), n_(count) {}
  bool Get(DWORD* v) {
    if (at_ >= n_) return false;
    *v = w_[at_++];
    return true;
  }
  size_t at() const { return at_; }
  size_t left() const { return n_ - at_; }

 private:
  const DWORD* w_;
  size_t n_;
  size_t at_ = 0;
};

bool ReadOperand(CodeReader& r, PreshaderOperand* o) {
  // An operand takes three words, or five when relative: the flag, the optional index table and
  // offset, then its own table and offset. A flag other than 0 or 1 means the stream is out of
  // step.
  DWORD flags;
  if (!r.Get(&flags) || flags > 1) return false;
  o->relative = flags == 1;
  if (o->relative && (!r.Get(&o->indexTable) || !r.Get(&o->indexOffset))) return false;
  return r.Get(&o->table) && r.Get(&o->offset);
}

bool ParseCode(const DWORD* words, size_t count, Preshader* out, std::string* error) {
  CodeReader r(words, count);
  DWORD instructions;
  // An instruction takes more than one word, so a count above the block's size cannot be true.
  if (!r.Get(&instructions) || instructions > count) {
    *error = "the code block has no instruction count";
    return false;
  }
  for (DWORD i = 0; i < instructions; ++i) {
    DWORD token, inputs;
    if (!r.Get(&token) || !r.Get(&inputs)) {
      *error = "instruction " + std::to_string(i) + " is cut short";
      return false;
    }
    PreshaderInstruction in;
    // For example 0x20500003 splits into operation 0x2050 (mul) and 3 components.
    in.op = token >> 16;
    in.components = token & 0xFFFF;
    int arity = Arity(in.op);
    if (arity == 0) {
      *error = "instruction " + std::to_string(i) + ": unsupported operation " + Hex(in.op);
      return false;
    }
    // The limit of four components is what keeps Run within its four-element result array, and the
    // exact operand count lets it index the inputs without checking.
    if (inputs != static_cast<DWORD>(arity) || in.components == 0 || in.components > 4) {
      *error = "instruction " + std::to_string(i) + " (" + PreshaderOpName(in.op) + ") has " + std::to_string(inputs) +
               " operands of " + std::to_string(in.components) + " components";
      return false;
    }
    in.inputs.resize(inputs);
    for (PreshaderOperand& o : in.inputs)
      if (!ReadOperand(r, &o)) {
        *error = "an operand of instruction " + std::to_string(i) + " is damaged";
        return false;
      }
    // Literals and inputs cannot be written. Table numbers that name no file at all are caught
    // later by CheckPreshader.
    if (!ReadOperand(r, &in.output) || in.output.table == kTableLiteral || in.output.table == kTableInput) {
      *error = "the result of instruction " + std::to_string(i) + " is damaged";
      return false;
    }
    out->code.push_back(std::move(in));
  }
  // Words after the last counted instruction are ignored, which lets the two closing words added
  // by WritePreshader through.
  return true;
}

}  // namespace

// Takes inputRegisters and the literals as given, and works out the output and temporary counts
// from the highest component each operand reaches. The counts are stored only when every operand
// passes.
bool CheckPreshader(Preshader* p, std::string* error) {
  uint32_t inputComps = p->inputRegisters * 4;
  uint32_t outputs = 0, temps = 0;
  for (size_t i = 0; i < p->code.size(); ++i) {
    const PreshaderInstruction& in = p->code[i];
    // Runs one step past the inputs so that the output goes through the same checks.
    for (size_t k = 0; k <= in.inputs.size(); ++k) {
      const PreshaderOperand& o = k < in.inputs.size() ? in.inputs[k] : in.output;
      uint32_t width = OperandWidth(in, k);
      // Computed in 64 bits so that an offset near the top of the 32-bit range cannot wrap round
      // to a small end and pass.
      uint64_t end = uint64_t(o.offset) + width;
      bool ok = true;
      auto checkIndex = [&](uint32_t table, uint32_t offset) {
        if (table == kTableInput) return offset < inputComps;
        if (table == kTableLiteral) return offset < p->literals.size();
        return table == kTableTemp || table == kTableOutput;
      };
      switch (o.table) {
        case kTableLiteral: ok = !o.relative && end <= p->literals.size(); break;
        // The register a relative operand reaches depends on a value known only at run time, so
        // its range is not tested here; Run reads zero outside the file.
        case kTableInput: ok = o.relative || end <= inputComps; break;
        // Components are rounded up to whole registers: offset 6 with width 3 ends at 9, which
        // needs 3 registers.
        case kTableOutput: outputs = std::max<uint64_t>(outputs, (end + 3) / 4); ok = end <= kMaxComponents; break;
        case kTableTemp: temps = std::max<uint64_t>(temps, (end + 3) / 4); ok = end <= kMaxComponents; break;
        default: ok = false;
      }
      if (o.relative) {
        // An index may come from a literal, an input or a temporary, but not from an output.
        ok = ok && checkIndex(o.indexTable, o.indexOffset) && o.indexTable != kTableOutput;
        if (o.indexTable == kTableTemp) temps = std::max(temps, o.indexOffset / 4 + 1);
        ok = ok && o.indexOffset < kMaxComponents;
      }
      if (!ok) {
        *error = "instruction " + std::to_string(i) + " (" + PreshaderOpName(in.op) + ") names register " +
                 std::to_string(o.offset) + " of file " + std::to_string(o.table) + ", which it does not have";
        return false;
      }
    }
  }
  p->outputRegisters = outputs;
  p->tempRegisters = temps;
  return true;
}

// Blocks may come in any order, since operands are checked only after the last one, and blocks
// with an unknown tag are skipped. On failure the program may be left partly filled.
bool ParsePreshader(const DWORD* tokens, size_t count, Preshader* out, std::string* error) {
  *out = Preshader{};
  if (!tokens || count < 2 || tokens[0] != kPreshaderVersion) {
    *error = "the program does not start with the preshader version token";
    return false;
  }
  bool haveCode = false;
  size_t at = 1;
  while (at < count && tokens[at] != kEndToken) {
    if ((tokens[at] & 0xFFFF) != kCommentOp) {
      *error = "token " + std::to_string(at) + " of the program is not a block";
      return false;
    }
    size_t size = tokens[at] >> 16;
    // An empty block is refused because its first word is read next as the tag. The subtraction
    // cannot wrap, as the loop keeps the position below the count.
    if (size == 0 || size > count - at - 1) {
      *error = "block at token " + std::to_string(at) + " runs past the program";
      return false;
    }
    const DWORD* payload = tokens + at + 1;
    if (payload[0] == sh::kCtabFourCC) {
      sh::ConstantTableDesc table;
      if (!sh::DecodeConstantTable(payload, size, &table)) {
        *error = "the program's constant table is damaged";
        return false;
      }
      for (const sh::CtabConstant& c : table.constants) {
        // Only float4 registers make up the input file, so constants of other register sets do not
        // become inputs.
        if (c.registerSet != D3DXRS_FLOAT4) continue;
        PreshaderInput input;
        input.name = c.name;
        input.reg = c.registerIndex;
        input.registers = c.registerCount;
        input.cls = static_cast<D3DXPARAMETER_CLASS>(c.type.typeClass);
        input.type = static_cast<D3DXPARAMETER_TYPE>(c.type.type);
        input.rows = c.type.rows;
        input.cols = c.type.columns;
        input.elements = c.type.elements;
        // One past the highest register used, gaps included: a lone input at register 5 taking 2
        // registers gives 7, so Run expects 28 floats.
        out->inputRegisters = std::max(out->inputRegisters, input.reg + input.registers);
        out->inputs.push_back(std::move(input));
      }
    } else if (payload[0] == kClitFourCC) {
      // Dividing the room left, rather than doubling the count, keeps a huge count from
      // overflowing. A block of 6 words has room for 2 literals.
      if (size < 2 || payload[1] > (size - 2) / 2) {
        *error = "the program's literals run past their block";
        return false;
      }
      for (DWORD i = 0; i < payload[1]; ++i) {
        double d;
        // A literal is a double spread over two words that may not be aligned for one, hence the
        // copy.
        std::memcpy(&d, payload + 2 + 2 * i, 8);
        out->literals.push_back(d);
      }
    } else if (payload[0] == kFxlcFourCC) {
      if (!ParseCode(payload + 1, size - 1, out, error)) return false;
      haveCode = true;
    }
    at += 1 + size;
  }
  // Running out of tokens also ends the loop, so this tells a missing end token from a proper
  // finish.
  if (at >= count) {
    *error = "the program has no end token";
    return false;
  }
  if (!haveCode) {
    *error = "the program has no code";
    return false;
  }
  return CheckPreshader(out, error);
}

// Writes the constant table, the literals and the code, in that order, between the version and end
// tokens. Nothing is validated here, and register numbers and sizes are narrowed to 16 bits for
// the table.
std::vector<DWORD> WritePreshader(const Preshader& p) {
  std::vector<DWORD> out{kPreshaderVersion};
  auto block = [&out](const std::vector<DWORD>& payload) {
    out.push_back(kCommentOp | static_cast<DWORD>(payload.size()) << 16);
    out.insert(out.end(), payload.begin(), payload.end());
  };
  sh::ConstantTableDesc table;
  table.version = kPreshaderVersion;
  table.target = "tx";
  table.creator = "winlin HLSL compiler";
  for (const PreshaderInput& in : p.inputs) {
    sh::CtabConstant c;
    c.name = in.name;
    c.registerSet = D3DXRS_FLOAT4;
    c.registerIndex = static_cast<WORD>(in.reg);
    c.registerCount = static_cast<WORD>(in.registers);
    c.type.typeClass = static_cast<WORD>(in.cls);
    c.type.type = static_cast<WORD>(in.type);
    c.type.rows = static_cast<WORD>(in.rows);
    c.type.columns = static_cast<WORD>(in.cols);
    c.type.elements = static_cast<WORD>(in.elements);
    table.constants.push_back(std::move(c));
  }
  block(sh::EncodeConstantTable(table));
  std::vector<DWORD> lit{kClitFourCC, static_cast<DWORD>(p.literals.size())};
  for (double d : p.literals) {
    DWORD w[2];
    std::memcpy(w, &d, 8);
    lit.push_back(w[0]);
    lit.push_back(w[1]);
  }
  block(lit);
  std::vector<DWORD> code{kFxlcFourCC, static_cast<DWORD>(p.code.size())};
  auto operand = [&code](const PreshaderOperand& o) {
    // The index words come before the table and offset, in the order ReadOperand takes them.
    code.push_back(o.relative ? 1 : 0);
    if (o.relative) {
      code.push_back(o.indexTable);
      code.push_back(o.indexOffset);
    }
    code.push_back(o.table);
    code.push_back(o.offset);
  };
  for (const PreshaderInstruction& in : p.code) {
    code.push_back(in.op << 16 | in.components);
    code.push_back(static_cast<DWORD>(in.inputs.size()));
    for (const PreshaderOperand& o : in.inputs) operand(o);
    operand(in.output);
  }
  // The reference's programs close their code with these two words.
  code.push_back(0xF0F0F0F0);
  code.push_back(0x0F0F0F0F);
  block(code);
  out.push_back(kEndToken);
  return out;
}

// Computes in doubles and narrows to float only at the end. The caller must supply four floats for
// each input register. Temporaries and outputs start at zero, so a component the program does not
// write comes out as 0.
void Preshader::Run(const float* in, std::vector<float>* outputs) const {
  std::vector<double> temps(size_t(tempRegisters) * 4, 0.0);
  std::vector<double> outs(size_t(outputRegisters) * 4, 0.0);
  size_t inputComps = size_t(inputRegisters) * 4;
  auto read = [&](uint32_t table, size_t at) -> double {
    switch (table) {
      case kTableLiteral: return at < literals.size() ? literals[at] : 0.0;
      case kTableInput: return at < inputComps ? static_cast<double>(in[at]) : 0.0;
      case kTableTemp: return at < temps.size() ? temps[at] : 0.0;
      case kTableOutput: return at < outs.size() ? outs[at] : 0.0;
      default: return 0.0;
    }
  };
  // The component an operand's component `c` is at, -1 when a relative
  // address leaves the file.
  auto address = [&](const PreshaderOperand& o, uint32_t c) -> long long {
    long long at = static_cast<long long>(o.offset) + c;
    if (o.relative) {
      double index = read(o.indexTable, o.indexOffset);
      // Written as a negated range test so that NaN fails too; converting NaN or a huge value to
      // an integer would be undefined.
      if (!(index > -1e9 && index < 1e9)) return -1;
      // The index is rounded to the nearest register and scaled to components: offset 9 with index
      // 2 gives 17, the y component of register 4.
      at += 4 * static_cast<long long>(std::floor(index + 0.5));
    }
    return at;
  };
  auto value = [&](const PreshaderOperand& o, uint32_t c) -> double {
    long long at = address(o, c);
    return at < 0 ? 0.0 : read(o.table, static_cast<size_t>(at));
  };
  for (const PreshaderInstruction& ins : code) {
    uint32_t n = ins.components;
    // Results are held back until all components are computed, because the output may overlap an
    // input. A mov from r0.xy to r0.yz would otherwise read the y it had just overwritten.
    double result[4] = {0, 0, 0, 0};
    // The scalar forms reuse component 0 of the first operand: 2 times (3, 4) gives (6, 8).
    auto a = [&](uint32_t c) { return value(ins.inputs[0], ScalarFirst(ins.op) ? 0 : c); };
    auto b = [&](uint32_t c) { return value(ins.inputs[1], c); };
    for (uint32_t c = 0; c < n; ++c) {
      double x = a(c), r = 0;
      switch (ins.op) {
        case kOpMov: r = x; break;
        case kOpNeg: r = -x; break;
        case kOpRcp: r = 1.0 / x; break;
        // Taking the floor keeps the result non-negative for negative input: -0.25 gives 0.75.
        case kOpFrc: r = x - std::floor(x); break;
        case kOpExp: r = std::exp2(x); break;
        // The sign is dropped first, so -8 gives 3 instead of NaN; rsq treats its operand the same
        // way.
        case kOpLog: r = std::log2(std::fabs(x)); break;
        case kOpRsq: r = 1.0 / std::sqrt(std::fabs(x)); break;
        case kOpSin: r = std::sin(x); break;
        case kOpCos: r = std::cos(x); break;
        case kOpAsin: r = std::asin(x); break;
        case kOpAcos: r = std::acos(x); break;
        case kOpAtan: r = std::atan(x); break;
        case kOpMin: case kOpMinScalar: r = std::min(x, b(c)); break;
        case kOpMax: case kOpMaxScalar: r = std::max(x, b(c)); break;
        case kOpLt: case kOpLtScalar: r = x < b(c) ? 1.0 : 0.0; break;
        case kOpGe: case kOpGeScalar: r = x >= b(c) ? 1.0 : 0.0; break;
        case kOpAdd: case kOpAddScalar: r = x + b(c); break;
        case kOpMul: case kOpMulScalar: r = x * b(c); break;
        case kOpAtan2: case kOpAtan2Scalar: r = std::atan2(x, b(c)); break;
        case kOpDiv: case kOpDivScalar: r = x / b(c); break;
        // This tests the sign while movc tests for non-zero, so for x = -1 cmp takes the third
        // operand and movc the second.
        case kOpCmp: r = x >= 0 ? b(c) : value(ins.inputs[2], c); break;
        case kOpMovc: r = x != 0 ? b(c) : value(ins.inputs[2], c); break;
        case kOpDot: r = x * b(c); break;
        default: break;
      }
      // A dot product adds up in the first element, so (1, 2, 3) and (4, 5, 6) leave 32 there, and
      // the write below stores just that one.
      if (ins.op == kOpDot) result[0] += r;
      else result[c] = r;
    }
    uint32_t width = ins.op == kOpDot ? 1 : n;
    for (uint32_t c = 0; c < width; ++c) {
      long long at = address(ins.output, c);
      std::vector<double>& file = ins.output.table == kTableTemp ? temps : outs;
      // A relative output can point outside its file; such a write is dropped.
      if (at >= 0 && static_cast<size_t>(at) < file.size()) file[static_cast<size_t>(at)] = result[c];
    }
  }
  outputs->resize(outs.size());
  for (size_t i = 0; i < outs.size(); ++i) (*outputs)[i] = static_cast<float>(outs[i]);
}

std::string PreshaderListing(const Preshader& p) {
  auto operand = [&p](const PreshaderOperand& o, uint32_t width) {
    if (o.table == kTableLiteral) {
      std::string out;
      // Literals are shown by value, since their position in the table would tell a reader
      // nothing.
      for (uint32_t c = 0; c < width; ++c) {
        char b[40];
        double v = o.offset + c < p.literals.size() ? p.literals[o.offset + c] : 0.0;
        std::snprintf(b, sizeof b, "%s%.9g", c ? ", " : "", v);
        out += b;
      }
      return "(" + out + ")";
    }
    std::string out = o.table == kTableTemp ? "r" : "c";
    out += std::to_string(o.offset / 4);
    if (o.relative) {
      std::string index = o.indexTable == kTableTemp ? "r" : "c";
      // Keeps only the file letter and rebuilds the rest: input offset 8 indexed by input
      // component 16 prints as c[c4.x + 2].x.
      out = out.substr(0, 1) + "[" + index + std::to_string(o.indexOffset / 4) + "." + "xyzw"[o.indexOffset % 4] +
            " + " + std::to_string(o.offset / 4) + "]";
    }
    out += ".";
    // Letters follow the offset within the register, so offset 6 with width 2 prints as c1.zw.
    for (uint32_t c = 0; c < width; ++c) out += "xyzw"[(o.offset + c) % 4];
    return out;
  };
  std::string out = "    preshader\n";
  for (const PreshaderInstruction& in : p.code) {
    std::string name = PreshaderOpName(in.op);
    // Cuts the "(scalar)" suffix, so both forms of mul print alike; the single component of the
    // first operand still tells them apart when there are several.
    name = name.substr(0, name.find(' '));
    std::string line = "    " + name + " " + operand(in.output, OperandWidth(in, in.inputs.size()));
    for (size_t k = 0; k < in.inputs.size(); ++k) line += ", " + operand(in.inputs[k], OperandWidth(in, k));
    out += line + "\n";
  }
  return out + "\n    // approximately " + std::to_string(p.code.size()) + " instruction" +
         (p.code.size() == 1 ? "" : "s") + " used\n";
}

// Looks only at the comments directly after the version token and stops at the first other token.
// True with `found` unset means there is no preshader; false with `found` set means there is one
// that could not be read.
bool FindShaderPreshader(const DWORD* tokens, size_t count, bool* found, Preshader* out, std::string* error) {
  *found = false;
  size_t at = 1;
  while (at < count && (tokens[at] & 0xFFFF) == kCommentOp) {
    size_t size = tokens[at] >> 16;
    if (size > count - at - 1) return true;  // the shader's own check reports it
    if (size >= 2 && tokens[at + 1] == kPresFourCC) {
      *found = true;
      // The program starts after the tag, so its length is one word less than the comment's.
      return ParsePreshader(tokens + at + 2, size - 1, out, error);
    }
    at += 1 + size;
  }
  return true;
}

}  // namespace winlin::fx
