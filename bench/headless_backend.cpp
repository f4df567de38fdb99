// Benchmarks run without a window: the layer's headless backend, unless
// the environment asks for another.
#include <cstdlib>

namespace {
const bool kHeadless = [] { return setenv("WINLIN_BACKEND", "headless", 0) == 0; }();
}  // namespace
