/*
 * Looks for a file in three places and leaves the first path that opens in the caller's buffer.
 * That buffer also serves as work space for each candidate, so its content changes during the
 * search. The bare file name is therefore saved in a local array before the later steps overwrite
 * the full path.
 */
#include "util/media_search.h"

#include <string.h>

namespace {

const int kShortNameCapacity = 260;

// Tests by really opening the file, so one that exists but cannot be read counts as absent and the
// search goes on.
bool CanOpenForReading(const CHAR* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void CopyTerminated(CHAR* dest, const CHAR* source, int capacity) {
  strncpy(dest, source, (size_t)capacity);
  // strncpy writes no terminator when the source fills the capacity, so the last character is
  // always set to zero.
  dest[capacity - 1] = 0;
}

}  // namespace

HRESULT CopyStringCch(CHAR* dest, const CHAR* source, int capacity) {
  if (dest == NULL || source == NULL || capacity < 1) return E_INVALIDARG;
  CopyTerminated(dest, source, capacity);
  return S_OK;
}

HRESULT ReadSdkMediaFolder(CHAR* dest, int capacity) {
  if (dest == NULL || capacity < 1) return E_INVALIDARG;
  dest[0] = 0;
  HKEY hKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return E_FAIL;
  DWORD dwType;
  DWORD dwSize = (DWORD)capacity;
  LONG result = RegQueryValueExA(hKey, "DX9SDK Samples Path", NULL, &dwType, (BYTE*)dest, &dwSize);
  // Registry strings may be stored without a terminator, and the length checks below depend on
  // one.
  dest[capacity - 1] = 0;
  RegCloseKey(hKey);
  if (result != ERROR_SUCCESS) {
    // A failed read leaves nothing behind that could pass for a folder.
    dest[0] = 0;
    return E_FAIL;
  }
  const CHAR* media = "\\Media\\";
  // The strict comparison leaves room for the terminator: the suffix has 7 characters, so a
  // capacity of 260 takes a folder of up to 252.
  if (lstrlenA(dest) + lstrlenA(media) < capacity) {
    lstrcatA(dest, media);
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT LocateMediaFile(CHAR* dest, int capacity, const CHAR* fileName) {
  if (fileName == NULL || dest == NULL || capacity < 1) return E_INVALIDARG;
  dest[0] = 0;
  CHAR strShortName[kShortNameCapacity];
  strShortName[0] = 0;

  CHAR* strShortNameTmp = NULL;
  DWORD length = GetFullPathNameA(fileName, (DWORD)capacity, dest, &strShortNameTmp);
  // When the buffer is too small, the call returns the size it needs, so a length at or above the
  // capacity means no usable path.
  if (length == 0 || length >= (DWORD)capacity) return E_FAIL;
  // The name part points into dest and is null when the path ends in a separator.
  if (strShortNameTmp != NULL) lstrcpynA(strShortName, strShortNameTmp, kShortNameCapacity);

  // The full path.
  if (CanOpenForReading(dest)) return S_OK;

  // The bare file name in the current folder.
  if (strShortName[0] != 0 && CanOpenForReading(strShortName)) {
    CopyTerminated(dest, strShortName, capacity);
    return S_OK;
  }

  // The SDK media folder.
  HRESULT hr = ReadSdkMediaFolder(dest, capacity);
  // Without a media folder the search ends with that error, so the not-found code below is
  // returned only after all three places were tried.
  if (FAILED(hr)) return hr;
  if (lstrlenA(dest) + lstrlenA(strShortName) >= capacity) return E_INVALIDARG;
  lstrcatA(dest, strShortName);
  if (CanOpenForReading(dest)) return S_OK;

  // The caller gets its own name back instead of the last path tried, cut if it does not fit.
  CopyTerminated(dest, fileName, capacity);
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
