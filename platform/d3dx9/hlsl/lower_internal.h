// The lowering walker shared by lower*.cpp.
#pragma once

#include <cstdint>
#include <functional>

#include "d3dx9/hlsl/lower.h"

namespace winlin::hlsl {

using ir::Op;

// A float as an integer without undefined behaviour: NaN gives 0, values
// beyond the range the bounds.
inline int64_t SaturatingInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}
// An index into `count` elements, or -1 when out of range.
inline int IndexIn(double v, int count) {
  if (!(v >= 0) || v >= count) return -1;
  return static_cast<int>(v);
}

// The state of the variables at one point of the code.
using Env = VariableMap<Value>;

class Lowerer {
 public:
  Lowerer(Module& m, const Profile& p, const LowerOptions& o, Diagnostics& d, ConstantSource* constants)
      : m_(m), prof_(p), opt_(o), diags_(d), constants_(constants) {}

  bool Entry(Function* f, const std::vector<Expr*>& args, LowerResult* result);
  bool ConstantExpr(const Expr* e, std::vector<float>* out);

  // --- values (lower.cpp) ---
  Value ConstValue(const Type* t, const std::vector<float>& v);
  Value Scalar(float v);
  Value ZeroValue(const Type* t);
  Value TempValue(const Type* t, int temp);  // comps = temp.xyzw... (for up to 4 scalars)
  int NewTemp() { return prog_.tempCount++; }
  Comp ConstComp(float v) {
    Comp c;
    c.value = v;
    return c;
  }
  // One operand holding comps (up to 4): a single register with a swizzle
  // (gathering with movs when they come from different places).
  ir::Src Operand(const std::vector<Comp>& comps, const SourceLoc& loc);
  ir::Src OperandScalar(const Comp& c, const SourceLoc& loc) { return Operand({c}, loc); }
  ir::Src LiteralOperand(const std::vector<float>& values);
  // Emits `op` with a fresh temporary of n components as destination.
  std::vector<Comp> Emit(Op op, int n, std::vector<ir::Src> srcs, const SourceLoc& loc, bool sat = false,
                         uint8_t control = 0);
  std::vector<Comp> ResultComps(int temp, int n);
  void EmitRaw(const ir::Inst& inst) { prog_.code.push_back(inst); }
  // A copy of comps in a new temporary (n components).
  std::vector<Comp> Copy(const std::vector<Comp>& comps, const SourceLoc& loc);

  // Component-wise helpers that fold constants and choose instructions for
  // the profile. Operands are broadcast when one has a single component.
  using Comps = std::vector<Comp>;
  Comps Unary(Op op, const Comps& a, const SourceLoc& loc, float (*fold)(float));
  Comps Binary(Op op, const Comps& a, const Comps& b, const SourceLoc& loc, float (*fold)(float, float));
  Comps Add(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Sub(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Mul(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Mad(const Comps& a, const Comps& b, const Comps& c, const SourceLoc& loc);
  Comps Div(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Min(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Max(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Neg(const Comps& a);
  Comps Abs(const Comps& a, const SourceLoc& loc);
  Comps Saturate(const Comps& a, const SourceLoc& loc);
  Comps Scalarwise(Op op, const Comps& a, const SourceLoc& loc, float (*fold)(float));  // rcp rsq exp log
  Comps Rcp(const Comps& a, const SourceLoc& loc);
  Comps Dot(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Frac(const Comps& a, const SourceLoc& loc);
  Comps Floor(const Comps& a, const SourceLoc& loc);
  // Booleans are 0.0 or 1.0.
  Comps Less(const Comps& a, const Comps& b, const SourceLoc& loc);       // a < b
  Comps GreaterEq(const Comps& a, const Comps& b, const SourceLoc& loc);  // a >= b
  Comps Equal(const Comps& a, const Comps& b, const SourceLoc& loc);
  Comps Not(const Comps& a, const SourceLoc& loc);
  Comps Or(const Comps& a, const Comps& b, const SourceLoc& loc);  // booleans
  Comps ToBool(const Comps& a, const SourceLoc& loc);  // nonzero -> 1
  Comps Select(const Comps& cond, const Comps& a, const Comps& b, const SourceLoc& loc);  // cond ? a : b
  Comps Broadcast(const Comps& a, size_t n) const;
  Comps Truncate(const Comps& a, const SourceLoc& loc);  // toward zero (float -> int)
  void ConvertComponents(const Type* from, const Type* to, Comps* comps, const SourceLoc& loc);

  // --- expressions (lower_expr.cpp) ---
  Value Eval(const Expr* e);
  Value EvalExpr(const Expr* e);
  Value EvalConvert(const Value& v, const Type* to, const SourceLoc& loc);
  Value EvalBinary(const Expr* e);
  Comps IntQuotient(const Comps& a, const Comps& b, const SourceLoc& loc);
  Value EvalUnary(const Expr* e);
  Value EvalAssign(const Expr* e);
  Value EvalCall(const Expr* e);
  Value EvalIndex(const Expr* e);
  Value EvalInitList(const Expr* e);
  Value ReadVariable(const Variable* v, const SourceLoc& loc);
  // Stores into the l-value expression `target`.
  void Store(const Expr* target, const Value& value);
  void StoreInto(const Expr* target, std::function<void(Value&)> modify);
  Value UniformValue(const Variable* v);

  // --- intrinsics (lower_intrinsics.cpp) ---
  Value EvalIntrinsic(const Expr* e);
  Comps MatMul(const Value& a, const Value& b, const Type* resultType, const SourceLoc& loc);
  Comps Sample(const Expr* e, const std::vector<Value>& args);
  Comps ClassifyFloat(const std::string& test, const Comps& x, const SourceLoc& loc);  // isnan isinf isfinite
  Comps SinCos(const Comps& x, bool wantSin, bool wantCos, Comps* cosOut, const SourceLoc& loc);

  // --- statements (lower_stmt.cpp) ---
  void Statement(const Stmt* s);
  void Block(const std::vector<Stmt*>& body);
  void If(const Stmt* s);
  void FlatIf(const Comps& cond, const Stmt* thenS, const Stmt* elseS, const SourceLoc& loc);
  void Switch(const Stmt* s);
  void Loop(const Stmt* s);
  void DynamicLoop(const Stmt* s, const VariableSet& assigned);
  void CollectAssigned(const Stmt* s, VariableSet* out);
  void CollectAssignedExpr(const Expr* e, VariableSet* out);
  Value InlineCall(Function* f, const std::vector<const Expr*>& args, const SourceLoc& loc);
  Comps Inactive();  // 1 where the code is skipped (after return, break, continue)
  void Assign(const Variable* v, Value value);
  void Merge(const Comps& cond, const Env& a, const Env& b);

  bool Failed() const { return failed_; }
  void Fail(const SourceLoc& loc, int code, const std::string& text) {
    diags_.Error(loc, code, text);
    failed_ = true;
  }

  Module& m_;
  const Profile& prof_;
  LowerOptions opt_;
  Diagnostics& diags_;
  ConstantSource* constants_;
  ir::Program prog_;
  Env env_;
  std::vector<UniformUse> uniforms_;
  VariableMap<int> uniformIndex_;
  bool failed_ = false;
  int depth_ = 0;  // inlining depth

  // Per inlined function: its return value and "returned" flag live in env_
  // under these pseudo variables.
  struct FunctionFrame {
    Variable* retVal;
    Variable* returned;
  };
  std::vector<FunctionFrame> frames_;
  struct LoopFrame {
    Variable* broken;
    Variable* continued;
  };
  std::vector<LoopFrame> loops_;
  Comps pathCond_;  // flattened branches: 1 where the current code runs
  int dynamicDepth_ = 0;  // nesting of real if/loop instructions
  // Gathers already made in straight-line code: the same components are
  // gathered once (cleared at every flow-control instruction).
  std::vector<std::pair<std::vector<Comp>, int>> gathers_;
  // The condition p0 holds (set by the last setp of straight-line code).
  std::vector<Comp> predicate_;
  // Flow control: gathers and the predicate are made again after it.
  void FlowBarrier() {
    gathers_.clear();
    predicate_.clear();
  }
  VariableSet unguarded_;  // loop counters being stepped
};

}  // namespace winlin::hlsl
