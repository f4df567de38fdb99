// The cover-map workload through the device (the program's pass-1 shape)
// beside the hand-written limit (and the older forms of that loop), on all
// cores and on 2 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench_device.h"
#include "cover_map.h"

namespace d3d9bench {

float DirectionX(int k) { return float(std::cos(double(float(k) * 0.19634955f))); }
float DirectionY(int k) { return float(std::sin(double(float(k) * 0.19634955f))); }

std::vector<uint32_t> MakeHeightMap() {
  std::vector<uint32_t> map(size_t(kSize) * kSize);
  std::mt19937 random(7);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double h = 0.5 + 0.25 * std::sin(x * 0.031) * std::cos(y * 0.027) + 0.1 * (random() % 100) / 100.0;
      map[size_t(y) * kSize + x] = 0xff000000u | uint32_t(std::clamp(h, 0.0, 1.0) * 255.0) << 16;
    }
  return map;
}

namespace {

struct Vertex {
  float x, y, z, u, v;
};

const char* kVertexShader =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n";

// Two reads of the height map and a few ALU instructions, as the program's pass 1.
const char* kPixelShader =
    "ps_2_0\n"
    "def c3, 0.1, 4.0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "add r1.xy, t0, c0\n"
    "texld r1, r1, s0\n"
    "add r2.x, r1.x, -r0.x\n"
    "mad r2.x, c1.x, -c3.x, r2.x\n"
    "mul_sat r2.x, r2.x, c3.y\n"
    "mov oC0, r2.xxxx\n";

// COVER_MAP_STEPS shortens the workload for profiling; the figures use all 511.
int StepsToRun() {
  const char* value = std::getenv("COVER_MAP_STEPS");
  int steps = value ? std::atoi(value) : kSteps;
  return steps >= 1 && steps <= kSteps ? steps : kSteps;
}

bool RunDevice(int threads, std::vector<uint32_t> out[8], double* seconds) {
  BenchDevice bench;
  if (!bench.Create(threads, kSize, kSize)) return false;
  IDirect3DDevice9* device = bench.device;
  std::vector<uint32_t> map = MakeHeightMap();
  IDirect3DTexture9* height = nullptr;
  device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &height, nullptr);
  D3DLOCKED_RECT locked;
  height->LockRect(0, &locked, nullptr, 0);
  for (int y = 0; y < kSize; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &map[size_t(y) * kSize], kSize * 4);
  height->UnlockRect(0);
  IDirect3DTexture9* cover[8];
  IDirect3DSurface9* surfaces[8];
  for (int i = 0; i < 8; ++i) {
    device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cover[i],
                          nullptr);
    cover[i]->GetSurfaceLevel(0, &surfaces[i]);
  }
  IDirect3DVertexShader9* vs = bench.VertexShader(kVertexShader);
  IDirect3DPixelShader9* ps = bench.PixelShader(kPixelShader);
  const Vertex quad[4] = {{-1, -1, 0.1f, 0, 1}, {1, -1, 0.1f, 1, 1}, {1, 1, 0.1f, 1, 0}, {-1, 1, 0.1f, 0, 0}};

  auto start = std::chrono::steady_clock::now();
  device->BeginScene();
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  device->SetTexture(0, height);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  for (int k = 0; k < kDirections; ++k) {
    if (k % 4 == 0) {
      device->SetRenderTarget(0, surfaces[k / 4]);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 1u << (k % 4));
    for (int j = 1; j <= StepsToRun(); ++j) {
      float ray[4] = {float(j) * 10.0f / 512.0f + 0.0001f, 0, 0, 0};
      float offset[4] = {float(j) * DirectionX(k) / 512.0f, float(j) * DirectionY(k) / 512.0f, 0, 0};
      device->SetPixelShaderConstantF(0, offset, 1);
      device->SetPixelShaderConstantF(1, ray, 1);
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
    }
  }
  device->EndScene();
  // Reading the maps back waits for the rasterizer.
  IDirect3DSurface9* copy = nullptr;
  device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  for (int i = 0; i < 8; ++i) {
    device->GetRenderTargetData(surfaces[i], copy);
    if (i == 0) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    out[i].resize(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
      std::memcpy(&out[i][size_t(y) * kSize], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, kSize * 4);
    copy->UnlockRect();
  }
  copy->Release();
  for (int i = 0; i < 8; ++i) {
    surfaces[i]->Release();
    cover[i]->Release();
  }
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  vs->Release();
  ps->Release();
  height->Release();
  bench.Destroy();
  return true;
}

// Largest difference between the device's maps and the limit's, in 8-bit steps.
int MaxDifference(const std::vector<uint32_t> a[8], const std::vector<uint32_t> b[8]) {
  int worst = 0;
  for (int m = 0; m < 8; ++m)
    for (size_t i = 0; i < a[m].size(); ++i)
      for (int c = 0; c < 32; c += 8)
        worst = std::max(worst, std::abs(int((a[m][i] >> c) & 255) - int((b[m][i] >> c) & 255)));
  return worst;
}


void CoverMapDevice(benchmark::State& state) {
  int threads = state.range(0) ? int(state.range(0)) : HardwareThreads();
  std::vector<uint32_t> maps[8], limit[8];
  double seconds = 0;
  for (auto _ : state) {
    if (!RunDevice(threads, maps, &seconds)) {
      state.SkipWithError("device creation failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  auto timed = [](auto run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<uint32_t> gatherLimit[8], pairLimit[8];
  const std::vector<uint32_t> height = MakeHeightMap();
  const double limitSeconds = timed([&] { CoverMapBest(height, threads, StepsToRun(), limit); });
  const double gatherSeconds = timed([&] { CoverMapLimit(height, threads, StepsToRun(), false, gatherLimit); });
  const double pairSeconds = timed([&] { CoverMapLimit(height, threads, StepsToRun(), true, pairLimit); });
  state.counters["threads"] = threads;
  state.counters["device_s"] = seconds;
  state.counters["limit_s"] = limitSeconds;
  state.counters["ratio"] = seconds / limitSeconds;
  // The older forms of the loop, which read texels the device's way.
  state.counters["limit_gather_s"] = gatherSeconds;
  state.counters["ratio_gather"] = seconds / gatherSeconds;
  state.counters["limit_pairs_s"] = pairSeconds;
  state.counters["ratio_pairs"] = seconds / pairSeconds;
  state.counters["max_diff"] = std::max({MaxDifference(maps, limit), MaxDifference(maps, gatherLimit),
                                         MaxDifference(maps, pairLimit)});
}

}  // namespace
}  // namespace d3d9bench

BENCHMARK(d3d9bench::CoverMapDevice)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
