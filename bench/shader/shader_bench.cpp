// The cover-map pass-1 pixel shader over a 512x512 target, run by the shader
// interpreter, beside a hand-written loop doing the same arithmetic (the
// limit). Figures: pixels (lanes) per second on one thread; the ratio of the
// two is the interpreter's cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench.h"
#include "d3dbc/assembler.h"
#include "d3d9/shader/program.h"

namespace {

using namespace winlin::sh;
using bench::kSize;

// The program's pass 1: two texture reads, a few arithmetic instructions.
constexpr const char* kPass1 = R"(ps_2_0
  dcl t0.xy
  dcl_2d s0
  def c2, 4, 0, 0, 0
  add r0.xy, t0, c0
  texld r1, t0, s0
  texld r0, r0, s0
  add r0.x, r0.x, -r1.x
  add r0.x, r0.x, -c1.x
  mul_sat r0, r0.x, c2.x
  mov oC0, r0
)";

const bench::HeightTexture& Texture() {
  static const bench::HeightTexture tex = [] {
    bench::HeightTexture t;
    t.texels.resize(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // The two waves add at most 0.25 and 0.2 to 0.5, so h stays between 0.05 and 0.95 and the
        // clamp is only a guard. At x = y = 0, h is 0.5, 127.5 rounds to 128, and the texel is
        // 0xFF808080.
        double h = 0.5 + 0.25 * std::sin(x * 0.05) * std::cos(y * 0.031) + 0.2 * std::sin((x + y) * 0.013);
        uint32_t v = uint32_t(std::lround(std::fmin(std::fmax(h, 0.0), 1.0) * 255));
        t.texels[size_t(y) * kSize + x] = 0xFF000000u | v << 16 | v << 8 | v;
      }
    return t;
  }();
  return tex;
}

// Assembles and parses the shader text. Either failure aborts the whole run, as there would be
// nothing to measure. Callers do this before their timed loop.
std::shared_ptr<const ShaderProgram> Pass1() {
  std::vector<DWORD> tokens;
  std::vector<AsmDiagnostic> diags;
  if (FAILED(Assemble(kPass1, AssembleOptions{}, &tokens, &diags))) {
    std::fprintf(stderr, "%s", FormatDiagnostics(diags, "pass1").c_str());
    std::abort();
  }
  std::shared_ptr<const ShaderProgram> p;
  if (FAILED(ParseShader(tokens.data(), tokens.size(), false, &p))) std::abort();
  return p;
}

// Gives 0.5 for every component and lane whatever the coordinates, which takes filtering out of
// the measurement. Both reads then agree, so the shader computes (0 - 0.02) * 4 and saturates to
// 0, yet still runs every instruction.
class ConstantSampler : public TextureSampler {
 public:
  void Sample(int, const Vec4Lanes&, const Vec4Lanes*, const Vec4Lanes*, const float*, SampleKind, uint32_t,
              Vec4Lanes* out) override {
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) out->v[c][l] = 0.5f;
  }
};

// Runs the shader over the target in blocks of 4 quads (8x2 pixels), the way
// the device's pixel stage feeds it, and blends the result with max.
void RunPass1(Isa isa, const ShaderProgram& prog, TextureSampler* sampler, float* target) {
  // c0 moves the first read 3 texels along x and 1 along y, and c1.x is the bias subtracted from
  // the height difference. A difference of 0.12 gives (0.12 - 0.02) * 4 = 0.4. c2 comes from the
  // def in the shader text, so it is not set here.
  float constF[kPsFloatConstants][4] = {};
  constF[0][0] = 3.0f / kSize;
  constF[0][1] = 1.0f / kSize;
  constF[1][0] = 0.02f;
  ShaderContext ctx;
  ctx.constF = constF;
  ctx.sampler = sampler;
  Vec4Lanes in[kPsInputSlots] = {};
  Vec4Lanes out[kPsOutputSlots];
  Vec4Lanes& t0 = in[kPsInTexCoord0];
  // The steps of 2 rows and 8 columns divide 512 exactly, so no block crosses the edge and all
  // lanes can stay enabled.
  for (int y = 0; y < kSize; y += 2) {
    for (int x = 0; x < kSize; x += 8) {
      for (int l = 0; l < kLanes; ++l) {
        // In a lane number, l >> 2 picks the quad, bit 0 the column and bit 1 the row within it.
        // Lane 6 is quad 1, column 0, row 1, so pixel (x + 2, y + 1). The 0.5 puts the coordinate
        // at the pixel centre.
        t0.v[0][l] = (float(x + 2 * (l >> 2) + (l & 1)) + 0.5f) / kSize;
        t0.v[1][l] = (float(y + ((l >> 1) & 1)) + 0.5f) / kSize;
      }
      uint32_t kill;
      // The call has to be given somewhere to put the kill mask, but pass 1 has no texkill, so the
      // blend below ignores it.
      RunShaderIsa(isa, prog, ctx, in, out, kAllLanes, &kill);
      for (int l = 0; l < kLanes; ++l) {
        // Must use the same lane-to-pixel mapping as the coordinates above, or results land on the
        // wrong pixels. The target is not cleared between iterations, so after the first one the
        // stored maxima no longer change, though the comparison still runs.
        float& d = target[(y + ((l >> 1) & 1)) * kSize + x + 2 * (l >> 2) + (l & 1)];
        float r = out[0].v[0][l];
        d = r > d ? r : d;
      }
    }
  }
}

// Argument 1 asks for AVX2. On false the benchmark is already marked as skipped and the caller
// must return at once, since AVX2 code would fault on such a processor.
bool UseAvx2(benchmark::State& state) {
  if (state.range(0) == 1 && !CpuHasAvx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return false;
  }
  return true;
}

void BM_Pass1Interpreter(benchmark::State& state) {
  if (!UseAvx2(state)) return;
  const bool avx2 = state.range(0) == 1;
  auto prog = Pass1();
  bench::generic::BilinearSampler g(&Texture());
  bench::avx2::BilinearSampler a(&Texture());
  std::vector<float> target(size_t(kSize) * kSize, 0.0f);
  for (auto _ : state) {
    // The cast gives both branches the common base pointer type; the two sampler classes are
    // otherwise unrelated to the conditional operator.
    RunPass1(avx2 ? Isa::Avx2 : Isa::Generic, *prog, avx2 ? static_cast<TextureSampler*>(&a) : &g, target.data());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  state.SetLabel(avx2 ? "avx2" : "generic");
}

// Set against BM_Pass1Interpreter, the difference in time is the cost of bilinear sampling.
void BM_Pass1InterpreterNoFiltering(benchmark::State& state) {
  if (!UseAvx2(state)) return;
  auto prog = Pass1();
  ConstantSampler sampler;
  std::vector<float> target(size_t(kSize) * kSize, 0.0f);
  for (auto _ : state) {
    RunPass1(state.range(0) == 1 ? Isa::Avx2 : Isa::Generic, *prog, &sampler, target.data());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  state.SetLabel(state.range(0) == 1 ? "avx2, sampler returns a constant" : "generic, sampler returns a constant");
}

void BM_Pass1Limit(benchmark::State& state) {
  if (!UseAvx2(state)) return;
  const bool avx2 = state.range(0) == 1;
  std::vector<float> target(size_t(kSize) * kSize, 0.0f);
  for (auto _ : state) {
    // These offsets and the bias must match c0 and c1.x in RunPass1, or the ratio would compare
    // different work.
    if (avx2) bench::avx2::LimitPass1(Texture(), 3.0f / kSize, 1.0f / kSize, 0.02f, target.data(), 0, kSize);
    else bench::generic::LimitPass1(Texture(), 3.0f / kSize, 1.0f / kSize, 0.02f, target.data(), 0, kSize);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  state.SetLabel(avx2 ? "avx2" : "generic");
}

BENCHMARK(BM_Pass1Interpreter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass1InterpreterNoFiltering)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass1Limit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Two threads, each on a target of its own: the interpreter shares nothing.
BENCHMARK(BM_Pass1Interpreter)->Arg(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);
// Rates are taken from wall time here, so the two-thread figure can be set beside the
// interpreter's.
BENCHMARK(BM_Pass1Limit)->Arg(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
