// The choice of the user interface backend, once per process: the setting
// WINLIN_BACKEND (headless or gtk) wins; otherwise gtk when a display can be
// opened, else headless.
#include "win32/user/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/kernel/log.h"

namespace winlin::user {

namespace {
const BackendEntry kBackends[] = {
    {"gtk", CreateGtkBackend},
    {"headless", CreateHeadlessBackend},
};
}

Backend& CurrentBackend() {
  static std::once_flag once;
  static Backend* backend = nullptr;
  std::call_once(once, [] {
    const char* wanted = getenv("WINLIN_BACKEND");
    if (wanted && *wanted) {
      for (const BackendEntry& e : kBackends) {
        if (strcmp(e.name, wanted) != 0) continue;
        backend = e.create();
        if (!backend) fprintf(stderr, "winlin: the %s backend cannot run here; using headless\n", e.name);
      }
      if (!backend && strcmp(wanted, "gtk") != 0 && strcmp(wanted, "headless") != 0)
        fprintf(stderr, "winlin: unknown WINLIN_BACKEND \"%s\" (headless or gtk); choosing one\n", wanted);
    }
    for (const BackendEntry& e : kBackends) {
      if (backend) break;
      backend = e.create();
    }
    if (!backend) backend = CreateHeadlessBackend();
    WINLIN_TRACE("user", "backend: %s", backend->Name());
  });
  return *backend;
}

}  // namespace winlin::user
