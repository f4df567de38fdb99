// Writing preshaders: scalar instructions over literals, parameter inputs,
// temporaries and outputs. The effect compiler builds the programs of state
// values and of the shaders' uniform arithmetic with it.
#pragma once

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "d3dx9/fx/description.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/hlsl/ast.h"

namespace winlin::hlsl {
struct UniformArithmetic;
}

namespace winlin::fx {

// One scalar operand of a preshader being built.
struct Ref {
  uint32_t table = kTableLiteral;
  uint32_t offset = 0;
  bool relative = false;
  uint32_t indexTable = 0, indexOffset = 0;
  PreshaderOperand Operand() const {
    PreshaderOperand o;
    o.table = table;
    o.offset = offset;
    o.relative = relative;
    o.indexTable = indexTable;
    o.indexOffset = indexOffset;
    return o;
  }
  bool operator==(const Ref& o) const {
    return table == o.table && offset == o.offset && relative == o.relative &&
           (!relative || (indexTable == o.indexTable && indexOffset == o.indexOffset));
  }
};

class ProgramBuilder {
 protected:
  Ref Literal(double v) {
    for (size_t i = 0; i < p_.literals.size(); ++i)
      if (p_.literals[i] == v && std::signbit(p_.literals[i]) == std::signbit(v)) return Ref{kTableLiteral, uint32_t(i)};
    p_.literals.push_back(v);
    return Ref{kTableLiteral, static_cast<uint32_t>(p_.literals.size() - 1)};
  }
  // A scalar temporary.
  Ref Temp() { return Ref{kTableTemp, temps_++}; }
  void Emit(uint32_t op, const std::vector<Ref>& in, const Ref& out) {
    PreshaderInstruction i;
    i.op = op;
    i.components = 1;
    for (const Ref& r : in) i.inputs.push_back(r.Operand());
    i.output = out.Operand();
    p_.code.push_back(std::move(i));
  }
  Ref Op(uint32_t op, std::vector<Ref> in) {
    Ref t = Temp();
    Emit(op, in, t);
    return t;
  }
  // 1 where the value is not 0, else 0.
  Ref NotZero(const Ref& a) {
    Ref zero = Literal(0);
    return Op(kOpAdd, {Op(kOpLt, {a, zero}), Op(kOpLt, {zero, a})});
  }
  Ref Floor(const Ref& a) { return Op(kOpAdd, {a, Op(kOpNeg, {Op(kOpFrc, {a})})}); }
  Ref Select(const Ref& c, const Ref& a, const Ref& b) {
    // cmp picks its second operand where the first is >= 0: -|c| is, only for c == 0.
    Ref negAbs = Op(kOpNeg, {Op(kOpMax, {c, Op(kOpNeg, {c})})});
    return Op(kOpCmp, {negAbs, b, a});
  }

  // The input registers of a parameter, given on first use.
  uint32_t InputOf(const hlsl::Variable* v, const TypeDesc& t) {
    auto it = inputs_.find(v);
    if (it != inputs_.end()) return it->second;
    uint32_t reg = nextInput_;
    PreshaderInput in;
    in.name = v->name;
    in.reg = reg;
    in.registers = static_cast<uint32_t>(t.ElementRegisters() * t.Count());
    in.cls = t.cls;
    in.type = t.type;
    in.rows = t.rows;
    in.cols = t.cols;
    in.elements = t.Count();
    p_.inputs.push_back(in);
    nextInput_ += in.registers;
    inputs_[v] = reg;
    return reg;
  }

  // The program, checked; false with the reason.
  bool Finish(Preshader* out, std::string* why) {
    p_.inputRegisters = nextInput_;
    *out = std::move(p_);
    return CheckPreshader(out, why);
  }

  Preshader p_;

 private:
  hlsl::VariableMap<uint32_t> inputs_;
  uint32_t nextInput_ = 0;
  uint32_t temps_ = 0;
};

// The preshader of a shader from the uniform arithmetic the HLSL compiler
// took out of it (`types`: the parameters' types). False with the reason
// when an instruction has no preshader form.
bool BuildShaderPreshader(const hlsl::UniformArithmetic& code, const std::map<const hlsl::Variable*, TypeDesc>& types,
                          Preshader* out, std::string* why);

// Puts the program into the shader as its "PRES" comment, after the
// constant table.
void InsertShaderPreshader(std::vector<DWORD>* tokens, const Preshader& program);

}  // namespace winlin::fx
