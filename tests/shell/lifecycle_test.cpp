/*
 * Takes a scripted scene through construction, creation, running, pausing, device loss and
 * shutdown, with a fake Direct3D and a scripted timer in place of the real ones. The scene, the
 * timer and the fakes write to one shared log, so a test proves an order of calls by comparing the
 * log with an expected list. A typical test calls Create, clears the log, acts, and then reads the
 * log. Tests that enter Run must first script a way out, such as a queued close or a failing
 * frame, because Run does not return until the loop ends. The slot test needs no scene: it looks
 * at the layout of the CAppShell class itself.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <functional>
#include <type_traits>
#include <vector>

#include <winlin/testing.h>

#include "tests/shell/test_scene.h"

namespace {

using Calls = std::vector<std::string>;

// Queues the actions in list order, so a test can write its whole script as one braced list.
void QueueAll(std::vector<std::function<void()>> actions) {
  for (auto& action : actions) winlin::testing::QueueAction(action);
}

class LifecycleTest : public ::testing::Test {
 protected:
  LifecycleTest() : scene(&d3d) {
    // Queued actions and recorded message boxes live outside the fixture, so they are reset here
    // before the test body looks at them.
    winlin::testing::Reset();
    scene.createWidth = 512;
    scene.createHeight = 512;
    scene.enumerator.wantsDepthBuffer = true;
  }
  // The scene's operations, the timer and the device's life, in order.
  Calls Story() const {
    // The enumeration's calls, such as d3d.GetAdapterDisplayMode, are left out to keep the
    // expected lists short. A test that cares about one of them asks the log directly.
    return d3d.log->Filter({"scene.", "timer.", "d3d.Direct3DCreate9", "d3d.CreateDevice",
                            "d3d.Release", "device."});
  }
  HRESULT Create() { return scene.Create(GetModuleHandleA(NULL)); }

  // Declared before the scene because the scene's constructor takes its address and its log.
  // Members are destroyed in reverse, so the fake also outlives the shell that still points to it.
  fake::FakeDirect3D d3d;
  TestScene scene;
};

TEST_F(LifecycleTest, BornPausedAndCreatedInOrder) {
  EXPECT_FALSE(scene.active);
  EXPECT_EQ(pauseCount, 1);
  EXPECT_EQ(appInstance, (CAppShell*)&scene);
  // The constructor itself pauses the application: the count goes from 0 to 1 and the clock stops.
  // The unpause at the end of Create brings it back to 0, which is the closing timer.Start in the
  // list below.
  EXPECT_EQ(Story(), (Calls{"timer.Stop"}));
  EXPECT_STREQ(scene.windowTitle, "D3D9 Application");
  EXPECT_TRUE(scene.windowed);
  EXPECT_TRUE(scene.animate);
  EXPECT_FALSE(scene.showCursorFullscreen);
  EXPECT_FALSE(scene.clipCursorFullscreen);

  ASSERT_EQ(Create(), S_OK);
  EXPECT_TRUE(scene.active);
  EXPECT_EQ(pauseCount, 0);
  EXPECT_EQ(ShellDoubles::sdkVersionAsked, (UINT)D3D_SDK_VERSION);
  EXPECT_GT(scene.deviceChecks, 0);
  EXPECT_EQ(Story(), (Calls{
                         "timer.Stop",
                         "d3d.Direct3DCreate9",
                         "timer.Start",
                         "scene.InitScene",
                         "scene.FitWindowToMode",
                         "d3d.CreateDevice(0,1,0x50)",
                         "device.GetDeviceCaps",
                         "device.GetBackBuffer(0,0,0)",
                         "scene.CreateDeviceResources",
                         "scene.RestoreDeviceResources",
                         "timer.Start",
                     }))
      << d3d.log->Joined();
  // The back buffer was given back: only the shell's own reference is left.
  EXPECT_EQ(d3d.LastDevice()->refs, 1u);
  EXPECT_EQ(d3d.LastDevice()->LiveSurfaces(), 0);

  // The window: class "D3D Window", the title, a 512 x 512 client area.
  ASSERT_NE(scene.window, (HWND)NULL);
  // An empty class name buffer still holds a valid string if GetClassNameA fails, so the
  // comparison below then fails cleanly; the focus window is expected to be the shell's own
  // window.
  EXPECT_EQ(scene.focusWindow, scene.window);
  char className[64] = {};
  GetClassNameA(scene.window, className, sizeof(className));
  EXPECT_STREQ(className, "D3D Window");
  RECT client;
  GetClientRect(scene.window, &client);
  EXPECT_EQ(client.right - client.left, 512);
  EXPECT_EQ(client.bottom - client.top, 512);
  // The mask drops the other style bits, so this asks just that the overlapped window styles and
  // the visible bit are all set.
  EXPECT_EQ(scene.windowStyle & (WS_OVERLAPPEDWINDOW | WS_VISIBLE),
            (DWORD)(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  // Messages sent while the window was being created came with `window` still null.
  EXPECT_FALSE(scene.messagesBeforeWindow.empty());
}

// The number of frames drawn before the close is not fixed, so the test checks the shape of the
// log: whole frames of seven entries, then five entries of shutdown. Three frames, for example,
// would give 3 * 7 + 5 = 26 entries.
TEST_F(LifecycleTest, RunDrawsFramesAndEveryWayOutEndsWithExitCodeZero) {
  ASSERT_EQ(Create(), S_OK);
  d3d.log->Clear();
  // The empty actions hold the close back and give the loop turns in which to draw.
  for (int i = 0; i < 3; ++i) winlin::testing::QueueAction([] {});
  // Kept in a local because the shell clears scene.window during shutdown, and the handle is still
  // needed for the IsWindow check.
  HWND window = scene.window;
  winlin::testing::QueueAction([window] { winlin::testing::CloseButton(window); });
  EXPECT_EQ(scene.Run(), 0);

  Calls story = Story();
  Calls frame = {"timer.ReadAppTime",      "timer.ReadElapsed",     "scene.UpdateFrame",
                 "scene.RenderFrame",      "scene.UpdateStatistics", "timer.ReadAbsolute",
                 "device.Present"};
  Calls shutdown = {"scene.InvalidateDeviceResources", "scene.DestroyDeviceResources",
                    "device.Release", "d3d.Release", "scene.ShutdownScene"};
  // At least one frame and the shutdown must be there: 12 entries. This also keeps the unsigned
  // subtraction in the next check from wrapping around.
  ASSERT_GE(story.size(), frame.size() + shutdown.size());
  ASSERT_EQ((story.size() - shutdown.size()) % frame.size(), 0u) << d3d.log->Joined();
  // Entry i must match entry i % 7 of a frame. A call that is missing, added or swapped in one
  // frame makes the comparison fail from there on.
  for (size_t i = 0; i + shutdown.size() < story.size(); ++i)
    EXPECT_EQ(story[i], frame[i % frame.size()]) << i;
  EXPECT_EQ(Calls(story.end() - shutdown.size(), story.end()), shutdown);

  EXPECT_TRUE(d3d.LastDevice()->released);
  EXPECT_EQ(d3d.refs, 0u);
  EXPECT_EQ(scene.device, nullptr);
  EXPECT_EQ(scene.direct3d, nullptr);
  EXPECT_EQ(scene.window, (HWND)NULL);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(winlin::testing::MessageBoxes().empty());
}

// Runs the loop until it ends; true when the window was gone afterwards.
bool RunsToTheEnd(TestScene& scene, fake::FakeDirect3D& d3d) {
  // Taken before Run for the same reason: afterwards scene.window is null, IsWindow would be false
  // for it in any case, and the check would prove nothing.
  HWND window = scene.window;
  if (scene.Run() != 0) return false;
  return !IsWindow(window) && d3d.log->Contains("scene.ShutdownScene") &&
         winlin::testing::MessageBoxes().empty();
}

TEST_F(LifecycleTest, TheExitCommandClosesWithoutABox) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = scene.window;
  // Posted rather than sent, so the command arrives through the message loop as a menu choice
  // would, and not from inside the queued action.
  winlin::testing::QueueAction(
      [window] { PostMessageA(window, WM_COMMAND, MAKEWPARAM(40006, 0), 0); });
  EXPECT_TRUE(RunsToTheEnd(scene, d3d));
}

TEST_F(LifecycleTest, AFailedFrameClosesWithoutABox) {
  ASSERT_EQ(Create(), S_OK);
  // Nothing is queued here, so the one scripted failure has to end the loop by itself. Later calls
  // would succeed again, and the count of 1 shows that there were none.
  scene.renderResults = {E_FAIL};
  EXPECT_TRUE(RunsToTheEnd(scene, d3d));
  EXPECT_EQ(d3d.log->Count("scene.RenderFrame"), 1u);
}

TEST_F(LifecycleTest, PausesNestAndOnlyTheOutermostMovesTheClock) {
  ASSERT_EQ(Create(), S_OK);
  d3d.log->Clear();
  // The count goes 0, 1, 2, 1 and then 0. The clock stops on the step from 0 to 1 and starts on
  // the step from 1 to 0; the inner pair leaves no trace in the log.
  scene.Pause(true);
  scene.Pause(true);
  scene.Pause(false);
  EXPECT_FALSE(scene.active);
  EXPECT_EQ(pauseCount, 1);
  EXPECT_EQ(Story(), (Calls{"timer.Stop"}));
  scene.Pause(false);
  EXPECT_TRUE(scene.active);
  EXPECT_EQ(Story(), (Calls{"timer.Stop", "timer.Start"}));

  // An unpause without its pause leaves the application inactive until a
  // later pause brings the count back.
  scene.Pause(false);
  // The application is active when the count is exactly 0, not when it is 0 or less, so -1 counts
  // as paused.
  EXPECT_FALSE(scene.active);
  EXPECT_EQ(pauseCount, -1);
  scene.Pause(true);
  EXPECT_TRUE(scene.active);

  // With animation off the clock is left alone.
  scene.animate = false;
  // The count still moves with animation off; it is the clock calls that are skipped.
  d3d.log->Clear();
  scene.Pause(true);
  scene.Pause(false);
  EXPECT_TRUE(Story().empty());
}

TEST_F(LifecycleTest, AFrameWhoseClockDidNotMoveDrawsNothing) {
  ASSERT_EQ(Create(), S_OK);
  d3d.log->Clear();
  // A single zero reading. While animating, a frame with no elapsed time returns S_OK after the
  // two clock reads, before anything is updated, drawn or presented.
  ScriptedTimer::elapsedReads = {0.0f};
  ScriptedTimer::appTime = 3.0f;
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(Story(), (Calls{"timer.ReadAppTime", "timer.ReadElapsed"}));
  // The application time was read as 3.0 but not stored, because the frame was dropped first. The
  // next frame, with 0.25 elapsed, stores it.
  EXPECT_EQ(scene.time, 0.0f);

  ScriptedTimer::elapsedReads = {0.25f};
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(scene.time, 3.0f);
  EXPECT_EQ(scene.elapsedTime, 0.25f);
  EXPECT_EQ(d3d.log->Count("device.Present"), 1u);
}

TEST_F(LifecycleTest, WithoutAnimationFramesDrawButUpdateOnlyAfterAReset) {
  ASSERT_EQ(Create(), S_OK);
  scene.animate = false;
  d3d.log->Clear();
  // The zero reading comes first to show that it does not drop a frame when animation is off: both
  // frames are drawn and presented, without an update.
  ScriptedTimer::elapsedReads = {0.0f, 0.1f};
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(d3d.log->Count("scene.RenderFrame"), 2u);
  EXPECT_EQ(d3d.log->Count("device.Present"), 2u);
  EXPECT_EQ(d3d.log->Count("scene.UpdateFrame"), 0u);

  d3d.log->Clear();
  ASSERT_EQ(scene.ResetDevice(), S_OK);
  // A reset asks for one update although animation is off, so that the scene can adapt to the new
  // device state. The first frame afterwards uses the request up and the second draws without
  // updating.
  EXPECT_TRUE(scene.stepOnce);
  Calls reset = Story();
  ASSERT_GE(reset.size(), 2u);
  // With animation off, the reset ends by starting the clock and stopping it again, so it is left
  // stopped. The reset of the animated scene in the device loss test below touches the timer not
  // at all.
  EXPECT_EQ(Calls(reset.end() - 2, reset.end()), (Calls{"timer.Start", "timer.Stop"}));
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(d3d.log->Count("scene.UpdateFrame"), 1u);
  EXPECT_FALSE(scene.stepOnce);
}

TEST_F(LifecycleTest, ALostDeviceIsTestedUntilItCanBeResetAndThenDrawsAgain) {
  ASSERT_EQ(Create(), S_OK);
  fake::FakeDevice* device = d3d.LastDevice();
  // The script of the loss: one Present reports it, then the three following frames find the
  // device still lost, ready to be reset, and good again.
  device->presentResults = {D3DERR_DEVICELOST};
  device->cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, S_OK};
  // The desktop changes its format while the device is lost. The reset has to read the display
  // mode again, or the windowed back buffer would keep the old format.
  d3d.adapters[0].desktop = fake::Mode(1024, 768, 60, D3DFMT_R5G6B5);

  // A loss reported by Present is not an error to the caller. It just sets deviceLost, and the
  // next frame starts by testing the device.
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_TRUE(scene.deviceLost);
  d3d.log->Clear();
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);  // still lost
  EXPECT_EQ(Story(), (Calls{"device.TestCooperativeLevel"}));
  d3d.log->Clear();
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);  // can be reset: reset, no frame
  // Still marked as lost after a successful reset, because this turn does not draw. The flag is
  // cleared when the next test of the device returns S_OK.
  EXPECT_TRUE(scene.deviceLost);
  EXPECT_TRUE(d3d.log->Contains("d3d.GetAdapterDisplayMode(0)"));
  EXPECT_EQ(Story(), (Calls{"device.TestCooperativeLevel", "scene.InvalidateDeviceResources",
                            "device.Reset", "device.GetBackBuffer(0,0,0)",
                            "scene.RestoreDeviceResources"}));
  EXPECT_EQ(device->resets.back().BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(scene.settings.windowedDisplayMode.Format, D3DFMT_R5G6B5);
  d3d.log->Clear();
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);  // good again: draws
  EXPECT_FALSE(scene.deviceLost);
  EXPECT_EQ(d3d.log->Count("scene.RenderFrame"), 1u);
  EXPECT_EQ(d3d.log->Count("device.Present"), 1u);

  // A reset that fails after the loss is returned, and Run closes on it.
  device->presentResults = {D3DERR_DEVICELOST};
  // This time the device can be reset at once: the first call loses it and the second tries the
  // reset, which fails.
  device->cooperativeResults = {D3DERR_DEVICENOTRESET};
  device->resetResults = {D3DERR_INVALIDCALL};
  EXPECT_EQ(scene.RenderNextFrame(), S_OK);
  EXPECT_EQ(scene.RenderNextFrame(), D3DERR_INVALIDCALL);
  // Resources are invalidated before Reset is called, so they count as not restored when it fails.
  // They were not destroyed, so a later shutdown still has that step to do.
  EXPECT_FALSE(scene.resourcesRestored);
  EXPECT_TRUE(scene.resourcesCreated);
}

TEST_F(LifecycleTest, ACreateFailureShowsOneBoxAndShutsDown) {
  // InitScene comes before the device is created but after the window exists, so the failure has
  // to undo the window and Direct3D, and no CreateDevice call may appear.
  scene.initSceneResults = {E_FAIL};
  scene.windowTitle = "main";
  EXPECT_EQ(Create(), E_FAIL);
  const auto& boxes = winlin::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Generic application error. Enable\ndebug output for detailed information.\n\n"
            "This sample will now exit.");
  EXPECT_EQ(boxes[0].caption, "main");
  EXPECT_EQ(boxes[0].type, (UINT)MB_ICONERROR);
  EXPECT_TRUE(d3d.log->Contains("scene.ShutdownScene"));
  EXPECT_FALSE(d3d.log->Contains("d3d.CreateDevice(0,1,0x50)"));
  EXPECT_EQ(scene.window, (HWND)NULL);
  EXPECT_EQ(scene.direct3d, nullptr);
  EXPECT_EQ(d3d.refs, 0u);
}

TEST_F(LifecycleTest, WithoutDirect3DCreateFailsBeforeTheWindow) {
  // Clears the pointer that the creation hook returns, not the scene's own member. The hook then
  // returns null, as the real function does on failure.
  ShellDoubles::direct3d = nullptr;
  EXPECT_EQ(Create(), SHELLERR_NO_DIRECT3D);
  ASSERT_EQ(winlin::testing::MessageBoxes().size(), 1u);
  // The first 30 characters are exactly the first sentence. The full text is compared in the error
  // report tests.
  EXPECT_EQ(winlin::testing::MessageBoxes()[0].text.substr(0, 30), "Could not initialize Direct3D.");
  EXPECT_FALSE(d3d.log->Contains("scene.ShutdownScene"));  // no window yet
  EXPECT_EQ(scene.window, (HWND)NULL);
}

TEST_F(LifecycleTest, WithoutCompatibleDevicesCreateFailsAfterTheWindow) {
  // Direct3D itself can still be created, but the enumeration finds no adapter. ShutdownScene is
  // expected here, unlike in the test above, because there is a window to tear down.
  d3d.adapters.clear();
  EXPECT_EQ(Create(), SHELLERR_NO_COMPATIBLE_DEVICES);
  ASSERT_EQ(winlin::testing::MessageBoxes().size(), 1u);
  EXPECT_EQ(winlin::testing::MessageBoxes()[0].text,
            "Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.");
  EXPECT_TRUE(d3d.log->Contains("scene.ShutdownScene"));
  EXPECT_EQ(scene.window, (HWND)NULL);
  EXPECT_EQ(d3d.refs, 0u);
}

}  // namespace

namespace {

// The table slot of a virtual member function. Under the Itanium C++ ABI
// (GCC, Clang) a pointer to a virtual member holds 1 + its byte offset in
// the table.
template <typename Member>
size_t SlotOf(Member member) {
  // The layout of a pointer to a member function: the word that tells the function, then the
  // adjustment of the object pointer. Both words are needed for the sizes to match.
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation;
  // Stops the build on an ABI with member pointers of another size, where the copy below would
  // read the wrong bytes.
  static_assert(sizeof(Member) == sizeof(Representation));
  // The language has no cast from a member pointer to an integer, so its bytes are copied.
  memcpy(&representation, &member, sizeof(representation));
  // The odd value marks a virtual function, since table offsets are multiples of the pointer size.
  EXPECT_EQ(representation.pointer % 2, 1u) << "not a virtual member";
  // With 8-byte pointers the function in slot 3 is at byte offset 24 and is held as 25, and (25 -
  // 1) / 8 gives 3.
  return (representation.pointer - 1) / sizeof(void*);
}

// Slots follow the order in which the class declares its virtual functions. Moving one, or adding
// one in the middle, shifts the later ones and fails here. The destructor has no slot check
// because C++ does not allow taking its address.
TEST(ShellObject, TheSixteenOperationsInTheirSlotOrder) {
  EXPECT_EQ(SlotOf(&CAppShell::FitWindowToMode), 0u);
  EXPECT_EQ(SlotOf(&CAppShell::UpdateStatistics), 1u);
  EXPECT_EQ(SlotOf(&CAppShell::CheckDeviceCaps), 2u);
  EXPECT_EQ(SlotOf(&CAppShell::InitScene), 3u);
  EXPECT_EQ(SlotOf(&CAppShell::CreateDeviceResources), 4u);
  EXPECT_EQ(SlotOf(&CAppShell::RestoreDeviceResources), 5u);
  EXPECT_EQ(SlotOf(&CAppShell::UpdateFrame), 6u);
  EXPECT_EQ(SlotOf(&CAppShell::RenderFrame), 7u);
  EXPECT_EQ(SlotOf(&CAppShell::InvalidateDeviceResources), 8u);
  EXPECT_EQ(SlotOf(&CAppShell::DestroyDeviceResources), 9u);
  EXPECT_EQ(SlotOf(&CAppShell::ShutdownScene), 10u);
  EXPECT_EQ(SlotOf(&CAppShell::Create), 11u);
  EXPECT_EQ(SlotOf(&CAppShell::Run), 12u);
  EXPECT_EQ(SlotOf(&CAppShell::HandleMessage), 13u);
  EXPECT_EQ(SlotOf(&CAppShell::Pause), 14u);
  // The destructor is the last one.
  EXPECT_TRUE(std::has_virtual_destructor<CAppShell>::value);
}

TEST_F(LifecycleTest, TheBaseOperationsAcceptEverythingAndDoNothing) {
  // Naming the class in the calls below turns off virtual dispatch, so the base versions run and
  // not the overrides of the test scene.
  CAppShell& base = scene;
  D3DCAPS9 caps = {};
  EXPECT_EQ(base.CAppShell::CheckDeviceCaps(&caps, 0, D3DFMT_UNKNOWN), S_OK);
  EXPECT_EQ(base.CAppShell::InitScene(), S_OK);
  EXPECT_EQ(base.CAppShell::CreateDeviceResources(), S_OK);
  EXPECT_EQ(base.CAppShell::RestoreDeviceResources(), S_OK);
  EXPECT_EQ(base.CAppShell::UpdateFrame(), S_OK);
  EXPECT_EQ(base.CAppShell::RenderFrame(), S_OK);
  EXPECT_EQ(base.CAppShell::InvalidateDeviceResources(), S_OK);
  EXPECT_EQ(base.CAppShell::DestroyDeviceResources(), S_OK);
  EXPECT_EQ(base.CAppShell::ShutdownScene(), S_OK);
}

TEST_F(LifecycleTest, TheDeviceCheckGetsTheFlagsOfEachKind) {
  std::vector<DWORD> flags;
  // Records the flags of each check and accepts software vertex processing alone, so the device
  // has to be created with the last kind tried.
  scene.deviceCheck = [&](const D3DCAPS9*, DWORD behaviour, D3DFORMAT) {
    flags.push_back(behaviour);
    return behaviour == D3DCREATE_SOFTWARE_VERTEXPROCESSING ? S_OK : E_FAIL;
  };
  ASSERT_EQ(Create(), S_OK);
  // Per combination: pure hardware, hardware, software (no mixed by default).
  ASSERT_GE(flags.size(), 3u);
  // 0x50 is hardware vertex processing, 0x40, with the pure device bit, 0x10; 0x20 is software
  // vertex processing.
  EXPECT_EQ(flags[0], 0x50u);
  EXPECT_EQ(flags[1], 0x40u);
  EXPECT_EQ(flags[2], 0x20u);
  EXPECT_EQ(d3d.LastDevice()->behaviorFlags, (DWORD)D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_STREQ(scene.deviceStats, "HAL (sw vp): Fake Adapter");
  // The static function passes the question on to this scene and turns its HRESULT into a bool.
  // The caps may be null here because the check above does not look at them.
  EXPECT_FALSE(CAppShell::StaticCheckDeviceCaps(NULL, HARDWARE_VP, D3DFMT_X8R8G8B8));
  EXPECT_TRUE(CAppShell::StaticCheckDeviceCaps(NULL, SOFTWARE_VP, D3DFMT_X8R8G8B8));
  flags.clear();
  // A kind outside the known ones is not refused up front: the scene is still asked, with flags of
  // 0.
  CAppShell::StaticCheckDeviceCaps(NULL, (VertexProcessingType)7, D3DFMT_X8R8G8B8);
  EXPECT_EQ(flags, (std::vector<DWORD>{0}));
}

}  // namespace

namespace {

TEST_F(LifecycleTest, WhilePausedTheLoopWaitsForMessagesAndDrawsNothing) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = scene.window;
  // Sent, not posted, so the window procedure has handled it and the pause is in force before Run
  // starts.
  SendMessageA(window, WM_ENTERMENULOOP, 0, 0);  // a menu is open: paused
  d3d.log->Clear();
  // Frame steps read the clock; a repaint of the paused window does not.
  size_t framesWhilePaused = 99;
  // The starting value of 99 would give it away if this action never ran. The count is taken
  // before the menu is closed, and the two empty actions then leave turns for the unpaused loop to
  // draw in before the close.
  QueueAll({[&] {
              framesWhilePaused = d3d.log->Count("timer.ReadAppTime");
              PostMessageA(window, WM_EXITMENULOOP, 0, 0);
            },
            [] {}, [] {}, [window] { winlin::testing::CloseButton(window); }});
  EXPECT_EQ(scene.Run(), 0);
  EXPECT_EQ(framesWhilePaused, 0u);
  EXPECT_GE(d3d.log->Count("timer.ReadAppTime"), 1u);
}

}  // namespace
