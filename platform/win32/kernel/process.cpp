/*
 * Joins the arguments into one string that GetCommandLineA exposes directly, so its pointer holds
 * only until SetCommandLine runs again.
 */
#include "win32/kernel/process.h"

#include <windows.h>

#include <string>

namespace {
std::string& CommandLine() {
  static std::string line;
  return line;
}
}  // namespace

namespace winlin {
void SetCommandLine(int argc, char** argv) {
  std::string& line = CommandLine();
  line.clear();
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    std::string arg = argv[i];
    // The arguments game and my file become: game "my file".
    bool quote = arg.find(' ') != std::string::npos;
    line += quote ? "\"" + arg + "\"" : arg;
  }
}
}  // namespace winlin

extern "C" LPSTR WINAPI GetCommandLineA(void) { return CommandLine().data(); }
