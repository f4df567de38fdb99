// The bench kernels built for AVX2 (used only when the processor has it).
#include "bench.h"

namespace bench::avx2 {
#include "bench_kernels.inc"
}  // namespace bench::avx2
