// Building an effect from its description: parameters with their storage,
// shaders created on the device with the parameters they read, state
// assignments with their values.
#include <cstdio>
#include <cstring>

#include "d3dbc/writer.h"
#include "d3dx9/effect/effect.h"
#include "d3dx9/effect/pool.h"

namespace winlin::fx {

// Turns a stored word into the float it stands for. A BOOL gives 1.0 for any nonzero word, an INT
// is read as signed (0xFFFFFFFF becomes -1.0), and any other type has its bits copied unchanged,
// so 0x3F800000 becomes 1.0.
float WordToFloat(uint32_t w, D3DXPARAMETER_TYPE type) {
  if (type == D3DXPT_BOOL) return w ? 1.0f : 0.0f;
  if (type == D3DXPT_INT) return static_cast<float>(static_cast<int32_t>(w));
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// The way back from WordToFloat. INT conversion drops the fraction toward zero, so 2.7 is stored
// as 2 and -2.7 as the word for -2. BOOL stores exactly 0 or 1, whatever nonzero value came in.
uint32_t FloatToWord(float f, D3DXPARAMETER_TYPE type) {
  if (type == D3DXPT_BOOL) return f != 0 ? 1u : 0u;
  if (type == D3DXPT_INT) return static_cast<uint32_t>(static_cast<int32_t>(f));
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

namespace {

// The cast to unsigned keeps the bit pattern of a negative result, so a failure prints as eight
// hex digits such as 0x8876086c. With the prefix and terminator that takes 11 of the 16 bytes.
std::string Hex(HRESULT hr) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08x", static_cast<unsigned>(hr));
  return b;
}

// A preshader input's registers from a parameter, as a shader reads them.
void ParamRegisters(const Param* p, const PreshaderInput& in, float* regs) {
  D3DXPARAMETER_TYPE t = p->ScalarType();
  TypeDesc layout = p->type;
  // The preshader's own matrix orientation wins over the parameter's, so the words land in the
  // rows or columns its code was compiled to read.
  if (in.cls == D3DXPC_MATRIX_ROWS || in.cls == D3DXPC_MATRIX_COLUMNS) layout.cls = in.cls;
  for (size_t k = 0; k < p->count; ++k) {
    size_t reg, comp;
    layout.Component(k, &reg, &comp);
    // The parameter may be larger than the part the preshader reads. This skips instead of
    // stopping, so a later word that maps back to a lower register is still copied.
    if (reg >= in.registers) continue;
    // Registers are four floats wide: with in.reg 2, reg 1 and comp 3 the value goes to regs[15].
    regs[(in.reg + reg) * 4 + comp] = WordToFloat(p->storage->words[p->offset + k], t);
  }
}

// What must agree between effects sharing a parameter through a pool.
std::string TypeKey(const TypeDesc& t) {
  // A single row-major float4x4 gives "2,3,4x4[0]". The type's own name is left out, while the
  // names of struct members, added below, are part of the key.
  std::string k = std::to_string(t.cls) + "," + std::to_string(t.type) + "," + std::to_string(t.rows) + "x" +
                  std::to_string(t.cols) + "[" + std::to_string(t.elements) + "]";
  for (const TypeDesc& m : t.members) k += "{" + m.name + ":" + TypeKey(m) + "}";
  return k;
}

}  // namespace

// Gathers the current parameter values into a fresh register file and executes the program on it.
// inputs runs parallel to program->inputs; a null entry has no parameter behind it, and its
// registers stay zero.
void PreshaderRun::Run(std::vector<float>* outputs) const {
  std::vector<float> regs(size_t(program->inputRegisters) * 4, 0.0f);
  for (size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i]) ParamRegisters(inputs[i], program->inputs[i], regs.data());
  program->Run(regs.data(), outputs);
}

// Folds the storage versions of the inputs, in order, into one number. Versions 3 and 5 give (1 *
// 31 + 3) * 31 + 5 = 1059. With the same inputs, a different result means that some input's
// storage version has changed.
uint64_t PreshaderRun::Version() const {
  uint64_t v = 1;
  for (const Param* p : inputs)
    if (p) v = v * 31 + p->storage->version;
  return v;
}

// Creates a parameter and, by recursion, its elements or members. The whole tree shares one
// Storage, each node covering count words from its offset, so a write through an element is seen
// through its parent.
Param* Effect::MakeParam(const TypeDesc& type, std::shared_ptr<Storage> storage, size_t offset, Param* parent) {
  params_.emplace_back();
  // This pointer is held across the recursive calls below, which append to params_ too, and is
  // also kept by parents and states. params_ must therefore be a container whose elements do not
  // move when it grows.
  Param* p = &params_.back();
  paramHandles_.insert(p);
  p->name = type.name;
  p->semantic = type.semantic;
  p->type = type;
  p->parent = parent;
  p->storage = storage;
  p->offset = offset;
  p->count = type.Words();
  D3DXPARAMETER_DESC& d = p->desc;
  // The description points into the parameter's own strings, so name and semantic must not be
  // changed once this is set.
  d.Name = p->name.c_str();
  d.Semantic = p->semantic.empty() ? nullptr : p->semantic.c_str();
  d.Elements = type.elements;
  d.Type = type.type;
  d.Class = type.cls;
  d.Rows = type.IsNumeric() ? type.rows : 0;
  d.Columns = type.IsNumeric() ? type.cols : 0;
  d.Bytes = static_cast<UINT>(p->count * 4);
  // An object is reported as one pointer per element, replacing the size computed from its words.
  if (d.Class == D3DXPC_OBJECT) d.Bytes = static_cast<UINT>(sizeof(void*) * type.Count());
  // Arrays are split before structs are considered: an array of structs gets elements here, and
  // each element gets its members in its own call. With 4 words per element, three elements start
  // at offset, offset + 4 and offset + 8.
  if (type.elements) {
    TypeDesc element = type.Element();
    size_t per = element.Words();
    for (uint32_t i = 0; i < type.elements; ++i)
      p->elements.push_back(MakeParam(element, storage, offset + per * i, p));
  } else if (type.cls == D3DXPC_STRUCT) {
    // Members are packed back to back without padding: sizes of 4, 1 and 3 words from offset 10
    // start at 10, 14 and 15.
    size_t at = offset;
    for (const TypeDesc& m : type.members) {
      p->members.push_back(MakeParam(m, storage, at, p));
      at += m.Words();
    }
    d.StructMembers = static_cast<UINT>(p->members.size());
  }
  return p;
}

// Each annotation gets private storage, never the pool's, and is not entered in top_, so TopParam
// cannot find it by name.
std::vector<Param*> Effect::MakeAnnotations(const std::vector<ParamDesc>& list) {
  std::vector<Param*> out;
  for (const ParamDesc& a : list) {
    auto storage = std::make_shared<Storage>();
    storage->words = a.words;
    // Makes the storage exactly as long as the type needs: missing initial words become zero and
    // surplus ones are dropped.
    storage->words.resize(a.type.Words(), 0);
    if (!a.strings.empty()) storage->text = a.strings[0];
    Param* p = MakeParam(a.type, storage, 0, nullptr);
    p->desc.Flags |= D3DX_PARAMETER_ANNOTATION;
    out.push_back(p);
  }
  return out;
}

// Exact match among top-level parameters only; elements and struct members are not searched. The
// first match wins, and null means there is none.
Param* Effect::TopParam(const std::string& name) {
  for (Param* t : top_)
    if (t->name == name) return t;
  return nullptr;
}

// Returns the shader at an index of the description, creating it on first use. A negative index
// gives null without setting an error, so callers test for it beforehand; any other null comes
// with a message in error.
std::shared_ptr<ShaderObject> Effect::Shader(int index, std::string* error) {
  if (index < 0) return nullptr;
  if (static_cast<size_t>(index) >= desc_->shaders.size()) {
    *error = "a state names shader " + std::to_string(index) + ", which the effect does not have";
    return nullptr;
  }
  // States and variables naming the same index share one object, so the device creates each shader
  // once.
  if (shaders_[index]) return shaders_[index];
  if (!device_) {  // an effect compiler's: descriptions only
    auto shader = std::make_shared<ShaderObject>();
    shader->tokens = desc_->shaders[index].tokens;
    shader->pixel = desc_->shaders[index].pixel;
    shaders_[index] = shader;
    return shader;
  }
  const ShaderDesc& d = desc_->shaders[index];
  auto shader = std::make_shared<ShaderObject>();
  shader->tokens = d.tokens;
  shader->pixel = d.pixel;
  HRESULT hr;
  if (d.pixel) {
    IDirect3DPixelShader9* ps = nullptr;
    // The call takes no length: the device reads the tokens up to their end marker.
    hr = device_->CreatePixelShader(shader->tokens.data(), &ps);
    shader->object = ps;
  } else {
    IDirect3DVertexShader9* vs = nullptr;
    hr = device_->CreateVertexShader(shader->tokens.data(), &vs);
    shader->object = vs;
  }
  if (FAILED(hr)) {
    *error = std::string("the device refused the compiled ") + (d.pixel ? "pixel" : "vertex") + " shader (result " +
             Hex(hr) + ")";
    return nullptr;
  }
  // The parameters the shader reads, from its constant table.
  size_t count = 0;
  const DWORD* payload = sh::FindConstantTable(shader->tokens.data(), shader->tokens.size(), &count);
  sh::ConstantTableDesc table;
  // A shader without a readable constant table is not an error; it simply gets no bindings.
  if (payload && sh::DecodeConstantTable(payload, count, &table)) {
    for (const sh::CtabConstant& c : table.constants) {
      Param* p = TopParam(c.name);
      if (!p) continue;  // a uniform parameter of the entry point ($name)
      // Names in skipConstants_ get no constant binding, but a sampler of the same name is still
      // bound.
      if (skipConstants_.count(p->name) && c.registerSet != D3DXRS_SAMPLER) continue;
      Binding b;
      b.param = p;
      b.sampler = c.registerSet == D3DXRS_SAMPLER;
      b.reg = c.registerIndex;
      b.count = c.registerCount;
      // Orientation comes from the shader's table, not from the parameter, since the two may
      // differ.
      b.rowMajor = c.type.typeClass == D3DXPC_MATRIX_ROWS;
      shader->bindings.push_back(b);
    }
  }
  // Its preshader, and the constant registers that computes.
  bool found = false;
  auto program = std::make_shared<Preshader>();
  std::string why;
  // A false return means failure; whether the shader has a preshader at all is told by found.
  if (!FindShaderPreshader(shader->tokens.data(), shader->tokens.size(), &found, program.get(), &why)) {
    *error = "the preshader of a shader: " + why;
    return nullptr;
  }
  if (found) {
    shader->preshader = std::make_unique<PreshaderRun>();
    shader->preshader->program = program;
    // Inputs reads run->program, so the program has to be set first.
    if (!Inputs(shader->preshader.get(), error)) return nullptr;
    // Collects the constant registers the preshader writes, sorted and without duplicates. Offsets
    // count floats: four components from offset 6 cover floats 6 to 9, hence registers 1 and 2. A
    // dot product writes a single float however many components it reads.
    std::set<UINT> regs;
    for (const PreshaderInstruction& in : program->code)
      if (in.output.table == kTableOutput)
        for (uint32_t c = 0; c < (in.op == kOpDot ? 1 : in.components); ++c) regs.insert((in.output.offset + c) / 4);
    shader->written.assign(regs.begin(), regs.end());
  }
  // Stored only after every step has succeeded, so a failed shader is not handed out by a later
  // call.
  shaders_[index] = shader;
  return shader;
}

// Resolves the program's inputs by name, pushing one entry for each to keep the two lists
// parallel. A name that matches nothing, or matches an object, is pushed as null and reads as
// zero; only an unmatched input with an empty name fails. Entries are appended, so the run must
// start empty.
bool Effect::Inputs(PreshaderRun* run, std::string* error) {
  for (const PreshaderInput& in : run->program->inputs) {
    Param* p = TopParam(in.name);
    if (p && p->type.IsObject()) p = nullptr;
    if (!p && in.name.empty()) {
      *error = "a preshader reads a parameter without a name";
      return false;
    }
    run->inputs.push_back(p);
  }
  return true;
}

// Fills one assignment after checking that the value suits the kind of state. On failure s may be
// partly filled, and Build gives up.
bool Effect::MakeState(StateAssign* s, const StateDesc& d, std::string* error) {
  s->info = StateOfOp(d.op);
  if (!s->info) {
    *error = "state " + std::to_string(d.op) + " is not a state";
    return false;
  }
  s->index = static_cast<int>(d.index);
  StateKind kind = s->info->kind;
  bool shaderState = kind == StateKind::VertexShader || kind == StateKind::PixelShader;
  switch (d.kind) {
    case ValueKind::Constant:
      if (shaderState || kind == StateKind::Texture || kind == StateKind::SamplerBind) {
        *error = std::string("state '") + s->info->name + "' has a number for its value";
        return false;
      }
      s->isConst = true;
      {
        // Anything but BOOL and INT is taken as float bits.
        D3DXPARAMETER_TYPE t = d.type.type == D3DXPT_BOOL || d.type.type == D3DXPT_INT ? d.type.type : D3DXPT_FLOAT;
        for (uint32_t w : d.words) s->constant.push_back(WordToFloat(w, t));
      }
      return true;
    case ValueKind::Shader:
      s->isConst = true;
      // A negative index is an explicit null shader, which is valid and distinct from a failed
      // creation.
      s->null = d.shader < 0;
      if (d.shader >= 0) {
        s->shader = Shader(d.shader, error);
        if (!s->shader) return false;
        if (!shaderState || s->shader->pixel != (kind == StateKind::PixelShader)) {
          *error = std::string("state '") + s->info->name + "' is given a shader it cannot take";
          return false;
        }
      }
      return true;
    case ValueKind::Param: {
      s->isConst = true;
      Param* p = TopParam(d.param);
      bool ok = p != nullptr;
      // Relies on the shader variables having been given their shaders already, which is why Build
      // does that before making any state.
      if (ok && shaderState) ok = p->shader && p->shader->pixel == (kind == StateKind::PixelShader);
      else if (ok && kind == StateKind::Texture) ok = p->type.IsTexture();
      else if (ok && kind == StateKind::SamplerBind) ok = p->type.IsSampler();
      else ok = false;
      if (!ok) {
        *error = std::string("state '") + s->info->name + "' names '" + d.param + "', which it cannot take";
        return false;
      }
      s->object = p;
      s->shader = p->shader;
      return true;
    }
    case ValueKind::Expression:
    case ValueKind::ArraySelect: {
      if (!d.expression) {
        *error = std::string("state '") + s->info->name + "' has no expression";
        return false;
      }
      s->expression.program = d.expression;
      if (!Inputs(&s->expression, error)) return false;
      // The value is as wide as the program's output registers, cut to the declared type: one
      // register for a float3 gives min(4, 3) = 3.
      s->width = d.expression->outputRegisters * 4;
      if (d.type.IsNumeric()) s->width = std::min<size_t>(s->width, d.type.Words());
      if (d.kind == ValueKind::Expression) {
        if (shaderState || kind == StateKind::Texture || kind == StateKind::SamplerBind) {
          *error = std::string("state '") + s->info->name + "' has a number for its value";
          return false;
        }
        return true;
      }
      Param* array = TopParam(d.param);
      // From here shaders says whether array is usable. When it is false the loop runs over an
      // empty list, so a null array is never dereferenced; one element without a shader of the
      // right kind also clears it.
      bool shaders = shaderState && array && !array->elements.empty();
      for (Param* e : shaders ? array->elements : std::vector<Param*>())
        shaders = shaders && e->shader && e->shader->pixel == (kind == StateKind::PixelShader);
      if (!shaders) {
        *error = std::string("state '") + s->info->name + "' picks from '" + d.param + "', which is not an array of its shaders";
        return false;
      }
      // Kept in element order, so the computed index picks the matching entry.
      for (Param* e : array->elements) s->choices.push_back(e->shader);
      s->object = array;
      s->width = 1;
      std::vector<float> index;
      // Makes a first choice from the parameter values present now, so the state has a shader as
      // soon as it is built. A program without output counts as index 0.
      s->expression.Run(&index);
      s->shader = ChooseShader(s, index.empty() ? 0.0f : index[0]);
      return true;
    }
  }
  return false;
}

// Builds in dependency order: parameters, then shaders of variables, then sampler states, then
// techniques. The description is kept in desc_ because Shader reads it. A false return leaves the
// effect partly built, with the reason in error.
bool Effect::Build(std::shared_ptr<const EffectDesc> desc, std::string* error) {
  desc_ = std::move(desc);
  shaders_.assign(desc_->shaders.size(), nullptr);
  for (const ParamDesc& pd : desc_->params) {
    std::shared_ptr<Storage> storage;
    bool fresh = true;
    size_t words = pd.type.Words();
    if ((pd.flags & D3DX_PARAMETER_SHARED) && pool_) {
      // The pool finds storage by name and type key. If another effect already made it, fresh
      // comes back false and the value it holds is kept instead of this description's initial one.
      storage = pool_->Shared(pd.type.name, TypeKey(pd.type), words, &fresh);
      if (!storage) {
        *error = "shared parameter '" + pd.type.name + "' has another type in the pool";
        return false;
      }
    } else {
      storage = std::make_shared<Storage>();
      storage->words.assign(words, 0);
    }
    if (fresh) {
      // Bounded by both sizes: a short initial list leaves the remaining words as they were.
      for (size_t i = 0; i < words && i < pd.words.size(); ++i) storage->words[i] = pd.words[i];
      if (!pd.strings.empty()) storage->text = pd.strings[0];
    }
    Param* p = MakeParam(pd.type, storage, 0, nullptr);
    p->desc.Flags |= pd.flags & (D3DX_PARAMETER_SHARED | D3DX_PARAMETER_LITERAL);
    p->annotations = MakeAnnotations(pd.annotations);
    p->desc.Annotations = static_cast<UINT>(p->annotations.size());
    // One entry per description parameter, in the same order; the loops below pair top_[i] with
    // params[i].
    top_.push_back(p);
  }
  // Shader variables, then sampler states (they may name textures).
  for (size_t i = 0; i < desc_->params.size(); ++i) {
    const ParamDesc& pd = desc_->params[i];
    Param* p = top_[i];
    // Shader e goes to element e, or to the parameter itself if it is not an array. Extra entries
    // fall on the last element: with three elements, e = 5 is clamped to 2. Negative indexes leave
    // the variable without a shader.
    for (size_t e = 0; e < pd.shaders.size(); ++e) {
      if (pd.shaders[e] < 0) continue;
      std::shared_ptr<ShaderObject> s = Shader(pd.shaders[e], error);
      if (!s) return false;
      (p->elements.empty() ? p : p->elements[std::min(e, p->elements.size() - 1)])->shader = s;
    }
  }
  for (size_t i = 0; i < desc_->params.size(); ++i) {
    const ParamDesc& pd = desc_->params[i];
    Param* p = top_[i];
    for (size_t e = 0; e < pd.samplers.size(); ++e) {
      Param* target = p->elements.empty() ? p : p->elements[std::min(e, p->elements.size() - 1)];
      for (const StateDesc& sd : pd.samplers[e]) {
        states_.emplace_back();
        // The address is stored in the parameter or pass, so states_ must keep its elements in
        // place as it grows, and so must passes_ below.
        StateAssign* s = &states_.back();
        if (!MakeState(s, sd, error)) return false;
        target->samplerStates.push_back(s);
      }
      // The array itself repeats the states of its first element, so using it without an index
      // acts on element 0.
      if (target != p && e == 0) p->samplerStates = target->samplerStates;
    }
  }
  for (const TechniqueDesc& t : desc_->techniques) {
    techniques_.emplace_back();
    TechniqueObject* to = &techniques_.back();
    to->name = t.name;
    to->annotations = MakeAnnotations(t.annotations);
    for (const PassDesc& pass : t.passes) {
      passes_.emplace_back();
      PassObject* po = &passes_.back();
      po->name = pass.name;
      po->annotations = MakeAnnotations(pass.annotations);
      for (const StateDesc& sd : pass.states) {
        states_.emplace_back();
        StateAssign* s = &states_.back();
        if (!MakeState(s, sd, error)) return false;
        po->states.push_back(s);
        // A later assignment in the pass replaces an earlier one. vs and ps are plain pointers;
        // the shared pointer in the state keeps the shader alive. For an array pick this is the
        // choice made during the build.
        if (s->info->kind == StateKind::VertexShader) po->vs = s->null ? nullptr : s->shader.get();
        if (s->info->kind == StateKind::PixelShader) po->ps = s->null ? nullptr : s->shader.get();
      }
      to->passes.push_back(po);
    }
  }
  functionNames_ = desc_->functions;
  // The first technique starts as the current one; an effect without techniques still builds.
  if (!techniques_.empty()) current_ = &techniques_.front();
  return true;
}

}  // namespace winlin::fx
