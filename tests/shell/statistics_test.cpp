/*
 * Checks two things the shell tells the user: the statistics line with frame rate and display
 * format, and the message boxes for errors. Both fixtures build a TestScene on a FakeDirect3D,
 * without a window or a device. The statistics tests move a scripted clock by hand and call
 * UpdateStatistics once per frame, so each rate is an exact count of frames divided by a chosen
 * time. The error tests call ReportError and read back the recorded boxes. Clock, recorded boxes
 * and the fatal flag live outside the fixtures, so each test relies on its fixture starting them
 * afresh.
 */
#include <gtest/gtest.h>

#include <string>

#include <winlin/testing.h>

#include "tests/shell/test_scene.h"

namespace {

class StatisticsTest : public ::testing::Test {
 protected:
  // The scene keeps a pointer to d3d, so d3d has to be declared first: it is then built before the
  // scene and destroyed after it.
  StatisticsTest() : scene(&d3d) {
    // Comes before PrepareSettings, whose enumeration supplies the depth format that the texts
    // show as D16.
    scene.enumerator.wantsDepthBuffer = true;
    // EXPECT instead of ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(scene.PrepareSettings(), S_OK);
    // No device exists to describe its back buffer, so the size and format printed in the line are
    // filled in by hand.
    scene.backBufferDesc.Width = 512;
    scene.backBufferDesc.Height = 512;
    scene.backBufferDesc.Format = D3DFMT_X8R8G8B8;
  }
  // One frame at absolute time t.
  std::string FrameAt(float t) {
    // The clock must be set before the update reads it. Each call counts as one more frame, even
    // when its result is ignored.
    ScriptedTimer::absoluteTime = t;
    scene.UpdateStatistics();
    return scene.frameStats;
  }
  fake::FakeDirect3D d3d;
  TestScene scene;
};

TEST_F(StatisticsTest, TheRateIsMeasuredOnceASecondOverTheFramesSinceTheLastUpdate) {
  // The first update measures from the clock's origin.
  EXPECT_EQ(FrameAt(0.5f), "");
  // Two frames in 1.25 seconds since the origin: 2 / 1.25 = 1.60.
  EXPECT_EQ(FrameAt(1.25f), "1.60 fps (512x512), X8R8G8B8 (D16)");
  // Nothing changes until more than a second has passed...
  for (int frame = 1; frame < 60; ++frame) FrameAt(1.25f + frame / 60.0f);
  // Exactly 1.0 second after the last update, which is not yet more than a second. This is the
  // 60th frame since then, after the 59 of the loop.
  EXPECT_EQ(FrameAt(2.25f), "1.60 fps (512x512), X8R8G8B8 (D16)");
  // ... and then the rate counts this frame too.
  EXPECT_EQ(FrameAt(2.26f), "60.40 fps (512x512), X8R8G8B8 (D16)");
  // 61 frames over 2.26 - 1.25 = 1.01 seconds give about 60.396, printed as 60.40.
  EXPECT_NEAR(scene.framesPerSecond, 61.0f / 1.01f, 0.01f);
}

TEST_F(StatisticsTest, FormatDepthAndMultisampleTexts) {
  // The adapter format stays X8R8G8B8 throughout, so a different back buffer format makes the line
  // name both. The last row uses 17, one past the highest sample count, and expects no multisample
  // text.
  struct Case {
    D3DFORMAT backBuffer;
    bool wantsDepth;
    D3DMULTISAMPLE_TYPE multisample;
    const char* text;
  } cases[] = {
      {D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_NONE, "0.50 fps (512x512), X8R8G8B8 (D16)"},
      {D3DFMT_A8R8G8B8, true, D3DMULTISAMPLE_NONE,
       "0.50 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D16)"},
      {D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_NONE, "0.50 fps (512x512), X8R8G8B8"},
      {D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_4_SAMPLES,
       "0.50 fps (512x512), X8R8G8B8 (D16) (4x Multisample)"},
      {D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_NONMASKABLE,
       "0.50 fps (512x512), X8R8G8B8 (Nonmaskable Multisample)"},
      {D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_16_SAMPLES,
       "0.50 fps (512x512), X8R8G8B8 (16x Multisample)"},
      {D3DFMT_X8R8G8B8, false, (D3DMULTISAMPLE_TYPE)17, "0.50 fps (512x512), X8R8G8B8"},
  };
  // Times must keep rising through both loops, since the rate is measured from the previous
  // update. Seven cases end at 14 seconds and the next loop goes on from 16.
  float t = 0.0f;
  for (const Case& c : cases) {
    scene.backBufferDesc.Format = c.backBuffer;
    scene.enumerator.wantsDepthBuffer = c.wantsDepth;
    scene.settings.windowedMultisampleType = c.multisample;
    t += 2.0f;  // one frame over two seconds
    EXPECT_EQ(FrameAt(t), c.text);
  }
  for (int samples = 2; samples <= 16; ++samples) {
    scene.settings.windowedMultisampleType = (D3DMULTISAMPLE_TYPE)samples;
    t += 2.0f;
    std::string line = FrameAt(t);
    std::string tail = " (" + std::to_string(samples) + "x Multisample)";
    // Only the end of the line is compared, so a failure here points at the sample count and not
    // at the rate or format.
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  }
}

TEST_F(StatisticsTest, ALongLineIsCutAt89Characters) {
  // Long names, large sizes and a back buffer format unlike the adapter's make the full text 109
  // characters.
  scene.backBufferDesc.Format = D3DFMT_A16B16G16R16F;
  scene.settings.windowedDisplayMode.Format = D3DFMT_A32B32G32R32F;
  scene.settings.windowedDepthStencilFormat = D3DFMT_D16_LOCKABLE;
  scene.settings.windowedMultisampleType = D3DMULTISAMPLE_NONMASKABLE;
  scene.backBufferDesc.Width = 12345;
  scene.backBufferDesc.Height = 12345;
  std::string line = FrameAt(1000.0f);
  std::string full =
      "0.00 fps (12345x12345), backbuf A16B16G16R16F, adapter A32B32G32R32F (D16_LOCKABLE) "
      "(Nonmaskable Multisample)";
  // One frame in 1000 seconds rounds to 0.00. The cut falls inside the multisample text, so the
  // line ends in "(Nonm".
  EXPECT_EQ(line, full.substr(0, 89));
}

class ReportErrorTest : public ::testing::Test {
 protected:
  ReportErrorTest() : scene(&d3d) {
    // The kinds test counts boxes without clearing them first, so none may be left from an earlier
    // test.
    winlin::testing::Reset();
    scene.windowTitle = "main";
  }
  fake::FakeDirect3D d3d;
  TestScene scene;
};

TEST_F(ReportErrorTest, TextsOfEveryCode) {
  const struct {
    HRESULT code;
    const char* text;
  } texts[] = {
      {SHELLERR_NO_DIRECT3D,
       "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
       "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
       "was compiled with header files that match\nthe installed DirectX DLLs."},
      {SHELLERR_NO_COMPATIBLE_DEVICES, "Could not find any compatible Direct3D\ndevices."},
      {SHELLERR_DESKTOP_MODE_UNUSABLE,
       "This sample cannot run in a desktop\nwindow with the current display settings.\n"
       "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
       "sample."},
      {SHELLERR_NO_HARDWARE_DEVICE, "No hardware-accelerated Direct3D devices\nwere found."},
      {SHELLERR_HARDWARE_LACKS_FEATURES,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
       "accelerator."},
      {SHELLERR_HARDWARE_CANNOT_WINDOW,
       "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the "
       "app is running to see a\nlist of available devices and modes."},
      {SHELLERR_HARDWARE_CANNOT_WINDOW_IN_MODE,
       "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
       "desktop display settings.\nPress F2 while the app is running to see a\nlist of "
       "available devices and modes."},
      {SHELLERR_HARDWARE_LACKS_FEATURES_IN_MODE,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
       "accelerator with the current desktop display\nsettings.\nPress F2 while the app is "
       "running to see a\nlist of available devices and modes."},
      {SHELLERR_OBJECTS_NOT_RELEASED,
       "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
       "cleaned up)."},
      {SHELLERR_MEDIA_NOT_FOUND, "Could not load required media."},
      {(HRESULT)0x80070002L, "Could not load required media."},
      {SHELLERR_RESET_FAILED, "Could not reset the Direct3D device."},
      {SHELLERR_NULL_REFERENCE_DEVICE,
       "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
       "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install "
       "the DirectX SDK to get the full\nreference device.\n"},
      {E_OUTOFMEMORY, "Not enough memory."},
      {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
      {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
      {(HRESULT)0x82000002L,
       "Generic application error. Enable\ndebug output for detailed information."},
  };
  for (const auto& entry : texts) {
    // Cleared for each code, so that exactly one box is expected and index 0 is the one just
    // reported.
    winlin::testing::ClearMessageBoxes();
    // A warning appends nothing to the text and does not silence later reports, so the whole table
    // can run on one scene.
    EXPECT_EQ(scene.ReportError(entry.code, REPORT_WARNING), entry.code);
    ASSERT_EQ(winlin::testing::MessageBoxes().size(), 1u);
    const auto& box = winlin::testing::MessageBoxes()[0];
    EXPECT_EQ(box.text, entry.text);
    EXPECT_EQ(box.caption, "main");
    EXPECT_EQ(box.owner, (HWND)NULL);
    EXPECT_EQ(box.type, (UINT)MB_ICONWARNING);
  }
}

TEST_F(ReportErrorTest, KindsAppendTheirTextAndIconAndTheFatalOneSilencesTheRest) {
  const char* kSwitch =
      "\n\nSwitching to the reference rasterizer,\na software device that implements the "
      "entire\nDirect3D feature set, but runs very slowly.";
  EXPECT_EQ(scene.ReportError(E_OUTOFMEMORY, REPORT_SWITCHED_TO_REF), E_OUTOFMEMORY);
  EXPECT_EQ(scene.ReportError(E_OUTOFMEMORY, (ReportKind)3), E_OUTOFMEMORY);  // unknown, within the type
  EXPECT_EQ(scene.ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL), SHELLERR_RESET_FAILED);
  // After the fatal report: no box of any kind, the code comes back.
  EXPECT_EQ(scene.ReportError(E_FAIL, REPORT_FATAL), E_FAIL);
  EXPECT_EQ(scene.ReportError(E_FAIL, REPORT_WARNING), E_FAIL);
  EXPECT_EQ(scene.ReportError(E_FAIL, REPORT_SWITCHED_TO_REF), E_FAIL);

  const auto& boxes = winlin::testing::MessageBoxes();
  // Six calls, but only the first three show a box. The fatal one still shows its own before it
  // silences the rest.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, std::string("Not enough memory.") + kSwitch);
  EXPECT_EQ(boxes[0].type, (UINT)MB_ICONWARNING);
  EXPECT_EQ(boxes[1].text, "Not enough memory.");
  EXPECT_EQ(boxes[1].type, (UINT)MB_ICONWARNING);
  EXPECT_EQ(boxes[2].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
  EXPECT_EQ(boxes[2].type, (UINT)MB_ICONERROR);
  EXPECT_TRUE(fatalReported);
}

}  // namespace
