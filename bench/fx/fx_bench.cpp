// Making an effect from the reference compiler's fx_2_0 binary against
// compiling its source, for the six effects of ../shared/corpus/fx/fna-stock
// (skipped when the corpus is absent): the description alone (no device),
// and the ratio of compiling to reading. The "limit" is the binary read
// alone: no effect is made faster than its bytes are parsed.
//
// And the preshader the compiler makes of the terrain's vertex shader
// (media/hlsl.fx: the light direction from the 32 direction weights), run
// once per commit instead of at every vertex, against the limit: the same
// arithmetic written out in C++.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "d3dx9/fx/preshader.h"

namespace {

std::string CorpusDir() {
  std::string up = std::string(FIXTURES_DIR) + "/../../..";
  for (int i = 0; i < 4; ++i, up += "/..") {
    std::string dir = up + "/shared/corpus/fx/fna-stock";
    struct stat st;
    if (stat((dir + "/FXB").c_str(), &st) == 0) return dir;
  }
  return "";
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kEffects[] = {"AlphaTestEffect", "BasicEffect", "DualTextureEffect", "EnvironmentMapEffect",
                                "SkinnedEffect", "SpriteEffect"};

void ReadBinary(benchmark::State& state, const std::string& name) {
  std::string dir = CorpusDir();
  if (dir.empty()) return state.SkipWithError("../shared/corpus/fx/fna-stock is not there");
  std::string bytes = Read(dir + "/FXB/" + name + ".fxb");
  for (auto _ : state) {
    winlin::fx::EffectDesc d;
    std::string error;
    if (!winlin::fx::ReadEffectBinary(bytes.data(), bytes.size(), &d, &error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(d.params.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void CompileSource(benchmark::State& state, const std::string& name) {
  std::string dir = CorpusDir();
  if (dir.empty()) return state.SkipWithError("../shared/corpus/fx/fna-stock is not there");
  winlin::fx::EffectSource source;
  source.fileName = dir + "/HLSL/" + name + ".fx";
  source.text = Read(source.fileName);
  size_t shaders = 0;
  for (auto _ : state) {
    winlin::fx::EffectDesc d;
    std::string messages;
    if (!winlin::fx::CompileEffect(source, &d, &messages)) return state.SkipWithError(messages.c_str());
    shaders = d.shaders.size();
  }
  state.counters["shaders"] = static_cast<double>(shaders);
}

// The terrain effect's preshaders: the one that computes the light, and
// its inputs (the parameters' defaults, the weights of one light angle).
struct TerrainLight {
  winlin::fx::Preshader program;
  std::vector<float> inputs;
  float weight[32] = {};
  float dirU[32] = {}, dirV[32] = {}, lightY = 0;
  bool ok = false;
};

TerrainLight LoadTerrainLight() {
  TerrainLight t;
  winlin::fx::EffectSource source;
  source.fileName = std::string(FIXTURES_DIR) + "/../../media/hlsl.fx";
  source.text = Read(source.fileName);
  winlin::fx::EffectDesc d;
  std::string messages;
  if (!winlin::fx::CompileEffect(source, &d, &messages)) return t;
  for (int k = 0; k < 32; ++k) t.weight[k] = k == 5 ? 0.75f : k == 6 ? 0.25f : 0.0f;
  for (const winlin::fx::ShaderDesc& s : d.shaders) {
    bool found = false;
    winlin::fx::Preshader p;
    std::string why;
    if (s.pixel || !winlin::fx::FindShaderPreshader(s.tokens.data(), s.tokens.size(), &found, &p, &why) || !found)
      continue;
    if (p.inputs.size() < 4) continue;  // the height pass's reciprocal
    t.program = p;
    t.inputs.assign(size_t(p.inputRegisters) * 4, 0.0f);
    for (const winlin::fx::PreshaderInput& in : p.inputs)
      for (const winlin::fx::ParamDesc& param : d.params) {
        if (param.type.name != in.name) continue;
        const float* values = reinterpret_cast<const float*>(param.words.data());
        if (in.name == "vWeight") values = t.weight;
        for (size_t k = 0; k < param.words.size() && k < size_t(in.registers) * 4; ++k) t.inputs[in.reg * 4 + k] = values[k];
        if (in.name == "vDirU") std::copy(values, values + 32, t.dirU);
        if (in.name == "vDirV") std::copy(values, values + 32, t.dirV);
        if (in.name == "vLightDir") t.lightY = values[1];
      }
    t.ok = true;
  }
  return t;
}

// The light as a person writes it.
void LimitLight(const TerrainLight& t, float light[3]) {
  float u = 0, v = 0;
  for (int k = 0; k < 32; ++k) {
    u += t.weight[k] * t.dirU[k];
    v += t.weight[k] * t.dirV[k];
  }
  float x = u, y = t.lightY * std::sqrt(u * u + v * v) + 0.0001f, z = -v;
  float r = 1.0f / std::sqrt(x * x + y * y + z * z);
  light[0] = x * r, light[1] = y * r, light[2] = z * r;
}

void TerrainLightPreshader(benchmark::State& state) {
  TerrainLight t = LoadTerrainLight();
  if (!t.ok) return state.SkipWithError("media/hlsl.fx has no preshader for the light");
  std::vector<float> out;
  // The program computes what the limit does (the light lands in the
  // register after the vertex shader's own constants).
  t.program.Run(t.inputs.data(), &out);
  float light[3];
  LimitLight(t, light);
  bool same = false;
  for (size_t r = 0; r + 4 <= out.size() && !same; r += 4)
    same = std::fabs(out[r] - light[0]) < 1e-5f && std::fabs(out[r + 1] - light[1]) < 1e-5f &&
           std::fabs(out[r + 2] - light[2]) < 1e-5f;
  if (!same) return state.SkipWithError("the preshader does not compute the light");
  for (auto _ : state) {
    t.program.Run(t.inputs.data(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["instructions"] = static_cast<double>(t.program.code.size());
}

void TerrainLightLimit(benchmark::State& state) {
  TerrainLight t = LoadTerrainLight();
  if (!t.ok) return state.SkipWithError("media/hlsl.fx has no preshader for the light");
  float light[3];
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.weight);
    LimitLight(t, light);
    benchmark::DoNotOptimize(light);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("terrain_light/preshader", TerrainLightPreshader)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("terrain_light/limit", TerrainLightLimit)->Unit(benchmark::kNanosecond);
  for (const char* name : kEffects) {
    benchmark::RegisterBenchmark((std::string("read_binary/") + name).c_str(), ReadBinary, std::string(name))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("compile_source/") + name).c_str(), CompileSource, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
