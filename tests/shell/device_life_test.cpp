/*
 * Drives the shell through creating, resetting and destroying its device against a fake Direct3D
 * that writes each call to a log. A test queues failures or changes adapters and settings, runs
 * Create, InitializeDevice, ResetDevice or DestroyDevice, and then compares the log, the message
 * boxes and the scene's fields. The order of log entries matters as much as their presence, since
 * resources must be given up before the device they belong to. Message boxes are collected outside
 * the scene, so they are reset before each run that counts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winlin/testing.h>

#include "tests/shell/test_scene.h"

namespace {

namespace wt = winlin::testing;

using Calls = std::vector<std::string>;

// Follows the error's own text in the warning box when the shell falls back; fatal errors end with
// a different sentence.
const char* kSwitchText =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the "
    "entire\nDirect3D feature set, but runs very slowly.";

class DeviceLifeTest : public ::testing::Test {
 protected:
  DeviceLifeTest() : scene(&d3d) {
    winlin::testing::Reset();
    scene.createWidth = 512;
    scene.createHeight = 400;
    scene.enumerator.wantsDepthBuffer = true;
  }
  HRESULT Create() { return scene.Create(GetModuleHandleA(NULL)); }
  // Reduces the log to device and resource calls. Entries keep their arguments, so an expected
  // list has to spell out "device.GetBackBuffer(0,0,0)" in full.
  Calls Story() const {
    return d3d.log->Filter({"scene.", "d3d.CreateDevice", "d3d.Release", "device.Release",
                            "device.Reset", "device.GetDeviceCaps", "device.GetBackBuffer"});
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : winlin::testing::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  // Declared before scene, so it exists when the constructor passes its address on and is
  // destroyed after the scene.
  fake::FakeDirect3D d3d;
  TestScene scene;
};

TEST_F(DeviceLifeTest, WindowedPresentParametersFollowTheClientAreaAndTheSettings) {
  ASSERT_EQ(Create(), S_OK);
  // Looks at the parameters held by the fake device instead of the scene's own copy, so the checks
  // cover what really reached device creation.
  const D3DPRESENT_PARAMETERS& pp = d3d.LastDevice()->params;
  EXPECT_EQ(pp.BackBufferWidth, 512u);
  EXPECT_EQ(pp.BackBufferHeight, 400u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(pp.MultiSampleQuality, 0u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.hDeviceWindow, scene.window);
  EXPECT_EQ(pp.Windowed, TRUE);
  EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(pp.Flags, (DWORD)D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(d3d.LastDevice()->focusWindow, scene.window);
  // The back buffer's description was taken from the device.
  EXPECT_EQ(scene.backBufferDesc.Width, 512u);
  EXPECT_EQ(scene.backBufferDesc.Height, 400u);
  EXPECT_EQ(scene.backBufferDesc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(scene.deviceCaps.DeviceType, D3DDEVTYPE_HAL);
}

TEST_F(DeviceLifeTest, FullscreenPresentParametersFollowTheDisplayModeAndNoDepthMeansNoFlags) {
  ASSERT_EQ(Create(), S_OK);
  // Changes the scene's flag and the one in the settings together and calls FillPresentParameters
  // directly, so no fullscreen device is needed.
  scene.windowed = false;
  scene.settings.windowed = false;
  scene.enumerator.wantsDepthBuffer = false;
  // A marker value: if the fill wrote a depth format although none is wanted, D32 would be gone.
  scene.presentParams.AutoDepthStencilFormat = D3DFMT_D32;
  scene.FillPresentParameters();
  const D3DPRESENT_PARAMETERS& pp = scene.presentParams;
  EXPECT_EQ(pp.BackBufferWidth, 1024u);
  EXPECT_EQ(pp.BackBufferHeight, 768u);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(pp.Windowed, FALSE);
  EXPECT_EQ(pp.EnableAutoDepthStencil, FALSE);
  EXPECT_EQ(pp.Flags, 0u);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D32);  // left as it was
  EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
}

TEST_F(DeviceLifeTest, BehaviourFlagsAndTheDeviceDescription) {
  ASSERT_EQ(Create(), S_OK);
  // Each processing type maps to one set of creation flags, the same for both device types: pure
  // hardware is 0x40 for hardware plus 0x10 for a pure device. The value 9 is no known type and
  // gives no flags and a bare "REF". Only hardware rows name the adapter.
  struct Case {
    D3DDEVTYPE type;
    VertexProcessingType processing;
    DWORD flags;
    const char* stats;
  } cases[] = {
      {D3DDEVTYPE_HAL, PURE_HARDWARE_VP, 0x50, "HAL (pure hw vp): Fake Adapter"},
      {D3DDEVTYPE_HAL, HARDWARE_VP, 0x40, "HAL (hw vp): Fake Adapter"},
      {D3DDEVTYPE_HAL, MIXED_VP, 0x80, "HAL (mixed vp): Fake Adapter"},
      {D3DDEVTYPE_HAL, SOFTWARE_VP, 0x20, "HAL (sw vp): Fake Adapter"},
      {D3DDEVTYPE_REF, PURE_HARDWARE_VP, 0x50, "REF (simulated pure hw vp)"},
      {D3DDEVTYPE_REF, HARDWARE_VP, 0x40, "REF (simulated hw vp)"},
      {D3DDEVTYPE_REF, MIXED_VP, 0x80, "REF (simulated mixed vp)"},
      {D3DDEVTYPE_REF, SOFTWARE_VP, 0x20, "REF (sw vp)"},
      {D3DDEVTYPE_REF, (VertexProcessingType)9, 0, "REF"},
  };
  for (const Case& c : cases) {
    if (c.type == D3DDEVTYPE_REF) {
      // Moves the windowed half to a reference device. The row's processing type is written
      // afterwards, so the search cannot replace it.
      ASSERT_TRUE(scene.FindWindowedSettings(false, true));
    }
    scene.settings.windowedVertexProcessing = c.processing;
    // The device from the previous row has to go first, or InitializeDevice would not be starting
    // from an empty state.
    scene.DestroyDevice();
    ASSERT_EQ(scene.InitializeDevice(), S_OK) << c.stats;
    EXPECT_EQ(d3d.LastDevice()->behaviorFlags, c.flags) << c.stats;
    EXPECT_EQ(scene.behaviorFlags, c.flags);
    EXPECT_STREQ(scene.deviceStats, c.stats);
  }
}

TEST_F(DeviceLifeTest, ALongAdapterDescriptionIsCutSoTheTextHas89Characters) {
  d3d.adapters[0].description = std::string(200, 'x');
  ASSERT_EQ(Create(), S_OK);
  std::string stats = scene.deviceStats;
  EXPECT_EQ(stats.size(), 89u);
  // The prefix "HAL (pure hw vp): " takes 18 characters, which leaves 71 of the 200 x's.
  EXPECT_EQ(stats, "HAL (pure hw vp): " + std::string(89 - 18, 'x'));
}

enum class Failing { CreateDevice, CreateResources, RestoreResources };

// A hardware device that fails to come up at `failing`, with E_OUTOFMEMORY,
// while the fullscreen half is active: one warning box, then the reference
// device in a window.
void ExpectFallback(Failing failing) {
  fake::FakeDirect3D d3d;
  // Each list holds a single failure, so the second attempt, on the reference device, succeeds and
  // Create as a whole returns S_OK.
  if (failing == Failing::CreateDevice) d3d.createResults = {E_OUTOFMEMORY};
  TestScene scene(&d3d);
  wt::Reset();
  if (failing == Failing::CreateResources) scene.createResults = {E_OUTOFMEMORY};
  if (failing == Failing::RestoreResources) scene.restoreResults = {E_OUTOFMEMORY};
  // Starting fullscreen makes the fallback do more than swap the device: it also has to switch
  // both windowed flags and the window style.
  scene.startFullscreen = true;
  ASSERT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
  ASSERT_EQ(wt::MessageBoxes().size(), 1u);
  EXPECT_EQ(wt::MessageBoxes()[0].text, std::string("Not enough memory.") + kSwitchText);
  EXPECT_EQ(wt::MessageBoxes()[0].type, (UINT)MB_ICONWARNING);
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(scene.settings.windowed);
  EXPECT_EQ(scene.settings.GetDeviceType(), D3DDEVTYPE_REF);
  EXPECT_EQ(d3d.LastDevice()->type, D3DDEVTYPE_REF);
  EXPECT_EQ(d3d.LastDevice()->params.Windowed, TRUE);
  EXPECT_STREQ(scene.deviceStats, "REF (simulated pure hw vp)");
  EXPECT_TRUE(scene.resourcesCreated && scene.resourcesRestored);
  EXPECT_EQ((DWORD)GetWindowLongA(scene.window, GWL_STYLE) & WS_POPUP, 0u);
  // If CreateDevice itself failed, there is no hardware device whose release could be checked.
  if (failing != Failing::CreateDevice) {
    EXPECT_TRUE(d3d.devices[0]->released);
  }

  // The failed device was taken down before the new one came up.
  Calls story = d3d.log->Filter({"scene.", "d3d.CreateDevice", "device.Release"});
  // The teardown mirrors how far the bring-up got. A failed creation leaves nothing to undo;
  // failed scene resources are still destroyed before the release; a failed restore is first
  // invalidated, then destroyed, then released. The window is refitted only after all that.
  Calls expected;
  if (failing == Failing::CreateDevice)
    expected = {"d3d.CreateDevice(0,1,0x50)", "scene.FitWindowToMode"};
  else if (failing == Failing::CreateResources)
    expected = {"d3d.CreateDevice(0,1,0x50)", "scene.CreateDeviceResources",
                "scene.DestroyDeviceResources", "device.Release", "scene.FitWindowToMode"};
  else
    expected = {"d3d.CreateDevice(0,1,0x50)",      "scene.CreateDeviceResources",
                "scene.RestoreDeviceResources",    "scene.InvalidateDeviceResources",
                "scene.DestroyDeviceResources",    "device.Release",
                "scene.FitWindowToMode"};
  ASSERT_GE(story.size(), expected.size() + 2);
  // Skips the two entries logged before the first device creation. What follows the expected part
  // belongs to the reference device and is not compared.
  EXPECT_EQ(Calls(story.begin() + 2, story.begin() + 2 + expected.size()), expected)
      << d3d.log->Joined();
}

TEST(ReferenceFallback, AfterAFailedCreation) { ExpectFallback(Failing::CreateDevice); }
TEST(ReferenceFallback, AfterFailedSceneResources) { ExpectFallback(Failing::CreateResources); }
TEST(ReferenceFallback, AfterAFailedRestore) { ExpectFallback(Failing::RestoreResources); }

// Scene resources that fail with a missing-file code: no fallback, fatal.
void ExpectMissingMediaIsFatal(HRESULT missing) {
  fake::FakeDirect3D d3d;
  TestScene scene(&d3d);
  wt::Reset();
  scene.createResults = {missing};
  // The code that the scene returned comes back from Create unchanged, not replaced by a general
  // failure.
  EXPECT_EQ(scene.Create(GetModuleHandleA(NULL)), missing);
  ASSERT_EQ(wt::MessageBoxes().size(), 1u);
  EXPECT_EQ(wt::MessageBoxes()[0].text, "Could not load required media.\n\nThis sample will now exit.");
  EXPECT_EQ(wt::MessageBoxes()[0].type, (UINT)MB_ICONERROR);
  // A single device means that no reference device was tried: other hardware could not supply the
  // file.
  EXPECT_EQ(d3d.devices.size(), 1u);
  EXPECT_TRUE(d3d.log->Contains("scene.ShutdownScene"));
}

TEST(MissingMedia, TheFrameworkCodeIsFatal) { ExpectMissingMediaIsFatal(SHELLERR_MEDIA_NOT_FOUND); }
TEST(MissingMedia, FileNotFoundIsFatal) { ExpectMissingMediaIsFatal((HRESULT)0x80070002L); }

TEST_F(DeviceLifeTest, AReferenceDeviceThatFailsIsNotRetried) {
  // With only a reference device listed, the first attempt already uses the last resort. Two
  // failures are queued, so a wrong second attempt would fail as well and show up in the count
  // below.
  d3d.adapters[0].devices = {{D3DDEVTYPE_REF, fake::CapableCaps(D3DDEVTYPE_REF)}};
  d3d.createResults = {E_OUTOFMEMORY, E_OUTOFMEMORY};
  EXPECT_EQ(Create(), E_OUTOFMEMORY);
  EXPECT_EQ(d3d.log->Filter({"d3d.CreateDevice"}).size(), 1u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Not enough memory.\n\nThis sample will now exit."}));
}

TEST_F(DeviceLifeTest, AReducedReferenceDeviceWarnsAndGoesOn) {
  D3DCAPS9 caps = fake::CapableCaps(D3DDEVTYPE_HAL);
  // The capability bit marks a device that draws nothing. The device is listed as HAL here, so the
  // warning depends on the bit and not on the device type.
  caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
  d3d.adapters[0].devices = {{D3DDEVTYPE_HAL, caps}};
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(winlin::testing::MessageBoxes().size(), 1u);
  EXPECT_EQ(winlin::testing::MessageBoxes()[0].text.substr(0, 34), "Warning: Nothing will be rendered.");
  EXPECT_EQ(winlin::testing::MessageBoxes()[0].type, (UINT)MB_ICONWARNING);
  EXPECT_NE(scene.device, nullptr);
}

TEST_F(DeviceLifeTest, AResetKeepsTheDescriptionAndTakesTheNewBackBuffer) {
  ASSERT_EQ(Create(), S_OK);
  std::string stats = scene.deviceStats;
  d3d.log->Clear();
  // ResetDevice takes the size from presentParams as it stands and does not measure the window
  // again, so 300 by 200 arrives unchanged.
  scene.presentParams.BackBufferWidth = 300;
  scene.presentParams.BackBufferHeight = 200;
  ASSERT_EQ(scene.ResetDevice(), S_OK);
  EXPECT_EQ(scene.deviceStats, stats);
  EXPECT_EQ(scene.backBufferDesc.Width, 300u);
  EXPECT_EQ(scene.backBufferDesc.Height, 200u);
  EXPECT_EQ(Story(), (Calls{"scene.InvalidateDeviceResources", "device.Reset",
                            "device.GetBackBuffer(0,0,0)", "scene.RestoreDeviceResources"}));

  // A failed reset leaves the resources invalidated; a failed restore
  // invalidates them again.
  d3d.LastDevice()->resetResults = {D3DERR_DEVICELOST};
  EXPECT_EQ(scene.ResetDevice(), D3DERR_DEVICELOST);
  EXPECT_FALSE(scene.resourcesRestored);
  EXPECT_TRUE(scene.resourcesCreated);
  d3d.log->Clear();
  scene.restoreResults = {E_FAIL};
  EXPECT_EQ(scene.ResetDevice(), E_FAIL);
  // No invalidation comes before this reset, because the failed one before it had already
  // invalidated the resources. The one at the end undoes the restore that failed.
  EXPECT_EQ(Story(), (Calls{"device.Reset", "device.GetBackBuffer(0,0,0)",
                            "scene.RestoreDeviceResources", "scene.InvalidateDeviceResources"}));
  EXPECT_FALSE(scene.resourcesRestored);
}

TEST_F(DeviceLifeTest, ADeviceStillReferencedAtItsReleaseIsFatalOnce) {
  // Set before Create, so that references remain when the shell releases the device.
  d3d.leakedReferences = 2;
  ASSERT_EQ(Create(), S_OK);
  // Kept aside because the fatal report clears scene.window, and IsWindow still needs the old
  // handle.
  HWND window = scene.window;
  scene.DestroyDevice();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "A D3D object has a non-zero reference\ncount (meaning things were "
                            "not properly\ncleaned up).\n\nThis sample will now exit."}));
  // The report closed the program; the shutdown's own DestroyDevice found nothing.
  EXPECT_EQ(d3d.log->Count("device.Release"), 1u);
  EXPECT_EQ(d3d.log->Count("scene.DestroyDeviceResources"), 1u);
  EXPECT_EQ(scene.window, (HWND)NULL);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(scene.direct3d, nullptr);
}

TEST_F(DeviceLifeTest, ALeakWhileTakingDownAFailedDeviceEndsWithoutTouchingTheGoneObject) {
  d3d.leakedReferences = 1;
  // The failed restore makes the shell take the device down, the release then finds the leak, and
  // that report closes the program. The fallback must notice that direct3d is gone and stop, while
  // Create still returns E_FAIL.
  scene.restoreResults = {E_FAIL};
  EXPECT_EQ(Create(), E_FAIL);
  // One fatal report (the leak); no reference-device search afterwards.
  ASSERT_EQ(winlin::testing::MessageBoxes().size(), 1u);
  EXPECT_EQ(winlin::testing::MessageBoxes()[0].text.substr(0, 22), "A D3D object has a non");
  EXPECT_EQ(d3d.log->Filter({"d3d.CreateDevice"}).size(), 1u);
  EXPECT_EQ(scene.direct3d, nullptr);
  // And a later creation does not touch the released object either.
  EXPECT_EQ(scene.InitializeDevice(), E_FAIL);
  EXPECT_EQ(d3d.log->Filter({"d3d.CreateDevice"}).size(), 1u);
}

}  // namespace
