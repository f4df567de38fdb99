// The translation of straight pixel programs into row operations
// (wide_program.h), and the storage behind a WideProgram.
#pragma once

#include <vector>

#include "d3d9/shader/wide_program.h"

namespace winlin::sh {

struct WideTranslation {
  std::vector<WideOp> ops;
  std::vector<WideSample> samples;
  std::vector<float> immediates;  // 8 lanes per uniform
  std::vector<WideConstant> constants;
  WideProgram program;            // views into the vectors above
};

// Translates a straight program. False when it uses something the row
// operations do not cover (it then runs through the wide interpreter).
bool TranslateWide(const ExecProgram& exec, WideTranslation* out);

}  // namespace winlin::sh
