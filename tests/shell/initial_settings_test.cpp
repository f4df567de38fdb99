/*
 * Checks which adapter, device, format combination and display mode the shell picks for its
 * windowed and its fullscreen half. A test shapes the fake adapters, their desktops, modes and
 * devices, and then calls PrepareSettings, which fills both halves of scene.settings and decides
 * which one is active. The fakes must be changed before that call, since the choice is made during
 * it. Fields that must stay untouched are given marker values first.
 */
#include <gtest/gtest.h>

#include "tests/shell/test_scene.h"

namespace {

using fake::Mode;

class InitialSettingsTest : public ::testing::Test {
 protected:
  // Has to be set before PrepareSettings, which writes the depth formats only when a depth buffer
  // is wanted.
  InitialSettingsTest() : scene(&d3d) { scene.enumerator.wantsDepthBuffer = true; }
  fake::FakeDirect3D d3d;
  TestScene scene;
};

TEST_F(InitialSettingsTest, ThirtyTwoBitDesktopWithOneHardwareAdapter) {
  ASSERT_EQ(scene.PrepareSettings(512, 400), S_OK);
  const CDeviceSettings& s = scene.settings;
  EXPECT_TRUE(s.windowed);

  ASSERT_NE(s.windowedCombination, nullptr);
  EXPECT_EQ(s.windowedDevice->deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(s.windowedCombination->backBufferFormat, D3DFMT_X8R8G8B8);  // wins over A8R8G8B8
  EXPECT_TRUE(s.windowedCombination->windowed);
  EXPECT_EQ(s.windowedDisplayMode.Width, 1024u);
  EXPECT_EQ(s.windowedDisplayMode.Height, 768u);
  EXPECT_EQ(s.windowedDisplayMode.RefreshRate, 60u);
  EXPECT_EQ(s.windowedDisplayMode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.windowedWidth, 512);
  EXPECT_EQ(s.windowedHeight, 400);
  EXPECT_EQ(s.windowedDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(s.windowedMultisampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(s.windowedMultisampleQuality, 0u);
  EXPECT_EQ(s.windowedVertexProcessing, PURE_HARDWARE_VP);
  EXPECT_EQ(s.windowedPresentInterval, (UINT)D3DPRESENT_INTERVAL_IMMEDIATE);

  ASSERT_NE(s.fullscreenCombination, nullptr);
  EXPECT_EQ(s.fullscreenDevice->deviceType, D3DDEVTYPE_HAL);
  EXPECT_FALSE(s.fullscreenCombination->windowed);
  EXPECT_EQ(s.fullscreenCombination->adapterFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.fullscreenCombination->backBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.fullscreenDisplayMode.Width, 1024u);
  EXPECT_EQ(s.fullscreenDisplayMode.Height, 768u);
  EXPECT_EQ(s.fullscreenDisplayMode.RefreshRate, 60u);
  EXPECT_EQ(s.fullscreenDisplayMode.Format, D3DFMT_X8R8G8B8);
  // The halves differ here: windowed presents immediately, while fullscreen keeps the default
  // interval.
  EXPECT_EQ(s.fullscreenPresentInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
  EXPECT_EQ(s.fullscreenMultisampleQuality, 0u);

  // The accessors read the active half.
  EXPECT_EQ(s.GetCombination(), s.windowedCombination);
  EXPECT_EQ(s.GetBackBufferFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.GetAdapterOrdinal(), 0u);
  EXPECT_EQ(s.GetDeviceType(), D3DDEVTYPE_HAL);
}

TEST_F(InitialSettingsTest, ADesktopFormatNoCombinationUsesStartsFullscreen) {
  // A windowed combination has to match the desktop format, and none does for P8, so that half
  // stays empty. One usable half is enough for success, and fullscreen becomes the active one.
  d3d.adapters[0].desktop = Mode(1024, 768, 60, D3DFMT_P8);
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  EXPECT_FALSE(scene.settings.windowed);
  EXPECT_EQ(scene.settings.windowedCombination, nullptr);
  ASSERT_NE(scene.settings.fullscreenCombination, nullptr);
  // No combination's display format matches the desktop: the first one stays.
  EXPECT_EQ(scene.settings.fullscreenCombination->adapterFormat, D3DFMT_X8R8G8B8);
  // With the ordinary desktop X8R8G8B8 wins over this format. Here nothing matches the desktop, so
  // the entry listed first is kept.
  EXPECT_EQ(scene.settings.fullscreenCombination->backBufferFormat, D3DFMT_A8R8G8B8);
  // Of that format, no mode is 1024 wide... except 1024x768: taken.
  EXPECT_EQ(scene.settings.fullscreenDisplayMode.Width, 1024u);
}

TEST_F(InitialSettingsTest, WithoutHardwareTheFirstCombinationThatPassesStays) {
  // The reference device is deliberately listed first, which shows that the adapter's own order
  // does not decide between the two.
  d3d.adapters[0].devices = {{D3DDEVTYPE_REF, fake::CapableCaps(D3DDEVTYPE_REF)},
                             {D3DDEVTYPE_SW, fake::CapableCaps(D3DDEVTYPE_SW)}};
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  // Software entries come before reference ones; A8R8G8B8 is listed first.
  EXPECT_EQ(scene.settings.windowedDevice->deviceType, D3DDEVTYPE_SW);
  EXPECT_EQ(scene.settings.windowedCombination->backBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(scene.settings.fullscreenDevice->deviceType, D3DDEVTYPE_SW);
  EXPECT_EQ(scene.settings.fullscreenCombination->backBufferFormat, D3DFMT_A8R8G8B8);
}

TEST_F(InitialSettingsTest, DisplayModeWhenTheDesktopRateOrSizeIsNotListed) {
  // The rows show the order of preference: the desktop's exact mode, then the tallest mode of the
  // same width at its highest rate, then the smallest mode. In the first row 70 Hz is not listed,
  // and 85 wins although 75 is closer. In the third row the exact 800x600 at 60 beats both the
  // faster 75 and the taller 640. In the last row 640x480 at 60 is out because its format is
  // 16-bit.
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop;
    D3DDISPLAYMODE expected;
  } cases[] = {
      // The desktop's rate is missing: its size at the highest listed rate.
      {{Mode(800, 600, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 85, D3DFMT_X8R8G8B8),
        Mode(800, 600, 75, D3DFMT_X8R8G8B8), Mode(1024, 768, 60, D3DFMT_X8R8G8B8)},
       Mode(800, 600, 70, D3DFMT_X8R8G8B8),
       Mode(800, 600, 85, D3DFMT_X8R8G8B8)},
      // A taller mode of the same width wins, at its highest rate.
      {{Mode(800, 600, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 85, D3DFMT_X8R8G8B8),
        Mode(800, 640, 60, D3DFMT_X8R8G8B8), Mode(800, 640, 72, D3DFMT_X8R8G8B8)},
       Mode(800, 600, 70, D3DFMT_X8R8G8B8),
       Mode(800, 640, 72, D3DFMT_X8R8G8B8)},
      // The desktop's own mode is taken when listed.
      {{Mode(800, 600, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 75, D3DFMT_X8R8G8B8),
        Mode(800, 640, 60, D3DFMT_X8R8G8B8)},
       Mode(800, 600, 60, D3DFMT_X8R8G8B8),
       Mode(800, 600, 60, D3DFMT_X8R8G8B8)},
      // No mode of the desktop's width: the smallest mode of the format.
      {{Mode(1024, 768, 60, D3DFMT_X8R8G8B8), Mode(640, 480, 75, D3DFMT_X8R8G8B8),
        Mode(640, 480, 60, D3DFMT_R5G6B5)},
       Mode(1280, 1024, 60, D3DFMT_X8R8G8B8),
       Mode(640, 480, 75, D3DFMT_X8R8G8B8)},
  };
  for (const Case& c : cases) {
    // A new fake and scene for each row, so that modes and settings from one row cannot affect the
    // next.
    fake::FakeDirect3D local;
    local.adapters[0].modes = c.modes;
    local.adapters[0].desktop = c.desktop;
    TestScene localScene(&local);
    ASSERT_EQ(localScene.PrepareSettings(), S_OK);
    const D3DDISPLAYMODE& mode = localScene.settings.fullscreenDisplayMode;
    EXPECT_EQ(mode.Width, c.expected.Width);
    EXPECT_EQ(mode.Height, c.expected.Height);
    EXPECT_EQ(mode.RefreshRate, c.expected.RefreshRate);
    EXPECT_EQ(mode.Format, c.expected.Format);
  }
}

TEST_F(InitialSettingsTest, WithoutDepthBufferTheDepthFieldsAreNotWritten) {
  scene.enumerator.wantsDepthBuffer = false;
  // Two different marker formats, so a write to either half, or a mix-up between them, would be
  // noticed.
  scene.settings.windowedDepthStencilFormat = D3DFMT_D32;
  scene.settings.fullscreenDepthStencilFormat = D3DFMT_D24X8;
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  EXPECT_EQ(scene.settings.windowedDepthStencilFormat, D3DFMT_D32);
  EXPECT_EQ(scene.settings.fullscreenDepthStencilFormat, D3DFMT_D24X8);
}

TEST_F(InitialSettingsTest, QualityStartsAtZeroWhateverTheCountOfTheFirstType) {
  // Accepts multisample types up to two samples and reports four quality levels for each, so 0 to
  // 3 would be valid. The shell has to start at 0 and not at the highest level, 3. The pointer is
  // checked because a caller may ask without wanting the count.
  d3d.multisampleCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type,
                            DWORD* qualities) -> HRESULT {
    if (qualities) *qualities = 4;
    return type <= D3DMULTISAMPLE_2_SAMPLES ? S_OK : D3DERR_NOTAVAILABLE;
  };
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  EXPECT_EQ(scene.settings.windowedMultisampleQuality, 0u);
  EXPECT_EQ(scene.settings.fullscreenMultisampleQuality, 0u);
}

TEST_F(InitialSettingsTest, NeitherHalfFoundLeavesTheRecordAsItWas) {
  // This small mode is the adapter's only one and is not accepted, so neither half has anything to
  // choose from.
  d3d.adapters[0].modes = {Mode(320, 200, 60, D3DFMT_X8R8G8B8)};
  EXPECT_EQ(scene.PrepareSettings(), SHELLERR_NO_COMPATIBLE_DEVICES);
  EXPECT_EQ(scene.settings.windowedCombination, nullptr);
  EXPECT_EQ(scene.settings.fullscreenCombination, nullptr);
  // The failed search leaves the flag at its starting value and does not switch to fullscreen,
  // unlike the case where only the windowed half is missing.
  EXPECT_TRUE(scene.settings.windowed);
}

TEST_F(InitialSettingsTest, StartFullscreenPrefersTheFullscreenHalf) {
  scene.startFullscreen = true;
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  EXPECT_FALSE(scene.settings.windowed);
  // Only the active half changes: the windowed one is still searched for and filled, so it is
  // there when the shell needs it, as in the fallback to a windowed reference device.
  EXPECT_NE(scene.settings.windowedCombination, nullptr);
}

TEST_F(InitialSettingsTest, ReferenceSearchAndEveryAdapterComparedWithThePrimaryDesktop) {
  // The second adapter runs a 16-bit desktop; windowed combinations are
  // still judged against the primary adapter's format.
  fake::Adapter second = fake::StandardAdapter();
  second.description = "Second";
  second.desktop = Mode(800, 600, 60, D3DFMT_R5G6B5);
  d3d.adapters.push_back(second);
  // Leaves the primary adapter without hardware, so a hardware device can come only from the
  // second one.
  d3d.adapters[0].devices = {{D3DDEVTYPE_REF, fake::CapableCaps(D3DDEVTYPE_REF)}};
  ASSERT_EQ(scene.PrepareSettings(), S_OK);
  // The hardware device of the second adapter wins over the first's reference device.
  EXPECT_EQ(scene.settings.windowedAdapter->adapterOrdinal, 1u);
  EXPECT_EQ(scene.settings.windowedDevice->deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(scene.settings.windowedCombination->adapterFormat, D3DFMT_X8R8G8B8);
  // Fullscreen: the second adapter's hardware device on its own desktop format.
  EXPECT_EQ(scene.settings.fullscreenAdapter->adapterOrdinal, 1u);
  // Fullscreen is judged by each adapter's own desktop, so the same adapter that got X8R8G8B8 for
  // its windowed half gets the 16-bit format here.
  EXPECT_EQ(scene.settings.fullscreenCombination->adapterFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(scene.settings.fullscreenCombination->backBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(scene.settings.fullscreenDisplayMode.Width, 800u);

  // Asking for a reference device moves the windowed half back to the first adapter, replacing the
  // hardware choice made by PrepareSettings.
  ASSERT_TRUE(scene.FindWindowedSettings(false, true));
  EXPECT_EQ(scene.settings.windowedDevice->deviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(scene.settings.windowedAdapter->adapterOrdinal, 0u);
  EXPECT_TRUE(scene.settings.windowed);
  // Asks for hardware and reference at once, which no single device can be, so the search finds
  // nothing and returns false.
  EXPECT_FALSE(scene.FindFullscreenSettings(true, true));
}

}  // namespace
