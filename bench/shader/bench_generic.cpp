// The bench kernels for any processor.
#include "bench.h"

namespace bench::generic {
#include "bench_kernels.inc"
}  // namespace bench::generic
