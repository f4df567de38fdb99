// Built when GTK 3 is not available: the gtk backend cannot run.
#include "win32/user/backend.h"

namespace winlin::user {
Backend* CreateGtkBackend() { return nullptr; }
}  // namespace winlin::user
