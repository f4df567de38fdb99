// Signatures of the intrinsic functions: how many arguments each takes and
// the type of its result.
#include <algorithm>
#include <cstring>

#include "d3dx9/hlsl/parser.h"

namespace winlin::hlsl {

namespace {

// Each value picks one case of the switch in MakeIntrinsic, which checks the arguments, inserts
// conversions and sets the result type. Functions with the same typing behaviour share a value,
// and the few that differ slightly are told apart there by name.
enum class Rule {
  SameFloat,   // componentwise on floats: sin(x), lerp(a, b, t)
  SameAny,     // componentwise, keeps integers: abs, min, max, clamp
  Bool,        // isnan(x): bool of the same shape
  Reduce,      // all/any: one bool
  Dot, Length, Distance, Cross, Mul, Lit, Tex, Clip, Sincos, OutSame, Transpose, Determinant,
  Refract, Noise, ColorToUbyte4
};

// One row of the signature table. The name does more than identify the row: MakeIntrinsic compares
// it to single out functions such as dst and sign, and reads the first five characters of texture
// names to find the sampler kind.
struct Intrinsic {
  const char* name;
  int minArgs, maxArgs;
  Rule rule;
  int texDims;  // Tex: coordinate components (4 for proj/lod/bias forms)
  // Set on the rows that take explicit gradients; it makes the gradients as wide as texDims.
  bool grad;
};

// Names are matched exactly, including case, and the first match wins, so a name should appear
// once. The plain texture rows accept 2 to 4 arguments because the same name also has a form with
// two gradients; the count of 3 that this range lets through is refused later, in the Tex case.
const Intrinsic kIntrinsics[] = {
    {"abs", 1, 1, Rule::SameAny, 0, false},      {"acos", 1, 1, Rule::SameFloat, 0, false},
    {"all", 1, 1, Rule::Reduce, 0, false},       {"any", 1, 1, Rule::Reduce, 0, false},
    {"asin", 1, 1, Rule::SameFloat, 0, false},   {"atan", 1, 1, Rule::SameFloat, 0, false},
    {"rcp", 1, 1, Rule::SameFloat, 0, false},    {"trunc", 1, 1, Rule::SameFloat, 0, false},
    {"fwidth", 1, 1, Rule::SameFloat, 0, false}, {"dst", 2, 2, Rule::SameFloat, 0, false},
    {"atan2", 2, 2, Rule::SameFloat, 0, false},  {"ceil", 1, 1, Rule::SameFloat, 0, false},
    {"clamp", 3, 3, Rule::SameAny, 0, false},    {"clip", 1, 1, Rule::Clip, 0, false},
    {"cos", 1, 1, Rule::SameFloat, 0, false},    {"cosh", 1, 1, Rule::SameFloat, 0, false},
    {"cross", 2, 2, Rule::Cross, 0, false},      {"ddx", 1, 1, Rule::SameFloat, 0, false},
    {"ddy", 1, 1, Rule::SameFloat, 0, false},    {"degrees", 1, 1, Rule::SameFloat, 0, false},
    {"determinant", 1, 1, Rule::Determinant, 0, false}, {"distance", 2, 2, Rule::Distance, 0, false},
    {"dot", 2, 2, Rule::Dot, 0, false},          {"exp", 1, 1, Rule::SameFloat, 0, false},
    {"exp2", 1, 1, Rule::SameFloat, 0, false},   {"faceforward", 3, 3, Rule::SameFloat, 0, false},
    {"floor", 1, 1, Rule::SameFloat, 0, false},  {"fmod", 2, 2, Rule::SameFloat, 0, false},
    {"frac", 1, 1, Rule::SameFloat, 0, false},   {"frexp", 2, 2, Rule::OutSame, 0, false},
    {"isfinite", 1, 1, Rule::Bool, 0, false},    {"isinf", 1, 1, Rule::Bool, 0, false},
    {"isnan", 1, 1, Rule::Bool, 0, false},       {"ldexp", 2, 2, Rule::SameFloat, 0, false},
    {"length", 1, 1, Rule::Length, 0, false},    {"lerp", 3, 3, Rule::SameFloat, 0, false},
    {"lit", 3, 3, Rule::Lit, 0, false},          {"log", 1, 1, Rule::SameFloat, 0, false},
    {"log10", 1, 1, Rule::SameFloat, 0, false},  {"log2", 1, 1, Rule::SameFloat, 0, false},
    {"max", 2, 2, Rule::SameAny, 0, false},      {"min", 2, 2, Rule::SameAny, 0, false},
    {"modf", 2, 2, Rule::OutSame, 0, false},     {"mul", 2, 2, Rule::Mul, 0, false},
    {"noise", 1, 1, Rule::Noise, 0, false},      {"normalize", 1, 1, Rule::SameFloat, 0, false},
    {"pow", 2, 2, Rule::SameFloat, 0, false},    {"radians", 1, 1, Rule::SameFloat, 0, false},
    {"reflect", 2, 2, Rule::SameFloat, 0, false}, {"refract", 3, 3, Rule::Refract, 0, false},
    {"round", 1, 1, Rule::SameFloat, 0, false},  {"rsqrt", 1, 1, Rule::SameFloat, 0, false},
    {"saturate", 1, 1, Rule::SameFloat, 0, false}, {"sign", 1, 1, Rule::SameAny, 0, false},
    {"sin", 1, 1, Rule::SameFloat, 0, false},    {"sincos", 3, 3, Rule::Sincos, 0, false},
    {"sinh", 1, 1, Rule::SameFloat, 0, false},   {"smoothstep", 3, 3, Rule::SameFloat, 0, false},
    {"sqrt", 1, 1, Rule::SameFloat, 0, false},   {"step", 2, 2, Rule::SameFloat, 0, false},
    {"tan", 1, 1, Rule::SameFloat, 0, false},    {"tanh", 1, 1, Rule::SameFloat, 0, false},
    {"transpose", 1, 1, Rule::Transpose, 0, false}, {"D3DCOLORtoUBYTE4", 1, 1, Rule::ColorToUbyte4, 0, false},
    {"tex1D", 2, 4, Rule::Tex, 1, false},        {"tex1Dlod", 2, 2, Rule::Tex, 4, false},
    {"tex1Dbias", 2, 2, Rule::Tex, 4, false},    {"tex1Dproj", 2, 2, Rule::Tex, 4, false},
    {"tex1Dgrad", 4, 4, Rule::Tex, 1, true},     {"tex2D", 2, 4, Rule::Tex, 2, false},
    {"tex2Dlod", 2, 2, Rule::Tex, 4, false},     {"tex2Dbias", 2, 2, Rule::Tex, 4, false},
    {"tex2Dproj", 2, 2, Rule::Tex, 4, false},    {"tex2Dgrad", 4, 4, Rule::Tex, 2, true},
    {"tex3D", 2, 4, Rule::Tex, 3, false},        {"tex3Dlod", 2, 2, Rule::Tex, 4, false},
    {"tex3Dbias", 2, 2, Rule::Tex, 4, false},    {"tex3Dproj", 2, 2, Rule::Tex, 4, false},
    {"tex3Dgrad", 4, 4, Rule::Tex, 3, true},     {"texCUBE", 2, 4, Rule::Tex, 3, false},
    {"texCUBElod", 2, 2, Rule::Tex, 4, false},   {"texCUBEbias", 2, 2, Rule::Tex, 4, false},
    {"texCUBEproj", 2, 2, Rule::Tex, 4, false},  {"texCUBEgrad", 4, 4, Rule::Tex, 3, true},
};

// Scans the table from the start. The result points into the constant table, so it stays valid and
// must not be freed; null means the name is no intrinsic.
const Intrinsic* Find(const std::string& name) {
  for (const Intrinsic& i : kIntrinsics)
    if (name == i.name) return &i;
  return nullptr;
}

}  // namespace

// MakeIntrinsic uses the row it finds without testing for null, so a name must pass this check
// before it is handed over.
bool IsIntrinsicName(const std::string& name) { return Find(name) != nullptr; }

// Builds the typed call node for an intrinsic. Arguments are checked and replaced in place by
// their converted forms, and the node takes them over only at the end, so every early return
// yields an error expression instead of a half-typed call. The name must be one that
// IsIntrinsicName accepts.
Expr* Parser::MakeIntrinsic(const std::string& name, std::vector<Expr*> args, const SourceLoc& loc) {
  const Intrinsic* in = Find(name);
  // An argument that is missing or already has the error type ends the call here with no further
  // message. It also means the code below can read the type of each argument freely.
  for (Expr* a : args)
    if (!a || !a->type || a->type->kind == Type::Error) return ErrorExpr(loc);
  int n = static_cast<int>(args.size());
  if (n < in->minArgs || n > in->maxArgs) {
    Error(loc, 3013, "'" + name + "': no matching " + std::to_string(n) + " parameter intrinsic function");
    return ErrorExpr(loc);
  }
  // Reports a mismatch and produces the error expression in one step, so the cases can simply
  // return its result.
  auto fail = [&](const std::string& why) {
    Error(loc, 3013, "'" + name + "': no matching overload for (" + why + ")");
    return ErrorExpr(loc);
  };
  // The type list is put together before any conversion, since the cases overwrite entries of args
  // and the message should show the types the call was written with.
  std::string argTypes;
  for (int i = 0; i < n; ++i) argTypes += (i ? ", " : "") + TypeName(args[i]->type);
  // The node starts without a type, so each case that reaches the end has to set one; a new Rule
  // value needs the same.
  Expr* e = NewExpr(ExprKind::Intrinsic, loc, nullptr);
  e->op = name;
  const Type* floatScalar = m_.Scalar(Base::Float);
  // Keeps the shape and changes only the base: half and double stay, anything else becomes float.
  // An int3 turns into float3, while a half3 is left as it is.
  auto toFloat = [&](const Type* t) { return m_.Numeric(t->base == Base::Half || t->base == Base::Double ? t->base : Base::Float, t->rows, t->cols, t->kind); };
  switch (in->rule) {
    case Rule::SameFloat:
    case Rule::SameAny:
    case Rule::Bool: {
      const Type* t = nullptr;
      // A matrix and a vector do not mix here, whatever their sizes.
      bool matrix = false, vector = false;
      for (Expr* a : args) {
        matrix |= a->type->kind == Type::Matrix;
        vector |= a->type->kind == Type::Vector;
      }
      // A scalar may still join either kind: max of a float4x4 and a float passes this test, max
      // of a float4x4 and a float4 does not.
      if (matrix && vector) return fail(argTypes);
      // Handled ahead of the common type search because its operands are widened to float4 even
      // when both are scalars.
      if (name == "dst") {
        // dst takes scalars or 4-vectors, and makes a 4-vector.
        for (Expr*& a : args) {
          if (a->type->kind != Type::Scalar && !(a->type->kind == Type::Vector && a->type->cols == 4))
            return fail(argTypes);
          a = Convert(a, m_.Vector(Base::Float, 4), "argument");
        }
        e->type = m_.Vector(Base::Float, 4);
        break;
      }
      // Folds the arguments from left to right into one common type. The first argument seeds it,
      // and a null from CommonType means that the types cannot be joined.
      for (Expr* a : args) {
        if (!a->type->IsNumeric()) return fail(argTypes);
        t = t ? typing::CommonType(m_, t, a->type, loc, diags_) : a->type;
        if (!t) return fail(argTypes);
      }
      // The SameAny functions keep an integer type, so max of two ints stays int. The function
      // sign shares that rule but is moved to float here, so sign of an int3 gives a float3.
      if (in->rule != Rule::SameAny || name == "sign") t = toFloat(t);
      if (name == "ldexp" || name == "step" || name == "pow" || name == "atan2" || name == "fmod") t = toFloat(t);
      // A second pass is needed because the common type is known only once the last argument has
      // been seen.
      for (Expr*& a : args) a = Convert(a, t, "argument");
      // The operand itself stays floating point; only the result changes base, so isnan of a
      // float3 gives a bool3.
      e->type = in->rule == Rule::Bool ? m_.Numeric(Base::Bool, t->rows, t->cols, t->kind) : t;
      // These three work on vectors, yet their rule admits matrices, so a matrix is turned away by
      // name.
      if ((name == "normalize" || name == "reflect" || name == "faceforward") && t->kind == Type::Matrix)
        return fail(argTypes);
      break;
    }
    // The argument keeps its own type and may have any numeric shape, as the result is a single
    // bool regardless.
    case Rule::Reduce:
      if (!args[0]->type->IsNumeric()) return fail(argTypes);
      e->type = m_.Scalar(Base::Bool);
      break;
    case Rule::Dot:
    case Rule::Distance: {
      if (args[0]->type->kind == Type::Matrix || args[1]->type->kind == Type::Matrix) return fail(argTypes);
      const Type* t = typing::CommonType(m_, args[0]->type, args[1]->type, loc, diags_);
      // Both operands take the common type, and the scalar result uses its base, so a half common
      // type gives a half result.
      if (!t || t->kind == Type::Matrix) return fail(argTypes);
      t = toFloat(t);
      args[0] = Convert(args[0], t, "argument");
      args[1] = Convert(args[1], t, "argument");
      e->type = m_.Scalar(t->base);
      break;
    }
    case Rule::Length:
      if (!args[0]->type->IsNumeric() || args[0]->type->kind == Type::Matrix) return fail(argTypes);
      args[0] = Convert(args[0], toFloat(args[0]->type), "argument");
      e->type = floatScalar;
      break;
    case Rule::Cross: {
      const Type* f3 = m_.Vector(Base::Float, 3);
      args[0] = Convert(args[0], f3, "argument");
      args[1] = Convert(args[1], f3, "argument");
      e->type = f3;
      break;
    }
    case Rule::Mul: {
      const Type* a = args[0]->type;
      const Type* b = args[1]->type;
      if (!a->IsNumeric() || !b->IsNumeric()) return fail(argTypes);
      Base base = typing::ArithmeticBase(a->base, b->base);
      // With a scalar on either side the product is componentwise and takes the shape of the other
      // operand. The operands are not converted here; only the result carries the joint base.
      if (a->kind == Type::Scalar) e->type = m_.Numeric(base, b->rows, b->cols, b->kind);
      else if (b->kind == Type::Scalar) e->type = m_.Numeric(base, a->rows, a->cols, a->kind);
      else {
        // A vector is a row on the left and a column on the right; where
        // the inner sizes differ, both operands are cut to the smaller.
        const int aInner = a->cols;
        // A vector type holds its length in cols with rows at 1, so as a column on the right its
        // inner size is cols, whereas for a matrix it is rows.
        const int bInner = b->kind == Type::Vector ? b->cols : b->rows;
        const int k = std::min(aInner, bInner);
        // For a float3 times a float4x4 the inner sizes are 3 and 4, so k is 3: the matrix is cut
        // to 3x4 and the result is a float4. The outer sizes never change, which is why the result
        // type below can still be read from the original a and b.
        if (aInner != bInner) {
          diags_.Warning(loc, 3206, "implicit truncation of vector type");
          args[0] = Convert(args[0], a->kind == Type::Vector ? m_.Numeric(a->base, 1, k, Type::Vector)
                                                             : m_.Matrix(a->base, a->rows, k), "argument");
          args[1] = Convert(args[1], b->kind == Type::Vector ? m_.Numeric(b->base, 1, k, Type::Vector)
                                                             : m_.Matrix(b->base, k, b->cols), "argument");
        }
        // Two vectors give their dot product, a scalar. Otherwise a vector operand drops its side
        // of the result: a float4 times a float4x3 is a float3.
        if (a->kind == Type::Vector && b->kind == Type::Vector) e->type = m_.Scalar(base);
        else if (a->kind == Type::Vector) e->type = m_.Vector(base, b->cols);
        else if (b->kind == Type::Vector) e->type = m_.Vector(base, a->rows);
        else e->type = m_.Matrix(base, a->rows, b->cols);
      }
      break;
    }
    case Rule::Lit:
      for (Expr*& a : args) {
        if (!a->type->IsScalarLike()) return fail(argTypes);
        a = Convert(a, floatScalar, "argument");
      }
      e->type = m_.Vector(Base::Float, 4);
      break;
    case Rule::Tex: {
      if (!args[0]->type->IsSampler()) return fail(argTypes);
      // The forms with four coordinate components have texDims 4, which says nothing about the
      // sampler, so the kind comes from the name prefix. Names matching none of the three prefixes
      // are the cube ones.
      Base want = in->texDims == 1 || name.compare(0, 5, "tex1D") == 0 ? Base::Sampler1D
                  : name.compare(0, 5, "tex2D") == 0                  ? Base::Sampler2D
                  : name.compare(0, 5, "tex3D") == 0                  ? Base::Sampler3D
                                                                      : Base::SamplerCube;
      Base have = args[0]->type->base;
      // A sampler declared without a kind fits any lookup; one with a kind must match, so a
      // sampler2D passed to texCUBE is refused.
      if (have != Base::Sampler && have != want) {
        Error(loc, 3013, "'" + name + "': sampler of the wrong kind (" + TypeName(args[0]->type) + ")");
        return ErrorExpr(loc);
      }
      int coordDims = in->texDims;
      if (!args[1]->type->IsNumeric() || args[1]->type->kind == Type::Matrix) return fail(argTypes);
      // The width comes from the table row: tex2D takes a float2, tex2Dproj a float4.
      args[1] = Convert(args[1], m_.Vector(Base::Float, coordDims), "texture coordinate");
      if (n == 4) {
        int gd = in->grad ? in->texDims : coordDims;
        args[2] = Convert(args[2], m_.Vector(Base::Float, gd), "gradient");
        args[3] = Convert(args[3], m_.Vector(Base::Float, gd), "gradient");
        // A plain lookup with four arguments is the gradient form under its short name. Renaming
        // the operation, tex2D to tex2Dgrad for instance, leaves later stages one spelling to
        // handle.
        if (!in->grad) e->op = name + "grad";
      } else if (n == 3) {
        return fail(argTypes);
      }
      e->type = m_.Vector(Base::Float, 4);
      break;
    }
    case Rule::Clip:
      if (!args[0]->type->IsNumeric()) return fail(argTypes);
      // The result is void, so the call yields no value to use in an expression.
      args[0] = Convert(args[0], toFloat(args[0]->type), "argument");
      e->type = m_.VoidType();
      break;
    case Rule::Sincos: {
      const Type* t = toFloat(args[0]->type);
      if (!args[0]->type->IsNumeric()) return fail(argTypes);
      args[0] = Convert(args[0], t, "argument");
      // The sine and cosine are returned through the last two arguments, so both must be
      // assignable expressions.
      for (int i = 1; i < 3; ++i)
        if (!CheckLValue(args[i], "out parameter")) return ErrorExpr(loc);
      e->type = m_.VoidType();
      break;
    }
    // One result is the return value, with the type of the converted first argument; the other is
    // written to the second argument, which must therefore be assignable.
    case Rule::OutSame: {
      const Type* t = toFloat(args[0]->type);
      if (!args[0]->type->IsNumeric()) return fail(argTypes);
      args[0] = Convert(args[0], t, "argument");
      if (!CheckLValue(args[1], "out parameter")) return ErrorExpr(loc);
      e->type = t;
      break;
    }
    case Rule::Transpose: {
      const Type* t = args[0]->type;
      if (t->kind != Type::Matrix && t->kind != Type::Scalar) return fail(argTypes);
      // Rows and columns trade places and the base is kept, so an int4x3 becomes an int3x4. A
      // scalar passes through unchanged.
      e->type = t->kind == Type::Matrix ? m_.Matrix(t->base, t->cols, t->rows) : t;
      break;
    }
    case Rule::Determinant: {
      // A scalar is its own determinant; a matrix that is not square gives
      // that of its top-left square.
      const Type* t = args[0]->type;
      if (t->kind != Type::Matrix && t->kind != Type::Scalar) return fail(argTypes);
      // This n is the side of the square and hides the argument count of the same name; a 3x4
      // matrix gives 3 and is cut to 3x3.
      int n = std::min(t->rows, t->cols);
      args[0] = Convert(args[0], t->kind == Type::Scalar ? floatScalar : m_.Matrix(Base::Float, n, n), "argument");
      e->type = floatScalar;
      break;
    }
    case Rule::Refract: {
      if (args[0]->type->kind == Type::Matrix || args[1]->type->kind == Type::Matrix ||
          args[2]->type->kind == Type::Matrix)
        return fail(argTypes);
      const Type* t = typing::CommonType(m_, args[0]->type, args[1]->type, loc, diags_);
      if (!t || t->kind == Type::Matrix) return fail(argTypes);
      t = toFloat(t);
      args[0] = Convert(args[0], t, "argument");
      args[1] = Convert(args[1], t, "argument");
      // The third argument is a single ratio, so it stays out of the common type and is converted
      // to a scalar by itself.
      args[2] = Convert(args[2], floatScalar, "argument");
      e->type = t;
      break;
    }
    case Rule::Noise:
      args[0] = Convert(args[0], toFloat(args[0]->type), "argument");
      e->type = floatScalar;
      break;
    case Rule::ColorToUbyte4:
      args[0] = Convert(args[0], m_.Vector(Base::Float, 4), "argument");
      e->type = m_.Vector(Base::Int, 4);
      break;
  }
  // By now args holds the converted expressions, and the node takes over the whole list.
  e->args = std::move(args);
  return e;
}

}  // namespace winlin::hlsl
