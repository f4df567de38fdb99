/*
 * Gives the tree its shared services: variable serials, register lookup, canonical types, type
 * names and flattening. The Module methods search types_ before creating a node, so a module holds
 * one Type for each distinct shape and the pointer serves as the type's identity. That is what
 * lets SameType, and the element comparison in Array, compare addresses. A Type must therefore not
 * be changed once it has been handed out.
 */
#include "d3dx9/hlsl/ast.h"

#include <atomic>

namespace winlin::hlsl {

int NextVariableSerial() {
  // Atomic so that compilations on different threads draw distinct serials. Relaxed order is
  // enough, since no other data is published through the counter.
  static std::atomic<int> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

int RegisterFor(const Variable& v, const std::string& profile, char kind) {
  int index = v.registerKind == kind ? v.registerIndex : -1;
  size_t best = 0;
  for (const Variable::ProfileRegister& r : v.profileRegisters) {
    // A shorter profile applies only if it ends where an underscore follows: "ps" covers "ps_2_0",
    // but "ps_2_0" does not cover "ps_2_a".
    bool applies = profile == r.profile || (profile.compare(0, r.profile.size(), r.profile) == 0 &&
                                            profile.size() > r.profile.size() && profile[r.profile.size()] == '_');
    // The longest match wins, and the first among equals. With "ps" bound to 1 and "ps_2_0" to 4,
    // profile ps_2_0 gets 4 and ps_3_0 gets 1.
    if (applies && r.kind == kind && r.profile.size() > best) {
      best = r.profile.size();
      index = r.index;
    }
  }
  return index;
}

bool HasRegister(const Variable& v, char kind) {
  if (v.registerKind == kind && v.registerIndex >= 0) return true;
  // The profile is ignored here, so a true result does not promise that RegisterFor finds a
  // register for a given shader.
  for (const Variable::ProfileRegister& r : v.profileRegisters)
    if (r.kind == kind) return true;
  return false;
}

const Type* Module::Numeric(Base b, int rows, int cols, Type::Kind kind) {
  // The kind is part of the key, so a 1x1 matrix and a scalar stay different types.
  for (const Type* t : types_)
    if (t->kind == kind && t->base == b && t->rows == rows && t->cols == cols) return t;
  Type* t = New<Type>();
  t->kind = kind;
  t->base = b;
  t->rows = rows;
  t->cols = cols;
  types_.push_back(t);
  return t;
}

const Type* Module::Array(const Type* element, int size) {
  for (const Type* t : types_)
    if (t->kind == Type::Array && t->element == element && t->arraySize == size) return t;
  Type* t = New<Type>();
  t->kind = Type::Array;
  t->base = element->base;
  t->element = element;
  t->arraySize = size;
  types_.push_back(t);
  return t;
}

const Type* Module::Object(Base b) {
  Type::Kind kind = b == Base::Void ? Type::Void : b == Base::Error ? Type::Error : Type::Object;
  for (const Type* t : types_)
    if (t->kind == kind && t->base == b) return t;
  Type* t = New<Type>();
  t->kind = kind;
  t->base = b;
  types_.push_back(t);
  return t;
}

const Type* Module::StructType(const StructDef* def) {
  // Identity is the definition, not its name or fields: two structs with equal members are
  // different types.
  for (const Type* t : types_)
    if (t->kind == Type::Struct && t->structDef == def) return t;
  Type* t = New<Type>();
  t->kind = Type::Struct;
  t->base = Base::Struct;
  t->structDef = def;
  types_.push_back(t);
  return t;
}

static const char* BaseName(Base b) {
  switch (b) {
    case Base::Void: return "void";
    case Base::Bool: return "bool";
    case Base::Int: return "int";
    case Base::Uint: return "uint";
    case Base::Half: return "half";
    case Base::Float: return "float";
    case Base::Double: return "double";
    case Base::String: return "string";
    case Base::Texture: return "texture";
    case Base::Texture1D: return "texture1D";
    case Base::Texture2D: return "texture2D";
    case Base::Texture3D: return "texture3D";
    case Base::TextureCube: return "textureCUBE";
    case Base::Sampler: return "sampler";
    case Base::Sampler1D: return "sampler1D";
    case Base::Sampler2D: return "sampler2D";
    case Base::Sampler3D: return "sampler3D";
    case Base::SamplerCube: return "samplerCUBE";
    case Base::VertexShader: return "vertexshader";
    case Base::PixelShader: return "pixelshader";
    case Base::StateObject: return "state object";
    case Base::Struct: return "struct";
    case Base::Error: return "<error>";
  }
  return "?";
}

std::string TypeName(const Type* t) {
  if (!t) return "<none>";
  switch (t->kind) {
    case Type::Scalar: return BaseName(t->base);
    case Type::Vector: return BaseName(t->base) + std::to_string(t->cols);
    case Type::Matrix: return BaseName(t->base) + std::to_string(t->rows) + "x" + std::to_string(t->cols);
    case Type::Array: return TypeName(t->element) + "[" + std::to_string(t->arraySize) + "]";
    case Type::Struct: return "struct " + t->structDef->name;
    default: return BaseName(t->base);
  }
}

void FlattenComponents(const Type* t, std::vector<const Type*>* out) {
  switch (t->kind) {
    case Type::Array:
      for (int i = 0; i < t->arraySize; ++i) FlattenComponents(t->element, out);
      return;
    case Type::Struct:
      for (const StructField& f : t->structDef->fields) FlattenComponents(f.type, out);
      return;
    case Type::Object: out->push_back(t); return;
    default:
      // A float3x4 adds 12 entries that all point at the same type; void and error types add none.
      for (int i = 0; i < t->Components(); ++i) out->push_back(t);
  }
}

// Valid for types of one Module only, since each module creates its own nodes.
bool SameType(const Type* a, const Type* b) { return a == b; }

}  // namespace winlin::hlsl
