/*
 * Drives CSettingsDialog through scripted user actions on a fake Direct3D and compares the
 * settings it hands back with those it was given. A test calls Build() to enumerate the fake and
 * fill `settings`, then gives Run() a list of steps; Run() opens the dialog, plays one step per
 * idle moment through a hook and copies the outcome into `chosen`. Changes to the fake or to the
 * enumerator's wishes must come before Build(), since the combinations are collected there, while
 * single values in `settings` may be altered after it. Tests that need the starting values keep a
 * copy named `before`.
 */
#include "devices/settings_dialog.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <winlin/testing.h>

#include "resources/resource.h"
#include "tests/support/fake_d3d9.h"

namespace {

namespace wt = winlin::testing;
using Items = std::vector<std::string>;
using fake::Mode;

// D3DDISPLAYMODE is a plain C structure without an equality operator, so the four fields are
// compared one by one.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
         a.Format == b.Format;
}

// Adapters, devices and combinations are compared by address: two records are equal only if they
// point at the same entries of the enumerator's tree, not at entries with like contents. Both
// halves count whatever `windowed` says, so a change to the half that is not shown is noticed too.
bool SameSettings(const CDeviceSettings& a, const CDeviceSettings& b) {
  return a.windowed == b.windowed && a.windowedAdapter == b.windowedAdapter &&
         a.windowedDevice == b.windowedDevice && a.windowedCombination == b.windowedCombination &&
         SameMode(a.windowedDisplayMode, b.windowedDisplayMode) &&
         a.windowedDepthStencilFormat == b.windowedDepthStencilFormat &&
         a.windowedMultisampleType == b.windowedMultisampleType &&
         a.windowedMultisampleQuality == b.windowedMultisampleQuality &&
         a.windowedVertexProcessing == b.windowedVertexProcessing &&
         a.windowedPresentInterval == b.windowedPresentInterval &&
         a.windowedWidth == b.windowedWidth && a.windowedHeight == b.windowedHeight &&
         a.fullscreenAdapter == b.fullscreenAdapter && a.fullscreenDevice == b.fullscreenDevice &&
         a.fullscreenCombination == b.fullscreenCombination &&
         SameMode(a.fullscreenDisplayMode, b.fullscreenDisplayMode) &&
         a.fullscreenDepthStencilFormat == b.fullscreenDepthStencilFormat &&
         a.fullscreenMultisampleType == b.fullscreenMultisampleType &&
         a.fullscreenMultisampleQuality == b.fullscreenMultisampleQuality &&
         a.fullscreenVertexProcessing == b.fullscreenVertexProcessing &&
         a.fullscreenPresentInterval == b.fullscreenPresentInterval;
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so this reset runs before every one of them.
  SettingsDialogTest() {
    wt::Reset();
    // Read by the enumeration, so a test that wants no depth buffer clears it again before it
    // calls Build().
    enumerator.wantsDepthBuffer = true;
  }

  // The tree, and settings as the initial choice makes them on it: the
  // hardware device, windowed on the desktop's format with a back buffer
  // of that format, fullscreen in the desktop's own mode.
  void Build() {
    // The enumerator needs its Direct3D object before Enumerate(). ASSERT_EQ can only be used in a
    // function returning void, which is why Build() reports nothing to its caller.
    enumerator.SetDirect3D(&d3d);
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    // The lists hold untyped pointers, hence the casts. The pointers taken here stay property of
    // the enumerator; `settings` merely refers to them.
    CAdapterEntry* adapter = (CAdapterEntry*)enumerator.adapters->At(0);
    CDeviceEntry* device = (CDeviceEntry*)adapter->devices->At(0);
    // Taken from the fake rather than written out, so a test that changes the desktop mode gets
    // settings to match.
    D3DDISPLAYMODE desktop = d3d.adapters[0].desktop;
    for (UINT c = 0; c < device->combinations->Count(); ++c) {
      CDeviceCombination* combination = (CDeviceCombination*)device->combinations->At(c);
      // Both formats must equal the desktop's. On an X8R8G8B8 desktop a combination of display
      // X8R8G8B8 with back buffer A8R8G8B8 is passed over, and so is one with display R5G6B5. The
      // loop does not stop at the first match, because the windowed and the fullscreen half each
      // need their own combination.
      if (combination->adapterFormat != desktop.Format ||
          combination->backBufferFormat != desktop.Format)
        continue;
      if (combination->windowed) {
        settings.windowedAdapter = adapter;
        settings.windowedDevice = device;
        settings.windowedCombination = combination;
        settings.windowedDisplayMode = desktop;
        settings.windowedDepthStencilFormat = D3DFMT_D16;
        settings.windowedVertexProcessing = PURE_HARDWARE_VP;
        // The fullscreen half gets DEFAULT instead, so the text in the present interval box tells
        // which half the dialog is showing.
        settings.windowedPresentInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
      } else {
        settings.fullscreenAdapter = adapter;
        settings.fullscreenDevice = device;
        settings.fullscreenCombination = combination;
        settings.fullscreenDisplayMode = desktop;
        settings.fullscreenDepthStencilFormat = D3DFMT_D16;
        settings.fullscreenVertexProcessing = PURE_HARDWARE_VP;
        settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
      }
    }
    // Selects the half the dialog opens on; the fullscreen half is filled in all the same and must
    // survive a windowed session.
    settings.windowed = true;
  }

  // Runs the dialog; `steps` act on it one after the other, each time its
  // queue is idle (so every cascade has finished). A step must leave the
  // dialog something to do (a choice that posts its cascade) or end it:
  // an idle dialog with nothing to do is cancelled.
  INT_PTR Run(std::vector<std::function<void(HWND)>> steps) {
    // Index of the step to run next. It is raised before the step is called, so a step runs at
    // most once, and after the run it equals the number of steps that were started.
    size_t next = 0;
    // The hook refers to `next` and `steps` by reference, so it may be called only while Run() is
    // active. Once the steps are used up it does nothing, which leaves the dialog idle and gets it
    // cancelled instead of waiting forever.
    wt::SetDialogHook([&](HWND dialog) {
      if (next < steps.size()) steps[next++](dialog);
    });
    CSettingsDialog dialog(&enumerator, &settings);
    INT_PTR result = dialog.RunModal(NULL);
    // Fetched whatever the result was. After a cancelled run the tests look at the result or at
    // `settings`, not at `chosen`.
    dialog.GetSettings(&chosen);
    // An expectation rather than an assertion, so the result still reaches the caller. With three
    // steps and OK pressed in the second, `next` is 2 and the message appears.
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
    return result;
  }

  // Gives the zero-based index, or CB_ERR (-1) if the box has no selection.
  static int Selected(HWND dialog, int id) {
    return (int)SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
  }
  // Without a selection the index is -1 and must not reach the item list; the empty text then
  // fails a comparison with the expected item in the ordinary way.
  static std::string SelectedText(HWND dialog, int id) {
    int index = Selected(dialog, id);
    if (index < 0) return "";
    return wt::ComboItems(dialog, id)[index];
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  // Finds the item by its text, so the tests do not depend on its position; with equal texts the
  // first one wins. A missing text is recorded as a failure but does not stop the step.
  static void Choose(HWND dialog, int id, const std::string& text) {
    Items items = wt::ComboItems(dialog, id);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) {
        EXPECT_TRUE(wt::ChooseComboItem(dialog, id, (int)i));
        return;
      }
    ADD_FAILURE() << "no item " << text << " in box " << id;
  }
  // This and Cancel() have the signature of a step, so they can stand in a step list by themselves
  // as well as be called at the end of one.
  static void Ok(HWND dialog) { EXPECT_TRUE(wt::ClickButton(dialog, IDOK)); }
  static void Cancel(HWND dialog) { EXPECT_TRUE(wt::ClickButton(dialog, IDCANCEL)); }

  // Members are destroyed in reverse order, so the enumerator, which was given the address of
  // `d3d`, goes before it. Keep this order.
  fake::FakeDirect3D d3d;
  CDeviceEnumerator enumerator;
  // What the dialog starts from; it gets the address of this record.
  CDeviceSettings settings;
  // What the last Run() read back from the dialog.
  CDeviceSettings chosen;
};

// Checks the contents, selection and enabled state of the boxes in a single step, then presses OK
// without touching anything.
TEST_F(SettingsDialogTest, OpensOnTheCurrentWindowedSettings) {
  Build();
  CDeviceSettings before = settings;
  INT_PTR result = Run({[](HWND dialog) {
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_ADAPTER_COMBO), (Items{"Fake Adapter"}));
                   EXPECT_EQ(Selected(dialog, IDC_ADAPTER_COMBO), 0);
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_DEVICE_COMBO),
                             (Items{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_DEVICE_COMBO), "D3DDEVTYPE_HAL");
                   EXPECT_TRUE(Checked(dialog, IDC_WINDOWED_RADIO));
                   EXPECT_FALSE(Checked(dialog, IDC_FULLSCREEN_RADIO));
                   // Both buttons are enabled because the hardware device has windowed as well as
                   // fullscreen combinations.
                   EXPECT_TRUE(Enabled(dialog, IDC_WINDOWED_RADIO));
                   EXPECT_TRUE(Enabled(dialog, IDC_FULLSCREEN_RADIO));
                   // The display mode is the desktop's, shown and not editable.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_ADAPTER_FORMAT_COMBO),
                             (Items{"D3DFMT_X8R8G8B8"}));
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_RESOLUTION_COMBO), (Items{"1024 by 768"}));
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_REFRESH_RATE_COMBO), (Items{"60 Hz"}));
                   for (int id : {IDC_ADAPTER_FORMAT_COMBO, IDC_RESOLUTION_COMBO,
                                  IDC_REFRESH_RATE_COMBO}) {
                     EXPECT_FALSE(Enabled(dialog, id)) << id;
                     EXPECT_EQ(Selected(dialog, id), 0) << id;
                   }
                   // A windowed back buffer need not have the desktop's format, so formats other
                   // than X8R8G8B8 are offered as well.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_BACK_BUFFER_FORMAT_COMBO),
                             (Items{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8", "D3DFMT_A2R10G10B10",
                                    "D3DFMT_R5G6B5", "D3DFMT_A1R5G5B5", "D3DFMT_X1R5G5B5"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_BACK_BUFFER_FORMAT_COMBO), "D3DFMT_X8R8G8B8");
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_DEPTH_STENCIL_COMBO),
                             (Items{"D3DFMT_D16", "D3DFMT_D15S1", "D3DFMT_D24X8", "D3DFMT_D24S8",
                                    "D3DFMT_D24X4S4", "D3DFMT_D32"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_DEPTH_STENCIL_COMBO), "D3DFMT_D16");
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_MULTISAMPLE_TYPE_COMBO),
                             (Items{"D3DMULTISAMPLE_NONE"}));
                   // The box lists the levels from 0 up to one less than their number, so a type
                   // with a single level shows just "0".
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_MULTISAMPLE_QUALITY_COMBO), (Items{"0"}));
                   // MIXED_VP has a name too but is not offered for this device.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_VERTEX_PROCESSING_COMBO),
                             (Items{"PURE_HARDWARE_VP", "HARDWARE_VP", "SOFTWARE_VP"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_VERTEX_PROCESSING_COMBO), "PURE_HARDWARE_VP");
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_PRESENT_INTERVAL_COMBO),
                             (Items{"D3DPRESENT_INTERVAL_IMMEDIATE", "D3DPRESENT_INTERVAL_DEFAULT",
                                    "D3DPRESENT_INTERVAL_ONE"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_PRESENT_INTERVAL_COMBO),
                             "D3DPRESENT_INTERVAL_IMMEDIATE");
                   Ok(dialog);
                 }});
  EXPECT_EQ(result, IDOK);
  // OK with no change gives back an equal record.
  EXPECT_TRUE(SameSettings(chosen, before));
}

TEST_F(SettingsDialogTest, ADesktopWithoutARateShowsDefaultRate) {
  // The rate is 0, which Direct3D uses for the adapter's default; the box must put that into words
  // rather than show "0 Hz". It is set before Build(), which copies the desktop mode into
  // `settings`.
  d3d.adapters[0].desktop = Mode(1024, 768, 0, D3DFMT_X8R8G8B8);
  Build();
  Run({[](HWND dialog) {
         EXPECT_EQ(wt::ComboItems(dialog, IDC_REFRESH_RATE_COMBO), (Items{"Default Rate"}));
         Cancel(dialog);
       }});
}

// Goes to fullscreen, picks another size and rate, visits windowed mode and comes back. The mode
// picked has to outlast the detour, and the windowed half must come out as it went in.
TEST_F(SettingsDialogTest, FullscreenOffersTheAdaptersModesAndBothHalvesAreKept) {
  Build();
  CDeviceSettings before = settings;
  // Only the click happens here. The boxes are refilled by the cascade it posts, so their new
  // contents are checked in the next step.
  INT_PTR result = Run({[](HWND dialog) { EXPECT_TRUE(wt::ClickButton(dialog, IDC_FULLSCREEN_RADIO)); },
                 [](HWND dialog) {
                   for (int id : {IDC_ADAPTER_FORMAT_COMBO, IDC_RESOLUTION_COMBO,
                                  IDC_REFRESH_RATE_COMBO})
                     EXPECT_TRUE(Enabled(dialog, id)) << id;
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_ADAPTER_FORMAT_COMBO),
                             (Items{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_ADAPTER_FORMAT_COMBO), "D3DFMT_X8R8G8B8");
                   // Each size once, though it is listed at two rates.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_RESOLUTION_COMBO),
                             (Items{"640 by 480", "800 by 600", "1024 by 768"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_RESOLUTION_COMBO), "1024 by 768");
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_REFRESH_RATE_COMBO),
                             (Items{"60 Hz", "75 Hz"}));
                   EXPECT_EQ(SelectedText(dialog, IDC_REFRESH_RATE_COMBO), "60 Hz");
                   // Fullscreen combinations offer every present interval.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_PRESENT_INTERVAL_COMBO).size(), 6u);
                   EXPECT_EQ(SelectedText(dialog, IDC_PRESENT_INTERVAL_COMBO),
                             "D3DPRESENT_INTERVAL_DEFAULT");
                   // Ends the step, because the new size refills the refresh rate box and 75 Hz
                   // can be picked only after that.
                   Choose(dialog, IDC_RESOLUTION_COMBO, "800 by 600");
                 },
                 [](HWND dialog) {
                   // Both actions fit in one step: the rate must be stored as soon as it is
                   // chosen, and the click posts the cascade that keeps the dialog going for the
                   // next step.
                   Choose(dialog, IDC_REFRESH_RATE_COMBO, "75 Hz");
                   EXPECT_TRUE(wt::ClickButton(dialog, IDC_WINDOWED_RADIO));
                 },
                 [](HWND dialog) {
                   // Back on the desktop's mode alone, although 800 by 600 was chosen for
                   // fullscreen a moment ago.
                   EXPECT_EQ(wt::ComboItems(dialog, IDC_RESOLUTION_COMBO), (Items{"1024 by 768"}));
                   EXPECT_TRUE(wt::ClickButton(dialog, IDC_FULLSCREEN_RADIO));
                 },
                 [](HWND dialog) {
                   EXPECT_EQ(SelectedText(dialog, IDC_RESOLUTION_COMBO), "800 by 600");
                   EXPECT_EQ(SelectedText(dialog, IDC_REFRESH_RATE_COMBO), "75 Hz");
                   Ok(dialog);
                 }});
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(chosen.windowed);
  // The half began as 1024 by 768 at 60 Hz; size and rate have changed, the format has not.
  EXPECT_TRUE(SameMode(chosen.fullscreenDisplayMode, Mode(800, 600, 75, D3DFMT_X8R8G8B8)));
  // The same entry as before, since size and rate do not decide which combination is in use.
  EXPECT_EQ(chosen.fullscreenCombination, before.fullscreenCombination);
  // The windowed half is still there for the windowed/fullscreen switch.
  EXPECT_EQ(chosen.windowedCombination, before.windowedCombination);
  EXPECT_TRUE(SameMode(chosen.windowedDisplayMode, before.windowedDisplayMode));
}

TEST_F(SettingsDialogTest, ADeviceWithoutWindowedCombinationsSwitchesTheCopyToFullscreen) {
  // The hardware device accepts everything, the reference device only fullscreen: REF with
  // windowed true gives false, REF with windowed false gives true. REF therefore ends up with no
  // windowed combination at all.
  d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, BOOL windowed) {
    return type == D3DDEVTYPE_HAL || !windowed;
  };
  Build();
  CDeviceSettings before = settings;
  INT_PTR result = Run({[](HWND dialog) { Choose(dialog, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); },
                 [](HWND dialog) {
                   // The dialog was windowed when REF was chosen. With nothing windowed to offer,
                   // it has to disable that button and move to fullscreen by itself.
                   EXPECT_FALSE(Enabled(dialog, IDC_WINDOWED_RADIO));
                   EXPECT_TRUE(Enabled(dialog, IDC_FULLSCREEN_RADIO));
                   EXPECT_TRUE(Checked(dialog, IDC_FULLSCREEN_RADIO));
                   EXPECT_TRUE(Enabled(dialog, IDC_RESOLUTION_COMBO));
                   Ok(dialog);
                 }});
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(chosen.windowed);
  // Stops the test here on null, as the next line reads through the pointer.
  ASSERT_NE(chosen.fullscreenCombination, nullptr);
  EXPECT_EQ(chosen.fullscreenCombination->deviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(chosen.fullscreenDevice->deviceType, D3DDEVTYPE_REF);
  // The windowed half still names the device its combination belongs to.
  EXPECT_EQ(chosen.windowedCombination, before.windowedCombination);
  EXPECT_EQ(chosen.windowedDevice, before.windowedDevice);
  EXPECT_EQ(chosen.windowedAdapter, before.windowedAdapter);
}

// Follows the cascade from the depth format to the multisample type and on to the quality: a new
// choice in the first box invalidates the stored values of the other two.
TEST_F(SettingsDialogTest, AConflictingDepthFormatTakesItsMultisampleTypeAway) {
  // Colour surfaces take 2 samples with three quality levels; D24S8 cannot.
  d3d.multisampleCheck = [](UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL, D3DMULTISAMPLE_TYPE type,
                            DWORD* qualities) -> HRESULT {
    if (type != D3DMULTISAMPLE_NONE && type != D3DMULTISAMPLE_2_SAMPLES) return D3DERR_NOTAVAILABLE;
    if (surface == D3DFMT_D24S8 && type != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    // The caller may pass null if it does not want the number of levels. Three levels appear in
    // the box as 0, 1 and 2.
    if (qualities) *qualities = type == D3DMULTISAMPLE_NONE ? 1 : 3;
    return S_OK;
  };
  Build();
  // Set after Build(), which leaves the multisample fields alone. The pair is valid at first,
  // because D16 takes 2 samples, and quality 2 is the last of its three levels.
  settings.windowedMultisampleType = D3DMULTISAMPLE_2_SAMPLES;
  settings.windowedMultisampleQuality = 2;
  Run({[](HWND dialog) {
         EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_TYPE_COMBO), "D3DMULTISAMPLE_2_SAMPLES");
         EXPECT_EQ(wt::ComboItems(dialog, IDC_MULTISAMPLE_QUALITY_COMBO), (Items{"0", "1", "2"}));
         EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_QUALITY_COMBO), "2");
         Choose(dialog, IDC_DEPTH_STENCIL_COMBO, "D3DFMT_D24S8");
       },
       [](HWND dialog) {
         EXPECT_EQ(wt::ComboItems(dialog, IDC_MULTISAMPLE_TYPE_COMBO),
                   (Items{"D3DMULTISAMPLE_NONE"}));
         EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_TYPE_COMBO), "D3DMULTISAMPLE_NONE");
         // Fewer quality levels than the stored one: the first is chosen.
         EXPECT_EQ(wt::ComboItems(dialog, IDC_MULTISAMPLE_QUALITY_COMBO), (Items{"0"}));
         EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_QUALITY_COMBO), "0");
         Ok(dialog);
       }});
  // The format the user picked wins, and the type and quality that did not fit it give way.
  EXPECT_EQ(chosen.windowedDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(chosen.windowedMultisampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(chosen.windowedMultisampleQuality, 0u);
}

// Plays the same changes twice, ending once with Cancel and once with OK.
TEST_F(SettingsDialogTest, ChoicesAreStoredAndCancelThrowsThemAway) {
  Build();
  CDeviceSettings before = settings;
  // A step of its own, since another back buffer format means another combination and the boxes
  // that depend on it are refilled before `more` uses them.
  auto change = [](HWND dialog) {
    Choose(dialog, IDC_BACK_BUFFER_FORMAT_COMBO, "D3DFMT_A8R8G8B8");
  };
  auto more = [](HWND dialog) {
    Choose(dialog, IDC_VERTEX_PROCESSING_COMBO, "SOFTWARE_VP");
    Choose(dialog, IDC_PRESENT_INTERVAL_COMBO, "D3DPRESENT_INTERVAL_ONE");
    Choose(dialog, IDC_DEPTH_STENCIL_COMBO, "D3DFMT_D32");  // its cascade keeps the dialog busy
  };
  // The dialog works on its own copy, so the changes made before Cancel must not show in
  // `settings`. The second run can therefore start from the same values.
  EXPECT_EQ(Run({change, more, Cancel}), IDCANCEL);
  EXPECT_TRUE(SameSettings(settings, before));

  EXPECT_EQ(Run({change, more, Ok}), IDOK);
  EXPECT_EQ(chosen.windowedCombination->backBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(chosen.windowedVertexProcessing, SOFTWARE_VP);
  // The cast makes both sides unsigned for the comparison.
  EXPECT_EQ(chosen.windowedPresentInterval, (UINT)D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(chosen.windowedDepthStencilFormat, D3DFMT_D32);
  EXPECT_TRUE(SameSettings(settings, before));  // the caller's record is only a source
}

TEST_F(SettingsDialogTest, WithoutDepthBufferTheDepthBoxSaysNotUsed) {
  enumerator.wantsDepthBuffer = false;
  Build();
  // Differs from the D16 that Build() stores, so finding D24X8 at the end shows that the value was
  // carried through and not replaced.
  settings.windowedDepthStencilFormat = D3DFMT_D24X8;
  Run({[](HWND dialog) {
         EXPECT_EQ(wt::ComboItems(dialog, IDC_DEPTH_STENCIL_COMBO), (Items{"(not used)"}));
         // The text is a notice, not a choice, so the box is disabled and OK must leave the stored
         // format alone.
         EXPECT_FALSE(Enabled(dialog, IDC_DEPTH_STENCIL_COMBO));
         Ok(dialog);
       }});
  EXPECT_EQ(chosen.windowedDepthStencilFormat, D3DFMT_D24X8);
}

}  // namespace
