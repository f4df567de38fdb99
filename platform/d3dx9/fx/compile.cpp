// The effect compiler: parameters from the globals, shaders compiled by the
// HLSL compiler, state assignments resolved to their states and values;
// values that depend on parameters become preshaders, as in compiled
// effects.
#include "d3dx9/fx/compile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "d3dbc/assembler.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/program_builder.h"
#include "d3dx9/fx/state_table.h"
#include "d3dx9/hlsl/compiler.h"
#include "d3dx9/hlsl/emit.h"
#include "d3dx9/hlsl/lower.h"
#include "d3dx9/hlsl/uniform_split.h"

namespace winlin::fx {

using hlsl::Base;
using hlsl::Expr;
using hlsl::ExprKind;
using hlsl::Type;

namespace {

// Turns parsed effect source into an EffectDesc. CompileEffect parses the text and runs one
// Builder over the module. Build first records each non-static global in index_ and types_, which
// the later steps use to resolve shaders, sampler states and technique passes, so that order
// matters. A state value that is not constant goes through ExpressionCompiler, which flattens it
// into scalar references and emits a Preshader. Failures are collected as diagnostics while the
// work goes on, and any error empties the description at the end.
TypeDesc Describe(const Type* type, bool rowMajor, const std::string& name, const std::string& semantic) {
  TypeDesc d;
  d.name = name;
  d.semantic = semantic;
  const Type* e = type;
  if (type->kind == Type::Array) {
    d.elements = static_cast<uint32_t>(type->arraySize);
    e = type->element;
  }
  d.type = hlsl::ParameterType(e->base);
  switch (e->kind) {
    case Type::Scalar: d.cls = D3DXPC_SCALAR; break;
    case Type::Vector: d.cls = D3DXPC_VECTOR; break;
    case Type::Matrix: d.cls = rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS; break;
    case Type::Struct: d.cls = D3DXPC_STRUCT; break;
    default: d.cls = D3DXPC_OBJECT; break;
  }
  if (e->IsNumeric()) {
    d.rows = static_cast<uint32_t>(e->rows);
    d.cols = static_cast<uint32_t>(e->cols);
  }
  // A field with a negative rowMajor inherits the order of the enclosing declaration; 1 means rows
  // and 0 means columns. The recursion carries that choice down into nested structs.
  if (e->kind == Type::Struct)
    for (const hlsl::StructField& f : e->structDef->fields)
      d.members.push_back(Describe(f.type, f.rowMajor >= 0 ? f.rowMajor == 1 : rowMajor, f.name, f.semantic));
  return d;
}

// Values (floats from the constant evaluator) into words of a type.
void StoreValues(std::vector<uint32_t>* words, const std::vector<float>& values, D3DXPARAMETER_TYPE type) {
  // The shorter of the two lists sets the limit: surplus values are dropped, and words without a
  // value keep what the caller put there, which is zero for the callers in this file.
  for (size_t i = 0; i < values.size() && i < words->size(); ++i) {
    uint32_t w;
    // A bool becomes exactly 0 or 1, so 0.5 is stored as 1. An int drops its fraction, so -1.7 is
    // stored as -1. Other types keep the bits of the float.
    if (type == D3DXPT_BOOL) w = values[i] != 0 ? 1u : 0u;
    else if (type == D3DXPT_INT) w = static_cast<uint32_t>(static_cast<int32_t>(values[i]));
    else std::memcpy(&w, &values[i], 4);
    (*words)[i] = w;
  }
}

// A state value that reads parameters, as a preshader: each component is
// computed by scalar instructions into temporaries, the result moved to
// the outputs.
class ExpressionCompiler : ProgramBuilder {
 public:
  // Both arguments are kept as references, so the module and the map must outlive the compiler.
  // The failure flag is not reset, so each expression needs a new instance.
  ExpressionCompiler(hlsl::Module& m, const std::map<const hlsl::Variable*, TypeDesc>& params)
      : m_(m), params_(params) {}

  // False with the reason in `why`.
  bool Compile(const Expr* e, Preshader* out, size_t* width, std::string* why) {
    // Eval yields one reference per component of the value. Nothing is written to the output table
    // until the whole expression has been evaluated.
    std::vector<Ref> r = Eval(e);
    if (!failed_ && r.empty()) Fail("the value has no components");
    // Component i goes to output offset i, so the number of references is also the width reported
    // to the caller.
    for (size_t i = 0; i < r.size() && !failed_; ++i) {
      Ref o;
      o.table = kTableOutput;
      o.offset = static_cast<uint32_t>(i);
      Emit(kOpMov, {r[i]}, o);
    }
    // On this path neither `out` nor `width` has been written; only the reason is passed back.
    if (failed_) {
      *why = why_;
      return false;
    }
    *width = r.size();
    return Finish(out, why);
  }

 private:
  // The first reason is kept. Callers may report a follow-on problem after a nested failure, such
  // as a size mismatch caused by an empty result, without hiding the real cause.
  void Fail(const std::string& why) {
    if (!failed_) why_ = why;
    failed_ = true;
  }
  // A failed evaluation is reported through `ok` only and does not call Fail, because callers use
  // it as a test and then try another way.
  std::vector<Ref> Constant(const Expr* e, bool* ok) {
    std::vector<float> v;
    *ok = hlsl::EvaluateConstant(m_, e, nullptr, &v, nullptr);
    std::vector<Ref> r;
    if (*ok)
      for (float f : v) r.push_back(Literal(f));
    return r;
  }

  // Components of a variable; `element`/`relative` select an element of an array.
  std::vector<Ref> Variable(const hlsl::Variable* v) {
    // This test comes before the parameter lookup because a folded literal parameter is static and
    // yet still listed in params_. Its number has to win over an input register.
    if (v->storage & hlsl::kStatic) {
      bool ok = v->init != nullptr;
      std::vector<Ref> r;
      if (ok) {
        std::vector<float> values;
        ok = hlsl::EvaluateConstant(m_, v->init, nullptr, &values, nullptr);
        for (float f : values) r.push_back(Literal(f));
      }
      if (!ok) Fail("'" + v->name + "' has no constant value");
      return r;
    }
    auto p = params_.find(v);
    if (p == params_.end() || !p->second.IsNumeric()) {
      Fail("'" + v->name + "' is not a numeric parameter");
      return {};
    }
    const TypeDesc& t = p->second;
    // The parameter is given input registers here, and `base` is the first of them.
    uint32_t base = InputOf(v, t);
    std::vector<Ref> r;
    for (size_t k = 0; k < t.Words(); ++k) {
      size_t reg, comp;
      t.Component(k, &reg, &comp);
      // Input offsets count scalars, four to a register: with base 2, register 1 and component 3
      // the offset is (2 + 1) * 4 + 3 = 15.
      r.push_back(Ref{kTableInput, static_cast<uint32_t>((base + reg) * 4 + comp)});
    }
    return r;
  }

  // Only a single component is repeated; any other size comes back unchanged, an empty list
  // included. Callers that need equal sizes must compare them afterwards.
  std::vector<Ref> Broadcast(std::vector<Ref> a, size_t n) {
    if (a.size() == 1 && n > 1) a.assign(n, a[0]);
    return a;
  }

  // Serves the binary operators and the two-argument intrinsics alike, working component by
  // component. A scalar operand is widened first, so float3 * float works, while float3 * float2
  // fails the size test.
  std::vector<Ref> Binary(const std::string& op, std::vector<Ref> a, std::vector<Ref> b) {
    size_t n = std::max(a.size(), b.size());
    a = Broadcast(a, n);
    b = Broadcast(b, n);
    if (a.size() != b.size()) {
      Fail("operands of '" + op + "' differ in size");
      return {};
    }
    std::vector<Ref> r;
    for (size_t i = 0; i < n; ++i) {
      const Ref &x = a[i], &y = b[i];
      // Comparisons are built from "less than" and "greater or equal", which give 1 or 0, by
      // swapping operands. Equality is the product of both "greater or equal" tests: for 2 and 3
      // that is 0 * 1 = 0. Inequality is the sum of both "less than" tests: 1 + 0 = 1. pow uses
      // base 2 logarithms: pow(8, 2) is 2 to the power 3 * 2, or 64.
      if (op == "+") r.push_back(Op(kOpAdd, {x, y}));
      else if (op == "-") r.push_back(Op(kOpAdd, {x, Op(kOpNeg, {y})}));
      else if (op == "*") r.push_back(Op(kOpMul, {x, y}));
      else if (op == "/") r.push_back(Op(kOpDiv, {x, y}));
      else if (op == "<") r.push_back(Op(kOpLt, {x, y}));
      else if (op == ">") r.push_back(Op(kOpLt, {y, x}));
      else if (op == "<=") r.push_back(Op(kOpGe, {y, x}));
      else if (op == ">=") r.push_back(Op(kOpGe, {x, y}));
      else if (op == "==") r.push_back(Op(kOpMul, {Op(kOpGe, {x, y}), Op(kOpGe, {y, x})}));
      else if (op == "!=") r.push_back(Op(kOpAdd, {Op(kOpLt, {x, y}), Op(kOpLt, {y, x})}));
      else if (op == "&&") r.push_back(Op(kOpMul, {NotZero(x), NotZero(y)}));
      else if (op == "||") r.push_back(Op(kOpMax, {NotZero(x), NotZero(y)}));
      else if (op == "min") r.push_back(Op(kOpMin, {x, y}));
      else if (op == "max") r.push_back(Op(kOpMax, {x, y}));
      else if (op == "atan2") r.push_back(Op(kOpAtan2, {x, y}));
      else if (op == "pow") r.push_back(Op(kOpExp, {Op(kOpMul, {Op(kOpLog, {x}), y})}));
      else if (op == "step") r.push_back(Op(kOpGe, {y, x}));
      else {
        // Operators with no case above, such as '%', end the whole compilation of the value.
        Fail("'" + op + "' cannot be computed ahead of the shaders");
        return {};
      }
    }
    return r;
  }

  // Serves the unary operators and the one-argument intrinsics, applying the operation to each
  // component on its own. Functions that combine components, such as length, have no case and
  // fail.
  std::vector<Ref> Unary(const std::string& op, const std::vector<Ref>& a) {
    std::vector<Ref> r;
    // The exponent and logarithm instructions work in base 2. These factors convert: exp(x) is 2
    // to the power x * kLog2e, and log(x) is log2(x) * kLn2.
    const double kLn2 = 0.69314718055994530942, kLog2e = 1.44269504088896340736;
    for (const Ref& x : a) {
      // Several functions are composed from others. sqrt(16) takes the reciprocal of 0.25;
      // ceil(1.2) is -floor(-1.2) = 2; sign(-5) is (0 < -5) - (-5 < 0) = 0 - 1 = -1.
      if (op == "-") r.push_back(Op(kOpNeg, {x}));
      else if (op == "+") r.push_back(x);
      else if (op == "!") r.push_back(Op(kOpAdd, {Literal(1), Op(kOpNeg, {NotZero(x)})}));
      else if (op == "abs") r.push_back(Op(kOpMax, {x, Op(kOpNeg, {x})}));
      else if (op == "saturate") r.push_back(Op(kOpMin, {Op(kOpMax, {x, Literal(0)}), Literal(1)}));
      else if (op == "sin") r.push_back(Op(kOpSin, {x}));
      else if (op == "cos") r.push_back(Op(kOpCos, {x}));
      else if (op == "tan") r.push_back(Op(kOpDiv, {Op(kOpSin, {x}), Op(kOpCos, {x})}));
      else if (op == "asin") r.push_back(Op(kOpAsin, {x}));
      else if (op == "acos") r.push_back(Op(kOpAcos, {x}));
      else if (op == "atan") r.push_back(Op(kOpAtan, {x}));
      else if (op == "exp2") r.push_back(Op(kOpExp, {x}));
      else if (op == "exp") r.push_back(Op(kOpExp, {Op(kOpMul, {x, Literal(kLog2e)})}));
      else if (op == "log2") r.push_back(Op(kOpLog, {x}));
      else if (op == "log") r.push_back(Op(kOpMul, {Op(kOpLog, {x}), Literal(kLn2)}));
      else if (op == "rsqrt") r.push_back(Op(kOpRsq, {x}));
      else if (op == "sqrt") r.push_back(Op(kOpRcp, {Op(kOpRsq, {x})}));
      else if (op == "rcp") r.push_back(Op(kOpRcp, {x}));
      else if (op == "frac") r.push_back(Op(kOpFrc, {x}));
      else if (op == "floor") r.push_back(Floor(x));
      else if (op == "ceil") r.push_back(Op(kOpNeg, {Floor(Op(kOpNeg, {x}))}));
      else if (op == "sign") r.push_back(Op(kOpAdd, {Op(kOpLt, {Literal(0), x}), Op(kOpNeg, {Op(kOpLt, {x, Literal(0)})})}));
      else {
        Fail("'" + op + "' cannot be computed ahead of the shaders");
        return {};
      }
    }
    return r;
  }

  // A conversion between numeric bases, component by component.
  std::vector<Ref> Convert(std::vector<Ref> v, const Type* from, const Type* to) {
    // Without two numeric types there is nothing to convert between, so the components pass
    // through.
    if (!from || !to || !from->IsNumeric() || !to->IsNumeric()) return v;
    // Each component is tested against zero, so that 0.5 becomes 1 and does not stay a fraction.
    if (to->base == Base::Bool && from->base != Base::Bool)
      for (Ref& r : v) r = NotZero(r);
    // Rounds toward zero as a cast does, where Floor alone would round down. For -1.7 the test r
    // >= 0 fails and -floor(1.7) gives -1; for 1.7 floor gives 1. Both candidates are computed and
    // Select picks one.
    if ((to->base == Base::Int || to->base == Base::Uint) && (from->base == Base::Float || from->base == Base::Half))
      for (Ref& r : v) r = Select(Op(kOpGe, {r, Literal(0)}), Floor(r), Op(kOpNeg, {Floor(Op(kOpNeg, {r}))}));
    return v;
  }

  // Two ways: an index known now just picks components out of the evaluated base, while one that
  // depends on parameters needs relative addressing into the inputs.
  std::vector<Ref> Index(const Expr* e) {
    const Type* bt = e->args[0]->type;
    bool ok = false;
    std::vector<Ref> idx = Constant(e->args[1], &ok);
    if (ok && idx.size() == 1) {
      std::vector<Ref> base = Eval(e->args[0]);
      // Constant returned a reference into the literal table, so the number is read back from
      // there.
      int i = static_cast<int>(p_.literals[idx[0].offset]);
      // The number of components one index step covers: a whole element for an array, a row for a
      // matrix, one component for a vector. For a float4x3, m[2] has per = 3 and selects
      // components 6 to 8.
      size_t per = bt->kind == Type::Array ? size_t(hlsl::ScalarCount(bt->element))
                   : bt->kind == Type::Matrix ? size_t(bt->cols) : 1;
      // The negative test must come first, since the product is compared as an unsigned size. An
      // empty base from a failed Eval also ends here, and Fail then keeps the earlier reason.
      if (i < 0 || (i + 1) * per > base.size()) {
        Fail("index " + std::to_string(i) + " is out of range");
        return {};
      }
      return std::vector<Ref>(base.begin() + long(i * per), base.begin() + long((i + 1) * per));
    }
    // A computed index: only into an array parameter, by relative addressing.
    const Expr* a = e->args[0];
    // Relative addressing needs consecutive input registers, which only a parameter named directly
    // has. Static arrays are numbers rather than inputs, and a computed array has no fixed place.
    if (bt->kind != Type::Array || a->kind != ExprKind::VarRef || (a->var->storage & hlsl::kStatic)) {
      Fail("a computed index needs an array parameter");
      return {};
    }
    // Evaluating the variable as a whole reserves its input registers and also proves that it is
    // in params_, so the at() below cannot throw.
    std::vector<Ref> base = Variable(a->var);
    std::vector<Ref> index = Eval(e->args[1]);
    if (failed_ || index.size() != 1) {
      Fail("the index must be a scalar");
      return {};
    }
    const TypeDesc& t = params_.at(a->var);
    Ref at = index[0];
    size_t stride = t.ElementRegisters();
    // The relative index counts registers, not elements. With four registers to an element, index
    // 2 has to become 8.
    if (stride != 1) at = Op(kOpMul, {at, Literal(double(stride))});
    // The index of a relative reference is named by table and offset alone. A literal, or a value
    // that is itself relative, is therefore first moved into a temporary.
    if (at.table == kTableLiteral || at.relative) at = Op(kOpMov, {at});
    size_t per = t.ElementWords();
    // The references of element 0 serve as the starting point, and the index is added to each of
    // them when the preshader runs.
    std::vector<Ref> r(base.begin(), base.begin() + long(per));
    for (Ref& c : r) {
      c.relative = true;
      c.indexTable = at.table;
      c.indexOffset = at.offset;
    }
    return r;
  }

  // All arguments are evaluated first, then the number of arguments chooses the handler. Names
  // that fit none of them are rejected at the end.
  std::vector<Ref> Intrinsic(const Expr* e) {
    const std::string& f = e->op;
    std::vector<std::vector<Ref>> args;
    for (const Expr* a : e->args) args.push_back(Eval(a));
    if (failed_) return {};
    if (args.size() == 1) return Unary(f, args[0]);
    // dot needs its own case because Binary never sums across components. Two float3 operands take
    // three multiplications and two additions; scalars are not widened here.
    if (args.size() == 2 && f == "dot") {
      if (args[0].size() != args[1].size()) {
        Fail("operands of 'dot' differ in size");
        return {};
      }
      Ref sum = Op(kOpMul, {args[0][0], args[1][0]});
      for (size_t i = 1; i < args[0].size(); ++i) sum = Op(kOpAdd, {sum, Op(kOpMul, {args[0][i], args[1][i]})});
      return {sum};
    }
    if (args.size() == 2) return Binary(f, args[0], args[1]);
    // clamp(5, 0, 1) gives max(5, 0) = 5, then min(5, 1) = 1.
    if (args.size() == 3 && f == "clamp") return Binary("min", Binary("max", args[0], args[1]), args[2]);
    // Computed as a + (b - a) * t: lerp(2, 6, 0.25) is 2 + 4 * 0.25 = 3. A scalar t is widened by
    // Binary.
    if (args.size() == 3 && f == "lerp") {
      std::vector<Ref> d = Binary("-", args[1], args[0]);
      return Binary("+", args[0], Binary("*", d, args[2]));
    }
    Fail("'" + f + "' cannot be computed ahead of the shaders");
    return {};
  }

  // The recursive core: returns the components of a value in order, or nothing once a failure is
  // recorded, so that no more work is done after it.
  std::vector<Ref> Eval(const Expr* e) {
    if (failed_) return {};
    bool ok = false;
    // Every subexpression is first tried as a constant. Parts that read no parameter thus shrink
    // to literals, and instructions are spent only on the rest.
    std::vector<Ref> c = Constant(e, &ok);
    if (ok) return c;
    switch (e->kind) {
      case ExprKind::VarRef: return Variable(e->var);
      case ExprKind::Unary: return Unary(e->op, Eval(e->args[0]));
      case ExprKind::Binary: return Binary(e->op, Eval(e->args[0]), Eval(e->args[1]));
      case ExprKind::Ternary: {
        // Both branches are always computed and Select chooses per component, so there is no jump,
        // and a branch that cannot be compiled fails the value even if it would not be chosen.
        std::vector<Ref> cond = Eval(e->args[0]), a = Eval(e->args[1]), b = Eval(e->args[2]);
        size_t n = std::max({cond.size(), a.size(), b.size()});
        cond = Broadcast(cond, n), a = Broadcast(a, n), b = Broadcast(b, n);
        if (failed_ || cond.size() != n || a.size() != n || b.size() != n) {
          Fail("operands of '?:' differ in size");
          return {};
        }
        std::vector<Ref> r;
        for (size_t i = 0; i < n; ++i) r.push_back(Select(cond[i], a[i], b[i]));
        return r;
      }
      case ExprKind::Swizzle: {
        std::vector<Ref> base = Eval(e->args[0]);
        int cols = e->args[0]->type->kind == Type::Matrix ? e->args[0]->type->cols : 0;
        std::vector<Ref> r;
        for (int i = 0; i < e->swizzleCount && !failed_; ++i) {
          size_t idx = e->swizzle[i];
          // Matrix swizzles number their components as row * 4 + column whatever the matrix size,
          // while values are packed by their real width. In a float3x3, row 1 column 2 arrives as
          // 6 and becomes 1 * 3 + 2 = 5.
          if (cols) idx = (idx / 4) * size_t(cols) + idx % 4;
          // A scalar can be swizzled to any width, as in f.xxx; every position reads its single
          // component.
          if (base.size() == 1) idx = 0;
          if (idx >= base.size()) Fail("a swizzle reads past its value");
          else r.push_back(base[idx]);
        }
        return r;
      }
      case ExprKind::Field: {
        std::vector<Ref> base = Eval(e->args[0]);
        const hlsl::StructDef* def = e->args[0]->type->structDef;
        size_t at = 0;
        // The start of a field is the sum of the component counts of the fields before it: after a
        // float3 and a float, the third field starts at 4.
        for (int i = 0; def && i < e->field; ++i) at += size_t(hlsl::ScalarCount(def->fields[size_t(i)].type));
        size_t n = size_t(hlsl::ScalarCount(e->type));
        if (failed_ || at + n > base.size()) {
          Fail("a field reads past its value");
          return {};
        }
        return std::vector<Ref>(base.begin() + long(at), base.begin() + long(at + n));
      }
      case ExprKind::Index: return Index(e);
      case ExprKind::Cast: return Convert(Eval(e->args[0]), e->args[0]->type, e->type);
      case ExprKind::Construct: {
        std::vector<Ref> r;
        for (const Expr* a : e->args) {
          // Each argument is converted to the constructed base before joining, so mixed bases work
          // and the order of the arguments is the order of the components.
          std::vector<Ref> v = Convert(Eval(a), a->type, e->type);
          r.insert(r.end(), v.begin(), v.end());
        }
        // A lone scalar fills the whole type; otherwise the joined components are returned as they
        // are.
        return Broadcast(r, size_t(hlsl::ScalarCount(e->type)));
      }
      case ExprKind::Intrinsic: return Intrinsic(e);
      default:
        Fail("this expression cannot be computed ahead of the shaders");
        return {};
    }
  }

  hlsl::Module& m_;
  const std::map<const hlsl::Variable*, TypeDesc>& params_;
  bool failed_ = false;
  std::string why_;
};

// Literal parameters become static constants of their current values, so
// that the shaders read them as numbers.
void FoldLiterals(hlsl::Module& m, const std::map<std::string, std::vector<uint32_t>>& literals) {
  for (hlsl::Variable* v : m.globals) {
    auto it = literals.find(v->name);
    // Names without a literal value, and globals that are already static, keep their declaration.
    if (it == literals.end() || (v->storage & hlsl::kStatic) || !v->type) continue;
    bool ints = false, bools = false;
    // An array takes the base of its innermost element, which decides how the raw words are read.
    const Type* t = v->type;
    while (t->kind == Type::Array) t = t->element;
    ints = t->base == Base::Int || t->base == Base::Uint;
    bools = t->base == Base::Bool;
    Expr* list = m.New<Expr>();
    list->kind = ExprKind::InitList;
    list->type = v->type;
    list->loc = v->loc;
    for (uint32_t w : it->second) {
      Expr* lit = m.New<Expr>();
      lit->kind = ExprKind::Literal;
      lit->loc = v->loc;
      lit->type = m.Scalar(ints ? Base::Int : bools ? Base::Bool : Base::Float);
      float f;
      std::memcpy(&f, &w, 4);
      // The words hold the parameter's stored form and must be read by type: 0xFFFFFFFF is -1 for
      // an int, any nonzero word is true for a bool, and other words are the bits of a float.
      lit->number = ints ? static_cast<double>(static_cast<int32_t>(w)) : bools ? (w ? 1.0 : 0.0) : f;
      list->args.push_back(lit);
    }
    // The new list replaces the initializer in the source, and the static flag makes later lookups
    // treat the variable as a number instead of an input.
    v->init = list;
    v->storage |= hlsl::kStatic | hlsl::kConst;
  }
}

// Does one compilation. Build appends to the description, so `out` must start empty, and the
// parsed source and the request must outlive the object.
class Builder {
 public:
  Builder(hlsl::ParsedSource& source, const EffectSource& request, EffectDesc* out)
      : src_(source), m_(source.module), diags_(source.diags), request_(request), out_(out) {}

  // Returns false if any error has been reported. It does not stop at the first one, so one run
  // can report problems from many states and shaders.
  bool Build();

 private:
  ParamDesc MakeAnnotation(const hlsl::Annotation* a) {
    ParamDesc p;
    p.type = Describe(a->type, false, a->name, "");
    if (a->value && a->value->kind == ExprKind::StringLit) {
      p.strings.push_back(a->value->op);
    } else if (a->value && a->type->IsNumeric()) {
      // Words start as zero, so a value that cannot be evaluated, or a list that is too short,
      // leaves zeros.
      p.words.assign(p.type.Words(), 0);
      std::vector<float> v;
      if (hlsl::EvaluateConstant(m_, a->value, nullptr, &v, nullptr)) StoreValues(&p.words, v, p.type.type);
    }
    return p;
  }
  std::vector<ParamDesc> MakeAnnotations(const std::vector<hlsl::Annotation*>& list) {
    std::vector<ParamDesc> out;
    for (const hlsl::Annotation* a : list) out.push_back(MakeAnnotation(a));
    return out;
  }

  int AddShader(std::vector<DWORD> tokens) {
    ShaderDesc s;
    // The high half of the version token is 0xFFFF for pixel shaders and 0xFFFE for vertex
    // shaders. It has to be read before the tokens are moved away.
    s.pixel = (tokens[0] & 0xFFFF0000u) == 0xFFFF0000u;
    s.tokens = std::move(tokens);
    out_->shaders.push_back(std::move(s));
    // Parameters and states refer to shaders by this position, so the list may only be appended
    // to.
    return static_cast<int>(out_->shaders.size() - 1);
  }

  // Returns the position in out_->shaders, or -2 on failure. The value -1 is avoided because it
  // stands for a NULL shader in the description.
  int CompileShader(const Expr* compile) {
    if (compile->profile == "asm") {
      std::vector<DWORD> tokens;
      std::vector<sh::AsmDiagnostic> d;
      if (FAILED(sh::Assemble(compile->op, sh::AssembleOptions{}, &tokens, &d))) {
        for (const sh::AsmDiagnostic& a : d) {
          hlsl::SourceLoc at = compile->loc;
          at.line += a.line - 1;
          at.col = a.line == 1 ? at.col : a.column;
          // The code begins with a letter, which is skipped to get the number.
          diags_.Error(at, std::atoi(a.code.c_str() + 1), a.message);
        }
        // Without this a failure that came with no messages would go unnoticed, since Build judges
        // success by the recorded errors.
        if (d.empty()) diags_.Error(compile->loc, 2000, "the asm block does not assemble");
        return -2;
      }
      return AddShader(std::move(tokens));
    }
    hlsl::Function* entry = hlsl::FindEntryPoint(m_, compile->op);
    if (!entry) {
      diags_.Error(compile->loc, 3004, "undeclared identifier '" + compile->op + "'");
      return -2;
    }
    std::vector<DWORD> tokens;
    // Arithmetic on parameters alone leaves the shader for its preshader,
    // unless the program asks for none. Constants the program keeps in
    // registers itself are not the effect's to read.
    hlsl::UniformArithmetic uniformCode;
    uniformCode.readable = [this](const hlsl::Variable* v) {
      // Only these variables can feed a preshader. Folded literals are in types_ too, but they are
      // static by now and stay numbers in the shader.
      return !(v->storage & hlsl::kStatic) && types_.count(v) && !request_.skipConstants.count(v->name);
    };
    bool split = !(request_.flags & D3DXSHADER_NO_PRESHADER);
    if (!hlsl::CompileFunction(src_, entry, compile->args, compile->profile, request_.flags, compile->loc, &tokens,
                               split ? &uniformCode : nullptr))
      return -2;
    if (!uniformCode.code.empty()) {
      Preshader preshader;
      std::string why;
      if (BuildShaderPreshader(uniformCode, types_, &preshader, &why)) {
        InsertShaderPreshader(&tokens, preshader);
      } else {
        // The arithmetic stays in the shader.
        tokens.clear();
        // The first tokens expect results from a preshader that could not be built, so they cannot
        // be kept. This second compilation passes no place for split code, which leaves all
        // arithmetic inside the shader.
        if (!hlsl::CompileFunction(src_, entry, compile->args, compile->profile, request_.flags, compile->loc, &tokens))
          return -2;
      }
    }
    // A function compiled for several states is named once, though each compilation adds its own
    // shader.
    bool known = false;
    for (const std::string& n : out_->functions) known = known || n == entry->name;
    if (!known) out_->functions.push_back(entry->name);
    return AddShader(std::move(tokens));
  }

  // Null for anything that is not a parameter. The pointer leads into out_->params, so it holds
  // only while that vector does not grow, which is the case once Build has collected the
  // parameters.
  const ParamDesc* ParamOf(const hlsl::Variable* v) {
    auto it = index_.find(v);
    return it == index_.end() ? nullptr : &out_->params[it->second];
  }

  // Compiles a value into a preshader attached to the state. The caller sets the kind of the
  // state; the type is overwritten here.
  bool Expression(StateDesc* s, const Expr* value, const std::string& state) {
    ExpressionCompiler c(m_, types_);
    auto program = std::make_shared<Preshader>();
    size_t width = 0;
    std::string why;
    if (!c.Compile(value, program.get(), &width, &why)) {
      diags_.Error(value->loc, 3020, "the value of state '" + state + "' cannot be evaluated from constants and parameters: " + why);
      return false;
    }
    s->expression = program;
    // The type now describes the computed result, one row with one column per component. A caller
    // that needs another type must set it again afterwards.
    s->type = TypeDesc{};
    s->type.cls = width == 1 ? D3DXPC_SCALAR : D3DXPC_VECTOR;
    s->type.rows = 1;
    s->type.cols = static_cast<uint32_t>(width);
    return true;
  }

  // A plain 0 counts as NULL as well.
  static bool IsNull(const Expr* e) { return e->kind == ExprKind::Literal && (e->op == "NULL" || e->number == 0); }

  bool ResolveState(StateDesc* s, const std::string& name, int index, Expr* value, const hlsl::SourceLoc& loc,
                    bool inSampler);

  hlsl::ParsedSource& src_;
  hlsl::Module& m_;
  hlsl::Diagnostics& diags_;
  const EffectSource& request_;
  EffectDesc* out_;
  // Positions rather than pointers, because out_->params moves its elements as it grows.
  std::map<const hlsl::Variable*, size_t> index_;
  // Copies of the parameter types, shared with every ExpressionCompiler and with the shader
  // preshaders.
  std::map<const hlsl::Variable*, TypeDesc> types_;
};

// Replaces the value names of a state (Linear, CCW, ...) by their numbers.
bool ResolveNames(Expr* e, ValueNames family, const std::string& state, hlsl::Module& m, hlsl::Diagnostics& d) {
  if (!e) return true;
  // Only strings marked implicit are looked up; others are left alone. The node is rewritten in
  // place as an integer literal, so the constant evaluator needs to know nothing about state
  // names.
  if (e->kind == ExprKind::StringLit && e->implicit) {
    DWORD v;
    if (!FindValueName(family, e->op, &v)) {
      d.Error(e->loc, 3004, "'" + e->op + "' is not a value of state '" + state + "'");
      return false;
    }
    e->kind = ExprKind::Literal;
    e->type = m.Scalar(Base::Int);
    e->number = static_cast<double>(v);
    return true;
  }
  bool ok = true;
  // The call stands before `&& ok` so that the remaining operands are still visited after a
  // failure and each unknown name gets its own error. The recursion also lets names appear inside
  // larger expressions.
  for (Expr* a : e->args) ok = ResolveNames(a, family, state, m, d) && ok;
  return ok;
}

// Fills `s` from one assignment and returns whether the state should be kept. The table entry for
// the name decides which of three routes the value takes: shader, texture or sampler, or numeric.
bool Builder::ResolveState(StateDesc* s, const std::string& name, int index, Expr* value, const hlsl::SourceLoc& loc,
                           bool inSampler) {
  const StateInfo* info = FindState(name, inSampler);
  if (!info) {
    diags_.Error(loc, 3004, "'" + name + "' is not a known " + (inSampler ? "sampler state" : "state"));
    return false;
  }
  if (index >= 0 && !info->indexed) {
    diags_.Error(loc, 3004, "state '" + name + "' takes no index");
    return false;
  }
  s->op = info->op;
  // A negative index means none was written, and it is stored as 0.
  s->index = index < 0 ? 0 : static_cast<uint32_t>(index);
  if (!value) return false;
  StateKind kind = info->kind;
  if (kind == StateKind::VertexShader || kind == StateKind::PixelShader) {
    bool pixel = kind == StateKind::PixelShader;
    s->type.cls = D3DXPC_OBJECT;
    s->type.type = pixel ? D3DXPT_PIXELSHADER : D3DXPT_VERTEXSHADER;
    if (value->kind == ExprKind::Compile) {
      // An asm block has no profile name to judge by, so its declared type decides; otherwise the
      // first letter does, as in ps_2_0.
      bool isPixel = value->profile == "asm" ? value->type->base == Base::PixelShader : value->profile[0] == 'p';
      if (isPixel != pixel) {
        diags_.Error(value->loc, 3020, "a " + value->profile + " shader cannot be the " + name);
        return false;
      }
      s->kind = ValueKind::Shader;
      s->shader = CompileShader(value);
      return s->shader >= 0;
    }
    if (IsNull(value)) {
      s->kind = ValueKind::Shader;
      s->shader = -1;
      return true;
    }
    if (value->kind == ExprKind::VarRef) {
      const ParamDesc* p = ParamOf(value->var);
      // The variable must hold the same kind of shader as the state and must not be an array,
      // since an array needs an index to choose one.
      if (p && p->type.type == s->type.type && !p->type.elements) {
        s->kind = ValueKind::Param;
        s->param = value->var->name;
        return true;
      }
    }
    if (value->kind == ExprKind::Index && value->args[0]->kind == ExprKind::VarRef) {
      const ParamDesc* array = ParamOf(value->args[0]->var);
      if (array && array->type.type == s->type.type && array->type.elements) {
        s->kind = ValueKind::ArraySelect;
        s->param = array->type.name;
        // The index always becomes a preshader, even a constant one, so an array selection has a
        // single form.
        if (!Expression(s, value->args[1], name)) return false;
        // Expression has just replaced the type with that of the index, so the shader type is put
        // back.
        s->type.cls = D3DXPC_OBJECT;
        s->type.type = pixel ? D3DXPT_PIXELSHADER : D3DXPT_VERTEXSHADER;
        return true;
      }
    }
    diags_.Error(value->loc, 3020, "'" + name + "' needs 'compile <profile> <function>(...)', a shader variable, an "
                                   "element of an array of shaders or NULL");
    return false;
  }
  if (kind == StateKind::Texture || kind == StateKind::SamplerBind) {
    s->type.cls = D3DXPC_OBJECT;
    s->type.type = kind == StateKind::Texture ? D3DXPT_TEXTURE : D3DXPT_SAMPLER;
    if (IsNull(value)) {
      // NULL textures and samplers use the same form as a NULL shader: kind Shader with position
      // -1.
      s->kind = ValueKind::Shader;
      s->shader = -1;
      return true;
    }
    const ParamDesc* p = value->kind == ExprKind::VarRef ? ParamOf(value->var) : nullptr;
    bool ok = p && (kind == StateKind::Texture ? p->type.IsTexture() : p->type.IsSampler());
    if (!ok) {
      diags_.Error(value->loc, 3020, "'" + name + "' needs a " + (kind == StateKind::Texture ? "texture" : "sampler") +
                                         " parameter");
      return false;
    }
    // The parameter's own type replaces the general one set above.
    s->type.type = p->type.type;
    s->kind = ValueKind::Param;
    s->param = value->var->name;
    return true;
  }
  // Names must be replaced before the type check, because until then they are string literals and
  // would be rejected as not numeric.
  if (!ResolveNames(value, info->values, name, m_, diags_)) return false;
  if (value->type && !value->type->IsNumeric() && value->kind != ExprKind::InitList) {
    diags_.Error(value->loc, 3020, "state '" + name + "' needs a numeric value, not '" + hlsl::TypeName(value->type) + "'");
    return false;
  }
  std::vector<float> v;
  if (hlsl::EvaluateConstant(m_, value, nullptr, &v, nullptr)) {
    s->kind = ValueKind::Constant;
    // A list without a numeric type of its own is stored as floats.
    const Type* t = value->type && value->type->IsNumeric() ? value->type : nullptr;
    bool integer = t && (t->base == Base::Int || t->base == Base::Uint || t->base == Base::Bool);
    s->type.cls = v.size() == 1 ? D3DXPC_SCALAR : D3DXPC_VECTOR;
    s->type.type = integer ? (t->base == Base::Bool ? D3DXPT_BOOL : D3DXPT_INT) : D3DXPT_FLOAT;
    s->type.rows = 1;
    s->type.cols = static_cast<uint32_t>(v.size());
    // More than four values are laid out as rows of four, so 16 values become a 4x4 matrix.
    if (v.size() > 4) {  // a matrix (transforms)
      s->type.cls = D3DXPC_MATRIX_ROWS;
      s->type.rows = static_cast<uint32_t>(v.size() / 4);
      s->type.cols = 4;
    }
    s->words.assign(v.size(), 0);
    // The type has to be settled by now, since it decides how each value is converted to a word.
    StoreValues(&s->words, v, s->type.type);
    return true;
  }
  // Whatever the evaluator could not reduce to numbers must depend on parameters, or Expression
  // reports why it cannot be computed.
  s->kind = ValueKind::Expression;
  return Expression(s, value, name);
}

bool Builder::Build() {
  // Parameters: every global that is not static.
  for (hlsl::Variable* v : m_.globals) {
    if (v->storage & hlsl::kStatic) continue;
    // A negative rowMajor means the declaration does not say, so the module's default applies.
    bool rowMajor = v->rowMajor >= 0 ? v->rowMajor == 1 : m_.defaultRowMajor;
    ParamDesc p;
    p.type = Describe(v->type, rowMajor, v->name, v->semantic);
    if (v->storage & hlsl::kShared) p.flags |= D3DX_PARAMETER_SHARED;
    p.annotations = MakeAnnotations(v->annotations);
    p.words.assign(p.type.Words(), 0);
    if (p.type.type == D3DXPT_STRING) p.strings.assign(p.type.Count(), "");
    // One entry for each array element, with -1 meaning no shader until one is compiled below.
    if (p.type.IsShader()) p.shaders.assign(p.type.Count(), -1);
    if (v->init) {
      if (v->init->kind == ExprKind::StringLit) {
        if (!p.strings.empty()) p.strings[0] = v->init->op;
      } else if (v->type->IsNumeric() || v->type->kind == Type::Array || v->type->kind == Type::Struct) {
        std::vector<float> values;
        D3DXPARAMETER_TYPE base = p.type.cls == D3DXPC_STRUCT ? D3DXPT_FLOAT : p.type.type;
        // A list that is not constant passes without an error unless there are sampler states,
        // because it may hold compiled shaders, which a later loop handles.
        if (hlsl::EvaluateConstant(m_, v->init, nullptr, &values, nullptr)) StoreValues(&p.words, values, base);
        else if (v->init->kind != ExprKind::InitList || !v->samplerStates.empty())
          diags_.Error(v->init->loc, 3011, "the initial value of '" + v->name + "' must be a constant");
      }
    }
    // The size before the push is the position of the new parameter. The type must also be copied
    // before `p` is moved.
    index_[v] = out_->params.size();
    types_[v] = p.type;
    out_->params.push_back(std::move(p));
  }
  // Folding makes variables static, and the loop above skips static globals. Done any earlier, it
  // would drop the literal parameters from the description.
  FoldLiterals(m_, request_.literals);
  // Skipped constants keep the registers their declarations bind them to, so
  // that the program knows where to put them.
  for (const std::string& name : request_.skipConstants) {
    const hlsl::Variable* var = nullptr;
    for (const auto& [v, i] : index_)
      if (v->name == name) var = v;
    // An unknown name gives only a warning, while a known one without a register is an error.
    if (!var) {
      diags_.WarningNoLoc(3582, "'" + name + "' of the constants to skip is not a parameter of the effect");
      continue;
    }
    if (!hlsl::HasRegister(*var, 'c'))
      diags_.Error(var->loc, 3581, "'" + name + "' is a constant to skip, so it must be bound to a register with register(c#)");
  }
  // Shader variables, then sampler states (they may name textures).
  for (hlsl::Variable* v : m_.globals) {
    // This needs a loop of its own: a shader may read any parameter, so types_ must be complete
    // and the literals folded before the first one is compiled.
    auto it = index_.find(v);
    if (it == index_.end() || !v->init) continue;
    ParamDesc& p = out_->params[it->second];
    if (v->init->kind == ExprKind::Compile && !p.shaders.empty()) {
      int s = CompileShader(v->init);
      // A failed compilation is stored as -1; its error is already recorded and makes Build fail.
      p.shaders[0] = s < 0 ? -1 : s;
    }
    // Surplus list entries are ignored, and elements without a compile expression keep -1.
    if (v->init->kind == ExprKind::InitList && p.type.elements && p.type.IsShader())
      for (size_t i = 0; i < p.shaders.size() && i < v->init->args.size(); ++i)
        if (v->init->args[i]->kind == ExprKind::Compile) {
          int s = CompileShader(v->init->args[i]);
          out_->params[it->second].shaders[i] = s < 0 ? -1 : s;
        }
  }
  for (hlsl::Variable* v : m_.globals) {
    auto it = index_.find(v);
    if (it == index_.end()) continue;
    if (!out_->params[it->second].type.IsSampler()) continue;
    std::vector<StateDesc> states;
    for (const hlsl::StateAssignment* a : v->samplerStates) {
      StateDesc s;
      // A state that cannot be resolved is left out and the loop goes on, so later assignments are
      // still checked.
      if (ResolveState(&s, a->name, a->index, a->value, a->loc, true)) states.push_back(std::move(s));
    }
    // Each element of a sampler array gets its own copy of the same states.
    out_->params[it->second].samplers.assign(out_->params[it->second].type.Count(), states);
  }
  for (hlsl::Technique* t : m_.techniques) {
    TechniqueDesc td;
    td.name = t->name;
    td.annotations = MakeAnnotations(t->annotations);
    for (hlsl::Pass* pass : t->passes) {
      PassDesc pd;
      pd.name = pass->name;
      pd.annotations = MakeAnnotations(pass->annotations);
      for (const hlsl::StateAssignment* a : pass->states) {
        StateDesc s;
        if (ResolveState(&s, a->name, a->index, a->value, a->loc, false)) pd.states.push_back(std::move(s));
      }
      td.passes.push_back(std::move(pd));
    }
    out_->techniques.push_back(std::move(td));
  }
  out_->creator = "winlin HLSL compiler";
  return !diags_.HasErrors();
}

}  // namespace

namespace {

// Shared by both entry points, so that a function compiled alone is parsed by the same effect
// rules as the whole effect.
hlsl::SourceRequest Request(const EffectSource& source) {
  hlsl::SourceRequest request;
  request.text = source.text;
  request.fileName = source.fileName;
  request.defines = source.defines;
  request.include = source.include;
  request.flags = source.flags;
  request.effect = true;
  return request;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> MacroPairs(const D3DXMACRO* defines) {
  return hlsl::MacroList(defines);
}

// Compiles one function for a given profile. No place for split code is passed, so parameter
// arithmetic stays in the shader. `messages` is set on success as well.
bool CompileEffectFunction(const EffectSource& source, const std::string& function, const std::string& profile,
                           std::vector<DWORD>* tokens, std::string* messages) {
  hlsl::ParsedSource parsed;
  hlsl::ParseSource(Request(source), &parsed);
  bool ok = parsed.ok;
  if (ok) {
    // Must come before the compilation, so that the function sees literal parameters as numbers.
    FoldLiterals(parsed.module, source.literals);
    hlsl::Function* entry = hlsl::FindEntryPoint(parsed.module, function);
    if (!entry) {
      parsed.diags.ErrorNoLoc(3501, "'" + function + "': entrypoint not found");
      ok = false;
    } else {
      // There is no compile expression to point at, so errors refer to the function itself.
      hlsl::SourceLoc at = entry->loc;
      ok = hlsl::CompileFunction(parsed, entry, {}, profile, source.flags, at, tokens);
    }
  }
  *messages = parsed.diags.Text();
  return ok;
}

// Splits at semicolons and trims each name: " a; b ;;a" gives a and b. A null pointer gives an
// empty set.
std::set<std::string> SplitNames(const char* names) {
  std::set<std::string> out;
  std::string list = names ? names : "";
  size_t at = 0;
  // The position may equal the length, after a closing semicolon or for an empty list. That last
  // piece is empty and is dropped below, and the next step passes the length and ends the loop.
  while (at <= list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    size_t first = name.find_first_not_of(" \t\r\n"), last = name.find_last_not_of(" \t\r\n");
    if (first != std::string::npos) out.insert(name.substr(first, last - first + 1));
    at = end + 1;
  }
  return out;
}

// Fills `out` only on success; `messages` receives the diagnostics either way.
bool CompileEffect(const EffectSource& source, EffectDesc* out, std::string* messages) {
  *out = EffectDesc{};
  hlsl::ParsedSource parsed;
  hlsl::ParseSource(Request(source), &parsed);
  // Build runs only if parsing succeeded, so it never works on a broken module.
  bool ok = parsed.ok && Builder(parsed, source, out).Build();
  // Folded parameters are still listed in the description, and this flag marks them as literals.
  if (ok)
    for (ParamDesc& p : out->params)
      if (source.literals.count(p.type.name)) p.flags |= D3DX_PARAMETER_LITERAL;
  *messages = parsed.diags.Text();
  // Clears whatever Build had already added, so a caller never sees a partial effect.
  if (!ok) *out = EffectDesc{};
  return ok;
}

}  // namespace winlin::fx
