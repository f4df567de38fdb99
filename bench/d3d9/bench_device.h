// A device for the benchmarks, with the rasterizer's thread count chosen
// before creation (WINLIN_THREADS), and shaders from assembly text.
#pragma once

#include <d3d9.h>

#include <string>

namespace d3d9bench {

struct BenchDevice {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  bool Create(int threads, UINT width, UINT height);
  void Destroy();
  IDirect3DVertexShader9* VertexShader(const std::string& source);
  IDirect3DPixelShader9* PixelShader(const std::string& source);
};

// Hardware threads (15 on the machines the issue measured).
int HardwareThreads();

}  // namespace d3d9bench
