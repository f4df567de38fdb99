#include "d3d9/shader/wide_translate.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace winlin::sh {
namespace {

constexpr int kNone = -1;

// A value is one component for all lanes: an input row, a uniform, or the
// result of an operation (a texture read has one result per channel).
struct Value {
  // Inputs and uniforms have rows fixed by their index; Computed values are given one by Allocate.
  enum Kind : uint8_t { Input, Uniform, Computed } kind;
  int index;        // Input: slot * 4 + component; Uniform: uniform; Computed: operation
  int channel = 0;  // texture reads: the colour channel
};

struct Source {
  int value;
  // WideMod. Reads of registers and constants fold it into the uniform; a
  // temporary holding a uniform keeps it here (applied when it is loaded).
  uint8_t mod;
};

// An operation still in terms of values; rows are chosen once the whole program is known. A
// texture read lists its coordinates in src as well as in coords, so that liveness and row release
// can treat it like the rest.
struct Operation {
  WideCode code;
  bool sat = false;
  int nsrc = 0;
  Source src[4] = {};  // texture reads: the coordinates
  int result = kNone;  // value (texture reads: the first of four)
  // Texture reads.
  WideSample sample;
  int coords[4] = {kNone, kNone, kNone, kNone};  // values, kNone: the zero row
  bool live = false;
};

// Absolute value comes before negation, as in the executor. Negating 0 gives -0, which is a
// different immediate from +0.
float ApplyRowMod(float x, uint8_t mod) {
  if (mod & kWideModAbs) x = std::fabs(x);
  return (mod & kWideModNeg) ? -x : x;
}

class Translator {
 public:
  explicit Translator(const ExecProgram& exec) : exec_(exec) {
    // An unset temporary reads as 0, while an unset output gets no operation at all and keeps what
    // the caller's row held.
    for (auto& t : temps_) t.fill(kNone);
    for (auto& o : outputs_) o.fill(kNone);
  }

  bool Run(WideTranslation* out);

 private:
  int NewValue(Value v) {
    values_.push_back(v);
    return int(values_.size()) - 1;
  }
  int Immediate(float x);
  bool IsPositiveZero(int uniform) const {
    uint32_t bits;
    std::memcpy(&bits, &immediates_[size_t(uniform)], sizeof bits);
    return !isConstant_[size_t(uniform)] && bits == 0;
  }
  int Constant(int reg, int comp, uint8_t mod);
  int Input(int slot, int comp);
  bool Read(const XSrc& src, int comp, Source* out);
  int Emit(WideCode code, std::initializer_list<Source> sources);
  // The products of mul, mad, dp* and m*x* (zero for a zero factor); the
  // plain IEEE product where one factor is a finite non-zero immediate,
  // which gives the same.
  bool FiniteNonZero(Source s) const;
  int Multiply(Source a, Source b) {
    return Emit(FiniteNonZero(a) || FiniteNonZero(b) ? WideCode::Mul : WideCode::MulZ, {a, b});
  }
  int MultiplyAdd(Source a, Source b, Source c) {
    return Emit(FiniteNonZero(a) || FiniteNonZero(b) ? WideCode::Mad : WideCode::MadZ, {a, b, c});
  }
  Source Plain(int value) const { return Source{value, kWideModNone}; }
  // A row without modifier holding the source (texture coordinates).
  int AsRow(Source s);
  bool Instruction(const XInstr& in);
  bool Sample(const XInstr& in);
  bool Write(const XInstr& in, const int results[4], uint32_t mask);
  bool Allocate(WideTranslation* out);

  const ExecProgram& exec_;
  std::vector<Value> values_;
  std::vector<Operation> ops_;
  // This and isConstant_ grow together; their shared index is the uniform number, which is not the
  // same as the value number.
  std::vector<float> immediates_;  // one per uniform (constants: unused)
  std::vector<bool> isConstant_;   // per uniform: filled per run from the constants
  std::vector<WideConstant> constants_;
  // Keyed by bit pattern: +0 and -0 stay apart, and NaN works as a key, which it would not as a
  // float.
  std::map<uint32_t, int> immediateOf_;
  std::map<std::array<int, 3>, int> constantOf_;
  std::map<int, int> inputOf_;
  std::array<std::array<int, 4>, 32> temps_;
  std::array<std::array<int, 4>, kPsOutputSlots> outputs_;
  // Lets Write tell results made by the current instruction from values that older registers may
  // still refer to.
  int firstOpOfInstruction_ = 0;
};

int Translator::Immediate(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  auto found = immediateOf_.find(bits);
  if (found != immediateOf_.end()) return found->second;
  // The uniform number goes into the value; the caller gets the value number.
  const int uniform = int(immediates_.size());
  immediates_.push_back(x);
  isConstant_.push_back(false);
  return immediateOf_[bits] = NewValue({Value::Uniform, uniform});
}

int Translator::Constant(int reg, int comp, uint8_t mod) {
  // The modifier is part of the key because it is folded into the uniform: c3.x and -c3.x take two
  // uniforms, while two reads of -c3.x share one.
  const std::array<int, 3> key = {reg, comp, mod};
  auto found = constantOf_.find(key);
  if (found != constantOf_.end()) return found->second;
  const int uniform = int(immediates_.size());
  // A placeholder that keeps the numbering of immediates and constants in step.
  immediates_.push_back(0.0f);
  isConstant_.push_back(true);
  constants_.push_back({uint16_t(uniform), uint16_t(reg), uint8_t(comp), mod});
  return constantOf_[key] = NewValue({Value::Uniform, uniform});
}

int Translator::Input(int slot, int comp) {
  const int row = slot * 4 + comp;
  auto found = inputOf_.find(row);
  if (found != inputOf_.end()) return found->second;
  return inputOf_[row] = NewValue({Value::Input, row});
}

// Component `comp` of a source operand (its swizzle and modifier applied).
bool Translator::Read(const XSrc& src, int comp, Source* out) {
  uint8_t mod;
  switch (src.mod) {
    case kModNone: mod = kWideModNone; break;
    case kModNeg: mod = kWideModNeg; break;
    case kModAbs: mod = kWideModAbs; break;
    case kModAbsNeg: mod = kWideModAbsNeg; break;
    default: return false;
  }
  // Relative addressing picks its register at run time, which a fixed row cannot express.
  if (src.rel != RelKind::None) return false;
  const int c = src.swz[comp];
  switch (src.file) {
    case File::Temp: {
      if (src.index >= temps_.size()) return false;
      // The value current at this point is captured, so later writes to the register do not affect
      // this read.
      const int v = temps_[src.index][size_t(c)];
      // Not written yet: reads 0.
      *out = v == kNone ? Plain(Immediate(ApplyRowMod(0.0f, mod))) : Source{v, mod};
      return true;
    }
    case File::Input:
      if (src.index >= kPsInputSlots) return false;
      *out = Source{Input(src.index, c), mod};
      return true;
    case File::Null:
      *out = Plain(Immediate(ApplyRowMod(0.0f, mod)));
      return true;
    case File::Imm:
      *out = Plain(Immediate(src.imm[comp]));  // already swizzled and modified
      return true;
    case File::Const:
      if (src.index >= exec_.constCount) return false;
      // Constants defined in the program are known now and become immediates, modifier included: a
      // defined 2 read as -|a| is the immediate -2. The others are fetched from the context on
      // each run.
      if (exec_.floatDefined[src.index])
        *out = Plain(Immediate(ApplyRowMod(exec_.floatDefs[src.index][c], mod)));
      else
        *out = Plain(Constant(src.index, c, mod));
      return true;
    default:
      return false;
  }
}

bool Translator::FiniteNonZero(Source s) const {
  const Value& v = values_[size_t(s.value)];
  if (v.kind != Value::Uniform || isConstant_[size_t(v.index)]) return false;
  const float x = immediates_[size_t(v.index)];
  return std::isfinite(x) && x != 0.0f;
}

int Translator::Emit(WideCode code, std::initializer_list<Source> sources) {
  Operation op;
  op.code = code;
  for (const Source& s : sources) op.src[op.nsrc++] = s;
  // The value records the index the operation is about to get, so it has to be created before the
  // push.
  op.result = NewValue({Value::Computed, int(ops_.size())});
  ops_.push_back(op);
  return op.result;
}

// The sampler takes whole rows and no modifiers. A uniform is just one group of eight lanes and
// has to be spread over a row by a Copy; a modified row is copied to bake the modifier in.
int Translator::AsRow(Source s) {
  if (values_[size_t(s.value)].kind != Value::Uniform && s.mod == kWideModNone) return s.value;
  return Emit(WideCode::Copy, {s});
}

// Makes the results the current values of the destination components in mask, saturating them
// first if asked. Components outside the mask keep their earlier values, and their entries in
// results may be kNone.
bool Translator::Write(const XInstr& in, const int results[4], uint32_t mask) {
  std::array<int, 4>* dst;
  if (in.dst.file == File::Temp && in.dst.index < temps_.size())
    dst = &temps_[in.dst.index];
  else if (in.dst.file == File::Output && in.dst.index < kPsOutputSlots)
    dst = &outputs_[in.dst.index];
  else
    return false;
  std::map<int, int> saturated;  // a shared result saturated once
  int written[4];
  for (int c = 0; c < 4; ++c) {
    if (!(mask >> c & 1)) continue;
    int v = results[c];
    if (in.dst.sat) {
      const Value& value = values_[size_t(v)];
      // Saturation can be a flag on the producing operation only if nobody else sees the
      // unsaturated result. A mul_sat to x flags its Mul. A mov_sat from r1 must leave r1 alone
      // and gets a saturating Copy. A dp3_sat to xyz has three sharers and gets one Copy used by
      // all three.
      int sharers = 0;
      for (int k = 0; k < 4; ++k) sharers += (mask >> k & 1) && results[k] == v;
      bool usedAsSource = false;
      for (size_t o = size_t(firstOpOfInstruction_); o < ops_.size(); ++o)
        for (int i = 0; i < ops_[o].nsrc; ++i) usedAsSource |= ops_[o].src[i].value == v;
      // Texture reads are excluded because the executor ignores the flag for them.
      if (value.kind == Value::Computed && value.index >= firstOpOfInstruction_ && sharers == 1 && !usedAsSource &&
          ops_[size_t(value.index)].code != WideCode::Sample) {
        ops_[size_t(value.index)].sat = true;
      } else {
        auto found = saturated.find(v);
        if (found == saturated.end()) {
          const int s = Emit(WideCode::Copy, {Plain(v)});
          ops_.back().sat = true;
          found = saturated.emplace(v, s).first;
        }
        v = found->second;
      }
    }
    written[c] = v;
  }
  for (int c = 0; c < 4; ++c)
    if (mask >> c & 1) (*dst)[size_t(c)] = written[c];
  return true;
}

bool Translator::Sample(const XInstr& in) {
  if (in.sampleKind == SampleKind::Grad || in.sampler < 0 || in.sampler >= kMaxSamplers) return false;
  Source coord[4];
  for (int c = 0; c < 4; ++c)
    if (!Read(in.src[0], c, &coord[c])) return false;
  if (in.sampleKind == SampleKind::Projected) {
    const int inv = Emit(WideCode::Rcp, {coord[3]});
    for (int c = 0; c < 3; ++c) coord[c] = Plain(Emit(WideCode::Mul, {coord[c], Plain(inv)}));
  }
  Operation op;
  op.code = WideCode::Sample;
  op.sample.sampler = in.sampler;
  op.sample.kind = in.sampleKind;
  op.sample.coordCount = uint8_t(in.coordCount < 0 ? 0 : (in.coordCount > 4 ? 4 : in.coordCount));
  op.sample.channels = in.texelChannels & 0xF;
  // The sampler sees all four components, as the shader has them; a
  // component that is +0 everywhere reads the zero row.
  for (int c = 0; c < 4; ++c) {
    const Value& v = values_[size_t(coord[c].value)];
    const bool zero = v.kind == Value::Uniform && coord[c].mod == kWideModNone && IsPositiveZero(v.index);
    if (!zero) op.coords[c] = AsRow(coord[c]);
  }
  for (int c = 0; c < 4; ++c)
    if (op.coords[c] != kNone) op.src[op.nsrc++] = Plain(op.coords[c]);
  op.result = int(values_.size());
  for (int ch = 0; ch < 4; ++ch) values_.push_back({Value::Computed, int(ops_.size()), ch});
  ops_.push_back(op);
  // The sampler register's swizzle picks the channels; components of
  // channels not fetched are never read afterwards and are not written.
  int results[4];
  uint32_t mask = in.dst.mask;
  for (int c = 0; c < 4; ++c) {
    const int ch = in.src[1].swz[c];
    results[c] = op.result + ch;
    if (!(in.texelChannels >> ch & 1)) mask &= ~(1u << c);
  }
  return Write(in, results, mask);
}

bool Translator::Instruction(const XInstr& in) {
  firstOpOfInstruction_ = int(ops_.size());
  Source s[3][4];
  auto read = [&](int n) {
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c)
        if (!Read(in.src[i], c, &s[i][c])) return false;
    return true;
  };
  int r[4] = {kNone, kNone, kNone, kNone};
  auto each = [&](WideCode code, int n) {
    if (!read(n)) return false;
    for (int c = 0; c < 4; ++c) {
      if (!(in.dst.mask >> c & 1)) continue;
      if (n == 1) r[c] = Emit(code, {s[0][c]});
      if (n == 2) r[c] = Emit(code, {s[0][c], s[1][c]});
      if (n == 3) r[c] = Emit(code, {s[0][c], s[1][c], s[2][c]});
    }
    return Write(in, r, in.dst.mask);
  };
  auto replicate = [&](int v) {
    for (int c = 0; c < 4; ++c) r[c] = v;
    return Write(in, r, in.dst.mask);
  };
  auto dot = [&](const Source* a, const Source* b, int n) {
    int d = Multiply(a[0], b[0]);
    for (int c = 1; c < n; ++c) d = MultiplyAdd(a[c], b[c], Plain(d));
    return d;
  };
  switch (in.kernel) {
    case Kernel::Mov:
      if (!read(1)) return false;
      for (int c = 0; c < 4; ++c) {
        if (!(in.dst.mask >> c & 1)) continue;
        r[c] = s[0][c].mod == kWideModNone ? s[0][c].value : Emit(WideCode::Copy, {s[0][c]});
      }
      return Write(in, r, in.dst.mask);
    case Kernel::Add: return each(WideCode::Add, 2);
    case Kernel::Sub: return each(WideCode::Sub, 2);
    case Kernel::Mul:
      if (!read(2)) return false;
      for (int c = 0; c < 4; ++c)
        if (in.dst.mask >> c & 1) r[c] = Multiply(s[0][c], s[1][c]);
      return Write(in, r, in.dst.mask);
    case Kernel::Mad:
      if (!read(3)) return false;
      for (int c = 0; c < 4; ++c)
        if (in.dst.mask >> c & 1) r[c] = MultiplyAdd(s[0][c], s[1][c], s[2][c]);
      return Write(in, r, in.dst.mask);
    case Kernel::Min: return each(WideCode::Min, 2);
    case Kernel::Max: return each(WideCode::Max, 2);
    case Kernel::Cmp: return each(WideCode::Cmp, 3);
    case Kernel::Cnd: return each(WideCode::Cnd, 3);
    case Kernel::Slt: return each(WideCode::Slt, 2);
    case Kernel::Sge: return each(WideCode::Sge, 2);
    case Kernel::Sgn: return each(WideCode::Sgn, 1);
    case Kernel::Abs: return each(WideCode::Abs, 1);
    case Kernel::Frc: return each(WideCode::Frc, 1);
    case Kernel::Dsx: return each(WideCode::DerivX, 1);
    case Kernel::Dsy: return each(WideCode::DerivY, 1);
    case Kernel::Lrp:
      // a * (b - c) + c
      if (!read(3)) return false;
      for (int c = 0; c < 4; ++c)
        if (in.dst.mask >> c & 1)
          r[c] = Emit(WideCode::Mad, {s[0][c], Plain(Emit(WideCode::Sub, {s[1][c], s[2][c]})), s[2][c]});
      return Write(in, r, in.dst.mask);
    case Kernel::Dp3:
    case Kernel::Dp4:
      if (!read(2)) return false;
      return replicate(dot(s[0], s[1], in.kernel == Kernel::Dp3 ? 3 : 4));
    case Kernel::Dp2Add: {
      if (!read(3)) return false;
      return replicate(Emit(WideCode::Add, {Plain(dot(s[0], s[1], 2)), s[2][0]}));
    }
    case Kernel::Crs: {
      if (!read(2)) return false;
      const Source* a = s[0];
      const Source* b = s[1];
      auto cross = [&](int i, int j) {
        return Emit(WideCode::Msub, {a[i], b[j], Plain(Emit(WideCode::Mul, {a[j], b[i]}))});
      };
      r[0] = cross(1, 2);
      r[1] = cross(2, 0);
      r[2] = cross(0, 1);
      r[3] = Immediate(0.0f);
      return Write(in, r, in.dst.mask);
    }
    case Kernel::Nrm: {
      if (!read(1)) return false;
      const int f = Emit(WideCode::Nrm, {Plain(dot(s[0], s[0], 3))});
      for (int c = 0; c < 4; ++c)
        if (in.dst.mask >> c & 1) r[c] = Emit(WideCode::Mul, {s[0][c], Plain(f)});
      return Write(in, r, in.dst.mask);
    }
    case Kernel::Rcp:
    case Kernel::Rsq:
    case Kernel::Exp:
    case Kernel::Log: {
      if (!read(1)) return false;
      const WideCode code = in.kernel == Kernel::Rcp   ? WideCode::Rcp
                            : in.kernel == Kernel::Rsq ? WideCode::Rsq
                            : in.kernel == Kernel::Exp ? WideCode::Exp
                                                       : WideCode::Log;
      return replicate(Emit(code, {s[0][0]}));
    }
    case Kernel::Pow:
      if (!read(2)) return false;
      return replicate(Emit(WideCode::Pow, {s[0][0], s[1][0]}));
    case Kernel::SinCos:
      if (!read(1)) return false;
      r[0] = (in.dst.mask & 1) ? Emit(WideCode::Cos, {s[0][0]}) : kNone;
      r[1] = (in.dst.mask & 2) ? Emit(WideCode::Sin, {s[0][0]}) : kNone;
      r[2] = r[3] = Immediate(0.0f);
      return Write(in, r, in.dst.mask);
    case Kernel::M4x4:
    case Kernel::M4x3:
    case Kernel::M3x4:
    case Kernel::M3x3:
    case Kernel::M3x2: {
      const int n = in.kernel == Kernel::M4x4 || in.kernel == Kernel::M4x3 ? 4 : 3;
      const int rows = in.kernel == Kernel::M4x4 || in.kernel == Kernel::M3x4 ? 4
                       : in.kernel == Kernel::M3x2                           ? 2
                                                                             : 3;
      if (!read(1)) return false;
      for (int i = 0; i < 4; ++i) {
        if (i >= rows) {
          r[i] = Immediate(0.0f);
          continue;
        }
        XSrc row = in.src[1];
        row.index = uint16_t(row.index + i);
        Source m[4];
        for (int c = 0; c < 4; ++c)
          if (!Read(row, c, &m[c])) return false;
        r[i] = dot(s[0], m, n);
      }
      return Write(in, r, in.dst.mask);
    }
    case Kernel::Texld:
    case Kernel::Texldl:
      return Sample(in);
    case Kernel::None:
      return true;
    default:
      return false;
  }
}

// Works in passes: mark live operations, fix the rows of outputs, inputs and uniforms, find last
// uses, assign arena rows in program order, and finally encode. A false return may leave out half
// filled; TranslateWide clears it.
bool Translator::Allocate(WideTranslation* out) {
  // Live operations: those the final outputs depend on.
  std::vector<bool> liveValue(values_.size(), false);
  for (const auto& slot : outputs_)
    for (int v : slot)
      if (v != kNone) liveValue[size_t(v)] = true;
  std::vector<uint8_t> liveChannels(ops_.size(), 0);
  // One backward pass is enough because an operation reads only values made before it. Dead
  // operations mark no sources, so whole chains of them disappear.
  for (size_t i = ops_.size(); i-- > 0;) {
    Operation& op = ops_[i];
    if (op.code == WideCode::Sample) {
      for (int ch = 0; ch < 4; ++ch)
        if (liveValue[size_t(op.result + ch)]) liveChannels[i] |= uint8_t(1u << ch);
      op.live = liveChannels[i] != 0;
    } else {
      op.live = liveValue[size_t(op.result)];
    }
    if (op.live)
      for (int k = 0; k < op.nsrc; ++k) liveValue[size_t(op.src[k].value)] = true;
  }

  const int uniforms = int(immediates_.size());
  // The executor keeps its per-run constants in an array of this many entries, indexed by uniform
  // number.
  if (uniforms > kWideMaxUniforms) return false;
  // Rows are first numbered in one sequence: uniforms, inputs, outputs, zero row, arena. With 10
  // uniforms, uniform 3 is row 3 and input slot 0 component 2 is row 12.
  const int firstOutput = uniforms + kWideInputRows;
  const int zeroRow = firstOutput + kWideOutputRows;
  const int firstArena = zeroRow + 1;
  // A computed final output is made in its output row; other outputs of
  // the same value, and outputs that are inputs or uniforms, are copied.
  std::vector<int> row(values_.size(), kNone);
  std::vector<std::pair<int, int>> copies;  // value, output row
  for (int slot = 0; slot < kPsOutputSlots; ++slot)
    for (int c = 0; c < 4; ++c) {
      const int v = outputs_[size_t(slot)][size_t(c)];
      if (v == kNone) continue;
      const int target = firstOutput + slot * 4 + c;
      // The first output holding a computed value becomes its row; such a row is never released,
      // so later operations and the closing copies can still read it.
      if (values_[size_t(v)].kind == Value::Computed && row[size_t(v)] == kNone)
        row[size_t(v)] = target;
      else
        copies.push_back({v, target});
    }
  for (size_t v = 0; v < values_.size(); ++v) {
    if (values_[v].kind == Value::Input) row[v] = uniforms + values_[v].index;
    if (values_[v].kind == Value::Uniform) row[v] = values_[v].index;
  }
  std::vector<int> lastUse(values_.size(), -1);
  for (size_t i = 0; i < ops_.size(); ++i)
    if (ops_[i].live)
      for (int k = 0; k < ops_[i].nsrc; ++k) lastUse[size_t(ops_[i].src[k].value)] = int(i);

  // Arena rows: row 0 takes the channels nobody reads, rows 1-8 the
  // derivatives of texture coordinates while a read runs.
  bool reads = false;
  for (const Operation& op : ops_) reads |= op.live && op.code == WideCode::Sample;
  std::vector<int> free;
  // The reserved rows are never put on the free list. Without a live texture read, just the
  // scratch row is set aside.
  int arenaUsed = reads ? 9 : 1;
  // Prefers the row freed last and grows the arena otherwise, so arenaUsed ends as the peak.
  auto take = [&]() {
    if (!free.empty()) {
      int r = free.back();
      free.pop_back();
      return r;
    }
    return firstArena + arenaUsed++;
  };
  // Frees arena rows whose last reader is operation i. A square such as a * a names its value
  // twice but must free it once, or two later values would get the same row.
  auto release = [&](const Operation& op, int i) {
    for (int k = 0; k < op.nsrc; ++k) {
      const int v = op.src[k].value;
      const int r = row[size_t(v)];
      bool earlier = false;  // the same value twice in one operation
      for (int j = 0; j < k; ++j) earlier |= op.src[j].value == v;
      if (lastUse[size_t(v)] == i && r >= firstArena && !earlier) free.push_back(r);
    }
  };
  for (size_t i = 0; i < ops_.size(); ++i) {
    Operation& op = ops_[i];
    if (!op.live) continue;
    WideOp w;
    w.code = op.code;
    w.sat = op.sat;
    if (op.code == WideCode::Sample) {
      for (int ch = 0; ch < 4; ++ch) {
        const int v = op.result + ch;
        if (!(liveChannels[i] >> ch & 1)) {
          op.sample.texel[ch] = uint16_t(firstArena);
          continue;
        }
        // Texel rows are taken before the coordinates are released, so the sampler never writes
        // over a row it is still reading. This is the reverse of the order for other operations
        // below.
        if (row[size_t(v)] == kNone) row[size_t(v)] = take();
        op.sample.texel[ch] = uint16_t(row[size_t(v)]);
      }
      // Channels the outputs do not depend on are not requested: 15 with just red live becomes 1.
      op.sample.channels &= liveChannels[i];
      for (int c = 0; c < 4; ++c)
        op.sample.coords[c] = uint16_t(op.coords[c] == kNone ? zeroRow : row[size_t(op.coords[c])]);
      op.sample.derivatives = uint16_t(firstArena + 1);
      release(op, int(i));
      w.sample = int(out->samples.size());
      out->samples.push_back(op.sample);
    } else {
      for (int k = 0; k < op.nsrc; ++k) {
        const int v = op.src[k].value;
        w.src[k] = uint16_t(row[size_t(v)]);
        w.mods = uint8_t(w.mods | (op.src[k].mod << (2 * k)));
        if (values_[size_t(v)].kind == Value::Uniform) w.uniform = uint8_t(w.uniform | (1u << k));
      }
      // Sources read for the last time give their rows back first: an
      // operation may write the row it reads, lane for lane.
      release(op, int(i));
      if (row[size_t(op.result)] == kNone) row[size_t(op.result)] = take();
      w.dst = uint16_t(row[size_t(op.result)]);
    }
    out->ops.push_back(w);
  }
  // Copies come last, when computed values stand finished in their first output row. The uniform
  // bit has to be set here too, or a uniform would be read as a whole row.
  for (const auto& [v, target] : copies) {
    WideOp w;
    w.code = WideCode::Copy;
    w.src[0] = uint16_t(row[size_t(v)]);
    w.uniform = values_[size_t(v)].kind == Value::Uniform ? 1 : 0;
    w.dst = uint16_t(target);
    out->ops.push_back(w);
  }
  // The peak is known only after all rows are handed out, hence the late check.
  if (arenaUsed > kWideArenaRows) return false;

  // Rows as a segment and an offset in groups of eight lanes.
  auto encode = [&](uint16_t r) -> uint16_t {
    auto code = [](WideSegment segment, int groups) { return uint16_t(int(segment) << 12 | groups); };
    if (r < uniforms) return code(isConstant_[r] ? WideSegment::Constants : WideSegment::Immediates, r);
    if (r < firstOutput) return code(WideSegment::Inputs, (r - uniforms) * kWideGroups);
    if (r < zeroRow) return code(WideSegment::Outputs, (r - firstOutput) * kWideGroups);
    if (r == zeroRow) return code(WideSegment::Zero, 0);
    return code(WideSegment::Arena, (r - firstArena) * kWideGroups);
  };
  // Unused src entries, and the dst of texture reads, still hold 0 and are encoded as row 0; the
  // executor does not read them.
  for (WideOp& w : out->ops) {
    w.dst = encode(w.dst);
    for (uint16_t& src : w.src) src = encode(src);
  }
  for (WideSample& ws : out->samples) {
    for (uint16_t& c : ws.coords) c = encode(c);
    for (uint16_t& t : ws.texel) t = encode(t);
    ws.derivatives = encode(ws.derivatives);
  }

  // Each uniform is repeated over eight lanes to fill one register. Constants keep their
  // placeholder zeros so that offsets match uniform numbers.
  out->immediates.assign(size_t(uniforms) * 8, 0.0f);
  for (int u = 0; u < uniforms; ++u)
    for (int l = 0; l < 8; ++l) out->immediates[size_t(u) * 8 + size_t(l)] = immediates_[size_t(u)];
  out->constants = constants_;
  // The pointers are taken once the vectors have their final size; growing one afterwards could
  // leave its pointer dangling.
  WideProgram& p = out->program;
  p.ops = out->ops.data();
  p.opCount = int(out->ops.size());
  p.samples = out->samples.data();
  p.uniformCount = uniforms;
  p.immediates = reinterpret_cast<const float(*)[8]>(out->immediates.data());
  p.constants = out->constants.data();
  p.constantCount = int(out->constants.size());
  p.arenaRows = arenaUsed;
  return true;
}

bool Translator::Run(WideTranslation* out) {
  // Pixel shaders 1.x (clamped constants and results, result shifts) run
  // through the interpreter.
  if (!exec_.straight || exec_.vertex || exec_.constantRange != 0.0f) return false;
  for (int pc = 0; pc < exec_.count; ++pc)
    if (!Instruction(exec_.code[pc])) return false;
  return Allocate(out);
}

}  // namespace

// On false, out is an empty translation, whatever it held before and however far the work got.
bool TranslateWide(const ExecProgram& exec, WideTranslation* out) {
  *out = WideTranslation{};
  Translator translator(exec);
  if (!translator.Run(out)) {
    *out = WideTranslation{};
    return false;
  }
  return true;
}

}  // namespace winlin::sh
