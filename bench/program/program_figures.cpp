// Runs the program itself (its WinMain) on the headless backend and reports
// the time from start to the first presented frame, the frame rate of the
// next seconds at 512 x 512 windowed, and the peak resident memory. The
// thread count of the device is WINLIN_THREADS, else the CPUs the process
// may run on (taskset limits them).
#include <windows.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

// The first frame is on screen when the window shows the overlay's yellow.
bool OverlayShown() {
  HWND window = FindWindowA("D3D Window", "main");
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!window || !winlin::testing::ReadClient(window, &pixels, &width, &height)) return false;
  int yellow = 0;
  for (uint32_t p : pixels)
    if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80) ++yellow;
  return yellow > 50;
}

// One queued action runs each time the program's loop finds its queue
// empty, that is once before every frame step while the program runs.
void OnIdle() {
  Clock::time_point now = Clock::now();
  if (actionsRun == 0) {
    if (OverlayShown()) {
      actionsRun = 2;
      firstFrame = now;
    }
  } else {
    ++actionsRun;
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
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  sched_getaffinity(0, sizeof cpus, &cpus);
  if (threads) std::printf("device threads:            %s (WINLIN_THREADS)\n", threads);
  else std::printf("device threads:            %d (the CPUs it may run on)\n", CPU_COUNT(&cpus));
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
