// Building an effect: parameters from the globals, shaders compiled and
// created on the device, state assignments resolved to their states and
// values.
#include <cstring>

#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/pool.h"
#include "d3dx9/hlsl/lower.h"
#include "d3d9/shader/assembler.h"
#include "d3d9/shader/shader.h"
#include "d3d9/shader/writer.h"

namespace winlin::fx {

using hlsl::Base;
using hlsl::Expr;
using hlsl::ExprKind;
using hlsl::Type;

namespace {

// Turns a parsed effect source into runtime objects in one ordered pass. Build first makes a tree
// of Param objects over shared word storage for the non-static globals, then compiles shader
// variables, then resolves sampler states, and last walks techniques and passes. The order
// matters: shader bindings look parameters up by name in top_, and state values find theirs
// through byVariable_, so both must be filled before any shader or state is handled. Errors
// collect in source_->diags while work goes on, and Build reads them at the end to decide its
// result.
D3DXPARAMETER_TYPE ParamType(Base b) {
  switch (b) {
    case Base::Void: return D3DXPT_VOID;
    case Base::Bool: return D3DXPT_BOOL;
    case Base::Int: case Base::Uint: return D3DXPT_INT;
    case Base::String: return D3DXPT_STRING;
    case Base::Texture: return D3DXPT_TEXTURE;
    case Base::Texture1D: return D3DXPT_TEXTURE1D;
    case Base::Texture2D: return D3DXPT_TEXTURE2D;
    case Base::Texture3D: return D3DXPT_TEXTURE3D;
    case Base::TextureCube: return D3DXPT_TEXTURECUBE;
    case Base::Sampler: return D3DXPT_SAMPLER;
    case Base::Sampler1D: return D3DXPT_SAMPLER1D;
    case Base::Sampler2D: return D3DXPT_SAMPLER2D;
    case Base::Sampler3D: return D3DXPT_SAMPLER3D;
    case Base::SamplerCube: return D3DXPT_SAMPLERCUBE;
    case Base::VertexShader: return D3DXPT_VERTEXSHADER;
    case Base::PixelShader: return D3DXPT_PIXELSHADER;
    case Base::Struct: return D3DXPT_VOID;
    default: return D3DXPT_FLOAT;
  }
}

// Stores evaluated values (floats) into words of the parameter's base type.
void StoreValues(Storage* s, size_t offset, const std::vector<float>& values, Base base) {
  for (size_t i = 0; i < values.size() && offset + i < s->words.size(); ++i) {
    uint32_t w;
    if (base == Base::Bool) w = values[i] != 0 ? 1u : 0u;
    else if (base == Base::Int || base == Base::Uint) w = static_cast<uint32_t>(static_cast<int32_t>(values[i]));
    else std::memcpy(&w, &values[i], 4);
    s->words[offset + i] = w;
  }
}

}  // namespace

// Builds a parameter and, by recursion, one for each array element and struct member. The whole
// tree shares one Storage, and each node is a window of count words starting at offset, so a write
// through an element shows in its parent.
Param* Effect::MakeParam(const std::string& name, const std::string& semantic, const Type* type, bool rowMajor,
                         std::shared_ptr<Storage> storage, size_t offset, Param* parent) {
  params_.emplace_back();
  // This pointer is held across the recursive calls below, which append to params_, and it is also
  // kept in paramHandles_ and in parent links. params_ must therefore be a container that leaves
  // its elements in place when it grows.
  Param* p = &params_.back();
  paramHandles_.insert(p);
  p->name = name;
  p->semantic = semantic;
  p->type = type;
  p->rowMajor = rowMajor;
  p->parent = parent;
  p->storage = storage;
  p->offset = offset;
  p->count = static_cast<size_t>(hlsl::ScalarCount(type));
  D3DXPARAMETER_DESC& d = p->desc;
  // The descriptor borrows the characters of the parameter's own strings, so name and semantic
  // must not change afterwards. An absent semantic is given as null, not as an empty string.
  d.Name = p->name.c_str();
  d.Semantic = p->semantic.empty() ? nullptr : p->semantic.c_str();
  // An array is described by its element type plus Elements: float4[3] reports class vector, 1
  // row, 4 columns and Elements 3. A non-array reports Elements 0.
  const Type* e = type;
  d.Elements = 0;
  if (type->kind == Type::Array) {
    d.Elements = static_cast<UINT>(type->arraySize);
    e = type->element;
  }
  d.Type = ParamType(e->base);
  d.Rows = static_cast<UINT>(e->IsNumeric() ? e->rows : 0);
  d.Columns = static_cast<UINT>(e->IsNumeric() ? e->cols : 0);
  switch (e->kind) {
    case Type::Scalar: d.Class = D3DXPC_SCALAR; break;
    case Type::Vector: d.Class = D3DXPC_VECTOR; break;
    case Type::Matrix: d.Class = rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS; break;
    case Type::Struct: d.Class = D3DXPC_STRUCT; break;
    default: d.Class = D3DXPC_OBJECT; break;
  }
  d.Bytes = static_cast<UINT>(p->count * 4);
  // Objects are sized as the pointers a caller passes, not by scalar count: a texture takes one
  // pointer, an array of four takes four. An Elements of 0 counts as one.
  if (d.Class == D3DXPC_OBJECT) d.Bytes = static_cast<UINT>(sizeof(void*) * (d.Elements ? d.Elements : 1));
  if (type->kind == Type::Array) {
    // Elements lie back to back, in words and without register padding. For float4x4[3] at offset
    // 0, per is 16, so the elements start at 0, 16 and 32.
    size_t per = static_cast<size_t>(hlsl::ScalarCount(type->element));
    for (int i = 0; i < type->arraySize; ++i)
      p->elements.push_back(MakeParam(name, semantic, type->element, rowMajor, storage, offset + per * static_cast<size_t>(i), p));
  } else if (type->kind == Type::Struct) {
    // Members are packed in declaration order: in a struct of float3 then float, they start at
    // words 0 and 3 from the struct's offset.
    size_t at = offset;
    for (const hlsl::StructField& f : type->structDef->fields) {
      // A negative rowMajor on the field means it declares no order of its own, so it inherits
      // that of the enclosing parameter.
      bool rm = f.rowMajor >= 0 ? f.rowMajor == 1 : rowMajor;
      p->members.push_back(MakeParam(f.name, f.semantic, f.type, rm, storage, at, p));
      at += static_cast<size_t>(hlsl::ScalarCount(f.type));
    }
    d.StructMembers = static_cast<UINT>(p->members.size());
  }
  return p;
}

// Each annotation becomes a parentless parameter with storage of its own, zeroed first. A numeric
// value that does not evaluate to a constant stays zero, and no error is added here.
std::vector<Param*> Effect::MakeAnnotations(const std::vector<hlsl::Annotation*>& list) {
  std::vector<Param*> out;
  for (const hlsl::Annotation* a : list) {
    auto storage = std::make_shared<Storage>();
    storage->words.assign(static_cast<size_t>(hlsl::ScalarCount(a->type)), 0);
    Param* p = MakeParam(a->name, "", a->type, false, storage, 0, nullptr);
    p->desc.Flags |= D3DX_PARAMETER_ANNOTATION;
    if (a->value && a->value->kind == ExprKind::StringLit) {
      storage->text = a->value->op;
    } else if (a->value && a->type->IsNumeric()) {
      std::vector<float> v;
      if (hlsl::EvaluateConstant(source_->module, a->value, nullptr, &v, nullptr)) StoreValues(storage.get(), 0, v, p->ScalarBase());
    }
    out.push_back(p);
  }
  return out;
}

// Gives null for a variable that got no parameter, such as a static global or a shared one refused
// by the pool; callers must test for it.
Param* Effect::ParamOfVariable(const hlsl::Variable* v) {
  auto it = byVariable_.find(v);
  return it == byVariable_.end() ? nullptr : it->second;
}

// Creates the device shader and derives its bindings, the list of which parameter feeds which
// registers. Returns null, with an error at loc, when the device refuses the bytecode. A shader
// with no decodable constant table is still kept, just with no bindings.
std::shared_ptr<ShaderObject> Effect::ShaderFromBytecode(std::vector<DWORD> tokens, bool pixel, const hlsl::SourceLoc& loc) {
  auto shader = std::make_shared<ShaderObject>();
  shader->tokens = std::move(tokens);
  shader->pixel = pixel;
  HRESULT hr;
  if (pixel) {
    IDirect3DPixelShader9* ps = nullptr;
    hr = device_->CreatePixelShader(shader->tokens.data(), &ps);
    shader->object = ps;
  } else {
    IDirect3DVertexShader9* vs = nullptr;
    hr = device_->CreateVertexShader(shader->tokens.data(), &vs);
    shader->object = vs;
  }
  if (FAILED(hr)) {
    source_->diags.Error(loc, 4600, std::string("the device refused the compiled ") + (pixel ? "pixel" : "vertex") +
                                        " shader (result 0x" + [&] {
                                          // Eight hex digits and the terminator fit easily; a
                                          // result of D3DERR_INVALIDCALL prints as 8876086c.
                                          char b[16];
                                          std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(hr));
                                          return std::string(b);
                                        }() + ")");
    return nullptr;
  }
  // The parameters the shader reads, from its constant table.
  size_t count = 0;
  const DWORD* payload = sh::FindConstantTable(shader->tokens.data(), shader->tokens.size(), &count);
  sh::ConstantTableDesc table;
  if (payload && sh::DecodeConstantTable(payload, count, &table)) {
    for (const sh::CtabConstant& c : table.constants) {
      // The match is by name among top-level parameters only. The loop does not stop at a hit, so
      // with equal names the last one wins.
      Param* p = nullptr;
      for (Param* t : top_)
        if (t->name == c.name) p = t;
      if (!p) continue;  // a uniform parameter of the entry point ($name)
      // The program sets skipped constants itself, so they get no binding. Samplers are bound even
      // when their name is in the skip list.
      if (skipConstants_.count(p->name) && c.registerSet != D3DXRS_SAMPLER) continue;
      Binding b;
      b.param = p;
      b.sampler = c.registerSet == D3DXRS_SAMPLER;
      // Register range and matrix order come from the compiled table, not from the parameter,
      // since they can differ from shader to shader. A matrix at register 4 with count 4 covers c4
      // to c7.
      b.reg = c.registerIndex;
      b.count = c.registerCount;
      b.rowMajor = c.type.typeClass == D3DXPC_MATRIX_ROWS;
      shader->bindings.push_back(b);
    }
  }
  shaders_.push_back(shader);
  return shader;
}

// Handles both asm blocks, assembled from the text in op, and HLSL entry points, where op is the
// function name. Both end in ShaderFromBytecode; null means failure.
std::shared_ptr<ShaderObject> Effect::CompileShader(const Expr* compile) {
  if (compile->profile == "asm") {
    std::vector<DWORD> tokens;
    std::vector<sh::AsmDiagnostic> diags;
    if (FAILED(sh::Assemble(compile->op, sh::AssembleOptions{}, &tokens, &diags))) {
      for (const sh::AsmDiagnostic& d : diags) {
        hlsl::SourceLoc at = compile->loc;
        at.line += d.line - 1;
        at.col = d.line == 1 ? at.col : d.column;
        // The first character of the code is skipped to leave the number: X2005 gives 2005.
        source_->diags.Error(at, std::atoi(d.code.c_str() + 1), d.message);
      }
      if (diags.empty()) source_->diags.Error(compile->loc, 2000, "the asm block does not assemble");
      return nullptr;
    }
    // An asm block's profile does not tell the shader kind, so it is read from the version token:
    // a high word of 0xFFFF marks a pixel shader, as in 0xFFFF0200 for ps_2_0. This must happen
    // before tokens is moved away.
    bool pixel = (tokens[0] & 0xFFFF0000u) == 0xFFFF0000u;
    return ShaderFromBytecode(std::move(tokens), pixel, compile->loc);
  }
  hlsl::Function* entry = hlsl::FindEntryPoint(source_->module, compile->op);
  if (!entry) {
    source_->diags.Error(compile->loc, 3004, "undeclared identifier '" + compile->op + "'");
    return nullptr;
  }
  std::vector<DWORD> tokens;
  if (!hlsl::CompileFunction(*source_, entry, compile->args, compile->profile, request_.flags, compile->loc, &tokens))
    return nullptr;
  // Each entry point is listed once, in order of first successful compile, even when several
  // passes compile it with different arguments.
  bool known = false;
  for (const std::string& n : functionNames_) known = known || n == entry->name;
  if (!known) functionNames_.push_back(entry->name);
  return ShaderFromBytecode(std::move(tokens), compile->profile[0] == 'p', compile->loc);
}

// Replaces the value names of a state (Linear, CCW, ...) by their numbers.
static bool ResolveNames(Expr* e, ValueNames family, const std::string& state, hlsl::Module& m, hlsl::Diagnostics& d) {
  if (!e) return true;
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
  for (Expr* a : e->args) ok = ResolveNames(a, family, state, m, d) && ok;
  return ok;
}

// Fills s from one assignment and returns true only if it can be used; callers leave it out of
// their lists otherwise. Shader variables must already be compiled, because a reference to one
// takes over its finished shader.
bool Effect::ResolveState(StateAssign* s, const std::string& name, int index, Expr* value, const hlsl::SourceLoc& loc,
                          bool inSampler) {
  hlsl::Diagnostics& diags = source_->diags;
  s->info = FindState(name, inSampler);
  if (!s->info) {
    diags.Error(loc, 3004, "'" + name + "' is not a known " + (inSampler ? "sampler state" : "state"));
    return false;
  }
  if (index >= 0 && !s->info->indexed) {
    diags.Error(loc, 3004, "state '" + name + "' takes no index");
    return false;
  }
  s->index = index < 0 ? 0 : index;
  s->value = value;
  if (!value) return false;
  StateKind kind = s->info->kind;
  if (kind == StateKind::VertexShader || kind == StateKind::PixelShader) {
    bool pixel = kind == StateKind::PixelShader;
    if (value->kind == ExprKind::Compile) {
      // An asm profile names no kind, so the declared type decides; otherwise the first letter of
      // the profile does, as in ps_2_0.
      bool isPixel = value->profile == "asm" ? value->type->base == Base::PixelShader : value->profile[0] == 'p';
      if (isPixel != pixel) {
        diags.Error(value->loc, 3020, "a " + value->profile + " shader cannot be the " + name);
        return false;
      }
      s->shader = CompileShader(value);
      return s->shader != nullptr;
    }
    if (value->kind == ExprKind::Literal && (value->op == "NULL" || value->number == 0)) {
      s->null = true;
      return true;
    }
    if (value->kind == ExprKind::VarRef) {
      Param* p = ParamOfVariable(value->var);
      // The state shares the variable's shader object instead of compiling again. If that compile
      // failed, p->shader is null and control falls through to the error below.
      if (p && p->shader && p->shader->pixel == pixel) {
        s->object = p;
        s->shader = p->shader;
        return true;
      }
    }
    if (value->kind == ExprKind::Index && value->args[0]->kind == ExprKind::VarRef) {
      Param* array = ParamOfVariable(value->args[0]->var);
      // The array qualifies only if it has elements and each one holds a shader of the wanted
      // kind. The empty vector in the loop keeps a null array from being dereferenced.
      bool shaders = array && !array->elements.empty();
      for (Param* e : shaders ? array->elements : std::vector<Param*>())
        shaders = shaders && e->shader && e->shader->pixel == pixel;
      if (shaders) {
        for (Param* e : array->elements) s->choices.push_back(e->shader);
        s->object = array;
        // From here on the value is the index expression alone, because Evaluate works on s and
        // must yield the index, not the array element.
        s->value = value->args[1];
        std::vector<float> index;
        if (!Evaluate(s, &index) || index.size() != 1) {
          diags.Error(value->args[1]->loc, 3020, "the index of '" + array->name + "' must be a scalar of constants and parameters");
          return false;
        }
        // A constant index is kept with the state; any other depends on parameters, so the shader
        // chosen next reflects only their values at this moment.
        s->isConst = hlsl::EvaluateConstant(source_->module, s->value, nullptr, &s->constant, nullptr);
        s->shader = ChooseShader(s, index[0]);
        return true;
      }
    }
    diags.Error(value->loc, 3020, "'" + name + "' needs 'compile <profile> <function>(...)', a shader variable, an "
                                  "element of an array of shaders or NULL");
    return false;
  }
  if (kind == StateKind::Texture || kind == StateKind::SamplerBind) {
    if (value->kind == ExprKind::Literal && (value->op == "NULL" || value->number == 0)) {
      s->null = true;
      return true;
    }
    Param* p = value->kind == ExprKind::VarRef ? ParamOfVariable(value->var) : nullptr;
    // A texture state accepts only texture parameters and a sampler binding only sampler
    // parameters; a null p fails the test as well.
    bool ok = p && (kind == StateKind::Texture ? p->type->IsTexture() : p->type->IsSampler());
    if (!ok) {
      diags.Error(value->loc, 3020, "'" + name + "' needs a " + (kind == StateKind::Texture ? "texture" : "sampler") +
                                        " parameter");
      return false;
    }
    s->object = p;
    return true;
  }
  // Names have to become integers first, since a bare name is still a string here and would fail
  // the numeric check that follows.
  if (!ResolveNames(value, s->info->values, name, source_->module, diags)) return false;
  if (value->type && !value->type->IsNumeric() && value->kind != ExprKind::InitList) {
    diags.Error(value->loc, 3020, "state '" + name + "' needs a numeric value, not '" + hlsl::TypeName(value->type) + "'");
    return false;
  }
  // A constant value is computed once and kept in s->constant. The others are evaluated as a
  // trial, so that a bad expression fails the build and not a later use.
  s->isConst = hlsl::EvaluateConstant(source_->module, value, nullptr, &s->constant, nullptr);
  if (!s->isConst) {
    // It must at least evaluate with the parameters' current values.
    std::vector<float> probe;
    if (!Evaluate(s, &probe)) {
      diags.Error(value->loc, 3020, "the value of state '" + name + "' cannot be evaluated from constants and parameters");
      return false;
    }
  }
  return true;
}

// Replaces the list from a semicolon-separated string; null empties it. Pieces are trimmed and
// blank ones ignored, so " a ; ;b" gives a and b. It has to run before Build, which consults the
// set while making bindings.
void Effect::SetSkipConstants(const char* names) {
  skipConstants_.clear();
  std::string list = names ? names : "";
  size_t at = 0;
  // The end position itself is allowed, so a final empty piece is looked at once; at then becomes
  // size + 1 and the loop stops.
  while (at <= list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    size_t first = name.find_first_not_of(" \t\r\n"), last = name.find_last_not_of(" \t\r\n");
    if (first != std::string::npos) skipConstants_.insert(name.substr(first, last - first + 1));
    at = end + 1;
  }
}

// Returns false if errors were recorded, but keeps going after most of them so that one run
// reports as many as possible. Objects made before a failure stay in the effect.
bool Effect::Build(std::shared_ptr<hlsl::ParsedSource> source, const hlsl::SourceRequest& request) {
  source_ = std::move(source);
  request_ = request;
  request_.include = nullptr;  // not kept beyond creation
  hlsl::Module& m = source_->module;
  // Parameters: every global that is not static.
  for (hlsl::Variable* v : m.globals) {
    if (v->storage & hlsl::kStatic) continue;
    // A negative value means the declaration gives no matrix order, so the module's default
    // applies.
    bool rowMajor = v->rowMajor >= 0 ? v->rowMajor == 1 : m.defaultRowMajor;
    size_t words = static_cast<size_t>(hlsl::ScalarCount(v->type));
    std::shared_ptr<Storage> storage;
    bool fresh = true;
    // Without a pool, a shared variable gets private storage like any other, though its descriptor
    // still carries the shared flag.
    if ((v->storage & hlsl::kShared) && pool_) {
      storage = pool_->Shared(v->name, hlsl::TypeName(v->type), words, &fresh);
      if (!storage) {
        source_->diags.Error(v->loc, 3020, "shared parameter '" + v->name + "' has another type in the pool");
        continue;
      }
    } else {
      storage = std::make_shared<Storage>();
      storage->words.assign(words, 0);
    }
    Param* p = MakeParam(v->name, v->semantic, v->type, rowMajor, storage, 0, nullptr);
    p->var = v;
    if (v->storage & hlsl::kShared) p->desc.Flags |= D3DX_PARAMETER_SHARED;
    p->annotations = MakeAnnotations(v->annotations);
    p->desc.Annotations = static_cast<UINT>(p->annotations.size());
    top_.push_back(p);
    byVariable_[v] = p;
    // When the pool already held the storage, fresh is false and the initializer is skipped, so a
    // second effect does not overwrite the current shared value.
    if (fresh && v->init) {
      if (v->init->kind == ExprKind::StringLit) {
        storage->text = v->init->op;
      } else if (v->type->IsNumeric() || v->type->kind == Type::Array || v->type->kind == Type::Struct) {
        std::vector<float> values;
        if (hlsl::EvaluateConstant(m, v->init, nullptr, &values, nullptr)) StoreValues(storage.get(), 0, values, p->ScalarBase());
        else if (v->init->kind != ExprKind::InitList || !v->samplerStates.empty())
          source_->diags.Error(v->init->loc, 3011, "the initial value of '" + v->name + "' must be a constant");
      }
    }
  }
  // Skipped constants keep the registers their declarations bind them to, so
  // that the program knows where to put them.
  for (const std::string& name : skipConstants_) {
    Param* p = nullptr;
    for (Param* t : top_)
      if (t->name == name) p = t;
    if (!p) {
      source_->diags.WarningNoLoc(3582, "'" + name + "' of the constants to skip is not a parameter of the effect");
      continue;
    }
    // Only a c register passes: register(c5) is accepted, while register(s0) or no register at all
    // is an error.
    if (p->var->registerIndex < 0 || p->var->registerKind != 'c')
      source_->diags.Error(p->var->loc, 3581,
                           "'" + name + "' is a constant to skip, so it must be bound to a register with register(c#)");
  }
  // Shader variables, then sampler states (they may name textures).
  for (Param* p : top_) {
    // Compilation waits until all parameters exist, because a shader may read a global declared
    // after the shader variable.
    const hlsl::Variable* v = p->var;
    if (!v->init) continue;
    if (v->init->kind == ExprKind::Compile) p->shader = CompileShader(v->init);
    // An array of shaders: one compile statement per element.
    if (v->init->kind == ExprKind::InitList && !p->elements.empty())
      for (size_t i = 0; i < p->elements.size() && i < v->init->args.size(); ++i)
        if (v->init->args[i]->kind == ExprKind::Compile) p->elements[i]->shader = CompileShader(v->init->args[i]);
  }
  for (Param* p : top_) {
    for (const hlsl::StateAssignment* a : p->var->samplerStates) {
      states_.emplace_back();
      // Parameters and passes keep this pointer, so states_ must not move its elements as it
      // grows. A state that fails to resolve stays in states_ but is not linked from anywhere
      // here.
      StateAssign* s = &states_.back();
      if (ResolveState(s, a->name, a->index, a->value, a->loc, true)) p->samplerStates.push_back(s);
    }
  }
  for (hlsl::Technique* t : m.techniques) {
    techniques_.emplace_back();
    TechniqueObject* to = &techniques_.back();
    to->name = t->name;
    to->annotations = MakeAnnotations(t->annotations);
    for (hlsl::Pass* pass : t->passes) {
      passes_.emplace_back();
      PassObject* po = &passes_.back();
      po->name = pass->name;
      po->annotations = MakeAnnotations(pass->annotations);
      for (const hlsl::StateAssignment* a : pass->states) {
        states_.emplace_back();
        StateAssign* s = &states_.back();
        if (!ResolveState(s, a->name, a->index, a->value, a->loc, false)) continue;
        po->states.push_back(s);
        // These are plain pointers; the state and shaders_ hold the owning references. A NULL
        // assignment leaves null here, and a later assignment in the same pass replaces an earlier
        // one. For an array of shaders this is the element chosen during the build.
        if (s->info->kind == StateKind::VertexShader) po->vs = s->shader.get();
        if (s->info->kind == StateKind::PixelShader) po->ps = s->shader.get();
      }
      to->passes.push_back(po);
    }
  }
  // The first technique in the source is the current one by default; with no techniques, current_
  // is left as it was.
  if (!techniques_.empty()) current_ = &techniques_.front();
  return !source_->diags.HasErrors();
}

}  // namespace winlin::fx
