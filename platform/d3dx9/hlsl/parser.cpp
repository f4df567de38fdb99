/*
 * Turns a token list into a Module in one recursive-descent pass, resolving names and types as it
 * reads, so a name must be declared before it is used. Run calls ParseTopLevel until the End
 * token; that picks a construct from the first few tokens, and an ordinary declaration goes
 * through ParseType and then to ParseFunction or ParseDeclarationAfterType. Some results travel in
 * members instead of return values, such as typedefMajorOfLastType_, pendingSamplerStates_ and
 * attributesPending_, and must be picked up before the next construct overwrites them. After an
 * error the parser reports it, skips to a likely boundary and goes on.
 */
#include "d3dx9/hlsl/parser.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <set>

#include "d3dx9/hlsl/lower.h"

#include <cstdlib>
#include <cstring>

namespace winlin::hlsl {

void ParseModule(const std::vector<Token>& tokens, Module& module, Diagnostics& diags) {
  Parser(tokens, module, diags).Run();
}

// --- tokens -----------------------------------------------------------------

const Token& Parser::Peek(size_t ahead) const {
  // A position past the end gives the last token, so lookahead needs no bounds check. This needs a
  // non-empty token list, and the loops of the parser count on its last token being Tok::End.
  size_t i = pos_ + ahead;
  return i < toks_.size() ? toks_[i] : toks_.back();
}

const Token& Parser::Next() {
  const Token& t = Peek();
  // The position stops at the last token, so calling Next at the end returns that token again and
  // again. Loops therefore have to test for Tok::End themselves. The returned reference points
  // into the token list and not at the current position, so callers may keep it while they read
  // on.
  if (pos_ + 1 < toks_.size()) ++pos_;
  return t;
}

bool Parser::Accept(const char* punct) {
  if (Peek().Is(punct)) {
    Next();
    return true;
  }
  return false;
}

bool Parser::AcceptIdent(const char* name) {
  if (Peek().IsIdent(name)) {
    Next();
    return true;
  }
  return false;
}

// Reports without consuming anything. A null or empty `what` leaves out the "expected" part of the
// message.
void Parser::SyntaxError(const Token& t, const char* what) {
  std::string near = t.kind == Tok::End ? "end of file" : "'" + t.text + "'";
  Error(t.loc, 3000, std::string("syntax error: unexpected ") + near + (what && *what ? ", expected " : "") +
                         (what ? what : ""));
}

// On a mismatch the token stays where it is. Many callers ignore the result and go on as if the
// mark had been there, which limits a forgotten ")" to one message; the others use it to start a
// skip.
bool Parser::Expect(const char* punct) {
  if (Accept(punct)) return true;
  SyntaxError(Peek(), (std::string("'") + punct + "'").c_str());
  return false;
}

// Skips through the next `punct` and counts brackets on the way, so with ";" the text a { b; c }
// d; is skipped as a whole and not just up to b. A closing bracket of another kind at depth 0 also
// ends the skip, because it closes something that was opened before the skip began.
void Parser::SkipTo(const char* punct) {
  int depth = 0;
  while (Peek().kind != Tok::End) {
    const Token& t = Next();
    if (t.Is("{") || t.Is("(") || t.Is("[")) ++depth;
    else if (t.Is("}") || t.Is(")") || t.Is("]")) {
      if (depth == 0 && std::strcmp(punct, t.text.c_str()) != 0) return;
      --depth;
      if (depth < 0) return;
    }
    if (depth <= 0 && t.Is(punct)) return;
  }
}

// Skips through a ";" outside braces or through the "}" that closes the first brace group. A "}"
// met at depth 0 is left unread, because it belongs to the enclosing block, whose loop needs it to
// stop.
void Parser::SkipStatement() {
  int depth = 0;
  while (Peek().kind != Tok::End) {
    if (depth == 0 && Peek().Is("}")) return;
    const Token& t = Next();
    if (t.Is("{")) ++depth;
    else if (t.Is("}")) {
      if (--depth <= 0) return;
    } else if (t.Is(";") && depth == 0) {
      return;
    }
  }
}

// --- scopes -----------------------------------------------------------------

void Parser::PushScope() { scopes_.emplace_back(); }
void Parser::PopScope() { scopes_.pop_back(); }

void Parser::Declare(Variable* v) {
  // Only the innermost scope is searched, so a declaration may hide one from an outer scope
  // without a message.
  auto& scope = scopes_.back();
  auto it = scope.find(v->name);
  if (it != scope.end()) {
    if (declaringLoopVariable_ && it->second->loopVariable) {
      // for (int i ...) twice in one scope: the era's scoping keeps the
      // loop variable after the loop, and the newer one wins.
      diags_.Warning(v->loc, 3078,
                     "'" + v->name + "': loop control variable conflicts with a previous declaration in the outer "
                     "scope; most recent declaration will be used");
      v->loopVariable = true;
      it->second = v;
      return;
    }
    Error(v->loc, 3003, "redefinition of '" + v->name + "'");
    // The first declaration stays in force, so later uses of the name refer to it and not to the
    // refused one.
    return;
  }
  // Remembers whether a for initialiser declared the variable. The replacement above is allowed
  // only when both the old and the new variable come from one.
  v->loopVariable = declaringLoopVariable_;
  scope[v->name] = v;
}

Variable* Parser::FindVariable(const std::string& name) const {
  // Runs from the innermost scope outwards, so the nearest declaration wins; the last scope tried
  // is the global one. The test i-- > 0 counts the unsigned index down without wrapping below
  // zero.
  for (size_t i = scopes_.size(); i-- > 0;) {
    auto it = scopes_[i].find(name);
    if (it != scopes_[i].end()) return it->second;
  }
  return nullptr;
}

// Returns the overloads of a name in the order they were first seen. An empty list means that no
// function of that name has been read yet.
std::vector<Function*> Parser::FindFunctions(const std::string& name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? std::vector<Function*>{} : it->second;
}

// --- types ------------------------------------------------------------------

namespace {

struct BaseName {
  const char* name;
  Base base;
};
const BaseName kScalarNames[] = {{"float", Base::Float}, {"half", Base::Half},  {"double", Base::Double},
                                 {"int", Base::Int},     {"uint", Base::Uint},  {"dword", Base::Uint},
                                 {"DWORD", Base::Uint},  {"bool", Base::Bool}};
const BaseName kObjectNames[] = {
    {"texture", Base::Texture},       {"Texture", Base::Texture},         {"texture1D", Base::Texture1D},
    {"texture2D", Base::Texture2D},   {"texture3D", Base::Texture3D},     {"textureCUBE", Base::TextureCube},
    {"sampler", Base::Sampler},       {"sampler1D", Base::Sampler1D},     {"sampler2D", Base::Sampler2D},
    {"sampler3D", Base::Sampler3D},   {"samplerCUBE", Base::SamplerCube}, {"string", Base::String},
    {"vertexshader", Base::VertexShader}, {"VertexShader", Base::VertexShader},
    {"pixelshader", Base::PixelShader},   {"PixelShader", Base::PixelShader}, {"void", Base::Void},
    // The names of later models' objects, mapped onto samplers and textures.
    {"Texture1D", Base::Texture1D},   {"Texture2D", Base::Texture2D},     {"Texture3D", Base::Texture3D},
    {"TextureCube", Base::TextureCube}, {"SamplerState", Base::Sampler},  {"String", Base::String},
    {"BlendState", Base::StateObject}, {"DepthStencilState", Base::StateObject},
    {"RasterizerState", Base::StateObject}, {"GeometryShader", Base::StateObject},
    {"ComputeShader", Base::StateObject}, {"DomainShader", Base::StateObject}, {"HullShader", Base::StateObject}};

std::string Lowercase(std::string s) {
  // tolower is defined only for unsigned char values and EOF, so the cast keeps bytes above 127
  // from being passed as negative numbers.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Names of the effect syntax that no declaration may take: "technique" in
// any case, the others as written.
bool IsReservedName(const std::string& name) {
  return Lowercase(name) == "technique" || name == "technique10" || name == "technique11" || name == "fxgroup";
}

// "teXture": a name that is a type only because "texture" and "string"
// are taken in any case; a typedef may take it.
bool IsCaseVariantName(const std::string& name) {
  std::string lower = Lowercase(name);
  if (lower != "texture" && lower != "string") return false;
  for (const BaseName& b : kObjectNames)
    if (name == b.name) return false;
  return true;
}

bool IsTechniqueKeyword(const std::string& name) {
  return Lowercase(name) == "technique" || name == "technique9" || name == "technique10" || name == "technique11";
}

// Words that may open a declaration. AtTypeStart accepts one only when another identifier follows,
// so a statement such as sample = 1; still reads as an expression.
const char* const kModifiers[] = {"uniform", "static", "extern", "shared", "const", "row_major", "column_major",
                                  "in",      "out",    "inout",  "volatile", "inline", "precise", "linear",
                                  "centroid", "nointerpolation", "noperspective", "sample", "snorm", "unorm", "export"};

}  // namespace

// Resolves any type name, not only the built-in ones: numeric names first, then object names,
// vector and matrix, typedefs and structs, and last the case variants. Returns null for a name
// that is no type, which callers also use as a test.
const Type* Parser::BuiltinType(const std::string& name) const {
  for (const BaseName& b : kScalarNames) {
    size_t n = std::strlen(b.name);
    if (name.compare(0, n, b.name) != 0) continue;
    // What follows the scalar name gives the shape: float3x4 leaves "3x4", which is 3 rows and 4
    // columns. A remainder that fits no shape, as in float_pair, is no error; the loop goes on and
    // the name may still be found as a typedef or struct.
    std::string rest = name.substr(n);
    if (rest.empty()) return m_.Scalar(b.base);
    // float1 is a vector of its own, which mixes with matrices no more
    // than float4 does.
    if (rest == "1") return m_.Numeric(b.base, 1, 1, Type::Vector);
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4') return m_.Vector(b.base, rest[0] - '0');
    if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4')
      return m_.Matrix(b.base, rest[0] - '0', rest[2] - '0');
  }
  for (const BaseName& b : kObjectNames)
    if (name == b.name) return m_.Object(b.base);
  if (name == "vector") return m_.Vector(Base::Float, 4);
  if (name == "matrix" || name == "Matrix") return m_.Matrix(Base::Float, 4, 4);
  auto t = typedefs_.find(name);
  if (t != typedefs_.end()) return t->second;
  auto s = structs_.find(name);
  if (s != structs_.end()) return m_.StructType(s->second);
  // The effect-era names "texture" and "string" are taken in any case.
  if (Lowercase(name) == "texture") return m_.Object(Base::Texture);
  if (Lowercase(name) == "string") return m_.Object(Base::String);
  return nullptr;
}

// Looks ahead without consuming or reporting anything, so the caller can still choose to read an
// expression. A name counts as a type here even if a variable has the same name; ParseUnary and
// ParseStatement add their own tests for that.
bool Parser::AtTypeStart() const {
  const Token& t = Peek();
  if (t.kind != Tok::Identifier) return false;
  for (const char* mod : kModifiers)
    if (t.text == mod) return Peek(1).kind == Tok::Identifier;
  if (t.text == "unsigned") return true;
  if (t.text == "struct") return true;
  return BuiltinType(t.text) != nullptr;
}

const Type* Parser::ApplyPragma(const Type* type, int* rowMajor) const {
  if (*rowMajor < 0 && pragmaMajor_ >= 0) *rowMajor = pragmaMajor_;
  return type;
}

// Reads modifiers and a type. On return rowMajor is 1 for row_major, 0 for column_major or -1 for
// none, and storage holds the k... flag bits. Null means that no type was found; with
// quietIfNotType the missing type itself is not reported. ParseTypeInner does the reading, and
// this method settles the majority.
const Type* Parser::ParseType(int* rowMajor, uint32_t* storage, bool quietIfNotType) {
  const SourceLoc loc = Peek().loc;
  const Type* t = ParseTypeInner(rowMajor, storage, quietIfNotType);
  if (!t) return t;
  // A majority modifier is for matrices only; a typedef keeps the majority
  // in force where it was declared, which a modifier may repeat but not
  // contradict. An array typedef is complete: no later pragma changes it.
  const int typedefMajor = typedefMajorOfLastType_;
  if (*rowMajor >= 0 && t->kind != Type::Matrix && t->kind != Type::Error) {
    Error(loc, 3047, std::string(*rowMajor ? "row_major" : "column_major") + " can only be applied to matrices");
    return t;
  }
  if (typedefMajor >= 0) {
    // With a typedef made as row_major, column_major M x; is reported, and x then still gets the
    // typedef's majority, so the result stays consistent with other uses of M.
    if (*rowMajor >= 0 && *rowMajor != typedefMajor)
      Error(loc, 3048, "conflicting majority: the type is already " +
                           std::string(typedefMajor ? "row_major" : "column_major"));
    *rowMajor = typedefMajor;
    return t;
  }
  if (typedefMajor == kTypedefFixed) return t;
  if (t->kind == Type::Matrix) ApplyPragma(t, rowMajor);
  return t;
}

const Type* Parser::ParseTypeInner(int* rowMajor, uint32_t* storage, bool quietIfNotType) {
  *rowMajor = -1;
  *storage = 0;
  // Cleared first, since a value left from an earlier type would give its majority to this one.
  // ParseType reads the member as soon as this method returns.
  typedefMajorOfLastType_ = kNotTypedef;
  // Each pass consumes one modifier, so they may come in any order. The first token that is no
  // modifier leaves `more` false and ends the loop without being consumed.
  for (bool more = true; more;) {
    more = false;
    const Token& t = Peek();
    if (t.kind != Tok::Identifier) break;
    static const std::pair<const char*, uint32_t> flags[] = {
        {"uniform", kUniform}, {"static", kStatic}, {"extern", kExtern}, {"shared", kShared}, {"const", kConst},
        {"in", kIn},           {"out", kOut},       {"inout", kIn | kOut}, {"volatile", kVolatile}};
    for (const auto& f : flags)
      if (t.text == f.first) {
        // A modifier whose bits are all set already is a repeat. Since in and out have separate
        // bits, writing in out adds up to inout and is accepted, while in in is reported.
        if ((*storage & f.second) == f.second && f.second != (kIn | kOut))
          Error(t.loc, 3048, "duplicate modifier '" + t.text + "'");
        *storage |= f.second;
        more = true;
      }
    if (t.text == "row_major" || t.text == "column_major") {
      if (*rowMajor >= 0) Error(t.loc, 3048, "duplicate majority modifier '" + t.text + "'");
      *rowMajor = t.text == "row_major" ? 1 : 0;
      more = true;
    }
    // Modifiers that change nothing here; a typedef of the same name is a
    // type, and one not followed by a name an identifier.
    for (const char* ignored : {"inline", "precise", "linear", "centroid", "nointerpolation", "noperspective",
                                "sample", "snorm", "unorm", "export"})
      if (t.text == ignored && Peek(1).kind == Tok::Identifier && !typedefs_.count(t.text)) more = true;
    if (t.text == "unsigned" && Peek(1).kind == Tok::Identifier) {
      // unsigned int: the type that follows, made unsigned.
      Next();
      int rm;
      uint32_t st;
      const Type* base = ParseType(&rm, &st, quietIfNotType);
      if (!base || base->kind == Type::Error) return base;
      if (!base->IsNumeric() || base->base != Base::Int) {
        Error(t.loc, 3000, "'unsigned' applies only to int types, not '" + TypeName(base) + "'");
        return m_.ErrorType();
      }
      // Rows, columns and kind are kept, so unsigned int3 becomes uint3.
      return m_.Numeric(Base::Uint, base->rows, base->cols, base->kind);
    }
    if (more) Next();
  }
  const Token& t = Peek();
  // The token after the name decides: "{" or ":" starts a definition, which the next branch reads,
  // while anything else makes this a use of a struct that must be known already.
  if (t.IsIdent("struct") && Peek(1).kind == Tok::Identifier && !Peek(2).Is("{") && !Peek(2).Is(":") &&
      structs_.count(Peek(1).text)) {
    // struct S v: the struct declared before.
    Next();
    return m_.StructType(structs_.at(Next().text));
  }
  if (t.IsIdent("struct")) {
    // An inline struct definition as a type: struct S { ... } v;
    size_t before = m_.structs.size();
    ParseStruct(false);
    // ParseStruct has no return value; it appends to m_.structs only when it got as far as reading
    // a body, so growth of the list shows success. Structs nested in the body are appended before
    // the outer one, so back() is the outer one.
    if (m_.structs.size() > before) return m_.StructType(m_.structs.back());
    return m_.ErrorType();
  }
  if (t.IsIdent("vector") && Peek(1).Is("<")) {
    Next();
    Next();
    const Type* e = ParseType(rowMajor, storage);
    int n = 4;
    if (Expect(",") && Peek().kind == Tok::IntNumber) n = std::atoi(Next().text.c_str());
    else SyntaxError(Peek(), "a component count");
    Expect(">");
    if (!e || e->kind != Type::Scalar || n < 1 || n > 4) {
      Error(t.loc, 3052, "vector element type must be a scalar and its size 1 to 4");
      return m_.ErrorType();
    }
    return m_.Vector(e->base, n);
  }
  if (t.IsIdent("matrix") && Peek(1).Is("<")) {
    Next();
    Next();
    // The modifiers of the element type go into locals, so a majority or storage word read before
    // "matrix" is not overwritten.
    int rm;
    uint32_t st;
    const Type* e = ParseType(&rm, &st);
    int r = 4, c = 4;
    if (Expect(",") && Peek().kind == Tok::IntNumber) r = std::atoi(Next().text.c_str());
    if (Expect(",") && Peek().kind == Tok::IntNumber) c = std::atoi(Next().text.c_str());
    Expect(">");
    if (!e || e->kind != Type::Scalar || r < 1 || r > 4 || c < 1 || c > 4) {
      Error(t.loc, 3053, "matrix element type must be a scalar and its dimensions 1 to 4");
      return m_.ErrorType();
    }
    return m_.Matrix(e->base, r, c);
  }
  if (t.kind == Tok::Identifier) {
    const Type* type = BuiltinType(t.text);
    if (type) {
      auto td = typedefMajor_.find(t.text);
      // Leaves the typedef's stored majority for ParseType, which cannot see the name any more
      // once it has been consumed.
      if (td != typedefMajor_.end()) typedefMajorOfLastType_ = td->second;
      Next();
      // Texture2D<float4>: the element type of later models' textures is
      // left out.
      if (type->IsTexture() && Peek().Is("<")) {
        int depth = 0;
        while (Peek().kind != Tok::End) {
          if (Peek().Is("<")) ++depth;
          if (Peek().Is(">") && --depth == 0) {
            Next();
            break;
          }
          if (Peek().Is(">>")) {
            // The token >> closes two levels at once. In Texture2D<vector<float, 4>> the two "<"
            // bring depth to 2, and >> brings it to 0, which ends the skip.
            depth -= 2;
            Next();
            if (depth <= 0) break;
            continue;
          }
          Next();
        }
      }
      return type;
    }
  }
  // Nothing has been consumed as a type at this point, so a caller that asked for quiet can go
  // back and read the tokens as something else.
  if (!quietIfNotType) {
    if (t.kind == Tok::Identifier) Error(t.loc, 3000, "unrecognized type '" + t.text + "'");
    else SyntaxError(t, "a type");
  }
  return nullptr;
}

namespace {

// Constant variables (static const, const locals) seen from a constant
// expression of the parser: their initial values.
class ConstVariables : public ConstantSource {
 public:
  explicit ConstVariables(Module& m) : m_(m) {}
  bool GlobalValue(const Variable* v, std::vector<float>* out) override {
    // Only a const variable with an initial value has a value here. The depth limit bounds the
    // recursion through initial values that read further constants, each of which comes back to
    // this method.
    if (!v->init || !(v->storage & kConst) || depth_ > 16) return false;
    ++depth_;
    bool ok = EvaluateConstant(m_, v->init, this, out, nullptr);
    --depth_;
    // A result of the wrong length is refused; for a float3 exactly three values must come back.
    return ok && static_cast<int>(out->size()) == ScalarCount(v->type);
  }

 private:
  Module& m_;
  int depth_ = 0;
};

}  // namespace

// Evaluates a one-component expression while parsing and returns false when it is not constant.
// Despite the name the result is a double and is not rounded, so callers cut or range-check it
// themselves. Nothing is reported here, so the caller chooses the message.
bool Parser::ConstantInt(Expr* e, double* out) {
  if (!e || !e->type || !e->type->IsNumeric() || e->type->Components() != 1) return false;
  // A literal is returned as the double it holds, so 16777217 stays exact. Other expressions pass
  // through float, which holds all integers exactly only up to 16777216.
  if (e->kind == ExprKind::Literal) {
    *out = e->number;
    return true;
  }
  ConstVariables vars(m_);
  std::vector<float> v;
  if (!EvaluateConstant(m_, e, &vars, &v, nullptr) || v.size() != 1) return false;
  *out = v[0];
  return true;
}

const Type* Parser::ParseArrayDims(const Type* base) {
  std::vector<int> dims;
  while (Peek().Is("[")) {
    const Token& open = Next();
    if (Accept("]")) {
      // Zero marks an unsized dimension; the users of the type must resolve or refuse it.
      dims.push_back(0);  // sized by the initialiser
      continue;
    }
    int n = 0;
    // ParseTernary stops before a comma or an assignment sign, so neither can be part of a
    // dimension.
    Expr* e = ParseTernary();
    double value = 0;
    if (ConstantInt(e, &value)) {
      // Written as a negated range so that a NaN, which fails every comparison, is refused as
      // well.
      if (!(value >= 1 && value <= 65536)) Error(open.loc, 3059, "array dimension must be between 1 and 65536");
      else n = static_cast<int>(value);
    } else if (e && e->type && e->type->kind != Type::Error) {
      Error(open.loc, 3058, "array dimensions must be literal scalar expressions");
    }
    Expect("]");
    // A dimension that was refused counts as 1, so that the type stays usable and is not mistaken
    // for the unsized 0.
    dims.push_back(n > 0 ? n : 1);
  }
  const Type* t = base;
  // Wraps from the last dimension to the first. For float a[2][3] this makes an array of 3 floats
  // and then an array of 2 of those, so a[1] is a row of three.
  for (size_t i = dims.size(); i-- > 0;) t = m_.Array(t, dims[i]);
  return t;
}

// --- top level ----------------------------------------------------------------

void Parser::Run() {
  // This outermost scope holds the globals and stays open for the whole run. Functions and blocks
  // push their own scopes on top of it.
  PushScope();
  while (Peek().kind != Tok::End) {
    size_t before = pos_;
    ParseTopLevel();
    if (pos_ == before) Next();  // always make progress
  }
  PopScope();
}

// Reads one item and returns; Run and the constant-buffer loop below call it repeatedly. The order
// of the tests matters: special words are tried before the general path, which would take any
// unknown name for a type and report it.
void Parser::ParseTopLevel() {
  const Token& t = Peek();
  if (t.Is(";")) {
    Next();
    return;
  }
  if (t.Is("[")) {
    // Attributes before a declaration ([numthreads(...)], unknown ones):
    // they change nothing on these targets. Each is one name with optional
    // arguments, and a name comes once.
    std::set<std::string> names;
    while (Peek().Is("[")) {
      const Token& open = Next();
      if (Peek().kind != Tok::Identifier) {
        SyntaxError(Peek(), "an attribute name");
        SkipTo("]");
        Accept("]");
        return;
      }
      const Token& name = Next();
      // The declaration itself is read by the next call, so the flag carries the news across. A
      // function clears it, while a variable reports an error first and then clears it.
      attributesPending_ = true;
      if (!names.insert(name.text).second) Error(name.loc, 3049, "attribute '" + name.text + "' is already present");
      if (Accept("(")) {
        // Arguments: expressions (checked, then dropped).
        do ParseAssignment();
        while (Accept(","));
        if (!Expect(")")) {
          SkipTo("]");
          Accept("]");
          return;
        }
      }
      if (!Accept("]")) {
        SyntaxError(Peek(), "']'");
        (void)open;
        SkipTo("]");
        Accept("]");
        return;
      }
    }
    return;
  }
  if (t.Is("#pragma_pack_matrix")) {
    // From here on, declarations without a majority of their own take it.
    Next();
    pragmaMajor_ = Next().text == "row_major" ? 1 : 0;
    return;
  }
  // Only this word is consumed; the next call then sees the buffer itself. A typedef named single
  // keeps its meaning as a type.
  if (t.IsIdent("single") && !typedefs_.count("single") && (Peek(1).IsIdent("cbuffer") || Peek(1).IsIdent("tbuffer"))) {
    Next();  // a modifier of later effect models
    return;
  }
  if ((t.IsIdent("cbuffer") || t.IsIdent("tbuffer")) && Peek(1).kind == Tok::Identifier) {
    // A constant buffer of later models: its members are globals.
    Next();
    Next();
    if (Accept(":")) {
      while (!Peek().Is("{") && Peek().kind != Tok::End) Next();
    }
    if (!Expect("{")) {
      SkipStatement();
      return;
    }
    while (!Peek().Is("}") && Peek().kind != Tok::End) {
      size_t before = pos_;
      // The members are read like any other top-level declaration, so they end up in the global
      // scope under their own names, and nothing records which buffer they came from.
      ParseTopLevel();
      if (pos_ == before) Next();
    }
    Expect("}");
    Accept(";");
    return;
  }
  // A typedef or struct may carry one of these names, for instance technique9, which
  // IsReservedName does not refuse. The name is then a type and the line is read as a declaration.
  if (t.kind == Tok::Identifier && IsTechniqueKeyword(t.text) && !BuiltinType(t.text)) {
    // technique11 belongs to fx_5_0: an fx_2_0 effect refuses it (plain
    // shaders skip every kind of technique).
    if (m_.effect && t.text == "technique11") Error(t.loc, 3000, "syntax error: unexpected 'technique11'");
    ParseTechnique();
    return;
  }
  if (t.IsIdent("fxgroup") && Peek(1).kind == Tok::Identifier) {
    // fxgroup name { technique10 ... }: a group of later effect models, of
    // one or more versioned techniques.
    const Token& kw = Next();
    Next();
    if (m_.effect) Error(kw.loc, 3000, "syntax error: unexpected 'fxgroup'");
    if (!Expect("{")) {
      SkipStatement();
      return;
    }
    int techniques = 0;
    for (; Peek().IsIdent("technique10") || Peek().IsIdent("technique11"); ++techniques) ParseTechnique();
    if (techniques == 0) Error(kw.loc, 3000, "a group needs at least one technique10 or technique11");
    Expect("}");
    return;
  }
  if (t.IsIdent("typedef")) {
    ParseTypedef();
    return;
  }
  // Only a definition is taken here. A line such as struct S v; has another token in third place
  // and goes through ParseType below like any declaration.
  if (t.IsIdent("struct") && Peek(1).kind == Tok::Identifier && (Peek(2).Is("{") || Peek(2).Is(":"))) {
    const size_t structs = m_.structs.size();
    ParseStruct(true);
    // A struct that failed to parse is skipped with its statement.
    if (m_.structs.size() > structs && Peek().kind == Tok::Identifier) {
      // struct S { ... } instance;
      const Type* type = m_.StructType(m_.structs.back());
      const Token& name = Next();
      std::vector<Variable*> vars;
      // Nothing can stand before struct on this path, so there is no majority (-1) and there are
      // no storage flags (0).
      ParseDeclarationAfterType(type, -1, 0, name, true, &vars);
      return;
    }
    Expect(";");
    return;
  }
  int rowMajor;
  uint32_t storage;
  const Type* type = ParseType(&rowMajor, &storage);
  if (!type) {
    SkipStatement();
    return;
  }
  const Token& name = Peek();
  if (name.kind != Tok::Identifier) {
    SyntaxError(name, "an identifier");
    SkipStatement();
    return;
  }
  Next();
  // The parenthesis after the name is what tells a function from a variable. Until here both are
  // read in the same way: modifiers, type, name.
  if (Peek().Is("(")) {
    attributesPending_ = false;
    if (storage & (kUniform | kIn | kOut | kExtern | kShared))
      Error(name.loc, 3047, "'" + name.text + "': functions cannot be uniform, extern, shared, in or out");
    ParseFunction(type, name);
    if (!m_.functions.empty() && m_.functions.back()->name == name.text) m_.functions.back()->returnRowMajor = rowMajor;
    return;
  }
  if (attributesPending_) {
    Error(name.loc, 3084, "attributes are allowed only on functions");
    attributesPending_ = false;
  }
  std::vector<Variable*> vars;
  ParseDeclarationAfterType(type, rowMajor, storage, name, true, &vars);
}

// Reads a struct from its keyword to the closing brace; the ";" or the instance names after it are
// left to the caller. The name is entered in structs_ only at the end, so a member cannot have the
// struct being defined as its type. An unnamed struct can be reached only through m_.structs.
void Parser::ParseStruct(bool topLevel) {
  const Token& kw = Next();  // struct
  auto* def = m_.New<StructDef>();
  def->loc = kw.loc;
  if (Peek().kind == Tok::Identifier) def->name = Next().text;
  size_t inherited = 0;  // a member may hide one of these
  if (Accept(":")) {
    // struct B : A { ... }: the fields of A come first.
    const Token& baseName = Peek();
    auto base = structs_.find(baseName.text);
    if (baseName.kind == Tok::Identifier && base != structs_.end()) {
      Next();
      // The base's fields are copied, and `inherited` marks where the struct's own begin. The
      // duplicate check starts at that index, so a member may repeat a name from the base but not
      // one from its own body.
      def->fields = base->second->fields;
      inherited = def->fields.size();
    } else {
      Error(baseName.loc, 3000, "unrecognized base struct '" + baseName.text + "'");
      if (baseName.kind == Tok::Identifier) Next();
    }
  }
  if (!Expect("{")) {
    SkipStatement();
    return;
  }
  while (!Peek().Is("}") && Peek().kind != Tok::End) {
    int rowMajor;
    uint32_t storage;
    const Type* type = ParseType(&rowMajor, &storage);
    if (!type) {
      SkipStatement();
      continue;
    }
    // The members in one line share the type and its majority, while array dimensions and
    // semantics belong to each name: in float a, b[2] : X; only b is an array and only b has the
    // semantic.
    do {
      const Token& name = Peek();
      if (name.kind != Tok::Identifier) {
        SyntaxError(name, "a member name");
        SkipStatement();
        break;
      }
      Next();
      StructField f;
      f.name = name.text;
      f.loc = name.loc;
      f.rowMajor = rowMajor;
      f.type = ParseArrayDims(type);
      if (f.type->kind == Type::Array && f.type->arraySize == 0)
        Error(f.loc, 3074, "'" + f.name + "': implicit array missing initial value");
      while (Accept(":")) {  // of several semantics the last counts
        if (Peek().kind == Tok::Identifier) f.semantic = Next().text;
        else SyntaxError(Peek(), "a semantic");
      }
      for (size_t i = inherited; i < def->fields.size(); ++i)
        if (def->fields[i].name == f.name) Error(f.loc, 3003, "redefinition of '" + f.name + "'");
      // Of the object types, only samplers and textures may be members; strings, shaders and state
      // objects are refused.
      if (f.type->kind == Type::Object && !f.type->IsSampler() && !f.type->IsTexture())
        Error(f.loc, 3086, "'" + TypeName(f.type) + "' cannot be a struct member");
      def->fields.push_back(f);
    } while (Accept(","));
    Expect(";");
  }
  Expect("}");
  if (def->fields.empty()) Error(def->loc, 3079, "a struct must have at least one member");
  if (!def->name.empty()) {
    if (structs_.count(def->name) || BuiltinType(def->name)) Error(def->loc, 3003, "redefinition of '" + def->name + "'");
    // A repeated name has been reported by now, but the newer definition still takes its place for
    // the uses that follow.
    structs_[def->name] = def;
  }
  m_.structs.push_back(def);
  (void)topLevel;
}

void Parser::ParseTypedef() {
  // The tables filled here have no scopes, so a typedef written inside a function stays known
  // after that function ends.
  Next();
  int rowMajor;
  uint32_t storage;
  const Type* type = ParseType(&rowMajor, &storage);
  if (!type) {
    SkipStatement();
    return;
  }
  do {
    const Token& name = Peek();
    if (name.kind != Tok::Identifier) {
      SyntaxError(name, "a type name");
      SkipStatement();
      return;
    }
    Next();
    // Dimensions belong to each name, so typedef float A, B[2]; makes A a scalar and B an array.
    const Type* t = ParseArrayDims(type);
    if (IsReservedName(name.text)) Error(name.loc, 3000, "syntax error: unexpected '" + name.text + "'");
    // The same typedef name may be given again, and the later one replaces the earlier. Names of
    // built-in types and structs are refused, apart from the case variants of texture and string.
    if (BuiltinType(name.text) && typedefs_.find(name.text) == typedefs_.end() && !IsCaseVariantName(name.text))
      Error(name.loc, 3003, "redefinition of '" + name.text + "'");
    typedefs_[name.text] = t;
    // A matrix typedef without a majority takes the one in force where it
    // is used; any other type is settled here.
    typedefMajor_[name.text] = rowMajor >= 0 || t->kind == Type::Matrix ? rowMajor : kTypedefFixed;
  } while (Accept(","));
  Expect(";");
}

// Reads <type name = value; ...> and returns an empty list when there is no "<". An entry whose
// type or name cannot be read is skipped to its ";" and left out of the list.
std::vector<Annotation*> Parser::ParseAnnotations() {
  std::vector<Annotation*> list;
  if (!Accept("<")) return list;
  while (!Peek().Is(">") && Peek().kind != Tok::End) {
    int rowMajor;
    uint32_t storage;
    const Type* type = ParseType(&rowMajor, &storage);
    if (!type) {
      SkipTo(";");
      continue;
    }
    auto* a = m_.New<Annotation>();
    a->type = ParseArrayDims(type);
    if (Peek().kind != Tok::Identifier) {
      SyntaxError(Peek(), "an annotation name");
      SkipTo(";");
      continue;
    }
    a->loc = Peek().loc;
    a->name = Next().text;
    // Dimensions may stand after the type or after the name, so they are looked for in both
    // places: float[2] a and float a[2] give the same type.
    a->type = ParseArrayDims(a->type);
    if (Expect("=")) {
      PushScope();
      a->value = ParseInitializer(a->type);
      PopScope();
    }
    Expect(";");
    list.push_back(a);
  }
  Expect(">");
  return list;
}

// Takes any number of ":" clauses in any order. A register clause writes to v, a plain word goes
// to semantic, and of several words the last one counts.
void Parser::ParseSemanticAndRegister(Variable* v, std::string* semantic) {
  while (Accept(":")) {
    const Token& t = Peek();
    if (t.IsIdent("register")) {
      Next();
      Expect("(");
      // register(vs_2_0, c5), register(vs, c5) or register(c5)
      std::string profile;
      // A comma after the first word means that this word is a profile and the register comes
      // next. In register(c5) the word is followed by ")", so it is the register itself.
      if (Peek().kind == Tok::Identifier && Peek(1).Is(",")) {
        profile = Next().text;
        Next();
      }
      // A register is a letter and a number (c5; "c" alone is c0; letters
      // after the number are ignored), with an offset in brackets that may
      // be any constant expression (c0[1 + 2], c[4]).
      const Token& r = Peek();
      const bool named = r.kind == Tok::Identifier && std::isalpha(static_cast<unsigned char>(r.text[0])) &&
                         (r.text.size() == 1 || std::isdigit(static_cast<unsigned char>(r.text[1])));
      if (named) {
        char kind = static_cast<char>(std::tolower(r.text[0]));
        int index = std::atoi(r.text.c_str() + 1);
        Next();
        if (Accept("[")) {
          double offset = 0;
          Expr* e = ParseExpression();
          // The offset is cut towards zero before it is added, so c4[1.9] is register 4 + 1 = 5.
          if (ConstantInt(e, &offset)) index += static_cast<int>(std::trunc(offset));
          else Error(r.loc, 3530, "the register offset must be a constant expression");
          Expect("]");
        }
        if (v && v->type && v->type->IsSampler() && kind != 's' && kind != 't')
          Error(r.loc, 3530, "sampler requires an 's' or 't' register");
        // A register without a profile goes into the variable itself, where a later one replaces
        // it. Those with a profile are collected in a list, so one variable can have a different
        // register for each profile.
        if (v && profile.empty()) {
          v->registerKind = kind;
          v->registerIndex = index;
        } else if (v) {
          v->profileRegisters.push_back({profile, kind, index});
        }
      } else {
        Error(r.loc, 3530, "invalid register specification, expected c#, s#, b# or i#");
        if (r.kind == Tok::Identifier) Next();
      }
      Expect(")");
      continue;
    }
    if (t.kind == Tok::Identifier) {
      *semantic = Next().text;
      continue;
    }
    SyntaxError(t, "a semantic or register");
    return;
  }
}

namespace {

// Whether an expression reads a variable other than a static constant (a
// global's initial value may not).
bool ReadsVariable(const Expr* e) {
  if (!e) return false;
  if (e->kind == ExprKind::VarRef)
    return !(e->var->global && (e->var->storage & kStatic) && (e->var->storage & kConst));
  // Stops here even if an argument of the compile names a variable, so a shader variable may be
  // initialised with a compile that passes globals.
  if (e->kind == ExprKind::Compile) return false;  // its arguments are the entry's
  for (const Expr* a : e->args)
    if (ReadsVariable(a)) return true;
  return false;
}

// Looks through arrays and nested structs, so an array of structs that hold a sampler counts as
// well.
bool HoldsObject(const Type* t) {
  if (t->kind == Type::Object) return true;
  if (t->kind == Type::Array) return HoldsObject(t->element);
  if (t->kind == Type::Struct)
    for (const StructField& f : t->structDef->fields)
      if (HoldsObject(f.type)) return true;
  return false;
}

}  // namespace

// Reads what follows a type and its first name, up to and including the ";". Each variable in the
// comma list shares type, majority and storage, and adds its own dimensions, semantic, register,
// annotations and initial value. A variable is declared only after its initial value is parsed, so
// in float x = x; the right side means an x from before.
void Parser::ParseDeclarationAfterType(const Type* type, int rowMajor, uint32_t storage, const Token& first,
                                       bool global, std::vector<Variable*>* out) {
  const Token* name = &first;
  while (true) {
    auto* v = m_.New<Variable>();
    v->name = name->text;
    v->loc = name->loc;
    v->storage = storage;
    v->rowMajor = rowMajor;
    v->global = global;
    v->type = ParseArrayDims(type);
    if (v->type->kind == Type::Void) Error(v->loc, 3038, "'" + v->name + "': variables cannot be void");
    if (IsReservedName(v->name)) Error(v->loc, 3000, "syntax error: unexpected '" + v->name + "'");
    else if (const Type* named = global && !typedefs_.count(v->name) ? BuiltinType(v->name) : nullptr;
             named && named->IsNumeric())
      Error(v->loc, 3000, "syntax error: unexpected type name '" + v->name + "'");  // float4 float;
    ParseSemanticAndRegister(v, &v->semantic);
    v->annotations = ParseAnnotations();
    // Must come before the test for "=": a state block follows the name directly, whereas an
    // ordinary brace list comes after the sign.
    if (Peek().Is("{")) {
      // float f { State = value; }: a state block (or a list of them, one a
      // component); the declaration ends with it.
      ParseDeclarationStateBlocks(v);
    } else if (Accept("=")) {
      if (v->type->kind == Type::Array && v->type->arraySize == 0) {
        // float a[] = {...}: the size from the number of values.
        Expr* init = ParseInitializer(nullptr);
        // The unsized array is settled by counting scalars. For float2 a[] = {1, 2, 3, 4} there
        // are 2 in each element and 4 in the list, so the size is 2; with 5 values the division
        // leaves a rest and is reported. The list was parsed without a type because the final one
        // is not known until now.
        int per = ScalarCount(v->type->element);
        int have = InitScalarCount(init);
        if (per > 0 && have > 0 && have % per == 0) v->type = m_.Array(v->type->element, have / per);
        else Error(v->loc, 3045, "'" + v->name + "': the initializer does not fill whole elements of the array");
        v->init = Convert(init, v->type, "initializer");
      } else {
        v->init = ParseInitializer(v->type);
      }
    }
    if (v->init && v->type->kind == Type::Object &&
        (v->type->base == Base::PixelShader || v->type->base == Base::VertexShader) &&
        v->init->kind == ExprKind::VarRef)
      Error(v->init->loc, 3039, "initializer must be a literal expression");  // ps2 = ps1
    if (v->type->kind == Type::Array && v->type->arraySize == 0) {
      Error(v->loc, 3074, "'" + v->name + "': implicit array missing initial value");
      // Size 1 stands in for the missing size after the error, so that later steps do not meet an
      // array of size 0.
      v->type = m_.Array(v->type->element, 1);
    }
    // The initialiser carries only a marker, because ParseInitializer left the states in
    // pendingSamplerStates_. They must be moved out here, before another sampler_state overwrites
    // them.
    if (v->init && v->init->op == "__sampler_state") v->samplerStates = std::move(pendingSamplerStates_);
    if (storage & (kIn | kOut))
      Error(v->loc, 3047, "'" + v->name + "': only parameters can be in or out");
    // Static globals are exempt. Any other global may read only static const globals in its
    // initial value, which is what ReadsVariable tests.
    if (global && !(storage & kStatic) && v->init && ReadsVariable(v->init))
      Error(v->init->loc, 3039, "'" + v->name + "': the initial value must be a literal expression");
    if (global && (storage & kStatic) && v->type->kind == Type::Struct && HoldsObject(v->type))
      Error(v->loc, 3047, "'" + v->name + "': a static struct cannot hold objects");
    if (global) {
      if ((storage & kStatic) && (storage & (kUniform | kExtern | kShared)))
        Error(v->loc, 3007, "'" + v->name + "': static variables cannot be uniform, extern or shared");
      // Ids follow the order of declaration, and only globals get one.
      v->id = nextGlobalId_++;
      m_.globals.push_back(v);
    } else if (storage & (kUniform | kExtern | kShared)) {
      Error(v->loc, 3047, "'" + v->name + "': local variables cannot be declared uniform, extern or shared");
    }
    if ((storage & kConst) && !v->init && !global)
      Error(v->loc, 3012, "'" + v->name + "': missing initial value for a const variable");
    Declare(v);
    out->push_back(v);
    if (!Accept(",")) break;
    if (Peek().kind != Tok::Identifier) {
      SyntaxError(Peek(), "a variable name");
      SkipStatement();
      return;
    }
    // Points to the next name in the list; the token stays in the token list, so the pointer is
    // good for the next round.
    name = &Next();
  }
  if (!Expect(";")) SkipStatement();
}

// Expects the "(" as the current token. Reads a prototype or a definition and joins a definition
// to an earlier prototype with the same parameters, so that functions_ and m_.functions hold one
// Function for both.
void Parser::ParseFunction(const Type* returnType, const Token& name) {
  auto* f = m_.New<Function>();
  f->name = name.text;
  f->loc = name.loc;
  f->returnType = returnType;
  Next();  // (
  // This scope holds the parameters. ParseBlock opens another for the body, so a local variable
  // with a parameter's name hides it and is no redefinition.
  PushScope();
  // f(void) means no parameters. The lookahead for ")" keeps this apart from a parameter wrongly
  // given type void.
  if (!(Peek().IsIdent("void") && Peek(1).Is(")"))) {
    while (!Peek().Is(")") && Peek().kind != Tok::End) {
      int rowMajor;
      uint32_t storage;
      const Type* type = ParseType(&rowMajor, &storage);
      if (!type) {
        SkipTo(")");
        break;
      }
      auto* p = m_.New<Variable>();
      p->param = true;
      p->storage = storage;
      p->rowMajor = rowMajor;
      // A parameter with neither in nor out is an input, so from here on each parameter has at
      // least one of the two bits.
      if (!(storage & (kIn | kOut))) p->storage |= kIn;
      if (Peek().kind == Tok::Identifier) {
        p->loc = Peek().loc;
        p->name = Next().text;
      } else {
        SyntaxError(Peek(), "a parameter name");
      }
      p->type = ParseArrayDims(type);
      ParseSemanticAndRegister(p, &p->semantic);
      // ParseTernary stops at the comma, which separates the parameters. A brace list is converted
      // to the parameter's type at once, while a plain expression is stored as parsed.
      if (Accept("=")) p->init = Peek().Is("{") ? ParseInitializer(p->type) : ParseTernary();  // default value
      if ((p->storage & kOut) && (p->storage & kUniform))
        Error(p->loc, 3047, "'" + p->name + "': output parameters cannot be uniform");
      if ((p->storage & kOut) && p->init)
        Error(p->loc, 3044, "'" + p->name + "': output parameters cannot have default values");
      else if (!p->init && !f->params.empty() && f->params.back()->init)
        Error(p->loc, 3044, "'" + p->name + "': missing default value (parameters after one with a default need one)");
      f->params.push_back(p);
      // A parameter whose name was missing has been reported already; declaring it would put an
      // empty name in the scope.
      if (!p->name.empty()) Declare(p);
      if (!Accept(",")) break;
    }
  } else {
    Next();
  }
  Expect(")");
  while (Accept(":")) {  // of several semantics the last counts
    if (Peek().kind == Tok::Identifier) f->returnSemantic = Next().text;
    else SyntaxError(Peek(), "a semantic");
  }
  // Keep the prototype visible inside its own body (recursion is then
  // reported when it is inlined).
  auto& list = functions_[f->name];
  Function* prototype = nullptr;
  for (Function* g : list) {
    if (g->params.size() != f->params.size()) continue;
    bool same = true;
    // Types are compared by pointer, so this relies on the module handing out the same object for
    // equal types. Names and default values play no part: f(float a) and f(float b) are the same
    // function.
    for (size_t i = 0; i < g->params.size(); ++i) same = same && g->params[i]->type == f->params[i]->type;
    if (same) prototype = g;
  }
  if (Peek().Is(";")) {
    Next();
    // A repeated prototype adds nothing, and the Function made for it is dropped.
    if (!prototype) {
      list.push_back(f);
      m_.functions.push_back(f);
    }
    PopScope();
    return;
  }
  if (prototype && prototype->body) {
    Error(f->loc, 3003, "redefinition of function '" + f->name + "'");
  }
  Function* target = prototype ? prototype : f;
  if (!prototype) {
    list.push_back(f);
    m_.functions.push_back(f);
  } else {
    // The body refers to the parameter variables declared just now, not to those of the prototype,
    // so the definition's list must replace the old one. The Function object stays the same, so
    // the entries already in the lists now lead to the body.
    prototype->params = f->params;
    prototype->returnSemantic = f->returnSemantic;
    prototype->loc = f->loc;
  }
  // Return statements take the expected type from currentFunction_, so it must be set while the
  // body is parsed.
  Function* saved = currentFunction_;
  currentFunction_ = target;
  target->body = ParseBlock();
  currentFunction_ = saved;
  PopScope();
}

// Counts the scalars an initialiser supplies, without converting it. An untyped brace list is the
// sum of its items: {float2(1, 2), 3} counts 2 + 1 = 3.
int Parser::InitScalarCount(const Expr* e) {
  if (!e) return 0;
  if (e->kind == ExprKind::InitList && !e->type) {
    int n = 0;
    for (const Expr* a : e->args) n += InitScalarCount(a);
    return n;
  }
  return e->type ? ScalarCount(e->type) : 0;
}

// With a type the result is converted to it; with null it stays as written. Nested lists are read
// with null, so only the outermost list is converted, once and as a whole, and a nested {{1, 2},
// {3, 4}} can be matched against the full type. A comma before "}" is allowed.
Expr* Parser::ParseInitializer(const Type* type) {
  if (Peek().Is("{")) {
    const Token& open = Next();
    Expr* list = NewExpr(ExprKind::InitList, open.loc, nullptr);
    while (!Peek().Is("}") && Peek().kind != Tok::End) {
      list->args.push_back(ParseInitializer(nullptr));
      if (!Accept(",")) break;
    }
    Expect("}");
    if (type) return Convert(list, type, "initializer");
    return list;
  }
  if (Peek().IsIdent("sampler_state")) {
    const Token& kw = Next();
    Expr* e = NewExpr(ExprKind::InitList, kw.loc, type);
    e->op = "__sampler_state";
    // The states do not fit in the expression, so they wait in this single slot until
    // ParseDeclarationAfterType sees the marker and moves them to the variable.
    pendingSamplerStates_ = ParseStateBlock();
    if (type && !type->IsSampler()) Error(kw.loc, 3017, "sampler_state initialises only samplers");
    return e;
  }
  if (Peek().IsIdent("compile") || ((Peek().IsIdent("asm") || Peek().IsIdent("ASM")) && Peek(1).Is("{")) ||
      ((Peek().IsIdent("CompileShader") || Peek().IsIdent("ConstructGSWithSO")) && Peek(1).Is("(")))
    return ParseStateValue(false);
  Expr* e = ParseAssignment();
  if (type && e) return Convert(e, type, "initializer");
  return e;
}

// --- effects ----------------------------------------------------------------

void Parser::ParseTechnique() {
  const Token& kw = Next();
  auto* t = m_.New<Technique>();
  t->loc = kw.loc;
  if (Peek().kind == Tok::Identifier) t->name = Next().text;
  t->annotations = ParseAnnotations();
  if (!Expect("{")) {
    SkipStatement();
    return;
  }
  // Anything other than a pass is reported and skipped as one statement, so the passes after it
  // are still read.
  while (!Peek().Is("}") && Peek().kind != Tok::End) {
    if (Peek().IsIdent("pass") || Peek().IsIdent("Pass")) {
      Pass* p = ParsePass();
      if (p) t->passes.push_back(p);
    } else {
      SyntaxError(Peek(), "'pass'");
      SkipStatement();
    }
  }
  Expect("}");
  // Runs before the technique is added, so it is not compared with itself. Unnamed techniques
  // never clash, and a repeated one is reported but still added.
  for (Technique* other : m_.techniques)
    if (!t->name.empty() && other->name == t->name) Error(t->loc, 3003, "redefinition of technique '" + t->name + "'");
  m_.techniques.push_back(t);
}

Pass* Parser::ParsePass() {
  const Token& kw = Next();
  auto* p = m_.New<Pass>();
  p->loc = kw.loc;
  if (Peek().kind == Tok::Identifier) p->name = Next().text;
  p->annotations = ParseAnnotations();
  p->states = ParseStateBlock();
  return p;
}

namespace {

// Components of a variable for its state blocks: objects count one each.
int StateBlockComponents(const Type* t) {
  switch (t->kind) {
    // The count multiplies through arrays and adds up over structs: one with a float2 and a
    // sampler[2] gives 2 + 2 * 1 = 4.
    case Type::Array: return t->arraySize * StateBlockComponents(t->element);
    case Type::Struct: {
      int n = 0;
      for (const StructField& f : t->structDef->fields) n += StateBlockComponents(f.type);
      return n;
    }
    case Type::Object: return 1;
    default: return t->Components();
  }
}

}  // namespace

void Parser::ParseDeclarationStateBlocks(Variable* v) {
  // One token of lookahead tells the two forms apart: a second "{" starts a list of blocks, and
  // anything else is a single block.
  if (!Peek(1).Is("{")) {
    std::vector<StateAssignment*> states = ParseStateBlock();
    // Only a sampler keeps its states; for other types the block is checked for syntax and
    // dropped.
    if (v->type->IsSampler()) v->samplerStates = std::move(states);
    return;
  }
  // { {...}, {...} }: one block for each component, no more nesting.
  const Token& open = Next();
  int blocks = 0;
  do {
    if (!Peek().Is("{")) {
      SyntaxError(Peek(), "'{'");
      SkipTo("}");
      return;
    }
    // The states themselves are not kept. Only the number of blocks matters, which has to match
    // the variable: a float4 needs four.
    ParseStateBlock();
    ++blocks;
  } while (Accept(","));
  Expect("}");
  int want = StateBlockComponents(v->type);
  if (blocks != want)
    Error(open.loc, 3541, "'" + v->name + "' needs " + std::to_string(want) + " state blocks, not " +
                              std::to_string(blocks));
}

std::vector<StateAssignment*> Parser::ParseStateBlock() {
  std::vector<StateAssignment*> states;
  if (!Expect("{")) {
    SkipStatement();
    return states;
  }
  // Each entry has the form Name = value;, Name[index] = value; or SetName(arguments);. A broken
  // one is skipped to its end and left out, so the other states of the block survive.
  while (!Peek().Is("}") && Peek().kind != Tok::End) {
    const Token& name = Peek();
    if (name.kind != Tok::Identifier) {
      SyntaxError(name, "a state name");
      SkipStatement();
      continue;
    }
    Next();
    auto* s = m_.New<StateAssignment>();
    s->name = name.text;
    s->loc = name.loc;
    if (Peek().Is("(")) {
      // SetPixelShader(value); and the other calls of later effect models,
      // with their argument counts: the state that follows "Set", from the
      // first argument.
      static const struct { const char* name; size_t least, most; } kCalls[] = {
          {"SetBlendState", 3, 3},    {"SetDepthStencilState", 2, 2}, {"SetRasterizerState", 1, 1},
          {"SetVertexShader", 1, 1},  {"SetDomainShader", 1, 1},      {"SetHullShader", 1, 1},
          {"SetGeometryShader", 1, 1}, {"SetPixelShader", 1, 1},      {"SetComputeShader", 1, 1},
          {"OMSetRenderTargets", 2, 9}};
      Next();
      size_t args = 0;
      while (!Peek().Is(")") && Peek().kind != Tok::End) {
        Expr* value = ParseStateValue(true);
        // Only the first argument becomes the state's value; the rest are parsed and counted.
        if (!s->value) s->value = value;
        ++args;
        if (!Accept(",")) break;
      }
      Expect(")");
      bool known = false;
      for (const auto& c : kCalls)
        if (s->name == c.name) {
          known = true;
          if (args < c.least || args > c.most)
            Error(name.loc, 3013, "'" + s->name + "': no matching " + std::to_string(args) + " parameter function");
        }
      if (!known) Error(name.loc, 3004, "undeclared identifier '" + s->name + "'");
      // Brings both spellings to one name: SetPixelShader(x); is stored as PixelShader with the
      // value x, just like PixelShader = x;. OMSetRenderTargets does not begin with Set and keeps
      // its full name.
      if (s->name.compare(0, 3, "Set") == 0) s->name = s->name.substr(3);
      if (!Expect(";")) SkipStatement();
      states.push_back(s);
      continue;
    }
    if (Accept("[")) {
      // Only a plain integer: no expression, no constant, no sign.
      if (Peek().kind == Tok::IntNumber && Peek(1).Is("]")) {
        // Read as a double, so that a number too large for int can be compared with the limit
        // before it is converted.
        double index = std::strtod(Next().text.c_str(), nullptr);
        if (index < 65536) s->index = static_cast<int>(index);
        else Error(name.loc, 3000, "the index of state '" + s->name + "' is too large");
      } else {
        Error(Peek().loc, 3000, "the index of state '" + s->name + "' must be an integer literal");
        SkipTo("]");
      }
      Expect("]");
    }
    if (!Expect("=")) {
      SkipStatement();
      continue;
    }
    s->value = ParseStateValue(true);
    if (!Expect(";")) SkipStatement();
    states.push_back(s);
  }
  Expect("}");
  return states;
}

namespace {

// Profiles a compile may name: vs/ps/gs/hs/ds/cs of models 1 to 5.
bool IsKnownProfileName(const std::string& p) {
  static const char* const kStages[] = {"vs_", "ps_", "gs_", "hs_", "ds_", "cs_", "tx_"};
  bool stage = false;
  for (const char* s : kStages) stage |= p.compare(0, 3, s) == 0;
  // The length is tested before any character is looked at. In vs_3_0 position 3 holds the major
  // version and position 4 the underscore; what follows is not checked, so ps_2_b passes too.
  return stage && p.size() >= 6 && p[3] >= '1' && p[3] <= '5' && p[4] == '_';
}

}  // namespace

// After "compile" (or "CompileShader(" with `kw` that name): the profile,
// the entry point and its arguments, which fill the entry's uniform
// parameters in order (those with defaults may be left out).
Expr* Parser::ParseCompile(const Token& kw, bool stateBlock) {
  // The call form has a comma between profile and entry point, while the compile form has none.
  // The closing parenthesis of the call is read by ParseStateValue.
  const bool callForm = kw.text == "CompileShader";
  Expr* e = NewExpr(ExprKind::Compile, kw.loc, nullptr);
  if (Peek().kind != Tok::Identifier) {
    SyntaxError(Peek(), "a shader profile");
    return ErrorExpr(kw.loc);
  }
  const Token& profile = Next();
  e->profile = profile.text;
  if (!IsKnownProfileName(e->profile)) Error(profile.loc, 3501, "invalid target profile '" + e->profile + "'");
  // The first letter of the profile picks the type: p for a pixel shader, v for a vertex shader,
  // and any other stage becomes a plain state object. This is done even for an unknown profile, so
  // the node always has a type.
  e->type = m_.Object(e->profile[0] == 'p' ? Base::PixelShader
                      : e->profile[0] == 'v' ? Base::VertexShader
                                             : Base::StateObject);
  if (callForm && !Expect(",")) return ErrorExpr(kw.loc);
  if (Peek().kind != Tok::Identifier) {
    SyntaxError(Peek(), "an entry point");
    return ErrorExpr(kw.loc);
  }
  const Token& fn = Next();
  e->op = fn.text;
  // From here on the node points at the entry point instead of the keyword, so later messages name
  // the place of the function.
  e->loc = fn.loc;
  bool saved = inStateBlock_;
  inStateBlock_ = stateBlock;  // state blocks allow names of no declaration
  if (Accept("(")) {
    while (!Peek().Is(")") && Peek().kind != Tok::End) {
      e->args.push_back(ParseAssignment());
      if (!Accept(",")) break;
    }
    Expect(")");
  }
  inStateBlock_ = saved;
  std::vector<Function*> entries = FindFunctions(e->op);
  if (entries.empty()) {
    Error(fn.loc, 3004, "undeclared identifier '" + e->op + "'");
    // The node is returned with its shader type and not as an error expression, so the undeclared
    // entry is reported without a type error on top of it.
    return e;
  }
  bool fits = false;
  for (const Function* f : entries) {
    // Only uniform parameters take arguments here. `required` is the position of the last one
    // without a default: for (uniform int a, uniform int b = 2, float4 p) uniforms is 2 and
    // required is 1, so one or two arguments fit. One fitting overload is enough.
    size_t uniforms = 0, required = 0;
    for (const Variable* p : f->params)
      if (p->storage & kUniform) {
        ++uniforms;
        if (!p->init) required = uniforms;
      }
    fits |= e->args.size() >= required && e->args.size() <= uniforms;
  }
  if (!fits)
    Error(fn.loc, 3013, "'" + e->op + "': no matching " + std::to_string(e->args.size()) + " parameter function");
  return e;
}

// Reads the value of a state, or a shader used as an initial value. The special forms are tried
// first, and anything else is an expression in which undeclared names are allowed. stateBlock
// matters only to compile, where it decides whether the arguments may use such names too.
Expr* Parser::ParseStateValue(bool stateBlock) {
  const Token& t = Peek();
  if ((t.IsIdent("asm") || t.IsIdent("ASM")) && Peek(1).Is("{")) {
    // asm { vs_1_1 ... }: the assembly text as written, line by line.
    Next();
    Next();
    Expr* e = NewExpr(ExprKind::Compile, t.loc, nullptr);
    e->profile = "asm";
    // The text is rebuilt from tokens, and -1 means that none has been written yet. A change of
    // line number gives one line break, and a gap within a line gives one space, so instructions
    // stay on separate lines.
    int line = -1;
    while (!Peek().Is("}") && Peek().kind != Tok::End) {
      const Token& a = Next();
      if (line >= 0 && a.loc.line != line) e->op += '\n';
      else if (line >= 0 && a.spaceBefore) e->op += ' ';
      line = a.loc.line;
      // String tokens hold their text without quotes, so these are put back.
      e->op += a.kind == Tok::String ? "\"" + a.text + "\"" : a.text;
    }
    Expect("}");
    e->op += '\n';
    // The first letter decides: text starting with ps_2_0 is a pixel shader, anything else a
    // vertex shader. An empty block holds only the line break added above, which the length test
    // excludes.
    bool pixel = e->op.size() > 1 && (e->op[0] == 'p' || e->op[0] == 'P');
    e->type = m_.Object(pixel ? Base::PixelShader : Base::VertexShader);
    return e;
  }
  if (t.IsIdent("compile")) {
    Next();
    return ParseCompile(t, stateBlock);
  }
  if (t.IsIdent("CompileShader") && Peek(1).Is("(")) {
    // CompileShader(profile, entry(arguments)): compile in a call's form.
    Next();
    Next();
    Expr* e = ParseCompile(t, stateBlock);
    Expect(")");
    return e;
  }
  if (t.IsIdent("sampler_state") && Peek(1).Is("{")) {
    // A sampler state as the value of a state: its entries are not used.
    Next();
    Expr* e = NewExpr(ExprKind::InitList, t.loc, m_.Object(Base::Sampler));
    e->op = "__sampler_state";
    // The result is dropped and pendingSamplerStates_ is left alone, so states waiting there for a
    // variable are not disturbed.
    ParseStateBlock();
    return e;
  }
  if (t.IsIdent("ConstructGSWithSO") && Peek(1).Is("(")) {
    // A geometry shader of later effect models: parsed, its arguments
    // unchecked; it takes 2 or 6 of them.
    Next();
    Next();
    std::vector<Expr*> args;
    bool saved = inStateBlock_;
    inStateBlock_ = true;  // stream-output declarations, NULL
    while (!Peek().Is(")") && Peek().kind != Tok::End) {
      args.push_back(ParseAssignment());
      if (!Accept(",")) break;
    }
    inStateBlock_ = saved;
    Expect(")");
    if (args.size() != 2 && args.size() != 6)
      Error(t.loc, 3013, "'ConstructGSWithSO': no matching " + std::to_string(args.size()) + " parameter function");
    return NewExpr(ExprKind::Literal, t.loc, m_.Object(Base::StateObject));
  }
  if (t.Is("<")) {
    // <name>: a reference to a global.
    Next();
    // ParsePrimary reads just the name. ParseExpression would take the closing ">" for a
    // comparison and go on looking for a right side.
    Expr* e = ParsePrimary();
    Expect(">");
    return e;
  }
  bool saved = inStateBlock_;
  // Lets ParsePrimary accept names such as Linear, and makes ParseExpression stop at a comma,
  // which separates arguments in the call form of a state. The old value is restored, since state
  // values can be nested.
  inStateBlock_ = true;
  Expr* e = ParseExpression();
  inStateBlock_ = saved;
  return e;
}

// --- statements ---------------------------------------------------------------

Stmt* Parser::ParseBlock() {
  auto* s = m_.New<Stmt>();
  s->kind = StmtKind::Block;
  s->loc = Peek().loc;
  // Returns an empty block and not null on failure, so callers can use the result without a test.
  if (!Expect("{")) {
    SkipStatement();
    return s;
  }
  PushScope();
  while (!Peek().Is("}") && Peek().kind != Tok::End) {
    size_t before = pos_;
    Stmt* child = ParseStatement();
    if (child) s->body.push_back(child);
    // Steps over a token that the statement parser reported but did not consume, such as a stray
    // ")"; without it the loop would never end.
    if (pos_ == before) Next();
  }
  Expect("}");
  PopScope();
  return s;
}

Expr* Parser::ParseCondition() {
  Expect("(");
  Expr* e = ParseExpression();
  Expect(")");
  return BoolCondition(e);
}

// A condition of if, for, while and do: numeric of one component (float1x1
// too); a vector is not truncated here, it is refused.
Expr* Parser::BoolCondition(Expr* e) {
  // An error expression has been reported already, so it passes through without a second message.
  if (!e || !e->type || e->type->kind == Type::Error) return e;
  if (!e->type->IsNumeric() || e->type->Components() != 1) {
    Error(e->loc, 3019, "a condition must be a scalar, not '" + TypeName(e->type) + "'");
    return e;
  }
  return Convert(e, m_.Scalar(Base::Bool), "condition");
}

// switch (selector) { case label: ... default: ... }: each label with the
// statements up to the next label; the whole body is one scope.
Stmt* Parser::ParseSwitch(Stmt* s) {
  s->kind = StmtKind::Switch;
  Expect("(");
  s->expr = ParseExpression();
  Expect(")");
  // int is assumed until a proper selector is seen, so that the labels can still be converted and
  // checked after a bad one.
  const Type* selector = m_.Scalar(Base::Int);
  if (s->expr && s->expr->type && s->expr->type->kind != Type::Error) {
    const Type* t = s->expr->type;
    if (t->kind != Type::Scalar || !typing::IsIntegerBase(t->base))
      Error(s->expr->loc, 3019, "switch expression must be an integer scalar, not '" + TypeName(t) + "'");
    else selector = t;
  }
  if (!Expect("{")) {
    SkipStatement();
    return s;
  }
  PushScope();
  // Allows break in the body even when no loop surrounds the switch.
  ++switchDepth_;
  Stmt* current = nullptr;
  bool sawDefault = false;
  while (!Peek().Is("}") && Peek().kind != Tok::End) {
    const Token& t = Peek();
    if (t.kind == Tok::Identifier && (t.text == "case" || t.text == "default")) {
      Next();
      current = m_.New<Stmt>();
      current->kind = StmtKind::Case;
      current->loc = t.loc;
      // Each label gets a Case statement whose body[0] is a block for its code; CheckSwitchRules
      // relies on this shape. For case 1: case 2: x = 0; break; the block of case 1 stays empty
      // and that of case 2 holds two statements.
      auto* block = m_.New<Stmt>();
      block->kind = StmtKind::Block;
      block->loc = t.loc;
      current->body.push_back(block);
      if (t.text == "case") {
        current->expr = ParseExpression();
        // Labels take the selector's type, so both sides of the comparison agree.
        if (current->expr) current->expr = Convert(current->expr, selector, "case label");
      } else {
        if (sawDefault) Error(t.loc, 3521, "a switch has more than one default label");
        sawDefault = true;
      }
      Expect(":");
      s->body.push_back(current);
      continue;
    }
    size_t before = pos_;
    Stmt* inner = ParseStatement();
    // Without a label there is no block to put the statement in, so it is reported and dropped.
    if (!current) Error(inner->loc, 3000, "syntax error: a statement in a switch before its first case label");
    else current->body[0]->body.push_back(inner);
    if (pos_ == before) Next();
  }
  --switchDepth_;
  Expect("}");
  PopScope();
  // Runs after the whole body is known, because the last label has a rule of its own. The loop
  // depth is that of the code around the switch, since loops inside it have closed again by now.
  CheckSwitchRules(s, loopDepth_ > 0);
  return s;
}

namespace {

// Whether control cannot run past the end of `s`: it ends in break or
// return on every path, with ifs on constant conditions decided.
bool EndsUnreachable(const Stmt* s, const std::function<bool(Expr*, double*)>& constant) {
  if (!s) return false;
  switch (s->kind) {
    case StmtKind::Break:
    case StmtKind::Return:
    case StmtKind::Continue: return true;
    case StmtKind::Block:
      // One such statement anywhere in the block is enough, because whatever follows it is never
      // reached.
      for (const Stmt* inner : s->body)
        if (EndsUnreachable(inner, constant)) return true;
      return false;
    case StmtKind::If: {
      const Stmt* thenS = s->body.empty() ? nullptr : s->body[0];
      const Stmt* elseS = s->body.size() > 1 ? s->body[1] : nullptr;
      double c = 0;
      // With a constant condition only the chosen branch counts, so if (true) break; ends a case.
      // Otherwise both branches must end, and a missing else counts as running on.
      if (constant(s->expr, &c)) return c != 0 ? EndsUnreachable(thenS, constant) : EndsUnreachable(elseS, constant);
      return EndsUnreachable(thenS, constant) && EndsUnreachable(elseS, constant);
    }
    // Loops, nested switches and discard count as running on, so a case that ends in one of them
    // still needs a break or return after it.
    default: return false;
  }
}

// The first statement of `kind` inside `s`; loops are searched only when
// `intoLoops`.
const Stmt* FindStatement(const Stmt* s, StmtKind kind, bool intoLoops) {
  if (!s) return nullptr;
  if (s->kind == kind) return s;
  bool loop = s->kind == StmtKind::For || s->kind == StmtKind::While || s->kind == StmtKind::Do;
  // A break or continue inside a nested loop belongs to that loop, so a search on behalf of an
  // outer construct has to stop here.
  if (loop && !intoLoops) return nullptr;
  for (const Stmt* inner : s->body)
    if (const Stmt* found = FindStatement(inner, kind, intoLoops)) return found;
  return nullptr;
}

}  // namespace

// The reference's rules for a switch: labels are constant expressions, the
// statements of a label end in break or return (only labels with no
// statements fall through), continue does not cross a switch, and a switch
// inside a loop (which becomes flattened code) has no return or continue.
void Parser::CheckSwitchRules(const Stmt* s, bool insideLoop) {
  if (s->body.empty()) {
    Error(s->loc, 3535, "a switch needs at least one case or default label");
    return;
  }
  auto constant = [this](Expr* e, double* out) { return ConstantInt(e, out); };
  // In case 0: case 1: x = 1; break; default: y = 1; the first label is empty and shares the next
  // one's code, the second ends in break, and the default is reported because it is last and runs
  // on.
  for (size_t i = 0; i < s->body.size(); ++i) {
    const Stmt* c = s->body[i];
    double label = 0;
    if (c->expr && c->expr->type && c->expr->type->kind != Type::Error && !ConstantInt(c->expr, &label))
      Error(c->expr->loc, 3020, "a case label must be a constant integer expression");
    const Stmt* code = c->body.empty() ? nullptr : c->body[0];
    bool last = i + 1 == s->body.size();
    if (code && code->body.empty() && !last) continue;  // labels that share the statements after them
    if (!EndsUnreachable(code, constant)) {
      Error(c->loc, 3533, last ? "the last case of a switch must end with break or return"
                               : "falling through to the next case is allowed only from an empty case");
      return;
    }
  }
  for (const Stmt* c : s->body) {
    // Nested loops are left out of this search, since a continue in one of them does not cross the
    // switch.
    if (const Stmt* cont = FindStatement(c, StmtKind::Continue, false)) {
      Error(cont->loc, 3534, "continue cannot be used inside a switch");
      return;
    }
    if (!insideLoop) continue;
    // Here nested loops are searched as well, so inside an outer loop even a continue that belongs
    // to an inner one is refused.
    for (StmtKind k : {StmtKind::Return, StmtKind::Continue})
      if (const Stmt* exit = FindStatement(c, k, true)) {
        Error(exit->loc, 3534, std::string(k == StmtKind::Return ? "return" : "continue") +
                                   " cannot be used in a switch inside a loop");
        return;
      }
  }
}

// Returns a Decl statement in every case, with an empty variable list when the parse fails or only
// a struct is defined. The closing ";" is consumed on each path that succeeds, which the for loop
// relies on.
Stmt* Parser::ParseLocalDecl() {
  auto* s = m_.New<Stmt>();
  s->kind = StmtKind::Decl;
  s->loc = Peek().loc;
  int rowMajor;
  uint32_t storage;
  const Type* type = ParseType(&rowMajor, &storage);
  if (!type) {
    SkipStatement();
    return s;
  }
  if (Peek().Is(";") && type->kind == Type::Struct) {
    Next();  // a struct definition inside a function
    return s;
  }
  if (Peek().kind != Tok::Identifier) {
    SyntaxError(Peek(), "a variable name");
    SkipStatement();
    return s;
  }
  const Token& name = Next();
  ParseDeclarationAfterType(type, rowMajor, storage, name, false, &s->decls);
  return s;
}

// Reads the attributes, then picks the statement from its first word; what fits nothing else is an
// expression statement. The result is never null, which ParseSwitch needs.
Stmt* Parser::ParseStatement() {
  const Token& t = Peek();
  auto* s = m_.New<Stmt>();
  s->loc = t.loc;
  std::vector<std::string> attributes;
  int unrollCount = -1;
  // Three tokens must match, "[", a name and then "]" or "(", before anything is consumed as an
  // attribute.
  while (Peek().Is("[") && Peek(1).kind == Tok::Identifier && (Peek(2).Is("]") || Peek(2).Is("("))) {
    Next();
    std::string a = Next().text;
    if (Accept("(")) {
      if (Peek().kind == Tok::IntNumber) unrollCount = std::atoi(Next().text.c_str());
      Expect(")");
    }
    Expect("]");
    static const char* const known[] = {"unroll", "loop", "branch", "flatten", "fastopt", "allow_uav_condition",
                                        "call", "forcecase"};
    bool ok = false;
    for (const char* k : known) ok = ok || a == k;
    if (!ok) diags_.Warning(t.loc, 3554, "unknown attribute '" + a + "' ignored");
    attributes.push_back(a);
  }
  // [unroll(n)] with [loop] or [fastopt] asks two things at once.
  bool unroll = false, noUnroll = false;
  for (const std::string& a : attributes) {
    // A bare [unroll] has no count and does not clash; only the form with a number conflicts with
    // [loop] or [fastopt].
    unroll |= a == "unroll" && unrollCount >= 0;
    noUnroll |= a == "loop" || a == "fastopt";
  }
  if (unroll && noUnroll) Error(t.loc, 3524, "can't use loop and unroll attributes together");
  const Token& k = Peek();
  s->loc = k.loc;
  s->attributes = attributes;
  s->unrollCount = unrollCount;
  if (k.Is("{")) {
    Stmt* b = ParseBlock();
    // ParseBlock makes its own statement, so the attributes are copied to it and the one prepared
    // above is not used.
    b->attributes = attributes;
    return b;
  }
  if (k.Is(";")) {
    Next();
    s->kind = StmtKind::Empty;
    return s;
  }
  if (k.kind == Tok::Identifier) {
    if (k.text == "if") {
      Next();
      s->kind = StmtKind::If;
      s->expr = ParseCondition();
      // A body without braces gets its own scope too, so the x in if (c) float x = 1; is not
      // visible after it.
      PushScope();
      s->body.push_back(ParseStatement());
      PopScope();
      if (AcceptIdent("else")) {
        PushScope();
        s->body.push_back(ParseStatement());
        PopScope();
      }
      return s;
    }
    if (k.text == "for") {
      Next();
      s->kind = StmtKind::For;
      Expect("(");
      // The variables declared in the initialiser belong to the enclosing
      // scope (and stay visible after the loop), as in the reference.
      if (!Peek().Is(";")) {
        // A type name followed by "(" is a constructor call, so for (float3(...) is read as an
        // expression and not as a declaration.
        if (AtTypeStart() && !Peek(1).Is("(")) {
          // Declare looks at this flag to mark the variable and to allow a second loop in the same
          // scope to declare it again. It is set only around the initialiser, so variables in the
          // body are ordinary ones.
          declaringLoopVariable_ = true;
          s->init = ParseLocalDecl();
          declaringLoopVariable_ = false;
        } else {
          auto* init = m_.New<Stmt>();
          init->kind = StmtKind::ExprStmt;
          init->loc = Peek().loc;
          init->expr = ParseExpression();
          Expect(";");
          s->init = init;
        }
      } else {
        Next();
      }
      // An empty condition leaves expr null, and an empty step does the same for step, so users of
      // a For statement must expect both.
      if (!Peek().Is(";")) {
        s->expr = ParseExpression();
        s->expr = BoolCondition(s->expr);
      }
      Expect(";");
      if (!Peek().Is(")")) s->step = ParseExpression();
      Expect(")");
      PushScope();
      // The depth is raised only for the body; it tells break and continue that a loop surrounds
      // them.
      ++loopDepth_;
      s->body.push_back(ParseStatement());
      --loopDepth_;
      PopScope();
      return s;
    }
    if (k.text == "while") {
      Next();
      s->kind = StmtKind::While;
      s->expr = ParseCondition();
      ++loopDepth_;
      PushScope();
      s->body.push_back(ParseStatement());
      PopScope();
      --loopDepth_;
      return s;
    }
    if (k.text == "do") {
      Next();
      s->kind = StmtKind::Do;
      ++loopDepth_;
      PushScope();
      s->body.push_back(ParseStatement());
      PopScope();
      --loopDepth_;
      if (!AcceptIdent("while")) SyntaxError(Peek(), "'while'");
      // Parsed after the body's scope is closed, so a variable declared in the body is not visible
      // in the condition.
      s->expr = ParseCondition();
      Expect(";");
      return s;
    }
    if (k.text == "break" || k.text == "continue") {
      Next();
      s->kind = k.text == "break" ? StmtKind::Break : StmtKind::Continue;
      // A break needs a loop or a switch around it, while a continue needs a loop and is refused
      // when there is only a switch.
      if (loopDepth_ == 0 && (s->kind == StmtKind::Continue || switchDepth_ == 0))
        Error(s->loc, 3518, "'" + k.text + "' must be inside a loop" + (k.text == "break" ? " or a switch" : ""));
      Expect(";");
      return s;
    }
    if (k.text == "discard") {
      Next();
      s->kind = StmtKind::Discard;
      Expect(";");
      return s;
    }
    if (k.text == "return") {
      Next();
      s->kind = StmtKind::Return;
      // Outside any function the return type counts as void, which saves the code below a null
      // test.
      const Type* rt = currentFunction_ ? currentFunction_->returnType : m_.VoidType();
      if (!Peek().Is(";")) {
        s->expr = ParseExpression();
        if (rt->kind == Type::Void) Error(s->loc, 3079, "a void function cannot return a value");
        else if (s->expr) s->expr = Convert(s->expr, rt, "return value");
      } else if (rt->kind != Type::Void) {
        Error(s->loc, 3080, "the function must return a value");
      }
      Expect(";");
      return s;
    }
    if (k.text == "switch") {
      Next();
      return ParseSwitch(s);
    }
    if (k.text == "case" || k.text == "default") {
      Error(k.loc, 3000, "syntax error: '" + k.text + "' outside a switch");
      Next();
      // The label and the statement after it are skipped together, so one misplaced label gives
      // one message.
      SkipStatement();
      return s;
    }
    bool structVariable = k.text == "struct" && Peek(1).kind == Tok::Identifier && !Peek(2).Is("{") &&
                          !Peek(2).Is(":") && structs_.count(Peek(1).text);
    if (structVariable) return ParseLocalDecl();  // struct S v;
    if (k.text == "struct") return ParseLocalDecl();  // struct S { ... } [v = ...];
    if (k.text == "typedef") {
      ParseTypedef();
      s->kind = StmtKind::Empty;
      return s;
    }
    // A type name followed by "(" or "." starts an expression: float3(1, 2, 3) is a constructor,
    // and Texture.Sample(...) uses a variable that shares its name with a type.
    if (AtTypeStart() && !Peek(1).Is("(") && !Peek(1).Is(".")) return ParseLocalDecl();
  }
  s->kind = StmtKind::ExprStmt;
  s->expr = ParseExpression();
  if (!Expect(";")) SkipStatement();
  return s;
}

}  // namespace winlin::hlsl
