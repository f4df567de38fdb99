// Runs the program itself (its WinMain) on the headless backend and reports
// the time from start to the first presented frame, the frame rate of the
// next seconds at 512 x 512 windowed, and the peak resident memory. The
// thread count of the device is WINLIN_THREADS (all cores when unset).
#include <windows.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <winlin/testing.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point start;
Clock::time_point firstFrame;
Clock::time_point measureEnd;
int framesAfterFirst = 0;
int actionsRun = 0;
double measureSeconds = 4.0;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long PeakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// One queued action runs each time the program's loop finds its queue
// empty, that is once before every frame step: the second one runs right
// after the first frame was presented.
void OnIdle() {
  ++actionsRun;
  Clock::time_point now = Clock::now();
  if (actionsRun == 2) {
    firstFrame = now;
  } else if (actionsRun > 2) {
    ++framesAfterFirst;
    if (Seconds(firstFrame, now) >= measureSeconds) {
      measureEnd = now;
      winlin::testing::KeyPress(VK_ESCAPE);
      return;
    }
  }
  winlin::testing::QueueAction(OnIdle);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("WINLIN_BACKEND", "headless", 1);
  if (argc > 1) measureSeconds = std::atof(argv[1]);
  if (chdir(MEDIA_DIR) != 0) {
    std::perror(MEDIA_DIR);
    return 1;
  }
  start = Clock::now();
  winlin::testing::QueueAction(OnIdle);
  int code = WinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", 10);
  const char* threads = std::getenv("WINLIN_THREADS");
  std::printf("device threads:            %s\n", threads ? threads : "all cores");
  if (actionsRun < 2) {
    std::printf("the program ended before its first frame (exit code %d)\n", code);
    return 1;
  }
  std::printf("start to first frame:      %.3f s\n", Seconds(start, firstFrame));
  std::printf("frames per second:         %.1f (%d frames in %.2f s, 512 x 512 windowed)\n",
              framesAfterFirst / Seconds(firstFrame, measureEnd), framesAfterFirst, Seconds(firstFrame, measureEnd));
  std::printf("peak resident memory:      %.1f MB\n", PeakResidentKilobytes() / 1024.0);
  std::printf("exit code:                 %d\n", code);
  return code;
}
