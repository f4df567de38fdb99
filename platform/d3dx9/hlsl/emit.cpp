/*
 * Turns a lowered program, whose temporaries already have physical registers, into Direct3D 9
 * shader tokens. EmitShader first gives uniforms, samplers and literals their registers, then
 * checks the totals against the profile, then maps semantics to input and output registers. Those
 * three steps fill tables indexed like the program's own lists, and the writing step looks
 * registers up there while it puts out the constant table, declarations, definitions and
 * instructions. Writing starts after all the checks have passed, so the order of the steps
 * matters. The type mapping at the top serves the constant table.
 */
#include "d3dx9/hlsl/emit.h"

#include <d3d9.h>
#include <d3dx9shader.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "d3dbc/writer.h"

namespace winlin::hlsl {

using ir::File;
using ir::Op;

// Unsigned integers are reported as D3DXPT_INT because D3DXPARAMETER_TYPE has no unsigned member.
// A base without a case of its own comes out as D3DXPT_FLOAT, so a new non-float base needs a case
// here.
D3DXPARAMETER_TYPE ParameterType(Base b) {
  switch (b) {
    case Base::Void: case Base::Struct: return D3DXPT_VOID;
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
    default: return D3DXPT_FLOAT;
  }
}

namespace {

// Where one uniform lives. A base of -1 means no register has been given yet; a count of 0 means
// the uniform takes none, and it is then skipped by the placing loop, the limits and the constant
// table.
struct Placement {
  int base = -1;     // first register (float4 or sampler)
  int count = 0;
  bool sampler = false;
};

// Constant table type description of a HLSL type.
sh::CtabType CtabTypeOf(const Type* t, bool rowMajor) {
  sh::CtabType c;
  const Type* e = t;
  c.elements = 1;
  if (t->kind == Type::Array) {
    // The table has a single element count, so nested arrays are flattened by multiplying: float4
    // x[2][3] gives 2 * 3 = 6 elements of float4.
    c.elements = static_cast<WORD>(t->arraySize);
    e = t->element;
    while (e->kind == Type::Array) {
      c.elements = static_cast<WORD>(c.elements * e->arraySize);
      e = e->element;
    }
  }
  c.type = static_cast<WORD>(ParameterType(e->base));
  switch (e->kind) {
    case Type::Scalar: c.typeClass = D3DXPC_SCALAR; break;
    case Type::Vector: c.typeClass = D3DXPC_VECTOR; c.columns = static_cast<WORD>(e->cols); break;
    case Type::Matrix:
      // The class tells the reader of the table whether a register holds a row or a column; rows
      // and columns themselves are not swapped.
      c.typeClass = rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS;
      c.rows = static_cast<WORD>(e->rows);
      c.columns = static_cast<WORD>(e->cols);
      break;
    case Type::Struct:
      c.typeClass = D3DXPC_STRUCT;
      c.type = D3DXPT_VOID;
      c.rows = 1;
      // A struct is described as one row with its scalar count as the columns, and its real layout
      // is in the members. Fields are converted recursively; a field's own rowMajor of 0 or 1
      // wins, and a negative one inherits the order of the enclosing type.
      c.columns = static_cast<WORD>(ScalarCount(e));
      for (const StructField& f : e->structDef->fields)
        c.members.push_back({f.name, CtabTypeOf(f.type, f.rowMajor >= 0 ? f.rowMajor == 1 : rowMajor)});
      break;
    default: c.typeClass = D3DXPC_OBJECT; break;
  }
  return c;
}

// Input and Output have no case here because their register type depends on the semantic and the
// profile. The writing code takes those from inputRegs and outputRegs instead.
DWORD RegType(File f) {
  switch (f) {
    case File::Phys: return D3DSPR_TEMP;
    case File::Uniform: case File::Literal: return D3DSPR_CONST;
    case File::Sampler: return D3DSPR_SAMPLER;
    case File::Addr: return D3DSPR_ADDR;
    case File::IntConst: return D3DSPR_CONSTINT;
    case File::Predicate: return D3DSPR_PREDICATE;
    default: return D3DSPR_TEMP;
  }
}

}  // namespace

// Returns false after reporting to diags when a limit or a semantic check fails; *tokens is
// assigned at the very end, so it keeps its old contents then. The uniforms in in.lowered are
// changed: computed ones receive their register in `placed`, even when a later check fails.
bool EmitShader(const EmitInput& in, std::vector<DWORD>* tokens, Diagnostics& diags) {
  const Profile& prof = *in.profile;
  ir::Program& p = in.lowered->program;
  std::vector<UniformUse>& uniforms = in.lowered->uniforms;
  bool ok = true;
  // Records the failure and carries on, so that one compilation can report several exceeded limits
  // together. The early return before writing depends on `ok`.
  auto fail = [&](int code, const std::string& text) {
    diags.Error(in.entryLoc, code, text);
    ok = false;
  };

  // --- constant registers: explicit bindings first, then in order of use.
  std::vector<Placement> place(uniforms.size());
  // Registers are handed out here without regard to the profile's limits. The highest one used is
  // compared with them later, which lets the message name the register the shader would need.
  std::vector<bool> floatTaken(1024, false), samplerTaken(64, false);
  for (size_t i = 0; i < uniforms.size(); ++i) {
    // Computed entries are dealt with before `var` is read, since they stand for a calculated
    // value and not for a declared variable. They take one float register.
    if (uniforms[i].computed) {
      place[i].count = 1;
      continue;
    }
    const Variable* v = uniforms[i].var;
    const Type* base = v->type;
    while (base->kind == Type::Array) base = base->element;
    place[i].sampler = base->IsSampler();
    place[i].count = place[i].sampler ? (v->type->kind == Type::Array ? v->type->arraySize : 1) : uniforms[i].registers;
    // Textures and other objects that are not samplers occupy no register in the shader, so a
    // count of 0 keeps them out of everything that follows.
    if (base->IsTexture() || (base->kind == Type::Object && !base->IsSampler())) place[i].count = 0;
    // A negative result means the source binds no register for this profile, and the uniform waits
    // for the placing loop. Bound ones are marked first so that nothing else is put on top of
    // them.
    int bound = RegisterFor(*v, prof.name, place[i].sampler ? 's' : 'c');
    if (bound >= 0) {
      place[i].base = bound;
      auto& taken = place[i].sampler ? samplerTaken : floatTaken;
      for (int r = 0; r < place[i].count; ++r)
        if (static_cast<size_t>(place[i].base + r) < taken.size()) taken[static_cast<size_t>(place[i].base + r)] = true;
    }
  }
  // Float uniforms reserve only the registers the code reads (up to the
  // last one read; a whole array where it is indexed with a computed
  // index). Uniforms the code no longer reads leave the table.
  {
    // One past the highest register read, for each uniform. Reading registers 0 and 2 of a
    // four-register matrix gives 3: register 1 stays reserved because the uniform must remain one
    // contiguous run.
    std::vector<int> used(uniforms.size(), 0);
    std::vector<bool> whole(uniforms.size(), false);
    for (const ir::Inst& ins : p.code)
      for (int k = 0; k < ins.nsrc; ++k) {
        const ir::Reg& r = ins.src[k].reg;
        if (r.file != File::Uniform || r.uniform < 0 || static_cast<size_t>(r.uniform) >= uniforms.size()) continue;
        size_t u = static_cast<size_t>(r.uniform);
        // With a computed index the register read is known only at run time, so the full count
        // must stay.
        if (r.relTemp >= 0) whole[u] = true;
        used[u] = std::max(used[u], r.index + 1);
      }
    for (size_t i = 0; i < uniforms.size(); ++i)
      if (!place[i].sampler && place[i].count > 0 && !whole[i])
        place[i].count = std::min(place[i].count, used[i]);
  }
  // The others in decreasing size, ties in declaration order (as the
  // reference lays them out); samplers in declaration order; computed
  // registers after the uniforms.
  std::vector<size_t> placeOrder;
  for (size_t i = 0; i < uniforms.size(); ++i) placeOrder.push_back(i);
  // Sizes are the trimmed ones. Uniforms of 1, 4 and 2 registers with nothing bound land in c6, c0
  // to c3 and c4 to c5. The tests on `computed` must come before the one on `serial`, because
  // computed entries have no variable to compare.
  std::stable_sort(placeOrder.begin(), placeOrder.end(), [&](size_t a, size_t b) {
    if (place[a].sampler != place[b].sampler) return place[a].sampler < place[b].sampler;
    if (uniforms[a].computed != uniforms[b].computed) return uniforms[b].computed;
    if (uniforms[a].computed) return a < b;
    if (!place[a].sampler && place[a].count != place[b].count) return place[a].count > place[b].count;
    return uniforms[a].var->serial < uniforms[b].var->serial;
  });
  for (size_t i : placeOrder) {
    if (place[i].base >= 0 || place[i].count == 0) continue;
    auto& taken = place[i].sampler ? samplerTaken : floatTaken;
    // First fit: the lowest run of free registers that is long enough. With c1 bound, a uniform of
    // two registers goes to c2 and c3, not c0. The run must be contiguous because later code
    // addresses register k of a uniform as base + k.
    for (size_t r = 0; r + static_cast<size_t>(place[i].count) <= taken.size(); ++r) {
      bool free = true;
      for (int k = 0; k < place[i].count; ++k) free = free && !taken[r + static_cast<size_t>(k)];
      if (!free) continue;
      place[i].base = static_cast<int>(r);
      for (int k = 0; k < place[i].count; ++k) taken[r + static_cast<size_t>(k)] = true;
      break;
    }
  }
  // Tells the caller which constant register to fill with the computed value. It is -1 for one the
  // code never reads, as its count was trimmed to 0.
  for (size_t i = 0; i < uniforms.size(); ++i)
    if (uniforms[i].computed) uniforms[i].placed = place[i].base;
  // Literals go to the first free registers.
  std::vector<int> literalReg(p.literals.size(), -1);
  {
    // Literals that no instruction reads any more keep a register of -1, which later suppresses
    // their definition and saves a constant register.
    std::vector<bool> usedLit(p.literals.size(), false);
    for (const ir::Inst& i : p.code)
      for (int s = 0; s < i.nsrc; ++s)
        if (i.src[s].reg.file == File::Literal) usedLit[static_cast<size_t>(i.src[s].reg.index)] = true;
    // `next` never has to go back, since everything below it is already taken. Literals come after
    // all uniforms so that they fill the gaps and cannot displace a variable.
    size_t next = 0;
    for (size_t l = 0; l < p.literals.size(); ++l) {
      if (!usedLit[l]) continue;
      while (next < floatTaken.size() && floatTaken[next]) ++next;
      literalReg[l] = static_cast<int>(next);
      floatTaken[next] = true;
    }
  }
  // Highest register numbers in use, -1 for none. A uniform at c4 with 3 registers has its top at
  // 4 + 3 - 1 = c6.
  int maxConst = -1, maxSampler = -1;
  for (size_t i = 0; i < uniforms.size(); ++i) {
    if (place[i].count == 0) continue;
    int top = place[i].base + place[i].count - 1;
    if (place[i].sampler) maxSampler = std::max(maxSampler, top);
    else maxConst = std::max(maxConst, top);
  }
  for (int r : literalReg) maxConst = std::max(maxConst, r);

  // --- limits
  int arith = 0, tex = 0;
  CountSlots(p, prof, &arith, &tex);
  if (arith > prof.maxSlots)
    fail(5608, "compiled shader code uses too many arithmetic instruction slots (" + std::to_string(arith) +
                   "). Max. allowed by the target (" + prof.name + ") is " + std::to_string(prof.maxSlots));
  // A maxTexSlots of 0 means the profile has no separate texture limit; likewise a negative
  // maxDependentReads turns the check below off.
  if (prof.maxTexSlots && tex > prof.maxTexSlots)
    fail(5609, "compiled shader code uses too many texture instruction slots (" + std::to_string(tex) +
                   "). Max. allowed by the target (" + prof.name + ") is " + std::to_string(prof.maxTexSlots));
  if (prof.maxDependentReads >= 0) {
    // Indexed like `uniforms`: the coordinate components a read through that sampler uses, .xy by
    // default and .xyz where samplerType is not 2.
    std::vector<uint8_t> coordMask(uniforms.size(), 0x3);
    for (size_t i = 0; i < uniforms.size(); ++i)
      if (uniforms[i].samplerType != 2) coordMask[i] = 0x7;  // cube and volume coordinates
    const ir::Inst* deepest = nullptr;
    int depth = DependentReadDepth(p, coordMask, &deepest);
    if (depth > prof.maxDependentReads) {
      // Reported at the deepest texture read instead of the entry point, so `fail` cannot be used
      // and `ok` is cleared by hand.
      diags.Error(deepest->loc, 5426,
                  "texture read nested " + std::to_string(depth) + " levels deep in dependent reads; " + prof.name +
                      " allows at most " + std::to_string(prof.maxDependentReads) + " levels of dependent texture reads");
      ok = false;
    }
  }
  if (in.tempsUsed > prof.maxTemps)
    fail(5629, "too many temporary registers: the shader needs " + std::to_string(in.tempsUsed) + ", " + prof.name +
                   " has " + std::to_string(prof.maxTemps));
  // maxConst is a register number, so reaching the limit is already an error, while tempsUsed
  // above is a count and may equal its limit. With 32 constants c31 is the last that passes.
  if (maxConst >= prof.maxConsts)
    fail(5589, "too many constant registers: the shader needs c" + std::to_string(maxConst) + ", " + prof.name +
                   " has " + std::to_string(prof.maxConsts) + " (c0 to c" + std::to_string(prof.maxConsts - 1) + ")");
  // Pixel profiles are held to the 16 samplers s0 to s15 whatever their maxSamplers says.
  int samplerLimit = prof.pixel ? 16 : prof.maxSamplers;
  if (maxSampler >= samplerLimit)
    fail(5590, "too many samplers: the shader needs s" + std::to_string(maxSampler) + ", " + prof.name + " has " +
                   std::to_string(samplerLimit));

  // --- interface registers
  struct IoReg {
    DWORD type;
    int index;
  };
  // Parallel to p.inputs and p.outputs, so an instruction's Input or Output index looks its
  // register up directly. Every entry must therefore be filled, even for a semantic that was
  // refused or left out.
  std::vector<IoReg> inputRegs, outputRegs;
  int nextV = 0;
  // Inputs the code never reads are left out (a vertex shader's output
  // struct used as the pixel shader's input carries POSITION, say).
  std::vector<bool> inputRead(p.inputs.size(), false);
  for (const ir::Inst& ins : p.code)
    for (int k = 0; k < ins.nsrc; ++k)
      if (ins.src[k].reg.file == File::Input) inputRead[static_cast<size_t>(ins.src[k].reg.index)] = true;
  // Indexed by the usage value, for messages. There are 14 names, hence the test for usage < 14
  // where it is read.
  static const char* const kUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                            "TEXCOORD", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",
                                            "COLOR", "FOG", "DEPTH", "SAMPLE"};
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    const ir::Semantic& s = p.inputs[i];
    IoReg r{D3DSPR_INPUT, 0};
    // An unread pixel input gets a placeholder to keep the indices aligned, uses up no register
    // and is not checked for a valid semantic. Vertex shader inputs are kept even when unread.
    if (!inputRead[i] && prof.pixel) {
      inputRegs.push_back(r);
      continue;
    }
    if (prof.pixel && s.usage == ir::kVPos) {
      if (prof.major < 3) fail(4502, "VPOS needs ps_3_0");
      r = {D3DSPR_MISCTYPE, 0};
    } else if (prof.pixel && s.usage == ir::kVFace) {
      if (prof.major < 3) fail(4502, "VFACE needs ps_3_0");
      r = {D3DSPR_MISCTYPE, 1};
    } else if (prof.pixel && prof.major < 3) {
      // Before ps_3_0 the semantic itself picks the register: COLOR1 is v1 and TEXCOORD3 is t3.
      if (s.usage == ir::kColor && s.usageIndex < 2) r = {D3DSPR_INPUT, s.usageIndex};
      else if (s.usage == ir::kTexCoord && s.usageIndex < prof.maxInterpolators) r = {D3DSPR_TEXTURE, s.usageIndex};
      else fail(4502, "invalid " + prof.name + " input semantic '" +
                          std::string(s.usage < 14 ? kUsageNames[s.usage] : "?") + std::to_string(s.usageIndex) +
                          "' (only COLOR0-1 and TEXCOORD0-" + std::to_string(prof.maxInterpolators - 1) + ")");
    } else {
      // Vertex shaders and ps_3_0 number their inputs in order, and the semantic in the
      // declaration does the linking. If the second of three ps_3_0 inputs is unread, the others
      // become v0 and v1.
      r = {D3DSPR_INPUT, nextV++};
      int limit = prof.pixel ? 10 : 16;
      if (r.index >= limit) fail(5623, "too many input registers: " + prof.name + " has " + std::to_string(limit));
    }
    inputRegs.push_back(r);
  }
  int nextO = 0;
  // vs_3_0 puts POSITION in o0.
  std::vector<size_t> outOrder;
  for (size_t i = 0; i < p.outputs.size(); ++i)
    if (p.outputs[i].usage == ir::kPosition && p.outputs[i].usageIndex == 0) outOrder.push_back(i);
  for (size_t i = 0; i < p.outputs.size(); ++i)
    if (!(p.outputs[i].usage == ir::kPosition && p.outputs[i].usageIndex == 0)) outOrder.push_back(i);
  // Sized up front because outOrder visits the outputs out of sequence and results are stored by
  // their original index.
  outputRegs.resize(p.outputs.size());
  for (size_t i : outOrder) {
    const ir::Semantic& s = p.outputs[i];
    IoReg r{D3DSPR_OUTPUT, 0};
    if (prof.pixel) {
      if (s.usage == ir::kColor && s.usageIndex < 4) r = {D3DSPR_COLOROUT, s.usageIndex};
      else if (s.usage == ir::kDepth && s.usageIndex == 0) r = {D3DSPR_DEPTHOUT, 0};
      else fail(4503, "invalid pixel shader output semantic (COLOR0-3 and DEPTH)");
    } else if (prof.major < 3) {
      // Older vertex profiles have fixed output registers. Position, fog and point size share the
      // D3DSPR_RASTOUT type and differ by index 0, 1 and 2.
      if (s.usage == ir::kPosition && s.usageIndex == 0) r = {D3DSPR_RASTOUT, 0};
      else if (s.usage == ir::kFog) r = {D3DSPR_RASTOUT, 1};
      else if (s.usage == ir::kPSize) r = {D3DSPR_RASTOUT, 2};
      else if (s.usage == ir::kColor && s.usageIndex < 2) r = {D3DSPR_ATTROUT, s.usageIndex};
      else if (s.usage == ir::kTexCoord && s.usageIndex < 8) r = {D3DSPR_TEXCRDOUT, s.usageIndex};
      else fail(4503, "invalid " + prof.name + " output semantic (POSITION, COLOR0-1, TEXCOORD0-7, FOG, PSIZE)");
    } else {
      r = {D3DSPR_OUTPUT, nextO++};
      if (r.index >= 12) fail(5624, "too many output registers: vs_3_0 has 12");
    }
    outputRegs[i] = r;
  }
  // Nothing may be written before this point.
  if (!ok) return false;

  // --- write
  DWORD version = prof.pixel ? D3DPS_VERSION(prof.major, prof.minor) : D3DVS_VERSION(prof.major, prof.minor);
  sh::BytecodeWriter w(version);
  sh::ConstantTableDesc table;
  table.creator = "winlin HLSL compiler";
  table.version = version;
  table.target = prof.name;
  // The table lists the variables; computed registers are the effect's.
  std::vector<size_t> order;
  for (size_t i = 0; i < uniforms.size(); ++i)
    if (!uniforms[i].computed) order.push_back(i);
  // The table is sorted by variable name, independently of register order. Computed entries were
  // filtered out above, so `var` can be read.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return uniforms[a].var->name < uniforms[b].var->name; });
  for (size_t i : order) {
    if (place[i].count == 0) continue;
    const UniformUse& u = uniforms[i];
    sh::CtabConstant c;
    // The "$" marks a uniform parameter and keeps it apart from a global variable of the same
    // name. Sorting used the name without it.
    c.name = u.var->param ? "$" + u.var->name : u.var->name;
    c.registerSet = place[i].sampler ? D3DXRS_SAMPLER : D3DXRS_FLOAT4;
    c.registerIndex = static_cast<WORD>(place[i].base);
    c.registerCount = static_cast<WORD>(place[i].count);
    c.type = CtabTypeOf(u.var->type, u.rowMajor);
    if (u.var->init && !place[i].sampler) {
      std::vector<float> values;
      // An initialiser that cannot be evaluated as a constant leaves the entry without a default
      // and is no error here.
      if (EvaluateConstant(*in.module, u.var->init, nullptr, &values, nullptr)) {
        // The default value as registers: each element starts a register.
        std::vector<float> regs(static_cast<size_t>(place[i].count) * 4, 0.0f);
        for (size_t k = 0; k < values.size(); ++k) {
          int reg, comp;
          // Maps the k-th value to its register and component: register 2, component 1 is slot 2 *
          // 4 + 1 = 9. Values for registers that were trimmed as unread fall outside `regs` and
          // are dropped.
          UniformComponent(u.var->type, u.rowMajor, static_cast<int>(k), &reg, &comp);
          size_t at = static_cast<size_t>(reg * 4 + comp);
          if (at < regs.size()) regs[at] = values[k];
        }
        c.defaultValue = regs;
      }
    }
    table.constants.push_back(c);
  }
  w.ConstantTable(table);

  // Declarations and definitions go out ahead of the instructions, as the bytecode format
  // requires.
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    const ir::Semantic& s = p.inputs[i];
    if (prof.pixel && !inputRead[i]) continue;
    // The components the code reads, gathered from all four swizzle places: a source read as .xyyy
    // gives 0x3.
    uint8_t mask = 0;
    for (const ir::Inst& ins : p.code)
      for (int k = 0; k < ins.nsrc; ++k)
        if (ins.src[k].reg.file == File::Input && ins.src[k].reg.index == static_cast<int>(i))
          for (int c = 0; c < 4; ++c) mask |= static_cast<uint8_t>(1u << ins.src[k].swz[c]);
    // A pixel input is declared with the components its type has (a float2
    // texture coordinate as .xy), even where a texture read takes all four.
    if (prof.pixel && (mask & s.mask)) mask &= s.mask;
    if (!mask) mask = 0xF;
    // Vertex inputs are declared in full, whatever is read. Of the two special pixel inputs below,
    // VPOS gets .xy and VFACE .x.
    if (!prof.pixel) mask = 0xF;
    if (inputRegs[i].type == D3DSPR_MISCTYPE) mask = inputRegs[i].index == 0 ? 0x3 : 0x1;
    // Declarations before ps_3_0 carry no semantic, since the register already identifies the
    // input, so usage and index are 0 there.
    DWORD usage = prof.pixel && prof.major < 3 ? 0 : (s.usage >= 100 ? 0 : s.usage);
    DWORD index = prof.pixel && prof.major < 3 ? 0 : s.usageIndex;
    if (inputRegs[i].type == D3DSPR_TEXTURE || (prof.pixel && prof.major < 3)) usage = 0, index = 0;
    w.Dcl(usage, index, sh::MakeDst(inputRegs[i].type, inputRegs[i].index, mask));
  }
  if (!prof.pixel && prof.major >= 3) {
    // vs_3_0 outputs are general registers, so the semantic must be declared. Following outOrder
    // makes the declarations run o0, o1, o2.
    for (size_t i : outOrder) {
      const ir::Semantic& s = p.outputs[i];
      w.Dcl(s.usage, s.usageIndex, sh::MakeDst(outputRegs[i].type, outputRegs[i].index, s.mask));
    }
  }
  for (size_t i = 0; i < uniforms.size(); ++i) {
    if (!place[i].sampler) continue;
    D3DSAMPLER_TEXTURE_TYPE type = uniforms[i].samplerType == 3 ? D3DSTT_CUBE
                                   : uniforms[i].samplerType == 4 ? D3DSTT_VOLUME
                                                                  : D3DSTT_2D;
    const Type* st = uniforms[i].var->type;
    while (st->kind == Type::Array) st = st->element;
    // A dimension given by the declared sampler type overrides the samplerType found for the
    // uniform.
    if (st->base == Base::SamplerCube) type = D3DSTT_CUBE;
    if (st->base == Base::Sampler3D) type = D3DSTT_VOLUME;
    // Only the samplers the code reads are declared.
    for (int k = 0; k < place[i].count; ++k) {
      // Checked per array element: if only element 2 of a sampler array at s1 is read, s3 alone is
      // declared, though the whole array keeps its registers.
      bool read = false;
      for (const ir::Inst& ins : p.code)
        for (int s = 0; s < ins.nsrc; ++s)
          read = read || (ins.src[s].reg.file == File::Sampler && ins.src[s].reg.uniform == static_cast<int>(i) &&
                          ins.src[s].reg.index == k);
      if (read) w.DclSampler(place[i].base + k, type);
    }
  }
  for (size_t l = 0; l < p.literals.size(); ++l) {
    if (literalReg[l] < 0) continue;
    // Works on a copy, so the markers for unused slots stay intact in the program's own literals.
    auto v = p.literals[l];
    for (float& f : v)
      if (ir::IsUnusedLiteral(f)) f = 0;  // unused slots
    w.Def(literalReg[l], v[0], v[1], v[2], v[3]);
  }
  for (size_t k = 0; k < p.intLiterals.size(); ++k) {
    // The position in the list is the register number, and instructions use that index unchanged.
    // No search is needed because uniforms are never placed in integer registers.
    const auto& v = p.intLiterals[k];
    w.DefI(static_cast<int>(k), v[0], v[1], v[2], v[3]);
  }

  // Turns a program operand into a token operand. Uniforms and samplers add their base, so index 2
  // of a uniform at c4 is c6; literals, inputs and outputs go through their tables; the remaining
  // files keep their index.
  auto src = [&](const ir::Src& s) {
    sh::SrcParam r;
    r.regType = RegType(s.reg.file);
    r.index = s.reg.index;
    switch (s.reg.file) {
      case File::Uniform: r.index = place[static_cast<size_t>(s.reg.uniform)].base + s.reg.index; break;
      case File::Literal: r.index = literalReg[static_cast<size_t>(s.reg.index)]; break;
      case File::Sampler: r.index = place[static_cast<size_t>(s.reg.uniform)].base + s.reg.index; break;
      case File::Input:
        r.regType = inputRegs[static_cast<size_t>(s.reg.index)].type;
        r.index = inputRegs[static_cast<size_t>(s.reg.index)].index;
        break;
      case File::Output:
        r.regType = outputRegs[static_cast<size_t>(s.reg.index)].type;
        r.index = outputRegs[static_cast<size_t>(s.reg.index)].index;
        break;
      default: break;
    }
    r.swizzle = sh::Swizzle(s.swz[0], s.swz[1], s.swz[2], s.swz[3]);
    // 0xE4 is the identity swizzle .xyzw, two bits a component from the lowest up: 0, 1, 2, 3.
    if (s.reg.file == File::Sampler) r.swizzle = 0xE4;
    // The values of the source modifier field: 1 negates, 11 takes the absolute value, 12 negates
    // the absolute value.
    r.modifier = s.abs ? (s.neg ? 12 : 11) : (s.neg ? 1 : 0);
    // The operand refers to a0.x and not to the temporary holding the index, so the loop below
    // must have loaded a0 before the instruction is added.
    if (s.reg.relTemp >= 0) {
      r.relative.present = true;
      r.relative.regType = D3DSPR_ADDR;
      r.relative.index = 0;
      r.relative.component = 0;
    }
    return r;
  };
  // The temporary and component whose value a0.x holds, -1 when unknown. Consecutive instructions
  // indexed by the same r3.x then share one load.
  int a0Holds = -1, a0Comp = -1;
  for (const ir::Inst& ins : p.code) {
    // Control can arrive at these points by more than one path, each with a different value in a0,
    // so the index is loaded afresh.
    if (ins.op == Op::Rep || ins.op == Op::EndRep || ins.op == Op::Ifc || ins.op == Op::Else || ins.op == Op::EndIf) {
      a0Holds = -1;
    }
    for (int s = 0; s < ins.nsrc; ++s) {
      const ir::Reg& reg = ins.src[s].reg;
      if (reg.relTemp < 0) continue;
      if (a0Holds == reg.relTemp && a0Comp == reg.relComp) continue;
      sh::SrcParam from = sh::MakeSrc(D3DSPR_TEMP, reg.relTemp, sh::Replicate(reg.relComp));
      // vs_1_1 has no mova and loads the address register with a plain mov.
      w.Op(prof.major >= 2 ? D3DSIO_MOVA : D3DSIO_MOV, sh::MakeDst(D3DSPR_ADDR, 0, 0x1), {from});
      a0Holds = reg.relTemp;
      a0Comp = reg.relComp;
    }
    // The temporary is about to change, so a0 no longer matches it. This must follow the load
    // above, because an instruction may overwrite the very index it reads.
    if (ins.hasDst && ins.dst.reg.file == File::Phys && ins.dst.reg.index == a0Holds) a0Holds = -1;
    sh::Instruction out;
    // The values of ir::Op are used directly as D3DSIO opcodes, so a new operation must carry its
    // opcode number.
    out.opcode = static_cast<DWORD>(ins.op);
    out.control = ins.control;
    if (ins.op == Op::Tex && ins.control == ir::kTexProject) out.control = 1;
    if (ins.op == Op::Tex && ins.control == ir::kTexBias) out.control = 2;
    out.hasDst = ins.hasDst;
    if (ins.hasDst) {
      out.dst.regType = ins.dst.reg.file == File::Output ? outputRegs[static_cast<size_t>(ins.dst.reg.index)].type
                                                         : RegType(ins.dst.reg.file);
      out.dst.index = ins.dst.reg.file == File::Output ? outputRegs[static_cast<size_t>(ins.dst.reg.index)].index
                                                       : ins.dst.reg.index;
      out.dst.writeMask = ins.dst.mask;
      // Bit 0 is saturate and bit 1 partial precision; the latter is dropped for vertex shaders.
      out.dst.modifiers = (ins.dst.sat ? 1u : 0u) | (ins.dst.pp && prof.pixel ? 2u : 0u);
      // Fog and point size are scalar outputs.
      if (out.dst.regType == D3DSPR_RASTOUT && out.dst.index > 0) out.dst.writeMask = 0x1;
    }
    out.srcCount = ins.nsrc;
    for (int s = 0; s < ins.nsrc; ++s) out.src[s] = src(ins.src[s]);
    if (ins.op == Op::TexKill) {
      // The tested register is written as a destination token (register
      // and write mask); the legalisation left it unswizzled.
      out.hasDst = true;
      // Starts from a fresh destination and takes the register from the source converted just
      // above, so the order matters. Clearing srcCount keeps the register from being written
      // twice.
      out.dst = sh::DstParam();
      out.dst.regType = out.src[0].regType;
      out.dst.index = out.src[0].index;
      out.dst.writeMask = 0xF;
      out.srcCount = 0;
    }
    if (ins.predicated) {
      out.predicated = true;
      out.predicate = src(ins.pred);
    }
    out.info = nullptr;
    w.Add(out);
  }
  *tokens = w.Finish();
  return true;
}

}  // namespace winlin::hlsl
