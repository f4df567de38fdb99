// A frame: a 512x512 target, a mesh of about 30,000 triangles and a pixel
// shader with 9 bilinear reads; frames per second on 1 thread, 2 threads and
// all cores, and the ratio of each to the one-thread run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench_device.h"

namespace d3d9bench {
namespace {

constexpr int kGrid = 123;  // 122 x 122 quads: 29,768 triangles

// The position is multiplied by a matrix whose rows are c0 to c3; v0 gets w = 1 because the
// vertices carry only x, y and z.
const char* kVertexShader =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\n"
    "dp4 oPos.w, v0, c3\n"
    "mov oT0, v1\n";

const char* kPixelShader =
    "ps_2_0\n"
    "def c0, 0.002, 0, 0, 0\n"
    "def c1, 0, 0.002, 0, 0\n"
    "def c2, 0.111, 0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "add r1.xy, t0, c0\n"
    "texld r1, r1, s0\n"
    "add r0, r0, r1\n"
    "add r2.xy, t0, -c0\n"
    "texld r2, r2, s0\n"
    "add r0, r0, r2\n"
    "add r3.xy, t0, c1\n"
    "texld r3, r3, s0\n"
    "add r0, r0, r3\n"
    "add r4.xy, t0, -c1\n"
    "texld r4, r4, s0\n"
    "add r0, r0, r4\n"
    "add r5.xy, r1, c1\n"
    "texld r5, r5, s0\n"
    "add r0, r0, r5\n"
    "add r6.xy, r1, -c1\n"
    "texld r6, r6, s0\n"
    "add r0, r0, r6\n"
    "add r7.xy, r2, c1\n"
    "texld r7, r7, s0\n"
    "add r0, r0, r7\n"
    "add r8.xy, r2, -c1\n"
    "texld r8, r8, s0\n"
    "add r0, r0, r8\n"
    "mul oC0, r0, c2.x\n";

// Must match the FVF and the stream stride set in Frame: 20 bytes, position then texture
// coordinate.
struct Vertex {
  float x, y, z, u, v;
};

void Frame(benchmark::State& state) {
  int threads = state.range(0) ? int(state.range(0)) : HardwareThreads();
  BenchDevice bench;
  if (!bench.Create(threads, 512, 512)) {
    state.SkipWithError("device creation failed");
    return;
  }
  IDirect3DDevice9* device = bench.device;
  std::vector<Vertex> vertices;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      // Dividing by kGrid - 1 makes the last column reach exactly 1, so the mesh covers the target
      // from -1 to 1.
      float fx = float(x) / (kGrid - 1), fy = float(y) / (kGrid - 1);
      // Depth stays within 0.3 to 0.7, inside the 0..1 range, so no triangle is clipped by the
      // near or far plane.
      vertices.push_back({fx * 2 - 1, fy * 2 - 1, 0.5f + 0.2f * std::sin(fx * 9) * std::cos(fy * 7), fx, fy});
    }
  std::vector<uint16_t> indices;
  for (int y = 0; y + 1 < kGrid; ++y)
    for (int x = 0; x + 1 < kGrid; ++x) {
      // The largest index is 123 * 123 - 1 = 15,128, which fits in 16 bits; a grid wider than 256
      // would overflow. For x = 0, y = 1 the corners are a = 123, b = 124, c = 246 and d = 247.
      uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
      // Both triangles share the edge b-c and have the same winding.
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb,
                             nullptr);
  device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                            nullptr);
  void* p;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), indices.size() * 2);
  ib->Unlock();
  IDirect3DTexture9* texture = nullptr;
  device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  // Red is x, green is y and blue is their exclusive or: texel (3, 5) is 0xff030506. The pixel
  // shader relies on red and green following the coordinates.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
          0xff000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 255);
  texture->UnlockRect(0);
  IDirect3DVertexShader9* vs = bench.VertexShader(kVertexShader);
  IDirect3DPixelShader9* ps = bench.PixelShader(kPixelShader);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device->SetStreamSource(0, vb, 0, sizeof(Vertex));
  device->SetIndices(ib);
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  device->SetTexture(0, texture);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The vertices are already in clip space, so the identity leaves them in place while the shader
  // still does its four dot products.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device->SetVertexShaderConstantF(0, identity, 4);
  int frames = 0;
  // A separate clock, because the frame rate and the ratio are computed here and not by the
  // library.
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Depth is cleared along with colour, or the values of the previous frame would take part in
    // this frame's depth test.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.0f, 0);
    device->BeginScene();
    // Draws 89,304 / 3 = 29,768 triangles over 15,129 vertices.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(vertices.size()), 0, UINT(indices.size() / 3));
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ++frames;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["threads"] = threads;
  state.counters["fps"] = frames / seconds;
  // The one-thread run goes first; the others report their speed-up over it.
  static double oneThreadFps = 0.0;
  // The static value outlives the call. If the one-thread run is filtered out, it stays 0 and no
  // ratio is reported. On a machine with one hardware thread the all-cores run also lands here,
  // and its ratio is 1.
  if (threads == 1) oneThreadFps = frames / seconds;
  if (oneThreadFps > 0.0) state.counters["ratio"] = frames / seconds / oneThreadFps;
  // Bindings are dropped before the releases, so the device holds none of these objects when it is
  // destroyed.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  vs->Release();
  ps->Release();
  texture->Release();
  vb->Release();
  ib->Release();
  bench.Destroy();
}

}  // namespace
}  // namespace d3d9bench

// Arg(1) has to stay first, since the later runs divide by the rate it stores.
BENCHMARK(d3d9bench::Frame)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
