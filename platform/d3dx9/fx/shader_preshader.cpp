// The preshader of a shader: the HLSL compiler's uniform arithmetic (D3D9
// vector instructions with swizzles and modifiers) as scalar preshader
// instructions, computed in the order of the shader, with the results the
// shader reads in the output registers at the constant registers it reads
// them from.
#include <algorithm>
#include <cstring>
#include <set>

#include "d3dx9/fx/program_builder.h"
#include "d3dx9/hlsl/uniform_split.h"

namespace winlin::fx {

namespace {

using hlsl::ir::File;
using hlsl::ir::Op;

class ShaderArithmeticCompiler : ProgramBuilder {
 public:
  ShaderArithmeticCompiler(const hlsl::UniformArithmetic& a, const std::map<const hlsl::Variable*, TypeDesc>& types)
      : a_(a), types_(types) {}

  bool Compile(Preshader* out, std::string* why) {
    // A result the program itself does not read again is computed straight
    // into the outputs, at the constant register the shader reads it from;
    // the others are moved there at the end.
    std::set<int> readAgain;
    for (const hlsl::ir::Inst& in : a_.code)
      for (int s = 0; s < in.nsrc; ++s)
        if (in.src[s].reg.file == File::Temp) readAgain.insert(in.src[s].reg.index);
    for (const hlsl::UniformArithmetic::Result& r : a_.results) {
      if (r.reg < 0) return Fail(why, "a result has no register");
      if (!readAgain.count(r.temp)) slots_[r.temp] = Output(r);
    }
    for (const hlsl::ir::Inst& in : a_.code)
      if (!Instruction(in, why)) return false;
    for (const hlsl::UniformArithmetic::Result& r : a_.results) {
      if (!readAgain.count(r.temp)) continue;
      for (uint32_t c = 0; c < 4; ++c)
        if (r.mask & (1u << c)) Emit(kOpMov, {At(Slot(r.temp), c)}, At(Output(r), c));
    }
    return Finish(out, why);
  }

 private:
  static Ref Output(const hlsl::UniformArithmetic::Result& r) {
    return Ref{kTableOutput, static_cast<uint32_t>(r.reg) * 4};
  }
  static bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }

  // The four components of a temporary: output components for results,
  // temporaries for the others.
  Ref Slot(int temp) {
    auto it = slots_.find(temp);
    if (it != slots_.end()) return it->second;
    // A register of its own, so that runs of its components never cross
    // into the next one.
    Ref base = Temp();
    while (base.offset % 4) base = Temp();
    for (int k = 1; k < 4; ++k) Temp();
    return slots_[temp] = base;
  }
  static Ref At(Ref r, uint32_t comp) {
    r.offset += comp;
    return r;
  }

  // Component `c` of an operand, swizzle and modifiers applied.
  bool Source(const hlsl::ir::Src& s, int c, Ref* out, std::string* why) {
    uint32_t comp = s.swz[c];
    const hlsl::ir::Reg& r = s.reg;
    Ref v;
    if (r.file == File::Literal) {
      if (r.index < 0 || static_cast<size_t>(r.index) >= a_.literals.size()) return Fail(why, "a literal out of range");
      // Free components of the literal pool are written as 0.
      float f = a_.literals[static_cast<size_t>(r.index)][comp];
      v = Literal(hlsl::ir::IsUnusedLiteral(f) ? 0.0f : f);
    } else if (r.file == File::Temp) {
      v = At(Slot(r.index), comp);
    } else if (r.file == File::Uniform && r.uniform >= 0 && static_cast<size_t>(r.uniform) < a_.uniforms.size()) {
      const hlsl::Variable* var = a_.uniforms[static_cast<size_t>(r.uniform)].var;
      auto t = var ? types_.find(var) : types_.end();
      if (t == types_.end()) return Fail(why, "a uniform that is not a parameter");
      uint32_t base = InputOf(var, t->second);
      if (static_cast<size_t>(r.index) >= t->second.ElementRegisters() * t->second.Count())
        return Fail(why, "a register past its parameter");
      v = Ref{kTableInput, (base + static_cast<uint32_t>(r.index)) * 4 + comp};
    } else {
      return Fail(why, "an operand the CPU cannot read");
    }
    if (s.abs) v = Op(kOpMax, {v, Op(kOpNeg, {v})});
    if (s.neg) v = Op(kOpNeg, {v});
    *out = v;
    return true;
  }

  // Component-wise work on a run of components in one instruction: each
  // operand a run as long as the destination's, or (min, max, lt, ge, add,
  // mul) one scalar for all of them first.
  bool Vector(const hlsl::ir::Inst& in, const std::vector<std::vector<Ref>>& src, const Ref& dst) {
    uint32_t op = 0, scalarOp = 0;
    bool commutes = false;
    switch (in.op) {
      case Op::Mov: op = kOpMov; break;
      case Op::Frc: op = kOpFrc; break;
      case Op::Cmp: op = kOpCmp; break;
      case Op::Add: op = kOpAdd, scalarOp = kOpAddScalar, commutes = true; break;
      case Op::Mul: op = kOpMul, scalarOp = kOpMulScalar, commutes = true; break;
      case Op::Min: op = kOpMin, scalarOp = kOpMinScalar, commutes = true; break;
      case Op::Max: op = kOpMax, scalarOp = kOpMaxScalar, commutes = true; break;
      case Op::Slt: op = kOpLt, scalarOp = kOpLtScalar; break;
      case Op::Sge: op = kOpGe, scalarOp = kOpGeScalar; break;
      default: return false;
    }
    int first = 0;
    while (first < 4 && !(in.dst.mask & (1 << first))) ++first;
    int n = 0;
    while (first + n < 4 && (in.dst.mask & (1 << (first + n)))) ++n;
    if (n < 2 || in.dst.sat || (in.dst.mask >> (first + n)) != 0) return false;
    auto part = [&](int s) {
      return std::vector<Ref>(src[size_t(s)].begin() + first, src[size_t(s)].begin() + first + n);
    };
    auto scalar = [&](int s) {
      std::vector<Ref> v = part(s);
      for (const Ref& r : v)
        if (!(r == v[0])) return false;
      return true;
    };
    std::vector<Ref> inputs;
    bool all = true;
    for (int s = 0; s < in.nsrc; ++s) {
      all = all && Contiguous(part(s), n);
      inputs.push_back(src[size_t(s)][size_t(first)]);
    }
    uint32_t chosen = op;
    if (!all) {
      if (!scalarOp || in.nsrc != 2) return false;
      if (scalar(0) && Contiguous(part(1), n)) {
        chosen = scalarOp;
      } else if (commutes && scalar(1) && Contiguous(part(0), n)) {
        chosen = scalarOp;
        std::swap(inputs[0], inputs[1]);
      } else {
        return false;
      }
    }
    Emit(chosen, inputs, At(dst, static_cast<uint32_t>(first)));
    p_.code.back().components = static_cast<uint32_t>(n);
    return true;
  }

  // The components of operand `s` an instruction reads.
  static uint8_t ComponentsRead(const hlsl::ir::Inst& in, int s) {
    switch (in.op) {
      case Op::Dp3: case Op::Crs: return 0x7;
      case Op::Dp4: return 0xF;
      case Op::Dp2Add: return s == 2 ? 0x1 : 0x3;
      case Op::Nrm: return static_cast<uint8_t>(0x7 | in.dst.mask);
      case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow: case Op::SinCos: return 0x1;
      default: return in.dst.mask;
    }
  }

  static bool Contiguous(const std::vector<Ref>& v, int n) {
    for (int i = 0; i < n; ++i)
      if (v[size_t(i)].relative || v[size_t(i)].table != v[0].table || v[size_t(i)].offset != v[0].offset + uint32_t(i))
        return false;
    return true;
  }

  Ref Dot(const std::vector<Ref>& a, const std::vector<Ref>& b, int n) {
    // Whole registers (or runs of components) in one instruction.
    if (Contiguous(a, n) && Contiguous(b, n)) {
      Ref sum = Op(kOpDot, {a[0], b[0]});
      p_.code.back().components = static_cast<uint32_t>(n);
      return sum;
    }
    Ref sum = Op(kOpMul, {a[0], b[0]});
    for (int i = 1; i < n; ++i) sum = Op(kOpAdd, {sum, Op(kOpMul, {a[size_t(i)], b[size_t(i)]})});
    return sum;
  }

  bool Instruction(const hlsl::ir::Inst& in, std::string* why) {
    if (!in.hasDst || in.dst.reg.file != File::Temp) return Fail(why, "arithmetic that does not write a temporary");
    // The operand components the instruction reads, read before anything
    // is written (the destination may be an operand).
    std::vector<std::vector<Ref>> src(static_cast<size_t>(in.nsrc), std::vector<Ref>(4));
    for (int s = 0; s < in.nsrc; ++s) {
      uint8_t read = ComponentsRead(in, s);
      for (int c = 0; c < 4; ++c)
        if ((read & (1 << c)) && !Source(in.src[s], c, &src[size_t(s)][size_t(c)], why)) return false;
    }
    auto A = [&](int c) { return src[0][size_t(c)]; };
    auto B = [&](int c) { return src[1][size_t(c)]; };
    auto C = [&](int c) { return src[2][size_t(c)]; };
    Ref zero = Literal(0);
    // Values shared by every component.
    Ref shared, nrmZero;
    switch (in.op) {
      case Op::Dp3: shared = Dot(src[0], src[1], 3); break;
      case Op::Dp4: shared = Dot(src[0], src[1], 4); break;
      case Op::Dp2Add: shared = Op(kOpAdd, {Dot(src[0], src[1], 2), C(0)}); break;
      case Op::Rcp: shared = Op(kOpRcp, {A(0)}); break;
      case Op::Rsq: shared = Op(kOpRsq, {A(0)}); break;
      case Op::Exp: shared = Op(kOpExp, {A(0)}); break;
      case Op::Log: shared = Op(kOpLog, {A(0)}); break;
      case Op::Pow: shared = Op(kOpExp, {Op(kOpMul, {Op(kOpLog, {A(0)}), B(0)})}); break;
      case Op::Nrm: {
        Ref length2 = Dot(src[0], src[0], 3);
        nrmZero = Op(kOpNeg, {length2});
        shared = Op(kOpRsq, {length2});
        break;
      }
      default: break;
    }
    // Without the destination among the operands each component is stored
    // once made; otherwise all are made first.
    bool alias = false;
    for (int s = 0; s < in.nsrc; ++s)
      alias = alias || (in.src[s].reg.file == File::Temp && in.src[s].reg.index == in.dst.reg.index);
    int components = 0;
    for (int c = 0; c < 4; ++c) components += (in.dst.mask >> c) & 1;
    Ref dst = Slot(in.dst.reg.index);
    if (!alias && Vector(in, src, dst)) {
      firstScratch_ = Temp().offset;
      return true;
    }
    std::vector<std::pair<int, Ref>> values;
    auto store = [&](int c, const Ref& v) {
      Ref to = At(dst, static_cast<uint32_t>(c));
      // The value was made by the last instruction for this component
      // alone: that instruction writes the destination itself.
      bool fresh = !p_.code.empty() && v.table == kTableTemp && !v.relative && v.offset >= firstScratch_ &&
                   p_.code.back().output.table == kTableTemp && p_.code.back().output.offset == v.offset &&
                   !(v == shared && components > 1);
      if (fresh) p_.code.back().output = to.Operand();
      else Emit(kOpMov, {v}, to);
    };
    for (int c = 0; c < 4; ++c) {
      if (!(in.dst.mask & (1 << c))) continue;
      Ref v;
      switch (in.op) {
        case Op::Mov: v = A(c); break;
        case Op::Add: v = Op(kOpAdd, {A(c), B(c)}); break;
        case Op::Sub: v = Op(kOpAdd, {A(c), Op(kOpNeg, {B(c)})}); break;
        case Op::Mul: v = Op(kOpMul, {A(c), B(c)}); break;
        case Op::Mad: v = Op(kOpAdd, {Op(kOpMul, {A(c), B(c)}), C(c)}); break;
        case Op::Min: v = Op(kOpMin, {A(c), B(c)}); break;
        case Op::Max: v = Op(kOpMax, {A(c), B(c)}); break;
        case Op::Slt: v = Op(kOpLt, {A(c), B(c)}); break;
        case Op::Sge: v = Op(kOpGe, {A(c), B(c)}); break;
        case Op::Frc: v = Op(kOpFrc, {A(c)}); break;
        case Op::Abs: v = Op(kOpMax, {A(c), Op(kOpNeg, {A(c)})}); break;
        case Op::Cmp: v = Op(kOpCmp, {A(c), B(c), C(c)}); break;
        // lrp: src0 * (src1 - src2) + src2.
        case Op::Lrp: v = Op(kOpAdd, {Op(kOpMul, {A(c), Op(kOpAdd, {B(c), Op(kOpNeg, {C(c)})})}), C(c)}); break;
        case Op::Crs: {
          if (c == 3) return Fail(why, "crs writes no w");
          int i = (c + 1) % 3, j = (c + 2) % 3;
          v = Op(kOpAdd, {Op(kOpMul, {A(i), B(j)}), Op(kOpNeg, {Op(kOpMul, {A(j), B(i)})})});
          break;
        }
        case Op::SinCos:
          v = c == 0 ? Op(kOpCos, {A(0)}) : c == 1 ? Op(kOpSin, {A(0)}) : zero;
          break;
        // A zero vector normalises to zero.
        case Op::Nrm: v = Op(kOpCmp, {nrmZero, zero, Op(kOpMul, {A(c), shared})}); break;
        case Op::Dp3: case Op::Dp4: case Op::Dp2Add: case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log:
        case Op::Pow:
          v = shared;
          break;
        default:
          return Fail(why, "instruction " + std::to_string(static_cast<int>(in.op)) + " has no preshader form");
      }
      if (in.dst.sat) v = Op(kOpMin, {Op(kOpMax, {v, zero}), Literal(1)});
      if (alias) values.push_back({c, v});
      else store(c, v);
    }
    for (auto& [c, v] : values) Emit(kOpMov, {v}, At(dst, static_cast<uint32_t>(c)));
    firstScratch_ = Temp().offset;
    return true;
  }

  const hlsl::UniformArithmetic& a_;
  const std::map<const hlsl::Variable*, TypeDesc>& types_;
  std::map<int, Ref> slots_;
  uint32_t firstScratch_ = 0;  // temporaries from here on belong to the instruction being built
};

}  // namespace

bool BuildShaderPreshader(const hlsl::UniformArithmetic& code, const std::map<const hlsl::Variable*, TypeDesc>& types,
                          Preshader* out, std::string* why) {
  return ShaderArithmeticCompiler(code, types).Compile(out, why);
}

void InsertShaderPreshader(std::vector<DWORD>* tokens, const Preshader& program) {
  std::vector<DWORD> block{kPresFourCC};
  std::vector<DWORD> body = WritePreshader(program);
  block.insert(block.end(), body.begin(), body.end());
  // After the comments at the start that hold the constant table.
  size_t at = 1;
  std::vector<DWORD>& t = *tokens;
  while (at < t.size() && (t[at] & 0xFFFF) == 0xFFFE) {
    bool table = at + 1 < t.size() && t[at + 1] == 0x42415443;  // "CTAB"
    at += 1 + (t[at] >> 16);
    if (table) break;
  }
  at = std::min(at, t.size());
  std::vector<DWORD> comment{0xFFFEu | static_cast<DWORD>(block.size()) << 16};
  comment.insert(comment.end(), block.begin(), block.end());
  t.insert(t.begin() + static_cast<long>(at), comment.begin(), comment.end());
}

}  // namespace winlin::fx
