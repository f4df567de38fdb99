// Folders and their listing by Windows-style names and patterns (case
// ignored, as for every name the layer resolves), deleting and making
// files and folders, and the temporary folder.
#include <windows.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/kernel/codepage.h"
#include "win32/kernel/files.h"
#include "win32/kernel/handles.h"

namespace winlin {

namespace {

// A search in progress: the complete list of matches, gathered by FindFirstFileA. Files that
// appear or vanish afterwards do not change it.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry FindNextFileA hands out next; equal to the size of `entries` when the
  // listing is used up.
  size_t next = 0;
};

FILETIME FileTimeOf(time_t t) {
  // 100-nanosecond steps since 1601-01-01.
  ULONGLONG v = ((ULONGLONG)t + 11644473600ull) * 10000000ull;
  // Split into low and high halves. The Unix epoch, t = 0, becomes 116444736000000000 before the
  // split; fractions of a second are not carried.
  return {(DWORD)v, (DWORD)(v >> 32)};
}

DWORD ErrorOfErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// The folder part of a name resolved on disk and the last part as given.
bool SplitResolved(const char* name, std::string* folder, std::string* last) {
  std::string n = ToPosixSeparators(name);
  size_t slash = n.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : n.substr(0, slash));
  *last = slash == std::string::npos ? n : n.substr(slash + 1);
  return ResolveExistingPath(dir.c_str(), folder);
}
}  // namespace

}  // namespace winlin

using namespace winlin;

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder, mask;
  if (!SplitResolved(pattern, &folder, &mask)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // fnmatch would demand a dot for "*.*", while on Windows that pattern also lists names without
  // one.
  if (mask == "*.*") mask = "*";
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* f = new FindObject;
  while (dirent* e = readdir(dir)) {
    // FNM_NOESCAPE makes a backslash an ordinary character. Without FNM_PERIOD, "*" also matches
    // names with a leading dot, including "." and "..".
    if (fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
    struct stat st;
    std::string path = folder + "/" + e->d_name;
    // stat follows links, so a link whose target is gone is left out, as is a file deleted since
    // readdir returned it.
    if (stat(path.c_str(), &st) != 0) continue;
    WIN32_FIND_DATAA d = {};
    d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                         : access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL
                                                           : FILE_ATTRIBUTE_READONLY;
    // strcmp is nonzero for a difference, so dot files are marked hidden but "." and ".." are not.
    if (e->d_name[0] == '.' && strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) d.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    d.ftCreationTime = FileTimeOf(st.st_ctime);
    d.ftLastAccessTime = FileTimeOf(st.st_atime);
    d.ftLastWriteTime = FileTimeOf(st.st_mtime);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : (ULONGLONG)st.st_size;
    // A file of 5 GiB (5368709120 bytes) gives high 1 and low 1073741824.
    d.nFileSizeHigh = (DWORD)(size >> 32);
    d.nFileSizeLow = (DWORD)size;
    lstrcpynA(d.cFileName, e->d_name, MAX_PATH);
    f->entries.push_back(d);
  }
  closedir(dir);
  if (f->entries.empty()) {
    // Not registered yet, so no handle owns the object and it has to be deleted here.
    delete f;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = f->entries[0];
  // Entry 0 goes out with this call, so FindNextFileA starts at 1. From registration on, the
  // object is reached and released through its handle.
  f->next = 1;
  return RegisterHandle(f);
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  // Null for a handle that is not live and also for a live one of another kind, thanks to the
  // dynamic_cast.
  auto* f = LookupHandleAs<FindObject>(find);
  if (!f || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // `next` stays at the end, so further calls keep failing this way and leave `data` untouched.
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
  // The type check keeps this call from closing a handle that belongs to another kind of object.
  if (!LookupHandleAs<FindObject>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  std::string path;
  if (!ResolveExistingPath(name, &path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  // stat follows links, so a link to a folder is refused too, although unlink alone would remove
  // the link.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES attributes) {
  std::string folder, last;
  // The order matters: SplitResolved needs a name, and `last` has a value only after it has run.
  if (!name || !*name || !SplitResolved(name, &folder, &last) || last.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string existing;
  // This lookup ignores case, which mkdir on a case-sensitive file system does not: without it
  // "saves" could be made beside "Saves".
  if (ResolveExistingPath(name, &existing)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (mkdir((folder + "/" + last).c_str(), 0755) != 0) {
    // EEXIST can still come up here if something else creates the folder after the lookup above.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
  std::string path;
  if (!ResolveExistingPath(name, &path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // rmdir takes only an empty folder; otherwise ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
  if (rmdir(path.c_str()) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// The temporary folder (TMPDIR, else /tmp) with its closing separator.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  const char* dir = getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also guarantees that back() below has a character to
  // read.
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  // For "/tmp/", 5 characters, a size of 5 returns 6 and copies nothing; a size of 6 copies it and
  // returns 5.
  if (!buffer || size <= path.size()) return (DWORD)path.size() + 1;
  memcpy(buffer, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  char narrow[MAX_PATH * 4];
  DWORD n = GetTempPathA(sizeof narrow, narrow);
  // A result of at least the buffer's size means `narrow` was not filled, so it must not be
  // converted.
  if (n == 0 || n >= sizeof narrow) return 0;
  std::wstring wide = Utf8ToWide(narrow);
  if (!buffer || size <= wide.size()) return (DWORD)wide.size() + 1;
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return (DWORD)wide.size();
}

BOOL WINAPI DeleteFileW(LPCWSTR name) { return name && DeleteFileA(WideToUtf8(name).c_str()); }
BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES attributes) {
  return name && CreateDirectoryA(WideToUtf8(name).c_str(), attributes);
}

}  // extern "C"
