// RegOpenKeyExA / RegQueryValueExA / RegCloseKey over the registry file.
// The file is read again at each open, so a change shows at the next open.
#include <windows.h>

#include "win32/kernel/handles.h"
#include "win32/registry/reg_file.h"

namespace {

// Implements key open, value query and key close over the layer's handle table, with an OpenKey
// object behind each handle it hands out. An open turns the parent into an upper-case path, loads
// the registry file, finds the path and copies that key's values into a new object. Queries read
// just that copy, so a handle keeps the values it was opened with. The predefined roots are
// constants matched by value and need no open or close.
class OpenKey : public winlin::KernelObject {
 public:
  std::string path;
  winlin::RegKey key;
};

bool IsPredefined(HKEY key, std::string* name) {
  if (key == HKEY_LOCAL_MACHINE) *name = "HKEY_LOCAL_MACHINE";
  else if (key == HKEY_CURRENT_USER) *name = "HKEY_CURRENT_USER";
  else if (key == HKEY_CLASSES_ROOT) *name = "HKEY_CLASSES_ROOT";
  else if (key == HKEY_USERS) *name = "HKEY_USERS";
  else if (key == HKEY_CURRENT_CONFIG) *name = "HKEY_CURRENT_CONFIG";
  else return false;
  return true;
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string base;
  // Roots come first because no OpenKey stands behind them; any other parent must resolve to one.
  if (!IsPredefined(parent, &base)) {
    OpenKey* open = winlin::LookupHandleAs<OpenKey>((HANDLE)parent);
    if (!open) return ERROR_INVALID_HANDLE;
    base = open->path;
  }
  std::string path = base;
  if (subKey && *subKey) {
    // Under HKEY_LOCAL_MACHINE, "Software\App\" loses its last backslash and gives
    // "HKEY_LOCAL_MACHINE\SOFTWARE\APP", the form of the stored keys.
    std::string sub = winlin::UpperCase(subKey);
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    if (!sub.empty() && sub[0] == '\\') return ERROR_BAD_PATHNAME;
    if (!sub.empty()) path += "\\" + sub;
  }
  winlin::RegDatabase db;
  switch (winlin::LoadRegistry(&db, nullptr)) {
    case winlin::RegLoadResult::NoFile: return ERROR_FILE_NOT_FOUND;
    case winlin::RegLoadResult::Broken: return ERROR_BADDB;
    case winlin::RegLoadResult::Loaded: break;
  }
  auto it = db.keys.find(path);
  if (it == db.keys.end()) {
    // A root always exists, even when the file names nothing below it.
    if (path != base || !IsPredefined(parent, &base)) return ERROR_FILE_NOT_FOUND;
  }
  auto* open = new OpenKey;
  open->path = path;
  // The values are copied because db dies on return. The iterator is at the end here only for a
  // bare root, which opens with no values.
  if (it != db.keys.end()) open->key = it->second;
  *result = (HKEY)winlin::RegisterHandle(open);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  OpenKey* open = winlin::LookupHandleAs<OpenKey>((HANDLE)key);
  if (!open) return ERROR_INVALID_HANDLE;
  auto it = open->key.values.find(winlin::UpperCase(valueName ? valueName : ""));
  if (it == open->key.values.end()) return ERROR_FILE_NOT_FOUND;
  const winlin::RegValue& value = it->second;
  if (type) *type = value.type;
  DWORD size = (DWORD)value.data.size();
  if (!data) {
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
  }
  // With a 4-byte buffer and a 12-byte value, the caller gets 12 in dataSize and the type, while
  // data stays untouched.
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (size) memcpy(data, value.data.data(), size);
  *dataSize = size;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  std::string name;
  if (IsPredefined(key, &name)) return ERROR_SUCCESS;
  // Only a handle that resolves to an OpenKey gets as far as DestroyHandle.
  if (!winlin::LookupHandleAs<OpenKey>((HANDLE)key)) return ERROR_INVALID_HANDLE;
  winlin::DestroyHandle((HANDLE)key);
  return ERROR_SUCCESS;
}

}  // extern "C"
