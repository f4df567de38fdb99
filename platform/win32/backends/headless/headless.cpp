// The headless backend: displays from the setting WINLIN_DISPLAYS
// ("1024x768@60,1280x1024@75"; by default one 1024 x 768 display at 60 Hz,
// placed side by side), windows that exist only in memory, and message
// boxes answered by the test driver.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/user/backend.h"
#include "win32/user/driver.h"

namespace winlin::user {

// Falls back to the default display when the setting is null, empty or has no usable entry. A
// skipped entry takes up neither a display number nor screen space: with "1024x768,bad,800x600"
// the third entry becomes DISPLAY2 at x = 1024.
std::vector<DisplayDesc> ParseDisplayList(const char* setting) {
  std::vector<DisplayDesc> out;
  std::string list = setting && *setting ? setting : "1024x768@60";
  int x = 0;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(',', pos);
    std::string item = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? list.size() : end + 1;
    int w = 0, h = 0, hz = 60;
    char extra = 0;
    int fields = sscanf(item.c_str(), " %dx%d@%d %c", &w, &h, &hz, &extra);
    // Two fields are enough, since hz keeps its preset 60; a fourth means there was text after the
    // rate.
    if (fields < 2 || fields == 4 || w <= 0 || h <= 0 || w > 16384 || h > 16384 || hz <= 0 || hz > 1000) {
      fprintf(stderr, "winlin: WINLIN_DISPLAYS entry \"%s\" is not WIDTHxHEIGHT[@HZ]; skipped\n", item.c_str());
      continue;
    }
    DisplayDesc d = {};
    d.x = x;
    d.width = w;
    d.height = h;
    d.refreshRate = hz;
    snprintf(d.name, sizeof d.name, "\\\\.\\DISPLAY%d", (int)out.size() + 1);
    out.push_back(d);
    x += w;
  }
  if (out.empty()) {
    DisplayDesc d = {0, 0, 1024, 768, 60, "\\\\.\\DISPLAY1"};
    out.push_back(d);
  }
  return out;
}

namespace {

class HeadlessBackend : public Backend {
 public:
  const char* Name() const override { return "headless"; }

  // The variable is read and parsed on each call, so a bad entry is reported again each time.
  std::vector<DisplayDesc> Displays() override { return ParseDisplayList(getenv("WINLIN_DISPLAYS")); }

  // A negative time waits without limit. The flag makes a Wake that came before the Wait count,
  // and clearing it on the way out merges several wakes into one return.
  void Wait(int milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (milliseconds < 0) wake_.wait(lock, [this] { return woken_; });
    else wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return woken_; });
    woken_ = false;
  }

  void Wake() override {
    {
      // The flag changes under the mutex; otherwise a waiter could test it, miss the notification
      // and then go to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

  bool ModalLoopWaits() const override { return false; }

  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
    return ScriptedMessageBox(owner, text, caption, type);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace

Backend* CreateHeadlessBackend() { return new HeadlessBackend; }

}  // namespace winlin::user
