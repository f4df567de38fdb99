// Lowering: walks the typed tree of one entry point and produces the
// machine-level program. Functions are inlined, constants folded on the way
// (every value is tracked component by component, so literals, swizzles and
// constructors cost nothing until an instruction needs them), branches are
// flattened into selects where the profile has no flow control, and loops
// with known bounds are unrolled.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "d3dx9/hlsl/ast.h"
#include "d3dx9/hlsl/ir.h"
#include "d3dx9/hlsl/profile.h"

namespace winlin::hlsl {

// One scalar of a value: a constant, or a component of a register.
struct Comp {
  bool isConst = true;
  float value = 0;
  ir::Reg reg;
  uint8_t c = 0;
  bool neg = false;
  bool abs = false;
  bool operator==(const Comp& o) const {
    if (isConst != o.isConst) return false;
    if (isConst) return value == o.value || (value != value && o.value != o.value);
    return reg == o.reg && c == o.c && neg == o.neg && abs == o.abs;
  }
};

// A value of any type, flattened into scalars: numeric types row by row,
// arrays element by element, structs field by field.
struct Value {
  const Type* type = nullptr;
  std::vector<Comp> comps;
  // Set when the value is a whole uniform (or an element range of one), for
  // indexing with a computed index.
  const Variable* uniform = nullptr;
  int uniformRegOffset = 0;
  // Objects (samplers): the sampler variable.
  const Variable* object = nullptr;
  bool IsConst() const {
    for (const Comp& c : comps)
      if (!c.isConst) return false;
    return true;
  }
};

// Where a uniform's registers lie, filled by the register layout of the
// constant table after lowering; lowering only records which uniforms and
// which registers within them are read.
struct UniformUse {
  const Variable* var = nullptr;
  int registers = 0;  // float4 registers of the whole uniform
  bool rowMajor = false;
  int samplerIndex = -1;  // samplers: the s register
  int samplerCount = 0;
  uint8_t samplerType = 2;  // texture type the shader samples: 2 2D, 3 cube, 4 volume
  // A register of values an effect computes ahead of the draw (no variable;
  // uniform_split.h), and the register it was given when written.
  bool computed = false;
  int placed = -1;
};

struct LowerOptions {
  bool skipOptimization = false;
  bool rowMajorDefault = false;
  bool avoidFlowControl = false;
  bool preferFlowControl = false;
  bool partialPrecision = false;
};

struct LowerResult {
  ir::Program program;
  std::vector<UniformUse> uniforms;  // in the order of first use
};

// Lowers `entry` for `profile`. `args` binds the entry's uniform parameters
// to values given by `compile` in an effect (may be shorter than the list).
bool LowerEntryPoint(Module& module, Function* entry, const std::vector<Expr*>& args, const Profile& profile,
                     const LowerOptions& options, LowerResult* result, Diagnostics& diags);

// Register count of a type in a constant table (float4 registers).
int RegisterCount(const Type* type, bool rowMajor);
// The number of scalars in a flattened value of the type.
int ScalarCount(const Type* type);
// The float4 register and component of scalar `flatIndex` of a uniform of
// this type.
void UniformComponent(const Type* type, bool rowMajor, int flatIndex, int* reg, int* comp);

// Evaluates a constant expression (initialisers, annotation values, state
// values that depend only on literals and on the values given in `values`).
// Returns false if the expression is not constant.
class ConstantSource {
 public:
  virtual ~ConstantSource() = default;
  // Fills the flattened value of a global; false if it has none.
  virtual bool GlobalValue(const Variable* v, std::vector<float>* out) = 0;
};
bool EvaluateConstant(Module& module, const Expr* e, ConstantSource* globals, std::vector<float>* out,
                      Diagnostics* diags);

}  // namespace winlin::hlsl
