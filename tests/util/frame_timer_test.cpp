/*
 * Drives CFrameTimer::Execute through command sequences and checks the seconds it returns against
 * clocks that the tests move by hand. The parameterised cases run twice, once with a working
 * performance counter and once with its frequency query failing, and expect the same answers from
 * both time sources. Execute is called without an object, so timer state can outlast a test; the
 * fixture therefore zeroes the fakes and installs the clock anew before each case. The last test
 * uses the real Windows clocks.
 */
#include "util/frame_timer.h"

#include <gtest/gtest.h>

namespace {

// A counter of our own at 1000 counts per second, and a millisecond clock.
LONGLONG fakeCount = 0;
DWORD fakeMilliseconds = 0;
int frequencyProbes = 0;
bool counterPresent = true;

BOOL WINAPI FakeFrequency(LARGE_INTEGER* f) {
  ++frequencyProbes;
  if (!counterPresent) return FALSE;
  f->QuadPart = 1000;
  return TRUE;
}
BOOL WINAPI FakeCounter(LARGE_INTEGER* c) {
  c->QuadPart = fakeCount;
  return TRUE;
}
DWORD WINAPI FakeMilliseconds(void) { return fakeMilliseconds; }

class FrameTimerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    counterPresent = GetParam();
    fakeCount = 0;
    fakeMilliseconds = 0;
    frequencyProbes = 0;
    // Installing a clock makes the next command probe the frequency again, which the expected
    // probe count of 1 relies on.
    CFrameTimer::InstallClock({FakeFrequency, FakeCounter, FakeMilliseconds});
  }
  // Moves both clocks forward by the given milliseconds.
  void Wait(int ms) {
    // At 1000 counts per second one count is one millisecond, so both clocks take the same step.
    fakeCount += ms;
    fakeMilliseconds += (DWORD)ms;
  }
  float Run(TimerCommand c) { return CFrameTimer::Execute(c); }
};

TEST_P(FrameTimerTest, FirstCommandProbesOnceAndReadsFromTheClockOrigin) {
  Wait(2500);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 2.5f);
  EXPECT_EQ(frequencyProbes, 1);
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 2.5f);
  Run(TimerStart);
  EXPECT_EQ(frequencyProbes, 1);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.0f);
  Wait(300);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.3f);
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 0.3f);
  // The read just before moved the elapsed mark to now, so nothing is left.
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 0.0f);
}

TEST_P(FrameTimerTest, StopFreezesAppTimeAndStartContinuesFromIt) {
  Wait(1000);
  Run(TimerStart);
  Wait(400);
  Run(TimerStop);
  Wait(700);
  // Stopped at 1.4 s after a start at 1.0 s; the 700 ms wait does not count.
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.4f);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.4f);
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 0.0f);
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 0.0f);
  EXPECT_FLOAT_EQ(Run(TimerReadAbsolute), 2.1f);  // absolute time runs on
  Run(TimerStop);                                  // a second stop changes nothing
  Wait(100);
  Run(TimerStart);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.4f);
  Wait(50);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.45f);
}

TEST_P(FrameTimerTest, StartWhileRunningOnlyRestartsTheElapsedMark) {
  Run(TimerStart);
  Wait(200);
  Run(TimerStart);
  // The second start keeps the time base: 200 ms have run since the first.
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.2f);
  EXPECT_FLOAT_EQ(Run(TimerReadElapsed), 0.0f);
}

TEST_P(FrameTimerTest, StartThenStopFreezesAtTheCurrentMoment) {
  Run(TimerStart);
  Wait(200);
  Run(TimerStop);
  Wait(500);
  Run(TimerStart);
  Run(TimerStop);
  Wait(500);
  // Only the first 200 ms ran; both 500 ms waits fell while stopped.
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.2f);
}

TEST_P(FrameTimerTest, AdvanceWhileStoppedMovesAppTimeByATenth) {
  Run(TimerStart);
  Wait(200);
  Run(TimerStop);
  Run(TimerAdvance);
  EXPECT_NEAR(Run(TimerReadAppTime), 0.3f, 1e-6);
  // The stop had moved the elapsed mark, so only the advance shows, not 0.3.
  EXPECT_NEAR(Run(TimerReadElapsed), 0.1f, 1e-6);
}

TEST_P(FrameTimerTest, ResetMakesAppTimeStartNowAndRuns) {
  Wait(900);
  Run(TimerReset);
  Wait(100);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.1f);
}

TEST_P(FrameTimerTest, UnknownCommandsReturnMinusOneAndChangeNothing) {
  // 7 is the one value the enumeration holds beyond its commands (its
  // values are 0-7 in C++; a cast of anything else is undefined).
  EXPECT_FLOAT_EQ(Run((TimerCommand)7), -1.0f);
  // Even an unknown command triggers the first probe.
  EXPECT_EQ(frequencyProbes, 1);
  Wait(100);
  EXPECT_FLOAT_EQ(Run(TimerReadAppTime), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(CounterAndMillisecondClock, FrameTimerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Counter" : "Milliseconds";
                         });

TEST(FrameTimerFallback, AdvanceUsesTheSinglePrecisionTenth) {
  // No fixture here, so the fakes are set by hand before the clock is installed.
  counterPresent = false;
  fakeMilliseconds = 0;
  CFrameTimer::InstallClock({FakeFrequency, FakeCounter, FakeMilliseconds});
  CFrameTimer::Execute(TimerStart);
  fakeMilliseconds = 1000;
  CFrameTimer::Execute(TimerStop);
  CFrameTimer::Execute(TimerAdvance);
  // 1.0 + (double)0.1f, then narrowed.
  EXPECT_EQ(CFrameTimer::Execute(TimerReadAppTime), (float)(1.0 + (double)0.1f));
}

TEST(FrameTimerPlatform, RealClockAdvances) {
  CFrameTimer::InstallClock({QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime});
  CFrameTimer::Execute(TimerStart);
  float a = CFrameTimer::Execute(TimerReadAbsolute);
  Sleep(5);
  float b = CFrameTimer::Execute(TimerReadAbsolute);
  EXPECT_GT(b, a);
}

}  // namespace
