// Kernel object handles: every HANDLE the layer gives out points to a live
// KernelObject registered here, so a stale or made-up handle is refused with
// ERROR_INVALID_HANDLE instead of being dereferenced.
#pragma once

#include <windows.h>

namespace winlin {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

HANDLE RegisterHandle(KernelObject* object);
// The object behind a live handle, of the asked type, or null.
KernelObject* LookupHandle(HANDLE handle);
template <typename T>
T* LookupHandleAs(HANDLE handle) {
  return dynamic_cast<T*>(LookupHandle(handle));
}
// Unregisters and deletes; false for a handle that is not live.
bool DestroyHandle(HANDLE handle);

}  // namespace winlin
