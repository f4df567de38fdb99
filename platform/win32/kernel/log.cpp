/*
 * Filters debug messages by channel and prints them to standard error. The channel list is read
 * from the environment once, at first use, so later changes to the variable have no effect.
 */
#include "win32/kernel/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace winlin {

namespace {
const std::string& EnabledChannels() {
  static const std::string channels = [] {
    const char* env = std::getenv("WINLIN_DEBUG");
    // Commas at both ends let ",user," match whole names only. An unset variable gives ",,", the
    // two characters LogEnabled treats as nothing enabled.
    return std::string(",") + (env ? env : "") + ",";
  }();
  return channels;
}
}  // namespace

bool LogEnabled(const char* channel) {
  const std::string& list = EnabledChannels();
  if (list.size() <= 2) return false;
  if (list.find(",all,") != std::string::npos) return true;
  return list.find(std::string(",") + channel + ",") != std::string::npos;
}

void LogPrint(const char* channel, const char* format, ...) {
  static std::mutex mutex;
  // Longer messages are cut to 1023 characters.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "winlin:%s: %s\n", channel, line);
}

}  // namespace winlin
