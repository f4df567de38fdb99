// The interpreter built for AVX2 (this unit alone is compiled with -mavx2;
// RunShader picks it only when the processor has AVX2).
#include "d3d9/shader/exec.h"

namespace winlin::sh::isa_avx2 {
#include "d3d9/shader/interpreter_core.inc"
}  // namespace winlin::sh::isa_avx2
