// The choice of the user interface backend, once per process: the setting
// WINLIN_BACKEND (headless or gtk) wins; otherwise gtk. When no display can
// be opened for gtk the process says so in one line and exits with a failure.
#include "win32/user/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "win32/kernel/log.h"

namespace winlin::user {

namespace {
const BackendEntry kBackends[] = {
    {"gtk", CreateGtkBackend},
    {"headless", CreateHeadlessBackend},
};
}

namespace {

// Why no window can be shown here, for the one line said before leaving.
std::string NoDisplayReason() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland) return "DISPLAY and WAYLAND_DISPLAY are not set";
  std::string which = hasX11 ? std::string("DISPLAY=") + x11 : "";
  if (hasWayland) which += std::string(which.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
  return "the display cannot be opened (" + which + ")";
}

[[noreturn]] void NoDisplay(const char* asked) {
  fprintf(stderr,
          "winlin: no window can be shown: %s backend tried, %s; run on a desktop, or on a virtual display "
          "(xvfb-run -a <program>), or set WINLIN_BACKEND=headless to run without a window\n",
          asked, NoDisplayReason().c_str());
  fflush(stderr);
  exit(EXIT_FAILURE);
}

}  // namespace

Backend& CurrentBackend() {
  static std::once_flag once;
  static Backend* backend = nullptr;
  std::call_once(once, [] {
    const char* wanted = getenv("WINLIN_BACKEND");
    bool known = false;
    if (wanted && *wanted) {
      for (const BackendEntry& e : kBackends) {
        if (strcmp(e.name, wanted) != 0) continue;
        known = true;
        backend = e.create();
        if (!backend) NoDisplay("the gtk");
      }
      if (!known) fprintf(stderr, "winlin: unknown WINLIN_BACKEND \"%s\" (headless or gtk); choosing one\n", wanted);
    }
    // Nothing asked for: a window on the desktop, or a clear word and a
    // failure rather than a program that runs on with nothing shown.
    if (!backend) backend = CreateGtkBackend();
    if (!backend) NoDisplay("the gtk");
    WINLIN_TRACE("user", "backend: %s", backend->Name());
  });
  return *backend;
}

}  // namespace winlin::user
