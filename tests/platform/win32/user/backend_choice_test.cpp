// The choice of the user interface backend when nothing is asked for and
// no display can be opened: one line on standard error that says what was
// tried and how to get a window, and a failure exit code, rather than a
// program that runs on showing nothing. Asked for, headless still runs.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

void CreateAWindowWithoutADisplay(const char* backend) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  if (backend) setenv("WINLIN_BACKEND", backend, 1);
  else unsetenv("WINLIN_BACKEND");
  HWND h = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Only a backend that runs gets here.
  exit(h ? 42 : 43);
}

TEST(BackendChoiceDeathTest, NoDisplayAndNothingAskedForSaysSoAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the choice is made once
  EXPECT_EXIT(CreateAWindowWithoutADisplay(nullptr), ::testing::ExitedWithCode(1),
              "^winlin: no window can be shown: the gtk backend tried, DISPLAY and WAYLAND_DISPLAY are not set; "
              "run on a desktop, or on a virtual display \\(xvfb-run -a <program>\\), or set "
              "WINLIN_BACKEND=headless to run without a window\n$");
  EXPECT_EXIT(CreateAWindowWithoutADisplay("gtk"), ::testing::ExitedWithCode(1), "no window can be shown");
}

TEST(BackendChoiceDeathTest, HeadlessAskedForRunsWithoutADisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateAWindowWithoutADisplay("headless"), ::testing::ExitedWithCode(42), "^$");
}

}  // namespace
