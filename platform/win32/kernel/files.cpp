// Files opened by Windows-style names.
#include "win32/kernel/files.h"

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "win32/kernel/handles.h"
#include "win32/kernel/log.h"

namespace winlin {

namespace {


// Maps program file names to POSIX paths and serves file handles backed by POSIX descriptors.
// CreateFileA resolves the name, opens a descriptor and registers a FileObject that owns it; the
// handle calls get the descriptor back through FileDescriptorOf. The file position lives in the
// descriptor, so reads, writes and seeks on one handle share it. Failures reach the caller through
// the last error, with errno translated by ErrnoToWin32 where its cause matters. Relative names
// depend on the process's current folder, which SetCurrentDirectoryA changes for all of them.
bool HasDriveOrUnc(const char* name) {
  if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return true;
  return name[0] == '\\' && name[1] == '\\';
}

// stat follows symbolic links, so a link whose target is gone counts as missing, as does a path
// that cannot be reached.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Finds the entry of `folder` whose name equals `component` ignoring case.
bool FindIgnoringCase(const std::string& folder, const std::string& component, std::string* found) {
  // The folder is empty for the first component of a relative name, which means the current
  // folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* entry = ::readdir(dir)) {
    // When several entries differ only in case, the first one readdir returns wins, and that order
    // is not sorted.
    if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
      *found = entry->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}

// An errno not listed becomes ERROR_INVALID_FUNCTION, so add a case here when a caller has to tell
// another failure apart.
DWORD ErrnoToWin32(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Owns the descriptor: destroying the object closes it, so a descriptor taken from fd() must not
// be closed separately or kept beyond the object's life.
class FileObject : public KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ToPosixSeparators(const char* windowsName) {
  std::string path(windowsName ? windowsName : "");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Leaves posixPath untouched on failure. With data/a.png on disk, "Data\A.PNG" first becomes
// "Data/A.PNG"; the walk then matches "data", appends the slash, and matches "a.png".
bool ResolveExistingPath(const char* windowsName, std::string* posixPath) {
  if (!windowsName || !*windowsName || HasDriveOrUnc(windowsName)) return false;
  std::string direct = ToPosixSeparators(windowsName);
  // The exact spelling is tried first, which avoids reading folders and prefers an exact match
  // over one that differs in case.
  if (Exists(direct)) {
    *posixPath = direct;
    return true;
  }
  // Walk the components, matching each one ignoring case where the exact
  // name is not there.
  std::string result = direct[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < direct.size()) {
    while (pos < direct.size() && direct[pos] == '/') ++pos;
    if (pos >= direct.size()) break;
    size_t end = direct.find('/', pos);
    if (end == std::string::npos) end = direct.size();
    std::string component = direct.substr(pos, end - pos);
    // Stops on the slash rather than after it, so the test at the end of the loop can see that a
    // separator followed and keep it, a trailing one included.
    pos = end;
    std::string candidate = result + component;
    if (component == "." || component == ".." || Exists(candidate)) {
      result = candidate;
    } else {
      std::string found;
      if (!FindIgnoringCase(result, component, &found)) return false;
      result += found;
    }
    if (pos < direct.size()) result += '/';
  }
  // "." and ".." are accepted in the walk without a look at the disk, so the finished path has to
  // be checked as a whole.
  if (result.empty() || !Exists(result)) return false;
  *posixPath = result;
  return true;
}

// If the open fails, bytes is left alone and CreateFileA has set the last error. If a read fails,
// bytes holds what had arrived before it.
bool ReadWholeFile(const char* windowsName, std::vector<uint8_t>* bytes) {
  HANDLE file = CreateFileA(windowsName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  int fd = LookupHandleAs<FileObject>(file)->fd();
  bytes->clear();
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The error is taken before CloseHandle and set after it, because closing may change both
      // errno and the last error.
      DWORD error = ErrnoToWin32(errno);
      CloseHandle(file);
      SetLastError(error);
      return false;
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  CloseHandle(file);
  return true;
}

// Gives -1 when the lookup finds no file object, which the handle calls report as
// ERROR_INVALID_HANDLE.
int FileDescriptorOf(HANDLE handle) {
  FileObject* file = LookupHandleAs<FileObject>(handle);
  return file ? file->fd() : -1;
}

}  // namespace winlin

using winlin::FileDescriptorOf;

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags, HANDLE templateFile) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (winlin::HasDriveOrUnc(name)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int mode = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  std::string path;
  bool exists = winlin::ResolveExistingPath(name, &path);
  // An existing file keeps its spelling on disk: CREATE_ALWAYS on "SAVE.DAT" truncates a present
  // "save.dat" instead of making a second file. Only a name that resolves to nothing is used as
  // the program wrote it.
  if (!exists) path = winlin::ToPosixSeparators(name);
  switch (disposition) {
    case OPEN_EXISTING:
      if (!exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case CREATE_NEW:
      if (exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      // O_EXCL makes open itself fail if the file appears after the check above; EEXIST then maps
      // to the same ERROR_FILE_EXISTS.
      mode |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      mode |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // POSIX lets a folder be opened for reading, so folders have to be refused explicitly.
  if (exists && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // O_CLOEXEC keeps the descriptor from passing to programs started with exec. The mode matters
  // only when the file is created, and the umask reduces it.
  int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(winlin::ErrnoToWin32(errno));
    WINLIN_TRACE("file", "CreateFileA(\"%s\") failed: %s", name, std::strerror(errno));
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return winlin::RegisterHandle(new winlin::FileObject(fd));
}

// Keeps reading until the request is met or the file ends. Reaching the end is a success with a
// short count: asking for 64 bytes with 10 left returns TRUE and sets read to 10.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  while (total < toRead) {
    // The parameter named read hides the POSIX function, so the leading :: is required.
    ssize_t n = ::read(fd, (char*)buffer + total, toRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (read) *read = total;
      SetLastError(winlin::ErrnoToWin32(errno));
      return FALSE;
    }
    if (n == 0) break;
    total += (DWORD)n;
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  while (total < toWrite) {
    // write may accept fewer bytes than asked, so each pass continues from the total written so
    // far.
    ssize_t n = ::write(fd, (const char*)buffer + total, toWrite - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (written) *written = total;
      SetLastError(winlin::ErrnoToWin32(errno));
      return FALSE;
    }
    total += (DWORD)n;
  }
  if (written) *written = total;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high) {
  int fd = FileDescriptorOf(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (high) *high = (DWORD)((uint64_t)st.st_size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the cleared last error is what marks a
  // success. A 5 GiB file returns 0x40000000 with high set to 1.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)st.st_size;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // The low half is taken as unsigned so that its top bit does not spread into the high half: high
  // 1 with low 0x80000000 is 6 GiB. Without distanceHigh, distance is a plain signed offset.
  int64_t offset = distanceHigh ? (((int64_t)*distanceHigh << 32) | (uint32_t)distance) : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(fd, offset, whence);
  if (result < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = (LONG)((uint64_t)result >> 32);
  // As with GetFileSize, a valid low half can equal the failure value, and the last error tells
  // them apart.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)result;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  std::string path;
  struct stat st;
  if (!winlin::ResolveExistingPath(name, &path) || ::stat(path.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // access asks whether this process may write the file, so the answer depends on the user as well
  // as on the mode bits.
  return (access(path.c_str(), W_OK) == 0) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// The full path of a name: the current folder joined with a relative name,
// "." and ".." folded. Separators come out as '/'; the file part points after
// the last separator (null when the name ends in one).
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full;
  if (winlin::HasDriveOrUnc(name)) {
    // A drive or UNC name is returned as given, with its backslashes and any dots.
    full = name;
  } else {
    std::string path = winlin::ToPosixSeparators(name);
    if (path[0] != '/') {
      char cwd[PATH_MAX];
      if (!::getcwd(cwd, sizeof cwd)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
      }
      path = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t pos = 0;
    bool trailing = path.back() == '/';
    while (pos < path.size()) {
      size_t end = path.find('/', pos);
      if (end == std::string::npos) end = path.size();
      std::string part = path.substr(pos, end - pos);
      pos = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // At the root there is nothing to remove, so extra ".." parts are dropped. From /game/bin,
        // "..\data\.\a.txt" becomes "/game/data/a.txt".
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty() || trailing) full += "/";
  }
  DWORD needed = (DWORD)full.size();
  // The two results count differently: success excludes the terminator, while the size asked for
  // includes it. For the 16 characters of "/game/data/a.txt", a buffer of 16 returns 17 and is not
  // written; one of 17 returns 16.
  if (!buffer || bufferLength <= needed) return needed + 1;
  std::memcpy(buffer, full.c_str(), needed + 1);
  if (filePart) {
    char* slash = std::strrchr(buffer, '/');
    // Only drive and UNC names can get here without a '/', since the other names were rebuilt with
    // slashes.
    if (!slash) slash = std::strrchr(buffer, '\\');
    *filePart = (slash && slash[1]) ? slash + 1 : nullptr;
  }
  return needed;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  DWORD needed = (DWORD)std::strlen(cwd);
  // Follows the same convention as GetFullPathNameA: the size with terminator when the buffer is
  // too small, the length without it on success.
  if (!buffer || bufferLength <= needed) return needed + 1;
  std::memcpy(buffer, cwd, needed + 1);
  return needed;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR name) {
  std::string path;
  if (!winlin::ResolveExistingPath(name, &path) || ::chdir(path.c_str()) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it. If the link cannot be read,
  // the result is an empty string and 0.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) n = 0;
  exe[n] = 0;
  lstrcpynA(buffer, exe, (int)size);
  // A path of exactly size characters is already cut, because the terminator takes one place; the
  // return value is then size.
  if ((DWORD)n >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return (DWORD)n;
}


}  // extern "C"
