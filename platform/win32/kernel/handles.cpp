/*
 * Keeps the set of live kernel objects, where a handle is simply the object's address. Lookups
 * compare that address with the set's entries and never follow it, so a stale value is refused
 * without touching freed memory. One mutex guards the set, and registering an object passes its
 * ownership to the table until DestroyHandle.
 */
#include "win32/kernel/handles.h"

#include <mutex>
#include <unordered_set>

namespace winlin {

namespace {
std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_set<KernelObject*>& Table() {
  static std::unordered_set<KernelObject*> table;
  return table;
}
}  // namespace

HANDLE RegisterHandle(KernelObject* object) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Table().insert(object);
  return (HANDLE)object;
}

KernelObject* LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(TableMutex());
  auto it = Table().find((KernelObject*)handle);
  return it == Table().end() ? nullptr : *it;
}

bool DestroyHandle(HANDLE handle) {
  KernelObject* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    auto it = Table().find((KernelObject*)handle);
    if (it == Table().end()) return false;
    object = *it;
    Table().erase(it);
  }
  // Deleted after the lock is released, so a destructor may itself use the handle table without
  // deadlocking on the mutex.
  delete object;
  return true;
}

}  // namespace winlin

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!winlin::DestroyHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
