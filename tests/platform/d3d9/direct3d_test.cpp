// The Direct3D object: adapters, modes, capabilities and format checks.
#include <d3d9.h>
#include <gtest/gtest.h>

namespace {

// Questions the plain Direct3D object about its single adapter and then creates a device from it.
// Most tests get a new object from SetUp, and TearDown expects its count to fall to zero, so a
// device made by a test has to be released before the test ends. The expected values describe a
// fixed headless setup: a 1024 x 768 desktop in X8R8G8B8 at 60 Hz, on which the mode, format and
// windowed answers rest.
class Direct3DTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(d3d = Direct3DCreate9(D3D_SDK_VERSION), nullptr); }
  void TearDown() override { EXPECT_EQ(d3d->Release(), 0u); }
  IDirect3D9* d3d = nullptr;
};

// The version must match, but the top bit is let through: the SDK header sets it in
// D3D_SDK_VERSION when D3D_DEBUG_INFO is defined.
TEST(Direct3DCreate, RefusesOtherSdkVersions) {
  EXPECT_EQ(Direct3DCreate9(12), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION | 0x80000000);
  ASSERT_NE(d3d, nullptr);
  d3d->Release();
}

TEST_F(Direct3DTest, OneHeadlessAdapterWithItsModes) {
  ASSERT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Height, 768u);
  EXPECT_EQ(mode.RefreshRate, 60u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  // Only a lower bound, so modes may be added between the first, 640 x 480, and the last, which is
  // 1024 wide.
  ASSERT_GE(count, 3u);
  D3DDISPLAYMODE first, last;
  ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &first), D3D_OK);
  ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count - 1, &last), D3D_OK);
  EXPECT_EQ(first.Width, 640u);
  EXPECT_EQ(first.Height, 480u);
  EXPECT_EQ(last.Width, 1024u);
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &first), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);  // not a display format
  EXPECT_GT(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
  // Adapter 1 does not exist. The count has no error code and answers 0, while
  // GetAdapterIdentifier below returns D3DERR_INVALIDCALL for the same index.
  EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  // Searches for a part of the description, so the rest of the text may change.
  EXPECT_NE(std::string(id.Description).find("software rasterizer"), std::string::npos);
  EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, CapsOfHalAndRefAndNoSoftwareDevice) {
  D3DCAPS9 caps;
  for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
    ASSERT_EQ(d3d->GetDeviceCaps(0, type, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, type);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
    // Compared as a whole, unlike the flags above: reporting a further interval would fail here.
    EXPECT_EQ(caps.PresentationIntervals, DWORD(D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE));
  }
  // A software device needs a rasterizer registered by the program, and none is. Any failure code
  // passes.
  EXPECT_TRUE(FAILED(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps)));
}

// One question to CheckDeviceType with its answer: the display format, the back buffer format and
// whether the device is windowed.
struct TypeCase {
  D3DFORMAT display, backBuffer;
  BOOL windowed;
  HRESULT expected;
};

TEST_F(Direct3DTest, CheckDeviceTypeForEveryTriedCombination) {
  // Full-screen, the back buffer must match the display format except for alpha: X8R8G8B8 takes
  // A8R8G8B8 but not R5G6B5. Windowed, the display format must be the desktop's, and the back
  // buffer may differ.
  const TypeCase cases[] = {
      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
      {D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3D_OK},
      {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, FALSE, D3D_OK},
      {D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, FALSE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE, D3D_OK},  // converted when presented
      {D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},  // not the desktop's format
      {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},  // not a display format
  };
  for (const TypeCase& c : cases)
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, c.display, c.backBuffer, c.windowed), c.expected)
        << c.display << " " << c.backBuffer << " " << c.windowed;
  EXPECT_TRUE(FAILED(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)));
}

TEST_F(Direct3DTest, FormatChecksAnswerFromTheDeviceTable) {
  const D3DFORMAT display = D3DFMT_X8R8G8B8;
  for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24X4S4}) {
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth),
              D3D_OK);
    // Asked for each depth format together with an A8R8G8B8 target, as a format can be supported
    // alone and still not fit the target.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, D3DFMT_A8R8G8B8, depth), D3D_OK);
  }
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R32F, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F})
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f), D3D_OK);
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_L8, D3DFMT_A8, D3DFMT_A8L8, D3DFMT_A4R4G4B4})
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, f), D3D_OK);
  // DXT1 passed above with usage 0, so it can be sampled but not rendered to. The usage decides,
  // not the format alone.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
  // R32F was accepted as a render target above; what is refused here is blending into it.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                   D3DRTYPE_TEXTURE, D3DFMT_R32F),
            D3DERR_NOTAVAILABLE);
  // Starts at 7 so that the 1 read afterwards must come from the call. One quality level means
  // that 0 is the only valid MultiSampleQuality.
  DWORD quality = 7;
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality),
            D3D_OK);
  EXPECT_EQ(quality, 1u);
}

// Every refused call comes before the successful one and shares the same device pointer, so a
// single null check covers them all. The variants ms and fs are copies, which keeps pp unchanged
// for the last call.
TEST_F(Direct3DTest, CreateDeviceRefusesBadParameters) {
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x1000));
  IDirect3DDevice9* device = nullptr;
  // No window at all.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_INVALIDCALL);
  // Two kinds of vertex processing.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_INVALIDCALL);
  // Multisampling with a swap effect other than DISCARD.
  D3DPRESENT_PARAMETERS ms = pp;
  ms.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
  // FLIP is the only thing wrong here besides the two samples it is paired with; the remaining
  // fields are those that succeed at the end.
  ms.SwapEffect = D3DSWAPEFFECT_FLIP;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &ms, &device),
            D3DERR_INVALIDCALL);
  // A full-screen size that is not a mode.
  D3DPRESENT_PARAMETERS fs = pp;
  fs.Windowed = FALSE;
  // 1000 x 700 with a valid display format, so the size is what the call objects to.
  fs.BackBufferWidth = 1000;
  fs.BackBufferHeight = 700;
  fs.BackBufferFormat = D3DFMT_X8R8G8B8;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &fs, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  // Windowed with zero sizes and an unknown format: the defaults are filled in.
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  // The device writes the values it chose back into pp: the desktop's format for the unknown one,
  // and one back buffer for a count of 0. Callers that reuse the structure get these values, not
  // their zeros.
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_GT(pp.BackBufferWidth, 0u);
  // Must come before TearDown, because a living device holds a reference to the Direct3D object.
  EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
