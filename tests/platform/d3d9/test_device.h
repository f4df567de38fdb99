// A small Direct3D 9 client for the conformance tests: a windowed device
// on the headless backend, helpers to draw and to read pixels back the way
// a program does (GetRenderTargetData into a system-memory surface).
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dbc/assembler.h"

namespace d3d9test {

// Gives each test its own device and takes it down again. SetUp calls Create, which a derived
// fixture can call with another size or format; tests then draw through the device and read pixels
// back with ReadTarget and Pixel. The shader helpers assemble source text and hand the caller a
// reference to release. TearDown expects the device's last reference to be its own, so an object
// that still holds the device fails the test.
struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// Must list the fields in TLVertex's order, because vertices are passed with sizeof(TLVertex), 28
// bytes, as the stride.
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Just a non-null handle; no window is created for it.
inline HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Create(64, 64, D3DFMT_X8R8G8B8, D3DFMT_D24S8, D3DDEVTYPE_HAL); }
  void TearDown() override {
    // Null when Create failed early. The device goes before the Direct3D object that made it.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }

  void Create(UINT width, UINT height, D3DFORMAT format, D3DFORMAT depth, D3DDEVTYPE type) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    pp = {};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = TRUE;
    // Passing D3DFMT_UNKNOWN as the depth format gives a device without a depth buffer.
    pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    pp.AutoDepthStencilFormat = depth;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d->CreateDevice(0, type, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // These override Direct3D's defaults: unlit colours, both windings drawn, and no depth test
    // until a test turns it on.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  }

  // The pixels of render target 0 as D3DCOLOR values (X8R8G8B8 and A8R8G8B8 targets).
  std::vector<uint32_t> ReadTarget(IDirect3DSurface9* target = nullptr) {
    // GetRenderTarget adds a reference, which is released below; a target passed in stays the
    // caller's.
    IDirect3DSurface9* rt = target;
    if (!rt) device->GetRenderTarget(0, &rt);
    D3DSURFACE_DESC desc;
    rt->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(rt, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
    // Copied row by row, since the surface's pitch may exceed width * 4; the result has no
    // padding.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                  size_t(desc.Width) * 4);
    copy->UnlockRect();
    copy->Release();
    if (!target) rt->Release();
    return pixels;
  }

  uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) const {
    // Rows are as wide as the back buffer, so this suits only pixels read from a target of that
    // width: (50, 40) at width 96 is index 40 * 96 + 50 = 3890. Alpha is cut off.
    return pixels[size_t(y) * pp.BackBufferWidth + size_t(x)] & 0x00ffffffu;
  }

  // An axis-aligned rectangle of pretransformed vertices, as two triangles of a strip.
  void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
    // Strip order: top left, top right, bottom left, bottom right, with texture coordinates
    // running from 0 to 1 across the rectangle.
    TLVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                     {x1, y0, z, 1, color, 1, 0},
                     {x0, y1, z, 1, color, 0, 1},
                     {x1, y1, z, 1, color, 1, 1}};
    device->SetFVF(kTLFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
  }

  IDirect3DPixelShader9* PixelShader(const std::string& source) {
    std::vector<DWORD> tokens;
    std::vector<winlin::sh::AsmDiagnostic> diagnostics;
    HRESULT hr = winlin::sh::Assemble(source, {}, &tokens, &diagnostics);
    // Not fatal, as ASSERT cannot be used in a function that returns a value; callers check the
    // pointer for null.
    EXPECT_EQ(hr, D3D_OK) << winlin::sh::FormatDiagnostics(diagnostics, "test.psh");
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(tokens.data(), &shader), D3D_OK);
    return shader;
  }

  IDirect3DVertexShader9* VertexShader(const std::string& source) {
    std::vector<DWORD> tokens;
    std::vector<winlin::sh::AsmDiagnostic> diagnostics;
    HRESULT hr = winlin::sh::Assemble(source, {}, &tokens, &diagnostics);
    EXPECT_EQ(hr, D3D_OK) << winlin::sh::FormatDiagnostics(diagnostics, "test.vsh");
    IDirect3DVertexShader9* shader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(tokens.data(), &shader), D3D_OK);
    return shader;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

}  // namespace d3d9test
