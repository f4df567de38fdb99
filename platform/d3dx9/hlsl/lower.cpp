// Values, operands and the component-wise helpers of the lowering, the
// layout of uniforms, and the entry point with its inputs and outputs.
#include <cmath>
#include <cstring>

#include "d3dx9/hlsl/lower_internal.h"

namespace winlin::hlsl {

using ir::File;

// --- layout -----------------------------------------------------------------

int ScalarCount(const Type* t) {
  // Gives the number of floats in the flattened value, which is the length of comps for a value of
  // numbers. A float4x4[2] gives 2 * 16 = 32; kinds without scalars, such as objects, give 0.
  switch (t->kind) {
    case Type::Scalar:
    case Type::Vector:
    case Type::Matrix: return t->rows * t->cols;
    case Type::Array: return t->arraySize * ScalarCount(t->element);
    case Type::Struct: {
      int n = 0;
      for (const StructField& f : t->structDef->fields) n += ScalarCount(f.type);
      return n;
    }
    default: return 0;
  }
}

// Gives the constant registers a uniform takes. Nothing is packed: a float next to a float3 in a
// struct takes two registers. A float3x4 takes 4 registers column-major and 3 row-major. A field's
// own rowMajor, when not negative, overrides the order passed in.
int RegisterCount(const Type* t, bool rowMajor) {
  switch (t->kind) {
    case Type::Scalar:
    case Type::Vector: return 1;
    case Type::Matrix: return rowMajor ? t->rows : t->cols;
    case Type::Array: return t->arraySize * RegisterCount(t->element, rowMajor);
    case Type::Struct: {
      int n = 0;
      for (const StructField& f : t->structDef->fields)
        n += RegisterCount(f.type, f.rowMajor >= 0 ? f.rowMajor == 1 : rowMajor);
      return n;
    }
    case Type::Object: return 1;
    default: return 0;
  }
}

// Maps k, an index into the flattened value (matrices row by row), to a register offset and a
// component. It must agree with ScalarCount on the order of k and with RegisterCount on the size
// of each part, or values are read from a neighbour's registers.
void UniformComponent(const Type* t, bool rowMajor, int k, int* reg, int* comp) {
  switch (t->kind) {
    case Type::Scalar: *reg = 0, *comp = 0; return;
    case Type::Vector: *reg = 0, *comp = k; return;
    case Type::Matrix: {
      // For a float3x4 and k = 6 this gives r = 1, c = 2: register 1, component 2 when row-major,
      // register 2, component 1 when column-major.
      int r = k / t->cols, c = k % t->cols;
      if (rowMajor) *reg = r, *comp = c;
      else *reg = c, *comp = r;
      return;
    }
    case Type::Array: {
      int per = ScalarCount(t->element);
      // For a column-major float2x2[3] and k = 9, per is 4 and i is 2; the remainder 1 lies in
      // register 1 of its element, so the result is register 2 * 2 + 1 = 5, component 0.
      int i = k / per;
      UniformComponent(t->element, rowMajor, k % per, reg, comp);
      *reg += i * RegisterCount(t->element, rowMajor);
      return;
    }
    case Type::Struct: {
      // Walks the fields, taking each one's scalars off k and adding its registers to regBase. In
      // { float a; float3 b; }, k = 2 passes a, leaving k = 1 and regBase = 1, so it names
      // register 1, component 1.
      int regBase = 0;
      for (const StructField& f : t->structDef->fields) {
        bool rm = f.rowMajor >= 0 ? f.rowMajor == 1 : rowMajor;
        int n = ScalarCount(f.type);
        if (k < n) {
          UniformComponent(f.type, rm, k, reg, comp);
          *reg += regBase;
          return;
        }
        k -= n;
        regBase += RegisterCount(f.type, rm);
      }
      *reg = 0, *comp = 0;
      return;
    }
    default: *reg = 0, *comp = 0;
  }
}

// --- values -----------------------------------------------------------------

Value Lowerer::ConstValue(const Type* t, const std::vector<float>& v) {
  Value r;
  r.type = t;
  for (float f : v) r.comps.push_back(ConstComp(f));
  return r;
}

Value Lowerer::Scalar(float v) { return ConstValue(m_.Scalar(Base::Float), {v}); }

Value Lowerer::ZeroValue(const Type* t) {
  return ConstValue(t, std::vector<float>(static_cast<size_t>(ScalarCount(t)), 0.0f));
}

// Only names lanes 0 to n - 1 of the temporary; no code is emitted, so the instruction that writes
// them is the caller's business.
std::vector<Comp> Lowerer::ResultComps(int temp, int n) {
  std::vector<Comp> out;
  for (int i = 0; i < n; ++i) {
    Comp c;
    c.isConst = false;
    c.reg.file = File::Temp;
    c.reg.index = temp;
    c.c = static_cast<uint8_t>(i);
    out.push_back(c);
  }
  return out;
}

Value Lowerer::TempValue(const Type* t, int temp) {
  Value v;
  v.type = t;
  v.comps = ResultComps(temp, ScalarCount(t));
  return v;
}

// Comparing bit patterns keeps 0 and -0 apart and lets a NaN match itself, neither of which ==
// would do.
static uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace winlin::hlsl

namespace winlin::hlsl::ir {

float UnusedLiteral() {
  float f;
  std::memcpy(&f, &kUnusedLiteralBits, 4);
  return f;
}

// Compared by bits because == does not compare patterns: it is false for any NaN and true for 0
// against -0.
bool IsUnusedLiteral(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u == kUnusedLiteralBits;
}

}  // namespace winlin::hlsl::ir

namespace winlin::hlsl {

// Takes at most four values, one per swizzle lane, and returns an operand whose lane k reads
// values[k]. With a register holding {1, 2, free, free}, the values {2, 3} reuse lane 1 for the 2
// and put the 3 in lane 2, giving the swizzle 1, 2, 2, 2.
ir::Src Lowerer::LiteralOperand(const std::vector<float>& values) {
  // Distinct values (by their bits, NaNs too), each found in (or added to)
  // one pool register.
  auto& pool = prog_.literals;
  const float unused = ir::UnusedLiteral();
  // The loop goes one step past the end of the pool, where a new register with four free lanes is
  // added, so up to four values find room there at the latest.
  for (size_t r = 0; r <= pool.size(); ++r) {
    if (r == pool.size()) pool.push_back({unused, unused, unused, unused});
    std::array<float, 4>& reg = pool[r];
    // Work is done on a copy, so a register that turns out too full is left unchanged when the
    // search moves on.
    std::array<float, 4> trial = reg;
    bool fits = true;
    ir::Src s;
    for (size_t k = 0; k < values.size() && fits; ++k) {
      int slot = -1;
      for (int j = 0; j < 4; ++j)
        if (!ir::IsUnusedLiteral(trial[j]) && Bits(trial[j]) == Bits(values[k])) slot = j;
      if (slot < 0) {
        for (int j = 0; j < 4; ++j)
          if (ir::IsUnusedLiteral(trial[j])) {
            trial[j] = values[k];
            slot = j;
            break;
          }
      }
      if (slot < 0) fits = false;
      else s.swz[k] = static_cast<uint8_t>(slot);
    }
    if (!fits) continue;
    reg = trial;
    // The remaining lanes repeat the last one used, so a single value reads as a replicated
    // scalar.
    for (size_t k = values.size(); k < 4; ++k) s.swz[k] = s.swz[values.empty() ? 0 : values.size() - 1];
    s.reg.file = File::Literal;
    s.reg.index = static_cast<int>(r);
    return s;
  }
  return ir::Src();
}

// Appends one instruction that writes lanes 0 to n - 1 of a new temporary, n being at most 4 (n =
// 3 gives mask 7). Callers build srcs with Operand first; whatever movs that needs are thus
// already in the code ahead of this instruction.
std::vector<Comp> Lowerer::Emit(Op op, int n, std::vector<ir::Src> srcs, const SourceLoc& loc, bool sat,
                                uint8_t control) {
  ir::Inst in;
  in.op = op;
  in.control = control;
  in.loc = loc;
  int t = NewTemp();
  in.dst.reg.file = File::Temp;
  in.dst.reg.index = t;
  in.dst.mask = static_cast<uint8_t>((1u << n) - 1);
  in.dst.sat = sat;
  in.dst.pp = opt_.partialPrecision;
  in.nsrc = static_cast<int>(srcs.size());
  for (size_t i = 0; i < srcs.size(); ++i) in.src[i] = srcs[i];
  prog_.code.push_back(in);
  return ResultComps(t, n);
}

// Turns up to four scalars into one source operand. Constants go to the literal pool, scalars that
// share a register and modifiers become a swizzle, and anything else is gathered into a temporary.
// Since this can append code, it must be called before the instruction that uses the operand is
// appended.
ir::Src Lowerer::Operand(const std::vector<Comp>& comps, const SourceLoc& loc) {
  bool allConst = true, sameReg = true;
  for (const Comp& c : comps) {
    if (!c.isConst) allConst = false;
    if (c.isConst || !(c.reg == comps[0].reg) || c.neg != comps[0].neg || c.abs != comps[0].abs ||
        comps[0].isConst)
      sameReg = false;
  }
  if (allConst) {
    std::vector<float> v;
    for (const Comp& c : comps) v.push_back(c.value);
    return LiteralOperand(v);
  }
  if (sameReg) {
    ir::Src s;
    s.reg = comps[0].reg;
    s.neg = comps[0].neg;
    s.abs = comps[0].abs;
    // Unused lanes repeat the last component: two components x and y give the swizzle x, y, y, y.
    for (size_t k = 0; k < 4; ++k) s.swz[k] = comps[std::min(k, comps.size() - 1)].c;
    if (s.abs && !prof_.hasAbsModifier) {
      // Profiles without the _abs modifier take the absolute value first.
      Comp base = comps[0];
      std::vector<Comp> plain;
      // Abs must see the components without modifiers, and the sign is put back on its result,
      // since the operand stands for -|x|. The result carries no abs flag and lies in one
      // temporary, so the recursive call ends at the swizzle case.
      for (const Comp& c : comps) {
        Comp p = c;
        p.neg = false;
        p.abs = false;
        plain.push_back(p);
      }
      std::vector<Comp> a = Abs(plain, loc);
      if (base.neg)
        for (Comp& c : a) c.neg = true;
      return Operand(a, loc);
    }
    return s;
  }
  // A list that was gathered before is read again from its temporary, without new movs. This holds
  // only while the temporary and the registers it was filled from keep their values, so entries
  // must not outlive a write to either.
  for (const auto& g : gathers_)
    if (g.first == comps) {
      ir::Src s;
      s.reg.file = File::Temp;
      s.reg.index = g.second;
      for (size_t k = 0; k < 4; ++k) s.swz[k] = static_cast<uint8_t>(std::min(k, comps.size() - 1));
      return s;
    }
  // Gather into a new temporary: one mov per source register.
  int t = NewTemp();
  gathers_.push_back({comps, t});
  std::vector<bool> done(comps.size(), false);
  // Each pass emits one mov for all lanes that share the source of lane i. For {r0.x, c1.y, r0.z,
  // 2.0} that makes three movs, with masks 5, 2 and 8.
  for (size_t i = 0; i < comps.size(); ++i) {
    if (done[i]) continue;
    ir::Inst mv;
    mv.op = Op::Mov;
    mv.loc = loc;
    mv.dst.reg.file = File::Temp;
    mv.dst.reg.index = t;
    mv.dst.mask = 0;
    // Lanes outside the group keep a copy of component i, so everything handed to Abs below comes
    // from one register with one set of modifiers.
    std::vector<Comp> group(4, comps[i]);
    std::vector<float> constVals;
    bool isConst = comps[i].isConst;
    for (size_t j = i; j < comps.size(); ++j) {
      if (done[j]) continue;
      bool same = isConst ? comps[j].isConst
                          : (!comps[j].isConst && comps[j].reg == comps[i].reg && comps[j].neg == comps[i].neg &&
                             comps[j].abs == comps[i].abs);
      if (!same) continue;
      done[j] = true;
      mv.dst.mask |= static_cast<uint8_t>(1u << j);
      group[j] = comps[j];
    }
    if (isConst) {
      std::vector<float> vals(4, 0.0f);
      for (size_t j = 0; j < comps.size(); ++j)
        if (mv.dst.mask & (1u << j)) vals[j] = comps[j].value;
      // Only the masked lanes matter; fill the others with a used value.
      std::vector<float> used;
      for (size_t j = 0; j < comps.size(); ++j)
        if (mv.dst.mask & (1u << j)) used.push_back(comps[j].value);
      ir::Src lit = LiteralOperand(used);
      size_t u = 0;
      ir::Src s = lit;
      // lit holds the used values packed from lane 0, but a mov copies lane to lane, so they are
      // spread to the masked positions. With lanes 1 and 3 masked, lit.swz[0] goes to lane 1 and
      // lit.swz[1] to lane 3.
      for (size_t j = 0; j < 4; ++j) {
        if (j < comps.size() && (mv.dst.mask & (1u << j))) s.swz[j] = lit.swz[u++];
        else s.swz[j] = lit.swz[0];
      }
      mv.src[0] = s;
    } else {
      std::vector<Comp> plain = group;
      bool needAbs = comps[i].abs && !prof_.hasAbsModifier;
      if (needAbs) {
        // As in the single-register case, the modifiers come off before Abs and the sign goes back
        // on afterwards. The result has its lanes in order, so plain[j] still belongs to lane j.
        for (Comp& c : plain) c.abs = false, c.neg = false;
        plain = Abs(plain, loc);
        if (comps[i].neg)
          for (Comp& c : plain) c.neg = true;
      }
      ir::Src s;
      s.reg = plain[i].reg;
      s.neg = plain[i].neg;
      s.abs = plain[i].abs;
      // Lane j of the destination reads swz[j]; unwritten lanes repeat component i to stay within
      // the same register.
      for (size_t j = 0; j < 4; ++j) s.swz[j] = (j < comps.size() && (mv.dst.mask & (1u << j))) ? plain[j].c : plain[i].c;
      mv.src[0] = s;
    }
    mv.nsrc = 1;
    prog_.code.push_back(mv);
  }
  ir::Src s;
  s.reg.file = File::Temp;
  s.reg.index = t;
  for (size_t k = 0; k < 4; ++k) s.swz[k] = static_cast<uint8_t>(std::min(k, comps.size() - 1));
  return s;
}

// The result is a new temporary, so it keeps the present values even if the source registers are
// written later. Takes at most four components.
std::vector<Comp> Lowerer::Copy(const std::vector<Comp>& comps, const SourceLoc& loc) {
  return Emit(Op::Mov, static_cast<int>(comps.size()), {Operand(comps, loc)}, loc);
}

// The width of a component-wise operation: scalars broadcast, longer
// operands are cut to the shortest (as the types' implicit truncation does).
static size_t Width(std::initializer_list<size_t> sizes) {
  // Sizes 4, 1 and 3 give 3, and 1 and 1 give 1. A size of zero is passed over, so the result is
  // zero only if all sizes are.
  size_t n = 0;
  for (size_t s : sizes)
    if (s > 1 && (n <= 1 || s < n)) n = s;
    else if (s == 1 && n == 0) n = 1;
  return n;
}

// Brings an operand to n components: a scalar is repeated, a longer one cut, a shorter one padded
// with its last component. An empty operand comes back empty, so callers that index up to n must
// not pass one. Sizes taken from Width never need the padding.
Lowerer::Comps Lowerer::Broadcast(const Comps& a, size_t n) const {
  if (a.size() == 1 && n > 1) return Comps(n, a[0]);
  if (a.size() > n) return Comps(a.begin(), a.begin() + static_cast<long>(n));
  if (a.size() < n && !a.empty()) {
    Comps r = a;
    r.resize(n, a.back());
    return r;
  }
  return a;
}

// Splits work on more than four scalars into groups of four.
template <typename F>
static Lowerer::Comps InGroups(size_t n, F f) {
  Lowerer::Comps out;
  for (size_t base = 0; base < n; base += 4) {
    // The last group may be short: n = 6 gives the calls f(0, 4) and f(4, 2).
    size_t len = std::min<size_t>(4, n - base);
    Lowerer::Comps part = f(base, len);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A one-component operand stands for all lanes, so it is repeated and not indexed; Pick treats it
// the same way.
static Lowerer::Comps Slice(const Lowerer::Comps& a, size_t base, size_t len) {
  if (a.size() == 1) return Lowerer::Comps(len, a[0]);
  return Lowerer::Comps(a.begin() + static_cast<long>(base), a.begin() + static_cast<long>(base + len));
}

static Lowerer::Comps Pick(const Lowerer::Comps& a, const std::vector<size_t>& lanes) {
  Lowerer::Comps r;
  for (size_t i : lanes) r.push_back(a.size() == 1 ? a[0] : a[i]);
  return r;
}

// Two scalars that one operand (one register and modifier, or the literal
// pool) can hold together.
static bool SameSource(const Comp& a, const Comp& b) {
  if (a.isConst || b.isConst) return a.isConst && b.isConst;
  return a.reg == b.reg && a.neg == b.neg && a.abs == b.abs;
}

// Component-wise work on more than four scalars (a matrix) in groups of up
// to four lanes whose operands each come from one register: the rows of a
// column-major matrix lie across registers, so groups of four in memory
// order would gather every operand first. Profiles without arbitrary
// swizzles take the lanes in order.
template <typename F>
static Lowerer::Comps InRegisterGroups(const Lowerer& L, size_t n, std::initializer_list<const Lowerer::Comps*> ops,
                                       F f) {
  std::vector<std::vector<size_t>> groups;
  // Up to four lanes always stay one group in their own order, so the result lies in one temporary
  // with lane k at component k. Operand relies on this when it calls Abs.
  if (n <= 4 || !L.prof_.arbitrarySwizzle) {
    for (size_t base = 0; base < n; base += 4) {
      groups.emplace_back();
      for (size_t k = base; k < std::min(n, base + 4); ++k) groups.back().push_back(k);
    }
  } else {
    std::vector<bool> taken(n, false);
    // Each free lane opens a group and draws in later lanes that match it in all operands. Testing
    // against the first lane is enough, as SameSource is transitive. In a column-major 4x4 matrix,
    // lanes 0, 4, 8 and 12 share a register and form the first group.
    for (size_t i = 0; i < n; ++i) {
      if (taken[i]) continue;
      std::vector<size_t> g = {i};
      taken[i] = true;
      for (size_t j = i + 1; j < n && g.size() < 4; ++j) {
        if (taken[j]) continue;
        bool same = true;
        for (const Lowerer::Comps* o : ops)
          if (o->size() > 1 && !SameSource((*o)[i], (*o)[j])) same = false;
        if (!same) continue;
        g.push_back(j);
        taken[j] = true;
      }
      groups.push_back(g);
    }
  }
  Lowerer::Comps out(n);
  for (const auto& g : groups) {
    Lowerer::Comps part = f(g);
    // f returns its results packed in group order; this puts them back in the lanes they came
    // from.
    for (size_t k = 0; k < g.size() && k < part.size(); ++k) out[g[k]] = part[k];
  }
  return out;
}

// Folds only if all components are constant and a fold function is given; with a null fold the
// operation is emitted even for constants. A mix of constants and registers is emitted as a whole.
Lowerer::Comps Lowerer::Unary(Op op, const Comps& a, const SourceLoc& loc, float (*fold)(float)) {
  bool allConst = true;
  for (const Comp& c : a) allConst = allConst && c.isConst;
  if (allConst && fold) {
    Comps r;
    for (const Comp& c : a) r.push_back(ConstComp(fold(c.value)));
    return r;
  }
  return InRegisterGroups(*this, a.size(), {&a}, [&](const std::vector<size_t>& g) {
    return Emit(op, static_cast<int>(g.size()), {Operand(Pick(a, g), loc)}, loc);
  });
}

Lowerer::Comps Lowerer::Binary(Op op, const Comps& a, const Comps& b, const SourceLoc& loc,
                               float (*fold)(float, float)) {
  size_t n = Width({a.size(), b.size()});
  Comps x = Broadcast(a, n), y = Broadcast(b, n);
  Comps r;
  // A null fold turns folding off; Compare passes null because it has dealt with the constant case
  // itself.
  bool allConst = fold != nullptr;
  for (size_t i = 0; i < n && allConst; ++i) allConst = x[i].isConst && y[i].isConst;
  if (allConst) {
    for (size_t i = 0; i < n; ++i) r.push_back(ConstComp(fold(x[i].value, y[i].value)));
    return r;
  }
  return InRegisterGroups(*this, n, {&x, &y}, [&](const std::vector<size_t>& g) {
    return Emit(op, static_cast<int>(g.size()), {Operand(Pick(x, g), loc), Operand(Pick(y, g), loc)}, loc);
  });
}

// The comparison is by value, so -0 counts as 0 here, unlike in the literal pool.
static bool IsConstValue(const Comp& c, float v) { return c.isConst && c.value == v; }
static bool AllConst(const Lowerer::Comps& a, float v) {
  for (const Comp& c : a)
    if (!IsConstValue(c, v)) return false;
  return true;
}

Lowerer::Comps Lowerer::Add(const Comps& a, const Comps& b, const SourceLoc& loc) {
  // Adding zero returns the other operand without code. The size test guards the width: a scalar
  // plus a four-component zero must give four components, so it may not return the scalar.
  if (AllConst(b, 0) && b.size() <= a.size()) return a;
  if (AllConst(a, 0) && a.size() <= b.size()) return b;
  return Binary(Op::Add, a, b, loc, [](float x, float y) { return x + y; });
}

Lowerer::Comps Lowerer::Neg(const Comps& a) {
  Comps r = a;
  // No code is emitted. A constant takes the sign into its value because Operand reads only the
  // value of constants and ignores their flags. For a register the flag applies on top of abs, so
  // negating |x| gives -|x|.
  for (Comp& c : r) {
    if (c.isConst) c.value = -c.value;
    else c.neg = !c.neg;
  }
  return r;
}

Lowerer::Comps Lowerer::Sub(const Comps& a, const Comps& b, const SourceLoc& loc) { return Add(a, Neg(b), loc); }

Lowerer::Comps Lowerer::Mul(const Comps& a, const Comps& b, const SourceLoc& loc) {
  if (AllConst(b, 1) && b.size() <= a.size()) return a;
  if (AllConst(a, 1) && a.size() <= b.size()) return b;
  // A factor of -1 becomes a source modifier and costs no instruction.
  if (AllConst(b, -1) && b.size() <= a.size()) return Neg(a);
  return Binary(Op::Mul, a, b, loc, [](float x, float y) { return x * y; });
}

Lowerer::Comps Lowerer::Mad(const Comps& a, const Comps& b, const Comps& c, const SourceLoc& loc) {
  size_t n = Width({a.size(), b.size(), c.size()});
  Comps x = Broadcast(a, n), y = Broadcast(b, n), z = Broadcast(c, n);
  // True only if both factors are constant in all lanes. In that case, or with a zero addend or a
  // factor of one, Mul and Add do better apart: the product folds, the add drops out or the
  // multiply does, so at most one instruction per group remains.
  bool anyConstProduct = true;
  for (size_t i = 0; i < n; ++i) anyConstProduct = anyConstProduct && x[i].isConst && y[i].isConst;
  if (anyConstProduct || AllConst(z, 0) || AllConst(x, 1) || AllConst(y, 1)) return Add(Mul(x, y, loc), z, loc);
  return InRegisterGroups(*this, n, {&x, &y, &z}, [&](const std::vector<size_t>& g) {
    return Emit(Op::Mad, static_cast<int>(g.size()), {Operand(Pick(x, g), loc), Operand(Pick(y, g), loc), Operand(Pick(z, g), loc)},
                loc);
  });
}

Lowerer::Comps Lowerer::Scalarwise(Op op, const Comps& a, const SourceLoc& loc, float (*fold)(float)) {
  // rcp, rsq, exp, log, pow-like: one instruction per component, all into
  // one temporary.
  bool allConst = fold != nullptr;
  for (const Comp& c : a) allConst = allConst && c.isConst;
  if (allConst) {
    Comps r;
    for (const Comp& c : a) r.push_back(ConstComp(fold(c.value)));
    return r;
  }
  int t = NewTemp();
  Comps r;
  for (size_t i = 0; i < a.size(); ++i) {
    // In a mixed operand the constants are folded one by one, and only the register components
    // cost an instruction.
    if (a[i].isConst && fold) {
      r.push_back(ConstComp(fold(a[i].value)));
      continue;
    }
    // The same input component gives the same result.
    bool reused = false;
    // For {x, y, x} two instructions are emitted, and the third result names the lane that holds
    // the first.
    for (size_t j = 0; j < i; ++j)
      if (a[j] == a[i] && !r[j].isConst) {
        r.push_back(r[j]);
        reused = true;
        break;
      }
    if (reused) continue;
    ir::Inst in;
    in.op = op;
    in.loc = loc;
    in.dst.reg.file = File::Temp;
    in.dst.reg.index = t;
    size_t slot = i % 4;
    // The first four components share one temporary, each in its own lane. From the fifth on, each
    // emitted component gets a new temporary, so that slot 0 for i = 4 does not overwrite the
    // result for i = 0.
    if (i >= 4) {
      t = NewTemp();
      in.dst.reg.index = t;
    }
    in.dst.mask = static_cast<uint8_t>(1u << slot);
    in.dst.pp = opt_.partialPrecision;
    ir::Src s = OperandScalar(a[i], loc);
    // The operation reads a single scalar, so the same component is put in all lanes whichever
    // lane is written.
    for (int k = 0; k < 4; ++k) s.swz[k] = s.swz[0];
    in.src[0] = s;
    in.nsrc = 1;
    prog_.code.push_back(in);
    Comp c;
    c.isConst = false;
    c.reg.file = File::Temp;
    c.reg.index = t;
    c.c = static_cast<uint8_t>(slot);
    r.push_back(c);
  }
  return r;
}

Lowerer::Comps Lowerer::Rcp(const Comps& a, const SourceLoc& loc) {
  return Scalarwise(Op::Rcp, a, loc, [](float x) { return 1.0f / x; });
}

// Constants are divided directly, because multiplying by a reciprocal would round twice. Otherwise
// y goes through Rcp, which folds constant divisors: v / 4 becomes a single multiply by 0.25.
Lowerer::Comps Lowerer::Div(const Comps& a, const Comps& b, const SourceLoc& loc) {
  size_t n = Width({a.size(), b.size()});
  Comps x = Broadcast(a, n), y = Broadcast(b, n);
  bool allConst = true;
  for (size_t i = 0; i < n; ++i) allConst = allConst && x[i].isConst && y[i].isConst;
  if (allConst) {
    Comps r;
    for (size_t i = 0; i < n; ++i) r.push_back(ConstComp(x[i].value / y[i].value));
    return r;
  }
  return Mul(x, Rcp(y, loc), loc);
}

Lowerer::Comps Lowerer::Min(const Comps& a, const Comps& b, const SourceLoc& loc) {
  // The comparison is false if either side is a NaN, so this fold and the one in Max then give the
  // second operand.
  return Binary(Op::Min, a, b, loc, [](float x, float y) { return x < y ? x : y; });
}

Lowerer::Comps Lowerer::Max(const Comps& a, const Comps& b, const SourceLoc& loc) {
  return Binary(Op::Max, a, b, loc, [](float x, float y) { return x >= y ? x : y; });
}

// Constants are folded, and with the _abs modifier only flags change: neg is cleared because |-x|
// equals |x|. If some register component can use neither way, the whole operand is redone with an
// instruction.
Lowerer::Comps Lowerer::Abs(const Comps& a, const SourceLoc& loc) {
  Comps r = a;
  bool allConstOrMod = true;
  for (Comp& c : r) {
    if (c.isConst) c.value = std::fabs(c.value);
    else if (prof_.hasAbsModifier) c.abs = true, c.neg = false;
    else allConstOrMod = false;
  }
  if (allConstOrMod) return r;
  Comps plain = a;
  // Dropping both modifiers is right because the absolute value of x, -x and |x| is the same.
  // Without an abs instruction the result is max(x, -x).
  for (Comp& c : plain) c.neg = false, c.abs = false;
  if (prof_.hasMathOps) return Unary(Op::Abs, plain, loc, [](float x) { return std::fabs(x); });
  return Max(plain, Neg(plain), loc);
}

Lowerer::Comps Lowerer::Saturate(const Comps& a, const SourceLoc& loc) {
  bool allConst = true;
  for (const Comp& c : a) allConst = allConst && c.isConst;
  if (allConst) {
    Comps r;
    // A NaN fails both tests and stays a NaN.
    for (const Comp& c : a) r.push_back(ConstComp(c.value < 0 ? 0 : c.value > 1 ? 1 : c.value));
    return r;
  }
  // The clamp rides on a mov as the _sat modifier; InGroups is needed because Emit writes at most
  // four lanes.
  if (prof_.pixel || prof_.major >= 3) {
    return InGroups(a.size(), [&](size_t b, size_t n) {
      return Emit(Op::Mov, static_cast<int>(n), {Operand(Slice(a, b, n), loc)}, loc, true);
    });
  }
  // Vertex shaders before 3.0 have no _sat.
  return Min(Max(a, {ConstComp(0)}, loc), {ConstComp(1)}, loc);
}

Lowerer::Comps Lowerer::Dot(const Comps& a, const Comps& b, const SourceLoc& loc) {
  size_t n = Width({a.size(), b.size()});
  Comps x = Broadcast(a, n), y = Broadcast(b, n);
  bool allConst = true;
  for (size_t i = 0; i < n; ++i) allConst = allConst && x[i].isConst && y[i].isConst;
  if (allConst) {
    float s = 0;
    for (size_t i = 0; i < n; ++i) s += x[i].value * y[i].value;
    return {ConstComp(s)};
  }
  // Terms with a constant zero factor add nothing (zero times anything is
  // zero in these models' dot products).
  std::vector<size_t> live;
  // A dot with the constant (1, 0, 0, 1) keeps lanes 0 and 3, so it goes on as a two-term product.
  for (size_t i = 0; i < n; ++i)
    if (!IsConstValue(x[i], 0) && !IsConstValue(y[i], 0)) live.push_back(i);
  if (live.empty()) return {ConstComp(0)};
  if (live.size() < n) {
    x = Pick(x, live);
    y = Pick(y, live);
    n = live.size();
  }
  // One term left is a plain multiply, and Mul drops even that if the factor is 1.
  if (n == 1) return Mul(x, y, loc);
  if (n == 2) {
    // dp2add adds a scalar to the two-term product, so zero is given as its third operand. Vertex
    // profiles get x0 * y0 and then a mad for the second term.
    if (prof_.pixel) return Emit(Op::Dp2Add, 1, {Operand(x, loc), Operand(y, loc), Operand({ConstComp(0)}, loc)}, loc);
    return Mad({x[1]}, {y[1]}, Mul({x[0]}, {y[0]}, loc), loc);
  }
  return Emit(n == 3 ? Op::Dp3 : Op::Dp4, 1, {Operand(x, loc), Operand(y, loc)}, loc);
}

Lowerer::Comps Lowerer::Frac(const Comps& a, const SourceLoc& loc) {
  return Unary(Op::Frc, a, loc, [](float x) { return x - std::floor(x); });
}

Lowerer::Comps Lowerer::Floor(const Comps& a, const SourceLoc& loc) {
  bool allConst = true;
  for (const Comp& c : a) allConst = allConst && c.isConst;
  if (allConst) {
    Comps r;
    for (const Comp& c : a) r.push_back(ConstComp(std::floor(c.value)));
    return r;
  }
  // For a = -1.25 the fraction is 0.75, and -1.25 - 0.75 gives -2.
  return Sub(a, Frac(a, loc), loc);
}

Lowerer::Comps Lowerer::Truncate(const Comps& a, const SourceLoc& loc) {
  bool allConst = true;
  for (const Comp& c : a) allConst = allConst && c.isConst;
  if (allConst) {
    Comps r;
    for (const Comp& c : a) r.push_back(ConstComp(std::trunc(c.value)));
    return r;
  }
  // Rounds the magnitude down and then restores the sign, which rounds toward zero: -1.75 has
  // magnitude 1.75, floor 1, and gives -1. Floor alone would give -2.
  Comps mag = Floor(Abs(a, loc), loc);
  if (prof_.hasCmp) {
    // a >= 0 ? mag : -mag (a NaN gives NaN either way).
    return InGroups(a.size(), [&](size_t base, size_t len) {
      return Emit(Op::Cmp, static_cast<int>(len),
                  {Operand(Slice(a, base, len), loc), Operand(Slice(mag, base, len), loc),
                   Operand(Neg(Slice(mag, base, len)), loc)},
                  loc);
    });
  }
  return Select(Less(a, {ConstComp(0)}, loc), Neg(mag), mag, loc);
}

// a < b (less) or a >= b: slt/sge in vertex shaders, cmp on a - b in pixel
// shaders; 1.0 for true.
static Lowerer::Comps Compare(Lowerer& L, bool less, const Lowerer::Comps& a, const Lowerer::Comps& b,
                              const SourceLoc& loc) {
  size_t n = Width({a.size(), b.size()});
  Lowerer::Comps x = L.Broadcast(a, n), y = L.Broadcast(b, n);
  bool allConst = true;
  for (size_t i = 0; i < n; ++i) allConst = allConst && x[i].isConst && y[i].isConst;
  if (allConst) {
    Lowerer::Comps r;
    for (size_t i = 0; i < n; ++i) r.push_back(L.ConstComp((x[i].value < y[i].value) == less ? 1.0f : 0.0f));
    return r;
  }
  // No fold function is passed, as the all-constant case has returned above.
  if (L.prof_.hasSlt) return L.Binary(less ? Op::Slt : Op::Sge, x, y, loc, nullptr);
  // cmp tests d >= 0 and takes its third operand for NaN. a >= b is
  // cmp(a - b, 1, 0), false for NaN; a < b needs the ordered test too:
  // cmp(a - b, 0, cmp(b - a, 1, 0)), so that NaN compares false.
  Lowerer::Comps d = L.Sub(x, y, loc);
  return InGroups(n, [&](size_t base, size_t len) {
    Lowerer::Comps part = Slice(d, base, len);
    if (!less)
      return L.Emit(Op::Cmp, static_cast<int>(len),
                    {L.Operand(part, loc), L.Operand({L.ConstComp(1)}, loc), L.Operand({L.ConstComp(0)}, loc)}, loc);
    // For a = 1 and b = 2, d is -1, so ordered tests 1 >= 0 and is 1, and the outer cmp selects
    // it. For equal values d is 0 and the outer cmp gives 0.
    Lowerer::Comps ordered =
        L.Emit(Op::Cmp, static_cast<int>(len),
               {L.Operand(L.Neg(part), loc), L.Operand({L.ConstComp(1)}, loc), L.Operand({L.ConstComp(0)}, loc)}, loc);
    return L.Emit(Op::Cmp, static_cast<int>(len),
                  {L.Operand(part, loc), L.Operand({L.ConstComp(0)}, loc), L.Operand(ordered, loc)}, loc);
  });
}

Lowerer::Comps Lowerer::Less(const Comps& a, const Comps& b, const SourceLoc& loc) {
  return Compare(*this, true, a, b, loc);
}

Lowerer::Comps Lowerer::GreaterEq(const Comps& a, const Comps& b, const SourceLoc& loc) {
  return Compare(*this, false, a, b, loc);
}

Lowerer::Comps Lowerer::Equal(const Comps& a, const Comps& b, const SourceLoc& loc) {
  size_t n = Width({a.size(), b.size()});
  Comps x = Broadcast(a, n), y = Broadcast(b, n);
  bool allConst = true;
  for (size_t i = 0; i < n; ++i) allConst = allConst && x[i].isConst && y[i].isConst;
  if (allConst) {
    Comps r;
    for (size_t i = 0; i < n; ++i) r.push_back(ConstComp(x[i].value == y[i].value ? 1.0f : 0.0f));
    return r;
  }
  // Both comparisons give 1 only where the values are equal, so their product is 1 there and 0
  // elsewhere.
  if (prof_.hasSlt) return Mul(GreaterEq(x, y, loc), GreaterEq(y, x, loc), loc);
  Comps d = Sub(x, y, loc);
  if (prof_.hasAbsModifier) {
    // -|a - b| >= 0 only where a == b (never for NaN).
    return InGroups(n, [&](size_t base, size_t len) {
      return Emit(Op::Cmp, static_cast<int>(len),
                  {Operand(Neg(Abs(Slice(d, base, len), loc)), loc), Operand({ConstComp(1)}, loc),
                   Operand({ConstComp(0)}, loc)},
                  loc);
    });
  }
  // ps_2_0 tests -(a - b)^2 >= 0, as the reference does (the square of a
  // difference below 1e-19 underflows to zero and compares equal).
  Comps sq = Mul(d, d, loc);
  return InGroups(n, [&](size_t base, size_t len) {
    return Emit(Op::Cmp, static_cast<int>(len),
                {Operand(Neg(Slice(sq, base, len)), loc), Operand({ConstComp(1)}, loc), Operand({ConstComp(0)}, loc)},
                loc);
  });
}

// Computes 1 - a, which is a logical not only for operands that are exactly 0 or 1.
Lowerer::Comps Lowerer::Not(const Comps& a, const SourceLoc& loc) { return Add(Neg(a), {ConstComp(1)}, loc); }

// Brings any number to 0 or 1: for 3, Equal gives 0 and Not turns it into 1.
Lowerer::Comps Lowerer::ToBool(const Comps& a, const SourceLoc& loc) {
  return Not(Equal(a, {ConstComp(0)}, loc), loc);
}

// Gives a where cond is set and b elsewhere. cond must be 0 or 1, as Less, Equal and ToBool make
// it: the cmp form takes b for a negative condition, and the lrp and mad forms would blend the two
// sides for a fraction.
Lowerer::Comps Lowerer::Select(const Comps& cond, const Comps& a, const Comps& b, const SourceLoc& loc) {
  size_t n = Width({cond.size(), a.size(), b.size()});
  Comps c = Broadcast(cond, n), x = Broadcast(a, n), y = Broadcast(b, n);
  // Components alike on both sides are kept; only the others are selected.
  std::vector<size_t> differ;
  for (size_t i = 0; i < n; ++i)
    if (!(x[i] == y[i])) differ.push_back(i);
  if (differ.empty()) return x;
  if (differ.size() < n) {
    Comps cs, xs, ys;
    // The recursive call gets only lanes that differ, so it cannot come back to this step. The
    // picked lanes are then written over a copy of x, which already holds the lanes that are
    // alike.
    for (size_t i : differ) cs.push_back(c[i]), xs.push_back(x[i]), ys.push_back(y[i]);
    Comps picked = Select(cs, xs, ys, loc);
    Comps r = x;
    for (size_t k = 0; k < differ.size(); ++k) r[differ[k]] = picked[k];
    return r;
  }
  // Constant conditions pick per component.
  bool allConst = true;
  for (const Comp& k : c) allConst = allConst && k.isConst;
  if (allConst) {
    Comps r;
    for (size_t i = 0; i < n; ++i) r.push_back(c[i].value != 0 ? x[i] : y[i]);
    return r;
  }
  if (prof_.hasCmp) {
    return InGroups(n, [&](size_t base, size_t len) {
      // cmp takes its second operand where the first is >= 0. cond = 1 gives -1 and so the third
      // operand, x; cond = 0 gives y.
      return Emit(Op::Cmp, static_cast<int>(len),
                  {Operand(Neg(Slice(c, base, len)), loc), Operand(Slice(y, base, len), loc),
                   Operand(Slice(x, base, len), loc)},
                  loc);
    });
  }
  if (prof_.hasPredication) {
    // mov r, b; setp_ne p0, cond, 0; (p0) mov r, a: exact, where
    // cond * (a - b) + b rounds (or gives NaN for infinities).
    return InGroups(n, [&](size_t base, size_t len) {
      Comps cond = Slice(c, base, len);
      // Both operands are fetched before the setp and the mov, so any gathering code they need
      // comes ahead of the pair.
      ir::Src ifTrue = Operand(Slice(x, base, len), loc), ifFalse = Operand(Slice(y, base, len), loc);
      // predicate_ names the condition that p0 holds, so further selects on the same components
      // share one setp. It must change whenever p0 or the registers behind the condition are
      // written, or a stale predicate is used.
      if (!(predicate_ == cond)) {
        ir::Inst setp;
        setp.op = Op::Setp;
        setp.control = ir::kNe;
        setp.loc = loc;
        setp.dst.reg.file = File::Predicate;
        setp.dst.mask = static_cast<uint8_t>((1u << len) - 1);
        setp.src[0] = Operand(cond, loc);
        setp.src[1] = LiteralOperand({0.0f});
        setp.nsrc = 2;
        prog_.code.push_back(setp);
        predicate_ = cond;
      }
      Comps r = Emit(Op::Mov, static_cast<int>(len), {ifFalse}, loc);
      ir::Inst pick;
      pick.op = Op::Mov;
      pick.loc = loc;
      // Writes to the same temporary as the mov before it. With cond = (1, 0) both lanes first get
      // y, then lane 0 alone is replaced by x.
      pick.dst.reg = r[0].reg;
      pick.dst.mask = static_cast<uint8_t>((1u << len) - 1);
      pick.dst.pp = opt_.partialPrecision;
      pick.src[0] = ifTrue;
      pick.nsrc = 1;
      pick.predicated = true;
      pick.pred.reg.file = File::Predicate;
      prog_.code.push_back(pick);
      return r;
    });
  }
  if (prof_.hasLrp) {
    return InGroups(n, [&](size_t base, size_t len) {
      return Emit(Op::Lrp, static_cast<int>(len),
                  {Operand(Slice(c, base, len), loc), Operand(Slice(x, base, len), loc), Operand(Slice(y, base, len), loc)},
                  loc);
    });
  }
  // Computes c * (x - y) + y, which comes to y for c = 0 and to x, up to rounding, for c = 1.
  return Mad(c, Sub(x, y, loc), y, loc);
}

// --- entry point --------------------------------------------------------------

namespace {

bool ParseSemantic(const std::string& text, bool pixel, bool input, ir::Semantic* out) {
  // Matching ignores case because both parts are compared in upper case.
  std::string upper;
  for (char ch : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Splits off the trailing digits: "TEXCOORD12" gives the name TEXCOORD and index 12, and a name
  // without digits has index 0. A text of digits alone leaves an empty name, which matches
  // nothing.
  size_t digits = upper.find_last_not_of("0123456789") + 1;
  std::string name = upper.substr(0, digits);
  int index = digits < upper.size() ? std::atoi(upper.c_str() + digits) : 0;
  static const std::pair<const char*, uint8_t> names[] = {
      {"POSITION", ir::kPosition}, {"BLENDWEIGHT", ir::kBlendWeight}, {"BLENDINDICES", ir::kBlendIndices},
      {"NORMAL", ir::kNormal},     {"PSIZE", ir::kPSize},             {"TEXCOORD", ir::kTexCoord},
      {"TANGENT", ir::kTangent},   {"BINORMAL", ir::kBinormal},       {"TESSFACTOR", ir::kTessFactor},
      {"POSITIONT", ir::kPositionT}, {"COLOR", ir::kColor},           {"FOG", ir::kFog},
      {"DEPTH", ir::kDepth},       {"SAMPLE", ir::kSample},           {"VPOS", ir::kVPos},
      {"VFACE", ir::kVFace},       {"SV_POSITION", ir::kPosition},    {"SV_TARGET", ir::kColor},
      {"SV_DEPTH", ir::kDepth}};
  for (const auto& n : names)
    if (name == n.first) {
      out->usage = n.second;
      out->usageIndex = static_cast<uint8_t>(index);
      // A pixel shader reads SV_POSITION as its screen position, not as the POSITION of a vertex.
      if (pixel && input && name == "SV_POSITION") out->usage = ir::kVPos;
      // An index of 16 or more is refused after out has been filled in, so callers must not use
      // out when this returns false.
      return index < 16;
    }
  return false;
}

}  // namespace

// Builds the value of an input parameter (or struct) from input registers.
// The registers of a varying: a matrix takes one register per column
// (column_major, the default) or per row, an array one per element.
struct VaryingShape {
  int regs = 1, width = 1;
  bool columns = false;
  int cols = 1;
  // A column-major float4x3 gives regs = 3, width = 4 and cols = 3. Component 1 of register 2 is
  // then row 1, column 2, at flat index 1 * 3 + 2 = 5.
  VaryingShape(const Type* t, bool rowMajor) {
    if (t->kind == Type::Matrix) {
      columns = !rowMajor;
      regs = columns ? t->cols : t->rows;
      width = columns ? t->rows : t->cols;
      cols = t->cols;
    } else if (t->kind == Type::Array) {
      // Each element is given one register, so an element of more than four scalars yields a width
      // that WriteOutputs refuses.
      regs = t->arraySize;
      width = ScalarCount(t->element);
      cols = width;
    } else {
      width = t->cols;
      cols = width;
    }
  }
  // Index in the flattened (row by row) value of component c of register r.
  size_t Flat(int r, int c) const { return static_cast<size_t>(columns ? c * cols + r : r * cols + c); }
};

// Input registers of a value of numbers: one per vector, per matrix column
// (or row), per array element.
static int InputRegisters(const Type* t, bool rowMajor) {
  // A float3x3[2] takes 2 * 3 = 6 registers, and so as many semantic indexes.
  if (t->kind == Type::Array) return t->arraySize * InputRegisters(t->element, rowMajor);
  if (t->kind == Type::Matrix) return rowMajor ? t->rows : t->cols;
  return 1;
}

static bool BindInputs(Lowerer& L, const Type* t, const std::string& semantic, const SourceLoc& loc, Value* out,
                       int* semanticOffset, bool rowMajor) {
  if (t->kind == Type::Array) {
    // Elements of numbers take successive semantic indexes; elements that
    // are structs all read the same inputs.
    const Type* inner = t->element;
    while (inner->kind == Type::Array) inner = inner->element;
    // For float4 t[2] : TEXCOORD3 the step is 1 and the elements read TEXCOORD3 and TEXCOORD4; for
    // float3x3 elements it is 3.
    const int step = inner->kind == Type::Struct ? 0 : InputRegisters(t->element, rowMajor);
    out->type = t;
    for (int i = 0; i < t->arraySize; ++i) {
      Value part;
      int off = *semanticOffset + i * step;
      if (!BindInputs(L, t->element, semantic, loc, &part, &off, rowMajor)) return false;
      out->comps.insert(out->comps.end(), part.comps.begin(), part.comps.end());
    }
    return true;
  }
  if (t->kind == Type::Struct) {
    out->type = t;
    for (const StructField& f : t->structDef->fields) {
      Value part;
      // The offset starts again at zero for each field, as a field normally has a semantic of its
      // own. A field without one takes that of the enclosing value.
      int off = 0;
      bool rm = f.rowMajor >= 0 ? f.rowMajor == 1 : L.opt_.rowMajorDefault;
      if (!BindInputs(L, f.type, f.semantic.empty() ? semantic : f.semantic, f.loc, &part, &off, rm)) return false;
      out->comps.insert(out->comps.end(), part.comps.begin(), part.comps.end());
    }
    return true;
  }
  if (!t->IsNumeric() && t->kind != Type::Array) {
    L.Fail(loc, 3502, "'" + TypeName(t) + "' cannot be a varying input");
    return false;
  }
  ir::Semantic sem;
  if (semantic.empty() || !ParseSemantic(semantic, L.prof_.pixel, true, &sem)) {
    L.Fail(loc, 4502, semantic.empty() ? "missing input semantic" : "invalid input semantic '" + semantic + "'");
    return false;
  }
  out->type = t;
  VaryingShape shape(t, rowMajor);
  int rows = shape.regs, cols = shape.width;
  if (cols > 4) {
    L.Fail(loc, 3502, "an input of type '" + TypeName(t) + "' does not fit in input registers");
    return false;
  }
  size_t base = out->comps.size();
  // Space for the whole value is made first because a column-major matrix fills it out of order,
  // one column per register.
  out->comps.resize(base + static_cast<size_t>(rows * cols));
  for (int r = 0; r < rows; ++r) {
    ir::Semantic s = sem;
    s.usageIndex = static_cast<uint8_t>(sem.usageIndex + r + *semanticOffset);
    auto& list = L.prog_.inputs;
    int idx = -1;
    // A semantic that is already listed is shared: two parameters that name it read the same
    // register, and its mask grows to cover the wider type.
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == s) idx = static_cast<int>(i);
    if (idx < 0) {
      list.push_back(s);
      // Cleared so that the mask holds only the lanes added below.
      list.back().mask = 0;
      idx = static_cast<int>(list.size() - 1);
    }
    // The components the input's type has.
    list[static_cast<size_t>(idx)].mask |= static_cast<uint8_t>((1u << cols) - 1);
    for (int c = 0; c < cols; ++c) {
      Comp k;
      k.isConst = false;
      k.reg.file = ir::File::Input;
      k.reg.index = idx;
      k.c = static_cast<uint8_t>(c);
      out->comps[base + shape.Flat(r, c)] = k;
    }
  }
  return true;
}

static bool WriteOutputs(Lowerer& L, const Type* t, const std::string& semantic, const SourceLoc& loc,
                         const Value& v, size_t* offset, bool rowMajor) {
  if (t->kind == Type::Struct) {
    // All fields read from the same flat value v, and *offset carries the position from one to the
    // next, so they must be visited in declaration order.
    for (const StructField& f : t->structDef->fields) {
      bool rm = f.rowMajor >= 0 ? f.rowMajor == 1 : L.opt_.rowMajorDefault;
      if (!WriteOutputs(L, f.type, f.semantic.empty() ? semantic : f.semantic, f.loc, v, offset, rm)) return false;
    }
    return true;
  }
  ir::Semantic sem;
  if (semantic.empty() || !ParseSemantic(semantic, L.prof_.pixel, false, &sem)) {
    L.Fail(loc, 4503, semantic.empty() ? "missing output semantic" : "invalid output semantic '" + semantic + "'");
    return false;
  }
  VaryingShape shape(t, rowMajor);
  int rows = shape.regs, cols = shape.width;
  size_t base = *offset;
  // Tested before v is read, so a value shorter than its type gives an error and no read past its
  // end.
  if (cols > 4 || base + static_cast<size_t>(rows * cols) > v.comps.size()) {
    L.Fail(loc, 3502, "an output of type '" + TypeName(t) + "' does not fit in output registers");
    return false;
  }
  *offset += static_cast<size_t>(rows * cols);
  for (int r = 0; r < rows; ++r) {
    ir::Semantic s = sem;
    s.usageIndex = static_cast<uint8_t>(sem.usageIndex + r);
    auto& list = L.prog_.outputs;
    // Unlike an input, an output semantic may appear once only. A float4x4 at TEXCOORD0 takes
    // indexes 0 to 3, so another output at TEXCOORD2 is an error.
    for (const ir::Semantic& o : list)
      if (o == s) {
        L.Fail(loc, 4504, "output semantic '" + semantic + "' is written twice");
        return false;
      }
    list.push_back(s);
    list.back().mask = static_cast<uint8_t>((1u << cols) - 1);
    int idx = static_cast<int>(list.size() - 1);
    std::vector<Comp> comps;
    for (int c = 0; c < cols; ++c) comps.push_back(v.comps[base + shape.Flat(r, c)]);
    if (!L.prof_.pixel && L.prof_.arbitrarySwizzle) {
      // Vertex outputs take one mov per source register, each with its
      // write mask, rather than a gather into a temporary first.
      std::vector<bool> done(comps.size(), false);
      for (size_t i = 0; i < comps.size(); ++i) {
        if (done[i]) continue;
        // Lanes of other sources are filled with component i, so Operand sees one source and needs
        // no gather. The value {r0.x, r0.y, r0.z, 1} becomes a mov with mask 7 and a literal mov
        // with mask 8.
        std::vector<Comp> part(comps.size(), comps[i]);
        uint8_t mask = 0;
        for (size_t j = i; j < comps.size(); ++j)
          if (!done[j] && SameSource(comps[i], comps[j])) {
            done[j] = true;
            mask |= static_cast<uint8_t>(1u << j);
            part[j] = comps[j];
          }
        ir::Inst mv;
        mv.op = Op::Mov;
        mv.loc = loc;
        mv.dst.reg.file = ir::File::Output;
        mv.dst.reg.index = idx;
        mv.dst.mask = mask;
        mv.src[0] = L.Operand(part, loc);
        mv.nsrc = 1;
        L.prog_.code.push_back(mv);
      }
      continue;
    }
    // Here the whole value goes out in one mov, and Operand gathers it beforehand if it lies in
    // more than one register.
    ir::Inst mv;
    mv.op = Op::Mov;
    mv.loc = loc;
    mv.dst.reg.file = ir::File::Output;
    mv.dst.reg.index = idx;
    mv.dst.mask = static_cast<uint8_t>((1u << cols) - 1);
    mv.src[0] = L.Operand(comps, loc);
    mv.nsrc = 1;
    L.prog_.code.push_back(mv);
  }
  return true;
}

// Lowers the entry function: parameters are bound first, then the body is lowered as an inlined
// call, then the return value and out parameters are copied to output registers. Returns false on
// any failure; result is filled in only after the required outputs have been found.
bool Lowerer::Entry(Function* f, const std::vector<Expr*>& args, LowerResult* result) {
  if (!f->body) {
    Fail(f->loc, 3080, "'" + f->name + "': function has no body");
    return false;
  }
  std::vector<const Expr*> callArgs;
  // Parameters: varyings from input registers; uniforms from the bound
  // values or from the constant table.
  size_t argIndex = 0;
  for (Variable* p : f->params) {
    if (p->storage & kUniform) {
      // args are matched to the uniform parameters in order, skipping varyings. Uniforms beyond
      // the end of args are read from the constant table.
      if (argIndex < args.size()) {
        Value v = EvalConvert(Eval(args[argIndex]), p->type, args[argIndex]->loc);
        ++argIndex;
        env_[p] = v;
      } else {
        env_[p] = UniformValue(p);
      }
      continue;
    }
    if (p->storage & kIn) {
      Value v;
      int off = 0;
      if (!BindInputs(*this, p->type, p->semantic, p->loc, &v, &off, p->rowMajor >= 0 ? p->rowMajor == 1 : opt_.rowMajorDefault))
        return false;
      env_[p] = v;
    } else {
      // A parameter that is only written starts at zero, so a read before the first write has a
      // defined value.
      env_[p] = ZeroValue(p->type);
    }
  }
  if (Failed()) return false;
  auto* retVal = m_.New<Variable>();
  auto* returned = m_.New<Variable>();
  retVal->name = "$return";
  returned->name = "$returned";
  retVal->type = f->returnType;
  returned->type = m_.Scalar(Base::Bool);
  env_[retVal] = f->returnType->kind == Type::Void ? Value{} : ZeroValue(f->returnType);
  env_[returned] = Scalar(0);
  // The frame pairs the variable for the return value with the flag for having returned. The flag
  // starts at 0 and the path condition at 1, since nothing has returned and the body is entered
  // unconditionally.
  frames_.push_back({retVal, returned});
  pathCond_ = {ConstComp(1)};
  f->inlining = true;
  Statement(f->body);
  f->inlining = false;
  frames_.pop_back();
  if (Failed()) return false;
  if (f->returnType->kind != Type::Void) {
    // The return value goes before the out parameters, and this sets the order of prog_.outputs.
    size_t off = 0;
    if (!WriteOutputs(*this, f->returnType, f->returnSemantic, f->loc, env_[retVal], &off,
                      f->returnRowMajor >= 0 ? f->returnRowMajor == 1 : opt_.rowMajorDefault))
      return false;
  }
  for (Variable* p : f->params) {
    // An inout parameter has both storage bits: it was read from the inputs above and is also
    // written here.
    if (!(p->storage & kOut)) continue;
    size_t off = 0;
    if (!WriteOutputs(*this, p->type, p->semantic, p->loc, env_[p], &off,
                      p->rowMajor >= 0 ? p->rowMajor == 1 : opt_.rowMajorDefault))
      return false;
  }
  if (!prof_.pixel) {
    bool position = false;
    // Only index 0 counts; a shader that writes POSITION1 alone is refused.
    for (const ir::Semantic& s : prog_.outputs) position = position || (s.usage == ir::kPosition && s.usageIndex == 0);
    if (!position) {
      Fail(f->loc, 4541, "vertex shader must minimally write all four components of POSITION");
      return false;
    }
  } else {
    bool color = false;
    for (const ir::Semantic& s : prog_.outputs) color = color || s.usage == ir::kColor || s.usage == ir::kDepth;
    if (!color) {
      Fail(f->loc, 4541, "pixel shader must write COLOR0 or DEPTH");
      return false;
    }
  }
  // The program is moved out, so this Lowerer must not be used to lower anything more.
  result->program = std::move(prog_);
  result->uniforms = uniforms_;
  return !Failed();
}

Value Lowerer::UniformValue(const Variable* v) {
  auto it = uniformIndex_.find(v);
  int id;
  // The first use of a variable adds one entry to uniforms_, so later uses share its id and the
  // entries stand in order of first use.
  if (it == uniformIndex_.end()) {
    UniformUse u;
    u.var = v;
    u.rowMajor = v->rowMajor >= 0 ? v->rowMajor == 1 : opt_.rowMajorDefault;
    u.registers = RegisterCount(v->type, u.rowMajor);
    uniforms_.push_back(u);
    id = static_cast<int>(uniforms_.size() - 1);
    uniformIndex_[v] = id;
  } else {
    id = it->second;
  }
  Value val;
  val.type = v->type;
  val.uniform = v;
  const Type* base = v->type;
  while (base->kind == Type::Array) base = base->element;
  // Samplers, textures and objects, or arrays of them, have no scalars to address, so the value
  // only names the variable.
  if (base->IsSampler() || base->IsTexture() || base->kind == Type::Object) {
    val.object = v;
    return val;
  }
  int n = ScalarCount(v->type);
  bool rm = uniforms_[static_cast<size_t>(id)].rowMajor;
  for (int k = 0; k < n; ++k) {
    int reg, comp;
    UniformComponent(v->type, rm, k, &reg, &comp);
    Comp c;
    c.isConst = false;
    c.reg.file = ir::File::Uniform;
    c.reg.uniform = id;
    // The index is an offset within this uniform, told apart by its id; it is not yet a place in
    // the constant register file.
    c.reg.index = reg;
    c.c = static_cast<uint8_t>(comp);
    val.comps.push_back(c);
  }
  return val;
}

// Evaluates e by lowering it and lets the folding in the helpers do the arithmetic. Needs a fresh
// Lowerer, because code emitted earlier would count as a failure.
bool Lowerer::ConstantExpr(const Expr* e, std::vector<float>* out) {
  frames_.push_back({m_.New<Variable>(), m_.New<Variable>()});
  env_[frames_.back().returned] = Scalar(0);
  pathCond_ = {ConstComp(1)};
  Value v = Eval(e);
  // Constant components alone are not enough: any emitted instruction also means that part of e
  // was not folded. out is left untouched on failure.
  if (Failed() || !v.IsConst() || !prog_.code.empty()) return false;
  out->clear();
  for (const Comp& c : v.comps) out->push_back(c.value);
  return true;
}

bool LowerEntryPoint(Module& module, Function* entry, const std::vector<Expr*>& args, const Profile& profile,
                     const LowerOptions& options, LowerResult* result, Diagnostics& diags) {
  // Each entry point gets its own Lowerer, as Entry gives its program away at the end.
  Lowerer l(module, profile, options, diags, nullptr);
  return l.Entry(entry, args, result);
}

bool EvaluateConstant(Module& module, const Expr* e, ConstantSource* globals, std::vector<float>* out,
                      Diagnostics* diags) {
  // Without diags the errors land here and are dropped, so a caller can try an expression quietly
  // and look only at the result.
  Diagnostics scratch;
  Profile p;
  // A fixed profile will do because emitted code makes ConstantExpr fail, so no instruction chosen
  // for this profile reaches the caller.
  LookupProfile("vs_3_0", &p);
  LowerOptions o;
  Lowerer l(module, p, o, diags ? *diags : scratch, globals);
  return l.ConstantExpr(e, out);
}

}  // namespace winlin::hlsl
