// Compile time of effects: the program's "hlsl.fx" and a generated effect
// of about 2,000 lines (every shader of every pass compiled, as
// D3DXCreateEffect does, without a device).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "d3dx9/hlsl/compiler.h"

namespace {

// Copies the file's whole buffer into the stream in one step. A file that cannot be opened gives
// an empty string and no error.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// 100 blocks of 20 lines: uniforms, a vertex and a pixel shader with loops,
// branches, intrinsics and a struct, and a technique.
std::string GeneratedEffect() {
  // V is defined once, ahead of the blocks that share it. With it the text has 1 + 100 x 20 =
  // 2,001 lines.
  std::string src = "struct V { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; };\n";
  for (int i = 0; i < 100; ++i) {
    // The index is appended to each global name, so that the 100 blocks can stand in one effect
    // without clashing.
    std::string n = std::to_string(i);
    src += "float4x4 mWVP" + n + "; float4 vLight" + n + " = {0.5, 0.5, 0.7, 1}; float fScale" + n + " = " + n + ";\n";
    src += "texture Tex" + n + "; sampler Samp" + n + " = sampler_state { Texture = <Tex" + n + ">; MinFilter = LINEAR; };\n";
    src += "V VS" + n + "(float4 p : POSITION, float3 nrm : NORMAL, float2 uv : TEXCOORD0) {\n";
    src += "  V o; o.pos = mul(p, mWVP" + n + ");\n";
    src += "  o.uv = uv * fScale" + n + "; o.n = normalize(nrm);\n";
    src += "  for (int k = 0; k < 3; k++) o.uv += sin(o.uv.yx * k) * 0.01;\n";
    src += "  return o;\n}\n";
    src += "float4 PS" + n + "(V v, uniform bool fancy) : COLOR {\n";
    src += "  float4 c = tex2D(Samp" + n + ", v.uv);\n";
    src += "  float d = saturate(dot(normalize(v.n), vLight" + n + ".xyz));\n";
    src += "  if (fancy) c.rgb *= lerp(0.2, 1.0, d); else c.rgb *= d;\n";
    src += "  float s = 0; for (int k = 0; k < 4; k++) s += pow(d, k + 1);\n";
    src += "  return c * (s * 0.25);\n}\n";
    src += "technique T" + n + " {\n";
    // Both passes name the same two functions, but P0 binds the uniform fancy to true and P1 to
    // false. A block therefore asks for 4 compilations and the whole effect for 400.
    src += "  pass P0 { VertexShader = compile vs_2_0 VS" + n + "(); PixelShader = compile ps_2_0 PS" + n + "(true);\n";
    src += "    ZEnable = TRUE; CullMode = CCW; AlphaBlendEnable = FALSE; }\n";
    src += "  pass P1 { VertexShader = compile vs_2_0 VS" + n + "(); PixelShader = compile ps_2_0 PS" + n + "(false); }\n}\n";
  }
  return src;
}

// Times parsing and code generation together. Any error ends the benchmark with the collected
// diagnostics as its message, so a broken effect does not report a time.
void CompileEffect(benchmark::State& state, const std::string& text, const std::string& name) {
  int shaders = 0;
  size_t tokens = 0;
  for (auto _ : state) {
    // Request and result are built anew in each iteration, so no parsed module is carried over to
    // the next one.
    winlin::hlsl::SourceRequest request;
    request.text = text;
    request.fileName = name;
    winlin::hlsl::ParsedSource source;
    winlin::hlsl::ParseSource(request, &source);
    if (!source.ok) {
      state.SkipWithError(source.diags.Text().c_str());
      return;
    }
    // Reset here so that the counters describe one pass over the effect, not the sum over the
    // iterations.
    shaders = 0;
    tokens = 0;
    for (winlin::hlsl::Technique* t : source.module.techniques)
      for (winlin::hlsl::Pass* p : t->passes)
        for (winlin::hlsl::StateAssignment* s : p->states) {
          // Plain states such as ZEnable hold no shader. Only a value of the kind Compile is one,
          // and its op names the entry function.
          if (!s->value || s->value->kind != winlin::hlsl::ExprKind::Compile) continue;
          std::vector<DWORD> out;
          winlin::hlsl::Function* f = winlin::hlsl::FindEntryPoint(source.module, s->value->op);
          if (!winlin::hlsl::CompileFunction(source, f, s->value->args, s->value->profile, 0, s->value->loc, &out)) {
            state.SkipWithError(source.diags.Text().c_str());
            return;
          }
          ++shaders;
          tokens += out.size();
        }
  }
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["shaders"] = shaders;
  state.counters["tokens"] = static_cast<double>(tokens);
  // The rate form multiplies the line count by the iterations and divides by the time: 2,001 lines
  // in 0.5 s per iteration would show as 4,002 lines/s.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ProgramEffect(benchmark::State& state) {
  // Static, because the library may call this function several times while it looks for an
  // iteration count; the file is read only once.
  static const std::string text = ReadFile(std::string(MEDIA_DIR) + "/hlsl.fx");
  CompileEffect(state, text, "hlsl.fx");
}
BENCHMARK(BM_ProgramEffect)->Unit(benchmark::kMillisecond);

void BM_Generated2000Lines(benchmark::State& state) {
  static const std::string text = GeneratedEffect();
  CompileEffect(state, text, "generated.fx");
}
BENCHMARK(BM_Generated2000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
