// The scene's two workloads on the layer's device with the real media: the
// cover-map computation after a device creation or reset (32 x 511 ray steps
// over 512 x 512 targets) and one frame (the terrain with pass 2, the
// overlay and the thumbnails).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "scene/scene_app.h"
#include "tests/scene/test_device.h"

namespace {

class BenchScene : public CSceneApp {
 public:
  using CAppShell::backBufferDesc;
  using CAppShell::device;
  using CAppShell::elapsedTime;
  using CAppShell::time;
};

struct Loaded {
  scenetest::TestDevice d{512, 512};
  BenchScene scene;
  bool ok = false;
  Loaded() {
    std::filesystem::current_path(MEDIA_DIR);
    if (d.device == NULL) return;
    scene.device = d.device;
    IDirect3DSurface9* back = NULL;
    d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    back->GetDesc(&scene.backBufferDesc);
    back->Release();
    ok = SUCCEEDED(scene.CreateDeviceResources()) && SUCCEEDED(scene.RestoreDeviceResources());
  }
  ~Loaded() {
    scene.InvalidateDeviceResources();
    scene.DestroyDeviceResources();
    scene.device = NULL;
  }
};

Loaded& Scene() {
  static Loaded loaded;
  return loaded;
}

void BM_CoverMaps(benchmark::State& state) {
  Loaded& s = Scene();
  if (!s.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  for (auto _ : state) {
    s.scene.InvalidateDeviceResources();
    s.scene.RestoreDeviceResources();
    // Wait for the device to finish: read one texel back.
    benchmark::DoNotOptimize(s.d.ReadTexture(s.scene.pCoverTextures[7]));
  }
  state.counters["quads/s"] = benchmark::Counter(32.0 * 511.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CoverMaps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Frame(benchmark::State& state) {
  Loaded& s = Scene();
  if (!s.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  float t = 0.0f;
  for (auto _ : state) {
    s.scene.time = t;
    s.scene.elapsedTime = 1.0f / 60.0f;
    t += 1.0f / 60.0f;
    s.scene.UpdateFrame();
    s.scene.RenderFrame();
    s.d.device->Present(NULL, NULL, NULL, NULL);
  }
  state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
