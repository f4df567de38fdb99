// Expressions: precedence climbing over the C operators of HLSL, with the
// postfix forms (calls, constructors, swizzles, fields, indexing).
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "d3dx9/hlsl/parser.h"

namespace winlin::hlsl {

namespace {

// Gives the binding strength of a binary operator, from 1 for || to 10 for *, / and %. Any other
// token gives -1, so assignment signs, "?", "," and closing brackets end the loop in ParseBinary,
// whose minPrec is never below 0.
int BinaryPrecedence(const Token& t) {
  if (t.kind != Tok::Punct) return -1;
  static const std::pair<const char*, int> table[] = {
      {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
      {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
  for (const auto& e : table)
    if (t.text == e.first) return e.second;
  return -1;
}

bool IsAssignOp(const Token& t) {
  static const char* const ops[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
  if (t.kind != Tok::Punct) return false;
  for (const char* o : ops)
    if (t.text == o) return true;
  return false;
}

}  // namespace

Expr* Parser::ParseExpression() {
  Expr* e = ParseAssignment();
  // Inside a state block a comma separates values and is left for the caller, such as the argument
  // loop in ParseStateBlock. Elsewhere a, b, c nests to the left as (a, b), c, with the type of
  // the right side on each node.
  while (Peek().Is(",") && !inStateBlock_) {
    const Token& comma = Next();
    Expr* rhs = ParseAssignment();
    Expr* c = NewExpr(ExprKind::Comma, comma.loc, rhs ? rhs->type : m_.ErrorType());
    c->args = {e, rhs};
    e = c;
  }
  return e;
}

// The recursion on the right side makes a = b = c group as a = (b = c). The left side is not
// tested here: whatever ParseTernary returns goes to MakeAssign.
Expr* Parser::ParseAssignment() {
  Expr* lhs = ParseTernary();
  if (IsAssignOp(Peek())) {
    const Token& op = Next();
    std::string text = op.text;
    Expr* rhs = ParseAssignment();
    return MakeAssign(text, lhs, rhs, op.loc);
  }
  return lhs;
}

// ParseBinary gets 0, below the weakest operator's 1, so the condition takes in a whole binary
// expression. Both arms use ParseAssignment, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
Expr* Parser::ParseTernary() {
  Expr* c = ParseBinary(0);
  if (Peek().Is("?")) {
    const Token& q = Next();
    SourceLoc loc = q.loc;
    Expr* a = ParseAssignment();
    Expect(":");
    Expr* b = ParseAssignment();
    return MakeTernary(c, a, b, loc);
  }
  return c;
}

// Takes only operators stronger than minPrec. For a - b * c - d the first - has strength 9, so
// ParseBinary(9) reads b, takes * (10) and stops at the next - because 9 <= 9; the loop then
// builds (a - b * c) - d. Equal strengths therefore group to the left.
Expr* Parser::ParseBinary(int minPrec) {
  Expr* lhs = ParseUnary();
  while (true) {
    const Token& t = Peek();
    int p = BinaryPrecedence(t);
    // Inside <...> of a state value '>' closes the reference.
    if (p <= minPrec) break;
    std::string op = t.text;
    SourceLoc loc = t.loc;
    Next();
    Expr* rhs = ParseBinary(p);
    lhs = MakeBinary(op, lhs, rhs, loc);
  }
  return lhs;
}

Expr* Parser::ParseUnary() {
  const Token& t = Peek();
  if (t.Is("-") || t.Is("+") || t.Is("!") || t.Is("~") || t.Is("++") || t.Is("--")) {
    std::string op = t.text;
    SourceLoc loc = t.loc;
    Next();
    Expr* a = ParseUnary();
    // The last argument marks the prefix form as false; ParsePostfix passes true for x++ and x--.
    return MakeUnary(op, a, loc, false);
  }
  if (t.Is("(")) {
    // A cast: (type) expr, where type may carry array dimensions.
    size_t save = pos_;
    Next();
    // (name) of a variable whose name is also a type's (a texture called
    // Texture) is the variable.
    bool variable = Peek().kind == Tok::Identifier && Peek(1).Is(")") && FindVariable(Peek().text);
    if (!variable && AtTypeStart()) {
      int rowMajor;
      uint32_t storage;
      // The quiet flag keeps ParseType from reporting a missing type, because the text may still
      // turn out to be an ordinary expression in parentheses.
      const Type* type = ParseType(&rowMajor, &storage, true);
      if (type) {
        type = ParseArrayDims(type);
        if (Accept(")")) {
          Expr* a = ParseUnary();
          return MakeCast(type, a, t.loc);
        }
      }
    }
    // It was no cast after all. In (float3(1, 2, 3)) the type parses but "(" follows it instead of
    // ")", so the position returns to the opening parenthesis and ParsePrimary reads everything
    // again.
    pos_ = save;
  }
  return ParsePostfix(ParsePrimary());
}

// The results go into args; the return value is always null. The state-block flag is off
// meanwhile, so an undeclared name in an argument is an error and not taken for a state value
// name. ParseAssignment leaves the commas to this loop.
Expr* Parser::ParseCallArgs(std::vector<Expr*>* args) {
  Expect("(");
  bool saved = inStateBlock_;
  inStateBlock_ = false;
  while (!Peek().Is(")") && Peek().kind != Tok::End) {
    args->push_back(ParseAssignment());
    if (!Accept(",")) break;
  }
  inStateBlock_ = saved;
  Expect(")");
  return nullptr;
}

Expr* Parser::ParsePrimary() {
  const Token& t = Peek();
  switch (t.kind) {
    case Tok::IntNumber:
    case Tok::FloatNumber: {
      Next();
      char* end = nullptr;
      if (t.kind == Tok::IntNumber) {
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise cause a false warning.
        errno = 0;
        unsigned long long u = std::strtoull(t.text.c_str(), &end, 0);
        if (!end || *end) {
          Error(t.loc, 3000, "invalid number '" + t.text + "'");
          return ErrorExpr(t.loc);
        }
        // Integer literals are 32-bit: larger ones keep their low bits, as
        // the reference's preprocessor keeps them.
        if (errno == ERANGE || u > 0xFFFFFFFFull) {
          diags_.Warning(t.loc, 3078, "integer literal '" + t.text + "' is too large: truncated to 32 bits");
          u &= 0xFFFFFFFFull;
        }
        // u-suffixed literals and hexadecimal ones beyond INT_MAX are
        // unsigned; other literals are int, 3000000000 being -1294967296.
        bool hex = t.text.size() > 1 && (t.text[1] == 'x' || t.text[1] == 'X');
        bool isUnsigned = t.unsignedSuffix || (hex && u > 0x7FFFFFFFull);
        double value = static_cast<double>(u);
        // Subtracting 2^32 gives the two's complement reading: decimal 4294967295 becomes -1,
        // while 0xFFFFFFFF is unsigned and stays 4294967295.
        if (!isUnsigned && u > 0x7FFFFFFFull) value -= 4294967296.0;
        return IntLiteral(value, isUnsigned, t.loc);
      }
      double v = std::strtod(t.text.c_str(), &end);
      if (!end || *end) {
        Error(t.loc, 3000, "invalid number '" + t.text + "'");
        return ErrorExpr(t.loc);
      }
      // A literal such as 1e39 fits a double but not a float, so it is reported and becomes
      // infinity.
      if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) {
        diags_.Warning(t.loc, 3078, "floating-point literal '" + t.text + "' is out of range: infinity");
        v = HUGE_VAL;
      }
      return FloatLiteral(v, t.loc);
    }
    case Tok::String: {
      Next();
      Expr* e = NewExpr(ExprKind::StringLit, t.loc, m_.Object(Base::String));
      e->op = t.text;
      // Adjacent string literals join.
      while (Peek().kind == Tok::String) e->op += Next().text;
      return e;
    }
    case Tok::Punct:
      if (t.Is("(")) {
        // In a state value the parentheses keep value names (CCW, Linear).
        Next();
        Expr* e = ParseExpression();
        Expect(")");
        return e;
      }
      if (t.Is("{") && inStateBlock_) {
        // A brace list as a state value (a matrix or a vector).
        return ParseInitializer(nullptr);
      }
      // The unexpected token is not consumed, so the caller can still match it as its own closing
      // token. The loops in Run and ParseBlock step over it if nobody takes it.
      SyntaxError(t, "an expression");
      return ErrorExpr(t.loc);
    case Tok::End:
      SyntaxError(t, "an expression");
      return ErrorExpr(t.loc);
    case Tok::Identifier:
      break;
  }
  Next();
  const std::string& name = t.text;
  if (name == "true" || name == "false" || name == "TRUE" || name == "FALSE") {
    if (name == "TRUE" || name == "FALSE") {
      // A variable may be called TRUE or FALSE, and then control falls through to the variable
      // lookup below. The lower-case words cannot be hidden in this way.
      if (!FindVariable(name)) {
        Expr* e = NewExpr(ExprKind::Literal, t.loc, m_.Scalar(Base::Bool));
        e->number = name == "TRUE";
        return e;
      }
    } else {
      Expr* e = NewExpr(ExprKind::Literal, t.loc, m_.Scalar(Base::Bool));
      e->number = name == "true";
      return e;
    }
  }
  if (name == "NULL" && !FindVariable(name)) {
    Expr* e = NewExpr(ExprKind::Literal, t.loc, m_.Scalar(Base::Int));
    e->op = "NULL";
    return e;
  }
  // Constructors: float3(...), vector<float, 3>(...), matrix<float, 2, 2>(...).
  if ((name == "vector" || name == "matrix") && Peek().Is("<")) {
    // Goes back to the word vector or matrix, since ParseType must see the name to read the whole
    // <...> form.
    --pos_;
    int rowMajor;
    uint32_t storage;
    const Type* type = ParseType(&rowMajor, &storage);
    if (!type || !type->IsNumeric()) return ErrorExpr(t.loc);
    if (!Peek().Is("(")) {
      SyntaxError(Peek(), "'('");
      return ErrorExpr(t.loc);
    }
    std::vector<Expr*> args;
    ParseCallArgs(&args);
    return MakeConstruct(type, std::move(args), t.loc);
  }
  if (Peek().Is("(")) {
    const Type* type = BuiltinType(name);
    if (type && type->IsNumeric()) {
      std::vector<Expr*> args;
      ParseCallArgs(&args);
      return MakeConstruct(type, std::move(args), t.loc);
    }
    if (type && type->kind == Type::Struct) {
      Error(t.loc, 3037, "constructors only work with numeric built-in types");
      std::vector<Expr*> args;
      ParseCallArgs(&args);
      return ErrorExpr(t.loc);
    }
    std::vector<Expr*> args;
    ParseCallArgs(&args);
    // The module's own functions are tried before the intrinsics, so a function with an
    // intrinsic's name hides it. The arguments are read before the lookup, so parsing goes on
    // after ")" even when the name is unknown.
    if (!FindFunctions(name).empty()) return MakeCall(name, std::move(args), t.loc);
    if (IsIntrinsicName(name)) return MakeIntrinsic(name, std::move(args), t.loc);
    Error(t.loc, 3004, "undeclared identifier '" + name + "'");
    return ErrorExpr(t.loc);
  }
  Variable* v = FindVariable(name);
  if (v) {
    Expr* e = NewExpr(ExprKind::VarRef, t.loc, v->type);
    e->var = v;
    return e;
  }
  if (inStateBlock_ && BuiltinType(name)) {
    Error(t.loc, 3000, "syntax error: unexpected type name '" + name + "'");
    return ErrorExpr(t.loc);
  }
  if (inStateBlock_) {
    // A state value name (Linear, Max, CCW, ...), resolved by the effect.
    Expr* e = NewExpr(ExprKind::StringLit, t.loc, m_.Scalar(Base::Int));
    e->op = name;
    e->implicit = true;
    return e;
  }
  Error(t.loc, 3004, "undeclared identifier '" + name + "'");
  return ErrorExpr(t.loc);
}

// t.Sample(s, uv) and the other sampling methods of later models' textures,
// on shader model 2 and 3: the sampler's texture instructions (the texture
// object itself names no register there).
Expr* Parser::ParseTextureMethod(Expr* texture, const Token& method) {
  std::vector<Expr*> args;
  ParseCallArgs(&args);
  Base b = texture->type->base;
  std::string dims = b == Base::Texture1D ? "tex1D" : b == Base::Texture3D ? "tex3D" : b == Base::TextureCube ? "texCUBE"
                                                                                                              : "tex2D";
  const std::string& m = method.text;
  // An unknown method wants 0 arguments, so one test catches both a wrong name and a wrong count.
  size_t want = m == "Sample" ? 2 : m == "SampleLevel" || m == "SampleBias" ? 3 : m == "SampleGrad" ? 4 : 0;
  if (want == 0 || args.size() != want) {
    Error(method.loc, 3013, "'" + m + "': no matching " + std::to_string(args.size()) + " parameter method");
    return ErrorExpr(method.loc);
  }
  for (Expr* a : args)
    if (!a || !a->type || a->type->kind == Type::Error) return ErrorExpr(method.loc);
  if (m == "Sample") return MakeIntrinsic(dims, {args[0], args[1]}, method.loc);
  if (m == "SampleGrad") return MakeIntrinsic(dims + "grad", {args[0], args[1], args[2], args[3]}, method.loc);
  // The level or bias goes in w of a four-component coordinate.
  int n = args[1]->type->Components();
  std::vector<Expr*> parts = {args[1]};
  // Zeros fill the coordinate up to three components. For a two-component uv, t.SampleLevel(s, uv,
  // 3) becomes tex2Dlod(s, float4(uv, 0, 3)); a three-component coordinate needs no filling.
  for (int i = n; i < 3; ++i) parts.push_back(IntLiteral(0, method.loc));
  parts.push_back(args[2]);
  Expr* coord = MakeConstruct(m_.Vector(Base::Float, 4), std::move(parts), method.loc);
  return MakeIntrinsic(dims + (m == "SampleLevel" ? "lod" : "bias"), {args[0], coord}, method.loc);
}

Expr* Parser::ParsePostfix(Expr* e) {
  while (true) {
    const Token& t = Peek();
    if (t.Is(".")) {
      Next();
      const Token& member = Peek();
      if (member.kind != Tok::Identifier) {
        SyntaxError(member, "a member name or swizzle");
        return ErrorExpr(member.loc);
      }
      Next();
      // Only a texture has methods. For other types the member is built and the "(" stays unread.
      if (Peek().Is("(") && e && e->type && e->type->IsTexture()) {
        e = ParseTextureMethod(e, member);
        continue;
      }
      e = MakeMember(e, member.text, member.loc);
      continue;
    }
    if (t.Is("[")) {
      Next();
      bool saved = inStateBlock_;
      inStateBlock_ = false;
      Expr* index = ParseExpression();
      inStateBlock_ = saved;
      Expect("]");
      e = MakeIndex(e, index, t.loc);
      continue;
    }
    if (t.Is("++") || t.Is("--")) {
      Next();
      e = MakeUnary(t.text, e, t.loc, true);
      continue;
    }
    return e;
  }
}

}  // namespace winlin::hlsl
