// Lowering of expressions and stores.
#include <algorithm>
#include <cmath>

#include "d3dx9/hlsl/lower_internal.h"

namespace winlin::hlsl {

// A null type counts as not an integer, so callers may pass an expression's type without testing
// it. Only the base is looked at, so int3 and uint2x2 qualify as well as plain int.
static bool IsIntType(const Type* t) { return t && (t->base == Base::Int || t->base == Base::Uint); }

// Constant integer arithmetic as the reference folds it before integers
// become floats: uint wraps modulo 2^32, int saturates to 32 bits.
static void FoldAsInteger(Lowerer::Comps* comps, const Type* t) {
  // The list is folded in place and as a whole: one register component leaves every component as
  // it was. A uint result of -256 becomes 4294967040, and an int result of 3000000000 is held at
  // the upper limit.
  if (!IsIntType(t)) return;
  for (const Comp& c : *comps)
    if (!c.isConst) return;
  for (Comp& c : *comps) {
    // The limits are applied in double because a float cannot hold 2147483647 exactly. The cast
    // back rounds to the nearest float, so a saturated int ends up as 2147483648.
    double v = c.value;
    // Infinity and NaN pass through unchanged; fmod would turn an infinity into NaN.
    if (!std::isfinite(v)) continue;
    if (t->base == Base::Uint) {
      // fmod keeps the sign of its first argument, so a negative remainder needs one more 2^32 to
      // land in the unsigned range.
      v = std::fmod(v, 4294967296.0);
      if (v < 0) v += 4294967296.0;
    } else {
      v = std::min(2147483647.0, std::max(-2147483648.0, v));
    }
    c.value = static_cast<float>(v);
  }
}

// Scalar offset and count of a struct field within the flattened struct.
static void FieldRange(const Type* t, int field, int* offset, int* count) {
  // Fields are packed without padding, so the offset is the sum of the scalar counts before the
  // field. In a struct of float3, float and float2, field 2 starts at 3 + 1 = 4 and has 2 scalars.
  int off = 0;
  for (int i = 0; i < field; ++i) off += ScalarCount(t->structDef->fields[static_cast<size_t>(i)].type);
  *offset = off;
  *count = ScalarCount(t->structDef->fields[static_cast<size_t>(field)].type);
}

// The order of the lookups matters. A value already in env_ wins over initialisers and uniform
// registers, so reads see earlier writes. A non-null constants_ means a constant expression is
// being evaluated, and then no uniform register may be returned.
Value Lowerer::ReadVariable(const Variable* v, const SourceLoc& loc) {
  auto it = env_.find(v);
  if (it != env_.end()) return it->second;
  // A const local is offered to the constant source too. If the source has no value for it,
  // control falls through to the error for non-constant variables below.
  if (constants_ && !v->global && (v->storage & kConst) && v->init) {
    std::vector<float> vals;
    if (constants_->GlobalValue(v, &vals)) return ConstValue(v->type, vals);
  }
  if (v->global) {
    if (constants_) {
      std::vector<float> vals;
      if (constants_->GlobalValue(v, &vals)) return ConstValue(v->type, vals);
      Fail(loc, 3039, "'" + v->name + "' has no constant value here");
      // The zero value has the full shape of the type, so callers that index into its components
      // stay in range after the error.
      return ZeroValue(v->type);
    }
    if (v->storage & kStatic) {
      // The initialiser of a static global is lowered at its first read and kept in env_, so later
      // reads reuse the result instead of evaluating it again.
      Value init = v->init ? EvalConvert(Eval(v->init), v->type, v->loc) : ZeroValue(v->type);
      env_[v] = init;
      return init;
    }
    return UniformValue(v);
  }
  if (constants_) {
    // A constant expression reads no variable but a constant one.
    Fail(loc, 3039, "'" + v->name + "' has no constant value here");
    return ZeroValue(v->type);
  }
  // A uniform parameter gets here only when env_ holds no value for it; it is then read from
  // registers like a global uniform.
  if (v->param && (v->storage & kUniform)) return UniformValue(v);
  diags_.Warning(loc, 4000, "use of potentially uninitialized variable '" + v->name + "'");
  Value z = ZeroValue(v->type);
  // Keeping the zero in env_ makes later reads find it there, so the warning is not repeated for
  // each of them.
  env_[v] = z;
  return z;
}

// Each component of a cast between compound types takes the base of its
// place in the target: float to int truncates, anything to bool tests.
void Lowerer::ConvertComponents(const Type* from, const Type* to, Comps* comps, const SourceLoc& loc) {
  // Both types are flattened to one entry per component and the non-numeric entries removed, so
  // that the same index means the same numeric place on both sides. The loop stops at the shortest
  // of the three lists.
  std::vector<const Type*> a, b;
  FlattenComponents(from, &a);
  FlattenComponents(to, &b);
  auto numeric = [](std::vector<const Type*>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const Type* t) { return !t->IsNumeric(); }), v.end());
  };
  numeric(a);
  numeric(b);
  for (size_t i = 0; i < comps->size() && i < a.size() && i < b.size(); ++i) {
    Base fb = a[i]->base, tb = b[i]->base;
    // ToBool and Truncate take lists, so each component is passed as a list of one. Conversions to
    // float, and from bool to int, need no work because the value is already held as a float.
    Comps one = {(*comps)[i]};
    if (tb == Base::Bool && fb != Base::Bool) one = ToBool(one, loc);
    else if (IsIntType(b[i]) && !IsIntType(a[i]) && fb != Base::Bool) one = Truncate(one, loc);
    else continue;
    (*comps)[i] = one[0];
  }
}

Value Lowerer::EvalConvert(const Value& v, const Type* to, const SourceLoc& loc) {
  // Types are compared by pointer, and a match returns the value whole, including its uniform and
  // object links.
  if (!to || v.type == to) return v;
  if (!v.type) {
    // A brace list has no type of its own: it takes the declared one (mul
    // and the other operations read it).
    Value r = v;
    // When the counts differ the type stays null, and the caller has to deal with the mismatch.
    if (static_cast<int>(v.comps.size()) == ScalarCount(to)) r.type = to;
    return r;
  }
  // An object has nothing to convert. Copying the whole value keeps the sampler variable and the
  // offset that EvalIndex has added up.
  if (to->kind == Type::Object || v.type->kind == Type::Object) {
    Value r = v;
    r.type = to;
    return r;
  }
  // The result starts empty, so the uniform link is not carried over. A converted array can
  // therefore no longer be indexed by relative addressing in EvalIndex.
  Value r;
  r.type = to;
  int want = ScalarCount(to);
  const Type* from = v.type;
  if (static_cast<int>(v.comps.size()) == 1 && want > 1) {
    r.comps.assign(static_cast<size_t>(want), v.comps[0]);
  } else if (from->kind == Type::Matrix && to->kind == Type::Matrix) {
    // The source is stepped by its own column count, which crops a matrix to its upper left
    // corner. From float4x4 to float3x3, element (1,0) comes from scalar 4; copying the first nine
    // scalars would take scalar 3.
    for (int i = 0; i < to->rows; ++i)
      for (int j = 0; j < to->cols; ++j) r.comps.push_back(v.comps[static_cast<size_t>(i * from->cols + j)]);
  } else {
    // Extra trailing components are dropped, while too few are an error. A single scalar was
    // already spread above.
    if (static_cast<int>(v.comps.size()) < want) {
      Fail(loc, 3017, "cannot convert from '" + TypeName(from) + "' to '" + TypeName(to) + "'");
      return ZeroValue(to);
    }
    r.comps.assign(v.comps.begin(), v.comps.begin() + want);
  }
  if (to->IsNumeric() && from->IsNumeric()) {
    // Only constants can be tested here, since a register's value is not known while lowering. The
    // source must be int; a float source goes through Truncate below instead.
    if (to->base == Base::Uint && from->base == Base::Int)
      for (const Comp& c : r.comps)
        if (c.isConst && c.value < 0) {
          // Integers are floats here: a negative one cannot become a uint.
          Fail(loc, 3086, "a uint value cannot be negative");
          return ZeroValue(to);
        }
    // The bool test comes first because it maps nonzero values to true, where truncation would
    // lose 0.5. A bool source skips truncation since it is already whole, and int and uint convert
    // to each other without an instruction.
    if (to->base == Base::Bool && from->base != Base::Bool) r.comps = ToBool(r.comps, loc);
    else if (IsIntType(to) && !IsIntType(from) && from->base != Base::Bool) r.comps = Truncate(r.comps, loc);
  }
  return r;
}

Value Lowerer::Eval(const Expr* e) {
  // Samplers are left out of the shape check below because they are identified by their object
  // link and not by their components.
  Value v = EvalExpr(e);
  // The value has the expression's static type (an initialiser list is
  // typeless until converted), which conversions of shapes rely on.
  if (e->type && (e->type->IsNumeric() || e->type->kind == Type::Array || e->type->kind == Type::Struct) && !v.object) {
    size_t want = static_cast<size_t>(ScalarCount(e->type));
    if (v.comps.size() == want) {
      v.type = e->type;
    } else if (want > 0 && v.comps.size() == 1) {
      v.comps.assign(want, v.comps[0]);  // a scalar spread over the type
      v.type = e->type;
    } else if (want > 0) {
      // Only after an error (reported where the value was made): keep
      // the shape of the type so that no later step reads past it.
      if (!Failed()) Fail(e->loc, 3017, "'" + TypeName(e->type) + "': the value does not fit the type");
      // The resize either pads with constant zeros or cuts the surplus, so the count matches the
      // type in both directions.
      v.comps.resize(want, ConstComp(0));
      v.type = e->type;
    }
  }
  return v;
}

Value Lowerer::EvalExpr(const Expr* e) {
  // After a failure nothing more is lowered. Types that are not numeric get a single float zero
  // here, which Eval then spreads over the array or struct.
  if (Failed()) return ZeroValue(e->type && e->type->IsNumeric() ? e->type : m_.Scalar(Base::Float));
  switch (e->kind) {
    case ExprKind::Literal:
      return ConstValue(e->type, {static_cast<float>(e->number)});
    case ExprKind::StringLit:
      Fail(e->loc, 3083, e->implicit ? "undeclared identifier '" + e->op + "'" : "strings cannot be used in shader code");
      return Scalar(0);
    case ExprKind::VarRef:
      return ReadVariable(e->var, e->loc);
    case ExprKind::Unary:
      return EvalUnary(e);
    case ExprKind::Binary:
      return EvalBinary(e);
    case ExprKind::Assign:
      return EvalAssign(e);
    case ExprKind::Ternary: {
      // The condition and both arms are lowered before one is chosen, so stores inside either arm
      // take effect whatever the condition is.
      Value c = Eval(e->args[0]);
      Value a = Eval(e->args[1]);
      Value b = Eval(e->args[2]);
      Value r;
      r.type = e->type;
      if (!e->type->IsNumeric()) {
        // Select works on numeric components, so for any other type the choice must be made now,
        // from the first component of a constant condition.
        if (!c.IsConst()) {
          Fail(e->loc, 3019, "'?:' on objects needs a constant condition");
          return a;
        }
        return c.comps[0].value != 0 ? a : b;
      }
      r.comps = Select(c.comps, a.comps, b.comps, e->loc);
      return r;
    }
    case ExprKind::Call:
      return EvalCall(e);
    case ExprKind::Intrinsic:
      return EvalIntrinsic(e);
    case ExprKind::Construct: {
      Value r;
      r.type = e->type;
      for (const Expr* a : e->args) {
        Value v = Eval(a);
        if (a->type->IsNumeric() && a->type->base != e->type->base) {
          // Each argument is converted to the base of the result but keeps its own shape, so that
          // its scalars can simply be appended. int3(1.7, float2(2.2, 3.9)) gathers 1, then 2 and
          // 3.
          v = EvalConvert(v, m_.Numeric(e->type->base, a->type->rows, a->type->cols, a->type->kind), a->loc);
        }
        r.comps.insert(r.comps.end(), v.comps.begin(), v.comps.end());
      }
      int want = ScalarCount(e->type);
      // A lone scalar argument fills the whole type, as in float4(x).
      if (r.comps.size() == 1 && want > 1) r.comps.assign(static_cast<size_t>(want), r.comps[0]);
      return r;
    }
    case ExprKind::Cast: {
      Value v = Eval(e->args[0]);
      const Type* from = e->args[0]->type;
      if ((from->kind == Type::Struct || from->kind == Type::Array) && e->type->IsNumeric() && v.comps.size() > 1) {
        // (int4)s: the leading components of the struct or array.
        Value r;
        r.type = e->type;
        r.comps.assign(v.comps.begin(), v.comps.begin() + static_cast<long>(ScalarCount(e->type)));
        ConvertComponents(from, e->type, &r.comps, e->loc);
        return r;
      }
      if (e->type->kind == Type::Struct || e->type->kind == Type::Array) {
        if (v.type == e->type) return v;
        Value r;
        r.type = e->type;
        size_t want = static_cast<size_t>(ScalarCount(e->type));
        // A brace list must match the count exactly, while the other casts below may have
        // components to spare.
        if (e->args[0]->kind == ExprKind::InitList && v.comps.size() != want) {
          Fail(e->loc, 3067, "initializer has " + std::to_string(v.comps.size()) + " values, '" + TypeName(e->type) +
                                 "' needs " + std::to_string(want));
          return ZeroValue(e->type);
        }
        if (v.comps.size() >= want && v.comps.size() > 1) {
          // Component by component, in order (casts between arrays,
          // structs, vectors and matrices of enough components).
          r.comps.assign(v.comps.begin(), v.comps.begin() + static_cast<long>(want));
          if (e->args[0]->kind != ExprKind::InitList) ConvertComponents(from, e->type, &r.comps, e->loc);
        } else {
          // A single scalar fills every place of the target, so (S)0 on a struct of six scalars
          // gives six zeros. An empty value counts as zero.
          r.comps.assign(want, v.comps.empty() ? ConstComp(0) : v.comps[0]);
        }
        return r;
      }
      // Explicit casts may drop components.
      if (v.type && v.type->IsNumeric() && e->type->IsNumeric() &&
          static_cast<int>(v.comps.size()) > ScalarCount(e->type) && v.type->kind != Type::Matrix) {
        // The value is narrowed in its own base before the base is converted, so (int2) of a
        // float4 truncates two components and not four. Matrices are kept out because they must be
        // cropped by row and column, which EvalConvert does.
        Value t = v;
        t.comps.resize(static_cast<size_t>(ScalarCount(e->type)));
        t.type = m_.Numeric(v.type->base, e->type->rows, e->type->cols, e->type->kind);
        return EvalConvert(t, e->type, e->loc);
      }
      return EvalConvert(v, e->type, e->loc);
    }
    case ExprKind::Swizzle: {
      Value base = Eval(e->args[0]);
      Value r;
      r.type = e->type;
      // A matrix swizzle index is row * 4 + column whatever the width, while the flattened value
      // is packed by its real width. For a float3x3, index 6 is row 1, column 2, which is scalar 1
      // * 3 + 2 = 5. Zero columns marks a vector or scalar, whose index is used as it is.
      int cols = e->args[0]->type->kind == Type::Matrix ? e->args[0]->type->cols : 0;
      for (int i = 0; i < e->swizzleCount; ++i) {
        int idx = e->swizzle[i];
        if (cols) idx = (idx / 4) * cols + idx % 4;
        // A scalar has one component, so every letter of a swizzle such as x.xxx reads it.
        if (base.comps.size() == 1) idx = 0;
        r.comps.push_back(base.comps[static_cast<size_t>(idx)]);
      }
      return r;
    }
    case ExprKind::Field: {
      Value base = Eval(e->args[0]);
      int off, n;
      FieldRange(e->args[0]->type, e->field, &off, &n);
      Value r;
      r.type = e->type;
      r.comps.assign(base.comps.begin() + off, base.comps.begin() + off + n);
      // The object link follows the field, but the uniform link does not. A computed index into an
      // array field is therefore resolved with selects in EvalIndex.
      if (base.object) r.object = base.object;
      return r;
    }
    case ExprKind::Index:
      return EvalIndex(e);
    case ExprKind::Comma:
      // The left side is lowered for its stores alone; its value is dropped.
      Eval(e->args[0]);
      return Eval(e->args[1]);
    case ExprKind::InitList:
      return EvalInitList(e);
    case ExprKind::Compile:
      Fail(e->loc, 3083, "'compile' can only be used in a state assignment or a shader variable");
      return Scalar(0);
    case ExprKind::Error:
      // Only the flag is set and no message is issued here. It makes later calls return zeros at
      // once.
      failed_ = true;
      return Scalar(0);
  }
  return Scalar(0);
}

Value Lowerer::EvalInitList(const Expr* e) {
  Value r;
  r.type = e->type;
  // Nested lists and vectors are flattened in order, so {1, float2(2, 3), {4}} gives four scalars.
  // They are not converted to the declared base here.
  for (const Expr* a : e->args) {
    Value v = Eval(a);
    r.comps.insert(r.comps.end(), v.comps.begin(), v.comps.end());
  }
  // Without a type there is no count to check; EvalConvert gives the list its type later.
  if (!e->type) return r;
  int want = ScalarCount(e->type);
  if (static_cast<int>(r.comps.size()) != want) {
    Fail(e->loc, 3067, "initializer has " + std::to_string(r.comps.size()) + " values, '" + TypeName(e->type) +
                           "' needs " + std::to_string(want));
    return ZeroValue(e->type);
  }
  return r;
}

Value Lowerer::EvalUnary(const Expr* e) {
  const std::string& op = e->op;
  if (op == "++" || op == "--") {
    // The old value is kept apart from the sum so that the postfix form can return it after the
    // store.
    Value old = Eval(e->args[0]);
    Value nv = old;
    nv.comps = Add(old.comps, {ConstComp(op == "++" ? 1.0f : -1.0f)}, e->loc);
    FoldAsInteger(&nv.comps, e->type);
    Store(e->args[0], nv);
    return e->postfix ? old : nv;
  }
  Value a = Eval(e->args[0]);
  Value r;
  r.type = e->type;
  if (op == "-") {
    r.comps = Neg(a.comps);
    // Negating a uint constant must wrap: 256 becomes -256 and then 4294967040.
    FoldAsInteger(&r.comps, e->type);
  } else if (op == "+") r.comps = a.comps;
  else if (op == "!") r.comps = Not(a.type->base == Base::Bool ? a.comps : ToBool(a.comps, e->loc), e->loc);
  else if (a.IsConst()) {
    // The constant is turned into an integer, inverted and stored as a float again, so ~5 gives
    // -6.
    for (const Comp& c : a.comps) r.comps.push_back(ConstComp(static_cast<float>(~SaturatingInt(c.value))));
  } else {
    // These profiles hold integers in float registers: there is no
    // instruction to work on their bits.
    Fail(e->loc, 3535, "Bitwise operations not supported on legacy targets");
    // The operand stands in as the result so that the value keeps its component count after the
    // error.
    r.comps = a.comps;
  }
  return r;
}

// trunc(a / b) for integers held in floats. a * rcp(b) may land just short
// of an exact quotient (50 / 25 as 1.99999994); scaling it up by a little
// more than that error keeps exact quotients whole, and no inexact one
// crosses an integer while |a| < 2^20.
Lowerer::Comps Lowerer::IntQuotient(const Comps& a, const Comps& b, const SourceLoc& loc) {
  bool allConst = true;
  for (const Comps* x : {&a, &b})
    for (const Comp& c : *x) allConst = allConst && c.isConst;
  if (allConst) return Truncate(Div(a, b, loc), loc);
  // The factor is 1 + 2^-21. An inexact quotient lies below the next integer by a relative gap of
  // about 1/|a|, which is over 2^-20 in the stated range, so the scaling cannot bridge it. 49 / 25
  // stays near 1.96 and truncates to 1.
  const Comps scale = {ConstComp(1.0f + 1.0f / (1 << 21))};
  // The scale is applied to the reciprocal first, so with a constant divisor both can fold into
  // one constant before a is multiplied in.
  return Truncate(Mul(a, Mul(Rcp(b, loc), scale, loc), loc), loc);
}

Value Lowerer::EvalBinary(const Expr* e) {
  // Both sides are always lowered, for && and || too, so stores on the right side happen even when
  // the left side decides the result.
  Value a = Eval(e->args[0]);
  Value b = Eval(e->args[1]);
  const std::string& op = e->op;
  const SourceLoc& loc = e->loc;
  Value r;
  r.type = e->type;
  // The left operand's type alone decides between integer and float division. Bool counts as
  // integer here.
  const Type* operand = e->args[0]->type;
  bool ints = IsIntType(operand) || operand->base == Base::Bool;
  if (ints && (op == "/" || op == "%")) {
    // An integer division by a constant zero is refused, as the reference
    // refuses it.
    for (const Comp& c : b.comps)
      if (c.isConst && c.value == 0) {
        // One zero component is enough to refuse the whole division. A divisor held in a register
        // cannot be tested here, and float division is not tested at all.
        Fail(loc, 4008, "integer division by zero");
        r.comps = ZeroValue(e->type).comps;
        return r;
      }
  }
  // Comparisons are built from Less, GreaterEq and Equal by swapping operands or inverting: a > b
  // is Less(b, a). The logical operators rely on bools being 0 or 1, so that a product is true
  // only if both are, and a maximum if either is.
  if (op == "+") r.comps = Add(a.comps, b.comps, loc);
  else if (op == "-") r.comps = Sub(a.comps, b.comps, loc);
  else if (op == "*") r.comps = Mul(a.comps, b.comps, loc);
  else if (op == "/") {
    r.comps = ints ? IntQuotient(a.comps, b.comps, loc) : Div(a.comps, b.comps, loc);
  } else if (op == "%") {
    // a - b * trunc(a / b), the sign of the result follows a.
    Comps q = ints ? IntQuotient(a.comps, b.comps, loc) : Truncate(Div(a.comps, b.comps, loc), loc);
    // For -7 % 3 the quotient truncates to -2, and -7 - 3 * -2 gives -1.
    r.comps = Sub(a.comps, Mul(b.comps, q, loc), loc);
  } else if (op == "<") r.comps = Less(a.comps, b.comps, loc);
  else if (op == ">") r.comps = Less(b.comps, a.comps, loc);
  else if (op == "<=") r.comps = GreaterEq(b.comps, a.comps, loc);
  else if (op == ">=") r.comps = GreaterEq(a.comps, b.comps, loc);
  else if (op == "==") r.comps = Equal(a.comps, b.comps, loc);
  else if (op == "!=") r.comps = Not(Equal(a.comps, b.comps, loc), loc);
  else if (op == "&&") r.comps = Mul(a.comps, b.comps, loc);
  else if (op == "||") r.comps = Max(a.comps, b.comps, loc);
  else if (a.IsConst() && b.IsConst()) {
    // Bitwise operators on constants (state values such as RED | ALPHA).
    size_t n = std::max(a.comps.size(), b.comps.size());
    // A scalar operand is repeated to the width of the other one, so the loop can index both
    // alike.
    Comps x = Broadcast(a.comps, n), y = Broadcast(b.comps, n);
    for (size_t i = 0; i < n; ++i) {
      int64_t p = SaturatingInt(x[i].value), q = SaturatingInt(y[i].value);
      // Only the low five bits of the shift count are used, so 1 << 33 gives 2. The left shift is
      // done on the unsigned form because shifting a negative signed value may be undefined in
      // C++.
      int64_t v = op == "&" ? p & q : op == "|" ? p | q : op == "^" ? p ^ q : op == "<<" ? static_cast<int64_t>(static_cast<uint64_t>(p) << (q & 31)) : p >> (q & 31);
      r.comps.push_back(ConstComp(static_cast<float>(v)));
    }
  } else {
    Fail(loc, 3535, "Bitwise operations not supported on legacy targets");
    r.comps = a.comps;
  }
  // Only arithmetic can leave the integer range and needs folding; comparisons and logical
  // operators give 0 or 1.
  if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%") FoldAsInteger(&r.comps, e->type);
  return r;
}

Value Lowerer::EvalAssign(const Expr* e) {
  // The right side is lowered before the target, so an index expression in the target sees any
  // stores the right side made.
  Value v = Eval(e->args[1]);
  v = EvalConvert(v, e->args[0]->type, e->loc);
  Store(e->args[0], v);
  // The assignment yields the converted value, so assigning 2.7 to an int passes 2 on to an
  // enclosing expression.
  return v;
}

Value Lowerer::EvalIndex(const Expr* e) {
  Value base = Eval(e->args[0]);
  Value idx = Eval(e->args[1]);
  const Type* t = e->args[0]->type;
  // One step of an index covers an array element, a matrix row or a vector component, and per is
  // its scalar count. For a float4x3, count is 4 and per is 3, so m[1] takes scalars 3 to 5.
  int count = t->kind == Type::Array ? t->arraySize : t->kind == Type::Matrix ? t->rows : t->cols;
  int per = ScalarCount(e->type);
  Value r;
  r.type = e->type;
  if (base.object) {
    if (!idx.IsConst()) {
      Fail(e->loc, 3512, "samplers can only be indexed with constant indices");
      return base;
    }
    Value o = base;
    o.type = e->type;
    // The offset is added to what the base already has, so nested sampler indices accumulate.
    // Clamping first keeps the 64-bit index within int range for the cast.
    o.uniformRegOffset += static_cast<int>(std::max<int64_t>(-65536, std::min<int64_t>(65536, SaturatingInt(idx.comps[0].value))));
    return o;
  }
  if (idx.IsConst()) {
    // IndexIn answers with a negative number when the index does not fall within count.
    int i = IndexIn(idx.comps[0].value, count);
    if (i < 0) {
      Fail(e->loc, 3504, "array index out of bounds");
      return ZeroValue(e->type);
    }
    r.comps.assign(base.comps.begin() + i * per, base.comps.begin() + (i + 1) * per);
    return r;
  }
  // A computed index into a uniform array: relative addressing in vertex
  // shaders, when every element starts on its own register.
  if (base.uniform && t->kind == Type::Array && prof_.hasAddressRegister && !constants_) {
    int elemRegs = RegisterCount(t->element, false);
    // The register of the first component names the entry in uniforms_, which knows the matrix
    // layout and so how many registers one element takes.
    const UniformUse& u = uniforms_[static_cast<size_t>(base.comps[0].reg.uniform)];
    elemRegs = RegisterCount(t->element, u.rowMajor);
    Comps addr = idx.comps;
    // Addresses count registers, not elements. With float4x4 elements of four registers, index 3
    // becomes 12.
    if (elemRegs != 1) addr = Mul(addr, {ConstComp(static_cast<float>(elemRegs))}, e->loc);
    // The copy puts the address in a plain register component. relTemp and relComp below can name
    // only a register and a component, with no room for a constant or a negation.
    Comps at = Copy(addr, e->loc);
    for (int k = 0; k < per; ++k) {
      // The components of element 0 serve as the base, and the address register adds the distance
      // to the wanted element at run time. All components share that one address.
      Comp c = base.comps[static_cast<size_t>(k)];
      c.reg.relTemp = at[0].reg.index;
      c.reg.relComp = at[0].c;
      r.comps.push_back(c);
    }
    return r;
  }
  // Otherwise pick the element with selects.
  r.comps.assign(base.comps.begin(), base.comps.begin() + per);
  // The result starts as element 0 and is replaced whenever the index equals i. With four elements
  // and index 2, only the second of the three selects changes it; an index that matches none
  // leaves element 0.
  for (int i = 1; i < count; ++i) {
    Comps elem(base.comps.begin() + i * per, base.comps.begin() + (i + 1) * per);
    Comps hit = Equal(idx.comps, {ConstComp(static_cast<float>(i))}, e->loc);
    r.comps = Select(hit, elem, r.comps, e->loc);
  }
  return r;
}

// The recursion walks from the outermost part of the target in to its variable, wrapping modify
// once per level. For a[1].yx the variable is read, element 1 is cut out of it, then y and x, and
// each level copies its part back before the whole variable is assigned.
void Lowerer::StoreInto(const Expr* target, std::function<void(Value&)> modify) {
  switch (target->kind) {
    case ExprKind::VarRef: {
      Value cur = ReadVariable(target->var, target->loc);
      modify(cur);
      Assign(target->var, cur);
      return;
    }
    case ExprKind::Swizzle: {
      int cols = target->args[0]->type->kind == Type::Matrix ? target->args[0]->type->cols : 0;
      StoreInto(target->args[0], [&](Value& base) {
        Value sub;
        sub.type = target->type;
        std::vector<size_t> at;
        for (int i = 0; i < target->swizzleCount; ++i) {
          int idx = target->swizzle[i];
          if (cols) idx = (idx / 4) * cols + idx % 4;
          at.push_back(static_cast<size_t>(idx));
          sub.comps.push_back(base.comps[static_cast<size_t>(idx)]);
        }
        modify(sub);
        // Parts go back through the same index list they were read with. For v.yx = float2(1, 2)
        // the list is 1, 0, so y gets 1 and x gets 2.
        for (size_t i = 0; i < at.size(); ++i) base.comps[at[i]] = sub.comps[i];
      });
      return;
    }
    case ExprKind::Field: {
      int off, n;
      FieldRange(target->args[0]->type, target->field, &off, &n);
      StoreInto(target->args[0], [&](Value& base) {
        Value sub;
        sub.type = target->type;
        sub.comps.assign(base.comps.begin() + off, base.comps.begin() + off + n);
        modify(sub);
        // Only the field's own range is written back, which leaves the other fields of the struct
        // as they were read.
        std::copy(sub.comps.begin(), sub.comps.end(), base.comps.begin() + off);
      });
      return;
    }
    case ExprKind::Index: {
      // The index is lowered once, outside the lambda, so its own stores are not repeated for each
      // element.
      Value idx = Eval(target->args[1]);
      const Type* t = target->args[0]->type;
      int count = t->kind == Type::Array ? t->arraySize : t->kind == Type::Matrix ? t->rows : t->cols;
      int per = ScalarCount(target->type);
      StoreInto(target->args[0], [&](Value& base) {
        for (int i = 0; i < count; ++i) {
          if (idx.IsConst() && IndexIn(idx.comps[0].value, count) != i) continue;
          Value sub;
          sub.type = target->type;
          sub.comps.assign(base.comps.begin() + i * per, base.comps.begin() + (i + 1) * per);
          // With a computed index, modify runs once for every element, each time on a fresh copy.
          // It must therefore give the same effect when repeated. The untouched sub is kept for
          // the select.
          Value updated = sub;
          modify(updated);
          if (!idx.IsConst()) {
            Comps hit = Equal(idx.comps, {ConstComp(static_cast<float>(i))}, target->loc);
            // Every element is rewritten, taking the new value where the index matches and its old
            // value elsewhere. Storing to v[i] on a float3 thus takes three compares and three
            // selects.
            updated.comps = Select(hit, updated.comps, sub.comps, target->loc);
          }
          std::copy(updated.comps.begin(), updated.comps.end(), base.comps.begin() + i * per);
        }
      });
      return;
    }
    default:
      Fail(target->loc, 3025, "the left side of an assignment must be an l-value");
  }
}

void Lowerer::Store(const Expr* target, const Value& value) {
  // A scalar is spread over the slot and surplus components are dropped. The base is not converted
  // here, so the caller does that first, as EvalAssign does.
  StoreInto(target, [&](Value& slot) {
    size_t n = slot.comps.size();
    if (value.comps.size() == 1 && n > 1) slot.comps.assign(n, value.comps[0]);
    else slot.comps.assign(value.comps.begin(), value.comps.begin() + static_cast<long>(std::min(n, value.comps.size())));
  });
}

Value Lowerer::EvalCall(const Expr* e) {
  // The arguments are passed on as expressions and not as values, so nothing is lowered here and
  // InlineCall still has the targets that a store would need.
  std::vector<const Expr*> args(e->args.begin(), e->args.end());
  return InlineCall(e->func, args, e->loc);
}

}  // namespace winlin::hlsl
