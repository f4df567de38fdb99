// Debug channels of the layer: WINLIN_DEBUG=d3d9,user (or "all") switches
// channels on; messages go to standard error, one line per call.
#pragma once

#include <cstdarg>

namespace winlin {

bool LogEnabled(const char* channel);
void LogPrint(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace winlin

#define WINLIN_TRACE(channel, ...) \
  do { \
    if (::winlin::LogEnabled(channel)) ::winlin::LogPrint(channel, __VA_ARGS__); \
  } while (0)
