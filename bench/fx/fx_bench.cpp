// Making an effect from the reference compiler's fx_2_0 binary against
// compiling its source, for the six effects of ../shared/corpus/fx/fna-stock
// (skipped when the corpus is absent): the description alone (no device),
// and the ratio of compiling to reading. The "limit" is the binary read
// alone: no effect is made faster than its bytes are parsed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"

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

}  // namespace

int main(int argc, char** argv) {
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
