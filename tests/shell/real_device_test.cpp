// The shell on the layer's own Direct3D 9 device: a scene of the test's own
// clears the back buffer to a colour and reads back what it drew.
#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <vector>

#include <winlin/testing.h>

#include "shell/app_shell.h"

namespace {

namespace wt = winlin::testing;

// Runs the shell against a real Direct3D 9 device: the scene clears its back buffer to a settable
// colour and keeps the centre pixel it reads back. The test queues its steps before calling Run,
// and they then drive the window through a resize, two mode switches, the settings dialog and Esc.
// Steps and scene share the colour, the last pixel and the call counters. What is gone once the
// window closes is copied into locals on the way, and most checks follow after Run returns.
class ClearingScene : public CAppShell {
 public:
  ClearingScene() {
    // The platform's own Direct3D and timer, whatever an earlier test installed.
    shellPlatform.createDirect3D = Direct3DCreate9;
    shellPlatform.executeTimer = CFrameTimer::Execute;
    windowTitle = "real device";
    createWidth = 320;
    createHeight = 240;
    enumerator.wantsDepthBuffer = true;
  }
  HRESULT CreateDeviceResources() override { ++creations; return S_OK; }
  HRESULT RestoreDeviceResources() override { ++restores; return S_OK; }
  HRESULT RenderFrame() override {
    ++frames;
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    device->BeginScene();
    device->EndScene();
    drawn = BackBufferCentre();
    return S_OK;
  }

  // The back buffer's centre pixel, read back through a system-memory copy.
  uint32_t BackBufferCentre() {
    // A failed read returns this value, which no successful read can equal because those have
    // their top byte cleared.
    uint32_t pixel = 0xFFFFFFFF;
    IDirect3DSurface9* backBuffer = NULL;
    IDirect3DSurface9* copy = NULL;
    D3DSURFACE_DESC desc;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return pixel;
    backBuffer->GetDesc(&desc);
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // so both come from the back buffer's description.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, NULL)) &&
        SUCCEEDED(device->GetRenderTargetData(backBuffer, copy))) {
      D3DLOCKED_RECT locked;
      if (SUCCEEDED(copy->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        // Rows are Pitch bytes apart, which may be more than width times 4. At 320 x 240 this is
        // row 120, and the pixel is number 160 in it.
        const BYTE* row = (const BYTE*)locked.pBits + (size_t)(desc.Height / 2) * locked.Pitch;
        pixel = ((const uint32_t*)row)[desc.Width / 2] & 0x00FFFFFF;
        copy->UnlockRect();
      }
    }
    if (copy) copy->Release();
    backBuffer->Release();
    return pixel;
  }
  SIZE ClientSize() const {
    RECT rect = {};
    GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  using CAppShell::backBufferDesc;
  using CAppShell::device;
  using CAppShell::window;
  using CAppShell::windowed;

  D3DCOLOR color = D3DCOLOR_XRGB(0x20, 0x60, 0xC0);
  uint32_t drawn = 0;
  int frames = 0, creations = 0, restores = 0;
};

TEST(RealDevice, StartsDrawsResizesSwitchesModesTakesTheDialogAndCloses) {
  wt::Reset();
  ClearingScene scene;
  ASSERT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
  ASSERT_NE(scene.device, nullptr);
  // Kept apart from the scene so that IsWindow can still be asked about it after the close.
  HWND window = scene.window;

  auto then = [](std::function<void()> step) { wt::QueueAction(std::move(step)); };
  uint32_t firstPixel = 0, resizedPixel = 0;
  SIZE resized = {};
  bool wasFullscreen = false, windowedAgain = false;
  int framesBefore = 0;

  then([] {});
  then([&] { firstPixel = scene.drawn; });
  // The colour changes together with the size, so the later pixel check cannot pass on a frame
  // drawn before this step.
  then([&] {
    scene.color = D3DCOLOR_XRGB(0xC0, 0x40, 0x10);
    wt::ResizeDrag(window, 400, 300);
  });
  then([] {});
  then([&] {
    resizedPixel = scene.drawn;
    resized = scene.ClientSize();
  });
  then([] { wt::KeyChord({VK_MENU}, VK_RETURN); });
  then([] {});
  then([&] { wasFullscreen = !scene.windowed; });
  then([] { wt::KeyChord({VK_MENU}, VK_RETURN); });
  then([] {});
  then([&] {
    windowedAgain = scene.windowed;
    framesBefore = scene.frames;
    // The hook must be in place before F2 opens the dialog.
    wt::SetDialogHook([](HWND dialog) { wt::ClickButton(dialog, IDOK); });
    wt::KeyPress(VK_F2);
  });
  then([] {});
  then([] {});
  then([] { wt::KeyPress(VK_ESCAPE); });

  EXPECT_EQ(scene.Run(), 0);
  // XRGB sets the top byte to 0xFF, so 0xFF2060C0 was cleared and the mask leaves 0x2060C0.
  EXPECT_EQ(firstPixel, 0x2060C0u);
  EXPECT_EQ(resized.cx, 400);
  EXPECT_EQ(resized.cy, 300);
  EXPECT_EQ(resizedPixel, 0xC04010u);
  EXPECT_EQ(scene.backBufferDesc.Width, 400u);
  EXPECT_TRUE(wasFullscreen);
  EXPECT_TRUE(windowedAgain);
  EXPECT_EQ(wt::DialogsStarted(), 1);
  EXPECT_EQ(scene.creations, 2);  // at start and after the dialog's OK
  EXPECT_GE(scene.restores, 4);   // start, resize, two switches, dialog
  EXPECT_GT(scene.frames, framesBefore);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(scene.device, nullptr);
  // No box: in particular no device still referenced at its release.
  EXPECT_TRUE(wt::MessageBoxes().empty());
}

}  // namespace
