/*
 * Drives the shell's window with messages, drags, commands and keys, and checks what comes out:
 * device resets, present parameters, pause count, window style and message boxes. The fixture
 * builds a TestScene on a FakeDirect3D, so scene, device and timer calls land in one log, which is
 * cleared after Create so that a test sees only its own effects. Tests that need the program's own
 * loop or a failing mode switch make their own pair of double and scene instead. Hooks for dialogs
 * and message boxes, and scripted results, have to be in place before the message that triggers
 * them is sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <winlin/testing.h>

#include "tests/shell/test_scene.h"

namespace {

namespace wt = winlin::testing;

// Compared with the whole style value, so a caption or sizing border left over from the windowed
// style fails the test. WS_VISIBLE belongs in it because the style is read from a window that is
// showing.
const DWORD kFullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

class WindowMessagesTest : public ::testing::Test {
 protected:
  // The test support is reset before the window exists, and the log is cleared last, once Create
  // has made its own device calls.
  WindowMessagesTest() : scene(&d3d) {
    wt::Reset();
    // Back-buffer checks further down rely on this size: 512 is what a restored or windowed device
    // has to come back to.
    scene.createWidth = 512;
    scene.createHeight = 512;
    // This is why the drag test expects EnableAutoDepthStencil to be TRUE.
    scene.enumerator.wantsDepthBuffer = true;
    // A constructor cannot use ASSERT_EQ, which returns from the function it stands in, so a
    // failure here is recorded without stopping.
    EXPECT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
    window = scene.window;
    // A menu of our own, so that the mode switches have one to take off and put back.
    if (GetMenu(window) == NULL) {
      HMENU menu = CreateMenu();
      AppendMenuA(menu, MF_STRING, 40002, "Config &display...\tF2");
      SetMenu(window, menu);
    }
    d3d.log->Clear();
  }
  // The device double logs a reset before it takes the scripted result, so failed resets are
  // counted as well.
  size_t Resets() const { return d3d.log->Count("device.Reset"); }
  RECT WindowRect() const {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
  }
  // SendMessageA returns only after the window procedure has handled the message, so the effects
  // can be checked on the very next line.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(window, message, wParam, lParam);
  }

  // Must stay declared before `scene`, whose constructor gets its address. Members are destroyed
  // in reverse order, so the double also outlives the shell that uses it.
  fake::FakeDirect3D d3d;
  TestScene scene;
  HWND window = NULL;
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowMessagesTest, DraggingTheBorderPausesAndResetsOnceAtTheEnd) {
  std::vector<bool> activeDuringDrag;
  // Runs inside each scene operation. The reset brings one InvalidateDeviceResources and one
  // RestoreDeviceResources, hence two entries; a frame drawn during the drag would add more and
  // fail the comparison.
  scene.during = [&](const std::string&) { activeDuringDrag.push_back(scene.active); };
  wt::ResizeDrag(window, 640, 480, 4);
  EXPECT_EQ(Resets(), 1u);
  // The double takes over new parameters only when a reset succeeds, so this also shows that the
  // reset went through.
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferWidth, 640u);
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferHeight, 480u);
  EXPECT_EQ(scene.backBufferDesc.Width, 640u);
  // Pauses are counted, not just switched on and off, so zero means that each pause taken during
  // the drag was given back.
  EXPECT_EQ(pauseCount, 0);
  EXPECT_TRUE(scene.active);
  // The scene's resources went down and up while paused.
  EXPECT_EQ(activeDuringDrag, (std::vector<bool>{false, false}));
  // Only the back-buffer size changed in the present parameters.
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d.LastDevice()->params.EnableAutoDepthStencil, TRUE);
}

TEST_F(WindowMessagesTest, MovingWithoutResizingDoesNotResetButIsRecorded) {
  wt::MoveDrag(window, 150, 120);
  EXPECT_EQ(Resets(), 0u);
  EXPECT_EQ(scene.windowBounds.left, 150);
  EXPECT_EQ(scene.windowBounds.top, 120);
  EXPECT_EQ(pauseCount, 0);
}

// Resets add up to two: one for the maximized size and one for the way back to 512. Minimizing
// adds none, and the restore after it finds the back buffer already at the right size.
TEST_F(WindowMessagesTest, MaximizeRestoreAndMinimize) {
  wt::Maximize(window);
  EXPECT_TRUE(scene.maximized);
  EXPECT_EQ(Resets(), 1u);
  wt::Restore(window);
  EXPECT_FALSE(scene.maximized);
  EXPECT_EQ(Resets(), 2u);
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferWidth, 512u);
  EXPECT_EQ(pauseCount, 0);

  wt::Minimize(window);
  EXPECT_TRUE(scene.minimized);
  // The pause taken on minimizing is held until the window is restored, which brings the count
  // back to 0.
  EXPECT_EQ(pauseCount, 1);
  EXPECT_FALSE(scene.active);
  wt::Restore(window);
  EXPECT_FALSE(scene.minimized);
  EXPECT_EQ(pauseCount, 0);
  EXPECT_EQ(Resets(), 2u);  // the old size: no reset
}

TEST_F(WindowMessagesTest, MenusPauseAndAnotherWindowTakingTheFocusDoesNot) {
  wt::OpenMenu(window);
  EXPECT_FALSE(scene.active);
  wt::CloseMenu(window);
  EXPECT_TRUE(scene.active);
  // Follows a closed menu, so a pause seen here could only come from losing the activation.
  wt::Deactivate(window);
  EXPECT_TRUE(scene.active);
  EXPECT_EQ(pauseCount, 0);
}

TEST_F(WindowMessagesTest, TheWindowCannotBeDraggedSmallerThan100By100) {
  // Zeroed first, so that the two values of 100 must come from the handling of the message.
  MINMAXINFO info = {};
  Send(WM_GETMINMAXINFO, 0, (LPARAM)&info);
  EXPECT_EQ(info.ptMinTrackSize.x, 100);
  EXPECT_EQ(info.ptMinTrackSize.y, 100);
}

TEST_F(WindowMessagesTest, AltEnterTwiceComesBackToTheSamePlacementStyleAndMenu) {
  // Moving first means that the way back has to use the recorded placement, not the one from
  // creation.
  wt::MoveDrag(window, 40, 30);
  RECT before = WindowRect();
  LONG styleBefore = GetWindowLongA(window, GWL_STYLE);
  HMENU menu = GetMenu(window);
  ASSERT_NE(menu, (HMENU)NULL);

  // Sends the command directly; that Alt+Enter leads to the same switch is tested through the loop
  // further down.
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  EXPECT_FALSE(scene.windowed);
  EXPECT_FALSE(scene.settings.windowed);
  EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE), kFullscreenStyle);
  EXPECT_EQ(GetMenu(window), (HMENU)NULL);
  EXPECT_EQ(scene.savedMenu, menu);
  EXPECT_EQ(d3d.LastDevice()->params.Windowed, FALSE);
  // The back buffer takes the size of the fullscreen mode, not the 512 of the client area.
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferWidth, 1024u);
  EXPECT_EQ(d3d.LastDevice()->params.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(d3d.devices.size(), 1u);  // same adapter and device type: a reset
  EXPECT_EQ(pauseCount, 0);

  // Fullscreen: no menu from Alt, no monitor power-down, the whole window is client.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU), 1);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER), 1);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MOVE), 1);
  EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTCLIENT);

  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(SameRect(WindowRect(), before));
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), styleBefore);
  EXPECT_EQ(GetMenu(window), menu);
  EXPECT_EQ(scene.savedMenu, (HMENU)NULL);
  EXPECT_EQ(d3d.LastDevice()->params.Windowed, TRUE);
  EXPECT_EQ(d3d.LastDevice()->params.BackBufferWidth, 512u);
  // One reset out and one back, both on the single device.
  EXPECT_EQ(Resets(), 2u);
  EXPECT_EQ(pauseCount, 0);
  EXPECT_TRUE(wt::MessageBoxes().empty());
}

TEST_F(WindowMessagesTest, AltEnterWithoutAFullscreenChoiceStaysWindowed) {
  // Empties the fullscreen half of the settings, as if no mode had been found. The switch has to
  // give up before it touches the device: both windowed flags stay true and no reset is logged.
  scene.settings.fullscreenAdapter = nullptr;
  scene.settings.fullscreenDevice = nullptr;
  scene.settings.fullscreenCombination = nullptr;
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(scene.settings.windowed);
  EXPECT_EQ(Resets(), 0u);
  EXPECT_EQ(pauseCount, 0);
  EXPECT_TRUE(wt::MessageBoxes().empty());
}

// A switch to fullscreen whose reset fails with `failure`: the text of the
// one box, after the window style came back.
void ExpectFailedSwitch(HRESULT failure, const char* text) {
  fake::FakeDirect3D d3d;
  TestScene scene(&d3d);
  wt::Reset();
  // A failed ASSERT leaves only this helper, not the calling test, and works only because the
  // helper returns void.
  ASSERT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
  HWND window = scene.window;
  LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
  LONG styleWhenReported = 0;
  // Samples the style while the box is up, because the window no longer exists when the checks
  // below run.
  wt::SetMessageBoxHook([&](const wt::MessageBoxRecord&) {
    styleWhenReported = GetWindowLongA(window, GWL_STYLE);
    return 0;
  });
  // Set after Create, since the device does not exist before. The one entry is used up by the
  // switch's reset; a later reset would succeed.
  d3d.LastDevice()->resetResults = {failure};
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(40003, 0), 0);
  ASSERT_EQ(wt::MessageBoxes().size(), 1u);
  EXPECT_EQ(wt::MessageBoxes()[0].text, std::string(text) + "\n\nThis sample will now exit.");
  EXPECT_EQ(wt::MessageBoxes()[0].type, (UINT)MB_ICONERROR);
  EXPECT_EQ(styleWhenReported, windowedStyle);
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(scene.settings.windowed);
  EXPECT_TRUE(d3d.log->Contains("scene.ShutdownScene"));
  EXPECT_FALSE(IsWindow(window));
}

TEST(FailedModeSwitch, ResetFailureIsReportedAsAFailedReset) {
  // This code has no text of its own, so the general reset message appears.
  ExpectFailedSwitch(D3DERR_INVALIDCALL, "Could not reset the Direct3D device.");
}

TEST(FailedModeSwitch, OutOfVideoMemoryKeepsItsOwnText) {
  // The more precise cause wins over the general reset message.
  ExpectFailedSwitch(D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory.");
}

TEST_F(WindowMessagesTest, ASizeChangeWhoseResetFailsIsFatal) {
  // A lost device is not waited out at this point: when the reset after a size change reports it,
  // the program ends.
  d3d.LastDevice()->resetResults = {D3DERR_DEVICELOST};
  wt::ResizeDrag(window, 300, 300);
  ASSERT_EQ(wt::MessageBoxes().size(), 1u);
  EXPECT_EQ(wt::MessageBoxes()[0].text,
            "Could not reset the Direct3D device.\n\nThis sample will now exit.");
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowMessagesTest, TheCursorStandsInForTheMouseInFullscreen) {
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
  // Filter matches the start of the entry, which is needed because the logged call carries its
  // arguments; Count would want "device.SetCursorPosition(10,20,...)" in full.
  EXPECT_EQ(d3d.log->Filter({"device.SetCursorPosition"}).size(), 1u);

  // Has to be set before the switch, as the cursor is handed to the device during the reset.
  scene.showCursorFullscreen = true;
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  ASSERT_FALSE(scene.windowed);
  // The reset made the class cursor the device's cursor and showed it.
  EXPECT_TRUE(d3d.log->Contains("device.ShowCursor(1)"));
  // The double sets this only in a successful SetCursorProperties, from the width of the bitmap it
  // was given.
  EXPECT_GT(d3d.LastDevice()->cursorWidth, 0u);
  d3d.log->Clear();
  // TRUE ends the processing of WM_SETCURSOR, so the default handling does not put the window's
  // own cursor back.
  EXPECT_EQ(Send(WM_SETCURSOR, (WPARAM)window, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(d3d.log->calls, (std::vector<std::string>{"device.ShowCursor(1)"}));
}

TEST_F(WindowMessagesTest, APausedWindowedSceneIsRepaintedAndPowerQueriesAreAnswered) {
  scene.Pause(true);
  d3d.log->Clear();
  InvalidateRect(window, NULL, FALSE);
  // Sends WM_PAINT at once instead of leaving it to a message loop, which is not running here. The
  // repaint is the only source of a frame while the scene is paused.
  UpdateWindow(window);
  EXPECT_EQ(d3d.log->Count("scene.RenderFrame"), 1u);
  EXPECT_EQ(d3d.log->Count("device.Present"), 1u);
  scene.Pause(false);

  // TRUE grants the request to suspend.
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), TRUE);
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND), TRUE);
}

}  // namespace

namespace {

TEST_F(WindowMessagesTest, AcceptingTheDialogUnchangedStillRebuildsTheDevice) {
  int dialogs = 0;
  wt::SetDialogHook([&](HWND dialog) {
    ++dialogs;
    wt::ClickButton(dialog, IDOK);
  });
  // The dialog's hook clicks OK without a change, yet the old device is torn down completely
  // before the new one is asked for. In the expected call, 0 is the adapter, 1 is D3DDEVTYPE_HAL,
  // and 0x50 is D3DCREATE_HARDWARE_VERTEXPROCESSING (0x40) plus D3DCREATE_PUREDEVICE (0x10).
  Send(WM_COMMAND, MAKEWPARAM(40002, 0));
  EXPECT_EQ(dialogs, 1);
  // (The paused window is repainted meanwhile; the device's life is what counts here.)
  EXPECT_EQ(d3d.log->Filter({"scene.Invalidate", "scene.Destroy", "scene.Create", "scene.Restore",
                             "scene.FitWindowToMode", "device.Release", "d3d.CreateDevice"}),
            (std::vector<std::string>{"scene.InvalidateDeviceResources",
                                      "scene.DestroyDeviceResources", "device.Release",
                                      "scene.FitWindowToMode", "d3d.CreateDevice(0,1,0x50)",
                                      "scene.CreateDeviceResources",
                                      "scene.RestoreDeviceResources"}));
  // The double keeps released devices in its list, so the old one is still at index 0 and can be
  // asked whether its last reference went.
  EXPECT_EQ(d3d.devices.size(), 2u);
  EXPECT_TRUE(d3d.devices[0]->released);
  EXPECT_TRUE(scene.windowed);
  EXPECT_EQ(pauseCount, 0);
}

TEST_F(WindowMessagesTest, F2InFullscreenGoesToAWindowFirstAndCancelLeavesItThere) {
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  ASSERT_FALSE(scene.windowed);
  bool windowedWhenShown = false;
  wt::SetDialogHook([&](HWND dialog) {
    // Checks the shell's flag and the actual window style together. The variable starts as false,
    // so the test also fails if the dialog never opens.
    windowedWhenShown = scene.windowed &&
                        (GetWindowLongA(window, GWL_STYLE) & WS_POPUP) == 0;
    wt::ClickButton(dialog, IDCANCEL);
  });
  // Taken after the switch to fullscreen; from here on, leaving fullscreen may reset the device
  // but not create another.
  size_t devices = d3d.devices.size();
  Send(WM_COMMAND, MAKEWPARAM(40002, 0));
  EXPECT_TRUE(windowedWhenShown);
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(scene.settings.windowed);
  EXPECT_EQ(d3d.devices.size(), devices);  // no new device
  EXPECT_EQ(wt::DialogsStarted(), 1);
  EXPECT_EQ(pauseCount, 0);
}

TEST_F(WindowMessagesTest, ChoosingFullscreenInTheDialogBuildsAFullscreenDevice) {
  int step = 0;
  wt::SetDialogHook([&](HWND dialog) {
    // The hook is called again while the dialog stays open: the first call makes the choice, the
    // second accepts it.
    if (step++ == 0)
      wt::ClickButton(dialog, 1018);
    else
      wt::ClickButton(dialog, IDOK);
  });
  Send(WM_COMMAND, MAKEWPARAM(40002, 0));
  EXPECT_FALSE(scene.windowed);
  EXPECT_FALSE(scene.settings.windowed);
  EXPECT_EQ(d3d.LastDevice()->params.Windowed, FALSE);
  EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE), kFullscreenStyle);
  // And Alt+Enter brings the window back from the kept windowed half.
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  EXPECT_TRUE(scene.windowed);
  EXPECT_EQ(d3d.LastDevice()->params.Windowed, TRUE);
}

// The keys of the accelerator table, through the program's own loop.
void ExpectKeysClose(std::function<void()> keys) {
  fake::FakeDirect3D d3d;
  TestScene scene(&d3d);
  wt::Reset();
  ASSERT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
  HWND window = scene.window;
  // An action that does nothing, queued ahead of the keys so that they are not the first thing the
  // loop meets.
  wt::QueueAction([] {});
  wt::QueueAction(keys);
  // Run comes back only when the loop ends, so reaching the next line already shows that the keys
  // closed the window.
  EXPECT_EQ(scene.Run(), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(d3d.log->Contains("scene.ShutdownScene"));
  EXPECT_TRUE(wt::MessageBoxes().empty());
}

TEST(AcceleratorKeys, EscapeCloses) {
  ExpectKeysClose([] { wt::KeyPress(VK_ESCAPE); });
}

TEST(AcceleratorKeys, AltXCloses) {
  ExpectKeysClose([] { wt::KeyChord({VK_MENU}, 'X'); });
}

TEST(AcceleratorKeys, AltEnterAndF2WorkFromTheLoop) {
  fake::FakeDirect3D d3d;
  TestScene scene(&d3d);
  wt::Reset();
  ASSERT_EQ(scene.Create(GetModuleHandleA(NULL)), S_OK);
  HWND window = scene.window;
  bool wasFullscreen = false;
  wt::QueueAction([] { wt::KeyChord({VK_MENU}, VK_RETURN); });
  // An action of its own, queued behind the keys, so that the loop can translate them and carry
  // out the switch before the mode is read.
  wt::QueueAction([&] { wasFullscreen = !scene.windowed; });
  wt::QueueAction([] { wt::KeyPress(VK_F2); });  // no dialog hook: cancelled at once
  wt::QueueAction([window] { wt::CloseButton(window); });
  EXPECT_EQ(scene.Run(), 0);
  EXPECT_TRUE(wasFullscreen);
  EXPECT_EQ(wt::DialogsStarted(), 1);
  // F2 leaves fullscreen before it shows the dialog, and cancelling does not undo that.
  EXPECT_TRUE(scene.windowed);
}

}  // namespace

namespace {

TEST_F(WindowMessagesTest, TheCursorIsConfinedToTheWindowOnlyInFullscreen) {
  scene.clipCursorFullscreen = true;
  RECT clip;
  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  ASSERT_FALSE(scene.windowed);
  ASSERT_TRUE(wt::GetCursorClip(&clip));
  // The clip is the full window rectangle, which in fullscreen is all client area.
  EXPECT_TRUE(SameRect(clip, WindowRect()));

  // Minimising lets it go.
  wt::Minimize(window);
  EXPECT_FALSE(wt::GetCursorClip(&clip));
  // Restored before switching back, so that the clip checked at the end is the one left by the
  // mode switch, not by minimizing.
  wt::Restore(window);

  Send(WM_COMMAND, MAKEWPARAM(40003, 0));
  ASSERT_TRUE(scene.windowed);
  EXPECT_FALSE(wt::GetCursorClip(&clip));
}

}  // namespace

namespace {

TEST_F(WindowMessagesTest, WithoutAnimationADeviceChangeStepsOneFrame) {
  scene.animate = false;
  wt::SetDialogHook([](HWND dialog) { wt::ClickButton(dialog, IDOK); });
  Send(WM_COMMAND, MAKEWPARAM(40002, 0));
  // With the animation off no frame would follow on its own, so the shell asks for a single one to
  // fill the new device's picture.
  EXPECT_TRUE(scene.stepOnce);
  std::vector<std::string> timer = d3d.log->Filter({"timer."});
  // The exact pair matters: the timer is started and then stopped again, so the scene's time
  // stands still afterwards.
  EXPECT_EQ(timer, (std::vector<std::string>{"timer.Start", "timer.Stop"}));
}

TEST_F(WindowMessagesTest, ADeviceChangeThatFailsIsFatalAndLeavesFullscreen) {
  int step = 0;
  wt::SetDialogHook([&](HWND dialog) {
    if (step++ == 0)
      wt::ClickButton(dialog, 1018);
    else
      wt::ClickButton(dialog, IDOK);
  });
  // The new device cannot be made, nor the reference one after it.
  d3d.createResults = {D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE};
  // Read while still windowed; the failed change to fullscreen has to put this style back before
  // it reports.
  LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
  LONG styleWhenReported = 0;
  wt::SetMessageBoxHook([&](const wt::MessageBoxRecord&) {
    styleWhenReported = GetWindowLongA(window, GWL_STYLE);
    return 0;
  });
  Send(WM_COMMAND, MAKEWPARAM(40002, 0));
  std::vector<std::string> texts;
  // An earlier box may come before the fatal one, so only the last text is compared. The style
  // hook overwrites its value at each box and therefore also ends up with the last.
  for (const auto& box : wt::MessageBoxes()) texts.push_back(box.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Could not reset the Direct3D device.\n\nThis sample will now exit.");
  EXPECT_EQ(styleWhenReported, windowedStyle);
  EXPECT_TRUE(scene.windowed);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
