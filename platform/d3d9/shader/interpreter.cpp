// RunShader: picks the interpreter variant for this processor once.
#include <cstdlib>
#include <cstring>

#include "d3d9/shader/program.h"

namespace winlin::sh {

// The processor is asked once, on the first call; the static keeps the answer for later calls.
bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
#else
  return false;
#endif
}

// The environment is read on the first call only, so later changes have no effect. Only the exact
// value "generic" forces a variant; anything else leaves the choice to the processor check.
Isa ActiveIsa() {
  static const Isa isa = [] {
    const char* forced = std::getenv("WINLIN_SHADER_ISA");
    if (forced && std::strcmp(forced, "generic") == 0) return Isa::Generic;
    return CpuHasAvx2() ? Isa::Avx2 : Isa::Generic;
  }();
  return isa;
}

// Clears the kill mask before looking for code, so a program without code still reports no killed
// lanes. A request for AVX2 on a processor without it falls through to the generic variant.
void RunShaderIsa(Isa isa, const ShaderProgram& program, const ShaderContext& context, const Vec4Lanes* inputs,
                  Vec4Lanes* outputs, uint32_t laneMask, uint32_t* killMask) {
  if (killMask) *killMask = 0;
  if (!program.code) return;
  const ExecProgram& exec = program.code->exec;
#if defined(__x86_64__) || defined(__i386__)
  if (isa == Isa::Avx2 && CpuHasAvx2()) {
    isa_avx2::Run(exec, context, inputs, outputs, laneMask, killMask);
    return;
  }
#endif
  isa_generic::Run(exec, context, inputs, outputs, laneMask, killMask);
}

// Defined here, in a unit built for every processor, rather than inline in
// the header that the per-instruction-set units include.
void TextureSampler::SampleChannels(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx,
                                    const Vec4Lanes* ddy, const float* lodBiasOrLod, SampleKind kind,
                                    uint32_t laneMask, uint32_t, Vec4Lanes* out) {
  // This default ignores the channel hint and delivers all channels; an override may use it to
  // skip work.
  Sample(samplerIndex, coords, ddx, ddy, lodBiasOrLod, kind, laneMask, out);
}

bool TextureSampler::UsesDerivatives(int) { return true; }

// Cuts the rows into blocks of kLanes and samples each through SampleChannels. Lanes beyond the
// last full block are not sampled, so lanes should be a multiple of kLanes. Output rows whose
// channel bit is clear are not written.
void TextureSampler::SampleRows(int samplerIndex, const float* const coords[4], const float* const ddx[4],
                                const float* const ddy[4], const float* lodBiasOrLod, SampleKind kind, int lanes,
                                uint32_t channels, float* const out[4]) {
  Vec4Lanes in, dx, dy, texel;
  for (int first = 0; first + kLanes <= lanes; first += kLanes) {
    for (int c = 0; c < 4; ++c) {
      std::memcpy(in.v[c], coords[c] + first, sizeof in.v[c]);
      if (ddx) std::memcpy(dx.v[c], ddx[c] + first, sizeof dx.v[c]);
      if (ddy) std::memcpy(dy.v[c], ddy[c] + first, sizeof dy.v[c]);
    }
    SampleChannels(samplerIndex, in, ddx ? &dx : nullptr, ddy ? &dy : nullptr,
                   lodBiasOrLod ? lodBiasOrLod + first : nullptr, kind, kAllLanes, channels, &texel);
    for (int c = 0; c < 4; ++c)
      if (channels >> c & 1) std::memcpy(out[c] + first, texel.v[c], sizeof texel.v[c]);
  }
}

bool CanRunShaderWide(const ShaderProgram& program) {
  if (!program.code || !program.code->exec.straight) return false;
#if defined(__x86_64__) || defined(__i386__)
  // Forcing the generic variant through the environment therefore also turns wide runs off on x86.
  if (ActiveIsa() != Isa::Avx2) return false;
#endif
  return true;
}

// Returns false with the outputs untouched when the program cannot run wide; the caller then has
// to use RunShader.
bool RunShaderWide(const ShaderProgram& program, const ShaderContext& context, const WideLanes* inputs,
                   WideLanes* outputs) {
  if (!CanRunShaderWide(program)) return false;
  // WINLIN_SHADER_TRANSLATE=0 runs the wide interpreter instead (for comparisons).
  static const bool translate = [] {
    const char* value = std::getenv("WINLIN_SHADER_TRANSLATE");
    return !value || std::strcmp(value, "0") != 0;
  }();
#if defined(__x86_64__) || defined(__i386__)
  if (translate && program.code->translated) {
    isa_wide::RunTranslated(program.code->wide.program, context, inputs, outputs);
    return true;
  }
#endif
  // Every lane is active, and no kill mask is needed because straight programs contain no texkill.
  isa_wide::Run(program.code->exec, context, inputs, outputs, ~0u, nullptr);
  return true;
}

void RunShader(const ShaderProgram& program, const ShaderContext& context, const Vec4Lanes* inputs,
               Vec4Lanes* outputs, uint32_t laneMask, uint32_t* killMask) {
  RunShaderIsa(ActiveIsa(), program, context, inputs, outputs, laneMask, killMask);
}

}  // namespace winlin::sh
