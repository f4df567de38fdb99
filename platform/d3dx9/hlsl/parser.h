// Parses preprocessed tokens into the typed tree. Names must be declared
// before use, so expressions get their types as they are parsed; every
// error is reported with its position and parsing goes on at the next
// statement or declaration.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "d3dx9/hlsl/ast.h"
#include "d3dx9/hlsl/lexer.h"

namespace winlin::hlsl {

// Parses a whole effect or shader source into `module`.
void ParseModule(const std::vector<Token>& tokens, Module& module, Diagnostics& diags);

// Typing rules shared by the parser and the passes.
namespace typing {
// The type that a binary arithmetic operation of a and b gives, or null if
// none (the error is then reported at loc).
const Type* CommonType(Module& m, const Type* a, const Type* b, const SourceLoc& loc, Diagnostics& diags);
// Whether a value of `from` may be used where `to` is expected, and whether
// that drops components (a truncation warning).
bool CanConvert(const Type* from, const Type* to, bool* truncates);
Base ArithmeticBase(Base a, Base b);
bool IsIntegerBase(Base b);
}  // namespace typing

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Module& module, Diagnostics& diags)
      : toks_(tokens), m_(module), diags_(diags) {}
  void Run();

 private:
  friend struct ExprParser;
  // Tokens.
  const Token& Peek(size_t ahead = 0) const;
  const Token& Next();
  bool Accept(const char* punct);
  bool AcceptIdent(const char* name);
  bool Expect(const char* punct);
  void Error(const SourceLoc& loc, int code, const std::string& text) { diags_.Error(loc, code, text); }
  void SyntaxError(const Token& t, const char* what);
  void SkipTo(const char* punct);  // error recovery: past the next `punct` at depth 0
  void SkipStatement();

  // Scopes.
  void PushScope();
  void PopScope();
  void Declare(Variable* v);
  Variable* FindVariable(const std::string& name) const;
  std::vector<Function*> FindFunctions(const std::string& name) const;

  // Types and declarations.
  bool AtTypeStart() const;
  const Type* ParseType(int* rowMajor, uint32_t* storage, bool quietIfNotType = false);
  const Type* ParseTypeInner(int* rowMajor, uint32_t* storage, bool quietIfNotType = false);
  const Type* ApplyPragma(const Type* type, int* rowMajor) const;
  const Type* ParseArrayDims(const Type* base);
  bool ConstantInt(Expr* e, double* out);
  static int InitScalarCount(const Expr* e);
  const Type* BuiltinType(const std::string& name) const;
  void ParseTopLevel();
  void ParseStruct(bool topLevel);
  void ParseTypedef();
  void ParseTechnique();
  Pass* ParsePass();
  std::vector<Annotation*> ParseAnnotations();
  void ParseDeclarationAfterType(const Type* type, int rowMajor, uint32_t storage, const Token& first, bool global,
                                 std::vector<Variable*>* out);
  void ParseFunction(const Type* returnType, const Token& name);
  void ParseSemanticAndRegister(Variable* v, std::string* semantic);
  std::vector<StateAssignment*> ParseStateBlock();
  void ParseDeclarationStateBlocks(Variable* v);
  Expr* ParseStateValue(bool stateBlock);
  Expr* ParseCompile(const Token& keyword, bool stateBlock);
  Expr* ParseInitializer(const Type* type);

  // Statements.
  Stmt* ParseStatement();
  Stmt* ParseBlock();
  Stmt* ParseLocalDecl();
  Expr* ParseCondition();
  Expr* BoolCondition(Expr* e);
  Stmt* ParseSwitch(Stmt* s);
  void CheckSwitchRules(const Stmt* s, bool insideLoop);

  // Expressions (parse_expr.cpp).
  Expr* ParseExpression();
  Expr* ParseAssignment();
  Expr* ParseTernary();
  Expr* ParseBinary(int minPrec);
  Expr* ParseUnary();
  Expr* ParsePostfix(Expr* e);
  Expr* ParseTextureMethod(Expr* texture, const Token& method);
  Expr* ParsePrimary();
  Expr* ParseCallArgs(std::vector<Expr*>* args);

  // Typed node builders (typecheck.cpp).
 public:
  Expr* NewExpr(ExprKind kind, const SourceLoc& loc, const Type* type);
  Expr* ErrorExpr(const SourceLoc& loc);
  Expr* Convert(Expr* e, const Type* to, const char* context);
  Expr* MakeUnary(const std::string& op, Expr* a, const SourceLoc& loc, bool postfix);
  Expr* MakeBinary(const std::string& op, Expr* a, Expr* b, const SourceLoc& loc);
  Expr* MakeAssign(const std::string& op, Expr* target, Expr* value, const SourceLoc& loc);
  Expr* MakeTernary(Expr* c, Expr* a, Expr* b, const SourceLoc& loc);
  Expr* MakeConstruct(const Type* type, std::vector<Expr*> args, const SourceLoc& loc);
  Expr* MakeCast(const Type* type, Expr* e, const SourceLoc& loc);
  Expr* MakeCall(const std::string& name, std::vector<Expr*> args, const SourceLoc& loc);
  Expr* MakeIntrinsic(const std::string& name, std::vector<Expr*> args, const SourceLoc& loc);
  Expr* MakeMember(Expr* e, const std::string& name, const SourceLoc& loc);
  Expr* MakeIndex(Expr* e, Expr* index, const SourceLoc& loc);
  bool CheckLValue(Expr* e, const char* what);
  Expr* IntLiteral(double v, bool isUnsigned, const SourceLoc& loc);
  Expr* IntLiteral(int v, const SourceLoc& loc) { return IntLiteral(v, false, loc); }
  Expr* FloatLiteral(double v, const SourceLoc& loc);
  Module& module() { return m_; }
  Diagnostics& diags() { return diags_; }

 private:
  const std::vector<Token>& toks_;
  size_t pos_ = 0;
  Module& m_;
  Diagnostics& diags_;
  std::vector<std::map<std::string, Variable*>> scopes_;
  std::map<std::string, std::vector<Function*>> functions_;
  std::map<std::string, const Type*> typedefs_;
  // The majority of each typedef: 0/1, -1 open (a matrix declared without
  // one), kTypedefFixed (other types: their members' majority is settled).
  static constexpr int kNotTypedef = -2, kTypedefFixed = -3;
  std::map<std::string, int> typedefMajor_;
  int typedefMajorOfLastType_ = kNotTypedef;  // of the type ParseTypeInner read last
  std::map<std::string, StructDef*> structs_;
  bool declaringLoopVariable_ = false;  // the initialiser of a for
  bool attributesPending_ = false;  // attributes read, for the declaration that follows
  int pragmaMajor_ = -1;  // #pragma pack_matrix in force (-1 none)
  Function* currentFunction_ = nullptr;
  int loopDepth_ = 0;
  int switchDepth_ = 0;  // break also leaves a switch
  bool inStateBlock_ = false;
  int nextGlobalId_ = 0;
  std::vector<StateAssignment*> pendingSamplerStates_;
};

bool IsIntrinsicName(const std::string& name);


}  // namespace winlin::hlsl
