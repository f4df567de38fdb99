// The process's system: the stated Windows version, the processor and
// memory, memory blocks (Global, Local, Heap), messages of error codes,
// the locale's settings, threads and their synchronisation.
#include <windows.h>

#include <pthread.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/kernel/codepage.h"
#include "win32/kernel/handles.h"
#include "win32/kernel/library.h"
#include "win32/kernel/message_table.h"
#include "win32/kernel/suspend.h"
#include "win32/kernel/waits.h"

namespace winlin {

namespace {

// The layer answers as Windows 10 (version 10.0, build 19045) does for a
// program that declares it supported; see the README.
constexpr DWORD kMajor = 10, kMinor = 0, kBuild = 19045;

// Memory blocks: a header before the caller's bytes keeps the size and
// flags (GlobalSize, LocalSize, HeapSize), and the lock count of moveable
// blocks.
struct Block {
  size_t size;
  UINT flags;
  int locks;
  // Despite its name, this field holds kMagic while the block is live, and IsBlock tells a block
  // by it. Any code that builds or copies a header must keep the value.
  size_t pad;
};
constexpr uint32_t kMagic = 0x6D656D31;

// Steps back from the caller's pointer to the header in front of it, the reverse of the `b + 1`
// that NewBlock returns. It does not check the mark, so callers test IsBlock first.
Block* Header(void* p) { return p ? (Block*)p - 1 : nullptr; }

// All the Global, Local and Heap allocations come through here. The header and the caller's bytes
// are one C library allocation, so a request for 0 bytes still gives a non-null pointer, and the
// memory must be released through GlobalFree or HeapFree, not with a plain free of the returned
// pointer.
void* NewBlock(size_t size, UINT flags, bool zero) {
  void* raw = zero ? calloc(1, sizeof(Block) + size) : malloc(sizeof(Block) + size);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block* b = (Block*)raw;
  *b = {size, flags, 0, kMagic};
  return b + 1;
}

// Reads the header in front of `p`, so for a non-null `p` the bytes just before it must be
// readable.
bool IsBlock(const void* p) { return p && ((const Block*)p - 1)->pad == kMagic; }

// Waitable objects: one lock and one condition for all of them keep the
// waits simple; a signal wakes every waiter, who look again.
std::mutex waitMutex;
// Waiters share this condition, so it has to be signalled with notify_all: waking a single thread
// could pick one that waits for another object, and the thread that could go on would sleep on.
std::condition_variable waitSignal;
// Null until SetSignalListener installs a function. It is atomic because it is set without
// waitMutex.
std::atomic<void (*)()> signalListener{nullptr};

// Wakes the waiters after an object may have become signalled (called with
// waitMutex held), and the message waits of the user interface.
void NotifyWaiters() {
  waitSignal.notify_all();
  // The pointer is loaded once, so the test and the call use the same value even if the listener
  // is replaced in between.
  if (auto listener = signalListener.load()) listener();
}

class Waitable : public KernelObject {
 public:
  // Whether a wait on it is satisfied now; taking it resets an auto-reset
  // event or takes a mutex (called with waitMutex held).
  virtual bool Ready() const = 0;
  // The default does nothing, which suits objects that stay signalled after a wait. A wait calls
  // it after Ready returned true, without releasing waitMutex in between, so no other waiter can
  // get ahead.
  virtual void Take() {}
};

class Event : public Waitable {
 public:
  Event(bool manual, bool initial) : manual_(manual), set_(initial) {}
  bool Ready() const override { return set_; }
  void Take() override {
    // An auto-reset event lets one waiter through for each time it is set: all are woken, the
    // first to get waitMutex clears the flag here, and the rest find Ready false and sleep again.
    // A manual event stays set until ResetEvent.
    if (!manual_) set_ = false;
  }
  void Set(bool on) { set_ = on; }
  bool manual_;
  bool set_;
};

class Mutex : public Waitable {
 public:
  // The owner may take the mutex again without blocking. `owner_` has a meaning just while
  // `count_` is above zero: Release leaves the old id in place, which does no harm because the
  // count is tested first.
  bool Ready() const override { return count_ == 0 || owner_ == std::this_thread::get_id(); }
  void Take() override {
    owner_ = std::this_thread::get_id();
    ++count_;
  }
  // Undoes one Take. After two takes the first Release leaves `count_` at 1 and the mutex still
  // owned; the second brings it to 0 and other threads may take it. Returns false, changing
  // nothing, when the caller is not the owner.
  bool Release() {
    if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
    --count_;
    return true;
  }
  std::thread::id owner_;
  int count_ = 0;
};

class Semaphore : public Waitable {
 public:
  Semaphore(LONG count, LONG max) : count_(count), max_(max) {}
  bool Ready() const override { return count_ > 0; }
  void Take() override { --count_; }
  LONG count_, max_;
};

// Signalled once the start routine has returned, and it stays so, since Take is not overridden:
// any number of waits on an ended thread succeed. `done_` and `exitCode_` are written under
// waitMutex.
class Thread : public Waitable {
 public:
  bool Ready() const override { return done_; }
  bool done_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
  DWORD id_ = 0;
  // Shared with the running thread, which holds its own reference, so the record outlives this
  // object when the handle is closed first.
  std::shared_ptr<Suspension> suspension_;
  std::thread thread_;
  ~Thread() override {
    // Destroying a joinable std::thread ends the process, so it is detached first. Closing the
    // handle therefore leaves the thread running.
    if (thread_.joinable()) thread_.detach();
  }
};

std::atomic<DWORD> nextThreadId{2};
// Zero means that no id was given yet. CreateThread's threads set it before their start routine;
// others get one at their first GetCurrentThreadId.
thread_local DWORD threadId = 0;

// The version record of either size (the EX one adds the product type).
template <typename Info, typename InfoEx>
BOOL FillVersion(Info* info) {
  // The caller states which record it passed through the size field, so that field must be filled
  // in before the call. Any size but the two known ones is refused before anything is written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(Info) && info->dwOSVersionInfoSize != sizeof(InfoEx))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // Clears everything after the leading size field, which the caller set and which stays as it
  // was. Fields not assigned below, such as the service pack text, thus read as zero or empty.
  memset((char*)info + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = kMajor;
  info->dwMinorVersion = kMinor;
  info->dwBuildNumber = kBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (size == sizeof(InfoEx)) ((InfoEx*)info)->wProductType = VER_NT_WORKSTATION;
  return TRUE;
}

// Uses the steady clock, so a change of the system's time neither shortens nor lengthens a wait.
DWORD Elapsed(std::chrono::steady_clock::time_point start) {
  return (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}
}  // namespace

// The listener runs on the signalling thread with waitMutex held. It must be quick and must not
// call a function that locks waitMutex, such as SetEvent or WaitForSingleObject, or the thread
// would block on itself.
void SetSignalListener(void (*listener)()) { signalListener = listener; }

}  // namespace winlin

using namespace winlin;

extern "C" {

// --- Version and system ------------------------------------------------------

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) { return FillVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(info); }
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) { return FillVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info); }

// Three bits of condition for each of the eight fields, in the order of
// their flags.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG mask, DWORD type, BYTE condition) {
  // Field i has its condition in bits i*3 to i*3+2. For VER_MAJORVERSION (2, bit 1) with
  // VER_GREATER_EQUAL (3), the mask gains 3 << 3 = 0x18. The bits are added to those already
  // there, so each field should be set once, starting from a mask of 0.
  for (int i = 0; i < 8; ++i)
    if (type & (1u << i)) mask |= (ULONGLONG)(condition & 7) << (i * 3);
  return mask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type, DWORDLONG mask) {
  if (!info || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // `have` is the version the layer states and `want` the caller's, so VER_GREATER_EQUAL reads as
  // "the system is at least this version".
  auto compare = [](DWORD have, DWORD want, int condition) {
    switch (condition) {
      case VER_EQUAL: return have == want;
      case VER_GREATER: return have > want;
      case VER_GREATER_EQUAL: return have >= want;
      case VER_LESS: return have < want;
      case VER_LESS_EQUAL: return have <= want;
      // A field whose condition was not put in the mask arrives as 0 and fails the check, instead
      // of passing unnoticed.
      default: return false;
    }
  };
  // Major, minor and service pack compare as one version number.
  int condition = (int)((mask >> 3) & 7);  // the major version's
  if (!condition) condition = (int)(mask & 7);
  if (type & (VER_MAJORVERSION | VER_MINORVERSION)) {
    // Major in the high half and minor in the low one makes one number: 10.0 is 0xA0000 and 6.3 is
    // 0x60003, so 10.0 counts as greater although its minor number is smaller. Comparing the parts
    // one by one would get this wrong.
    DWORD have = kMajor << 16 | kMinor, want = info->dwMajorVersion << 16 | info->dwMinorVersion;
    // Without the minor flag the low halves are dropped, so the caller's minor field, which may
    // not be filled in, has no effect.
    if (!(type & VER_MINORVERSION)) {
      have >>= 16;
      want >>= 16;
    }
    if (!compare(have, want, condition)) {
      SetLastError(ERROR_OLD_WIN_VERSION);
      return FALSE;
    }
  }
  // The build's condition is the third group of three bits, as VER_BUILDNUMBER is bit 2 of the
  // flags and VerSetConditionMask shifts by 2 * 3 = 6.
  if ((type & VER_BUILDNUMBER) && !compare(kBuild, info->dwBuildNumber, (int)((mask >> 6) & 7))) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  if ((type & VER_PLATFORMID) && info->dwPlatformId != VER_PLATFORM_WIN32_NT) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

// Packs the major version into the lowest byte, the minor into the next and the build into the
// high word: 6, 2 and 9200 (0x23F0) give 0x23F00206. The top bit is clear, which marks the NT
// family.
DWORD WINAPI GetVersion(void) {
  // The platform reports at most 6.2 here to programs without a manifest.
  return (DWORD)(6 | (2 << 8) | (9200u << 16));
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = (DWORD)sysconf(_SC_PAGESIZE);
  info->lpMinimumApplicationAddress = (LPVOID)(uintptr_t)0x10000;
  info->lpMaximumApplicationAddress = (LPVOID)(uintptr_t)0x7FFFFFFEFFFFull;
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it can't tell; at least one processor is reported, so that programs may
  // divide by the number or start that many workers.
  info->dwNumberOfProcessors = (DWORD)(cpus > 0 ? cpus : 1);
  // One bit for each processor: 4 of them give (1 << 4) - 1 = 0xF. From 64 on the mask is all
  // ones, because shifting a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~(DWORD_PTR)0 : (((DWORD_PTR)1 << info->dwNumberOfProcessors) - 1);
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo si;
  if (sysinfo(&si) != 0) return FALSE;
  // The kernel's sizes are counted in units of `mem_unit` bytes; zero is taken as single bytes.
  // The cast to DWORDLONG comes before each multiplication, so it is done in 64 bits.
  DWORDLONG unit = si.mem_unit ? si.mem_unit : 1;
  status->ullTotalPhys = (DWORDLONG)si.totalram * unit;
  status->ullAvailPhys = (DWORDLONG)(si.freeram + si.bufferram) * unit;
  // The page file figures cover physical memory and swap together, so on a machine without swap
  // they equal the physical ones.
  status->ullTotalPageFile = status->ullTotalPhys + (DWORDLONG)si.totalswap * unit;
  status->ullAvailPageFile = status->ullAvailPhys + (DWORDLONG)si.freeswap * unit;
  status->ullTotalVirtual = 0x7FFFFFFE0000ull;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  // The share in use, in percent: with 16 GB in total and 4 GB available, 100 - 4 * 100 / 16 = 75.
  // The test for zero avoids a division by it.
  status->dwMemoryLoad =
      status->ullTotalPhys ? (DWORD)(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
  return TRUE;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  MEMORYSTATUSEX ex = {sizeof ex};
  GlobalMemoryStatusEx(&ex);
  // Sizes past 4 GB are reported as the largest DWORD, as on the platform.
  auto clip = [](DWORDLONG v) { return (SIZE_T)v; };
  status->dwLength = sizeof *status;
  status->dwMemoryLoad = ex.dwMemoryLoad;
  status->dwTotalPhys = clip(ex.ullTotalPhys);
  status->dwAvailPhys = clip(ex.ullAvailPhys);
  status->dwTotalPageFile = clip(ex.ullTotalPageFile);
  status->dwAvailPageFile = clip(ex.ullAvailPageFile);
  status->dwTotalVirtual = clip(ex.ullTotalVirtual);
  status->dwAvailVirtual = clip(ex.ullAvailVirtual);
}

// --- Memory blocks -----------------------------------------------------------

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return NewBlock(bytes, flags, (flags & GMEM_ZEROINIT) != 0); }

// LocalReAlloc and HeapReAlloc come here too. The block may move, so on success the old pointer
// must no longer be used; on failure the old block stays valid and still belongs to the caller.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (!IsBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block* old = Header(mem);
  size_t oldSize = old->size;
  Block* b = (Block*)realloc(old, sizeof(Block) + bytes);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // realloc carries the header and old contents over but leaves the added bytes undefined. Growing
  // from 10 to 16 bytes clears bytes 10 to 15. The old size had to be read before realloc, since
  // `old` may be released by it.
  if ((flags & GMEM_ZEROINIT) && bytes > oldSize) memset((char*)(b + 1) + oldSize, 0, bytes - oldSize);
  b->size = bytes;
  return b + 1;
}

// The handle is the address of the bytes itself, so locking just counts and gives the same pointer
// back.
LPVOID WINAPI GlobalLock(HGLOBAL mem) {
  if (!IsBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++Header(mem)->locks;
  return mem;
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
  if (!IsBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block* b = Header(mem);
  if (b->locks > 0) --b->locks;
  // FALSE means either "no longer locked" or "failed", and the last error tells them apart. With
  // two locks the first call returns TRUE; the second returns FALSE with NO_ERROR, where a bad
  // handle gives ERROR_INVALID_HANDLE.
  if (b->locks == 0) SetLastError(NO_ERROR);
  return b->locks > 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) { return IsBlock(mem) ? Header(mem)->size : 0; }
UINT WINAPI GlobalFlags(HGLOBAL mem) { return IsBlock(mem) ? (UINT)Header(mem)->locks & GMEM_LOCKCOUNT : GMEM_INVALID_HANDLE; }
HGLOBAL WINAPI GlobalHandle(LPCVOID mem) { return IsBlock(mem) ? (HGLOBAL)mem : nullptr; }

// The result is null on success and the handle itself on failure, the reverse of most calls. A
// null handle counts as freed.
HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  if (!IsBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  Header(mem)->pad = 0;
  free(Header(mem));
  return nullptr;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return NewBlock(bytes, flags, (flags & LMEM_ZEROINIT) != 0); }
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
LPVOID WINAPI LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL WINAPI LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T WINAPI LocalSize(HLOCAL mem) { return GlobalSize(mem); }
HLOCAL WINAPI LocalFree(HLOCAL mem) { return GlobalFree(mem); }

// The process heap and made heaps are the C library's heap; a heap handle
// only has to be valid.
HANDLE WINAPI GetProcessHeap(void) {
  // Its address serves as the handle and its value is not used. Being static, it gives the same
  // non-null handle on each call.
  static int heap;
  return &heap;
}
HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initial, SIZE_T maximum) { return GetProcessHeap(); }
BOOL WINAPI HeapDestroy(HANDLE heap) { return heap != nullptr; }

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (!heap) return nullptr;
  // The flags kept in the header are 0, as the heap's flags differ from those of GlobalAlloc; just
  // the request for zeroed memory is passed on.
  return NewBlock(bytes, 0, (flags & HEAP_ZERO_MEMORY) != 0);
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  if (!heap || !IsBlock(mem)) return nullptr;
  return GlobalReAlloc(mem, bytes, (flags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0);
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
  if (!mem) return TRUE;
  if (!IsBlock(mem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GlobalFree(mem);
  return TRUE;
}

// Failure is (SIZE_T)-1 and not 0, since 0 is the valid size of an empty block.
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) { return IsBlock(mem) ? Header((void*)mem)->size : (SIZE_T)-1; }

// --- Messages of error codes -------------------------------------------------

}  // extern "C"

// The helpers return C++ types: outside the C linkage of the entry points.
namespace {
// The system's text of the codes the layer reports.
const char* SystemMessage(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_BAD_FORMAT: return "An attempt was made to load a program with an incorrect format.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_EOF: return "Reached the end of the file.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case ERROR_CLASS_ALREADY_EXISTS: return "Class already exists.";
    case ERROR_CLASS_DOES_NOT_EXIST: return "Class does not exist.";
    case ERROR_CANNOT_FIND_WND_CLASS: return "Cannot find window class.";
    case ERROR_NO_UNICODE_TRANSLATION:
      return "No mapping for the Unicode character exists in the target multi-byte code page.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "The specified resource name cannot be found in the image file.";
    case ERROR_DEVICE_NOT_CONNECTED: return "The device is not connected.";
    case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
    case ERROR_BADDB: return "The configuration registry database is corrupt.";
    default: return nullptr;
  }
}

// Fills in %1..%99 from the arguments (as strings, or with the !fmt! of the
// insert) and %n, %%, %r, %t, %0 as the platform does.
std::string Expand(const std::string& text, bool ignoreInserts, bool argArray, va_list* args, const DWORD_PTR* array) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A percent sign that ends the text has nothing to escape and is copied as it is.
    if (c != '%' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char n = text[i + 1];
    // %0 ends the message there: the rest of the text is dropped, including a line end that would
    // have followed.
    if (n == '0') break;
    if (n == 'n') { out += "\r\n"; ++i; continue; }
    if (n == 'r') { out += '\r'; ++i; continue; }
    if (n == 't') { out += '\t'; ++i; continue; }
    if (n == '%' || n == '.' || n == '!' || n == ' ') { out += n; ++i; continue; }
    // Before any other character the percent sign is ordinary text; the character itself is copied
    // in the next round.
    if (n < '1' || n > '9') { out += c; continue; }
    // At most two digits make the number, because reading stops once `index` reaches 10: "%12" is
    // insert 12, and "%123" is insert 12 followed by the text "3".
    size_t j = i + 1;
    int index = 0;
    while (j < text.size() && isdigit((unsigned char)text[j]) && index < 10) index = index * 10 + (text[j++] - '0');
    std::string format = "s";
    if (j < text.size() && text[j] == '!') {
      size_t end = text.find('!', j + 1);
      // "%1!u!" gives the format "u" and moves `j` past the closing mark. Without a closing mark
      // the insert stays a string and the "!" is copied as text.
      if (end != std::string::npos) {
        format = text.substr(j + 1, end - j - 1);
        j = end + 1;
      }
    }
    // The insert is copied unchanged, with its format, so the result can be expanded later. `i` is
    // set to the last character used, because the loop adds one.
    if (ignoreInserts || (!args && !array)) {
      out += text.substr(i, j - i);
      i = j - 1;
      continue;
    }
    DWORD_PTR value = argArray ? array[index - 1] : 0;
    if (!argArray) {
      // Inserts may come in any order and more than once, so each walks a fresh copy of the list
      // from its start: %3 passes over two arguments and takes the third. The caller's list stays
      // where it was. Each argument is read as one of pointer size.
      va_list copy;
      va_copy(copy, *args);
      for (int k = 1; k < index; ++k) (void)va_arg(copy, DWORD_PTR);
      value = va_arg(copy, DWORD_PTR);
      va_end(copy);
    }
    // snprintf cuts a single insert at 511 characters and the terminator; the text around it has
    // no such limit.
    char piece[512];
    std::string fmt = "%" + format;
    if (format.find('s') != std::string::npos) snprintf(piece, sizeof piece, fmt.c_str(), (const char*)value);
    else snprintf(piece, sizeof piece, fmt.c_str(), value);
    out += piece;
    i = j - 1;
  }
  return out;
}

// Does the work of both FormatMessage calls in UTF-8. `sourceText` is the message for
// FORMAT_MESSAGE_FROM_STRING, already in narrow characters, while `source` is read as a module
// handle. The result is the length in bytes; 0 is a failure or an empty message, and the entry
// points return 0 for both.
DWORD FormatMessageUtf8(DWORD flags, LPCVOID source, DWORD code, va_list* args, const char* sourceText,
                        std::string* out) {
  std::string text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    text = sourceText ? sourceText : "";
  } else if (flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)) {
    // The module's table first (a null module is the process), then the
    // system's messages when both are asked for.
    MessageLookup found = MessageLookup::NoTable;
    if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
      // A system module passes the check but has no table looked up: `found` stays NoTable, and a
      // message can then come from SystemMessage alone.
      if (!source || source == (LPCVOID)ProcessModule()) found = FindModuleMessage(code, &text);
      else if (!IsSystemModule((HMODULE)source)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
    }
    if (found != MessageLookup::Found) {
      // An HRESULT that wraps a Win32 error is looked up by the error inside it: 0x80070005 has
      // facility 7 (FACILITY_WIN32) and code 5, so it gives the text of ERROR_ACCESS_DENIED. Other
      // codes are looked up whole.
      DWORD real = HRESULT_FACILITY(code) == FACILITY_WIN32 && (code & 0x80000000) ? HRESULT_CODE(code) : code;
      const char* m = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? SystemMessage(real) : nullptr;
      if (!m) {
        // The error tells a module without a message table from a table, or a system lookup, that
        // lacks this code.
        bool noTable = found == MessageLookup::NoTable && !(flags & FORMAT_MESSAGE_FROM_SYSTEM);
        SetLastError(noTable ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_MR_MID_NOT_FOUND);
        return 0;
      }
      text = std::string(m) + "\r\n";
    }
  } else {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  // With this flag `args` really points to an array of DWORD_PTR, so it is cast and handed over as
  // the array; Expand gets one of the two forms and null for the other.
  bool array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
  *out = Expand(text, ignore, array, array ? nullptr : args, array ? (const DWORD_PTR*)args : nullptr);
  return (DWORD)out->size();
}
}  // namespace

extern "C" {

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD code, DWORD language, LPSTR buffer, DWORD size,
                            va_list* args) {
  std::string text;
  if (!FormatMessageUtf8(flags, source, code, args, (const char*)source, &text)) return 0;
  // Converted before the length is measured, because the ANSI text may take a different number of
  // bytes than the UTF-8 one.
  text = Utf8ToAnsi(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here `size` is the least number of characters to allocate and `buffer` the address of a
    // pointer that receives the block. The caller owns the block and frees it with LocalFree.
    char* p = (char*)LocalAlloc(LMEM_FIXED, std::max<size_t>(text.size() + 1, size));
    if (!p) return 0;
    memcpy(p, text.c_str(), text.size() + 1);
    *(char**)buffer = p;
    return (DWORD)text.size();
  }
  // Room for the terminator is required, though the returned length leaves it out: a message of 10
  // characters needs a size of 11 and returns 10. Nothing is written when it does not fit.
  if (!buffer || text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return (DWORD)text.size();
}

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD code, DWORD language, LPWSTR buffer, DWORD size,
                            va_list* args) {
  std::string sourceText = (flags & FORMAT_MESSAGE_FROM_STRING) && source ? WideToUtf8((LPCWSTR)source) : "";
  std::string text;
  // Inserts of W calls are wide strings: the array form is read as such.
  if (!FormatMessageUtf8(flags | ((flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? 0 : FORMAT_MESSAGE_IGNORE_INSERTS),
                         source, code, args, sourceText.c_str(), &text))
    return 0;
  std::wstring wide = Utf8ToWide(text.c_str());
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // `size` counts characters, so the larger count is multiplied by the size of a WCHAR to get
    // bytes.
    WCHAR* p = (WCHAR*)LocalAlloc(LMEM_FIXED, (std::max<size_t>(wide.size() + 1, size)) * sizeof(WCHAR));
    if (!p) return 0;
    wmemcpy(p, wide.c_str(), wide.size() + 1);
    *(WCHAR**)buffer = p;
    return (DWORD)wide.size();
  }
  if (!buffer || wide.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return (DWORD)wide.size();
}

// --- Locale ---------------------------------------------------------------------

LCID WINAPI GetUserDefaultLCID(void) { return 0x0409; }
LCID WINAPI GetSystemDefaultLCID(void) { return 0x0409; }
LCID WINAPI GetThreadLocale(void) { return 0x0409; }
LANGID WINAPI GetUserDefaultLangID(void) { return 0x0409; }
LANGID WINAPI GetSystemDefaultLangID(void) { return 0x0409; }
LANGID WINAPI GetUserDefaultUILanguage(void) { return 0x0409; }

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  bool number = (type & LOCALE_RETURN_NUMBER) != 0;
  // These flags change how the answer is given, not which setting is asked for, so they are
  // removed before the switch.
  LCTYPE what = type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  DWORD value = 0;
  std::string text;
  switch (what) {
    case LOCALE_IDEFAULTANSICODEPAGE: value = AnsiCodePage(); break;
    case LOCALE_IDEFAULTCODEPAGE: value = AnsiCodePage() == CP_UTF8 ? 437 : AnsiCodePage(); break;
    // The text is set apart because it is hexadecimal with a leading zero; made from the value
    // below, it would read "1033".
    case LOCALE_ILANGUAGE: text = "0409"; value = 0x0409; break;
    case LOCALE_SENGLANGUAGE: text = "English"; break;
    case LOCALE_SENGCOUNTRY: text = "United States"; break;
    case LOCALE_SISO639LANGNAME: text = "en"; break;
    case LOCALE_SISO3166CTRYNAME: text = "US"; break;
    case LOCALE_SDECIMAL: text = "."; break;
    case LOCALE_STHOUSAND: text = ","; break;
    case LOCALE_SLIST: text = ","; break;
    case LOCALE_IMEASURE: value = 1; break;
    case LOCALE_SNAME: text = "en-US"; break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
  }
  if (number) {
    if (size == 0) return sizeof(DWORD) / sizeof(char);
    if (!data || size < (int)sizeof(DWORD)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    memcpy(data, &value, sizeof value);
    return sizeof(DWORD);
  }
  // Settings that have just a number become decimal text here: LOCALE_IMEASURE gives "1" and
  // returns 2, as the count includes the terminator.
  if (text.empty()) text = std::to_string(value);
  // A size of 0 asks how much room is needed and leaves `data` untouched, so it may be null; this
  // has to come before the check of the buffer.
  if (size == 0) return (int)text.size() + 1;
  if (!data || size < (int)text.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(data, text.c_str(), text.size() + 1);
  return (int)text.size() + 1;
}

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  if (type & LOCALE_RETURN_NUMBER) {
    // The number takes two WCHARs of the platform's, one of ours.
    DWORD value;
    if (!GetLocaleInfoA(locale, type, (LPSTR)&value, sizeof value)) return 0;
    if (size == 0) return 2;
    if (!data || size < 1) return 0;
    data[0] = (WCHAR)value;
    return 2;
  }
  // Large enough for all the texts GetLocaleInfoA gives, so its check of the size does not fail
  // here; the caller's own size is tested after the conversion.
  char text[128];
  int n = GetLocaleInfoA(locale, type, text, sizeof text);
  if (!n) return 0;
  std::wstring wide = Utf8ToWide(text);
  if (size == 0) return (int)wide.size() + 1;
  if (!data || size < (int)wide.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  wmemcpy(data, wide.c_str(), wide.size() + 1);
  return (int)wide.size() + 1;
}

// --- Threads and synchronisation ------------------------------------------------

HANDLE WINAPI GetCurrentThread(void) { return (HANDLE)(LONG_PTR)-2; }
HANDLE WINAPI GetCurrentProcess(void) { return (HANDLE)(LONG_PTR)-1; }
DWORD WINAPI GetCurrentProcessId(void) { return (DWORD)getpid(); }

DWORD WINAPI GetCurrentThreadId(void) {
  // Takes ids from the same counter as CreateThread, so threads started elsewhere do not share an
  // id with the layer's own.
  if (!threadId) threadId = nextThreadId++;
  return threadId;
}

DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // The mask must name at least one processor that is online. Zero is the failure value of this
  // call, which the mask returned on success can't be.
  if (!(mask & si.dwActiveProcessorMask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD_PTR old = si.dwActiveProcessorMask;
  if (thread == GetCurrentThread()) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned i = 0; i < 64 && i < CPU_SETSIZE; ++i)
      if (mask & ((DWORD_PTR)1 << i)) CPU_SET(i, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  }
  return old;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) { return TRUE; }
int WINAPI GetThreadPriority(HANDLE thread) { return THREAD_PRIORITY_NORMAL; }
BOOL WINAPI SetPriorityClass(HANDLE process, DWORD priorityClass) { return TRUE; }
DWORD WINAPI GetPriorityClass(HANDLE process) { return NORMAL_PRIORITY_CLASS; }
BOOL WINAPI SwitchToThread(void) {
  sched_yield();
  return TRUE;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* t = new Thread;
  // The id and the handle are settled before the thread exists, because its body captures both and
  // may run at once.
  t->id_ = nextThreadId++;
  // A count of 1 makes the new thread wait in Start until ResumeThread brings it to 0.
  t->suspension_ = std::make_shared<Suspension>((flags & CREATE_SUSPENDED) ? 1 : 0);
  if (id) *id = t->id_;
  HANDLE h = RegisterHandle(t);
  // The thread finds its record by the handle: it may be closed meanwhile.
  DWORD tid = t->id_;
  t->thread_ = std::thread([start, parameter, h, tid, suspension = t->suspension_] {
    threadId = tid;
    Suspension::SetCurrent(suspension);
    suspension->Start();
    DWORD code = start(parameter);
    // Called before waitMutex is taken and before the thread is marked as done, so whoever sees
    // the thread signalled can rely on its suspension record being finished too.
    suspension->Finished();
    std::lock_guard<std::mutex> lock(waitMutex);
    // When the handle was closed meanwhile the lookup finds nothing and the exit code is dropped.
    // `done_` and `exitCode_` change under one lock, so no waiter sees the first without the
    // second.
    if (auto* self = LookupHandleAs<Thread>(h)) {
      self->done_ = true;
      self->exitCode_ = code;
    }
    NotifyWaiters();
  });
  return h;
}

// Suspends or resumes the thread of a handle (the pseudo handle: the
// caller); the count before, or (DWORD)-1.
static DWORD ChangeSuspendCount(HANDLE thread, DWORD (Suspension::*change)()) {
  std::shared_ptr<Suspension> s;
  if (thread == GetCurrentThread()) {
    // Built from an empty owner, this pointer refers to the record without owning it, so letting
    // go of `s` does not delete the calling thread's record.
    s = std::shared_ptr<Suspension>(std::shared_ptr<Suspension>(), &Suspension::Current());
  } else {
    // The lock covers the lookup and the copy of the pointer, which keeps the record alive if the
    // handle is closed. The change itself runs after the lock is released: a thread that suspends
    // itself would otherwise stop while holding waitMutex, and every wait in the process with it.
    std::lock_guard<std::mutex> lock(waitMutex);
    if (auto* t = LookupHandleAs<Thread>(thread)) s = t->suspension_;
  }
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  return (s.get()->*change)();
}

DWORD WINAPI SuspendThread(HANDLE thread) { return ChangeSuspendCount(thread, &Suspension::Suspend); }
DWORD WINAPI ResumeThread(HANDLE thread) { return ChangeSuspendCount(thread, &Suspension::Resume); }

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD code) {
  std::lock_guard<std::mutex> lock(waitMutex);
  auto* t = LookupHandleAs<Thread>(thread);
  if (!t || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *code = t->exitCode_;
  return TRUE;
}

DWORD WINAPI GetThreadId(HANDLE thread) {
  auto* t = LookupHandleAs<Thread>(thread);
  return t ? t->id_ : 0;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCSTR name) {
  return RegisterHandle(new Event(manual, initial));
}
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCWSTR name) {
  return RegisterHandle(new Event(manual, initial));
}

static BOOL SetEventState(HANDLE event, bool on) {
  std::lock_guard<std::mutex> lock(waitMutex);
  auto* e = LookupHandleAs<Event>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Resetting takes the same path; the threads it wakes find nothing new and sleep again.
  e->Set(on);
  NotifyWaiters();
  return TRUE;
}

BOOL WINAPI SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL WINAPI ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCSTR name) {
  auto* m = new Mutex;
  // Taken before the handle is registered, so no other thread can get the mutex first, and
  // waitMutex is not needed yet.
  if (owned) m->Take();
  return RegisterHandle(m);
}
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name) {
  return CreateMutexA(attributes, owned, nullptr);
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  std::lock_guard<std::mutex> lock(waitMutex);
  auto* m = LookupHandleAs<Mutex>(mutex);
  if (!m || !m->Release()) {
    SetLastError(m ? ERROR_NOT_OWNER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  NotifyWaiters();
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCSTR name) {
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterHandle(new Semaphore(initial, maximum));
}

BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG count, LPLONG previous) {
  std::lock_guard<std::mutex> lock(waitMutex);
  auto* s = LookupHandleAs<Semaphore>(semaphore);
  // A release is all or nothing: with a count of 3 and a maximum of 5, releasing 3 is refused and
  // the count stays 3.
  if (!s || count <= 0 || s->count_ + count > s->max_) {
    SetLastError(s ? ERROR_TOO_MANY_POSTS : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = s->count_;
  s->count_ += count;
  NotifyWaiters();
  return TRUE;
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds) {
  if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(waitMutex);
  // Each round looks the handles up again, because waitMutex is released during the sleep and a
  // handle may be closed then; the old pointers could refer to deleted objects. A handle closed
  // during the wait ends it with WAIT_FAILED.
  for (;;) {
    std::vector<Waitable*> objects;
    for (DWORD i = 0; i < count; ++i) {
      auto* w = LookupHandleAs<Waitable>(handles[i]);
      if (!w) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
      objects.push_back(w);
    }
    if (all) {
      bool ready = true;
      // Nothing is taken until every object is ready in the same round, so a thread waiting for
      // two mutexes does not hold one while it sleeps for the other.
      for (auto* w : objects) ready = ready && w->Ready();
      if (ready) {
        for (auto* w : objects) w->Take();
        return WAIT_OBJECT_0;
      }
    } else {
      // The lowest ready index wins and just that object is taken; the others keep their state for
      // later waits.
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->Ready()) {
          objects[i]->Take();
          return WAIT_OBJECT_0 + i;
        }
    }
    // Checked after the objects, so a timeout of 0 tests them once, and an object signalled right
    // at the deadline is still taken.
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      waitSignal.wait(lock);
    } else {
      DWORD elapsed = Elapsed(start);
      if (elapsed >= milliseconds) return WAIT_TIMEOUT;
      // Sleeps for what is left, so wakes for other objects do not extend the wait: with 500 ms
      // asked and a wake after 200, the next sleep is at most 300.
      waitSignal.wait_for(lock, std::chrono::milliseconds(milliseconds - elapsed));
    }
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WINAPI WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
  return WaitForSingleObject(handle, milliseconds);
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  memset(section, 0, sizeof *section);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The platform lets the owning thread enter a section again; a default mutex could block that
  // thread on itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  auto* m = new pthread_mutex_t;
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  // The field keeps the pointer to the mutex, which the section owns until DeleteCriticalSection.
  // Initialise a section once before each delete, as a second call overwrites the pointer.
  section->LockSemaphore = m;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin) {
  InitializeCriticalSection(section);
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_lock((pthread_mutex_t*)section->LockSemaphore);
  // Changed just while the mutex is held, here after locking and in LeaveCriticalSection before
  // unlocking, so the plain counter needs no atomic access.
  ++section->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  // Fails at once when another thread is inside; the owner succeeds, as the mutex is recursive,
  // and must leave once more.
  if (pthread_mutex_trylock((pthread_mutex_t*)section->LockSemaphore) != 0) return FALSE;
  ++section->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  --section->RecursionCount;
  pthread_mutex_unlock((pthread_mutex_t*)section->LockSemaphore);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  // A section already deleted has a null pointer here, so deleting it again does nothing. No
  // thread may be inside or waiting to enter, since destroying a locked mutex is undefined.
  if (!section || !section->LockSemaphore) return;
  auto* m = (pthread_mutex_t*)section->LockSemaphore;
  pthread_mutex_destroy(m);
  delete m;
  section->LockSemaphore = nullptr;
}

}  // extern "C"
