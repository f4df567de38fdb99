// The interpreter for any x86-64 (or other) processor: baseline instructions.
#include "d3d9/shader/exec.h"

namespace winlin::sh::isa_generic {
#include "d3d9/shader/interpreter_core.inc"
}  // namespace winlin::sh::isa_generic
