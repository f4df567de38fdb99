// The typing rules: implicit conversions, operator result types, overload
// choice for user functions and the signatures of the intrinsics.
#include <cstring>

#include "d3dx9/hlsl/parser.h"

namespace winlin::hlsl {

namespace typing {

// Bool counts as an integer, so '~' and the bitwise operators accept it.
bool IsIntegerBase(Base b) { return b == Base::Int || b == Base::Uint || b == Base::Bool; }

// The operand of higher rank decides: int with half gives half, int with uint gives uint. On equal
// rank `a` wins. Bases not listed rank like float.
Base ArithmeticBase(Base a, Base b) {
  auto rank = [](Base x) {
    switch (x) {
      case Base::Bool: return 0;
      case Base::Int: return 1;
      case Base::Uint: return 2;
      case Base::Half: return 3;
      case Base::Float: return 4;
      case Base::Double: return 5;
      default: return 4;
    }
  };
  return rank(a) >= rank(b) ? a : b;
}

// Decides whether an implicit conversion exists; *truncates tells whether components get lost,
// which callers turn into a warning. The order of the tests matters: later ones rely on the
// earlier ones having dealt with equal types and single components.
bool CanConvert(const Type* from, const Type* to, bool* truncates) {
  *truncates = false;
  if (!from || !to) return false;
  // An erroneous type was reported already. Accepting it here keeps one mistake from causing a
  // chain of messages.
  if (from->kind == Type::Error || to->kind == Type::Error) return true;
  if (from == to) return true;
  if (from->IsNumeric() && to->IsNumeric()) {
    if (from->Components() == 1) return true;  // broadcast (float, float1, float1x1)
    if (to->kind == Type::Scalar) {
      *truncates = true;
      return true;
    }
    if (from->kind == Type::Vector && to->kind == Type::Vector) {
      *truncates = from->cols > to->cols;
      return true;
    }
    if (from->kind == Type::Matrix && to->kind == Type::Matrix) {
      // Both dimensions must be large enough: float4x4 goes to float3x3 with truncation, but
      // float2x4 does not go to float3x3, although it has more columns.
      if (from->rows >= to->rows && from->cols >= to->cols) {
        *truncates = from->rows > to->rows || from->cols > to->cols;
        return true;
      }
      return false;
    }
    // vector <-> matrix of the same component count (float4 <-> float2x2),
    // or a 1-row/1-column matrix and a vector.
    if (from->Components() == to->Components()) return true;
    // Equal counts have returned above, so this is a real cut, such as float1x4 to float3.
    if (from->kind == Type::Matrix && to->kind == Type::Vector && (from->rows == 1 || from->cols == 1) &&
        from->Components() >= to->cols) {
      *truncates = from->Components() > to->cols;
      return true;
    }
    // The reverse, such as float4 to float1x3. It surely truncates, again because equal counts
    // were dealt with above.
    if (from->kind == Type::Vector && to->kind == Type::Matrix && to->rows == 1 &&
        from->cols >= to->Components()) {
      *truncates = true;
      return true;
    }
    return false;
  }
  // Nesting is ignored: a struct of a float3 and a float matches float[4], since both flatten to
  // four floats. The bases must be equal, so int[4] does not match.
  if ((from->kind == Type::Array || from->kind == Type::Struct) && (to->kind == Type::Array || to->kind == Type::Struct)) {
    // Arrays and structs of the very same components, in order.
    std::vector<const Type*> a, b;
    FlattenComponents(from, &a);
    FlattenComponents(to, &b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i]->base != b[i]->base || (a[i]->kind == Type::Object) != (b[i]->kind == Type::Object)) return false;
    return true;
  }
  if (from->kind == Type::Object && to->kind == Type::Object) {
    // The general sampler type fits each specific one in both directions; two specific ones must
    // be the same.
    if (from->IsSampler() && to->IsSampler())
      return from->base == Base::Sampler || to->base == Base::Sampler || from->base == to->base;
    if (from->IsTexture() && to->IsTexture()) return true;
    return from->base == to->base;
  }
  return false;
}

// Finds the type in which two operands meet. An error type means that an operand was already
// reported and the caller should stay quiet; null means a mismatch that the caller has to report.
const Type* CommonType(Module& m, const Type* a, const Type* b, const SourceLoc& loc, Diagnostics& diags) {
  if (!a || !b || a->kind == Type::Error || b->kind == Type::Error) return m.ErrorType();
  if (!a->IsNumeric() || !b->IsNumeric()) return nullptr;
  Base base = ArithmeticBase(a->base, b->base);
  // A single component takes the other side's shape, so int with float3 gives float3. If both are
  // single, a plain scalar gives way to the other one's kind: float with float1 gives float1.
  if (a->kind == Type::Scalar || (a->IsScalarLike() && !b->IsScalarLike())) return m.Numeric(base, b->rows, b->cols, b->kind);
  if (b->IsScalarLike()) return m.Numeric(base, a->rows, a->cols, a->kind);
  if (a->kind == Type::Vector && b->kind == Type::Vector) {
    int n = std::min(a->cols, b->cols);
    if (a->cols != b->cols) diags.Warning(loc, 3206, "implicit truncation of vector type");
    return m.Vector(base, n);
  }
  if (a->kind == Type::Matrix && b->kind == Type::Matrix) {
    // Each dimension is cut on its own: float4x3 with float3x4 meets at float3x3, a size that
    // neither operand had. MakeTernary refuses that case before it calls here.
    int r = std::min(a->rows, b->rows), c = std::min(a->cols, b->cols);
    if (a->rows != b->rows || a->cols != b->cols) diags.Warning(loc, 3206, "implicit truncation of matrix type");
    return m.Matrix(base, r, c);
  }
  // A vector and a matrix: only when they have the same number of
  // components, or the matrix is one row or column (a vector then).
  if (a->Components() == b->Components()) return m.Numeric(base, a->rows, a->cols, a->kind);
  const Type* v = a->kind == Type::Vector ? a : b;
  const Type* mat = a->kind == Type::Matrix ? a : b;
  if (v->kind == Type::Vector && mat->kind == Type::Matrix && (mat->rows == 1 || mat->cols == 1)) {
    diags.Warning(loc, 3206, "implicit truncation of vector type");
    // The shorter side decides: float4 with float1x3 gives float3.
    return m.Vector(base, std::min(v->cols, mat->Components()));
  }
  return nullptr;
}

}  // namespace typing

using typing::CommonType;

// Nodes are allocated through the module, and no code here frees them. All expression nodes built
// here pass through this function, so type and position are set from the start.
Expr* Parser::NewExpr(ExprKind kind, const SourceLoc& loc, const Type* type) {
  Expr* e = m_.New<Expr>();
  e->kind = kind;
  e->loc = loc;
  e->type = type;
  return e;
}

// Stands in for an expression whose error was reported. The builders below test their operands
// with IsError and pass the failure on without a further message.
Expr* Parser::ErrorExpr(const SourceLoc& loc) { return NewExpr(ExprKind::Error, loc, m_.ErrorType()); }

// The value is held as a double, which represents every 32-bit integer exactly.
Expr* Parser::IntLiteral(double v, bool isUnsigned, const SourceLoc& loc) {
  Expr* e = NewExpr(ExprKind::Literal, loc, m_.Scalar(isUnsigned ? Base::Uint : Base::Int));
  e->number = v;
  return e;
}

Expr* Parser::FloatLiteral(double v, const SourceLoc& loc) {
  Expr* e = NewExpr(ExprKind::Literal, loc, m_.Scalar(Base::Float));
  e->number = v;
  return e;
}

// A null expression or one without a type counts as an error as well, so callers can test a parse
// result before they look at its type.
static bool IsError(const Expr* e) { return !e || !e->type || e->type->kind == Type::Error; }

// Makes an implicit conversion explicit in the tree. Numeric values get a Cast node around them;
// brace lists, NULL, objects, arrays and structs are retyped in place instead. Callers must use
// the returned pointer, which may differ from `e`. `context` begins the error message.
Expr* Parser::Convert(Expr* e, const Type* to, const char* context) {
  if (IsError(e) || !to || to->kind == Type::Error) return e;
  if (e->type == to) return e;
  if (e->kind == ExprKind::InitList) {
    // Brace lists are flattened and matched component by component.
    e->type = to;
    return e;
  }
  if (e->kind == ExprKind::Literal && e->op == "NULL") {
    if (to->kind != Type::Object) {
      Error(e->loc, 3017, std::string(context) + ": NULL is for objects, not '" + TypeName(to) + "'");
      return e;
    }
    // NULL has no type of its own to keep, so it takes that of the object it is used for.
    e->type = to;
    return e;
  }
  bool truncates = false;
  if (!typing::CanConvert(e->type, to, &truncates)) {
    Error(e->loc, 3017, std::string(context) + ": cannot convert from '" + TypeName(e->type) + "' to '" +
                            TypeName(to) + "'");
    return ErrorExpr(e->loc);
  }
  if (truncates) diags_.Warning(e->loc, 3206, std::string("implicit truncation of vector type"));
  // The components already match one by one, so there is nothing to compute and a new type on the
  // same node is enough.
  if (to->kind == Type::Object || to->kind == Type::Array || to->kind == Type::Struct) {
    e->type = to;
    return e;
  }
  Expr* c = NewExpr(ExprKind::Cast, e->loc, to);
  c->args = {e};
  // Tells conversions added here from casts written in the source, which MakeCast builds without
  // this mark.
  c->implicit = true;
  return c;
}

// Handles casts written in the source. They allow more than Convert does and give no truncation
// warning, since the cut was asked for.
Expr* Parser::MakeCast(const Type* type, Expr* e, const SourceLoc& loc) {
  if (IsError(e)) return ErrorExpr(loc);
  const bool compound = type->kind == Type::Struct || type->kind == Type::Array || e->type->kind == Type::Struct ||
                        e->type->kind == Type::Array;
  if (compound && e->type != type) {
    // (S)0: every member from one scalar. Otherwise component by component
    // in order: the value needs at least as many, numbers where the type
    // has numbers and objects of the same kind where it has objects.
    if (e->type->kind == Type::Scalar && type->kind != Type::Object) {
      Expr* c = NewExpr(ExprKind::Cast, loc, type);
      c->args = {e};
      return c;
    }
    std::vector<const Type*> from, to;
    FlattenComponents(e->type, &from);
    FlattenComponents(type, &to);
    // A matrix of several rows is not cut: as a target, nor as a value of
    // several columns too.
    const Type* s = e->type;
    // A struct of five floats can be cast to float4, dropping the last, but not to float2x2. A
    // float2x3 value can be cast to float[6] but not to float[4].
    bool exact = (type->kind == Type::Matrix && type->rows > 1) || (s->kind == Type::Matrix && s->rows > 1 && s->cols > 1);
    bool ok = (exact ? from.size() == to.size() : from.size() >= to.size()) && !to.empty();
    // from[i] stays in range because `ok` starts true just when the value has at least as many
    // components as the target.
    for (size_t i = 0; ok && i < to.size(); ++i)
      ok = to[i]->kind == Type::Object ? from[i]->kind == Type::Object && from[i]->base == to[i]->base
                                       : from[i]->IsNumeric();
    if (!ok) {
      Error(loc, 3017, "cannot convert from '" + TypeName(e->type) + "' to '" + TypeName(type) + "'");
      return ErrorExpr(loc);
    }
    Expr* c = NewExpr(ExprKind::Cast, loc, type);
    c->args = {e};
    return c;
  }
  bool truncates;
  // Numeric casts may also drop components where no implicit conversion exists: float3x3 to float4
  // passes with 9 against 4 components, and float1x4 to float4x1 with equal counts. Growing, as
  // from float2x2 to float3x3, stays an error.
  if (!typing::CanConvert(e->type, type, &truncates) &&
      !(e->type->IsNumeric() && type->IsNumeric() && e->type->Components() >= type->Components())) {
    Error(loc, 3017, "cannot convert from '" + TypeName(e->type) + "' to '" + TypeName(type) + "'");
    return ErrorExpr(loc);
  }
  Expr* c = NewExpr(ExprKind::Cast, loc, type);
  c->args = {e};
  return c;
}

// The result has the operand's type except for '!', which gives bool in the same shape, and '-' on
// bool, which gives int because bool has no negative values.
Expr* Parser::MakeUnary(const std::string& op, Expr* a, const SourceLoc& loc, bool postfix) {
  if (IsError(a)) return ErrorExpr(loc);
  if (!a->type->IsNumeric()) {
    Error(loc, 3022, "scalar, vector, or matrix expected for operator '" + op + "'");
    return ErrorExpr(loc);
  }
  Expr* e = NewExpr(ExprKind::Unary, loc, a->type);
  e->op = op;
  e->args = {a};
  e->postfix = postfix;
  if (op == "!") e->type = m_.Numeric(Base::Bool, a->type->rows, a->type->cols, a->type->kind);
  if (op == "~" && !typing::IsIntegerBase(a->type->base)) {
    Error(loc, 3082, "int or unsigned int type required for operator '~'");
    return ErrorExpr(loc);
  }
  if (op == "-" && a->type->base == Base::Bool) e->type = m_.Numeric(Base::Int, a->type->rows, a->type->cols, a->type->kind);
  // These write to their operand, so it must be assignable. CheckLValue has reported the reason
  // when it fails.
  if ((op == "++" || op == "--") && !CheckLValue(a, op.c_str())) return ErrorExpr(loc);
  return e;
}

// Both operands are brought to one type before the operation, so the two children of a Binary node
// agree in shape and base. For int3 < float both become float3 and the result is bool3.
Expr* Parser::MakeBinary(const std::string& op, Expr* a, Expr* b, const SourceLoc& loc) {
  if (IsError(a) || IsError(b)) return ErrorExpr(loc);
  const Type* common = CommonType(m_, a->type, b->type, loc, diags_);
  if (!common) {
    Error(loc, 3020, "type mismatch: '" + TypeName(a->type) + "' " + op + " '" + TypeName(b->type) + "'");
    return ErrorExpr(loc);
  }
  if (common->kind == Type::Error) return ErrorExpr(loc);
  bool bitwise = op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>";
  // Tests the operands' own bases and not the common one, so that a float on either side is
  // refused.
  if (bitwise && (!typing::IsIntegerBase(a->type->base) || !typing::IsIntegerBase(b->type->base))) {
    Error(loc, 3082, "int or unsigned int type required for operator '" + op + "'");
    return ErrorExpr(loc);
  }
  Expr* e = NewExpr(ExprKind::Binary, loc, common);
  e->op = op;
  bool logical = op == "&&" || op == "||";
  // '&&' and '||' work on bools, so the operands themselves are converted. Comparisons keep the
  // common type for their operands, and just their result becomes bool.
  const Type* operandType = logical ? m_.Numeric(Base::Bool, common->rows, common->cols, common->kind) : common;
  e->args = {Convert(a, operandType, "operand"), Convert(b, operandType, "operand")};
  bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
  if (compare || logical) e->type = m_.Numeric(Base::Bool, common->rows, common->cols, common->kind);
  return e;
}

// Walks from the outside in, through swizzles, fields and indices, to the variable that would be
// written. For s.v[1].x that is `s`; a call result or a literal at the root is refused. Reports
// its own errors, so callers just return.
bool Parser::CheckLValue(Expr* e, const char* what) {
  Expr* root = e;
  while (root->kind == ExprKind::Swizzle || root->kind == ExprKind::Field || root->kind == ExprKind::Index) {
    if (root->kind == ExprKind::Swizzle) {
      // v.xx = ... would write one component twice with possibly different values. Each swizzle on
      // the path is tested by itself. Matrix swizzles work the same way, since each element has a
      // number of its own.
      for (int i = 0; i < root->swizzleCount; ++i)
        for (int j = i + 1; j < root->swizzleCount; ++j)
          if (root->swizzle[i] == root->swizzle[j]) {
            Error(root->loc, 3025, "l-value specifies the same component twice");
            return false;
          }
    }
    root = root->args[0];
  }
  if (root->kind != ExprKind::VarRef) {
    Error(e->loc, 3025, std::string("'") + what + "': the left side is not an l-value");
    return false;
  }
  Variable* v = root->var;
  // A global that is not static is set from outside the shader and is constant within it; a static
  // one is an ordinary variable. Uniform parameters are read-only for the same reason.
  bool readOnly = (v->storage & kConst) || (v->global && !(v->storage & kStatic));
  if (v->param && (v->storage & kUniform)) readOnly = true;
  if (readOnly) {
    Error(e->loc, 3025, "'" + v->name + "': l-value specifies const object");
    return false;
  }
  return true;
}

// Compound assignment is rewritten as a plain one: for "a += b" the value becomes the Binary a +
// b. The op still reads "+=", but args[1] already holds the complete new value, so the operation
// must not be applied again.
Expr* Parser::MakeAssign(const std::string& op, Expr* target, Expr* value, const SourceLoc& loc) {
  if (IsError(target) || IsError(value)) return ErrorExpr(loc);
  if (!CheckLValue(target, op.c_str())) return ErrorExpr(loc);
  Expr* e = NewExpr(ExprKind::Assign, loc, target->type);
  e->op = op;
  if (op != "=") {
    // Cuts the final '=': "<<=" gives "<<". The target node is then shared between the Binary and
    // the Assign, so changing it in one place changes both.
    std::string bin = op.substr(0, op.size() - 1);
    Expr* combined = MakeBinary(bin, target, value, loc);
    if (IsError(combined)) return ErrorExpr(loc);
    value = combined;
  }
  // The computation runs in the common type and is converted back here: for an int i, i *= 0.5
  // multiplies as float and then casts to int.
  e->args = {target, Convert(value, target->type, "assignment")};
  return e;
}

Expr* Parser::MakeTernary(Expr* c, Expr* a, Expr* b, const SourceLoc& loc) {
  if (IsError(c) || IsError(a) || IsError(b)) return ErrorExpr(loc);
  const Type* t = nullptr;
  const Type* ta = a->type;
  const Type* tb = b->type;
  if (ta->IsNumeric() && tb->IsNumeric()) {
    // Two matrices where neither holds the other have no common type here.
    bool crossed = ta->kind == Type::Matrix && tb->kind == Type::Matrix &&
                   (ta->rows - tb->rows) * (ta->cols - tb->cols) < 0;
    if (!crossed) t = CommonType(m_, ta, tb, loc, diags_);
  } else if (ta == tb) {
    t = ta;
  }
  if (!t) {
    Error(loc, 3020, "type mismatch between the two results of '?:'");
    return ErrorExpr(loc);
  }
  // The default is one bool that picks a whole result. It stays so for single-component conditions
  // and for results that are not numeric.
  const Type* condType = m_.Scalar(Base::Bool);
  const Type* ct = c->type;
  if (ct->IsNumeric() && t->IsNumeric() && ct->Components() > 1) {
    // A condition of several components selects per component when it has
    // the results' class and size (or is typeN against type1xN); scalar
    // results then take the condition's shape.
    bool sameShape = ct->kind == t->kind && ct->rows == t->rows && ct->cols == t->cols;
    bool rowMatch = ct->rows == 1 && t->rows == 1 && ct->cols == t->cols;
    // Scalar results grow to the condition: a bool4 that chooses between two floats gives a
    // float4.
    if (t->Components() == 1) {
      t = m_.Numeric(t->base, ct->rows, ct->cols, ct->kind);
    } else if (!sameShape && !rowMatch) {
      Error(loc, 3020, "the condition of '?:' (" + TypeName(ct) + ") does not match its results (" + TypeName(t) + ")");
      return ErrorExpr(loc);
    }
    // Takes the shape of the results, so that a bool3 condition on float1x3 results becomes a
    // bool1x3 and each component has its partner.
    condType = m_.Numeric(Base::Bool, t->rows, t->cols, t->kind);  // per-component select
  }
  Expr* e = NewExpr(ExprKind::Ternary, loc, t);
  // Results that are not numeric have equal types by now and need no conversion.
  e->args = {Convert(c, condType, "condition"), t->IsNumeric() ? Convert(a, t, "operand") : a,
             t->IsNumeric() ? Convert(b, t, "operand") : b};
  return e;
}

// Counts components and not arguments: float4(v.xyz, 1) has 3 + 1 = 4 and fits. The arguments are
// stored as given, without casts, so an int inside float4(...) is still an int below the Construct
// node.
Expr* Parser::MakeConstruct(const Type* type, std::vector<Expr*> args, const SourceLoc& loc) {
  int total = 0;
  for (Expr* a : args) {
    if (IsError(a)) return ErrorExpr(loc);
    // Arrays and structs of numbers give their components in order.
    std::vector<const Type*> parts;
    FlattenComponents(a->type, &parts);
    bool numeric = !parts.empty();
    for (const Type* p : parts) numeric = numeric && p->IsNumeric();
    if (!numeric) {
      Error(a->loc, 3014, "incorrect number of arguments to numeric-type constructor");
      return ErrorExpr(loc);
    }
    total += static_cast<int>(parts.size());
  }
  int want = type->Components();
  // Just a lone single component is repeated. float4(1, 2) has 2 components against 4 and is an
  // error.
  if (total == 1 && args.size() == 1 && want > 1) {
    // float4(x) replicates the scalar.
  } else if (total != want) {
    Error(loc, 3014, "incorrect number of arguments to numeric-type constructor: " + std::to_string(total) +
                         " components given, " + std::to_string(want) + " expected");
    return ErrorExpr(loc);
  }
  Expr* e = NewExpr(ExprKind::Construct, loc, type);
  e->args = std::move(args);
  return e;
}

// Sets *rgba for the colour letters but does not clear it, so the caller must pass it in as false.
// Unknown letters give -1.
static int SwizzleIndex(char c, bool* rgba) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    case 'r': *rgba = true; return 0;
    case 'g': *rgba = true; return 1;
    case 'b': *rgba = true; return 2;
    case 'a': *rgba = true; return 3;
    default: return -1;
  }
}

// The type to the left of the dot decides what the name means: a field of a struct, a swizzle of a
// scalar or vector, or an element list of a matrix. Other types have no members.
Expr* Parser::MakeMember(Expr* e, const std::string& name, const SourceLoc& loc) {
  if (IsError(e)) return ErrorExpr(loc);
  const Type* t = e->type;
  if (t->kind == Type::Struct) {
    // From the last: a derived struct's member hides the base's of that name.
    const StructDef* def = t->structDef;
    for (size_t i = def->fields.size(); i-- > 0;)
      if (def->fields[i].name == name) {
        Expr* f = NewExpr(ExprKind::Field, loc, def->fields[i].type);
        f->args = {e};
        f->field = static_cast<int>(i);
        return f;
      }
    Error(loc, 3018, "invalid subscript '" + name + "'");
    return ErrorExpr(loc);
  }
  if (t->kind == Type::Scalar || t->kind == Type::Vector) {
    int n = static_cast<int>(name.size());
    bool ok = n >= 1 && n <= 4;
    bool rgba = false, xyzw = false;
    Expr* s = NewExpr(ExprKind::Swizzle, loc, nullptr);
    for (int i = 0; ok && i < n; ++i) {
      bool isRgba = false;
      int idx = SwizzleIndex(name[i], &isRgba);
      // The letter must exist in the value, so z on a float2 is refused. Repeats are fine here, as
      // in v.xx; CheckLValue refuses them for writing.
      if (idx < 0 || idx >= t->cols) ok = false;
      (isRgba ? rgba : xyzw) = true;
      s->swizzle[i] = static_cast<uint8_t>(idx < 0 ? 0 : idx);
    }
    // The two letter sets can't be mixed: v.xy and v.rg are valid, v.xg is not.
    if (rgba && xyzw) ok = false;
    if (!ok) {
      Error(loc, 3018, "invalid subscript '" + name + "'");
      return ErrorExpr(loc);
    }
    s->swizzleCount = n;
    s->type = m_.Vector(t->base, n);
    s->args = {e};
    return s;
  }
  if (t->kind == Type::Matrix) {
    // _m00 (zero based) or _11 (one based), repeated.
    Expr* s = NewExpr(ExprKind::Swizzle, loc, nullptr);
    size_t i = 0;
    int n = 0;
    bool ok = !name.empty();
    while (ok && i < name.size()) {
      if (name[i] != '_') {
        ok = false;
        break;
      }
      int r, c;
      // "_m00" takes four characters and "_11" three. A short "_m0" falls to the second form,
      // where 'm' - '1' is far outside the rows and gets refused below.
      if (i + 3 < name.size() + 0 && name[i + 1] == 'm') {
        r = name[i + 2] - '0';
        c = name[i + 3] - '0';
        i += 4;
      } else if (i + 2 < name.size()) {
        r = name[i + 1] - '1';
        c = name[i + 2] - '1';
        i += 3;
      } else {
        ok = false;
        break;
      }
      // Also catches characters that are not digits, as their difference falls outside the matrix.
      // The limit of four elements keeps the write below within the swizzle.
      if (r < 0 || r >= t->rows || c < 0 || c >= t->cols || n >= 4) {
        ok = false;
        break;
      }
      // The step between rows is 4 whatever the matrix size: "_m00_m11" gives 0 and 5, "_12" gives
      // 1.
      s->swizzle[n++] = static_cast<uint8_t>(r * 4 + c);
    }
    if (!ok) {
      Error(loc, 3018, "invalid subscript '" + name + "'");
      return ErrorExpr(loc);
    }
    s->swizzleCount = n;
    s->type = m_.Vector(t->base, n);
    s->args = {e};
    // Marks that the swizzle entries are row * 4 + column and not plain component indices, which a
    // reader of the node can't tell from the numbers.
    s->op = "matrix";
    return s;
  }
  Error(loc, 3018, "invalid subscript '" + name + "' on '" + TypeName(t) + "'");
  return ErrorExpr(loc);
}

// Takes one dimension off: an array gives its element, a matrix a row and a vector one component.
// So m[1][2] on a float3x4 goes through float4 to float.
Expr* Parser::MakeIndex(Expr* e, Expr* index, const SourceLoc& loc) {
  if (IsError(e) || IsError(index)) return ErrorExpr(loc);
  if (!index->type->IsNumeric() || index->type->kind != Type::Scalar) {
    Error(index->loc, 3120, "an index must be a scalar");
    return ErrorExpr(loc);
  }
  const Type* t = e->type;
  const Type* result = nullptr;
  if (t->kind == Type::Array) result = t->element;
  else if (t->kind == Type::Vector) result = m_.Scalar(t->base);
  else if (t->kind == Type::Matrix) result = m_.Vector(t->base, t->cols);
  if (!result) {
    Error(loc, 3121, "array, matrix or vector expected for indexing, not '" + TypeName(t) + "'");
    return ErrorExpr(loc);
  }
  // Bounds are tested for a plain literal alone; an index computed from other expressions passes
  // here, whatever its value. For a matrix the limit is its number of rows.
  if (index->kind == ExprKind::Literal) {
    int size = t->kind == Type::Array ? t->arraySize : t->kind == Type::Vector ? t->cols : t->rows;
    if (index->number < 0 || index->number >= size) {
      Error(index->loc, 3504, "array index out of bounds");
      return ErrorExpr(loc);
    }
  }
  Expr* x = NewExpr(ExprKind::Index, loc, result);
  x->args = {e, Convert(index, m_.Scalar(Base::Int), "index")};
  return x;
}

namespace {

// How well an argument of type `a` fits a parameter of type `p`, for
// choosing among overloads: 0 is an exact fit (float and float1, a vector
// and a matrix of as many components, and an integer literal for int or
// uint all count as one), larger is worse, -1 does not fit. The order:
// exact, a scalar widened to a vector of its base, a promotion (half to
// float to double), int <-> uint, a conversion keeping the argument's
// arithmetic type, one to the parameter's, a narrowing of the same base,
// any other narrowing. How much is narrowed does not count.
int ConversionRank(const Expr* arg, const Type* p) {
  const Type* a = arg->type;
  if (a == p || SameType(a, p)) return 0;
  bool truncates = false;
  if (!typing::CanConvert(a, p, &truncates)) return -1;
  // Objects and aggregates that convert without being the same type, such as a general sampler to
  // a specific one, take the worst rank, so an exact overload wins.
  if (!a->IsNumeric() || !p->IsNumeric()) return 7;
  // A literal 1 fits f(int) and f(uint) equally well with rank 0, so with just these two overloads
  // f(1) is ambiguous.
  const bool intLiteral = arg->kind == ExprKind::Literal && a->base == Base::Int;
  const bool sameBase =
      a->base == p->base || (intLiteral && (p->base == Base::Int || p->base == Base::Uint));
  const bool sameShape = (a->IsScalarLike() && p->IsScalarLike()) ||
                         (a->kind == p->kind && a->rows == p->rows && a->cols == p->cols) ||
                         (a->kind != Type::Scalar && p->kind != Type::Scalar && a->Components() == p->Components());
  if (sameShape) {
    if (sameBase) return 0;
    auto promotes = [](Base from, Base to) {
      return (from == Base::Half && (to == Base::Float || to == Base::Double)) ||
             (from == Base::Float && to == Base::Double);
    };
    if (promotes(a->base, p->base)) return 2;
    if ((a->base == Base::Int && p->base == Base::Uint) || (a->base == Base::Uint && p->base == Base::Int)) return 3;
    // float to int gives 4, since float is also the arithmetic type of the pair; int to float
    // gives 5.
    return typing::ArithmeticBase(a->base, p->base) == a->base ? 4 : 5;
  }
  // float to float3 gives 1, int to float3 gives 5.
  if (a->IsScalarLike()) return sameBase ? 1 : 5;  // widened
  return sameBase ? 6 : 7;                          // narrowed
}

}  // namespace

// Resolves a call to a user function in three steps: keep the overloads that can take the
// arguments, choose the best by comparing ranks, then bind each argument to its parameter.
Expr* Parser::MakeCall(const std::string& name, std::vector<Expr*> args, const SourceLoc& loc) {
  for (Expr* a : args)
    if (IsError(a)) return ErrorExpr(loc);
  std::vector<Function*> candidates = FindFunctions(name);
  // The viable overloads with the rank of each argument; the one chosen
  // fits every argument at least as well as each other one, and one better.
  std::vector<std::pair<Function*, std::vector<int>>> viable;
  for (Function* f : candidates) {
    // Parameters with an initializer may be left out, so the argument count may lie anywhere
    // between `required` and the full number of parameters.
    size_t required = 0;
    for (Variable* p : f->params)
      if (!p->init) ++required;
    if (args.size() > f->params.size() || args.size() < required) continue;
    std::vector<int> ranks;
    bool ok = true;
    for (size_t i = 0; i < args.size() && ok; ++i) {
      int r = ConversionRank(args[i], f->params[i]->type);
      ok = r >= 0;
      ranks.push_back(r);
    }
    if (ok) viable.emplace_back(f, ranks);
  }
  // True if x is no worse in any argument and better in at least one. Ranks are not summed, so a
  // good fit in one place does not make up for a worse one elsewhere.
  auto better = [](const std::vector<int>& x, const std::vector<int>& y) {
    bool strictly = false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i] > y[i]) return false;
      strictly |= x[i] < y[i];
    }
    return strictly;
  };
  Function* best = nullptr;
  bool ambiguous = false;
  for (size_t i = 0; i < viable.size() && !best; ++i) {
    bool beatsAll = true;
    // The same function listed twice must not compete with itself, as equal ranks would make it
    // look ambiguous. For f(float, int) and f(int, float) called with two floats the ranks are {0,
    // 4} and {4, 0}: neither wins.
    for (size_t j = 0; j < viable.size() && beatsAll; ++j)
      if (j != i && viable[j].first != viable[i].first) beatsAll = better(viable[i].second, viable[j].second);
    if (beatsAll) best = viable[i].first;
  }
  if (!best && !viable.empty()) {
    // Set just to get past the "no matching" error below; the call is still refused as ambiguous.
    best = viable[0].first;
    ambiguous = true;
  }
  if (!best) {
    Error(loc, 3013, "'" + name + "': no matching " + std::to_string(args.size()) + " parameter function");
    return ErrorExpr(loc);
  }
  if (ambiguous) {
    Error(loc, 3067, "'" + name + "': ambiguous function call");
    return ErrorExpr(loc);
  }
  Expr* e = NewExpr(ExprKind::Call, loc, best->returnType);
  e->func = best;
  e->op = name;
  for (size_t i = 0; i < args.size(); ++i) {
    Variable* p = best->params[i];
    // An out parameter flows back to the caller, so the argument must be assignable and the
    // conversion is tested from parameter to argument. The argument is passed without a cast, so
    // its type may still differ from the parameter's.
    if (p->storage & kOut) {
      if (!CheckLValue(args[i], "out parameter")) return ErrorExpr(loc);
      bool truncates;
      if (args[i]->type != p->type && !typing::CanConvert(p->type, args[i]->type, &truncates)) {
        Error(args[i]->loc, 3017, "cannot convert out parameter");
        return ErrorExpr(loc);
      }
      e->args.push_back(args[i]);
    } else {
      e->args.push_back(Convert(args[i], p->type, "argument"));
    }
  }
  // Fills the omitted arguments from the initializers. The nodes are not copied: calls that leave
  // out the same parameter share one, so it must not be changed for a single call.
  for (size_t i = args.size(); i < best->params.size(); ++i) e->args.push_back(best->params[i]->init);
  return e;
}

}  // namespace winlin::hlsl
