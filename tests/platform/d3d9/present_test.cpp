// Presentation into a real window of the headless backend, the device
// cursor drawn over it, and the loss of a full-screen device whose window
// is minimised.
#include <windows.h>

#include "test_device.h"
#include "win32/user/present.h"

namespace {

// Registers the window class on the first call only, since registering the same name twice fails.
// WS_POPUP gives a window without caption or border, so its client area is exactly width by
// height, which the pixel tests rely on. The caller destroys the window.
HWND MakeWindow(int width, int height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "D3D9PresentTest";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "D3D9PresentTest", "present", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, nullptr, nullptr);
}

// Each test gets a fresh window and IDirect3D9, but creates the device itself, usually through
// Create. A test must release every surface and swap chain it obtains, because TearDown expects
// the device's last reference to go.
class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = MakeWindow(64, 48);
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
  }
  void TearDown() override {
    // The device goes before the interface that made it and the window it shows in. It is null
    // here when a test has already released it.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    d3d->Release();
    DestroyWindow(window);
  }
  // Fills the member pp rather than a local, because CreateDevice writes the chosen size back into
  // it and later Reset calls pass it again. The result is returned unchecked, so each caller
  // asserts it.
  HRESULT Create(BOOL windowed, UINT width, UINT height, D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD) {
    pp = {};
    pp.Windowed = windowed;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = swap;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  }
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

TEST_F(PresentTest, PresentShowsTheBackBufferAndTheCursor) {
  // Width and height of zero ask a windowed device to take its size from the window.
  ASSERT_EQ(Create(TRUE, 0, 0), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 64u);  // the client area's size
  EXPECT_EQ(pp.BackBufferHeight, 48u);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff204080, 1.0f, 0);
  IDirect3DSurface9* cursor = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &cursor, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  cursor->LockRect(&locked, nullptr, 0);
  // Rows are stepped by Pitch, which may be larger than the 16 bytes that four pixels need.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
          x < 2 ? 0xffffffff : 0x00000000;  // left half opaque white, right half transparent
  cursor->UnlockRect();
  ASSERT_EQ(device->SetCursorProperties(1, 1, cursor), D3D_OK);
  cursor->Release();
  // The hot spot (1, 1) is subtracted from the position, so the image's top left lands at (10,
  // 20): columns 10 and 11 are white, 12 and 13 transparent.
  device->SetCursorPosition(11, 21, 0);
  // ShowCursor returns the previous visibility, and the cursor starts hidden.
  EXPECT_FALSE(device->ShowCursor(TRUE));
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(winlin::ReadWindowClient(window, &pixels, &width, &height));
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  EXPECT_EQ(pixels[40 * 64 + 40] & 0xffffff, 0x204080u);
  EXPECT_EQ(pixels[20 * 64 + 10] & 0xffffff, 0xffffffu);  // the cursor, hot spot at (1, 1)
  EXPECT_EQ(pixels[20 * 64 + 12] & 0xffffff, 0x204080u);  // its transparent half
  // The cursor is drawn over the image only: the back buffer has none.
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DSurface9* copy = nullptr;
  // GetRenderTargetData copies only into a system memory surface of the same size and format as
  // the source.
  device->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
  copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  // Pixel (10, 20) was white in the window, yet still has the clear colour here.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + 20 * locked.Pitch)[10] & 0xffffff,
            0x204080u);
  copy->UnlockRect();
  copy->Release();
  back->Release();
}

TEST_F(PresentTest, MinimisingTheWindowLosesAFullScreenDevice) {
  ASSERT_EQ(Create(FALSE, 640, 480), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ShowWindow(window, SW_RESTORE);
  // Restoring the window does not bring the device back by itself. The state moves from lost to
  // "not reset", and only a successful Reset makes Present work again.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A multisampled back buffer is shown resolved.
TEST_F(PresentTest, PresentResolvesAMultisampledBackBuffer) {
  // Filled in by hand because Create has no multisample parameter. Multisampling requires the
  // discard swap effect.
  pp = {};
  pp.Windowed = TRUE;
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 48;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  // The samples lie a quarter pixel right and left of the centre: an edge
  // through column 10's centre covers one of them.
  struct {
    // Positions are already in pixels, and Direct3D 9 puts pixel centres at whole numbers, so x =
    // 10 runs through the centres of column 10. The range -1 to 49 covers all 48 rows.
    float x, y, z, rhw;
    D3DCOLOR color;
  } v[4] = {{-1, -1, 0.5f, 1, 0xffffffff}, {10, -1, 0.5f, 1, 0xffffffff}, {-1, 49, 0.5f, 1, 0xffffffff},
            {10, 49, 0.5f, 1, 0xffffffff}};
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  device->EndScene();
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(winlin::ReadWindowClient(window, &pixels, &width, &height));
  EXPECT_EQ(pixels[20 * 64 + 9] & 0xffffff, 0xffffffu);
  // One white and one black sample average to 127.5, which rounds to 0x80.
  EXPECT_EQ(pixels[20 * 64 + 10] & 0xffffff, 0x808080u);
  EXPECT_EQ(pixels[20 * 64 + 11] & 0xffffff, 0x000000u);
}

// Reads the whole client area for one pixel. On failure or past the right or bottom edge it
// returns 0xdeadbeef, whose top byte is set, so it can't equal a masked colour. Negative
// coordinates are not checked.
uint32_t ClientPixel(HWND window, int x, int y) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!winlin::ReadWindowClient(window, &pixels, &width, &height) || x >= width || y >= height) return 0xdeadbeef;
  return pixels[size_t(y) * width + x] & 0xffffff;
}

// With a copying swap effect, Present stretches a rectangle of the back
// buffer over one of the window and leaves the rest as it was.
TEST_F(PresentTest, PresentWithRectangles) {
  ASSERT_EQ(Create(TRUE, 64, 48, D3DSWAPEFFECT_COPY), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);
  D3DRECT green{0, 0, 8, 8};
  device->Clear(1, &green, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
  // 16 x 12 goes to 32 x 24, a scale of two. The 8 x 8 green corner becomes 16 x 16 and fills (32,
  // 24) to (47, 39), so (48, 40) is the first blue pixel on the diagonal.
  const RECT source{0, 0, 16, 12}, dest{32, 24, 64, 48};
  ASSERT_EQ(device->Present(&source, &dest, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(ClientPixel(window, 10, 10), 0xff0000u);  // outside: as it was
  EXPECT_EQ(ClientPixel(window, 33, 25), 0x00ff00u);  // the source's corner, doubled
  EXPECT_EQ(ClientPixel(window, 47, 39), 0x00ff00u);
  EXPECT_EQ(ClientPixel(window, 48, 40), 0x0000ffu);
  EXPECT_EQ(ClientPixel(window, 63, 47), 0x0000ffu);
  // One column wider than the back buffer, which is enough to be refused.
  const RECT outside{0, 0, 65, 48};
  EXPECT_EQ(device->Present(&outside, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, RectanglesNeedACopyingSwapEffect) {
  // Create defaults to the discard effect, so even a rectangle inside the back buffer is refused.
  ASSERT_EQ(Create(TRUE, 64, 48), D3D_OK);
  const RECT source{0, 0, 16, 12};
  EXPECT_EQ(device->Present(&source, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The gamma ramp maps what a full-screen device shows; a windowed one shows
// its pixels as they are.
TEST_F(PresentTest, GammaRampAppliesInFullScreen) {
  D3DGAMMARAMP inverse;
  // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 0 stays 0.
  for (int i = 0; i < 256; ++i) inverse.red[i] = inverse.green[i] = inverse.blue[i] = WORD((255 - i) * 257);
  for (BOOL windowed : {TRUE, FALSE}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    ASSERT_EQ(Create(windowed, windowed ? 64 : 640, windowed ? 48 : 480), D3D_OK);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA);
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &inverse);
    D3DGAMMARAMP back;
    device->GetGammaRamp(0, &back);
    // The ramp is stored and read back in both modes, even where it does not affect the picture.
    EXPECT_EQ(back.red[1], inverse.red[1]);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff204080, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Inverted, 0x20, 0x40 and 0x80 become 0xdf, 0xbf and 0x7f.
    EXPECT_EQ(ClientPixel(window, 5, 5), windowed ? 0x204080u : 0xdfbf7fu);
    EXPECT_EQ(device->Release(), 0u);
    // Cleared so that TearDown does not release the device again after the last round.
    device = nullptr;
  }
}

// An additional swap chain has its own back buffer, shown in its own
// window; while the program holds it, Reset fails.
TEST_F(PresentTest, AdditionalSwapChainsPresentToTheirWindows) {
  ASSERT_EQ(Create(TRUE, 64, 48), D3D_OK);
  HWND other = MakeWindow(32, 16);
  // The size stays zero, so it is taken from hDeviceWindow and written back.
  D3DPRESENT_PARAMETERS second{};
  second.Windowed = TRUE;
  second.SwapEffect = D3DSWAPEFFECT_COPY;
  second.hDeviceWindow = other;
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(device->CreateAdditionalSwapChain(&second, &chain), D3D_OK);
  EXPECT_EQ(second.BackBufferWidth, 32u);  // the window's client size
  EXPECT_EQ(second.BackBufferHeight, 16u);
  // The device's own chain is number 0 and the new one number 1, so index 2 below is out of range.
  EXPECT_EQ(device->GetNumberOfSwapChains(), 2u);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(device->GetDisplayMode(1, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_EQ(device->GetDisplayMode(2, &mode), D3DERR_INVALIDCALL);
  IDirect3DSwapChain9* got = nullptr;
  ASSERT_EQ(device->GetSwapChain(1, &got), D3D_OK);
  EXPECT_EQ(got, chain);
  // GetSwapChain added a reference. Keeping it would stop the chain's release below from reaching
  // zero.
  got->Release();
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  // Draw into it as a render target, then show it.
  device->SetRenderTarget(0, back);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff112233, 1.0f, 0);
  IDirect3DSurface9* main = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &main);
  // Clear acts on the current target, so the device's back buffer must be bound again before the
  // second colour. This also unbinds the chain's buffer.
  device->SetRenderTarget(0, main);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff445566, 1.0f, 0);
  main->Release();
  back->Release();
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(ClientPixel(other, 10, 10), 0x112233u);
  EXPECT_EQ(ClientPixel(window, 10, 10), 0x445566u);
  // The same pp succeeds below once the chain is gone, so the held chain is what makes this fail.
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(chain->Release(), 0u);
  EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  // Copies the parameters with the size already filled in. Additional chains can only be windowed.
  D3DPRESENT_PARAMETERS fullscreen = second;
  fullscreen.Windowed = FALSE;
  EXPECT_EQ(device->CreateAdditionalSwapChain(&fullscreen, &chain), D3DERR_INVALIDCALL);
  DestroyWindow(other);
}

}  // namespace
