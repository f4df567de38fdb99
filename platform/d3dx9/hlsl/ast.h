// The typed tree the parser builds: types, expressions, statements and the
// declarations of an effect (globals, functions, techniques and passes).
// Nodes live in the Module's arenas and point at each other plainly.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "d3dx9/hlsl/diagnostics.h"

namespace winlin::hlsl {

enum class Base {
  Void, Bool, Int, Uint, Half, Float, Double, String,
  Texture, Texture1D, Texture2D, Texture3D, TextureCube,
  Sampler, Sampler1D, Sampler2D, Sampler3D, SamplerCube,
  VertexShader, PixelShader,
  StateObject,  // later models' state and shader objects (BlendState, GeometryShader): parsed, no register
  Struct, Error
};

struct StructDef;

struct Type {
  enum Kind { Void, Scalar, Vector, Matrix, Array, Struct, Object, Error } kind = Error;
  Base base = Base::Error;
  int rows = 1, cols = 1;    // vector: rows 1, cols n; matrix: rows x cols
  const Type* element = nullptr;  // arrays
  int arraySize = 0;
  const StructDef* structDef = nullptr;

  bool IsNumeric() const { return kind == Scalar || kind == Vector || kind == Matrix; }
  bool IsSampler() const { return kind == Object && base >= Base::Sampler && base <= Base::SamplerCube; }
  bool IsTexture() const { return kind == Object && base >= Base::Texture && base <= Base::TextureCube; }
  int Components() const { return IsNumeric() ? rows * cols : 0; }
  // A scalar or a one-component vector (float1): both broadcast.
  bool IsScalarLike() const { return kind == Scalar || (kind == Vector && cols == 1); }
};

std::string TypeName(const Type* t);
// The components of a type in order, one entry each: the numeric type it
// belongs to, or the object.
void FlattenComponents(const Type* t, std::vector<const Type*>* out);
bool SameType(const Type* a, const Type* b);

struct Annotation;
struct Expr;

struct StructField {
  std::string name;
  const Type* type = nullptr;
  std::string semantic;
  SourceLoc loc;
  int rowMajor = -1;  // -1: default packing; 0 column_major; 1 row_major
};

struct StructDef {
  std::string name;
  std::vector<StructField> fields;
  SourceLoc loc;
};

enum StorageFlags : uint32_t {
  kUniform = 1, kStatic = 2, kExtern = 4, kShared = 8, kConst = 16,
  kIn = 32, kOut = 64, kVolatile = 128
};

struct StateAssignment;

// Creation order of variables: containers of variables are ordered by it,
// so that what the compiler emits never depends on where memory lies.
int NextVariableSerial();

struct Variable {
  int serial = NextVariableSerial();
  std::string name;
  const Type* type = nullptr;
  uint32_t storage = 0;
  int rowMajor = -1;  // -1: default packing
  std::string semantic;
  char registerKind = 0;  // 'c', 's', 'b', 'i' for register(xN)
  int registerIndex = -1;
  // register(vs, c5), register(ps_2_0, c1): bindings for shaders of one
  // kind ("vs", "ps") or one profile only.
  struct ProfileRegister {
    std::string profile;
    char kind = 0;
    int index = -1;
  };
  std::vector<ProfileRegister> profileRegisters;
  Expr* init = nullptr;
  std::vector<Annotation*> annotations;
  std::vector<StateAssignment*> samplerStates;  // sampler_state { ... }
  bool global = false;
  bool param = false;
  bool loopVariable = false;  // declared in the initialiser of a for
  SourceLoc loc;
  int id = 0;  // numbering of globals in declaration order
};

// The register of kind `kind` ('c', 's', ...) the variable is bound to in a
// shader of `profile`: the binding for that profile, else for its kind of
// shader, else the one without a profile; -1 when it has none.
int RegisterFor(const Variable& v, const std::string& profile, char kind);
// True when some binding of the variable has this kind.
bool HasRegister(const Variable& v, char kind);

enum class ExprKind {
  Literal, StringLit, VarRef, Unary, Binary, Assign, Ternary, Call, Intrinsic, Construct,
  Cast, Swizzle, Field, Index, Comma, InitList, Compile, Error
};

struct Function;

struct Expr {
  ExprKind kind = ExprKind::Error;
  const Type* type = nullptr;
  SourceLoc loc;
  std::string op;  // operator text, intrinsic name, string literal
  double number = 0;  // literal value (floats and ints)
  Variable* var = nullptr;
  Function* func = nullptr;
  std::vector<Expr*> args;  // operands; Call/Intrinsic/Construct arguments
  uint8_t swizzle[16] = {};  // Swizzle: component indices (matrix swizzles use row*4+col)
  int swizzleCount = 0;
  int field = -1;       // Field
  bool implicit = false;  // Cast inserted by the compiler
  bool postfix = false;   // x++ versus ++x
  std::string profile;  // Compile
  bool IsLValueCandidate() const { return kind == ExprKind::VarRef || kind == ExprKind::Swizzle ||
                                          kind == ExprKind::Field || kind == ExprKind::Index; }
};

enum class StmtKind { Block, ExprStmt, Decl, If, For, While, Do, Break, Continue, Return, Discard, Switch, Case, Empty };

struct Stmt {
  StmtKind kind = StmtKind::Empty;
  SourceLoc loc;
  // Block; For: body[0] the loop body; If: then, else; Switch: its Cases;
  // Case: body[0] the statements after the label (expr the label, null for
  // default).
  std::vector<Stmt*> body;
  std::vector<Variable*> decls;
  Expr* expr = nullptr;  // ExprStmt, condition, return value
  Stmt* init = nullptr;  // For
  Expr* step = nullptr;  // For
  std::vector<std::string> attributes;  // [unroll], [loop], [branch], [flatten]
  int unrollCount = -1;
};

struct Function {
  std::string name;
  const Type* returnType = nullptr;
  std::string returnSemantic;
  int returnRowMajor = -1;  // row_major/column_major on the return type
  std::vector<Variable*> params;
  Stmt* body = nullptr;  // null for a prototype
  SourceLoc loc;
  bool inlining = false;  // recursion guard while the function is being inlined
};

struct BySerial {
  bool operator()(const Variable* a, const Variable* b) const {
    if (!a || !b) return !a && b;  // null (an absent pseudo variable) first
    return a->serial < b->serial;
  }
};
template <typename T>
using VariableMap = std::map<const Variable*, T, BySerial>;
using VariableSet = std::set<const Variable*, BySerial>;

struct Annotation {
  std::string name;
  const Type* type = nullptr;
  Expr* value = nullptr;
  SourceLoc loc;
};

struct StateAssignment {
  std::string name;
  int index = -1;  // name[index] = ...
  Expr* value = nullptr;
  SourceLoc loc;
};

struct Pass {
  std::string name;
  std::vector<Annotation*> annotations;
  std::vector<StateAssignment*> states;
  SourceLoc loc;
};

struct Technique {
  std::string name;
  std::vector<Annotation*> annotations;
  std::vector<Pass*> passes;
  SourceLoc loc;
};

// Everything one compilation produced; owns the nodes.
struct Module {
  std::vector<Variable*> globals;
  std::vector<Function*> functions;
  std::vector<Technique*> techniques;
  std::vector<StructDef*> structs;
  bool defaultRowMajor = false;  // D3DXSHADER_PACKMATRIX_ROWMAJOR
  bool effect = false;  // parsed as an fx_2_0 effect

  template <typename T>
  T* New() {
    auto* p = new T();
    owned_.emplace_back(p, [](void* q) { delete static_cast<T*>(q); });
    return p;
  }
  const Type* Scalar(Base b) { return Numeric(b, 1, 1, Type::Scalar); }
  const Type* Vector(Base b, int n) { return n == 1 ? Scalar(b) : Numeric(b, 1, n, Type::Vector); }
  const Type* Matrix(Base b, int r, int c) { return Numeric(b, r, c, Type::Matrix); }
  const Type* Numeric(Base b, int rows, int cols, Type::Kind kind);
  const Type* Array(const Type* element, int size);
  const Type* Object(Base b);
  const Type* StructType(const StructDef* def);
  const Type* VoidType() { return Object(Base::Void); }
  const Type* ErrorType() { return Object(Base::Error); }

 private:
  std::deque<std::unique_ptr<void, void (*)(void*)>> owned_;
  std::vector<Type*> types_;
};

}  // namespace winlin::hlsl
