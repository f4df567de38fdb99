#include "d3dx9/hlsl/uniform_split.h"

namespace winlin::hlsl {

using ir::File;
using ir::Inst;
using ir::Op;

bool IsUniformArithmeticOp(Op op) {
  switch (op) {
    case Op::Mov: case Op::Add: case Op::Sub: case Op::Mad: case Op::Mul: case Op::Rcp: case Op::Rsq:
    case Op::Dp3: case Op::Dp4: case Op::Min: case Op::Max: case Op::Slt: case Op::Sge: case Op::Exp:
    case Op::Log: case Op::Frc: case Op::Lrp: case Op::Pow: case Op::Crs: case Op::Abs: case Op::Nrm:
    case Op::SinCos: case Op::Cmp: case Op::Dp2Add:
      return true;
    default:
      return false;
  }
}

namespace {

// Numeric uniforms (and arrays of them) whose values the CPU side holds.
bool Readable(const UniformUse& u, const UniformArithmetic& a) {
  if (u.computed || !u.var || u.var->param || !a.readable) return false;
  const Type* t = u.var->type;
  while (t && t->kind == Type::Array) t = t->element;
  return t && t->IsNumeric() && a.readable(u.var);
}

// Operands the CPU side can read: uniforms, literals and temporaries, none
// relatively addressed.
bool UniformOperands(const Inst& in, const std::vector<UniformUse>& uniforms, const UniformArithmetic& a) {
  for (int s = 0; s < in.nsrc; ++s) {
    const ir::Reg& r = in.src[s].reg;
    if (r.relTemp >= 0) return false;
    if (r.file == File::Uniform) {
      if (r.uniform < 0 || static_cast<size_t>(r.uniform) >= uniforms.size() ||
          !Readable(uniforms[static_cast<size_t>(r.uniform)], a))
        return false;
    } else if (r.file != File::Literal && r.file != File::Temp) {
      return false;
    }
  }
  return true;
}

std::vector<int> Depths(const std::vector<Inst>& code) {
  std::vector<int> depth(code.size(), 0);
  int d = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    Op op = code[i].op;
    if (op == Op::EndIf || op == Op::EndRep || op == Op::EndLoop) --d;
    depth[i] = d;
    if (op == Op::If || op == Op::Ifc || op == Op::Rep || op == Op::Loop) ++d;
  }
  return depth;
}

}  // namespace

void SplitUniformArithmetic(ir::Program& p, std::vector<UniformUse>& uniforms, UniformArithmetic* out) {
  // Arithmetic written straight to an output is split into the arithmetic
  // into a new temporary and a move of that to the output, so that the
  // arithmetic can go; put back together below where it stays.
  struct Split {
    size_t op, mov;
    Inst original;
  };
  std::vector<Split> splits;
  std::vector<Inst> code;
  {
    std::vector<int> depth = Depths(p.code);
    for (size_t i = 0; i < p.code.size(); ++i) {
      const Inst& in = p.code[i];
      if (in.hasDst && in.dst.reg.file == File::Output && in.op != Op::Mov && IsUniformArithmeticOp(in.op) &&
          !in.predicated && depth[i] == 0 && UniformOperands(in, uniforms, *out)) {
        Inst op = in, mov;
        op.dst.reg = ir::Reg{};
        op.dst.reg.file = File::Temp;
        op.dst.reg.index = p.tempCount++;
        mov.op = Op::Mov;
        mov.loc = in.loc;
        mov.dst = in.dst;
        mov.dst.sat = false;
        mov.src[0].reg = op.dst.reg;
        mov.nsrc = 1;
        splits.push_back({code.size(), code.size() + 1, in});
        code.push_back(op);
        code.push_back(mov);
      } else {
        code.push_back(in);
      }
    }
  }
  const size_t n = code.size(), temps = static_cast<size_t>(p.tempCount);
  std::vector<int> depth = Depths(code);
  auto tempOf = [](const ir::Reg& r) { return static_cast<size_t>(r.index); };
  auto writesTemp = [](const Inst& in) { return in.hasDst && in.dst.reg.file == File::Temp && in.dst.reg.relTemp < 0; };

  // Candidates: arithmetic at the top level (not in a branch or loop, so it
  // runs once for every vertex or pixel) on operands the CPU can read.
  std::vector<char> cand(n, 0), written(temps, 0), pinned(temps, 0);
  std::vector<int> lastWrite(temps, -1);
  for (size_t i = 0; i < n; ++i) {
    const Inst& in = code[i];
    cand[i] = writesTemp(in) && !in.predicated && depth[i] == 0 && IsUniformArithmeticOp(in.op) &&
              UniformOperands(in, uniforms, *out);
    if (in.hasDst && in.dst.reg.file == File::Temp) {
      written[tempOf(in.dst.reg)] = 1;
      lastWrite[tempOf(in.dst.reg)] = static_cast<int>(i);
    }
    // Temporaries that address constants stay in the shader (a0 is loaded
    // from them).
    for (int s = 0; s < in.nsrc; ++s)
      if (in.src[s].reg.relTemp >= 0) pinned[static_cast<size_t>(in.src[s].reg.relTemp)] = 1;
  }
  // A temporary is uniform when every write of it is a candidate reading
  // uniform values only, and the shader reads it only once it is complete.
  std::vector<char> uniform(temps, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t t = 0; t < temps; ++t) uniform[t] = written[t] && !pinned[t];
    for (size_t i = 0; i < n; ++i)
      if (code[i].hasDst && code[i].dst.reg.file == File::Temp && !cand[i]) uniform[tempOf(code[i].dst.reg)] = 0;
    for (size_t i = 0; i < n; ++i) {
      const Inst& in = code[i];
      // A candidate writing part of a temporary the shader computes the
      // rest of stays with it.
      if (cand[i] && !uniform[tempOf(in.dst.reg)]) {
        cand[i] = 0;
        changed = true;
      }
      for (int s = 0; s < in.nsrc; ++s) {
        if (in.src[s].reg.file != File::Temp) continue;
        size_t t = tempOf(in.src[s].reg);
        if (cand[i] && !uniform[t]) {
          cand[i] = 0;
          changed = true;
        } else if (!cand[i] && uniform[t] && static_cast<int>(i) < lastWrite[t] && !pinned[t]) {
          pinned[t] = 1;
          changed = true;
        }
      }
    }
  }
  // Plain moves of uniforms cost the shader as little as reading a computed
  // register would: temporaries made by moves only stay in the shader.
  std::vector<char> arithmetic(temps, 0), shaderReads(temps, 0);
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < n; ++i) {
      const Inst& in = code[i];
      if (!cand[i]) continue;
      bool a = in.op != Op::Mov || in.dst.sat;
      for (int s = 0; s < in.nsrc; ++s)
        if (in.src[s].reg.file == File::Temp) a = a || arithmetic[tempOf(in.src[s].reg)];
      if (a) arithmetic[tempOf(in.dst.reg)] = 1;
    }
  for (size_t i = 0; i < n; ++i)
    if (!cand[i])
      for (int s = 0; s < code[i].nsrc; ++s)
        if (code[i].src[s].reg.file == File::Temp) shaderReads[tempOf(code[i].src[s].reg)] = 1;
  std::vector<char> kept(temps, 0), exported(temps, 0);
  for (size_t t = 0; t < temps; ++t) kept[t] = uniform[t] && shaderReads[t] && !arithmetic[t];
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = n; i-- > 0;) {
      if (!cand[i] || !kept[tempOf(code[i].dst.reg)]) continue;
      for (int s = 0; s < code[i].nsrc; ++s)
        if (code[i].src[s].reg.file == File::Temp && !kept[tempOf(code[i].src[s].reg)]) {
          kept[tempOf(code[i].src[s].reg)] = 1;
          changed = true;
        }
    }
  }
  bool any = false;
  for (size_t t = 0; t < temps; ++t) {
    exported[t] = uniform[t] && shaderReads[t] && !kept[t];
    any = any || exported[t];
  }
  if (!any) return;  // `code` is dropped: the program stays as it was

  // The preshader: the candidates the exported values need.
  std::vector<char> need(exported), inPreshader(n, 0);
  for (size_t i = n; i-- > 0;) {
    if (!cand[i] || !need[tempOf(code[i].dst.reg)]) continue;
    inPreshader[i] = 1;
    for (int s = 0; s < code[i].nsrc; ++s)
      if (code[i].src[s].reg.file == File::Temp) need[tempOf(code[i].src[s].reg)] = 1;
  }
  out->uniforms = uniforms;
  out->literals = p.literals;
  std::vector<int> entry(temps, -1);
  for (size_t t = 0; t < temps; ++t) {
    if (!exported[t]) continue;
    UniformArithmetic::Result r;
    r.temp = static_cast<int>(t);
    for (size_t i = 0; i < n; ++i)
      if (cand[i] && tempOf(code[i].dst.reg) == t) r.mask = static_cast<uint8_t>(r.mask | code[i].dst.mask);
    UniformUse u;
    u.computed = true;
    u.registers = 1;
    uniforms.push_back(u);
    r.uniform = entry[t] = static_cast<int>(uniforms.size() - 1);
    out->results.push_back(r);
  }
  // Splits whose arithmetic stays are put back together.
  std::vector<char> drop(n, 0);
  for (const Split& s : splits) {
    if (exported[tempOf(code[s.op].dst.reg)]) continue;
    code[s.op] = s.original;
    cand[s.op] = 0;
    drop[s.mov] = 1;
  }
  std::vector<Inst> shader;
  for (size_t i = 0; i < n; ++i) {
    if (inPreshader[i]) out->code.push_back(code[i]);
    if (drop[i] || (cand[i] && !kept[tempOf(code[i].dst.reg)])) continue;
    Inst in = code[i];
    for (int s = 0; s < in.nsrc; ++s) {
      ir::Reg& r = in.src[s].reg;
      if (r.file != File::Temp || !exported[tempOf(r)]) continue;
      int e = entry[tempOf(r)];
      r = ir::Reg{};
      r.file = File::Uniform;
      r.uniform = e;
    }
    shader.push_back(in);
  }
  p.code = std::move(shader);
}

}  // namespace winlin::hlsl
