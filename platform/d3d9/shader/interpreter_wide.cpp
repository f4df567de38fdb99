// The interpreter on wide spans of lanes for straight pixel programs (built
// for AVX2 like interpreter_avx2.cpp; RunShaderWide picks it only then).
// The core's lane count, lane mask and register type are those of the span.
#include "d3d9/shader/exec.h"

namespace winlin::sh::isa_wide {
constexpr int kLanes = kWideLanes;
constexpr uint32_t kAllLanes = ~0u;  // every lane of a span is active
using Vec4Lanes = WideLanes;
#define WINLIN_SHADER_WIDE 1
#include "d3d9/shader/interpreter_core.inc"
#undef WINLIN_SHADER_WIDE
}  // namespace winlin::sh::isa_wide
