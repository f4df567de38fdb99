/*
 * Sets up a windowed Direct3D 9 device for a benchmark run and builds its shaders from assembly
 * text. Create has to succeed before either shader method is called, as both use the device
 * pointer unchecked. Text that does not assemble prints its diagnostics and aborts the process.
 */
#include "bench_device.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "d3dbc/assembler.h"

namespace d3d9bench {

int HardwareThreads() {
  unsigned n = std::thread::hardware_concurrency();
  // The library returns 0 when the count is unknown; one thread is used then.
  return n ? int(n) : 1;
}

bool BenchDevice::Create(int threads, UINT width, UINT height) {
  // The count travels through the process environment, so it is set before the Direct3D object
  // exists; the last argument replaces an earlier run's value.
  setenv("WINLIN_THREADS", std::to_string(threads).c_str(), 1);
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return false;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x1000));
  return SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
}

void BenchDevice::Destroy() {
  // The null checks allow a half-finished Create, and clearing the pointers makes a second call do
  // nothing.
  if (device) device->Release();
  if (d3d) d3d->Release();
  device = nullptr;
  d3d = nullptr;
}

namespace {

std::vector<DWORD> Assemble(const std::string& source) {
  std::vector<DWORD> tokens;
  std::vector<winlin::sh::AsmDiagnostic> diagnostics;
  if (FAILED(winlin::sh::Assemble(source, {}, &tokens, &diagnostics))) {
    std::fprintf(stderr, "%s", winlin::sh::FormatDiagnostics(diagnostics, "bench").c_str());
    std::abort();
  }
  return tokens;
}

}  // namespace

IDirect3DVertexShader9* BenchDevice::VertexShader(const std::string& source) {
  std::vector<DWORD> tokens = Assemble(source);
  IDirect3DVertexShader9* shader = nullptr;
  device->CreateVertexShader(tokens.data(), &shader);
  return shader;
}

IDirect3DPixelShader9* BenchDevice::PixelShader(const std::string& source) {
  std::vector<DWORD> tokens = Assemble(source);
  IDirect3DPixelShader9* shader = nullptr;
  device->CreatePixelShader(tokens.data(), &shader);
  return shader;
}

}  // namespace d3d9bench
