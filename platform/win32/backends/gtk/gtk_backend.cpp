// The gtk backend (being written): says it cannot run yet.
#include "win32/user/backend.h"

namespace winlin::user {
Backend* CreateGtkBackend() { return nullptr; }
}  // namespace winlin::user
