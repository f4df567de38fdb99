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

#include <d3dx9.h>

#include <string>

#include "bench_device.h"
#include "cover_map.h"

namespace d3d9bench {

// The 32 directions share one full turn, so k = 8 is a quarter turn, about (0, 1). The device pass
// and the hand-written loops both call these functions, which gives them identical offsets; a
// change of rounding here reaches both sides.
float DirectionX(int k) { return float(std::cos(double(float(k) * 0.19634955f))); }
float DirectionY(int k) { return float(std::sin(double(float(k) * 0.19634955f))); }

// The generator has a fixed seed and is drawn once per texel in row order, so each call returns
// the same map. That is what lets the device and the limit be compared texel by texel.
std::vector<uint32_t> MakeHeightMap() {
  std::vector<uint32_t> map(size_t(kSize) * kSize);
  std::mt19937 random(7);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The waves stay within 0.25 to 0.75 and the noise adds at most 0.099, so red runs from 63
      // to 216 and the clamp below is only a guard.
      double h = 0.5 + 0.25 * std::sin(x * 0.031) * std::cos(y * 0.027) + 0.1 * (random() % 100) / 100.0;
      map[size_t(y) * kSize + x] = 0xff000000u | uint32_t(std::clamp(h, 0.0, 1.0) * 255.0) << 16;
    }
  return map;
}

namespace {

// The ways a program may draw the workload; each must reach the same speed.
enum class Geometry { kShaderFanUP, kShaderStripBuffer, kTransformedFanUP };
// Where the two per-step constants live: c0 and c1, c5 and c9, or wherever the effect's compiler
// puts them, in which case they are set by name.
enum class Constants { kFirstRegisters, kOtherRegisters, kEffect };

struct Form {
  const char* name;
  Geometry geometry;
  Constants constants;
  D3DFORMAT height;  // the height map's format; 8-bit forms must equal the limit
};

// Benchmarks pick a form by its index here. Entry 0 is the baseline that CoverMapDevice runs, and
// each later entry changes just one of geometry, constants or height format from it.
const Form kForms[] = {
    {"vs_fan_up_argb", Geometry::kShaderFanUP, Constants::kFirstRegisters, D3DFMT_A8R8G8B8},
    {"vs_strip_vb_argb", Geometry::kShaderStripBuffer, Constants::kFirstRegisters, D3DFMT_A8R8G8B8},
    {"rhw_fan_up_argb", Geometry::kTransformedFanUP, Constants::kFirstRegisters, D3DFMT_A8R8G8B8},
    {"other_registers", Geometry::kShaderFanUP, Constants::kOtherRegisters, D3DFMT_A8R8G8B8},
    {"effect", Geometry::kShaderFanUP, Constants::kEffect, D3DFMT_A8R8G8B8},
    {"l8", Geometry::kShaderFanUP, Constants::kFirstRegisters, D3DFMT_L8},
    {"r16f", Geometry::kShaderFanUP, Constants::kFirstRegisters, D3DFMT_R16F},
    {"g16r16f", Geometry::kShaderFanUP, Constants::kFirstRegisters, D3DFMT_G16R16F},
};

// The member order has to match D3DFVF_XYZ | D3DFVF_TEX1, and the struct's size is the stride
// given to the draws.
struct Vertex {
  float x, y, z, u, v;
};

// Matches D3DFVF_XYZRHW | D3DFVF_TEX1: x and y are already in pixels, so no vertex shader runs.
struct TransformedVertex {
  float x, y, z, rhw, u, v;
};

const char* kVertexShader =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n";

// Two reads of the height map and a few ALU instructions, as the program's
// pass 1; the offset in c0 and the ray height in c1 (or in c5 and c9).
std::string PixelShader(int offsetRegister, int rayRegister) {
  // The shader computes saturate((h1 - h0 - 0.1 * ray) * 4). With ray = 0.0196 (step 1) and a rise
  // of 0.1 that is about 0.392, stored as 100 of 255. The value goes to all four channels, and the
  // colour write mask picks the one that keeps it. Neither register may be c3, which holds the 0.1
  // and 4.0.
  const std::string offset = "c" + std::to_string(offsetRegister), ray = "c" + std::to_string(rayRegister);
  return "ps_2_0\n"
         "def c3, 0.1, 4.0, 0, 0\n"
         "dcl t0.xy\n"
         "dcl_2d s0\n"
         "texld r0, t0, s0\n"
         "add r1.xy, t0, " + offset + "\n"
         "texld r1, r1, s0\n"
         "add r2.x, r1.x, -r0.x\n"
         "mad r2.x, " + ray + ".x, -c3.x, r2.x\n"
         "mul_sat r2.x, r2.x, c3.y\n"
         "mov oC0, r2.xxxx\n";
}

// The same pass as an effect whose compiler chooses the registers.
const char* kEffect =
    "float4 vOffset;\n"
    "float fRayHeight;\n"
    "texture SrcTex;\n"
    "sampler HeightSampler = sampler_state { Texture = <SrcTex>; MinFilter = LINEAR; MagFilter = LINEAR;\n"
    "  MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; };\n"
    "struct RayVertex { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
    "RayVertex RayVS(float3 pos : POSITION, float2 uv : TEXCOORD0)\n"
    "{ RayVertex o; o.pos = float4(pos, 1.0f); o.uv = uv; return o; }\n"
    "float4 RayPS(float2 uv : TEXCOORD0) : COLOR\n"
    "{\n"
    "  float h0 = tex2D(HeightSampler, uv).x;\n"
    "  float h1 = tex2D(HeightSampler, uv + vOffset.xy).x;\n"
    "  float rise = saturate((fRayHeight * -0.1f + (h1 - h0)) * 4.0f);\n"
    "  return rise.xxxx;\n"
    "}\n"
    "technique T { pass P { VertexShader = compile vs_2_0 RayVS(); PixelShader = compile ps_2_0 RayPS();\n"
    "  ZEnable = FALSE; CullMode = NONE; AlphaBlendEnable = TRUE; BlendOp = MAX; SrcBlend = ONE;\n"
    "  DestBlend = ONE; } }\n";

// COVER_MAP_STEPS shortens the workload for profiling; the figures use all 511.
int StepsToRun() {
  const char* value = std::getenv("COVER_MAP_STEPS");
  // Text that is not a number becomes 0, and anything outside 1 to 511 falls back to the full 511
  // steps.
  int steps = value ? std::atoi(value) : kSteps;
  return steps >= 1 && steps <= kSteps ? steps : kSteps;
}

// Half of a float, rounded to nearest even (the heights are exact in 11 bits
// of mantissa only where they are, as any program's conversion gives).
uint16_t Half(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  // Moves the exponent from the float bias of 127 to the half bias of 15. The callers pass values
  // from 0 to 1, so it never exceeds 15 and overflow needs no case.
  const int exponent = int((bits >> 23) & 255) - 127 + 15;
  uint32_t mantissa = bits & 0x7fffffu;
  if (exponent <= 0) return uint16_t(sign);  // the heights are never that small
  uint32_t half = uint32_t(exponent) << 10 | mantissa >> 13;
  // The 13 dropped bits decide the rounding, with a tie going to the even result. For 85 / 255
  // they are 0xaab, below the halfway 0x1000, so the half stays 0x3555. A carry out of a full
  // mantissa runs into the exponent, which is the correct next value.
  const uint32_t rest = mantissa & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;
  return uint16_t(sign | half);
}

// The height map in the form's format: heights in red (or luminance, or the
// first channel of a float format, as h / 255).
IDirect3DTexture9* HeightTexture(IDirect3DDevice9* device, D3DFORMAT format) {
  std::vector<uint32_t> map = MakeHeightMap();
  IDirect3DTexture9* height = nullptr;
  if (FAILED(device->CreateTexture(kSize, kSize, 1, 0, format, D3DPOOL_MANAGED, &height, nullptr))) return nullptr;
  D3DLOCKED_RECT locked;
  height->LockRect(0, &locked, nullptr, 0);
  for (int y = 0; y < kSize; ++y) {
    // Rows are Pitch bytes apart, which may be more than the width of their texels.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
    for (int x = 0; x < kSize; ++x) {
      const uint32_t texel = map[size_t(y) * kSize + x];
      const uint8_t h = uint8_t(texel >> 16);
      switch (format) {
        case D3DFMT_L8: row[x] = h; break;
        case D3DFMT_R16F: {
          const uint16_t value = Half(float(h) / 255.0f);
          std::memcpy(row + 2 * x, &value, 2);
          break;
        }
        case D3DFMT_G16R16F: {
          // Red comes first in memory. The shaders read only the x channel, so the 1.0 in green
          // never affects the maps.
          const uint16_t value[2] = {Half(float(h) / 255.0f), Half(1.0f)};
          std::memcpy(row + 4 * x, value, 4);
          break;
        }
        // Copies whole 4-byte texels, so a format of another size or layout needs a case of its
        // own.
        default: std::memcpy(row + 4 * x, &texel, 4); break;
      }
    }
  }
  height->UnlockRect(0);
  return height;
}

// Draws the whole workload on a device of its own, so that each run gets its thread count at
// creation. It returns false, leaving out and seconds untouched, if the device or the height
// texture cannot be made; an effect that fails to compile aborts instead. The time covers the
// drawing and the first readback, not the setup.
bool RunDevice(const Form& form, int threads, std::vector<uint32_t> out[8], double* seconds) {
  BenchDevice bench;
  if (!bench.Create(threads, kSize, kSize)) return false;
  IDirect3DDevice9* device = bench.device;
  IDirect3DTexture9* height = HeightTexture(device, form.height);
  if (!height) {
    bench.Destroy();
    return false;
  }
  IDirect3DTexture9* cover[8];
  IDirect3DSurface9* surfaces[8];
  // Four directions share a map, one per channel, so 32 directions fill 8 maps. GetSurfaceLevel
  // adds a reference, which is why surfaces and textures are both released at the end.
  for (int i = 0; i < 8; ++i) {
    device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cover[i],
                          nullptr);
    cover[i]->GetSurfaceLevel(0, &surfaces[i]);
  }
  const bool other = form.constants == Constants::kOtherRegisters;
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  ID3DXEffect* effect = nullptr;
  if (form.constants == Constants::kEffect) {
    ID3DXBuffer* errors = nullptr;
    if (FAILED(D3DXCreateEffect(device, kEffect, UINT(std::strlen(kEffect)), nullptr, nullptr, 0, nullptr, &effect,
                                &errors))) {
      if (errors) std::fprintf(stderr, "%s\n", static_cast<const char*>(errors->GetBufferPointer()));
      std::abort();
    }
    effect->SetTexture("SrcTex", height);
  } else {
    // Vertices with pixel positions leave vs null, and setting a null vertex shader selects the
    // fixed pipeline.
    if (form.geometry != Geometry::kTransformedFanUP) vs = bench.VertexShader(kVertexShader);
    // These registers must be the ones the step loop writes with SetPixelShaderConstantF.
    ps = bench.PixelShader(PixelShader(other ? 5 : 0, other ? 9 : 1));
  }
  // Clockwise from bottom left would start upwards; this fan goes bottom left, bottom right, top
  // right, top left, with v = 1 at the bottom because texture row 0 is at the top. Pixel centres
  // lie at whole coordinates, so pixel 100 gets u = 100 / 512 and its read falls halfway between
  // texels 99 and 100.
  const Vertex fan[4] = {{-1, -1, 0.1f, 0, 1}, {1, -1, 0.1f, 1, 1}, {1, 1, 0.1f, 1, 0}, {-1, 1, 0.1f, 0, 0}};
  // The same corners in strip order, split along the same diagonal as the fan.
  const Vertex strip[4] = {fan[3], fan[2], fan[0], fan[1]};
  const float s = float(kSize);
  const TransformedVertex transformed[4] = {
      {0, s, 0.1f, 1, 0, 1}, {s, s, 0.1f, 1, 1, 1}, {s, 0, 0.1f, 1, 1, 0}, {0, 0, 0.1f, 1, 0, 0}};
  IDirect3DVertexBuffer9* buffer = nullptr;
  if (form.geometry == Geometry::kShaderStripBuffer) {
    device->CreateVertexBuffer(sizeof strip, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr);
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, strip, sizeof strip);
    buffer->Unlock();
  }

  // Textures, shaders and the vertex buffer exist by now, so their cost stays out of the time.
  auto start = std::chrono::steady_clock::now();
  device->BeginScene();
  device->SetFVF(form.geometry == Geometry::kTransformedFanUP ? D3DFVF_XYZRHW | D3DFVF_TEX1 : D3DFVF_XYZ | D3DFVF_TEX1);
  if (buffer) device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  UINT passes = 0;
  // The effect's pass sets the same filters, addressing and blending as the calls in the other
  // branch; a change to one has to be made in both.
  if (effect) {
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
  } else {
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
    // MAX keeps the larger of the new and the stored value, so a channel ends up with the maximum
    // over all steps.
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  for (int k = 0; k < kDirections; ++k) {
    // Directions 0, 4, 8 and so on start a new map, cleared to 0 in all channels so that the
    // maximum starts from nothing.
    if (k % 4 == 0) {
      device->SetRenderTarget(0, surfaces[k / 4]);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    // The mask bits are red, green, blue and alpha in that order: k = 6 writes the blue channel of
    // map 1.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 1u << (k % 4));
    for (int j = 1; j <= StepsToRun(); ++j) {
      // Step j moves the second read j texels along the direction: for k = 0, j = 256 the offset
      // is (0.5, 0) and the ray height 5.0001. The hand-written loops use these same float
      // expressions, and exact equality depends on keeping them alike.
      float ray[4] = {float(j) * 10.0f / 512.0f + 0.0001f, 0, 0, 0};
      float offset[4] = {float(j) * DirectionX(k) / 512.0f, float(j) * DirectionY(k) / 512.0f, 0, 0};
      if (effect) {
        effect->SetVector("vOffset", reinterpret_cast<const D3DXVECTOR4*>(offset));
        effect->SetFloat("fRayHeight", ray[0]);
        // Parameters set between BeginPass and EndPass reach the device only through this call.
        effect->CommitChanges();
      } else {
        device->SetPixelShaderConstantF(other ? 5 : 0, offset, 1);
        device->SetPixelShaderConstantF(other ? 9 : 1, ray, 1);
      }
      switch (form.geometry) {
        case Geometry::kShaderFanUP: device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex)); break;
        case Geometry::kShaderStripBuffer: device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); break;
        case Geometry::kTransformedFanUP:
          device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, transformed, sizeof(TransformedVertex));
          break;
      }
    }
  }
  if (effect) {
    effect->EndPass();
    effect->End();
  }
  device->EndScene();
  // Reading the maps back waits for the rasterizer.
  IDirect3DSurface9* copy = nullptr;
  D3DLOCKED_RECT locked;
  // GetRenderTargetData needs a system-memory surface of the targets' size and format; one serves
  // all 8 maps in turn.
  device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  for (int i = 0; i < 8; ++i) {
    device->GetRenderTargetData(surfaces[i], copy);
    // The clock stops after the first transfer, so the row copies and the other seven transfers
    // are not counted.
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
  // Unbinding makes the device drop its own references, so the releases below can free these
  // objects before the device goes.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetTexture(0, nullptr);
  if (buffer) buffer->Release();
  if (effect) effect->Release();
  if (vs) vs->Release();
  if (ps) ps->Release();
  height->Release();
  bench.Destroy();
  return true;
}

// Largest difference between the device's maps and the limit's, in 8-bit steps.
int MaxDifference(const std::vector<uint32_t> a[8], const std::vector<uint32_t> b[8]) {
  // Compares each of the four bytes of a texel separately: 0x10203040 against 0x10223040 gives 2.
  // A result of 0 means the maps are identical. The maps in b must be at least as large as those
  // in a.
  int worst = 0;
  for (int m = 0; m < 8; ++m)
    for (size_t i = 0; i < a[m].size(); ++i)
      for (int c = 0; c < 32; c += 8)
        worst = std::max(worst, std::abs(int((a[m][i] >> c) & 255) - int((b[m][i] >> c) & 255)));
  return worst;
}


void CoverMapDevice(benchmark::State& state) {
  // An argument of 0 stands for all hardware threads.
  int threads = state.range(0) ? int(state.range(0)) : HardwareThreads();
  std::vector<uint32_t> maps[8], limit[8];
  double seconds = 0;
  for (auto _ : state) {
    if (!RunDevice(kForms[0], threads, maps, &seconds)) {
      state.SkipWithError("device creation failed");
      return;
    }
    // Reports the time RunDevice measured, which leaves out device creation and teardown.
    state.SetIterationTime(seconds);
  }
  auto timed = [](auto run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<uint32_t> gatherLimit[8], pairLimit[8];
  const std::vector<uint32_t> height = MakeHeightMap();
  // The loops run after the device is gone, with the same thread and step counts, so the ratios
  // compare equal work. Each time includes what the function does itself: converting the heights,
  // clearing the maps and starting its threads.
  const double limitSeconds = timed([&] { CoverMapBest(height, threads, StepsToRun(), limit); });
  const double gatherSeconds = timed([&] { CoverMapLimit(height, threads, StepsToRun(), false, gatherLimit); });
  const double pairSeconds = timed([&] { CoverMapLimit(height, threads, StepsToRun(), true, pairLimit); });
  state.counters["threads"] = threads;
  state.counters["device_s"] = seconds;
  state.counters["limit_s"] = limitSeconds;
  // Above 1 the device is slower than the loop: 1.5 means it takes half as long again.
  state.counters["ratio"] = seconds / limitSeconds;
  // The older forms of the loop, which read texels the device's way.
  state.counters["limit_gather_s"] = gatherSeconds;
  state.counters["ratio_gather"] = seconds / gatherSeconds;
  state.counters["limit_pairs_s"] = pairSeconds;
  state.counters["ratio_pairs"] = seconds / pairSeconds;
  state.counters["max_diff"] = std::max({MaxDifference(maps, limit), MaxDifference(maps, gatherLimit),
                                         MaxDifference(maps, pairLimit)});
}

// Every form of the workload on the device, with its ratio to the limit and,
// for the forms whose heights are 8-bit, the largest difference from it.
void CoverMapForm(benchmark::State& state) {
  // The first argument is an index into kForms and the second a thread count, in the order
  // FormArguments passes them.
  const Form& form = kForms[state.range(0)];
  const int threads = state.range(1) ? int(state.range(1)) : HardwareThreads();
  state.SetLabel(form.name);
  std::vector<uint32_t> maps[8], limit[8];
  double seconds = 0;
  for (auto _ : state) {
    if (!RunDevice(form, threads, maps, &seconds)) {
      state.SkipWithError("the form's device or texture could not be created");
      return;
    }
    state.SetIterationTime(seconds);
  }
  auto start = std::chrono::steady_clock::now();
  CoverMapBest(MakeHeightMap(), threads, StepsToRun(), limit);
  const double limitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["threads"] = threads;
  state.counters["device_s"] = seconds;
  state.counters["limit_s"] = limitSeconds;
  state.counters["ratio"] = seconds / limitSeconds;
  // The half-float forms round h / 255 to 11 significant bits, so their maps may differ from the
  // limit and no difference is reported.
  if (form.height == D3DFMT_A8R8G8B8 || form.height == D3DFMT_L8)
    state.counters["max_diff"] = MaxDifference(maps, limit);
}

void FormArguments(benchmark::internal::Benchmark* b) {
  // Registers every form with all threads (0) and then with 2. The count comes from the table, so
  // a new entry in kForms is benchmarked without a change here.
  for (int threads : {0, 2})
    for (int f = 0; f < int(sizeof kForms / sizeof kForms[0]); ++f) b->Args({f, threads});
}

}  // namespace
}  // namespace d3d9bench

// One iteration is already the full workload of 32 * 511 = 16352 quads. UseManualTime is what
// makes the library report the value given to SetIterationTime.
BENCHMARK(d3d9bench::CoverMapDevice)->Arg(0)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(d3d9bench::CoverMapForm)->Apply(d3d9bench::FormArguments)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
