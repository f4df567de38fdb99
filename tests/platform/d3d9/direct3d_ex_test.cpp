// Direct3D 9Ex: the Ex object and device with the platform's vtable order,
// the Ex device's own behaviour (never lost, reset with resources held, no
// managed pool) and ComposeRects on one-bit surfaces.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/testing.h"

namespace {

// Calls the layer's Direct3D 9Ex entry points directly, with a made-up nonzero number standing in
// for the window handle. The layout test needs no object and the adapter test makes its own, while
// the others share the 32 x 32 windowed device that DeviceExTest builds from pp. TearDown expects
// that device to release to zero, so a test has to release whatever it creates first. One-bit
// pixels go in through A1Surface, which fills a system-memory surface and uploads it, and come
// back through A1Bytes, which copies with ComposeRects. Buffer wraps the rectangle lists for both
// directions, because ComposeRects takes them as vertex buffers.
HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

// The vtable slot a virtual method takes (the Itanium ABI keeps one plus
// its byte offset in the member pointer).
template <typename Method>
size_t VtableSlot(Method method) {
  // The two words of a member function pointer. Only the first is used here; the second adjusts
  // the this pointer.
  struct {
    uintptr_t pointer, adjust;
  } raw;
  // Guards the memcpy below: where member pointers have another size, the build stops instead of
  // reading a wrong slot.
  static_assert(sizeof(Method) == sizeof raw);
  std::memcpy(&raw, &method, sizeof raw);
  // With 8-byte pointers, slot 16 is stored as 16 * 8 + 1 = 129, and (129 - 1) / 8 gives 16 again.
  return (raw.pointer - 1) / sizeof(void*);
}

// Programs built against the interface call by slot, so a method that is added, dropped or moved
// shifts the ones after it. The base object ends at slot 16 and the base device at 118; the Ex
// methods must go on at 17 and 119 without a gap. Checking a few slots further along, up to 133,
// catches a wrong order or count in between.
TEST(Direct3D9ExLayout, TheAdditionsFollowTheBaseInterfaces) {
  EXPECT_EQ(VtableSlot(&IDirect3D9::CreateDevice), 16u);
  EXPECT_EQ(VtableSlot(&IDirect3D9Ex::GetAdapterModeCountEx), 17u);
  EXPECT_EQ(VtableSlot(&IDirect3D9Ex::CreateDeviceEx), 20u);
  EXPECT_EQ(VtableSlot(&IDirect3D9Ex::GetAdapterLUID), 21u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9::CreateQuery), 118u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9Ex::SetConvolutionMonoKernel), 119u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9Ex::ComposeRects), 120u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9Ex::CheckDeviceState), 128u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9Ex::ResetEx), 132u);
  EXPECT_EQ(VtableSlot(&IDirect3DDevice9Ex::GetDisplayModeEx), 133u);
  // The sizes pin the field widths too: six 4-byte fields make 24, four 2-byte fields make 8. LUID
  // stays at 8 only while LONG has 32 bits, which a 64-bit long would break.
  EXPECT_EQ(sizeof(D3DDISPLAYMODEEX), 24u);
  EXPECT_EQ(sizeof(D3DDISPLAYMODEFILTER), 12u);
  EXPECT_EQ(sizeof(D3DCOMPOSERECTDESC), 8u);
  EXPECT_EQ(sizeof(D3DCOMPOSERECTDESTINATION), 8u);
  EXPECT_EQ(sizeof(D3DPRESENTSTATS), 32u);
  EXPECT_EQ(sizeof(LUID), 8u);
  // HRESULT is signed, hence the cast. The top bit is clear, so this is a success code and
  // FAILED() does not catch it.
  EXPECT_EQ((DWORD)S_PRESENT_OCCLUDED, 0x08760878u);
}

TEST(Direct3D9Ex, CreationAndTheAdapterCalls) {
  EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, nullptr), D3DERR_INVALIDCALL);
  // Starts as a non-null junk value, so that the null check after the refused version proves that
  // the failing call cleared the pointer.
  IDirect3D9Ex* d3d = reinterpret_cast<IDirect3D9Ex*>(uintptr_t(1));
  EXPECT_EQ(Direct3DCreate9Ex(7, &d3d), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d, nullptr);
  ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
  // Only the Ex object answers for the Ex interface.
  IUnknown* asked = nullptr;
  // A successful query adds a reference, so it is released at once; otherwise the final Release of
  // d3d would not return 0.
  ASSERT_EQ(d3d->QueryInterface(IID_IDirect3D9Ex, reinterpret_cast<void**>(&asked)), S_OK);
  asked->Release();
  IDirect3D9* plain = Direct3DCreate9(D3D_SDK_VERSION);
  EXPECT_EQ(plain->QueryInterface(IID_IDirect3D9Ex, reinterpret_cast<void**>(&asked)), E_NOINTERFACE);

  D3DDISPLAYMODEFILTER filter{sizeof filter, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_UNKNOWN};
  // An UNKNOWN scan line order filters nothing out, so the count has to equal that of the plain
  // object. Below, INTERLACED gives 0 and PROGRESSIVE the full count again: the adapter's modes
  // are all progressive.
  const UINT count = d3d->GetAdapterModeCountEx(0, &filter);
  EXPECT_GT(count, 0u);
  EXPECT_EQ(count, plain->GetAdapterModeCount(0, D3DFMT_X8R8G8B8));
  filter.ScanLineOrdering = D3DSCANLINEORDERING_INTERLACED;
  EXPECT_EQ(d3d->GetAdapterModeCountEx(0, &filter), 0u);
  filter.ScanLineOrdering = D3DSCANLINEORDERING_PROGRESSIVE;
  EXPECT_EQ(d3d->GetAdapterModeCountEx(0, &filter), count);
  // A wrong Size in the filter yields a count of 0, since the method returns a UINT and has no
  // error code to give.
  D3DDISPLAYMODEFILTER badSize = filter;
  badSize.Size = 4;
  EXPECT_EQ(d3d->GetAdapterModeCountEx(0, &badSize), 0u);
  D3DDISPLAYMODEEX mode{};
  EXPECT_EQ(d3d->EnumAdapterModesEx(0, &filter, 0, &mode), D3DERR_INVALIDCALL);  // Size not set
  mode.Size = sizeof mode;
  // Indices run from 0 to count - 1, so this reads the last mode, to be compared with the plain
  // object's last one. The call with index count further down must fail.
  ASSERT_EQ(d3d->EnumAdapterModesEx(0, &filter, count - 1, &mode), D3D_OK);
  D3DDISPLAYMODE last;
  plain->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count - 1, &last);
  EXPECT_EQ(mode.Width, last.Width);
  EXPECT_EQ(mode.Height, last.Height);
  EXPECT_EQ(mode.ScanLineOrdering, D3DSCANLINEORDERING_PROGRESSIVE);
  EXPECT_EQ(d3d->EnumAdapterModesEx(0, &filter, count, &mode), D3DERR_INVALIDCALL);
  D3DDISPLAYROTATION rotation{};
  ASSERT_EQ(d3d->GetAdapterDisplayModeEx(0, &mode, &rotation), D3D_OK);
  EXPECT_EQ(rotation, D3DDISPLAYROTATION_IDENTITY);
  LUID luid{};
  EXPECT_EQ(d3d->GetAdapterLUID(0, &luid), D3D_OK);
  // The value itself is left open; it only may not be zero in both halves.
  EXPECT_TRUE(luid.LowPart != 0 || luid.HighPart != 0);
  EXPECT_EQ(d3d->GetAdapterLUID(99, &luid), D3DERR_INVALIDCALL);
  plain->Release();
  EXPECT_EQ(d3d->Release(), 0u);
}

class DeviceExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
    // pp stays the fixture's pattern: tests that vary a setting copy it first and change the copy.
    pp = {};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = FakeWindow();
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // The mode argument is null because pp is windowed; CreationChecksTheFullscreenMode shows that
    // a mode is refused there.
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, nullptr,
                                  &device),
              D3D_OK);
  }
  void TearDown() override {
    // The device is still null when its creation failed in SetUp, as TearDown runs then as well. A
    // count above zero points to a reference that a test kept, since resources hold their device.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    d3d->Release();
  }
  // A one-bit surface, its rows given as bytes (leftmost pixel in the high bit).
  IDirect3DSurface9* A1Surface(UINT width, UINT height, const std::vector<uint8_t>& bytes) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, D3DFMT_A1, D3DPOOL_DEFAULT, &s, nullptr), D3D_OK);
    if (!s) return nullptr;
    // With no bytes the surface is returned unfilled, which is enough for calls that are expected
    // to fail.
    if (!bytes.empty()) {
      // UpdateSurface copies from system memory to the default pool, so the bytes are written into
      // a lockable staging surface first.
      IDirect3DSurface9* staging = nullptr;
      D3DLOCKED_RECT locked;
      device->CreateOffscreenPlainSurface(width, height, D3DFMT_A1, D3DPOOL_SYSTEMMEM, &staging, nullptr);
      staging->LockRect(&locked, nullptr, 0);
      // Eight pixels share a byte and a partial one counts whole: width 16 gives 2 bytes, width 9
      // would also give 2. A caller's vector must hold height * row bytes.
      const UINT row = (width + 7) / 8;
      // Copied row by row because Pitch may be larger than the packed row.
      for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &bytes[y * row], row);
      staging->UnlockRect();
      EXPECT_EQ(device->UpdateSurface(staging, nullptr, s, nullptr), D3D_OK);
      staging->Release();
    }
    return s;
  }
  // Returns the rows packed without pitch padding, so byte x of row y is at y * row + x. The
  // caller keeps its surface; the staging copy and both buffers are released here.
  std::vector<uint8_t> A1Bytes(IDirect3DSurface9* s) {
    D3DSURFACE_DESC desc;
    s->GetDesc(&desc);
    IDirect3DSurface9* staging = nullptr;
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A1, D3DPOOL_SYSTEMMEM, &staging, nullptr);
    const UINT row = (desc.Width + 7) / 8;
    // A plain surface of the default pool is read by locking a copy made with
    // ComposeRects (there is no other path from the default pool for this format).
    D3DCOMPOSERECTDESC all{0, 0, USHORT(desc.Width), USHORT(desc.Height)};
    // Source rectangle 0, placed at the origin, so that the copy covers the whole surface.
    D3DCOMPOSERECTDESTINATION at{0, 0, 0, 0};
    IDirect3DVertexBuffer9 *from = Buffer(&all, sizeof all), *to = Buffer(&at, sizeof at);
    EXPECT_EQ(device->ComposeRects(s, staging, from, 1, to, D3DCOMPOSERECTS_COPY, 0, 0), D3D_OK);
    from->Release();
    to->Release();
    D3DLOCKED_RECT locked;
    staging->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<uint8_t> bytes(size_t(row) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&bytes[y * row], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, row);
    staging->UnlockRect();
    staging->Release();
    return bytes;
  }
  // The caller owns the returned buffer and releases it. Locking with offset 0 and size 0 means
  // the whole buffer.
  IDirect3DVertexBuffer9* Buffer(const void* data, UINT size) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, data, size);
    vb->Unlock();
    return vb;
  }

  IDirect3D9Ex* d3d = nullptr;
  IDirect3DDevice9Ex* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

// A fullscreen mode must be given exactly when the device is full-screen. Both mismatches are
// refused and leave the output pointer null.
TEST_F(DeviceExTest, CreationChecksTheFullscreenMode) {
  IDirect3DDevice9Ex* other = nullptr;
  D3DDISPLAYMODEEX mode{sizeof mode, 32, 32, 60, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_PROGRESSIVE};
  D3DPRESENT_PARAMETERS p = pp;
  EXPECT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &mode,
                                &other),
            D3DERR_INVALIDCALL);  // a mode for a windowed device
  p.Windowed = FALSE;
  EXPECT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr,
                                &other),
            D3DERR_INVALIDCALL);  // none for a full-screen one
  EXPECT_EQ(other, nullptr);
  // Only a device made by CreateDeviceEx answers for the Ex interface.
  IUnknown* asked = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IDirect3DDevice9Ex, reinterpret_cast<void**>(&asked)), S_OK);
  asked->Release();
  // CreateDevice on the same Ex object yields a device without the Ex interface, and with it the
  // managed pool that the Ex device refuses in the next test.
  IDirect3DDevice9* plain = nullptr;
  p = pp;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &plain),
            D3D_OK);
  EXPECT_EQ(plain->QueryInterface(IID_IDirect3DDevice9Ex, reinterpret_cast<void**>(&asked)), E_NOINTERFACE);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(plain->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  texture->Release();
  EXPECT_EQ(plain->Release(), 0u);
}

// Runs in one sequence on the shared device: refused creations, a reset with a target still held,
// then the occluded state switched on and off again.
TEST_F(DeviceExTest, TheExDeviceIsNeverLostAndResetsWithItsResources) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer9* vb = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->CreateRenderTargetEx(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr, 0),
            D3D_OK);
  IDirect3DSurface9* refused = nullptr;
  EXPECT_EQ(device->CreateRenderTargetEx(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &refused, nullptr,
                                         D3DUSAGE_DYNAMIC),
            D3DERR_INVALIDCALL);
  // A default-pool target held over the reset.
  D3DPRESENT_PARAMETERS p = pp;
  // A changed width makes the reset alter the back buffer while target is alive; a plain device's
  // Reset fails as long as default-pool resources are held.
  p.BackBufferWidth = 48;
  EXPECT_EQ(device->ResetEx(&p, nullptr), D3D_OK);
  D3DDISPLAYMODEEX mode{sizeof mode, 32, 32, 60, D3DFMT_X8R8G8B8, D3DSCANLINEORDERING_PROGRESSIVE};
  EXPECT_EQ(device->ResetEx(&p, &mode), D3DERR_INVALIDCALL);  // windowed with a mode
  target->Release();

  EXPECT_EQ(device->CheckDeviceState(FakeWindow()), D3D_OK);
  EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  // Losing the screen only occludes it.
  ASSERT_TRUE(winlin::d3d9::testing::SetScreenLost(device, true));
  EXPECT_EQ(device->CheckDeviceState(FakeWindow()), S_PRESENT_OCCLUDED);
  // Even with the screen lost the cooperative level stays D3D_OK, so a program has to watch for
  // S_PRESENT_OCCLUDED from PresentEx or CheckDeviceState.
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_PRESENT_OCCLUDED);
  // Takes the loss back, so that the last two calls show the device working again without a reset.
  winlin::d3d9::testing::SetScreenLost(device, false);
  EXPECT_EQ(device->CheckDeviceState(FakeWindow()), D3D_OK);
  EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_FORCEIMMEDIATE), D3D_OK);
}

TEST_F(DeviceExTest, TheDeviceCallsOfTheEx) {
  UINT latency = 0;
  EXPECT_EQ(device->GetMaximumFrameLatency(&latency), D3D_OK);
  EXPECT_EQ(latency, 3u);
  EXPECT_EQ(device->SetMaximumFrameLatency(1), D3D_OK);
  device->GetMaximumFrameLatency(&latency);
  EXPECT_EQ(latency, 1u);
  // Zero is not stored as a latency: the next read gives 3, as on a fresh device.
  EXPECT_EQ(device->SetMaximumFrameLatency(0), D3D_OK);  // back to the default
  device->GetMaximumFrameLatency(&latency);
  EXPECT_EQ(latency, 3u);
  EXPECT_EQ(device->SetMaximumFrameLatency(17), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetMaximumFrameLatency(nullptr), D3DERR_INVALIDCALL);

  INT priority = 99;
  EXPECT_EQ(device->GetGPUThreadPriority(&priority), D3D_OK);
  EXPECT_EQ(priority, 0);
  EXPECT_EQ(device->SetGPUThreadPriority(-7), D3D_OK);
  EXPECT_EQ(device->SetGPUThreadPriority(8), D3DERR_INVALIDCALL);
  // Reads -7, not 8: a refused priority leaves the earlier one in place.
  device->GetGPUThreadPriority(&priority);
  EXPECT_EQ(priority, -7);

  IDirect3DSurface9* back = nullptr;
  // GetBackBuffer hands out a reference, which is released after the residency checks.
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DResource9* resources[] = {back};
  EXPECT_EQ(device->CheckResourceResidency(resources, 1), D3D_OK);
  EXPECT_EQ(device->CheckResourceResidency(nullptr, 1), D3DERR_INVALIDCALL);
  back->Release();

  // The argument is a swap chain index, and the device has only chain 0.
  EXPECT_EQ(device->WaitForVBlank(0), D3D_OK);
  EXPECT_EQ(device->WaitForVBlank(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetConvolutionMonoKernel(3, 3, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device->SetConvolutionMonoKernel(9, 3, nullptr, nullptr), D3DERR_INVALIDCALL);

  D3DDISPLAYMODEEX mode{};
  // Fails because Size is still 0. The mode structure must carry its own size before the call, as
  // with EnumAdapterModesEx.
  EXPECT_EQ(device->GetDisplayModeEx(0, &mode, nullptr), D3DERR_INVALIDCALL);
  mode.Size = sizeof mode;
  D3DDISPLAYROTATION rotation{};
  ASSERT_EQ(device->GetDisplayModeEx(0, &mode, &rotation), D3D_OK);
  D3DDISPLAYMODE plain;
  device->GetDisplayMode(0, &plain);
  EXPECT_EQ(mode.Width, plain.Width);
  EXPECT_EQ(mode.Format, plain.Format);
  EXPECT_EQ(rotation, D3DDISPLAYROTATION_IDENTITY);
}

// Rectangles of a one-bit source put down at places of the destination by
// each operation, moved by the offset and cut at the destination's edges.
TEST_F(DeviceExTest, ComposeRects) {
  // Source 16x2: row 0 = 1111 0000 1010 1010, row 1 = 0000 1111 0101 0101.
  IDirect3DSurface9* source = A1Surface(16, 2, {0xf0, 0xaa, 0x0f, 0x55});
  // Each row is worked on the source byte 0xf0: OR gives 0x0c | 0xf0 = 0xfc, AND gives 0x3c & 0xf0
  // = 0x30, and NEG clears the source's set bits, 0xff to 0x0f. An offset of 4 moves 1111 0000
  // right, and what passes x = 7 is cut, leaving 0000 1111.
  struct Case {
    D3DCOMPOSERECTSOP op;
    int offsetX;
    uint8_t before, after;  // the destination's first byte of row 0
  } cases[] = {
      {D3DCOMPOSERECTS_COPY, 0, 0x0c, 0xf0},
      {D3DCOMPOSERECTS_OR, 0, 0x0c, 0xfc},
      {D3DCOMPOSERECTS_AND, 0, 0x3c, 0x30},
      {D3DCOMPOSERECTS_NEG, 0, 0xff, 0x0f},
      {D3DCOMPOSERECTS_COPY, 4, 0x00, 0x0f},   // the first four pixels land at x 4..7
      {D3DCOMPOSERECTS_COPY, -4, 0x00, 0x00},  // only the 0000 half lands
  };
  // Eight pixels wide, so only the first byte of each 16-pixel source row takes part.
  D3DCOMPOSERECTDESC rect{0, 0, 8, 2};
  D3DCOMPOSERECTDESTINATION place{0, 0, 0, 0};
  IDirect3DVertexBuffer9 *rects = Buffer(&rect, sizeof rect), *places = Buffer(&place, sizeof place);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " offset " << c.offsetX);
    // A fresh destination per case, because OR, AND and NEG depend on the bits already there.
    IDirect3DSurface9* dest = A1Surface(8, 2, {c.before, 0x00});
    ASSERT_EQ(device->ComposeRects(source, dest, rects, 1, places, c.op, c.offsetX, 0), D3D_OK);
    std::vector<uint8_t> bytes = A1Bytes(dest);
    EXPECT_EQ(bytes[0], c.after);
    dest->Release();
  }
  // Errors: an index past the source rectangles, a rectangle outside the
  // source, a surface of another format, an operation that is none.
  IDirect3DSurface9* dest = A1Surface(8, 2, {});
  // The index counts from 0 and one rectangle is passed, so 1 is the first index out of range.
  D3DCOMPOSERECTDESTINATION badIndex{1, 0, 0, 0};
  IDirect3DVertexBuffer9* bad = Buffer(&badIndex, sizeof badIndex);
  EXPECT_EQ(device->ComposeRects(source, dest, rects, 1, bad, D3DCOMPOSERECTS_COPY, 0, 0), D3DERR_INVALIDCALL);
  bad->Release();
  // Reaches from x = 12 to 20 in a source 16 pixels wide.
  D3DCOMPOSERECTDESC outside{12, 0, 8, 2};
  bad = Buffer(&outside, sizeof outside);
  EXPECT_EQ(device->ComposeRects(source, dest, bad, 1, places, D3DCOMPOSERECTS_COPY, 0, 0), D3DERR_INVALIDCALL);
  bad->Release();
  // Claims two rectangles while each buffer has room for one.
  EXPECT_EQ(device->ComposeRects(source, dest, rects, 2, places, D3DCOMPOSERECTS_COPY, 0, 0), D3DERR_INVALIDCALL);
  // The defined operations are numbered 1 to 4.
  EXPECT_EQ(device->ComposeRects(source, dest, rects, 1, places, D3DCOMPOSERECTSOP(5), 0, 0), D3DERR_INVALIDCALL);
  IDirect3DSurface9* color = nullptr;
  device->CreateOffscreenPlainSurface(8, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &color, nullptr);
  EXPECT_EQ(device->ComposeRects(source, color, rects, 1, places, D3DCOMPOSERECTS_COPY, 0, 0), D3DERR_INVALIDCALL);
  color->Release();
  dest->Release();
  rects->Release();
  places->Release();
  source->Release();
}

}  // namespace
